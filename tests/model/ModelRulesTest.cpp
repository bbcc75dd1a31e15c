// The model's pure rules: value types' equality, key budget, credit figures, request shaping, default video
// capabilities and offered directors.
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/model/ModelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

// Pairs that differ in a single part (a link, a kind, a time, a missing figure) must compare
// unequal, while two requests built separately with the same empty parts compare equal.
TEST(ModelValueTypes, EqualityIsStructural)
{
    EXPECT_EQ(ConnectionsRequest::add(std::nullopt, std::nullopt), ConnectionsRequest::add(std::nullopt, std::nullopt));
    EXPECT_NE(ConnectionsRequest::add(QUrl(QStringLiteral("https://a")), std::nullopt), ConnectionsRequest::add(std::nullopt, std::nullopt));
    EXPECT_NE(ConnectionsRequest::discover(), ConnectionsRequest::add(std::nullopt, std::nullopt));
    const QDateTime a = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
    const QDateTime b = QDateTime::fromSecsSinceEpoch(2, Qt::UTC);
    // Same version text, different time: the time counts too, so a status fetched again is a
    // different value even when the version has not moved.
    EXPECT_NE(ConfigurationStatus::cached(QStringLiteral("1"), a), ConfigurationStatus::cached(QStringLiteral("1"), b));
    EXPECT_NE(ConfigurationStatus::refreshing(QStringLiteral("1")), ConfigurationStatus::bundled(QStringLiteral("1")));
    EXPECT_NE(ToolOutcome::running(QStringLiteral("r"), QStringLiteral("image")), ToolOutcome::running(QStringLiteral("r"), QStringLiteral("video")));
    // A missing total and a total of zero are different budgets: the first has no figure, the
    // second has one that says nothing is left.
    EXPECT_NE((KeyBudget{false, std::nullopt, std::nullopt}), (KeyBudget{false, 0.0, std::nullopt}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself, so two budgets built alike from NaN still differ. Code that
    // compares budgets to spot a change would see one every time if such a figure got in.
    EXPECT_NE((KeyBudget{false, nan, std::nullopt}), (KeyBudget{false, nan, std::nullopt}));
    ProjectVideoSettings first, second;
    first.engines = {VideoEngineChoice{QStringLiteral("a"), {}, {}, {}}, VideoEngineChoice{QStringLiteral("b"), {}, {}, {}}};
    // The same two engines in the opposite order: order is part of the value, so swapping them
    // counts as a change of settings.
    second.engines = {first.engines[1], first.engines[0]};
    EXPECT_NE(first, second);
}

// The mode's underscore becomes a space in the sentence, so music_video reads as "music video".
TEST(ModelValueTypes, UnsupportedStoryboardModeMessage)
{
    const auto error = StoryboardWorkspaceLoadError::fromServiceError(QStringLiteral("unsupported_mode"), QStringLiteral("music_video"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), QStringLiteral("This project uses the music video workflow, which is not available in the "
                                               "native Storyboard workspace yet."));
    // The service's code is matched whatever its case, and a missing mode is replaced by the word
    // "unsupported", so the error has a mode to report here too.
    EXPECT_EQ(StoryboardWorkspaceLoadError::fromServiceError(QStringLiteral("UNSUPPORTED_MODE"), std::nullopt)->mode(),
        QStringLiteral("unsupported"));
    // Another code yields no error object at all, which leaves that failure to the caller.
    EXPECT_FALSE(StoryboardWorkspaceLoadError::fromServiceError(QStringLiteral("OTHER"), std::nullopt).has_value());
}

// The figures are read from the "credits" object when it is one, otherwise from the top level, as
// when "credits" is the number 12. The unlimited flag must be a real JSON boolean: as the string
// "true", or missing, it voids the whole budget. A bad figure only voids itself: "250" is read as
// 250, while " 250" with its leading space, "many" and null leave that figure empty.
TEST(CreditFigures, KeyBudgetFromARatesAnswer)
{
    const struct {
        const char *json;
        std::optional<KeyBudget> expected;
    } cases[] = {
        {R"({"credits": {"key_budget_unlimited": false, "key_budget_total": "250", "key_budget_daily": 20}})", KeyBudget{false, 250.0, 20.0}},
        {R"({"credits": {"key_budget_unlimited": "true"}})", std::nullopt},
        {R"({"credits": {"key_budget_total": 5}})", std::nullopt},
        {R"({"credits": {"key_budget_unlimited": true, "key_budget_total": " 250", "key_budget_daily": "many"}})", KeyBudget{true, {}, {}}},
        {R"({"credits": 12, "key_budget_unlimited": false, "key_budget_daily": 3})", KeyBudget{false, {}, 3.0}},
        {R"({"key_budget_unlimited": false, "key_budget_total": null})", KeyBudget{false, {}, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyBudget::fromJSON(*JSONValue::parse(c.json).asObject()), c.expected) << c.json;
}

TEST(CreditFigures, VideoSecondsAndLengthTexts)
{
    EXPECT_EQ(videoSecondsForCredits(3.0, 100), 33);
    // No credits is a real answer of zero seconds; an empty result means that no sensible figure
    // exists, as with a zero, missing or NaN price or with negative or infinite credits.
    EXPECT_EQ(videoSecondsForCredits(3.0, 0), 0);
    EXPECT_EQ(videoSecondsForCredits(0.0, 100), std::nullopt);
    EXPECT_EQ(videoSecondsForCredits(std::nullopt, 100), std::nullopt);
    EXPECT_EQ(videoSecondsForCredits(std::numeric_limits<double>::quiet_NaN(), 100), std::nullopt);
    EXPECT_EQ(videoSecondsForCredits(3.0, -5), std::nullopt);
    EXPECT_EQ(videoSecondsForCredits(3.0, std::numeric_limits<double>::infinity()), std::nullopt);
    // Both arguments are finite and positive here, but 1e10 / 1e-300 exceeds the range of a double
    // and becomes infinite. The quotient has to be checked as well as the inputs, since converting
    // it to an integer would be undefined.
    EXPECT_EQ(videoSecondsForCredits(1e-300, 1e10), std::nullopt);

    // Up to and including 120 the text stays in seconds. From 121 it gives whole minutes rounded
    // down: 179 s is 2.98 minutes and reads 2, so the text does not promise more video than there
    // is.
    const struct {
        qint64 seconds;
        QString text;
    } lengths[] = {
        {120, QStringLiteral("≈ 120 s of video")},
        {121, QStringLiteral("≈ 2 min of video")},
        {179, QStringLiteral("≈ 2 min of video")},
        {180, QStringLiteral("≈ 3 min of video")},
        {6000, QStringLiteral("≈ 100 min of video")},
    };
    for (const auto &c : lengths)
        EXPECT_EQ(videoLengthText(c.seconds, QStringLiteral("en")), c.text);
    // This overload takes the minutes pattern first and the seconds pattern second; 90 is under
    // the limit, so the second is used and %@ is replaced by the figure.
    EXPECT_EQ(videoLengthText(90, QStringLiteral("≈ %@ min of video on Grok"), QStringLiteral("≈ %@ s of video on Grok"),
                  QStringLiteral("en")),
        QStringLiteral("≈ 90 s of video on Grok"));
    EXPECT_EQ(formatCredits(1234.6, QStringLiteral("en")), QStringLiteral("1,234.6"));
}

TEST(CreditFigures, CreditsKeepTheServicesFractionAndAreGroupedInTheInterfaceLanguage)
{
    // The system region must not leak into the figures: the interface language alone decides.
    const QLocale systemRegion;
    // French writes decimals and groups differently from both languages tested, so a formatter
    // that fell back on the default locale would fail below. The default is process-wide, and the
    // copy above must be taken before this call for it to be restorable.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    struct Case {
        double credits;
        const char *language;
        QString price;   // never below the credits
        QString balance; // never above them
    };
    // Prices round up and balances down to the hundredth: 12.345 gives 12.35 and 12.34. The sum
    // 0.1 + 0.2 is slightly more than 0.3 in a double, so a bare round-up would show 0.31. For
    // negatives the direction still follows the number line: -0.001 goes up to 0, written without
    // a minus sign, and down to -0.01.
    const Case cases[] = {
        {0, "en", QStringLiteral("0"), QStringLiteral("0")},
        {0.4, "en", QStringLiteral("0.4"), QStringLiteral("0.4")},
        {12.2, "en", QStringLiteral("12.2"), QStringLiteral("12.2")},
        {12.4, "en", QStringLiteral("12.4"), QStringLiteral("12.4")},
        {12.5, "en", QStringLiteral("12.5"), QStringLiteral("12.5")},
        {62.5, "en", QStringLiteral("62.5"), QStringLiteral("62.5")},
        {1987.6, "en", QStringLiteral("1,987.6"), QStringLiteral("1,987.6")},
        {12.41, "en", QStringLiteral("12.41"), QStringLiteral("12.41")},
        {12.25, "de", QStringLiteral("12,25"), QStringLiteral("12,25")},
        // A figure a rounding error away from its hundredth is that hundredth, either way.
        {0.1 + 0.2, "en", QStringLiteral("0.3"), QStringLiteral("0.3")},
        {12.3, "en", QStringLiteral("12.3"), QStringLiteral("12.3")},
        // A finer fraction (a figure worked out here) goes up for a price and down for a balance.
        {12.345, "en", QStringLiteral("12.35"), QStringLiteral("12.34")},
        {1987.699, "en", QStringLiteral("1,987.7"), QStringLiteral("1,987.69")},
        {1234.4, "de", QStringLiteral("1.234,4"), QStringLiteral("1.234,4")},
        {12345, "de", QStringLiteral("12.345"), QStringLiteral("12.345")},
        {-1234, "en", QStringLiteral("-1,234"), QStringLiteral("-1,234")},
        {-0.001, "en", QStringLiteral("0"), QStringLiteral("-0.01")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.credits);
        const QString language = QString::fromLatin1(c.language);
        // With no figure kind given, the formatter rounds as for a price, so a caller showing a
        // balance has to say so.
        EXPECT_EQ(formatCredits(c.credits, language), c.price);
        EXPECT_EQ(formatCredits(c.credits, language, CreditFigure::balance), c.balance);
        // The small allowance is needed because a figure within rounding error of a hundredth
        // snaps to it: 0.30000000000000004 is shown as 0.3, a hair below the true value even for a
        // price.
        EXPECT_GE(shownCredits(c.credits, CreditFigure::price), c.credits - 1e-9);
        EXPECT_LE(shownCredits(c.credits, CreditFigure::balance), c.credits + 1e-9);
    }
    // NaN gives an empty text rather than a figure.
    EXPECT_EQ(formatCredits(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("en")), QString());

    // The top bar's compact figure: in full below 10,000, compact names from there, a balance never rounded up.
    const struct {
        double credits;
        QString price;
        QString balance;
    } compactCredits[] = {
        {12.2, QStringLiteral("12.2"), QStringLiteral("12.2")},
        {1987.6, QStringLiteral("1,987.6"), QStringLiteral("1,987.6")},
        {9999.99, QStringLiteral("9,999.99"), QStringLiteral("9,999.99")},
        {10000, QStringLiteral("10K"), QStringLiteral("10K")},
        {12399, QStringLiteral("12.4K"), QStringLiteral("12.3K")},
        {19999, QStringLiteral("20K"), QStringLiteral("19.9K")},
        {2500000, QStringLiteral("2.5M"), QStringLiteral("2.5M")},
    };
    // Compact names keep one decimal, rounded in the figure's own direction: 12399 is 12.399
    // thousand, so 12.4K as a price and 12.3K as a balance; 19999 gives 20K and 19.9K.
    for (const auto &c : compactCredits) {
        SCOPED_TRACE(c.credits);
        EXPECT_EQ(formatCompactCredits(c.credits, QStringLiteral("en")), c.price);
        EXPECT_EQ(formatCompactCredits(c.credits, QStringLiteral("en"), CreditFigure::balance), c.balance);
    }

    // Counts (tokens, pieces of work) stay whole.
    const struct {
        double count;
        const char *language;
        QString text;
    } compact[] = {
        {9999, "en", QStringLiteral("9,999")},
        {10000, "en", QStringLiteral("10K")},
        {12000, "en", QStringLiteral("12K")},
        {15300, "en", QStringLiteral("15.3K")},
        {-12000, "en", QStringLiteral("-12K")},
        {2500000, "en", QStringLiteral("2.5M")},
        {9999, "de", QStringLiteral("9.999")},
    };
    // The switch to compact names at 10,000 goes by size without the sign, so -12000 becomes -12K.
    // Below it the language's own grouping applies, hence 9.999 in German.
    for (const auto &c : compact) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(formatCompactNumber(c.count, QString::fromLatin1(c.language)), c.text);
    }
    // Later tests in the same process would otherwise run with French as the default. The checks
    // above are EXPECT, which carry on after a failure; an ASSERT among them would return early
    // and skip this line.
    QLocale::setDefault(systemRegion);
}

// The choice is the smallest pack that covers the missing credits, or the largest one when none
// does. The packs are listed out of order so that position cannot give the right answer by chance.
TEST(CreditFigures, RecommendedCreditPack)
{
    const std::vector<WebCreditPack> packs{WebCreditPack{QStringLiteral("big"), {}, 500.0, false, {}, {}, {}},
        WebCreditPack{QStringLiteral("none"), {}, std::nullopt, false, {}, {}, {}},
        WebCreditPack{QStringLiteral("small"), {}, 100.0, false, {}, {}, {}}};
    EXPECT_EQ(recommendedCreditPackID(packs, 50.0), QStringLiteral("small"));
    // 800 is more than the biggest pack holds, so the 500 pack is offered as the nearest help.
    EXPECT_EQ(recommendedCreditPackID(packs, 800.0), QStringLiteral("big"));
    // A pack without a credit figure counts as zero, which covers a need of zero but loses to real
    // packs for a need of 50.
    EXPECT_EQ(recommendedCreditPackID(packs, 0.0), QStringLiteral("none"));
    // An unknown need recommends nothing, even though packs are available.
    EXPECT_EQ(recommendedCreditPackID(packs, std::nullopt), std::nullopt);
    EXPECT_EQ(recommendedCreditPackID({}, 10.0), std::nullopt);
}

// The anchor names the scene after which the moved one is placed. Moving down, that is the target
// itself: B onto D lands after D. Moving up, it is the target's predecessor, so the scene takes
// the target's place: D onto B lands after A. C onto A has no predecessor and uses the word
// "start". A scene dropped on itself, or an id not in the order, gives no move.
TEST(RequestShaping, SceneMoveAnchor)
{
    const QStringList order{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    const auto uid = [](const char *value) { return JSONValue::object({{QStringLiteral("uid"), value}}); };
    const struct {
        const char *moving;
        const char *onto;
        std::optional<JSONValue> expected;
    } cases[] = {
        {"B", "D", uid("D")},
        {"D", "B", uid("A")},
        {"C", "A", JSONValue(QStringLiteral("start"))},
        {"A", "B", uid("B")},
        {"B", "B", std::nullopt},
        {"B", "Z", std::nullopt},
        {"Z", "B", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sceneMoveAnchor(QString::fromLatin1(c.moving), QString::fromLatin1(c.onto), order), c.expected)
            << c.moving << " onto " << c.onto;
}

TEST(RequestShaping, PurposeAndEnsuredThreadKey)
{
    const auto arguments = [](const char *json) { return *JSONValue::parse(json).asObject(); };
    // The purpose is added only when absent. One already there is kept whatever its type, such as
    // the number 7, and with the flag off it is removed.
    EXPECT_EQ(withProductionPurpose(arguments(R"({"a": 1})"), true), arguments(R"({"a": 1, "purpose": "production"})"));
    EXPECT_EQ(withProductionPurpose(arguments(R"({"purpose": 7})"), true), arguments(R"({"purpose": 7})"));
    EXPECT_EQ(withProductionPurpose(arguments(R"({"purpose": "x", "b": 2})"), false), arguments(R"({"b": 2})"));

    // The key joins scope, storyboard id and purpose with bars. A number is written as plain
    // digits without grouping, so 12345 stays 12345. A missing or non-text purpose falls back to
    // production, but an empty text is kept as it is and gives a different key. Without a usable
    // id there is no key.
    const struct {
        const char *json;
        std::optional<QString> key;
    } cases[] = {
        {R"({"storyboard_id": 42})", QStringLiteral("scope|42|production")},
        {R"({"storyboard_id": 12345})", QStringLiteral("scope|12345|production")},
        {R"({"storyboard_id": "sb", "purpose": "draft"})", QStringLiteral("scope|sb|draft")},
        {R"({"storyboard_id": "sb", "purpose": ""})", QStringLiteral("scope|sb|")},
        {R"({"storyboard_id": true, "purpose": {"x": 1}})", QStringLiteral("scope|true|production")},
        {R"({"storyboard_id": ""})", std::nullopt},
        {R"({"storyboard_id": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ensuredThreadKey(QStringLiteral("scope"), arguments(c.json)), c.key) << c.json;
}

TEST(RequestShaping, StyleOptionsAndHTTPSAddresses)
{
    // The reader refuses an element without a text id, and such an element is dropped from the
    // list instead of failing it.
    const auto reader = [](const JSONValue &element) -> std::optional<StoryboardCreationOptionConfiguration> {
        if (!element["id"].isString())
            return std::nullopt;
        StoryboardCreationOptionConfiguration option;
        option.id = *element["id"].asString();
        return option;
    };
    EXPECT_TRUE(styleOptions(JSONValue::parse(R"({"id": "a"})"), reader).empty());
    EXPECT_TRUE(styleOptions(JSONValue::parse("[]"), reader).empty());
    // The 3 in the middle is skipped, so b moves up to index 1. The size is asserted first because
    // reading that index from a shorter list would be undefined.
    const auto options = styleOptions(JSONValue::parse(R"([{"id": "a"}, 3, {"id": "b"}])"), reader);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1].id, QStringLiteral("b"));

    EXPECT_TRUE(httpsURL(QUrl(QStringLiteral("HTTPS://cdn.example.com/x.png"))).has_value());
    // Plain http is refused here because the host is not a loopback one.
    EXPECT_FALSE(httpsURL(QUrl(QStringLiteral("http://cdn.example.com/x.png"))).has_value());
    EXPECT_FALSE(httpsURL(QUrl(QStringLiteral("file:///etc/passwd"))).has_value());
}

// Even with nothing configured, or with 0, one reference is allowed: the limit has a floor of 1.
TEST(DefaultVideoCapabilities, FromTheConfiguration)
{
    VideoCapabilityConfiguration configuration;
    EXPECT_EQ(videoToolCapabilities(configuration).maximumReferences, 1);
    configuration.maximumReferences = 0;
    EXPECT_EQ(videoToolCapabilities(configuration).maximumReferences, 1);
    configuration.maximumReferences = 4;
    // A limit on reference images does not switch their support on: the flag checked below stays
    // false while the 5 is carried over.
    configuration.maximumReferenceImages = 5;
    // A list that is present but empty still marks the setting as supported, with no choices to
    // offer; the bitrates below follow the same rule. Only an absent list means unsupported.
    configuration.aspectRatios = QStringList{};
    // A maximum alone is enough for duration support; the list of durations and the minimum stay
    // empty.
    configuration.maximumDuration = 10;
    // An explicit false wins over the list of resolutions set next, though the list itself is
    // still passed on.
    configuration.supportsResolution = false;
    configuration.resolutions = std::vector<StudioChoiceConfiguration>{StudioChoiceConfiguration{QStringLiteral("720p"), QStringLiteral("720p"), {}}};
    configuration.bitrates = std::vector<StudioChoiceConfiguration>{};
    // Names are turned into reference roles. The second group ends up with the single role
    // referenceImage and is still kept, while the third has no known role and disappears instead
    // of leaving an empty group.
    configuration.exclusiveReferenceGroups = std::vector<QStringList>{
        {QStringLiteral("firstFrame"), QStringLiteral("lastFrame")},
        {QStringLiteral("referenceImages"), QStringLiteral("klingElementImage")},
        {QStringLiteral("nothing")},
    };
    const auto capabilities = videoToolCapabilities(configuration);
    EXPECT_EQ(capabilities.maximumReferences, 4);
    EXPECT_FALSE(capabilities.supportsReferenceImages);
    EXPECT_EQ(capabilities.maximumReferenceImages, 5);
    EXPECT_TRUE(capabilities.supportsAspectRatio);
    EXPECT_TRUE(capabilities.aspectRatios.isEmpty());
    EXPECT_TRUE(capabilities.supportsDuration);
    EXPECT_TRUE(capabilities.durations.empty());
    EXPECT_FALSE(capabilities.minimumDuration.has_value());
    EXPECT_FALSE(capabilities.supportsResolution);
    EXPECT_EQ(capabilities.resolutions.size(), 1u);
    EXPECT_TRUE(capabilities.supportsBitrate);
    EXPECT_EQ(capabilities.exclusiveReferenceGroups,
        (std::vector<std::vector<ReferenceRole>>{{ReferenceRole::firstFrame, ReferenceRole::lastFrame}, {ReferenceRole::referenceImage}}));

    // With no explicit flag, the list alone decides: resolution is supported, and the settings
    // left unset are not.
    VideoCapabilityConfiguration withList;
    withList.resolutions = configuration.resolutions;
    EXPECT_TRUE(videoToolCapabilities(withList).supportsResolution);
    EXPECT_FALSE(videoToolCapabilities(withList).supportsAspectRatio);
    EXPECT_FALSE(videoToolCapabilities(withList).supportsDuration);
}

// Configured choices replace the built-in or shared ones as a whole; they are not merged with
// them.
TEST(ConfiguredChoices, ConnectorsCatalogAndAspectRatios)
{
    TessaryRemoteConfiguration configuration;
    EXPECT_EQ(connectorsCatalogEntries(configuration), connectorsCatalogDefault().entries);
    configuration.ui.connectorsCatalog = ConnectorsCatalogConfiguration{};
    EXPECT_EQ(connectorsCatalogEntries(configuration), connectorsCatalogDefault().entries); // empty list: built-in
    ConnectorsCatalogConfiguration::Entry entry;
    entry.id = QStringLiteral("only");
    // One entry is enough to drop the whole built-in catalog, hence the size of exactly 1 below.
    // The catalog is optional and must have been set, as above, before it is reached through the
    // arrow.
    configuration.ui.connectorsCatalog->entries = {entry};
    ASSERT_EQ(connectorsCatalogEntries(configuration).size(), 1u);
    EXPECT_EQ(connectorsCatalogEntries(configuration)[0].id, QStringLiteral("only"));

    // The shared list serves images until they get a list of their own; setting that one leaves
    // video on the shared list.
    configuration.ui.aspectRatios = {QStringLiteral("16:9")};
    EXPECT_EQ(configuredAspectRatios(configuration, CreationKind::image), QStringList{QStringLiteral("16:9")});
    configuration.ui.imageAspectRatios = QStringList{QStringLiteral("1:1")};
    EXPECT_EQ(configuredAspectRatios(configuration, CreationKind::image), QStringList{QStringLiteral("1:1")});
    EXPECT_EQ(configuredAspectRatios(configuration, CreationKind::video), QStringList{QStringLiteral("16:9")});
}
