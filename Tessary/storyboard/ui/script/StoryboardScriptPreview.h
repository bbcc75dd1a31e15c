#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ScriptPreviewState;
class StoryboardScriptSceneCard;

// The review of a script the service has just written, laid out like a screenplay: every scene as a card, or as
// the editor while it is being edited, and the last failure of a scene's rewrite under them. It follows the
// storyboard the model publishes (the project's scenes and cast); a reload never throws away an open editor.
class StoryboardScriptPreview final : public QWidget {
    Q_OBJECT

public:
    StoryboardScriptPreview(AppModel &model, StoryboardProject project, QWidget *parent = nullptr);
    ~StoryboardScriptPreview() override;

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    [[nodiscard]] bool firstLastFrame() const;
    [[nodiscard]] ScriptPreviewState &state() const { return *m_state; }
    [[nodiscard]] const std::vector<StoryboardScene> &scenes() const { return m_scenes; }

    // The scenes and cast shown (the model's changes set them).
    void setInputs(std::vector<StoryboardScene> scenes, std::vector<StoryboardCharacter> characters);
    void setProject(const StoryboardProject &project);

    // The entries in scene order, for tests and the gallery.
    [[nodiscard]] QList<StoryboardScriptSceneCard *> cards() const;
    [[nodiscard]] StoryboardScriptSceneEditor *editor() const { return m_editor; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

private:
    void followModel();
    void rebuild();

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    std::vector<StoryboardScene> m_scenes;
    std::vector<StoryboardCharacter> m_characters;
    ScriptPreviewState *m_state;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_entries = nullptr;
    QLabel *m_failure = nullptr;
    QPointer<StoryboardScriptSceneEditor> m_editor;
    TaskSlot m_rewrite;
    TaskSlot m_opening;
};

} // namespace tessary
