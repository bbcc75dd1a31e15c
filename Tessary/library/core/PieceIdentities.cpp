#include "Tessary/library/core/PieceIdentities.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace tessary {

PieceIdentities &PieceIdentities::shared()
{
    static PieceIdentities identities;
    return identities;
}

// A quick hash of a key's UTF-16 units, four at a time (a multiply-and-fold per eight bytes from a start chosen at
// random for each run, then mixed so that the low bits that pick a slot depend on every unit): keys are short
// service ids, and ids a server chose to collide under one run's hash do not collide under another's.
std::size_t PieceIdentities::hashOf(const QString &key)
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

void PieceIdentities::grow(std::size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::size_t identity = 0; identity < m_keys.size(); ++identity) {
        std::size_t slot = m_hashes[identity] & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = std::uint32_t(identity + 1);
    }
}

std::uint32_t PieceIdentities::find(const QString &key, std::size_t hash)
{
    if (2 * (m_keys.size() + 1) > m_slots.size())
        grow(std::max<std::size_t>(64, 2 * m_slots.size()));
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (const std::uint32_t held = m_slots[slot]) {
        const std::size_t identity = held - 1;
        if (m_hashes[identity] == hash && m_keys[identity] == key)
            return std::uint32_t(identity);
        slot = (slot + 1) & mask;
    }
    m_keys.push_back(key);
    m_hashes.push_back(hash);
    m_slots[slot] = std::uint32_t(m_keys.size());
    return std::uint32_t(m_keys.size() - 1);
}

std::uint32_t PieceIdentities::of(const QString &key)
{
    return find(key, hashOf(key));
}

void PieceIdentities::of(std::span<const QString *const> keys, std::span<std::uint32_t> identities)
{
    // Room for every key first, so that the slots fetched ahead stay where they are.
    const std::size_t most = m_keys.size() + keys.size();
    if (2 * most > m_slots.size()) {
        std::size_t slotCount = std::max<std::size_t>(64, m_slots.size());
        while (slotCount < 2 * most)
            slotCount *= 2;
        grow(slotCount);
    }
    m_batchHashes.resize(keys.size());
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        m_batchHashes[index] = hashOf(*keys[index]);
        __builtin_prefetch(&m_slots[m_batchHashes[index] & mask]);
    }
    for (std::size_t index = 0; index < keys.size(); ++index)
        identities[index] = find(*keys[index], m_batchHashes[index]);
}

} // namespace tessary
