#include "Tessary/ui/AspectRatio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace tessary {

namespace {

bool isSpaceOrTab(QChar character)
{
    return character == u' ' || character == u'\t';
}

// The whole piece as a number in the POSIX form (locale-independent), or none.
std::optional<double> readNumber(QStringView piece)
{
    while (!piece.isEmpty() && isSpaceOrTab(piece.front()))
        piece = piece.mid(1);
    while (!piece.isEmpty() && isSpaceOrTab(piece.back()))
        piece.chop(1);
    if (piece.startsWith(u'+'))
        piece = piece.mid(1);
    if (piece.isEmpty())
        return std::nullopt;
    for (const QChar character : piece) {
        if (character.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray bytes = piece.toLatin1();
    double number = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), number);
    if (error != std::errc() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return number;
}

} // namespace

std::optional<AspectRatio> parseAspectRatio(const QString &text)
{
    std::vector<double> numbers;
    for (const QStringView piece : QStringView(text).split(u':', Qt::SkipEmptyParts)) {
        if (const std::optional<double> number = readNumber(piece))
            numbers.push_back(*number);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    // An infinite side is no shape at all.
    for (const double number : numbers) {
        if (!(number > 0) || !std::isfinite(number))
            return std::nullopt;
    }
    return AspectRatio{numbers[0], numbers[1]};
}

std::optional<QString> closestAspectRatio(const QStringList &ratios, double target)
{
    if (!(target > 0))
        return std::nullopt;
    std::optional<QString> best;
    double bestDistance = 0;
    for (const QString &text : ratios) {
        const std::optional<AspectRatio> ratio = parseAspectRatio(text);
        if (!ratio)
            continue;
        const double distance = std::abs(std::log(ratio->value() / target));
        if (!best || distance < bestDistance) {
            best = text;
            bestDistance = distance;
        }
    }
    return best;
}

AspectRatioShape aspectRatioShape(const QString &ratio, QSizeF box)
{
    constexpr double minimumSide = 4;
    AspectRatioShape shape;
    const std::optional<AspectRatio> parsed = parseAspectRatio(ratio);
    if (!parsed) {
        const double side = 0.9 * box.height();
        shape.size = QSizeF(side, side);
        shape.dashed = true;
    } else {
        const double value = parsed->value();
        if (box.height() > 0 && value >= box.width() / box.height())
            shape.size = QSizeF(box.width(), std::max(box.width() / value, minimumSide));
        else
            shape.size = QSizeF(std::max(box.height() * value, minimumSide), box.height());
    }
    const double shorter = std::min(shape.size.width(), shape.size.height());
    shape.cornerRadius = std::min(0.18 * shorter, 2.5);
    return shape;
}

} // namespace tessary
