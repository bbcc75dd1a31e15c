/*
 * Reads single members of stored records with strict type checks, and writes optional members
 * back. Each reader fetches its member through MemberReader, converts it and calls fail() if it
 * doesn't fit; fail() throws, which is why the value can be dereferenced right after the check.
 * The optional readers return none for a missing or null member, matching put(), which writes no
 * key for an absent value.
 */
#include "Tessary/storyboard/data/StoredRecordReading.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <cmath>

namespace tessary::json {

namespace {

// A JSON number without a fraction in the signed 64-bit range.
std::optional<qint64> storedInteger(const JSONValue &value)
{
    const auto number = value.asNumber();
    // 3.0 passes and 2.5 does not. NaN is refused because it is unequal to itself; an infinity
    // equals its own truncation, so it is left to the range conversion below.
    if (!number || std::trunc(*number) != *number)
        return std::nullopt;
    return storyboardjson::truncatedInteger64(*number);
}

} // namespace

qint64 integer(const MemberReader &reader, const char *key)
{
    const auto value = storedInteger(reader.required(key));
    if (!value)
        reader.fail(key, "is not an integer");
    return *value;
}

std::optional<qint64> optionalInteger(const MemberReader &reader, const char *key)
{
    // Only a missing or null member gives none; a member that is present but no integer, such as
    // 2.5, still throws.
    const JSONValue *value = reader.optional(key);
    if (!value)
        return std::nullopt;
    const auto integer = storedInteger(*value);
    if (!integer)
        reader.fail(key, "is not an integer");
    return integer;
}

std::optional<QUuid> optionalUUID(const MemberReader &reader, const char *key)
{
    const auto text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    // Text that doesn't parse is a fault and not an absent id, so a damaged id can't pass for one
    // that was never set.
    const auto uuid = parseUUID(*text);
    if (!uuid)
        reader.fail(key, "is not a UUID");
    return uuid;
}

QDateTime referenceDate(const MemberReader &reader, const char *key)
{
    const auto seconds = reader.required(key).asNumber();
    // Zero is the reference date itself, 86400 is one day later, and negative values lie before
    // it.
    if (!seconds || !std::isfinite(*seconds))
        reader.fail(key, "is not a date");
    return dateFromReferenceSeconds(*seconds);
}

std::vector<qint64> integerList(const MemberReader &reader, const char *key)
{
    const JSONValue::Array *elements = reader.required(key).asArray();
    if (!elements)
        reader.fail(key, "is not an array");
    std::vector<qint64> result;
    result.reserve(elements->size());
    // One bad element fails the whole list: [1, 2.5] throws, and the error names the key, not the
    // position. An empty array gives an empty list.
    for (const JSONValue &element : *elements) {
        const auto integer = storedInteger(element);
        if (!integer)
            reader.fail(key, "holds an element that is not an integer");
        result.push_back(*integer);
    }
    return result;
}

void put(JSONValue::Object &object, const char *key, const std::optional<QString> &value)
{
    // This tests for presence, not content: an empty text is still written.
    if (value)
        object.emplace(QString::fromLatin1(key), *value);
}

void put(JSONValue::Object &object, const char *key, const std::optional<QUuid> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), uuidText(*value));
}

void put(JSONValue::Object &object, const char *key, const std::optional<QUrl> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), urlText(*value));
}

void put(JSONValue::Object &object, const char *key, const std::optional<bool> &value)
{
    // The condition asks whether a flag is set at all, so a present false is written as false.
    if (value)
        object.emplace(QString::fromLatin1(key), *value);
}

} // namespace tessary::json
