/*
 * Reads the chat service's loosely shaped JSON into values for the thread list and the model menu,
 * and handles both ends of a price request. The decoders refuse an entry that has no usable id and
 * let every other field fall back or stay empty, so one odd member does not cost the whole entry.
 * Decoded threads go on to sections(), which filters and files them; decoded models go to
 * chosenChatModel() together with the reply. Nothing is kept between calls: results depend on the
 * arguments and, for titles, on the interface language.
 */
#include "Tessary/storychat/ChatListValues.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QStringList>

namespace tessary {

namespace sj = storyboardjson;

namespace {

// Seven days: the reach of the "This week" section before now.
constexpr qint64 kThreadWeekSeconds = 604800;

// The text of a member only when the member gives text: a missing member, or one of another kind, lets the next
// key be tried.
std::optional<QString> firstTextOf(std::initializer_list<std::pair<const JSONValue::Object *, QStringView>> keys)
{
    // The order of the pairs is the order of preference. A null object is skipped, so callers may
    // name keys of "project" without checking that the entry has one. An empty text still ends the
    // search: with "title" empty and "name" set to "A", the result is the empty text, not "A".
    for (const auto &[object, key] : keys) {
        if (!object)
            continue;
        if (auto found = sj::text(*object, key))
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<ChatThread> ChatThread::decodeList(const JSONValue &entry)
{
    const JSONValue::Object *object = entry.asObject();
    if (!object)
        return std::nullopt;
    const JSONValue::Object *project = sj::objectMember(*object, u"project");
    // An empty "thread_id" refuses the entry: only a missing one (or one without text) falls back to "id".
    const auto id = firstTextOf({{object, u"thread_id"}, {object, u"id"}});
    if (!id || id->isEmpty())
        return std::nullopt;
    ChatThread thread;
    thread.id = *id;
    // An empty "storyboard_id" leaves the thread without a film and "project" is not asked. The
    // training test below reads filmID, so this has to come first.
    if (auto film = firstTextOf({{object, u"storyboard_id"}, {project, u"id"}}); film && !film->isEmpty())
        thread.filmID = film;
    const auto title = firstTextOf({{object, u"title"}, {project, u"title"}, {object, u"name"}});
    // The fallback is translated here, at decoding, so displayTitle() has no need to know it.
    thread.title = title && !title->isEmpty() ? *title : applicationText(QStringLiteral("Untitled chat"));
    // With no date text in either place updatedAt stays unset, and sections() then files the
    // thread under Earlier.
    if (const auto updated = firstTextOf({{object, u"updated_at"}, {project, u"updated_at"}}))
        thread.updatedAt = internetDateTime(*updated, true);
    if (auto last = firstTextOf({{object, u"last_message"}, {object, u"preview"}}); last && !last->isEmpty())
        thread.lastMessage = last;
    // A "kind" in the entry decides alone, even against a title that begins with "Training: ". The
    // guess from film and title serves entries without that member.
    if (sj::member(*object, u"kind"))
        thread.isAgentTraining = sj::text(*object, u"kind") == QStringLiteral("agent_training");
    else
        thread.isAgentTraining = !thread.filmID && thread.title.startsWith(QLatin1String("Training: "));
    return thread;
}

QString ChatThread::displayTitle() const
{
    // A prefix test, so a regional tag such as "ru-RU" counts as Russian too.
    if (AppLanguage::current().startsWith(QLatin1String("ru")))
        return title;
    // The service names new threads in Russian; elsewhere its two default titles are translated.
    if (title == QStringLiteral("Новый ролик"))
        return applicationText(QStringLiteral("New video"));
    // Both titles are compared whole: "Чат проекта 2" is shown as it stands.
    if (title == QStringLiteral("Чат проекта"))
        return applicationText(QStringLiteral("Project chat"));
    return title;
}

std::vector<ChatThread::Section> ChatThread::sections(const std::vector<ChatThread> &threads, const QString &query,
    const QSet<QString> &pinned, const QDateTime &now)
{
    // The query and the titles pass through the same folding, which the comparison depends on. A
    // query of spaces trims to nothing and filters nothing.
    const QString search = searchFolded(query.trimmed());
    Section pinnedSection{applicationText(QStringLiteral("Pinned")), {}};
    Section today{applicationText(QStringLiteral("Today")), {}};
    Section week{applicationText(QStringLiteral("This week")), {}};
    Section earlier{applicationText(QStringLiteral("Earlier")), {}};
    const QDateTime startOfToday = now.toLocalTime().date().startOfDay();
    // The two limits differ in kind: Today starts at local midnight, while the week is counted
    // back from the moment itself. With now at 15:00 UTC on the 10th, a thread of 15:00 on the 3rd
    // is still in This week and one of 14:59 is in Earlier.
    const QDateTime weekLimit = now.addSecs(-kThreadWeekSeconds);
    for (const ChatThread &thread : threads) {
        if (!search.isEmpty() && !searchFolded(thread.displayTitle()).contains(search))
            continue;
        // The order of the tests matters: a pin wins over the date, and a missing date is caught
        // before updatedAt is read. A date later than now falls under Today.
        if (pinned.contains(thread.id))
            pinnedSection.threads.push_back(thread);
        else if (!thread.updatedAt || *thread.updatedAt < weekLimit)
            earlier.threads.push_back(thread);
        else if (*thread.updatedAt >= startOfToday)
            today.threads.push_back(thread);
        else
            week.threads.push_back(thread);
    }
    std::vector<Section> result;
    // This list fixes the order on screen. The sections are moved from, so the four locals must
    // not be read after the loop.
    for (Section *section : {&pinnedSection, &today, &week, &earlier}) {
        if (!section->threads.empty())
            result.push_back(std::move(*section));
    }
    return result;
}

std::optional<ChatModelOption> ChatModelOption::decodeList(const JSONValue &entry)
{
    const JSONValue::Object *object = entry.asObject();
    if (!object)
        return std::nullopt;
    const auto id = sj::text(*object, u"id");
    if (!id || id->isEmpty())
        return std::nullopt;
    ChatModelOption option;
    option.id = *id;
    // The id stands in only when there is no label text; an empty label stays empty.
    option.label = sj::text(*object, u"label").value_or(*id);
    option.alias = sj::text(*object, u"alias");
    option.selected = sj::flag(*object, u"selected").value_or(false);
    option.isDefault = sj::flag(*object, u"default").value_or(false);
    option.creditsPerMessageEstimate = sj::number(*object, u"credits_per_message_estimate");
    if (const auto tier = sj::number(*object, u"price_tier"))
        option.priceTier = truncatedInteger(*tier);
    return option;
}

std::optional<QString> chosenChatModel(const JSONValue::Object &reply, const std::vector<ChatModelOption> &models)
{
    // The reply's own choice is not checked against the models, so the result may be an id that
    // the menu does not hold.
    if (const JSONValue *selected = sj::member(reply, u"selected")) {
        // A numeric id goes back to the server: its plain form, never a locale-grouped one.
        if (auto text = selected->plainText())
            return text;
    }
    for (const ChatModelOption &model : models) {
        if (model.selected)
            return model.id;
    }
    for (const ChatModelOption &model : models) {
        if (model.isDefault)
            return model.id;
    }
    return std::nullopt;
}

JSONValue::Object messageEstimateArguments(const QString &threadID, const QString &content,
    const std::optional<QString> &model, const std::optional<QString> &creativity, const QStringList &imageIDs,
    const QString &operationID)
{
    JSONValue::Object arguments{
        {QStringLiteral("thread_id"), threadID},
        {QStringLiteral("content"), content},
        {QStringLiteral("op_id"), operationID},
        {QStringLiteral("confirm"), false},
    };
    if (model && !model->isEmpty())
        arguments.emplace(QStringLiteral("model"), *model);
    if (creativity && !creativity->isEmpty())
        arguments.emplace(QStringLiteral("creativity"), *creativity);
    // Without images the key is left out rather than sent as an empty list.
    if (!imageIDs.isEmpty()) {
        JSONValue::Array ids;
        ids.reserve(size_t(imageIDs.size()));
        for (const QString &id : imageIDs)
            ids.emplace_back(id);
        arguments.emplace(QStringLiteral("uploaded_image_ids"), JSONValue(std::move(ids)));
    }
    return arguments;
}

MessageEstimate messageEstimate(const JSONValue::Object &reply)
{
    MessageEstimate estimate;
    // The test of the kind keeps a boolean or an object from passing as a turn, and a text of
    // spaces does not count either.
    if (const JSONValue *turn = sj::member(reply, u"turn_id"); turn && (turn->isString() || turn->isNumber())) {
        if (const auto turnID = sj::text(*turn); turnID && !turnID->trimmed().isEmpty())
            estimate.turnID = turnID;
    }
    const JSONValue *started = sj::member(reply, u"started");
    const bool saysStarted = started
        && (started->asBool() == true
            || (started->isString() && started->asString()->trimmed().compare(u"true", Qt::CaseInsensitive) == 0));
    // Either sign is enough: a reply with "started" false and a "turn_id" still counts as started.
    if (estimate.turnID || saysStarted) {
        // The message is on its way: whatever price came with it is no question to the person any more.
        estimate.started = true;
        return estimate;
    }
    for (const QStringView key : {QStringView(u"estimated_admission_credits"), QStringView(u"estimated_credits"),
             QStringView(u"cost_credits"), QStringView(u"estimate_credits")}) {
        const JSONValue *value = sj::member(reply, key);
        if (!value || !(value->isNumber() || value->isString()))
            continue;
        // A value that cannot be read passes the turn to the next key: "estimated_credits" of
        // "n/a" with "cost_credits" of 4 gives 4. A readable 0 is a price and ends the search.
        if (const auto number = sj::number(*value)) {
            estimate.credits = number;
            return estimate;
        }
    }
    return estimate;
}

} // namespace tessary
