#include "Tessary/storychat/chatwindow/ChatScreenRules.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

QSet<QString> pinnedThreadIDs(const QString &stored)
{
    QSet<QString> pinned;
    for (const QString &piece : stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        pinned.insert(piece);
    return pinned;
}

QString storedPinnedThreads(const QSet<QString> &pinned)
{
    QStringList ids(pinned.begin(), pinned.end());
    ids.removeAll(QString());
    std::sort(ids.begin(), ids.end());
    return ids.join(QLatin1Char('\n'));
}

QString togglePinnedThread(const QString &stored, const QString &threadID)
{
    if (threadID.isEmpty() || threadID.contains(QLatin1Char('\n')))
        return stored;
    QSet<QString> pinned = pinnedThreadIDs(stored);
    if (!pinned.remove(threadID))
        pinned.insert(threadID);
    return storedPinnedThreads(pinned);
}

std::optional<ChatThread> firstChatThreadToOpen(const std::vector<ChatThread> &threads,
    const std::optional<QString> &initialThreadID, const std::optional<QString> &lastThreadID)
{
    for (const std::optional<QString> &wanted : {initialThreadID, lastThreadID}) {
        if (!wanted)
            continue;
        const auto found = std::find_if(threads.begin(), threads.end(),
            [&wanted](const ChatThread &thread) { return thread.id == *wanted; });
        if (found != threads.end())
            return *found;
    }
    if (threads.empty())
        return std::nullopt;
    return threads.front();
}

std::optional<QString> renamedChatTitle(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool canSaveChatTitle(const QString &typed, const ChatThread &thread)
{
    return renamedChatTitle(typed).has_value() && typed != thread.title;
}

} // namespace tessary
