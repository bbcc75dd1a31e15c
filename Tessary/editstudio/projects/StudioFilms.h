#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <vector>

namespace tessary {
class AppModel;
}

namespace tessary::editstudio {

// What the start screen knows of the person's films: whether there are any to show (signed in, with a storyboard
// workspace), whether the list is loading, the list and the library's assets (for posters), announced on every change;
// and how to load the list again. The program's follows the model; a test sets it.
class StudioFilms final : public QObject {
    Q_OBJECT

public:
    struct State {
        // Signed in with a storyboard workspace: the row shows.
        bool available = false;
        bool loading = false;
        // Nothing loaded and nothing loading (neither ready nor failed).
        bool idle = true;
        // The workspace's whole project list (films without clips included) and the library's assets.
        std::vector<StoryboardProject> projects;
        std::vector<GeneratedAsset> assets;
        bool operator==(const State &) const = default;
    };

    explicit StudioFilms(QObject *parent = nullptr);
    // Follows the model's sign-in, storyboard workspace, project list and library; loads through the model.
    [[nodiscard]] static StudioFilms *forModel(AppModel &model, QObject *parent);

    [[nodiscard]] const State &state() const { return m_state; }
    void setState(State state);
    // Whether the row keeps its height: while loading, with films, or with no project at all before any load.
    [[nodiscard]] bool reservesSpace() const;

    // Loads the project list again; nothing without a loader.
    std::function<QCoro::Task<>()> reload;

signals:
    void changed();

private:
    State m_state;
};

} // namespace tessary::editstudio
