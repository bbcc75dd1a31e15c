/*
 * Turns the parsed JSON of one chat page into typed messages and a turn, and works out the label
 * of a proposal's card. ThreadPage::fromJSON hands each array entry to Message::fromJSON and the
 * turn to Turn::fromJSON. The field readers of ChatReading answer none for what they cannot read,
 * so a bad optional field leaves a gap, while a bad id or role drops the whole message. Within a
 * message the order counts: the media lists are read before the generation, which may be derived
 * from them.
 */
#include "Tessary/chat/core/ChatMessages.h"

#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/config/LocalizedText.h"

#include <algorithm>

namespace tessary::GeneralChat {

namespace {

// The media ids of the objects of a media array ("images" or "videos"): their https address mapped to a non-empty
// "media_id". A later element with the same address replaces the earlier id.
void readMediaIDs(const JSONValue *value, std::map<QUrl, QString> &ids)
{
    const JSONValue::Array *elements = value ? value->asArray() : nullptr;
    if (!elements)
        return;
    for (const JSONValue &element : *elements) {
        const JSONValue::Object *object = element.asObject();
        if (!object)
            continue;
        // The address takes the same path here as in mediaURLs, so a QUrl taken from a message's
        // images or videos finds its id in the map.
        const auto url = mediaURL(text(*object, u"url"));
        const auto id = idText(*object, u"media_id");
        if (url && id && !id->isEmpty())
            ids.insert_or_assign(*url, *id);
    }
}

// The list with the single address appended when it is https and not in the list yet.
void appendSingle(std::vector<QUrl> &urls, const std::optional<QString> &written)
{
    const auto url = mediaURL(written);
    // Only the single address is checked against the list; duplicates already inside the array
    // stay.
    if (url && std::find(urls.begin(), urls.end(), *url) == urls.end())
        urls.push_back(*url);
}

// Each word (separated by white space) with its first letter raised; the rest of the word as it is.
QString withWordsRaised(const QString &text)
{
    // Raises in place: QChar::toUpper maps one unit to one unit, so the length and the index stay
    // valid. "waiting for approval" becomes "Waiting For Approval", but "in_progress" becomes
    // "In_progress", as only white space starts a new word.
    QString raised = text;
    bool atWordStart = true;
    for (qsizetype at = 0; at < raised.size(); ++at) {
        const QChar character = raised.at(at);
        if (character.isSpace()) {
            atWordStart = true;
            continue;
        }
        // Half of a surrogate pair has no upper case of its own, so it is left alone. It still
        // ends the word start, so a letter right after such a character is not raised.
        if (atWordStart && !character.isSurrogate())
            raised[at] = character.toUpper();
        atWordStart = false;
    }
    return raised;
}

} // namespace

std::optional<Message> Message::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto id = idText(*object, u"id");
    const auto role = text(*object, u"role");
    // The role is compared exactly, so "User" or "system" drops the message just as a missing id
    // does.
    if (!id || id->isEmpty() || !role || (*role != QLatin1String("user") && *role != QLatin1String("assistant")))
        return std::nullopt;
    Message message;
    message.id = *id;
    message.role = *role;
    // Videos are read after images into the same map, so for an address in both arrays the id from
    // "videos" wins.
    readMediaIDs(member(*object, u"images"), message.mediaIDs);
    readMediaIDs(member(*object, u"videos"), message.mediaIDs);
    message.images = mediaURLs(member(*object, u"images"));
    // The single address goes in after the array, so it comes last and the array's own order is
    // kept.
    appendSingle(message.images, text(*object, u"image_url"));
    message.videos = mediaURLs(member(*object, u"videos"));
    appendSingle(message.videos, text(*object, u"video_url"));
    message.content = text(*object, u"content").value_or(QString());
    message.createdAt = date(*object, u"created_at");
    message.contentType = text(*object, u"content_type");
    message.status = text(*object, u"status");
    // Only a text names a request: a flag or a number in its place names none.
    if (const JSONValue *operation = member(*object, u"op_id"); operation && operation->asString()
        && !operation->asString()->isEmpty())
        message.operationID = operation->asString();
    message.music = mediaURL(text(*object, u"music_url"));
    message.uploaded = mediaURLs(member(*object, u"uploaded_images"));
    if (const JSONValue *proposal = member(*object, u"proposal"))
        message.proposal = Proposal::fromJSON(*proposal);
    // The storyboard id stands beside "script" in the message, not inside it, so it has to be
    // passed along.
    if (const JSONValue *script = member(*object, u"script"))
        message.script = Script::fromJSON(*script, idText(*object, u"storyboard_id"));
    if (const JSONValue *generation = member(*object, u"generation"))
        message.generation = Generation::fromJSON(*generation);
    // Runs when "generation" is missing and also when it was present but read as none. It needs
    // content, images and videos, so it must stay below the lines that fill them.
    if (!message.generation)
        message.generation = Generation::fromContent(message.content, message.images, message.videos);
    if (const JSONValue *clientTool = member(*object, u"client_tool"))
        message.clientTool = ClientToolCall::fromJSON(*clientTool);
    if (const JSONValue *job = member(*object, u"job"))
        message.job = jobFromJSON(*job);
    if (const JSONValue *film = member(*object, u"film_handoff"))
        message.filmHandoff = FilmHandoff::fromJSON(*film);
    if (const JSONValue *connection = member(*object, u"connection_handoff"))
        message.connectionHandoff = ConnectionHandoff::fromJSON(*connection);
    // A charge of 0 or less is stored as none, so a value here means that credits were really
    // charged.
    if (const auto charged = number(*object, u"charged_credits"); charged && *charged > 0)
        message.chargedCredits = charged;
    return message;
}

std::optional<Turn> Turn::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    // Looser than a message: an empty id is accepted and only a missing or unreadable one drops
    // the turn.
    const auto id = idText(*object, u"id");
    if (!id)
        return std::nullopt;
    Turn turn;
    turn.id = *id;
    turn.status = text(*object, u"status").value_or(QString());
    turn.error = text(*object, u"error");
    // A pending tool sent along with another status, such as "running", is ignored, so a set
    // pendingClientTool implies a waiting turn.
    if (turn.status == QLatin1String("waiting_client")) {
        if (const JSONValue *pending = member(*object, u"pending_client_tool"))
            turn.pendingClientTool = ClientToolCall::fromJSON(*pending);
    }
    return turn;
}

bool Turn::isInProgress() const
{
    // Any other status counts as not in progress, including the empty one that fromJSON sets when
    // the field is missing.
    return status == QLatin1String("queued") || status == QLatin1String("running")
        || status == QLatin1String("waiting_client");
}

ThreadPage ThreadPage::fromJSON(const JSONValue &value)
{
    ThreadPage page;
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return page;
    if (const JSONValue *messages = member(*object, u"messages"); messages && messages->asArray()) {
        for (const JSONValue &entry : *messages->asArray()) {
            if (auto message = Message::fromJSON(entry))
                page.messages.push_back(std::move(*message));
        }
    }
    if (const JSONValue *turn = member(*object, u"turn"))
        page.turn = Turn::fromJSON(*turn);
    page.hasOlder = flag(*object, u"has_older");
    return page;
}

QString proposalStatusLabel(const Proposal &proposal, std::span<const Message> following)
{
    // The search stops at the first message with a generation, even if a later one has finished
    // media. The span must therefore begin right after the proposal's own message.
    const auto withGeneration = std::find_if(following.begin(), following.end(),
        [](const Message &message) { return message.generation.has_value(); });
    if (withGeneration != following.end()) {
        // Media is tested before the state, so a generation marked "failed" that still delivered
        // one picture reads "Done".
        if (!withGeneration->images.empty() || !withGeneration->videos.empty())
            return applicationText(QStringLiteral("Done"));
        if (withGeneration->generation->state == QLatin1String("failed"))
            return applicationText(QStringLiteral("Failed"));
    }
    // Reached without a generation, or with one that has neither media nor the state "failed"; a
    // status of "pending" then shows as "Pending".
    return withWordsRaised(proposal.status);
}

} // namespace tessary::GeneralChat
