// The grading chain's steps and numbers, and its colour steps on one pixel (what the baked lookup tables hold).

#include "Tessary/editlab/looks/LookChain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::editlab {

namespace {

// The weights add up to 1, so a grey's luma is the grey itself. The saturation step relies on this
// to leave greys untouched.
constexpr double kLumaRed = 0.2126;
constexpr double kLumaGreen = 0.7152;
constexpr double kLumaBlue = 0.0722;

// The white-balance neutral every look starts from.
constexpr double kNeutralTemperature = 6500;
// Kelvin per unit of warmth, tint units per unit of tint.
constexpr double kWarmthKelvin = 2500;
// A tint of 0.1 is 6 units, which moves the white 0.006 in uv.
constexpr double kTintUnits = 60;
// How far off the black-body line one tint unit moves a white (CIE 1960 uv distance).
constexpr double kTintStep = 0.001;

// Weighs the values as they come, without linearising them; the colour steps below pass
// gamma-encoded ones.
double luma(const double c[3])
{
    return kLumaRed * c[0] + kLumaGreen * c[1] + kLumaBlue * c[2];
}

// Rises from 0 at `from` to 1 at `to` with flat ends, and stays there outside. The two bounds must
// differ, as their distance is the divisor.
double smoothstep(double from, double to, double x)
{
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// sRGB transfer both ways, odd-symmetric so values below 0 keep their sign.
double linearFromSRGB(double v)
{
    // The power works on the magnitude, because `pow` of a negative base with a fractional
    // exponent is NaN; the sign is put back at the end.
    const double a = std::abs(v);
    const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, v);
}

// Values above 1 follow the same power curve instead of being clipped, so a bright pixel keeps its
// excess through the white balance.
double sRGBFromLinear(double v)
{
    const double a = std::abs(v);
    const double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(e, v);
}

// The chromaticity (CIE 1931 xy) of a black body at `kelvin` (1667…25000 K), by the usual cubic fits.
QPointF planckian(double kelvin)
{
    // Keeps the fits within their range: a warmth of 2 would ask for 1500 K and gets 1667 K.
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x;
    const double x3 = x2 * x;
    double y = 0;
    // y is fitted on the x found above, so its branches must follow the same temperature; the
    // split at 4000 matches that of x, the one at 2222 belongs to y alone.
    if (t <= 2222)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    return {x, y};
}

// Goes to CIE 1960 uv, where the tint's step off the black-body line is measured; `xyFromUV` is
// the inverse.
QPointF uvFromXY(QPointF xy)
{
    const double d = -2 * xy.x() + 12 * xy.y() + 3;
    return {4 * xy.x() / d, 6 * xy.y() / d};
}

QPointF xyFromUV(QPointF uv)
{
    const double d = 2 * uv.x() - 8 * uv.y() + 4;
    return {3 * uv.x() / d, 2 * uv.y() / d};
}

// The white of a temperature and tint as linear sRGB at luminance 1: the black body's chromaticity moved
// `tint` units off its line, positive towards magenta, negative towards green.
std::array<double, 3> whiteOf(QPointF temperatureTint)
{
    const double kelvin = temperatureTint.x();
    QPointF uv = uvFromXY(planckian(kelvin));
    // A second point 10 K lower gives the line's local direction; turning that by 90 degrees gives
    // the direction of the tint.
    const QPointF warmer = uvFromXY(planckian(kelvin - 10));
    QPointF across(-(uv.y() - warmer.y()), uv.x() - warmer.x());
    // Both temperatures can clamp to the same end of the range. The points then coincide, and the
    // test keeps the zero length from being a divisor.
    const double length = std::hypot(across.x(), across.y());
    if (length > 0)
        across /= length;
    // Magenta lies below the line (smaller v).
    if (across.y() > 0)
        across = -across;
    uv += across * (temperatureTint.y() * kTintStep);
    const QPointF xy = xyFromUV(uv);
    // X and Z for Y = 1, which is why the matrix's Y column below appears as plain constants.
    const double big = xy.x() / xy.y();
    const double z = (1 - xy.x() - xy.y()) / xy.y();
    return {3.2404542 * big - 1.5371385 - 0.4985314 * z, -0.9692660 * big + 1.8760108 + 0.0415560 * z,
            0.0556434 * big - 0.2040259 + 1.0572252 * z};
}

// Saturation first, as the distance from the luma, then contrast around 0.5. With contrast 1.1 a
// grey of 0.7 becomes 0.2 × 1.1 + 0.5 = 0.72, whatever the saturation.
void colourControls(double c[3], double contrast, double saturation)
{
    // Taken before the loop, which overwrites the channels it is computed from.
    const double l = luma(c);
    for (int k = 0; k < 3; ++k)
        c[k] = ((l + saturation * (c[k] - l)) - 0.5) * contrast + 0.5;
}

void highlightShadow(double c[3], const LookSteps::HighlightShadow &step)
{
    const double l = luma(c);
    // Per-pixel tone curves on the luminance: the upper half pulled towards the middle, the lower half lifted.
    const double darkened = (1 - step.highlightAmount) * smoothstep(0.5, 1, l) * (l - 0.5);
    // With a shadow amount of 0.1 and a luma of 0.25, the lift is 0.1 × 0.5 × 0.25 = 0.0125.
    const double lifted = step.shadowAmount * (1 - smoothstep(0, 0.5, l)) * (0.5 - l);
    const double shift = lifted - darkened;
    for (int k = 0; k < 3; ++k)
        c[k] += shift;
    // `lookSteps` sets the curve for positive highlights, where the highlight amount is 1 and the
    // darkening above therefore 0.
    if (step.curve) {
        for (int k = 0; k < 3; ++k)
            c[k] = (*step.curve)(c[k]);
    }
}

// `angle` is in radians. The weights of i and of q each add up to 0, so a grey has no chroma to
// turn and comes out practically unchanged.
void rotateHue(double c[3], double angle)
{
    // In YIQ: the luma stays, the chroma plane turns.
    const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    const double i = 0.595716 * c[0] - 0.274453 * c[1] - 0.321263 * c[2];
    const double q = 0.211456 * c[0] - 0.522591 * c[1] + 0.311135 * c[2];
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // Both results need the old i and q, hence the separate names.
    const double i2 = i * cosine - q * sine;
    const double q2 = i * sine + q * cosine;
    c[0] = y + 0.9563 * i2 + 0.6210 * q2;
    c[1] = y - 0.2721 * i2 - 0.6474 * q2;
    c[2] = y - 1.1070 * i2 + 1.7046 * q2;
}

// `grey` arrives by value, so callers can compute it from the same `c` that is overwritten here.
void toGrey(double c[3], double grey)
{
    c[0] = c[1] = c[2] = grey;
}

// Changes the colour in place without clipping, so results may leave 0…1. `sepiaIntensity` matters
// to the sepia case alone.
void applyStyle(double c[3], LookStyle style, double sepiaIntensity)
{
    switch (style) {
    case LookStyle::chrome:
        colourControls(c, 1.1, 1.25);
        break;
    case LookStyle::fade:
        colourControls(c, 1, 0.75);
        // Squeezes the range: 0 becomes 0.08 and 1 becomes 0.94.
        for (int k = 0; k < 3; ++k)
            c[k] = 0.08 + 0.86 * c[k];
        break;
    case LookStyle::instant:
        colourControls(c, 0.96, 0.9);
        // Offsets follow the contrast step, so it does not scale them. A white of 1 is 0.98 by now
        // and ends at about 1.059 red and 0.902 blue, a warm cast.
        c[0] = 1.06 * c[0] + 0.02;
        c[1] = c[1] + 0.01;
        c[2] = 0.88 * c[2] + 0.04;
        break;
    case LookStyle::mono:
        toGrey(c, luma(c));
        break;
    case LookStyle::noir:
        toGrey(c, (luma(c) - 0.5) * 1.35 + 0.5);
        break;
    case LookStyle::process:
        c[0] = 0.92 * c[0];
        c[1] = 1.02 * c[1];
        c[2] = 1.1 * c[2] + 0.02;
        // Here contrast comes last and so also widens the channel differences made above.
        colourControls(c, 1.06, 1);
        break;
    case LookStyle::tonal: {
        const double l = luma(c);
        // A gentle S-curve that leaves 0, 0.5 and 1 in place; a luma of 0.25 drops to about 0.227.
        toGrey(c, l + 0.5 * l * (1 - l) * (l - 0.5));
        break;
    }
    case LookStyle::transfer:
        colourControls(c, 0.95, 1);
        c[0] = 1.08 * c[0] + 0.03;
        c[1] = c[1] + 0.01;
        c[2] = 0.82 * c[2] + 0.05;
        break;
    case LookStyle::sepia: {
        // Computed in full before the mix, since each toned channel needs all three original ones.
        const double toned[3] = {0.393 * c[0] + 0.769 * c[1] + 0.189 * c[2],
                                 0.349 * c[0] + 0.686 * c[1] + 0.168 * c[2],
                                 0.272 * c[0] + 0.534 * c[1] + 0.131 * c[2]};
        for (int k = 0; k < 3; ++k)
            c[k] += (toned[k] - c[k]) * sepiaIntensity;
        break;
    }
    }
}

} // namespace

// Evaluates a cubic through the five points that does not overshoot between them, and goes on in a
// straight line outside. The points must be in ascending x.
double ToneCurve::operator()(double x) const
{
    constexpr int n = 5;
    double slope[n - 1];
    for (int i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x() - points[i].x();
        slope[i] = dx > 0 ? (points[i + 1].y() - points[i].y()) / dx : 0;
    }
    // Tangents of a monotone cubic (Fritsch and Carlson).
    double tangent[n];
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    // Where the slope changes sign or is flat the tangent is 0, which keeps a peak at its point.
    for (int i = 1; i + 1 < n; ++i)
        tangent[i] = slope[i - 1] * slope[i] <= 0 ? 0 : (slope[i - 1] + slope[i]) / 2;
    for (int i = 0; i + 1 < n; ++i) {
        if (slope[i] == 0) {
            tangent[i] = tangent[i + 1] = 0;
            continue;
        }
        const double a = tangent[i] / slope[i];
        const double b = tangent[i + 1] / slope[i];
        const double h = a * a + b * b;
        // Limits the pair of tangents to three times the slope, taken together: a = 4 and b = 0
        // give h = 16 and t = 0.75, so a falls to 3.
        if (h > 9) {
            const double t = 3 / std::sqrt(h);
            tangent[i] = t * a * slope[i];
            tangent[i + 1] = t * b * slope[i];
        }
    }
    // Values below 0 or above 1 occur in the chain, and the end tangent carries them on without
    // flattening them to one tone.
    if (x <= points[0].x())
        return points[0].y() + (x - points[0].x()) * tangent[0];
    if (x >= points[n - 1].x())
        return points[n - 1].y() + (x - points[n - 1].x()) * tangent[n - 1];
    int i = 0;
    // Stops at the last segment at the latest. With the outside cases gone, x lies past
    // `points[i]` and not past the next, so the width below is above 0.
    while (i + 2 < n && x > points[i + 1].x())
        ++i;
    const double h = points[i + 1].x() - points[i].x();
    const double t = (x - points[i].x()) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    // The tangents are per unit of x, hence the factor h; at t = 0 the sum is the left point's y,
    // at t = 1 the right one's.
    return (2 * t3 - 3 * t2 + 1) * points[i].y() + (t3 - 2 * t2 + t) * h * tangent[i]
         + (-2 * t3 + 3 * t2) * points[i + 1].y() + (t3 - t2) * h * tangent[i + 1];
}

// Names the same steps that `gradeColour` applies; a step added there belongs here too. The `lut`
// counts in neither of these two tests.
bool LookSteps::hasColourSteps() const
{
    return gain || exposure || whiteBalance || controls || brightness || highlightShadow || hue || style || fade;
}

// These steps are not part of `gradeColour`, which sees one colour without its place or
// neighbours.
bool LookSteps::hasSpatialSteps() const
{
    return sharpness || vignette || grain;
}

double lutAmount(std::optional<double> amount)
{
    const double value = amount.value_or(1);
    // Tested before the clamp, which would pass NaN through because its comparisons are all false.
    if (std::isnan(value))
        return 1;
    return std::clamp(value, 0.0, 1.0);
}

// Turns a look's controls into steps, leaving a step absent where its control is absent or at
// rest, so that the tests above and `gradeColour` can skip it.
LookSteps lookSteps(const EditRecipe::Look &look)
{
    LookSteps steps;
    if (look.isNeutral())
        return steps;
    // A gain list without exactly three entries is ignored, as is one of three ones.
    if (look.gain && look.gain->size() == 3
        && !(look.gain->at(0) == 1 && look.gain->at(1) == 1 && look.gain->at(2) == 1))
        steps.gain = std::array<double, 3>{look.gain->at(0), look.gain->at(1), look.gain->at(2)};
    if (look.exposure && *look.exposure != 0)
        steps.exposure = *look.exposure;
    const double warmth = look.warmth.value_or(0);
    const double tint = look.tint.value_or(0);
    // One of the two is enough for the step. Warmth lowers the target: 0.2 gives 6500 - 500 = 6000
    // K, a redder white.
    if (warmth != 0 || tint != 0) {
        steps.whiteBalance = LookSteps::WhiteBalance{
            QPointF(kNeutralTemperature, 0), QPointF(kNeutralTemperature - kWarmthKelvin * warmth, kTintUnits * tint)};
    }
    const double contrast = look.contrast.value_or(1);
    const double saturation = look.saturation.value_or(1);
    if (contrast != 1 || saturation != 1)
        steps.controls = LookSteps::ColourControls{contrast, saturation};
    if (look.brightness && *look.brightness != 0)
        steps.brightness = 0.25 * *look.brightness;
    const double highlights = look.highlights.value_or(0);
    const double shadows = look.shadows.value_or(0);
    if (highlights != 0 || shadows != 0) {
        LookSteps::HighlightShadow step;
        // Negative highlights darken through the amount, so -0.15 gives 0.85; positive ones leave
        // it at 1 and brighten through the curve, where 0.4 lifts the point at 0.75 to 0.81.
        step.highlightAmount = 1 + std::min(highlights, 0.0);
        step.shadowAmount = shadows;
        if (highlights > 0) {
            ToneCurve curve;
            curve.points[3] = QPointF(0.75, 0.75 + 0.15 * highlights);
            curve.points[4] = QPointF(1, 1);
            step.curve = curve;
        }
        steps.highlightShadow = step;
    }
    if (look.hue && *look.hue != 0)
        steps.hue = *look.hue * std::numbers::pi / 180;
    if (look.style) {
        // An unknown key gives none, hence no style step.
        steps.style = LookCatalogue::style(*look.style);
        if (steps.style == LookStyle::sepia)
            steps.sepiaIntensity = 0.9;
    }
    const double fade = look.fade.value_or(0);
    // For a fade of 0.25, black rises to 0.055 and white sinks to 0.98 while 0.5 stays. Zero and
    // negative values add no step.
    if (fade > 0) {
        steps.fade = ToneCurve{{QPointF(0, 0.22 * fade), QPointF(0.25, 0.25 + 0.1 * fade), QPointF(0.5, 0.5),
                                QPointF(0.75, 0.75 - 0.04 * fade), QPointF(1, 1 - 0.08 * fade)}};
    }
    // An absent value counts as 0 and fails the test, so the dereference is reached with a value
    // present; the grain below works alike.
    if (look.sharpen.value_or(0) > 0)
        steps.sharpness = 1.2 * *look.sharpen;
    // Unlike sharpening and grain, a negative amount is kept and passed on with its sign.
    if (look.vignette && *look.vignette != 0)
        steps.vignette = LookSteps::Vignette{1.6 * *look.vignette, 1.6};
    if (look.grain.value_or(0) > 0)
        steps.grain = 0.5 * *look.grain;
    if (look.lut)
        steps.lut = LookSteps::Lut{*look.lut, lutAmount(look.lutAmount)};
    return steps;
}

// Factors for linear light that carry the neutral white to the target white.
std::array<double, 3> whiteBalanceGains(const LookSteps::WhiteBalance &balance)
{
    const std::array<double, 3> from = whiteOf(balance.neutral);
    const std::array<double, 3> to = whiteOf(balance.target);
    std::array<double, 3> gains{};
    for (int k = 0; k < 3; ++k)
        gains[size_t(k)] = from[size_t(k)] != 0 ? to[size_t(k)] / from[size_t(k)] : 1;
    // Scales the gains so that a white keeps its luminance and changes in colour alone.
    const double brightness = kLumaRed * gains[0] + kLumaGreen * gains[1] + kLumaBlue * gains[2];
    if (brightness > 0) {
        for (double &gain : gains)
            gain /= brightness;
    }
    return gains;
}

// The order of the steps is part of the look, as most do not commute: contrast before brightness
// differs from the reverse. Nothing is clipped between steps or at the end.
void gradeColour(const LookSteps &steps, float colour[3])
{
    double c[3] = {colour[0], colour[1], colour[2]};
    if (steps.gain) {
        for (int k = 0; k < 3; ++k)
            c[k] *= (*steps.gain)[size_t(k)];
    }
    if (steps.exposure) {
        // Exposure counts in doublings of the encoded values: -1 halves them, 0.15 multiplies by
        // about 1.11.
        const double factor = std::exp2(*steps.exposure);
        for (double &value : c)
            value *= factor;
    }
    if (steps.whiteBalance) {
        const std::array<double, 3> gains = whiteBalanceGains(*steps.whiteBalance);
        // The gains hold for linear light, so this step decodes the channel and encodes it again.
        for (int k = 0; k < 3; ++k)
            c[k] = sRGBFromLinear(linearFromSRGB(c[k]) * gains[size_t(k)]);
    }
    if (steps.controls)
        colourControls(c, steps.controls->contrast, steps.controls->saturation);
    if (steps.brightness) {
        for (double &value : c)
            value += *steps.brightness;
    }
    if (steps.highlightShadow)
        highlightShadow(c, *steps.highlightShadow);
    if (steps.hue)
        rotateHue(c, *steps.hue);
    if (steps.style)
        applyStyle(c, *steps.style, steps.sepiaIntensity);
    if (steps.fade) {
        for (double &value : c)
            value = (*steps.fade)(value);
    }
    for (int k = 0; k < 3; ++k)
        colour[k] = float(c[k]);
}

} // namespace tessary::editlab
