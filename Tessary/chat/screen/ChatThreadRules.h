#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/generation/data/GeneratedAsset.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The open chat's thread: what follows its messages, when it scrolls, and the rules of the actions under an answer
// and of its export.
namespace tessary::GeneralChat {

// What the thread shows after the messages and the pending ones: the answer being streamed, the typing dots, or
// nothing.
enum class AnswerItem { streamed, typing, nothing };

// The streamed text when there is any; else the dots while a message of the open chat is on its way (pending without
// a failure) or while a turn is under way and the newest loaded message is not the assistant's; else nothing.
[[nodiscard]] AnswerItem answerItem(const QString &streamedText, bool pendingOnItsWay, const std::optional<Turn> &turn,
    const std::vector<Message> &messages);

// What the thread follows: it scrolls to its end whenever this changes (not when it first shows). A streamed answer
// counts only every 200 characters, so a long answer scrolls a few times, not on every piece.
struct ThreadScrollKey {
    std::optional<QString> lastMessageID;
    std::size_t pending = 0;
    qsizetype streamedHundreds = 0;

    bool operator==(const ThreadScrollKey &) const = default;
};
[[nodiscard]] ThreadScrollKey threadScrollKey(const std::vector<Message> &messages, std::size_t pending,
    const QString &streamedText);

// Whether a message gets the actions row under it: any role but "user", and no client tool call.
[[nodiscard]] bool showsAnswerActions(const Message &message);
// The newest loaded message of the person.
[[nodiscard]] std::optional<Message> lastUserMessage(const std::vector<Message> &messages);
// "Ask again" stands only under the newest message, while no turn is under way and the person has asked something.
[[nodiscard]] bool showsAskAgain(const Message &message, const std::vector<Message> &messages,
    const std::optional<Turn> &turn);
// A generation, a picture, a clip or a sound.
[[nodiscard]] bool messageCarriesMedia(const Message &message);
// The price under an answer: "%1 cr" for what the service charged; under the newest answer without media and with no
// turn under way, for the last message's quote, "Free" at 0 and "≈ %1 cr" otherwise; else none. Credits are written
// by formatCredits in `language`; the texts are not yet translated.
[[nodiscard]] std::optional<QString> answerPriceText(const Message &message, const std::vector<Message> &messages,
    std::optional<double> lastCost, const std::optional<Turn> &turn, const QString &language);

// The chat as Markdown: "# <title>" ("Chat" without one), an empty line, then "**You:** " or "**Vemaris:** " and each
// message's text as it is, the blocks one empty line apart, no line feed after the last; UTF-8.
[[nodiscard]] QByteArray chatExportText(const std::optional<QString> &title, const std::vector<Message> &messages);
// Writes an export whole through the kept-file writer (a failed write leaves nothing behind and any earlier file as
// it was); the failure's text, or none when written.
[[nodiscard]] std::optional<QString> writeChatExport(const QString &path, const QByteArray &text);
// The file name the export proposes: the title (or "Chat") with ".md", characters a file name cannot hold replaced.
[[nodiscard]] QString chatExportFileName(const std::optional<QString> &title);

// --- The media of the thread as library pieces.

// The proposal of the newest message at or before the one with `messageID` that carries one; none when the message
// is not loaded (the first of that id counts) or no proposal comes before it.
[[nodiscard]] std::optional<Proposal> precedingProposal(const QString &messageID, const std::vector<Message> &messages);
// The name of the engine with `providerID` as the thread's proposals offer it (the earliest message first, each
// proposal's engines in order); the id itself when none offers it; none without an id.
[[nodiscard]] std::optional<QString> providerDisplayName(const std::optional<QString> &providerID,
    const std::vector<Message> &messages);
// The pictures of a message, then its clips, as pieces the viewer pages through: each id named after its address (the
// same media keep their ids across reads), the message's time (else `now`), the service's media id, the title from
// the file name, "Vemaris" as maker; for a generation, the preceding proposal's prompt and the aspect (the
// generation's, else the proposal's choice).
[[nodiscard]] std::vector<GeneratedAsset> messageAssets(const Message &message, const std::vector<Message> &messages,
    const QDateTime &now);
// messageAssets of every loaded message, in thread order (the person's attached pictures are not among them).
[[nodiscard]] std::vector<GeneratedAsset> threadAssets(const std::vector<Message> &messages, const QDateTime &now);
// A piece for one address the chat shows, for a drag or the file actions: a new id on every call, never stored.
[[nodiscard]] GeneratedAsset chatAsset(const QUrl &url, MediaKind kind, const QDateTime &now);
// The piece a picture card opens: the first of `assets` whose source is `url`; none for a picture the thread's
// pieces do not hold (the person's own, or one whose message is no longer loaded).
[[nodiscard]] std::optional<GeneratedAsset> threadAssetFor(const QUrl &url, const std::vector<GeneratedAsset> &assets);

// --- The empty chat.

// A suggested first request: its text (a key of the application's tables) and its picture's path on the content
// host.
struct ChatStarter {
    const char *text;
    const char *picturePath;
};
// The four starters, in the order they are shown.
[[nodiscard]] const std::vector<ChatStarter> &chatStarters();
// The picture of a starter on the service's content host; none when no host is known.
[[nodiscard]] std::optional<QUrl> starterPictureURL(const ChatStarter &starter);
// Whether the empty chat speaks of the weekly free chat: once the models offered one, or an earlier load did.
[[nodiscard]] bool emptyChatMentionsFreeChat(bool freeChatKnown, bool freeChatOffered);

// What the chat destination shows: the general chat whenever the service lists chats, else the director chats once
// the person chose them, else the notice that offers them.
enum class ChatHomeShowing { general, directors, notice };
[[nodiscard]] ChatHomeShowing chatHomeShowing(bool offersChatList, bool choseDirectorChats);

} // namespace tessary::GeneralChat
