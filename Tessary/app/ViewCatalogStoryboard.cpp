#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"

#include <QWidget>

// The places of the storyboard: its workspace and the film export sheet.
namespace tessary::viewcatalog {

// The Storyboard destination: the storyboard workspace; a finished film opens in the shell's asset viewer.
ViewSlot storyboardsScreen()
{
    return viewSlot(ViewKind::screen, "storyboards", "rectangle.stack.badge.play", "Storyboard", "Scene by scene, by hand",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            // A finished film opens in the shell's asset viewer.
            return new StoryboardWorkspaceView(context.model, context.actions.openAsset, parent);
        });
}

// The film export sheet over the film open as a storyboard (none open: the place says it cannot open). The sheet's
// controller stays while an export started from it runs on after the sheet closed.
ViewSlot filmExportSheet()
{
    return featureSheet("filmExport", "square.and.arrow.up", "Export Settings",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            const StoryboardProjects *projects = StoryboardProjects::of(model);
            const StoryboardProject *film = projects ? projects->storyboardWorkspaceProject() : nullptr;
            if (!film && projects)
                film = projects->selectedStoryboardProject();
            return film ? StoryboardExportSheet::make(model, *film, parent) : nullptr;
        });
}

} // namespace tessary::viewcatalog
