#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/library/core/SoundFeedRules.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/tools/catalogue/WorkFeed.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class SoundFeedRow;

// The person's newest sounds (songs, voices, sound effects) as a list under the headline "My audio", with a link to
// the whole library: one row per sound, played in the list's one player (starting a sound stops the one playing; a
// sound that ends, or the list leaving the screen, stops it). While the sounds are being read and nothing is known
// a line says so; a read that failed offers "Try again"; with nothing at all, the empty state. A row plays on its
// button or Space, opens on a double click or Return, moves with the arrow keys, can be dragged out as a file and
// has a menu with "Open" and the file actions. The player's engine decodes and streams off the main thread.
class SoundFeed final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // The list's player (its engine, its sleeper, the language its addresses follow).
        MusicPlayer::Services playback;
        // Opens a sound (none: the rows do not open).
        std::function<void(const GeneratedAsset &asset)> openAsset;
        // Puts a sample prompt into the screen's prompt field (none: the empty state offers no samples).
        std::function<void(const QString &prompt)> usePrompt;
        // Starts the read of the kind's library (LibrarySync's when empty).
        std::function<void(const QString &kindKey)> loadLibrary;

        // The program's player.
        [[nodiscard]] static Services program(const AppModel &model);
    };

    SoundFeed(AppModel &model, Services services, QWidget *parent = nullptr);
    ~SoundFeed() override;

    [[nodiscard]] MusicPlayer &player() const { return *m_player; }
    [[nodiscard]] const std::vector<workfeed::Item> &items() const { return m_items; }
    [[nodiscard]] std::vector<SoundFeedRow *> rows() const;
    [[nodiscard]] SoundFeedRow *row(const QUuid &id) const;
    [[nodiscard]] soundfeed::Shows shows() const { return m_shows; }
    // The sound that plays now (none while nothing plays).
    [[nodiscard]] std::optional<QUuid> playingID() const;
    // The sound whose last start could not be played.
    [[nodiscard]] const std::optional<QUuid> &failedID() const { return m_failed; }

    // Starts the sound from its beginning in place of the one playing, or stops it when it is the one playing.
    void togglePlayback(const GeneratedAsset &asset);
    void open(const GeneratedAsset &asset);
    // Moves the keyboard focus to the row `step` rows away from `from`.
    void focusRow(const SoundFeedRow *from, int step);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *seeAllButton() const { return m_seeAll; }
    [[nodiscard]] QWidget *loadingLine() const { return m_loading; }
    [[nodiscard]] QWidget *failureState() const { return m_failure; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    [[nodiscard]] QWidget *emptyState() const { return m_empty; }
    [[nodiscard]] const std::vector<QAbstractButton *> &sampleChips() const { return m_samples; }

    void refresh();
    void retranslate();

    // Used by the rows.
    [[nodiscard]] AppModel *model() const { return m_model; }
    [[nodiscard]] QString text(const QString &key) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void loadLibrary(bool again);
    void restyleRows();

    QPointer<AppModel> m_model;
    Services m_services;
    MusicPlayer *m_player;
    std::vector<workfeed::Item> m_items;
    soundfeed::Shows m_shows = soundfeed::Shows::empty;
    std::optional<QUuid> m_failed;
    std::optional<QString> m_loadedScope;
    bool m_asked = false;

    QLabel *m_title = nullptr;
    QPushButton *m_seeAll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    std::vector<QAbstractButton *> m_samples;
    std::map<QUuid, SoundFeedRow *> m_rowsByID;
};

// One sound of the list: its play button, the waveform mark, its title over when it was made (or, after a failed
// start, that it could not be played), and its length when known. Tinted while it plays.
class SoundFeedRow final : public QWidget {
    Q_OBJECT

public:
    SoundFeedRow(SoundFeed &feed, GeneratedAsset asset, QWidget *parent = nullptr);

    [[nodiscard]] const GeneratedAsset &asset() const { return m_asset; }
    [[nodiscard]] QToolButton *playButton() const { return m_play; }
    [[nodiscard]] QString titleText() const { return m_fullTitle; }
    [[nodiscard]] QString lineText() const;
    [[nodiscard]] QString lengthText() const;
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    void setState(bool playing, bool failed);
    void retranslate();
    void showMenu(const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void elideTitle();

    SoundFeed &m_feed;
    GeneratedAsset m_asset;
    QToolButton *m_play = nullptr;
    QLabel *m_wave = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_line = nullptr;
    QLabel *m_length = nullptr;
    QString m_fullTitle;
    bool m_playing = false;
    bool m_failed = false;
    std::optional<QPoint> m_pressAt;
};

} // namespace tessary
