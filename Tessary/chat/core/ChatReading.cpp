/*
 * Tolerant readers for single JSON fields, shared by the parsers of chat data. The overloads that
 * take an object and a key look the value up through member and pass the pointer on, null or not,
 * to the overload for a value, which handles null as missing. A value of the wrong kind gives
 * none, null, false or an empty list, so callers decide themselves whether a gap matters. Media
 * addresses all pass through mediaURL, which lets only https ones by.
 */
#include "Tessary/chat/core/ChatReading.h"

#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <cmath>

namespace tessary::GeneralChat {

const JSONValue *member(const JSONValue::Object &object, QStringView key)
{
    // The pointer leads into the object's own storage, so it is good only while that object lives
    // and keeps the entry. A key whose value is JSON null is still found; only an absent key gives
    // a null pointer.
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

const JSONValue::Object *objectMember(const JSONValue::Object &object, QStringView key)
{
    const JSONValue *value = member(object, key);
    return value ? value->asObject() : nullptr;
}

std::optional<QString> text(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    // A number that is not finite cannot come from a parsed document; one built in memory has no text form.
    if (const auto number = value->asNumber(); number && !std::isfinite(*number))
        return std::nullopt;
    return value->plainText();
}

std::optional<QString> text(const JSONValue::Object &object, QStringView key)
{
    return text(member(object, key));
}

std::optional<QString> idText(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    if (const auto number = value->asNumber()) {
        // Stricter than text: 7 gives "7", while 7.5 gives none instead of an id that was rounded.
        const auto whole = checkedInteger(*number);
        return whole ? std::optional<QString>(QString::number(*whole)) : std::nullopt;
    }
    // true or false names nothing: an id is a text or a whole number.
    if (value->isBool())
        return std::nullopt;
    return value->plainText();
}

std::optional<QString> idText(const JSONValue::Object &object, QStringView key)
{
    return idText(member(object, key));
}

std::optional<double> number(const JSONValue *value)
{
    // The kind is checked before converting, so a bool is not taken for an amount, while a number
    // written as text is accepted.
    if (!value || !(value->isNumber() || value->isString()))
        return std::nullopt;
    const auto read = value->doubleValue();
    // Callers compare, clamp and divide the result without further checks, so infinity and NaN are
    // stopped here.
    if (!read || !std::isfinite(*read))
        return std::nullopt;
    return read;
}

std::optional<double> number(const JSONValue::Object &object, QStringView key)
{
    return number(member(object, key));
}

std::optional<qint64> wholeNumber(const JSONValue *value)
{
    const auto read = number(value);
    return read ? truncatedInteger(*read) : std::nullopt;
}

std::optional<qint64> wholeNumber(const JSONValue::Object &object, QStringView key)
{
    return wholeNumber(member(object, key));
}

bool flag(const JSONValue::Object &object, QStringView key)
{
    const JSONValue *value = member(object, key);
    // Only the JSON bool true counts; the text "true" or the number 1 reads as false, just like a
    // missing key.
    return value && value->asBool().value_or(false);
}

std::optional<QDateTime> date(const JSONValue *value)
{
    const auto written = text(value);
    if (!written)
        return std::nullopt;
    // The same text is tried with both settings of internetDateTime, and the first that reads it
    // wins.
    if (auto read = internetDateTime(*written, true))
        return read;
    return internetDateTime(*written, false);
}

std::optional<QDateTime> date(const JSONValue::Object &object, QStringView key)
{
    return date(member(object, key));
}

std::optional<QString> nonEmptyText(QStringView key, const JSONValue::Object &object)
{
    auto read = text(object, key);
    if (!read || read->isEmpty())
        return std::nullopt;
    return read;
}

std::optional<QString> nonBlankText(QStringView key, const JSONValue::Object &object)
{
    auto read = text(object, key);
    // Trimming serves the test only; a text that passes is returned with its outer spaces.
    if (!read || read->trimmed().isEmpty())
        return std::nullopt;
    return read;
}

QStringList textList(const JSONValue *value)
{
    QStringList texts;
    const JSONValue::Array *elements = value ? value->asArray() : nullptr;
    if (!elements)
        return texts;
    for (const JSONValue &element : *elements) {
        // Objects, arrays and nulls are skipped, so the list can be shorter than the array and
        // positions need not match.
        if (element.isString() || element.isNumber() || element.isBool()) {
            if (auto read = text(&element))
                texts << *read;
        }
    }
    return texts;
}

std::optional<QUrl> mediaURL(const std::optional<QString> &text)
{
    return text ? httpsURL(*text) : std::nullopt;
}

std::vector<QUrl> mediaURLs(const JSONValue *value)
{
    std::vector<QUrl> urls;
    const JSONValue::Array *elements = value ? value->asArray() : nullptr;
    if (!elements)
        return urls;
    // An element may be an object with a "url" or the bare address itself. Unusable elements are
    // skipped, and repeated addresses stay in the list.
    for (const JSONValue &element : *elements) {
        std::optional<QString> written;
        if (const JSONValue::Object *object = element.asObject())
            written = text(*object, u"url");
        else if (element.isString() || element.isNumber() || element.isBool())
            written = text(&element);
        if (auto url = mediaURL(written))
            urls.push_back(std::move(*url));
    }
    return urls;
}

} // namespace tessary::GeneralChat
