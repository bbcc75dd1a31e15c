#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/library/core/LibraryMasonryLayout.h"
#include "Tessary/library/ui/LibraryFaceCache.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/NamedColors.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class LibraryQuery;
class PlayerEngine;
class LibraryScreenState;

// The small badge in a card's corner: the length as m:ss for a clip or sound that has one, else the kind ("Image",
// "Video", "Song" for a sound of the song engine, else "Sound").
[[nodiscard]] QString libraryBadgeText(const GeneratedAsset &asset);
// What a card of My work not under the pointer looks like at `size` (device-independent pixels) and `ratio`, with its
// face drawn at the card's size (none: the kind's placeholder); `playing` marks a sound's row as the one playing. The
// grid draws these off the main thread.
[[nodiscard]] QImage libraryCardPicture(
    const GeneratedAsset &asset, QSizeF size, qreal ratio, const QImage *face, bool playing = false);
// The clip a video card plays under the pointer: its local copy, else its https address; none for other kinds.
[[nodiscard]] std::optional<QUrl> libraryHoverClipURL(const GeneratedAsset &asset);

// The grid of My work: the query's visible pieces in the masonry of LibraryMasonryLayout, painted card by card (no
// widget per card) and hit-tested from the same rectangles. A card shows the piece's face, its badge, title and prompt,
// and a ring while selected. Faces are loaded through the image loader for the cards in view and half a view above
// and below it, drawn at the card's size off the main thread and kept by piece (LibraryFaceCache) across relayouts,
// filters and scrolls; the loaded pictures themselves are let go once drawn or scrolled away. Each card's whole
// picture (face, badge and shaped texts) is drawn off the main thread too and put down from then on; until it comes
// the card shows what was drawn of it before, else its bare outline. A sound is a row with a cover, its title and its
// length. A click on a piece is
// reported with the modifiers of the click event; more pages are asked for once a piece among the last 24 comes
// into view.
class LibraryGridView final : public QAbstractScrollArea, public ItemGrid {
    Q_OBJECT

public:
    using ImageLoader = std::function<QCoro::Task<std::optional<QImage>>(QUrl url, double maxPixel)>;
    static constexpr double kFacePixels = 640;
    static constexpr qsizetype kPagingLead = 24;

    // `shapeOf` gives the pieces' shapes (the program's shape cache when empty); `images` loads faces (the
    // program's image pipeline when empty).
    LibraryGridView(LibraryQuery &query, LibraryScreenState &state, MasonryPlanner::ShapeLookup shapeOf = {},
        ImageLoader images = {}, QWidget *parent = nullptr);

    // The clip under the pointer: one player for the whole grid (made at the first hover of a video card), muted and
    // looping, its frames painted into the hovered card; its source switched on hover, stopped on leave.
    struct HoverClip {
        std::function<PlayerEngine *(QObject *parent)> makePlayer;
        // Whether a hover change now is to be acted on (none: always): a pointer that stands still while the grid
        // scrolls under it lights nothing.
        std::function<bool()> allowsHover;
        // What to open for a clip address: the cached copy when there is one (none: the address).
        std::function<QUrl(const QUrl &clip)> localClip;
    };
    void setHoverClip(HoverClip hover);
    // The sound playing in the music bar: its row is marked; only it and the row it replaces repaint.
    void setPlayingPiece(std::optional<QUuid> piece);
    [[nodiscard]] const std::optional<QUuid> &playingPiece() const { return m_playing; }
    // Where the shapes the loaded faces tell go (the program's shape cache when the grid was given no shapes).
    void setShapeLearning(std::function<void(const GeneratedAsset &asset, double ratio)> learn);
    [[nodiscard]] PlayerEngine *hoverPlayer() const;
    [[nodiscard]] int hoveredIndex() const { return m_hovered; }
    // The piece whose clip plays, or -1.
    [[nodiscard]] int clipIndex() const { return m_clipIndex; }

    // Whether more pages can be asked for now (the library has more and nothing loads), and the request itself.
    // The grid asks once per length of the list (a page that failed is not asked for again and again) and once
    // more after each refresh, which `refreshes` counts: a refresh may end at the length the grid last asked at.
    void setPaging(std::function<bool()> canLoadMore, std::function<void()> loadMore,
        std::function<quint64()> refreshes = {});

    // The index in the visible list of the piece under a point of the viewport, or -1.
    [[nodiscard]] int pieceAt(const QPoint &viewportPoint) const;
    // A piece's rectangle in viewport coordinates (empty for an index out of range).
    [[nodiscard]] QRectF pieceRect(int index) const;
    // The indices of the pieces in view, in list order.
    [[nodiscard]] std::vector<int> piecesInView() const;
    [[nodiscard]] const LibraryMasonryLayout::Result &layoutResult() const { return m_layout; }
    // The face addresses asked of the loader so far, and those whose answer is still awaited.
    [[nodiscard]] const QSet<QString> &requestedFaces() const { return m_requested; }
    [[nodiscard]] const QSet<QString> &pendingFaces() const { return m_pending; }
    // The faces drawn at the cards' sizes, and how many are being drawn now.
    [[nodiscard]] const LibraryFaceCache &faceCache() const { return m_faceCache; }
    [[nodiscard]] qsizetype facesBeingMade() const { return m_making.size(); }
    // The cards' pictures being drawn off the main thread now, and whether one is kept for a piece (by its key).
    [[nodiscard]] qsizetype cardPicturesBeingDrawn() const { return m_drawingCards.size(); }
    [[nodiscard]] bool keepsCardPicture(const QString &piece) const { return m_cardPictures.contains(piece); }
    // Lays the pieces out again now (it otherwise happens once per event-loop turn after a change).
    void relayout();
    // How many times the cards were laid out: a change of the query that leaves the same pieces in the same order
    // (at the same width and card size) keeps the cards as they were.
    [[nodiscard]] quint64 layoutCount() const { return m_layouts; }

    // The keyboard's piece (its index in the visible list), or -1. The focus comes to the grid on it (on the first
    // piece in view when it has none); the arrows move it to the nearest card that way (Home and End to the ends),
    // Return opens it as a click does, and the menu key (or Shift+F10) opens its menu.
    [[nodiscard]] int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // What the keyboard and a screen reader ask of a piece, as the pointer does: open it (a click without
    // modifiers), and its menu by its card.
    void openPiece(int index);
    void showPieceMenu(int index);
    // The piece at `index` of the visible list (none out of range), where its id is now (-1: no longer shown), and
    // whether it is selected.
    [[nodiscard]] const GeneratedAsset *piece(int index) const;
    [[nodiscard]] int indexOfPiece(const QUuid &id) const;
    [[nodiscard]] bool isPieceSelected(int index) const;

    // The grid as a list of items to the keyboard and a screen reader (ItemGrid): a piece, named by its title and
    // kind, described by its prompt, where its card is drawn.
    [[nodiscard]] int itemCount() const override { return int(m_layout.cards.size()); }
    [[nodiscard]] QString itemKey(int index) const override;
    [[nodiscard]] QString itemName(int index) const override;
    [[nodiscard]] QString itemDescription(int index) const override;
    [[nodiscard]] QRect itemRect(int index) const override;
    [[nodiscard]] bool isItemSelected(int index) const override { return isPieceSelected(index); }
    [[nodiscard]] int currentItem() const override { return m_current; }
    void setCurrentItem(int index) override { setCurrentIndex(index); }
    void openItem(int index) override { openPiece(index); }
    void showItemMenu(int index) override { showPieceMenu(index); }

signals:
    void pieceClicked(int index, Qt::KeyboardModifiers modifiers);
    void pieceContextMenu(int index, const QPoint &globalPosition);
    // The pointer moved far enough with the button down on a piece: it is to be dragged out.
    void pieceDragStarted(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    // A relayout on the next turn: whatever the inputs, or (the list's) only when the visible list, the width or
    // the card size moved since the cards were laid out.
    void scheduleRelayout();
    void scheduleListRelayout();
    void layOut(bool whatever);
    void setHovered(int index);
    void updateHoverClip();
    void updateScrollRange();
    void afterViewMoved();
    void requestFaces();
    void scheduleFaceRequest();
    [[nodiscard]] static QEvent::Type faceRequestEvent();
    [[nodiscard]] std::vector<int> piecesWithin(qreal top, qreal bottom) const;
    [[nodiscard]] const QImage *cardFace(const GeneratedAsset &asset, QSizeF cardSize, qreal ratio);
    QCoro::Task<> makeFace(QString piece, QString source, QImage loaded, QSize pixels, qreal ratio);
    void maybeAskForMore();
    QCoro::Task<> loadFace(QString key, GeneratedAsset asset);

    QPointer<LibraryQuery> m_query;
    QPointer<LibraryScreenState> m_state;
    LibraryMasonryLayout m_layouter;
    LibraryMasonryLayout::Result m_layout;
    ImageLoader m_images;
    std::function<bool()> m_canLoadMore;
    std::function<void()> m_loadMore;
    std::function<quint64()> m_refreshes;
    quint64 m_pagedAtRefresh = 0;
    qsizetype m_pagedAtCount = -1;
    bool m_relayoutDue = false;
    bool m_relayoutWhatever = false;
    // What the cards were laid out from: the query's list, the viewport's width and the card size.
    struct LaidOut {
        quint64 revision = 0;
        int width = 0;
        double tileWidth = 0;
        bool operator==(const LaidOut &) const = default;
    };
    std::optional<LaidOut> m_laidOut;
    quint64 m_layouts = 0;
    int m_hovered = -1;
    int m_current = -1;
    QUuid m_currentPiece;
    HoverClip m_hover;
    std::optional<QUuid> m_playing;
    std::function<void(const GeneratedAsset &, double)> m_learnShape;
    QPointer<PlayerEngine> m_player;
    int m_clipIndex = -1;
    QUuid m_clipPiece;
    QImage m_clipFrame;
    int m_pressed = -1;
    QPoint m_pressedAt;
    Qt::KeyboardModifiers m_pressedModifiers;
    // Loaded pictures by address (for cards near the view whose faces are not drawn yet), those asked for.
    QHash<QString, QImage> m_faces;
    QSet<QString> m_requested;
    QSet<QString> m_pending;
    QSet<QString> m_wanted;
    QSet<QString> m_failed;
    bool m_faceRequestDue = false;
    // Faces drawn at their cards' sizes, by piece; the pieces whose face is being drawn.
    LibraryFaceCache m_faceCache;
    QSet<QString> m_making;
    // What a card not hovered looks like, painted once (by piece key) and put down wherever a relayout moves the
    // card: it is drawn again when its face, its size, what it says, the appearance or a sound's playing mark changes.
    struct CardLook {
        QSizeF size;
        ColorScheme scheme = ColorScheme::light;
        qreal ratio = 1;
        qint64 face = 0; // the face's cacheKey, 0 for none
        bool playing = false;
        MediaKind kind = MediaKind::image;
        QString title;
        QString prompt;
        QString providerName;
        std::optional<double> duration;
        quint64 generation = 0;
        bool operator==(const CardLook &) const = default;
    };
    static constexpr qsizetype kCardPictureBudget = qsizetype(64) << 20;
    DrawnPictureCache<CardLook> m_cardPictures{kCardPictureBudget};
    // The pieces whose pictures are being drawn on a worker, with the look each is drawn for.
    QHash<QString, CardLook> m_drawingCards;
    // Counts the changes of style, palette and font: each has every card drawn again.
    quint64 m_lookGeneration = 0;

    [[nodiscard]] CardLook cardLook(const GeneratedAsset &asset, QSizeF size, qreal ratio, const QImage *face) const;
    // The card's picture for its look now, or null; then it is drawn on a worker unless that is under way (or
    // `draw` is false).
    const QImage *cardPicture(const GeneratedAsset &asset, const QRectF &rect, bool draw = true);
    void cardPictureDrawn(const QString &piece, const CardLook &look, QImage picture);
    void paintStandIn(QPainter &painter, const GeneratedAsset &asset, const QRectF &rect);
};

} // namespace tessary
