#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/library/core/LibraryPieces.h"
#include "Tessary/library/core/MasonryPlanner.h"

#include <QRectF>

#include <vector>

namespace tessary {

// Where every piece of the My work grid goes: the list cut into blocks of 30 counted from its end, each block laid
// out in columns of its own by the planner, blocks stacked 18 points apart; cards (a face of the piece's shape over
// its caption) and sound rows 18 points apart in a column, columns 18 points apart; 30 points of padding on the
// sides, 22 above, 40 below, the content at most 1520 points wide and centred. Pure geometry beside the planner's
// memory, which it keeps across layouts; the grid paints and hit-tests from it.
class LibraryMasonryLayout final {
public:
    static constexpr qreal kSpacing = 18;
    static constexpr qreal kSidePadding = 30;
    static constexpr qreal kTopPadding = 22;
    static constexpr qreal kBottomPadding = 40;
    static constexpr qreal kMaximumContentWidth = 1520;
    static constexpr int kMaximumColumns = 8;
    static constexpr qsizetype kBlockSize = 30;
    // The caption under a card's face: 13 points of padding around the title row (15), 7 points, the prompt's two
    // reserved lines (28); the service line (7 + 13) comes on top for pieces of other services.
    static constexpr qreal kCaptionHeight = 76;
    static constexpr qreal kServiceLineHeight = 20;
    // A sound's row: its 44-point cover with 6 points above and below.
    static constexpr qreal kAudioRowHeight = 56;

    struct Card {
        QRectF rect;
        int column = 0;
        qsizetype block = 0;
        bool operator==(const Card &) const = default;
    };
    struct Result {
        // One per piece, in list order.
        std::vector<Card> cards;
        qreal height = 0;
        int columnCount = 1;
        qreal columnWidth = 0;
        // Each block's first card and the band from the top of its cards to the bottom of its longest column, top
        // to bottom: the cards in a band are found from these without reading every card.
        struct Block {
            std::size_t first = 0;
            qreal top = 0;
            qreal bottom = 0;
            bool operator==(const Block &) const = default;
        };
        std::vector<Block> blocks;
        bool operator==(const Result &) const = default;

        // The cards meeting the band from `top` to `bottom`, `width` wide from the left edge, in list order.
        [[nodiscard]] std::vector<int> cardsWithin(qreal top, qreal bottom, qreal width) const;
        // The first card in list order whose rectangle holds `point` (its edges included), or -1: only the cards of
        // the block whose band holds the point are tested.
        [[nodiscard]] int cardAt(QPointF point) const;
    };

    explicit LibraryMasonryLayout(MasonryPlanner::ShapeLookup shapeOf = {});

    [[nodiscard]] MasonryPlanner &planner() { return m_planner; }

    // The cards of `items` in a content area `width` points wide with cards of about `tileWidth`. Pieces that come
    // with their facts are read for their shapes alone.
    [[nodiscard]] Result compute(const std::vector<GeneratedAsset> &items, qreal width, qreal tileWidth);
    [[nodiscard]] Result compute(const LibraryPieces &items, qreal width, qreal tileWidth);

    // The number of columns: as many cards of `tileWidth` (18 points apart) as fit the width less its padding, at
    // most 1520 points of it, at least 1, at most the number of pieces (1 for none) and at most 8.
    [[nodiscard]] static int columnCount(qsizetype pieceCount, qreal width, qreal tileWidth);
    // Whether a card shows the service line: pieces of the program's own service ("Vemaris") carry none.
    [[nodiscard]] static bool hasServiceLine(const GeneratedAsset &asset);
    // A cell's height in a column `columnWidth` wide, for a piece of this kind and shape.
    [[nodiscard]] static qreal cellHeight(const GeneratedAsset &asset, std::optional<double> shape, qreal columnWidth);
    // What the layout reads of a piece besides its shape, with `identity` the number of its key.
    [[nodiscard]] static PieceFacts factsOf(const GeneratedAsset &asset, std::uint32_t identity);

private:
    template<typename Pieces>
    [[nodiscard]] Result computeOf(const Pieces &items, qreal width, qreal tileWidth);

    MasonryPlanner m_planner;
};

} // namespace tessary
