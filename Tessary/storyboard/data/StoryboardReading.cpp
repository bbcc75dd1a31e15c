/*
 * Reads single members out of parsed JSON and reports what cannot be used as none, nullptr or an
 * empty list. The readers are layered: an overload with an object and a key looks the member up
 * through member(), one with a pointer turns nullptr into an absent result, and the innermost
 * converts the value. Integers build on number() and truncatedInteger64(), except whole numbers in
 * text, which are parsed directly. Links of every form end in the same isFetchableMediaLink test.
 * No state is kept between calls.
 */
#include "Tessary/storyboard/data/StoryboardReading.h"

#include "Tessary/mcp/MediaLinkRule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

std::optional<QString> nonEmptyTrimmed(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The view points into the caller's text, so the result gets a string of its own.
    return trimmed.toString();
}

std::optional<QString> nonEmptyText(QStringView key, const JSONValue::Object &object)
{
    return nonEmptyText(storyboardjson::member(object, key));
}

// Nothing is trimmed here: a text of blanks passes, unlike in nonEmptyTrimmed.
std::optional<QString> nonEmptyText(const JSONValue *member)
{
    auto value = storyboardjson::text(member);
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QUrl> httpsURL(QStringView text)
{
    return httpsURL(text.toString());
}

std::optional<QUrl> httpsURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict parsing leaves a malformed link invalid where Qt's tolerant mode would repair it, so
    // a link with a raw blank in it is not quietly turned into another one.
    return httpsURL(QUrl(text, QUrl::StrictMode));
}

std::optional<QUrl> httpsURL(const QUrl &url)
{
    if (!isFetchableMediaLink(url))
        return std::nullopt;
    return url;
}

namespace storyboardjson {

namespace {

// An optional sign and ASCII digits, nothing else (no blanks, no fraction, no exponent).
bool isWholeNumberText(const QString &text)
{
    const qsizetype start = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    // Catches both the empty text (0 == 0) and a lone sign (1 == 1), for which all_of would report
    // true over an empty range.
    if (text.size() == start)
        return false;
    // Compared with the ASCII range because QChar::isDigit also accepts the digits of other
    // scripts.
    return std::all_of(text.begin() + start, text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString oneBasedNumberText(qint64 index)
{
    if (index == std::numeric_limits<qint64>::max())
        return QStringLiteral("9223372036854775808");
    return QString::number(index + 1);
}

const JSONValue *member(const JSONValue::Object &object, QStringView key)
{
    const auto found = object.find(key);
    // The pointer leads into the object itself, so it is valid only while that object lives and
    // keeps the entry.
    return found == object.end() ? nullptr : &found->second;
}

std::optional<QString> text(const JSONValue &value)
{
    return value.plainText();
}

std::optional<QString> text(const JSONValue::Object &object, QStringView key)
{
    return text(member(object, key));
}

std::optional<QString> text(const JSONValue *member)
{
    return member ? member->plainText() : std::nullopt;
}

std::optional<QString> firstText(const JSONValue::Object &object, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        // An empty text counts as found and hides the keys after it.
        if (auto value = text(object, key))
            return value;
    }
    return std::nullopt;
}

std::optional<QString> trimmedText(const JSONValue::Object &object, QStringView key)
{
    return trimmedText(member(object, key));
}

std::optional<QString> trimmedText(const JSONValue *member)
{
    auto value = text(member);
    if (!value)
        return std::nullopt;
    // Most texts have nothing to trim: they keep their storage instead of being copied.
    if (!value->isEmpty() && !value->front().isSpace() && !value->back().isSpace())
        return value;
    return nonEmptyTrimmed(*value);
}

std::optional<double> number(const JSONValue &value)
{
    const auto n = value.doubleValue();
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    return n;
}

std::optional<double> number(const JSONValue::Object &object, QStringView key)
{
    return number(member(object, key));
}

std::optional<double> number(const JSONValue *member)
{
    return member ? number(*member) : std::nullopt;
}

// For example 7.9 gives 7 and -7.9 gives -7, while 9.3e18 gives none because it lies above 2^63,
// about 9.22e18.
std::optional<qint64> truncatedInteger64(double value)
{
    // -2^63 is a double exactly and the smallest qint64; 2^63 is the first double past the largest, so the range
    // test is half-open and every double that passes converts without overflow. NaN fails both comparisons, hence
    // the explicit test.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || whole < -kTwoTo63 || whole >= kTwoTo63)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> integer(const JSONValue &value)
{
    // A whole number in text keeps every digit; the double reading below would round it beyond 2^53.
    if (const auto text = value.asString(); text && isWholeNumberText(*text)) {
        bool ok = false;
        const qint64 exact = text->toLongLong(&ok);
        // Digits too large for a qint64 end here as none and never reach the rounding double path.
        // Texts such as "12.9" or "1e3" fail the whole-number test and go through number() below,
        // giving 12 and 1000.
        return ok ? std::optional<qint64>(exact) : std::nullopt;
    }
    const auto n = number(value);
    return n ? truncatedInteger64(*n) : std::nullopt;
}

std::optional<qint64> integer(const JSONValue::Object &object, QStringView key)
{
    return integer(member(object, key));
}

std::optional<qint64> integer(const JSONValue *member)
{
    return member ? integer(*member) : std::nullopt;
}

std::optional<bool> flag(const JSONValue::Object &object, QStringView key)
{
    return flag(member(object, key));
}

std::optional<bool> flag(const JSONValue *member)
{
    return member ? member->asBool() : std::nullopt;
}

QStringList textList(const JSONValue::Object &object, QStringView key)
{
    return textList(member(object, key));
}

QStringList textList(const JSONValue *member)
{
    QStringList result;
    if (const JSONValue::Array *elements = member ? member->asArray() : nullptr) {
        for (const JSONValue &element : *elements) {
            if (auto value = text(element))
                result.append(*value);
        }
    }
    return result;
}

const JSONValue::Object *objectMember(const JSONValue::Object &object, QStringView key)
{
    const JSONValue *value = member(object, key);
    return value ? value->asObject() : nullptr;
}

const JSONValue::Array *arrayMember(const JSONValue::Object &object, QStringView key)
{
    const JSONValue *value = member(object, key);
    return value ? value->asArray() : nullptr;
}

std::optional<QUrl> mediaURL(const JSONValue::Object &object, QStringView key)
{
    return mediaURL(member(object, key));
}

std::optional<QUrl> mediaURL(const JSONValue *member)
{
    const auto value = text(member);
    // The text is not resolved against a base address, so a relative path such as "media/a.mp4"
    // names no host and gives none.
    return value ? httpsURL(*value) : std::nullopt;
}

} // namespace storyboardjson
} // namespace tessary
