/*
 * Turns stored text, thread lists, session values and model data into what a chat window shows or
 * saves. The functions keep no state between calls: callers pass in the current values and store
 * or display the result. Pinning is a round trip, in which the stored text is parsed to a set,
 * changed and written back in one canonical form. The choice of first thread and of pending
 * message are ordered fallbacks, where the order of the checks decides the result. The remaining
 * functions build labels, whose wording goes through the app's localization.
 */
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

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
    // A set has no fixed order, so sorting makes equal sets give identical text.
    QStringList ids(pinned.begin(), pinned.end());
    ids.removeAll(QString());
    std::sort(ids.begin(), ids.end());
    return ids.join(QLatin1Char('\n'));
}

QString togglePinnedThread(const QString &stored, const QString &threadID)
{
    // An id with a line feed would come back as two ids on the next read.
    if (threadID.isEmpty() || threadID.contains(QLatin1Char('\n')))
        return stored;
    QSet<QString> pinned = pinnedThreadIDs(stored);
    // remove() reports whether the id was there, so a failed removal means it was unpinned. With
    // "b\na" stored, toggling "c" gives "a\nb\nc", and toggling "a" gives "b".
    if (!pinned.remove(threadID))
        pinned.insert(threadID);
    return storedPinnedThreads(pinned);
}

std::optional<ChatThread> firstChatThreadToOpen(const std::vector<ChatThread> &threads,
    const std::optional<QString> &initialThreadID, const std::optional<QString> &lastThreadID)
{
    // The array order is the priority; an id that is absent or no longer listed falls through to
    // the next.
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

bool isAmongLastUserMessages(const QString &content, const std::vector<StoryChatMessage> &messages, int count)
{
    const QString wanted = content.trimmed();
    for (auto message = messages.rbegin(); message != messages.rend() && count > 0; ++message) {
        if (message->role != QLatin1String("user"))
            continue;
        // Only the person's messages use up the count, so replies in between don't shorten the
        // search. A count of zero or less finds nothing.
        --count;
        if (message->content.trimmed() == wanted)
            return true;
    }
    return false;
}

std::optional<PendingChatMessage> chatPendingMessage(const std::optional<PendingChatMessage> &outgoing,
    const std::optional<StoryChatIntent> &sessionPending, const std::optional<QString> &sessionError,
    const std::optional<LastSentChatMessage> &lastSent, const std::optional<QString> &openThreadID,
    const std::vector<StoryChatMessage> &messages)
{
    // Checked before the open thread, so an outgoing message shows even when no thread is open.
    if (outgoing)
        return outgoing;
    if (!openThreadID)
        return std::nullopt;
    if (sessionPending) {
        // A session request that fails these checks ends the search with no bubble; the last sent
        // message is not tried.
        if (sessionPending->parameters || sessionPending->threadID != openThreadID
            || sessionPending->content.trimmed().isEmpty())
            return std::nullopt;
        PendingChatMessage shown;
        // The request's own id, so that its bubble stays the same bubble while it runs.
        shown.id = QUuid::fromString(sessionPending->id);
        // For an id that is not a UUID, a name-based one is derived: the same text gives the same
        // UUID on every call, where a random one would change the bubble's identity.
        if (shown.id.isNull())
            shown.id = QUuid::createUuidV5(QUuid(), sessionPending->id);
        shown.content = sessionPending->content;
        shown.failure = sessionError;
        shown.sent = true;
        return shown;
    }
    // The match is by trimmed text, not by id.
    if (lastSent && lastSent->threadID == *openThreadID
        && !isAmongLastUserMessages(lastSent->message.content, messages))
        return lastSent->message;
    return std::nullopt;
}

QString compactionNote(const JSONValue::Object &result)
{
    const auto count = [&result](const char *name) -> std::optional<qint64> {
        const auto found = result.find(QString::fromLatin1(name));
        if (found == result.end() || !(found->second.isNumber() || found->second.isString()))
            return std::nullopt;
        return storyChatOffset(&found->second);
    };
    const std::optional<qint64> folded = count("folded");
    const std::optional<qint64> kept = count("kept");
    if (!folded || !kept)
        return AppLanguage::localized(QStringLiteral("Context compacted."));
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("%lld folded, %lld kept word for word")),
        {QString::number(*folded), QString::number(*kept)});
}

QString contextMeterText(qint64 tokens, const QString &language)
{
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("Context %@ tokens")),
        {formatCompactNumber(double(tokens), language)});
}

ChatModelMenuEntry chatModelMenuEntry(const ChatModelOption &model, const QString &language)
{
    ChatModelMenuEntry entry;
    entry.label = model.label;
    // The range check comes before the narrowing to int and bounds the repeat count; tier 2
    // appends " $$".
    if (model.priceTier && *model.priceTier >= 1 && *model.priceTier <= 3)
        entry.label += QLatin1Char(' ') + QString(int(*model.priceTier), QLatin1Char('$'));
    // NaN, infinite and negative estimates leave the price empty, while zero still gets one.
    if (model.creditsPerMessageEstimate && std::isfinite(*model.creditsPerMessageEstimate)
        && *model.creditsPerMessageEstimate >= 0) {
        entry.price = mcp::fillFormat(AppLanguage::localized(QStringLiteral("from %@ cr / message")),
            {formatCredits(*model.creditsPerMessageEstimate, language)});
    }
    return entry;
}

} // namespace tessary
