/*
 * Trims the head and tail of a scene's clip and saves the one window that is kept. The strip turns
 * mouse events into dragChanged and dragEnded, and the handles turn arrow keys into nudge; these
 * change the shared EdgeTrimmerModel, and refresh then copies its state to the labels, buttons and
 * handles. Both ways end in commit, at once after a drag and after a delay for nudges, and commit
 * passes the cut to the save queue. The queue's changed signal leads back to refresh. Times can be
 * placed on the strip only after loadStrip has given the model a duration.
 */
#include "Tessary/storyboard/ui/scenecard/SceneEdgeTrimmer.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The interface language's text of an English key (the application's tables).
QString text(const char *english)
{
    return AppLanguage::localized(QString::fromUtf8(english));
}

using Edge = EdgeTrimmerModel::Edge;

// Negative times are shown as zero: -0.3 gives "0.0s", and 2.34 gives "2.3s".
QString secondsText(double seconds)
{
    return QStringLiteral("%1s").arg(std::max(0.0, seconds), 0, 'f', 1);
}

} // namespace

// --- EdgeTrimmerHandle

EdgeTrimmerHandle::EdgeTrimmerHandle(Edge edge, QWidget *parent)
    : QWidget(parent)
    , m_edge(edge)
{
    setFixedSize(int(EdgeTrimmerModel::kHandleWidth), EdgeTrimmerStrip::kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(edge == Edge::start ? text("Trim start") : text("Trim end"));
    setToolTip(edge == Edge::start ? text("Drag to set where the clip starts") : text("Drag to set where the clip ends"));
}

void EdgeTrimmerHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(body, StoryboardPalette::orange());
    QPainterPath grip;
    grip.addRoundedRect(QRectF(width() / 2.0 - 1, height() / 2.0 - 8, 2, 16), 1, 1);
    painter.fillPath(grip, withOpacity(QColor(Qt::black), 0.45));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(QColor(Qt::white), 0.9), 1.5));
        painter.drawPath(body);
    }
}

void EdgeTrimmerHandle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // One key press is one step, signed by direction: Right sends 1 and Left sends -1. Other
        // keys go to the base class, so Tab still moves the focus.
        Q_EMIT nudged(event->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void EdgeTrimmerHandle::mousePressEvent(QMouseEvent *event)
{
    // With the focus on the pressed handle, the arrow keys can go on adjusting the same edge after
    // the drag.
    setFocus(Qt::MouseFocusReason);
    // The strip decides which handle a press holds.
    event->ignore();
}

// --- EdgeTrimmerStrip

EdgeTrimmerStrip::EdgeTrimmerStrip(SceneEdgeTrimmer &trimmer, QWidget *parent)
    : QWidget(parent)
    , m_trimmer(trimmer)
    , m_start(new EdgeTrimmerHandle(Edge::start, this))
    , m_end(new EdgeTrimmerHandle(Edge::end, this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void EdgeTrimmerStrip::setFrames(QList<QImage> frames)
{
    m_frames = std::move(frames);
    update();
}

// Handles exist for an editable model only; otherwise they are hidden and keep their old place.
// Both lie inside the kept window: the start handle has its left side on the start, the end handle
// its right side on the end. With the end at x = 320, the end handle is placed at 320 less its own
// width.
void EdgeTrimmerStrip::placeHandles()
{
    const EdgeTrimmerModel &model = m_trimmer.model();
    const bool shown = model.isEditable();
    m_start->setVisible(shown);
    m_end->setVisible(shown);
    if (!shown)
        return;
    const double width = std::max(1, this->width());
    m_start->move(int(std::lround(model.position(model.start(), width))), 0);
    m_end->move(int(std::lround(model.position(model.end(), width) - EdgeTrimmerModel::kHandleWidth)), 0);
    // The edge times are given to screen readers here, so they stay in step with each move.
    m_start->setAccessibleDescription(text("%1 s").arg(QString::number(model.start(), 'f', 1)));
    m_end->setAccessibleDescription(text("%1 s").arg(QString::number(model.end(), 'f', 1)));
    update();
}

void EdgeTrimmerStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHandles();
}

// Paints from back to front: frames, dimmed removed parts, playhead bar, outline. The handles are
// child widgets and so appear above all of it.
void EdgeTrimmerStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EdgeTrimmerModel &model = m_trimmer.model();
    const double width = std::max(1, this->width());
    const double height = kHeight;

    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width, height), 8, 8);
    painter.setClipPath(clip);
    if (m_frames.isEmpty()) {
        painter.fillRect(QRectF(0, 0, width, height), withOpacity(QColor(Qt::white), 0.06));
    } else {
        // The frames share the width equally: 14 frames on a strip 320 wide get about 22.86 pixels
        // each.
        const double cell = width / m_frames.size();
        for (int index = 0; index < m_frames.size(); ++index) {
            const QImage &frame = m_frames[index];
            // A missing frame leaves its cell bare, and the others keep their places.
            if (frame.isNull())
                continue;
            const QRectF target(index * cell, 0, cell, height);
            // The frame is scaled to cover its cell, then cropped around the centre. The extra
            // pixel keeps the crop inside the image after rounding: a cell of 22.86 by 44 asks for
            // 24 by 45, a 160 by 90 frame becomes 80 by 45, and the crop starts at 28.57 and 0.5.
            const QSize scaled = frame.size().scaled(target.size().toSize() + QSize(1, 1), Qt::KeepAspectRatioByExpanding);
            const QImage filled = frame.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QRectF source((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2,
                target.width(), target.height());
            painter.drawImage(target, filled, source);
        }
    }
    // Ends the rounded clip; what follows is drawn without it.
    painter.restore();

    // Without a duration no time has a place on the strip. Written this way, the test also stops a
    // NaN.
    if (!(model.duration() > 0))
        return;
    for (const TimeRange &range : model.removedRanges()) {
        const double left = model.position(range.lower, width);
        painter.fillRect(QRectF(left, 0, std::max(0.0, model.position(range.upper, width) - left), height),
            withOpacity(QColor(Qt::black), 0.62));
    }
    // The trimmer holds the playhead in a QPointer, so this is null both when none was given and
    // after it was destroyed.
    const TrimPlayhead *playhead = m_trimmer.playhead();
    if (playhead && playhead->playing()) {
        const double left = std::clamp(model.position(playhead->time(), width) - 1, 0.0, width - 2);
        painter.fillRect(QRectF(left, 0, 2, height), QColor(Qt::white));
    }
    if (!model.hasSeveralCuts()) {
        const double left = model.position(model.start(), width);
        // A very short window still gets an outline 28 pixels wide, less the inset of one pixel on
        // each side.
        const double span = std::max(28.0, model.position(model.end(), width) - left);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(left + 1, 1, span - 2, height - 2), 6, 6);
        painter.strokePath(outline, QPen(StoryboardPalette::orange(), 2));
    }
}

void EdgeTrimmerStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_trimmer.model().isEditable())
        return;
    // The press point is kept for the whole drag and sent with every move, so the model can work
    // from where the drag began. It stays empty when the press was refused, and moves and releases
    // are then ignored.
    m_pressX = event->position().x();
    m_trimmer.dragChanged(*m_pressX, *m_pressX);
}

void EdgeTrimmerStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressX && (event->buttons() & Qt::LeftButton))
        m_trimmer.dragChanged(*m_pressX, event->position().x());
}

void EdgeTrimmerStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressX)
        return;
    m_pressX.reset();
    m_trimmer.dragEnded();
}

// --- SceneEdgeTrimmer

SceneEdgeTrimmer::SceneEdgeTrimmer(QUrl url, std::vector<StoryboardCut> cuts, TrimPlayhead *playhead, Hooks hooks,
    QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_playhead(playhead)
    , m_hooks(std::move(hooks))
    , m_saves(new TrimSaveQueue(m_hooks.save, this))
{
    // m_saves was built from m_hooks.save, since the hooks parameter is already moved from;
    // m_hooks must therefore stay declared before m_saves.
    m_model.setCuts(std::move(cuts));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_strip = new EdgeTrimmerStrip(*this, this);
    column->addWidget(m_strip);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const QColor secondary = secondaryColor(colorSchemeOf(this));
    m_startLabel = new QLabel(this);
    m_startLabel->setFont(monospaceFont(11));
    setTextColor(m_startLabel, secondary);
    row->addWidget(m_startLabel);
    row->addStretch(1);
    m_spinner = new SpinnerView([this] { return secondaryColor(colorSchemeOf(this)); }, 0, this);
    m_spinner->setFixedSize(12, 12);
    row->addWidget(m_spinner);
    m_keptLabel = new QLabel(this);
    m_keptLabel->setFont(uiFont(12, QFont::DemiBold));
    setTextColor(m_keptLabel, StoryboardPalette::orange());
    row->addWidget(m_keptLabel);
    m_editCuts = new TessaryButton(ButtonKind::quiet, this);
    static_cast<TessaryButton *>(m_editCuts)->setLabelSize(12);
    row->addWidget(m_editCuts);
    m_reset = new QToolButton(this);
    m_reset->setAutoRaise(true);
    m_reset->setIcon(symbolIcon(QStringLiteral("arrow.counterclockwise"), SymbolTone::secondary));
    row->addWidget(m_reset);
    row->addStretch(1);
    m_endLabel = new QLabel(this);
    m_endLabel->setFont(monospaceFont(11));
    setTextColor(m_endLabel, secondary);
    row->addWidget(m_endLabel);
    column->addLayout(row);

    m_failure = new QLabel(this);
    m_failure->setFont(uiFont(11));
    setTextColor(m_failure, StoryboardPalette::red());
    column->addWidget(m_failure);

    // The spinner and the failure line depend on the queue, so each change there needs a refresh.
    connect(m_saves, &TrimSaveQueue::changed, this, &SceneEdgeTrimmer::refresh);
    connect(m_editCuts, &QPushButton::clicked, this, [this] {
        if (m_hooks.editCuts)
            m_hooks.editCuts();
    });
    // No cut stands for the whole clip, so a reset is an ordinary commit of nothing.
    connect(m_reset, &QToolButton::clicked, this, [this] { commit(std::nullopt); });
    for (EdgeTrimmerHandle *handle : {m_strip->startHandle(), m_strip->endHandle()})
        connect(handle, &EdgeTrimmerHandle::nudged, this,
            [this, handle](int steps) { nudge(handle->edge(), steps); });
    // Playback moves only the bar, so a repaint of the strip is enough and the labels are left
    // alone.
    if (m_playhead)
        connect(m_playhead, &TrimPlayhead::changed, m_strip, qOverload<>(&QWidget::update));
    retranslate();
}

SceneEdgeTrimmer::~SceneEdgeTrimmer()
{
    // Wakes a nudge save that is still waiting; it then returns without touching the trimmer.
    if (m_pendingSave)
        m_pendingSave->cancel();
}

QCoro::Task<> SceneEdgeTrimmer::loadStrip()
{
    if (!m_hooks.loadStrip || m_url.isEmpty())
        co_return;
    // Each load takes a new number, and only the latest may apply its result. If a second load
    // starts during the first, the count is 2, and the first finds 1 != 2 and stops. The QPointer
    // covers a trimmer deleted during the wait, and must be tested before any member is read.
    const int generation = ++m_loadGeneration;
    QPointer<SceneEdgeTrimmer> self(this);
    const std::optional<FilmstripCache::Strip> strip = co_await m_hooks.loadStrip(m_url, EdgeTrimmerModel::kFrameCount);
    if (!self || generation != m_loadGeneration)
        co_return;
    if (!strip || !(strip->duration > 0))
        co_return;
    m_strip->setFrames(strip->frames);
    // The duration goes in before heldWindow and refresh are called, as both read the model.
    m_model.setDuration(strip->duration);
    if (m_playhead)
        m_playhead->setWindow(m_model.heldWindow());
    refresh();
}

void SceneEdgeTrimmer::setCuts(std::vector<StoryboardCut> cuts)
{
    m_model.setCuts(std::move(cuts));
    // Before the duration is known the playhead gets no window; loadStrip sets it later.
    if (m_playhead && m_model.duration() > 0)
        m_playhead->setWindow(m_model.heldWindow());
    refresh();
}

void SceneEdgeTrimmer::updateWindow()
{
    // Uses the model's present edges, so the playhead follows a drag or nudge that isn't committed
    // yet.
    if (m_playhead)
        m_playhead->setWindow(TimeRange{m_model.start(), m_model.end()});
}

void SceneEdgeTrimmer::dragChanged(double startX, double currentX)
{
    if (m_model.dragChanged(startX, currentX, std::max(1, m_strip->width()))) {
        updateWindow();
        refresh();
    }
}

void SceneEdgeTrimmer::dragEnded()
{
    // When the model returns no value, nothing is saved.
    if (const auto cut = m_model.dragEnded())
        commit(*cut);
}

void SceneEdgeTrimmer::nudge(Edge edge, int steps)
{
    if (!m_model.isEditable() || steps == 0)
        return;
    m_model.nudge(edge, steps);
    updateWindow();
    refresh();
    // A new nudge ends the wait of the one before, so a run is saved once, 600 ms after its last
    // step. Nudges at 0, 200 and 400 ms lead to a single commit at 1000 ms.
    if (m_pendingSave)
        m_pendingSave->cancel();
    m_pendingSave.emplace();
    saveAfterNudges(m_pendingSave->token());
}

QCoro::Task<> SceneEdgeTrimmer::saveAfterNudges(CancellationToken token)
{
    QPointer<SceneEdgeTrimmer> self(this);
    Sleeper &sleeper = m_hooks.sleeper ? *m_hooks.sleeper : systemSleeper();
    try {
        co_await sleeper.sleepFor(kNudgeSaveDelay, token);
    } catch (const CancellationError &) {
        co_return;
    }
    // The trimmer may have gone, or a newer nudge may have taken over, even when the sleep ended
    // normally.
    if (!self || token.isCancelled())
        co_return;
    // The cut is read after the wait, so it holds every step of the run.
    commit(m_model.committedCut());
}

void SceneEdgeTrimmer::commit(std::optional<StoryboardCut> cut)
{
    // The model and playhead take the cut before the queue does, so the display doesn't wait for
    // the save. Without a cut the playhead's window is lifted.
    m_model.applyCommit(cut);
    if (m_playhead)
        m_playhead->setWindow(cut ? std::optional<TimeRange>(TimeRange{cut->start, cut->end}) : std::nullopt);
    m_saves->submit(cut);
    refresh();
}

void SceneEdgeTrimmer::retranslate()
{
    m_editCuts->setText(text("Edit cuts"));
    m_editCuts->setToolTip(text("This clip has several cuts, made in the film's editor. They are edited there."));
    m_reset->setToolTip(text("Reset trim"));
    m_reset->setAccessibleName(text("Reset trim"));
    // The text is always set; refresh decides by the queue's failed state whether it is seen.
    m_failure->setText(text("The trim could not be saved."));
    refresh();
}

void SceneEdgeTrimmer::refresh()
{
    m_startLabel->setText(secondsText(m_model.shownStart()));
    m_endLabel->setText(secondsText(m_model.shownEnd()));
    m_keptLabel->setText(secondsText(m_model.keptLength()));
    m_spinner->setVisible(m_saves->saving());
    // These two buttons never show together: several cuts are edited elsewhere, and a reset is
    // offered only for a single window that trims something.
    m_editCuts->setVisible(m_model.hasSeveralCuts());
    m_reset->setVisible(!m_model.hasSeveralCuts() && m_model.isTrimmed());
    m_failure->setVisible(m_saves->failed());
    m_strip->placeHandles();
    m_strip->update();
}

} // namespace tessary
