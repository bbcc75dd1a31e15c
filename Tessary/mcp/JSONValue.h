#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

class JSONObject;

// The one generic JSON value of the program: tool arguments and results, schemas, RPC payloads and the free-form
// parts of the configuration. Every JSON number is a double. Objects and arrays are immutable once built and shared
// between copies, so copying a value is cheap and copies stay independent.
class JSONValue {
public:
    enum class Kind { String, Number, Bool, Object, Array, Null }; // order = case index used by hashing
    using Object = JSONObject; // keys unique, sorted (UTF-16 order)
    using Array = std::vector<JSONValue>;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(QString text) : m_value(std::move(text)) {}
    JSONValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    JSONValue(QLatin1String text) : m_value(QString(text)) {}
    JSONValue(double number) : m_value(number) {}
    JSONValue(int number) : m_value(double(number)) {}
    JSONValue(qint64 number) : m_value(double(number)) {}
    // Other integer types (qsizetype, unsigned, ...) become numbers too instead of being ambiguous.
    template<std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, qint64>)
    JSONValue(T number) : m_value(double(number))
    {
    }
    JSONValue(bool flag) : m_value(flag) {}
    JSONValue(Object members);
    JSONValue(Array elements);

    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);
    static JSONValue array(std::initializer_list<JSONValue> elements);

    [[nodiscard]] Kind kind() const;
    [[nodiscard]] bool isString() const { return std::holds_alternative<QString>(m_value); }
    [[nodiscard]] bool isNumber() const { return std::holds_alternative<double>(m_value); }
    [[nodiscard]] bool isBool() const { return std::holds_alternative<bool>(m_value); }
    [[nodiscard]] bool isObject() const { return std::holds_alternative<ObjectPointer>(m_value); }
    [[nodiscard]] bool isArray() const { return std::holds_alternative<ArrayPointer>(m_value); }
    [[nodiscard]] bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }

    [[nodiscard]] std::optional<QString> asString() const;
    [[nodiscard]] std::optional<double> asNumber() const;
    [[nodiscard]] std::optional<bool> asBool() const;
    // nullptr when the value is of another kind.
    [[nodiscard]] const Object *asObject() const;
    [[nodiscard]] const Array *asArray() const;

    // A member of an object, or nullptr.
    [[nodiscard]] const JSONValue *find(QStringView key) const;
    [[nodiscard]] const JSONValue *find(const char *utf8Key) const { return find(QString::fromUtf8(utf8Key)); }
    // A member, or a shared null when it is missing or this is not an object.
    [[nodiscard]] const JSONValue &operator[](QStringView key) const;
    [[nodiscard]] const JSONValue &operator[](const char *utf8Key) const
    {
        return (*this)[QStringView(QString::fromUtf8(utf8Key))];
    }
    // An element, or a shared null when out of range or this is not an array.
    [[nodiscard]] const JSONValue &at(qsizetype index) const;

    // Display form: a string itself, a number formatted with the current locale (grouping included), a bool
    // "true"/"false"; none for objects, arrays and null. Only for text shown to a person.
    [[nodiscard]] std::optional<QString> stringValue() const;
    // Plain form: a string itself, a number as plainNumberText (no grouping, "." decimal, 12345 -> "12345"), a bool
    // "true"/"false"; none otherwise. Used for ids, cursors, keys, anything sent back to a server.
    [[nodiscard]] std::optional<QString> plainText() const;
    // A number itself; a string read strictly by strtod rules in the "C" locale (whole text, no leading blanks,
    // hex, inf and nan included); none otherwise.
    [[nodiscard]] std::optional<double> doubleValue() const;
    // Objects merge member by member at any depth; wherever either side is not an object the overlay wins.
    [[nodiscard]] JSONValue deepMerged(const JSONValue &overlay) const;
    // Indented JSON with sorted members and "/" unescaped; a debug rendering when a number is not finite.
    [[nodiscard]] QString prettyJSONText() const;

    // Reads one JSON value of any kind (a top-level scalar included); throws JSONDecodeError.
    static JSONValue parse(QByteArrayView utf8);
    static std::optional<JSONValue> tryParse(QByteArrayView utf8);
    // Compact JSON; throws JSONEncodeError when a number is NaN or infinite.
    [[nodiscard]] QByteArray serialized() const;

    // Strings compare as Unicode text (canonically equivalent forms are equal), numbers by IEEE equality.
    friend bool operator==(const JSONValue &, const JSONValue &);
    // Consistent with ==. A hidden friend, so that it never captures qHash calls on other types by conversion.
    friend size_t qHash(const JSONValue &value, size_t seed = 0) { return hashValue(value, seed); }
    static size_t hashValue(const JSONValue &value, size_t seed);

private:
    using ObjectPointer = std::shared_ptr<const Object>;
    using ArrayPointer = std::shared_ptr<const Array>;
    // Alternative order matches Kind so that index() is the case index.
    std::variant<QString, double, bool, ObjectPointer, ArrayPointer, std::monostate> m_value = std::monostate{};
};

// The members of a JSON object: unique names in UTF-16 order, each with its value, kept in one sorted array. It
// reads like a std::map (find, [], emplace, insert_or_assign, erase, iteration in name order) but costs one
// allocation for all members instead of one per member, which is most of the price of reading a large document.
// Unlike a map's, an insertion or erasure moves the members after it: iterators and references into the object
// do not survive a change of its members.
class JSONObject {
public:
    using key_type = QString;
    using mapped_type = JSONValue;
    using value_type = std::pair<QString, JSONValue>;
    using Storage = std::vector<value_type>;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;
    using size_type = std::size_t;

    JSONObject() = default;
    // Of members with the same name the first one is kept, as a map built from the same list would.
    JSONObject(std::initializer_list<value_type> members);
    template<std::input_iterator Iterator>
    JSONObject(Iterator first, Iterator last)
    {
        insert(first, last);
    }
    // Members already in order and unique (a reader that sorted them): taken as they are.
    static JSONObject fromSorted(Storage members)
    {
        JSONObject object;
        object.m_members = std::move(members);
        return object;
    }

    [[nodiscard]] iterator begin() { return m_members.begin(); }
    [[nodiscard]] iterator end() { return m_members.end(); }
    [[nodiscard]] const_iterator begin() const { return m_members.begin(); }
    [[nodiscard]] const_iterator end() const { return m_members.end(); }
    [[nodiscard]] const_iterator cbegin() const { return m_members.cbegin(); }
    [[nodiscard]] const_iterator cend() const { return m_members.cend(); }
    [[nodiscard]] bool empty() const { return m_members.empty(); }
    [[nodiscard]] size_type size() const { return m_members.size(); }
    void clear() { m_members.clear(); }
    void reserve(size_type count) { m_members.reserve(count); }

    [[nodiscard]] iterator lower_bound(QStringView key);
    [[nodiscard]] const_iterator lower_bound(QStringView key) const;
    [[nodiscard]] iterator find(QStringView key);
    [[nodiscard]] const_iterator find(QStringView key) const;
    [[nodiscard]] iterator find(const QString &key) { return find(QStringView(key)); }
    [[nodiscard]] const_iterator find(const QString &key) const { return find(QStringView(key)); }
    [[nodiscard]] bool contains(QStringView key) const { return find(key) != end(); }
    [[nodiscard]] bool contains(const QString &key) const { return find(key) != end(); }
    [[nodiscard]] size_type count(QStringView key) const { return contains(key) ? 1 : 0; }
    [[nodiscard]] size_type count(const QString &key) const { return contains(key) ? 1 : 0; }
    // Throws std::out_of_range when there is no such member.
    [[nodiscard]] JSONValue &at(const QString &key);
    [[nodiscard]] const JSONValue &at(const QString &key) const;
    JSONValue &operator[](const QString &key) { return try_emplace(key).first->second; }
    JSONValue &operator[](QString &&key) { return try_emplace(std::move(key)).first->second; }

    template<typename Key, typename... Arguments>
    std::pair<iterator, bool> try_emplace(Key &&key, Arguments &&...arguments)
    {
        QString name(std::forward<Key>(key));
        const iterator at = lower_bound(name);
        if (at != end() && at->first == name)
            return {at, false};
        return {m_members.emplace(at, std::move(name), JSONValue(std::forward<Arguments>(arguments)...)), true};
    }
    template<typename Key, typename... Arguments>
    std::pair<iterator, bool> emplace(Key &&key, Arguments &&...arguments)
    {
        return try_emplace(std::forward<Key>(key), std::forward<Arguments>(arguments)...);
    }
    // Appends at once when the member belongs at the hint (the usual case of building in order).
    template<typename Key, typename... Arguments>
    iterator emplace_hint(const_iterator hint, Key &&key, Arguments &&...arguments)
    {
        QString name(std::forward<Key>(key));
        if (fitsBefore(hint, name))
            return m_members.emplace(hint, std::move(name), JSONValue(std::forward<Arguments>(arguments)...));
        return try_emplace(std::move(name), std::forward<Arguments>(arguments)...).first;
    }
    std::pair<iterator, bool> insert(const value_type &member) { return try_emplace(member.first, member.second); }
    std::pair<iterator, bool> insert(value_type &&member)
    {
        return try_emplace(std::move(member.first), std::move(member.second));
    }
    iterator insert(const_iterator hint, value_type member)
    {
        return emplace_hint(hint, std::move(member.first), std::move(member.second));
    }
    template<std::input_iterator Iterator>
    void insert(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            insert(value_type(*first));
    }
    template<typename Key, typename Value>
    std::pair<iterator, bool> insert_or_assign(Key &&key, Value &&value)
    {
        auto [at, inserted] = try_emplace(std::forward<Key>(key));
        at->second = JSONValue(std::forward<Value>(value));
        return {at, inserted};
    }

    size_type erase(QStringView key);
    size_type erase(const QString &key) { return erase(QStringView(key)); }
    iterator erase(const_iterator at) { return m_members.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return m_members.erase(first, last); }
    void swap(JSONObject &other) noexcept { m_members.swap(other.m_members); }
    // The members `predicate` holds for removed, as std::erase_if does for a map (call it unqualified).
    template<typename Predicate>
    friend size_type erase_if(JSONObject &object, Predicate predicate)
    {
        return size_type(std::erase_if(object.m_members, predicate));
    }

    // Names spelled alike and values equal (JSONValue's equality).
    friend bool operator==(const JSONObject &a, const JSONObject &b) { return a.m_members == b.m_members; }

private:
    [[nodiscard]] bool fitsBefore(const_iterator hint, const QString &name) const
    {
        return (hint == cbegin() || std::prev(hint)->first < name) && (hint == cend() || name < hint->first);
    }

    Storage m_members;
};

class JSONDecodeError : public std::runtime_error {
public:
    explicit JSONDecodeError(const std::string &message) : std::runtime_error(message) {}
};

class JSONEncodeError : public std::runtime_error {
public:
    explicit JSONEncodeError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tessary

template<>
struct std::hash<tessary::JSONValue> {
    size_t operator()(const tessary::JSONValue &value) const { return tessary::JSONValue::hashValue(value, 0); }
};
