// The 3D lookup tables of .cube files.

#include "Tessary/editlab/recipe/EditLabLook.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace tessary::editlab {

namespace {

// A decimal integer with an optional sign and nothing else; none when it is not one or does not fit.
std::optional<qlonglong> strictInteger(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

// Whether the line's first character (a whole code point, also beyond the basic plane) is a letter.
bool startsWithLetter(const QString &line)
{
    const QChar first = line.front();
    if (first.isHighSurrogate() && line.size() > 1 && line.at(1).isLowSurrogate())
        return QChar::isLetter(QChar::surrogateToUcs4(first, line.at(1)));
    return first.isLetter();
}

} // namespace

std::optional<EditLabLook::Cube> EditLabLook::parseCube(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    static const QRegularExpression spacesAndTabs(QStringLiteral("[ \\t]+"));
    constexpr qsizetype kSmallest = 2;
    constexpr qsizetype kLargest = 64;

    qsizetype size = 0;
    QList<std::array<float, 3>> data;
    for (const QString &raw : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.toUpper().startsWith(QStringLiteral("LUT_3D_SIZE"))) {
            // Split at single spaces only: "LUT_3D_SIZE<tab>17" has no number of its own and declares nothing.
            const std::optional<qlonglong> declared = strictInteger(line.split(QLatin1Char(' ')).constLast());
            size = declared && *declared >= kSmallest && *declared <= kLargest ? qsizetype(*declared) : 0;
            continue;
        }
        // TITLE, DOMAIN_MIN, LUT_1D_SIZE and the other keywords play no part.
        if (startsWithLetter(line))
            continue;
        std::array<float, 3> entry{};
        int values = 0;
        for (const QString &piece : line.split(spacesAndTabs, Qt::SkipEmptyParts)) {
            bool ok = false;
            // Read as the table's 32-bit floats: "nan", "inf" and values beyond a float's range are no numbers.
            const float value = float(piece.toDouble(&ok));
            if (!ok || !std::isfinite(value))
                continue;
            if (values < 3)
                entry[size_t(values)] = value;
            ++values;
        }
        if (values == 3) {
            // A table longer than the largest size cannot be valid; stop collecting early.
            if (data.size() > kLargest * kLargest * kLargest)
                return std::nullopt;
            data.append(entry);
        }
    }
    if (size < kSmallest || data.size() != size * size * size)
        return std::nullopt;
    return Cube{size, std::move(data)};
}

} // namespace tessary::editlab
