/*
 * Turns a film's reference proposals and cards into the ids, receipt keys, request parameters,
 * prices and sentences that drawing them needs. These are free functions that keep no state, so a
 * result depends on the arguments and, for sentences, on the application's texts. The proposal id
 * ties them together: it feeds the receipt key and decides whether a new drawing is still awaited.
 * For a batch, the price step yields credits or a failure, the total adds the credits up, and the
 * summary and question put that total into words.
 */
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/DefaultsKey.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

QString memberText(const JSONValue::Object &object, const char *key)
{
    // A missing member and one without a plain text form both give an empty string, so a caller
    // cannot tell them apart.
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return {};
    // The plain form: the id becomes part of a stored key and must not change with the locale.
    return found->second.plainText().value_or(QString());
}

} // namespace

QString referenceSuggestionID(const JSONValue &suggestion)
{
    const JSONValue::Object *object = suggestion.asObject();
    if (!object)
        return QString(QChar(u'\0'));
    // The NUL keeps the border between the two texts: name "ab" with prompt "c" and name "a" with
    // prompt "bc" would otherwise share one id. An object with neither member gives the same lone
    // NUL as a value that is no object.
    return memberText(*object, "name") + QChar(u'\0') + memberText(*object, "prompt");
}

JSONValue referenceSuggestion(const StoryboardReferenceCard &card)
{
    // The title stands in for an empty description, so the prompt is empty only when both are.
    return JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue(card.title)},
        {QStringLiteral("prompt"), JSONValue(card.description.isEmpty() ? card.title : card.description)},
        {QStringLiteral("asset_type"), JSONValue(card.kind)}});
}

QString referenceReceiptKey(const QString &suggestionID)
{
    return QStringLiteral("ref:") + defaultsKeyPart(suggestionID);
}

bool isReferenceReceiptKey(const QString &key)
{
    // The length test turns away the bare prefix, which is exactly 4 characters long.
    return key.startsWith(QLatin1String("ref:")) && key.size() > 4;
}

std::optional<QString> chosenImageProvider(const std::optional<QString> &picked,
    const std::optional<QString> &projectImageProvider, const std::vector<SceneImageEngine> &engines)
{
    // A picked or project model is returned as it is, without looking for it in the engines; their
    // order matters only for the last fallback.
    if (picked)
        return picked;
    if (projectImageProvider)
        return projectImageProvider;
    if (!engines.empty())
        return engines.front().value;
    return std::nullopt;
}

JSONValue::Object referenceDrawParameters(const JSONValue &suggestion, const std::optional<QString> &imageProvider,
    const std::optional<QUrl> &replaceURL)
{
    JSONValue::Object parameters{{QStringLiteral("suggestion"), suggestion}};
    if (imageProvider)
        parameters.emplace(QStringLiteral("image_provider"), JSONValue(*imageProvider));
    // The address goes out percent-encoded, so a space in it is sent as %20.
    if (replaceURL)
        parameters.emplace(QStringLiteral("replace_url"), JSONValue(replaceURL->toString(QUrl::FullyEncoded)));
    return parameters;
}

bool referenceStillWaiting(const StoryboardReferenceBoard &board, const JSONValue &suggestion,
    const std::optional<QUrl> &replaceURL)
{
    // A redraw looks at the cards alone and ignores the suggestion: the wait ends when no card
    // shows the old address, which is also the case on a board without cards.
    if (replaceURL) {
        return std::any_of(board.cards.begin(), board.cards.end(),
            [&](const StoryboardReferenceCard &card) { return card.imageURL == replaceURL; });
    }
    const QString id = referenceSuggestionID(suggestion);
    return std::any_of(board.referenceSlots.begin(), board.referenceSlots.end(),
        [&](const StoryboardReferenceSlot &slot) { return referenceSuggestionID(slot.jsonValue()) == id; });
}

ReferencePriceStep referencePriceStep(const ScenePaidAction::Price &price)
{
    using Kind = ScenePaidAction::Price::Kind;
    // The finite test is needed beside the range test, because positive infinity is also at least
    // 0. A price of 0 is accepted and comes back as a set value, so test whether credits is set,
    // not whether it is nonzero.
    if ((price.kind == Kind::credits || price.kind == Kind::estimate) && std::isfinite(price.amount)
        && price.amount >= 0)
        return {price.amount, {}};
    if (price.kind == Kind::unavailable)
        return {std::nullopt, price.reason};
    return {std::nullopt,
        applicationText(QStringLiteral("The server did not name a price for every reference. Nothing was started."))};
}

double referenceBatchTotal(const std::vector<double> &credits)
{
    // Adds the figures as given, without rounding; an empty list totals 0.
    double total = 0;
    for (const double each : credits)
        total += each;
    return total;
}

QString referenceBatchSummary(qsizetype count, double total, const QString &language)
{
    // Only a count of exactly 1 takes the singular, so 0 reads as plural. The values must stay in
    // the order of the placeholders: count, then credits.
    const QString format = applicationText(
        count == 1 ? QStringLiteral("%lld reference · %@ cr") : QStringLiteral("%lld references · %@ cr"), language);
    return mcp::fillFormat(format, {QString::number(count), formatCredits(total, language)});
}

ReferenceBatchQuestion referenceBatchQuestion(qsizetype count, double total, const QString &language)
{
    const QString number = QString::number(count);
    ReferenceBatchQuestion question;
    question.title = applicationText(QStringLiteral("Draw the chosen references?"), language);
    question.message = mcp::fillFormat(applicationText(count == 1
            ? QStringLiteral("%lld reference, at the server's price. It is charged once it is drawn.")
            : QStringLiteral("%lld references, one after another, at the server's price. Each is charged once it is "
                             "drawn; the batch stops if a price changes."),
        language), {number});
    // The count is filled in before the label is built, since paidButtonLabel receives the
    // finished title and adds the price to it.
    const QString title = mcp::fillFormat(applicationText(count == 1 ? QStringLiteral("Draw %lld reference")
                                                                     : QStringLiteral("Draw %lld references"),
                                              language),
        {number});
    question.confirm = paidButtonLabel(title, ScenePaidAction::Price::exactly(total), language);
    return question;
}

std::optional<ReferenceBatchProgress> referenceBatchProgress(bool busy, int done, qsizetype count,
    const std::optional<QString> &failure, const QString &language)
{
    // The order of these tests is the rule: a failure shows even while busy is set, and an idle
    // batch without one shows nothing.
    if (failure)
        return ReferenceBatchProgress{*failure, false, true};
    if (!busy)
        return std::nullopt;
    // Busy with a count of 0 means the pricing pass is still running.
    if (count == 0)
        return ReferenceBatchProgress{applicationText(QStringLiteral("Pricing the references…"), language), true, false};
    // The cap keeps the figure within the batch: done 4 with count 3 reads "3 of 3".
    return ReferenceBatchProgress{mcp::fillFormat(applicationText(QStringLiteral("Drawing references · %lld of %lld"),
                                                       language),
                                      {QString::number(std::min<qsizetype>(done, count)), QString::number(count)}),
        true, false};
}

bool referenceBatchStillProposed(const std::vector<StoryboardReferenceSlot> &priced,
    const std::vector<StoryboardReferenceSlot> &board)
{
    // The test runs one way: new proposals on the board do not matter, a single missing one gives
    // false, and an empty priced list gives true.
    return std::all_of(priced.begin(), priced.end(), [&board](const StoryboardReferenceSlot &slot) {
        return std::any_of(board.begin(), board.end(),
            [&slot](const StoryboardReferenceSlot &each) { return each.id() == slot.id(); });
    });
}

} // namespace tessary
