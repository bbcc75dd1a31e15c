/*
 * Holds the shared answers about the open film: how many frames are drawn, what is still to shoot,
 * which source applies and where the finished film is. The functions take scenes and snapshot as
 * arguments and keep nothing between calls.
 */
#include "Tessary/storyboard/ui/production/FilmSelection.h"

#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"

#include <QUuid>

#include <algorithm>

namespace tessary {

qint64 drawnFrameCount(const std::vector<StoryboardScene> &scenes,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    const FilmSceneCounts counts = filmSceneCounts(scenes);
    // The test is on film scenes, not drawn ones: with 4 film scenes and none drawn the answer is
    // 0, whatever the snapshot says. The snapshot's own count is held at 0 or above.
    if (counts.inFilm > 0)
        return counts.drawn;
    return snapshot ? std::max<qint64>(snapshot->imageCount, 0) : 0;
}

std::optional<QUrl> finalVideoURL(const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    // Empty in two cases, which callers can't tell apart: no snapshot, or a snapshot without an
    // address.
    return snapshot ? snapshot->finalVideoURL : std::nullopt;
}

std::vector<StoryboardScene> unshotFilmScenes(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> unshot;
    for (const StoryboardScene &scene : scenes) {
        if (sceneInFilm(scene) && !scene.hasVideo)
            unshot.push_back(scene);
    }
    return unshot;
}

std::optional<GenerationSourceOption> sourceInEffect(const QString &storedKey,
    const std::vector<GenerationSourceOption> &options)
{
    // The same rule as the sheets' source pickers.
    return currentSource(options, storedKey);
}

GeneratedAsset finalFilmAsset(const QUrl &film, const QString &title, const std::optional<QUrl> &poster,
    const QDateTime &now)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = now;
    asset.kind = MediaKind::video;
    asset.title = title;
    asset.sourceURL = film;
    asset.thumbnailURL = poster;
    asset.providerName = QString::fromUtf8(kFinalFilmProviderName);
    asset.prompt = title;
    return asset;
}

} // namespace tessary
