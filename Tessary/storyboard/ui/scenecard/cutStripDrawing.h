#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneCutEditor.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace tessary {

// The drawing of a cut strip over a clip of `duration` seconds on a strip of `size`, shared by the inline cut strip
// and the trim sheet's clip cutter. Each draws nothing without a length.

// The frames side by side, 1 point apart, each scaled to fill its cell of the strip's height and clipped.
void drawStripFrames(QPainter &painter, const QList<QImage> &frames, QSizeF size);
// The dropped pieces: darkened, hatched and outlined in red.
void drawDroppedPieces(QPainter &painter, const SceneCutEditor::Windows &windows, QSizeF size, double duration);
// The coral edge handles of every window (the dragged one wider) and, while an edge is dragged, its time label.
void drawCutStrip(QPainter &painter, const SceneCutEditor::Windows &windows, std::optional<CutEdgeRef> dragged,
    const std::optional<QString> &label, QSizeF size, double duration);
// A white line and a scissors plate at every split point.
void drawCutMarks(QPainter &painter, const SceneCutEditor::Windows &windows, QSizeF size, double duration);

// What the inline strip draws over its frames, in order: the picked piece (others dimmed), the edges with the
// dragged edge's label, the split marks and the cursor.
struct CutStripOverlay {
    SceneCutEditor::Windows windows;
    double duration = 0;
    std::optional<int> selectedPiece;
    std::optional<CutEdgeRef> dragging;
    std::optional<QString> label;
    std::optional<double> cursor;
    // None: the program's accent.
    std::optional<QColor> cursorColor;
};
void drawStripOverlay(QPainter &painter, const CutStripOverlay &overlay, QSizeF size);

} // namespace tessary
