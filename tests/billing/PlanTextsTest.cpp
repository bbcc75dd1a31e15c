// The words of the plans screens in English and German: the limits grouped by kind, allowance amounts, feature
// rows and plan names.
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The id fills two fields in a row, and the optional one stays empty, so a case differs only in
// kind, id and count. Kind and id are read as Latin-1, so keep them to plain ASCII.
PlanAllowance planTextAllowance(const char *kind, const char *id, qint64 count)
{
    return PlanAllowance{QString::fromLatin1(kind), QString::fromLatin1(id), QString::fromLatin1(id), std::nullopt, count};
}

} // namespace

TEST(PlanLimits, SectionsAreVideoPicturesLipSyncInThePlansOrderAndOnlyWhenFilled)
{
    SubscriptionPlan plan;
    plan.name = QStringLiteral("Creator (yearly)");
    // The kinds are out of order on purpose: lip sync comes first and a music allowance stands
    // between the two videos. Video must still lead, and music gets no section although its count
    // is 3.
    plan.allowances = {planTextAllowance("lipsync", "lips", 90), planTextAllowance("video", "grok-video", 240),
        planTextAllowance("music", "songs", 3), planTextAllowance("video", "veo31-fast", 15)};
    const auto sections = planLimitSections(plan, QStringLiteral("en"));
    // Fatal, because the lines below index both sections and would read past the end if one were
    // absent.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].kind, QStringLiteral("video"));
    EXPECT_EQ(sections[0].title, QStringLiteral("Video"));
    // Inside a section the plan's own order holds: entry 1, then entry 3. The outer parentheses
    // keep the macro from splitting its arguments at the comma in the braces.
    EXPECT_EQ(sections[0].allowances, (std::vector<PlanAllowance>{plan.allowances[1], plan.allowances[3]}));
    EXPECT_EQ(sections[1].title, QStringLiteral("Lip sync"));
    EXPECT_EQ(sections[1].allowances, std::vector<PlanAllowance>{plan.allowances[0]});
    // The header names the plan as the service sends it.
    EXPECT_EQ(planLimitsHeader(plan, QStringLiteral("en")), QStringLiteral("Creator (yearly) in a month, about"));

    plan.allowances = {planTextAllowance("images", "nano-banana-2", 300)};
    const auto pictures = planLimitSections(plan, QStringLiteral("de"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].title, QStringLiteral("Pictures"));
    EXPECT_TRUE(planLimitSections(SubscriptionPlan(), QStringLiteral("en")).empty());
}

TEST(PlanLimits, AmountsInTheInterfaceLanguage)
{
    struct Case {
        const char *kind;
        qint64 count;
        const char *language;
        QString text;
    };
    // Lip sync counts are divided by 60 and shown with at most one decimal: 100 gives 1.666…, so
    // 1.7, while 60 gives 1 without a trailing zero. Other kinds show the count itself. The
    // language sets the separators: 90000 is 1500 minutes, written 1.500 in German.
    const Case cases[] = {
        {"lipsync", 90, "en", QStringLiteral("≈ 1.5 min")},
        {"lipsync", 90, "de", QStringLiteral("≈ 1,5 min")},
        {"lipsync", 60, "en", QStringLiteral("≈ 1 min")},
        {"lipsync", 100, "en", QStringLiteral("≈ 1.7 min")},
        {"lipsync", 0, "de", QStringLiteral("≈ 0 min")},
        {"lipsync", 90000, "de", QStringLiteral("≈ 1.500 min")},
        {"video", 1500, "en", QStringLiteral("≈ 1,500")},
        {"video", 1500, "de", QStringLiteral("≈ 1.500")},
        {"images", 15, "de", QStringLiteral("≈ 15")},
        {"other", 1234567, "en", QStringLiteral("≈ 1,234,567")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.count) + " " + c.language);
        EXPECT_EQ(allowanceAmountText(planTextAllowance(c.kind, "a", c.count), QString::fromLatin1(c.language)), c.text);
    }
}

TEST(PlanNames, FeatureRowsAndDisplayNames)
{
    struct FeatureCase {
        const char *key;
        std::optional<QString> label;
    };
    // Capitals in a key do no harm, but the rest must match exactly: a leading space or a longer
    // key such as api-access yields no label at all, not an empty one.
    const FeatureCase features[] = {
        {"styles", QStringLiteral("Every style")},
        {"Voices", QStringLiteral("Premium voices")},
        {"HD", QStringLiteral("HD export")},
        {"4K", QStringLiteral("4K export")},
        {"priority", QStringLiteral("Priority in the queue")},
        {"API", QStringLiteral("API access")},
        {"api-access", std::nullopt},
        {" hd", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : features) {
        SCOPED_TRACE(c.key);
        // Both languages are held to the same label, so a separate German wording would fail here.
        for (const char *language : {"en", "de"})
            EXPECT_EQ(planFeatureLabel(QString::fromLatin1(c.key), QString::fromLatin1(language)), c.label);
    }

    struct NameCase {
        const char *key;
        const char *fallback;
        QString name;
    };
    // A known key wins over the fallback, whatever its case: Team with "x" gives Team. An unknown
    // key, even "creator" with a trailing space, takes the fallback unchanged, and with an empty
    // fallback the name is empty.
    const NameCase names[] = {
        {"creator", "Creator plan", QStringLiteral("Creator")},
        {"CREATOR", "", QStringLiteral("Creator")},
        {"Team", "x", QStringLiteral("Team")},
        {"free", "", QStringLiteral("Free")},
        {"gold tier", "Gold Tier (old)", QStringLiteral("Gold Tier (old)")},
        {"gold", "", QString()},
        {"", "", QString()},
        {"creator ", "Creator!", QStringLiteral("Creator!")},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.key);
        for (const char *language : {"en", "de"})
            EXPECT_EQ(planDisplayName(QString::fromLatin1(c.key), QString::fromUtf8(c.fallback), QString::fromLatin1(language)),
                c.name);
    }
    // Every key with a name of its own has it in the tables.
    for (const QString &key : knownPlanKeys()) {
        const QString tableKey = QStringLiteral("plan.") + key;
        // Getting the key itself back counts as having no entry in the tables.
        EXPECT_NE(applicationText(tableKey, QStringLiteral("en")), tableKey);
    }
}
