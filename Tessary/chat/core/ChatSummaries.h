#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

// The chats of the general chat's sidebar, as chat_list and chat_create answer them, and their grouping.
namespace tessary::GeneralChat {

// One chat of the list.
struct Summary {
    QString id; // never empty; the id every chat tool takes
    QString title; // the translated "New chat" when missing or empty
    bool pinned = false;
    std::optional<QDateTime> lastMessageAt;
    std::optional<qint64> messageCount;

    // None unless an object with a non-empty "chat_id".
    static std::optional<Summary> fromJSON(const JSONValue &value);
    // The chats of a chat_list result ("chats"), unreadable entries left out, in the service's order.
    static std::vector<Summary> listFromJSON(const JSONValue &result);
    // A new chat nothing has been written to: a count of 0 and the title "New Chat" or the translated "New chat".
    [[nodiscard]] bool isEmptyNewChat() const;

    bool operator==(const Summary &) const = default;
};

// One group of the sidebar.
struct SummaryGroup {
    QString title; // "Pinned", "Today", "Previous 7 days" or "Older", untranslated
    std::vector<Summary> chats;

    bool operator==(const SummaryGroup &) const = default;
};

// The chats in the groups Pinned, Today, Previous 7 days and Older (empty groups left out), each keeping the given
// order. Days are the calendar days of `zone` that hold `now`: today starts at its midnight, the week 7 calendar
// days before. A pinned chat is only under Pinned; a chat without a last message is under Older.
[[nodiscard]] std::vector<SummaryGroup> groupedSummaries(const std::vector<Summary> &chats, const QDateTime &now,
    const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace tessary::GeneralChat
