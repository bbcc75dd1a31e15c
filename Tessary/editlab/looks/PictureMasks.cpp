/*
 * Turns recipe settings into numbers that say how much of each point of a picture stays. The
 * chroma key goes through three stages: the settings are clamped and spelled out as a text key,
 * the key looks up a table in a process-wide cache or has it built, and the table is then read for
 * each visible pixel. Crop and shape masks work differently: they precompute their geometry once
 * and return a function of a frame point, with everything captured by value so that it outlives
 * the call. An empty function or a null table means that the picture is left as it is.
 */
#include "Tessary/editlab/looks/PictureMasks.h"

#include "Tessary/editlab/looks/KeptValues.h"
#include "Tessary/editlab/recipe/EditLabColor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <list>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace tessary::editlab {

namespace {

// Shortest decimal text that reads back as the same number, with ".0" on whole numbers ("0.4", "1.0").
QString shortestText(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    QString result = QString::fromLatin1(text, int(end - text));
    if (!result.contains(QLatin1Char('.')) && !result.contains(QLatin1Char('e')))
        result += QStringLiteral(".0");
    return result;
}

// A missing, infinite or NaN value becomes the fallback before clamping, so NaN cannot reach the
// table or its cache key.
double clampedOr(std::optional<double> value, double fallback, double low, double high)
{
    const double v = value && std::isfinite(*value) ? *value : fallback;
    return std::clamp(v, low, high);
}

// Hue (0…1) and saturation of a straight sRGB colour; both 0 for a grey.
std::pair<double, double> hueAndSaturation(double r, double g, double b)
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    if (delta <= 0.0001)
        return {0, 0};
    double hue;
    if (mx == r)
        hue = (g - b) / delta;
    else if (mx == g)
        hue = (b - r) / delta + 2;
    else
        hue = (r - g) / delta + 4;
    hue /= 6;
    // Colours between magenta and red come out negative in the first branch: (1, 0, 0.5) gives
    // -0.5 / 6 = -0.083, which wraps to 0.917.
    if (hue < 0)
        hue += 1;
    return {hue, mx > 0 ? delta / mx : 0};
}

KeptValues<QString, std::shared_ptr<const ChromaCube>> &chromaCache()
{
    // Built on first use; C++ makes that initialisation safe when several threads arrive together.
    static KeptValues<QString, std::shared_ptr<const ChromaCube>> cache(kCachedChromaCubes);
    return cache;
}

// Standard normal distribution function.
double normalBelow(double x)
{
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

} // namespace

std::optional<ChromaSettings> chromaSettings(const EditRecipe::Chroma &chroma)
{
    const std::optional<RGBAColor> colour = colorFromHex(chroma.color);
    if (!colour)
        return std::nullopt;
    ChromaSettings settings;
    settings.red = colour->red;
    settings.green = colour->green;
    settings.blue = colour->blue;
    settings.intensity = clampedOr(chroma.intensity, 0.4, 0.02, 1);
    settings.shadow = clampedOr(chroma.shadow, 0.2, 0.01, 1);
    // The key uses the clamped values, so an intensity of 5 and one of 1 share a table. The colour
    // text goes in as written, so two spellings of one colour get separate entries.
    settings.key = chroma.color + QLatin1Char('|') + shortestText(settings.intensity) + QLatin1Char('|')
                 + shortestText(settings.shadow);
    return settings;
}

ChromaCube buildChromaCube(const ChromaSettings &settings)
{
    const auto [keyHue, keySaturation] = hueAndSaturation(settings.red, settings.green, settings.blue);
    // Distances up to lo are removed and those from hi on stay whole. The defaults 0.4 and 0.2
    // give lo = 0.2 and hi = 0.3. Since hi is at most 1, a grey, whose distance is at least 1,
    // stays whole.
    const double lo = settings.intensity * 0.5;
    const double hi = lo + settings.shadow * 0.5;
    double span = hi - lo;
    if (span < 0.0001)
        span = 0.0001;
    // A colour with half the key's saturation already counts as fully saturated, so paler shades
    // of the backdrop go too. The floor of 0.05 keeps the division below away from zero.
    const double satScale = std::max(keySaturation * 0.5, 0.05);
    constexpr int n = ChromaCube::kSize;
    ChromaCube cube;
    cube.nodes.resize(std::size_t(n) * n * n * 4);
    float *out = cube.nodes.data();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double R = r / 31.0;
                const double G = g / 31.0;
                const double B = b / 31.0;
                const auto [hue, saturation] = hueAndSaturation(R, G, B);
                const double sat = std::min(saturation / satScale, 1.0);
                const double dh = std::abs(hue - keyHue);
                // Hue is a circle, so the shorter way round counts: 0.95 and 0.05 lie 0.1 apart,
                // not 0.9. Doubling makes opposite hues 1 apart.
                const double hueDistance = 2 * std::min(dh, 1 - dh);
                const double d = std::clamp(((1 - sat) + hueDistance - lo) / span, 0.0, 1.0);
                // Smoothstep: the edge leaves 0 and reaches 1 with no visible kink, and d = 0.5
                // stays 0.5.
                const double k = d * d * (3 - 2 * d);
                *out++ = float(R * k);
                *out++ = float(G * k);
                *out++ = float(B * k);
                *out++ = float(k);
            }
    return cube;
}

std::shared_ptr<const ChromaCube> cachedChromaCube(const EditRecipe::Chroma &chroma)
{
    const std::optional<ChromaSettings> settings = chromaSettings(chroma);
    if (!settings)
        return nullptr;
    return chromaCache().value(settings->key,
        [&] { return std::make_shared<const ChromaCube>(buildChromaCube(*settings)); });
}

QStringList cachedChromaKeys()
{
    const std::vector<QString> keys = chromaCache().keys();
    return QStringList(keys.begin(), keys.end());
}

void applyChromaKey(WorkImage &image, const std::optional<EditRecipe::Chroma> &chroma)
{
    if (!chroma || image.isEmpty())
        return;
    const std::shared_ptr<const ChromaCube> cube = cachedChromaCube(*chroma);
    if (!cube)
        return;
    constexpr int last = ChromaCube::kSize - 1;
    forRowBands(image.extent.top(), image.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *p = image.row(y);
            for (int x = 0; x < image.extent.width(); ++x, p += 4) {
                const float alpha = p[3];
                // Written as a negation so that a NaN alpha is skipped as well; the division below
                // needs an alpha above zero.
                if (!(alpha > 0))
                    continue;
                int index[3];
                float weight[3];
                for (int c = 0; c < 3; ++c) {
                    float v = p[c] / alpha;
                    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f) * float(last);
                    // Full white lands on v = 31, which becomes cell 30 with weight 1. The corner
                    // at index + 1 therefore never leaves the table.
                    const int i = std::min(int(v), last - 1);
                    index[c] = i;
                    weight[c] = v - float(i);
                }
                float result[4] = {0, 0, 0, 0};
                for (int corner = 0; corner < 8; ++corner) {
                    const int dr = corner & 1;
                    const int dg = (corner >> 1) & 1;
                    const int db = (corner >> 2) & 1;
                    const float w = (dr ? weight[0] : 1 - weight[0]) * (dg ? weight[1] : 1 - weight[1]) *
                                    (db ? weight[2] : 1 - weight[2]);
                    if (w == 0)
                        continue;
                    const float *node = cube->node(index[0] + dr, index[1] + dg, index[2] + db);
                    for (int c = 0; c < 4; ++c)
                        result[c] += w * node[c];
                }
                // The table's colours already carry k, so multiplying all four by the old alpha
                // gives a premultiplied pixel of alpha k × alpha.
                for (int c = 0; c < 4; ++c)
                    p[c] = std::clamp(result[c], 0.0f, 1.0f) * alpha;
            }
        }
    });
}

PictureOps::Coverage cropCoverage(const std::optional<QList<double>> &crop, const QRectF &extent)
{
    if (!crop || crop->size() != 4)
        return {};
    bool any = false;
    for (double value : *crop) {
        if (!std::isfinite(value))
            return {};
        any = any || value > 0.001;
    }
    if (!any)
        return {};
    const double left = (*crop)[0];
    const double top = (*crop)[1];
    const double right = (*crop)[2];
    const double bottom = (*crop)[3];
    const double x0 = extent.x() + left * extent.width();
    const double y0 = extent.y() + top * extent.height();
    // The two sides may ask for more than there is: left and right of 0.6 each on a width of 200
    // leave a strip 2 wide starting at 120, not a negative width.
    const double x1 = x0 + extent.width() * std::max(1 - left - right, 0.01);
    const double y1 = y0 + extent.height() * std::max(1 - top - bottom, 0.01);
    // The share of the pixel around the point that lies inside the kept rectangle.
    return [=](double x, double y) {
        // The point is a pixel's centre. With x0 = 10.5, the pixel centred on 10.5 spans 10 to 11
        // and is half covered, so a crop edge between pixels is smooth.
        const double across = std::clamp(std::min(x + 0.5, x1) - std::max(x - 0.5, x0), 0.0, 1.0);
        const double down = std::clamp(std::min(y + 0.5, y1) - std::max(y - 0.5, y0), 0.0, 1.0);
        return float(across * down);
    };
}

double softEdge(bool keepBelow, double c, double w, double y)
{
    // A negative h swaps the white and transparent ends, so one formula serves both directions.
    // The width must not be 0, as it is divided by. With c = 0, w = 4 and keepBelow, y = -1 gives
    // t = 0.25 and a result of 0.75.
    const double h = keepBelow ? w / 2 : -w / 2;
    // White at c − h, transparent at c + h, straight between.
    const double t = (y - (c - h)) / (2 * h);
    return std::clamp(1 - t, 0.0, 1.0);
}

PictureOps::Coverage maskCoverage(const std::optional<EditRecipe::Mask> &mask, const QRectF &extent,
                                  RenderSize render)
{
    if (!mask || !std::isfinite(extent.width()) || !std::isfinite(extent.height()) || !std::isfinite(extent.x()) ||
        !std::isfinite(extent.y()) || extent.width() <= 0)
        return {};
    const auto value = [](std::optional<double> v, double fallback) {
        return v && std::isfinite(*v) ? *v : fallback;
    };
    const double rw = render.width;
    const double rh = render.height;
    const double w = rw * value(mask->width, 0.5);
    const double h = rh * value(mask->height, 0.5);
    // In pixels: a 1920 × 1080 render with the default 0.1 gives 1080 × 0.1 × 0.25 = 27.
    const double feather = std::min(rw, rh) * std::clamp(value(mask->feather, 0.1), 0.0, 1.0) * 0.25;
    // The centre, y down: a positive y moves it down.
    const double cx = extent.center().x() + rw * value(mask->x, 0);
    const double cy = extent.center().y() + rh * value(mask->y, 0);
    // Turning the frame point back by the clockwise angle gives the point in the shape's own axes.
    const double angle = value(mask->rotation, 0) * std::numbers::pi / 180;
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    const bool invert = mask->invert.value_or(false);

    std::function<double(double, double)> shape;
    const double ramp = std::max(feather, 0.5);
    if (mask->kind == QStringLiteral("circle")) {
        const double r = std::max(std::min(w, h) * 0.5, 1.0);
        const double inner = std::max(r - feather * 0.5, 0.0);
        // The extra half pixel keeps outer above inner when the feather is 0, so the division
        // below is defined and the rim still has a short ramp.
        const double outer = r + feather * 0.5 + 0.5;
        // The longer axis is squeezed to the shorter one, so a circle test draws an ellipse. For
        // 400 × 200, r is 100 and sx is 2, so u = 200 measures 100 and lies on the rim.
        const double sx = w >= h ? w / std::max(h, 1.0) : 1;
        const double sy = h > w ? h / std::max(w, 1.0) : 1;
        shape = [=](double u, double v) {
            const double d = std::hypot(u / sx, v / sy);
            return std::clamp((outer - d) / (outer - inner), 0.0, 1.0);
        };
    } else if (mask->kind == QStringLiteral("linear")) {
        shape = [=](double, double v) { return softEdge(true, 0, ramp, v); };
    } else if (mask->kind == QStringLiteral("mirror")) {
        // The band is the product of two opposite half planes, each with its edge g away from the
        // centre line.
        const double g = std::max(h * 0.5, 1.0);
        shape = [=](double, double v) { return softEdge(true, g, ramp, v) * softEdge(false, -g, ramp, v); };
    } else if (feather > 0.5) {
        // A rectangle blurred by a Gaussian of deviation feather / 2, separable along its own sides.
        const double sigma = feather * 0.5;
        // Each factor is the share of the Gaussian that falls between two opposite sides. On the
        // edge of a rectangle much wider than sigma it is about 0.5, and far inside it is about 1.
        shape = [=](double u, double v) {
            const double across = normalBelow((w / 2 - u) / sigma) - normalBelow((-w / 2 - u) / sigma);
            const double down = normalBelow((h / 2 - v) / sigma) - normalBelow((-h / 2 - v) / sigma);
            return across * down;
        };
    } else {
        shape = [=](double u, double v) { return std::abs(u) <= w / 2 && std::abs(v) <= h / 2 ? 1.0 : 0.0; };
    }
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        // Shape axes with y up, as the shapes are drawn.
        const double u = dx * cosA + dy * sinA;
        // The frame counts y downwards and the shapes count it upwards, hence the outer minus. At
        // 90 degrees a point 10 below the centre becomes u = 10, v = 0, which is the shape's
        // right-hand side.
        const double v = -(-dx * sinA + dy * cosA);
        const double covered = std::clamp(shape(u, v), 0.0, 1.0);
        return float(invert ? 1 - covered : covered);
    };
}

} // namespace tessary::editlab
