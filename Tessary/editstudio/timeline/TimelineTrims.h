#pragma once

#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include <QHash>

#include <functional>
#include <optional>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio::timeline {

// The arithmetic of trimming an item at one of its edges, apart from the canvas that shows the handles. Every change
// is computed from what the item was when the trim began, never from what the same trim already changed.

// An edge handle is this wide, inside the block's end.
inline constexpr double kTrimHandleWidth = 12;

// What an item was when its trim began: its timeline span and, for clips and sounds, its window in the source.
struct TrimOrigin {
    double start = 0;
    double length = 0;
    std::optional<double> source;
    std::optional<double> sourceEnd;
    // The length of the item's file where it is known.
    std::optional<double> sourceDuration;

    bool operator==(const TrimOrigin &) const = default;
};

using TrimChange = std::function<void(EditRecipe &)>;

// The origin of a trim of the item as the document holds it now; none for an item no trim serves (transitions, the
// music bed, the project) or an index that names nothing.
[[nodiscard]] std::optional<TrimOrigin> trimOrigin(const editlab::EditLabDocument &document, const TimelineItem &item);
// The change a trim of the `leading` (left) or trailing edge by `delta` seconds of timeline makes. None where no trim
// serves, and for the right edge of a main-track clip whose file's length is not known yet (a guess would cut it).
[[nodiscard]] std::optional<TrimChange> trimChange(const EditRecipe &recipe, const EditLabSelection &item, bool leading,
                                                   double delta, const TrimOrigin &origin);
// The preview of a trim: the item's span and in-point after `change`, and for a main-track clip how far the clips
// before (left edge) or after (right edge) it are drawn moved. None when the change names nothing.
[[nodiscard]] std::optional<editlab::EditStudioTrimLive::State>
trimPreview(const editlab::EditLabDocument &document, const EditLabSelection &item, bool leading,
            const TrimChange &change, double itemSourceStart);
// The source time of the picture a main-track clip's trimmed edge shows: the in-point, or the out-point less one
// frame of the output.
[[nodiscard]] std::optional<std::pair<QString, double>> trimEdgeFrame(const EditRecipe &trimmed, qsizetype index,
                                                                      bool leading,
                                                                      const QHash<QString, double> &sourceDurations);

} // namespace tessary::editstudio::timeline
