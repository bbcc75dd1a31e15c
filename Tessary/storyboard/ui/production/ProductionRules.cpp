/*
 * Works out for the production view which stage to open on, which generation sources to keep, when
 * to refresh, and the keys that tell one settings or pricing request from another. Each function
 * computes its result from its arguments and keeps nothing between calls, so equal inputs give
 * equal keys and decisions. `reconcileSources` yields the same kind of `Sources` value that
 * `pricingRequestKey` and `selectedImageSource` take, so a repaired choice also changes the
 * pricing key.
 */
#include "Tessary/storyboard/ui/production/ProductionRules.h"

#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

namespace {

// The key kept while it is still offered, else the first offered one's, else the empty text.
QString repaired(const QString &key, const std::vector<GenerationSourceOption> &offered)
{
    const bool kept = std::any_of(offered.begin(), offered.end(),
        [&](const GenerationSourceOption &option) { return option.identity() == key; });
    if (kept)
        return key;
    return offered.empty() ? QString() : offered.front().identity();
}

bool isDrawn(const StoryboardScene &scene)
{
    // A scene with a clip counts as drawn even without a still, and a flag is enough when the
    // matching address is not set.
    return scene.imageURL || scene.videoURL || scene.hasImage || scene.hasVideo;
}

} // namespace

bool stageHasPicture(const StoryboardCharacter &character)
{
    return character.portraitURL || character.imageURL || character.turnaroundURL || !character.angles.empty();
}

QString projectSettingsKey(const ProductionInputs &inputs)
{
    // Without an account scope the key starts with the slash: project "p1" gives "/p1/engines".
    return inputs.accountScope.value_or(QString()) + u'/' + inputs.projectID + QStringLiteral("/engines");
}

QString pricingRequestKey(const ProductionInputs &inputs, const QString &activeStage,
    const ProductionState::Sources &sources)
{
    const auto &snapshot = inputs.snapshot;
    QStringList scenes;
    scenes.reserve(static_cast<qsizetype>(inputs.scenes.size()));
    for (const StoryboardScene &scene : inputs.scenes) {
        // A scene "s1" of duration 5 with both statuses "ready" becomes "s1:5:ready:ready", so a
        // new duration or a changed status alone alters the key.
        scenes.append(scene.uid + u':' + QString::number(scene.duration) + u':' + scene.imageStatus + u':'
            + scene.videoStatus);
    }
    const QStringList parts{inputs.accountScope.value_or(QString()), inputs.projectID, activeStage,
        sources.imageSourceID, sources.videoSourceID, snapshot ? snapshot->engine : QString(),
        snapshot ? snapshot->imageProvider : QString(), snapshot ? snapshot->resolution : QString(),
        inputs.projectVideoEngine.value_or(QString()), inputs.projectVideoResolution.value_or(QString()),
        scenes.join(u'|')};
    return parts.join(u'/');
}

std::optional<StoryboardMediaType> pricingKind(const QString &activeStage)
{
    if (activeStage == u"frames")
        return StoryboardMediaType::image;
    if (activeStage == u"videos")
        return StoryboardMediaType::video;
    return std::nullopt;
}

ProductionState::Sources reconcileSources(const ProductionState::Sources &sources, const ProductionInputs &inputs)
{
    ProductionState::Sources result = sources;
    // The list is picked by whether the storyboard's is empty, not by where the key is found:
    // while the storyboard offers anything, a key known only to the providers is replaced.
    result.imageSourceID = repaired(sources.imageSourceID,
        inputs.storyboardImageSources.empty() ? inputs.providerImageSources : inputs.storyboardImageSources);
    result.videoSourceID = repaired(sources.videoSourceID, inputs.storyboardVideoSources);
    result.speechSourceID = repaired(sources.speechSourceID, inputs.providerSpeechSources);
    return result;
}

std::optional<GenerationSourceOption> selectedImageSource(const ProductionState::Sources &sources,
    const ProductionInputs &inputs)
{
    return sourceInEffect(sources.imageSourceID, inputs.providerImageSources);
}

QString initialStage(const ProductionInputs &inputs)
{
    // True for an empty cast, so a film without characters passes on to the next checks.
    if (!std::all_of(inputs.characters.begin(), inputs.characters.end(), stageHasPicture))
        return QStringLiteral("characters");
    if (!inputs.snapshot)
        return QStringLiteral("characters");
    const StoryboardProjectSnapshot &snapshot = *inputs.snapshot;
    if (snapshot.finalVideoURL)
        return QStringLiteral("voice");
    const std::vector<StoryboardScene> film = filmScenes(inputs.scenes);
    // Both counts must come from the same place, the film's scenes or the snapshot, or the
    // comparison below would mix two totals.
    const qint64 sceneTotal = film.empty() ? snapshot.sceneCount : static_cast<qint64>(film.size());
    const qint64 drawn = film.empty() ? snapshot.imageCount
                                      : static_cast<qint64>(std::count_if(film.begin(), film.end(), isDrawn));
    // With 5 scenes and 4 drawn, 4 < 5 opens "frames". The floor of 1 keeps a film without scenes
    // here too, as 0 < 1.
    if (drawn < std::max<qint64>(sceneTotal, 1))
        return QStringLiteral("frames");
    if (snapshot.videoCount < std::max<qint64>(snapshot.sceneCount, 1))
        return QStringLiteral("videos");
    return QStringLiteral("export");
}

bool refreshLoopReloads(bool activeWork, WindowActivity activity)
{
    return activeWork && activity != WindowActivity::inactive;
}

bool activationRefreshes(WindowActivity from, WindowActivity to, std::chrono::milliseconds elapsed, bool activeWork)
{
    if (from != WindowActivity::inactive || to == WindowActivity::inactive)
        return false;
    // After 25 s away the view refreshes with work in progress (limit 20 s) but not without it (60
    // s); exactly 20 s is not yet enough.
    const std::chrono::milliseconds limit = activeWork ? kProductionRefreshInterval : kProductionIdleRefreshInterval;
    return elapsed > limit;
}

} // namespace tessary
