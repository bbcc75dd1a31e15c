#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QHash>
#include <QString>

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

    // Shapes from the program's shape cache unless `shapeOf` is given.
    explicit MasonryPlanner(ShapeLookup shapeOf = {});
    MasonryPlanner(const MasonryPlanner &) = delete;
    MasonryPlanner &operator=(const MasonryPlanner &) = delete;

    // The pieces of one block in max(count, 1) columns, left to right, each in list order. A piece with a column
    // (below the count) keeps it; the others go, in list order, to the shortest column (the leftmost among equals),
    // where heights are the weights of the block's pieces only.
    [[nodiscard]] std::vector<std::vector<GeneratedAsset>> columns(const std::vector<GeneratedAsset> &pieces, int count);
    // The same by position: the column of each piece of a block given by its key and weight. `first` is the block's
    // position in a whole list laid out with keepLayout() (-1: none), where a piece whose key stands at the same
    // position in the list kept last takes its column from there without a look-up in the memory.
    [[nodiscard]] std::vector<int> assignColumns(std::span<const QString> keys, std::span<const double> weights, int count,
                                                 qsizetype first = -1);
    // The same with the keys where they are; `matched` (when given) grows by the pieces found at their kept place
    // and `entries` (when given) gets each piece's entry in the memory, for keepLayout().
    [[nodiscard]] std::vector<int> assignColumns(std::span<const QString *const> keys, std::span<const double> weights,
                                                 int count, qsizetype first, std::size_t *matched = nullptr,
                                                 std::vector<std::uint32_t> *entries = nullptr);
    // The number of pieces of the list kept last.
    [[nodiscard]] std::size_t keptPieces() const { return m_kept.size(); }
    // Keeps a whole list's memory entries in list order (as assignColumns() gave them, block by block, for the count
    // now) for the next layout's look-ups by position. A change of the column count drops it with the memory.
    void keepLayout(std::vector<std::uint32_t> entries);

    // The relative height of a piece in a column: 0.3 for a sound; else 1 ÷ t + 0.3, where t is its shape limited to
    // 0.4…2.5 (1 when unknown), so a card of unit width plus its caption.
    [[nodiscard]] double weight(const GeneratedAsset &asset) const;
    [[nodiscard]] static double weight(MediaKind kind, std::optional<double> shape);
    // The shape a card is drawn with: 1 when unknown or infinite, 0.4 for one below 0.4 or not a number, at most 2.5.
    [[nodiscard]] static double limitedShape(std::optional<double> shape);
    [[nodiscard]] std::optional<double> shape(const GeneratedAsset &asset) const;

    // Takes `count` columns (max(count, 1)): the memory is emptied when that differs from the last count, then
    // made room in for `expectedPieces` keys (a layout of a whole list). columns() and assignColumns() do this first.
    void useColumnCount(int count, qsizetype expectedPieces = 0);

    // The column count the memory was built for (0 before the first call) and the memory itself.
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] QHash<QString, int> columnOf() const;

private:
    ShapeLookup m_shapeOf;
    // Keys and their columns in the order they came, found through an open table of their hashes: one hash and
    // one look-up a piece, nothing made per entry beyond the key's shared string.
    class Memory {
    public:
        [[nodiscard]] bool isEmpty() const { return m_keys.empty(); }
        [[nodiscard]] std::size_t size() const { return m_keys.size(); }
        void clear();
        void reserve(std::size_t entries);
        [[nodiscard]] static std::size_t hashOf(const QString &key);
        // Asks for the slot where a look-up of `hash` starts to be brought into the cache.
        void prefetch(std::size_t hash) const;
        // The entry of `key` (whose hashOf() is `hash`), made (with column -1) when it was not there; `added` tells which.
        std::uint32_t findOrAdd(const QString &key, std::size_t hash, bool &added);
        [[nodiscard]] const QString &keyAt(std::uint32_t entry) const { return m_keys[entry]; }
        [[nodiscard]] int &columnAt(std::uint32_t entry) { return m_columns[entry]; }
        [[nodiscard]] int columnAt(std::uint32_t entry) const { return m_columns[entry]; }
        [[nodiscard]] QHash<QString, int> toHash() const;

    private:
        [[nodiscard]] std::size_t slotOf(const QString &key, std::size_t hash) const;
        void grow(std::size_t slotCount);

        std::vector<QString> m_keys;
        std::vector<int> m_columns;
        std::vector<std::size_t> m_hashes;
        // Entry index + 1 per slot, 0 for an empty one; a power of two, at least twice the entries.
        std::vector<std::uint32_t> m_slots;
    };

    Memory m_columnOf;
    int m_count = 0;
    // The last whole list laid out: its pieces' entries in the memory, in list order.
    std::vector<std::uint32_t> m_kept;
    // A block's working lists, kept between blocks.
    std::vector<double> m_blockHeights;
    std::vector<std::uint32_t> m_blockEntries;
    std::vector<std::size_t> m_blockHashes;
};

} // namespace tessary
