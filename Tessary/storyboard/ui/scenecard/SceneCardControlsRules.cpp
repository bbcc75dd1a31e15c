/*
 * Works out what the settings of a scene card show and whether they can be changed, from a scene
 * and its context alone, without widgets. sceneCardPills() puts the animation pill first and adds
 * those of the stage; each of these reads the scene's own value, gathers candidates and offers the
 * project's value as its first row. An empty current value stands for "as the project" throughout.
 * sceneCardCanEdit() decides on editing for these pills, the switches and the notes about
 * unavailable settings, so a change there reaches them all. The functions at the end answer
 * separate questions about cast, references, locks and sound.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCardControlsRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tessary {

namespace {

QString pillText(const char *english)
{
    return applicationText(QString::fromUtf8(english));
}

bool pillFramesStage(const QString &stage)
{
    return stage == QLatin1String(kSceneCardFramesStage);
}

bool pillVideosStage(const QString &stage)
{
    return stage == QLatin1String(kSceneCardVideosStage);
}

// Null means that the field is absent, which differs from a field holding JSON null;
// sceneCardCanEdit() relies on that. The pointer leads into the scene and must not outlive it.
const JSONValue *pillField(const StoryboardScene &scene, const QString &key)
{
    const auto found = scene.cardFields.find(key);
    return found == scene.cardFields.end() ? nullptr : &found->second;
}

// The format is translated before it is filled, so the text looked up still has its "%@".
QString pillFilled(const char *format, const QString &value)
{
    return mcp::fillFormat(pillText(format), {value});
}

} // namespace

// --- The settings pills

QString sceneCardFieldText(const StoryboardScene &scene, const QString &key)
{
    // An absent field and one without a text value both give an empty string, which the pills take
    // as no value of the scene's own.
    const JSONValue *value = pillField(scene, key);
    return value ? value->stringValue().value_or(QString()) : QString();
}

// A stage that is neither of the two gets no clip model. This orders the pills in the vector only;
// the card's widgets keep the order in which they were made.
QStringList sceneCardStageKeys(const QString &stage)
{
    if (pillFramesStage(stage))
        return {QStringLiteral("image_provider")};
    if (pillVideosStage(stage))
        return {QStringLiteral("video_provider"), QStringLiteral("video_resolution")};
    return {QStringLiteral("video_resolution"), QStringLiteral("image_provider")};
}

// The server's patch schema must list the key, and the scene's value must have the fitting type: a
// boolean for a switch, text or null for the others. A null image_provider can therefore be
// edited, a null in_film cannot.
bool sceneCardCanEdit(const StoryboardScene &scene, const SceneCardContext &context, const QString &key)
{
    if (context.patchSchema.empty() || !context.patchSchema.contains(key))
        return false;
    static const QStringList optional{QStringLiteral("image_provider"), QStringLiteral("video_provider"),
        QStringLiteral("video_resolution"), QStringLiteral("asmr"), QStringLiteral("background_music")};
    const JSONValue *value = pillField(scene, key);
    // A scene may leave out an optional field and still have it editable, provided it carries a
    // boolean in_film. Only the type counts: with video_provider absent, an in_film of false is
    // enough.
    if (!value) {
        if (!optional.contains(key))
            return false;
        const JSONValue *inFilm = pillField(scene, QStringLiteral("in_film"));
        return inFilm && inFilm->isBool();
    }
    static const QStringList switches{QStringLiteral("in_film"), QStringLiteral("asmr"),
        QStringLiteral("background_music"), QStringLiteral("voice_hints")};
    if (switches.contains(key))
        return value->isBool();
    return value->isString() || value->isNull();
}

// A key that is absent, is no object or has no "enum" array gives an empty list, and entries
// without a text value are passed over.
QStringList sceneSchemaChoices(const SceneCardContext &context, const QString &key)
{
    QStringList choices;
    const auto found = context.patchSchema.find(key);
    if (found == context.patchSchema.end() || !found->second.isObject())
        return choices;
    const JSONValue *values = found->second.find("enum");
    if (!values || !values->isArray())
        return choices;
    for (const JSONValue &value : *values->asArray()) {
        if (const std::optional<QString> text = value.stringValue())
            choices.append(*text);
    }
    return choices;
}

QString sceneReferenceModeLabel(const QString &mode)
{
    if (mode == QLatin1String("references"))
        return pillText("From references");
    if (mode == QLatin1String("first_frame"))
        return pillText("First frame");
    if (mode == QLatin1String("continuation"))
        return pillText("One continuous take");
    if (mode == QLatin1String("auto"))
        return pillText("Auto");
    if (mode == QLatin1String("last_frame"))
        return pillText("Last frame");
    // A mode this build does not know yet is read in words, never as its wire value.
    return readableSourceLabel(mode);
}

// Empty ids are dropped because the empty id belongs to the project's row. The current value is
// added after sorting, so it can be shown even when it is no longer offered: b, a, b with current
// c gives a, b, c, or b, a, c when the order is kept.
QStringList scenePillChoices(const QStringList &candidates, const QString &current, bool keepOrder)
{
    QStringList ids;
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && !ids.contains(candidate))
            ids.append(candidate);
    }
    // Compares as text, so "1080p" comes before "720p".
    if (!keepOrder)
        std::sort(ids.begin(), ids.end());
    if (!current.isEmpty() && !ids.contains(current))
        ids.append(current);
    return ids;
}

// The label map takes precedence over the engine list; an id known to neither is shown as it is.
QString sceneImageEngineLabel(const SceneCardContext &context, const QString &id)
{
    if (const auto found = context.imageEngineLabels.find(id); found != context.imageEngineLabels.end())
        return found->second;
    for (const SceneImageEngine &engine : context.sceneImageEngines) {
        if (engine.value == id)
            return engine.label;
    }
    return id;
}

ScenePill sceneAnimationPill(const StoryboardScene &scene, const SceneCardContext &context)
{
    ScenePill pill;
    pill.key = QStringLiteral("video_ref_mode");
    pill.title = pillText("Animation");
    // At position 0 there is no earlier scene to continue, so that mode is listed but cannot be
    // chosen.
    for (const QString &mode : sceneSchemaChoices(context, pill.key))
        pill.options.push_back({mode, sceneReferenceModeLabel(mode), mode == QLatin1String("continuation") && scene.position == 0});
    pill.current = scene.referenceMode;
    pill.shown = sceneReferenceModeLabel(scene.referenceMode);
    // The mode comes from scene.referenceMode and not from the card fields, so sceneCardCanEdit()
    // has no part here: the schema must have the key and list at least one mode.
    pill.disabled = !context.patchSchema.contains(pill.key) || pill.options.empty();
    return pill;
}

ScenePill sceneClipModelPill(const StoryboardScene &scene, const SceneCardContext &context)
{
    ScenePill pill;
    pill.key = QStringLiteral("video_provider");
    pill.title = pillText("Clip model");
    pill.tooltip = pillText("The engine this scene is shot with. A scene can override the film's engine.");
    pill.current = sceneCardFieldText(scene, pill.key);
    const std::vector<VideoEngineChoice> &engines = context.projectVideo.engines;
    const bool onSeedance25 = context.projectVideo.engine == QStringLiteral("seedance25");
    std::vector<VideoEngineChoice> choices;
    // seedance25 is not offered for a single scene, and a film already on it does not offer
    // seedance2 either. With seedance25, seedance2 and a third engine, such a film leaves only the
    // third.
    for (const VideoEngineChoice &engine : engines) {
        if (engine.value == QLatin1String("seedance25") || (onSeedance25 && engine.value == QLatin1String("seedance2")))
            continue;
        choices.push_back(engine);
    }
    const QString projectRow = context.projectVideo.engineLabel && !context.projectVideo.engineLabel->isEmpty()
        ? pillFilled("As project (%@)", *context.projectVideo.engineLabel)
        : pillText("As project");
    QString label = pill.current;
    // Names the current engine. The search runs over the full list and not the filtered one, so an
    // engine left out above still finds its label; an unknown one keeps its id.
    if (pill.current == QLatin1String("seedance2") && onSeedance25) {
        label = pillText("Seedance (2.5 from the film)");
    } else {
        const auto named = std::find_if(engines.begin(), engines.end(),
            [&](const VideoEngineChoice &engine) { return engine.value == pill.current; });
        if (named != engines.end())
            label = named->label;
    }
    pill.options.push_back({QString(), projectRow, false});
    bool listed = false;
    for (const VideoEngineChoice &engine : choices) {
        pill.options.push_back({engine.value, engine.label, false});
        listed = listed || engine.value == pill.current;
    }
    // The scene's own engine needs a row to be ticked even when it was filtered out or is unknown.
    // A scene on seedance2 in a seedance25 film comes back here, under the label made for that
    // case.
    if (!pill.current.isEmpty() && !listed)
        pill.options.push_back({pill.current, label, false});
    pill.shown = pill.current.isEmpty() ? projectRow : label;
    // With a value of its own the scene can still go back to the project's row, even if no engine
    // is offered. Without one, an empty list would leave only the row already chosen.
    pill.disabled = !sceneCardCanEdit(scene, context, pill.key) || (pill.current.isEmpty() && choices.empty());
    return pill;
}

ScenePill sceneSettingPill(const StoryboardScene &scene, const SceneCardContext &context, const QString &key)
{
    const bool frameModel = key == QLatin1String("image_provider");
    const bool resolution = key == QLatin1String("video_resolution");
    ScenePill pill;
    pill.key = key;
    pill.title = frameModel ? pillText("Frame model") : pillText("Resolution");
    pill.current = sceneCardFieldText(scene, key);
    QStringList candidates;
    bool keepOrder = false;
    const QStringList schema = sceneSchemaChoices(context, key);
    const QString ownEngine = sceneCardFieldText(scene, QStringLiteral("video_provider"));
    // The first source that applies is used alone; they are not merged. Scene image engines come
    // first and keep their order, then the schema's list, then the settings' list for a frame
    // model or the engine's for a resolution.
    if (frameModel && !context.sceneImageEngines.empty()) {
        for (const SceneImageEngine &engine : context.sceneImageEngines)
            candidates.append(engine.value);
        keepOrder = true;
    } else if (!schema.isEmpty()) {
        candidates = schema;
    } else if (!resolution) {
        if (const auto found = context.settingsEnums.find(key); found != context.settingsEnums.end())
            candidates = found->second;
    } else {
        // The scene's own engine decides before the film's. If the scene names one without known
        // resolutions, the list stays empty, since the film's resolutions belong to another
        // engine. Without an own engine the project's resolutions step in, and the pricing ones if
        // those are empty too.
        const QString engineID = !ownEngine.isEmpty() ? ownEngine : context.projectVideo.engine.value_or(QString());
        const auto engine = std::find_if(context.projectVideo.engines.begin(), context.projectVideo.engines.end(),
            [&](const VideoEngineChoice &each) { return each.value == engineID; });
        if (engine != context.projectVideo.engines.end() && !engine->resolutions.isEmpty())
            candidates = engine->resolutions;
        else if (!ownEngine.isEmpty())
            candidates = {};
        else
            candidates = !context.projectVideo.resolutions.isEmpty() ? context.projectVideo.resolutions
                                                                     : context.pricingResolutions;
    }
    const QString projectRow = frameModel && context.projectImageProviderLabel
        ? pillFilled("Project default (%@)", *context.projectImageProviderLabel)
        : pillText("Project default");
    pill.options.push_back({QString(), projectRow, false});
    for (const QString &id : scenePillChoices(candidates, pill.current, keepOrder))
        pill.options.push_back({id, frameModel ? sceneImageEngineLabel(context, id) : id, false});
    pill.shown = pill.current.isEmpty() ? projectRow : frameModel ? sceneImageEngineLabel(context, pill.current) : pill.current;
    // A resolution already set keeps the pill usable without candidates, so that it can be put
    // back to the default.
    pill.disabled = !sceneCardCanEdit(scene, context, key) || (pill.current.isEmpty() && candidates.isEmpty());
    return pill;
}

std::vector<ScenePill> sceneCardPills(const StoryboardScene &scene, const SceneCardContext &context)
{
    std::vector<ScenePill> pills{sceneAnimationPill(scene, context)};
    for (const QString &key : sceneCardStageKeys(context.stage)) {
        if (key == QLatin1String("video_provider"))
            pills.push_back(sceneClipModelPill(scene, context));
        else
            pills.push_back(sceneSettingPill(scene, context, key));
    }
    return pills;
}

// An absent field counts as in the film but cannot be switched; a present one that is not true,
// null included, counts as out.
SceneInFilm sceneInFilm(const StoryboardScene &scene, const SceneCardContext &context)
{
    const JSONValue *value = pillField(scene, QStringLiteral("in_film"));
    if (!value)
        return {true, false};
    return {value->asBool() == true, sceneCardCanEdit(scene, context, QStringLiteral("in_film"))};
}

// One locked field of the stage is enough. The animation mode is not among them, so its pill can
// be disabled without this note.
bool sceneSettingsUnavailable(const StoryboardScene &scene, const SceneCardContext &context)
{
    if (!sceneCardCanEdit(scene, context, QStringLiteral("in_film")))
        return true;
    const QStringList keys = sceneCardStageKeys(context.stage);
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) { return !sceneCardCanEdit(scene, context, key); });
}

// No value means absent or not a boolean, which a caller can tell from a plain false.
std::optional<bool> sceneKeyframeAsReference(const StoryboardScene &scene)
{
    const JSONValue *value = pillField(scene, QStringLiteral("keyframe_as_reference"));
    return value ? value->asBool() : std::nullopt;
}

} // namespace tessary

namespace tessary {

// A name in both lists is passive, and one in neither is acting, even if the scene does not have
// it.
QString sceneCastRole(const StoryboardScene &scene, const QString &name)
{
    if (scene.passive.contains(name))
        return QStringLiteral("passive");
    if (scene.speakers.contains(name))
        return QStringLiteral("speaking");
    return QStringLiteral("acting");
}

// Keeps the order of the context's characters and names a repeated one once.
QStringList sceneCastAddable(const StoryboardScene &scene, const SceneCardContext &context)
{
    QStringList names;
    for (const StoryboardCharacter &character : context.characters) {
        if (!scene.inFrame.contains(character.name) && !names.contains(character.name))
            names.append(character.name);
    }
    return names;
}

std::optional<qint64> sceneReferenceCount(const StoryboardScene &scene,
    const std::optional<std::vector<StoryboardReferenceCard>> &cached)
{
    // The scene's own count goes before the loaded references, even when it is 0. Numeric text is
    // accepted as well, and fractions are cut: 3.7 gives 3. The range check also keeps the
    // conversion to qint64 defined.
    if (const JSONValue *count = pillField(scene, QStringLiteral("refs_count"))) {
        std::optional<double> number;
        if (count->isNumber())
            number = count->asNumber();
        else if (count->isString())
            number = count->doubleValue();
        // Not finite or past what a count can be: the loaded references say it instead.
        if (number && std::isfinite(*number) && std::abs(*number) < 9.0e15)
            return qint64(std::trunc(*number));
    }
    // An empty loaded list gives 0; no value means that the count is not known.
    if (cached)
        return qint64(cached->size());
    return std::nullopt;
}

// Absent locks, or locks that are not an array, leave the prompt unlocked.
bool scenePromptLocked(const StoryboardScene &scene)
{
    const JSONValue *locks = pillField(scene, QStringLiteral("locks"));
    if (!locks || !locks->isArray())
        return false;
    const JSONValue::Array &values = *locks->asArray();
    return std::any_of(values.begin(), values.end(),
        [](const JSONValue &value) { return value.asString() == QStringLiteral("video_prompt"); });
}

// The two answers are independent: an absent asmr is off, yet may be editable as an optional
// field.
SceneSoundSwitch sceneSoundSwitch(const StoryboardScene &scene, const SceneCardContext &context, const QString &key)
{
    const JSONValue *value = pillField(scene, key);
    return {value && value->asBool() == true, sceneCardCanEdit(scene, context, key)};
}

// Both must hold, so a locked music switch alone is not enough when the scene has an in_film field
// of whatever type.
bool sceneSoundUnavailable(const StoryboardScene &scene, const SceneCardContext &context)
{
    return !sceneCardCanEdit(scene, context, QStringLiteral("background_music"))
        && !pillField(scene, QStringLiteral("in_film"));
}

// Gives, for example, "a1|false|true". The last two parts are fixed words, so two keys are equal
// only when all three inputs are.
QString sceneReferencesLoadKey(const QString &uid, bool batchLoading, bool missing)
{
    return uid + QLatin1Char('|') + (batchLoading ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|')
        + (missing ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace tessary
