#include "Tessary/directors/DirectorValues.h"

#include <cmath>

namespace tessary::directorvalues {

std::optional<QString> memberText(const JSONValue &object, const char *key)
{
    const JSONValue *member = object.find(key);
    return member ? member->plainText() : std::nullopt;
}

std::optional<double> decimalNumber(const JSONValue &value)
{
    if (const auto number = value.asNumber())
        return std::isfinite(*number) ? number : std::nullopt;
    const auto text = value.asString();
    if (!text || text->isEmpty())
        return std::nullopt;
    for (const QChar character : *text) {
        const char16_t unit = character.unicode();
        const bool allowed = (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-' || unit == u'.'
            || unit == u'e' || unit == u'E';
        if (!allowed)
            return std::nullopt;
    }
    const auto number = value.doubleValue();
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<qint64> wholeNumber(const JSONValue &value)
{
    const auto number = decimalNumber(value);
    if (!number)
        return std::nullopt;
    const double whole = std::trunc(*number);
    // 2^63 itself does not fit.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

} // namespace tessary::directorvalues
