// The draft store: texts and pictures per chat key (an empty one removes the key, another key's draft never read),
// pending messages with their arguments and quotes going together, the confirmation of the one asked, which chat a
// pending message shows in, and changes announced only when something changed.
#include "Tessary/chat/core/ChatDraftStore.h"
#include "tests/chat/core/ChatTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;
namespace gc = tessary::GeneralChat;

namespace {

// The text must be a JSON object, because the result of asObject is dereferenced without a check.
// Returning a copy matters, since the parsed value is a temporary that ends with this statement.
JSONValue::Object arguments(const char *text)
{
    return *json(text).asObject();
}

gc::Message userMessage(const char *id, const char *content)
{
    gc::Message made;
    made.id = QString::fromLatin1(id);
    made.role = QStringLiteral("user");
    made.content = QString::fromUtf8(content);
    return made;
}

} // namespace

TEST(ChatDraftStore, TextsAndPicturesArePerChatKey)
{
    ChatDraftStore store;
    // The spies count from here to the end of the test, so each expected count below includes the
    // earlier signals.
    QSignalSpy texts(&store, &ChatDraftStore::textsChanged);
    QSignalSpy pictures(&store, &ChatDraftStore::attachmentsChanged);

    // The empty key is a key like the others and belongs to the chat that has no id yet.
    store.setText(QString(), QStringLiteral("a new chat's words"));
    store.setText(QStringLiteral("chat-1"), QStringLiteral("for chat 1"));
    EXPECT_EQ(store.text(QString()), QStringLiteral("a new chat's words"));
    EXPECT_EQ(store.text(QStringLiteral("chat-1")), QStringLiteral("for chat 1"));
    EXPECT_EQ(store.text(QStringLiteral("chat-2")), QString());
    // Writing the same text again must stay silent: three calls so far, two signals.
    store.setText(QStringLiteral("chat-1"), QStringLiteral("for chat 1"));
    EXPECT_EQ(texts.count(), 2);
    // Clearing the field removes the key rather than keeping an empty text.
    store.setText(QString(), QString());
    EXPECT_EQ(store.texts().count(QString()), 0u);
    EXPECT_EQ(texts.count(), 3);
    // Clearing a key that had no text changes nothing either, so the count stays at 3.
    store.setText(QStringLiteral("chat-9"), QString());
    EXPECT_EQ(texts.count(), 3);

    // One picture has no second address and the other has one, so the equality checks cover the
    // optional part both ways.
    const std::vector<ChatAttachment> two{{QUrl(QStringLiteral("file:///tmp/a.png")), std::nullopt},
        {QUrl(QStringLiteral("file:///tmp/b.png")), QUrl(QStringLiteral("https://media.vemaris.com/b.png"))}};
    store.setAttachments(QStringLiteral("chat-1"), two);
    EXPECT_EQ(store.attachments(QStringLiteral("chat-1")), two);
    EXPECT_TRUE(store.attachments(QString()).empty());
    // Setting, repeating and clearing makes two signals, because the repeat is not a change.
    store.setAttachments(QStringLiteral("chat-1"), two);
    store.setAttachments(QStringLiteral("chat-1"), {});
    EXPECT_TRUE(store.attachments(QStringLiteral("chat-1")).empty());
    EXPECT_EQ(pictures.count(), 2);
}

TEST(ChatDraftStore, APendingMessageGoesWithItsArgumentsQuoteAndConfirmation)
{
    ChatDraftStore store;
    QSignalSpy pending(&store, &ChatDraftStore::pendingChanged);
    QSignalSpy confirmation(&store, &ChatDraftStore::confirmationChanged);
    PendingChatMessage first = PendingChatMessage::make(QStringLiteral("first"));
    const PendingChatMessage second = PendingChatMessage::make(QStringLiteral("second"));
    store.addPending(first, arguments(R"({"content":"first","chat_id":"chat-1"})"));
    store.addPending(second, arguments(R"({"content":"second"})"));
    const SendQuote quote{150.0, 240.0, QStringLiteral("op-1")};
    store.setQuote(first.id, quote);
    store.setConfirmingID(first.id);
    store.setConfirmingSend(true);
    EXPECT_EQ(store.quote(first.id), quote);
    EXPECT_EQ(store.pendingArguments(second.id), arguments(R"({"content":"second"})"));
    // Two additions and the quote make three: a quote is announced with the pending messages, not
    // by a signal of its own.
    EXPECT_EQ(pending.count(), 3);
    // The id and the sending flag are set separately, and each announces its own change.
    EXPECT_EQ(confirmation.count(), 2);

    first.sent = true;
    // The first update changes the sent flag and is announced; the second brings an equal message
    // and is not, so the count goes from 3 to 4.
    store.updatePending(first);
    store.updatePending(first);
    EXPECT_EQ(store.pendingMessage(first.id), first);
    EXPECT_EQ(pending.count(), 4);

    // One call has to clear the arguments, the quote and the confirmation too. A confirmation left
    // behind would ask about a message that no longer exists, and its sending flag would carry
    // over to the next one.
    store.removePending(first.id);
    EXPECT_FALSE(store.pendingMessage(first.id));
    EXPECT_FALSE(store.pendingArguments(first.id));
    EXPECT_FALSE(store.quote(first.id));
    EXPECT_FALSE(store.confirmingID());
    EXPECT_FALSE(store.confirmingSend());
    ASSERT_EQ(store.pending().size(), 1u);
    EXPECT_EQ(store.pending()[0], second);
    // Removing what is gone announces nothing.
    const int announced = pending.count();
    store.removePending(first.id);
    EXPECT_EQ(pending.count(), announced);
}

TEST(ChatDraftStore, APendingMessageShowsOnlyInItsOwnChatUntilDelivered)
{
    ChatDraftStore store;
    // Every message here starts its delivery while the chat already holds m1 with the text "yes".
    // Noting that start lets the store tell an older equal text from the new message's own copy.
    // Inside the lambda, json is the text passed in and hides the parsing helper of that name.
    const auto add = [&](const char *content, const char *json, bool sent) {
        PendingChatMessage message = PendingChatMessage::make(QString::fromLatin1(content));
        message.noteDeliveryStart(std::vector{userMessage("m1", "yes")});
        message.sent = sent;
        store.addPending(message, arguments(json));
        return message;
    };
    const PendingChatMessage inOne = add("yes", R"({"chat_id":"chat-1"})", true);
    const PendingChatMessage unsentInOne = add("later", R"({"chat_id":"chat-1"})", false);
    const PendingChatMessage numbered = add("seven", R"({"chat_id":7})", true);
    const PendingChatMessage newChat = add("hello", R"({"content":"hello"})", false);
    const PendingChatMessage odd = add("odd", R"({"chat_id":{"id":"chat-1"}})", false);
    // A numeric chat id reads as its text, so it can be compared with the string keys used
    // elsewhere; an object gives no id.
    EXPECT_EQ(store.chatID(numbered.id), QStringLiteral("7"));
    EXPECT_FALSE(store.chatID(odd.id));

    // Reduces messages to their ids so that the checks compare membership and order, which is the
    // order of adding.
    const auto ids = [](const std::vector<PendingChatMessage> &messages) {
        std::vector<QUuid> result;
        for (const PendingChatMessage &message : messages)
            result.push_back(message.id);
        return result;
    };
    // The earlier "yes" (m1) does not deliver the new one; its own copy (m2) does.
    EXPECT_EQ(ids(store.pendingShownIn(QStringLiteral("chat-1"), std::vector{userMessage("m1", "yes")})),
        (std::vector{inOne.id, unsentInOne.id}));
    // Now m2 has appeared since the delivery began, so the sent "yes" counts as arrived and only
    // the unsent "later" is left.
    EXPECT_EQ(ids(store.pendingShownIn(QStringLiteral("chat-1"), std::vector{userMessage("m1", "yes"), userMessage("m2", "yes")})),
        std::vector{unsentInOne.id});
    EXPECT_EQ(ids(store.pendingShownIn(QStringLiteral("7"), {})), std::vector{numbered.id});
    EXPECT_TRUE(store.pendingShownIn(QStringLiteral("chat-2"), {}).empty());
    // With no chat selected: only those without a chat (an unreadable chat id counts as none).
    EXPECT_EQ(ids(store.pendingShownIn(std::nullopt, {})), (std::vector{newChat.id, odd.id}));
}

// Words the service never took go back before what is typed, once; the kept drafts read back as written, and a stored
// value that is not an object of texts reads as none.
TEST(ChatDraftStore, WordsGoBackBeforeWhatIsTypedAndTheKeptDraftsReadBack)
{
    ChatDraftStore store;
    // The words are trimmed before they go back, and an empty field gets them without a separator.
    store.putBack(QStringLiteral("chat-1"), QStringLiteral(" yes \n"));
    EXPECT_EQ(store.text(QStringLiteral("chat-1")), QStringLiteral("yes"));
    store.setText(QStringLiteral("chat-2"), QStringLiteral("and the gulls"));
    store.putBack(QStringLiteral("chat-2"), QStringLiteral("A film about the tide"));
    // The returned words come first, with a blank line between them and what was typed.
    EXPECT_EQ(store.text(QStringLiteral("chat-2")), QStringLiteral("A film about the tide\n\nand the gulls"));
    // The field already begins with these words, so giving them back a second time must not double
    // them.
    store.putBack(QStringLiteral("chat-2"), QStringLiteral("A film about the tide"));
    EXPECT_EQ(store.text(QStringLiteral("chat-2")), QStringLiteral("A film about the tide\n\nand the gulls")) << "once";
    // Nothing remains of blank words after trimming, so the draft stays empty.
    store.putBack(QStringLiteral("chat-3"), QStringLiteral("  "));
    EXPECT_EQ(store.text(QStringLiteral("chat-3")), QString());

    // Writing and reading must be exact opposites, or drafts would change from one launch to the
    // next.
    EXPECT_EQ(readKeptDrafts(keptDraftsText(store.texts())), store.texts());
    // The key depends on the account, so one account's drafts are not offered to another.
    EXPECT_NE(keptDraftsKey(QStringLiteral("account-a")), keptDraftsKey(QStringLiteral("account-b")));
    EXPECT_NE(keptDraftsKey(QStringLiteral("a/b")), keptDraftsKey(QStringLiteral("a\\b"))) << "a scope never reshapes the key";
    for (const char *stored : {"", "[]", "\"text\"", "{", "null"})
        EXPECT_TRUE(readKeptDrafts(QString::fromLatin1(stored)).empty()) << stored;
    // A bad entry costs only itself: the number, the empty text and the object are left out and
    // "yes" survives.
    EXPECT_EQ(readKeptDrafts(QStringLiteral(R"({"chat-1": "yes", "chat-2": 7, "chat-3": "", "chat-4": {"t": "x"}})")),
        (std::map<QString, QString>{{QStringLiteral("chat-1"), QStringLiteral("yes")}}));
}
