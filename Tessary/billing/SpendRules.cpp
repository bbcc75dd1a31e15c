/*
 * Keeps, per account scope, a credit ceiling for each kind of spending that may go ahead without
 * asking, and judges a price against it. setScope loads the stored JSON into m_limits; the
 * mutators replace that map through publish, which signals the change, and then save writes it
 * back under the scope's key. allowsWithoutAsking and aboveUsualText both read m_limits and share
 * paidPriceWithinAgreed as their test of the ceiling. Until a scope is set, rules live in memory
 * only.
 */
#include "Tessary/billing/SpendRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessary {

namespace {

struct KindName {
    SpendKind kind;
    const char *raw;
    const char *title;
};

// The raw names are the JSON keys of stored rules, so renaming one makes decodeLimits skip the
// rules saved under it. Table order is also the order of allSpendKinds.
constexpr KindName kKindNames[] = {
    {SpendKind::image, "image", "Pictures"},
    {SpendKind::video, "video", "Videos"},
    {SpendKind::music, "music", "Music"},
    {SpendKind::speech, "speech", "Voice"},
    {SpendKind::sceneAnimate, "scene.animate", "Animating a scene"},
    {SpendKind::sceneFrame, "scene.frame", "Drawing a scene frame"},
    {SpendKind::narrationVoice, "narration.voice", "Voicing narration"},
    {SpendKind::narrationWrite, "narration.write", "Writing narration"},
    {SpendKind::directorMessage, "director.message", "Messages to the director"},
    {SpendKind::agentRun, "agent.run", "Shooting with the director"},
    {SpendKind::production, "production", "Film actions"},
};

const KindName &nameOf(SpendKind kind)
{
    for (const auto &name : kKindNames) {
        if (name.kind == kind)
            return name;
    }
    // A kind absent from the table borrows the first entry, and its rule would be saved under that
    // entry's key.
    return kKindNames[0];
}

// Only ceilings the operations could have set are taken back: a stored 0, a negative or a non-finite number
// would otherwise let every step through or none.
bool isUsableCeiling(double credits)
{
    return std::isfinite(credits) && credits > 0;
}

// The kept rules of a stored blob; none when it is not a JSON object whose every value is a number.
std::optional<std::map<SpendKind, double>> decodeLimits(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    std::map<SpendKind, double> limits;
    const QJsonObject object = document.object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        // One value that is not a number rejects the whole blob, whereas an unknown kind or an
        // unusable ceiling costs just its own entry.
        if (!entry.value().isDouble())
            return std::nullopt;
        const auto kind = spendKindFromRaw(entry.key());
        if (kind && isUsableCeiling(entry.value().toDouble()))
            limits[*kind] = entry.value().toDouble();
    }
    return limits;
}

} // namespace

const std::vector<SpendKind> &allSpendKinds()
{
    static const std::vector<SpendKind> kinds = [] {
        std::vector<SpendKind> all;
        for (const auto &name : kKindNames)
            all.push_back(name.kind);
        return all;
    }();
    return kinds;
}

QString spendKindRawValue(SpendKind kind)
{
    return QString::fromLatin1(nameOf(kind).raw);
}

std::optional<SpendKind> spendKindFromRaw(const QString &raw)
{
    for (const auto &name : kKindNames) {
        if (raw == QLatin1String(name.raw))
            return name.kind;
    }
    return std::nullopt;
}

QString spendKindTitle(SpendKind kind, const QString &language)
{
    return applicationText(QString::fromLatin1(nameOf(kind).title), language);
}

// The outer action picks narration, then the "action" parameter splits it: "write" gives
// narrationWrite, while another value or none gives narrationVoice.
SpendKind spendKindForPaidAction(const QString &action, const JSONValue::Object &parameters)
{
    if (action != QLatin1String("narration"))
        return SpendKind::production;
    const auto found = parameters.find(QStringLiteral("action"));
    if (found != parameters.end() && found->second.plainText() == QStringLiteral("write"))
        return SpendKind::narrationWrite;
    return SpendKind::narrationVoice;
}

SpendRules::SpendRules(std::shared_ptr<Defaults> defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
}

QString SpendRules::storageKey(const QString &scope)
{
    return QStringLiteral("spend.rules.v1.") + scope;
}

void SpendRules::setScope(std::optional<QString> scope)
{
    if (scope == m_scope)
        return;
    m_scope = std::move(scope);
    std::map<SpendKind, double> loaded;
    if (m_scope && m_defaults && m_defaults->contains(storageKey(*m_scope))) {
        // Unreadable data stays stored until the next save replaces it.
        if (auto decoded = decodeLimits(m_defaults->data(storageKey(*m_scope))))
            loaded = std::move(*decoded);
    }
    // Published even when nothing was loaded, so the previous scope's rules cannot stay in force.
    publish(std::move(loaded));
}

void SpendRules::save()
{
    if (!m_scope || !m_defaults)
        return;
    QJsonObject object;
    for (const auto &[kind, credits] : m_limits)
        object.insert(spendKindRawValue(kind), credits);
    m_defaults->setValue(storageKey(*m_scope), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void SpendRules::setLimit(double credits, SpendKind kind)
{
    // Besides ending the rule, this keeps non-finite numbers out of the JSON, which has no form
    // for them.
    if (!isUsableCeiling(credits)) {
        removeLimit(kind);
        return;
    }
    auto limits = m_limits;
    limits[kind] = credits;
    // save writes m_limits, so publish has to come first.
    publish(std::move(limits));
    save();
}

void SpendRules::removeLimit(SpendKind kind)
{
    if (m_limits.contains(kind)) {
        auto limits = m_limits;
        limits.erase(kind);
        publish(std::move(limits));
    }
    // Saves even when the kind had no rule, which also replaces stored data that could not be
    // read.
    save();
}

void SpendRules::removeAll()
{
    publish({});
    save();
}

bool SpendRules::allowsWithoutAsking(SpendKind kind, std::optional<double> cost, std::optional<double> balance) const
{
    const auto ceiling = m_limits.find(kind);
    if (ceiling == m_limits.end())
        return false;
    // Written as a negated comparison so that NaN is refused too.
    if (!cost || !(*cost > 0))
        return false;
    if (!paidPriceWithinAgreed(*cost, ceiling->second))
        return false;
    // An unknown balance means asking, as does one below the cost.
    return balance && *balance >= *cost;
}

// Adds half to the price and rounds up to a step that grows with the result: 40 gives 60, 70 gives
// 105 and so 200, 7000 gives 10500 and so 11000. Prices under 1 all give 10.
double SpendRules::suggestedCeiling(double credits)
{
    const double x = credits >= 1 ? credits * 1.5 : 1.5;
    const double step = x < 100 ? 10 : (x < 10000 ? 100 : 1000);
    return std::ceil(x / step) * step;
}

std::optional<QString> SpendRules::aboveUsualText(SpendKind kind, std::optional<double> cost, const QString &language) const
{
    const auto ceiling = m_limits.find(kind);
    if (!cost || ceiling == m_limits.end() || !std::isfinite(*cost) || *cost < 0
        || paidPriceWithinAgreed(*cost, ceiling->second))
        return std::nullopt;
    QString text = applicationText(QStringLiteral("More than usual: %@ cr; allowed without asking up to %@."), language);
    const qsizetype first = text.indexOf(QStringLiteral("%@"));
    if (first >= 0)
        text.replace(first, 2, formatCredits(*cost, language));
    // The first placeholder is already filled, so this finds the next one; a translation must
    // therefore name the cost before the ceiling.
    const qsizetype second = text.indexOf(QStringLiteral("%@"));
    if (second >= 0)
        text.replace(second, 2, formatCredits(ceiling->second, language, CreditFigure::balance));
    return text;
}

void SpendRules::publish(std::map<SpendKind, double> limits)
{
    m_limits = std::move(limits);
    // Emitted after the assignment so that slots read the new rules, and also when the map is
    // unchanged.
    emit limitsChanged();
}

} // namespace tessary
