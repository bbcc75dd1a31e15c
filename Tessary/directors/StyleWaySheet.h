#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tessary {

class AppModel;
class DirectorsHome;
class ShellRequests;
class StyleLoopPlayer;

// The two ways of making a film in a chosen style. "Make it for me": the style's value as text (a string as it is,
// a number in its display form, a boolean as "true" or "false"; nothing for an object, an array or null) becomes
// the director style, the trimmed idea the director idea, "default" the director request, and the main window goes
// to the films. "Scene by scene myself": a preset with a fresh id, the style's value unchanged and the trimmed idea
// for the new-storyboard wizard, and the main window goes to the storyboards. Nothing is created or charged.
void makeStyleWithDirector(DirectorsHome &home, ShellRequests *shell, const StoryboardCreationOptionConfiguration &style,
    const QString &idea);
void makeStyleSceneByScene(DirectorsHome &home, ShellRequests *shell, const StoryboardCreationOptionConfiguration &style,
    const QString &idea);

// The sheet of a style chosen on the "Choose your style" shelf: its picture with its loop over it, the label, "How
// do you want to make it?", the idea in one line, and the two ways as cards ("Make it for me", recommended, and
// "Scene by scene myself"); either way hands the choice over and asks to close, as does the close button.
class StyleWaySheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 660;

    StyleWaySheet(AppModel &model, StoryboardCreationOptionConfiguration style, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *ideaField() const { return m_idea; }
    [[nodiscard]] QPushButton *directorWay() const { return m_director; }
    [[nodiscard]] QPushButton *sceneByScene() const { return m_scenes; }
    [[nodiscard]] StyleLoopPlayer *loop() const { return m_loop; }

    void makeItForMe();
    void sceneBySceneMyself();

signals:
    void closeRequested();

private:
    using WayHandOver = void (*)(DirectorsHome &, ShellRequests *, const StoryboardCreationOptionConfiguration &,
        const QString &);
    void handOver(WayHandOver way);

    QPointer<AppModel> m_model;
    StoryboardCreationOptionConfiguration m_style;
    QLineEdit *m_idea;
    QPushButton *m_director;
    QPushButton *m_scenes;
    StyleLoopPlayer *m_loop = nullptr;
};

} // namespace tessary
