/*
 * Turns the turn, the pending messages, the model list and the free chat's state into the words
 * shown by the composer's status line and model menu. The functions keep no state of their own, so
 * a caller asks again after its data changes. The menu's face, its accessible name and the state
 * line find the chosen model through one lookup, and a model that is not found falls back to a
 * general word or to nothing. Whether a message goes free is left to the model's own `sendsFree`,
 * asked before prices or subscriptions are considered.
 */
#include "Tessary/chat/screen/ChatComposerRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"


#include <algorithm>

namespace tessary::GeneralChat {

namespace {

QString text(const char *key)
{
    // Keys hold characters such as "…" and "·", so they must be decoded as UTF-8 to match the
    // table's entries.
    return applicationText(QString::fromUtf8(key));
}

const Model *chosenModel(const std::vector<Model> &models, const std::optional<QString> &modelID)
{
    if (!modelID)
        return nullptr;
    // The result points into the caller's vector: it must not outlive it or be kept across a
    // change of the list.
    const auto found = std::find_if(models.begin(), models.end(), [&](const Model &each) { return each.id == *modelID; });
    return found == models.end() ? nullptr : &*found;
}

bool lowOnTokens(const FreeChat &freeChat)
{
    // The total is checked above zero before it divides. An unknown figure never warns; 800 left
    // of 8,000 is exactly a tenth and does.
    return freeChat.weeklyTokens && *freeChat.weeklyTokens > 0 && freeChat.tokensLeft
        && *freeChat.tokensLeft / *freeChat.weeklyTokens <= 0.1;
}

} // namespace

QString composerStatusText(const std::optional<Turn> &turn, bool messageOnItsWay)
{
    // Checked before "cancelled", so a new message sent after a stopped answer shows as being
    // answered.
    if (messageOnItsWay || (turn && turn->isInProgress()))
        return text("Answering…");
    if (turn && turn->status == QLatin1String("cancelled"))
        return text("Answer stopped");
    return {};
}

bool messageOnItsWay(std::span<const PendingChatMessage> shown, const std::optional<QUuid> &confirming)
{
    return std::any_of(shown.begin(), shown.end(), [&confirming](const PendingChatMessage &message) {
        // With no `confirming` id the comparison holds for every message, so only a failure
        // excludes one.
        return !message.failure && message.id != confirming;
    });
}

QString freeChatShortText(const FreeChat &freeChat)
{
    if (const std::optional<int> percent = freeChat.percentLeft())
        return mcp::fillFormat(text("Free chat · %@%% left"), {QString::number(*percent)});
    return text("Free chat this week");
}

QString freeChatAllowanceText(const FreeChat &freeChat)
{
    if (!freeChat.tokensLeft)
        return text("Free while it lasts this week");
    const QString language = AppLanguage::current();
    // A total of zero is treated like an unknown one: only the tokens left are named.
    if (freeChat.weeklyTokens && *freeChat.weeklyTokens > 0)
        return mcp::fillFormat(text("%@ of %@ tokens left this week"),
            {localeformat::wholeNumber(*freeChat.tokensLeft, language), localeformat::wholeNumber(*freeChat.weeklyTokens, language)});
    return mcp::fillFormat(text("%@ tokens left this week"), {localeformat::wholeNumber(*freeChat.tokensLeft, language)});
}

QString freeChatUsedUpText(const FreeChat &freeChat, std::optional<double> low, std::optional<double> high)
{
    // `high` only widens a known `low`; without `low` no price is shown.
    const std::optional<QString> price = low ? std::optional<QString>(chatPriceText(*low, high, true)) : std::nullopt;
    const std::optional<QString> date = freeChat.resetsAt && localeformat::isShownTime(*freeChat.resetsAt)
        ? std::optional<QString>(localeformat::monthDay(*freeChat.resetsAt, AppLanguage::current()))
        : std::nullopt;
    if (date && price)
        return mcp::fillFormat(text("Free chat used up until %@ · %@"), {*date, *price});
    if (date)
        return mcp::fillFormat(text("Free chat used up until %@"), {*date});
    if (price)
        return mcp::fillFormat(text("Free chat used up this week · %@"), {*price});
    return text("Free chat used up this week");
}

std::optional<ModelStateText> modelStateText(const std::vector<Model> &models, const std::optional<QString> &modelID,
    const std::optional<FreeChat> &freeChat)
{
    const Model *model = chosenModel(models, modelID);
    if (!model)
        return std::nullopt;
    if (model->sendsFree(freeChat)) {
        if (!freeChat)
            return ModelStateText{text("Free"), std::nullopt, false};
        return ModelStateText{freeChatShortText(*freeChat), freeChatAllowanceText(*freeChat), lowOnTokens(*freeChat)};
    }
    // Reached only when the message would not go free, so for these models a known free chat means
    // its allowance is spent. Tested before `sendsFree`, this would call every free model used up.
    if (freeChat && (model->isFree || model->id == freeChat->model))
        return ModelStateText{freeChatUsedUpText(*freeChat, model->creditsPerMessage, model->creditsPerMessageHigh),
            freeChatAllowanceText(*freeChat), false};
    if (model->creditsPerMessage)
        return ModelStateText{chatPriceText(*model->creditsPerMessage, model->creditsPerMessageHigh, false), std::nullopt, false};
    return std::nullopt;
}

ModelMenuRow modelMenuRow(const Model &model, const std::optional<FreeChat> &freeChat)
{
    const QString separator = QStringLiteral("  ·  ");
    // Comes before the subscription check, so a model that sends free is never locked.
    if (model.sendsFree(freeChat))
        return {model.label + separator + text("Free"),
            freeChat ? std::optional<QString>(freeChatShortText(*freeChat)) : std::nullopt, false};
    const std::optional<QString> price = model.creditsPerMessage
        ? std::optional<QString>(chatPriceText(*model.creditsPerMessage, model.creditsPerMessageHigh, true))
        : std::nullopt;
    // An unknown free chat counts as no subscription, so the row locks but still shows its price.
    if (model.requiresSubscription && !(freeChat && freeChat->subscriber))
        return {model.label + separator + text("Subscription"), price, true};
    return {model.label, price, false};
}

QString modelMenuTitle(const std::vector<Model> &models, const std::optional<QString> &modelID)
{
    const Model *model = chosenModel(models, modelID);
    return model ? model->label : text("Model");
}

QString modelMenuName(const std::vector<Model> &models, const std::optional<QString> &modelID)
{
    const Model *model = chosenModel(models, modelID);
    return model ? text("Model: %1").arg(model->label) : text("Model");
}

} // namespace tessary::GeneralChat
