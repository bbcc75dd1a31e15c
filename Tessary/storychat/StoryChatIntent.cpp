/*
 * Turns story-chat intents and the records inside them into JSON and back, so that a request can
 * be kept as bytes and read again. Writing goes from encoded through toJSON; reading goes from
 * decoded through fromJSON to decode. The decode functions throw at a member that does not fit,
 * and the fromJSON functions give none instead. Both directions list their keys by hand, so a
 * field added to only one of them is lost between writing and reading.
 */
#include "Tessary/storychat/StoryChatIntent.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

namespace tessary {

namespace {

// A list of records read strictly: the member must be an array whose every element reads.
template<typename Record>
std::optional<std::vector<Record>> optionalRecordList(const json::MemberReader &reader, const char *key)
{
    const JSONValue *member = reader.optional(key);
    if (!member)
        return std::nullopt;
    const JSONValue::Array *elements = member->asArray();
    // fail has to leave by throwing: elements is null here and is dereferenced just below.
    if (!elements)
        reader.fail(key, "is not an array");
    // An empty array gives an empty list, not none, so the two stay different values after
    // reading.
    std::vector<Record> records;
    records.reserve(elements->size());
    for (const JSONValue &element : *elements)
        records.push_back(Record::decode(element));
    return records;
}

} // namespace

JSONValue ChatHandoffLink::toJSON() const
{
    return JSONValue::object({{QStringLiteral("chatID"), chatID}, {QStringLiteral("messageID"), messageID}});
}

ChatHandoffLink ChatHandoffLink::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "ChatHandoffLink");
    // The values are matched to the fields by position and both are strings, so swapping them
    // would still compile and exchange the two ids.
    return ChatHandoffLink{reader.string("chatID"), reader.string("messageID")};
}

std::optional<ChatHandoffLink> ChatHandoffLink::fromJSON(const JSONValue &value)
{
    return decodedOrNone<ChatHandoffLink>(value);
}

JSONValue StoryChatIntent::BoardPicture::toJSON() const
{
    return JSONValue::object({{QStringLiteral("url"), url}, {QStringLiteral("label"), label}});
}

StoryChatIntent::BoardPicture StoryChatIntent::BoardPicture::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "BoardPicture");
    return BoardPicture{reader.string("url"), reader.string("label")};
}

std::optional<StoryChatIntent::BoardPicture> StoryChatIntent::BoardPicture::fromJSON(const JSONValue &value)
{
    return decodedOrNone<BoardPicture>(value);
}

// Runs as the default value of id, so each intent built without one gets its own, while a copy
// keeps the id of the intent it was copied from.
QString StoryChatIntent::freshID()
{
    return newUUIDText();
}

JSONValue StoryChatIntent::toJSON() const
{
    // These three are written even when empty, because decode refuses an object that lacks one of
    // them.
    JSONValue::Object object{{QStringLiteral("id"), id}, {QStringLiteral("scope"), scope},
        {QStringLiteral("content"), content}};
    if (parameters)
        object.emplace(QStringLiteral("parameters"), JSONValue(*parameters));
    json::put(object, "threadID", threadID);
    json::put(object, "creationTurnID", creationTurnID);
    json::put(object, "projectID", projectID);
    json::put(object, "messageTurnID", messageTurnID);
    json::put(object, "agentID", agentID);
    json::put(object, "agentTask", agentTask);
    json::put(object, "agentBound", agentBound);
    json::put(object, "model", model);
    json::put(object, "creativity", creativity);
    json::putNumber(object, "messageCost", messageCost);
    // Only none leaves the key out. A list that is present but empty is written as [], and so
    // reads back as an empty list.
    if (imageIDs) {
        JSONValue::Array ids;
        for (const QString &imageID : *imageIDs)
            ids.emplace_back(imageID);
        object.emplace(QStringLiteral("imageIDs"), JSONValue(std::move(ids)));
    }
    if (boardPictures) {
        JSONValue::Array pictures;
        for (const BoardPicture &picture : *boardPictures)
            pictures.push_back(picture.toJSON());
        object.emplace(QStringLiteral("boardPictures"), JSONValue(std::move(pictures)));
    }
    json::put(object, "boardPinned", boardPinned);
    if (chatHandoff)
        object.emplace(QStringLiteral("chatHandoff"), chatHandoff->toJSON());
    json::put(object, "title", title);
    json::put(object, "titled", titled);
    return JSONValue(std::move(object));
}

StoryChatIntent StoryChatIntent::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "StoryChatIntent");
    StoryChatIntent intent;
    // Replaces the fresh id that the default value has just made. A stored object without an id
    // throws here, so it cannot pass as a new request.
    intent.id = reader.string("id");
    intent.scope = reader.string("scope");
    intent.content = reader.string("content");
    if (const JSONValue *parameters = reader.optional("parameters")) {
        // The type is tested first because the result of asObject is dereferenced below, where the
        // object is copied into the intent.
        if (!parameters->isObject())
            reader.fail("parameters", "is not an object");
        intent.parameters = *parameters->asObject();
    }
    intent.threadID = reader.optionalString("threadID");
    intent.creationTurnID = reader.optionalString("creationTurnID");
    intent.projectID = reader.optionalString("projectID");
    intent.messageTurnID = reader.optionalString("messageTurnID");
    intent.agentID = reader.optionalString("agentID");
    intent.agentTask = reader.optionalString("agentTask");
    intent.agentBound = reader.optionalBoolean("agentBound");
    intent.model = reader.optionalString("model");
    intent.creativity = reader.optionalString("creativity");
    intent.messageCost = reader.optionalNumber("messageCost");
    intent.imageIDs = reader.optionalStringList("imageIDs");
    intent.boardPictures = optionalRecordList<BoardPicture>(reader, "boardPictures");
    intent.boardPinned = reader.optionalBoolean("boardPinned");
    if (const JSONValue *link = reader.optional("chatHandoff"))
        intent.chatHandoff = ChatHandoffLink::decode(*link);
    intent.title = reader.optionalString("title");
    intent.titled = reader.optionalBoolean("titled");
    return intent;
}

std::optional<StoryChatIntent> StoryChatIntent::fromJSON(const JSONValue &value)
{
    return decodedOrNone<StoryChatIntent>(value);
}

QByteArray StoryChatIntent::encoded() const
{
    return toJSON().serialized();
}

std::optional<StoryChatIntent> StoryChatIntent::decoded(const QByteArray &data)
{
    const auto value = JSONValue::tryParse(data);
    // The caller cannot tell broken bytes from JSON of another shape, as both end in none.
    if (!value)
        return std::nullopt;
    return fromJSON(*value);
}

} // namespace tessary
