#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// A ratio read from a text of the form W:H: both sides positive.
struct AspectRatio {
    double width = 0;
    double height = 0;
    [[nodiscard]] double value() const { return width / height; }
    bool operator==(const AspectRatio &) const = default;
};

// Reads "W:H": the text is split at every colon (empty pieces dropped), each piece trimmed of spaces and tabs and
// read as a decimal number in the POSIX form (an exponent allowed); pieces that are not numbers are dropped. A ratio
// exists when exactly two numbers remain and both are finite and greater than 0.
[[nodiscard]] std::optional<AspectRatio> parseAspectRatio(const QString &text);

// The text among `ratios` whose value is nearest `target` (width ÷ height) on a logarithmic scale; the earlier text
// on a tie. None when the target is not above 0 or no text reads as a ratio.
[[nodiscard]] std::optional<QString> closestAspectRatio(const QStringList &ratios, double target);

// The outline that shows a ratio's shape in a box.
struct AspectRatioShape {
    QSizeF size;
    double cornerRadius = 0;
    // An unreadable ratio shows as a dashed square.
    bool dashed = false;
};

// The shape of `ratio` fitted into `box`: as wide or as high as the box, the other side at least 4; corner radius
// 18 % of the shorter side, at most 2.5. An unreadable ratio gives a square of 0.9 × the box's height.
[[nodiscard]] AspectRatioShape aspectRatioShape(const QString &ratio, QSizeF box);

} // namespace tessary
