/*
 * Shows the projects as a grid of cards and carries out what their menus ask for. Each show event
 * starts a scan; its result comes back through projectsChanged into setProjects, which adopts film
 * titles and rebuilds the cards. A change in the films renames and rebuilds from the records
 * already held, without a new scan. Posters and lengths are fetched per card when it first
 * appears. Failures of duplicating or trashing end in one problem label, whose text is kept so
 * that it can be shown again after a rebuild or a palette change.
 */
#include "Tessary/editstudio/projects/EditStudioProjectGrid.h"

#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/projects/StudioFilms.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/projects/StudioStartRules.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QVBoxLayout>

#include <exception>

namespace tessary::editstudio {

namespace {

// Gives an empty list when there is no films object or it has been destroyed, so callers need no
// check of their own.
std::vector<StoryboardProject> filmList(const QPointer<StudioFilms> &films)
{
    return films ? films->state().projects : std::vector<StoryboardProject>();
}

} // namespace

// No value means success; otherwise the result is the message to show. The general sentence stands
// in when QFile gives no error text.
std::optional<QString> EditStudioProjectGrid::trashFile(const QString &path)
{
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return file.errorString().isEmpty() ? studioText(QStringLiteral("The project could not be moved to the trash."))
                                        : file.errorString();
}

EditStudioProjectGrid::EditStudioProjectGrid(Services services, std::function<void(const EditStudioProject &)> open,
                                             QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("studio.start.projects"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_heading = new StudioLabel(QStringLiteral("Projects"), uiFont(15, QFont::DemiBold), StudioColor::strongText, this);
    column->addWidget(m_heading);
    m_cardsArea = new QWidget(this);
    m_cardsArea->setObjectName(QStringLiteral("studio.start.projects.cards"));
    // The layout installs itself on m_cardsArea; rebuild() fetches it back with layout() and casts
    // it, so this area must keep a StudioGrid.
    new StudioGrid(180, m_cardsArea, StudioGridSpacing{240, 14, 16});
    column->addWidget(m_cardsArea);
    m_empty = new StudioLabel(QStringLiteral("Projects you open or make here appear here."), uiFont(12),
                              StudioColor::mutedGrey, this);
    m_empty->setObjectName(QStringLiteral("studio.start.projects.empty"));
    column->addWidget(m_empty);
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("studio.start.projects.problem"));
    m_problemLabel->setFont(uiFont(11.5));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_problemLabel);

    if (m_services.projects) {
        connect(m_services.projects, &StudioProjects::projectsChanged, this,
                [this] { setProjects(m_services.projects->projects()); });
    }
    if (m_services.films)
        connect(m_services.films, &StudioFilms::changed, this, [this] {
            adoptFilmTitles();
            rebuild();
        });
    // m_loaded is still false here, so heading, cards and empty text all stay hidden until the
    // first list arrives.
    rebuild();
}

void EditStudioProjectGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

void EditStudioProjectGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label's colour is set explicitly and would not follow a new palette; setting the same
    // problem again looks the colour up afresh.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        setProblem(m_problem);
}

void EditStudioProjectGrid::load()
{
    if (!m_services.projects)
        return;
    // The list arrives through projectsChanged; an older scan that ends later is not applied there.
    [](QPointer<StudioProjects> projects) -> QCoro::Task<> {
        // The pointer comes in as a parameter, not a capture: parameters live in the coroutine's
        // frame, while the lambda object is gone once this statement ends, before the scan
        // finishes.
        auto scanning = projects->scan();
        co_await scanning;
    }(m_services.projects);
}

void EditStudioProjectGrid::setProjects(QList<EditStudioProject> projects)
{
    m_projects = std::move(projects);
    // Lets rebuild() show the empty text: from now on an empty list means there are no projects,
    // not that none have been looked for.
    m_loaded = true;
    // Titles are adopted before the rebuild because the cards capture copies of the records. The
    // signal goes last, when the cards are in place.
    adoptFilmTitles();
    rebuild();
    emit projectsShown();
}

void EditStudioProjectGrid::adoptFilmTitles()
{
    const std::vector<StoryboardProject> films = filmList(m_services.films);
    if (films.empty())
        return;
    for (EditStudioProject &project : m_projects) {
        if (std::optional<EditStudioProject> renamed = adoptFilmTitle(project, films))
            project = *renamed;
    }
}

void EditStudioProjectGrid::setProblem(const QString &text)
{
    // Keeps the text as given, before studioText, so that it can be passed in again. An empty text
    // hides the label.
    m_problem = text;
    m_problemLabel->setText(studioText(text));
    setStudioTextColor(m_problemLabel, studioColor(NamedColor::appCoral, this));
    m_problemLabel->setVisible(!text.isEmpty());
}

void EditStudioProjectGrid::rebuild()
{
    auto *grid = static_cast<StudioGrid *>(m_cardsArea->layout());
    // Deleting a card also takes it out of the layout. The list must be cleared right after, as
    // qDeleteAll leaves the dead pointers in it.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const EditStudioProject &project : m_projects) {
        StudioOpenCard *card = makeCard(project);
        grid->addWidget(card);
        m_cards.append(card);
    }
    m_heading->setVisible(!m_projects.isEmpty());
    m_cardsArea->setVisible(!m_projects.isEmpty());
    // Before the first list nothing is shown, after an empty one this text, and otherwise the
    // heading and the cards.
    m_empty->setVisible(m_projects.isEmpty() && m_loaded);
    setProblem(m_problem);
}

StudioOpenCard *EditStudioProjectGrid::makeCard(const EditStudioProject &project)
{
    auto *well = new StudioPosterWell(QStringLiteral("film"), 22);
    well->setFilmBadge(project.storyboard.has_value());
    auto *content = new StudioCardContent(well, 200);
    const QString name = studioCardName(project, filmList(m_services.films));
    content->setTexts(name, m_services.projects ? m_services.projects->relativeDate(project.modified) : QString());
    auto *card = new StudioOpenCard(m_services.clock, name, content, m_cardsArea);
    card->setObjectName(QStringLiteral("studio.start.project"));
    card->setToolTip(shownPath(project.path));
    // sizePolicy() returns a copy, so the flag takes effect only when the policy is set back.
    QSizePolicy policy = card->sizePolicy();
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    connect(card, &StudioOpenCard::hoverLookChanged, well, &StudioPosterWell::setHovered);
    // Holds its own copy of the record, which stays valid when m_projects is replaced.
    connect(card, &StudioOpenCard::opened, this, [this, project] {
        if (m_open)
            m_open(project);
    });
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card, &QWidget::customContextMenuRequested, this, [this, card, project](const QPoint &at) {
        // The menu belongs to the grid, not to the card: "Move to Trash" rebuilds the grid and
        // deletes the card while the menu's action is still running.
        QMenu *menu = menuFor(project, this);
        // popup() returns at once, so the menu has to live on the heap and delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(card->mapToGlobal(at));
    });
    // The poster, then the length, once the card is first on screen.
    connect(content, &StudioCardContent::firstShown, content, [project, well = QPointer<StudioPosterWell>(well)] {
        // Record and well are passed as parameters so that they live in the coroutine's frame. A
        // rebuild may delete the card, and the captures with it, during either wait.
        [](EditStudioProject project, QPointer<StudioPosterWell> well) -> QCoro::Task<> {
            auto grabbing = StudioProjects::poster(project);
            const std::optional<QImage> poster = co_await grabbing;
            // The well may have gone while the poster was fetched; stopping here also saves
            // measuring a length that no card would show.
            if (!well)
                co_return;
            if (poster)
                well->setImage(*poster);
            auto measuring = StudioProjects::length(project);
            const std::optional<double> length = co_await measuring;
            if (well && length)
                well->setBadge(studioLengthBadge(*length));
        }(project, well);
    });
    return card;
}

QMenu *EditStudioProjectGrid::menuFor(const EditStudioProject &project, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(studioText(QStringLiteral("Open")), this, [this, project] {
        if (m_open)
            m_open(project);
    });
    menu->addSeparator();
    menu->addAction(studioText(QStringLiteral("Show in Folder")), this, [this, project] {
        if (m_services.showInFolder)
            m_services.showInFolder(project.path);
    });
    menu->addAction(studioText(QStringLiteral("Duplicate")), this, [this, project] { duplicate(project); });
    menu->addSeparator();
    menu->addAction(studioText(QStringLiteral("Move to Trash")), this, [this, project] { moveToTrash(project); });
    return menu;
}

void EditStudioProjectGrid::duplicate(const EditStudioProject &project)
{
    QString copy;
    try {
        // May throw for an unreadable project or a failed write; in both cases the list and the
        // recents stay as they are.
        copy = duplicateStudioProject(project);
    } catch (const EditRecipeError &error) {
        setProblem(error.message());
        return;
    } catch (const std::exception &error) {
        setProblem(QString::fromUtf8(error.what()));
        return;
    }
    // The copy lies beside its original, perhaps in a folder that a scan reaches just through the
    // recents, so it is added before load().
    if (m_services.folders)
        editlab::EditLabRecents::add(*m_services.folders, copy);
    load();
}

void EditStudioProjectGrid::moveToTrash(const EditStudioProject &project)
{
    const std::optional<QString> failure =
        m_services.moveToTrash ? m_services.moveToTrash(project.path) : trashFile(project.path);
    // On failure the card and the recents entry stay, since the file is still there.
    if (failure) {
        setProblem(*failure);
        return;
    }
    if (m_services.folders)
        editlab::EditLabRecents::remove(*m_services.folders, project.path);
    // The project passed in must not be an element of m_projects, because removeIf moves elements
    // while it compares paths. The menu action passes its own copy. Dropping the record here
    // updates the grid without a new scan.
    m_projects.removeIf([&project](const EditStudioProject &each) { return each.path == project.path; });
    rebuild();
}

} // namespace tessary::editstudio
