/*
 * Carries a chat message from its making, through a send that fails or is accepted, until the
 * loaded thread shows it, and picks the recovery actions for a failure. noteDeliveryStart takes a
 * snapshot of ids that isDelivered reads later, so it has to run before the delivery. The two free
 * functions at the end hold no state: they choose by a failure kind such as markFailed records.
 */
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
    // Written on every call, so a budget failure that follows a credits one leaves no stale amount
    // behind.
    requiredCredits = classified.kind == GenerationFailure::Kind::credits ? classified.required : std::nullopt;
}

void PendingChatMessage::clearFailure()
{
    failure.reset();
    failureKind.reset();
    requiredCredits.reset();
}

void PendingChatMessage::noteDeliveryStart(std::span<const GeneralChat::Message> loaded)
{
    // An empty thread still notes a set, an empty one, which isDelivered tells apart from nothing
    // noted: every message of the person is then a candidate.
    std::set<QString> ids;
    for (const GeneralChat::Message &message : loaded)
        ids.insert(message.id);
    knownMessageIDs = std::move(ids);
}

bool PendingChatMessage::isDelivered(std::span<const GeneralChat::Message> messages) const
{
    const auto ofThePerson = [](const GeneralChat::Message &message) { return message.role == QLatin1String("user"); };
    // The stamp needs no noted ids, so it is looked for first and in the whole span.
    if (operationID) {
        for (const GeneralChat::Message &message : messages) {
            if (ofThePerson(message) && message.operationID == operationID)
                return true;
        }
    }
    if (!knownMessageIDs)
        return false;
    // Only what follows the newest message known at the start can be new: an older page read since holds earlier
    // messages whose ids were never loaded.
    std::size_t from = 0;
    // The test runs before the decrement, so the unsigned index goes from size - 1 down to 0 and
    // an empty span is skipped. With a and b known and a, b, c loaded, from becomes 2; with no
    // known id found it stays 0 and everything is searched.
    for (std::size_t index = messages.size(); index-- > 0;) {
        if (knownMessageIDs->contains(messages[index].id)) {
            from = index + 1;
            break;
        }
    }
    const QString wanted = content.trimmed();
    for (std::size_t index = from; index < messages.size(); ++index) {
        const GeneralChat::Message &message = messages[index];
        if (!ofThePerson(message) || knownMessageIDs->contains(message.id) || message.content.trimmed() != wanted)
            continue;
        // A copy the service stamped with another request's operation id is that request's.
        if (message.operationID && operationID && message.operationID != operationID)
            continue;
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
    // A subscription failure can give two actions; this check comes last so that subscribing
    // follows switching to a free model.
    if ((*kind == Kind::freeLimit || *kind == Kind::subscription) && offered.subscribe)
        actions.push_back(PendingRecoveryAction::subscribe);
    return actions;
}

bool showsSubscriptionNote(std::optional<GenerationFailure::Kind> kind, const OfferedRecoveryActions &offered)
{
    // An empty kind compares unequal, so no failure shows no note.
    return kind == GenerationFailure::Kind::subscription && !offered.subscribe;
}

} // namespace tessary
