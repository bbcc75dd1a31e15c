// Pending messages: delivery told only by evidence that names the message (the ids known at the send, the operation
// id it went under), never by words or dates alone; equality, classified failures, and the recovery actions a failure
// kind offers.
#include "Tessary/chat/core/PendingChatMessage.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tessary;
namespace gc = tessary::GeneralChat;

namespace {

const QDateTime kSendStart(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

gc::Message message(const char *id, const char *role, const QString &content, std::optional<QDateTime> at = {},
    std::optional<QString> operation = {})
{
    gc::Message made;
    made.id = QString::fromLatin1(id);
    made.role = QString::fromLatin1(role);
    made.content = content;
    made.createdAt = std::move(at);
    made.operationID = std::move(operation);
    return made;
}

// Sent "yes" under "op-2" with the thread it was sent into: an earlier "yes" of the person and the chat model's
// question.
PendingChatMessage sentYes(const std::vector<gc::Message> &before)
{
    PendingChatMessage pending = PendingChatMessage::make(QStringLiteral("yes"));
    pending.noteDeliveryStart(before);
    pending.operationID = QStringLiteral("op-2");
    pending.sent = true;
    return pending;
}

} // namespace

TEST(PendingChatMessage, DeliveredOnlyByACopyTheKnownIdsOrItsOperationName)
{
    const gc::Message earlierYes = message("m1", "user", QStringLiteral("yes"), kSendStart.addSecs(-60));
    const gc::Message question = message("m2", "assistant", QStringLiteral("Shall I go on?"), kSendStart.addSecs(-30));
    const std::vector<gc::Message> before{earlierYes, question};
    const gc::Message newYes = message("m3", "user", QStringLiteral("yes"), kSendStart.addSecs(2));
    struct Case {
        const char *name;
        std::vector<gc::Message> thread;
        bool delivered;
    };
    const Case cases[] = {
        {"only the identical earlier text", before, false},
        {"the newer identical text", {earlierYes, question, newYes}, true},
        {"a newer other text", {earlierYes, question, message("m3", "user", QStringLiteral("no"))}, false},
        {"the newer text with blanks and line breaks", {earlierYes, question, message("m3", "user", QStringLiteral("\n  yes \n"))}, true},
        {"the newer text in other capitals", {earlierYes, question, message("m3", "user", QStringLiteral("Yes"))}, false},
        {"the newer text one character longer", {earlierYes, question, message("m3", "user", QStringLiteral("yes!"))}, false},
        {"the same text from the chat model", {earlierYes, question, message("m3", "assistant", QStringLiteral("yes"))}, false},
        // The service's clock ahead of this computer's: the known id still says it is the earlier message.
        {"the earlier message dated after the send", {message("m1", "user", QStringLiteral("yes"), kSendStart.addSecs(300)), question}, false},
        // Its clock behind: a new id after the known ones is the new message, whatever its date.
        {"the new message dated before the send", {earlierYes, question, message("m3", "user", QStringLiteral("yes"), kSendStart.addSecs(-600))}, true},
        // An older page read since the send: an earlier "yes" never loaded before is not newer than the known ones.
        {"an older page's unknown identical text", {message("m0", "user", QStringLiteral("yes")), earlierYes, question}, false},
        {"a copy naming another operation", {earlierYes, question, message("m3", "user", QStringLiteral("yes"), {}, QStringLiteral("op-9"))}, false},
        {"a copy naming its operation", {earlierYes, question, message("m3", "user", QStringLiteral("yes"), {}, QStringLiteral("op-2"))}, true},
        // The operation id names it even where the words came back otherwise (the service trimmed or rewrote them).
        {"its operation among earlier pages", {message("m0", "user", QStringLiteral("Yes."), {}, QStringLiteral("op-2")), earlierYes}, true},
        {"an empty thread", {}, false},
    };
    const PendingChatMessage pending = sentYes(before);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pending.isDelivered(c.thread), c.delivered);
    }
}

TEST(PendingChatMessage, WithoutWhatNamesItItStaysPending)
{
    // Neither the ids nor the operation noted (a receipt of an earlier version after a quit): no copy is taken for
    // it, however new its date.
    PendingChatMessage untold = PendingChatMessage::make(QStringLiteral("yes"));
    untold.sent = true;
    EXPECT_FALSE(untold.isDelivered(std::vector{message("m9", "user", QStringLiteral("yes"), kSendStart.addDays(1))}));
    // Its operation alone: only a copy stamped with it.
    PendingChatMessage named = untold;
    named.operationID = QStringLiteral("op-2");
    EXPECT_FALSE(named.isDelivered(std::vector{message("m9", "user", QStringLiteral("yes"), kSendStart.addDays(1))}));
    EXPECT_TRUE(named.isDelivered(std::vector{message("m9", "user", QStringLiteral("yes"), {}, QStringLiteral("op-2"))}));

    // In a new chat nothing was loaded: the first copy delivers it.
    PendingChatMessage first = PendingChatMessage::make(QStringLiteral("hello"));
    first.noteDeliveryStart({});
    EXPECT_TRUE(first.isDelivered(std::vector{message("m1", "user", QStringLiteral("hello"))}));
}

TEST(PendingChatMessage, EqualityAndFailures)
{
    const PendingChatMessage a = PendingChatMessage::make(QStringLiteral("same"));
    const PendingChatMessage b = PendingChatMessage::make(QStringLiteral("same"));
    EXPECT_NE(a, b);
    PendingChatMessage sent = a;
    sent.sent = true;
    EXPECT_NE(a, sent);
    EXPECT_EQ(a, PendingChatMessage(a));

    PendingChatMessage failed = a;
    failed.markFailed(GenerationFailure{GenerationFailure::Kind::credits, 250.0, QStringLiteral("Not enough credits"), std::nullopt});
    EXPECT_EQ(failed.failure, QStringLiteral("Not enough credits"));
    EXPECT_EQ(failed.failureKind, GenerationFailure::Kind::credits);
    EXPECT_EQ(failed.requiredCredits, 250.0);
    PendingChatMessage needsMore = a;
    needsMore.markFailed(GenerationFailure{GenerationFailure::Kind::credits, 300.0, QStringLiteral("Not enough credits"), std::nullopt});
    EXPECT_NE(failed, needsMore);
    // An amount belongs to the credits kind only.
    PendingChatMessage busy = a;
    busy.markFailed(GenerationFailure{GenerationFailure::Kind::busy, 300.0, QStringLiteral("Busy"), std::nullopt});
    EXPECT_FALSE(busy.requiredCredits);
    busy.clearFailure();
    EXPECT_EQ(busy, a);
}

TEST(PendingRecoveryActions, EachFailureKindOffersItsOwnAmongThoseGiven)
{
    using Kind = GenerationFailure::Kind;
    using A = PendingRecoveryAction;
    const OfferedRecoveryActions all{true, true, true, true, true};
    OfferedRecoveryActions noSubscribe = all;
    noSubscribe.subscribe = false;
    struct Case {
        std::optional<Kind> kind;
        OfferedRecoveryActions offered;
        std::vector<A> actions;
        bool note;
    };
    const Case cases[] = {
        {std::nullopt, all, {}, false},
        {Kind::credits, all, {A::buyCredits}, false},
        {Kind::credits, OfferedRecoveryActions{}, {}, false},
        {Kind::budget, all, {A::openSpendingLimit}, false},
        {Kind::toolsBusy, all, {A::sendWithoutBrowser}, false},
        {Kind::subscription, all, {A::switchToFree, A::subscribe}, false},
        {Kind::subscription, noSubscribe, {A::switchToFree}, true},
        {Kind::freeLimit, all, {A::subscribe}, false},
        {Kind::freeLimit, noSubscribe, {}, false},
        {Kind::moderation, all, {}, false},
        {Kind::timeout, all, {}, false},
        {Kind::disconnected, all, {}, false},
        {Kind::busy, all, {}, false},
        {Kind::videoTooSmall, all, {}, false},
        {Kind::other, all, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind ? GenerationFailure::code(*c.kind).toStdString() : std::string("none"));
        EXPECT_EQ(pendingRecoveryActions(c.kind, c.offered), c.actions);
        EXPECT_EQ(showsSubscriptionNote(c.kind, c.offered), c.note);
    }
}
