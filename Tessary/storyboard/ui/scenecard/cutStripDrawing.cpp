/*
 * Paints a clip's timeline strip from plain values, keeping no state between calls. The time-based
 * painters map seconds to points with one scale, strip width over duration, so whatever they draw
 * for the same second lines up. drawStripOverlay layers the dimming, the edge handles, the split
 * marks and the cursor in that order; drawStripFrames and drawDroppedPieces are separate calls
 * that it does not make. Painter state changed along the way is saved and restored inside each
 * function.
 */
#include "Tessary/storyboard/ui/scenecard/cutStripDrawing.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessary {

namespace {

QColor white(qreal opacity)
{
    return withOpacity(QColor(Qt::white), opacity);
}

QColor black(qreal opacity)
{
    return withOpacity(QColor(Qt::black), opacity);
}

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

void drawDroppedPieces(QPainter &painter, const SceneCutEditor::Windows &windows, QSizeF size, double duration)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // lengths, before the division below.
    if (!(duration > 0))
        return;
    // Points per second: a strip 600 wide over 30 s gives 20, so a piece from 3 to 6 s covers x 60
    // to 120.
    const double scale = size.width() / duration;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const StoryboardCut &piece : SceneCutEditor::droppedPieces(windows, duration)) {
        const QRectF rect(piece.start * scale, 0, std::max(0.0, piece.end - piece.start) * scale, size.height());
        painter.fillRect(rect, black(0.7));
        // This inner save holds the clip for the hatching only. The outline drawn after the
        // restore is 2 wide and centred on the rectangle's edge, so under the clip its outer half
        // would be lost.
        painter.save();
        painter.setClipRect(rect);
        painter.setPen(QPen(white(0.25), 1));
        // Hatch lines start every 8 points and lean 22 to the right on their way down; near the
        // right edge the lower end is held at the edge, which makes the last lines steeper.
        for (double x0 = rect.left(); x0 <= rect.right(); x0 += 8)
            painter.drawLine(QPointF(x0, 0), QPointF(std::min(x0 + 22, rect.right()), size.height()));
        painter.restore();
        painter.setPen(QPen(StoryboardPalette::red(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
    painter.restore();
}

void drawCutStrip(QPainter &painter, const SceneCutEditor::Windows &windows, std::optional<CutEdgeRef> dragged,
    const std::optional<QString> &label, QSizeF size, double duration)
{
    if (!(duration > 0))
        return;
    const double scale = size.width() / duration;
    const double height = size.height();
    const QColor coral = namedColor(NamedColor::appCoral);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int index = 0; index < int(windows.size()); ++index) {
        for (const CutEdge edge : {CutEdge::start, CutEdge::end}) {
            const bool isDragged = dragged == CutEdgeRef{index, edge};
            const double width = isDragged ? 6 : 4;
            const double time = edge == CutEdge::start ? windows[size_t(index)].start : windows[size_t(index)].end;
            double x = time * scale;
            // Handles lie inside their window. At 20 points per second a window from 2 to 5 s has
            // its start bar at 40 to 44 and its end bar at 96 to 100, or 94 to 100 while dragged.
            if (edge == CutEdge::end)
                x -= width;
            fillRounded(painter, QRectF(x, 0, width, height), 1.5, coral);
            fillRounded(painter, QRectF(x + width / 2 - 0.75, height / 2 - 7, 1.5, 14), 0.75, white(0.9));
        }
    }
    // The dragged index is checked against the windows given now, so a reference to a window that
    // no longer exists draws no label.
    if (dragged && dragged->index >= 0 && dragged->index < int(windows.size()) && label) {
        const StoryboardCut &window = windows[size_t(dragged->index)];
        const double time = dragged->edge == CutEdge::start ? window.start : window.end;
        const QFont font = monospaceFont(10, QFont::DemiBold);
        const QRectF measured = QFontMetricsF(font).boundingRect(QRectF(0, 0, 200, 20), Qt::AlignCenter, *label);
        const double w = measured.width();
        const double h = measured.height();
        // Centres the label on the edge but keeps its plate, 5 wider on each side, within the
        // strip. A label 40 wide on a strip of 300 has its centre held between 25 and 275. On a
        // strip narrower than the plate the right limit wins.
        const double cx = std::min(size.width() - w / 2 - 5, std::max(time * scale, 5 + w / 2));
        const QRectF plate(cx - w / 2 - 5, 3, w + 10, h + 4);
        fillRounded(painter, plate, 4, black(0.78));
        painter.setFont(font);
        painter.setPen(white(1));
        painter.drawText(plate, Qt::AlignCenter, *label);
    }
    painter.restore();
}

void drawCutMarks(QPainter &painter, const SceneCutEditor::Windows &windows, QSizeF size, double duration)
{
    if (!(duration > 0))
        return;
    const double scale = size.width() / duration;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const double point : SceneCutEditor::splitPoints(windows)) {
        const double x = point * scale;
        painter.fillRect(QRectF(x - 0.75, 0, 1.5, size.height()), white(1));
        const QRectF plate(x - 8, 1, 16, 14);
        fillRounded(painter, plate, 4, black(0.8));
        const QRectF glyph = plate.adjusted(3, 2.5, -3, -2.5);
        // When no picture comes back for the symbol, the line and its plate still mark the split.
        if (const auto picture = symbolPicture(QStringLiteral("scissors"), white(0.95), 32))
            painter.drawImage(glyph, *picture);
    }
    painter.restore();
}

void drawStripFrames(QPainter &painter, const QList<QImage> &frames, QSizeF size)
{
    const int count = int(frames.size());
    if (count == 0)
        return;
    // The gaps of 1 point are taken off before dividing: 10 frames on a strip of 609 get (609 - 9)
    // / 10 = 60 each, and frame 3 starts at 3 * 61 = 183. The floor of 1 keeps the cell width
    // positive on a very narrow strip.
    const double cell = std::max(1.0, (size.width() - std::max(0, count - 1)) / std::max(1, count));
    for (int index = 0; index < count; ++index) {
        const QImage &frame = frames[index];
        // A frame not available leaves its cell empty, and the later frames keep their places.
        if (frame.isNull())
            continue;
        const QRectF target(index * (cell + 1), 0, cell, size.height());
        const QSizeF scaled = QSizeF(frame.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
        // The centred part of the frame that fills the cell, in the frame's own pixels. A 1920 by
        // 1080 frame in a cell of 60 by 40 scales to about 71.1 by 40, so the source starts at x
        // 150 and is 1620 wide at full height.
        const QRectF source((scaled.width() - target.width()) / 2 * frame.width() / scaled.width(),
            (scaled.height() - target.height()) / 2 * frame.height() / scaled.height(),
            target.width() * frame.width() / scaled.width(), target.height() * frame.height() / scaled.height());
        painter.drawImage(target, frame, source);
    }
}

void drawStripOverlay(QPainter &painter, const CutStripOverlay &overlay, QSizeF size)
{
    const double d = overlay.duration;
    // A zero scale avoids dividing by a missing duration; the parts below that use it also require
    // d > 0.
    const double scale = d > 0 ? size.width() / d : 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (overlay.selectedPiece && *overlay.selectedPiece >= 0 && *overlay.selectedPiece < int(overlay.windows.size())
        && d > 0) {
        for (int index = 0; index < int(overlay.windows.size()); ++index) {
            const StoryboardCut &window = overlay.windows[size_t(index)];
            if (index != *overlay.selectedPiece)
                painter.fillRect(QRectF(window.start * scale, 0, (window.end - window.start) * scale, size.height()),
                    black(0.45));
        }
        const StoryboardCut &picked = overlay.windows[size_t(*overlay.selectedPiece)];
        QPainterPath outline;
        // Inset by 1 on each side; the minimum width of 2 keeps a very short piece's outline
        // visible.
        outline.addRoundedRect(QRectF(picked.start * scale + 1, 1,
                                   std::max(2.0, (picked.end - picked.start) * scale - 2), size.height() - 2),
            3, 3);
        painter.strokePath(outline, QPen(white(1), 2.5));
    }
    painter.restore();
    drawCutStrip(painter, overlay.windows, overlay.dragging, overlay.label, size, d);
    drawCutMarks(painter, overlay.windows, size, d);
    // Painted last so that the cursor stays visible over handles and split marks.
    if (overlay.cursor && d > 0)
        painter.fillRect(QRectF(*overlay.cursor * scale - 1, 0, 2, size.height()),
            overlay.cursorColor.value_or(namedColor(NamedColor::appAccent)));
}

} // namespace tessary
