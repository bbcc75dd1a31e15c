#include "Tessary/storyboard/ui/production/FilmSceneList.h"

#include "Tessary/directors/AccountDirector.h"

#include <QSet>

namespace tessary {

SceneListBlocks sceneListBlocks(const QString &stage, bool embedded)
{
    SceneListBlocks blocks;
    if (stage == QLatin1String("videos")) {
        blocks.directorPlan = true;
        blocks.narrationPanel = embedded;
        blocks.boardReferences = !embedded;
    }
    blocks.estimateBox = stage == QLatin1String("frames") && !embedded;
    return blocks;
}

double filmAspectRatio(const std::optional<QString> &snapshotRatio, const QString &projectRatio)
{
    return aspectRatioValue(snapshotRatio ? snapshotRatio : std::optional<QString>(projectRatio));
}

std::vector<StoryboardScene> sceneListRows(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> rows;
    QSet<QString> seen;
    for (const StoryboardScene &scene : scenes) {
        if (seen.contains(scene.uid))
            continue;
        seen.insert(scene.uid);
        rows.push_back(scene);
    }
    return rows;
}

qint64 sceneListCount(const std::vector<StoryboardScene> &scenes)
{
    return qint64(scenes.size());
}

} // namespace tessary
