// The chat stream's wire format (frames, events, the identifier and the subscribe command) and the draft that the
// stream's events are folded into.
#include "Tessary/chat/core/ChatStreamProtocol.h"

#include <gtest/gtest.h>

using namespace tessary::GeneralChat;
using Kind = ChatStreamFrame::Kind;
using Action = ChatStreamDraft::Action;

namespace {


// Without a source the event counts as "app", the same default the parser uses.
ChatStreamEvent delta(const QString &turn, qint64 seq, const QString &text, const QString &source = "app")
{
    ChatStreamEvent event;
    event.kind = ChatStreamEvent::Kind::Delta;
    event.turn = turn;
    event.seq = seq;
    event.text = text;
    event.source = source;
    return event;
}

ChatStreamEvent refresh(const QString &turn, qint64 seq)
{
    ChatStreamEvent event;
    event.kind = ChatStreamEvent::Kind::Refresh;
    event.turn = turn;
    event.seq = seq;
    return event;
}

// The status is "complete" because the parser fills that in when a frame gives none, so the result
// can be compared directly with a parsed event.
ChatStreamEvent finished(const QString &turn, qint64 seq)
{
    ChatStreamEvent event;
    event.kind = ChatStreamEvent::Kind::Finished;
    event.turn = turn;
    event.seq = seq;
    event.status = QStringLiteral("complete");
    return event;
}

} // namespace

TEST(ChatStreamProtocol, IdentifierIsSortedCompactAndReadsBack)
{
    const QString identifier = chatStreamIdentifier(QStringLiteral("c1"));
    // The exact spelling matters, since the identifier is sent as a string: members in sorted
    // order, no spaces.
    EXPECT_EQ(identifier, QStringLiteral(R"({"channel":"McpChatStreamChannel","chat_id":"c1"})"));
    EXPECT_EQ(chatStreamIdentifier(QStringLiteral("c1")), identifier);
    EXPECT_EQ(chatIDOfStreamIdentifier(identifier), QStringLiteral("c1"));
    // An id needing escapes survives the round trip.
    const QString odd = QStringLiteral("a\"b\\c é");
    EXPECT_EQ(chatIDOfStreamIdentifier(chatStreamIdentifier(odd)), odd);

    // Unreadable JSON, an array and a missing id all give nothing. A numeric chat_id is refused as
    // well, although a numeric turn_id in an event is turned into text.
    EXPECT_EQ(chatIDOfStreamIdentifier(QStringLiteral("not json")), std::nullopt);
    EXPECT_EQ(chatIDOfStreamIdentifier(QStringLiteral(R"({"chat_id":7})")), std::nullopt);
    EXPECT_EQ(chatIDOfStreamIdentifier(QStringLiteral(R"(["c1"])")), std::nullopt);
    EXPECT_EQ(chatIDOfStreamIdentifier(QStringLiteral(R"({"channel":"x"})")), std::nullopt);

    // The identifier is a string inside the command and not a nested object, hence the escaped
    // quotes.
    EXPECT_EQ(chatStreamSubscribeCommand(QStringLiteral("c1")),
        QStringLiteral(R"({"command":"subscribe","identifier":"{\"channel\":\"McpChatStreamChannel\",\"chat_id\":\"c1\"}"})"));
}

TEST(ChatStreamProtocol, FrameTable)
{
    // Just the member, without braces, so that it can be put into the frames below through %1.
    const QString id = QStringLiteral(R"("identifier":"{\"channel\":\"McpChatStreamChannel\",\"chat_id\":\"c1\"}")");
    struct Case {
        QString text;
        Kind kind;
        std::optional<QString> chatID;
        bool reconnect;
    };
    // A known "type" decides before "message" is looked at, so the ping that carries a delta stays
    // a ping. A confirmation with a missing or garbled identifier is still Confirmed, but without
    // a chat. Reconnect is true unless the frame holds the JSON value false; the string "false"
    // does not count. A delta without text and an unknown message type are Other. The last row is
    // cut short and ends in half a surrogate pair, which has no valid UTF-8 form.
    const std::vector<Case> cases{
        {QStringLiteral(R"({"type":"welcome"})"), Kind::Welcome, std::nullopt, true},
        {QStringLiteral(R"({"type":"ping","message":{"type":"delta","text":"x","seq":1}})"), Kind::Ping, std::nullopt,
            true},
        {QStringLiteral(R"({"type":"confirm_subscription",%1})").arg(id), Kind::Confirmed, QStringLiteral("c1"), true},
        {QStringLiteral(R"({"type":"confirm_subscription"})"), Kind::Confirmed, std::nullopt, true},
        {QStringLiteral(R"({"type":"confirm_subscription","identifier":"garbled"})"), Kind::Confirmed, std::nullopt,
            true},
        {QStringLiteral(R"({"type":"reject_subscription",%1})").arg(id), Kind::Rejected, QStringLiteral("c1"), true},
        {QStringLiteral(R"({"type":"disconnect"})"), Kind::Disconnect, std::nullopt, true},
        {QStringLiteral(R"({"type":"disconnect","reconnect":false})"), Kind::Disconnect, std::nullopt, false},
        {QStringLiteral(R"({"type":"disconnect","reconnect":"false"})"), Kind::Disconnect, std::nullopt, true},
        {QStringLiteral(R"({%1,"message":{"type":"delta","text":"Hi","seq":1}})").arg(id), Kind::Event,
            QStringLiteral("c1"), true},
        {QStringLiteral(R"({"message":{"type":"delta","seq":1}})"), Kind::Other, std::nullopt, true},
        {QStringLiteral(R"({"message":{"type":"other","text":"x"}})"), Kind::Other, std::nullopt, true},
        {QStringLiteral(R"({"message":"text"})"), Kind::Other, std::nullopt, true},
        {QStringLiteral(R"({"type":"mystery"})"), Kind::Other, std::nullopt, true},
        {QStringLiteral(R"([{"type":"welcome"}])"), Kind::Other, std::nullopt, true},
        {QStringLiteral("\"welcome\""), Kind::Other, std::nullopt, true},
        {QStringLiteral("not json {"), Kind::Other, std::nullopt, true},
        {QString(), Kind::Other, std::nullopt, true},
        {QString::fromUtf8("{\"type\":\"welcome\"") + QChar(0xD800), Kind::Other, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const ChatStreamFrame frame = parseChatStreamFrame(c.text);
        EXPECT_EQ(frame.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(frame.chatID, c.chatID) << c.text.toStdString();
        EXPECT_EQ(frame.reconnect, c.reconnect) << c.text.toStdString();
        // Other kinds never carry an event, so a caller may rely on it being there exactly when
        // the kind is Event.
        EXPECT_EQ(frame.event.has_value(), c.kind == Kind::Event) << c.text.toStdString();
    }
}

TEST(ChatStreamProtocol, EventFields)
{
    const auto read = [](const char *json) {
        return parseChatStreamFrame(QString::fromUtf8(json)).event;
    };
    // The numeric turn 42 becomes the text "42", but a seq given as a string is not converted: "3"
    // reads as 0.
    auto event = read(R"({"message":{"type":"delta","turn_id":42,"seq":"3","text":"Hi"}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, delta(QStringLiteral("42"), 0, QStringLiteral("Hi")));

    // A fractional seq is cut, so 2.9 becomes 2.
    event = read(R"({"message":{"type":"delta","turn_id":"t1","seq":2.9,"text":"a","source":"web"}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, delta(QStringLiteral("t1"), 2, QStringLiteral("a"), QStringLiteral("web")));

    // Unusable side fields do not cost the event its text: the turn becomes empty, the seq 0 and
    // the source "app".
    event = read(R"({"message":{"type":"delta","turn_id":[1],"seq":null,"text":"a","source":5}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->turn, QString());
    EXPECT_EQ(event->seq, 0);
    EXPECT_EQ(event->source, QStringLiteral("app"));

    event = read(R"({"message":{"type":"refresh","turn_id":"t1","seq":4,"reason":"tool"}})");
    ASSERT_TRUE(event);
    ChatStreamEvent expected = refresh(QStringLiteral("t1"), 4);
    expected.reason = QStringLiteral("tool");
    EXPECT_EQ(*event, expected);

    // No status is given in the frame, and "complete" is filled in.
    event = read(R"({"message":{"type":"finished","turn_id":"t1","seq":5}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, finished(QStringLiteral("t1"), 5));

    event = read(R"({"message":{"type":"finished","seq":5,"status":"failed","error":"boom"}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->status, QStringLiteral("failed"));
    EXPECT_EQ(event->error, QStringLiteral("boom"));
}

TEST(ChatStreamDraft, OrderGapsRefreshAndFinish)
{
    ChatStreamDraft draft;
    const QString t1 = QStringLiteral("t1");
    // The first event also sets the turn of the still empty draft.
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 1, "Hel")), Action::None);
    EXPECT_EQ(draft.turnID, t1);
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 2, "lo")), Action::None);
    EXPECT_EQ(draft.text, QStringLiteral("Hello"));
    // A repeated number is taken for a duplicate: the whole draft stays equal, and "lo" is not
    // added twice.
    const ChatStreamDraft before = draft;
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 2, "lo")), Action::None);
    EXPECT_EQ(draft, before);

    // Number 3 is missing between 2 and 4, so the text can no longer be trusted to be complete: it
    // is taken out and one read is requested.
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 4, "X")), Action::Read);
    EXPECT_TRUE(draft.broken);
    EXPECT_EQ(draft.text, QString());
    EXPECT_EQ(draft.lastSeq.at("app"), 4);
    // The last number moved to 4 despite the gap, so 5 follows on and asks for no second read.
    // While the draft is broken the number is recorded but the text is dropped.
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 5, "Y")), Action::None);
    EXPECT_EQ(draft.text, QString());
    EXPECT_EQ(draft.lastSeq.at("app"), 5);

    // A refresh ends the broken state and empties held, so new text can start. It takes a number
    // of its own from the "app" count, which is why the delta with 7 follows 6 without a gap.
    EXPECT_EQ(applyChatStreamEvent(draft, refresh(t1, 6)), Action::Read);
    EXPECT_FALSE(draft.broken);
    EXPECT_EQ(draft.held, QString());
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 7, "Z")), Action::None);
    EXPECT_EQ(draft.text, QStringLiteral("Z"));

    // A finish or refresh that is not newer than the last "app" number is ignored entirely.
    EXPECT_EQ(applyChatStreamEvent(draft, finished(t1, 7)), Action::None);
    EXPECT_FALSE(draft.finished);
    EXPECT_EQ(applyChatStreamEvent(draft, refresh(t1, 3)), Action::None);
    EXPECT_EQ(draft.text, QStringLiteral("Z"));

    // The finish is number 8, newer than 7, and moves the text into held, where it stays available
    // until the draft is reset.
    EXPECT_EQ(applyChatStreamEvent(draft, finished(t1, 8)), Action::Finish);
    EXPECT_TRUE(draft.finished);
    EXPECT_EQ(draft.held, QStringLiteral("Z"));
    EXPECT_EQ(draft.text, QString());
    // A late delta no longer changes the text of a finished draft, but its number is still
    // recorded.
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 9, "late")), Action::None);
    EXPECT_EQ(draft.text, QString());
    EXPECT_EQ(draft.lastSeq.at("app"), 9);

    // With nothing received yet, a finish numbered 0 has no effect and does not even set a turn.
    ChatStreamDraft fresh;
    EXPECT_EQ(applyChatStreamEvent(fresh, finished(QString(), 0)), Action::None);
    EXPECT_EQ(fresh.turnID, std::nullopt);
    EXPECT_FALSE(fresh.finished);
}

TEST(ChatStreamDraft, SourcesAndTurns)
{
    const QString t1 = QStringLiteral("t1");
    const QString web = QStringLiteral("web");
    ChatStreamDraft draft;
    // The "web" source may start at any number, here 10, because its first event sets the starting
    // point. From then on gaps count: 12 after 10 breaks the draft.
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 10, "w", web)), Action::None);
    EXPECT_EQ(draft.text, QStringLiteral("w"));
    EXPECT_EQ(applyChatStreamEvent(draft, delta(t1, 12, "x", web)), Action::Read);
    EXPECT_TRUE(draft.broken);

    ChatStreamDraft other;
    // Other sources get no such freedom: "tool" starting at 3 is already a gap.
    EXPECT_EQ(applyChatStreamEvent(other, delta(t1, 3, "a", QStringLiteral("tool"))), Action::Read);
    EXPECT_TRUE(other.broken);

    // Each source has its own count, so "app" 1, 2 and "web" 5, 6 may alternate without a gap. The
    // text is joined in order of arrival, giving "abcd".
    ChatStreamDraft mixed;
    EXPECT_EQ(applyChatStreamEvent(mixed, delta(t1, 1, "a")), Action::None);
    EXPECT_EQ(applyChatStreamEvent(mixed, delta(t1, 5, "b", web)), Action::None);
    EXPECT_EQ(applyChatStreamEvent(mixed, delta(t1, 2, "c")), Action::None);
    EXPECT_EQ(applyChatStreamEvent(mixed, delta(t1, 6, "d", web)), Action::None);
    EXPECT_EQ(mixed.text, QStringLiteral("abcd"));

    // A new turn empties the draft but keeps the "web" number; the event is then judged against the emptied table.
    EXPECT_EQ(applyChatStreamEvent(mixed, delta(QStringLiteral("t2"), 1, "n")), Action::None);
    EXPECT_EQ(mixed.turnID, QStringLiteral("t2"));
    EXPECT_EQ(mixed.text, QStringLiteral("n"));
    // The old "app" number 2 is gone; had it been kept, the new turn's 1 would have been dropped
    // as old. The "web" number 6 outlives the turn.
    EXPECT_EQ(mixed.lastSeq, (std::map<QString, qint64>{{"app", 1}, {"web", 6}}));
    // An empty turn never starts a new one.
    EXPECT_EQ(applyChatStreamEvent(mixed, delta(QString(), 2, "o")), Action::None);
    EXPECT_EQ(mixed.turnID, QStringLiteral("t2"));
    EXPECT_EQ(mixed.text, QStringLiteral("no"));
}

TEST(ChatStreamDraft, Loss)
{
    ChatStreamDraft draft;
    applyChatStreamEvent(draft, delta("t1", 1, "Hel"));
    applyChatStreamEvent(draft, delta("t1", 3, "x", "web"));
    // A loss moves the joined text of both sources into held and forgets the "web" number, so that
    // source may start anywhere again after reconnecting. The "app" number stays, so that deltas
    // missed in between show up as a gap.
    applyChatStreamLoss(draft);
    EXPECT_TRUE(draft.broken);
    EXPECT_EQ(draft.held, QStringLiteral("Helx"));
    EXPECT_EQ(draft.text, QString());
    EXPECT_EQ(draft.lastSeq, (std::map<QString, qint64>{{"app", 1}}));

    ChatStreamDraft done;
    applyChatStreamEvent(done, delta("t1", 1, "a", "web"));
    // The finish may be number 1 although a "web" delta already had 1, because it is compared with
    // the "app" number, and none exists yet.
    applyChatStreamEvent(done, finished("t1", 1));
    ChatStreamDraft expected = done;
    // For a finished draft this is the whole effect of a loss: held stays as it is and the draft
    // is not marked broken, since no more text was due.
    expected.lastSeq.erase("web");
    applyChatStreamLoss(done);
    EXPECT_EQ(done, expected);

    // A draft that never received anything has nothing to lose and must not become broken.
    ChatStreamDraft empty;
    applyChatStreamLoss(empty);
    EXPECT_EQ(empty, ChatStreamDraft{});
}
