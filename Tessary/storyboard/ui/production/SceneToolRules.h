#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/SceneStartPrices.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What a scene card offers below its poster, without a screen: the step's action row, the clip tool grid, the
// situational actions, the "Scene operations" menu, where Watch takes a scene, and the guard of the scene open in
// place on the Frames and Video steps. Pure; any thread. Titles and tooltips are English keys.
namespace tessary {

// What the rules read of the model and the view for one scene.
struct SceneToolInputs {
    bool hasFrameSource = false;
    bool hasVideoSource = false;
    // A generation is being prepared, quoted or run (the model's one at a time).
    bool generationBusy = false;
    // This scene's frame, or clip, is under way.
    bool frameBusy = false;
    bool clipBusy = false;
    // This scene's frame, or clip, has a held paid call (its answer lost): its button reads Check again, or Look in
    // My work where that call is never sent again (the rule of kept calls).
    bool frameHeld = false;
    bool clipHeld = false;
    bool frameLooksInMyWork = false;
    bool clipLooksInMyWork = false;
    // What is said of the held call in words (lost, answered without naming its work, never sent again); none while
    // nothing is held.
    std::optional<QString> heldLine;
    // The server's prices of this scene's frame and clip with the chosen sources; none unpriced.
    std::optional<double> framePrice;
    std::optional<double> clipPrice;
    // The snapshot's failure reason for the scene, if any.
    std::optional<QString> failureReason;
    // The shoot tool takes "force" and "edit".
    bool acceptsForce = false;
    bool acceptsEdit = false;
    // The server's insert and delete tools.
    bool canInsert = false;
    bool canDelete = false;
    bool operator==(const SceneToolInputs &) const = default;
};

// One button of a row or grid.
struct SceneToolButton {
    enum class Id {
        reviewScene, clip, inputs, reviewMedia, frame, prompt, storyboard,
        editClipUnavailable, watch, preparation, stop,
        stopFrame, shootAnyway, editClip,
    };
    Id id = Id::prompt;
    QString title;
    QString symbol;
    bool primary = false;
    bool enabled = true;
    // The label carries the storyboard price suffix (with `credits`, or the calculating or unavailable mark).
    bool showsPrice = false;
    std::optional<double> credits;
    QString toolTip;
    bool operator==(const SceneToolButton &) const = default;
};

// The step's row: "characters" Review scene; "videos" the clip button and Inputs; "export" Review media; every
// other step the frame button and Prompt, and on "frames" the paid scene storyboard (its own button).
[[nodiscard]] std::vector<SceneToolButton> sceneActionRow(const QString &stage, const StoryboardScene &scene,
    const SceneToolInputs &inputs);

// The medium whose price the step's row shows: the clip on "videos", nothing on "characters" and "export", the frame
// on every other step.
[[nodiscard]] std::optional<StoryboardMediaType> actionRowPricedMedium(const QString &stage);

// The price a scene card's frame or clip reads: the start tool's own price of the scene when it is known, else the
// film's list price.
[[nodiscard]] std::optional<double> sceneCardPrice(const SceneStartPrice &start, std::optional<double> listed);

// What the inspected scene's frame or clip button reads: the start tool's own price; "calculating…" while it is
// asked; "price unavailable" once the question failed; when nothing was asked, the card's price with the film's
// pricing progress.
struct InspectedScenePrice {
    std::optional<double> credits;
    PricingProgress pricing;
    bool operator==(const InspectedScenePrice &) const = default;
};
[[nodiscard]] InspectedScenePrice inspectedScenePrice(const SceneStartPrice &start, std::optional<double> listed,
    const PricingProgress &film);

// The clip tool grid's buttons in order: Prompt, the always disabled "Edit clip · price unavailable", Watch (unless
// the scene has neither clip nor frame), Preparation, Animate or Redo clip (priced, primary), and Stop generation
// (only while the clip is queued, preparing, processing or running).
[[nodiscard]] std::vector<SceneToolButton> clipToolGrid(const StoryboardScene &scene, const SceneToolInputs &inputs);

// The situational actions, each only when it can help: Stop the frame while it is drawn; the failure line (the
// snapshot's reason, only when the frame's or clip's status is exactly "failed"; else what is said of a held call); Shoot anyway… (the shoot tool
// takes "force", and the clip failed or the snapshot gives a reason); Edit clip… (the shoot tool takes "edit" and
// the scene has a clip); the clip tools of a clip with an address.
struct SituationalActions {
    std::vector<SceneToolButton> buttons;
    std::optional<QString> failureLine;
    bool clipTools = false;
    bool operator==(const SituationalActions &) const = default;
};
[[nodiscard]] SituationalActions situationalActions(const StoryboardScene &scene, const SceneToolInputs &inputs);

// The "Scene operations" menu's entries in order; a null id marks a divider.
struct SceneOperation {
    enum class Id { divider, uploadFrame, uploadClip, referenceFromClip, referenceFromFrame, pinFrame, report,
        insertBefore, insertAfter, deleteScene };
    Id id = Id::divider;
    QString title;
    bool enabled = true;
    bool destructive = false;
    bool operator==(const SceneOperation &) const = default;
};
[[nodiscard]] std::vector<SceneOperation> sceneOperationsMenu(const StoryboardScene &scene, const SceneToolInputs &inputs);

// "Insert scene before": the new scene goes after the one before this scene (the first scene, or one not in the list,
// puts it first).
[[nodiscard]] SceneInsertion insertionBefore(const std::vector<StoryboardScene> &scenes, const QString &sceneID);

// Where Watch takes a scene: on "videos" and "export" a clip with saved cuts plays its cuts, one without them is shown
// as a video; elsewhere the frame is shown as a picture, else the clip as a video (with its motion prompt); with
// neither, the scene sheet.
struct WatchRoute {
    enum class Kind { cutPlayer, asset, sceneSheet };
    Kind kind = Kind::sceneSheet;
    std::optional<GeneratedAsset> asset;
};
[[nodiscard]] WatchRoute watchRoute(const QString &stage, const StoryboardScene &scene,
    const QDateTime &now = QDateTime::currentDateTimeUtc());
// The frame as a picture asset; none without a frame.
[[nodiscard]] std::optional<GeneratedAsset> framePictureAsset(const StoryboardScene &scene,
    const QDateTime &now = QDateTime::currentDateTimeUtc());

// --- The scene open in place on the Frames and Video steps (its unsaved edits ask before they go)

// A request to open `target` (none closes): nothing when it is already open; at once without unsaved edits;
// otherwise a fresh pending switch that waits for the person.
[[nodiscard]] ProductionState::Guards requestVideoScene(ProductionState::Guards guards,
    const std::optional<QString> &target);
// "Discard changes": the pending switch's target opens and its edits are gone. The scene the list is asked to
// scroll to: that target; none when the switch closes the scene or nothing was pending.
struct DiscardedVideoEdits {
    ProductionState::Guards guards;
    std::optional<QString> scrollRequest;
};
[[nodiscard]] DiscardedVideoEdits discardVideoEdits(ProductionState::Guards guards);
// "Keep editing" or any dismissal: the switch goes, the open scene and its edits stay.
[[nodiscard]] ProductionState::Guards keepVideoEdits(ProductionState::Guards guards);
// The editor closed itself: no question.
[[nodiscard]] ProductionState::Guards closeVideoScene(ProductionState::Guards guards);

} // namespace tessary
