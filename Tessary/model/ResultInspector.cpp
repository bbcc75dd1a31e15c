#include "Tessary/model/ResultInspector.h"

#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPTool.h"

#include <QFileInfo>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tessary {

namespace {

// What a quote says to the person: an answer whose text is a JSON document says only its own "message" member,
// when it has one; its raw text is never a sentence to show. Otherwise the readable text is the message.
QString quoteMessage(const QString &answerText, const QString &text)
{
    const QString trimmed = answerText.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) && !trimmed.startsWith(QLatin1Char('[')))
        return text;
    const std::optional<JSONValue> document = JSONValue::tryParse(trimmed.toUtf8());
    if (!document)
        return text;
    if (const auto *object = document->asObject()) {
        const auto message = object->find(QStringLiteral("message"));
        if (message != object->end()) {
            if (const auto words = message->second.asString())
                return words->trimmed();
        }
    }
    return {};
}

constexpr int kDeepestTextSearch = 5;
// How deep the inspector follows nested values and embedded JSON texts: far beyond any real result, and well
// within the stack, whatever a server sends.
constexpr int kDeepestInspection = 200;

std::optional<QString> scalarText(const JSONValue &value)
{
    if (value.isString() || value.isNumber() || value.isBool())
        return value.plainText();
    return std::nullopt;
}

// Only a text that begins (after white space) like an object, an array or a string can hold anything a walk
// reads; a number, a boolean or null inside a text gives nothing, so such texts are never parsed.
bool mayHoldDocument(QStringView text)
{
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        return c == u'{' || c == u'[' || c == u'"';
    }
    return false;
}

// Whether a link's path can end in one of `extensions`, read from the text without a URL parse. Only a plain ASCII
// text is judged here: one with a percent sign, a backslash, white space, a control character or a character beyond
// ASCII may read otherwise once QUrl has decoded or trimmed it, so it is left to the full test.
bool mayEndInExtension(QStringView text, const QStringList &extensions)
{
    qsizetype pathEnd = text.size();
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c <= u' ' || c >= 0x7f || c == u'%' || c == u'\\')
            return true;
        if ((c == u'?' || c == u'#') && pathEnd == text.size())
            pathEnd = at;
    }
    const QStringView path = text.first(pathEnd);
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return false;
    const QStringView extension = path.sliced(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(),
        [extension](const QString &listed) { return extension.compare(listed, Qt::CaseInsensitive) == 0; });
}

// Calls `keep` with the position of each text that is not a repeat (`count` texts, read through `textAt`), first
// occurrence kept, in order. One hash of each text, in a flat table: a large result's readable text gathers tens of
// thousands of texts, where a QSet's nodes and rehashing cost more than the hashing itself.
template<typename TextAt, typename Keep>
void forFirstOccurrences(std::size_t count, TextAt textAt, Keep keep)
{
    // Any fixed seed but zero: with zero Qt leaves its fastest hash unused.
    constexpr std::size_t kSeed = 0x9E3779B97F4A7C15ULL;
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
    const std::size_t mask = capacity - 1;
    struct Slot {
        std::uint32_t hash = 0; // the hash's upper half, which the slot's position does not tell
        std::uint32_t position = 0; // 1 + the position of the text kept there; 0 for a free slot
    };
    std::vector<Slot> table(capacity);
    std::size_t at = 0;
    // The first text (the fallback text of a result, as long as all its content texts together) mostly has a
    // length of its own, and then cannot be repeated: it is not hashed.
    if (count > 0) {
        const qsizetype size = textAt(0).size();
        bool alone = true;
        for (std::size_t other = 1; other < count && alone; ++other)
            alone = textAt(other).size() != size;
        if (alone) {
            keep(std::size_t(0));
            at = 1;
        }
    }
    // The texts go in batches: the hashes of a batch first, with the slots they name fetched meanwhile, then the
    // lookups in order. A table of tens of thousands of entries does not stay in the cache next to the texts.
    constexpr std::size_t kBatch = 16;
    std::array<std::size_t, kBatch> hashes;
    while (at < count) {
        const std::size_t batch = std::min(kBatch, count - at);
        for (std::size_t next = 0; next < batch; ++next) {
            hashes[next] = qHash(textAt(at + next), kSeed);
            __builtin_prefetch(&table[hashes[next] & mask]);
        }
        for (std::size_t next = 0; next < batch; ++next, ++at) {
            const std::size_t hash = hashes[next];
            const auto upper = std::uint32_t(hash >> 32);
            for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
                if (table[slot].position == 0) {
                    table[slot] = {upper, std::uint32_t(at + 1)};
                    keep(at);
                    break;
                }
                if (table[slot].hash == upper && textAt(table[slot].position - 1) == textAt(at))
                    break;
            }
        }
    }
}

// The texts without repeats joined by line feeds. Each kept text is copied while it is still in the cache from
// its hashing; the result is allocated for all texts and shrunk when repeats left much of it unused.
template<typename TextAt>
QString joinedFirstOccurrences(std::size_t count, TextAt textAt)
{
    // Room for every text and a line feed after each (the last one cut off below).
    qsizetype capacity = qsizetype(count);
    for (std::size_t at = 0; at < count; ++at)
        capacity += textAt(at).size();
    QString joined(capacity, Qt::Uninitialized);
    QChar *const begin = joined.data();
    QChar *out = begin;
    forFirstOccurrences(count, textAt, [&](std::size_t at) {
        const QStringView text = textAt(at);
        out = std::copy_n(text.data(), text.size(), out);
        *out++ = u'\n';
    });
    const qsizetype size = out == begin ? 0 : qsizetype(out - begin) - 1;
    joined.truncate(size);
    if (size < capacity - capacity / 4)
        joined.squeeze();
    return joined;
}

} // namespace

QString readableResultText(const JSONValue &payload)
{
    const auto *content = payload["content"].asArray();
    if (content) {
        QStringList texts;
        bool anyItem = false;
        for (const auto &item : *content) {
            anyItem = true;
            if (item["type"].asString() == QStringLiteral("text")) {
                if (const auto text = item["text"].asString())
                    texts.append(*text);
            }
        }
        if (!texts.isEmpty())
            return texts.join(u'\n');
        if (anyItem)
            return QString();
    }
    return QString::fromUtf8(payload.serialized());
}

// Parses by the text's shared storage: a QString copy shares it, so every copy of one text finds one entry, and
// the entry keeps the storage (and so its address) alive as long as the inspector.
struct ResultInspector::Parses {
    struct Entry {
        QString text;
        std::optional<JSONValue> document;
    };
    std::unordered_map<const QChar *, std::vector<Entry>> byStorage;
};

namespace {

// A list that grows by blocks: nothing is copied as it grows. The walk of a large result gathers tens of thousands
// of entries, and a vector moving them to ever larger memory cost more than gathering them.
template<typename T>
class BlockList {
public:
    void push_back(const T &value)
    {
        if (m_blocks.empty() || m_blocks.back().size() == kBlock) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        m_blocks.back().push_back(value);
        ++m_size;
    }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] const T &operator[](std::size_t at) const { return m_blocks[at / kBlock][at % kBlock]; }

private:
    static constexpr std::size_t kBlock = 4096;
    std::vector<std::vector<T>> m_blocks;
    std::size_t m_size = 0;
};

} // namespace

struct ResultInspector::Walk {
    // A scalar member: in the payload (or in a text JSONValue's reader parsed), or read from embedded JSON.
    // Small, since a large result has tens of thousands of them: which of the three it is tells `kind`.
    struct Scalar {
        std::size_t position = 0; // in lookup order, among all scalars of the walk
        JSONValue::Kind kind = JSONValue::Kind::Null; // Null: `member` points at a member of a JSONValue
        qsizetype size = 0; // of `characters`
        union {
            const JSONValue *member;
            const char16_t *characters;
            double number;
        };
    };
    [[nodiscard]] static JSONValue value(const Scalar &scalar)
    {
        switch (scalar.kind) {
        case JSONValue::Kind::Null:
            return *scalar.member;
        case JSONValue::Kind::String:
            return JSONValue(QStringView(scalar.characters, scalar.size).toString());
        case JSONValue::Kind::Bool:
            return JSONValue(scalar.number != 0);
        default:
            return JSONValue(scalar.number);
        }
    }

    // Every text, in walk order. Texts of the payload (and of texts JSONValue's reader parsed) are seen where they
    // are: the payload's values never change and live as long as the inspector. Texts read from embedded JSON are
    // kept in `arena`, tens of thousands of short texts in a few blocks that never move.
    BlockList<QStringView> strings;
    std::vector<std::unique_ptr<char16_t[]>> arena;
    // The positions in `strings` of the texts that may be found media links (an allowed scheme, a listed
    // extension), marked while each text is at hand.
    std::vector<std::size_t> possibleLinks;
    // Member names by number, in lower case, and the scalar members of each name in lookup order: a lookup reads
    // the few lists of its names instead of every scalar of the result.
    std::vector<QString> loweredKeys;
    std::vector<std::vector<Scalar>> scalarsByKey;
    std::size_t scalarCount = 0;
};

namespace {

// Member names in which UTF-8's byte order and QString's UTF-16 order can disagree: those with characters from
// U+D000 up to U+FFFF (lead bytes 0xED to 0xEF), which UTF-16 puts after the surrogates of characters beyond U+FFFF.
// For names without them the bytes compare as the names do.
bool comparesByBytes(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = std::uint8_t(c);
        return byte >= 0xED && byte <= 0xEF;
    });
}

QString textFrom(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The text as UTF-8 at the start of `buffer`, followed by the padding simdjson reads past the end; its length.
// Most texts are ASCII, which is narrowed in place of an encoder's allocation.
std::size_t writeUTF8(QStringView text, std::vector<char> &buffer)
{
    const std::size_t size = std::size_t(text.size());
    const char16_t *units = text.utf16();
    char16_t all = 0;
    for (std::size_t at = 0; at < size; ++at)
        all |= units[at];
    if (all < 0x80) {
        if (buffer.size() < size + simdjson::SIMDJSON_PADDING)
            buffer.resize(size + simdjson::SIMDJSON_PADDING);
        char *const out = buffer.data(); // a local pointer: stores of chars could otherwise change the vector's
        for (std::size_t at = 0; at < size; ++at)
            out[at] = char(units[at]);
        return size;
    }
    const QByteArray utf8 = text.toUtf8();
    if (buffer.size() < std::size_t(utf8.size()) + simdjson::SIMDJSON_PADDING)
        buffer.resize(std::size_t(utf8.size()) + simdjson::SIMDJSON_PADDING);
    std::copy_n(utf8.constData(), utf8.size(), buffer.data());
    return std::size_t(utf8.size());
}

// What a short UTF-8 member name was last numbered, one slot per hash: names repeat in every document of a result,
// and a hit saves a decoding and a hash lookup. A name of up to 16 bytes is held as its length and its first and
// last eight bytes (which overlap in a shorter one): together they are the whole name.
class RecentNames {
public:
    const int *find(std::string_view utf8) const
    {
        if (utf8.size() > kLongest)
            return nullptr;
        const Packed packed = pack(utf8);
        const Slot &slot = m_slots[slotOf(packed)];
        return slot.filled && slot.name == packed ? &slot.number : nullptr;
    }

    void keep(std::string_view utf8, int number)
    {
        if (utf8.size() > kLongest)
            return;
        const Packed packed = pack(utf8);
        m_slots[slotOf(packed)] = {packed, number, true};
    }

private:
    static constexpr std::size_t kLongest = 16;
    static constexpr std::size_t kSlotCount = 256;

    struct Packed {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::size_t size = 0;
        bool operator==(const Packed &) const = default;
    };
    struct Slot {
        Packed name;
        int number = 0;
        bool filled = false;
    };

    // Loads of fixed sizes only (which compile to plain moves), overlapping where the name is short; a name of
    // one to three bytes is its first, middle and last byte.
    static Packed pack(std::string_view utf8)
    {
        const char *data = utf8.data();
        const std::size_t size = utf8.size();
        Packed packed;
        packed.size = size;
        if (size >= 8) {
            std::memcpy(&packed.head, data, 8);
            std::memcpy(&packed.tail, data + size - 8, 8);
        } else if (size >= 4) {
            std::uint32_t head = 0;
            std::uint32_t tail = 0;
            std::memcpy(&head, data, 4);
            std::memcpy(&tail, data + size - 4, 4);
            packed.head = head;
            packed.tail = tail;
        } else if (size > 0) {
            const auto byte = [data](std::size_t at) { return std::uint64_t(std::uint8_t(data[at])); };
            packed.head = byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
        }
        return packed;
    }

    static std::size_t slotOf(const Packed &name)
    {
        std::uint64_t hash = (name.head ^ name.size) * 0x9E3779B97F4A7C15ULL;
        hash = (hash ^ (hash >> 29) ^ name.tail) * 0xC2B2AE3D27D4EB4FULL;
        return std::size_t(hash >> 32) % kSlotCount;
    }

    std::array<Slot, kSlotCount> m_slots;
};

} // namespace

// Makes the walk of the texts and the scalar members in one pass. A text that holds JSON is read from simdjson's
// document directly: building JSONValues for it (and freeing them again) would cost several times the reading, and
// a large result carries as much JSON in its texts as around them. The members of an object are visited in the
// order JSONValue keeps them (names in UTF-16 order, of a repeated name the last one), so the walk is the one the
// values themselves would give; what simdjson refuses goes through JSONValue's own reader.
class ResultInspector::Walker {
public:
    Walker(const ResultInspector &inspector, Walk &walk) : m_inspector(inspector), m_walk(walk) {}

    // `level`: how many texts deep the value is, which picks the parser for the texts inside it.
    void value(const JSONValue &value, int depth, std::size_t level)
    {
        if (depth > kDeepestInspection)
            return;
        if (const auto *object = value.asObject()) {
            // Members live as long as the payload (or the parsed text) does: the walk points at them.
            for (const auto &[key, member] : *object) {
                if (member.isString() || member.isNumber() || member.isBool())
                    addScalar(keyNumber(key), JSONValue::Kind::Null).member = &member;
            }
            for (const auto &[key, member] : *object)
                this->value(member, depth + 1, level);
        } else if (const auto *array = value.asArray()) {
            for (const auto &element : *array)
                this->value(element, depth + 1, level);
        } else if (const auto text = value.asString()) {
            // The copy shares the value's characters, which stay where they are as long as the value.
            const QStringView view(*text);
            add(view);
            embedded(view, depth, level);
        }
    }

private:
    struct Member {
        std::string_view name;
        simdjson::dom::element value;
        QStringView text; // the value, when it is a string
    };

    // Keeps a text read from embedded JSON in the arena.
    QStringView keep(std::string_view utf8)
    {
        // A text has at most as many UTF-16 units as it has UTF-8 bytes.
        if (m_arenaLeft < utf8.size()) {
            const std::size_t size = std::max(kArenaBlock, utf8.size());
            m_walk.arena.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
            m_arenaNext = m_walk.arena.back().get();
            m_arenaLeft = size;
        }
        char16_t *const out = m_arenaNext;
        std::uint8_t all = 0;
        for (const char c : utf8)
            all |= std::uint8_t(c);
        std::size_t size = utf8.size();
        if (all < 0x80) {
            for (std::size_t at = 0; at < size; ++at)
                out[at] = char16_t(std::uint8_t(utf8[at]));
        } else {
            const QString text = textFrom(utf8);
            size = std::size_t(text.size());
            std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), size, out);
        }
        m_arenaNext += size;
        m_arenaLeft -= size;
        return QStringView(out, qsizetype(size));
    }

    void visitKept(QStringView text, int depth, std::size_t level)
    {
        if (depth > kDeepestInspection)
            return;
        add(text);
        embedded(text, depth, level);
    }

    void add(QStringView text)
    {
        if (m_inspector.beginsWithAllowedScheme(text) && mayEndInExtension(text, m_inspector.m_mediaExtensions))
            m_walk.possibleLinks.push_back(m_walk.strings.size());
        m_walk.strings.push_back(text);
    }

    // Walks the document `text` holds, if any.
    void embedded(QStringView text, int depth, std::size_t level)
    {
        if (!mayHoldDocument(text))
            return;
        if (m_parsers.size() <= level) {
            m_parsers.resize(level + 1);
            m_buffers.resize(level + 1);
        }
        if (!m_parsers[level])
            m_parsers[level] = std::make_unique<simdjson::dom::parser>();
        const std::size_t size = writeUTF8(text, m_buffers[level]);
        simdjson::dom::element root;
        if (!m_parsers[level]->parse(m_buffers[level].data(), size, false).get(root)) {
            element(root, depth + 1, level + 1);
            return;
        }
        if (const JSONValue *document = m_inspector.embeddedDocument(text.toString()))
            value(*document, depth + 1, level + 1);
    }

    void element(simdjson::dom::element element, int depth, std::size_t level)
    {
        using Type = simdjson::dom::element_type;
        if (depth > kDeepestInspection)
            return;
        switch (element.type()) {
        case Type::ARRAY: {
            const simdjson::dom::array array = element.get_array().value_unsafe();
            for (const simdjson::dom::element child : array)
                this->element(child, depth + 1, level);
            break;
        }
        case Type::OBJECT:
            object(element.get_object().value_unsafe(), depth, level);
            break;
        case Type::STRING:
            visitKept(keep(element.get_string().value_unsafe()), depth, level);
            break;
        default:
            break;
        }
    }

    void object(simdjson::dom::object source, int depth, std::size_t level)
    {
        using Type = simdjson::dom::element_type;
        using Kind = JSONValue::Kind;
        // The members of every open object share one stack; this object's members start at `first`.
        const std::size_t first = m_members.size();
        bool ordered = true;
        for (const simdjson::dom::key_value_pair member : source) {
            ordered = ordered && comparesByBytes(member.key)
                && (m_members.size() == first || m_members.back().name < member.key);
            m_members.push_back(Member{member.key, member.value});
        }
        if (!ordered)
            order(first);
        for (std::size_t at = first; at < m_members.size(); ++at) {
            Member &member = m_members[at];
            switch (member.value.type()) {
            case Type::STRING: {
                member.text = keep(member.value.get_string().value_unsafe());
                Walk::Scalar &scalar = addScalar(keyNumber(member.name), Kind::String);
                scalar.characters = member.text.utf16();
                scalar.size = member.text.size();
                break;
            }
            case Type::INT64:
                number(member.name, Kind::Number, double(member.value.get_int64().value_unsafe()));
                break;
            case Type::UINT64:
                number(member.name, Kind::Number, double(member.value.get_uint64().value_unsafe()));
                break;
            case Type::DOUBLE:
                number(member.name, Kind::Number, member.value.get_double().value_unsafe());
                break;
            case Type::BOOL:
                number(member.name, Kind::Bool, member.value.get_bool().value_unsafe() ? 1 : 0);
                break;
            default:
                break;
            }
        }
        // The walk inside a member adds to the stack: read each member by its position, never by a reference.
        for (std::size_t at = first, end = m_members.size(); at < end; ++at) {
            if (m_members[at].value.type() == Type::STRING)
                visitKept(m_members[at].text, depth + 1, level);
            else
                element(m_members[at].value, depth + 1, level);
        }
        m_members.resize(first);
    }

    // Made in place: a scalar put together elsewhere and copied in stalls on its own stores.
    Walk::Scalar &addScalar(int key, JSONValue::Kind kind)
    {
        Walk::Scalar &scalar = m_walk.scalarsByKey[std::size_t(key)].emplace_back();
        scalar.position = m_walk.scalarCount++;
        scalar.kind = kind;
        return scalar;
    }

    void number(std::string_view name, JSONValue::Kind kind, double number)
    {
        addScalar(keyNumber(name), kind).number = number;
    }

    // Puts the members from `first` on in JSONValue's order: by name in UTF-16 order, of a repeated name the last.
    void order(std::size_t first)
    {
        const auto precedes = [](const Member &a, const Member &b) {
            if (comparesByBytes(a.name) && comparesByBytes(b.name))
                return a.name < b.name;
            return textFrom(a.name) < textFrom(b.name);
        };
        std::vector<Member> members(m_members.begin() + std::ptrdiff_t(first), m_members.end());
        std::stable_sort(members.begin(), members.end(), precedes);
        m_members.resize(first);
        for (std::size_t at = 0; at < members.size(); ++at) {
            if (at + 1 < members.size() && !precedes(members[at], members[at + 1]))
                continue;
            m_members.push_back(members[at]);
        }
    }

    int keyNumber(const QString &name)
    {
        // The payload's reader shares one QString among the members of one name: look at its characters' address
        // before hashing them. The names stay where they are as long as the payload.
        RecentName &recent = m_recentByAddress[(quintptr(name.constData()) >> 4) % m_recentByAddress.size()];
        if (recent.characters == name.constData() && recent.size == name.size() && recent.characters)
            return recent.number;
        const int number = numberOf(name);
        recent = {name.constData(), name.size(), number};
        return number;
    }

    int numberOf(const QString &name)
    {
        if (const auto found = m_numbers.constFind(name); found != m_numbers.cend())
            return *found;
        const int number = int(m_walk.loweredKeys.size());
        m_walk.loweredKeys.push_back(name.toLower());
        m_walk.scalarsByKey.emplace_back();
        m_numbers.insert(name, number);
        return number;
    }

    int keyNumber(std::string_view name)
    {
        if (const int *recent = m_recentNames.find(name))
            return *recent;
        const QByteArray bytes = QByteArray::fromRawData(name.data(), qsizetype(name.size()));
        auto found = m_utf8Numbers.constFind(bytes);
        if (found == m_utf8Numbers.cend())
            found = m_utf8Numbers.insert(QByteArray(name.data(), qsizetype(name.size())), numberOf(textFrom(name)));
        m_recentNames.keep(name, *found);
        return *found;
    }

    const ResultInspector &m_inspector;
    Walk &m_walk;
    QHash<QString, int> m_numbers;
    struct RecentName {
        const QChar *characters = nullptr;
        qsizetype size = 0;
        int number = 0;
    };
    std::array<RecentName, 64> m_recentByAddress;
    QHash<QByteArray, int> m_utf8Numbers;
    RecentNames m_recentNames;
    // One parser and one UTF-8 buffer for each level of texts inside texts: the documents of the outer levels stay
    // readable meanwhile.
    std::vector<std::unique_ptr<simdjson::dom::parser>> m_parsers;
    std::vector<std::vector<char>> m_buffers;
    std::vector<Member> m_members;
    // Blocks of 64 KB: the allocator reuses them from one inspector to the next, where larger ones would be mapped
    // and cleared afresh each time.
    static constexpr std::size_t kArenaBlock = 32 * 1024;
    char16_t *m_arenaNext = nullptr;
    std::size_t m_arenaLeft = 0;
};

const ResultInspector::Walk &ResultInspector::walk() const
{
    if (!*m_walk) {
        Walk made;
        Walker(*this, made).value(m_payload, 0, 0);
        *m_walk = std::move(made);
    }
    return **m_walk;
}

ResultInspector::ResultInspector(JSONValue payload, QString fallbackText, const ResultParsingConfiguration &results,
    const MediaConfiguration &media)
    : m_payload(std::move(payload))
    , m_fallbackText(std::move(fallbackText))
    , m_mediaURLKeys(results.mediaURLKeys)
    , m_costKeys(results.costKeys)
    , m_operationIDKeys(results.operationIDKeys)
    , m_jobIDKeys(results.jobIDKeys)
    , m_allowedSchemes(media.allowedSchemes)
    , m_mediaExtensions(media.imageExtensions + media.videoExtensions + media.audioExtensions)
    , m_parses(std::make_shared<Parses>())
    , m_walk(std::make_shared<std::optional<Walk>>())
{
    for (const QString &scheme : m_allowedSchemes)
        m_longestScheme = std::max(m_longestScheme, scheme.size());
}

const QSet<QString> &ResultInspector::thumbnailKeys()
{
    static const QSet<QString> keys{QStringLiteral("thumbnail_url"), QStringLiteral("poster_url"),
        QStringLiteral("cover_url"), QStringLiteral("preview_url")};
    return keys;
}

const JSONValue *ResultInspector::embeddedDocument(const QString &text) const
{
    if (!mayHoldDocument(text))
        return nullptr;
    auto &entries = m_parses->byStorage[text.constData()];
    for (const auto &entry : entries) {
        if (entry.text.size() == text.size())
            return entry.document ? &*entry.document : nullptr;
    }
    entries.push_back({text, JSONValue::tryParse(text.toUtf8())});
    const auto &document = entries.back().document;
    return document ? &*document : nullptr;
}

void ResultInspector::collectStrings(const JSONValue &value, QStringList &out, int depth) const
{
    if (depth > kDeepestInspection)
        return;
    if (const auto *array = value.asArray()) {
        for (const auto &element : *array)
            collectStrings(element, out, depth + 1);
    } else if (const auto *object = value.asObject()) {
        for (const auto &[key, member] : *object)
            collectStrings(member, out, depth + 1);
    } else if (const auto text = value.asString()) {
        out.append(*text);
        if (const JSONValue *document = embeddedDocument(*text))
            collectStrings(*document, out, depth + 1);
    }
}

QStringList ResultInspector::allStrings(const JSONValue &value) const
{
    QStringList strings;
    collectStrings(value, strings, 0);
    return strings;
}

QString ResultInspector::text() const
{
    const Walk &payloadWalk = walk();
    // The fallback text first, then the walk's texts.
    return joinedFirstOccurrences(payloadWalk.strings.size() + 1, [&](std::size_t at) {
        return at == 0 ? QStringView(m_fallbackText) : payloadWalk.strings[at - 1];
    });
}

std::vector<JSONValue> ResultInspector::matches(const QStringList &keys) const
{
    std::vector<JSONValue> found;
    if (keys.isEmpty())
        return found;
    const Walk &payloadWalk = walk();
    QSet<QString> lowered;
    for (const QString &key : keys)
        lowered.insert(key.toLower());
    std::vector<const Walk::Scalar *> scalars;
    for (std::size_t number = 0; number < payloadWalk.loweredKeys.size(); ++number) {
        if (lowered.contains(payloadWalk.loweredKeys[number])) {
            for (const Walk::Scalar &scalar : payloadWalk.scalarsByKey[number])
                scalars.push_back(&scalar);
        }
    }
    // Several names' lists interleave in the walk's order.
    std::sort(scalars.begin(), scalars.end(),
        [](const Walk::Scalar *a, const Walk::Scalar *b) { return a->position < b->position; });
    found.reserve(scalars.size());
    for (const Walk::Scalar *scalar : scalars)
        found.push_back(Walk::value(*scalar));
    return found;
}

QStringList ResultInspector::values(const QStringList &keys) const
{
    QStringList texts;
    for (const JSONValue &value : matches(keys)) {
        if (const auto text = scalarText(value))
            texts.append(*text);
    }
    return uniqued(texts);
}

std::optional<QString> ResultInspector::firstValue(const QStringList &keys) const
{
    const QStringList found = values(keys);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found.front());
}

std::optional<double> ResultInspector::cost() const
{
    const std::vector<JSONValue> found = matches(m_costKeys);
    if (found.empty())
        return std::nullopt;
    std::optional<double> credits;
    if (const auto number = found.front().asNumber())
        credits = number;
    else if (const auto text = found.front().asString())
        credits = costFromText(*text);
    if (!credits || !std::isfinite(*credits) || *credits < 0)
        return std::nullopt;
    return credits;
}

bool ResultInspector::beginsWithAllowedScheme(QStringView text) const
{
    // A colon past the longest allowed scheme ends no allowed scheme, so a long text is not searched to its end.
    const qsizetype end = std::min(text.size(), m_longestScheme + 1);
    qsizetype colon = 0;
    while (colon < end && text[colon] != u':')
        ++colon;
    if (colon == 0 || colon == end)
        return false;
    const QStringView scheme = text.left(colon);
    const auto allows = [this](QStringView candidate) {
        return std::any_of(m_allowedSchemes.begin(), m_allowedSchemes.end(),
            [candidate](const QString &allowed) { return candidate.compare(allowed, Qt::CaseInsensitive) == 0; });
    };
    // Plain http passes this first look where https is allowed: allowedURL keeps it only for a loopback host.
    return allows(scheme) || (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && allows(u"https"));
}

std::optional<QUrl> ResultInspector::allowedURL(const QString &text) const
{
    // Most texts are sentences or ids: look at the scheme before paying for a full URL parse.
    if (!beginsWithAllowedScheme(text))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A link without a host reaches nothing; taking it would only make an asset that never loads.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (m_allowedSchemes.contains(url.scheme().toLower()))
        return url;
    // Plain http to this computer is taken where https is, as service endpoints are.
    if (isLoopbackHTTPURL(url) && m_allowedSchemes.contains(QStringLiteral("https"), Qt::CaseInsensitive))
        return url;
    return std::nullopt;
}

std::vector<QUrl> ResultInspector::mediaLinks(bool firstOnly) const
{
    std::vector<QUrl> urls;
    for (const QString &text : values(m_mediaURLKeys)) {
        if (const auto url = allowedURL(text)) {
            urls.push_back(*url);
            if (firstOnly)
                return urls;
        }
    }
    // Made on the first text that could be a found link: most results hold none.
    std::optional<QSet<QUrl>> thumbnails;
    const Walk &payloadWalk = walk();
    for (const std::size_t position : payloadWalk.possibleLinks) {
        const auto url = allowedURL(payloadWalk.strings[position].toString());
        if (!url)
            continue;
        if (!thumbnails) {
            thumbnails.emplace();
            for (const QString &thumbnail : values(QStringList(thumbnailKeys().begin(), thumbnailKeys().end()))) {
                if (const auto thumbnailURL = allowedURL(thumbnail))
                    thumbnails->insert(*thumbnailURL);
            }
        }
        if (thumbnails->contains(*url))
            continue;
        const QString extension = QFileInfo(url->path()).suffix().toLower();
        if (!extension.isEmpty() && m_mediaExtensions.contains(extension)) {
            urls.push_back(*url);
            if (firstOnly)
                return urls;
        }
    }
    return uniqued(urls);
}

std::vector<QUrl> ResultInspector::mediaURLs() const
{
    return mediaLinks(false);
}

std::optional<GenerationQuote> ResultInspector::quote(const MCPTool &tool, const JSONValue::Object &arguments,
    const ConfirmationConfiguration &confirmation) const
{
    // Cheapest first: an operation id decides without the readable text, and the text of a large result is only
    // put together when a signal term must be searched for or the quote's message needs it.
    const QStringList operationIDs = values(m_operationIDKeys);
    std::optional<QString> readable;
    if (operationIDs.isEmpty()) {
        readable = text();
        // An empty term is in every text; it would turn every answer into a price. The search ignores case in
        // place: a lower-case copy of a large result would cost more than the search.
        const bool signalled = std::any_of(confirmation.signalTerms.begin(), confirmation.signalTerms.end(),
            [&](const QString &term) { return !term.isEmpty() && readable->contains(term, Qt::CaseInsensitive); });
        if (!signalled)
            return std::nullopt;
    }
    if (!values(m_jobIDKeys).isEmpty() || !mediaLinks(true).empty())
        return std::nullopt;
    GenerationQuote quote;
    quote.tool = tool;
    quote.arguments = arguments;
    quote.expectedCost = cost();
    if (!operationIDs.isEmpty())
        quote.operationID = operationIDs.front();
    quote.message = quoteMessage(m_fallbackText, readable ? *readable : text());
    return quote;
}

std::optional<GenerationQuote> ResultInspector::quote(const MCPCallResult &result, const MCPTool &tool,
    const JSONValue::Object &arguments, const RoutingConfiguration &routing)
{
    const ResultInspector inspector(result.payload, result.text(), routing.results, routing.media);
    return inspector.quote(tool, arguments, routing.confirmation);
}

std::optional<GenerationQuote> ResultInspector::newPrice(const MCPCallResult &result, const MCPTool &tool,
    const JSONValue::Object &arguments, const RoutingConfiguration &routing)
{
    const ResultInspector inspector(result.payload, result.text(), routing.results, routing.media);
    std::optional<GenerationQuote> quote = inspector.quote(tool, arguments, routing.confirmation);
    if (!quote || quote->expectedCost)
        return quote;
    // Asked in the service's own members, or in the words the configuration names.
    if (inspector.values({QStringLiteral("confirm_required"), QStringLiteral("price_changed")}).contains(QStringLiteral("true")))
        return quote;
    const QString readable = inspector.text();
    const auto &terms = routing.confirmation.signalTerms;
    const bool signalled = std::any_of(terms.begin(), terms.end(),
        [&](const QString &term) { return !term.isEmpty() && readable.contains(term, Qt::CaseInsensitive); });
    return signalled ? quote : std::nullopt;
}

QStringList uniqued(const QStringList &texts)
{
    QStringList result;
    result.reserve(texts.size());
    forFirstOccurrences(
        std::size_t(texts.size()), [&texts](std::size_t at) { return QStringView(texts.at(qsizetype(at))); },
        [&](std::size_t at) { result.append(texts.at(qsizetype(at))); });
    return result;
}

std::vector<QUrl> uniqued(const std::vector<QUrl> &urls)
{
    std::vector<QUrl> result;
    QSet<QUrl> seen;
    for (const QUrl &url : urls) {
        if (!seen.contains(url)) {
            seen.insert(url);
            result.push_back(url);
        }
    }
    return result;
}

namespace {

bool isASCIIDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The separators a formatter puts between groups of three digits.
bool isGroupSeparator(QChar c)
{
    return c == u',' || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isSign(QChar c)
{
    return c == u'-' || c == u'+' || c == QChar(0x2212) || c == QChar(0x00B1);
}

} // namespace

std::optional<double> costFromText(const QString &text)
{
    // Another script's digits or a fraction sign make the text unreadable as a cost.
    for (const QChar c : text) {
        if (c.isNumber() && !isASCIIDigit(c))
            return std::nullopt;
    }
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size && !isASCIIDigit(text[start]))
        ++start;
    if (start == size)
        return std::nullopt;
    // ".5" is a fraction: the point belongs to the number.
    const bool leadingPoint = start > 0 && text[start - 1] == u'.';
    qsizetype before = leadingPoint ? start - 2 : start - 1;
    while (before >= 0 && text[before].isSpace())
        --before;
    if (before >= 0 && isSign(text[before]))
        return std::nullopt;

    QByteArray number = leadingPoint ? QByteArray("0.") : QByteArray();
    qsizetype at = start;
    while (at < size && isASCIIDigit(text[at]))
        number.append(char(text[at++].unicode()));
    const qsizetype leadingDigits = at - start;
    // A separator between digits groups thousands: exactly three digits follow it each time, and at most three
    // come before the first. A separator before anything else is the text's own punctuation.
    bool grouped = false;
    while (at + 1 < size && isGroupSeparator(text[at]) && isASCIIDigit(text[at + 1])) {
        qsizetype digits = 0;
        while (at + 1 + digits < size && isASCIIDigit(text[at + 1 + digits]))
            ++digits;
        if (digits != 3 || leadingPoint)
            return std::nullopt;
        for (qsizetype index = at + 1; index < at + 4; ++index)
            number.append(char(text[index].unicode()));
        grouped = true;
        at += 4;
    }
    if (grouped && leadingDigits > 3)
        return std::nullopt;
    if (!leadingPoint && at + 1 < size && text[at] == u'.' && isASCIIDigit(text[at + 1])) {
        number.append('.');
        ++at;
        while (at < size && isASCIIDigit(text[at]))
            number.append(char(text[at++].unicode()));
    }
    // One number only: a second one ("40 credits for 10 s", "1.2.3", "1e5") leaves the cost unread.
    for (qsizetype index = at; index < size; ++index) {
        if (isASCIIDigit(text[index]))
            return std::nullopt;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> findTextValue(const JSONValue &value, const QString &key, int depth)
{
    if (depth > kDeepestTextSearch)
        return std::nullopt;
    if (const auto *object = value.asObject()) {
        if (const auto *member = value.find(key)) {
            if (const auto text = scalarText(*member); text && !text->isEmpty())
                return text;
        }
        for (const auto &[name, member] : *object) {
            if (auto found = findTextValue(member, key, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    if (const auto *array = value.asArray()) {
        for (const auto &element : *array) {
            if (auto found = findTextValue(element, key, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    const auto text = scalarText(value);
    if (!text || !text->contains(u'"' + key + u'"'))
        return std::nullopt;
    const auto embedded = JSONValue::tryParse(text->toUtf8());
    return embedded ? findTextValue(*embedded, key, depth + 1) : std::nullopt;
}

std::optional<QString> findMediaID(const JSONValue &payload)
{
    return findTextValue(payload, QStringLiteral("media_id"));
}

} // namespace tessary
