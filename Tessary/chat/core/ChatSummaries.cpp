/*
 * Reads chat entries out of JSON and sorts them into the sidebar's groups. A list is read entry by
 * entry, so one without a usable id is dropped and the rest stay. Grouping takes the moment and
 * the zone from its caller, derives two day boundaries from them and makes one pass over the
 * chats.
 */
#include "Tessary/chat/core/ChatSummaries.h"

#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/config/LocalizedText.h"

namespace tessary::GeneralChat {

namespace {

// The days a chat stays under "Previous 7 days", counted back from the start of today.
constexpr int kWeekDays = 7;

} // namespace

std::optional<Summary> Summary::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto id = idText(*object, u"chat_id");
    if (!id || id->isEmpty())
        return std::nullopt;
    Summary summary;
    summary.id = *id;
    summary.title = nonEmptyText(u"title", *object).value_or(applicationText(QStringLiteral("New chat")));
    summary.pinned = flag(*object, u"pinned");
    summary.lastMessageAt = date(*object, u"last_message_at");
    // A count that is not finite or beyond what an integer holds is no count.
    summary.messageCount = wholeNumber(*object, u"messages");
    return summary;
}

std::vector<Summary> Summary::listFromJSON(const JSONValue &result)
{
    std::vector<Summary> chats;
    const JSONValue::Object *object = result.asObject();
    const JSONValue *entries = object ? member(*object, u"chats") : nullptr;
    if (!entries || !entries->asArray())
        return chats;
    for (const JSONValue &entry : *entries->asArray()) {
        if (auto summary = fromJSON(entry))
            chats.push_back(std::move(*summary));
    }
    return chats;
}

bool Summary::isEmptyNewChat() const
{
    // A missing count is not 0: an empty optional compares unequal to it, so such a chat does not
    // pass for an unused one.
    return messageCount == 0
        && (title == QLatin1String("New Chat") || title == applicationText(QStringLiteral("New chat")));
}

std::vector<SummaryGroup> groupedSummaries(const std::vector<Summary> &chats, const QDateTime &now,
    const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime startOfToday = today.startOfDay(zone);
    // Counted in calendar days, not in spans of 24 hours, so a clock change does not shift it: on
    // the 10th the boundary is the start of the 3rd.
    QDateTime startOfWeek = today.addDays(-kWeekDays).startOfDay(zone);
    if (!startOfWeek.isValid())
        startOfWeek = startOfToday;

    SummaryGroup pinned{QStringLiteral("Pinned"), {}};
    SummaryGroup todays{QStringLiteral("Today"), {}};
    SummaryGroup week{QStringLiteral("Previous 7 days"), {}};
    SummaryGroup older{QStringLiteral("Older"), {}};
    // The order of the tests decides: pinned comes before the dates, and a missing date is ruled
    // out before it is dereferenced. A time later than now still counts as today.
    for (const Summary &chat : chats) {
        if (chat.pinned)
            pinned.chats.push_back(chat);
        else if (!chat.lastMessageAt)
            older.chats.push_back(chat);
        else if (*chat.lastMessageAt >= startOfToday)
            todays.chats.push_back(chat);
        else if (*chat.lastMessageAt >= startOfWeek)
            week.chats.push_back(chat);
        else
            older.chats.push_back(chat);
    }
    std::vector<SummaryGroup> groups;
    for (SummaryGroup *group : {&pinned, &todays, &week, &older}) {
        if (!group->chats.empty())
            groups.push_back(std::move(*group));
    }
    return groups;
}

} // namespace tessary::GeneralChat
