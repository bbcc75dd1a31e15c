#pragma once

#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h" // MiniSpinner

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tessary {

class AppModel;
class CachedImageView;
class ClipPoster;
class DownloadFileButton;
class ExportPoller;
class ExportProgressCard;

// The film's length in seconds, read by the frame grabber on a worker thread (https verified against the CA file,
// a 15 s limit on each read); NaN when it cannot be read.
[[nodiscard]] QCoro::Task<double> filmDuration(QUrl url);

// A capsule of the primary colour at 6 % with a symbol and a 12 px semibold title, 12 px of padding; a small
// spinner in front while busy. The soundtrack button (32 px high) and the web links (30 px) of the film card.
class FinalVideoPillButton final : public QAbstractButton {
    Q_OBJECT

public:
    FinalVideoPillButton(QString symbol, int height, QWidget *parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_height;
    bool m_busy = false;
    MiniSpinner m_spinner;
};

// The film's poster before it plays: black, the poster picture filling the frame (else a frame of the poster
// clip), and a 64 px play circle; pressing it asks for the player.
class FinalFilmPoster final : public QAbstractButton {
    Q_OBJECT

public:
    FinalFilmPoster(const std::optional<QUrl> &image, const std::optional<QUrl> &clip, bool playable,
        QWidget *parent = nullptr);

    [[nodiscard]] CachedImageView *imageView() const { return m_image; }
    [[nodiscard]] ClipPoster *clipPoster() const { return m_clip; }
    [[nodiscard]] bool showsPlayCircle() const { return m_playable; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class PlayCircle;

    CachedImageView *m_image = nullptr;
    ClipPoster *m_clip = nullptr;
    PlayCircle *m_circle = nullptr;
    bool m_playable;
};

// The film's place on the card: 16:9, at most 500 px high, with rounded corners of 16; the poster until it is
// pressed, then the full player (playing at once). Only an https film gets a player.
class FinalFilmPlayerArea final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaximumHeight = 500;
    static constexpr qreal kCornerRadius = 16;

    FinalFilmPlayerArea(TessaryVideoPlayer::Services playerServices, QWidget *parent = nullptr);

    void setFilm(const QUrl &url, const std::optional<QUrl> &posterImage, const std::optional<QUrl> &posterClip);
    [[nodiscard]] bool playing() const { return m_player != nullptr; }
    [[nodiscard]] FinalFilmPoster *poster() const { return m_poster; }
    [[nodiscard]] TessaryVideoPlayer *player() const { return m_player; }
    // The film's frame within a width: 16:9, held to the maximum height, at the leading edge.
    [[nodiscard]] QRect filmRect() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void play();
    void place();

    TessaryVideoPlayer::Services m_playerServices;
    QUrl m_url;
    std::optional<QUrl> m_posterImage;
    std::optional<QUrl> m_posterClip;
    QWidget *m_content;
    FinalFilmPoster *m_poster = nullptr;
    TessaryVideoPlayer *m_player = nullptr;
};

// The final video panel of the web-style storyboard editor: the finished film's card when the project has a
// film, the export card while it is assembled, else nothing. The film card: "Final Video", the poster then the
// player, the download button, "Make a soundtrack" (when the music section's tool takes a video and the film is on
// https), the web links (publish, subtitles, replace voices) when the project has a page on the service's site, and
// the soundtrack's note. Links open in the desktop's browser, only http and https. Main thread.
class FinalVideoPanel final : public QWidget {
    Q_OBJECT

public:
    // What the panel reaches outside the model; the program's own by default, fakes in tests.
    struct Services {
        std::function<QCoro::Task<double>(QUrl)> measureDuration;
        TessaryVideoPlayer::Services player;
        MediaDownload::Settings download;
        // The project's page on the service's site (none: no links row).
        std::function<std::optional<QUrl>(const StoryboardProject &)> projectPage;
        // Hands a web page to the browser (asked only for http and https).
        std::function<bool(const QUrl &)> openURL;

        // The program's: filmDuration, the program's players, downloads asking the environment's file chooser,
        // the storyboard projects' web project address, the environment's browser.
        [[nodiscard]] static Services program(AppModel &model);
    };

    explicit FinalVideoPanel(AppModel &model, QWidget *parent = nullptr);
    FinalVideoPanel(AppModel &model, Services services, QWidget *parent = nullptr);
    ~FinalVideoPanel() override;

    void setInputs(const FinalVideoInputs &inputs);
    [[nodiscard]] const FinalVideoInputs &inputs() const { return m_inputs; }
    // Takes its inputs from the open storyboard from now on, as the web layout fills them (finalVideoInputs).
    void followOpenStoryboard();

    [[nodiscard]] FinalVideoPanelState state() const { return finalVideoPanelState(m_inputs.url, m_inputs.exporting); }
    [[nodiscard]] ExportPoller &poller() const { return *m_poller; }
    [[nodiscard]] ExportProgressCard *exportCard() const { return m_exportCard; }

    // The film card's parts (none while it is not shown).
    [[nodiscard]] QWidget *filmCard() const { return m_filmCard; }
    [[nodiscard]] FinalFilmPlayerArea *playerArea() const { return m_playerArea; }
    [[nodiscard]] DownloadFileButton *downloadButton() const { return m_download; }
    [[nodiscard]] FinalVideoPillButton *soundtrackButton() const { return m_soundtrack; }
    [[nodiscard]] QWidget *linksRow() const { return m_links; }
    [[nodiscard]] FinalVideoPillButton *publishLink() const { return m_publish; }
    [[nodiscard]] FinalVideoPillButton *subtitlesLink() const { return m_subtitles; }
    [[nodiscard]] FinalVideoPillButton *dubLink() const { return m_dub; }
    [[nodiscard]] QLabel *soundtrackNote() const { return m_note; }
    [[nodiscard]] const std::optional<FinalVideoLinks> &links() const { return m_linkTargets; }

    // The soundtrack button's action: reads the film's length, then hands the film (or a long film's frames) to
    // the music section, or shows the note. The button is disabled meanwhile.
    void startSoundtrack();
    [[nodiscard]] bool measuring() const { return m_measuring; }

    void retranslate();

private:
    void rebuild();
    void buildFilmCard();
    void refreshFilmCard();
    void finishSoundtrack(double duration);
    void setNote(std::optional<QString> note);
    void openLink(const std::optional<QUrl> &url);
    void restyle();

    QPointer<AppModel> m_model;
    Services m_services;
    FinalVideoInputs m_inputs;
    bool m_hasInputs = false;
    ExportPoller *m_poller;
    ExportProgressCard *m_exportCard;

    StoryboardCardFrame *m_filmCard = nullptr;
    QLabel *m_headingIcon = nullptr;
    QLabel *m_heading = nullptr;
    FinalFilmPlayerArea *m_playerArea = nullptr;
    QWidget *m_actions = nullptr;
    DownloadFileButton *m_download = nullptr;
    QString m_downloadName;
    QUrl m_downloadURL;
    FinalVideoPillButton *m_soundtrack = nullptr;
    QWidget *m_links = nullptr;
    FinalVideoPillButton *m_publish = nullptr;
    FinalVideoPillButton *m_subtitles = nullptr;
    FinalVideoPillButton *m_dub = nullptr;
    QLabel *m_note = nullptr;
    std::optional<FinalVideoLinks> m_linkTargets;
    std::optional<QString> m_noteText;
    bool m_measuring = false;
};

} // namespace tessary
