/*
 * Decides whether the form can be sent, builds the arguments to send and words the price, working
 * purely on the fields, answers and prices handed in. The answered check is shared by the required
 * fields and the any-of list, and the same notion of blank text keeps empty wording out of the
 * arguments. The one thing remembered between calls is the operation id, which is tied to the last
 * arguments it was asked for.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardSubmitRules.h"

#include "Tessary/generation/data/GenerationDraft.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"

#include <QUuid>

#include <cmath>
#include <limits>

namespace tessary {

namespace {

QString text(const char *english)
{
    return mcp::clientText(english);
}

// Empty text is blank too. Only these four characters count as space, so a lone non-breaking space
// is text.
bool isBlank(const QString &value)
{
    for (const QChar character : value) {
        if (character != u' ' && character != u'\t' && character != u'\n' && character != u'\r')
            return false;
    }
    return true;
}

} // namespace

bool isCreationAnswered(const StoryboardCreationField &field, const JSONValue::Object &answers)
{
    const auto found = answers.find(field.id);
    if (found == answers.end() || found->second.isNull())
        return false;
    const JSONValue &answer = found->second;
    if (const auto value = answer.asString())
        return !isBlank(*value);
    if (const auto number = answer.asNumber()) {
        // Both bounds are inclusive: with 1 to 75, 75 counts and 76 does not. The lowest value is
        // written as minus max() because min() of a double is the smallest positive normal number.
        // NaN and infinities fail even without bounds.
        const double lowest = field.minimum.value_or(-std::numeric_limits<double>::max());
        const double highest = field.maximum.value_or(std::numeric_limits<double>::max());
        return *number >= lowest && *number <= highest;
    }
    return true;
}

bool canSubmitCreation(const std::optional<StoryboardCreationConfiguration> &configuration,
    const std::vector<StoryboardCreationField> &fields, const JSONValue::Object &answers)
{
    if (!configuration)
        return false;
    // Only visible fields are checked here, so a required field hidden by another answer cannot
    // block sending. The length limit below holds for optional fields as well.
    for (const StoryboardCreationField &field : visibleCreationFields(fields, answers)) {
        if (field.required && !isCreationAnswered(field, answers))
            return false;
        // No text longer than the program sends in a field (its field says so).
        const auto answer = answers.find(field.id);
        if (answer != answers.end() && answer->second.isString() && !SentTextLimit::of(*answer->second.asString()).holds())
            return false;
    }
    if (configuration->requiredAnyOf) {
        bool any = false;
        for (const QString &id : *configuration->requiredAnyOf) {
            // An id that matches no field in the form counts as unanswered, and the search goes on
            // to the next one.
            const StoryboardCreationField *field = creationField(fields, id);
            if (field && isCreationAnswered(*field, answers)) {
                any = true;
                break;
            }
        }
        if (!any)
            return false;
    }
    return true;
}

JSONValue::Object creationArguments(const std::vector<StoryboardCreationField> &visibleFields,
    const JSONValue::Object &answers, const std::optional<JSONValue::Object> &extra)
{
    JSONValue::Object arguments;
    for (const StoryboardCreationField &field : visibleFields) {
        const auto found = answers.find(field.id);
        if (found == answers.end())
            continue;
        // Skipped before the assignment, so a later blank field cannot wipe an earlier one with
        // the same argument: "x" followed by " " still sends "x". A null answer is not text and is
        // passed on as null.
        if (const auto value = found->second.asString(); value && isBlank(*value))
            continue;
        arguments[field.argument] = found->second;
    }
    if (extra) {
        for (const auto &[key, value] : *extra)
            arguments[key] = value;
    }
    return arguments;
}

std::optional<ScriptModelPrice> chosenScriptModelPrice(const JSONValue::Object &answers,
    const std::map<QString, ScriptModelPrice> &prices)
{
    const auto found = answers.find(QStringLiteral("model"));
    if (found == answers.end())
        return std::nullopt;
    // The prices are keyed by text, so the answer is turned into its text form first. A model
    // without an entry gives no price rather than a price of zero.
    const QString model = creationValueText(found->second);
    if (model.isEmpty())
        return std::nullopt;
    const auto price = prices.find(model);
    return price == prices.end() ? std::nullopt : std::optional<ScriptModelPrice>(price->second);
}

QString creationPriceText(double credits, const QString &language)
{
    return u"≈" + formatCredits(credits, language) + QStringLiteral(" cr");
}

std::optional<QString> creationConfirmTitle(const QString &format, double credits, const QString &language)
{
    if (!isUsablePrice(credits))
        return std::nullopt;
    return format.arg(paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language));
}

QString creationSubmitTitle(const QString &label, const std::optional<ScriptModelPrice> &price, bool submitting,
    const QString &language)
{
    // Sending takes precedence over the price. A typical price that is missing, NaN or infinite
    // leaves the bare label, while 120 credits turn "Create" into "Create · ≈120 cr".
    if (submitting)
        return text("AI is writing your script…");
    if (price && price->typical && std::isfinite(*price->typical))
        return label + QStringLiteral(" · ") + creationPriceText(*price->typical, language);
    return label;
}

QString creationConfirmationMessage(const std::optional<ScriptModelPrice> &price, bool videoUploaded,
    const QString &language)
{
    // Without a finite typical price the high one is ignored too, and the note depends only on
    // whether a video is uploaded.
    if (!price || !price->typical || !std::isfinite(*price->typical))
        return videoUploaded ? text("Billed by length · needs 200 cr on balance with a video")
                             : text("Billed by length · needs 100 cr on balance");
    QString message = creationPriceText(*price->typical, language);
    // The upper figure is added only when strictly higher: typical 120 with high 180 gives "≈120
    // cr · usually up to 180", while high 120 gives just "≈120 cr".
    if (price->high && std::isfinite(*price->high) && *price->high > *price->typical)
        message += QStringLiteral(" · ") + text("usually up to %1").arg(formatCredits(*price->high, language));
    return message;
}

QString CreationOperationIDs::idFor(const JSONValue::Object &arguments)
{
    // Arguments are compared by content, so an equal object built anew for a retry keeps the id.
    // Only the last arguments are remembered: asking for A, then B, then A again gives three
    // different ids.
    if (!m_arguments || !(*m_arguments == arguments) || m_id.isEmpty()) {
        m_arguments = arguments;
        m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return m_id;
}

void CreationOperationIDs::end()
{
    // With the arguments forgotten, the next idFor makes a fresh id even for the same ones.
    m_arguments.reset();
    m_id.clear();
}

} // namespace tessary
