#pragma once

#include "Tessary/chat/core/ChatSummaries.h"

#include <QString>

#include <optional>
#include <vector>

// The general chat sidebar's rules: which chats it lists and what a rename sends.
namespace tessary::GeneralChat {

// The longest title a rename sends.
inline constexpr int kMostTitleLength = 120;

// The chats the sidebar lists, in their order: while the service has not answered for the query typed (the listed
// query differs), the loaded chats whose title holds the typed text (trimmed, any case); once it has, the service's
// list as it is. The chat whose deletion waits for its undo is never listed.
[[nodiscard]] std::vector<Summary> visibleChats(const std::vector<Summary> &chats, const QString &query,
    const QString &listedQuery, const std::optional<QString> &pendingDeleteID);

// The title a rename sends: the text without white space at either end, cut to its first 120 characters (never
// inside a surrogate pair); none when nothing is left, so nothing is sent.
[[nodiscard]] std::optional<QString> renameTitle(const QString &text);

} // namespace tessary::GeneralChat
