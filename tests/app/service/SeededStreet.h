#pragma once

// The scene sheets of the seeded storyboard "Rainy Street", opened through `openStreet` (StoryboardFilmOnStandIn.h).
#include "Tessary/app/RootView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"

namespace tessary::test {

// The scene's detail sheet opened from the production view, once its details are read; none when it does not open.
[[nodiscard]] inline SceneDetailDialog *openSceneSheet(StoryboardProductionView &production, const StoryboardScene &scene)
{
    production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
    SheetDialog *dialog = production.sheets().sheet(ProductionSheet::scene);
    auto *sheet = dialog ? dialog->findChild<SceneDetailDialog *>() : nullptr;
    if (!sheet || !waitUntil([&] { return sheet->model().detailsLoaded(); }, std::chrono::seconds(30)))
        return nullptr;
    return sheet;
}

} // namespace tessary::test
