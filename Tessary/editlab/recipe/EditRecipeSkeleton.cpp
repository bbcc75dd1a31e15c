#include "Tessary/editlab/recipe/EditRecipe.h"

namespace tessary {

namespace {

// Only `fit` decides the timeline (it changes nothing of a clip's span), but it is kept so the plan-swap rule stays
// narrow: the rest of a transform is drawn per frame.
std::optional<EditRecipe::Transform> fitOnly(const std::optional<EditRecipe::Transform> &transform)
{
    if (!transform || !transform->fit)
        return std::nullopt;
    EditRecipe::Transform kept;
    kept.fit = transform->fit;
    return kept;
}

std::optional<EditRecipe::Transition> timelineTransition(const std::optional<EditRecipe::Transition> &transition)
{
    if (!transition || !transition->duration)
        return transition;
    // A duration alone does not fix the overlap: "none" joins the clips without one.
    EditRecipe::Transition kept = *transition;
    kept.kind = transition->kind == QStringLiteral("none") ? QStringLiteral("none") : QStringLiteral("other");
    return kept;
}

} // namespace

EditRecipe EditRecipe::timelineSkeleton() const
{
    EditRecipe skeleton = *this;
    skeleton.overlays.reset();
    skeleton.effects.reset();
    skeleton.look.reset();
    skeleton.background.reset();
    for (Segment &segment : skeleton.segments) {
        segment.look.reset();
        segment.transform = fitOnly(segment.transform);
        segment.animIn.reset();
        segment.animOut.reset();
        segment.animLoop.reset();
        segment.transition = timelineTransition(segment.transition);
    }
    if (skeleton.layers) {
        for (Layer &layer : *skeleton.layers) {
            layer.look.reset();
            layer.animIn.reset();
            layer.animOut.reset();
            layer.animLoop.reset();
            layer.transform = fitOnly(layer.transform);
        }
    }
    if (skeleton.adjustments) {
        for (Adjustment &adjustment : *skeleton.adjustments) {
            adjustment.name.reset();
            adjustment.at = 0;
            adjustment.duration = 0;
            adjustment.look = Look();
        }
    }
    QMap<QString, TrackState> tracks = skeleton.tracks.value_or(QMap<QString, TrackState>());
    for (TrackState &state : tracks) {
        state.locked.reset();
        state.hidden.reset();
    }
    skeleton.tracks = tracks;
    return skeleton;
}

} // namespace tessary
