// The per-model argument rules of a tool's input schema.
#include "Tessary/model/ModelInputs.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;
using Rule = ModelInputs::Rule;

namespace {

// Splices `entryJSON` in unquoted, so it must be valid JSON itself. The four closing braces end
// the extension, the model property, `properties` and the root.
JSONValue schemaWith(const char *entryJSON, const char *model = "kling-2")
{
    const QByteArray text = QByteArray(R"({"type":"object","properties":{"model":{"type":"string","x-model-inputs":{")") + model
        + "\":" + entryJSON + "}}}}";
    return JSONValue::parse(text);
}

} // namespace

// An empty optional means the value is no rule at all, which differs from notTaken(), a rule that
// refuses the argument.
TEST(ModelInputs, RuleGrammar)
{
    // Numbers become a maximum with the fraction dropped, so 2.7 gives 2, and zero or less means
    // not taken. Text counts as a number only when it is one exactly: "4" passes, " 4" and "inf"
    // do not. 1e300 is refused rather than clamped. Lists keep scalars as text and drop null and
    // objects.
    const struct {
        const char *json;
        std::optional<Rule> expected;
    } cases[] = {
        {"true", Rule::taken()},
        {"false", Rule::notTaken()},
        {"\"required\"", Rule::required()},
        {"4", Rule::atMost(4)},
        {"\"4\"", Rule::atMost(4)},
        {"2.7", Rule::atMost(2)},
        {"0", Rule::notTaken()},
        {"-1", Rule::notTaken()},
        {"\" 4\"", std::nullopt},
        {"\"four\"", std::nullopt},
        {"\"inf\"", std::nullopt},
        {"1e300", std::nullopt},
        {"{}", std::nullopt},
        {"null", std::nullopt},
        {"[720, \"1080p\", true, null, {}]", Rule::listOf({"720", "1080p", "true"})},
        {"[1080, 2.5]", Rule::listOf({"1080", "2.5"})},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.json);
        EXPECT_EQ(Rule::fromJSON(JSONValue::parse(testCase.json)), testCase.expected);
    }
}

TEST(ModelInputs, ValuesAreSentInPlainNumberTextWhateverTheLocale)
{
    // A default-constructed QLocale copies the current default, which is process-wide and has to
    // be put back for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German formatting would give "12.345" and "2,5", so locale-aware conversion would show up in
    // the two last items.
    const auto rule = Rule::fromJSON(JSONValue::parse("[1080, 12345, 2.5]"));
    QLocale::setDefault(before);
    EXPECT_EQ(rule, Rule::listOf({"1080", "12345", "2.5"}));
}

TEST(ModelInputs, EntryIsFoundByExactOrCaseInsensitiveModelAndOnlyInTheFirstExtension)
{
    // Three ways to have no entry: no properties, a property without the extension, and an empty
    // model name.
    EXPECT_EQ(ModelInputs::parse(JSONValue::parse(R"({"type":"object"})"), "kling-2"), std::nullopt);
    EXPECT_EQ(ModelInputs::parse(JSONValue::parse(R"({"properties":{"a":{"type":"string"}}})"), "kling-2"), std::nullopt);
    EXPECT_EQ(ModelInputs::parse(schemaWith(R"({"duration":true})"), ""), std::nullopt);

    const auto found = ModelInputs::parse(schemaWith(R"({"duration":true})", "Kling-2"), "kling-2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rules.at("duration"), Rule::taken());

    // The first property carrying the extension decides; a later one is not looked at.
    const auto two = JSONValue::parse(
        R"({"properties":{"a":{"x-model-inputs":{"other":{"x":true}}},"b":{"x-model-inputs":{"kling-2":{"x":true}}}}})");
    EXPECT_EQ(ModelInputs::parse(two, "kling-2"), std::nullopt);
}

// The ceiling table sits among the rules in the JSON but must not become a rule for an argument of
// that name.
TEST(ModelInputs, ValuesAcceptsAndResolutionCeilings)
{
    const auto inputs = ModelInputs::parse(schemaWith(R"({"resolution":["480p","720p","1080p"],"audio":false,"frame":true,
        "refs":3,"resolution_ceiling_by_aspect":{"9:16":"720p","1:1":"4k"}})"), "kling-2");
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->rules.count("resolution_ceiling_by_aspect"), 0u);
    // An empty list says that no value is allowed, while an empty optional says that the values
    // are not restricted or not known. accepts() then tells "frame" and "missing" apart.
    EXPECT_EQ(inputs->values("audio"), QStringList());
    EXPECT_EQ(inputs->values("frame"), std::nullopt);
    EXPECT_EQ(inputs->values("missing"), std::nullopt);
    EXPECT_EQ(inputs->accepts("audio"), false);
    EXPECT_EQ(inputs->accepts("refs"), true);
    EXPECT_EQ(inputs->accepts("missing"), std::nullopt);
    // The 720p ceiling removes 1080p. 16:9 has no ceiling, and the 4k ceiling for 1:1 lies above
    // every listed choice, so both keep all three.
    EXPECT_EQ(inputs->resolutionChoices("9:16"), QStringList({"480p", "720p"}));
    EXPECT_EQ(inputs->resolutionChoices("16:9"), QStringList({"480p", "720p", "1080p"}));
    EXPECT_EQ(inputs->resolutionChoices("1:1"), QStringList({"480p", "720p", "1080p"}));
}

TEST(ModelInputs, ApplyChangesOnlyWhatTheModelStates)
{
    VideoToolCapabilities base;
    base.supportsReferenceImages = true;
    base.maximumReferenceImages = 7;
    base.supportsFirstFrame = true;
    // The label and the third field differ from the bare value, so the last check can tell a
    // reused entry from a newly made one.
    base.resolutions = {StudioChoiceConfiguration{"720p", "HD", QStringLiteral("fast")}};

    // "3" sets the maximum, "false" clears the flag but leaves the 7, and a list means the
    // argument is accepted without stating a count, so the 7 stays again.
    const struct {
        const char *rule;
        bool flag;
        qint64 maximum;
    } cases[] = {{"3", true, 3}, {"false", false, 7}, {"[\"a\"]", true, 7}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.rule);
        // constData() points into a temporary that lives until the end of the full expression, and
        // schemaWith copies the text before then.
        const auto inputs = ModelInputs::parse(
            schemaWith(QByteArray(QByteArray(R"({"reference_image_urls":)") + testCase.rule + "}").constData()), "kling-2");
        ASSERT_TRUE(inputs);
        auto capabilities = base;
        inputs->apply(capabilities);
        EXPECT_EQ(capabilities.supportsReferenceImages, testCase.flag);
        EXPECT_EQ(capabilities.maximumReferenceImages, testCase.maximum);
        // The entry never mentions a first frame, so the value from the base has to survive.
        EXPECT_TRUE(capabilities.supportsFirstFrame);
    }

    const auto lists = ModelInputs::parse(schemaWith(R"({"duration":["5","10","+15","x"],"aspect_ratio":[],
        "resolution":["1080p","720p"]})"), "kling-2");
    ASSERT_TRUE(lists);
    auto capabilities = base;
    lists->apply(capabilities);
    EXPECT_TRUE(capabilities.supportsDuration);
    // The texts are parsed in order: "+15" becomes 15 and "x" is dropped without spoiling the
    // rest.
    EXPECT_EQ(capabilities.durations, (std::vector<qint64>{5, 10, 15}));
    // An empty list leaves nothing to choose, so the argument counts as unsupported.
    EXPECT_FALSE(capabilities.supportsAspectRatio);
    ASSERT_EQ(capabilities.resolutions.size(), 2u);
    // The rule sets the order and the choice. 1080p is unknown to the base, so its value doubles
    // as its label, while 720p takes over the base entry whole.
    EXPECT_EQ(capabilities.resolutions[0], (StudioChoiceConfiguration{"1080p", "1080p", std::nullopt}));
    EXPECT_EQ(capabilities.resolutions[1], base.resolutions[0]);
}
