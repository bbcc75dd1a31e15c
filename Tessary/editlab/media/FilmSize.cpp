/*
 * Checks a film size against the side limits and the encoded area, and builds the matching error
 * text.
 */
#include "Tessary/editlab/media/FilmSize.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"

namespace tessary {

bool isFilmSize(qint64 width, qint64 height)
{
    const auto fits = [](qint64 side) { return side >= kSmallestFilmSide && side <= kLargestFilmSide; };
    if (!fits(width) || !fits(height))
        return false;
    // An odd side counts as one more: 4095 × 2160 just fits, 4096 × 2161 counts as 4096 × 2162 and
    // does not.
    const auto even = [](qint64 side) { return side + (side & 1); };
    return even(width) * even(height) <= kLargestFilmArea;
}

EditLabError filmSizeError(qint64 width, qint64 height)
{
    return EditLabError::exportError(editlab::EditLabTexts::format(
        QStringLiteral("The film size %lld × %lld is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area."), {width, height}));
}

} // namespace tessary
