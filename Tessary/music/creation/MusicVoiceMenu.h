#pragma once

#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace tessary {

class AppModel;
class MusicOperations;

// The music form's singing voice control: a capsule menu ("Voice", or the chosen voice's name) listing the person's
// choosable voices (the chosen one checked), those being made or failed as inactive lines, "Create a voice…" while
// the service offers it and "Use the engine's voice" while one is chosen; beside it, while a voice is chosen, a
// button that removes it. The voices are read once when the control first shows and nothing is loaded yet. Parts
// are named "MusicVoiceMenu.<part>".
class MusicVoiceMenu final : public QWidget {
    Q_OBJECT

public:
    MusicVoiceMenu(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *button() const { return m_button; }
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    // The menu's entries made again from the voices and the draft (the menu also does this before it opens).
    void refill();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();

    AppModel &m_model;
    QPointer<MusicOperations> m_music;
    QToolButton *m_button;
    QToolButton *m_remove;
    QMenu *m_menu;
    bool m_asked = false;
};

} // namespace tessary
