// Spend rules: the decision and the suggested ceiling, storage per account scope, and the kinds.
#include "Tessary/billing/SpendRules.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;

namespace {

// Checks SpendRules against an in-memory store: which prices pass without a question, what ceiling
// is suggested, and how rules are written and read back. Tests build their own store here, so no
// rule carries over from one to another. Setting a scope loads that account's rules from one JSON
// object, and later changes are saved to it; with no scope the rules stay in memory. Anything
// already stored must therefore be in place before setScope() is called.
std::shared_ptr<MemoryDefaults> rulesDefaults()
{
    return std::make_shared<MemoryDefaults>();
}

// Reads the store directly, past SpendRules, to see what was really saved. Missing or unreadable
// data also gives an empty object, so tests that care about the difference compare the bytes with
// "{}".
QJsonObject storedRules(const Defaults &defaults, const QString &scope)
{
    return QJsonDocument::fromJson(defaults.data(SpendRules::storageKey(scope))).object();
}

} // namespace

// Permission needs all conditions at once, and whatever is unknown counts against it: a missing
// price or a missing balance means asking.
TEST(SpendRules, DecisionNeedsARuleAPriceWithinTheCeilingAndACoveringBalance)
{
    SpendRules rules(rulesDefaults());
    rules.setLimit(100, SpendKind::video);
    struct Case {
        SpendKind kind;
        std::optional<double> cost;
        std::optional<double> balance;
        bool allowed;
    };
    // A price equal to the ceiling passes, but 100.04 doesn't, so prices aren't rounded to a tenth
    // before the comparison. Zero and negative prices are refused too. The balance may be used up
    // exactly: 80 covers 80, 79.9 doesn't. The image row is refused although it is cheap, because
    // the rule was set for video alone.
    const Case cases[] = {
        // At most the ceiling as prices are written: a tenth above it is asked about.
        {SpendKind::video, 100.0, 500.0, true},
        {SpendKind::video, 99.96, 500.0, true},
        {SpendKind::video, 100.04, 500.0, false},
        {SpendKind::video, 100.5, 500.0, false},
        {SpendKind::video, 100.51, 500.0, false},
        {SpendKind::video, 0.0, 500.0, false},
        {SpendKind::video, -5.0, 500.0, false},
        {SpendKind::video, std::nullopt, 500.0, false},
        {SpendKind::video, 80.0, std::nullopt, false},
        {SpendKind::video, 80.0, 80.0, true},
        {SpendKind::video, 80.0, 79.9, false},
        {SpendKind::image, 5.0, 500.0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cost.value_or(-1) << " / " << c.balance.value_or(-1));
        EXPECT_EQ(rules.allowsWithoutAsking(c.kind, c.cost, c.balance), c.allowed);
    }
}

// The pairs fit one and a half times the price, rounded up to a step that grows with the result: 7
// gives 10.5 and so 20, 67 gives 100.5 and so 200, 6667 gives 10000.5 and so 11000. The smallest
// suggestion is 10, even for a price of 0.
TEST(SpendRules, SuggestedCeilings)
{
    const std::pair<double, double> cases[] = {{0, 10}, {0.4, 10}, {6, 10}, {7, 20}, {40, 60}, {66, 100}, {67, 200},
        {150, 300}, {6666, 10000}, {6667, 11000}, {10000, 15000}};
    for (const auto &[credits, ceiling] : cases) {
        SCOPED_TRACE(credits);
        EXPECT_EQ(SpendRules::suggestedCeiling(credits), ceiling);
    }
}

// The warning needs a rule for the kind and a price above it. Without a rule there is no "usual"
// to compare with, so an image at 1500 gives no text, and neither does an unknown or negative
// price.
TEST(SpendRules, AboveUsualWarningOnlyBeyondTheCeiling)
{
    SpendRules rules(rulesDefaults());
    rules.setLimit(100, SpendKind::video);
    EXPECT_EQ(rules.aboveUsualText(SpendKind::video, 1500.0, QStringLiteral("en")),
        QStringLiteral("More than usual: 1,500 cr; allowed without asking up to 100."));
    EXPECT_EQ(rules.aboveUsualText(SpendKind::video, 100.0, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(rules.aboveUsualText(SpendKind::video, 100.5, QStringLiteral("en")),
        QStringLiteral("More than usual: 100.5 cr; allowed without asking up to 100."));
    EXPECT_EQ(rules.aboveUsualText(SpendKind::video, -1.0, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(rules.aboveUsualText(SpendKind::video, 100.51, QStringLiteral("en")),
        QStringLiteral("More than usual: 100.51 cr; allowed without asking up to 100."));
    EXPECT_EQ(rules.aboveUsualText(SpendKind::video, std::nullopt, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(rules.aboveUsualText(SpendKind::image, 1500.0, QStringLiteral("en")), std::nullopt);
}

TEST(SpendRules, RulesAreKeptPerScopeAndRestoredOnSwitchingBack)
{
    auto defaults = rulesDefaults();
    SpendRules rules(defaults);
    int published = 0;
    QObject::connect(&rules, &SpendRules::limitsChanged, [&] { ++published; });

    rules.setScope(QStringLiteral("A"));
    rules.setLimit(150, SpendKind::video);
    rules.setLimit(20, SpendKind::sceneFrame);
    // The keys are the kinds' raw values, such as "scene.frame", so changing a raw value would
    // orphan rules already saved.
    EXPECT_EQ(storedRules(*defaults, QStringLiteral("A")), (QJsonObject{{"video", 150}, {"scene.frame", 20}}));

    rules.setScope(QStringLiteral("B"));
    EXPECT_TRUE(rules.limits().empty());
    rules.setLimit(5, SpendKind::image);

    // Counting restarts here to leave out the signals of the earlier edits. Loading two rules then
    // has to announce itself once, not once per rule.
    published = 0;
    rules.setScope(QStringLiteral("A"));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(rules.limits(), (std::map<SpendKind, double>{{SpendKind::video, 150}, {SpendKind::sceneFrame, 20}}));
    // The same scope again loads nothing.
    rules.setScope(QStringLiteral("A"));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(storedRules(*defaults, QStringLiteral("B")), (QJsonObject{{"image", 5}}));

    // Signed out: no rules; changes live in memory only.
    const QStringList keysBefore = defaults->keys();
    rules.setScope(std::nullopt);
    EXPECT_TRUE(rules.limits().empty());
    rules.setLimit(30, SpendKind::music);
    EXPECT_EQ(rules.limits().size(), 1u);
    EXPECT_EQ(defaults->keys(), keysBefore);
}

TEST(SpendRules, ZeroCeilingRemovesAndRemovingAnAbsentRuleStillSaves)
{
    auto defaults = rulesDefaults();
    SpendRules rules(defaults);
    rules.setScope(QStringLiteral("A"));
    rules.setLimit(100, SpendKind::video);
    rules.setLimit(0, SpendKind::video);
    EXPECT_TRUE(rules.limits().empty());
    // Removing the last rule writes an empty object and keeps the key.
    EXPECT_EQ(defaults->data(SpendRules::storageKey(QStringLiteral("A"))), QByteArray("{}"));

    // Clears the store behind the object's back. The "{}" found afterwards can then come just from
    // the save made by removing a rule that wasn't there.
    defaults->remove(SpendRules::storageKey(QStringLiteral("A")));
    rules.removeLimit(SpendKind::music);
    EXPECT_EQ(defaults->data(SpendRules::storageKey(QStringLiteral("A"))), QByteArray("{}"));

    // An infinite ceiling would allow any price, and JSON has no way to write it; no rule results.
    rules.setLimit(std::numeric_limits<double>::infinity(), SpendKind::image);
    EXPECT_TRUE(rules.limits().empty());
    rules.setLimit(10, SpendKind::image);
    rules.removeAll();
    EXPECT_TRUE(rules.limits().empty());
    EXPECT_EQ(defaults->data(SpendRules::storageKey(QStringLiteral("A"))), QByteArray("{}"));
}

// A bad entry is dropped by itself and its good neighbours stay, but a text that isn't a JSON
// object gives no rules. Numbers in quotes aren't converted, names must match in case, and
// ceilings must be above zero.
TEST(SpendRules, StoredDataIsReadStrictly)
{
    struct Case {
        const char *stored;
        std::map<SpendKind, double> limits;
    };
    const Case cases[] = {
        {R"({"video":150,"holograms":3})", {{SpendKind::video, 150}}},
        {R"({"video":"150"})", {}},
        {R"({"video":150,"image":0,"music":-4})", {{SpendKind::video, 150}}},
        {R"({"Video":150})", {}},
        {R"([150])", {}},
        {R"(not json)", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        auto defaults = rulesDefaults();
        defaults->setValue(SpendRules::storageKey(QStringLiteral("A")), QByteArray(c.stored));
        SpendRules rules(defaults);
        rules.setScope(QStringLiteral("A"));
        EXPECT_EQ(rules.limits(), c.limits);
        // What could not be read stays until a save replaces it.
        EXPECT_EQ(defaults->data(SpendRules::storageKey(QStringLiteral("A"))), QByteArray(c.stored));
    }
}

TEST(SpendKinds, RawValuesTitlesAndPaidActions)
{
    // Fails when a kind is added or removed, as a reminder to look over the raw values and titles.
    EXPECT_EQ(allSpendKinds().size(), 11u);
    // The round trip also proves the raw values distinct: if two kinds shared one, at least one of
    // them would come back as the other.
    for (SpendKind kind : allSpendKinds())
        EXPECT_EQ(spendKindFromRaw(spendKindRawValue(kind)), kind);
    EXPECT_EQ(spendKindRawValue(SpendKind::sceneAnimate), QStringLiteral("scene.animate"));
    EXPECT_EQ(spendKindFromRaw(QStringLiteral("VIDEO")), std::nullopt);
    EXPECT_EQ(spendKindTitle(SpendKind::agentRun, QStringLiteral("en")), QStringLiteral("Shooting with the director"));

    // The text must be a JSON object, since the result of asObject() is dereferenced unchecked.
    // Returning by value copies it out of the temporary it was parsed into.
    const auto parameters = [](const char *json) { return *JSONValue::parse(QByteArray(json)).asObject(); };
    EXPECT_EQ(spendKindForPaidAction(QStringLiteral("narration"), parameters(R"({"action":"write"})")),
        SpendKind::narrationWrite);
    EXPECT_EQ(spendKindForPaidAction(QStringLiteral("narration"), parameters(R"({})")), SpendKind::narrationVoice);
    // An "action" that isn't text counts as absent, so narration falls back to voice. For
    // generate_all the action makes no difference.
    EXPECT_EQ(spendKindForPaidAction(QStringLiteral("narration"), parameters(R"({"action":true})")),
        SpendKind::narrationVoice);
    EXPECT_EQ(spendKindForPaidAction(QStringLiteral("generate_all"), parameters(R"({"action":"write"})")),
        SpendKind::production);
}
