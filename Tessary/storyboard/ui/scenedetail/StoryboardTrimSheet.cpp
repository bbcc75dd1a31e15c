/*
 * Builds the trim sheet and ties it to its model and player. Clicks, keys and strip drags go to
 * the model or the player; their changed signals come back to refresh(), which rewrites the
 * widgets from the current state, so the widgets hold no editing state of their own. The strip
 * paints straight from the model and reports mouse positions to it as a drag from a fixed start.
 * Closing also runs through the model, which can have the sheet ask about unsaved changes first.
 * The sheet owns both objects, and the player must be deleted before the model it drives.
 */
#include "Tessary/storyboard/ui/scenedetail/StoryboardTrimSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/ui/scenecard/cutStripDrawing.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The slider runs in tenths of the zoom.
constexpr int kZoomSteps = 10;

// The colour is looked up for the widget's scheme at the moment of the call; a caption is given
// the value of the time it was made.
QColor secondaryText(const QWidget *widget)
{
    return secondaryColor(colorSchemeOf(widget));
}

QLabel *caption(qreal size, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setFont(uiFont(size, weight));
    setTextColor(label, secondaryText(parent));
    return label;
}

// Takes no keyboard focus, so a click does not move the focus here and Space does not press the
// button afterwards.
QToolButton *glyphButton(const QString &symbol, QWidget *parent, int side = 24)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, SymbolTone::primary));
    button->setFixedSize(side, side);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A borderless text button of the transport bar, in 11 points.
QPushButton *barButton(const QString &symbol, QWidget *parent)
{
    auto *button = new TessaryButton(ButtonKind::quiet, parent);
    button->setLabelSize(11);
    if (!symbol.isEmpty())
        button->setIcon(symbolIcon(symbol, SymbolTone::primary));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// --- TrimStripView

TrimStripView::TrimStripView(TrimSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedHeight(kHeight);
    // Without tracking, Qt sends moves only while a button is down, and the cursor could not
    // change when the mouse merely passes over an edge.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Later steps paint over earlier ones: the frames, the dropped pieces, the selected range, then
// edges and playhead. The thumbnails need no editor, so they are drawn even before there is one;
// everything after them needs its windows and duration.
void TrimStripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    drawStripFrames(painter, m_model.thumbnails(), size);
    const std::optional<SceneCutEditor> &editor = m_model.editor();
    if (!editor)
        return;
    const double duration = editor->duration();
    drawDroppedPieces(painter, editor->windows(), size, duration);
    const double range = m_model.selectionTo() - m_model.selectionFrom();
    // A range too short to see gets no frame, and the duration test guards the division below.
    // With a duration of 10, a range of 2 to 5 on a strip 600 wide gives a frame 3 / 10 * 600 =
    // 180 wide. The pen is 2 wide and centred on the line, so starting at 1 and taking 2 off the
    // height keeps the top and bottom lines inside the widget.
    if (range > cutstrip::kVisibleRange && duration > 0) {
        painter.setPen(QPen(namedColor(NamedColor::appCoral), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cutstrip::xForTime(m_model.selectionFrom(), size.width(), duration), 1,
            range / duration * size.width(), size.height() - 2));
    }
    CutStripOverlay overlay;
    overlay.windows = editor->windows();
    overlay.duration = duration;
    overlay.selectedPiece = m_model.selectedPiece();
    // While an edge is dragged it is labelled with its time; otherwise the picked edge is drawn wider, unlabelled.
    const CutStripInteraction &strip = m_model.strip();
    // A drag in progress wins over the picked edge, as the overlay has room for one marked edge
    // only.
    overlay.dragging = strip.dragging() ? strip.dragging() : m_model.selectedEdge();
    if (const std::optional<double> dragged = strip.draggedTime())
        overlay.label = cutstrip::formatSeconds(*dragged, interfaceLocale());
    overlay.cursor = m_model.playhead();
    overlay.cursorColor = StoryboardPalette::coral();
    drawStripOverlay(painter, overlay, size);
}

void TrimStripView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press is reported as a drag of no length. The start is kept and sent again with each move,
    // so the model gets the whole drag each time and has no steps to add up.
    m_pressX = event->position().x();
    // Positions and width are both those of the whole zoomed strip, so the scroll position needs
    // no correction: at zoom 3 in a viewport of 800 the width is 2400, and x = 1200 is the middle
    // of the strip wherever it is scrolled to.
    m_model.stripDragChanged(*m_pressX, *m_pressX, width());
}

void TrimStripView::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    // Both conditions count: the press must have begun on this strip and the left button must
    // still be down. Any other move only picks the cursor.
    if (m_pressX && (event->buttons() & Qt::LeftButton)) {
        m_model.stripDragChanged(*m_pressX, x, width());
        return;
    }
    setCursor(m_model.stripReachesEdge(x, width()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void TrimStripView::mouseReleaseEvent(QMouseEvent *event)
{
    // Without a left press that began here there is no drag to end, so stripDragEnded() is called
    // only after a stripDragChanged().
    if (event->button() != Qt::LeftButton || !m_pressX)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the model is told, so whatever runs from stripDragEnded() already finds no
    // drag held here.
    m_pressX.reset();
    m_model.stripDragEnded();
}

void TrimStripView::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

// --- StoryboardTrimSheet

StoryboardTrimSheet::StoryboardTrimSheet(TrimSheetModel *model, TrimSheetPlayer::Services player,
    TessaryVideoPlayer::Services view, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_viewServices(std::move(view))
{
    // The sheet takes the model over. The player is handed a reference to it, so the model has to
    // exist first and outlive the player; the destructor sees to the second half.
    model->setParent(this);
    m_player = new TrimSheetPlayer(*model, std::move(player), this);
    setObjectName(QStringLiteral("storyboardTrimSheet"));
    setFixedSize(kSize);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, namedColor(NamedColor::appPanel, colorSchemeOf(this)));
    setPalette(background);
    // Comes after the player, because the video view is made on its engine, and before the
    // connections and retranslate(), because refresh() writes to the widgets made here.
    build();
    connect(m_model, &TrimSheetModel::changed, this, &StoryboardTrimSheet::refresh);
    connect(m_player, &TrimSheetPlayer::changed, this, &StoryboardTrimSheet::refresh);
    connect(m_model, &TrimSheetModel::closeRequested, this, &StoryboardTrimSheet::close);
    // Once the clip is read, a scene that already has a trim opens on its final cut, paused.
    connect(m_model, &TrimSheetModel::changed, this, [this] {
        // The changed signal comes many times, and this must act once. While the clip is read, or
        // when there is no editor, the flag stays unset, so a later change that brings an editor
        // still gets its turn.
        if (m_openedOnClip || m_model->loading() || !m_model->editor())
            return;
        // Set before playback is asked for, so a changed signal sent from inside playFinalCut()
        // does not start it a second time. It is set for a scene without cuts too, which then
        // simply stays as it opened.
        m_openedOnClip = true;
        if (!m_model->scene().cuts.empty()) {
            auto play = m_player->playFinalCut(false);
            Q_UNUSED(play);
        }
    });
    // Ends in refresh(), so the sheet shows the model's state even before the first changed
    // signal.
    retranslate();
}

// The explicit deletes fix the order. The model became a child before the player did, so leaving
// both to the parent's clean-up could destroy the model while the player still holds its
// reference.
StoryboardTrimSheet::~StoryboardTrimSheet()
{
    if (m_model)
        m_model->disappear();
    // The view of the player's frames first, then the player, then (with the other children) the model it drives.
    delete m_video;
    m_video = nullptr;
    delete m_player;
    // From here on refresh() finds no player and returns, should a changed signal still arrive
    // while the children are taken down.
    m_player = nullptr;
}

QString StoryboardTrimSheet::text(const char *english) const
{
    // The model translates by its own services; the program's language stands in once the model is
    // gone.
    return m_model ? m_model->localized(english) : AppLanguage::localized(QString::fromUtf8(english));
}

StoryboardTrimSheet *StoryboardTrimSheet::make(AppModel &model, const StoryboardScene &scene, QWidget *parent)
{
    auto *sheet = new StoryboardTrimSheet(new TrimSheetModel(scene, TrimSheetModel::Services::of(model)),
        TrimSheetPlayer::Services::program(), TessaryVideoPlayer::Services::program(), parent);
    // Read once the sheet is built; a sheet closed first stops the read.
    QPointer<TrimSheetModel> held(&sheet->model());
    // The call is queued on the sheet, so Qt drops it if the sheet is deleted before the event
    // loop gets to it; the guarded pointer covers the case that only the model is gone. Being
    // queued, it also lets the caller connect to the sheet before the read begins.
    QMetaObject::invokeMethod(sheet, [held] {
        if (held) {
            auto load = held->load();
            Q_UNUSED(load);
        }
    }, Qt::QueuedConnection);
    return sheet;
}

// Makes each fixed widget once, without its words: retranslate() writes the texts and refresh()
// sets values and visibility. The strip pane and the loading row stand one after the other in the
// same column, and refresh() shows at most one of them. Only the dropped-piece chips are made
// later, in rebuildDroppedRow().
void StoryboardTrimSheet::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 22, 22, 22);
    header->setSpacing(18);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("trimSheet.title"));
    m_title->setFont(uiFont(22, QFont::DemiBold));
    m_subtitle = caption(11, this);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_close = new TessaryButton(ButtonKind::quiet, this);
    m_close->setObjectName(QStringLiteral("trimSheet.close"));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::primary));
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    // Body.
    auto *body = new QVBoxLayout;
    body->setContentsMargins(22, 22, 22, 22);
    body->setSpacing(12);
    // Draws from the player's engine, which is why the destructor deletes this view before the
    // player.
    m_video = new TessaryVideoPlayer(m_player->engine(), TessaryVideoPlayer::Style::full, this, m_viewServices);
    m_video->setMinimumHeight(280);
    m_video->setMaximumHeight(360);
    body->addWidget(m_video, 1);

    auto *transport = new QHBoxLayout;
    transport->setSpacing(8);
    m_playFinalCut = barButton(QStringLiteral("play.fill"), this);
    m_playFinalCut->setObjectName(QStringLiteral("trimSheet.playFinalCut"));
    // The spinner gets a function rather than a colour, so the colour can be looked up again when
    // the scheme changes.
    m_building = new SpinnerView([this] { return secondaryText(this); }, 0, this);
    m_building->setFixedSize(14, 14);
    m_playSource = barButton(QStringLiteral("play"), this);
    m_pause = glyphButton(QStringLiteral("pause.fill"), this);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::VLine);
    rule->setFixedHeight(18);
    m_back = glyphButton(QStringLiteral("chevron.backward"), this);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("trimSheet.time"));
    m_time->setFont(monospaceFont(11));
    // A fixed width with monospaced digits keeps the buttons to the right from shifting as the
    // time runs.
    m_time->setFixedWidth(56);
    m_time->setAlignment(Qt::AlignCenter);
    m_forward = glyphButton(QStringLiteral("chevron.forward"), this);
    m_split = new QPushButton(this);
    m_split->setObjectName(QStringLiteral("trimSheet.split"));
    m_split->setIcon(symbolIcon(QStringLiteral("scissors"), StoryboardPalette::coral()));
    m_split->setFont(uiFont(12, QFont::DemiBold));
    m_split->setFixedHeight(28);
    m_split->setFocusPolicy(Qt::NoFocus);
    const QColor coral = StoryboardPalette::coral();
    // The fill and the border carry opacity, so they are written in the form with alpha; the plain
    // name() would drop it. The radius of 14 is half the fixed height of 28, which makes the ends
    // round.
    m_split->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 14px;"
                                          " padding: 0 12px; color: %3; }")
                               .arg(withOpacity(coral, 0.18).name(QColor::HexArgb),
                                   withOpacity(coral, 0.7).name(QColor::HexArgb), coral.name()));
    m_markIn = barButton(QString(), this);
    m_markOut = barButton(QString(), this);
    auto *zoomOut = new QLabel(this);
    zoomOut->setPixmap(symbolIcon(QStringLiteral("minus.magnifyingglass"), SymbolTone::secondary).pixmap(14, 14));
    m_zoom = new QSlider(Qt::Horizontal, this);
    m_zoom->setObjectName(QStringLiteral("trimSheet.zoom"));
    // A slider holds whole numbers only, so the zoom is stored in tenths: 2.5 becomes 25 here and
    // is divided by 10 again on its way to the model.
    m_zoom->setRange(int(TrimSheetModel::kMinimumZoom * kZoomSteps), int(TrimSheetModel::kMaximumZoom * kZoomSteps));
    m_zoom->setFixedWidth(110);
    m_zoom->setFocusPolicy(Qt::NoFocus);
    auto *zoomIn = new QLabel(this);
    zoomIn->setPixmap(symbolIcon(QStringLiteral("plus.magnifyingglass"), SymbolTone::secondary).pixmap(14, 14));
    for (QWidget *widget : std::initializer_list<QWidget *>{m_playFinalCut, m_building, m_playSource, m_pause, rule,
             m_back, m_time, m_forward, m_split, m_markIn, m_markOut})
        transport->addWidget(widget);
    transport->addStretch(1);
    transport->addWidget(zoomOut);
    transport->addWidget(m_zoom);
    transport->addWidget(zoomIn);
    body->addLayout(transport);

    // The strip on its panel, and its hint.
    m_stripPane = new QWidget(this);
    auto *pane = new QVBoxLayout(m_stripPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(6);
    auto *stripFrame = new QWidget(m_stripPane);
    stripFrame->setObjectName(QStringLiteral("trimSheet.stripFrame"));
    stripFrame->setAutoFillBackground(true);
    QPalette stripGround = stripFrame->palette();
    stripGround.setColor(QPalette::Window, namedColor(NamedColor::appFieldRaised, colorSchemeOf(this)));
    stripFrame->setPalette(stripGround);
    auto *frameLayout = new QVBoxLayout(stripFrame);
    // 96 points high with the strip; the scroll bar of a zoomed strip goes under it, not over it.
    frameLayout->setContentsMargins(0, 6, 0, 6);
    m_stripScroll = new QScrollArea(stripFrame);
    scrollWithContent(*m_stripScroll);
    m_stripScroll->setFrameShape(QFrame::NoFrame);
    m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's width is set by refresh() as viewport width times zoom, so the scroll area must
    // not fit the strip to its viewport.
    m_stripScroll->setWidgetResizable(false);
    // Lets the raised ground of the strip frame show through behind the strip.
    m_stripScroll->viewport()->setAutoFillBackground(false);
    m_strip = new TrimStripView(*m_model, m_stripScroll);
    m_strip->setObjectName(QStringLiteral("trimSheet.strip"));
    m_stripScroll->setWidget(m_strip);
    frameLayout->addWidget(m_stripScroll);
    pane->addWidget(stripFrame);
    m_hint = caption(11, m_stripPane);
    pane->addWidget(m_hint);
    body->addWidget(m_stripPane);

    m_loadingRow = new QWidget(this);
    m_loadingRow->setFixedHeight(90);
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new SpinnerView([this] { return secondaryText(this); }, 0, m_loadingRow);
    spinner->setFixedSize(16, 16);
    m_loadingText = caption(11, m_loadingRow);
    loading->addWidget(spinner);
    loading->addWidget(m_loadingText);
    loading->addStretch(1);
    body->addWidget(m_loadingRow);

    m_summary = new QWidget(this);
    auto *summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(10);
    m_kept = new QLabel(m_summary);
    m_kept->setObjectName(QStringLiteral("trimSheet.kept"));
    m_kept->setFont(uiFont(11, QFont::Medium));
    m_selected = new QLabel(m_summary);
    m_selected->setObjectName(QStringLiteral("trimSheet.selected"));
    m_selected->setFont(uiFont(11));
    setTextColor(m_selected, StoryboardPalette::coral());
    m_undo = glyphButton(QStringLiteral("arrow.uturn.backward"), m_summary);
    m_redo = glyphButton(QStringLiteral("arrow.uturn.forward"), m_summary);
    m_remove = barButton(QStringLiteral("trash"), m_summary);
    m_remove->setObjectName(QStringLiteral("trimSheet.remove"));
    summary->addWidget(m_kept);
    summary->addWidget(m_selected);
    summary->addStretch(1);
    summary->addWidget(m_undo);
    summary->addWidget(m_redo);
    summary->addWidget(m_remove);
    body->addWidget(m_summary);

    m_droppedRow = new QWidget(this);
    auto *dropped = new QHBoxLayout(m_droppedRow);
    dropped->setContentsMargins(0, 0, 0, 0);
    dropped->setSpacing(6);
    m_droppedLabel = caption(10.5, m_droppedRow);
    // The label stays at index 0 and the stretch at the end; rebuildDroppedRow() counts on this
    // when it inserts the chips from index 1 on.
    dropped->addWidget(m_droppedLabel);
    dropped->addStretch(1);
    body->addWidget(m_droppedRow);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("trimSheet.error"));
    m_error->setFont(uiFont(11));
    m_error->setWordWrap(true);
    // The message can be selected with the mouse, so that it can be copied.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_error, namedColor(NamedColor::appCoral));
    body->addWidget(m_error);
    body->addStretch(0);
    column->addLayout(body, 1);
    column->addWidget(makeDivider(this));

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    footer->setSpacing(10);
    m_reset = new TessaryButton(ButtonKind::secondary, this);
    m_reset->setObjectName(QStringLiteral("trimSheet.reset"));
    m_cancel = new TessaryButton(ButtonKind::quiet, this);
    m_cancel->setObjectName(QStringLiteral("trimSheet.cancel"));
    m_saving = new SpinnerView([] { return QColor(Qt::white); }, 0, this);
    m_saving->setFixedSize(14, 14);
    m_save = new TessaryButton(ButtonKind::primary, this);
    m_save->setObjectName(QStringLiteral("trimSheet.save"));
    footer->addWidget(m_reset);
    footer->addStretch(1);
    footer->addWidget(m_cancel);
    footer->addWidget(m_saving);
    footer->addWidget(m_save);
    column->addLayout(footer);

    // What the controls do.
    TrimSheetModel *model = m_model;
    // Neither button closes the sheet directly. The sheet closes on the model's closeRequested,
    // and puts the discard question when refresh() finds confirmingDiscard() set.
    connect(m_close, &QPushButton::clicked, model, &TrimSheetModel::attemptClose);
    connect(m_cancel, &QPushButton::clicked, model, &TrimSheetModel::attemptClose);
    // The model is the context of the connection as well as the captured pointer, so the
    // connection ends with the model and the bare pointer is not used after it. The other lambdas
    // with the model as context rely on the same.
    connect(m_save, &QPushButton::clicked, model, [model] {
        auto save = model->saveTrim();
        Q_UNUSED(save);
    });
    connect(m_reset, &QPushButton::clicked, model, &TrimSheetModel::reset);
    // Passes true to start playing, where the opening of the sheet passes false to stay paused.
    connect(m_playFinalCut, &QPushButton::clicked, m_player, [this] {
        auto play = m_player->playFinalCut(true);
        Q_UNUSED(play);
    });
    connect(m_playSource, &QPushButton::clicked, m_player, &TrimSheetPlayer::playSource);
    connect(m_pause, &QToolButton::clicked, m_player, &TrimSheetPlayer::pause);
    connect(m_back, &QToolButton::clicked, model, [model] { model->stepPlayhead(-1, false); });
    connect(m_forward, &QToolButton::clicked, model, [model] { model->stepPlayhead(+1, false); });
    connect(m_split, &QPushButton::clicked, model, &TrimSheetModel::splitAtPlayhead);
    connect(m_markIn, &QPushButton::clicked, model, &TrimSheetModel::markIn);
    connect(m_markOut, &QPushButton::clicked, model, &TrimSheetModel::markOut);
    connect(m_undo, &QToolButton::clicked, model, &TrimSheetModel::undo);
    connect(m_redo, &QToolButton::clicked, model, &TrimSheetModel::redo);
    connect(m_remove, &QPushButton::clicked, model, &TrimSheetModel::removePicked);
    // The way back, from the model to the slider, is in refresh(), which blocks this signal while
    // it sets the value.
    connect(m_zoom, &QSlider::valueChanged, model, [model](int value) { model->setZoom(double(value) / kZoomSteps); });

    // The keys act while the sheet is in front.
    const auto key = [this](const QKeySequence &sequence, std::function<void()> action) {
        auto *shortcut = new QShortcut(sequence, this);
        // Window scope is needed because many controls here refuse the focus: a shortcut bound to
        // the widget's own focus would stay silent whenever the focus is elsewhere in the window.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    // The shortcuts call the same model methods as the buttons, so a key and a click cannot differ
    // in what they do. Whether an action is possible at that moment is left to the model, since a
    // shortcut here is not disabled along with its button.
    key(QKeySequence(Qt::Key_S), [model] { model->splitAtPlayhead(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_B), [model] { model->splitAtPlayhead(); });
    key(QKeySequence(Qt::Key_I), [model] { model->markIn(); });
    key(QKeySequence(Qt::Key_O), [model] { model->markOut(); });
    key(QKeySequence(Qt::Key_Left), [model] { model->stepPlayhead(-1, false); });
    key(QKeySequence(Qt::Key_Right), [model] { model->stepPlayhead(+1, false); });
    // Shift passes true as the second argument; the plain arrows and the two step buttons pass
    // false.
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), [model] { model->stepPlayhead(-1, true); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), [model] { model->stepPlayhead(+1, true); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), [model] { model->undo(); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [model] { model->redo(); });
    key(QKeySequence(Qt::Key_Delete), [model] { model->removePicked(); });
    key(QKeySequence(Qt::Key_Backspace), [model] { model->removePicked(); });
    // A shortcut is matched before the key press reaches the dialog, whose own handling of Escape
    // would reject it. This way Escape takes the same road as Cancel.
    key(QKeySequence(Qt::Key_Escape), [model] { model->attemptClose(); });
}

// Writes the fixed texts, then calls refresh() for those that depend on the state, such as times
// and counts. Buttons with only a glyph also get an accessible name, as a screen reader has no
// label text to read from them.
void StoryboardTrimSheet::retranslate()
{
    if (!m_model)
        return;
    m_title->setText(text("Trim scene %1").arg(sceneNumber(m_model->scene().position)));
    m_subtitle->setText(text("Only the kept pieces go into the film, in order. The source clip stays untouched."));
    m_close->setToolTip(text("Close"));
    m_close->setAccessibleName(text("Close"));
    m_playFinalCut->setText(text("Play final cut"));
    m_playFinalCut->setToolTip(text("Plays only the kept pieces, skipping what is dropped"));
    m_playSource->setText(text("Play source"));
    m_playSource->setToolTip(text("Plays the whole source clip"));
    m_pause->setToolTip(text("Pause"));
    m_pause->setAccessibleName(text("Pause"));
    m_back->setToolTip(text("One frame back (Left); moves the selected handle when one is picked"));
    m_back->setAccessibleName(m_back->toolTip());
    m_forward->setToolTip(text("One frame forward (Right); moves the selected handle when one is picked"));
    m_forward->setAccessibleName(m_forward->toolTip());
    m_split->setText(text("Split"));
    m_split->setToolTip(text("Cut the piece under the playhead in two here (S, Ctrl+B)"));
    m_markIn->setText(text("Mark in"));
    m_markIn->setToolTip(text("Start the selection at the playhead (I)"));
    m_markOut->setText(text("Mark out"));
    m_markOut->setToolTip(text("End the selection at the playhead (O)"));
    m_zoom->setToolTip(text("Zoom the strip"));
    m_zoom->setAccessibleName(text("Zoom the strip"));
    m_stripScroll->setToolTip(
        text("Click a piece to pick it. Drag a coral handle to move an edge; drag elsewhere to select a range."));
    m_strip->setAccessibleName(text("Clip strip"));
    m_hint->setText(text("S — split here · click a piece and Delete — remove it · drag the coral edges — trim"));
    m_loadingText->setText(text("Reading the clip…"));
    m_undo->setToolTip(text("Undo (Ctrl+Z)"));
    m_undo->setAccessibleName(text("Undo"));
    m_redo->setToolTip(text("Redo (Ctrl+Shift+Z)"));
    m_redo->setAccessibleName(text("Redo"));
    m_remove->setText(text("Remove piece"));
    m_remove->setToolTip(
        text("Takes the picked piece (or the selected range) out of the film. The clip itself is not changed. (Delete)"));
    m_droppedLabel->setText(text("Dropped:"));
    m_reset->setText(text("Reset to full clip"));
    m_cancel->setText(text("Cancel"));
    m_save->setText(text("Save trim"));
    setWindowTitle(m_title->text());
    refresh();
}

QString StoryboardTrimSheet::timeText() const
{
    return m_time->text();
}

// Asks for the row's own hidden flag, as set by refresh(). isVisible() would also be false
// whenever the sheet itself is not on screen, and the text would then come back empty for a row
// that is meant to show.
QString StoryboardTrimSheet::keptText() const
{
    return m_summary->isHidden() ? QString() : m_kept->text();
}

QString StoryboardTrimSheet::selectedText() const
{
    return m_selected->isHidden() ? QString() : m_selected->text();
}

QString StoryboardTrimSheet::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QList<QPushButton *> StoryboardTrimSheet::droppedChips() const
{
    return m_chips;
}

// Rewrites the state from the model on each call and compares nothing, apart from the chips. It
// must therefore not send anything back to the model, or a change would set off another one.
void StoryboardTrimSheet::refresh()
{
    if (!m_model || !m_player)
        return;
    const TrimSheetModel &model = *m_model;
    const QLocale locale = interfaceLocale();
    const bool editing = model.editor().has_value();
    m_time->setText(TrimSheetModel::timeLabel(model.playhead(), locale));
    m_building->setVisible(m_player->buildingFinalCut());
    m_stripPane->setVisible(editing);
    // When the read has ended without an editor, both the strip and this row are hidden, and an
    // error, if the model has one, is what remains.
    m_loadingRow->setVisible(!editing && model.loading());
    m_summary->setVisible(editing);
    m_kept->setText(model.keptText(locale));
    m_selected->setText(model.selectedText(locale));
    m_selected->setVisible(model.showsSelection());
    m_undo->setEnabled(model.canUndo());
    m_redo->setEnabled(model.canRedo());
    m_remove->setEnabled(model.canRemove());
    m_reset->setEnabled(model.canReset());
    m_save->setEnabled(model.canSave());
    m_saving->setVisible(model.saving());
    m_error->setText(model.error().value_or(QString()));
    m_error->setVisible(model.error().has_value());
    // The window manager's close and Escape reach the dialog only through the question while cuts are unsaved.
    setProperty(SheetDialog::kRefusesDismissalProperty, model.hasUnsavedChanges() || model.saving());
    {
        // Without the blocker, setting the slider would call setZoom() and come back here through
        // changed. It would also coarsen the zoom: 1.04 is shown as 10 tenths and would be written
        // back as 1.0.
        const QSignalBlocker blocker(m_zoom);
        m_zoom->setValue(int(std::lround(model.zoom() * kZoomSteps)));
    }
    // At zoom 1 or less the strip fits the viewport, so no bar is allowed and no room is kept for
    // one. Above 1 the area grows by the bar's height, so that the bar does not cover the strip.
    const bool zoomed = model.zoom() > 1;
    m_stripScroll->setHorizontalScrollBarPolicy(zoomed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_stripScroll->setFixedHeight(
        TrimStripView::kHeight + (zoomed ? m_stripScroll->horizontalScrollBar()->sizeHint().height() : 0));
    // Before the first layout the viewport may have no width, so both widths are held at 1 or
    // more. A viewport of 800 at zoom 2.5 gives a strip of 2000.
    const int visible = std::max(1, m_stripScroll->viewport()->width());
    m_strip->setFixedWidth(std::max(1, int(std::lround(visible * model.zoom()))));
    m_strip->setAccessibleDescription(m_time->text());
    m_strip->update();
    rebuildDroppedRow();
    // The model may change again while the question is open; m_question keeps those calls from
    // opening a second box.
    if (model.confirmingDiscard() && !m_question)
        askDiscard();
}

void StoryboardTrimSheet::rebuildDroppedRow()
{
    const std::vector<StoryboardCut> pieces = m_model->shownDroppedPieces();
    // Set before the early return below: the remembered list starts empty, so a first call without
    // pieces returns at once and would otherwise leave the row showing.
    m_droppedRow->setVisible(!pieces.empty());
    // Called with each refresh, so the chips are kept while the pieces are the same. Remaking them
    // each time could replace a chip between press and release and lose the click.
    if (pieces == m_chipPieces)
        return;
    m_chipPieces = pieces;
    // Deleted later and not at once, because this can run from a chip's own click: restorePiece()
    // changes the model, which leads back here while the button is still delivering its signal.
    for (QPushButton *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    auto *row = static_cast<QHBoxLayout *>(m_droppedRow->layout());
    const QLocale locale = interfaceLocale();
    // Index 0 is the "Dropped:" label. Old chips waiting for deletion are still in the layout, and
    // inserting from 1 on puts the new ones in front of them, in the order of the pieces.
    int at = 1;
    for (const StoryboardCut &piece : pieces) {
        auto *chip = new QPushButton(m_droppedRow);
        chip->setObjectName(QStringLiteral("trimSheet.dropped"));
        chip->setText(QStringLiteral("%1–%2").arg(TrimSheetModel::timeLabel(piece.start, locale),
            TrimSheetModel::timeLabel(piece.end, locale)));
        chip->setIcon(symbolIcon(QStringLiteral("arrow.uturn.left"), SymbolTone::primary));
        chip->setFont(uiFont(10.5));
        chip->setFixedHeight(24);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setToolTip(text("Put this piece back into the film"));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px;"
                                           " padding: 0 9px; }")
                                .arg(namedColor(NamedColor::appFieldRaised, colorSchemeOf(this)).name(QColor::HexArgb)));
        const QPointer<TrimSheetModel> model(m_model);
        // The piece is captured by value, as the list it comes from ends with this call.
        connect(chip, &QPushButton::clicked, this, [model, piece] {
            if (model)
                model->restorePiece(piece.start, piece.end);
        });
        row->insertWidget(at++, chip);
        m_chips.append(chip);
    }
}

// Does not wait for the answer: open() returns at once and the choice arrives through finished.
// Window modality blocks the sheet meanwhile.
void StoryboardTrimSheet::askDiscard()
{
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("trimDiscardQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(text("Discard changes?"));
    box->setText(text("Discard changes?"));
    box->setInformativeText(text("The trim has changes that are not saved."));
    QPushButton *discard = box->addButton(text("Discard changes"), QMessageBox::DestructiveRole);
    QPushButton *keep = box->addButton(text("Keep editing"), QMessageBox::RejectRole);
    // Escape and Enter both keep the cuts, so discarding takes a deliberate choice of its button.
    box->setEscapeButton(keep);
    box->setDefaultButton(keep);
    const QPointer<TrimSheetModel> model(m_model);
    connect(box, &QMessageBox::finished, this, [box, discard, model] {
        if (!model)
            return;
        // Every way out of the box other than the discard button counts as keeping, so the model
        // gets an answer each time.
        if (box->clickedButton() == discard)
            model->discardChanges();
        else
            model->keepEditing();
    });
    m_question = box;
    box->open();
}

// Reached through the model's closeRequested, after any question has been settled. Outside a
// dialog only the signal goes out, and taking the sheet away is up to whoever listens.
void StoryboardTrimSheet::close()
{
    // Listeners of closeRequested, or the dialog while it finishes, may call this again before it
    // returns; the flag turns such a nested call back.
    if (m_closing)
        return;
    m_closing = true;
    // Hiding the sheet calls disappear() again, and so does the destructor, so that method has to
    // bear repeated calls.
    if (m_model)
        m_model->disappear();
    Q_EMIT closeRequested();
    // done() closes the dialog even while it refuses to be dismissed.
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(QDialog::Accepted);
    m_closing = false;
}

void StoryboardTrimSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->appear();
    // The strip's width comes from the viewport, which may not have had its real size when the
    // constructor refreshed, so it is worked out again now.
    refresh();
}

void StoryboardTrimSheet::hideEvent(QHideEvent *event)
{
    // Covers a sheet that is hidden without going through close(), for instance by its parent;
    // showEvent() calls appear() again if it comes back.
    if (m_model)
        m_model->disappear();
    QWidget::hideEvent(event);
}

} // namespace tessary
