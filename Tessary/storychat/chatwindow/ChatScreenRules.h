#pragma once

#include "Tessary/chat/core/PendingChatMessage.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/storychat/ChatListValues.h"
#include "Tessary/storychat/StoryChatIntent.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The director chat window's plain rules: the pinned threads as they are stored, which thread a window opens first,
// and the title a rename sends.
namespace tessary {

// The ids of the pinned threads, from their stored form (ids joined by line feeds; empty pieces dropped).
[[nodiscard]] QSet<QString> pinnedThreadIDs(const QString &stored);
// The stored form of `pinned`: sorted by plain comparison, joined by line feeds, no trailing separator.
[[nodiscard]] QString storedPinnedThreads(const QSet<QString> &pinned);
// `stored` with `threadID` pinned when it was not and unpinned when it was. An id that is empty or holds a line
// feed cannot be stored and is never pinned: `stored` comes back as it was.
[[nodiscard]] QString togglePinnedThread(const QString &stored, const QString &threadID);

// The thread a window opens when its account's list arrives and nothing is selected: the one it was opened for when
// listed, else the thread read last when listed, else the first; none for an empty list.
[[nodiscard]] std::optional<ChatThread> firstChatThreadToOpen(const std::vector<ChatThread> &threads,
    const std::optional<QString> &initialThreadID, const std::optional<QString> &lastThreadID);

// The title a rename sends: the typed text trimmed; none when nothing is left (nothing is sent then).
[[nodiscard]] std::optional<QString> renamedChatTitle(const QString &typed);
// Whether the rename sheet's Save is offered: something is left after trimming and the text is not the thread's
// stored title as it stands.
[[nodiscard]] bool canSaveChatTitle(const QString &typed, const ChatThread &thread);

// The message last sent from a window and the thread it went to.
struct LastSentChatMessage {
    QString threadID;
    PendingChatMessage message;
    bool operator==(const LastSentChatMessage &) const = default;
};

// Whether `content` (trimmed) is the text of one of the last `count` messages of the person in `messages`.
[[nodiscard]] bool isAmongLastUserMessages(const QString &content, const std::vector<StoryChatMessage> &messages,
    int count = 4);

// The message the pending bubble of the open thread shows, the first that applies: the window's outgoing message;
// the session's pending plain request to this thread (a request with creation parameters shows none), with the
// session's error as its failure; the message last sent to this thread until the thread lists it among the person's
// last four messages. None otherwise.
[[nodiscard]] std::optional<PendingChatMessage> chatPendingMessage(const std::optional<PendingChatMessage> &outgoing,
    const std::optional<StoryChatIntent> &sessionPending, const std::optional<QString> &sessionError,
    const std::optional<LastSentChatMessage> &lastSent, const std::optional<QString> &openThreadID,
    const std::vector<StoryChatMessage> &messages);

// The note after a compaction: "18 folded, 6 kept word for word" when the result names both counts as numbers (or
// texts that are wholly numbers; fractions dropped, values beyond 64 bits unreadable), else "Context compacted.".
[[nodiscard]] QString compactionNote(const JSONValue::Object &result);
// The context meter: "Context 12.4K tokens", the count in the compact notation of `language`.
[[nodiscard]] QString contextMeterText(qint64 tokens, const QString &language);

// A chat model's menu entry: its label and, for a price tier of 1 to 3, as many "$"; its price per message
// ("from 3 cr / message") when readable.
struct ChatModelMenuEntry {
    QString label;
    QString price;
    bool operator==(const ChatModelMenuEntry &) const = default;
};
[[nodiscard]] ChatModelMenuEntry chatModelMenuEntry(const ChatModelOption &model, const QString &language);

} // namespace tessary
