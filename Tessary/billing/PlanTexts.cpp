/*
 * Turns a plan's data into the words the plans screens show: limits grouped by kind, amounts,
 * feature rows and plan names. Fixed tables pair the service's keys with English texts, which are
 * then looked up for the language passed in. The functions keep no state between calls beyond
 * these constant tables. A kind or feature key outside the tables yields no row, while an unknown
 * plan key yields the caller's fallback.
 */
#include "Tessary/billing/PlanTexts.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"

#include <array>
#include <utility>

namespace tessary {

namespace {

QString text(const char *key, const QString &language)
{
    // Keys are read as UTF-8 because some hold characters beyond ASCII, such as "≈ %@ min".
    return applicationText(QString::fromUtf8(key), language);
}

} // namespace

std::vector<PlanLimitSection> planLimitSections(const SubscriptionPlan &plan, const QString &language)
{
    // The order here is the order of the sections on screen.
    static const std::array<std::pair<const char *, const char *>, 3> kinds{{
        {"video", "Video"},
        {"images", "Pictures"},
        {"lipsync", "Lip sync"},
    }};
    std::vector<PlanLimitSection> sections;
    for (const auto &[kind, title] : kinds) {
        PlanLimitSection section{QString::fromLatin1(kind), text(title, language), {}};
        for (const PlanAllowance &allowance : plan.allowances) {
            // Kinds are compared exactly, so "Video" would not match "video", unlike feature and
            // plan keys, which are lowered first.
            if (allowance.kind == section.kind)
                section.allowances.push_back(allowance);
        }
        if (!section.allowances.empty())
            sections.push_back(std::move(section));
    }
    return sections;
}

QString planLimitsHeader(const SubscriptionPlan &plan, const QString &language)
{
    return mcp::fillFormat(text("%@ in a month, about", language), {plan.name});
}

QString allowanceAmountText(const PlanAllowance &allowance, const QString &language)
{
    // Dividing by 60.0 keeps the fraction that an integer division would drop.
    if (allowance.kind == QLatin1String("lipsync")) {
        // Seconds of lip sync are shown as minutes: 90 -> 1.5, 100 -> 1.7, 60 -> 1.
        return mcp::fillFormat(text("≈ %@ min", language),
            {localeformat::tenths(double(allowance.count) / 60.0, language)});
    }
    return QStringLiteral("≈ ") + localeformat::wholeNumber(double(allowance.count), language);
}

std::optional<QString> planFeatureLabel(const QString &key, const QString &language)
{
    static const std::array<std::pair<const char *, const char *>, 6> labels{{
        {"styles", "Every style"},
        {"voices", "Premium voices"},
        {"hd", "HD export"},
        {"4k", "4K export"},
        {"priority", "Priority in the queue"},
        {"api", "API access"},
    }};
    // The table's keys must stay lower case, since only the incoming key is lowered: "HD" becomes
    // "hd" and matches.
    const QString lowered = key.toLower();
    for (const auto &[feature, label] : labels) {
        if (lowered == QLatin1String(feature))
            return text(label, language);
    }
    return std::nullopt;
}

const QStringList &knownPlanKeys()
{
    // Entries must be lower case: planDisplayName looks up the lowered key here.
    static const QStringList keys{QStringLiteral("free"), QStringLiteral("basic"), QStringLiteral("creator"),
        QStringLiteral("pro"), QStringLiteral("studio"), QStringLiteral("team")};
    return keys;
}

QString planDisplayName(const QString &key, const QString &fallback, const QString &language)
{
    const QString lowered = key.toLower();
    // Checked before any lookup, so an unknown key's fallback comes back untouched. "PRO" passes
    // as "pro" and is looked up as "plan.pro".
    if (!knownPlanKeys().contains(lowered))
        return fallback;
    const QString tableKey = QStringLiteral("plan.") + lowered;
    const QString name = applicationText(tableKey, language);
    // A table without the name gives its key back; the plan key itself reads better than that.
    if (name.isEmpty() || name == tableKey)
        return capitalizedWords(lowered);
    return name;
}

} // namespace tessary
