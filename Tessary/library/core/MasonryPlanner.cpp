#include "Tessary/library/core/MasonryPlanner.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/media/ShapeCache.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessary {

namespace {

constexpr double kNarrowestShape = 0.4;
constexpr double kWidestShape = 2.5;
constexpr double kCaptionWeight = 0.3;
constexpr double kSoundWeight = 0.3;

// A quick hash of a key's UTF-16 units, four at a time (a multiply-and-fold per eight bytes from a start chosen at
// random for each run, then mixed so that the low bits that pick a slot depend on every unit): keys are short
// service ids, and ids a server chose to collide under one run's hash do not collide under another's.
std::size_t keyHash(const QString &key)
{
    static const std::uint64_t start = 0xcbf29ce484222325ull ^ QRandomGenerator::system()->generate64();
    constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ull;
    const auto fold = [](std::uint64_t left, std::uint64_t right) {
        const unsigned __int128 product = static_cast<unsigned __int128>(left) * right;
        return std::uint64_t(product) ^ std::uint64_t(product >> 64);
    };
    const char *bytes = reinterpret_cast<const char *>(key.constData());
    std::size_t left = std::size_t(key.size()) * sizeof(char16_t);
    std::uint64_t hash = start ^ (std::uint64_t(left) * kOdd);
    while (left >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, bytes, 8);
        hash = fold(hash ^ chunk, kOdd);
        bytes += 8;
        left -= 8;
    }
    if (left > 0) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, bytes, left);
        hash = fold(hash ^ chunk, kOdd);
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 32;
    return std::size_t(hash);
}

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
        m_kept.clear();
        m_count = columns;
    }
    if (expectedPieces > 0)
        m_columnOf.reserve(std::size_t(expectedPieces));
}

void MasonryPlanner::Memory::clear()
{
    m_keys.clear();
    m_columns.clear();
    m_hashes.clear();
    m_slots.clear();
}

void MasonryPlanner::Memory::reserve(std::size_t entries)
{
    if (entries <= m_keys.capacity() && m_slots.size() >= 2 * entries)
        return;
    m_keys.reserve(entries);
    m_columns.reserve(entries);
    m_hashes.reserve(entries);
    std::size_t slotCount = 16;
    while (slotCount < 2 * entries)
        slotCount *= 2;
    if (slotCount > m_slots.size())
        grow(slotCount);
}

void MasonryPlanner::Memory::grow(std::size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::size_t entry = 0; entry < m_keys.size(); ++entry) {
        std::size_t slot = m_hashes[entry] & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = std::uint32_t(entry + 1);
    }
}

std::size_t MasonryPlanner::Memory::slotOf(const QString &key, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (const std::uint32_t held = m_slots[slot]) {
        const std::size_t entry = held - 1;
        if (m_hashes[entry] == hash && m_keys[entry] == key)
            return slot;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void MasonryPlanner::Memory::prefetch(std::size_t hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

std::size_t MasonryPlanner::Memory::hashOf(const QString &key)
{
    return keyHash(key);
}

std::uint32_t MasonryPlanner::Memory::findOrAdd(const QString &key, std::size_t hash, bool &added)
{
    if (2 * (m_keys.size() + 1) > m_slots.size())
        grow(std::max<std::size_t>(16, 2 * m_slots.size()));
    const std::size_t slot = slotOf(key, hash);
    if (const std::uint32_t held = m_slots[slot]) {
        added = false;
        return held - 1;
    }
    added = true;
    m_keys.push_back(key);
    m_columns.push_back(-1);
    m_hashes.push_back(hash);
    m_slots[slot] = std::uint32_t(m_keys.size());
    return std::uint32_t(m_keys.size() - 1);
}

QHash<QString, int> MasonryPlanner::Memory::toHash() const
{
    QHash<QString, int> hash;
    hash.reserve(qsizetype(m_keys.size()));
    for (std::size_t entry = 0; entry < m_keys.size(); ++entry)
        hash.insert(m_keys[entry], m_columns[entry]);
    return hash;
}

QHash<QString, int> MasonryPlanner::columnOf() const
{
    return m_columnOf.toHash();
}

void MasonryPlanner::keepLayout(std::vector<std::uint32_t> entries)
{
    for (const std::uint32_t entry : entries) {
        if (entry >= m_columnOf.size())
            return;
    }
    m_kept = std::move(entries);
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
                                               int count, qsizetype first, std::size_t *matched,
                                               std::vector<std::uint32_t> *entries)
{
    useColumnCount(count);
    const int columns = m_count;
    std::vector<double> &heights = m_blockHeights;
    heights.assign(std::size_t(columns), 0.0);
    std::vector<int> assigned(keys.size(), -1);
    // Each piece's entry in the memory.
    std::vector<std::uint32_t> &entryOf = m_blockEntries;
    entryOf.resize(keys.size());
    // Pieces that have a column weigh first, so that new ones fill in around them. A piece at the place it had in
    // the list kept last (the same text, most often the same shared string) has the column it had there; any other
    // is found in the memory or enters it here (column -1 until it is placed below), one look-up a piece. The
    // block's keys are hashed first and their slots fetched ahead, so that the look-ups wait for memory together.
    constexpr std::uint32_t kNotKept = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::size_t> &hashOf = m_blockHashes;
    hashOf.resize(keys.size());
    const std::size_t kept = m_kept.size();
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const QString &key = *keys[index];
        const std::size_t place = first >= 0 ? std::size_t(first) + index : kept;
        if (place < kept) {
            const std::uint32_t entry = m_kept[place];
            const QString &keptKey = m_columnOf.keyAt(entry);
            if ((keptKey.constData() == key.constData() && keptKey.size() == key.size()) || keptKey == key) {
                entryOf[index] = entry;
                assigned[index] = m_columnOf.columnAt(entry);
                if (matched)
                    ++*matched;
                continue;
            }
        }
        entryOf[index] = kNotKept;
        hashOf[index] = Memory::hashOf(key);
        m_columnOf.prefetch(hashOf[index]);
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (entryOf[index] != kNotKept)
            continue;
        bool added = false;
        const std::uint32_t entry = m_columnOf.findOrAdd(*keys[index], hashOf[index], added);
        entryOf[index] = entry;
        const int known = m_columnOf.columnAt(entry);
        if (!added && known >= 0 && known < columns)
            assigned[index] = known;
    }
    // In list order, so that the heights are the same sums however the pieces found their columns.
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (assigned[index] >= 0)
            heights[std::size_t(assigned[index])] += weights[index];
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (assigned[index] >= 0)
            continue;
        // A key met earlier in this block (the same piece twice) goes where it went then.
        int &known = m_columnOf.columnAt(entryOf[index]);
        if (known >= 0 && known < columns) {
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
    if (entries)
        entries->insert(entries->end(), entryOf.begin(), entryOf.end());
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
