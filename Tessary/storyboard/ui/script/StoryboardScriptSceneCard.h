#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tessary {

// One scene of a freshly written script as a screenplay card: the slug line with the scene's number and length,
// the frame prompt as an action paragraph, the last-frame prompt (films of first and last frames), the lines under
// their speakers, and the motion prompt as a parenthetical. Its buttons write the scene's text again and open the
// editor; the opener decides what they do.
class StoryboardScriptSceneCard final : public QWidget {
    Q_OBJECT

public:
    // What the card shows of the review's state: whether this scene is being written again, whether any is.
    struct Regeneration {
        bool thisScene = false;
        bool anyScene = false;
    };

    StoryboardScriptSceneCard(StoryboardScene scene, bool firstLastFrame, Regeneration regeneration,
        QWidget *parent = nullptr);

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }

    // The parts, for tests and the gallery.
    [[nodiscard]] QLabel *slugLabel() const { return m_slug; }
    [[nodiscard]] QLabel *lengthPill() const { return m_length; }
    [[nodiscard]] QToolButton *regenerateButton() const { return m_regenerate; }
    [[nodiscard]] QWidget *progress() const { return m_progress; }
    [[nodiscard]] QToolButton *editButton() const { return m_edit; }
    // None when the scene has no such text.
    [[nodiscard]] QLabel *actionLabel() const { return m_action; }
    [[nodiscard]] QLabel *lastFrameLabel() const { return m_lastFrame; }
    [[nodiscard]] QLabel *motionLabel() const { return m_motion; }
    // The speaker labels and the line texts, in order.
    [[nodiscard]] const QList<QLabel *> &speakerLabels() const { return m_speakers; }
    [[nodiscard]] const QList<QLabel *> &lineLabels() const { return m_lineTexts; }

Q_SIGNALS:
    void regenerateRequested();
    void editRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void retranslate();

    StoryboardScene m_scene;
    bool m_firstLastFrame;
    Regeneration m_regeneration;
    QLabel *m_slug = nullptr;
    QLabel *m_length = nullptr;
    QToolButton *m_regenerate = nullptr;
    QWidget *m_progress = nullptr;
    QToolButton *m_edit = nullptr;
    QLabel *m_action = nullptr;
    QLabel *m_lastFrame = nullptr;
    QLabel *m_motion = nullptr;
    QList<QLabel *> m_speakers;
    QList<QLabel *> m_lineTexts;
};

} // namespace tessary
