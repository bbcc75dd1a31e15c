/*
 * Draws the timeline into the scroll area's viewport and answers which item or cut lies under a
 * point. Signals from the document and the content recompute the scroll ranges and schedule a
 * repaint; paintEvent then reads lanes, items and selection anew and places them at seconds times
 * m_pps minus the scroll offset. While a trim runs, shown() and liveShift() lay its live state
 * over the stored items, in painting and in itemAt alike, so a hit matches what is on screen.
 * Canvas coordinates are viewport coordinates plus the scroll offset, except that the ruler band
 * keeps its y. Block and badge pictures are cached between paints.
 */
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/timeline/EditStudioTimelineParts.h"
#include "Tessary/editstudio/timeline/ItemPainter.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <array>
#include <cmath>

namespace tessary::editstudio {

using namespace timelineparts;

namespace {

// The widest block, in points, that goes through the picture cache; a wider one is painted
// directly, so image memory stays bounded as the zoom grows. At 14 points per second an item of 73
// s (1022 points) is still cached, at 300 one of 3.4 s (1020 points).
constexpr double kCachedBlockWidth = 1024;

// Text and the playhead over the coloured blocks: white in either appearance.
QColor onBlock(qreal opacity = 1)
{
    QColor color = namedColor(NamedColor::studioText1, ColorScheme::dark);
    // Replaces the alpha the named colour carries instead of multiplying it.
    color.setAlphaF(opacity);
    return color;
}

// A flat top, straight sides down to 60 % of the height, then a taper to a point at the bottom
// centre. For the playhead's 11 by 12 rect the sides end 7.2 down, and the tip falls half a point
// right of the rect's middle pixel edge, on the 1.2 wide line.
QPainterPath knobPath(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.top() + 0.6 * r.height());
    path.lineTo(r.center().x(), r.bottom());
    path.lineTo(r.left(), r.top() + 0.6 * r.height());
    path.closeSubpath();
    return path;
}

} // namespace

// ---- The canvas ----

TimelineCanvas::TimelineCanvas(EditLabDocument &document, TimelineContent &content, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_document(&document)
    , m_content(content)
{
    setObjectName(QStringLiteral("studio.timeline.canvas"));
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    // Move events must arrive with no button down too, or the item under an idle pointer could not
    // be followed.
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::ClickFocus);
    // The ranges come first because a changed recipe or lane list can change the content's size;
    // update() merely schedules, so several signals in a row end in one paint.
    const auto repaint = [this] {
        updateScrollRanges();
        viewport()->update();
    };
    connect(&content, &TimelineContent::changed, this, repaint);
    for (const auto signal : {&EditLabDocument::previewChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::mediaFactsChanged, &EditLabDocument::recipeChanged})
        connect(&document, signal, this, repaint);
    // A trim's live steps repaint without recomputing the scroll ranges; those wait for one of the
    // signals above.
    connect(&document.trimLive(), &editlab::EditStudioTrimLive::stateChanged, viewport(),
            qOverload<>(&QWidget::update));
    // Scrolling repaints the whole viewport: the ruler stays fixed vertically while the lanes move
    // beneath it, so the picture can't simply be shifted.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    updateScrollRanges();
}

// Takes any value and keeps the clamped one. The scroll offset stays in points, not seconds, so
// the time at the left edge changes: an offset of 1400 is 100 s at 14 points per second but 50 s
// at 28. A caller who wants a time held in place must scroll after this call.
void TimelineCanvas::setPps(double pps)
{
    m_pps = rules::clampedPps(pps);
    updateScrollRanges();
    viewport()->update();
}

// The content's width in points, 0 once the document is gone. The rule works in seconds, hence the
// multiplication at the end.
double TimelineCanvas::contentWidth() const
{
    if (!m_document)
        return 0;
    // The pane handed to the rule includes the header column beside the canvas, not just the
    // viewport.
    const double pane = viewport()->width() + rules::kHeaderWidth;
    return rules::contentSeconds(m_document->totalDuration(), m_document->contentEnd(), pane, m_pps) * m_pps;
}

double TimelineCanvas::contentHeight() const
{
    return rules::canvasHeight(m_content.lanes());
}

// Must run after anything that changes the content, the zoom or the viewport's size. Each maximum
// is the content minus the viewport, rounded up so the last fraction of a point can be reached,
// and never below 0: content 2000.3 wide in a viewport of 800 gives 1201. Qt pulls a scroll value
// beyond the new maximum back into range.
void TimelineCanvas::updateScrollRanges()
{
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentWidth())) - viewport()->width()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
}

void TimelineCanvas::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

// Viewport to canvas coordinates. The ruler scrolls sideways but not down, so a point on it keeps
// its y. As the vertical offset is never negative, a point below the ruler can't map into the
// ruler's band, and y alone still tells the two apart.
QPointF TimelineCanvas::toCanvas(const QPointF &point) const
{
    const double y = point.y() < rules::kRulerHeight ? point.y() : point.y() + verticalScrollBar()->value();
    return {point.x() + horizontalScrollBar()->value(), y};
}

// Can lie outside the viewport, on either side: 10 s at 14 points per second, scrolled by 40,
// gives 100; scrolled by 200 it gives -60.
double TimelineCanvas::viewX(double seconds) const
{
    return seconds * m_pps - horizontalScrollBar()->value();
}

// The top of the row, not of its blocks, which begin 2 points lower. For a row scrolled up it can
// lie behind the ruler or be negative.
double TimelineCanvas::viewLaneTop(qsizetype lane) const
{
    return rules::laneTop(m_content.lanes(), lane) - verticalScrollBar()->value();
}

// The seconds by which a main-track clip is displaced while another one is trimmed. With clip 2
// being trimmed, clips 0 and 1 move by shiftBefore and clips from 3 on by shiftAfter; clip 2
// itself gets 0, because shown() already carries its live start. Other lanes, and a trim without a
// clip index, get 0. The caller must have checked m_document.
double TimelineCanvas::liveShift(const TimelineLayout::Lane &lane, const TimelineItem &item) const
{
    const std::optional<editlab::EditStudioTrimLive::State> &state = m_document->trimLive().state();
    if (lane.kind != Kind::main || item.selection.kind() != EditLabSelection::Kind::segment || !state || !state->index)
        return 0;
    const qint64 k = *state->index;
    const qint64 i = item.selection.index();
    return i < k ? state->shiftBefore : i > k ? state->shiftAfter : 0;
}

// A copy of the item with the live start, length and source start if it is the one being trimmed,
// otherwise the item as stored. Label, badge and the rest stay as they were. The caller must have
// checked m_document.
TimelineItem TimelineCanvas::shown(const TimelineItem &item) const
{
    const std::optional<editlab::EditStudioTrimLive::State> &state = m_document->trimLive().state();
    if (!state || state->selection != item.selection)
        return item;
    TimelineItem live = item;
    live.start = state->start;
    live.length = state->length;
    live.sourceStart = state->sourceStart;
    return live;
}

// Repeats the geometry of paintLanes (the inset of 2, the least width of 2, the live trim), so a
// change to one must be made in the other. Locked and hidden lanes are hit like the rest; callers
// decide what that means.
std::optional<EditLabSelection> TimelineCanvas::itemAt(const QPointF &point) const
{
    if (!m_document || point.y() < rules::kRulerHeight)
        return std::nullopt;
    const QPointF at = toCanvas(point);
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const std::optional<qsizetype> lane = rules::laneAt(lanes, at.y());
    if (!lane)
        return std::nullopt;
    const double top = rules::laneTop(lanes, *lane) + 2;
    // The gap between the blocks of two rows belongs to no item, though laneAt may still name a
    // lane there.
    if (at.y() < top || at.y() >= top + rules::laneContentHeight(lanes[*lane].kind))
        return std::nullopt;
    const QList<TimelineItem> items = m_content.items(*lane);
    // The last drawn is on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TimelineItem item = shown(*it);
        const double x = (item.start + liveShift(lanes[*lane], item)) * m_pps;
        // Very short items keep a width of 2 points so they can be seen and hit: 0.05 s at 14
        // points per second would be just 0.7.
        if (at.x() >= x && at.x() <= x + std::max(item.length * m_pps, 2.0))
            return item.selection;
    }
    return std::nullopt;
}

// The index of the cut whose badge holds the point, where cut i lies between clips i and i + 1.
// Three clips have cuts 0 and 1; with one clip or none the loop doesn't run. Where badges overlap,
// the earlier cut wins.
std::optional<qsizetype> TimelineCanvas::transitionAt(const QPointF &point) const
{
    if (!m_document || point.y() < rules::kRulerHeight)
        return std::nullopt;
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const auto main = std::find_if(lanes.begin(), lanes.end(), [](const auto &lane) { return lane.kind == Kind::main; });
    if (main == lanes.end())
        return std::nullopt;
    const QPointF at = toCanvas(point);
    // The row's inset of 2 plus the badge's drop of 23, the same place at which paintLanes draws
    // it.
    const double top = rules::mainLaneTop(lanes) + 2 + 23;
    const QList<EditRecipe::Placement> &placements = m_document->placements();
    const QList<TimelineItem> items = m_content.items(main - lanes.begin());
    for (qsizetype i = 0; i + 1 < placements.size(); ++i) {
        const double shift = i < items.size() ? liveShift(*main, items[i]) : 0;
        const QRectF badge((placements[i].start + placements[i].duration + shift) * m_pps - 9, top, 18, 18);
        if (badge.contains(at))
            return i;
    }
    return std::nullopt;
}

// Replaces the selection with what is found, so a rect that meets nothing passes an empty list.
// Any overlap counts; an item needn't lie wholly inside. By Qt's rule a rect without width or
// height intersects nothing.
void TimelineCanvas::selectInMarquee(const QRectF &rect)
{
    if (!m_document)
        return;
    QList<EditLabSelection> found;
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    double top = rules::kRulerHeight;
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        const TimelineLayout::Lane &lane = lanes[i];
        if (!flag(m_document->recipe(), lane.id(), &EditRecipe::TrackState::locked)) {
            for (const TimelineItem &item : m_content.items(i)) {
                const QRectF box(item.start * m_pps, top + 2, std::max(item.length * m_pps, 2.0),
                                 rules::laneContentHeight(lane.kind));
                if (box.intersects(rect))
                    found.append(item.selection);
            }
        }
        // Added for locked lanes as well, or the rows below them would be tested too high.
        top += rules::laneRowHeight(lane.kind);
    }
    m_document->selectItems(found);
}

void TimelineCanvas::paintEvent(QPaintEvent *)
{
    if (!m_document)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // The order is the stacking: the ruler covers the lanes, and the playhead, the rubber band and
    // the drop marks lie over both.
    paintLanes(painter);
    paintRuler(painter);

    const double height = viewport()->height();
    // The playhead over everything, in the strongest text colour (white on the dark ground, black on the light).
    const double x = viewX(m_document->currentTime());
    const QColor playhead = studioColor(StudioColor::strongText, this);
    painter.fillRect(QRectF(x, 0, 1.2, height), playhead);
    painter.fillPath(knobPath(QRectF(x - 5, 12, 11, 12)), playhead);

    if (m_marquee) {
        // The rubber band is held in canvas coordinates, so it stays on the same items when the
        // view scrolls and has to be moved back into the viewport here.
        const QRectF band = m_marquee->translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        painter.setPen(QPen(studioColor(StudioColor::accentCoral, this), 1));
        painter.setBrush(studioColor(StudioColor::accentCoral, this, 0.12));
        // Half a point inward puts the 1 point pen inside the band's edge.
        painter.drawRect(band.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (m_dropTargeted) {
        painter.setPen(QPen(studioColor(StudioColor::accentCoral, this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 6, 6);
        // Unlike the rubber band, m_dropX is already a viewport position and takes no scroll
        // offset.
        if (m_dropX)
            painter.fillRect(QRectF(*m_dropX, 0, 2, height), studioColor(StudioColor::accentCoral, this));
    }
}

void TimelineCanvas::paintRuler(QPainter &painter)
{
    const double width = viewport()->width();
    const QRectF band(0, 0, width, rules::kRulerHeight);
    painter.fillRect(band, studioColor(StudioColor::deepFill, this));
    painter.fillRect(band, studioColor(StudioColor::strongText, this, 0.045));
    painter.fillRect(QRectF(0, rules::kRulerHeight - 1, width, 1), studioColor(StudioColor::strongText, this, 0.14));
    // The recipe's own frame rate, or 30 if it names none, and at least 1 so the tick rules never
    // get zero or a negative rate.
    const qint64 fps = std::max<qint64>(1, m_document->recipe().output && m_document->recipe().output->fps
                                               ? *m_document->recipe().output->fps
                                               : 30);
    const double step = rules::tickStep(m_pps, fps);
    const double left = horizontalScrollBar()->value() / m_pps;
    const double end = (horizontalScrollBar()->value() + width) / m_pps;
    const QColor secondary = studioColor(StudioColor::dimText, this);
    painter.setFont(studioDigitsFont(9.5));
    // Ticks stand on multiples of the step from 0; the first drawn is the last one left of the view.
    for (double t = std::floor(left / step) * step; t <= end; t += step) {
        if (t < 0)
            continue;
        const double x = viewX(t);
        painter.fillRect(QRectF(x, rules::kRulerHeight - 9, 1, 9), QColor(secondary.red(), secondary.green(),
                                                                         secondary.blue(), int(secondary.alpha() * 0.7)));
        painter.setPen(secondary);
        painter.drawText(QRectF(x + 3, 1, 80, 12), Qt::AlignLeft | Qt::AlignVCenter, rules::tickLabel(t, step, fps));
        // Four small ticks cut the step into fifths: a step of 5 s gets them at 1, 2, 3 and 4 s
        // after the tall one.
        for (int k = 1; k <= 4; ++k)
            painter.fillRect(QRectF(viewX(t + k * step / 5), rules::kRulerHeight - 4, 1, 4),
                             QColor(secondary.red(), secondary.green(), secondary.blue(), int(secondary.alpha() * 0.3)));
    }
    for (const double marker : m_document->recipe().markers.value_or(QList<double>()))
        drawStudioSymbol(painter, QRectF(viewX(marker) - 4, 1, 9, 11), QStringLiteral("bookmark.fill"), 9,
                         studioColor(StudioColor::accentCoral, this));
}

// Serves both the cache, with the block at the origin of an image, and direct painting at its
// place in the viewport. The picture and label are drawn in the block's own coordinates inside its
// rounded shape; the border follows after the restore, so that the clip doesn't cut it.
void TimelineCanvas::paintBlock(QPainter &painter, const QRectF &block, const TimelineItem &item, Kind kind,
                                bool selected, const ItemPainter::ItemFacts &facts, const QFont &labelFont) const
{
    const double w = block.width();
    QPainterPath shape;
    shape.addRoundedRect(block, 4, 4);
    painter.save();
    // Intersecting keeps the clip that paintLanes has set for the lane area; a replacing one would
    // drop it for this block.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.translate(block.topLeft());
    ItemPainter::paintItemPicture(painter, block.size(), item, kind, facts, m_pps);
    // The label has 10 points less than the block, so at 24 or below no more than 14 would be left
    // and it is omitted.
    if (w > 24) {
        painter.setFont(labelFont);
        painter.setPen(onBlock(0.95));
        QString label = item.label;
        if (item.badge)
            label += QStringLiteral("  ") + *item.badge;
        const QFontMetricsF metrics(labelFont);
        // Label and badge are elided as one string, so in a narrow block the badge at the end is
        // the first to go.
        painter.drawText(QRectF(6, 2, w - 10, 15), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, w - 10));
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(selected ? QPen(studioColor(StudioColor::accentCoral, this), 2) : QPen(onBlock(0.12), 1));
    // The inset is half the pen's width, 1 for the selected border and 0.5 for the plain one, so
    // the stroke stays inside the block. A cached image is just as large as the block and would
    // cut off anything beyond it.
    painter.drawRoundedRect(selected ? block.adjusted(1, 1, -1, -1) : block.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// Holds one picture per item, so a new zoom or selection state replaces the old picture. The
// returned reference points into m_blocks and must be used before the next call, which may insert
// or clear entries.
const QImage &TimelineCanvas::blockPicture(const TimelineItem &item, Kind kind, QSizeF size, bool selected,
                                           const ItemPainter::ItemFacts &facts, const QFont &labelFont)
{
    const qreal ratio = devicePixelRatioF();
    // The counts stand for the facts in the comparison: a block drawn with three thumbnails is
    // drawn anew when a fourth arrives.
    const std::array<qsizetype, 3> known{facts.thumbnails.size(), facts.waveform.size(), facts.duck.size()};
    // Inserts an empty entry for an item not seen before; its null image fails the test below.
    BlockPicture &cached = m_blocks[item.selection];
    if (!cached.image.isNull() && cached.item == item && cached.kind == kind && cached.size == size &&
        cached.selected == selected && cached.pps == m_pps && cached.facts == known && cached.ratio == ratio &&
        cached.scheme == currentColorScheme())
        return cached.image;
    // A change of appearance or a long session must not grow the store without bound.
    if (m_blocks.size() > 4096)
        m_blocks.clear();
    // Looked up again because the clear above may have destroyed the entry that `cached` refers
    // to.
    BlockPicture &made = m_blocks[item.selection];
    // Positional, so the values must follow the order of BlockPicture's fields.
    made = BlockPicture{item, kind, size, selected, m_pps, known, ratio, currentColorScheme(), {}};
    // Allocated in device pixels, with the ratio set next so that painting stays in points: 100 by
    // 50 points at ratio 2 makes 200 by 100 pixels.
    made.image = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the corners outside the rounded shape are never
    // painted.
    made.image.fill(Qt::transparent);
    QPainter painter(&made.image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBlock(painter, QRectF(QPointF(0, 0), size), item, kind, selected, facts, labelFont);
    return made.image;
}

const QImage &TimelineCanvas::badgePicture(bool hasKind, bool selected)
{
    const qreal ratio = devicePixelRatioF();
    // One bit each for transition, selection and light appearance, which makes eight keys: a
    // selected badge with a transition is 3 in dark and 7 in light. The pixel ratio isn't part of
    // the key; a picture of another ratio is redrawn in its place.
    const int key = (hasKind ? 2 : 0) + (selected ? 1 : 0) + (currentColorScheme() == ColorScheme::light ? 4 : 0);
    QImage &picture = m_badges[key];
    if (!picture.isNull() && picture.devicePixelRatio() == ratio)
        return picture;
    const QRectF badge(0, 0, 18, 18);
    picture = QImage((badge.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(hasKind ? studioColor(StudioColor::accentCoral, this) : QColor(0, 0, 0, 178));
    painter.setPen(selected ? QPen(onBlock(), 1.5) : QPen(onBlock(0.3), 0.5));
    painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    drawStudioSymbol(painter, badge, hasKind ? QStringLiteral("square.split.diagonal.2x2.fill") : QStringLiteral("plus"),
                     8.5, hasKind ? onBlock() : onBlock(0.9));
    return picture;
}

void TimelineCanvas::paintLanes(QPainter &painter)
{
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const EditRecipe &recipe = m_document->recipe();
    const double scrollX = horizontalScrollBar()->value();
    const double width = viewport()->width();
    const double contentWide = contentWidth();
    const QFont labelFont = uiFont(10.5, QFont::Medium);
    painter.save();
    // Keeps rows that are scrolled up out of the ruler's band.
    painter.setClipRect(QRectF(0, rules::kRulerHeight, width, viewport()->height() - rules::kRulerHeight));
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        const TimelineLayout::Lane &lane = lanes[i];
        const double contentTop = viewLaneTop(i) + 2;
        const double contentHigh = rules::laneContentHeight(lane.kind);
        // Rows wholly above or below the visible area are skipped before their items are fetched.
        if (contentTop > viewport()->height() || contentTop + contentHigh < rules::kRulerHeight)
            continue;
        painter.save();
        // Set within the row's save and restore, so it dims the background, blocks and badges of
        // this lane and no other.
        if (recipe.isTrackHidden(lane.id()))
            painter.setOpacity(0.45);
        const QRectF background(-scrollX, contentTop, contentWide, contentHigh);
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(StudioColor::strongText, this, lane.kind == Kind::main ? 0.035 : 0.015));
        painter.drawRoundedRect(background, 6, 6);
        const QList<TimelineItem> items = m_content.items(i);
        for (const TimelineItem &stored : items) {
            const TimelineItem item = shown(stored);
            // The block being moved is drawn last, over every lane.
            if (moving() && moving()->first == item.selection)
                continue;
            // shown() has to come before this sum: the trimmed clip brings its live start and a
            // shift of 0, its neighbours their stored start and a shift.
            const double x = (item.start + liveShift(lane, item)) * m_pps - scrollX;
            const double w = std::max(item.length * m_pps, 2.0);
            if (x > width || x + w < 0)
                continue;
            const QRectF block(x, contentTop, w, contentHigh);
            const bool selected = m_document->isSelected(item.selection);
            const ItemPainter::ItemFacts facts = ItemPainter::ItemFacts::of(item, *m_document);
            // Blocks up to a screen wide are drawn once and kept while what they show stays the same.
            if (w <= kCachedBlockWidth)
                painter.drawImage(block.topLeft(), blockPicture(item, lane.kind, block.size(), selected, facts, labelFont));
            else
                paintBlock(painter, block, item, lane.kind, selected, facts, labelFont);
            paintKeyframeMarks(painter, block, item);
            // The trim grips of a selected, hovered or trimmed block on a lane that may be trimmed.
            const bool trimmed = m_trim && m_trim->item.selection == item.selection;
            const bool hovered = m_hovered == item.selection;
            if ((selected || trimmed || hovered) && lane.kind != Kind::music &&
                !flag(recipe, lane.id(), &EditRecipe::TrackState::locked)) {
                // The grip's height follows the lane kind's block height and is centred on the
                // block.
                const double grip = lane.kind == Kind::main ? 52 : lane.kind == Kind::layer ? 34
                                                                  : lane.kind == Kind::audio ? 26
                                                                                             : 14;
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, 230));
                const double y = block.center().y() - grip / 2;
                painter.drawRoundedRect(QRectF(block.left() + 3.5, y, 5, grip), 2, 2);
                // Mirrors the left grip: both leave 3.5 points to their edge and are 5 wide.
                painter.drawRoundedRect(QRectF(block.right() - 8.5, y, 5, grip), 2, 2);
                painter.restore();
            }
        }
        // Done after the lane's items, so the badges lie over the two blocks they join.
        if (lane.kind == Kind::main) {
            if (recipe.segments.isEmpty()) {
                painter.setFont(uiFont(11.5));
                painter.setPen(studioColor(StudioColor::mutedGrey, this));
                painter.drawText(QRectF(12 - scrollX, contentTop + 12, 400, 16), Qt::AlignLeft | Qt::AlignVCenter,
                                 studioText(QStringLiteral("Drag media here to start")));
            }
            const QList<EditRecipe::Placement> &placements = m_document->placements();
            for (qsizetype cut = 0; cut + 1 < placements.size(); ++cut) {
                const double shift = cut < items.size() ? liveShift(lane, items[cut]) : 0;
                // The cut after a clip being trimmed follows the clip's live end.
                const std::optional<editlab::EditStudioTrimLive::State> &trim = m_document->trimLive().state();
                // A trim without a clip index equals no cut. If clip 1 is live at 4 s with a
                // length of 3 s, the badge of cut 1 stands at 7 s, whatever its stored placement
                // says.
                const double end = trim && trim->index == cut ? trim->start + trim->length
                                                              : placements[cut].start + placements[cut].duration + shift;
                const QRectF badge(end * m_pps - 9 - scrollX, contentTop + 23, 18, 18);
                // A transition with an empty kind counts as none and gets the plus badge.
                const bool hasKind = cut < recipe.segments.size() && recipe.segments[cut].transition &&
                                     !recipe.segments[cut].transition->kind.isEmpty();
                const bool selected = m_document->selection() == EditLabSelection::transition(cut);
                painter.save();
                // Multiplied with the opacity in force, so a hidden lane stays dimmed: a plain
                // badge there gets 0.45 × 0.55, about 0.25.
                painter.setOpacity(painter.opacity() * (hasKind || selected ? 1 : 0.55));
                painter.drawImage(badge.topLeft(), badgePicture(hasKind, selected));
                painter.restore();
            }
        }
        painter.restore();
    }
    // The block being moved, at its offset, over a soft shadow.
    if (m_move && m_move->started && m_move->lane < lanes.size()) {
        const TimelineLayout::Lane &lane = lanes[m_move->lane];
        const TimelineItem &item = m_move->item;
        const double contentHigh = rules::laneContentHeight(lane.kind);
        // The item keeps its stored start and lane during the move; the drag offset, in points, is
        // simply added. The row's opacity has been restored by now, so a block from a hidden lane
        // is drawn in full strength.
        const QRectF block(item.start * m_pps - scrollX + m_move->drag.x(), viewLaneTop(m_move->lane) + 2 + m_move->drag.y(),
                           std::max(item.length * m_pps, 2.0), contentHigh);
        painter.setPen(Qt::NoPen);
        // Four faint shapes, 8, 6, 4 and 2 points larger on each side, are laid over one another:
        // 7 points out just one covers, within 2 points all four do, which darkens the shadow
        // towards the block.
        for (int ring = 8; ring > 0; ring -= 2) {
            painter.setBrush(QColor(0, 0, 0, 16));
            painter.drawRoundedRect(block.adjusted(-ring, -ring, ring, ring), 4 + ring, 4 + ring);
        }
        const ItemPainter::ItemFacts facts = ItemPainter::ItemFacts::of(item, *m_document);
        paintBlock(painter, block, item, lane.kind, m_document->isSelected(item.selection), facts, labelFont);
        paintKeyframeMarks(painter, block, item);
    }
    painter.restore();
}

// Drawn over the block and not into its cached picture, so a changed keyframe shows at the next
// paint without the picture being made anew.
void TimelineCanvas::paintKeyframeMarks(QPainter &painter, const QRectF &block, const TimelineItem &item) const
{
    const QList<EditRecipe::Keyframe> keys = m_document->keyframes(item.selection);
    if (keys.isEmpty())
        return;
    const QColor accent = studioColor(StudioColor::accentCoral, this);
    for (const QRectF &mark : rules::keyframeMarks(keys, block, m_pps))
        drawStudioSymbol(painter, mark, QStringLiteral("diamond.fill"), rules::kKeyframeMarkSize, accent);
}

} // namespace tessary::editstudio
