#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QWindow;

namespace tessary {

class AppModel;
class PlayerEngine;
class StyleLoopPlayer;

// One short film on the home screen's reel wall, made with the service from one line of text.
struct HomeReel {
    QString id;
    QString title;    // a text key or plain text
    QString idea;     // the one line the film was made from; a text key or plain text
    QString director; // a director task, or "default"
    std::optional<QUrl> poster;
    std::optional<QUrl> loop;
    std::optional<QUrl> video;
    std::optional<qint64> seconds;

    bool operator==(const HomeReel &) const = default;

    // A reel object; none without an id, or without a poster and a loop (links count only with https).
    [[nodiscard]] static std::optional<HomeReel> fromJSON(const JSONValue &json);
    // The configured reels when they hold at least one valid reel; otherwise the built-in ones, whole.
    [[nodiscard]] static std::vector<HomeReel> list(const std::optional<JSONValue> &configured);
    // The reels of a built-in reel file: an object whose "reels" holds the reel objects; anything else gives none.
    [[nodiscard]] static std::vector<HomeReel> fromFile(QByteArrayView bytes);
    // The program's built-in reels, read once per run.
    [[nodiscard]] static const std::vector<HomeReel> &builtIn();
};

// The most reel loops that decode at once.
inline constexpr int kMaxPlayingReelLoops = 4;
// Which cards loop their clip: while the window is active, the first cards with a loop that are in view, at most
// `limit`; every other card shows its poster.
[[nodiscard]] std::vector<bool> playingReelLoops(const std::vector<bool> &loopInView, bool windowActive,
    int limit = kMaxPlayingReelLoops);

// Where the reel wall is, as far as its loops care.
struct ReelWallSight {
    bool wallShown = false;   // the wall is shown inside its window (Home is the screen open)
    bool windowShown = false; // the window is shown
    bool minimised = false;
    bool exposed = false;     // some of the window is on the screen (not fully covered)
    bool active = false;      // the window is the one in front
    bool sheetOpen = false;   // a reel's film plays in a sheet over the window
};
enum class ReelWallMotion {
    play, // the loops playingReelLoops allows decode
    hold, // every loop is paused where it is, its decoder kept, to go on from there: nobody watches the wall
    stop, // the wall is not shown in its window: the loops let go of their decoders and show their posters
};
[[nodiscard]] ReelWallMotion reelWallMotion(const ReelWallSight &sight);

// "Made with Vemaris": a row of tall reel cards (poster, muted loop, title, "Make one like this") that opens a
// reel's film with sound in a sheet. "Make one like this" hands the reel's idea, length and director to the directors
// home and opens the films destination. Nothing at all without reels.
class HomeReelWall final : public QWidget {
    Q_OBJECT

public:
    HomeReelWall(AppModel &model, std::function<void()> openFilms, QWidget *parent = nullptr);

    void setReels(std::vector<HomeReel> reels);
    [[nodiscard]] const std::vector<HomeReel> &reels() const { return m_reels; }
    [[nodiscard]] std::vector<QWidget *> cards() const { return m_cards; }
    [[nodiscard]] QAbstractButton *makeButton(int index) const;
    [[nodiscard]] QAbstractButton *openButton(int index) const;
    // The loop player of a card whose loop plays (or played and was stopped); none otherwise.
    [[nodiscard]] StyleLoopPlayer *loopPlayer(int index) const;
    // How loop players make their engines (none: the platform's); for tests.
    void setLoopEngineMaker(std::function<std::unique_ptr<PlayerEngine>()> maker) { m_makeEngine = std::move(maker); }
    // The reel's film with sound in a sheet over the window.
    void open(int index);
    [[nodiscard]] QWidget *openSheet() const { return m_sheet; }
    void makeOneLikeThis(const HomeReel &reel);
    // Plays the loops the decoder rule allows now (the window's state, the cards in view).
    void refreshPlaying();
    [[nodiscard]] ReelWallSight sight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();

    QPointer<AppModel> m_model;
    std::function<void()> m_openFilms;
    std::vector<HomeReel> m_reels;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    std::vector<QWidget *> m_cards;
    std::vector<QWidget *> m_media;
    std::vector<StyleLoopPlayer *> m_loops;
    std::function<std::unique_ptr<PlayerEngine>()> m_makeEngine;
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_watchedWindow;
    // The window's surface, whose expose events say whether any of it is on the screen.
    QPointer<QWindow> m_watchedSurface;
};

} // namespace tessary
