#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/script/ScriptScenePatch.h"
#include "Tessary/storyboard/ui/script/StoryboardDurations.h"

#include <QCoroTask>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace tessary {

class TessaryButton;

// The inline editor of one scene of a freshly written script: its spoken lines, its prompts, and its length. It
// calls no service itself: "Save" hands the opener a patch of what differs from the scene it was given (empty when
// nothing does); a failure the opener throws shows under the editor, and the edits stay for another try. Escape
// presses Cancel. A prompt the service sent in pieces is shown read-only and never sent.
class StoryboardScriptSceneEditor final : public QWidget {
    Q_OBJECT

public:
    using Save = std::function<QCoro::Task<>(JSONValue::Object patch)>;

    StoryboardScriptSceneEditor(StoryboardScene scene, QStringList speakers, bool firstLastFrame,
        StoryboardDurations durations, Save save, std::function<void()> cancel, QWidget *parent = nullptr);
    ~StoryboardScriptSceneEditor() override;

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] const ScriptSceneEdits &edits() const { return m_edits; }
    [[nodiscard]] const StoryboardDurations &durations() const { return m_durations; }
    // The allowed lengths changed: the length control follows, the length moves to the nearest allowed one.
    void setDurations(const StoryboardDurations &durations);
    [[nodiscard]] JSONValue::Object scenePatch() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // "Add line" and a line's remove button.
    void addLine();
    void removeLine(const QUuid &id);
    // "Save": hands the patch over, unless a save runs.
    void save();

    // The parts, for tests and the gallery.
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QPlainTextEdit *imagePromptEditor() const { return m_imagePrompt; }
    [[nodiscard]] QPlainTextEdit *videoPromptEditor() const { return m_videoPrompt; }
    // None unless the film is made of first and last frames.
    [[nodiscard]] QPlainTextEdit *lastFramePromptEditor() const { return m_lastFramePrompt; }
    [[nodiscard]] QLabel *imagePromptNote() const { return m_imagePromptNote; }
    [[nodiscard]] QList<QComboBox *> speakerPickers() const;
    [[nodiscard]] QList<QPlainTextEdit *> lineEditors() const;
    [[nodiscard]] QPushButton *addLineButton() const { return m_addLine; }
    // The stepper of a range, or the picker of choices (the other is hidden).
    [[nodiscard]] QSpinBox *durationStepper() const { return m_stepper; }
    [[nodiscard]] QComboBox *durationPicker() const { return m_picker; }
    [[nodiscard]] QLabel *errorLabel() const { return m_errorLabel; }
    [[nodiscard]] QPushButton *cancelButton() const;
    [[nodiscard]] TessaryButton *saveButton() const { return m_save; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void rebuildLines();
    void syncDurationControl();
    void retranslate();
    void setSaving(bool saving);
    void showError(std::optional<QString> error);

    StoryboardScene m_scene;
    QStringList m_speakers;
    bool m_firstLastFrame;
    StoryboardDurations m_durations;
    Save m_onSave;
    std::function<void()> m_onCancel;
    ScriptSceneEdits m_edits;
    bool m_saving = false;
    std::optional<QString> m_error;
    TaskSlot m_saveTask;

    QLabel *m_heading = nullptr;
    QWidget *m_lines = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QPushButton *m_addLine = nullptr;
    QLabel *m_imageTitle = nullptr;
    QPlainTextEdit *m_imagePrompt = nullptr;
    QLabel *m_imagePromptNote = nullptr;
    QLabel *m_lastFrameTitle = nullptr;
    QPlainTextEdit *m_lastFramePrompt = nullptr;
    QLabel *m_videoTitle = nullptr;
    QPlainTextEdit *m_videoPrompt = nullptr;
    QSpinBox *m_stepper = nullptr;
    QLabel *m_pickerLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    TessaryButton *m_save = nullptr;
};

} // namespace tessary
