#include "Tessary/library/core/MasonryPlanner.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/media/ShapeCache.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr double kNarrowestShape = 0.4;
constexpr double kWidestShape = 2.5;
constexpr double kCaptionWeight = 0.3;
constexpr double kSoundWeight = 0.3;

} // namespace

MasonryPlanner::MasonryPlanner(ShapeLookup shapeOf)
    : m_shapeOf(std::move(shapeOf))
{
}

double MasonryPlanner::limitedShape(std::optional<double> shape)
{
    if (!shape || std::isinf(*shape))
        return 1;
    // A ratio that is not a number counts as the narrowest.
    if (!(*shape >= kNarrowestShape))
        return kNarrowestShape;
    return std::min(*shape, kWidestShape);
}

double MasonryPlanner::weight(MediaKind kind, std::optional<double> shape)
{
    if (kind == MediaKind::audio)
        return kSoundWeight;
    return 1 / limitedShape(shape) + kCaptionWeight;
}

std::optional<double> MasonryPlanner::shape(const GeneratedAsset &asset) const
{
    return m_shapeOf ? m_shapeOf(asset) : ShapeCache::shared().shape(asset);
}

double MasonryPlanner::weight(const GeneratedAsset &asset) const
{
    if (asset.kind == MediaKind::audio)
        return kSoundWeight;
    return weight(asset.kind, shape(asset));
}

void MasonryPlanner::useColumnCount(int count, qsizetype expectedPieces)
{
    const int columns = std::max(count, 1);
    if (columns != m_count) {
        m_columnOf.clear();
        m_keptKeys.clear();
        m_keptColumns.clear();
        m_count = columns;
    }
    if (expectedPieces > m_columnOf.capacity())
        m_columnOf.reserve(expectedPieces);
}

void MasonryPlanner::keepLayout(std::vector<QString> keys, std::vector<int> columns)
{
    if (keys.size() != columns.size())
        return;
    m_keptKeys = std::move(keys);
    m_keptColumns = std::move(columns);
}

std::vector<int> MasonryPlanner::assignColumns(std::span<const QString> keys, std::span<const double> weights, int count,
                                               qsizetype first)
{
    std::vector<const QString *> pointers;
    pointers.reserve(keys.size());
    for (const QString &key : keys)
        pointers.push_back(&key);
    return assignColumns(pointers, weights, count, first);
}

std::vector<int> MasonryPlanner::assignColumns(std::span<const QString *const> keys, std::span<const double> weights,
                                               int count, qsizetype first, std::size_t *matched)
{
    useColumnCount(count);
    const int columns = m_count;
    std::vector<double> heights(std::size_t(columns), 0.0);
    std::vector<int> assigned(keys.size(), -1);
    // Pieces that have a column weigh first, so that new ones fill in around them. A piece at the place it had in
    // the list kept last (the same text, most often the same shared string) has the column it had there.
    const std::size_t kept = m_keptKeys.size();
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const std::size_t place = first >= 0 ? std::size_t(first) + index : kept;
        if (place < kept) {
            const QString &keptKey = m_keptKeys[place];
            const QString &key = *keys[index];
            if ((keptKey.constData() == key.constData() && keptKey.size() == key.size()) || keptKey == key) {
                assigned[index] = m_keptColumns[place];
                heights[std::size_t(assigned[index])] += weights[index];
                if (matched)
                    ++*matched;
                continue;
            }
        }
        if (m_columnOf.isEmpty())
            continue;
        const auto known = m_columnOf.constFind(*keys[index]);
        if (known != m_columnOf.constEnd() && *known >= 0 && *known < columns) {
            assigned[index] = *known;
            heights[std::size_t(*known)] += weights[index];
        }
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (assigned[index] >= 0)
            continue;
        // A key met earlier in this block (the same piece twice) goes where it went then. One look-up finds the
        // key or makes its entry.
        const qsizetype before = m_columnOf.size();
        int &known = m_columnOf[*keys[index]];
        if (m_columnOf.size() == before && known >= 0 && known < columns) {
            assigned[index] = known;
            continue;
        }
        // The first of the lowest wins ties: the leftmost.
        const auto lowest = std::min_element(heights.begin(), heights.end());
        const int column = int(lowest - heights.begin());
        known = column;
        *lowest += weights[index];
        assigned[index] = column;
    }
    return assigned;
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
    std::vector<std::vector<GeneratedAsset>> result(std::size_t(std::max(count, 1)));
    for (std::size_t index = 0; index < pieces.size(); ++index)
        result[std::size_t(assigned[index])].push_back(pieces[index]);
    return result;
}

} // namespace tessary
