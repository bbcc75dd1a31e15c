#pragma once

#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QPointF>
#include <QString>

#include <array>
#include <optional>

namespace tessary::editlab {

// A tone curve through five points (x ascending), each channel mapped alone: a monotone cubic between the points,
// straight lines beyond the ends.
struct ToneCurve {
    std::array<QPointF, 5> points{QPointF(0, 0), QPointF(0.25, 0.25), QPointF(0.5, 0.5), QPointF(0.75, 0.75),
                                  QPointF(1, 1)};

    [[nodiscard]] double operator()(double x) const;
    bool operator==(const ToneCurve &) const = default;
};

// The grading chain of one look, in its order, with the numbers each step uses; a step left out is absent. Every
// comparison with 0 or 1 is exact; a value that is not a number differs from both but is not above 0.
struct LookSteps {
    struct WhiteBalance {
        // Temperature in kelvin and tint of the source's neutral and the target's.
        QPointF neutral{6500, 0};
        QPointF target{6500, 0};
        bool operator==(const WhiteBalance &) const = default;
    };
    struct ColourControls {
        double contrast = 1;
        double saturation = 1;
        bool operator==(const ColourControls &) const = default;
    };
    struct HighlightShadow {
        // 1 keeps the highlights, less darkens them; 0 keeps the shadows, more lifts them.
        double highlightAmount = 1;
        double shadowAmount = 0;
        // Lifted upper tones: a curve through (0.75, 0.75 + 0.15 × highlights), for positive highlights only.
        std::optional<ToneCurve> curve;
        bool operator==(const HighlightShadow &) const = default;
    };
    struct Vignette {
        double intensity = 0;
        double radius = 0;
        bool operator==(const Vignette &) const = default;
    };
    struct Lut {
        // The written path, resolved by the caller against the project folder.
        QString path;
        // How much of the LUT's picture shows over the one before it, 0…1; from 0.999 on the LUT's alone.
        double amount = 1;
        bool operator==(const Lut &) const = default;
    };

    // Colour steps, baked together into one lookup table.
    std::optional<std::array<double, 3>> gain;
    std::optional<double> exposure;
    std::optional<WhiteBalance> whiteBalance;
    std::optional<ColourControls> controls;
    std::optional<double> brightness;
    std::optional<HighlightShadow> highlightShadow;
    // Radians.
    std::optional<double> hue;
    std::optional<LookStyle> style;
    // Sepia's strength (the sepia style only).
    double sepiaIntensity = 0;
    std::optional<ToneCurve> fade;
    // Steps that look at neighbouring pixels.
    std::optional<double> sharpness;
    std::optional<Vignette> vignette;
    std::optional<double> grain;
    // The .cube file, last.
    std::optional<Lut> lut;

    [[nodiscard]] bool hasColourSteps() const;
    [[nodiscard]] bool hasSpatialSteps() const;
    bool operator==(const LookSteps &) const = default;
};

// The steps of a look (a neutral look has none).
[[nodiscard]] LookSteps lookSteps(const EditRecipe::Look &look);

// The LUT's share of the picture: absent counts 1, not a number counts 1, clamped to 0…1.
[[nodiscard]] double lutAmount(std::optional<double> amount);

// The colour steps (gain to fade) on one straight sRGB colour, in place. Values are not clamped on the way, so
// a later step sees what an earlier one pushed beyond 0…1.
void gradeColour(const LookSteps &steps, float colour[3]);

// The white-balance gains on linear light that move the neutral's white to the target's, at unchanged luminance.
[[nodiscard]] std::array<double, 3> whiteBalanceGains(const LookSteps::WhiteBalance &balance);

} // namespace tessary::editlab
