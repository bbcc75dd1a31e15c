#pragma once

#include "Tessary/media/MediaTexts.h"
#include "Tessary/media/TessaryVideoPlayerController.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace tessary {

class CachedImageView;
class ImagePipeline;
class VideoSurface;

enum class TessaryVideoPlayerStyle { thumbnail, full };

// Which items of the full player's control bar fit a width, and how tight the bar is.
struct ControlBarItems {
    bool currentTime = false;
    bool duration = false;
    bool mute = false;
    bool fullScreen = false;
    int spacing = 10;
    int padding = 13;

    bool operator==(const ControlBarItems &) const = default;
};
// A sound's bar never offers full screen: there is no picture to fill it with.
[[nodiscard]] ControlBarItems controlBarItems(double width, bool sound = false);
// A time as "m:ss", or "h:mm:ss" from an hour on; anything not finite, or below zero, is "0:00".
[[nodiscard]] QString timeText(double seconds);
// The full player's controls show while the pointer is over it, while it does not play, and while scrubbing.
[[nodiscard]] bool showsControls(bool hovering, bool playing, bool scrubbing);

// The program's video view: a clip on black with a poster until playback has been seen running, and either a play
// mark with a silent preview while the pointer rests on it (thumbnail) or a control bar with play, position,
// times, mute and full screen (full). A clip that cannot be played (its frames unreadable among the causes) shows a
// message over the picture. All playback logic is in its controller.
class TessaryVideoPlayer final : public QWidget {
    Q_OBJECT

public:
    using Style = TessaryVideoPlayerStyle;
    using Services = TessaryVideoPlayerController::Services;

    TessaryVideoPlayer(const QUrl &url, Style style, bool autoplay = false, QList<StoryboardCut> keep = {},
                       std::optional<QUrl> poster = std::nullopt, QWidget *parent = nullptr,
                       Services services = Services::program());
    // Around a player the caller drives itself.
    TessaryVideoPlayer(PlayerEngine *player, Style style, QWidget *parent = nullptr,
                       Services services = Services::program());

    [[nodiscard]] TessaryVideoPlayerController &controller() { return *m_controller; }
    [[nodiscard]] Style style() const { return m_style; }
    void setStyle(Style style);
    // A sound plays in the same bar, named a sound player, without full screen, the bar always shown.
    [[nodiscard]] bool isSound() const { return m_sound; }
    void setSound(bool sound);
    [[nodiscard]] bool fullScreenOffered() const;
    void setKeep(QList<StoryboardCut> keep);
    void setPoster(const std::optional<QUrl> &poster);
    // For tests and callers that load pictures their own way.
    void setImagePipeline(ImagePipeline *pipeline);

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] bool isHovering() const { return m_hovering; }
    [[nodiscard]] bool isScrubbing() const { return m_scrubbing; }
    [[nodiscard]] bool posterShown() const;
    [[nodiscard]] bool controlsShown() const;
    [[nodiscard]] bool silentPreviewBadgeShown() const;
    [[nodiscard]] QString silentPreviewBadgeText() const { return m_badge->accessibleName(); }
    [[nodiscard]] bool playMarkShown() const;
    // The message that the clip cannot be played, over the picture.
    [[nodiscard]] bool failureShown() const;
    [[nodiscard]] QString failureText() const;
    [[nodiscard]] QString currentTimeText() const;
    [[nodiscard]] QSlider *positionSlider() const { return m_slider; }
    [[nodiscard]] VideoSurface *surface() const { return m_surface; }

    void retranslate();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void setHovering(bool hovering);
    void refresh();
    void layoutChildren();
    [[nodiscard]] double shownTime() const;
    void toggleFullScreen();

    Style m_style;
    QList<StoryboardCut> m_keep;
    std::optional<QUrl> m_poster;
    TessaryVideoPlayerController *m_controller = nullptr;
    VideoSurface *m_surface = nullptr;
    CachedImageView *m_posterView = nullptr;
    QWidget *m_playMark = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_failure = nullptr;
    QWidget *m_controls = nullptr;
    QWidget *m_bar = nullptr;
    QToolButton *m_playButton = nullptr;
    QLabel *m_currentLabel = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_durationLabel = nullptr;
    QToolButton *m_muteButton = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    bool m_hovering = false;
    bool m_scrubbing = false;
    double m_scrubPosition = 0;
    bool m_started = false;
    bool m_sound = false;
};

} // namespace tessary
