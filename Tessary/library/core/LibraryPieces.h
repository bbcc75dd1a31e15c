#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace tessary {

// What the grid's layout reads of a piece, packed beside the list that holds the pieces: the number of its key
// (PieceIdentities::shared()), its kind, whether its card carries the service line, and the shape of its own pixel
// size (not a number when it has none, or for a sound), so that only the other pieces' shapes are looked up.
struct PieceFacts {
    std::uint32_t identity = 0;
    MediaKind kind = MediaKind::image;
    bool serviceLine = false;
    double ownShape = std::numeric_limits<double>::quiet_NaN();
};

// Pieces of a list held elsewhere, read where they are: some of its places, in an order of their own. Valid while the
// list and the places it reads stay as they are (for the visible list of a LibraryQuery: until the query is changed
// and read again).
class LibraryPieces final {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = GeneratedAsset;
        using difference_type = std::ptrdiff_t;
        using pointer = const GeneratedAsset *;
        using reference = const GeneratedAsset &;

        const_iterator() = default;
        const_iterator(const GeneratedAsset *list, const qsizetype *place)
            : m_list(list)
            , m_place(place)
        {
        }
        reference operator*() const { return m_list[*m_place]; }
        pointer operator->() const { return &m_list[*m_place]; }
        reference operator[](difference_type offset) const { return m_list[m_place[offset]]; }
        const_iterator &operator++() { ++m_place; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++m_place; return before; }
        const_iterator &operator--() { --m_place; return *this; }
        const_iterator operator--(int) { const_iterator before = *this; --m_place; return before; }
        const_iterator &operator+=(difference_type offset) { m_place += offset; return *this; }
        const_iterator &operator-=(difference_type offset) { m_place -= offset; return *this; }
        friend const_iterator operator+(const_iterator at, difference_type offset) { return at += offset; }
        friend const_iterator operator+(difference_type offset, const_iterator at) { return at += offset; }
        friend const_iterator operator-(const_iterator at, difference_type offset) { return at -= offset; }
        friend difference_type operator-(const const_iterator &left, const const_iterator &right)
        {
            return left.m_place - right.m_place;
        }
        friend bool operator==(const const_iterator &left, const const_iterator &right)
        {
            return left.m_place == right.m_place;
        }
        friend auto operator<=>(const const_iterator &left, const const_iterator &right)
        {
            return left.m_place <=> right.m_place;
        }

    private:
        const GeneratedAsset *m_list = nullptr;
        const qsizetype *m_place = nullptr;
    };
    using iterator = const_iterator;
    using value_type = GeneratedAsset;
    using size_type = std::size_t;

    LibraryPieces() = default;
    // The pieces of `list` at `places` (each within it), in that order; both are read where they are.
    LibraryPieces(const std::vector<GeneratedAsset> &list, const std::vector<qsizetype> &places)
        : m_list(list.data())
        , m_places(places.data())
        , m_size(places.size())
    {
    }
    // The same with the facts of the list's pieces (one per piece of `list`, in its order), read where they are.
    LibraryPieces(const std::vector<GeneratedAsset> &list, const std::vector<PieceFacts> &facts,
        const std::vector<qsizetype> &places)
        : m_list(list.data())
        , m_facts(facts.data())
        , m_places(places.data())
        , m_size(places.size())
    {
    }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] const GeneratedAsset &operator[](std::size_t index) const { return m_list[m_places[index]]; }
    // Whether facts() may be read: the pieces came with their facts.
    [[nodiscard]] bool hasFacts() const { return m_facts != nullptr; }
    [[nodiscard]] const PieceFacts &facts(std::size_t index) const { return m_facts[m_places[index]]; }
    [[nodiscard]] const GeneratedAsset &front() const { return (*this)[0]; }
    [[nodiscard]] const GeneratedAsset &back() const { return (*this)[m_size - 1]; }
    [[nodiscard]] const_iterator begin() const { return {m_list, m_places}; }
    [[nodiscard]] const_iterator end() const { return {m_list, m_places + m_size}; }
    // A copy of the pieces, for a reader that keeps them.
    [[nodiscard]] std::vector<GeneratedAsset> toVector() const { return {begin(), end()}; }

    friend bool operator==(const LibraryPieces &pieces, const std::vector<GeneratedAsset> &list)
    {
        return std::equal(pieces.begin(), pieces.end(), list.begin(), list.end());
    }

private:
    const GeneratedAsset *m_list = nullptr;
    const PieceFacts *m_facts = nullptr;
    const qsizetype *m_places = nullptr;
    std::size_t m_size = 0;
};

} // namespace tessary
