/*
 * Edits the cuts of a scene's clip in place, with split, remove, trim, undo and save.
 * CutStripWidget and SceneInlineCuts share one CutStripInteraction: the strip feeds it mouse
 * positions and paints its state, while the buttons call its operations. After each edit refresh
 * sets the buttons and texts anew, for strip gestures by way of the edited signal. There is no
 * editor until load has brought a duration, and until then the editing pane stays hidden. Edits
 * remain in the interaction until saveTrim hands them to the save hook.
 */
#include "Tessary/storyboard/ui/scenecard/SceneInlineCuts.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/ui/scenecard/cutStripDrawing.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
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

QColor secondaryText(const QWidget *widget)
{
    return secondaryColor(colorSchemeOf(widget));
}

} // namespace

// --- CutStripWidget

CutStripWidget::CutStripWidget(CutStripInteraction &interaction, QWidget *parent)
    : QWidget(parent)
    , m_interaction(interaction)
{
    // Without tracking, moves arrive only with a button held, and the cursor could not change over
    // an edge.
    setMouseTracking(true);
    // A click gives the strip the focus, which brings Delete and Backspace into the reach of the
    // editor's shortcuts.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(text(
        "Clip pieces: click to pick one or to set the cut point, drag to select a range"));
    setToolTip(text(
        "Click to pick a piece and set the cut point. Drag a coral handle to trim; drag elsewhere to select a range. "
        "Save trim applies all cuts."));
}

void CutStripWidget::setFrames(QList<QImage> frames)
{
    m_frames = std::move(frames);
    update();
}

void CutStripWidget::setExpanded(bool expanded)
{
    m_expanded = expanded;
    setFixedHeight(expanded ? kExpandedHeight : kHeight);
    // The size hints report the current height, so the layout has to ask for them again.
    updateGeometry();
}

QSize CutStripWidget::sizeHint() const
{
    return {320, height()};
}

QSize CutStripWidget::minimumSizeHint() const
{
    return {40, height()};
}

// Paints in layers: background and frames first, then dropped pieces, the range box, the overlay,
// and last the preview of a dragged edge. Everything stays inside the rounded clip set at the
// start.
void CutStripWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(rect(), namedColor(NamedColor::appFieldRaised, colorSchemeOf(this)));

    drawStripFrames(painter, m_frames, size);
    const int count = int(m_frames.size());

    // Before the duration is loaded there are no windows or times to draw, only the frames.
    const auto &editor = m_interaction.editor();
    if (!editor)
        return;
    const double duration = editor->duration();
    drawDroppedPieces(painter, editor->windows(), size, duration);

    const double range = m_interaction.to() - m_interaction.from();
    // A range no longer than kVisibleRange gets no box. The duration is tested too, because the
    // width divides by it: a range of 2 s in a 10 s clip on a strip 320 wide gives a box of 64
    // pixels, and 2 pixels is the least.
    if (range > cutstrip::kVisibleRange && duration > 0) {
        painter.setPen(QPen(withOpacity(QColor(Qt::white), 0.9), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cutstrip::xForTime(m_interaction.from(), size.width(), duration), 1,
            std::max(2.0, range / duration * size.width()), size.height() - 2));
    }

    CutStripOverlay overlay;
    overlay.windows = editor->windows();
    overlay.duration = duration;
    overlay.selectedPiece = m_interaction.selectedPiece();
    overlay.dragging = m_interaction.dragging();
    overlay.cursor = m_interaction.cursor();
    // Only a drag that has a time gets a label; otherwise it stays empty.
    if (const auto time = m_interaction.draggedTime())
        overlay.label = cutstrip::formatSeconds(*time, interfaceLocale());
    drawStripOverlay(painter, overlay, size);

    // The frame under a dragged edge, inside the strip's top edge (the strip clips what would float above it).
    if (const auto time = m_interaction.draggedTime()) {
        // The count comes from the same list that the index is used on below; without a matching
        // frame no preview is drawn.
        if (const auto frame = cutstrip::previewFrame(*time, duration, count)) {
            const double left = cutstrip::previewLeft(*time, size.width(), duration);
            // The preview is 120 wide and at most 68 high, and shrinks with a low strip: a height
            // of 60 would leave 56.
            const QRectF box(left, 2, 120, std::min(68.0, size.height() - 4));
            QPainterPath rounded;
            rounded.addRoundedRect(box, 6, 6);
            painter.save();
            // Intersecting keeps the strip's own rounded clip in force as well.
            painter.setClipPath(rounded, Qt::IntersectClip);
            const QImage &image = m_frames[*frame];
            painter.drawImage(box, image.scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding));
            painter.restore();
            painter.strokePath(rounded, QPen(namedColor(NamedColor::appCoral), 1.5));
        }
    }
}

void CutStripWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressX = event->position().x();
    // Start and current position are equal here, so the interaction sees the press as a drag of no
    // length. Later moves send the same start with a new position.
    m_interaction.dragChanged(*m_pressX, *m_pressX, width());
    update();
    Q_EMIT edited();
}

void CutStripWidget::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    if (m_pressX && (event->buttons() & Qt::LeftButton)) {
        m_interaction.dragChanged(*m_pressX, x, width());
        update();
        Q_EMIT edited();
        return;
    }
    // With no drag under way, a move only picks the cursor: the resize shape where a press would
    // reach an edge, a cross elsewhere. Nothing is edited, so no signal is sent.
    setCursor(m_interaction.reachesEdge(x, width()) ? Qt::SizeHorCursor : Qt::CrossCursor);
}

void CutStripWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressX)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the drag ends, so a stray move or second release finds no drag.
    m_pressX.reset();
    m_interaction.dragEnded();
    update();
    Q_EMIT edited();
}

void CutStripWidget::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

// --- SceneInlineCuts

SceneInlineCuts::SceneInlineCuts(StoryboardScene scene, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_scene(std::move(scene))
    , m_hooks(std::move(hooks))
{
    // The order matters: the other two write to widgets that build creates.
    build();
    retranslate();
    refresh();
}

void SceneInlineCuts::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const auto secondary = [this] { return secondaryText(this); };
    m_loading = new SpinnerView(secondary, 0, this);
    m_loading->setFixedSize(16, 16);
    column->addWidget(m_loading);

    // Everything that needs a loaded clip sits in this pane, so refresh can hide or disable it as
    // a whole. The loading spinner and the error line stay outside and can be seen without it.
    m_editorPane = new QWidget(this);
    auto *pane = new QVBoxLayout(m_editorPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_heading = new QLabel(m_editorPane);
    QFont headingFont = uiFont(10, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_heading->setFont(headingFont);
    setTextColor(m_heading, secondaryText(this));
    header->addWidget(m_heading, 1);
    const auto iconButton = [this](const QString &symbol) {
        auto *button = new QToolButton(m_editorPane);
        button->setAutoRaise(true);
        button->setIcon(symbolIcon(symbol, SymbolTone::secondary));
        button->setFixedSize(22, 22);
        return button;
    };
    m_undo = iconButton(QStringLiteral("arrow.counterclockwise"));
    m_redo = iconButton(QStringLiteral("arrow.clockwise"));
    m_expand = iconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    header->addWidget(m_undo);
    header->addWidget(m_redo);
    header->addWidget(m_expand);
    pane->addLayout(header);

    // The strip keeps a reference to m_interaction, so its gestures and the buttons below work on
    // the same state.
    m_strip = new CutStripWidget(m_interaction, m_editorPane);
    pane->addWidget(m_strip);

    auto *actions = new QWidget(m_editorPane);
    auto *flow = new FlowLayout(6, actions);
    flow->setContentsMargins(0, 0, 0, 0);
    // Creates a button, adds it to the flow and stores it in the given member; the order of the
    // calls is the order on screen.
    const auto actionButton = [actions, flow](QPushButton *&slot) {
        auto *button = new TessaryButton(ButtonKind::secondary, actions);
        button->setLabelSize(12);
        flow->addWidget(button);
        slot = button;
    };
    actionButton(m_split);
    m_split->setIcon(symbolIcon(QStringLiteral("scissors")));
    actionButton(m_remove);
    // Without the hook the button isn't made and m_editor stays null, hence the tests before each
    // use.
    if (m_hooks.openEditor)
        actionButton(m_editor);
    actionButton(m_reset);
    actionButton(m_save);
    pane->addWidget(actions);

    m_kept = new QLabel(m_editorPane);
    m_kept->setFont(uiFont(11));
    setTextColor(m_kept, secondaryText(this));
    pane->addWidget(m_kept);
    m_hint = new QLabel(m_editorPane);
    m_hint->setFont(uiFont(11));
    m_hint->setWordWrap(true);
    setTextColor(m_hint, secondaryText(this));
    pane->addWidget(m_hint);
    m_savingIndicator = new SpinnerView(secondary, 0, m_editorPane);
    m_savingIndicator->setFixedSize(14, 14);
    pane->addWidget(m_savingIndicator);
    column->addWidget(m_editorPane);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setFont(uiFont(11));
    m_errorLabel->setWordWrap(true);
    setTextColor(m_errorLabel, StoryboardPalette::red());
    column->addWidget(m_errorLabel);

    // Delete and Backspace reach the strip only while a piece is picked, and only inside this editor, so text
    // fields elsewhere keep their Backspace.
    m_delete = new QShortcut(QKeySequence(Qt::Key_Delete), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    m_backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), this, nullptr, nullptr,
        Qt::WidgetWithChildrenShortcut);
    for (QShortcut *shortcut : {m_delete, m_backspace})
        connect(shortcut, &QShortcut::activated, this, [this] {
            // These keys act on a picked piece only; a dragged range without one is left to the
            // button.
            if (m_interaction.selectedPiece())
                removePiece();
        });

    connect(m_strip, &CutStripWidget::edited, this, &SceneInlineCuts::refresh);
    connect(m_undo, &QToolButton::clicked, this, [this] {
        m_interaction.undo();
        refresh();
    });
    connect(m_redo, &QToolButton::clicked, this, [this] {
        m_interaction.redo();
        refresh();
    });
    // The height is no part of the edit state, so no refresh is needed.
    connect(m_expand, &QToolButton::clicked, this, [this] { m_strip->setExpanded(!m_strip->isExpanded()); });
    connect(m_split, &QPushButton::clicked, this, &SceneInlineCuts::splitAtCursor);
    connect(m_remove, &QPushButton::clicked, this, &SceneInlineCuts::removePiece);
    if (m_editor)
        connect(m_editor, &QPushButton::clicked, this, [this] {
            if (m_hooks.openEditor)
                m_hooks.openEditor();
        });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_interaction.reset();
        refresh();
    });
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    connect(m_save, &QPushButton::clicked, this, [this] { saveTrim(); });
}

void SceneInlineCuts::retranslate()
{
    m_heading->setText(text("CLIP EDITING"));
    m_undo->setToolTip(text("Undo"));
    m_undo->setAccessibleName(text("Undo"));
    m_redo->setToolTip(text("Redo"));
    m_redo->setAccessibleName(text("Redo"));
    m_expand->setToolTip(text("Expand trim strip"));
    m_expand->setAccessibleName(text("Expand trim strip"));
    m_split->setText(text("Split"));
    m_remove->setText(text("Remove piece"));
    if (m_editor) {
        m_editor->setText(text("Open the big editor"));
        m_editor->setToolTip(text("Zoom, frame by frame"));
    }
    m_reset->setText(text("Reset"));
    m_save->setText(text("Save trim"));
    m_hint->setText(text("Click where to cut and ✂ — split · click a piece and Delete — remove it · drag the coral "
                       "edges — trim"));
    // The tooltips of Split and Remove and the kept text depend on the state, so refresh writes
    // them in the new language.
    refresh();
}

QString SceneInlineCuts::keptText() const
{
    const auto &editor = m_interaction.editor();
    // Empty until a clip is loaded.
    return editor ? cutstrip::keptText(editor->windows(), editor->duration(), interfaceLocale()) : QString();
}

void SceneInlineCuts::refresh()
{
    const bool hasEditor = m_interaction.editor().has_value();
    // The spinner stands for "neither editor nor error yet". After a failed save both the pane and
    // the error are visible, so the user can go on from the same edits.
    m_loading->setVisible(!hasEditor && !m_error);
    m_editorPane->setVisible(hasEditor);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_savingIndicator->setVisible(m_saving);
    // Locks the whole pane during a save, so the cuts can't change between being sent and being
    // marked as saved.
    m_editorPane->setEnabled(!m_saving);
    if (!hasEditor)
        return;
    m_undo->setEnabled(m_interaction.canUndo());
    m_redo->setEnabled(m_interaction.canRedo());
    m_split->setEnabled(m_interaction.canSplit());
    m_split->setToolTip(m_interaction.canSplit() ? text("Cut the piece in two where you clicked.")
                                                 : text("Click the strip where to cut first."));
    m_remove->setEnabled(m_interaction.canRemove());
    m_remove->setToolTip(m_interaction.canRemove()
            ? text("Takes the picked piece (or the selected range) out of the film. The clip itself is not changed.")
            : text("Click a piece or drag across the strip first."));
    // Reset and Save are offered only while the edit differs from what was last saved.
    const bool unsaved = m_interaction.hasUnsavedChange();
    m_reset->setEnabled(unsaved);
    m_save->setEnabled(unsaved);
    m_kept->setText(keptText());
    const bool picked = m_interaction.selectedPiece().has_value();
    // A disabled shortcut leaves its key free, so Delete and Backspace are taken only while a
    // piece is picked.
    m_delete->setEnabled(picked);
    m_backspace->setEnabled(picked);
    m_strip->update();
}

void SceneInlineCuts::splitAtCursor()
{
    m_interaction.splitAtCursor();
    refresh();
}

void SceneInlineCuts::removePiece()
{
    m_interaction.removePiece();
    refresh();
}

QCoro::Task<> SceneInlineCuts::load()
{
    if (!m_scene.videoURL || !m_hooks.loadStrip)
        co_return;
    // Only the latest load may apply its result: an older one finds that its number no longer
    // matches and stops. The QPointer is tested first, because the widget may be deleted during
    // the wait.
    const int generation = ++m_loadGeneration;
    QPointer<SceneInlineCuts> self(this);
    const std::optional<FilmstripCache::Strip> strip = co_await m_hooks.loadStrip(*m_scene.videoURL, kFrameCount);
    if (!self || generation != m_loadGeneration)
        co_return;
    // A strip without a positive duration counts as a failure, as no cut could be placed in it.
    if (strip && strip->duration > 0) {
        if (m_hooks.onDuration)
            m_hooks.onDuration(strip->duration);
        // The interaction gets the duration together with the scene's cuts, which creates the
        // editor that refresh looks for.
        m_interaction.load(strip->duration, m_scene.cuts);
        m_strip->setFrames(strip->frames);
        m_error.reset();
    } else {
        // Setting an error also ends the loading state, since the spinner shows only without one.
        m_error = text("Could not load clip duration. Reopen the scene to retry.");
    }
    refresh();
}

QCoro::Task<> SceneInlineCuts::saveTrim()
{
    // A second click during a save does nothing, so two saves never overlap.
    if (!m_interaction.editor() || m_saving)
        co_return;
    // The cuts are copied before the wait, and the same copy is marked as saved afterwards.
    std::vector<StoryboardCut> cuts = m_interaction.cutsToSave();
    m_saving = true;
    m_error.reset();
    refresh();
    QPointer<SceneInlineCuts> self(this);
    std::optional<QString> failure;
    // The hook gets the last saved cuts along with the new ones, and answers with an error text,
    // or with nothing when it succeeded.
    if (m_hooks.save)
        failure = co_await m_hooks.save(m_interaction.saved(), cuts);
    // The widget may have been closed during the save; no member may be touched then.
    if (!self)
        co_return;
    // On failure the interaction isn't marked, so the edits are kept and can be saved again.
    if (failure)
        m_error = *failure;
    else
        m_interaction.markSaved(std::move(cuts));
    // Cleared on success and failure alike, or the pane would stay disabled.
    m_saving = false;
    refresh();
}

} // namespace tessary
