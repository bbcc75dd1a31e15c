#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/ui/production/ProductionRules.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QString>

#include <optional>
#include <vector>

// How the production view lays a film out, without a screen: which of its three forms shows (embedded in a
// workspace's stage, the web-style editor, or the stage rail), what the centre holds, where the inspector goes and
// what it shows. Pure functions of what the model holds (`ProductionInputs`) and the view's side of it
// (`ProductionLayoutState`); any thread.
namespace tessary {

// The inspector's width, and the room the working area keeps for its content before a floating inspector is given
// room beside it.
inline constexpr qreal kInspectorWidth = 348;
inline constexpr qreal kInspectorMinimumContentWidth = 560;

// What the view itself adds to the decisions.
struct ProductionLayoutState {
    // The embedding workspace's stage; none for the stand-alone view.
    std::optional<QString> embeddedStage;
    QString activeStage;
    // The film's freshly written script waits for its review (its mark in the settings is set).
    bool scriptReviewPending = false;
    // The shell's inspector switch (the View menu's "Show or Hide Inspector").
    bool inspectorVisible = true;
    bool windowNarrow = false;
    qreal productionWidth = 0;
    ProductionState::Inspector inspector;

    bool operator==(const ProductionLayoutState &) const = default;
};

enum class ProductionLayout { embedded, web, rail };

// The film's script is still being written: the snapshot's status (any case) is "creating", "writing", "generating",
// "generating_scenes", "queued" or "pending". Without a snapshot: no.
[[nodiscard]] bool isWritingScript(const ProductionInputs &inputs);
// The review of the script shows: only stand-alone, while its mark is set.
[[nodiscard]] bool needsScriptReview(const ProductionLayoutState &view);
// The web-style editor shows: stand-alone, scenes loaded, the script written and reviewed, a project this program can
// show.
[[nodiscard]] bool showsWebLayout(const ProductionInputs &inputs, const ProductionLayoutState &view);
// The batch toolbar shows: a project this program can show, scenes loaded, the script written and reviewed.
[[nodiscard]] bool showsBatchToolbar(const ProductionInputs &inputs, const ProductionLayoutState &view);
[[nodiscard]] ProductionLayout productionLayout(const ProductionInputs &inputs, const ProductionLayoutState &view);

// The inspector shows: embedded, switched on, on one of the stages "script", "cast", "references", "frames", "videos"
// and "export".
[[nodiscard]] bool showsInspector(const ProductionInputs &inputs, const ProductionLayoutState &view);
enum class InspectorPlacement { none, column, floating };
// Where the inspector goes: a column beside the content in a wide window, over the content's trailing side in a
// narrow one.
[[nodiscard]] InspectorPlacement inspectorPlacement(const ProductionInputs &inputs, const ProductionLayoutState &view);
// The content's trailing inset: the inspector's width while it floats and at least 560 remain beside it, else 0.
[[nodiscard]] qreal inspectorInset(const ProductionInputs &inputs, const ProductionLayoutState &view);
// Whether the window leaves room for the content beside the inspector: a wide window, or at least 560 beside it in
// a narrow one. Without it the inspector can only lie over the content.
[[nodiscard]] bool inspectorHasRoom(const ProductionLayoutState &view);

// The floating production dock shows: only in the rail form, on "characters", "frames" and "videos", never over a
// project this program cannot show.
[[nodiscard]] bool showsFloatingDock(const ProductionInputs &inputs, const ProductionLayoutState &view);

// What the inspector shows.
struct InspectorContent {
    enum class Kind { character, slot, reference, scene, filmProgress };
    Kind kind = Kind::filmProgress;
    // The character, reference card or scene id, or the slot's identity (name, NUL, prompt); empty for the overview.
    QString id;

    bool operator==(const InspectorContent &) const = default;
};
// By stage: "cast" the inspected character; "references" the proposed slot when one is inspected, else the inspected
// card, else the first proposed slot; "frames" and "videos" the inspected scene. An id that is unset or names nothing
// any more inspects the first of its list; with the list empty (and on any other stage) the film's overview.
[[nodiscard]] InspectorContent inspectorContent(const ProductionInputs &inputs, const ProductionLayoutState &view,
    const StoryboardReferenceBoard &board);

// What the inspector names of its subject: a character's name over its appearance (else its description), a slot's
// name over its prompt, a card's title over its description, "Scene %lld" over the scene's prompt preview, and the
// overview "Film progress" over "%lld scenes · %lld drawn · %lld shot".
struct InspectorText {
    QString text;
    // Set: `text` is an interface text to look up, then filled with these numbers in order; none: shown as it is.
    std::optional<std::vector<qint64>> numbers;

    bool operator==(const InspectorText &) const = default;
};
struct InspectorSummary {
    InspectorText title;
    InspectorText detail;

    bool operator==(const InspectorSummary &) const = default;
};
[[nodiscard]] InspectorSummary inspectorSummary(const InspectorContent &content, const ProductionInputs &inputs,
    const StoryboardReferenceBoard &board);

// What the centre of the working area holds, top to bottom.
struct StageContent {
    enum class Main {
        // The notice of a project this program cannot show (any form, before anything else).
        unsupported,
        // Nothing: embedded, no scenes and a failed load (the banner says it).
        nothing,
        // Embedded: the step of the active stage.
        step,
        // Stand-alone: the script's progress, its failure or the load's failure.
        scriptState,
        // Stand-alone: the review of the freshly written script.
        scriptReview,
        // Stand-alone on the script stage: its scenes with their editor in place.
        scriptStep,
        // Stand-alone: the web-style editor.
        webLayout,
    };
    // The active step's summary bar (embedded, scenes loaded).
    bool summaryBar = false;
    // The failed load's message over the step (embedded).
    std::optional<QString> failedBanner;
    Main main = Main::webLayout;

    bool operator==(const StageContent &) const = default;
};
[[nodiscard]] StageContent stageContent(const ProductionInputs &inputs, const ProductionLayoutState &view);

// The batch the toolbar offers next: "images" while some film scene is undrawn, else "videos" while some clip is
// missing, else "export".
[[nodiscard]] QString nextBatchKind(const ProductionInputs &inputs);

} // namespace tessary
