#pragma once

// The picture side of composition R1, which the export and preview benchmarks measure: three clips joined by 1 s
// dissolves, the first clip again as a muted half-size layer from 2 s to 8 s, and a picture title from 1 s to 8 s,
// at 1080p30.
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QStringList>

namespace tessary::bench {

inline EditRecipe r1Pictures(const QStringList &clips, const QString &title)
{
    EditRecipe recipe;
    for (const QString &file : clips) {
        EditRecipe::Segment segment;
        segment.file = file;
        segment.transition = EditRecipe::Transition{QStringLiteral("dissolve"), 1.0};
        recipe.segments.append(segment);
    }
    recipe.segments.last().transition.reset();
    EditRecipe::Layer layer;
    layer.file = clips.first();
    layer.at = 2;
    // A clip layer lasts as long as the part of the clip it plays: 6 s, as in the ffmpeg command beside it.
    layer.start = 0.0;
    layer.end = 6.0;
    layer.mute = true;
    layer.transform = EditRecipe::Transform{};
    layer.transform->scale = 0.5;
    recipe.layers = QList<EditRecipe::Layer>{layer};
    EditRecipe::Overlay overlay;
    overlay.image = title;
    overlay.start = 1;
    overlay.duration = 7;
    overlay.y = 0.8;
    recipe.overlays = QList<EditRecipe::Overlay>{overlay};
    recipe.output = EditRecipe::Output{qint64(1920), qint64(1080), qint64(30), {}};
    return recipe;
}

} // namespace tessary::bench
