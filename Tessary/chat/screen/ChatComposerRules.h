#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/core/PendingChatMessage.h"

#include <QString>

#include <QUuid>

#include <optional>
#include <span>
#include <vector>

// What the composer's status line and model menu say about the chosen model: the weekly free chat's texts, the
// price of a message, the marks of the menu's rows. Texts come from the application's tables in the interface
// language, numbers and dates as that language writes them. No widgets.
namespace tessary::GeneralChat {

// The status line beside the model: "Answering…" while the open chat's turn is under way or a message of it is on
// its way, "Answer stopped" once its last answer was stopped (the turn "cancelled"), else nothing.
[[nodiscard]] QString composerStatusText(const std::optional<Turn> &turn, bool messageOnItsWay);
// Whether a message of the open chat is on its way to an answer: one shown that neither failed (declined, refused,
// held after a lost answer: the service answers none of them until the person acts) nor waits for the person's
// answer to its price (`confirming`).
[[nodiscard]] bool messageOnItsWay(std::span<const PendingChatMessage> shown, const std::optional<QUuid> &confirming);

// "Free chat · 13% left" while a share left is known, else "Free chat this week".
[[nodiscard]] QString freeChatShortText(const FreeChat &freeChat);
// "1,000 of 8,000 tokens left this week", "500 tokens left this week", or "Free while it lasts this week".
[[nodiscard]] QString freeChatAllowanceText(const FreeChat &freeChat);
// "Free chat used up this week", with " · <price>" when the model has one, or "until <day month>" when the renewal
// is known.
[[nodiscard]] QString freeChatUsedUpText(const FreeChat &freeChat, std::optional<double> low, std::optional<double> high);

// The line's text for the chosen model (none for no model or nothing to say), its help text and whether it warns
// (10 % or less of the week's tokens left).
struct ModelStateText {
    QString text;
    std::optional<QString> help;
    bool warning = false;

    bool operator==(const ModelStateText &) const = default;
};
[[nodiscard]] std::optional<ModelStateText> modelStateText(const std::vector<Model> &models,
    const std::optional<QString> &modelID, const std::optional<FreeChat> &freeChat);

// One row of the model menu: the label with "  ·  Free" or "  ·  Subscription", a second line (the free chat's
// short text or the compact price), and whether it can be chosen (a model that needs a subscription, for someone the
// free chat does not mark as a subscriber, cannot).
struct ModelMenuRow {
    QString title;
    std::optional<QString> detail;
    bool locked = false;

    bool operator==(const ModelMenuRow &) const = default;
};
[[nodiscard]] ModelMenuRow modelMenuRow(const Model &model, const std::optional<FreeChat> &freeChat);

// The face of the model menu: the chosen model's label, else "Model".
[[nodiscard]] QString modelMenuTitle(const std::vector<Model> &models, const std::optional<QString> &modelID);
// What a screen reader calls the model menu: "Model: <label>" for the chosen model, else "Model".
[[nodiscard]] QString modelMenuName(const std::vector<Model> &models, const std::optional<QString> &modelID);

// --- Pictures for the next message.

// The largest picture the chat uploads.
inline constexpr qint64 kMaxAttachmentBytes = 20LL * 1024 * 1024;

} // namespace tessary::GeneralChat
