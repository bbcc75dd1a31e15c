// The chats of the sidebar: reading chat_list entries, the untouched new chat, and the groups at the day
// boundaries of a fixed now.
#include "Tessary/chat/core/ChatSummaries.h"
#include "tests/chat/core/ChatTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
namespace gc = tessary::GeneralChat;

namespace {

// The title repeats the id and the message count keeps its default, so the entries made here
// differ by id, date and pin alone.
gc::Summary chat(const char *id, std::optional<QDateTime> last, bool pinned = false)
{
    gc::Summary summary;
    summary.id = QString::fromLatin1(id);
    summary.title = summary.id;
    summary.lastMessageAt = std::move(last);
    summary.pinned = pinned;
    return summary;
}

// Writes a group as one line, such as "Pinned:pinnedToday,pinnedOld", so a single comparison
// checks the titles, the order of the groups and the order of the chats inside them.
QStringList groupsText(const std::vector<gc::SummaryGroup> &groups)
{
    QStringList listed;
    for (const gc::SummaryGroup &group : groups) {
        QStringList ids;
        for (const gc::Summary &each : group.chats)
            ids << each.id;
        listed << group.title + u':' + ids.join(u',');
    }
    return listed;
}

} // namespace

TEST(ChatSummaries, ReadsChatListEntries)
{
    // The title given to a chat without one is compared in English below, so the language is fixed
    // before the entries are parsed.
    const ChatLanguageScope english("en");
    // Five of the seven entries come back: a missing and an empty chat_id both drop theirs. The
    // rest keep their order, so c2 is at index 1 and c5 at index 4.
    const std::vector<gc::Summary> chats = gc::Summary::listFromJSON(json(R"({"chats": [
        {"chat_id": 7, "title": "Boats", "pinned": true, "last_message_at": "2026-02-03T18:20:00.5Z", "messages": "3"},
        {"title": "No id"},
        {"chat_id": "", "title": "Empty id"},
        {"chat_id": "c2", "title": "", "pinned": "true", "messages": 2.9, "last_message_at": "soon"},
        {"chat_id": "c3", "messages": [1]},
        {"chat_id": "c4", "messages": 1e300},
        {"chat_id": "c5", "messages": "-1"}
    ], "next_offset": 40})"));
    ASSERT_EQ(chats.size(), 5u);
    // The numeric id 7 becomes the text "7", the text "3" becomes a count, and ".5" in the time is
    // 500 milliseconds.
    EXPECT_EQ(chats[0], (gc::Summary{QStringLiteral("7"), QStringLiteral("Boats"), true,
                           QDateTime(QDate(2026, 2, 3), QTime(18, 20, 0, 500), QTimeZone::utc()), 3}));
    // The text "true" does not pin a chat, 2.9 messages are cut to 2, and "soon" leaves the date
    // unset without losing the entry.
    EXPECT_EQ(chats[1], (gc::Summary{QStringLiteral("c2"), QStringLiteral("New chat"), false, std::nullopt, 2}));
    EXPECT_EQ(chats[2].title, QStringLiteral("New chat"));
    // An unusable count stays unset rather than becoming 0, because a count of 0 is part of what
    // marks an untouched new chat.
    EXPECT_EQ(chats[2].messageCount, std::nullopt);
    EXPECT_EQ(chats[3].messageCount, std::nullopt);
    EXPECT_EQ(chats[4].messageCount, -1);
    EXPECT_TRUE(gc::Summary::listFromJSON(json(R"({"chats": {"chat_id": "c"}})")).empty());
    EXPECT_TRUE(gc::Summary::listFromJSON(json(R"([{"chat_id": "c"}])")).empty());
}

TEST(ChatSummaries, UntouchedNewChats)
{
    struct Case {
        const char *entry;
        bool empty;
    };
    // The title must match exactly in one of two spellings or be absent, and the count must be a
    // stated 0. Lower-case "new chat" and a missing count both fail.
    const Case cases[] = {
        {R"({"chat_id": "c", "title": "New Chat", "messages": 0})", true},
        {R"({"chat_id": "c", "title": "New chat", "messages": 0})", true},
        {R"({"chat_id": "c", "messages": 0})", true},
        {R"({"chat_id": "c", "title": "New Chat"})", false},
        {R"({"chat_id": "c", "title": "New Chat", "messages": 1})", false},
        {R"({"chat_id": "c", "title": "new chat", "messages": 0})", false},
    };
    {
        const ChatLanguageScope english("en");
        for (const Case &c : cases)
            EXPECT_EQ(gc::Summary::fromJSON(json(c.entry))->isEmptyNewChat(), c.empty) << c.entry;
    }
}

TEST(ChatSummaries, GroupsAtDayBoundaries)
{
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    ASSERT_TRUE(zone.isValid());
    const auto local = [&](int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), zone);
    };
    // Sunday 2026-03-29 has only 23 hours in Berlin: the week is counted in calendar days, not in seconds.
    const QDateTime now = local(4, 2, 10, 0);
    // Today starts at 00:00 on 2 April and the previous seven days at 00:00 on 26 March. Going
    // back 7 × 24 hours instead would reach 23:00 on 25 March and wrongly take in secondBefore.
    const std::vector<gc::Summary> chats{
        chat("midnight", local(4, 2, 0, 0)),
        chat("lateYesterday", local(4, 1, 23, 59)),
        chat("pinnedToday", local(4, 2, 9, 0), true),
        chat("weekStart", local(3, 26, 0, 0)),
        chat("secondBefore", local(3, 25, 23, 59, 59)),
        chat("undated", std::nullopt),
        chat("later", local(4, 2, 23, 59)),
        chat("pinnedOld", local(1, 1, 0, 0), true),
    };
    // A pin outweighs the date, a time later than now still counts as today, and a chat without a
    // date is older. Chats keep their input order within a group.
    EXPECT_EQ(groupsText(gc::groupedSummaries(chats, now, zone)),
        (QStringList{QStringLiteral("Pinned:pinnedToday,pinnedOld"), QStringLiteral("Today:midnight,later"),
            QStringLiteral("Previous 7 days:lateYesterday,weekStart"), QStringLiteral("Older:secondBefore,undated")}));
    // The same instant in UTC (08:00 on 2 April) is the same calendar day in Berlin; the zone decides.
    EXPECT_EQ(groupsText(gc::groupedSummaries(chats, now.toUTC(), zone)), groupsText(gc::groupedSummaries(chats, now, zone)));
    const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));
    // 23:59 on 1 April in Berlin is 06:59 on 2 April in Tokyo, after the start of Tokyo's day.
    const auto inTokyo = gc::groupedSummaries({chat("lateYesterday", local(4, 1, 23, 59))}, now, tokyo);
    EXPECT_EQ(groupsText(inTokyo), QStringList{QStringLiteral("Today:lateYesterday")});

    // Groups without chats are left out, so no chats give no groups, and one pinned chat gives the
    // pinned group alone even when it has no date.
    EXPECT_TRUE(gc::groupedSummaries({}, now, zone).empty());
    EXPECT_EQ(groupsText(gc::groupedSummaries({chat("a", std::nullopt, true)}, now, zone)),
        QStringList{QStringLiteral("Pinned:a")});
}
