#pragma once

// The picture side of composition R1, which the export and preview benchmarks measure: three clips joined by 1 s
// dissolves, the first clip again as a muted half-size layer from 2 s to 8 s, and a picture title from 1 s to 8 s,
// at 30 frames a second and `size` (1080p unless told).
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QSize>
#include <QStringList>

namespace tessary::bench {

inline EditRecipe r1Pictures(const QStringList &clips, const QString &title, QSize size = QSize(1920, 1080))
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
    recipe.output = EditRecipe::Output{qint64(size.width()), qint64(size.height()), qint64(30), {}};
    return recipe;
}

} // namespace tessary::bench
