/*
 * Translates between a scene's JSON member names and Key numbers, and holds one scene's members in
 * arrays indexed by those numbers. Members::of() goes from key to name and looks each up in a
 * built object; keyOf() goes from name to key, for a reader that meets the names one at a time and
 * files them with set() or setLink(). The name texts and the hash table behind keyOf() are built
 * once, on first use, and only read afterwards.
 */
#include "Tessary/storyboard/data/SceneMembers.h"

#include <cstdint>
#include <cstring>

namespace tessary::scenemembers {

namespace {

const char16_t *rawName(std::size_t key)
{
    // The two name arrays follow each other in Key's order. With 14 card keys, pos is 14 and takes
    // kOtherKeyNames[0], uid is 15 and takes [1].
    return key < kCardKeyCount ? kSceneCardKeys[key] : kOtherKeyNames[key - kCardKeyCount];
}

const std::array<QString, keyCount> &names()
{
    // fromRawData() keeps a pointer instead of copying, so the names must stay in static storage.
    static const auto texts = [] {
        std::array<QString, keyCount> result;
        for (std::size_t key = 0; key < result.size(); ++key)
            result[key] = QString::fromRawData(reinterpret_cast<const QChar *>(rawName(key)),
                                               qsizetype(std::char_traits<char16_t>::length(rawName(key))));
        return result;
    }();
    return texts;
}

// Every member of every scene of a listing is looked up here, so the look-up is one hash of the name's length and
// three of its bytes and, mostly, one comparison. The names are ASCII, so their UTF-8 is their Latin-1.
class KeyTable {
public:
    KeyTable()
    {
        // Key 0 is a real key, so an empty slot needs a mark of its own.
        m_slots.fill(-1);
        for (int key = 0; key < keyCount; ++key) {
            m_latin1[std::size_t(key)] = names()[std::size_t(key)].toLatin1();
            std::size_t slot = slotOf(std::string_view(m_latin1[std::size_t(key)].constData(),
                                                        std::size_t(m_latin1[std::size_t(key)].size())));
            // A taken slot sends the key on to the next free one, wrapping at the end. find()
            // walks the same path, so both must step alike.
            while (m_slots[slot] >= 0)
                slot = (slot + 1) % m_slots.size();
            m_slots[slot] = std::int8_t(key);
        }
    }

    Key find(std::string_view utf8) const
    {
        // The walk ends at a match or an empty slot. An unknown name therefore relies on the table
        // never being full: 53 keys in 256 slots.
        for (std::size_t slot = slotOf(utf8);; slot = (slot + 1) % m_slots.size()) {
            const int key = m_slots[slot];
            if (key < 0)
                return keyCount;
            const QByteArray &name = m_latin1[std::size_t(key)];
            if (std::size_t(name.size()) == utf8.size() && std::memcmp(name.constData(), utf8.data(), utf8.size()) == 0)
                return Key(key);
        }
    }

private:
    static std::size_t slotOf(std::string_view utf8)
    {
        // An empty name has no bytes to read, and size - 1 would wrap around.
        if (utf8.empty())
            return 0;
        const auto byte = [&](std::size_t at) { return std::size_t(std::uint8_t(utf8[at])); };
        const std::size_t size = utf8.size();
        // For "pos": 3 * 131 + 112 * 31 + 111 * 7 + 115 = 4757, and 4757 % 256 gives slot 149 as
        // the start.
        return (size * 131 + byte(0) * 31 + byte(size / 2) * 7 + byte(size - 1)) % kSlotCount;
    }

    static constexpr std::size_t kSlotCount = 256;
    std::array<std::int8_t, kSlotCount> m_slots{};
    std::array<QByteArray, keyCount> m_latin1;
};

} // namespace

const QString &keyName(Key key)
{
    return names()[std::size_t(key)];
}

Key keyOf(std::string_view utf8)
{
    static const KeyTable table;
    return table.find(utf8);
}

int Members::linkSlot(Key key)
{
    // The result indexes both m_links and m_hasLink; -1 marks a key that has no place there, so
    // callers check it first.
    switch (key) {
    case imageURL:
        return 0;
    case videoURL:
        return 1;
    case audioURL:
        return 2;
    case narrationURL:
        return 3;
    default:
        return -1;
    }
}

void Members::set(Key key, const Member *member)
{
    m_members[std::size_t(key)] = member;
    // Without this, link() would go on returning the URL of an earlier member of the same name.
    if (const int slot = linkSlot(key); slot >= 0)
        m_hasLink[std::size_t(slot)] = false;
}

// The key must be one of the four link keys. An empty `url` is recorded too: link() then returns a
// pointer to an empty optional, which differs from the nullptr it gives when no link was set.
void Members::setLink(Key key, std::optional<QUrl> url)
{
    const int slot = linkSlot(key);
    Q_ASSERT(slot >= 0);
    m_links[std::size_t(slot)] = std::move(url);
    m_hasLink[std::size_t(slot)] = true;
    m_members[std::size_t(key)] = nullptr;
}

const std::optional<QUrl> *Members::link(Key key) const
{
    const int slot = linkSlot(key);
    return slot >= 0 && m_hasLink[std::size_t(slot)] ? &m_links[std::size_t(slot)] : nullptr;
}

Members Members::of(const JSONValue::Object &object)
{
    Members members;
    // Walking the keys passes over members that no record reads. What is stored is the address of
    // the object's own entry.
    for (std::size_t key = 0; key < std::size_t(keyCount); ++key) {
        if (const auto found = object.find(keyName(Key(key))); found != object.end())
            members.m_members[key] = &*found;
    }
    return members;
}

} // namespace tessary::scenemembers
