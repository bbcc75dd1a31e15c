#pragma once

#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/inspector/PagedInspectorTab.h"

#include <optional>

namespace tessary::editstudio {

// The animations a phase offers ("in", "out", "loop"), in the tab's order; any other phase offers the loops.
[[nodiscard]] const QList<editlab::EditLabEffects::Entry> &animationChoices(const QString &phase);
// The animation of a clip, layer or title in a phase ("in", "out", any other text the loop); none for other items.
[[nodiscard]] std::optional<EditRecipe::Animation> animationOf(const EditRecipe &recipe, const EditLabSelection &item,
                                                               const QString &phase);
// The length a newly chosen animation gets: the phase's own where it has one, else 0.5 s (1.2 s for a loop).
[[nodiscard]] double chosenAnimationDuration(const std::optional<EditRecipe::Animation> &current, const QString &phase);

// The Animation tab of a clip, layer or title: the phases In / Out / Loop (starting "in"), a tile per animation of
// the phase after "None", the apply-to-all button of the item's family and, while the phase has an animation, its
// length. A tile press is one step and plays the stretch of the film that shows the animation. Empty while the
// target names no item. Main thread.
class AnimationTab final : public PagedInspectorTab {
    Q_OBJECT

public:
    AnimationTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                 QWidget *parent = nullptr);

    // The phase shown: the tab's page.
    [[nodiscard]] const QString &phase() const { return page(); }
    void setPhase(const QString &phase) { setPage(phase); }

private:
    QWidget *phasePage(const QString &phase);
};

} // namespace tessary::editstudio
