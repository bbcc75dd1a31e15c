#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace tessary {

class MusicCoverView;
class MusicPlayer;

// The compact bar of a music player: the current track's cover and titles, play or pause, the elapsed time, the
// position slider, the length and a close button that stops the sound and hides the bar. Hidden while the player
// has no current track. Its parts carry object names ("MusicPlayerBar.playPause", ".slider", ...).
class MusicPlayerBar final : public QWidget {
    Q_OBJECT

public:
    explicit MusicPlayerBar(MusicPlayer &player, QWidget *parent = nullptr);

    [[nodiscard]] QSlider *slider() const { return m_slider; }
    [[nodiscard]] QToolButton *playPauseButton() const { return m_playPause; }
    [[nodiscard]] QToolButton *closeButton() const { return m_close; }

    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followState();
    void followTime();
    void restyle();

    QPointer<MusicPlayer> m_player;
    MusicCoverView *m_cover;
    QLabel *m_title;
    QLabel *m_version;
    QToolButton *m_playPause;
    QLabel *m_elapsed;
    QSlider *m_slider;
    QLabel *m_total;
    QToolButton *m_close;
    bool m_settingSlider = false;
};

} // namespace tessary
