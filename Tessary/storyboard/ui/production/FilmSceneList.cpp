/*
 * Decides from plain values what surrounds the scene list, which scenes become rows and what a
 * scene card shows. The functions share no state and can be called in any order.
 */
#include "Tessary/storyboard/ui/production/FilmSceneList.h"

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"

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
    // Repeated uids count here though sceneListRows drops them: scenes A, B, A give two rows and a
    // count of 3.
    return qint64(scenes.size());
}

} // namespace tessary

namespace tessary {

bool sceneCardSideBySide(double productionWidth, bool showsInspector, bool windowNarrow)
{
    double allowance = 0;
    // In a narrow window of 908, 560 are left beside the inspector, so its 348 are taken off and
    // 478 remain: stacked. At 900 only 552 would be left, nothing is taken off, and 818 remain:
    // side by side. In a wide window with the inspector the switch comes at 960.
    if (showsInspector)
        allowance = !windowNarrow || productionWidth - 348 >= 560 ? 348 : 0;
    return productionWidth - allowance - 56 - 26 >= 530;
}

std::optional<QString> sceneCardFailureReason(const StoryboardScene &scene,
    const std::map<QString, QString> *snapshotReasons)
{
    const QString video = scene.videoStatus.toLower();
    const bool failed = video == u"failed" || video == u"error" || scene.imageStatus.toLower() == u"failed";
    if (!failed)
        return std::nullopt;
    if (snapshotReasons) {
        // An entry for the uid wins even when its text is empty; only a missing one leads on to
        // the card's own code.
        if (const auto found = snapshotReasons->find(scene.uid); found != snapshotReasons->end())
            return found->second;
    }
    const auto code = scene.cardFields.find(QStringLiteral("video_error"));
    if (code == scene.cardFields.end())
        return std::nullopt;
    return shootReadinessMessage(code->second.plainText());
}

bool scenePreviousHasSeam(const StoryboardScene *previous)
{
    if (!previous)
        return false;
    if (previous->hasVideo)
        return true;
    const auto found = previous->cardFields.find(QStringLiteral("last_frame_url"));
    if (found == previous->cardFields.end())
        return false;
    const JSONValue &value = found->second;
    if (const std::optional<QString> text = value.asString())
        return !text->isEmpty();
    // Only the kind of value matters here, so 0 and false count as a seam, while a JSON null does
    // not.
    return value.asNumber().has_value() || value.asBool().has_value();
}

} // namespace tessary
