/*
 * Checks how strictly the remote configuration is read from JSON, and that it can be written back
 * without loss. A table of one-member edits to the minimal document fixes what decodes and what
 * throws, and separate cases cover the error's path, broken bytes and round trips. The last
 * document case puts values of every JSON kind into member after member and lets nothing but the
 * decoding and validation errors through. The shipped document is read from the source tree, so
 * changes to it can affect these tests.
 */
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "tests/config/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A null pointer, not the text "null": the first removes the member, the second sets it to JSON
// null. The two revision rows try both.
constexpr const char *kRemove = nullptr;

struct DecodingCase {
    const char *name;
    // Dotted path as the fixtures take it; objects missing on the way are created.
    const char *path;
    const char *value; // JSON text, or kRemove
    // Concerns decoding alone. A row may decode and still be refused by validation, which the
    // table does not run.
    bool decodes;
};

// Many rows come in pairs that differ in one detail, so the boundary itself is fixed: 600.0 is an
// integer and 600.5 is not, "Video" is a kind and "video" is not. The duration range from 10 down
// to 5 decodes because the order of its bounds is not a matter of type. Home cards, the welcome
// reel and the catalogue are lenient: a wrong type there does not cost the whole document.
const DecodingCase kDecodingCases[] = {
    {"unknown top-level member is ignored", "extra", R"({"anything": [1, 2]})", true},
    {"revision missing", "revision", kRemove, false},
    {"revision null counts as missing", "revision", "null", false},
    {"revision as a number", "revision", "7", false},
    {"integer written 600.0 reads as 600", "refreshIntervalSeconds", "600.0", true},
    {"integer with a fraction", "refreshIntervalSeconds", "600.5", false},
    {"integer given as a string", "refreshIntervalSeconds", "\"600\"", false},
    {"providers not an array", "providers", "{}", false},
    {"provider id not a UUID", "providers.0.id", "\"provider-1\"", false},
    {"provider id in lower case", "providers.0.id", "\"0b7c3e58-6a1d-4f2b-9e4c-1d2a3b4c5d6e\"", true},
    {"endpoint that is no URL", "providers.0.endpoint", "\"https://vemaris .com/mcp\"", false},
    {"authentication as a known bare string", "providers.0.authentication", "\"bearer\"", true},
    {"authentication as an unknown bare string", "providers.0.authentication", "\"Bearer\"", false},
    {"authentication object with a display name type", "providers.0.authentication", R"({"type": "bearer"})", false},
    {"enabled missing", "providers.0.enabled", kRemove, false},
    {"role outside the enumeration", "providers.0.roles", R"(["admin"])", false},
    {"empty roles", "providers.0.roles", "[]", true},
    {"toolPolicies missing", "providers.0.toolPolicies", kRemove, false},
    {"policy kind in lower case", "providers.0.toolPolicies", R"([{"name": "a", "enabled": true, "kind": "video", "argumentAliases": {}}])", false},
    {"policy kind capitalised", "providers.0.toolPolicies", R"([{"name": "a", "enabled": true, "kind": "Video", "argumentAliases": {}}])", true},
    {"policy without argumentAliases", "providers.0.toolPolicies", R"([{"name": "a", "enabled": true}])", false},
    {"routing without polling", "routing.polling", kRemove, false},
    {"aliases without quality", "routing.aliases.quality", kRemove, true},
    {"aliases without prompt", "routing.aliases.prompt", kRemove, false},
    {"polling interval with a fraction", "routing.polling.steadyIntervalSeconds", "2.25", true},
    {"polling attempts with a fraction", "routing.polling.maxAttempts", "2.5", false},
    {"enabled kinds in lower case", "ui.enabledCreationKinds", R"(["video"])", false},
    {"enabled kinds capitalised", "ui.enabledCreationKinds", R"(["Video"])", true},
    {"ui without headlines", "ui.headlines", kRemove, false},
    {"ui without durationRanges", "ui.durationRanges", kRemove, false},
    {"duration range missing defaultValue", "ui.durationRanges.Video.defaultValue", kRemove, false},
    {"duration range out of order decodes", "ui.durationRanges.Video", R"({"minimum": 10, "maximum": 5, "defaultValue": 0})", true},
    {"image qualities holding a number", "ui.imageQualities", "3", false},
    {"choice without label", "ui.videoBitrates", R"([{"value": "8M"}])", false},
    {"choice value as a number", "ui.videoBitrates", R"([{"value": 8, "label": "8 Mbit/s"}])", false},
    {"choice detail of another type", "ui.videoBitrates", R"([{"value": "8M", "label": "8", "detail": 1}])", false},
    {"home cards as an object still load", "ui.homeCards", R"({"cards": []})", true},
    {"welcome reel as a string still loads", "ui.welcomeReel", "\"reel\"", true},
    {"catalogue as an object still loads", "ui.connectorsCatalog", R"({"entries": []})", true},
    {"features without creditConfirmation", "features.creditConfirmation", kRemove, false},
    {"localizations with a number text", "localizations", R"({"de": {"Hello": 1}})", false},
    {"localizations null counts as absent", "localizations", "null", true},
    {"workspaces null counts as absent", "workspaces", "null", true},
};

// Carries no state; TEST_P needs a fixture class with the parameter type. Its instances run under
// the prefix "Table/", apart from the plain tests of the same suite name.
class DocumentDecoding : public testing::TestWithParam<DecodingCase> {};

TEST_P(DocumentDecoding, FollowsTheStrictRules)
{
    const auto &c = GetParam();
    // Exactly one member differs from a document known to decode, so a failure can be put down to
    // that member.
    const JSONValue document = c.value ? withValue(minimalDocument(), QString::fromLatin1(c.path), json(c.value))
                                       : without(minimalDocument(), QString::fromLatin1(c.path));
    if (c.decodes) {
        EXPECT_NO_THROW((void)TessaryRemoteConfiguration::fromJSON(document)) << c.name;
    } else {
        // The type of the exception matters: any other one fails the row too.
        EXPECT_THROW((void)TessaryRemoteConfiguration::fromJSON(document), ConfigurationDecodingError) << c.name;
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the index is used and
// the readable name goes into the failure message instead.
INSTANTIATE_TEST_SUITE_P(Table, DocumentDecoding, testing::ValuesIn(kDecodingCases),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(DocumentDecoding, ErrorNamesThePathOfTheFault)
{
    const auto document = withValue(minimalDocument(), QStringLiteral("routing.polling.maxAttempts"), json("2.5"));
    try {
        (void)TessaryRemoteConfiguration::fromJSON(document);
        // Without this, a document that decoded by mistake would skip the handler and the test
        // would pass.
        FAIL() << "decoded";
    } catch (const ConfigurationDecodingError &error) {
        // The error spells the path with dots just as the fixtures do, so the edited path can be
        // compared directly.
        EXPECT_EQ(error.path(), QStringLiteral("routing.polling.maxAttempts"));
    }
}

// Three failures at the root: text cut off inside an object, valid JSON of the wrong kind, and no
// bytes at all. Parse errors have to surface as the decoding error, so callers of decode have one
// type to catch.
TEST(DocumentDecoding, BytesThatAreNotJSONOrNotAnObjectFail)
{
    EXPECT_THROW((void)TessaryRemoteConfiguration::decode("{\"schemaVersion\": 1,"), ConfigurationDecodingError);
    EXPECT_THROW((void)TessaryRemoteConfiguration::decode("[1]"), ConfigurationDecodingError);
    EXPECT_THROW((void)TessaryRemoteConfiguration::decode(""), ConfigurationDecodingError);
}

TEST(DocumentDecoding, EncodingRoundTripsAndLeavesAbsentMembersOut)
{
    // The minimal document has no quality alias at present, so this changes nothing now; it keeps
    // the check below valid if one is added there.
    auto document = without(minimalDocument(), QStringLiteral("routing.aliases.quality"));
    document = withValue(document, QStringLiteral("workspaces"), JSONValue::array({minimalWorkspace()}));
    const auto configuration = TessaryRemoteConfiguration::fromJSON(document);
    const JSONValue encoded = configuration.toJSON();

    // An absent optional must not come back as null or as an empty list, so the member itself is
    // looked up.
    EXPECT_EQ(encoded[u"routing"][u"aliases"].find(u"quality"), nullptr);
    EXPECT_EQ(encoded.find(u"localizations"), nullptr);
    // The id has to come back in upper case and without braces, unlike QUuid's default text form.
    EXPECT_EQ(encoded[u"providers"].at(0)[u"id"].asString(), QStringLiteral("0B7C3E58-6A1D-4F2B-9E4C-1D2A3B4C5D6E"));
    EXPECT_EQ(TessaryRemoteConfiguration::fromJSON(encoded), configuration);
}

// The shipped document holds the sections the small one lacks (account sign-in, the library, a workspace with its
// creation steps): it reads back equal from its own encoding.
TEST(DocumentDecoding, ShippedDocumentReadsBackEqualFromItsEncoding)
{
    QFile shipped(sourcePath(QStringLiteral("Resources/tessary-config-v1.json")));
    // Asserted, since going on with an unopened file would fail later as a parse error and hide
    // the cause.
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const auto configuration = TessaryRemoteConfiguration::fromJSON(JSONValue::parse(shipped.readAll()));
    // Makes sure the account section is really there; otherwise the comparison below could pass
    // without covering it.
    ASSERT_TRUE(configuration.providers.front().account.has_value());
    EXPECT_EQ(TessaryRemoteConfiguration::fromJSON(configuration.toJSON()), configuration);
}

TEST(DocumentDecoding, MatchRulesKeyedInLowerCaseGiveNoKindAnyRules)
{
    const auto document = withValue(minimalDocument(), QStringLiteral("routing.matchRules"),
        json(R"({"image": [{"score": 1, "exactNames": [], "allTerms": [], "anyTerms": []}]})"));
    const auto configuration = TessaryRemoteConfiguration::fromJSON(document);
    // The document still decodes, but "image" matches no kind's raw value: a lookup for "Image"
    // finds nothing. Wrong case thus loses the rules without an error.
    for (const auto kind : kAllCreationKinds)
        EXPECT_EQ(configuration.routing.matchRules.count(rawValue(kind)), 0u);
}

// Every member path of a document, objects and arrays included.
void collectPaths(const JSONValue &value, const QString &path, QStringList &paths)
{
    // The root has an empty path and is not listed, because the fixtures can edit members only. A
    // container is listed before its members: "providers", "providers.0", "providers.0.id".
    if (!path.isEmpty())
        paths << path;
    const QString prefix = path.isEmpty() ? QString() : path + u'.';
    if (const auto *object = value.asObject()) {
        // A key with a dot in it is skipped together with all below it, since withValue would
        // split it into two steps and edit another place.
        for (const auto &[key, member] : *object) {
            if (!key.contains(u'.'))
                collectPaths(member, prefix + key, paths);
        }
    } else if (const auto *array = value.asArray()) {
        for (size_t index = 0; index < array->size(); ++index)
            collectPaths((*array)[index], prefix + QString::number(index), paths);
    }
}

// Outside data never gets past the two gates in any other way: whatever one member is replaced by, decoding
// either succeeds or throws its decoding error, and validation either passes or throws its own error.
TEST(DocumentDecoding, AnyMemberOfAnyKindFailsOnlyThroughTheTwoGates)
{
    QFile shipped(sourcePath(QStringLiteral("Resources/tessary-config-v1.json")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // One or more values of each JSON kind, with numbers that strain a conversion to an integer: a
    // fraction, a negative one, and 1e300, which is far beyond any integer type.
    const std::vector<JSONValue> kinds{JSONValue(), JSONValue(1.5), JSONValue(-3), JSONValue(1e300), JSONValue("x"),
        JSONValue(""), JSONValue(true), JSONValue(JSONValue::Array{}), JSONValue(JSONValue::Object{})};
    // Validation is reached only when decoding succeeds, so each document tests one gate or both.
    // The two expected errors are caught first and ignored; any other standard exception is
    // reported with its path and the walk goes on, so one run shows all such members.
    const auto check = [](const JSONValue &document, const QString &path) {
        try {
            TessaryRemoteConfiguration::fromJSON(document).validate(1);
        } catch (const ConfigurationDecodingError &) {
        } catch (const RemoteConfigurationError &) {
        } catch (const std::exception &error) {
            ADD_FAILURE() << path.toStdString() << ": " << error.what();
        }
    };
    // Every member of the small document gets every kind. Of the large shipped one only the sections the small
    // one lacks are walked (account, library, workspaces), each member either removed or given one kind in turn.
    QStringList paths;
    collectPaths(minimalDocument(), QString(), paths);
    for (const auto &path : paths) {
        // Ten documents for each path: one removal and nine replacements. Each starts from a new
        // minimal document, so edits do not add up.
        check(without(minimalDocument(), path), path);
        for (const auto &kind : kinds)
            check(withValue(minimalDocument(), path, kind), path);
    }
    const JSONValue large = JSONValue::parse(shipped.readAll());
    // collectPaths only appends, so the small document's paths have to be cleared first.
    paths.clear();
    collectPaths(large, QString(), paths);
    qsizetype turn = 0;
    for (const auto &path : std::as_const(paths)) {
        if (!path.startsWith(u"providers.0.account") && !path.startsWith(u"providers.0.library") && !path.startsWith(u"workspaces"))
            continue;
        // Choices 0 to 8 pick a kind and 9 means removal: the first path gets null, the tenth is
        // removed, the eleventh gets null again. The turn advances only for paths that pass the
        // filter, so the skipped ones do not disturb the cycle.
        const size_t choice = size_t(turn++) % (kinds.size() + 1);
        check(choice == kinds.size() ? without(large, path) : withValue(large, path, kinds[choice]), path);
    }
}

// Null and absent must give equal objects, and equal objects must hash alike or a QSet or QHash
// would hold both. An empty text is a real value and stays different from either.
TEST(StudioChoice, NullDetailEqualsAbsentDetailAndHashesAlike)
{
    const auto absent = StudioChoiceConfiguration::fromJSON(json(R"({"value": "hd", "label": "HD"})"));
    const auto null = StudioChoiceConfiguration::fromJSON(json(R"({"value": "hd", "label": "HD", "detail": null})"));
    const auto empty = StudioChoiceConfiguration::fromJSON(json(R"({"value": "hd", "label": "HD", "detail": ""})"));
    EXPECT_EQ(absent, null);
    EXPECT_EQ(qHash(absent), qHash(null));
    EXPECT_NE(absent, empty);
    // Absent detail is left out when written, so it does not turn into null on a round trip.
    EXPECT_EQ(absent.toJSON().find(u"detail"), nullptr);
}

} // namespace
