/*
 * Places the pieces of a block in masonry columns and remembers each placement, so that a later
 * call repeats it. columns() derives a key and a weight per piece, the key overload of
 * assignColumns() turns keys into shared numbers, and the number overload does the placing. The
 * memory, m_columnOf, is indexed by those numbers and outlives a call; useColumnCount() has to run
 * before placing, because it empties the memory when the count differs. The column heights start
 * from zero for each block.
 */
#include "Tessary/library/core/MasonryPlanner.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/PieceIdentities.h"
#include "Tessary/media/ShapeCache.h"

#include <algorithm>
#include <cmath>

namespace tessary {

MasonryPlanner::MasonryPlanner(ShapeLookup shapeOf)
    : m_shapeOf(std::move(shapeOf))
{
}

std::optional<double> MasonryPlanner::programShape(const GeneratedAsset &asset)
{
    return ShapeCache::shared().shape(asset);
}

std::optional<double> MasonryPlanner::shape(const GeneratedAsset &asset) const
{
    if (const std::optional<double> own = ShapeCache::ownShape(asset))
        return own;
    return lookedUpShape(asset);
}

double MasonryPlanner::weight(const GeneratedAsset &asset) const
{
    // A sound returns before shape() is called, so it costs no lookup.
    if (asset.kind == MediaKind::audio)
        return kSoundWeight;
    return weight(asset.kind, shape(asset));
}

void MasonryPlanner::useColumnCount(int count)
{
    // Zero and negative counts become 1 before the comparison, so going from 1 to 0 keeps the
    // memory.
    const int columns = std::max(count, 1);
    if (columns != m_count) {
        m_columnOf.clear();
        m_count = columns;
    }
}

QHash<QString, int> MasonryPlanner::columnOf() const
{
    const PieceIdentities &identities = PieceIdentities::shared();
    QHash<QString, int> hash;
    for (std::size_t identity = 0; identity < m_columnOf.size(); ++identity) {
        // The numbers are shared by the whole program, so the array can have entries of -1 for
        // keys this planner never placed.
        if (m_columnOf[identity] >= 0)
            hash.insert(identities.key(std::uint32_t(identity)), m_columnOf[identity]);
    }
    return hash;
}

std::vector<int> MasonryPlanner::assignColumns(std::span<const QString> keys, std::span<const double> weights, int count)
{
    // Pointers spare a copy of each key; the caller's strings have to stay alive until the numbers
    // are taken.
    std::vector<const QString *> pointers;
    pointers.reserve(keys.size());
    for (const QString &key : keys)
        pointers.push_back(&key);
    std::vector<std::uint32_t> identities(keys.size());
    PieceIdentities::shared().of(pointers, identities);
    std::vector<int> assigned(keys.size());
    assignColumns(identities, weights, count, assigned);
    return assigned;
}

void MasonryPlanner::assignColumns(std::span<const std::uint32_t> identities, std::span<const double> weights, int count,
                                   std::span<int> assigned)
{
    useColumnCount(count);
    const int columns = m_count;
    std::vector<double> &heights = m_blockHeights;
    heights.assign(std::size_t(columns), 0.0);
    const std::size_t pieces = identities.size();
    if (pieces == 0)
        return;
    const std::uint32_t highest = *std::max_element(identities.begin(), identities.end());
    // Growing once here keeps both loops in range and the reference taken in the second one valid.
    if (highest >= m_columnOf.size())
        m_columnOf.resize(std::size_t(highest) + 1, -1);
    // Pieces that have a column weigh first, so that new ones fill in around them; heights are summed in list
    // order.
    for (std::size_t index = 0; index < pieces; ++index) {
        const int known = m_columnOf[identities[index]];
        assigned[index] = known < columns ? known : -1;
        if (assigned[index] >= 0)
            heights[std::size_t(assigned[index])] += weights[index];
    }
    // With two columns, a known piece of 1.3 in column 0 and new ones of 1.3 and 0.7: the first
    // goes to column 1, which is at 0; the second meets a tie at 1.3 and goes to column 0, now
    // 2.0.
    for (std::size_t index = 0; index < pieces; ++index) {
        if (assigned[index] >= 0)
            continue;
        // A key met earlier in this block (the same piece twice) goes where it went then.
        int &known = m_columnOf[identities[index]];
        if (known >= 0 && known < columns) {
            assigned[index] = known;
            continue;
        }
        // The first of the lowest wins ties: the leftmost.
        const auto lowest = std::min_element(heights.begin(), heights.end());
        const int column = int(lowest - heights.begin());
        *lowest += weights[index];
        // Writes through the reference into m_columnOf, which is what later blocks read.
        known = column;
        assigned[index] = column;
    }
}

std::vector<std::vector<GeneratedAsset>> MasonryPlanner::columns(const std::vector<GeneratedAsset> &pieces, int count)
{
    std::vector<QString> keys;
    std::vector<double> weights;
    keys.reserve(pieces.size());
    weights.reserve(pieces.size());
    for (const GeneratedAsset &piece : pieces) {
        keys.push_back(assetKey(piece));
        weights.push_back(weight(piece));
    }
    const std::vector<int> assigned = assignColumns(keys, weights, count);
    // Clamped as in useColumnCount(), so that each assigned column has a list here.
    std::vector<std::vector<GeneratedAsset>> result(std::size_t(std::max(count, 1)));
    for (std::size_t index = 0; index < pieces.size(); ++index)
        result[std::size_t(assigned[index])].push_back(pieces[index]);
    return result;
}

} // namespace tessary
