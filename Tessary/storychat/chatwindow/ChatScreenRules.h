#pragma once

#include "Tessary/storychat/ChatListValues.h"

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

} // namespace tessary
