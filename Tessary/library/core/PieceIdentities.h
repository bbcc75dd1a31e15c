#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessary {

// Small numbers for the keys of the library's pieces: a key gets the next number the first time it is met and keeps
// it for the life of the process, so that what is remembered of a piece (the grid's column) lives in a plain array
// indexed by it, the same across a new library, a new query or another layout. Numbers count up from 0 without gaps.
// A key once met is kept (tens of bytes for each piece the person's libraries held). Main thread only.
class PieceIdentities final {
public:
    PieceIdentities() = default;
    PieceIdentities(const PieceIdentities &) = delete;
    PieceIdentities &operator=(const PieceIdentities &) = delete;

    // The program's numbers, made on first use.
    [[nodiscard]] static PieceIdentities &shared();

    // The number of `key`, given now when it has none.
    [[nodiscard]] std::uint32_t of(const QString &key);
    // The numbers of `keys` into `identities` (as many): their hashes are taken first and the table's slots fetched
    // ahead, so that the look-ups wait for memory together.
    void of(std::span<const QString *const> keys, std::span<std::uint32_t> identities);

    [[nodiscard]] const QString &key(std::uint32_t identity) const { return m_keys[identity]; }
    [[nodiscard]] std::size_t size() const { return m_keys.size(); }

private:
    [[nodiscard]] static std::size_t hashOf(const QString &key);
    [[nodiscard]] std::uint32_t find(const QString &key, std::size_t hash);
    void grow(std::size_t slotCount);

    std::vector<QString> m_keys;
    std::vector<std::size_t> m_hashes;
    // Number + 1 per slot, 0 for an empty one; a power of two, at least twice the keys.
    std::vector<std::uint32_t> m_slots;
    std::vector<std::size_t> m_batchHashes;
};

} // namespace tessary
