#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>

namespace tessary::GeneralChat {

// One stream event of a chat turn, read from the `message` object of a frame.
struct ChatStreamEvent {
    enum class Kind { Delta, Refresh, Finished };
    Kind kind = Kind::Delta;
    QString turn;
    qint64 seq = 0;
    QString text;   // delta only
    QString source; // delta only; "app" when the frame names none
    QString reason; // refresh only
    QString status; // finished only; "complete" when the frame names none
    std::optional<QString> error; // finished only

    friend bool operator==(const ChatStreamEvent &, const ChatStreamEvent &) = default;
};

// One decoded socket message.
struct ChatStreamFrame {
    enum class Kind { Confirmed, Rejected, Disconnect, Event, Welcome, Ping, Other };
    Kind kind = Kind::Other;
    std::optional<QString> chatID; // confirmed, rejected, event: the chat named by the frame's identifier
    bool reconnect = true;         // disconnect only
    std::optional<ChatStreamEvent> event; // event only

    friend bool operator==(const ChatStreamFrame &, const ChatStreamFrame &) = default;
};

inline constexpr char kChatStreamChannel[] = "McpChatStreamChannel";

// The subscription identifier of a chat: {"channel":"McpChatStreamChannel","chat_id":"<id>"}, keys sorted, no spaces.
[[nodiscard]] QString chatStreamIdentifier(const QString &chatID);
// The chat id of an identifier text; nothing when it is not a JSON object or its chat_id is not a string.
[[nodiscard]] std::optional<QString> chatIDOfStreamIdentifier(const QString &identifier);
// The one command the client sends: {"command":"subscribe","identifier":"<identifier text>"}.
[[nodiscard]] QString chatStreamSubscribeCommand(const QString &chatID);

// Reads one incoming message; text that is not a JSON object, or an unknown frame, is Other. Never throws.
[[nodiscard]] ChatStreamFrame parseChatStreamFrame(const QString &text);
// Reads a frame's message object; nothing when it is not a delta, refresh or finished event.
[[nodiscard]] std::optional<ChatStreamEvent> parseChatStreamEvent(const QJsonObject &message);

// The answer of the current turn as the stream delivers it.
struct ChatStreamDraft {
    std::optional<QString> turnID;
    std::map<QString, qint64> lastSeq;
    QString text;
    QString held;
    bool finished = false;
    bool broken = false;

    enum class Action { None, Read, Finish };

    friend bool operator==(const ChatStreamDraft &, const ChatStreamDraft &) = default;
};

// Folds one event into the draft and tells the owner what to do.
ChatStreamDraft::Action applyChatStreamEvent(ChatStreamDraft &draft, const ChatStreamEvent &event);
// What a lost live connection does to the draft: forget the "web" number; an unfinished turn becomes broken and its
// text moves into held.
void applyChatStreamLoss(ChatStreamDraft &draft);

} // namespace tessary::GeneralChat
