#include "Tessary/storychat/ChatListValues.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QStringList>

namespace tessary {

namespace sj = storyboardjson;

std::optional<ChatThread> ChatThread::decodeList(const JSONValue &entry)
{
    const JSONValue::Object *object = entry.asObject();
    if (!object)
        return std::nullopt;
    auto id = sj::text(*object, u"thread_id");
    if (!id || id->isEmpty())
        id = sj::text(*object, u"id");
    if (!id || id->isEmpty())
        return std::nullopt;
    ChatThread thread;
    thread.id = *id;
    thread.title = sj::text(*object, u"title");
    thread.updatedAt = sj::text(*object, u"updated_at");
    thread.isAgentTraining = sj::flag(*object, u"agent_training").value_or(false);
    return thread;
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
    option.label = sj::text(*object, u"label").value_or(*id);
    option.alias = sj::text(*object, u"alias");
    option.selected = sj::flag(*object, u"selected").value_or(false);
    option.isDefault = sj::flag(*object, u"default").value_or(false);
    option.creditsPerMessageEstimate = sj::number(*object, u"credits_per_message_estimate");
    option.priceTier = sj::text(*object, u"price_tier");
    return option;
}

std::optional<QString> chosenChatModel(const JSONValue::Object &reply, const std::vector<ChatModelOption> &models)
{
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
    if (const JSONValue *turn = sj::member(reply, u"turn_id"); turn && (turn->isString() || turn->isNumber())) {
        if (const auto turnID = sj::text(*turn); turnID && !turnID->trimmed().isEmpty())
            estimate.turnID = turnID;
    }
    const JSONValue *started = sj::member(reply, u"started");
    const bool saysStarted = started
        && (started->asBool() == true
            || (started->isString() && started->asString()->trimmed().compare(u"true", Qt::CaseInsensitive) == 0));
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
        if (const auto number = sj::number(*value)) {
            estimate.credits = number;
            return estimate;
        }
    }
    return estimate;
}

} // namespace tessary
