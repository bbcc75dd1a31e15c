#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/generation/routing/GenerationFailure.h"

#include <QDateTime>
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
    // When its delivery began and the ids of the thread's messages loaded then: what tells the service's copy of
    // this message from an earlier message with the same text. Neither known: its delivery cannot be told.
    std::optional<QDateTime> sentAt;
    std::optional<std::set<QString>> knownMessageIDs;

    // A new message, not yet sent.
    [[nodiscard]] static PendingChatMessage make(QString content, std::vector<QUrl> images = {});

    // Puts a classified failure on it (its message, kind and, for credits, the amount).
    void markFailed(const GenerationFailure &failure);
    void clearFailure();
    // Notes the start of its delivery: the time and the messages of the thread loaded now. Called right before
    // the call that delivers it, so that the service's copy is dated at or after `at` and has an id not yet known.
    void noteDeliveryStart(const QDateTime &at, std::span<const GeneralChat::Message> loaded);

    // Whether `messages` (the newest of the loaded thread) hold the service's copy of this message: a message of
    // the person whose text, trimmed of white space and line breaks at both ends, equals the trimmed content, and
    // that is newer than the delivery. With the ids known at the start, newer means an id not among them; without
    // them, a time at or after the start. An earlier message with the same text ("yes" twice) never counts, and
    // neither does anything when the start was not noted.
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
