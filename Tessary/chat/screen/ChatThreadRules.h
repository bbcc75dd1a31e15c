#pragma once

#include "Tessary/chat/core/ChatMessages.h"

#include <QByteArray>
#include <QString>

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
// Writes an export whole (QSaveFile: a failed write leaves nothing behind and any earlier file as it was); the
// failure's text, or none when written.
[[nodiscard]] std::optional<QString> writeChatExport(const QString &path, const QByteArray &text);
// The file name the export proposes: the title (or "Chat") with ".md", characters a file name cannot hold replaced.
[[nodiscard]] QString chatExportFileName(const std::optional<QString> &title);

} // namespace tessary::GeneralChat
