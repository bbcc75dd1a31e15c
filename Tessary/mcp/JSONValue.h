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
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

// The one generic JSON value of the program: tool arguments and results, schemas, RPC payloads and the free-form
// parts of the configuration. Every JSON number is a double. Objects and arrays are immutable once built and shared
// between copies, so copying a value is cheap and copies stay independent.
class JSONValue {
public:
    enum class Kind { String, Number, Bool, Object, Array, Null }; // order = case index used by hashing
    using Object = std::map<QString, JSONValue>;                      // keys unique, sorted (UTF-16 order)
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
