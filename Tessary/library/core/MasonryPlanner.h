#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tessary {

// Keeps every piece of the My work grid in the column it was first given, as long as the number of columns stays the
// same: new pieces, further pages, filters and shapes learned later never move a piece that has a column. The memory
// (one column per key) is emptied only when the column count changes, back to an earlier count too. One planner per
// library screen, for its whole life; not observable. Main thread only.
class MasonryPlanner final {
public:
    // The width ÷ height of a piece, none when unknown.
    using ShapeLookup = std::function<std::optional<double>(const GeneratedAsset &asset)>;

    // Shapes of pieces without their own pixel size from the program's shape cache unless `shapeOf` is given.
    explicit MasonryPlanner(ShapeLookup shapeOf = {});
    MasonryPlanner(const MasonryPlanner &) = delete;
    MasonryPlanner &operator=(const MasonryPlanner &) = delete;

    // The pieces of one block in max(count, 1) columns, left to right, each in list order. A piece with a column
    // (below the count) keeps it; the others go, in list order, to the shortest column (the leftmost among equals),
    // where heights are the weights of the block's pieces only.
    [[nodiscard]] std::vector<std::vector<GeneratedAsset>> columns(const std::vector<GeneratedAsset> &pieces, int count);
    // The same by key: the column of each piece of a block given by its key and weight.
    [[nodiscard]] std::vector<int> assignColumns(std::span<const QString> keys, std::span<const double> weights, int count);
    // The same by the numbers of the keys (PieceIdentities::shared()), the columns into `columns` (as many).
    void assignColumns(std::span<const std::uint32_t> identities, std::span<const double> weights, int count,
                       std::span<int> columns);

    // The relative height of a piece in a column: 0.3 for a sound; else 1 ÷ t + 0.3, where t is its shape limited to
    // 0.4…2.5 (1 when unknown), so a card of unit width plus its caption.
    [[nodiscard]] double weight(const GeneratedAsset &asset) const;
    [[nodiscard]] static double weight(MediaKind kind, std::optional<double> shape)
    {
        return weightOfLimited(kind, limitedShape(shape));
    }
    // The same for a shape limitedShape() gave.
    [[nodiscard]] static double weightOfLimited(MediaKind kind, double limited)
    {
        return kind == MediaKind::audio ? kSoundWeight : 1 / limited + kCaptionWeight;
    }
    // The shape a card is drawn with: 1 when unknown or infinite, 0.4 for one below 0.4 or not a number, at most 2.5.
    [[nodiscard]] static double limitedShape(std::optional<double> shape)
    {
        if (!shape || std::isinf(*shape))
            return 1;
        // A ratio that is not a number counts as the narrowest.
        if (!(*shape >= kNarrowestShape))
            return kNarrowestShape;
        return std::min(*shape, kWidestShape);
    }
    // A piece's own pixel size tells its shape; the lookup (or the shape cache) is asked about the others.
    [[nodiscard]] std::optional<double> shape(const GeneratedAsset &asset) const;
    // The lookup's (or the shape cache's) shape alone.
    [[nodiscard]] std::optional<double> lookedUpShape(const GeneratedAsset &asset) const
    {
        return m_shapeOf ? m_shapeOf(asset) : programShape(asset);
    }

    // Takes `count` columns (max(count, 1)): the memory is emptied when that differs from the last count.
    // columns() and assignColumns() do this first.
    void useColumnCount(int count);

    // The column count the memory was built for (0 before the first call) and the memory itself.
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] QHash<QString, int> columnOf() const;

private:
    [[nodiscard]] static std::optional<double> programShape(const GeneratedAsset &asset);

    static constexpr double kNarrowestShape = 0.4;
    static constexpr double kWidestShape = 2.5;
    static constexpr double kCaptionWeight = 0.3;
    static constexpr double kSoundWeight = 0.3;

    ShapeLookup m_shapeOf;
    // The column of each key by its number, -1 for none (a number beyond the end has none): one read a piece.
    std::vector<int> m_columnOf;
    int m_count = 0;
    // A block's column heights, kept between blocks.
    std::vector<double> m_blockHeights;
};

} // namespace tessary
