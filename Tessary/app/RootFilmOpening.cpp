// The root's roads to a film or a project: opening a film, the project-view requests of other screens, the
// palette's scene and the asset of a clicked notice.
#include "Tessary/app/RootView.h"

#include "Tessary/app/ShellCurrentFilm.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

namespace {

std::optional<StoryChatConversation> filmOfProject(const AppModel &model, const QString &projectID)
{
    StoryChatLists *lists = StoryChatLists::of(model);
    if (!lists)
        return std::nullopt;
    for (const StoryChatConversation &film : lists->storyChatFilms()) {
        if (film.project.id == projectID)
            return film;
    }
    return std::nullopt;
}

} // namespace

void RootView::openFilm(const StoryChatConversation &film)
{
    m_navigator->setFilmPickerShown(false);
    if (m_actions.recordUsage)
        m_actions.recordUsage(QStringLiteral("film_opened"), {{QStringLiteral("screen"), QStringLiteral("film")}});
    m_storyChatBrief.reset();
    if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
        requests->setCurrentFilmID(film.id);
    m_navigator->show(RootScreen::film());
}

void RootView::takeProjectViewRequest()
{
    ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr;
    if (!requests || !requests->projectViewRequest())
        return;
    // Taken at once: a request posted again while this one runs starts a task of its own.
    ProjectViewRequest request = *requests->projectViewRequest();
    requests->setProjectViewRequest(std::nullopt);
    // Runs on by itself; the window's closing ends it at its next step.
    handleProjectViewRequest(std::move(request), m_windowClosing.token());
}

QCoro::Task<> RootView::handleProjectViewRequest(ProjectViewRequest request, CancellationToken token)
{
    QPointer<RootView> self(this);
    QPointer<AppModel> model(m_model);
    const NavPoint start = m_navigator->point();
    // Whether the person is still where the request found them, and the window still open.
    const auto stillHere = [&] { return self && model && !token.isCancelled() && self->m_navigator->point() == start; };
    StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    if (!projects)
        co_return;
    const StoryboardProject project = request.project;

    if (request.view == ProjectView::director) {
        if (const std::optional<StoryChatConversation> film = filmOfProject(*m_model, project.id)) {
            openFilm(*film);
            co_return;
        }
        if (projects->origin(project) == ProjectOrigin::storyboard) {
            if (projects->selectedStoryboardID() != project.id) {
                QCoro::Task<> select = projects->selectStoryboard(project);
                QCoro::Task<> measured = PerfSignposts::measure("storyboard.open", std::move(select));
                co_await std::move(measured);
            }
            if (stillHere())
                self->m_navigator->open(AppTool::storyboards);
            co_return;
        }
        // A story-chat film the list does not hold yet: its thread is made sure of and the list read again.
        WorkspaceToolHub *hub = WorkspaceToolHub::of(*m_model);
        const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
        if (scope) {
            try {
                JSONValue::Object arguments{{"storyboard_id", project.id}, {"purpose", "conversation"}};
                QCoro::Task<JSONValue::Object> ensure =
                    hub->callWorkspaceTool(QStringLiteral("storychat_ensure_thread"), std::move(arguments), *scope);
                co_await std::move(ensure);
            } catch (...) {
                // The film may be in the list anyway.
            }
            if (!self || !model)
                co_return;
            if (StoryChatLists *lists = StoryChatLists::of(*model)) {
                try {
                    QCoro::Task<> reload = lists->loadStoryChatFilms(false);
                    co_await std::move(reload);
                } catch (...) {
                }
            }
        }
        if (!stillHere())
            co_return;
        if (const std::optional<StoryChatConversation> film = filmOfProject(*model, project.id))
            self->openFilm(*film);
        co_return;
    }

    if (projects->selectedStoryboardID() != project.id) {
        QCoro::Task<> select = projects->selectStoryboard(project);
        QCoro::Task<> measured = PerfSignposts::measure("storyboard.open", std::move(select));
        co_await std::move(measured);
    }
    if (!stillHere())
        co_return;
    StoryboardProjects *still = StoryboardProjects::of(*model);
    if (!still)
        co_return;
    // A story-chat film shown in the storyboard workspace is marked as such.
    if (still->origin(project) == ProjectOrigin::storyboard)
        still->setStoryboardViewOfFilm(std::nullopt);
    else
        still->setStoryboardViewOfFilm(project.id);
    self->m_navigator->open(AppTool::storyboards);
}

std::optional<StoryChatConversation> RootView::currentFilm() const
{
    return shellCurrentFilm(m_model);
}

void RootView::openSceneFromPalette(const StoryboardScene &scene)
{
    // The scene itself has no screen: it shows in its storyboard. The film of the open storyboard opens; a storyboard
    // made in the storyboard editor shows in the storyboard workspace with the scene selected; without an open
    // storyboard the film screen shows.
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<QString> selected = projects ? projects->selectedStoryboardID() : std::nullopt;
    if (selected) {
        if (const std::optional<StoryChatConversation> film = filmOfProject(*m_model, *selected)) {
            openFilm(*film);
            return;
        }
        if (const StoryboardProject *project = projects->selectedStoryboardProject();
            project && projects->origin(*project) == ProjectOrigin::storyboard) {
            projects->setStoryboardViewOfFilm(std::nullopt);
            if (!scene.id.isEmpty())
                projects->setSelectedStoryboardSceneID(scene.id);
            m_navigator->open(AppTool::storyboards);
            return;
        }
    }
    m_navigator->show(RootScreen::film());
}

void RootView::openNotifiedAsset(const QString &assetID)
{
    const QUuid id = QUuid::fromString(assetID);
    if (id.isNull() || !m_model)
        return;
    for (const GeneratedAsset &asset : m_model->library().assets()) {
        if (asset.id != id)
            continue;
        if (m_actions.recordUsage)
            m_actions.recordUsage(QStringLiteral("notification_opened"), {{QStringLiteral("kind"), rawValue(asset.kind)}});
        setNotifiedAsset(asset);
        return;
    }
}

} // namespace tessary
