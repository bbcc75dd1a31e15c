/*
 * Narrows a copy of the loaded chats and tidies a typed title, keeping no state between calls.
 */
#include "Tessary/chat/screen/ChatSidebarRules.h"

namespace tessary::GeneralChat {

std::vector<Summary> visibleChats(const std::vector<Summary> &chats, const QString &query, const QString &listedQuery,
    const std::optional<QString> &pendingDeleteID)
{
    const QString typed = query.trimmed();
    // The untrimmed texts are compared, so typing "ab " while "ab" is listed filters here again,
    // by "ab".
    const bool filter = listedQuery != query && !typed.isEmpty();
    std::vector<Summary> shown;
    shown.reserve(chats.size());
    for (const Summary &chat : chats) {
        if (pendingDeleteID && chat.id == *pendingDeleteID)
            continue;
        if (filter && !chat.title.contains(typed, Qt::CaseInsensitive))
            continue;
        shown.push_back(chat);
    }
    return shown;
}

std::optional<QString> renameTitle(const QString &text)
{
    QString title = text.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    if (title.size() > kMostTitleLength) {
        qsizetype cut = kMostTitleLength;
        // When index 119 holds the first half of a pair, its second half at 120 would be lost, so
        // 119 units remain.
        if (title.at(cut - 1).isHighSurrogate())
            --cut;
        title.truncate(cut);
    }
    return title;
}

} // namespace tessary::GeneralChat
