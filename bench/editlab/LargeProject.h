#pragma once

// The large project the edit engine's benchmarks measure: 300 graded segments joined by dissolves and a caption
// every 0.2 s, as a project file.
#include "Tessary/editlab/recipe/EditRecipe.h"

namespace tessary::bench {

inline constexpr int kLargeProjectSegments = 300;
inline constexpr int kLargeProjectCaptions = 5000;

inline QByteArray largeProjectBytes(int captionCount = kLargeProjectCaptions)
{
    EditRecipe recipe;
    for (int i = 0; i < kLargeProjectSegments; ++i) {
        EditRecipe::Segment segment;
        segment.file = QStringLiteral("clips/shot-%1.mp4").arg(i);
        segment.start = 0.5;
        segment.end = 4.5;
        segment.transition = EditRecipe::Transition{QStringLiteral("dissolve"), 0.5};
        segment.look = EditRecipe::Look{.exposure = 0.1, .warmth = 0.2};
        recipe.segments.append(segment);
    }
    QList<EditRecipe::Overlay> captions;
    for (int i = 0; i < captionCount; ++i) {
        captions.append(EditRecipe::Overlay{.text = QStringLiteral("Caption number %1 of the film").arg(i),
                                            .start = i * 0.2, .duration = 0.2, .y = 0.85,
                                            .kind = QStringLiteral("caption")});
    }
    recipe.overlays = captions;
    return recipe.projectFileBytes();
}

} // namespace tessary::bench
