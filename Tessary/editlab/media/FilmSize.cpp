#include "Tessary/editlab/media/FilmSize.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"

namespace tessary {

bool isFilmSize(qint64 width, qint64 height)
{
    const auto fits = [](qint64 side) { return side >= kSmallestFilmSide && side <= kLargestFilmSide; };
    return fits(width) && fits(height);
}

EditLabError filmSizeError(qint64 width, qint64 height)
{
    return EditLabError::exportError(editlab::EditLabTexts::format(
        QStringLiteral("The film size %lld × %lld is outside 16…8192 pixels."), {width, height}));
}

} // namespace tessary
