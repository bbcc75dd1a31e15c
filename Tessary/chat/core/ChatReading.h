#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <vector>

// The lenient reading rules that every reader of the general chat's tool results shares. A key that is missing, or
// whose value has no usable form, reads as absent; nothing here throws, logs or reports. Numbers never reach an
// integer cast unchecked: a value that is not finite or lies outside the range reads as absent.
namespace tessary::GeneralChat {

// A member of an object, or nullptr.
[[nodiscard]] const JSONValue *member(const JSONValue::Object &object, QStringView key);
// An object member, or nullptr when it is missing or not an object.
[[nodiscard]] const JSONValue::Object *objectMember(const JSONValue::Object &object, QStringView key);

// The text form: a string unchanged, a number in its plain form (no digit grouping, "." as the decimal point,
// 12345 as "12345" in every locale), a bool as "true" or "false"; objects, arrays and null have none.
[[nodiscard]] std::optional<QString> text(const JSONValue *value);
[[nodiscard]] std::optional<QString> text(const JSONValue::Object &object, QStringView key);

// The text form of an id (a chat, message, turn, model or media id): as text(), except that a number counts only
// when it is a whole number that a double holds exactly (up to 2^53 either way). 1e300 or NaN names nothing.
[[nodiscard]] std::optional<QString> idText(const JSONValue *value);
[[nodiscard]] std::optional<QString> idText(const JSONValue::Object &object, QStringView key);

// The number form: a finite number unchanged, or a string that is wholly a decimal number in the C locale (no
// leading white space) and finite; anything else has none.
[[nodiscard]] std::optional<double> number(const JSONValue *value);
[[nodiscard]] std::optional<double> number(const JSONValue::Object &object, QStringView key);

// The number form cut to a whole number toward zero; none when there is no number form or the result lies beyond
// 2^53 either way.
[[nodiscard]] std::optional<qint64> wholeNumber(const JSONValue *value);
[[nodiscard]] std::optional<qint64> wholeNumber(const JSONValue::Object &object, QStringView key);

// True only for the JSON bool true: a string "true" or the number 1 read as false.
[[nodiscard]] bool flag(const JSONValue::Object &object, QStringView key);

// A chat date: the text form read as an internet date-time with fractional seconds, else without them; none when
// neither reads.
[[nodiscard]] std::optional<QDateTime> date(const JSONValue *value);
[[nodiscard]] std::optional<QDateTime> date(const JSONValue::Object &object, QStringView key);

// The text form when it is not empty.
[[nodiscard]] std::optional<QString> nonEmptyText(QStringView key, const JSONValue::Object &object);
// The text form when it holds a character other than white space or a line break; the text is not trimmed.
[[nodiscard]] std::optional<QString> nonBlankText(QStringView key, const JSONValue::Object &object);

// For an array, the text forms of its strings, numbers and bools in order (objects, arrays and nulls skipped); any
// other value gives an empty list.
[[nodiscard]] QStringList textList(const JSONValue *value);

// A text made into a media address, kept only when its scheme is https (in any letter case) and it names a host.
[[nodiscard]] std::optional<QUrl> mediaURL(const std::optional<QString> &text);

// The media addresses of an array: each string, number or bool by its text form and each object by the text form
// of its "url", kept only when https; other elements, and a value that is not an array, give nothing. Duplicates
// are kept, in the array's order.
[[nodiscard]] std::vector<QUrl> mediaURLs(const JSONValue *value);

} // namespace tessary::GeneralChat
