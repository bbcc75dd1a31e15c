/*
 * Reads a key's budget from service JSON and turns the service's unsupported-mode error into a
 * message for the user; input that does not fit yields an empty optional instead of an exception.
 */
#include "Tessary/model/AppModelTypes.h"

namespace tessary {

namespace {

// A missing key, null or any type but number and string counts as no figure.
std::optional<double> budgetNumber(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return std::nullopt;
    if (found->second.isNumber() || found->second.isString())
        return found->second.doubleValue();
    return std::nullopt;
}

} // namespace

std::optional<KeyBudget> KeyBudget::fromJSON(const JSONValue::Object &json)
{
    // A nested credits object wins; otherwise the fields are read from the top level.
    const JSONValue::Object *source = &json;
    if (const auto credits = json.find(QStringLiteral("credits")); credits != json.end() && credits->second.asObject())
        source = credits->second.asObject();
    // The boolean flag is required: totals without it give no budget.
    const auto unlimited = source->find(QStringLiteral("key_budget_unlimited"));
    if (unlimited == source->end() || !unlimited->second.isBool())
        return std::nullopt;
    KeyBudget budget;
    budget.unlimited = *unlimited->second.asBool();
    budget.total = budgetNumber(*source, "key_budget_total");
    budget.daily = budgetNumber(*source, "key_budget_daily");
    return budget;
}

// The base is initialised before the member, so the text is copied before mode is moved from.
StoryboardWorkspaceLoadError::StoryboardWorkspaceLoadError(QString mode)
    : std::runtime_error(mode.toStdString())
    , m_mode(std::move(mode))
{
}

std::optional<StoryboardWorkspaceLoadError> StoryboardWorkspaceLoadError::fromServiceError(const QString &code,
    const std::optional<QString> &mode)
{
    if (code.toUpper() != QLatin1String("UNSUPPORTED_MODE"))
        return std::nullopt;
    return StoryboardWorkspaceLoadError(mode.value_or(QStringLiteral("unsupported")));
}

QString StoryboardWorkspaceLoadError::message() const
{
    // Changes a copy, so "shot_list" reads "shot list" while the stored mode keeps its underscore.
    QString words = m_mode;
    words.replace(u'_', u' ');
    return QStringLiteral("This project uses the ") + words
        + QStringLiteral(" workflow, which is not available in the native Storyboard workspace yet.");
}

} // namespace tessary
