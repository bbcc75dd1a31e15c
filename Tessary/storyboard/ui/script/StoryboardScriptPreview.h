#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class FlowLayout;
class ScriptPreviewState;
class StoryboardScriptSceneCard;
class TessaryButton;

// The review of a script the service has just written, laid out like a screenplay: a header card (title, number
// of scenes, length), the cast as chips, every scene as a card, or as the editor while it is being edited, and the
// last failure of a scene's rewrite under them; under the scroll area a bar that writes the whole script again for
// a confirmed price, or continues to production. It follows the storyboard the model publishes (the project's
// scenes and cast); a reload never throws away an open editor. The rewrite is priced each time it comes on screen.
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
    // What "Continue to Production" (and the Return key) does.
    void setOnContinue(std::function<void()> onContinue);

    // The entries in scene order, for tests and the gallery.
    [[nodiscard]] QList<StoryboardScriptSceneCard *> cards() const;
    [[nodiscard]] StoryboardScriptSceneEditor *editor() const { return m_editor; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget *headerCard() const { return m_header; }
    [[nodiscard]] QLabel *sceneCountLabel() const { return m_sceneCount; }
    [[nodiscard]] QLabel *lengthLabel() const { return m_length; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // The cast chips' holder (hidden without characters) and its chips in order.
    [[nodiscard]] QWidget *castRow() const { return m_castRow; }
    [[nodiscard]] QList<QWidget *> castChips() const;
    [[nodiscard]] TessaryButton *regenerateButton() const { return m_regenerate; }
    [[nodiscard]] QWidget *scriptProgress() const { return m_scriptBusy; }
    [[nodiscard]] QLabel *scriptError() const { return m_scriptError; }
    [[nodiscard]] QPushButton *continueButton() const { return m_continue; }
    // The confirmation of the rewrite while it is open, and its button of that title.
    [[nodiscard]] QMessageBox *confirmationDialog() const { return m_dialog; }
    [[nodiscard]] QPushButton *dialogButton(const QString &title) const;
    // The running quote and run, for tests: the quote starts when the review comes on screen.
    void requote();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followModel();
    void rebuild();
    void buildBar(QVBoxLayout *layout);
    void redrawHeader();
    void redrawBar();
    void openConfirmation();

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    std::vector<StoryboardScene> m_scenes;
    std::vector<StoryboardCharacter> m_characters;
    ScriptPreviewState *m_state;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_entries = nullptr;
    QLabel *m_failure = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_sceneCount = nullptr;
    QLabel *m_length = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_ready = nullptr;
    QWidget *m_castRow = nullptr;
    FlowLayout *m_cast = nullptr;
    TessaryButton *m_regenerate = nullptr;
    QWidget *m_scriptBusy = nullptr;
    QLabel *m_scriptError = nullptr;
    QPushButton *m_continue = nullptr;
    QPointer<QMessageBox> m_dialog;
    std::function<void()> m_onContinue;
    QPointer<StoryboardScriptSceneEditor> m_editor;
    TaskSlot m_rewrite;
    TaskSlot m_opening;
    TaskSlot m_quote;
    TaskSlot m_script;
};

} // namespace tessary
