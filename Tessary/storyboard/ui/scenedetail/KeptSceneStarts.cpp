/*
 * Binds a scene's questions about its held calls to the model's run, project and saved-work
 * objects. Each closure looks the held call up again when it is asked, by film, scene uid and
 * media kind, so its answers follow the current state. The objects are held through weak pointers,
 * and once one is gone the closures answer false or none, or do nothing.
 */
#include "Tessary/storyboard/ui/scenedetail/KeptSceneStarts.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>

namespace tessary {

KeptSceneStarts KeptSceneStarts::of(AppModel &model)
{
    const QPointer<GenerationRuns> runs(GenerationRuns::of(model));
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    // Read at the time of each question, so closures made once keep working after another film is
    // selected.
    const auto filmID = [projects] { return projects ? projects->selectedStoryboardID().value_or(QString()) : QString(); };
    KeptSceneStarts starts;
    starts.kept = [runs, filmID](const StoryboardScene &scene, StoryboardMediaType kind) {
        return runs && runs->heldSceneMedia(filmID(), scene.uid, kind).has_value();
    };
    const QPointer<AppModel> held(&model);
    starts.held = [runs, filmID, held](const StoryboardScene &scene, StoryboardMediaType kind) {
        const std::optional<ConfirmedCallReceipt> call = runs ? runs->heldSceneMedia(filmID(), scene.uid, kind) : std::nullopt;
        // Both the call and the model are needed, as the button to show is decided from the
        // model's saved work.
        return call && held ? heldCallButton(&held->savedWork(), *call) : HeldCallButton::none;
    };
    starts.putAway = [runs, filmID, held](const StoryboardScene &scene, StoryboardMediaType kind) {
        const std::optional<ConfirmedCallReceipt> call = runs ? runs->heldSceneMedia(filmID(), scene.uid, kind) : std::nullopt;
        // Refused by the disk, it stays held: the latest update says why.
        QString refusal;
        // Only a refusal that comes with a reason replaces the activity text.
        if (call && held && !putAwayPaidReceipt(&held->savedWork(), call->id, &refusal) && !refusal.isEmpty())
            held->setActivityText(refusal);
    };
    starts.lookInMyWork = [held](QWidget *from) {
        if (held)
            tessary::lookInMyWork(*held, from);
    };
    starts.checkAgain = [runs, filmID](const StoryboardScene &scene, StoryboardMediaType kind) {
        return runs && runs->checkHeldSceneMedia(filmID(), scene.uid, kind);
    };
    // Acts on the scene and kind alone, without first asking whether a call is held.
    starts.makeAnother = [runs, filmID](const StoryboardScene &scene, StoryboardMediaType kind) {
        if (runs)
            runs->makeAnotherSceneStart(filmID(), scene.uid, kind);
    };
    return starts;
}

} // namespace tessary
