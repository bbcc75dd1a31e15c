#pragma once

#include <QString>

#include <optional>

namespace tessary::editlab {

// An sRGB colour with straight alpha, each component 0...1. The engines turn it into their own pixel types.
struct RGBAColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const RGBAColor &) const = default;
};

// Colour text of the recipe: spaces and tabs around it ignored, one leading "#" dropped, then six hexadecimal digits
// (red, green, blue; opaque) or eight (alpha last). Anything else is no colour.
[[nodiscard]] std::optional<RGBAColor> colorFromHex(const std::optional<QString> &text);
// "#RRGGBB" in upper-case digits, each component times 255 truncated toward zero; alpha is not written.
[[nodiscard]] QString hexString(const RGBAColor &color);

} // namespace tessary::editlab
