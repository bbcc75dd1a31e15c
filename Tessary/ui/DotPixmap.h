#pragma once

#include <QColor>
#include <QPixmap>

namespace tessary {

// A filled round dot `diameter` px across in `colour`, drawn sharp for `pixelRatio` (the showing widget's
// devicePixelRatioF()): a status light, a banner's mark.
[[nodiscard]] QPixmap dotPixmap(int diameter, const QColor &colour, qreal pixelRatio);

} // namespace tessary
