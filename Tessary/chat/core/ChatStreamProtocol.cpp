/*
 * Translates between the chat stream's JSON text and typed frames, and folds the events into a
 * draft. Incoming text becomes a frame, whose message may become an event; applying that event
 * updates the draft and returns what the caller should do next. Sequence numbers, kept in the
 * draft per source, decide whether an event is a repeat, the next in line or proof of a gap. After
 * a gap or a lost connection the draft takes no more text until a refresh or a new turn.
 */
#include "Tessary/chat/core/ChatStreamProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace tessary::GeneralChat {

namespace {

// Each source has its own sequence counter. Only "web" may start at any number; every other name
// follows the stricter gap rule of "app".
const QString kWeb = QStringLiteral("web");
const QString kApp = QStringLiteral("app");

// A JSON string literal of `text` (quotes and escapes as the JSON writer makes them).
QString jsonString(const QString &text)
{
    // The JSON writer takes only an array or object at the top, so the text goes into a
    // one-element array and the two brackets are cut off: ["7"] becomes "7".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A missing or unusable number gives 0, which can never start a counter. Fractions are cut toward
// zero, so 7.9 gives 7.
qint64 seqOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return 0;
    // A cast beyond the range of qint64 is undefined, so the value is clamped just inside it: 1e19
    // gives the largest qint64.
    if (number >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(number));
}

QString turnOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A whole number is written without a fraction or exponent, so the number 42 and the
        // string "42" name the same turn.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.2e18)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    return {};
}

} // namespace

// Both values are filled in by one arg() call, so a "%2" inside a chat ID is not replaced.
QString chatStreamIdentifier(const QString &chatID)
{
    // Written by hand so the key order ("channel" before "chat_id") and the absence of spaces never depend on a
    // serialiser.
    return QStringLiteral("{\"channel\":%1,\"chat_id\":%2}")
        .arg(jsonString(QString::fromLatin1(kChatStreamChannel)), jsonString(chatID));
}

std::optional<QString> chatIDOfStreamIdentifier(const QString &identifier)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(identifier.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue chatID = document.object().value(QStringLiteral("chat_id"));
    // A numeric chat_id gives none too, and the listener then treats the frame as belonging to its
    // own chat.
    if (!chatID.isString())
        return std::nullopt;
    return chatID.toString();
}

QString chatStreamSubscribeCommand(const QString &chatID)
{
    // The identifier travels as a string, so it is encoded a second time: "chat_id":"7" goes out
    // as \"chat_id\":\"7\".
    return QStringLiteral("{\"command\":\"subscribe\",\"identifier\":%1}").arg(jsonString(chatStreamIdentifier(chatID)));
}

std::optional<ChatStreamEvent> parseChatStreamEvent(const QJsonObject &message)
{
    ChatStreamEvent event;
    event.turn = turnOf(message.value(QStringLiteral("turn_id")));
    event.seq = seqOf(message.value(QStringLiteral("seq")));
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("delta")) {
        const QJsonValue text = message.value(QStringLiteral("text"));
        // A delta without text is no event at all, whereas a missing source or status falls back
        // to a default.
        if (!text.isString())
            return std::nullopt;
        event.kind = ChatStreamEvent::Kind::Delta;
        event.text = text.toString();
        const QJsonValue source = message.value(QStringLiteral("source"));
        event.source = source.isString() ? source.toString() : kApp;
        return event;
    }
    if (type == QLatin1String("refresh")) {
        event.kind = ChatStreamEvent::Kind::Refresh;
        event.reason = message.value(QStringLiteral("reason")).toString();
        return event;
    }
    if (type == QLatin1String("finished")) {
        event.kind = ChatStreamEvent::Kind::Finished;
        const QJsonValue status = message.value(QStringLiteral("status"));
        event.status = status.isString() ? status.toString() : QStringLiteral("complete");
        const QJsonValue error = message.value(QStringLiteral("error"));
        if (error.isString())
            event.error = error.toString();
        return event;
    }
    return std::nullopt;
}

ChatStreamFrame parseChatStreamFrame(const QString &text)
{
    ChatStreamFrame frame;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return frame;
    const QJsonObject object = document.object();
    const QJsonValue identifier = object.value(QStringLiteral("identifier"));
    const std::optional<QString> chatID =
        identifier.isString() ? chatIDOfStreamIdentifier(identifier.toString()) : std::nullopt;
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("welcome")) {
        frame.kind = ChatStreamFrame::Kind::Welcome;
    } else if (type == QLatin1String("ping")) {
        frame.kind = ChatStreamFrame::Kind::Ping;
    } else if (type == QLatin1String("confirm_subscription")) {
        frame.kind = ChatStreamFrame::Kind::Confirmed;
        frame.chatID = chatID;
    } else if (type == QLatin1String("reject_subscription")) {
        frame.kind = ChatStreamFrame::Kind::Rejected;
        frame.chatID = chatID;
    } else if (type == QLatin1String("disconnect")) {
        frame.kind = ChatStreamFrame::Kind::Disconnect;
        const QJsonValue reconnect = object.value(QStringLiteral("reconnect"));
        // Only an explicit false turns reconnecting off.
        frame.reconnect = reconnect.isBool() ? reconnect.toBool() : true;
    } else {
        const QJsonValue message = object.value(QStringLiteral("message"));
        // Events have their type inside "message". If that holds no known event, the frame keeps
        // its defaults.
        if (message.isObject()) {
            if (std::optional<ChatStreamEvent> event = parseChatStreamEvent(message.toObject())) {
                frame.kind = ChatStreamFrame::Kind::Event;
                frame.chatID = chatID;
                frame.event = std::move(event);
            }
        }
    }
    return frame;
}

ChatStreamDraft::Action applyChatStreamEvent(ChatStreamDraft &draft, const ChatStreamEvent &event)
{
    if (!event.turn.isEmpty() && draft.turnID != event.turn) {
        // A new turn starts from an empty draft, so its "app" numbers count from 1 again. The
        // "web" counter is carried over, because its numbering runs on across turns.
        const auto web = draft.lastSeq.find(kWeb);
        const std::optional<qint64> webSeq =
            web == draft.lastSeq.end() ? std::nullopt : std::optional<qint64>(web->second);
        draft = ChatStreamDraft{};
        draft.turnID = event.turn;
        if (webSeq)
            draft.lastSeq[kWeb] = *webSeq;
    }
    const QString &source = event.kind == ChatStreamEvent::Kind::Delta ? event.source : kApp;
    const auto entry = draft.lastSeq.find(source);
    const bool first = entry == draft.lastSeq.end();
    const qint64 last = first ? 0 : entry->second;
    // Repeats and late arrivals are dropped here, before they can change the text.
    if (!first && event.seq <= last)
        return ChatStreamDraft::Action::None;
    if (first && event.seq < 1)
        return ChatStreamDraft::Action::None;
    // With "app" at 2, event 3 fits (3 - 1 = 2) but event 4 shows a gap (3 > 2). The checks above
    // rule out the smallest qint64, so the subtraction cannot overflow.
    bool gap = false;
    if (source == kWeb)
        gap = !first && event.seq - 1 > last;
    else
        gap = event.seq - 1 > last; // last is 0 for the first event, so a first seq above 1 is a gap
    draft.lastSeq[source] = event.seq;

    switch (event.kind) {
    case ChatStreamEvent::Kind::Refresh:
        draft.held += draft.text;
        draft.text.clear();
        draft.broken = false;
        return ChatStreamDraft::Action::Read;
    case ChatStreamEvent::Kind::Finished:
        draft.held += draft.text;
        draft.text.clear();
        draft.finished = true;
        return ChatStreamDraft::Action::Finish;
    case ChatStreamEvent::Kind::Delta:
        if (gap) {
            // The delta that reveals the gap is dropped along with the unheld text. Its number is
            // already recorded, so the next delta is no new gap, but it adds nothing while the
            // draft is broken.
            draft.broken = true;
            draft.text.clear();
            return ChatStreamDraft::Action::Read;
        }
        if (!draft.broken && !draft.finished)
            draft.text += event.text;
        return ChatStreamDraft::Action::None;
    }
    return ChatStreamDraft::Action::None;
}

void applyChatStreamLoss(ChatStreamDraft &draft)
{
    // Without its counter, "web" may resume at any number. The "app" counter stays, so events
    // missed while offline show as a gap: last 5, next 8 gives 7 > 5.
    draft.lastSeq.erase(kWeb);
    if (draft.turnID && !draft.finished) {
        draft.broken = true;
        draft.held += draft.text;
        draft.text.clear();
    }
}

} // namespace tessary::GeneralChat
