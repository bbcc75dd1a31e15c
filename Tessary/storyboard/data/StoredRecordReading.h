#pragma once

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Strict reading of the records this program stores itself (the storyboard queue files), on top of the MCP
// records' member reader: required members must be present, not null and of their JSON type; optional members may
// be missing or null but otherwise must have their type. A fault throws JSONDecodeError, which each record's
// fromJSON turns into "no record".
namespace tessary::json {

// Integers are JSON numbers without a fraction anywhere in the signed 64-bit range: positions and indices come from
// the server's replies, which may hold any such value, and a record that holds one must read back.
[[nodiscard]] qint64 integer(const MemberReader &reader, const char *key);
[[nodiscard]] std::optional<qint64> optionalInteger(const MemberReader &reader, const char *key);
[[nodiscard]] std::optional<QUuid> optionalUUID(const MemberReader &reader, const char *key);
// Seconds since 2001-01-01 00:00:00 UTC, a finite JSON number.
[[nodiscard]] QDateTime referenceDate(const MemberReader &reader, const char *key);
// An array of integers.
[[nodiscard]] std::vector<qint64> integerList(const MemberReader &reader, const char *key);

// Writing optional members: an absent one is left out; ids as upper-case UUID text, URLs as absolute text.
void put(JSONValue::Object &object, const char *key, const std::optional<QString> &value);
void put(JSONValue::Object &object, const char *key, const std::optional<QUuid> &value);
void put(JSONValue::Object &object, const char *key, const std::optional<QUrl> &value);
// A flag: an absent one writes no key, so that absent and false stay different.
void put(JSONValue::Object &object, const char *key, const std::optional<bool> &value);
template<typename Number>
void putNumber(JSONValue::Object &object, const char *key, const std::optional<Number> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), JSONValue(double(*value)));
}

// A string that must name a case of an enumeration.
template<typename FromText>
[[nodiscard]] auto enumeration(const MemberReader &reader, const char *key, FromText fromText)
{
    const auto value = fromText(reader.string(key));
    if (!value)
        reader.fail(key, "names no case");
    return *value;
}

template<typename FromText>
[[nodiscard]] auto optionalEnumeration(const MemberReader &reader, const char *key, FromText fromText)
    -> decltype(fromText(QString()))
{
    const auto text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    const auto value = fromText(*text);
    if (!value)
        reader.fail(key, "names no case");
    return value;
}

// A nested record read by its own strict reader (which answers with none on a fault).
template<typename Read>
[[nodiscard]] auto nestedRecord(const MemberReader &reader, const char *key, Read read)
{
    auto value = read(reader.required(key));
    if (!value)
        reader.fail(key, "is not a readable record");
    return std::move(*value);
}

template<typename Read>
[[nodiscard]] auto optionalNestedRecord(const MemberReader &reader, const char *key, Read read)
    -> decltype(read(JSONValue()))
{
    const JSONValue *member = reader.optional(key);
    if (!member)
        return std::nullopt;
    auto value = read(*member);
    if (!value)
        reader.fail(key, "is not a readable record");
    return value;
}

} // namespace tessary::json

namespace tessary {

// A record's lenient reading from its strict one: none where `decode` throws JSONDecodeError.
template<typename Record>
[[nodiscard]] std::optional<Record> decodedOrNone(const JSONValue &value)
{
    try {
        return Record::decode(value);
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

// A whole stored array: one unreadable element makes the whole array unreadable.
template<typename Record>
[[nodiscard]] std::optional<std::vector<Record>> readStoredRecords(const JSONValue &value)
{
    const JSONValue::Array *elements = value.asArray();
    if (!elements)
        return std::nullopt;
    std::vector<Record> records;
    records.reserve(elements->size());
    for (const JSONValue &element : *elements) {
        auto record = Record::fromJSON(element);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

template<typename Record>
[[nodiscard]] JSONValue storedRecordsJSON(const std::vector<Record> &records)
{
    JSONValue::Array elements;
    elements.reserve(records.size());
    for (const Record &record : records)
        elements.push_back(record.toJSON());
    return JSONValue(std::move(elements));
}

} // namespace tessary
