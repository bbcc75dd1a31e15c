/*
 * Reads schema answers and project documents into plain decisions, and builds the parameter
 * objects that the sheets' actions take. The functions share no state; the readers treat an absent
 * or wrongly typed member as no answer instead of throwing. Top-level members are looked up
 * through one helper, deeper ones through JSONValue's own accessors. The parameter builders insert
 * their arguments unchecked, so isHttpsVideoURL and isSendableTimestamp have to be asked
 * beforehand.
 */
#include "Tessary/storyboard/ui/scenereview/SceneActionRules.h"

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QUrl>

#include <cmath>

namespace tessary {

std::optional<QString> actionFailureText(const std::exception_ptr &error)
{
    // An empty result therefore means there is nothing to show, not that the step succeeded.
    if (isCancellation(error))
        return std::nullopt;
    return actionFailureMessage(error);
}

namespace {

// Returns a pointer into the object, valid only while that object and its entry live. A member
// holding JSON null still gives a pointer; only an absent key gives nullptr.
const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

} // namespace

bool actionSchemaOffered(const JSONValue::Object &answer)
{
    if (answer.empty())
        return false;
    const JSONValue *available = member(answer, "available");
    // Compared with false rather than negated: a value that is no boolean gives an empty optional,
    // which is unequal to false and so does not block the action.
    if (available && available->asBool() == false)
        return false;
    return member(answer, "input_schema") != nullptr;
}

QStringList entityKinds(const JSONValue::Object &answer)
{
    const JSONValue *schema = member(answer, "input_schema");
    // The steps by operator[] tolerate missing members, so only the schema itself and the final
    // find need a null check.
    const JSONValue *kinds = schema ? (*schema)["properties"]["kind"].find("enum") : nullptr;
    const JSONValue::Array *list = kinds ? kinds->asArray() : nullptr;
    QStringList texts;
    if (!list)
        return texts;
    for (const JSONValue &kind : *list) {
        // Sent back as the kind: the plain form, never a locale's digits.
        if (const std::optional<QString> text = kind.plainText())
            texts.append(*text);
    }
    return texts;
}

bool boardReferencesOn(const JSONValue &settings)
{
    // The comparison with true matters, as an optional tested by itself would also pass for a
    // stored false.
    return settings["metadata"][kSceneBoardReferencesKey].asBool() == true;
}

std::optional<QString> linkedWorldID(const JSONValue::Object &project)
{
    const JSONValue *metadata = member(project, "metadata");
    const JSONValue *world = metadata ? metadata->find("film_world_id") : nullptr;
    const std::optional<QString> text = world ? world->plainText() : std::nullopt;
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// An empty list and no list are different results: a matching scene with "reference_videos": []
// returns an empty array, to which a first reference can be added, while nullopt says that no
// current list could be read.
std::optional<JSONValue::Array> sceneReferenceVideos(const JSONValue::Object &project, const QString &uid)
{
    const JSONValue *scenes = member(project, "scenes");
    const JSONValue::Array *list = scenes ? scenes->asArray() : nullptr;
    if (!list)
        return std::nullopt;
    for (const JSONValue &element : *list) {
        const JSONValue::Object *scene = element.asObject();
        if (!scene || scene->empty())
            continue;
        const JSONValue *sceneUID = member(*scene, "uid");
        // Plain texts are compared, so a numeric uid 7 matches "7". A uid without a text equals no
        // string, not even an empty one.
        if (!sceneUID || sceneUID->plainText() != uid)
            continue;
        const JSONValue *videos = member(*scene, "reference_videos");
        if (const JSONValue::Array *found = videos ? videos->asArray() : nullptr)
            return *found;
        // The first match decides; a later scene with the same uid is not consulted.
        return std::nullopt;
    }
    return std::nullopt;
}

bool isHttpsVideoURL(const QString &source)
{
    const QUrl url(source, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// The result points into the vector, so it must not be kept past a change to the list or its end.
const StoryboardScene *sceneWithUID(const std::vector<StoryboardScene> &scenes, const QString &uid)
{
    for (const StoryboardScene &scene : scenes) {
        if (scene.uid == uid)
            return &scene;
    }
    return nullptr;
}

QString takeSheetAction(const std::optional<QString> &takeURL)
{
    return QString::fromLatin1(takeURL ? kSelectSceneTakeAction : kStopSceneShootAction);
}

JSONValue::Object takeSheetParameters(qint64 position, const std::optional<QString> &takeURL)
{
    JSONValue::Object parameters{{QStringLiteral("scene_index"), JSONValue(position)}};
    if (takeURL)
        parameters.emplace(QStringLiteral("video_url"), JSONValue(*takeURL));
    return parameters;
}

std::optional<SceneReferenceMode> sceneReferenceMode(const QString &action)
{
    if (action == QLatin1String(kCreateReferenceAction))
        return SceneReferenceMode::createReference;
    if (action == QLatin1String(kGrabVideoReferenceAction))
        return SceneReferenceMode::grabVideoReference;
    if (action == QLatin1String(kFilmBoardEntitySaveAction))
        return SceneReferenceMode::filmBoardEntitySave;
    if (action == QLatin1String(kSetSceneReferenceVideosAction))
        return SceneReferenceMode::setSceneReferenceVideos;
    // The take sheet's actions, such as "stop_scene_shoot", also end here, and the comparisons are
    // case-sensitive.
    return std::nullopt;
}

const char *sceneReferenceTitle(SceneReferenceMode mode)
{
    switch (mode) {
    case SceneReferenceMode::createReference:
        return "Reference from frame";
    case SceneReferenceMode::grabVideoReference:
        return "Reference from clip";
    case SceneReferenceMode::filmBoardEntitySave:
        return "Pin frame as world view";
    case SceneReferenceMode::setSceneReferenceVideos:
        return "Add video reference";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new mode has no title.
    return "";
}

bool isSendableTimestamp(double seconds)
{
    // Infinity would pass the second test, so finiteness is checked as well; 0, the clip's first
    // moment, is allowed.
    return std::isfinite(seconds) && seconds >= 0;
}

JSONValue::Object boardEntityParameters(const QString &worldID, const QString &name, const QString &kind,
    const QString &frameURL)
{
    return {{QStringLiteral("film_world_id"), JSONValue(worldID)}, {QStringLiteral("name"), JSONValue(name)},
        {QStringLiteral("kind"), JSONValue(kind)}, {QStringLiteral("canon_url"), JSONValue(frameURL)},
        {QStringLiteral("current_url"), JSONValue(frameURL)}, {QStringLiteral("locked"), JSONValue(true)}};
}

JSONValue::Object grabReferenceParameters(qint64 position, const QString &clipURL, double timestamp,
    const QString &name)
{
    return {{QStringLiteral("scene_index"), JSONValue(position)}, {QStringLiteral("video_url"), JSONValue(clipURL)},
        {QStringLiteral("timestamp"), JSONValue(timestamp)}, {QStringLiteral("name"), JSONValue(name)}};
}

JSONValue::Object referenceVideosParameters(qint64 position, JSONValue::Array existing, const QString &source,
    const QString &name)
{
    // The list was taken by value, so appending leaves the caller's copy alone. Two existing
    // references become three, the new one last.
    existing.push_back(JSONValue(JSONValue::Object{
        {QStringLiteral("url"), JSONValue(source)}, {QStringLiteral("name"), JSONValue(name)}}));
    return {{QStringLiteral("scene_index"), JSONValue(position)},
        {QStringLiteral("reference_videos"), JSONValue(std::move(existing))}};
}

} // namespace tessary
