#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/generation/routing/GenerationFailure.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <set>
#include <span>
#include <vector>

namespace tessary {

// A message the person sent, or tried to send, that the service has not yet shown back in its thread. Chat screens
// show it after the loaded messages until the thread holds it, and keep showing it, with its failure, when the send
// failed.
struct PendingChatMessage {
    QUuid id;
    QString content; // the text as sent
    std::vector<QUrl> images; // pictures sent with it
    std::optional<QString> failure; // the text of the failed send
    std::optional<GenerationFailure::Kind> failureKind;
    std::optional<double> requiredCredits; // what a failure of the credits kind said was needed
    bool sent = false; // the service took it; only such a message is checked for delivery
    // Its paid delivery's answer was lost: Retry reads Check again and sends the same call (op id and cost) again.
    bool checkAgain = false;
    // What names the service's copy of this message, noted when its delivery began: the ids of the thread's messages
    // loaded then (kept on the delivery's receipt, so that they hold across a quit) and the operation id the delivery
    // went under. Neither known: its delivery cannot be told from the thread.
    std::optional<std::set<QString>> knownMessageIDs;
    std::optional<QString> operationID;

    // A new message, not yet sent.
    [[nodiscard]] static PendingChatMessage make(QString content, std::vector<QUrl> images = {});

    // Puts a classified failure on it (its message, kind and, for credits, the amount).
    void markFailed(const GenerationFailure &failure);
    void clearFailure();
    // Notes the start of its delivery: the messages of the thread loaded now. Called right before the call that
    // delivers it, so that the service's copy has an id not yet known and comes after every known one.
    void noteDeliveryStart(std::span<const GeneralChat::Message> loaded);

    // Whether `messages` (the loaded thread, oldest first) hold the service's copy of this message, by evidence that
    // names it and never by words or clocks alone: a message of the person stamped with the delivery's operation id;
    // or, with the ids known at the start, a message of the person with the same text (trimmed of white space and line
    // breaks at both ends) whose id is not among them and that comes after every known one the thread still shows, and
    // that names no other operation. An earlier message with the same words ("yes" twice) never counts, whatever its
    // date, and nothing does when neither was noted.
    [[nodiscard]] bool isDelivered(std::span<const GeneralChat::Message> messages) const;

    bool operator==(const PendingChatMessage &) const = default;
};

// The first row of recovery actions of a failed pending message, in the order they show.
enum class PendingRecoveryAction { buyCredits, openSpendingLimit, sendWithoutBrowser, switchToFree, subscribe };

// Which recovery actions the showing screen offers (Retry always is; Discard is decided apart).
struct OfferedRecoveryActions {
    bool buyCredits = false;
    bool openSpendingLimit = false;
    bool subscribe = false;
    bool sendWithoutBrowser = false;
    bool switchToFree = false;
};

// The first-row actions for a failure kind among those offered: buying credits for credits, the spending limit
// for budget, sending without the browser for busy tools, switching to a free model for subscription, and
// subscribing for free limit and subscription. No kind, or any other, gives none.
[[nodiscard]] std::vector<PendingRecoveryAction> pendingRecoveryActions(
    std::optional<GenerationFailure::Kind> kind, const OfferedRecoveryActions &offered);
// Whether the note that other models come with a subscription shows: a subscription failure with no way to
// subscribe offered.
[[nodiscard]] bool showsSubscriptionNote(std::optional<GenerationFailure::Kind> kind,
    const OfferedRecoveryActions &offered);

} // namespace tessary
