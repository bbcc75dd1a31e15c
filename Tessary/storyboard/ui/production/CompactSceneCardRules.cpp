/*
 * Decisions about one scene's card, worked out from the scene, the step's name and the numbers
 * passed in. Nothing is kept between calls, so a changed scene or width means asking again.
 * keptSecondsText finds the clip's length first and then has keptSeconds measure the cuts against
 * it. continuationOffer and continuationTarget work as a pair: the first yields a scene's index,
 * the second takes such an index later and checks it anew against the list it is given.
 */
#include "Tessary/storyboard/ui/production/CompactSceneCardRules.h"

#include "Tessary/config/LocalizedText.h"

#include <algorithm>
#include <cmath>

namespace tessary {

SceneStatusHeader sceneStatusHeader(const StoryboardScene &scene, const QString &stage)
{
    const bool frames = stage == QLatin1String("frames");
    const QString status = (frames ? scene.imageStatus : scene.videoStatus).toLower();
    const bool has = frames ? scene.hasImage : scene.hasVideo;
    const SceneStatusTint done = has ? SceneStatusTint::mint : SceneStatusTint::secondary;
    if (status == u"queued")
        return {QStringLiteral("Queued"), done};
    if (status == u"processing" || status == u"generating" || status == u"running")
        return {QStringLiteral("Filming"), SceneStatusTint::salmon};
    if (status == u"failed" || status == u"error")
        return {QStringLiteral("Error"), SceneStatusTint::red};
    return {has ? QStringLiteral("Ready") : QStringLiteral("Pending"), done};
}

bool cardIsWide(double productionWidth, bool showsInspector, bool windowNarrow)
{
    // With the inspector beside the steps, 868 is the smallest wide production width, as 868 - 348
    // = 520.
    const double allowance = showsInspector && !windowNarrow ? kCardInspectorAllowance : 0;
    return productionWidth - allowance >= kCardWideWidth;
}

double keptSeconds(const std::vector<StoryboardCut> &cuts, double duration)
{
    if (cuts.empty())
        return duration;
    double kept = 0;
    for (const StoryboardCut &cut : cuts) {
        if (!std::isfinite(cut.start) || !std::isfinite(cut.end))
            continue;
        // For a 6-second clip, a cut from 5 to 8 adds 6 - 5 = 1. One from 7 to 8 gives 6 - 7 = -1,
        // which the outer max turns into 0 so that it can't reduce the sum.
        kept += std::max(0.0, std::min(cut.end, duration) - std::max(0.0, cut.start));
    }
    return kept;
}

std::optional<QString> keptSecondsText(const StoryboardScene &scene, const std::map<QString, double> &clipDurations,
    const QLocale &locale)
{
    if (!scene.videoURL)
        return std::nullopt;
    const auto length = clipDurations.find(scene.videoURL->toString());
    if (length == clipDurations.end() || !std::isfinite(length->second) || length->second <= 0)
        return std::nullopt;
    const double duration = length->second;
    // The text is looked up with its placeholders still in it, so the key is the same for every
    // clip; the numbers go in afterwards.
    return applicationText(QStringLiteral("In film: %1s of %2s"))
        .arg(locale.toString(keptSeconds(scene.cuts, duration), 'f', 1), locale.toString(duration, 'f', 1));
}

PosterContent posterContent(const QString &stage, const StoryboardScene &scene)
{
    if ((stage == QLatin1String("videos") || stage == QLatin1String("export")) && scene.videoURL)
        return {PosterContent::Kind::clipPoster, *scene.videoURL, {}};
    if (scene.imageURL)
        return {PosterContent::Kind::picture, *scene.imageURL, {}};
    return {PosterContent::Kind::placeholder, {},
        stage == QLatin1String("videos") ? QStringLiteral("play.rectangle") : QStringLiteral("viewfinder")};
}

OpenSceneRoute openSceneRoute(bool embedded)
{
    return embedded ? OpenSceneRoute::inspector : OpenSceneRoute::sheet;
}

std::optional<qsizetype> continuationOffer(const std::vector<StoryboardScene> &scenes, const QString &sceneID)
{
    const auto found = std::find_if(scenes.begin(), scenes.end(),
        [&sceneID](const StoryboardScene &scene) { return scene.id == sceneID; });
    // The order matters: std::next may only be taken, and its result read, once the tests before
    // it have ruled out the end.
    if (found == scenes.end() || std::next(found) == scenes.end() || !std::next(found)->hasVideo)
        return std::nullopt;
    return qsizetype(found - scenes.begin());
}

std::optional<StoryboardScene> continuationTarget(const std::vector<StoryboardScene> &scenes, qsizetype index)
{
    // The size is made signed before comparing. With three scenes, index 1 gives the last scene
    // and index 2 gives none.
    if (index < 0 || index + 1 >= qsizetype(scenes.size()))
        return std::nullopt;
    return scenes[std::size_t(index + 1)];
}

} // namespace tessary
