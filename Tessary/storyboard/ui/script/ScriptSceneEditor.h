#pragma once

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class FlowLayout;
class PaidProductionButton;
class SentTextCount;
class ScriptSceneEditorModel;
struct ScriptSceneEditorServices;
class TessaryButton;

// The inline editor of one scene on the script step: it reads the scene in full, then offers its length, its
// prompt (editable only when it came whole), its lines and the characters in frame; Save writes only what changed
// (Ctrl+Return), Cancel and Escape leave without saving; under them an instruction and the paid rewrite of the
// scene by the agent. `dirty` follows whether there is anything to save; `close` is called when the editor is
// done (the opener removes it).
class ScriptSceneEditor final : public QWidget {
    Q_OBJECT

public:
    ScriptSceneEditor(AppModel &model, StoryboardScene scene, QString storyboardID, std::function<void(bool)> dirty,
        std::function<void()> close, QWidget *parent = nullptr);
    // Over the given services (tests).
    ScriptSceneEditor(AppModel &model, ScriptSceneEditorServices services, StoryboardScene scene, QString storyboardID,
        std::function<void(bool)> dirty, std::function<void()> close, QWidget *parent = nullptr);
    ~ScriptSceneEditor() override;

    [[nodiscard]] ScriptSceneEditorModel &model() const { return *m_state; }

    // The parts, for tests and the gallery.
    [[nodiscard]] QLabel *readingLabel() const { return m_reading; }
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] QToolButton *lessButton() const { return m_less; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    [[nodiscard]] QLabel *lengthLabel() const { return m_length; }
    [[nodiscard]] QPlainTextEdit *promptEditor() const { return m_promptEditor; }
    [[nodiscard]] QLabel *promptText() const { return m_promptText; }
    [[nodiscard]] QLabel *promptNotice() const { return m_promptNotice; }
    [[nodiscard]] QList<QComboBox *> speakerPickers() const;
    [[nodiscard]] QList<QPlainTextEdit *> lineEditors() const;
    [[nodiscard]] QList<QToolButton *> removeLineButtons() const;
    [[nodiscard]] QToolButton *addLineButton() const { return m_addLine; }
    [[nodiscard]] QList<QWidget *> castChips() const;
    [[nodiscard]] QToolButton *addCharacterButton() const { return m_addCharacter; }
    [[nodiscard]] QLabel *saveErrorLabel() const { return m_saveError; }
    [[nodiscard]] TessaryButton *saveButton() const { return m_save; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QLineEdit *instructionField() const { return m_instruction; }
    // The rewrite's button while the instruction holds more than blanks.
    [[nodiscard]] PaidProductionButton *rewriteButton() const { return m_rewrite; }

    // Presses Save (as Ctrl+Return does) while it is enabled.
    void pressSave();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void redraw();
    void rebuildLines();
    void rebuildCast();
    void replaceRewrite();

    QPointer<AppModel> m_app;
    ScriptSceneEditorModel *m_state;
    std::function<void(bool)> m_dirty;
    std::function<void()> m_close;
    QLabel *m_reading = nullptr;
    QWidget *m_body = nullptr;
    QToolButton *m_less = nullptr;
    QToolButton *m_more = nullptr;
    QLabel *m_length = nullptr;
    QPlainTextEdit *m_promptEditor = nullptr;
    QLabel *m_promptText = nullptr;
    QLabel *m_promptNotice = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QToolButton *m_addLine = nullptr;
    QWidget *m_castRow = nullptr;
    FlowLayout *m_cast = nullptr;
    QToolButton *m_addCharacter = nullptr;
    QLabel *m_saveError = nullptr;
    TessaryButton *m_save = nullptr;
    // The prompt's count near its limit and the sentence over it.
    SentTextCount *m_promptCount = nullptr;
    TessaryButton *m_cancel = nullptr;
    QWidget *m_saving = nullptr;
    QLineEdit *m_instruction = nullptr;
    QVBoxLayout *m_rewriteColumn = nullptr;
    QPointer<PaidProductionButton> m_rewrite;
    std::vector<QUuid> m_shownLines;
    QStringList m_shownCast;
    TaskSlot m_read;
    TaskSlot m_saveTask;
};

} // namespace tessary
