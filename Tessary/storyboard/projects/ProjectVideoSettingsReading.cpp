/*
 * Turns the settings object of a project-status reply into typed values: video engines, picture
 * engines, labels and cinematography lists. The readers that take a reply find the object through
 * settingsOf and its members through memberOf, so a member that is absent or of the wrong kind
 * becomes a null pointer or an empty optional and ends as an empty field. Where a label is
 * missing, other parts of the reply or the engine id can supply it. The only thing the readers
 * share is one constant empty object.
 */
#include "Tessary/storyboard/projects/ProjectVideoSettingsReading.h"

#include "Tessary/platform/IdentifierWords.h"

namespace tessary {

namespace {

const JSONValue::Object &emptyObject()
{
    // settingsOf hands out a reference, so the empty object has to outlive the call; a plain local
    // would leave it dangling.
    static const JSONValue::Object empty;
    return empty;
}

// The result refers into the reply, which must stay alive as long as the settings, or anything
// memberOf found in them, are in use.
const JSONValue::Object &settingsOf(const JSONValue::Object &reply)
{
    const auto found = reply.find(QStringLiteral("settings"));
    if (found == reply.end() || !found->second.asObject())
        return emptyObject();
    return *found->second.asObject();
}

const JSONValue *memberOf(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromUtf8(key));
    return found == object.end() ? nullptr : &found->second;
}

std::optional<QString> textOf(const JSONValue *value)
{
    return value ? value->plainText() : std::nullopt;
}

// An empty text counts as no text, so callers need one test before they fall back. A text of
// blanks is not empty and stays.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// The texts of an array's strings (empty ones included), numbers and bools, in order.
QStringList textList(const JSONValue *value)
{
    QStringList texts;
    const auto *array = value ? value->asArray() : nullptr;
    if (!array)
        return texts;
    for (const JSONValue &element : *array) {
        // Elements without a plain text, such as objects, are passed over, so the list can be
        // shorter than the array.
        if (auto text = element.plainText())
            texts.append(*text);
    }
    return texts;
}

// Says what an engine without a label shows: its value unchanged, or the words engineLabel makes
// of it. For "north_star" that is "north_star" or "North Star".
enum class MissingLabel { Value, MadeFromID };

std::vector<SceneImageEngine> imageEngineList(const JSONValue::Object &settings, const char *key, MissingLabel missing)
{
    std::vector<SceneImageEngine> engines;
    const JSONValue *list = memberOf(settings, key);
    const auto *array = list ? list->asArray() : nullptr;
    if (!array)
        return engines;
    for (const JSONValue &element : *array) {
        const auto *object = element.asObject();
        if (!object || object->empty())
            continue;
        const auto value = nonEmpty(textOf(memberOf(*object, "value")));
        if (!value)
            continue;
        // The label does not go through nonEmpty: one that is present but empty is kept, and only
        // a missing or unreadable one is replaced.
        auto label = textOf(memberOf(*object, "label"));
        if (!label)
            label = missing == MissingLabel::Value ? *value : engineLabel(*value);
        engines.push_back({*value, *label});
    }
    return engines;
}

} // namespace

std::optional<VideoEngineChoice> readVideoEngineChoice(const JSONValue &value)
{
    const auto *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto id = nonEmpty(textOf(memberOf(*object, "value")));
    if (!id)
        return std::nullopt;
    VideoEngineChoice choice;
    choice.value = *id;
    choice.label = nonEmpty(textOf(memberOf(*object, "label"))).value_or(engineLabel(*id));
    choice.note = nonEmpty(textOf(memberOf(*object, "note")));
    choice.resolutions = textList(memberOf(*object, "resolutions"));
    return choice;
}

ProjectVideoSettings readProjectVideoSettings(const JSONValue::Object &reply)
{
    const JSONValue::Object &settings = settingsOf(reply);
    ProjectVideoSettings video;
    // The engine list is read first because the label lookup further down searches it.
    const JSONValue *providers = memberOf(settings, "video_providers");
    if (const auto *array = providers ? providers->asArray() : nullptr) {
        // An entry that cannot be read is left out without ending the loop, so it does not cost
        // the choices after it.
        for (const JSONValue &element : *array) {
            if (auto choice = readVideoEngineChoice(element))
                video.engines.push_back(std::move(*choice));
        }
    }
    video.engine = nonEmpty(textOf(memberOf(settings, "engine")));
    video.engineLabel = nonEmpty(textOf(memberOf(settings, "video_provider_label")));
    // An engine that the list does not hold leaves the label empty: with engine "b" and the
    // choices "a" and "c" nothing matches, and no label is made from the id.
    if (!video.engineLabel && video.engine) {
        for (const VideoEngineChoice &choice : video.engines) {
            if (choice.value == *video.engine) {
                video.engineLabel = choice.label;
                break;
            }
        }
    }
    video.resolution = nonEmpty(textOf(memberOf(settings, "video_resolution")));
    // This list belongs to the project's limits and is separate from the resolutions that each
    // engine choice carries.
    if (const JSONValue *limits = memberOf(settings, "engine_limits"); limits && limits->asObject())
        video.resolutions = textList(memberOf(*limits->asObject(), "resolutions"));
    if (const JSONValue *engineSettings = memberOf(settings, "engine_settings"); engineSettings && engineSettings->asObject())
        video.engineSettings = *engineSettings->asObject();
    video.speechLanguage = nonEmpty(textOf(memberOf(settings, "speech_language")));
    video.recommendedEngine = nonEmpty(textOf(memberOf(settings, "recommended_engine")));
    return video;
}

SceneImageSettings sceneImageSettings(const JSONValue::Object &reply)
{
    const JSONValue::Object &settings = settingsOf(reply);
    SceneImageSettings result;
    result.engines = imageEngineList(settings, "image_providers", MissingLabel::Value);
    result.provider = nonEmpty(textOf(memberOf(settings, "image_provider")));
    // Without a provider no label is looked for, so providerLabel is never set alone.
    if (!result.provider)
        return result;
    result.providerLabel = nonEmpty(textOf(memberOf(settings, "image_provider_label")));
    if (result.providerLabel)
        return result;
    // The order decides which label wins: the reply's own, then this table, then the engine list,
    // and last the id as it stands. With provider "p_1", no table entry and an engine "p_1"
    // labelled "Pen", the label is "Pen"; without that engine it is "p_1".
    const auto labels = imageEngineLabels(reply);
    if (const auto found = labels.find(*result.provider); found != labels.end()) {
        result.providerLabel = found->second;
        return result;
    }
    for (const SceneImageEngine &engine : result.engines) {
        if (engine.value == *result.provider) {
            result.providerLabel = engine.label;
            return result;
        }
    }
    result.providerLabel = *result.provider;
    return result;
}

std::vector<SceneImageEngine> projectImageEngines(const JSONValue::Object &reply)
{
    return imageEngineList(settingsOf(reply), "project_image_providers", MissingLabel::MadeFromID);
}

std::map<QString, QString> imageEngineLabels(const JSONValue::Object &reply)
{
    std::map<QString, QString> labels;
    const JSONValue *table = memberOf(settingsOf(reply), "image_provider_labels");
    const auto *object = table ? table->asObject() : nullptr;
    if (!object)
        return labels;
    for (const auto &[id, value] : *object) {
        const auto text = value.asString();
        if (text && !text->isEmpty())
            labels.emplace(id, *text);
    }
    return labels;
}

std::map<QString, QStringList> sceneCinematography(const JSONValue::Object &reply)
{
    std::map<QString, QStringList> table;
    const JSONValue *lists = memberOf(settingsOf(reply), "scene_cinematography");
    const auto *object = lists ? lists->asObject() : nullptr;
    if (!object)
        return table;
    for (const auto &[name, value] : *object)
        table.emplace(name, textList(&value));
    return table;
}

QString engineLabel(const QString &id)
{
    return identifierWords(id);
}

} // namespace tessary
