#pragma once

#include <QString>

#include <QtCore/qarraydata.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of the JSON readers: UTF-8 that simdjson has validated, decoded into QStrings that share their
// allocations and, when short and repeated, one QString.
namespace tessary::json {

// Decodes UTF-8 that simdjson has validated into `out` (room for one unit per byte) and gives the number of units
// written, the same text QString::fromUtf8 gives, a byte order mark at the start dropped as it drops it; none for
// what QString::fromUtf8 must decide (an encoded surrogate, which simdjson does not let through).
std::optional<qsizetype> decodeValidatedUTF8(std::string_view utf8, char16_t *out);
// The text of UTF-8 that simdjson has validated, as QString::fromUtf8 gives it (a byte order mark at its start
// dropped), in an allocation of its own.
QString textOfValidatedUTF8(std::string_view utf8);

// The texts of one read, many to a block: a QString may point anywhere inside its block's allocation, so dozens of
// texts share one allocation and one header instead of having one each, which the allocator and the page faults
// of a large listing notice. A block lives as long as any text in it; texts long enough to matter on their own get
// their own allocation, so that a text kept from a listing never holds more than a small block.
class TextBlocks {
public:
    // Each text takes no more units, with its terminator, than the text with its quotes takes bytes of the
    // document: a small document's texts all fit one block of its size, and no more is allocated for them.
    explicit TextBlocks(std::size_t documentSize)
        : m_blockUnits(qsizetype(std::min<std::size_t>(documentSize, kBlockUnits)))
    {
    }
    TextBlocks(const TextBlocks &) = delete;
    TextBlocks &operator=(const TextBlocks &) = delete;
    ~TextBlocks() { release(); }

    QString text(std::string_view utf8)
    {
        if (utf8.empty() || utf8.size() > kLongestBlockText)
            return textOfValidatedUTF8(utf8);
        // At most one UTF-16 unit per byte, and the terminator QString keeps after its text.
        if (m_free < qsizetype(utf8.size()) + 1 && !startBlock(qsizetype(utf8.size()) + 1))
            return textOfValidatedUTF8(utf8);
        const std::optional<qsizetype> units = decodeValidatedUTF8(utf8, m_next);
        if (!units)
            return textOfValidatedUTF8(utf8);
        char16_t *const text = m_next;
        text[*units] = u'\0';
        m_next += *units + 1;
        m_free -= *units + 1;
        // Only this thread knows the block while the read lasts, so a plain store counts the new text.
        m_block->ref_.storeRelaxed(m_block->ref_.loadRelaxed() + 1);
        return QString(QString::DataPointer(m_block, text, *units));
    }

    // The text of `start` followed by the ASCII text `ascii`, as one.
    QString text(QStringView start, std::string_view ascii)
    {
        const qsizetype size = start.size() + qsizetype(ascii.size());
        if (start.isEmpty() || size > qsizetype(kLongestBlockText) || (m_free < size + 1 && !startBlock(size + 1)))
            return start.toString() + QLatin1StringView(ascii.data(), qsizetype(ascii.size()));
        char16_t *const text = m_next;
        std::memcpy(text, start.utf16(), std::size_t(start.size()) * sizeof(char16_t));
        std::copy(ascii.begin(), ascii.end(), text + start.size());
        text[size] = u'\0';
        m_next += size + 1;
        m_free -= size + 1;
        m_block->ref_.storeRelaxed(m_block->ref_.loadRelaxed() + 1);
        return QString(QString::DataPointer(m_block, text, size));
    }

private:
    static constexpr std::size_t kLongestBlockText = 256;
    static constexpr qsizetype kBlockUnits = 4096 - 32;

    bool startBlock(qsizetype needed)
    {
        release();
        const qsizetype capacity = std::max(needed, m_blockUnits);
        auto [block, units] = QTypedArrayData<char16_t>::allocate(capacity);
        if (!block)
            return false;
        m_block = block;
        m_next = units;
        m_free = capacity;
        return true;
    }

    // Gives up the block's own reference: the block goes when its last text does.
    void release()
    {
        if (m_block && !m_block->deref())
            QTypedArrayData<char16_t>::deallocate(m_block);
        m_block = nullptr;
        m_free = 0;
    }

    qsizetype m_blockUnits;
    QTypedArrayData<char16_t> *m_block = nullptr;
    char16_t *m_next = nullptr;
    qsizetype m_free = 0;
};

// Member names, and short values such as kinds, states and tags, are a small vocabulary that every reply repeats. A
// text seen twice in one read is kept for the life of the process, in storage that is never freed: copies of such a
// QString, like those of a literal, count no references, which thousands of members of a listing would otherwise
// each pay for with an atomic operation, on reading and again on release. Only so many texts are kept (under a
// megabyte in all), so that documents keyed by ids or full of dates cannot grow it.
class KeptNames {
public:
    static KeptNames &instance();

    std::optional<QString> name(std::string_view utf8, const QString &text)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_names.find(utf8); found != m_names.end())
            return found->second;
        if (m_names.size() >= kMostNames)
            return std::nullopt;
        auto *units = new char16_t[std::size_t(text.size())];
        std::memcpy(units, text.constData(), std::size_t(text.size()) * sizeof(char16_t));
        const QString kept = QString::fromRawData(reinterpret_cast<const QChar *>(units), text.size());
        m_names.emplace(std::string(utf8), kept);
        return kept;
    }

private:
    static constexpr std::size_t kMostNames = 4096;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    std::mutex m_mutex;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_names;
};

// Whether two short texts (names, kinds, states: a few words at most) are the same bytes, compared in overlapping
// words: for texts this short a call to the C library's comparison costs more than the comparison, and a length known
// where it is called leaves a few loads.
inline bool sameShortText(std::string_view left, std::string_view right)
{
    const std::size_t size = left.size();
    if (size != right.size())
        return false;
    const auto load = [](const char *at, auto word) {
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    const char *const a = left.data();
    const char *const b = right.data();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (load(a + at, std::uint64_t()) != load(b + at, std::uint64_t()))
                return false;
        }
        return load(a + size - 8, std::uint64_t()) == load(b + size - 8, std::uint64_t());
    }
    if (size >= 4)
        return load(a, std::uint32_t()) == load(b, std::uint32_t())
            && load(a + size - 4, std::uint32_t()) == load(b + size - 4, std::uint32_t());
    for (std::size_t at = 0; at < size; ++at) {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

// Listings repeat the same member names, and many short values (kinds, states, tags), thousands of times. One
// shared QString per text saves an allocation and a UTF-8 decoding for every repeat. A slot holds the text last seen
// at its hash; the views point into the parser's buffer, valid for one read.
class TextCache {
public:
    TextCache(TextBlocks &blocks, std::size_t slotCount, std::size_t longest)
        : m_blocks(blocks), m_slots(std::bit_ceil(std::max<std::size_t>(slotCount, 16))), m_longest(longest)
    {
    }

    QString text(std::string_view utf8)
    {
        if (utf8.size() > m_longest)
            return m_blocks.text(utf8);
        Slot &slot = m_slots[hashOf(utf8) & (m_slots.size() - 1)];
        if (slot.filled && sameShortText(slot.utf8, utf8)) {
            if (!slot.kept) {
                slot.kept = true;
                if (std::optional<QString> kept = KeptNames::instance().name(utf8, slot.text))
                    slot.text = *std::move(kept);
            }
            return slot.text;
        }
        slot.filled = true;
        slot.kept = false;
        slot.utf8 = utf8;
        slot.text = m_blocks.text(utf8);
        return slot.text;
    }

private:
    static std::uint64_t hashOf(std::string_view utf8)
    {
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
        const auto mix = [](std::uint64_t hash, std::uint64_t word) {
            hash = (hash ^ word) * kMultiplier;
            return hash ^ (hash >> 29);
        };
        const auto load = [](const char *at, auto word) {
            std::memcpy(&word, at, sizeof word);
            return std::uint64_t(word);
        };
        const char *data = utf8.data();
        const std::size_t size = utf8.size();
        std::uint64_t hash = size * kMultiplier;
        // Fixed-size loads only (the last ones overlapping the ones before), which compile to plain moves.
        if (size >= 8) {
            for (std::size_t at = 0; at + 8 < size; at += 8)
                hash = mix(hash, load(data + at, std::uint64_t()));
            hash = mix(hash, load(data + size - 8, std::uint64_t()));
        } else if (size >= 4) {
            hash = mix(hash, load(data, std::uint32_t()) << 32 | load(data + size - 4, std::uint32_t()));
        } else if (size > 0) {
            const auto byte = [data](std::size_t at) { return std::uint64_t(std::uint8_t(data[at])); };
            hash = mix(hash, byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
        }
        return hash ^ (hash >> 32);
    }

    struct Slot {
        bool filled = false;
        bool kept = false; // asked of KeptNames already
        std::string_view utf8;
        QString text;
    };
    TextBlocks &m_blocks;
    std::vector<Slot> m_slots;
    std::size_t m_longest;
};

} // namespace tessary::json
