#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionStates.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tessary {

class AppModel;

// The take sheet (480 wide): the mode's title and what it does to the film and the credits, the message, the
// progress while the action runs, "Saved" once it completed, "Close" and the main button ("Confirm", "Resume
// checking" once a request is open). It takes its state. While the state is busy, Close is disabled and the sheet
// it lies in refuses Escape and the window manager's close; Close takes a completed run's receipt and closes it.
class SceneTakeActionSheet final : public QWidget {
    Q_OBJECT

public:
    explicit SceneTakeActionSheet(SceneTakeAction *state, QWidget *parent = nullptr);

    [[nodiscard]] SceneTakeAction &state() const { return *m_state; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }

    // The main button and Close, as pressed.
    void confirm();
    void close();

private:
    void refresh();

    SceneTakeAction *m_state;
    QLabel *m_title = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_saved = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_confirm = nullptr;
};

// The switch that sends scene storyboards to the video engine, with its warning caption (coral while on) and the
// message of a failed read or change, "Retry" after a failed read. Reads when shown and again whenever the account
// changes; the switch moves only with a read. It takes its state.
class SceneBoardReferencesToggle final : public QWidget {
    Q_OBJECT

public:
    SceneBoardReferencesToggle(SceneBoardReferences *state, AppModel *model, QWidget *parent = nullptr);

    [[nodiscard]] SceneBoardReferences &state() const { return *m_state; }
    [[nodiscard]] QAbstractButton *switchButton() const { return m_switch; }
    [[nodiscard]] QLabel *caption() const { return m_caption; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SceneBoardReferences *m_state;
    QLabel *m_label = nullptr;
    QAbstractButton *m_switch = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    bool m_started = false;
};

// The reference sheet (480 wide) in the mode its action names: the title, the name, then the kind picker, the
// moment or the video address, the message, the progress, "Saved", "Close" and "Save reference" ("Resume checking"
// once a request is open). It loads once it is made. Close and Escape wait while a save runs. It takes its state.
class SceneReferenceActionSheet final : public QWidget {
    Q_OBJECT

public:
    explicit SceneReferenceActionSheet(SceneReferenceAction *state, QWidget *parent = nullptr);

    [[nodiscard]] SceneReferenceAction &state() const { return *m_state; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QComboBox *kindPicker() const { return m_kind; }
    [[nodiscard]] QDoubleSpinBox *timestampField() const { return m_timestamp; }
    [[nodiscard]] QLineEdit *sourceField() const { return m_source; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }

    void save();
    void close();

private:
    void refresh();

    SceneReferenceAction *m_state;
    QLabel *m_title = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_kind = nullptr;
    QDoubleSpinBox *m_timestamp = nullptr;
    QLineEdit *m_source = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_saved = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_save = nullptr;
};

// The sheets and the switch over the model's services.
[[nodiscard]] QWidget *makeSceneTakeActionSheet(AppModel &model, const StoryboardScene &scene,
    std::optional<QString> takeURL, QWidget *parent = nullptr);
[[nodiscard]] QWidget *makeSceneReferenceActionSheet(AppModel &model, const StoryboardScene &scene,
    const QString &action, QWidget *parent = nullptr);
[[nodiscard]] QWidget *makeSceneBoardReferencesToggle(AppModel &model, const QString &storyboardID,
    QWidget *parent = nullptr);

} // namespace tessary
