#pragma once

#include "Tessary/config/StrictDecoding.h"

#include <QStringView>

#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

// A configuration record read and written from one table of its members: each member's JSON key beside where it
// lives in the record. Reading asks for the members in the table's order, so the first fault met is the one
// reported, and reads each by its type as StrictReader's readers do (a required member missing or null fails, an
// optional one reads as absent, a JSONValue member takes null as a value); writing leaves absent optional members
// out. A nested record, a list of records or a map of them is read and written through the record's own
// fromJSON and toJSON.
namespace tessary::recordfields {

template<typename Record, typename T>
struct Field {
    QStringView key;
    T Record::*member;
};

template<typename Record, typename T>
constexpr Field<Record, T> field(QStringView key, T Record::*member)
{
    return {key, member};
}

namespace detail {

template<typename T>
struct Optional : std::false_type {};
template<typename T>
struct Optional<std::optional<T>> : std::true_type {
    using Value = T;
};

template<typename T>
struct List : std::false_type {};
template<typename T>
struct List<std::vector<T>> : std::true_type {
    using Value = T;
};

template<typename T>
struct Map : std::false_type {};
template<typename T>
struct Map<std::map<QString, T>> : std::true_type {
    using Value = T;
};

// The members ObjectWriter writes itself.
template<typename T>
inline constexpr bool kSetAsIs = std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, qint64>
    || std::is_same_v<T, double> || std::is_same_v<T, ConfigurationURL> || std::is_same_v<T, QUuid>
    || std::is_same_v<T, JSONValue> || std::is_same_v<T, QStringList> || std::is_same_v<T, std::map<QString, QString>>;

} // namespace detail

// One value of type T at `path`.
template<typename T>
T readValue(const JSONValue &value, const QString &path)
{
    if constexpr (std::is_same_v<T, QString>)
        return decoding::readString(value, path);
    else if constexpr (std::is_same_v<T, bool>)
        return decoding::readBool(value, path);
    else if constexpr (std::is_same_v<T, double>)
        return decoding::readNumber(value, path);
    else if constexpr (std::is_same_v<T, qint64>)
        return decoding::readInteger(value, path);
    else if constexpr (std::is_same_v<T, ConfigurationURL>)
        return decoding::readURL(value, path);
    else if constexpr (std::is_same_v<T, QUuid>)
        return decoding::readUUID(value, path);
    else if constexpr (std::is_same_v<T, QStringList>)
        return decoding::readStringArray(value, path);
    else if constexpr (detail::List<T>::value)
        return StrictReader::readElements(value, path, &readValue<typename detail::List<T>::Value>);
    else if constexpr (detail::Map<T>::value)
        return StrictReader::readMembers(value, path, &readValue<typename detail::Map<T>::Value>);
    else
        return T::fromJSON(value, path);
}

// One value of type T as JSON: records through their toJSON, lists and maps element by element.
template<typename T>
JSONValue writeValue(const T &value)
{
    if constexpr (std::is_same_v<T, QStringList>)
        return ObjectWriter::stringArray(value);
    else if constexpr (detail::List<T>::value)
        return ObjectWriter::writeArray(value, &writeValue<typename detail::List<T>::Value>);
    else if constexpr (detail::Map<T>::value)
        return ObjectWriter::writeMap(value, &writeValue<typename detail::Map<T>::Value>);
    else
        return value.toJSON();
}

template<typename T>
void readMember(const StrictReader &reader, QStringView key, T &into)
{
    if constexpr (std::is_same_v<T, JSONValue>)
        into = reader.value(key);
    else if constexpr (std::is_same_v<T, std::optional<JSONValue>>)
        into = reader.optionalValue(key);
    else if constexpr (detail::Optional<T>::value)
        into = reader.optionalRecord(key, &readValue<typename detail::Optional<T>::Value>);
    else
        into = reader.record(key, &readValue<T>);
}

template<typename T>
void writeMember(ObjectWriter &writer, QStringView key, const T &value)
{
    if constexpr (detail::Optional<T>::value) {
        if (value)
            writeMember(writer, key, *value);
    } else if constexpr (detail::kSetAsIs<T>) {
        writer.set(key.toString(), value);
    } else {
        writer.set(key.toString(), writeValue(value));
    }
}

// The record whose members `fields` lists, read from `json` at `path`.
template<typename Record, typename... Fields>
Record read(const JSONValue &json, const QString &path, const std::tuple<Fields...> &fields)
{
    const StrictReader reader(json, path);
    Record record;
    std::apply([&](const auto &...each) { (readMember(reader, each.key, record.*each.member), ...); }, fields);
    return record;
}

template<typename Record, typename... Fields>
JSONValue write(const Record &record, const std::tuple<Fields...> &fields)
{
    ObjectWriter writer;
    std::apply([&](const auto &...each) { (writeMember(writer, each.key, record.*each.member), ...); }, fields);
    return writer;
}

} // namespace tessary::recordfields
