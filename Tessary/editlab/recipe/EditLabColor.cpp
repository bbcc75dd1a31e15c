/*
 * Converts between the recipe's colour text and RGBAColor. Reading trims the text, checks its
 * length and packs the digits into one 32-bit number, red in the top byte and alpha in the lowest,
 * before splitting it into components. Malformed text gives no colour at all, never a partial one.
 */
#include "Tessary/editlab/recipe/EditLabColor.h"

#include <cmath>
#include <cstdint>

namespace tessary::editlab {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

int hexDigit(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// Hexadecimal digits only: no sign, no "0x", no blanks inside.
std::optional<std::uint32_t> hexValue(QStringView digits)
{
    // Eight digits fill the 32 bits exactly; more would push the first ones out, so the caller
    // checks the length beforehand.
    std::uint32_t value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | std::uint32_t(digit);
    }
    return value;
}

// A component as a byte: truncated toward zero, held to 0...255 (wide-gamut or broken values never overflow).
int componentByte(double component)
{
    const double scaled = component * 255;
    // The negated test also sends NaN to 0. Both bounds come before the cast, because converting
    // an out-of-range double to int is undefined. A component of 0.5 gives 127.
    if (!(scaled > 0))
        return 0;
    if (scaled >= 255)
        return 255;
    return int(scaled);
}

} // namespace

std::optional<RGBAColor> colorFromHex(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QStringView digits(*text);
    while (!digits.isEmpty() && isBlank(digits.front()))
        digits = digits.sliced(1);
    while (!digits.isEmpty() && isBlank(digits.back()))
        digits.chop(1);
    if (digits.startsWith(u'#'))
        digits = digits.sliced(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    auto value = hexValue(digits);
    if (!value)
        return std::nullopt;
    // Six digits move up a byte to make room for an opaque alpha: FF8000 becomes FF8000FF.
    if (digits.size() == 6)
        *value = *value << 8 | 0xFF;
    return RGBAColor{double(*value >> 24) / 255, double((*value >> 16) & 0xFF) / 255,
        double((*value >> 8) & 0xFF) / 255, double(*value & 0xFF) / 255};
}

QString hexString(const RGBAColor &color)
{
    return QStringLiteral("#%1%2%3")
        .arg(componentByte(color.red), 2, 16, QLatin1Char('0'))
        .arg(componentByte(color.green), 2, 16, QLatin1Char('0'))
        .arg(componentByte(color.blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace tessary::editlab
