#pragma once

#include "Tessary/create/studio/StudioRules.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;

namespace tessary {

class AppModel;
class ComposerView;
class StudioFilmEngineRow;

// One tile of the studio's gallery: a piece's picture (or the empty tile's gradient art) under a shade, its title and
// provider (or the empty tile's caption), and the expand badge while pointed at or selected.
// A clip's tile shows its poster and plays the clip, muted and looping, only while pointed at (one player at a
// time, made on entering and let go on leaving).
class GalleryFrame final : public QAbstractButton {
    Q_OBJECT

public:
    GalleryFrame(std::optional<GeneratedAsset> asset, PlaceholderArtwork placeholder, const StudioTexts &texts,
        QWidget *parent = nullptr, StyleLoopPlayer::MakeEngine makeLoopEngine = {});

    [[nodiscard]] const std::optional<GeneratedAsset> &asset() const { return m_asset; }
    [[nodiscard]] QString titleText() const { return m_title; }
    [[nodiscard]] QString subtitleText() const { return m_subtitle; }
    void setMarked(bool marked);
    [[nodiscard]] bool isMarked() const { return m_marked; }
    [[nodiscard]] bool showsBadge() const { return m_marked || m_pointed; }
    // The clip that plays while the tile is pointed at; none otherwise and for tiles that are not clips.
    [[nodiscard]] StyleLoopPlayer *loopPlayer() const { return m_loop; }
    // The address the clip plays from: the local copy, else the source; none for tiles that are not clips.
    [[nodiscard]] const std::optional<QUrl> &clipURL() const { return m_clipURL; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class GalleryFrameOverlay;
    // The shade, caption, badge and focus ring, drawn over the picture and over a playing clip.
    void paintOverlay(QPainter &painter) const;
    void setPointed(bool pointed);

    std::optional<GeneratedAsset> m_asset;
    PlaceholderArtwork m_placeholder;
    QString m_title;
    QString m_subtitle;
    bool m_marked = false;
    // The piece's picture, loaded through the pipeline while the tile shows and drawn under its shade and caption.
    std::optional<QUrl> m_pictureURL;
    QImage m_image;
    CachedImageLoad m_load;
    bool m_pointed = false;
    std::optional<QUrl> m_clipURL;
    StyleLoopPlayer::MakeEngine m_makeLoopEngine;
    StyleLoopPlayer *m_loop = nullptr;
    QWidget *m_overlay = nullptr;
};

// The large tile while a run is under way: "Creating video", Stop waiting, the run's message, the provider and the
// progress when it is known.
class RenderingGalleryFrame final : public QWidget {
    Q_OBJECT

public:
    RenderingGalleryFrame(const StudioTexts &texts, QWidget *parent = nullptr);

    void showRun(CreationKind kind, const QString &providerName, const QString &message, std::optional<double> progress);
    [[nodiscard]] QLabel *kindLabel() const { return m_kind; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_progress; }
    [[nodiscard]] QAbstractButton *stopButton() const { return m_stop; }

signals:
    void stopRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StudioTexts m_texts;
    QLabel *m_kind;
    QAbstractButton *m_stop;
    QLabel *m_message;
    QLabel *m_provider;
    QProgressBar *m_progress;
};

// The single-generation studio: the toolbar (title, state word, the kinds, the provider pill, the generation
// settings), the headline with the status line, the gallery of the library's newest pieces (a hero row with the
// rendering tile while a run is under way, then a grid), the failure banner, and the composer docked at the foot.
// Everything comes from the model; a tile selects its piece and opens it through `openAsset`. The grid is one stop of
// the keyboard and a list to a screen reader (TileGrid) of all its pieces, made or not: the arrows move among them
// (scrolling the one reached into view), Return opens it.
class StudioView final : public QWidget {
    Q_OBJECT

public:
    StudioView(AppModel &model, std::function<void(const GeneratedAsset &)> openAsset, QWidget *parent = nullptr);

    [[nodiscard]] ComposerView *composer() const { return m_composer; }
    // The open film's engine and the Russian-speech advice, for a clip.
    [[nodiscard]] StudioFilmEngineRow *filmEngineRow() const { return m_filmRow; }
    [[nodiscard]] QLabel *stateWordLabel() const { return m_stateWord; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *headlineLabel() const { return m_headline; }
    [[nodiscard]] QWidget *banner() const { return m_banner; }
    [[nodiscard]] QLabel *bannerLabel() const { return m_bannerText; }
    [[nodiscard]] QList<QAbstractButton *> kindButtons() const { return m_kinds; }
    [[nodiscard]] QAbstractButton *providerPill() const { return m_pill; }
    [[nodiscard]] QAbstractButton *settingsButton() const { return m_settings; }
    // The hero tiles (large, side, side; the large one absent while rendering), the rendering tile and the grid's
    // tiles made now (all of them below a few hundred pieces, else those of the rows in view), in order.
    [[nodiscard]] QList<GalleryFrame *> heroFrames() const { return m_heroFrames; }
    [[nodiscard]] RenderingGalleryFrame *renderingFrame() const { return m_rendering; }
    [[nodiscard]] QList<GalleryFrame *> gridFrames() const { return m_gridFrames; }
    [[nodiscard]] TileGrid *grid() const { return m_grid; }

    // The players of the clips' hover loops (tests; none: the platform's).
    void setLoopEngine(StyleLoopPlayer::MakeEngine makeEngine);
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildToolbar();
    void layoutGrid();
    // Where the grid's piece at `index` lies, made or not.
    [[nodiscard]] QRect gridTileRect(std::size_t index) const;
    void scheduleRefresh();
    void refresh();
    void rebuildGallery();
    void open(const std::optional<GeneratedAsset> &asset);
    void placeBanner();
    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] StudioTexts texts() const;

    QPointer<AppModel> m_model;
    std::function<void(const GeneratedAsset &)> m_openAsset;
    QueuedRefresh m_queuedRefresh{this, [this] { refresh(); }};
    QLabel *m_stateWord = nullptr;
    QList<QAbstractButton *> m_kinds;
    QAbstractButton *m_pill = nullptr;
    QAbstractButton *m_settings = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_status = nullptr;
    StudioFilmEngineRow *m_filmRow = nullptr;
    QWidget *m_hero = nullptr;
    QWidget *m_side = nullptr;
    TileGrid *m_grid = nullptr;
    QList<GalleryFrame *> m_heroFrames;
    RenderingGalleryFrame *m_rendering = nullptr;
    // The grid's pieces, the tiles made of them (by position) and the columns and width they were placed for.
    std::vector<GeneratedAsset> m_gridAssets;
    std::map<std::size_t, GalleryFrame *> m_gridTiles;
    int m_gridColumns = 0;
    int m_gridWidth = 0;
    QList<GalleryFrame *> m_gridFrames;
    StyleLoopPlayer::MakeEngine m_makeLoopEngine;
    QString m_gallerySignature;
    QWidget *m_dock = nullptr;
    ComposerView *m_composer = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
};

} // namespace tessary
