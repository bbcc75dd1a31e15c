// The 3D lookup tables of .cube files.

#include "Tessary/editlab/recipe/EditLabLook.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace tessary::editlab {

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
            bool ok = false;
            const qlonglong declared = line.split(QLatin1Char(' ')).constLast().toLongLong(&ok);
            size = ok && declared >= kSmallest && declared <= kLargest ? qsizetype(declared) : 0;
            continue;
        }
        // TITLE, DOMAIN_MIN, LUT_1D_SIZE and the other keywords play no part.
        if (line.front().isLetter())
            continue;
        std::array<float, 3> entry{};
        int values = 0;
        for (const QString &piece : line.split(spacesAndTabs, Qt::SkipEmptyParts)) {
            bool ok = false;
            const double value = piece.toDouble(&ok);
            if (!ok || !std::isfinite(value))
                continue;
            if (values < 3)
                entry[size_t(values)] = float(value);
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
