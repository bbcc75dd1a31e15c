#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

// The reading conventions shared by every reader of the storyboard server's replies. A key that is present with a
// value of the wrong kind counts as absent; nothing here throws or logs.
namespace tessary {

// Text with white space and newlines removed from both ends, or none when nothing is left.
[[nodiscard]] std::optional<QString> nonEmptyTrimmed(QStringView text);

// The plain text of a member (a string unchanged, a number in its plain form, a bool as "true"/"false"), or none
// when the key is absent, its value has no text or the text is empty.
[[nodiscard]] std::optional<QString> nonEmptyText(QStringView key, const JSONValue::Object &object);
[[nodiscard]] std::optional<QString> nonEmptyText(const JSONValue *member);

// A link from a server or a stored file, let through only when it names a host and its scheme is https (any letter
// case), or plain http to a loopback host (a service on this computer, as the endpoint rule allows): media links must
// never reach local files or inline data, nor travel in clear text over a network.
[[nodiscard]] std::optional<QUrl> httpsURL(QStringView text);
[[nodiscard]] std::optional<QUrl> httpsURL(const QUrl &url);
[[nodiscard]] std::optional<QUrl> httpsURL(const QString &text);

namespace storyboardjson {

// A list place counted from 0 written as the place counted from 1 ("Reference 3" for index 2), also for the
// largest index, where adding one would overflow.
[[nodiscard]] QString oneBasedNumberText(qint64 index);

// The text of a value. Numbers take their plain, locale-independent form: these texts become ids, keys and words
// that go back to the server, and a grouped "12,345" would name another project.
[[nodiscard]] std::optional<QString> text(const JSONValue &value);
// The text of a member, or none. Each reader of a member also takes the member itself (nullptr when absent).
[[nodiscard]] std::optional<QString> text(const JSONValue::Object &object, QStringView key);
[[nodiscard]] std::optional<QString> text(const JSONValue *member);
// The first of the keys whose value has text.
[[nodiscard]] std::optional<QString> firstText(const JSONValue::Object &object, std::initializer_list<QStringView> keys);
// The trimmed text of a member (white space and newlines removed), none when empty after trimming.
[[nodiscard]] std::optional<QString> trimmedText(const JSONValue::Object &object, QStringView key);
[[nodiscard]] std::optional<QString> trimmedText(const JSONValue *member);

// The number of a value: a JSON number, or a string that is wholly a decimal number in the C locale, when it is
// finite. NaN and the infinities (a text such as "nan" or "1e999" spells them) count as absent, so that no credit,
// duration or rate built from a reply is ever NaN or infinite.
[[nodiscard]] std::optional<double> number(const JSONValue &value);
[[nodiscard]] std::optional<double> number(const JSONValue::Object &object, QStringView key);
[[nodiscard]] std::optional<double> number(const JSONValue *member);

// A double with its fraction dropped toward zero, when it is finite and the result lies in the signed 64-bit range.
[[nodiscard]] std::optional<qint64> truncatedInteger64(double value);

// An integer: the number with its fraction dropped toward zero, anywhere in the signed 64-bit range; a number that
// is not finite or lies outside that range counts as absent. A JSON number arrives as a double, which above 2^53
// holds only some integers, so a large JSON number reads as the double the parser kept; a string that is wholly a
// whole number ("9007199254740993", optional sign) is read exactly.
[[nodiscard]] std::optional<qint64> integer(const JSONValue &value);
[[nodiscard]] std::optional<qint64> integer(const JSONValue::Object &object, QStringView key);
[[nodiscard]] std::optional<qint64> integer(const JSONValue *member);

// A JSON bool member; any other value is none (the text "true" is not a bool).
[[nodiscard]] std::optional<bool> flag(const JSONValue::Object &object, QStringView key);
[[nodiscard]] std::optional<bool> flag(const JSONValue *member);

// The texts of the elements of an array member, in order; elements without text are left out, empty texts kept.
// Any other value gives an empty list.
[[nodiscard]] QStringList textList(const JSONValue::Object &object, QStringView key);
[[nodiscard]] QStringList textList(const JSONValue *member);

// An object member, or nullptr.
[[nodiscard]] const JSONValue::Object *objectMember(const JSONValue::Object &object, QStringView key);
// An array member, or nullptr.
[[nodiscard]] const JSONValue::Array *arrayMember(const JSONValue::Object &object, QStringView key);

// A media link member: its text made into a URL as httpsURL lets it through, or none.
[[nodiscard]] std::optional<QUrl> mediaURL(const JSONValue::Object &object, QStringView key);
[[nodiscard]] std::optional<QUrl> mediaURL(const JSONValue *member);

// A member of an object, or nullptr (std::map has no heterogeneous look-up with QStringView).
[[nodiscard]] const JSONValue *member(const JSONValue::Object &object, QStringView key);

} // namespace storyboardjson
} // namespace tessary
