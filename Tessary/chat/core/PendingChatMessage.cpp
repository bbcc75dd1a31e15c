#include "Tessary/chat/core/PendingChatMessage.h"

namespace tessary {

PendingChatMessage PendingChatMessage::make(QString content, std::vector<QUrl> images)
{
    PendingChatMessage message;
    message.id = QUuid::createUuid();
    message.content = std::move(content);
    message.images = std::move(images);
    return message;
}

void PendingChatMessage::markFailed(const GenerationFailure &classified)
{
    failure = classified.message;
    failureKind = classified.kind;
    requiredCredits = classified.kind == GenerationFailure::Kind::credits ? classified.required : std::nullopt;
}

void PendingChatMessage::clearFailure()
{
    failure.reset();
    failureKind.reset();
    requiredCredits.reset();
}

void PendingChatMessage::noteDeliveryStart(const QDateTime &at, std::span<const GeneralChat::Message> loaded)
{
    sentAt = at;
    std::set<QString> ids;
    for (const GeneralChat::Message &message : loaded)
        ids.insert(message.id);
    knownMessageIDs = std::move(ids);
}

bool PendingChatMessage::isDelivered(std::span<const GeneralChat::Message> messages) const
{
    if (!sentAt && !knownMessageIDs)
        return false;
    const QString wanted = content.trimmed();
    const auto isNewer = [this](const GeneralChat::Message &message) {
        // An id loaded before the delivery began is an earlier message, whatever the two clocks say.
        if (knownMessageIDs)
            return !knownMessageIDs->contains(message.id);
        return sentAt && message.createdAt && *message.createdAt >= *sentAt;
    };
    for (const GeneralChat::Message &message : messages) {
        if (message.role == QLatin1String("user") && message.content.trimmed() == wanted && isNewer(message))
            return true;
    }
    return false;
}

std::vector<PendingRecoveryAction> pendingRecoveryActions(std::optional<GenerationFailure::Kind> kind,
    const OfferedRecoveryActions &offered)
{
    using Kind = GenerationFailure::Kind;
    std::vector<PendingRecoveryAction> actions;
    if (!kind)
        return actions;
    if (*kind == Kind::credits && offered.buyCredits)
        actions.push_back(PendingRecoveryAction::buyCredits);
    if (*kind == Kind::budget && offered.openSpendingLimit)
        actions.push_back(PendingRecoveryAction::openSpendingLimit);
    if (*kind == Kind::toolsBusy && offered.sendWithoutBrowser)
        actions.push_back(PendingRecoveryAction::sendWithoutBrowser);
    if (*kind == Kind::subscription && offered.switchToFree)
        actions.push_back(PendingRecoveryAction::switchToFree);
    if ((*kind == Kind::freeLimit || *kind == Kind::subscription) && offered.subscribe)
        actions.push_back(PendingRecoveryAction::subscribe);
    return actions;
}

bool showsSubscriptionNote(std::optional<GenerationFailure::Kind> kind, const OfferedRecoveryActions &offered)
{
    return kind == GenerationFailure::Kind::subscription && !offered.subscribe;
}

} // namespace tessary
