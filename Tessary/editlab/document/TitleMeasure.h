#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <optional>

namespace tessary::editlab {

// The pixel size of title pictures as the compositor draws them, for the canvas to know where titles lie. The title
// renderer stands behind it; without one every title is measured with a fixed fallback size.
class TitleMeasure {
public:
    virtual ~TitleMeasure() = default;

    // The picture of `text` in the style of `overlay` at `fontSize` pixels, wrapped at `maxWidth` pixels; none when
    // nothing can be drawn.
    [[nodiscard]] virtual std::optional<QSize> overlayPictureSize(const QString &text,
                                                                  const EditRecipe::Overlay &overlay, double fontSize,
                                                                  double maxWidth) = 0;
    // The picture of the symbol `name` in `color` at `pointSize`; none when it cannot be drawn.
    [[nodiscard]] virtual std::optional<QSize> symbolPictureSize(const QString &name, const QColor &color,
                                                                 double pointSize) = 0;
};

} // namespace tessary::editlab
