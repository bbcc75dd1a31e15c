#include "Tessary/editstudio/timeline/EditStudioTimeline.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/recipe/EditRecipeTransforms.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/timeline/ItemPainter.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineDrags.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Kind = TimelineLayout::Kind;
namespace rules = timeline;

namespace {

const QString kPpsKey = QStringLiteral("EditStudio.pps");
const QString kSnapKey = QStringLiteral("EditStudio.snap");
constexpr int kZoomSliderSteps = 1000;
constexpr double kCachedBlockWidth = 1024;

// Text and the playhead over the coloured blocks: white in either appearance.
QColor onBlock(qreal opacity = 1)
{
    QColor color = namedColor(NamedColor::studioText1, ColorScheme::dark);
    color.setAlphaF(opacity);
    return color;
}

bool flag(const EditRecipe &recipe, const QString &key, std::optional<bool> EditRecipe::TrackState::*which)
{
    if (!recipe.tracks)
        return false;
    const auto found = recipe.tracks->constFind(key);
    return found != recipe.tracks->constEnd() && ((*found).*which).value_or(false);
}

QString laneSymbol(Kind kind)
{
    switch (kind) {
    case Kind::caption:
        return QStringLiteral("captions.bubble");
    case Kind::text:
        return QStringLiteral("textformat");
    case Kind::effect:
        return QStringLiteral("sparkles");
    case Kind::filter:
        return QStringLiteral("camera.filters");
    case Kind::layer:
        return QStringLiteral("square.on.square");
    case Kind::main:
        return QStringLiteral("film");
    case Kind::audio:
        return QStringLiteral("waveform");
    case Kind::music:
        return QStringLiteral("music.note");
    }
    return QStringLiteral("film");
}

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

// The transform tools of the toolbar: one unkeyed edit of the selected clip's or layer's stored transform.
void editSelectedTransform(EditLabDocument &document, const editlab::ops::TransformChange &change)
{
    const EditLabSelection &selected = document.selection();
    if (selected.kind() == EditLabSelection::Kind::segment)
        document.editSegmentTransform(std::nullopt, selected.index(), change);
    else if (selected.kind() == EditLabSelection::Kind::layer)
        document.editLayerTransform(std::nullopt, selected.index(), change);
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
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::ClickFocus);
    const auto repaint = [this] {
        updateScrollRanges();
        viewport()->update();
    };
    connect(&content, &TimelineContent::changed, this, repaint);
    for (const auto signal : {&EditLabDocument::previewChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::mediaFactsChanged, &EditLabDocument::recipeChanged})
        connect(&document, signal, this, repaint);
    connect(&document.trimLive(), &editlab::EditStudioTrimLive::stateChanged, viewport(),
            qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    updateScrollRanges();
}

void TimelineCanvas::setPps(double pps)
{
    m_pps = rules::clampedPps(pps);
    updateScrollRanges();
    viewport()->update();
}

double TimelineCanvas::contentWidth() const
{
    if (!m_document)
        return 0;
    const double pane = viewport()->width() + rules::kHeaderWidth;
    return rules::contentSeconds(m_document->totalDuration(), m_document->contentEnd(), pane, m_pps) * m_pps;
}

double TimelineCanvas::contentHeight() const
{
    return rules::canvasHeight(m_content.lanes());
}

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

QPointF TimelineCanvas::toCanvas(const QPointF &point) const
{
    const double y = point.y() < rules::kRulerHeight ? point.y() : point.y() + verticalScrollBar()->value();
    return {point.x() + horizontalScrollBar()->value(), y};
}

double TimelineCanvas::viewX(double seconds) const
{
    return seconds * m_pps - horizontalScrollBar()->value();
}

double TimelineCanvas::viewLaneTop(qsizetype lane) const
{
    return rules::laneTop(m_content.lanes(), lane) - verticalScrollBar()->value();
}

double TimelineCanvas::liveShift(const TimelineLayout::Lane &lane, const TimelineItem &item) const
{
    const std::optional<editlab::EditStudioTrimLive::State> &state = m_document->trimLive().state();
    if (lane.kind != Kind::main || item.selection.kind() != EditLabSelection::Kind::segment || !state || !state->index)
        return 0;
    const qint64 k = *state->index;
    const qint64 i = item.selection.index();
    return i < k ? state->shiftBefore : i > k ? state->shiftAfter : 0;
}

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
    if (at.y() < top || at.y() >= top + rules::laneContentHeight(lanes[*lane].kind))
        return std::nullopt;
    const QList<TimelineItem> items = m_content.items(*lane);
    // The last drawn is on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TimelineItem item = shown(*it);
        const double x = (item.start + liveShift(lanes[*lane], item)) * m_pps;
        if (at.x() >= x && at.x() <= x + std::max(item.length * m_pps, 2.0))
            return item.selection;
    }
    return std::nullopt;
}

std::optional<qsizetype> TimelineCanvas::transitionAt(const QPointF &point) const
{
    if (!m_document || point.y() < rules::kRulerHeight)
        return std::nullopt;
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const auto main = std::find_if(lanes.begin(), lanes.end(), [](const auto &lane) { return lane.kind == Kind::main; });
    if (main == lanes.end())
        return std::nullopt;
    const QPointF at = toCanvas(point);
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
    paintLanes(painter);
    paintRuler(painter);

    const double height = viewport()->height();
    // The playhead over everything, in the strongest text colour (white on the dark ground, black on the light).
    const double x = viewX(m_document->currentTime());
    const QColor playhead = studioColor(StudioColor::strongText, this);
    painter.fillRect(QRectF(x, 0, 1.2, height), playhead);
    painter.fillPath(knobPath(QRectF(x - 5, 12, 11, 12)), playhead);

    if (m_marquee) {
        const QRectF band = m_marquee->translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        painter.setPen(QPen(studioColor(StudioColor::accentCoral, this), 1));
        painter.setBrush(studioColor(StudioColor::accentCoral, this, 0.12));
        painter.drawRect(band.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (m_dropTargeted) {
        painter.setPen(QPen(studioColor(StudioColor::accentCoral, this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 6, 6);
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
        for (int k = 1; k <= 4; ++k)
            painter.fillRect(QRectF(viewX(t + k * step / 5), rules::kRulerHeight - 4, 1, 4),
                             QColor(secondary.red(), secondary.green(), secondary.blue(), int(secondary.alpha() * 0.3)));
    }
    for (const double marker : m_document->recipe().markers.value_or(QList<double>()))
        drawStudioSymbol(painter, QRectF(viewX(marker) - 4, 1, 9, 11), QStringLiteral("bookmark.fill"), 9,
                         studioColor(StudioColor::accentCoral, this));
}

void TimelineCanvas::paintBlock(QPainter &painter, const QRectF &block, const TimelineItem &item, Kind kind,
                                bool selected, const ItemPainter::ItemFacts &facts, const QFont &labelFont) const
{
    const double w = block.width();
    QPainterPath shape;
    shape.addRoundedRect(block, 4, 4);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.translate(block.topLeft());
    ItemPainter::paintItemPicture(painter, block.size(), item, kind, facts, m_pps);
    if (w > 24) {
        painter.setFont(labelFont);
        painter.setPen(onBlock(0.95));
        QString label = item.label;
        if (item.badge)
            label += QStringLiteral("  ") + *item.badge;
        const QFontMetricsF metrics(labelFont);
        painter.drawText(QRectF(6, 2, w - 10, 15), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, w - 10));
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(selected ? QPen(studioColor(StudioColor::accentCoral, this), 2) : QPen(onBlock(0.12), 1));
    painter.drawRoundedRect(selected ? block.adjusted(1, 1, -1, -1) : block.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

const QImage &TimelineCanvas::blockPicture(const TimelineItem &item, Kind kind, QSizeF size, bool selected,
                                           const ItemPainter::ItemFacts &facts, const QFont &labelFont)
{
    const qreal ratio = devicePixelRatioF();
    const std::array<qsizetype, 3> known{facts.thumbnails.size(), facts.waveform.size(), facts.duck.size()};
    BlockPicture &cached = m_blocks[item.selection];
    if (!cached.image.isNull() && cached.item == item && cached.kind == kind && cached.size == size &&
        cached.selected == selected && cached.pps == m_pps && cached.facts == known && cached.ratio == ratio &&
        cached.scheme == currentColorScheme())
        return cached.image;
    // A change of appearance or a long session must not grow the store without bound.
    if (m_blocks.size() > 4096)
        m_blocks.clear();
    BlockPicture &made = m_blocks[item.selection];
    made = BlockPicture{item, kind, size, selected, m_pps, known, ratio, currentColorScheme(), {}};
    made.image = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(ratio);
    made.image.fill(Qt::transparent);
    QPainter painter(&made.image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBlock(painter, QRectF(QPointF(0, 0), size), item, kind, selected, facts, labelFont);
    return made.image;
}

const QImage &TimelineCanvas::badgePicture(bool hasKind, bool selected)
{
    const qreal ratio = devicePixelRatioF();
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
    painter.setClipRect(QRectF(0, rules::kRulerHeight, width, viewport()->height() - rules::kRulerHeight));
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        const TimelineLayout::Lane &lane = lanes[i];
        const double contentTop = viewLaneTop(i) + 2;
        const double contentHigh = rules::laneContentHeight(lane.kind);
        if (contentTop > viewport()->height() || contentTop + contentHigh < rules::kRulerHeight)
            continue;
        painter.save();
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
                const double grip = lane.kind == Kind::main ? 52 : lane.kind == Kind::layer ? 34
                                                                  : lane.kind == Kind::audio ? 26
                                                                                             : 14;
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, 230));
                const double y = block.center().y() - grip / 2;
                painter.drawRoundedRect(QRectF(block.left() + 3.5, y, 5, grip), 2, 2);
                painter.drawRoundedRect(QRectF(block.right() - 8.5, y, 5, grip), 2, 2);
                painter.restore();
            }
        }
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
                const double end = trim && trim->index == cut ? trim->start + trim->length
                                                              : placements[cut].start + placements[cut].duration + shift;
                const QRectF badge(end * m_pps - 9 - scrollX, contentTop + 23, 18, 18);
                const bool hasKind = cut < recipe.segments.size() && recipe.segments[cut].transition &&
                                     !recipe.segments[cut].transition->kind.isEmpty();
                const bool selected = m_document->selection() == EditLabSelection::transition(cut);
                painter.save();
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
        const QRectF block(item.start * m_pps - scrollX + m_move->drag.x(), viewLaneTop(m_move->lane) + 2 + m_move->drag.y(),
                           std::max(item.length * m_pps, 2.0), contentHigh);
        painter.setPen(Qt::NoPen);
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

void TimelineCanvas::paintKeyframeMarks(QPainter &painter, const QRectF &block, const TimelineItem &item) const
{
    const QList<EditRecipe::Keyframe> keys = m_document->keyframes(item.selection);
    if (keys.isEmpty())
        return;
    const QColor accent = studioColor(StudioColor::accentCoral, this);
    for (const QRectF &mark : rules::keyframeMarks(keys, block, m_pps))
        drawStudioSymbol(painter, mark, QStringLiteral("diamond.fill"), rules::kKeyframeMarkSize, accent);
}

void TimelineCanvas::mousePressEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    m_press = Press::none;
    m_marquee.reset();
    if (point.y() < rules::kRulerHeight) {
        for (const double marker : m_document->recipe().markers.value_or(QList<double>())) {
            if (std::abs(point.x() - viewX(marker)) <= 5) {
                m_document->seek(marker);
                return;
            }
        }
        m_press = Press::ruler;
        m_document->scrub(std::max(0.0, toCanvas(point).x() / m_pps));
        return;
    }
    if (const std::optional<qsizetype> cut = transitionAt(point)) {
        m_document->setSelection(EditLabSelection::transition(*cut));
        return;
    }
    if (const std::optional<std::pair<TimelineItem, bool>> edge = trimEdgeAt(toCanvas(point))) {
        m_document->setSelection(edge->first.selection);
        if (std::optional<timeline::TrimOrigin> origin = timeline::trimOrigin(*m_document, edge->first)) {
            m_trim = Trim{edge->first, edge->second, toCanvas(point), *origin, std::nullopt};
            m_press = Press::trim;
            qApp->installEventFilter(this);
        }
        return;
    }
    if (const std::optional<EditLabSelection> item = itemAt(point)) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            m_document->extendSelection(*item);
        else
            m_document->setSelection(*item);
        // The block may be moved from here, unless its lane is locked or is the music bed's.
        const QPointF at = toCanvas(point);
        const std::optional<qsizetype> lane = rules::laneAt(m_content.lanes(), at.y());
        if (!lane)
            return;
        const TimelineLayout::Lane &row = m_content.lanes()[*lane];
        if (row.kind == Kind::music || flag(m_document->recipe(), row.id(), &EditRecipe::TrackState::locked))
            return;
        for (const TimelineItem &shownItem : m_content.items(*lane)) {
            if (shownItem.selection == *item) {
                m_move = Move{shownItem, *lane, at, QPointF(), false};
                m_press = Press::item;
            }
        }
        return;
    }
    m_pressPoint = toCanvas(point);
    const std::optional<qsizetype> lane = rules::laneAt(m_content.lanes(), m_pressPoint.y());
    m_press = lane ? Press::lane : Press::empty;
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_document)
        return;
    const QPointF at = toCanvas(event->position());
    if (m_press == Press::none) {
        // A hovered block shows its trim grips.
        setHovered(itemAt(event->position()));
        // Over a block's end the pointer shows that it trims.
        if (trimEdgeAt(at))
            viewport()->setCursor(Qt::SizeHorCursor);
        else
            viewport()->unsetCursor();
    }
    // A move that arrives without the button missed its release (a panel or a sheet took it): the gesture ends.
    if ((m_press == Press::item || m_press == Press::trim) && !(event->buttons() & Qt::LeftButton)) {
        cancelGesture();
        return;
    }
    switch (m_press) {
    case Press::item:
        followMove(at);
        return;
    case Press::trim:
        followTrim(at);
        return;
    case Press::ruler:
        m_document->scrub(std::max(0.0, at.x() / m_pps));
        return;
    case Press::lane:
    case Press::empty: {
        if (!m_marquee && std::hypot(at.x() - m_pressPoint.x(), at.y() - m_pressPoint.y()) < 4)
            return;
        double y0 = m_pressPoint.y();
        double y1 = at.y();
        if (m_press == Press::empty) {
            // From the free band the rubber band never reaches into the ruler.
            y0 = std::max(y0, rules::kRulerHeight);
            y1 = std::max(y1, rules::kRulerHeight);
        }
        m_marquee = QRectF(std::min(m_pressPoint.x(), at.x()), std::min(y0, y1), std::abs(at.x() - m_pressPoint.x()),
                           std::abs(y1 - y0));
        viewport()->update();
        return;
    }
    case Press::none:
        return;
    }
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_document)
        return;
    const Press press = std::exchange(m_press, Press::none);
    const QPointF at = toCanvas(event->position());
    if (press == Press::item) {
        followMove(at);
        endMove();
        return;
    }
    if (press == Press::trim) {
        followTrim(at);
        endTrim();
        return;
    }
    if (press == Press::ruler) {
        m_document->seek(std::max(0.0, at.x() / m_pps));
        return;
    }
    if (press != Press::lane && press != Press::empty)
        return;
    if (m_marquee) {
        const QRectF rect = *m_marquee;
        m_marquee.reset();
        selectInMarquee(rect);
        viewport()->update();
        return;
    }
    m_document->setSelection(EditLabSelection::project());
    if (press == Press::lane)
        m_document->seek(m_pressPoint.x() / m_pps);
}

std::optional<std::pair<EditLabSelection, QPointF>> TimelineCanvas::moving() const
{
    if (!m_move || !m_move->started)
        return std::nullopt;
    return std::pair{m_move->item.selection, m_move->drag};
}

void TimelineCanvas::followMove(const QPointF &at)
{
    if (!m_move || !m_document)
        return;
    const QPointF delta = at - m_move->press;
    if (!m_move->started && std::hypot(delta.x(), delta.y()) < rules::kMoveStartPoints)
        return;
    if (!m_move->started)
        qApp->installEventFilter(this);
    m_move->started = true;
    const TimelineLayout::Lane &lane = m_content.lanes().value(m_move->lane);
    const TimelineItem &item = m_move->item;
    double dx = delta.x();
    if (m_snapping && lane.kind != Kind::main) {
        QList<QList<TimelineItem>> laneItems;
        for (qsizetype i = 0; i < m_content.lanes().size(); ++i)
            laneItems.append(m_content.items(i));
        const QList<double> targets =
            rules::snapTargets(m_document->currentTime(), m_document->placements(), laneItems, item.selection);
        const double snapped = rules::snappedStart(item.start + dx / m_pps, item.length, targets, m_pps);
        dx = (snapped - item.start) * m_pps;
    }
    m_move->drag = QPointF(dx, lane.kind == Kind::main ? 0 : delta.y());
    viewport()->update();
}

void TimelineCanvas::endMove()
{
    const std::optional<Move> move = std::exchange(m_move, std::nullopt);
    viewport()->update();
    if (move && move->started)
        qApp->removeEventFilter(this);
    if (!move || !move->started || !m_document)
        return;
    const TimelineItem &item = move->item;
    const EditLabSelection target = item.selection;
    // One loud gesture: the move is one undo step of its own, never merged with an edit before it.
    m_document->beginGesture(false);
    if (target.kind() == EditLabSelection::Kind::segment) {
        const double centre = item.start + item.length * 0.5 + move->drag.x() / m_pps;
        const qsizetype to = rules::reorderIndex(m_document->placements(), target.index(), centre);
        if (to != target.index())
            m_document->moveSegment(target.index(), to);
    } else {
        const TimelineLayout::Lane lane = m_content.lanes().value(move->lane);
        m_document->moveItem(target.index(), rules::dropTime(item.start, move->drag.x(), m_pps),
                             rules::targetTrack(m_content.lanes(), lane, move->drag.y()), target.kind());
    }
    m_document->endGesture();
}

void TimelineCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<EditLabSelection> item = m_document ? itemAt(event->pos()) : std::nullopt;
    if (!item) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("studio.timeline.itemMenu"));
    QPointer<editlab::EditLabDocument> weak(m_document);
    for (const rules::ItemCommand command : rules::itemCommands(*item)) {
        if (command == rules::ItemCommand::remove)
            menu->addSeparator();
        QAction *action = menu->addAction(studioText(rules::itemCommandText(command)));
        // The keys are shown as the menu bar's Edit menu has them; they act there, not here.
        if (const QString keys = rules::itemCommandKeys(command); !keys.isEmpty()) {
            action->setShortcut(QKeySequence(keys));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        connect(action, &QAction::triggered, this, [weak, target = *item, command] {
            if (weak)
                rules::runItemCommand(*weak, target, command);
        });
    }
    menu->popup(event->globalPos());
    event->accept();
}

bool TimelineCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // While a move or a trim runs Escape ends it where it began (before the Studio's own keys see it): the project
    // stays.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (m_move) {
            cancelMove();
            return true;
        }
        if (m_trim) {
            cancelTrim();
            return true;
        }
    }
    // The window the gesture runs in gave way to another (a sheet, a panel, another program).
    if (event->type() == QEvent::WindowDeactivate && watched == window())
        cancelGesture();
    return QAbstractScrollArea::eventFilter(watched, event);
}

std::optional<std::pair<EditLabSelection, bool>> TimelineCanvas::trimming() const
{
    if (!m_trim)
        return std::nullopt;
    return std::pair{m_trim->item.selection, m_trim->leading};
}

std::optional<std::pair<TimelineItem, bool>> TimelineCanvas::trimEdgeAt(const QPointF &at) const
{
    if (!m_document || at.y() < rules::kRulerHeight)
        return std::nullopt;
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const std::optional<qsizetype> lane = rules::laneAt(lanes, at.y());
    if (!lane)
        return std::nullopt;
    const TimelineLayout::Lane &row = lanes[*lane];
    const double top = rules::laneTop(lanes, *lane) + 2;
    if (row.kind == Kind::music || at.y() < top || at.y() >= top + rules::laneContentHeight(row.kind) ||
        flag(m_document->recipe(), row.id(), &EditRecipe::TrackState::locked))
        return std::nullopt;
    const QList<TimelineItem> items = m_content.items(*lane);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TimelineItem item = shown(*it);
        const double left = (item.start + liveShift(row, item)) * m_pps;
        const double right = left + std::max(item.length * m_pps, 2.0);
        if (at.x() < left || at.x() > right)
            continue;
        // Both handles of a narrow block: the nearer end.
        const double leftReach = std::min(left + timeline::kTrimHandleWidth, (left + right) / 2);
        const double rightReach = std::max(right - timeline::kTrimHandleWidth, (left + right) / 2);
        if (at.x() <= leftReach)
            return std::pair{*it, true};
        if (at.x() >= rightReach)
            return std::pair{*it, false};
        return std::nullopt;
    }
    return std::nullopt;
}

void TimelineCanvas::followTrim(const QPointF &at)
{
    if (!m_trim || !m_document)
        return;
    const double delta = (at.x() - m_trim->press.x()) / m_pps;
    if (!m_trim->pending && std::abs(at.x() - m_trim->press.x()) < 1)
        return;
    const EditLabSelection &item = m_trim->item.selection;
    m_trim->pending = timeline::trimChange(m_document->recipe(), item, m_trim->leading, delta, m_trim->origin);
    if (!m_trim->pending)
        return;
    const std::optional<editlab::EditStudioTrimLive::State> preview =
        timeline::trimPreview(*m_document, item, m_trim->leading, *m_trim->pending, m_trim->item.sourceStart);
    if (!preview)
        return;
    m_document->trimLive().setState(preview);
    if (item.kind() == EditLabSelection::Kind::segment) {
        EditRecipe trimmed = m_document->recipe();
        (*m_trim->pending)(trimmed);
        if (const auto edge = timeline::trimEdgeFrame(trimmed, item.index(), m_trim->leading,
                                                      m_document->sourceDurations()))
            m_document->showEdgeFrame(edge->first, edge->second);
    }
    viewport()->update();
}

void TimelineCanvas::endTrim()
{
    const std::optional<Trim> trim = std::exchange(m_trim, std::nullopt);
    if (trim)
        qApp->removeEventFilter(this);
    if (!m_document)
        return;
    editlab::EditStudioTrimLive &live = m_document->trimLive();
    if (trim && trim->pending) {
        const double shiftBefore = live.state() ? live.state()->shiftBefore : 0;
        m_document->beginGesture(false);
        m_document->editRecipe(*trim->pending);
        m_document->endGesture();
        // After a left trim of a clip it and the clips after it sit further left than the preview drew them.
        if (shiftBefore != 0)
            live.nudge(-shiftBefore * m_pps);
    }
    live.setEdgeFrame(QImage());
    live.setState(std::nullopt);
    viewport()->update();
}

void TimelineCanvas::cancelTrim()
{
    if (m_trim)
        qApp->removeEventFilter(this);
    m_trim.reset();
    m_press = Press::none;
    if (m_document) {
        m_document->trimLive().setEdgeFrame(QImage());
        m_document->trimLive().setState(std::nullopt);
    }
    viewport()->update();
}

void TimelineCanvas::cancelGesture()
{
    if (m_trim)
        cancelTrim();
    if (m_move)
        cancelMove();
    if (m_press == Press::item || m_press == Press::trim)
        m_press = Press::none;
}

bool TimelineCanvas::endsGesture(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return true;
    default:
        return false;
    }
}

bool TimelineCanvas::event(QEvent *event)
{
    if (endsGesture(*event))
        cancelGesture();
    return QAbstractScrollArea::event(event);
}

void TimelineCanvas::cancelMove()
{
    if (m_move && m_move->started)
        qApp->removeEventFilter(this);
    m_move.reset();
    m_press = Press::none;
    viewport()->update();
}

void TimelineCanvas::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Points where the device gives them, else the wheel's eighths of a degree as degrees.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                        : QPointF(event->angleDelta()) / 8.0;
    const double amount = delta.y() != 0 ? delta.y() : delta.x();
    emit zoomRequested(rules::wheelZoomed(m_pps, amount));
    event->accept();
}

void TimelineCanvas::setHovered(const std::optional<EditLabSelection> &item)
{
    if (m_hovered == item)
        return;
    m_hovered = item;
    viewport()->update();
}

bool TimelineCanvas::viewportEvent(QEvent *event)
{
    // The viewport holds the mouse grab of a press.
    if (endsGesture(*event))
        cancelGesture();
    if (event->type() == QEvent::Leave && m_press == Press::none)
        setHovered(std::nullopt);
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchOrigin = m_pps;
            m_pinchScale = 1;
            return true;
        case Qt::ZoomNativeGesture:
            if (!m_pinchOrigin) {
                m_pinchOrigin = m_pps;
                m_pinchScale = 1;
            }
            m_pinchScale *= 1 + gesture->value();
            emit zoomRequested(rules::pinchZoomed(*m_pinchOrigin, m_pinchScale));
            return true;
        case Qt::EndNativeGesture:
            m_pinchOrigin.reset();
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TimelineCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasUrls() && !editlab::EditStudioDrag::isPresent(data)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dropTargeted = true;
    m_dropX = event->position().x();
    viewport()->update();
}

void TimelineCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropTargeted)
        m_dropX = event->position().x();
    event->acceptProposedAction();
    viewport()->update();
}

void TimelineCanvas::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropTargeted = false;
    m_dropX.reset();
    viewport()->update();
}

void TimelineCanvas::dropEvent(QDropEvent *event)
{
    m_dropTargeted = false;
    m_dropX.reset();
    viewport()->update();
    if (!m_document)
        return;
    const QMimeData *data = event->mimeData();
    event->acceptProposedAction();
    const QPointF at = toCanvas(event->position());
    if (editlab::EditStudioDrag::isPresent(data)) {
        const std::optional<editlab::EditStudioDragItem> item = editlab::EditStudioDrag::load(data);
        if (!item)
            return;
        const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
        const std::optional<qsizetype> hit = rules::laneAt(lanes, at.y());
        const rules::ItemLane lane = rules::studioItemLane(hit ? std::optional(lanes[*hit]) : std::nullopt,
                                                           at.y() >= rules::mainLaneTop(lanes));
        editlab::EditStudioDrop drop;
        drop.lane = lane.lane;
        drop.track = lane.track;
        drop.time = std::max(0.0, at.x() / m_pps);
        editlab::placeDroppedItem(*m_document, *item, drop);
        return;
    }
    dropFiles(editlab::EditStudioDrag::droppedFiles(data), event->position());
}

void TimelineCanvas::dropFiles(const QStringList &files, const QPointF &point)
{
    if (!m_document)
        return;
    const QPointF at = toCanvas(point);
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const std::optional<qsizetype> hit = rules::laneAt(lanes, at.y());
    const std::optional<TimelineLayout::Lane> lane = hit ? std::optional(lanes[*hit]) : std::nullopt;
    const bool belowMainTop = at.y() >= rules::mainLaneTop(lanes);
    const double time = std::max(0.0, at.x() / m_pps);
    [](QPointer<EditLabDocument> document, QStringList files, std::optional<TimelineLayout::Lane> lane,
       bool belowMainTop, double time) -> QCoro::Task<> {
        auto importing = document->importMedia(files);
        co_await importing;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!document)
                co_return;
            const double t = time + 0.5 * double(i);
            const rules::FilePlacement placement = rules::filePlacement(files[i], lane, belowMainTop);
            switch (placement.kind) {
            case rules::FilePlacement::Kind::sound:
                document->addSound(files[i], placement.track, QStringLiteral("sfx"), t);
                break;
            case rules::FilePlacement::Kind::music:
                document->setMusic(files[i]);
                break;
            case rules::FilePlacement::Kind::layer:
                document->addLayers(files[i], placement.track, t);
                break;
            case rules::FilePlacement::Kind::clip: {
                auto inserting = document->insertClips(
                    {files[i]}, rules::clipInsertIndex(document->recipe(), document->placements(), t));
                co_await inserting;
                break;
            }
            }
        }
    }(m_document, files, lane, belowMainTop, time);
}

// ---- The track headers ----

namespace {

// A lane's lock, hide or mute switch: its symbol at 9.5 px in a 16 × 16 frame, coral while on.
class HeaderSwitch final : public QAbstractButton {
public:
    HeaderSwitch(QString on, QString off, QWidget *parent)
        : QAbstractButton(parent)
        , m_on(std::move(on))
        , m_off(std::move(off))
    {
        setCheckable(true);
        setFixedSize(16, 16);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            painter.setPen(QPen(studioColor(StudioColor::accentCoral, this, 0.6), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        drawStudioSymbol(painter, QRectF(rect()), isChecked() ? m_on : m_off, 9.5,
                         studioColor(isChecked() ? StudioColor::accentCoral : StudioColor::mutedGrey, this));
    }

private:
    QString m_on;
    QString m_off;
};

// One lane's header row: its symbol and title, then its switches.
class TrackHeader final : public QWidget {
public:
    TrackHeader(EditLabDocument &document, const TimelineLayout::Lane &lane, QWidget *parent)
        : QWidget(parent)
        , m_lane(lane)
    {
        setObjectName(QStringLiteral("studio.timeline.header.") + lane.id());
        setFixedSize(int(rules::kHeaderWidth), int(rules::laneRowHeight(lane.kind)));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(7 + 14 + 3, 0, 7, 1);
        row->setSpacing(3);
        row->addStretch(1);
        const QString key = lane.id();
        const auto add = [&](const char *name, const char *on, const char *off, const char *tip,
                             void (EditLabDocument::*toggle)(const QString &)) {
            auto *button = new HeaderSwitch(QString::fromLatin1(on), QString::fromLatin1(off), this);
            button->setObjectName(QString::fromLatin1(name));
            const QString text = studioText(QString::fromLatin1(tip));
            button->setToolTip(text);
            button->setAccessibleName(text + QStringLiteral(": ") + lane.title());
            QPointer<EditLabDocument> target(&document);
            connect(button, &QAbstractButton::clicked, this, [target, toggle, key] {
                if (target)
                    (target->*toggle)(key);
            });
            row->addWidget(button);
            m_switches.append(button);
        };
        add("lock", "lock.fill", "lock.open", "Lock track", &EditLabDocument::toggleTrackLocked);
        if (lane.kind != Kind::audio && lane.kind != Kind::music)
            add("hide", "eye.slash", "eye", "Hide track", &EditLabDocument::toggleTrackHidden);
        if (lane.kind == Kind::main || lane.kind == Kind::layer || lane.kind == Kind::audio || lane.kind == Kind::music)
            add("mute", "speaker.slash.fill", "speaker.wave.2", "Mute track", &EditLabDocument::toggleTrackMuted);
        refresh(document.recipe());
    }

    [[nodiscard]] const TimelineLayout::Lane &lane() const { return m_lane; }
    [[nodiscard]] QAbstractButton *trackSwitch(const QString &which) const
    {
        for (QAbstractButton *button : m_switches) {
            if (button->objectName() == which)
                return button;
        }
        return nullptr;
    }

    void refresh(const EditRecipe &recipe)
    {
        for (QAbstractButton *button : std::as_const(m_switches)) {
            const QString which = button->objectName();
            const bool on = which == u"lock"   ? flag(recipe, m_lane.id(), &EditRecipe::TrackState::locked)
                            : which == u"hide" ? flag(recipe, m_lane.id(), &EditRecipe::TrackState::hidden)
                                               : flag(recipe, m_lane.id(), &EditRecipe::TrackState::muted);
            button->setChecked(on);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = height();
        drawStudioSymbol(painter, QRectF(7, 0, 14, h - 1), laneSymbol(m_lane.kind), 10.5,
                         studioColor(StudioColor::dimText, this));
        const double switches = double(m_switches.size()) * 19;
        const QFont font = uiFont(10.5, QFont::Medium);
        painter.setFont(font);
        painter.setPen(studioColor(StudioColor::strongText, this));
        const double width = rules::kHeaderWidth - 7 - 14 - 3 - 7 - switches - 3;
        painter.drawText(QRectF(24, 0, width, h - 1), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(m_lane.title(), Qt::ElideRight, width));
        painter.fillRect(QRectF(0, h - 1, this->width(), 1), studioColor(StudioColor::hairline, this));
    }

private:
    TimelineLayout::Lane m_lane;
    QList<QAbstractButton *> m_switches;
};

} // namespace

TimelineHeaders::TimelineHeaders(EditLabDocument &document, TimelineContent &content, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_content(content)
    , m_column(new QWidget(this))
{
    setObjectName(QStringLiteral("studio.timeline.headers"));
    setFixedWidth(int(rules::kHeaderWidth));
    connect(&content, &TimelineContent::changed, this, &TimelineHeaders::rebuild);
    connect(&document, &EditLabDocument::recipeChanged, this, &TimelineHeaders::refresh);
    rebuild();
}

void TimelineHeaders::setOffset(int offset)
{
    m_offset = offset;
    m_column->move(0, int(rules::kRulerHeight) - offset);
}

QAbstractButton *TimelineHeaders::trackSwitch(const QString &laneKey, const QString &which) const
{
    for (QObject *child : m_column->children()) {
        if (auto *header = dynamic_cast<TrackHeader *>(child); header && header->lane().id() == laneKey)
            return header->trackSwitch(which);
    }
    return nullptr;
}

void TimelineHeaders::rebuild()
{
    if (m_lanes == m_content.lanes()) {
        refresh();
        return;
    }
    m_lanes = m_content.lanes();
    qDeleteAll(m_column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    double top = 0;
    for (const TimelineLayout::Lane &lane : std::as_const(m_lanes)) {
        auto *header = new TrackHeader(*m_document, lane, m_column);
        header->move(0, int(top));
        header->show();
        top += rules::laneRowHeight(lane.kind);
    }
    m_column->resize(int(rules::kHeaderWidth), int(std::max(1.0, top)));
    setOffset(m_offset);
}

void TimelineHeaders::refresh()
{
    if (!m_document)
        return;
    for (QObject *child : m_column->children()) {
        if (auto *header = dynamic_cast<TrackHeader *>(child))
            header->refresh(m_document->recipe());
    }
}

// ---- The pane ----

EditStudioTimeline::EditStudioTimeline(EditLabDocument &document, std::shared_ptr<Defaults> defaults, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_defaults(std::move(defaults))
    , m_content(std::make_unique<TimelineContent>(document))
{
    setObjectName(QStringLiteral("studio.timeline"));
    if (m_defaults) {
        m_pps = rules::storedPps(m_defaults->value(kPpsKey));
        m_snapping = m_defaults->boolean(kSnapKey, true);
    }
    QVBoxLayout *column = studioPaneColumn(this);
    QWidget *inside = column->parentWidget();

    auto *toolbar = new QWidget(inside);
    toolbar->setObjectName(QStringLiteral("studio.timeline.toolbar"));
    toolbar->setFixedHeight(int(rules::kToolbarHeight));
    auto *tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(8, 0, 8, 0);
    tools->setSpacing(2);
    const auto divider = [&] {
        tools->addSpacing(4);
        auto *line = new QWidget(toolbar);
        line->setFixedSize(1, 18);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, studioColor(StudioColor::hairline, this));
        line->setPalette(palette);
        tools->addWidget(line);
        tools->addSpacing(4);
    };
    // Each tool with its action and when it is enabled (always where none is given).
    const auto tool = [&](const char *symbol, const char *tip, std::function<void(EditLabDocument &)> action,
                          std::function<bool(const EditLabDocument &)> enabled = {}) {
        auto *button = new StudioTool(QString::fromLatin1(symbol), QString::fromUtf8(tip), toolbar);
        button->setObjectName(QStringLiteral("studio.timeline.tool.") + QString::fromLatin1(symbol));
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (m_document)
                action(*m_document);
        });
        tools->addWidget(button);
        m_tools.append(button);
        if (enabled)
            m_toolRefresh.push_back([this, button, enabled] { button->setEnabled(m_document && enabled(*m_document)); });
        return button;
    };
    using Selection = EditLabSelection;
    const auto somethingSelected = [](const EditLabDocument &doc) {
        return doc.selection().kind() != Selection::Kind::project;
    };
    const auto clipOrLayer = [](const EditLabDocument &doc) {
        return doc.selection().kind() == Selection::Kind::segment || doc.selection().kind() == Selection::Kind::layer;
    };
    const auto clip = [](const EditLabDocument &doc) { return doc.selection().kind() == Selection::Kind::segment; };
    tool("arrow.uturn.backward", "Undo  Ctrl+Z", [](EditLabDocument &doc) { doc.undo(); },
         [](const EditLabDocument &doc) { return doc.canUndo(); });
    tool("arrow.uturn.forward", "Redo  Shift+Ctrl+Z", [](EditLabDocument &doc) { doc.redo(); },
         [](const EditLabDocument &doc) { return doc.canRedo(); });
    divider();
    tool("scissors", "Split at the playhead  Ctrl+B", [](EditLabDocument &doc) { doc.splitAtPlayhead(); });
    tool("arrow.left.to.line.compact", "Delete left of the playhead  Q",
         [](EditLabDocument &doc) { doc.trimToPlayhead(true); });
    tool("arrow.right.to.line.compact", "Delete right of the playhead  W",
         [](EditLabDocument &doc) { doc.trimToPlayhead(false); });
    tool("trash", "Delete  Delete", [](EditLabDocument &doc) { doc.deleteSelection(); }, somethingSelected);
    tool("plus.square.on.square", "Duplicate  Ctrl+D",
         [](EditLabDocument &doc) {
             doc.copySelection();
             doc.paste(std::nullopt);
         },
         somethingSelected);
    divider();
    tool("arrow.left.and.right.righttriangle.left.righttriangle.right", "Mirror",
         [](EditLabDocument &doc) {
             editSelectedTransform(doc, [](EditRecipe::Transform &transform) {
                 if (transform.flipX.value_or(false))
                     transform.flipX.reset();
                 else
                     transform.flipX = true;
             });
         },
         clipOrLayer);
    tool("rotate.right", "Rotate 90°",
         [](EditLabDocument &doc) {
             editSelectedTransform(doc, [](EditRecipe::Transform &transform) {
                 transform.rotation = std::fmod(transform.rotation.value_or(0) + 90, 360);
             });
         },
         clipOrLayer);
    tool("crop", "Fit / fill the frame",
         [](EditLabDocument &doc) {
             const bool segment = doc.selection().kind() == Selection::Kind::segment;
             editSelectedTransform(doc, [segment](EditRecipe::Transform &transform) {
                 const QString current = transform.fit.value_or(segment ? QStringLiteral("fill") : QStringLiteral("fit"));
                 transform.fit = current == u"fill" ? QStringLiteral("fit") : QStringLiteral("fill");
             });
         },
         clipOrLayer);
    tool("waveform.badge.minus", "Extract audio",
         [](EditLabDocument &doc) {
             if (doc.selection().kind() == Selection::Kind::segment)
                 doc.extractAudio(doc.selection().index());
         },
         clip);
    tool("arrow.uturn.left.circle", "Reverse",
         [](EditLabDocument &doc) {
             if (doc.selection().kind() != Selection::Kind::segment)
                 return;
             [](QPointer<EditLabDocument> document, qsizetype index) -> QCoro::Task<> {
                 auto reversing = document->reverseSegment(index);
                 co_await reversing;
             }(&doc, doc.selection().index());
         },
         [clip](const EditLabDocument &doc) { return clip(doc) && !doc.processing(); });
    tool("pause.rectangle", "Freeze frame",
         [](EditLabDocument &doc) {
             [](QPointer<EditLabDocument> document) -> QCoro::Task<> {
                 auto freezing = document->freezeFrame();
                 co_await freezing;
             }(&doc);
         },
         [](const EditLabDocument &doc) { return !doc.recipe().segments.isEmpty(); });
    StudioTool *keyframe = tool("diamond", "Keyframe at the playhead",
                                [](EditLabDocument &doc) { doc.toggleKeyframe(doc.selection()); },
                                [](const EditLabDocument &doc) { return doc.localTime(doc.selection()).has_value(); });
    m_toolRefresh.push_back([this, keyframe] {
        if (!m_document)
            return;
        const std::optional<double> local = m_document->localTime(m_document->selection());
        const std::optional<EditRecipe::Output> &output = m_document->recipe().output;
        const bool on = local && rules::keyframeAt(m_document->keyframes(m_document->selection()), *local,
                                                   output ? output->fps : std::nullopt);
        keyframe->setOn(on);
        keyframe->setSymbol(on ? QStringLiteral("diamond.fill") : QStringLiteral("diamond"));
    });
    tool("bookmark", "Marker at the playhead  M",
         [](EditLabDocument &doc) { doc.toggleMarker(std::round(doc.currentTime() * 100) / 100); });
    tool("textformat", "Add text at the playhead  T", [](EditLabDocument &doc) {
        doc.addText(std::nullopt, studioText(QStringLiteral("Default text")), std::nullopt, doc.currentTime());
    });
    tools->addStretch(1);
    tools->addSpacing(8);
    StudioTool *snap = tool("arrow.right.and.line.vertical.and.arrow.left", "Snapping on",
                            [this](EditLabDocument &) { toggleSnapping(); });
    m_toolRefresh.push_back([this, snap] {
        snap->setOn(m_snapping);
        snap->setTip(m_snapping ? QStringLiteral("Snapping on") : QStringLiteral("Snapping off"));
    });
    divider();
    tool("minus.magnifyingglass", "Zoom out", [this](EditLabDocument &) { zoomOut(); });
    m_zoom = new QSlider(Qt::Horizontal, toolbar);
    m_zoom->setObjectName(QStringLiteral("studio.timeline.zoom"));
    m_zoom->setFixedWidth(120);
    m_zoom->setRange(0, kZoomSliderSteps);
    setControlName(*m_zoom, studioText(QStringLiteral("Zoom")));
    connect(m_zoom, &QSlider::valueChanged, this, [this](int position) {
        const double low = std::log(rules::kMinPps);
        const double high = std::log(rules::kMaxPps);
        setPps(std::exp(low + (high - low) * position / kZoomSliderSteps));
    });
    tools->addWidget(m_zoom);
    tool("plus.magnifyingglass", "Zoom in", [this](EditLabDocument &) { zoomIn(); });
    tool("arrow.left.and.right.square", "Fit the whole film", [this](EditLabDocument &) { fit(); });
    column->addWidget(toolbar);
    column->addWidget(studioHairline(inside));

    auto *body = new QWidget(inside);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_headers = new TimelineHeaders(document, *m_content, body);
    m_canvas = new TimelineCanvas(document, *m_content, body);
    m_canvas->setSnapping(m_snapping);
    row->addWidget(m_headers);
    row->addWidget(m_canvas, 1);
    column->addWidget(body, 1);
    connect(m_canvas->verticalScrollBar(), &QScrollBar::valueChanged, m_headers, &TimelineHeaders::setOffset);
    connect(m_canvas, &TimelineCanvas::zoomRequested, this, &EditStudioTimeline::setPps);

    for (const auto signal : {&EditLabDocument::historyChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::recipeChanged, &EditLabDocument::jobsChanged,
                              &EditLabDocument::previewChanged})
        connect(&document, signal, this, &EditStudioTimeline::refreshTools);
    connect(&document, &EditLabDocument::mediaFactsChanged, this, &EditStudioTimeline::firstFit);
    connect(&document, &EditLabDocument::previewChanged, this, &EditStudioTimeline::follow);
    connect(&document.trimLive(), &editlab::EditStudioTrimLive::scrollNudged, this, &EditStudioTimeline::applyNudge);
    setPps(m_pps);
    refreshTools();
}

EditStudioTimeline::~EditStudioTimeline() = default;

StudioTool *EditStudioTimeline::tool(const QString &symbol) const
{
    for (StudioTool *button : m_tools) {
        if (button->objectName() == QStringLiteral("studio.timeline.tool.") + symbol)
            return button;
    }
    return nullptr;
}

void EditStudioTimeline::setPps(double pps)
{
    m_pps = rules::clampedPps(pps);
    m_canvas->setPps(m_pps);
    const double low = std::log(rules::kMinPps);
    const double high = std::log(rules::kMaxPps);
    const QSignalBlocker blocker(m_zoom);
    m_zoom->setValue(int(std::lround((std::log(m_pps) - low) / (high - low) * kZoomSliderSteps)));
    if (m_defaults)
        m_defaults->setValue(kPpsKey, m_pps);
}

void EditStudioTimeline::zoomIn()
{
    setPps(rules::zoomedIn(m_pps));
}

void EditStudioTimeline::zoomOut()
{
    setPps(rules::zoomedOut(m_pps));
}

void EditStudioTimeline::fit()
{
    if (!m_document)
        return;
    if (const std::optional<double> fitted = rules::fittedPps(width(), m_document->totalDuration()))
        setPps(*fitted);
}

void EditStudioTimeline::toggleSnapping()
{
    m_snapping = !m_snapping;
    if (m_canvas)
        m_canvas->setSnapping(m_snapping);
    if (m_defaults)
        m_defaults->setValue(kSnapKey, m_snapping);
    refreshTools();
}

void EditStudioTimeline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once laid out at the pane's width.
    QTimer::singleShot(0, this, &EditStudioTimeline::firstFit);
}

void EditStudioTimeline::firstFit()
{
    if (m_fitted || !m_document || !isVisible() || !(m_document->totalDuration() > 0))
        return;
    m_fitted = true;
    fit();
}

void EditStudioTimeline::refreshTools()
{
    for (const std::function<void()> &refresh : m_toolRefresh)
        refresh();
}

void EditStudioTimeline::follow()
{
    if (!m_document)
        return;
    const qint64 page = rules::followPage(m_document->currentTime(), width(), m_pps);
    const bool turned = m_page && *m_page != page;
    m_page = page;
    if (!turned || !m_document->isPlaying())
        return;
    QScrollBar *bar = m_canvas->horizontalScrollBar();
    const int target = int(std::lround(rules::followScroll(m_document->currentTime(), m_pps,
                                                           m_canvas->viewport()->width(), m_canvas->contentWidth())));
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void EditStudioTimeline::applyNudge()
{
    if (!m_document)
        return;
    const std::optional<editlab::EditStudioTrimLive::ScrollNudge> &nudge = m_document->trimLive().scrollNudge();
    if (!nudge || m_lastNudge == nudge->id)
        return;
    m_lastNudge = nudge->id;
    const double points = nudge->points;
    QTimer::singleShot(0, this, [this, points] {
        QScrollBar *bar = m_canvas->horizontalScrollBar();
        bar->setValue(int(std::lround(rules::nudgedScroll(bar->value(), points, m_canvas->contentWidth(),
                                                          m_canvas->viewport()->width()))));
    });
}

} // namespace tessary::editstudio
