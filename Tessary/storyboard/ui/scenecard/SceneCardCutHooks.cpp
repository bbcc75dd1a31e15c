/*
 * Connects the two cut views to the model's storage and to the program's strips. Both draw strips
 * from the one shared cache, but they save by different routes. The inline strip passes its
 * starting windows with the new ones, so its save is compared with the current scene first, while
 * the trimmer hands over at most one window directly.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCardCutHooks.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"

#include <QPointer>

namespace tessary {

namespace {

QCoro::Task<std::optional<FilmstripCache::Strip>> programStrip(QUrl url, int count)
{
    co_return co_await FilmstripCache::shared().strip(std::move(url), count);
}

QCoro::Task<bool> saveTrim(QPointer<AppModel> model, StoryboardScene scene, std::optional<StoryboardCut> cut)
{
    StoryboardEditing *editing = model ? StoryboardEditing::of(*model) : nullptr;
    if (!editing)
        co_return false;
    // No cut becomes an empty list that is still sent on; it does not skip the save.
    std::vector<StoryboardCut> cuts;
    if (cut)
        cuts.push_back(*cut);
    co_return co_await editing->saveSceneCuts(std::move(scene), std::move(cuts));
}

} // namespace

SceneInlineCuts::Hooks sceneInlineCutsHooks(AppModel &model, const StoryboardScene &scene, const QString &storyboardID)
{
    SceneInlineCuts::Hooks hooks;
    hooks.loadStrip = programStrip;
    hooks.save = sceneCardModelActions(model, scene, storyboardID).saveCuts;
    return hooks;
}

SceneEdgeTrimmer::Hooks sceneEdgeTrimmerHooks(AppModel &model, const StoryboardScene &scene)
{
    SceneEdgeTrimmer::Hooks hooks;
    hooks.loadStrip = programStrip;
    hooks.save = [held = QPointer<AppModel>(&model), scene](std::optional<StoryboardCut> cut) {
        return saveTrim(held, scene, cut);
    };
    return hooks;
}

} // namespace tessary
