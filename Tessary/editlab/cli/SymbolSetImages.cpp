/*
 * Answers the title renderer's sticker requests with the interface's symbol pictures and emoji
 * font name.
 */
#include "Tessary/editlab/cli/SymbolSetImages.h"

#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"

#include <cmath>

namespace tessary::editlab {

std::optional<QImage> SymbolSetImages::draw(const QString &name, const RGBAColor &color, double pointSize)
{
    // Negated comparisons also refuse NaN; 0.5 is the smallest size lround still takes to 1 pixel.
    if (!(pointSize >= 0.5) || !(pointSize <= TitleRenderer::kLargestSide))
        return std::nullopt;
    const QColor tint = QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
    return symbolPicture(name, tint, int(std::lround(pointSize)));
}

QString SymbolSetImages::emojiFamily() const
{
    return QString::fromLatin1(kEmojiFontFamily);
}

} // namespace tessary::editlab
