#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

// Strict readers of configuration records: a required member that is missing or null, a member of the
// wrong JSON type, an integer with a fractional part, a malformed URL or UUID all throw
// ConfigurationDecodingError naming the path of the member at fault. Optional members that are missing or
// null read as absent; members that no reader asks for are ignored.
namespace tessary {

class ConfigurationDecodingError : public std::runtime_error {
public:
    ConfigurationDecodingError(QString path, QString description);

    // Where the fault is, as "providers[0].endpoint" ("" for the document itself).
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QString &description() const { return m_description; }

private:
    QString m_path;
    QString m_description;
};

// An address read from configuration: the text as written beside the parsed URL, because QUrl lower-cases
// the scheme and some rules look at the scheme exactly as written.
struct ConfigurationURL {
    QString text;
    QUrl url;

    // Parses `text` strictly; none when it is not a URL.
    [[nodiscard]] static std::optional<ConfigurationURL> parse(const QString &text);
    // The scheme as written (before the first ":"), or empty when there is none.
    [[nodiscard]] QString writtenScheme() const;

    bool operator==(const ConfigurationURL &other) const { return text == other.text; }
};

// `text` as an address only when it is one whose scheme is written "https" exactly; none otherwise.
[[nodiscard]] std::optional<ConfigurationURL> httpsAddress(const std::optional<QString> &text);

namespace decoding {

[[nodiscard]] QString memberPath(const QString &parent, QStringView key);
[[nodiscard]] QString elementPath(const QString &parent, qsizetype index);

[[noreturn]] void fail(const QString &path, const QString &description);

// Readers of one value (never null: callers handle absence first).
[[nodiscard]] QString readString(const JSONValue &value, const QString &path);
[[nodiscard]] bool readBool(const JSONValue &value, const QString &path);
[[nodiscard]] double readNumber(const JSONValue &value, const QString &path);
// A JSON number without a fractional part (5.0 reads as 5; 5.5 fails).
[[nodiscard]] qint64 readInteger(const JSONValue &value, const QString &path);
[[nodiscard]] ConfigurationURL readURL(const JSONValue &value, const QString &path);
[[nodiscard]] QUuid readUUID(const JSONValue &value, const QString &path);
[[nodiscard]] QStringList readStringArray(const JSONValue &value, const QString &path);
[[nodiscard]] const JSONValue::Array &readArray(const JSONValue &value, const QString &path);
[[nodiscard]] const JSONValue::Object &readObject(const JSONValue &value, const QString &path);

} // namespace decoding

// Reads the members of one JSON object strictly. Construction fails when the value is not an object.
class StrictReader {
public:
    StrictReader(const JSONValue &value, QString path);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString pathOf(QStringView key) const { return decoding::memberPath(m_path, key); }
    [[nodiscard]] const JSONValue::Object &object() const { return *m_object; }

    // True when the member is present and not null.
    [[nodiscard]] bool has(QStringView key) const;

    [[nodiscard]] QString string(QStringView key) const;
    [[nodiscard]] bool boolean(QStringView key) const;
    [[nodiscard]] double number(QStringView key) const;
    [[nodiscard]] qint64 integer(QStringView key) const;
    [[nodiscard]] ConfigurationURL url(QStringView key) const;
    [[nodiscard]] QUuid uuid(QStringView key) const;
    [[nodiscard]] QStringList stringArray(QStringView key) const;
    [[nodiscard]] std::map<QString, QString> stringMap(QStringView key) const;
    // A member of any JSON kind that must be present; null is a value here.
    [[nodiscard]] JSONValue value(QStringView key) const;
    [[nodiscard]] StrictReader reader(QStringView key) const;

    [[nodiscard]] std::optional<QString> optionalString(QStringView key) const;
    [[nodiscard]] std::optional<bool> optionalBoolean(QStringView key) const;
    [[nodiscard]] std::optional<double> optionalNumber(QStringView key) const;
    [[nodiscard]] std::optional<qint64> optionalInteger(QStringView key) const;
    [[nodiscard]] std::optional<ConfigurationURL> optionalURL(QStringView key) const;
    [[nodiscard]] std::optional<QStringList> optionalStringArray(QStringView key) const;
    [[nodiscard]] std::optional<std::map<QString, QString>> optionalStringMap(QStringView key) const;
    // Absent when missing or null.
    [[nodiscard]] std::optional<JSONValue> optionalValue(QStringView key) const;

    // An array member whose elements are read by `read(element, path)`.
    template<typename Read>
    auto array(QStringView key, Read read) const
    {
        return readElements(member(key), pathOf(key), read);
    }
    template<typename Read>
    auto optionalArray(QStringView key, Read read) const -> std::optional<decltype(array(key, read))>
    {
        if (!has(key))
            return std::nullopt;
        return array(key, read);
    }
    // An object member whose values are read by `read(value, path)`, keyed by member name.
    template<typename Read>
    auto objectMap(QStringView key, Read read) const
    {
        return readMembers(member(key), pathOf(key), read);
    }
    template<typename Read>
    auto optionalObjectMap(QStringView key, Read read) const -> std::optional<decltype(objectMap(key, read))>
    {
        if (!has(key))
            return std::nullopt;
        return objectMap(key, read);
    }
    // An object member read as a record by `read(value, path)`.
    template<typename Read>
    auto record(QStringView key, Read read) const
    {
        return read(member(key), pathOf(key));
    }
    template<typename Read>
    auto optionalRecord(QStringView key, Read read) const -> std::optional<decltype(record(key, read))>
    {
        if (!has(key))
            return std::nullopt;
        return record(key, read);
    }

    template<typename Read>
    static auto readElements(const JSONValue &value, const QString &path, Read read)
    {
        using T = decltype(read(value, path));
        const auto &elements = decoding::readArray(value, path);
        std::vector<T> result;
        result.reserve(elements.size());
        for (size_t index = 0; index < elements.size(); ++index)
            result.push_back(read(elements[index], decoding::elementPath(path, qsizetype(index))));
        return result;
    }
    template<typename Read>
    static auto readMembers(const JSONValue &value, const QString &path, Read read)
    {
        using T = decltype(read(value, path));
        std::map<QString, T> result;
        for (const auto &[name, member] : decoding::readObject(value, path))
            result.emplace(name, read(member, decoding::memberPath(path, name)));
        return result;
    }

private:
    // The member, failing when it is missing or null.
    [[nodiscard]] const JSONValue &member(QStringView key) const;

    const JSONValue::Object *m_object = nullptr;
    QString m_path;
};

// Writes the members of one JSON object; optional members only when they hold a value.
class ObjectWriter {
public:
    ObjectWriter &set(const QString &key, JSONValue value);
    ObjectWriter &set(const QString &key, const QString &value) { return set(key, JSONValue(value)); }
    ObjectWriter &set(const QString &key, const char *value) { return set(key, JSONValue(value)); }
    ObjectWriter &set(const QString &key, bool value) { return set(key, JSONValue(value)); }
    ObjectWriter &set(const QString &key, qint64 value) { return set(key, JSONValue(value)); }
    ObjectWriter &set(const QString &key, double value) { return set(key, JSONValue(value)); }
    ObjectWriter &set(const QString &key, const ConfigurationURL &value) { return set(key, JSONValue(value.text)); }
    ObjectWriter &set(const QString &key, const QUuid &value);
    ObjectWriter &set(const QString &key, const QStringList &value);
    ObjectWriter &set(const QString &key, const std::map<QString, QString> &value);

    template<typename T>
    ObjectWriter &setOptional(const QString &key, const std::optional<T> &value)
    {
        if (value)
            set(key, *value);
        return *this;
    }
    template<typename T, typename Write>
    ObjectWriter &setArray(const QString &key, const std::vector<T> &values, Write write)
    {
        return set(key, writeArray(values, write));
    }
    template<typename T, typename Write>
    ObjectWriter &setOptionalArray(const QString &key, const std::optional<std::vector<T>> &values, Write write)
    {
        if (values)
            set(key, writeArray(*values, write));
        return *this;
    }

    template<typename T, typename Write>
    static JSONValue writeArray(const std::vector<T> &values, Write write)
    {
        JSONValue::Array array;
        array.reserve(values.size());
        for (const auto &value : values)
            array.push_back(write(value));
        return JSONValue(std::move(array));
    }
    template<typename T, typename Write>
    static JSONValue writeMap(const std::map<QString, T> &values, Write write)
    {
        JSONValue::Object object;
        for (const auto &[key, value] : values)
            object.emplace(key, write(value));
        return JSONValue(std::move(object));
    }

    [[nodiscard]] static JSONValue stringArray(const QStringList &texts);

    [[nodiscard]] JSONValue value() const { return JSONValue(m_object); }
    operator JSONValue() const { return value(); }

private:
    JSONValue::Object m_object;
};

} // namespace tessary
