/*
 * Works out what the scene operations send and whether they may send it, purely from the
 * arguments, with no state and no calls to the server. Schema lookups go through schemaProperties,
 * and scenes are named through sceneReference. An edit starts as the difference sceneEditPatch
 * finds, and sceneEditBatches pairs such patches with their scenes for the batch calls.
 * sceneSettingsAllowed, sceneCastChanged and oneStepMoveAnchor answer whether, or where, a change
 * applies.
 */
#include "Tessary/storyboard/editing/SceneOperationRules.h"

#include "Tessary/mcp/MCPClientError.h"

#include <QSet>

#include <algorithm>

namespace tessary {

namespace {

const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

JSONValue dialogueValue(const std::vector<StoryboardDialogueLine> &lines)
{
    JSONValue::Array array;
    for (const StoryboardDialogueLine &line : lines) {
        array.emplace_back(JSONValue::Object{
            {QStringLiteral("speaker"), line.speaker}, {QStringLiteral("text"), line.text}});
    }
    return JSONValue(std::move(array));
}

// Line ids are a local identity, new on every reading: only who speaks and what is said count.
bool sameDialogue(const std::vector<StoryboardDialogueLine> &a, const std::vector<StoryboardDialogueLine> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const auto &x, const auto &y) { return x.speaker == y.speaker && x.text == y.text; });
}

} // namespace

// The result points into `schema`, which must outlive it. A "properties" that is not an object
// also gives none.
const JSONValue::Object *schemaProperties(const JSONValue &schema)
{
    const JSONValue::Object *object = schema.asObject();
    if (!object)
        return nullptr;
    const JSONValue *properties = member(*object, "properties");
    return properties ? properties->asObject() : nullptr;
}

JSONValue sceneReference(const QString &uid)
{
    return JSONValue(JSONValue::Object{{QStringLiteral("uid"), uid}});
}

JSONValue::Object insertSceneArguments(const QString &storyboardID, const std::optional<StoryboardScene> &after,
    const QString &imagePrompt, const QString &videoPrompt, qint64 duration, const QStringList &characterIDs,
    const std::vector<StoryboardDialogueLine> &dialogue, const std::optional<QString> &sceneType,
    const JSONValue::Object *properties)
{
    // Without a scene to follow, the new one goes to the front, written as the text "start"
    // instead of a reference.
    JSONValue::Object arguments{
        {QStringLiteral("storyboard_id"), storyboardID},
        {QStringLiteral("after"), after ? sceneReference(after->uid) : JSONValue(QStringLiteral("start"))},
        {QStringLiteral("image_prompt"), imagePrompt},
        {QStringLiteral("video_prompt"), videoPrompt},
        {QStringLiteral("duration"), duration},
    };
    // Compares with the exact empty text, so a prompt of only spaces is still sent.
    erase_if(arguments, [](const auto &entry) { return entry.second == JSONValue(QString()); });
    // With null `properties` nothing counts as offered, and the optional fields below are all left
    // out.
    const auto offered = [properties](const char *key) { return properties && member(*properties, key); };
    if (!characterIDs.isEmpty() && offered("characters")) {
        JSONValue::Array characters;
        for (const QString &id : characterIDs)
            characters.push_back(sceneReference(id));
        arguments.emplace(QStringLiteral("characters"), JSONValue(std::move(characters)));
    }
    // Filtered before the emptiness test, so a dialogue of only blank lines adds no "dialogue"
    // key. The lines kept are sent untrimmed.
    std::vector<StoryboardDialogueLine> spoken;
    std::copy_if(dialogue.begin(), dialogue.end(), std::back_inserter(spoken),
        [](const StoryboardDialogueLine &line) { return !line.text.trimmed().isEmpty(); });
    if (!spoken.empty() && offered("dialogue"))
        arguments.emplace(QStringLiteral("dialogue"), dialogueValue(spoken));
    if (sceneType && offered("scene_type"))
        arguments.emplace(QStringLiteral("scene_type"), *sceneType);
    return arguments;
}

// Each field is compared with the baseline and only differences enter the patch, so an empty patch
// means nothing changed.
JSONValue::Object sceneEditPatch(const StoryboardScene &baseline, const QString &imagePrompt,
    const QString &videoPrompt, qint64 duration, const std::vector<StoryboardDialogueLine> &dialogue,
    const QString &videoReferenceMode, bool ownAudio)
{
    JSONValue::Object patch;
    if (imagePrompt != baseline.imagePrompt) {
        // Checked only once the text differs, so a partly loaded prompt does not block edits to
        // other fields. A changed one would be sent as the whole prompt although it was built on a
        // part.
        if (baseline.imagePromptPartial)
            throw MCPClientError::transport(0,
                QStringLiteral("The image prompt was only partially loaded. Reopen the scene before editing it."));
        patch.emplace(QStringLiteral("image_prompt"), imagePrompt);
    }
    if (videoPrompt != baseline.videoPrompt) {
        if (baseline.videoPromptPartial)
            throw MCPClientError::transport(0,
                QStringLiteral("The video prompt was only partially loaded. Reopen the scene before editing it."));
        patch.emplace(QStringLiteral("video_prompt"), videoPrompt);
    }
    if (duration != baseline.duration)
        patch.emplace(QStringLiteral("duration"), duration);
    // The order of lines counts. Any difference sends the whole list, blank lines included, and
    // removing every line sends an empty array.
    if (!sameDialogue(dialogue, baseline.dialogue))
        patch.emplace(QStringLiteral("dialogue"), dialogueValue(dialogue));
    // An empty mode means no choice was made and leaves the scene's mode alone.
    if (!videoReferenceMode.isEmpty() && videoReferenceMode != baseline.referenceMode)
        patch.emplace(QStringLiteral("video_ref_mode"), videoReferenceMode);
    if (ownAudio != baseline.ownAudio)
        patch.emplace(QStringLiteral("own_audio"), ownAudio);
    return patch;
}

// Comparing sets ignores order and repeats: Ann and Bo against Bo, Ann, Ann is no change. Two
// characters with the same name count as one.
bool sceneCastChanged(const std::vector<StoryboardCharacter> &cast, const QStringList &inFrame)
{
    QSet<QString> chosen;
    for (const StoryboardCharacter &character : cast)
        chosen.insert(character.name);
    return chosen != QSet<QString>(inFrame.begin(), inFrame.end());
}

// The anchor is the scene to land behind. In A, B, C, D, moving C earlier gives A, moving B
// earlier gives "start" because nothing stands before A, and moving B later gives C. The first
// scene cannot go earlier nor the last one later, and a scene not in the list gives none.
std::optional<JSONValue> oneStepMoveAnchor(const std::vector<StoryboardScene> &scenes, const StoryboardScene &scene,
    bool earlier)
{
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const auto &each) { return each.id == scene.id; });
    if (found == scenes.end())
        return std::nullopt;
    const auto index = std::distance(scenes.begin(), found);
    if (earlier) {
        if (index == 0)
            return std::nullopt;
        return index == 1 ? JSONValue(QStringLiteral("start")) : sceneReference(scenes[size_t(index - 2)].uid);
    }
    if (size_t(index + 1) >= scenes.size())
        return std::nullopt;
    return sceneReference(scenes[size_t(index + 1)].uid);
}

// Looks up the patch schema at properties, "patch", properties, then tests key by key; a single
// key that fails refuses the whole patch. Without a readable patch schema even an empty patch is
// refused.
bool sceneSettingsAllowed(const JSONValue &editToolSchema, const JSONValue::Object &cardFields,
    const JSONValue::Object &patch)
{
    const JSONValue::Object *properties = schemaProperties(editToolSchema);
    const JSONValue *patchSchema = properties ? member(*properties, "patch") : nullptr;
    const JSONValue::Object *allowed = patchSchema ? schemaProperties(*patchSchema) : nullptr;
    if (!allowed)
        return false;
    static const QStringList cardKeys{QStringLiteral("in_film"), QStringLiteral("image_provider"),
        QStringLiteral("video_provider"), QStringLiteral("video_resolution"), QStringLiteral("asmr"),
        QStringLiteral("background_music"), QStringLiteral("voice_hints")};
    // "in_film" and "voice_hints" are not in this list, so a patch with either needs the card to
    // show it.
    static const QStringList mayBeAbsent{QStringLiteral("image_provider"), QStringLiteral("video_provider"),
        QStringLiteral("video_resolution"), QStringLiteral("asmr"), QStringLiteral("background_music")};
    static const QStringList boolKeys{QStringLiteral("in_film"), QStringLiteral("asmr"),
        QStringLiteral("background_music"), QStringLiteral("voice_hints")};
    const auto inFilm = cardFields.find(QStringLiteral("in_film"));
    const bool inFilmIsBool = inFilm != cardFields.end() && inFilm->second.asBool().has_value();
    for (const auto &[key, value] : patch) {
        if (!allowed->count(key))
            return false;
        // Other keys need only the schema's consent.
        if (!cardKeys.contains(key))
            continue;
        const auto card = cardFields.find(key);
        if (card == cardFields.end()) {
            // A setting the card does not show yet is taken only on a card that knows whether it is in the film.
            if (mayBeAbsent.contains(key) && inFilmIsBool)
                continue;
            return false;
        }
        // This tests the type of the value the card holds now, not the new one in the patch. A
        // null "image_provider" fits, since the text settings may be unset, but a null "asmr" does
        // not.
        const bool fits = boolKeys.contains(key) ? card->second.asBool().has_value()
                                                 : card->second.asString().has_value() || card->second.isNull();
        if (!fits)
            return false;
    }
    return true;
}

// Keeps the order of the cuts; a cut from 1.5 to 3.25 becomes [1.5, 3.25], and no cuts give an
// empty array.
JSONValue cutsValue(const std::vector<StoryboardCut> &cuts)
{
    JSONValue::Array array;
    for (const StoryboardCut &cut : cuts)
        array.emplace_back(JSONValue::Array{JSONValue(cut.start), JSONValue(cut.end)});
    return JSONValue(std::move(array));
}

std::vector<JSONValue::Array> sceneEditBatches(const std::vector<std::pair<StoryboardScene, JSONValue::Object>> &edits)
{
    std::vector<JSONValue::Array> batches;
    for (size_t index = 0; index < edits.size(); ++index) {
        // A new batch opens at index 0, 50, 100 and so on, so back() below has a batch to add to
        // and none stays empty: 120 edits give 50, 50 and 20, and no edits give no batches.
        if (index % size_t(kSceneEditBatchSize) == 0)
            batches.emplace_back();
        const auto &[scene, patch] = edits[index];
        batches.back().emplace_back(JSONValue::Object{
            {QStringLiteral("scene"), sceneReference(scene.uid)}, {QStringLiteral("patch"), JSONValue(patch)}});
    }
    return batches;
}

} // namespace tessary
