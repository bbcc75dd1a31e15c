#pragma once

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QPointer>

#include <functional>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ScriptSceneEditor;

// The scenes of the script step as a plain column (scene number and length, the prompt's first words, an edit
// button each), with the inline editor of the scene opened under it, 40 px in. One editor at a time; it follows
// the scenes the model publishes and keeps an open editor across reloads of its scene.
class ScriptStepScenes final : public QWidget {
    Q_OBJECT

public:
    ScriptStepScenes(AppModel &model, StoryboardProject project, QWidget *parent = nullptr);

    // Opens the editor under the scene of that uid (closing another one without saving).
    void openScene(const QString &uid);
    // Closes the open editor without saving.
    void closeScene();
    [[nodiscard]] ScriptSceneEditor *editor() const { return m_editor; }
    [[nodiscard]] const std::optional<QString> &openUID() const { return m_open; }
    // Whether the open editor holds unsaved changes.
    [[nodiscard]] bool dirty() const { return m_dirty; }
    [[nodiscard]] QList<QWidget *> rows() const;

    // What the rows ask of the production view. With `request` set, a row's open button asks it (none: close the
    // open row) instead of switching at once, and the editor's own close asks `close`; the view answers with
    // openScene/closeScene. Moves, insertions and deletions go to their callbacks; an empty one is not offered.
    struct RowActions {
        std::function<void(std::optional<QString> target)> request;
        std::function<void()> close;
        std::function<void(const StoryboardScene &scene, bool up)> move;
        std::function<void(qsizetype index)> insertBefore;
        std::function<void(const StoryboardScene &scene)> insertAfter;
        std::function<void(const StoryboardScene &scene)> remove;
        bool canInsert = false;
        bool canDelete = false;
    };
    void setRowActions(RowActions actions);
    // The context menu a row offers (insert before, insert after, delete), for keyboard and tests.
    [[nodiscard]] QMenu *rowMenu(const QString &uid);

Q_SIGNALS:
    void dirtyChanged(bool dirty);

private:
    void follow();
    void rebuild();
    void closeEditor();

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    std::vector<StoryboardScene> m_scenes;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QPointer<ScriptSceneEditor> m_editor;
    std::optional<QString> m_open;
    bool m_dirty = false;
    RowActions m_actions;
};

} // namespace tessary
