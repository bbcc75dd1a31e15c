/*
 * Mirrors the model's sign-in, storyboard workspace, project list and library assets in one
 * `State` value for the start screen. The closure built in `forModel` runs once at the start and
 * again on each connected signal, and it rebuilds the whole state rather than patching parts of
 * it. `setState` then compares the result with the stored one, so `changed` fires only for a real
 * difference.
 */
#include "Tessary/editstudio/projects/StudioFilms.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>

#include <algorithm>

namespace tessary::editstudio {

StudioFilms::StudioFilms(QObject *parent)
    : QObject(parent)
{
}

void StudioFilms::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

bool StudioFilms::reservesSpace() const
{
    const bool anyFilm = std::any_of(m_state.projects.begin(), m_state.projects.end(),
                                     [](const StoryboardProject &project) { return project.videoCount >= 1; });
    // A loaded list whose films all have no clip gives the space up, while an empty list that is
    // still idle keeps it.
    return m_state.loading || anyFilm || (m_state.projects.empty() && m_state.idle);
}

StudioFilms *StudioFilms::forModel(AppModel &model, QObject *parent)
{
    auto *films = new StudioFilms(parent);
    // The parent of `films` need not be the model, so the model may be destroyed first; both
    // closures check this pointer before they touch it.
    const QPointer<AppModel> watched(&model);
    auto follow = [films, watched] {
        if (!watched)
            return;
        // Without a `StoryboardProjects` the defaults stand: not available, not loading, idle and
        // no projects.
        State state;
        state.assets = watched->library().assets();
        if (const StoryboardProjects *projects = StoryboardProjects::of(*watched)) {
            state.available = !watched->requiresWelcome() && projects->currentStoryboardWorkspace().has_value();
            state.loading = projects->storyboardState().which == StoryboardWorkspaceState::Case::loading;
            state.idle = projects->storyboardState().which == StoryboardWorkspaceState::Case::idle;
            state.projects = projects->storyboardProjects();
        }
        films->setState(std::move(state));
    };
    follow();
    // `films` is the context object of each connection, so Qt drops them when it is destroyed and
    // `follow` never runs on a dead pointer.
    QObject::connect(&model, &AppModel::welcomeChanged, films, follow);
    QObject::connect(&model, &AppModel::providersChanged, films, follow);
    QObject::connect(&model, &AppModel::connectionStatusChanged, films, follow);
    QObject::connect(&model.library(), &LibraryState::changed, films, follow);
    if (StoryboardProjects *projects = StoryboardProjects::of(model)) {
        QObject::connect(projects, &StoryboardProjects::projectsChanged, films, follow);
        QObject::connect(projects, &StoryboardProjects::stateChanged, films, follow);
    }
    films->reload = [watched]() -> QCoro::Task<> {
        if (!watched)
            co_return;
        if (StoryboardProjects *projects = StoryboardProjects::of(*watched))
            co_await projects->loadStoryboardProjects();
    };
    return films;
}

} // namespace tessary::editstudio
