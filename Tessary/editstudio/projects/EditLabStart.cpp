/*
 * Builds the page shown before a document is open and turns each way in (dropped or chosen clips,
 * an empty project, a project file, a film) into an EditLabDocument that passes through `hand` to
 * the `open` callback. What the page offers follows from the services it was given: a missing
 * maker, chooser or film opener makes the matching route return early. Routes that wait are
 * coroutines, which hold the page through a QPointer and test it after waiting, because the page
 * may be destroyed meanwhile. `m_opening` is shared state: it shows the progress row, disables the
 * film cards and blocks a second film opening.
 */
#include "Tessary/editstudio/projects/EditLabStart.h"

#include "Tessary/directors/SectionIntro.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioSpinner.h"
#include "Tessary/editstudio/projects/EditStudioFilmRow.h"
#include "Tessary/editstudio/projects/StudioFilms.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/projects/StudioStartRules.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <exception>

namespace tessary::editstudio {

namespace {

// Cap on the content width. With the page's 40 px side margins, it takes effect once the page is
// wider than 1040 + 40 + 40 = 1120 px; below that the column shrinks with the window.
constexpr int kColumnWidth = 1040;

// The drop zone: a rounded panel with a dashed edge (the accent while a drag with files is over it) around its
// symbol, its line and its buttons. Dropped local files go to `dropped`.
class DropZone final : public QWidget {
public:
    DropZone(std::function<void(QStringList)> dropped, QWidget *parent)
        : QWidget(parent)
        , m_dropped(std::move(dropped))
    {
        setObjectName(QStringLiteral("studio.start.drop"));
        setAcceptDrops(true);
        // The fixed height matters to the layout made in `makeDropZone`: the symbol is painted at
        // fixed coordinates and the widgets are kept clear of it by margins.
        setFixedSize(560, 220);
    }

    [[nodiscard]] bool isTargeted() const { return m_targeted; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // An enter event left unaccepted means Qt sends no move or drop events for this drag, so a
        // drag of plain text neither highlights the zone nor reaches `dropEvent`.
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        setTargeted(true);
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { setTargeted(false); }
    void dropEvent(QDropEvent *event) override
    {
        // A drop ends the drag without a leave event, so the highlight has to be cleared here or
        // it would stay on.
        setTargeted(false);
        const QStringList files = editlab::EditStudioDrag::droppedFiles(event->mimeData());
        event->acceptProposedAction();
        // The list is passed on even when it is empty; `dropClips` is where a drop without clips
        // is turned away.
        if (m_dropped)
            m_dropped(files);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const qreal line = m_targeted ? 2 : 1;
        // A stroke is centred on its path, so the rectangle is inset by half the line width to
        // keep the whole edge inside the widget: 1 px for the 2 px targeted edge, 0.5 px for the
        // normal one.
        const QRectF zone = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.setBrush(studioColor(StudioColor::deepFill, this));
        QColor edge = primaryColor(scheme);
        edge.setAlphaF(0.1f);
        QPen pen(m_targeted ? studioColor(StudioColor::accentCoral, this) : edge, line);
        // Dash lengths are counted in pen widths. Dividing by the width keeps dashes of 6 px and
        // gaps of 5 px in both states: at width 2 the pattern is {3, 2.5}, which again draws 6 and
        // 5.
        pen.setDashPattern({6 / line, 5 / line});
        painter.setPen(pen);
        painter.drawRoundedRect(zone, 18, 18);
        // The symbol takes y 34 to 78. The layout in `makeDropZone` starts its content at 84, so
        // moving one means moving the other.
        const QRectF symbol(0, 34, width(), 44);
        drawStudioSymbol(painter, symbol, QStringLiteral("film.stack"), 38,
                         m_targeted ? studioColor(StudioColor::accentCoral, this)
                                    : secondaryColor(scheme));
    }

private:
    void setTargeted(bool targeted)
    {
        m_targeted = targeted;
        update();
    }

    std::function<void(QStringList)> m_dropped;
    bool m_targeted = false;
};

// `key` is the text looked up through `studioText`, while `name` becomes the object name and is
// not shown.
TessaryButton *startButton(ButtonKind kind, const QString &key, const char *name, QWidget *parent)
{
    auto *button = new TessaryButton(kind, studioText(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setLabelSize(13);
    return button;
}

QLabel *wrappingLabel(const char *name, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text keeps markup characters in an error message or a file name visible as typed; the
    // label's default would guess at rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

EditLabStartServices EditLabStartServices::program(AppModel &model,
    std::function<std::unique_ptr<editlab::EditLabDocument>(const QString &path)> makeDocument)
{
    EditLabStartServices services;
    services.makeDocument = std::move(makeDocument);
    services.chooser = model.environment().fileChooser;
    services.model = &model;
    // The shared pointer takes ownership here. `grid.films` below gets the bare pointer to the
    // same object, so it is `services.films` that keeps it alive.
    services.films.reset(StudioFilms::forModel(model, nullptr));
    // Without a bridge `openFilm` stays empty, and `openProject` then opens a film's project
    // straight from its file.
    if (editlab::EditStudioFilmBridge *bridge = editlab::EditStudioFilmBridge::of(model)) {
        // The arguments are taken by value so they live in the coroutine's own frame. The captured
        // bridge is read before the first suspension, so nothing depends on the closure after
        // that.
        services.openFilm = [bridge = QPointer<editlab::EditStudioFilmBridge>(bridge)](StoryboardProject film,
                                Progress progress, CancellationToken cancel)
            -> QCoro::Task<std::unique_ptr<editlab::EditLabDocument>> {
            // A bridge that has gone away counts as a cancellation, so the page shows its note
            // about cancelling and not a failure.
            if (!bridge)
                throw CancellationError();
            co_return co_await bridge->open(std::move(film), std::move(progress), std::move(cancel));
        };
    }
    services.grid.projects = StudioProjects::of(model);
    if (editlab::EditLabFolders *folders = editlab::EditLabFolders::of(model))
        services.grid.folders = &folders->context();
    services.grid.films = services.films.get();
    services.grid.clock = model.environment().clock;
    services.grid.showInFolder = [](const QString &path) {
        showInFolder(path, QDBusConnection::sessionBus(), [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    services.grid.moveToTrash = &EditStudioProjectGrid::trashFile;
    return services;
}

EditLabStart::EditLabStart(EditLabStartServices services, Open open, std::function<void()> leave, QWidget *parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_open(std::move(open))
    , m_leave(std::move(leave))
{
    setObjectName(QStringLiteral("studio.start"));
    scrollWithContent(*this);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *page = new QWidget(this);
    page->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(40, 40, 40, 40);
    auto *body = new QWidget(page);
    body->setMaximumWidth(kColumnWidth);
    outer->addStretch(0);
    outer->addWidget(body, 1);
    outer->addStretch(0);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);

    // Without a `leave` callback there is nowhere to go back to, and the button is not made at
    // all.
    if (m_leave) {
        auto *back = new TessaryButton(ButtonKind::quiet, studioText(QStringLiteral("Back to Vemaris")), body);
        back->setObjectName(QStringLiteral("studio.back"));
        back->setIcon(symbolIcon(QStringLiteral("chevron.backward")));
        back->setLabelSize(13);
        connect(back, &QPushButton::clicked, this, [this] {
            if (m_leave)
                m_leave();
        });
        column->addWidget(back, 0, Qt::AlignLeft);
    }

    auto *title = new QWidget(body);
    auto *titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(8);
    auto *heading = new StudioLabel(QStringLiteral("Studio · video editor"), uiFont(30, QFont::Bold),
                                    StudioColor::strongText, title);
    heading->setAlignment(Qt::AlignCenter);
    titleColumn->addWidget(heading);
    auto *subtitle = new StudioLabel(
        QStringLiteral("Tracks, text, captions, effects, transitions, filters and sound, rendered on this computer."),
        uiFont(13), StudioColor::dimText, title);
    subtitle->setAlignment(Qt::AlignCenter);
    titleColumn->addWidget(subtitle);
    column->addWidget(title);

    if (m_services.model)
        column->addWidget(new SectionIntro(*m_services.model, QStringLiteral("studio"), false, std::nullopt, true, {},
                                           body));

    column->addWidget(makeDropZone(body), 0, Qt::AlignHCenter);

    // The status row and the two message labels exist from the start and are merely hidden, so
    // `setOpening` and `setFailure` can use them without null checks. The film row and the grid
    // may stay null.
    m_openingRow = new QWidget(body);
    m_openingRow->setObjectName(QStringLiteral("studio.start.opening"));
    auto *openingRow = new QHBoxLayout(m_openingRow);
    openingRow->setContentsMargins(0, 0, 0, 0);
    openingRow->setSpacing(8);
    openingRow->addWidget(new StudioSpinner(m_openingRow), 0, Qt::AlignVCenter);
    m_openingText = wrappingLabel("studio.start.opening.text", uiFont(12), m_openingRow);
    openingRow->addWidget(m_openingText, 1, Qt::AlignVCenter);
    TessaryButton *cancel = startButton(ButtonKind::secondary, QStringLiteral("Cancel"), "studio.start.cancel",
                                        m_openingRow);
    connect(cancel, &QPushButton::clicked, this, &EditLabStart::cancel);
    openingRow->addWidget(cancel, 0, Qt::AlignVCenter);
    m_openingRow->hide();
    column->addWidget(m_openingRow);

    m_failureText = wrappingLabel("studio.start.failure", uiFont(13), body);
    // The failure can be selected with the mouse, so its text can be copied.
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failureText->hide();
    column->addWidget(m_failureText);
    m_noteText = wrappingLabel("studio.start.note", uiFont(12), body);
    m_noteText->hide();
    column->addWidget(m_noteText);

    if (m_services.films) {
        m_filmRow = new EditStudioFilmRow(*m_services.films, m_services.grid.clock, body);
        connect(m_filmRow, &EditStudioFilmRow::editRequested, this, &EditLabStart::openFilm);
        column->addWidget(m_filmRow);
    }
    if (m_services.grid.projects) {
        // The grid gets its own copy of its services and reports a chosen project back here, where
        // `openProject` decides between the film route and the file route.
        m_grid = new EditStudioProjectGrid(m_services.grid, [this](const EditStudioProject &project) {
            openProject(project);
        }, body);
        column->addWidget(m_grid);
    }
    column->addStretch(1);
    setWidget(page);
    // These three are plain QLabels, unlike the StudioLabels above that are given a StudioColor,
    // so their colours are set here for the current scheme.
    followColorScheme(this, [this](ColorScheme scheme) {
        setStudioTextColor(m_openingText, secondaryColor(scheme));
        setStudioTextColor(m_noteText, secondaryColor(scheme));
        setStudioTextColor(m_failureText, studioColor(NamedColor::appCoral, this));
    });
}

EditLabStart::~EditLabStart() = default;

void EditLabStart::scrollContentsBy(int dx, int dy)
{
    // The base class moves the content first; the cards that have come into view can be found only
    // after that.
    QScrollArea::scrollContentsBy(dx, dy);
    revealStudioCards(widget());
}

void EditLabStart::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A larger viewport can uncover cards without any scrolling, so resizing has to reveal them
    // too.
    revealStudioCards(widget());
}

QWidget *EditLabStart::makeDropZone(QWidget *parent)
{
    auto *zone = new DropZone([this](QStringList files) { dropClips(std::move(files)); }, parent);
    // Kept as a plain QWidget because DropZone is local to this source; `isTargeted` casts it
    // back, which holds as long as nothing else is stored here.
    m_dropZone = zone;
    auto *inside = new QVBoxLayout(zone);
    // The top margin of 84 leaves 6 px under the painted symbol, which ends at y 78.
    inside->setContentsMargins(20, 84, 20, 34);
    inside->setSpacing(14);
    auto *line = new StudioLabel(QStringLiteral("Drop video clips here"), uiFont(15, QFont::DemiBold),
                                 StudioColor::strongText, zone);
    line->setAlignment(Qt::AlignCenter);
    inside->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    TessaryButton *choose = startButton(ButtonKind::primary, QStringLiteral("Choose clips…"), "studio.start.choose", zone);
    TessaryButton *empty = startButton(ButtonKind::secondary, QStringLiteral("Empty project"), "studio.start.empty", zone);
    TessaryButton *project = startButton(ButtonKind::secondary, QStringLiteral("Open project…"), "studio.start.openProject",
                                         zone);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The lambda also keeps the `clicked` argument away from the coroutine.
    connect(choose, &QPushButton::clicked, this, [this] { chooseClips(); });
    connect(empty, &QPushButton::clicked, this, &EditLabStart::emptyProject);
    connect(project, &QPushButton::clicked, this, [this] { openProjectPanel(); });
    for (TessaryButton *button : {choose, empty, project}) {
        // All three ways in need a document, so without a maker the buttons are shown disabled.
        button->setEnabled(bool(m_services.makeDocument));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    inside->addLayout(buttons);
    inside->addStretch(1);
    return zone;
}

bool EditLabStart::isTargeted() const
{
    return m_dropZone && static_cast<DropZone *>(m_dropZone)->isTargeted();
}

// Single place where the status changes, so the row, its text and the film cards stay in step. A
// value means an opening is running, even if its text is empty; nullopt means idle.
void EditLabStart::setOpening(std::optional<QString> opening)
{
    m_opening = std::move(opening);
    m_openingText->setText(m_opening ? studioText(*m_opening) : QString());
    m_openingRow->setVisible(m_opening.has_value());
    if (m_filmRow)
        m_filmRow->setOpening(m_opening.has_value());
}

void EditLabStart::setFailure(std::optional<QString> failure)
{
    m_failure = std::move(failure);
    m_failureText->setText(m_failure ? studioText(*m_failure) : QString());
    m_failureText->setVisible(m_failure.has_value());
}

// Passes ownership to the `open` callback. A null document is ignored, and one without a callback
// is destroyed on return.
void EditLabStart::hand(std::unique_ptr<editlab::EditLabDocument> document)
{
    if (document && m_open)
        m_open(std::move(document));
}

void EditLabStart::emptyProject()
{
    // The empty path asks the maker for the blank recipe.
    if (m_services.makeDocument)
        hand(m_services.makeDocument(QString()));
}

// Asks for clips, puts them into a blank document and hands that over once the insertion has
// finished. Until then the coroutine owns the document, so a page destroyed meanwhile means the
// document is discarded.
QCoro::Task<> EditLabStart::chooseClips()
{
    if (!m_services.makeDocument || !m_services.chooser)
        co_return;
    const QPointer<EditLabStart> self(this);
    FileChooserRequest request;
    request.fileTypes = {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("qt")};
    request.message = studioText(QStringLiteral("Choose the clips; they go on the timeline in name order"));
    // A copy held in the coroutine's frame keeps the chooser alive while its panel is open, even
    // if the page and its services are destroyed.
    const std::shared_ptr<FileChooser> chooser = m_services.chooser;
    auto panel = chooser->openFiles(request);
    const std::optional<QStringList> chosen = co_await panel;
    // `self` is tested first because the lines below read `m_services` through `this`. A dismissed
    // panel gives no list; that and an empty list end here before a document is made.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    std::unique_ptr<editlab::EditLabDocument> document = m_services.makeDocument(QString());
    const QPointer<editlab::EditLabDocument> made(document.get());
    auto inserting = document->insertClips(sortClipsByName(*chosen), std::nullopt);
    co_await inserting;
    if (self && made)
        self->hand(std::move(document));
}

QCoro::Task<> EditLabStart::dropClips(QStringList files)
{
    // Sorting comes first, so the order on the timeline follows the names and not the order in
    // which the files were dropped.
    const QStringList clips = sortClipsByName(files);
    const bool anyClip = std::any_of(clips.begin(), clips.end(), [](const QString &file) {
        return editlab::isMoviePath(file);
    });
    // One movie among the files is enough to go on. A drop of just "notes.txt" stops here, and no
    // blank project opens by accident.
    if (!m_services.makeDocument || !anyClip)
        co_return;
    const QPointer<EditLabStart> self(this);
    std::unique_ptr<editlab::EditLabDocument> document = m_services.makeDocument(QString());
    const QPointer<editlab::EditLabDocument> made(document.get());
    auto inserting = document->insertClips(clips, std::nullopt);
    co_await inserting;
    // Unlike the chosen clips, a drop that left no segment in the recipe opens nothing: the
    // document is discarded with the coroutine and the page stays.
    if (self && made && !document->recipe().segments.isEmpty())
        self->hand(std::move(document));
}

QCoro::Task<> EditLabStart::openProjectPanel()
{
    if (!m_services.makeDocument || !m_services.chooser)
        co_return;
    const QPointer<EditLabStart> self(this);
    FileChooserRequest request;
    request.fileTypes = {QStringLiteral("json")};
    request.message = studioText(QStringLiteral("Open a Studio project (.json)"));
    const std::shared_ptr<FileChooser> chooser = m_services.chooser;
    auto panel = chooser->openFile(request);
    const std::optional<QString> chosen = co_await panel;
    // Reading errors need no handling here, since `openFile` catches them and shows them on the
    // page.
    if (self && chosen && !chosen->isEmpty())
        self->openFile(*chosen);
}

// Makes the document of a file and hands it over. A file that cannot be read leaves the page in
// place with the error's text in the failure label.
void EditLabStart::openFile(const QString &path)
{
    if (!m_services.makeDocument)
        return;
    std::unique_ptr<editlab::EditLabDocument> document;
    try {
        document = m_services.makeDocument(path);
    } catch (const EditRecipeError &error) {
        setFailure(error.message());
        return;
    } catch (const EditLabError &error) {
        setFailure(error.message());
        return;
    } catch (const std::exception &error) {
        setFailure(QString::fromUtf8(error.what()));
        return;
    }
    if (!document)
        return;
    const EditRecipe &recipe = document->recipe();
    // The recipe's title counts as a film title only when the recipe is linked to a storyboard.
    // The recipe is a reference into the document, so it must be read before the document is moved
    // away below.
    document->setFilmTitle(recipe.storyboard ? recipe.title : std::nullopt);
    hand(std::move(document));
}

void EditLabStart::openProject(const EditStudioProject &project)
{
    // A local copy of the list, because `filmOfProject` returns a pointer to a film. It must
    // outlive the call to `openFilm`, which takes its own copy for the task.
    const std::vector<StoryboardProject> films =
        m_services.films ? m_services.films->state().projects : std::vector<StoryboardProject>();
    // A project that belongs to one of the listed films goes through the bridge, with progress and
    // cancelling; any other, or any at all without a bridge, is read directly from its path.
    if (const StoryboardProject *film = filmOfProject(project, films); film && m_services.openFilm) {
        openFilm(*film);
        return;
    }
    openFile(project.path);
}

// Runs the film opener in `m_filmTask` and reports on the page. The result is first gathered in
// `document`, `failure` or `cancelled`, so the page is touched in one place after the wait, once
// it is known to exist.
void EditLabStart::openFilm(const StoryboardProject &film)
{
    // One opening at a time: the row is disabled meanwhile, and the bridge joins a second opening of one film.
    if (!m_services.openFilm || m_opening)
        return;
    // Messages of an earlier attempt are cleared, so the page never shows an old failure beside
    // the new progress.
    setFailure(std::nullopt);
    m_note.clear();
    m_noteText->hide();
    // Set before the task starts, so the guard above already holds if a second click comes in.
    setOpening(QStringLiteral("Preparing…"));
    const QPointer<EditLabStart> self(this);
    // The opener and the film are copied into the task, because the caller's film may be gone once
    // this function returns.
    m_filmTask.start([self, open = m_services.openFilm, film](CancellationToken cancel) -> QCoro::Task<> {
        std::unique_ptr<editlab::EditLabDocument> document;
        std::optional<QString> failure;
        bool cancelled = false;
        try {
            auto opening = open(film, [self](const QString &text) {
                // Progress arriving after the opening has ended would bring the row back with
                // nothing running, so it is dropped once `m_opening` is empty.
                if (self && self->m_opening)
                    self->setOpening(text);
            }, cancel);
            document = co_await opening;
        } catch (const CancellationError &) {
            cancelled = true;
        } catch (const EditLabError &error) {
            failure = error.message();
        } catch (const EditRecipeError &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!self)
            co_return;
        // Back to idle before the outcome is handled, so the cards are enabled again whether it
        // was cancelled, failed or succeeded.
        self->setOpening(std::nullopt);
        if (cancelled) {
            // Not a failure: what was downloaded stays for the next opening.
            self->m_note = QStringLiteral("Cancelled. Clips already downloaded are kept.");
            self->m_noteText->setText(studioText(self->m_note));
            self->m_noteText->show();
        } else if (failure) {
            self->setFailure(failure);
        } else {
            self->hand(std::move(document));
        }
    });
}

void EditLabStart::cancel()
{
    // Only asks the task to stop. The status row is not reset here but by the task itself, when
    // the CancellationError reaches it.
    m_filmTask.cancel();
}

} // namespace tessary::editstudio
