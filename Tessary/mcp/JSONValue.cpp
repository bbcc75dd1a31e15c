/*
 * Looks up members in a sorted name array and gives JSON values their conversions, merging,
 * equality and hashing. Lookups on a value go through asObject or asArray into storage shared
 * between copies, and a miss yields a null pointer or one shared null, so chained lookups need no
 * checks between steps. Merging builds a new object and leaves both inputs as they were. Equality
 * and hashing both bring text to canonical form through the same helpers, so a change to one needs
 * the matching change in the other.
 */
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/JSONValueBlocks.h"

#include "Tessary/platform/TextForms.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include <locale.h>

namespace tessary {

namespace {

const JSONValue &sharedNull()
{
    // A function-local static lives until the program ends, so a reference handed out by
    // operator[] or at for a miss never dangles.
    static const JSONValue null;
    return null;
}

// Below U+0300 every character is its own canonical form and none combines with a neighbour, so texts made only
// of such characters need no normalisation. This keeps comparing and hashing ordinary (mostly ASCII) texts cheap.
bool mayNeedNormalization(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return true;
    }
    return false;
}

QString canonicalText(const QString &text)
{
    return mayNeedNormalization(text) ? text.normalized(QString::NormalizationForm_C) : text;
}

// Identical texts and plain unequal ones are settled without allocating. Both sides must be plain
// before unequal means different: U+212B lies above the limit, yet its canonical form is U+00C5,
// which lies below it.
bool textEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (!mayNeedNormalization(a) && !mayNeedNormalization(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The shifted seed makes the result depend on the order of the calls, which arrays need and
// objects must work around. Overflow wraps, as size_t is unsigned.
size_t combine(size_t seed, size_t hash)
{
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

bool objectsEqual(const JSONValue::Object &a, const JSONValue::Object &b)
{
    if (a.size() != b.size())
        return false;
    // Usual case: the same keys spelled the same way, visited in the same sorted order.
    bool sameKeys = true;
    // Only the left iterator is tested against its end, which is enough because the sizes were
    // found equal above.
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        // One differently spelled name ends the pairwise walk, since from here on positions need
        // not correspond. With "é" as U+00E9 the name sorts after "f"; as "e" plus U+0301 it sorts
        // before "f".
        if (left->first != right->first) {
            sameKeys = false;
            break;
        }
        if (!(left->second == right->second))
            return false;
    }
    if (sameKeys)
        return true;
    // Keys written in different but canonically equivalent forms still name the same member.
    std::map<QString, const JSONValue *> canonicalB;
    // The maps hold pointers into a and b, so no values are copied; both objects outlive the maps.
    for (const auto &[key, value] : b)
        canonicalB.emplace(canonicalText(key), &value);
    std::map<QString, const JSONValue *> canonicalA;
    for (const auto &[key, value] : a)
        canonicalA.emplace(canonicalText(key), &value);
    if (canonicalA.size() != canonicalB.size())
        return false;
    // With equal counts and unique names, finding each name of one side in the other is enough; no
    // second pass the other way is needed.
    for (const auto &[key, value] : canonicalA) {
        const auto found = canonicalB.find(key);
        if (found == canonicalB.end() || !(*value == *found->second))
            return false;
    }
    return true;
}

locale_t cLocale()
{
    // Created once and kept for the life of the process, so reading numbers does not depend on the
    // locale the program has set: the decimal separator stays a point.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

JSONObject::JSONObject(std::initializer_list<value_type> members)
{
    m_members.reserve(members.size());
    for (const value_type &member : members)
        try_emplace(member.first, member.second);
}

// Binary search by UTF-16 code units, so "Z" comes before "a". It relies on m_members being sorted
// in this same order, and returns the position where a missing name would be inserted.
JSONObject::iterator JSONObject::lower_bound(QStringView key)
{
    return std::lower_bound(m_members.begin(), m_members.end(), key,
                            [](const value_type &member, QStringView name) { return QStringView(member.first) < name; });
}

JSONObject::const_iterator JSONObject::lower_bound(QStringView key) const
{
    return std::lower_bound(m_members.begin(), m_members.end(), key,
                            [](const value_type &member, QStringView name) { return QStringView(member.first) < name; });
}

namespace {

// Most objects have a handful of members: there a scan that compares lengths first beats a search that must order
// whole names, which readers that look up dozens of members per record notice.
constexpr std::size_t kLongestScannedObject = 16;

bool sameName(const QString &name, QStringView key)
{
    // The length test comes first because it bounds the memcmp, and the isEmpty test keeps front()
    // from being called on an empty name.
    return name.size() == key.size() && (key.isEmpty() || name.front() == key.front())
        && std::memcmp(name.constData(), key.data(), std::size_t(key.size()) * sizeof(QChar)) == 0;
}

} // namespace

JSONObject::iterator JSONObject::find(QStringView key)
{
    if (m_members.size() <= kLongestScannedObject) {
        return std::find_if(m_members.begin(), m_members.end(),
                            [key](const value_type &member) { return sameName(member.first, key); });
    }
    const iterator at = lower_bound(key);
    // lower_bound gives the first name not less than the key, which may be another one: looking up
    // "b" among "a" and "c" lands on "c".
    return at != end() && QStringView(at->first) == key ? at : end();
}

JSONObject::const_iterator JSONObject::find(QStringView key) const
{
    // The cast only lets both overloads share one search; the non-const find changes nothing.
    return const_cast<JSONObject *>(this)->find(key);
}

JSONValue &JSONObject::at(const QString &key)
{
    const iterator found = find(key);
    if (found == end())
        throw std::out_of_range("JSON object has no member " + key.toStdString());
    return found->second;
}

const JSONValue &JSONObject::at(const QString &key) const
{
    const const_iterator found = find(key);
    if (found == end())
        throw std::out_of_range("JSON object has no member " + key.toStdString());
    return found->second;
}

JSONObject::size_type JSONObject::erase(QStringView key)
{
    const const_iterator found = find(key);
    if (found == cend())
        return 0;
    m_members.erase(found);
    return 1;
}

// The shared holders come from the value blocks of a large read too (JSONValueBlocks.h).
JSONValue::JSONValue(Object members)
    : m_value(std::allocate_shared<const Object>(json::ValueAllocator<Object>(), std::move(members)))
{
}

JSONValue::JSONValue(Array elements)
    : m_value(std::allocate_shared<const Array>(json::ValueAllocator<Array>(), std::move(elements)))
{
}

JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    Object object;
    // A repeated name keeps its last value here, while the JSONObject list constructor keeps the
    // first: "a" with 1 and then "a" with 2 gives 2.
    for (const auto &[key, value] : members)
        object.insert_or_assign(key, value);
    return JSONValue(std::move(object));
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements)
{
    return JSONValue(Array(elements));
}

JSONValue::Kind JSONValue::kind() const
{
    return static_cast<Kind>(m_value.index());
}

std::optional<QString> JSONValue::asString() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    return std::nullopt;
}

// Does no conversion: the string "12" gives none here, while doubleValue reads it as 12.
std::optional<double> JSONValue::asNumber() const
{
    if (const auto *number = std::get_if<double>(&m_value))
        return *number;
    return std::nullopt;
}

std::optional<bool> JSONValue::asBool() const
{
    if (const auto *flag = std::get_if<bool>(&m_value))
        return *flag;
    return std::nullopt;
}

// The pointer refers to shared storage and stays valid only while some JSONValue still holds that
// object.
const JSONValue::Object *JSONValue::asObject() const
{
    if (const auto *object = std::get_if<ObjectPointer>(&m_value))
        return object->get();
    return nullptr;
}

const JSONValue::Array *JSONValue::asArray() const
{
    if (const auto *array = std::get_if<ArrayPointer>(&m_value))
        return array->get();
    return nullptr;
}

const JSONValue *JSONValue::find(QStringView key) const
{
    const Object *object = asObject();
    if (!object)
        return nullptr;
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &found->second;
}

const JSONValue &JSONValue::operator[](QStringView key) const
{
    const JSONValue *member = find(key);
    return member ? *member : sharedNull();
}

const JSONValue &JSONValue::at(qsizetype index) const
{
    const Array *array = asArray();
    // Negative indexes are refused rather than counted from the end.
    if (!array || index < 0 || size_t(index) >= array->size())
        return sharedNull();
    return (*array)[size_t(index)];
}

std::optional<QString> JSONValue::stringValue() const
{
    switch (kind()) {
    case Kind::String:
        return std::get<QString>(m_value);
    case Kind::Number: {
        const double number = std::get<double>(m_value);
        // A default-constructed QLocale follows the application's default locale, so the same
        // number can give different text on different systems.
        const QLocale locale;
        // Fixed notation reads best for the sizes people see; very large values fall back to the exponent form.
        if (std::isfinite(number) && std::fabs(number) < 1e15)
            return locale.toString(number, 'f', QLocale::FloatingPointShortest);
        return locale.toString(number, 'g', QLocale::FloatingPointShortest);
    }
    case Kind::Bool:
        return std::get<bool>(m_value) ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<QString> JSONValue::plainText() const
{
    switch (kind()) {
    case Kind::String:
        return std::get<QString>(m_value);
    case Kind::Number:
        return plainNumberText(std::get<double>(m_value));
    case Kind::Bool:
        return std::get<bool>(m_value) ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<double> JSONValue::doubleValue() const
{
    if (const auto *number = std::get_if<double>(&m_value))
        return *number;
    const auto *text = std::get_if<QString>(&m_value);
    // Empty text must be refused here: strtod would consume nothing, leaving the end pointer equal
    // to the end of the text, and the check below would accept it as 0.
    if (!text || text->isEmpty())
        return std::nullopt;
    // strtod skips leading blanks; the strict reading refuses them instead.
    const char16_t first = text->front().unicode();
    if (first == u' ' || first == u'\t' || first == u'\n' || first == u'\v' || first == u'\f' || first == u'\r')
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // This also refuses text with no number in it, such as "abc", where strtod leaves the end
    // pointer at the start. A number too large for a double, such as "1e999", is consumed whole
    // and comes back as infinity.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt; // trailing characters (or an embedded NUL) are not part of a number
    return value;
}

JSONValue JSONValue::deepMerged(const JSONValue &overlay) const
{
    const Object *base = asObject();
    const Object *patch = overlay.asObject();
    // A null in the overlay is a value like others: it replaces the base and does not remove the
    // member.
    if (!base || !patch)
        return overlay;
    // Copies the member list, but nested objects and arrays stay shared with the base until a
    // merge replaces them. Merging {"a":{"x":1},"b":2} with {"a":{"y":3},"b":null} gives
    // {"a":{"x":1,"y":3},"b":null}.
    Object merged = *base;
    for (const auto &[key, value] : *patch) {
        const auto found = merged.find(key);
        if (found != merged.end())
            found->second = found->second.deepMerged(value);
        else
            merged.emplace(key, value);
    }
    return JSONValue(std::move(merged));
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    // Kinds never convert into each other, so the number 1 differs from true and from "1". The
    // std::get calls below rely on both sides holding the same alternative.
    if (a.m_value.index() != b.m_value.index())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::String:
        return textEqual(std::get<QString>(a.m_value), std::get<QString>(b.m_value));
    case JSONValue::Kind::Number:
        // NaN differs from itself here, yet an array holding NaN equals its own copy, because
        // shared storage is accepted without looking at the elements.
        return std::get<double>(a.m_value) == std::get<double>(b.m_value);
    case JSONValue::Kind::Bool:
        return std::get<bool>(a.m_value) == std::get<bool>(b.m_value);
    case JSONValue::Kind::Object: {
        const auto *left = a.asObject();
        const auto *right = b.asObject();
        // Copies share their members; like the collections they stand for, shared storage compares equal.
        return left == right || objectsEqual(*left, *right);
    }
    case JSONValue::Kind::Array: {
        const auto *left = a.asArray();
        const auto *right = b.asArray();
        return left == right || *left == *right;
    }
    case JSONValue::Kind::Null:
        return true;
    }
    return false;
}

size_t JSONValue::hashValue(const JSONValue &value, size_t seed)
{
    // The caller's seed enters once, here; nested values are hashed with seed 0 and then mixed in.
    size_t hash = combine(seed, size_t(value.kind()));
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return combine(hash, ::qHash(canonicalText(*value.asString()), 0));
    case JSONValue::Kind::Number: {
        // Zeros of either sign compare equal but differ in their bits, and the bits are what gets
        // hashed. Other doubles that compare equal have the same bits.
        double number = *value.asNumber();
        if (number == 0)
            number = 0; // -0 hashes as +0
        return combine(hash, ::qHash(std::bit_cast<quint64>(number), 0));
    }
    case JSONValue::Kind::Bool:
        return combine(hash, *value.asBool() ? 1 : 0);
    case JSONValue::Kind::Object: {
        // A sum does not depend on the order in which members are visited.
        size_t members = 0;
        // Name and value are mixed before being added, so swapping the values of two names changes
        // the sum. Canonical names matter as well, since equal objects may spell a name
        // differently and so store it at a different position.
        for (const auto &[key, member] : *value.asObject())
            members += combine(::qHash(canonicalText(key), 0), hashValue(member, 0));
        return combine(hash, members);
    }
    case JSONValue::Kind::Array: {
        const auto &array = *value.asArray();
        hash = combine(hash, array.size());
        // Elements are mixed in one after another, so [1,2] and [2,1], which are unequal, follow
        // different mixing steps.
        for (const auto &element : array)
            hash = combine(hash, hashValue(element, 0));
        return hash;
    }
    case JSONValue::Kind::Null:
        return hash;
    }
    return hash;
}

} // namespace tessary
