#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/tools/catalogue/WorkFeed.h"
#include "Tessary/ui/ItemGrid.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tessary {

class AppModel;
class CreationGalleryCell;
class ImagePipeline;
class MagicTile;
class MasonryLayout;

// The Create screen's gallery of one kind (pictures or clips), under its form: the kind's running generations as
// living tiles, then the person's newest pieces of that kind in a masonry of columns of at least 280 px, 36 at first
// and 36 more per "Show more"; gray placeholders while the kind's library loads; an empty state with sample prompts
// when there is nothing at all. A click opens a piece (a film's clips open the film), Ctrl+click or any click while
// pieces are selected selects; each piece has a selection mark, the picture gallery a "Use as reference" button on
// hover and in the piece's menu, which also holds its file actions. The grid is one stop of the keyboard and a list
// to a screen reader (TileGrid): the running tiles, then the pieces, each named by its title and kind; the arrows
// move among them, Return opens (as a click), Space selects, the menu key opens the piece's menu. Pictures come through the image pipeline at
// 720 px, only for tiles near the visible part of the page (loads of tiles scrolled away are dropped).
class CreationGallery final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // Opens a piece over the gallery's list (the feed's pieces in order).
        std::function<void(const GeneratedAsset &asset, const std::vector<GeneratedAsset> &list)> open;
        // Opens the film of that title; false when no film has it (its piece opens instead).
        std::function<bool(const QString &filmTitle)> openFilm;
        // Puts a sample prompt into the Create screen's prompt field.
        std::function<void(const QString &prompt)> usePrompt;
        // Puts the pieces into the draft as reference pictures.
        std::function<void(const std::vector<GeneratedAsset> &pieces)> useAsReferences;
        // The pictures (the program's pipeline when none).
        QPointer<ImagePipeline> pipeline;
        // A piece's known shape and where a loaded picture's shape goes (the program's shape cache when empty).
        std::function<std::optional<double>(const GeneratedAsset &asset)> shapeOf;
        std::function<void(const GeneratedAsset &asset, double ratio)> learnShape;
        // Whether a click now comes right after a scroll (the program's scroll guard when empty).
        std::function<bool()> justScrolled;
        // Starts the load of the kind's library (LibrarySync's when empty).
        std::function<void(const QString &kindKey)> loadLibrary;
    };

    CreationGallery(AppModel &model, CreationKind kind, Services services, QWidget *parent = nullptr);
    ~CreationGallery() override;

    [[nodiscard]] CreationKind kind() const { return m_kind; }
    [[nodiscard]] const std::vector<workfeed::Item> &items() const { return m_items; }
    [[nodiscard]] const std::vector<PendingGeneration> &running() const { return m_running; }
    [[nodiscard]] qsizetype shown() const { return m_shown; }
    // The selected pieces' ids in the order they were selected, and the pieces among them that are known.
    [[nodiscard]] const std::vector<QUuid> &selection() const { return m_selection; }
    [[nodiscard]] std::vector<GeneratedAsset> selectedPieces() const;
    void clearSelection();
    void toggleSelection(const GeneratedAsset &asset);

    void showMore();
    // What a click on an item does (`control`: Ctrl was held).
    void click(const workfeed::Item &item, bool control);
    void useAsReference(const GeneratedAsset &asset);
    void setHovered(const std::optional<QUuid> &id, bool inside);
    [[nodiscard]] const std::optional<QUuid> &hovered() const { return m_hovered; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *seeAllButton() const { return m_seeAll; }
    [[nodiscard]] QPushButton *showMoreButton() const { return m_more; }
    [[nodiscard]] QWidget *emptyState() const { return m_empty; }
    [[nodiscard]] const std::vector<QAbstractButton *> &sampleChips() const { return m_samples; }
    [[nodiscard]] TileGrid *grid() const { return m_grid; }
    [[nodiscard]] std::vector<MagicTile *> runningTiles() const;
    [[nodiscard]] std::vector<CreationGalleryCell *> cells() const;
    [[nodiscard]] CreationGalleryCell *cell(const QUuid &id) const;
    [[nodiscard]] int placeholderCount() const { return int(m_placeholders.size()); }
    // The grid's tiles in order: running tiles, cells, placeholders.
    [[nodiscard]] std::vector<QWidget *> tilesInOrder() const;

    void refresh();
    void retranslate();

    // Used by the cells.
    [[nodiscard]] AppModel *model() const { return m_model; }
    [[nodiscard]] const Services &services() const { return m_services; }
    [[nodiscard]] std::optional<double> shapeOf(const GeneratedAsset &asset) const;
    void learnShape(const GeneratedAsset &asset, double ratio);
    [[nodiscard]] bool isSelected(const QUuid &id) const;
    [[nodiscard]] QString text(const QString &key) const;

Q_SIGNALS:
    void selectionChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    // The grid's items: the running tiles, then the pieces' cells, in the order shown.
    [[nodiscard]] std::vector<QWidget *> listedTiles() const;
    [[nodiscard]] TileGrid::Source gridSource();
    void restyleCells();
    void loadLibrary();
    void followScrollArea();
    void scheduleInView();
    void updateInView();
    void scheduleFreshExpiry();

    QPointer<AppModel> m_model;
    CreationKind m_kind;
    Services m_services;
    std::vector<workfeed::Item> m_items;
    std::vector<PendingGeneration> m_running;
    qsizetype m_shown;
    std::vector<QUuid> m_selection;
    std::map<QUuid, GeneratedAsset> m_selectedPieces;
    std::optional<QUuid> m_hovered;
    std::optional<QString> m_loadedScope;

    QLabel *m_title = nullptr;
    QPushButton *m_seeAll = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    std::vector<QAbstractButton *> m_samples;
    TileGrid *m_grid = nullptr;
    MasonryLayout *m_masonry = nullptr;
    QPushButton *m_more = nullptr;
    std::map<QUuid, MagicTile *> m_tiles;
    std::map<QUuid, CreationGalleryCell *> m_cells;
    std::vector<QWidget *> m_placeholders;
    QPointer<QScrollArea> m_scrollArea;
    QPointer<QWidget> m_viewport;
    QTimer m_inViewTimer;
    QTimer m_freshTimer;
    quint64 m_libraryRevision = 0;
};

// One piece of the gallery: its picture in the piece's shape (clamped 0.4…2.5), a play badge on clips, the caption
// under it, the selection mark in the top left corner and, in the picture gallery, "Use as reference" in the top
// right one. Selected: a 3 px coral outline; the newest result for 30 s: a coral outline and glow.
class CreationGalleryCell final : public QWidget {
    Q_OBJECT

public:
    CreationGalleryCell(CreationGallery &gallery, workfeed::Item item, QWidget *parent = nullptr);

    [[nodiscard]] const workfeed::Item &item() const { return m_item; }
    void setItem(workfeed::Item item);
    [[nodiscard]] double aspect() const;
    [[nodiscard]] bool isFresh() const { return m_fresh; }
    [[nodiscard]] QToolButton *selectButton() const { return m_select; }
    [[nodiscard]] QToolButton *referenceButton() const { return m_reference; }
    [[nodiscard]] QString captionText() const;
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // Starts the picture's load when the tile is near the visible part of the page, drops it when it is not.
    void setInView(bool inView);
    [[nodiscard]] bool isInView() const { return m_inView; }
    // Follows the gallery's selection, hover and fresh mark.
    void restyle();
    void retranslate();
    void showMenu(const QPoint &globalPosition);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    [[nodiscard]] int tileHeight(int width) const;
    [[nodiscard]] std::optional<QUrl> pictureURL() const;
    void place();
    void startLoad();

    CreationGallery &m_gallery;
    workfeed::Item m_item;
    QLabel *m_caption = nullptr;
    QToolButton *m_select = nullptr;
    QToolButton *m_reference = nullptr;
    QPixmap m_picture;
    bool m_inView = false;
    bool m_loading = false;
    bool m_fresh = false;
    std::optional<QPoint> m_pressAt;
    // A load dropped (the tile scrolled away, another picture) never answers.
    CachedImageLoad m_load;
};

} // namespace tessary
