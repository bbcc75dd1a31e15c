#pragma once

#include "Tessary/narration/NarrationLaneRules.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace tessary {

class AppModel;
class NarrationLane;
class NarrationState;
class PaidProductionButton;
class TessaryButton;

// The strip of a narration row: the scene's length as a bed and the take as a bar over it, placed at its offset.
// The bar is dragged with the mouse (from 2 pixels of movement on) or moved with the arrow keys, a tenth of a second
// at a time; letting go (the button, the key) drops it.
class NarrationLaneTrack final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 14;

    explicit NarrationLaneTrack(NarrationLane &lane, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    NarrationLane &m_lane;
    std::optional<double> m_pressX;
    bool m_dragging = false;
};

// One scene's narration row: the take's kind, the narrator's lines and the take's status; the track with the take
// dragged to where the voice comes in; "Play" for a voiced take (the preview of the clip with its voice, the voice
// alone while the scene has no shot), the paid (re)voicing of the scene, the voice sample taken from the take or removed; the reading direction for this scene; the take's
// error. Changes go to the service as narration actions of the film's state, each followed by a refresh of the
// storyboards; the lane follows the scene as the open storyboard brings it back. Parts carry object names
// ("NarrationLane.status", ".track", ".preview", ".voice", ".useSample", ".removeSample", ".direction", ".error").
class NarrationLane final : public QWidget {
    Q_OBJECT

public:
    NarrationLane(AppModel &model, NarrationState &state, StoryboardScene scene, QString projectID,
        QWidget *parent = nullptr);
    ~NarrationLane() override;

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] double sceneLength() const { return sceneSeconds(int(m_scene.duration)); }
    [[nodiscard]] double shown() const;
    [[nodiscard]] bool draggable() const;
    [[nodiscard]] const std::optional<double> &dragOffset() const { return m_dragOffset; }

    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *linesLabel() const { return m_lines; }
    [[nodiscard]] NarrationLaneTrack *track() const { return m_track; }
    [[nodiscard]] TessaryButton *previewButton() const { return m_preview; }
    [[nodiscard]] PaidProductionButton *voiceButton() const { return m_voice; }
    [[nodiscard]] QLabel *sampleLabel() const { return m_sampleLabel; }
    [[nodiscard]] TessaryButton *useSampleButton() const { return m_useSample; }
    [[nodiscard]] TessaryButton *removeSampleButton() const { return m_removeSample; }
    [[nodiscard]] QLineEdit *directionField() const { return m_direction; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

    // The two ends of the offset drag: the pointer at `x` on a track `width` wide, and the drop.
    void dragChanged(double x, double width);
    // The offset moved by `seconds` from the one shown (the arrow keys).
    void nudge(double seconds);
    void dragEnded();
    // Return in the direction field.
    void submitDelivery();
    // "Play": asks the root for the preview of this scene.
    void openPreview();

    QCoro::Task<> sendOffset(double offset);
    QCoro::Task<> sendDelivery(QString delivery);
    QCoro::Task<> useAsSample();
    QCoro::Task<> clearSample();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] QString provider() const;
    [[nodiscard]] JSONValue::Object sceneArguments(const char *action) const;
    QCoro::Task<> runSceneAction(JSONValue::Object arguments, QString busyKey);
    void followScenes();
    void rebuildVoiceButton();
    void retranslate();
    void redraw();
    void elideLines();

    QPointer<AppModel> m_model;
    QPointer<NarrationState> m_state;
    StoryboardScene m_scene;
    QString m_projectID;
    std::optional<double> m_dragOffset;
    // Which title the voice button was made with ("Record", "Re-voice", "Try again").
    QString m_voiceTitle;
    QString m_linesText;

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_lines;
    QLabel *m_status;
    NarrationLaneTrack *m_track;
    QHBoxLayout *m_actions;
    TessaryButton *m_preview;
    PaidProductionButton *m_voice = nullptr;
    QLabel *m_sampleIcon;
    QLabel *m_sampleLabel;
    TessaryButton *m_removeSample;
    TessaryButton *m_useSample;
    QLineEdit *m_direction;
    QLabel *m_error;
    KeyedTaskSlots<QString> m_actionsRunning;
    TaskSlot m_voiceFollowUp;
    // The direction's saves, one at a time, and the direction this lane sent last (the scene's until then).
    TaskSlot m_directionSaves;
    bool m_savingDirection = false;
    std::optional<QString> m_sentDirection;
    TaskSlot m_firstRead;
};

} // namespace tessary
