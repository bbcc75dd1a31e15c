/*
 * Builds the editing window around one document: a top bar, a conflict banner and a body whose
 * panes are placed by hand. Signals from the document and its film export lead to refresh(), which
 * sets the bar and the banner anew from their present state, so the button handlers act on the
 * document and not on the widgets. Dragging a splitter changes m_sizes, which is then stored and
 * laid out. Leaving is a chain: leaveThen() settles a running export, then unsaved edits, and runs
 * the caller's callback last; while a question is open, m_afterExport or m_afterAnswer holds that
 * callback.
 */
#include "Tessary/editstudio/studio/EditStudio.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editlab/film/InterchangeExport.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/library/EditStudioLibrary.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/studio/PlayerView.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/studio/EditStudioShellRules.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QCoroTask>
#include <QMouseEvent>
#include <QTimer>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary::editstudio {

namespace {

constexpr int kTopBarHeight = 42;
constexpr int kBannerHeight = 38;

TessaryButton *button(ButtonKind kind, const QString &key, const QString &name, QWidget *parent)
{
    auto *made = new TessaryButton(kind, studioText(key), parent);
    made->setObjectName(name);
    made->setFont(uiFont(13, QFont::Medium));
    return made;
}

} // namespace

// The axis names the direction of the line, not of the drag: a vertical splitter stands between
// panes side by side and is dragged left and right. The object name given here is a default, which
// EditStudio replaces on its three splitters.
StudioSplitter::StudioSplitter(Axis axis, QWidget *parent) : QWidget(parent), m_axis(axis)
{
    setObjectName(axis == Axis::vertical ? QStringLiteral("studio.splitter.v") : QStringLiteral("studio.splitter.h"));
    setMouseTracking(true);
    setCursor(axis == Axis::vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void StudioSplitter::paintEvent(QPaintEvent *)
{
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), studioColor(StudioColor::accentCoral, this, 0.5));
}

void StudioSplitter::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    update();
}

void StudioSplitter::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

void StudioSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates are kept because the splitter itself moves as the panes are laid out
    // during the drag, which would shift positions measured from its own corner.
    m_origin = event->globalPosition();
    m_last = 0;
}

// Sends steps, not totals: m_last is the distance already reported since the press. With the
// pointer at 0.6, 3 and 5 points from the origin, the first move is held back, then 3 and 2 are
// sent. Going back to 0 sends -5, and since m_last is 0 again the one-point threshold applies once
// more.
void StudioSplitter::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking is on, so moves arrive without a button held; with no origin set there is no
    // drag to follow.
    if (!m_origin)
        return;
    const QPointF delta = event->globalPosition() - *m_origin;
    const double translation = m_axis == Axis::vertical ? delta.x() : delta.y();
    // Nothing moves before the drag has gone a point.
    if (m_last == 0 && std::abs(translation) < 1)
        return;
    const double part = translation - m_last;
    m_last = translation;
    if (part != 0)
        emit moved(part);
}

void StudioSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    m_origin.reset();
    m_last = 0;
}

// m_sizes and m_libraryTab read m_defaults, as the parameter has been moved from, so m_defaults
// must stay declared before them in the class. Without defaults the window starts with the
// built-in sizes and the "media" tab, and changes to them last as long as the window.
EditStudio::EditStudio(editlab::EditLabDocument &document, std::shared_ptr<Defaults> defaults,
                       std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_document(&document), m_defaults(std::move(defaults)), m_close(std::move(close)),
      m_sizes(m_defaults ? StudioPaneSizes::read(*m_defaults) : StudioPaneSizes()),
      m_libraryTab(m_defaults ? studioLibraryTab(*m_defaults) : QString::fromLatin1(kDefaultStudioLibraryTab))
{
    setObjectName(QStringLiteral("studio.window"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The top bar.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("studio.topbar"));
    m_topBar->setFixedHeight(kTopBarHeight);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(12, 0, 12, 0);
    bar->setSpacing(10);
    auto *back = button(ButtonKind::quiet, QString(), QStringLiteral("studio.topbar.back"), m_topBar);
    back->setIcon(symbolIcon(QStringLiteral("chevron.backward")));
    setControlName(*back, studioText(QStringLiteral("All projects")));
    connect(back, &QPushButton::clicked, this, &EditStudio::leave);
    bar->addWidget(back);
    m_saveState = new StudioLabel(QString(), uiFont(11.5), StudioColor::mutedGrey, m_topBar);
    m_saveState->setObjectName(QStringLiteral("studio.topbar.saved"));
    bar->addWidget(m_saveState);
    // The title in the middle of the free space (room to spare keeps it whole).
    m_title = new StudioLabel(QString(), uiFont(13, QFont::DemiBold), StudioColor::strongText, m_topBar);
    m_title->setObjectName(QStringLiteral("studio.topbar.title"));
    m_title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_title, 1);

    // The export status: a running render, the last result, or the last failure.
    m_status = new QWidget(m_topBar);
    m_status->setObjectName(QStringLiteral("studio.topbar.status"));
    // 750 in all: the text is capped at 420 below, and the rest is left to the mark, the bar and
    // the buttons beside it.
    m_status->setMaximumWidth(420 + 330);
    auto *status = new QHBoxLayout(m_status);
    m_statusRow = status;
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    // The status keeps to the right of its room, its mark beside its text.
    status->addStretch(1);
    // The mark of a result or a failure (the symbol it draws is kept as its "symbol" property).
    m_statusSymbol = new QLabel(m_status);
    m_statusSymbol->setObjectName(QStringLiteral("studio.topbar.statusSymbol"));
    m_statusSymbol->setFixedSize(14, 14);
    status->addWidget(m_statusSymbol);
    m_progress = new QProgressBar(m_status);
    m_progress->setObjectName(QStringLiteral("studio.topbar.progress"));
    m_progress->setFixedWidth(110);
    m_progress->setTextVisible(false);
    // Counts in thousandths, so a fraction of 0.4567 shows as 457; refresh() switches to an empty
    // range when no fraction is known.
    m_progress->setRange(0, 1000);
    status->addWidget(m_progress);
    m_statusText = new StudioLabel(QString(), studioDigitsFont(12), StudioColor::dimText, m_status);
    m_statusText->setObjectName(QStringLiteral("studio.topbar.statusText"));
    m_statusText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_statusText->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_statusText->setMaximumWidth(420);
    status->addWidget(m_statusText);
    m_play = button(ButtonKind::secondary, QStringLiteral("Play"), QStringLiteral("studio.topbar.play"), m_status);
    connect(m_play, &QPushButton::clicked, this, [this] {
        const StudioShell::ExportStatusLine line = StudioShell::exportStatusLine(*m_document);
        if (!line.output.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(line.output));
    });
    status->addWidget(m_play);
    m_reveal = button(ButtonKind::secondary, QStringLiteral("Show in Folder"), QStringLiteral("studio.topbar.reveal"),
                      m_status);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        const StudioShell::ExportStatusLine line = StudioShell::exportStatusLine(*m_document);
        if (!line.output.isEmpty())
            showInFolder(line.output, QDBusConnection::sessionBus(),
                         [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    });
    status->addWidget(m_reveal);
    m_dismiss = button(ButtonKind::quiet, QString(), QStringLiteral("studio.topbar.dismiss"), m_status);
    m_dismiss->setIcon(symbolIcon(QStringLiteral("xmark")));
    setControlName(*m_dismiss, studioText(QStringLiteral("Dismiss")));
    // Clears the failure on the document alone; refresh() listens to failureChanged and decides
    // what the row shows then.
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (m_document)
            m_document->setFailure(std::nullopt);
    });
    status->addWidget(m_dismiss);
    // Title and status have the same stretch and share the free width; while the status is hidden
    // the title has that width to itself.
    bar->addWidget(m_status, 1);

    // A film's project sends its trims back.
    m_cutsStatus = new StudioLabel(QString(), uiFont(11.5), StudioColor::faintText, m_topBar);
    m_cutsStatus->setObjectName(QStringLiteral("studio.topbar.cutsStatus"));
    bar->addWidget(m_cutsStatus);
    m_sendCuts = button(ButtonKind::secondary, QStringLiteral("Save to the film"), QStringLiteral("studio.topbar.sendCuts"),
                        m_topBar);
    m_sendCuts->setIcon(symbolIcon(QStringLiteral("scissors")));
    m_sendCuts->setToolTip(studioText(
        QStringLiteral("Each scene's kept pieces go back to the film as its trims, and where its narration comes in")));
    connect(m_sendCuts, &QPushButton::clicked, this, [this] {
        if (m_document)
            (void)m_document->sendCutsToFilm();
    });
    bar->addWidget(m_sendCuts);

    // The export for other video editors.
    m_interchange = new QToolButton(m_topBar);
    m_interchange->setObjectName(QStringLiteral("studio.topbar.interchange"));
    m_interchange->setIcon(symbolIcon(QStringLiteral("arrow.up.forward.app")));
    m_interchange->setAutoRaise(true);
    m_interchange->setPopupMode(QToolButton::InstantPopup);
    m_interchange->setToolTip(studioText(QStringLiteral("Save the cut as an FCPXML project with its clips")));
    m_interchange->setAccessibleName(studioText(QStringLiteral("Export for other video editors (FCPXML)…")));
    auto *menu = new QMenu(m_interchange);
    QAction *fcpxml = menu->addAction(studioText(QStringLiteral("Export for other video editors (FCPXML)…")));
    fcpxml->setObjectName(QStringLiteral("studio.topbar.fcpxml"));
    connect(fcpxml, &QAction::triggered, this, [this] {
        QPointer<editlab::EditLabDocument> document = m_document;
        if (!document)
            return;
        // A coroutine lambda without captures, given the document as a parameter: parameters are
        // copied into the coroutine's frame, while captures would stay in the lambda object, which
        // is gone after this statement. The returned task is dropped, and QCoro runs the coroutine
        // to its end without it.
        [](QPointer<editlab::EditLabDocument> document) -> QCoro::Task<> {
            try {
                (void)co_await editlab::InterchangeExport::exportInterchange(*document);
            } catch (const EditLabError &error) {
                // The export was awaited, so the document may have gone by the time the error
                // arrives.
                if (document)
                    document->setFailure(error.message());
            }
        }(document);
    });
    m_interchange->setMenu(menu);
    bar->addWidget(m_interchange);

    m_render = button(ButtonKind::primary, QStringLiteral("Export"), QStringLiteral("studio.topbar.render"), m_topBar);
    m_render->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
    m_render->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_render->setToolTip(studioText(QStringLiteral("Render the film on this computer  Ctrl+E")));
    connect(m_render, &QPushButton::clicked, this, [this] {
        if (m_document)
            (void)editlab::EditLabFilmExport::of(*m_document)->exportFilm();
    });
    m_exportAs = button(ButtonKind::secondary, QStringLiteral("Export As…"), QStringLiteral("studio.topbar.exportAs"),
                        m_topBar);
    m_exportAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_exportAs->setToolTip(studioText(QStringLiteral("Render the film into a file you choose  Ctrl+Shift+E")));
    connect(m_exportAs, &QPushButton::clicked, this, [this] {
        if (m_document)
            (void)editlab::EditLabFilmExport::of(*m_document)->exportFilmAs();
    });
    bar->addWidget(m_exportAs);
    bar->addWidget(m_render);
    column->addWidget(m_topBar);

    // The conflict banner.
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("studio.banner"));
    m_banner->setFixedHeight(kBannerHeight);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(14, 0, 14, 0);
    banner->setSpacing(10);
    auto *warning = new QLabel(m_banner);
    warning->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"),
                                  namedColor(StudioColor::accentCoral))
                           .pixmap(14, 14));
    banner->addWidget(warning);
    m_bannerText = new StudioLabel(QString(), uiFont(12), StudioColor::strongText, m_banner);
    m_bannerText->setObjectName(QStringLiteral("studio.banner.text"));
    banner->addWidget(m_bannerText);
    banner->addStretch(1);
    banner->addSpacing(8);
    auto *take = button(ButtonKind::secondary, QStringLiteral("Take the film's"), QStringLiteral("studio.banner.take"),
                        m_banner);
    // refresh() raises the banner for cut conflicts and for narration conflicts, so taking the
    // film's side has to cover both.
    connect(take, &QPushButton::clicked, this, [this] {
        if (m_document) {
            m_document->takeFilmVersion();
            m_document->takeFilmNarration();
        }
    });
    banner->addWidget(take);
    auto *keep = button(ButtonKind::primary, QStringLiteral("Keep mine"), QStringLiteral("studio.banner.keep"), m_banner);
    connect(keep, &QPushButton::clicked, this, [this] {
        if (m_document)
            m_document->keepMyVersion();
    });
    banner->addWidget(keep);
    column->addWidget(m_banner);

    // The panes, placed by hand: their sizes follow the splitters' rules, not a layout's.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("studio.body"));
    column->addWidget(m_body, 1);
    // The library reports a tab through setLibraryTab(), which in turn sets the tab on the
    // library; the comparison in that method stops the round trip.
    m_library = new EditStudioLibrary(
        document, m_libraryTab, [this](const QString &tab) { setLibraryTab(tab); },
        [](const QString &path) {
            showInFolder(path, QDBusConnection::sessionBus(),
                         [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
        },
        m_body);
    // The player is given no copy of the player-only state: it asks for it through the first
    // callback and changes it through the second.
    m_player = new PlayerView(document, [this] { return m_playerOnly; }, [this](bool only) { setPlayerOnly(only); },
                              m_body);
    m_inspector = new EditStudioInspector(document, m_body, m_defaults);
    m_timeline = new EditStudioTimeline(document, m_defaults, m_body);
    m_librarySplitter = new StudioSplitter(StudioSplitter::Axis::vertical, m_body);
    m_librarySplitter->setObjectName(QStringLiteral("studio.splitter.library"));
    m_inspectorSplitter = new StudioSplitter(StudioSplitter::Axis::vertical, m_body);
    m_inspectorSplitter->setObjectName(QStringLiteral("studio.splitter.inspector"));
    m_timelineSplitter = new StudioSplitter(StudioSplitter::Axis::horizontal, m_body);
    m_timelineSplitter->setObjectName(QStringLiteral("studio.splitter.timeline"));
    // The splitters send steps, so each handler turns its present size and the step into a new
    // size through a StudioShell rule and keeps the result. The timeline's rule is given the
    // body's height too, because the timeline and the row of panes share that height.
    connect(m_librarySplitter, &StudioSplitter::moved, this, [this](double points) {
        m_sizes.libraryWidth = StudioShell::libraryWidthAfter(m_sizes.libraryWidth, points);
        writeSizes();
    });
    connect(m_inspectorSplitter, &StudioSplitter::moved, this, [this](double points) {
        m_sizes.inspectorWidth = StudioShell::inspectorWidthAfter(m_sizes.inspectorWidth, points);
        writeSizes();
    });
    connect(m_timelineSplitter, &StudioSplitter::moved, this, [this](double points) {
        m_sizes.timelineHeight = StudioShell::timelineHeightAfter(m_sizes.timelineHeight, points, bodyHeight());
        writeSizes();
    });

    // One loop can serve these four signals because their member pointers have the same type,
    // which a braced list needs. A signal with other parameters has to be connected on its own.
    for (const auto signal : {&editlab::EditLabDocument::recipeChanged, &editlab::EditLabDocument::fileChanged,
                              &editlab::EditLabDocument::failureChanged, &editlab::EditLabDocument::filmSyncChanged})
        connect(&document, signal, this, &EditStudio::refresh);
    connect(editlab::EditLabFilmExport::of(document), &editlab::EditLabFilmExport::changed, this, &EditStudio::refresh);
    // The status mark is a picture in the appearance's colours: drawn again when the appearance changes.
    followColorScheme(this, [this](ColorScheme) { refresh(); });
    // Edits kept when the program was last closed without saving them are offered once the Studio shows.
    if (document.recoveredEdits())
        QTimer::singleShot(0, this, &EditStudio::askAboutRecoveredEdits);
}

// Comes from a zero timer set in the constructor, so the window can be put in place before a
// window-modal dialog is opened on it. By then the document or its kept edits may have gone, so
// both are checked again, and a question already open is not doubled.
void EditStudio::askAboutRecoveredEdits()
{
    if (!m_document || !m_document->recoveredEdits()
        || findChild<QMessageBox *>(QStringLiteral("studio.recoveryQuestion"), Qt::FindDirectChildrenOnly))
        return;
    const editlab::RecoveredEdits &edits = *m_document->recoveredEdits();
    const std::shared_ptr<Clock> clock = m_document->environment().clock;
    auto *question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("studio.recoveryQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // The title shows in the body as well: a window manager may hide a dialog's title.
    const QString title = studioText(QStringLiteral("Use the edits kept when the program was closed?"));
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(StudioShell::recoveryQuestionDetail(
        StudioShell::title(*m_document), edits.kept,
        clock ? clock->currentDateTime() : QDateTime::currentDateTimeUtc()));
    QPushButton *take = question->addButton(studioText(QStringLiteral("Use the Kept Edits")), QMessageBox::AcceptRole);
    take->setObjectName(QStringLiteral("studio.recoveryQuestion.take"));
    QPushButton *letGo = question->addButton(studioText(QStringLiteral("Let Them Go")), QMessageBox::DestructiveRole);
    letGo->setObjectName(QStringLiteral("studio.recoveryQuestion.letGo"));
    question->setDefaultButton(take);
    // Closed without an answer, the question comes again when the project is opened next.
    connect(question, &QDialog::finished, this, [this, question, take, letGo] {
        if (!m_document)
            return;
        // For buttons added by hand the dialog's result code has no fixed meaning, so the clicked
        // button itself tells the answer.
        if (question->clickedButton() == take)
            m_document->takeRecoveredEdits();
        else if (question->clickedButton() == letGo)
            m_document->letRecoveredEditsGo();
    });
    question->open();
}

void EditStudio::setLibraryTab(const QString &tab)
{
    // An empty name is replaced before the comparison, so asking for it while "media" is chosen
    // changes and stores nothing.
    const QString chosen = tab.isEmpty() ? QString::fromLatin1(kDefaultStudioLibraryTab) : tab;
    if (chosen == m_libraryTab)
        return;
    m_libraryTab = chosen;
    if (m_defaults)
        rememberStudioLibraryTab(*m_defaults, m_libraryTab);
    if (auto *library = qobject_cast<EditStudioLibrary *>(m_library))
        library->setTab(m_libraryTab);
}

// The mode is not stored, and m_sizes is left alone, so going back shows the side panes at the
// widths they had.
void EditStudio::setPlayerOnly(bool playerOnly)
{
    if (playerOnly == m_playerOnly)
        return;
    m_playerOnly = playerOnly;
    layoutPanes();
}

// The body has what the fixed top bar (42) and, while it shows, the banner (38) leave over: a
// window 800 high gives 758, or 720 with the banner.
double EditStudio::bodyHeight() const
{
    return m_body->height();
}

void EditStudio::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), studioColor(StudioColor::baseFill, this));
    // The banner is a plain widget without a fill of its own, so its tint is painted here, beneath
    // it.
    if (m_banner->isVisible()) {
        painter.fillRect(m_banner->geometry(), studioColor(StudioColor::accentCoral, this, 0.12));
    }
}

void EditStudio::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt has let this window's layout handle the resize before this method runs, so m_body already
    // has its new size when the panes are placed from it.
    layoutPanes();
}

// Runs on each step of a splitter drag, so the stored sizes follow the drag as it goes and not
// just its end.
void EditStudio::writeSizes()
{
    if (m_defaults)
        m_sizes.write(*m_defaults);
    layoutPanes();
}

// Works inwards from both sides: the library and its splitter from the left, the inspector and its
// splitter from the right, and the player gets what lies between. At the default widths of 500 and
// 340, a body 1000 wide leaves the player 160 less two insets and two splitters.
void EditStudio::layoutPanes()
{
    const double available = m_body->height();
    const double width = m_body->width();
    const double inset = StudioShell::kInset;
    const double splitter = StudioShell::kSplitterThickness;
    const double row = StudioShell::paneRowHeight(available, m_sizes.timelineHeight);
    // Stored widths are not fitted to the window, so the player's share can fall below zero: 700
    // and 500 in a body 1000 wide give -200 even before insets and splitters, which becomes 0.
    // toRect() rounds to whole pixels.
    const auto place = [](QWidget *widget, double x, double y, double w, double h) {
        widget->setGeometry(QRectF(x, y, std::max(w, 0.0), std::max(h, 0.0)).toRect());
    };
    double x = inset;
    const double right = width - inset;
    m_library->setVisible(!m_playerOnly);
    m_librarySplitter->setVisible(!m_playerOnly);
    m_inspector->setVisible(!m_playerOnly);
    m_inspectorSplitter->setVisible(!m_playerOnly);
    // In player-only mode the player runs from the left inset to the right one; the timeline and
    // its splitter keep their place below in both modes.
    double playerRight = right;
    if (!m_playerOnly) {
        place(m_library, x, 0, m_sizes.libraryWidth, row);
        x += m_sizes.libraryWidth;
        place(m_librarySplitter, x, 0, splitter, row);
        x += splitter;
        place(m_inspector, right - m_sizes.inspectorWidth, 0, m_sizes.inspectorWidth, row);
        place(m_inspectorSplitter, right - m_sizes.inspectorWidth - splitter, 0, splitter, row);
        playerRight = right - m_sizes.inspectorWidth - splitter;
    }
    place(m_player, x, 0, playerRight - x, row);
    place(m_timelineSplitter, inset, row, right - inset, splitter);
    place(m_timeline, inset, row + splitter, right - inset, available - inset - row - splitter);
}

// Both answers end in closing: after a discard, answered() has already dropped the unsaved edits
// before this callback runs. The callback may come from a timer, hence the guarded pointer.
void EditStudio::leave()
{
    QPointer<EditStudio> self(this);
    leaveThen([self](LeaveAnswer) {
        if (self)
            self->closeDocument();
    });
}

// An export already told to stop no longer counts. This lets leaveThen(), run again after the
// person chose to stop, get past its first check instead of asking about the same export a second
// time.
bool EditStudio::exportWouldStop() const
{
    if (!m_document)
        return false;
    const editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(*m_document);
    return film->exporting() && !film->stopping();
}

// Runs leave at once if there is nothing to ask; otherwise the callback is stored until an answer
// comes, and choosing to stay drops it without a call. A second way out started while the same
// question is open replaces the stored callback, so the answer serves the newer one. After the
// export question this method runs again from the top, so the project still gets its own check.
void EditStudio::leaveThen(std::function<void(LeaveAnswer)> leave, Way way)
{
    if (!m_document) {
        leave(LeaveAnswer::kept);
        return;
    }
    if (exportWouldStop()) {
        m_afterExport = std::move(leave);
        m_exportWay = way;
        askAboutExport();
        return;
    }
    // What the project's file lacks is written now: a disk that filled up shows before the project goes (and one that
    // has room again takes the edits). A file that holds the project is not written again.
    m_document->saveIfNeeded();
    if (!StudioShell::asksBeforeLeaving(*m_document)) {
        leave(LeaveAnswer::kept);
        return;
    }
    m_afterAnswer = std::move(leave);
    askBeforeLeaving();
}

// The preview is paused first because m_close() may close the document and take this window down;
// nothing here uses the window after that call.
void EditStudio::closeDocument()
{
    if (m_document)
        m_document->preview().pause();
    if (m_close)
        m_close();
}

// Ends the question about unsaved edits. The callback is moved out first, so it runs once at most,
// and an answer with no callback waiting changes nothing, not even a discard. The timer below
// hangs on the application and not on this window, so the callback still runs if the window is
// deleted before it fires.
void EditStudio::answered(LeaveAnswer answer)
{
    std::function<void(LeaveAnswer)> leave = std::exchange(m_afterAnswer, nullptr);
    if (!leave)
        return;
    if (answer == LeaveAnswer::discarded && m_document)
        m_document->discardUnsavedEdits();
    // The way out may take this view down: it runs once the question's own signal is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [leave = std::move(leave), answer] { leave(answer); });
}

// Keeps to one open question. m_exportWay is read here and again on each progress change, so once
// a newer way out has changed the wording, later updates of the percentage do not bring the old
// wording back.
void EditStudio::askAboutExport()
{
    const bool quitting = m_exportWay == Way::quit;
    if (auto *open = findChild<QMessageBox *>(QStringLiteral("studio.exportQuestion"), Qt::FindDirectChildrenOnly)) {
        // The newer way out is asked about in its own words.
        auto *stop = open->findChild<QPushButton *>(QStringLiteral("studio.exportQuestion.stop"));
        open->setText(StudioShell::exportQuestion(editlab::EditLabFilmExport::of(*m_document)->exportProgress(), quitting));
        if (stop)
            stop->setText(StudioShell::exportQuestionStop(quitting));
        return;
    }
    editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(*m_document);
    auto *question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("studio.exportQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    question->setWindowTitle(studioText(QStringLiteral("Export")));
    question->setText(StudioShell::exportQuestion(film->exportProgress(), quitting));
    QPushButton *keep = question->addButton(studioText(QStringLiteral("Keep exporting")), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("studio.exportQuestion.keep"));
    QPushButton *stop = question->addButton(StudioShell::exportQuestionStop(quitting), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("studio.exportQuestion.stop"));
    // Enter and Escape both mean Keep exporting, so stopping the render takes a deliberate choice
    // of the other button.
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    // The percentage follows the render; a render that ends takes the question away, and the way out goes on.
    connect(film, &editlab::EditLabFilmExport::changed, question, [this, question, film] {
        // done() closes the dialog with no button clicked, so the finished handler below does not
        // count it as a stop; it goes on because the export is over.
        if (!film->exporting()) {
            question->done(QMessageBox::Ok);
            return;
        }
        question->setText(StudioShell::exportQuestion(film->exportProgress(), m_exportWay == Way::quit));
    });
    connect(question, &QDialog::finished, this, [this, question, stop, film = QPointer(film)] {
        std::function<void(LeaveAnswer)> leave = std::exchange(m_afterExport, nullptr);
        const bool stopped = question->clickedButton() == stop;
        // The way out is called off here if the question closed without Stop while the export
        // still runs. The callback has been taken out of m_afterExport by then, so it cannot turn
        // up under a later question.
        if (!leave || (!stopped && film && film->exporting()))
            return;
        if (stopped && film)
            film->stop();
        // The way out goes on once the question's own signal is over: the project may still be asked about.
        QTimer::singleShot(0, this, [this, leave = std::move(leave), way = m_exportWay] { leaveThen(leave, way); });
    });
    question->open();
}

void EditStudio::askBeforeLeaving()
{
    // leaveThen() has stored the new callback by now, so a question that is already open can stay
    // as it is and answer for it.
    if (findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion"), Qt::FindDirectChildrenOnly))
        return;
    // A project with a file that cannot be written is saved elsewhere; one without a file gets its first.
    const std::optional<QString> unwritten = m_document->recipePath().isEmpty() ? std::nullopt : m_document->saveFailure();
    auto *question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("studio.leaveQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // The title shows in the body as well: a window manager may hide a dialog's title.
    const QString title = studioText(QStringLiteral("Save this project?"));
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(StudioShell::leaveQuestionDetail(unwritten));
    QPushButton *save = question->addButton(studioText(unwritten ? QStringLiteral("Save As…") : QStringLiteral("Save…")),
                                            QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("studio.leaveQuestion.save"));
    QPushButton *discard = question->addButton(studioText(QStringLiteral("Don't Save")), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("studio.leaveQuestion.discard"));
    QPushButton *cancel = question->addButton(studioText(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("studio.leaveQuestion.cancel"));
    question->setDefaultButton(save);
    question->setEscapeButton(cancel);
    // elsewhere is fixed when the question is put, so the save that runs matches the label on the
    // button even if the document changes while the dialog is open. A project with a file and a
    // failed write goes to saveElsewhere(); otherwise it is ensureSaved().
    connect(question, &QDialog::finished, this, [this, question, save, discard, elsewhere = unwritten.has_value()] {
        if (question->clickedButton() == discard) {
            answered(LeaveAnswer::discarded);
            return;
        }
        // Cancel, or a document that has gone, calls the way out off; the stored callback is
        // dropped so that no later answer runs it.
        if (question->clickedButton() != save || !m_document) {
            m_afterAnswer = nullptr;
            return;
        }
        // The first save asks for the Studio folder, Save As for another file; a panel cancelled or a file that
        // could not be written keeps the Studio open.
        [](QPointer<EditStudio> self, QPointer<editlab::EditLabDocument> document, bool elsewhere) -> QCoro::Task<> {
            // The window and the document come in as guarded pointers passed by value, since
            // either may go while the save is being awaited.
            bool saved = false;
            if (elsewhere) {
                saved = co_await document->saveElsewhere();
            } else {
                co_await document->ensureSaved(std::nullopt);
                // Nothing is returned to judge by here, so success is read from the document: it
                // must still exist, have a file and report no failed write.
                saved = document && !document->recipePath().isEmpty() && !document->saveFailure();
            }
            if (!self)
                co_return;
            if (saved && document)
                self->answered(LeaveAnswer::kept);
            else
                self->m_afterAnswer = nullptr;
        }(this, m_document, elsewhere);
    });
    question->open();
}

// Works everything out from the document and its export, with no memory of what changed, so it can
// be hooked to several signals and run as often as they come. A text or visibility set on these
// widgets elsewhere would last until the next call.
void EditStudio::refresh()
{
    if (!m_document)
        return;
    editlab::EditLabDocument &document = *m_document;
    const EditRecipe &recipe = document.recipe();
    const bool filmProject = recipe.storyboard.has_value();
    m_saveState->setKey(StudioShell::saveState(document));
    m_title->setKey(StudioShell::title(document));

    const editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(document);
    const bool exporting = film && film->exporting();
    const StudioShell::ExportStatusLine line = StudioShell::exportStatusLine(document);
    using Kind = StudioShell::ExportStatusLine::Kind;
    // A kind of none hides the whole row. A running render shows the bar, a report the mark with
    // Play and Show in Folder, a failure the mark with Dismiss.
    m_status->setVisible(line.kind != Kind::none);
    m_progress->setVisible(line.kind == Kind::running);
    // A result is marked done, a failure warned of; a running render has its bar.
    const bool marked = line.kind == Kind::report || line.kind == Kind::failure;
    m_statusSymbol->setVisible(marked);
    if (marked) {
        // A film made with warnings is marked as one to look at, not as done.
        const bool report = line.kind == Kind::report && line.warnings.isEmpty();
        const QString symbol =
            report ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill");
        const QColor tint = report ? studioColor(StudioColor::successGreen, this) : studioWarningOrange(this);
        m_statusSymbol->setProperty("symbol", symbol);
        m_statusSymbol->setPixmap(symbolIcon(symbol, tint).pixmap(m_statusSymbol->size(), devicePixelRatioF()));
    }
    m_statusRow->setSpacing(line.kind == Kind::failure ? 6 : 8);
    // Both branches set the range because an earlier call may have left the other one: a bar still
    // at 0 to 0 would go on running instead of showing the value.
    if (line.progress) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(std::lround(*line.progress * 1000)));
    } else {
        // No progress known: the bar runs without end.
        m_progress->setRange(0, 0);
    }
    QString text = line.text;
    if (line.kind == Kind::running && !line.percentage.isEmpty())
        text = line.percentage + QStringLiteral("  ") + text;
    m_statusText->setKey(text);
    // A failure puts its whole text in the tooltip. Otherwise the tooltip lists the warnings, one
    // to a line, and with none it is empty and does not show.
    const QString details = line.kind == Kind::failure ? line.text : line.warnings.join(QLatin1Char('\n'));
    m_statusText->setToolTip(details);
    m_statusText->setAccessibleDescription(details);
    m_statusSymbol->setToolTip(details);
    m_play->setVisible(line.kind == Kind::report);
    m_reveal->setVisible(line.kind == Kind::report);
    m_dismiss->setVisible(line.kind == Kind::failure);

    // A storyboard alone is not enough: the project must also be linked to its film, or there is
    // nowhere to send the cuts.
    const bool sendsCuts = filmProject && document.isLinkedToFilm();
    m_cutsStatus->setVisible(sendsCuts && !document.cutsStatus().isEmpty());
    m_cutsStatus->setKey(document.cutsStatus());
    m_sendCuts->setVisible(sendsCuts);
    // While a send is under way the button stays in place, disabled and reading "Saving…", so it
    // cannot start a second one.
    m_sendCuts->setEnabled(!document.sendingCuts());
    m_sendCuts->setText(studioText(document.sendingCuts() ? QStringLiteral("Saving…") : QStringLiteral("Save to the film")));
    // The FCPXML export needs at least one segment but, unlike the two film exports below, stays
    // available while a render runs.
    m_interchange->setEnabled(!recipe.segments.isEmpty());
    m_render->setText(studioText(StudioShell::renderButtonText(exporting, filmProject)));
    m_render->setEnabled(!exporting && !recipe.segments.isEmpty());
    m_exportAs->setEnabled(!exporting && !recipe.segments.isEmpty());

    const std::optional<QString> message =
        StudioShell::conflictMessage(!document.cutConflicts().isEmpty(), !document.narrationConflicts().isEmpty());
    m_banner->setVisible(message.has_value());
    m_bannerText->setKey(message.value_or(QString()));
    // Repaints the window itself, because the tint behind the banner is drawn in its paintEvent()
    // and has to come and go with the banner.
    update();
}

} // namespace tessary::editstudio
