#include "Tessary/editlab/looks/EffectPixels.h"

#include <QTransform>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace tessary::editlab {
namespace {

// Rec. 709 weights on the gamma values, as the working space has them.
constexpr float kLumaRed = 0.2126f;
constexpr float kLumaGreen = 0.7152f;
constexpr float kLumaBlue = 0.0722f;

// The radius of the luminance sharpening, in render pixels.
constexpr double kSharpenRadius = 1.69;

// A picture borrowed from the pool for the length of a pass and given back after it.
struct Scratch {
    WorkImage image;

    Scratch() = default;
    explicit Scratch(QRect extent, bool cleared = false)
        : image(makeWorkImage(extent, cleared))
    {
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() { releaseWorkImage(std::move(image)); }
};

double square(double value)
{
    return value * value;
}

float luma(const float *c)
{
    return kLumaRed * c[0] + kLumaGreen * c[1] + kLumaBlue * c[2];
}

// `image` when it covers exactly `extent`, else a copy over `extent` (transparent where the image has nothing).
const WorkImage &covering(const WorkImage &image, QRect extent, Scratch &copy)
{
    if (image.extent == extent)
        return image;
    copy.image = makeWorkImage(extent, true);
    const QRect common = image.extent & extent;
    for (int y = common.top(); y <= common.bottom(); ++y)
        std::copy_n(image.at(common.left(), y), std::size_t(common.width()) * 4, copy.image.at(common.left(), y));
    return copy.image;
}

// Runs `pixel(p, x, y)` over every pixel of the image (frame coordinates), in bands on the compositor's threads.
template<typename Pixel>
void eachPixel(WorkImage &image, Pixel pixel)
{
    const int left = image.extent.left();
    const int width = image.extent.width();
    forRowBands(image.extent.top(), image.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *p = image.row(y);
            for (int x = 0; x < width; ++x, p += 4)
                pixel(p, left + x, y);
        }
    });
}

// Applies `change` to the straight colour of a premultiplied pixel, alpha kept; a transparent pixel stays.
template<typename Change>
inline void onStraight(float *p, Change change)
{
    const float alpha = p[3];
    if (!(alpha > 0))
        return;
    float c[3] = {p[0] / alpha, p[1] / alpha, p[2] / alpha};
    change(c);
    for (int k = 0; k < 3; ++k)
        p[k] = c[k] * alpha;
}

void copyPixels(const WorkImage &from, WorkImage &into)
{
    if (&from == &into)
        return;
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::copy_n(from.row(y), into.rowFloats(), into.row(y));
    });
}

// The amount of a dissolve as drawn: 0 up to 0.001 (and for not a number), 1 from 0.999.
float dissolveAmount(double amount)
{
    if (!(amount > 0.001))
        return 0;
    if (amount >= 0.999)
        return 1;
    return float(amount);
}

// The dissolve from `base` towards an opaque colour filling the frame.
void dissolveToColour(const WorkImage &base, const std::array<float, 4> &colour, double amount, WorkImage &into)
{
    const float t = dissolveAmount(amount);
    if (t == 0) {
        copyPixels(base, into);
        return;
    }
    if (t == 1) {
        fill(into, colour.data());
        return;
    }
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float *in = base.row(y);
            float *out = into.row(y);
            for (std::size_t i = 0; i < into.rowFloats(); i += 4)
                for (int c = 0; c < 4; ++c)
                    out[i + c] = in[i + c] + (colour[std::size_t(c)] - in[i + c]) * t;
        }
    });
}

// Row `y` of `source` moved by (dx, dy), for the columns [left, left + count) of the frame, bilinear: outside the
// source transparent, or its edge pixels repeated when `clamped`.
void shiftedRow(const WorkImage &source, double dx, double dy, int y, int left, int count, bool clamped, float *out)
{
    const int width = source.extent.width();
    const int height = source.extent.height();
    const double sy = std::clamp(double(y) - dy - source.extent.top(), -1e9, 1e9);
    const double sx = std::clamp(double(left) - dx - source.extent.left(), -1e9, 1e9);
    if (width <= 0 || height <= 0 || std::isnan(sx) || std::isnan(sy)) {
        std::fill_n(out, std::size_t(count) * 4, 0.0f);
        return;
    }
    const double fy = std::floor(sy);
    const double fx = std::floor(sx);
    const auto rowAt = [&](qint64 r) -> const float * {
        if (clamped)
            r = std::clamp<qint64>(r, 0, height - 1);
        else if (r < 0 || r >= height)
            return nullptr;
        return source.pixels.data() + std::size_t(r) * std::size_t(width) * 4;
    };
    const float *top = rowAt(qint64(fy));
    const float *bottom = rowAt(qint64(fy) + 1);
    float wBottom = float(sy - fy);
    float wTop = 1 - wBottom;
    if (top == nullptr && bottom == nullptr) {
        std::fill_n(out, std::size_t(count) * 4, 0.0f);
        return;
    }
    if (top == nullptr) {
        top = bottom;
        wTop = 0;
    }
    if (bottom == nullptr) {
        bottom = top;
        wBottom = 0;
    }
    const float wRight = float(sx - fx);
    const float wLeft = 1 - wRight;
    const qint64 first = qint64(fx);
    const auto slow = [&](int k) {
        float p[4] = {0, 0, 0, 0};
        const qint64 columns[2] = {first + k, first + k + 1};
        const float across[2] = {wLeft, wRight};
        for (int side = 0; side < 2; ++side) {
            qint64 c = columns[side];
            if (clamped)
                c = std::clamp<qint64>(c, 0, width - 1);
            else if (c < 0 || c >= width)
                continue;
            const float *a = top + std::size_t(c) * 4;
            const float *b = bottom + std::size_t(c) * 4;
            for (int ch = 0; ch < 4; ++ch)
                p[ch] += across[side] * (wTop * a[ch] + wBottom * b[ch]);
        }
        std::copy_n(p, 4, out + std::size_t(k) * 4);
    };
    // Where both columns lie inside the source no column needs a test; where both lie beyond one side every pixel
    // is the same (transparent, or the edge column's).
    const int safeFirst = int(std::clamp<qint64>(-first, 0, count));
    const int safeEnd = int(std::clamp<qint64>(qint64(width) - 1 - first, safeFirst, count));
    const int leftBeyond = int(std::clamp<qint64>(-first - 1, 0, safeFirst));
    const int rightBeyond = int(std::clamp<qint64>(qint64(width) - first, safeEnd, count));
    const auto repeat = [&](int from, int to) {
        if (from >= to)
            return;
        slow(from);
        for (int k = from + 1; k < to; ++k)
            std::copy_n(out + std::size_t(from) * 4, 4, out + std::size_t(k) * 4);
    };
    repeat(0, leftBeyond);
    for (int k = leftBeyond; k < safeFirst; ++k)
        slow(k);
    for (int k = safeFirst; k < safeEnd; ++k) {
        const float *a = top + std::size_t(first + k) * 4;
        const float *b = bottom + std::size_t(first + k) * 4;
        float *p = out + std::size_t(k) * 4;
        for (int ch = 0; ch < 4; ++ch)
            p[ch] = wTop * (wLeft * a[ch] + wRight * a[ch + 4]) + wBottom * (wLeft * b[ch] + wRight * b[ch + 4]);
    }
    for (int k = safeEnd; k < rightBeyond; ++k)
        slow(k);
    repeat(rightBeyond, count);
}

// Push and slide: the incoming picture moved over the outgoing one moved. When the two `abut` (a push: they move
// together, edge to edge) they are added, so the row or column where they meet, each covering part of it, is
// covered whole instead of letting the background through.
void drawShiftedOver(const WorkImage &from, QPointF fromShift, const WorkImage &to, QPointF toShift, bool abut,
                     WorkImage &into)
{
    const int left = into.extent.left();
    const int width = into.extent.width();
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        std::vector<float> incoming(std::size_t(width) * 4);
        std::vector<float> outgoing(std::size_t(width) * 4);
        for (int y = first; y < end; ++y) {
            shiftedRow(to, toShift.x(), toShift.y(), y, left, width, false, incoming.data());
            shiftedRow(from, fromShift.x(), fromShift.y(), y, left, width, false, outgoing.data());
            float *out = into.row(y);
            for (std::size_t i = 0; i < std::size_t(width) * 4; i += 4) {
                const float keep = abut ? 1 : 1 - incoming[i + 3];
                for (int c = 0; c < 4; ++c)
                    out[i + c] = incoming[i + c] + keep * outgoing[i + c];
            }
        }
    });
}

// How much of the pixel [at, at + 1] lies in [from, to].
float overlapOf(int at, double from, double to)
{
    return float(std::clamp(std::min(at + 1.0, to) - std::max(double(at), from), 0.0, 1.0));
}

// Wipes and split: the incoming picture cropped to `window` (frame coordinates) over the outgoing one; pixels the
// window's edge cuts through are covered in proportion.
void drawWindow(const WorkImage &from, const WorkImage &to, QRectF window, WorkImage &into)
{
    const QRect extent = into.extent;
    std::vector<float> across(std::size_t(extent.width()));
    for (int x = 0; x < extent.width(); ++x)
        across[std::size_t(x)] = overlapOf(extent.left() + x, window.left(), window.right());
    forRowBands(extent.top(), extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float down = overlapOf(y, window.top(), window.bottom());
            const float *a = from.row(y);
            const float *b = to.row(y);
            float *out = into.row(y);
            for (int x = 0; x < extent.width(); ++x) {
                const float cover = across[std::size_t(x)] * down;
                const std::size_t i = std::size_t(x) * 4;
                const float keep = 1 - cover * b[i + 3];
                for (int c = 0; c < 4; ++c)
                    out[i + c] = cover * b[i + c] + keep * a[i + c];
            }
        }
    });
}

// Circle: the incoming picture through a disc of `radius` about the centre, its edge softened linearly from two
// pixels inside to two outside.
void drawCircle(const WorkImage &from, const WorkImage &to, double radius, WorkImage &into)
{
    const QRectF frame(into.extent);
    const double inner = std::max(radius - 2, 0.0);
    const double outer = radius + 2;
    const QPointF centre = frame.center();
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const double dy = y + 0.5 - centre.y();
            const float *a = from.row(y);
            const float *b = to.row(y);
            float *out = into.row(y);
            for (int x = 0; x < into.extent.width(); ++x) {
                const double d = std::sqrt(square(into.extent.left() + x + 0.5 - centre.x()) + dy * dy);
                const float m = d <= inner ? 1.0f : d >= outer ? 0.0f : float((outer - d) / (outer - inner));
                const std::size_t i = std::size_t(x) * 4;
                for (int c = 0; c < 4; ++c)
                    out[i + c] = a[i + c] + (b[i + c] - a[i + c]) * m;
            }
        }
    });
}

// One pixel (four floats) at a time, with SSE2 where the target has it.
struct Quad {
#if defined(__SSE2__)
    __m128 value;
    static Quad zero() { return {_mm_setzero_ps()}; }
    static Quad load(const float *p) { return {_mm_loadu_ps(p)}; }
    static Quad all(float v) { return {_mm_set1_ps(v)}; }
    void store(float *p) const { _mm_storeu_ps(p, value); }
    Quad operator+(Quad other) const { return {_mm_add_ps(value, other.value)}; }
    Quad operator-(Quad other) const { return {_mm_sub_ps(value, other.value)}; }
    Quad operator*(Quad other) const { return {_mm_mul_ps(value, other.value)}; }
#else
    std::array<float, 4> value;
    static Quad zero() { return {{0, 0, 0, 0}}; }
    static Quad load(const float *p) { return {{p[0], p[1], p[2], p[3]}}; }
    static Quad all(float v) { return {{v, v, v, v}}; }
    void store(float *p) const { std::copy(value.begin(), value.end(), p); }
    Quad operator+(Quad other) const { return {{value[0] + other.value[0], value[1] + other.value[1], value[2] + other.value[2], value[3] + other.value[3]}}; }
    Quad operator-(Quad other) const { return {{value[0] - other.value[0], value[1] - other.value[1], value[2] - other.value[2], value[3] - other.value[3]}}; }
    Quad operator*(Quad other) const { return {{value[0] * other.value[0], value[1] * other.value[1], value[2] * other.value[2], value[3] * other.value[3]}}; }
#endif
};

// Bilinear sample of `source` at a point of its own pixel grid (pixel centres at whole numbers), its edge pixels
// repeated outward.
inline void sampleGrid(const WorkImage &source, double px, double py, float *out)
{
    const int width = source.extent.width();
    const int height = source.extent.height();
    px = std::clamp(px, 0.0, double(width - 1));
    py = std::clamp(py, 0.0, double(height - 1));
    const int x0 = int(px);
    const int y0 = int(py);
    const std::size_t right = x0 + 1 < width ? 4 : 0;
    const std::size_t below = y0 + 1 < height ? std::size_t(width) * 4 : 0;
    const float wx = float(px - x0);
    const float wy = float(py - y0);
    const float *a = source.pixels.data() + (std::size_t(y0) * std::size_t(width) + std::size_t(x0)) * 4;
    const float *c = a + below;
#if defined(__SSE2__)
    const __m128 left = _mm_set1_ps(1 - wx);
    const __m128 across = _mm_set1_ps(wx);
    const __m128 top = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a), left), _mm_mul_ps(_mm_loadu_ps(a + right), across));
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c), left), _mm_mul_ps(_mm_loadu_ps(c + right), across));
    _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps(1 - wy)), _mm_mul_ps(bottom, _mm_set1_ps(wy))));
#else
    for (int k = 0; k < 4; ++k)
        out[k] = (a[k] * (1 - wx) + a[right + k] * wx) * (1 - wy) + (c[k] * (1 - wx) + c[right + k] * wx) * wy;
#endif
}

// Bilinear sample of `source` at a frame point, its edge pixels repeated outward.
inline void sampleClamped(const WorkImage &source, double x, double y, float *out)
{
    sampleGrid(source, x - 0.5 - source.extent.left(), y - 0.5 - source.extent.top(), out);
}

// Where each pixel of a row of `into` reads `source` through `forward` (frame to frame): the first pixel's point
// on the source's grid and the step from one pixel to the next.
struct RowWalk {
    QPointF start;
    QPointF step;
};

RowWalk rowWalk(const WorkImage &source, const QTransform &inverse, int left, int y)
{
    const QPointF first = inverse.map(QPointF(left + 0.5, y + 0.5));
    return RowWalk{QPointF(first.x() - 0.5 - source.extent.left(), first.y() - 0.5 - source.extent.top()),
                   QPointF(inverse.m11(), inverse.m12())};
}

// Where one column (or row) of the target reads a picture scaled and moved, its edge pixels repeated: the offsets
// in floats of the two neighbours it mixes, along its axis, and the second one's weight.
struct ClampedAxis {
    std::size_t first = 0;
    std::size_t second = 0;
    float weight = 0;
};

std::vector<ClampedAxis> clampedAxis(int targetOrigin, int count, double scale, double move, int sourceOrigin,
                                     int sourceCount, std::size_t stride)
{
    std::vector<ClampedAxis> axis(std::size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const double at = std::clamp((targetOrigin + k + 0.5) * scale + move - 0.5 - sourceOrigin, 0.0,
                                     double(sourceCount - 1));
        const int index = int(at);
        axis[std::size_t(k)] = ClampedAxis{std::size_t(index) * stride,
                                           std::size_t(std::min(index + 1, sourceCount - 1)) * stride,
                                           float(at - index)};
    }
    return axis;
}

// warpClamped for pictures only scaled and moved: each column's and each row's sampling worked out once.
void scaledClamped(const WorkImage &source, const QTransform &inverse, WorkImage &into, const WorkImage *second,
                   const QTransform &secondInverse, float amount)
{
    const int left = into.extent.left();
    const int width = into.extent.width();
    const auto columnsOf = [&](const WorkImage &picture, const QTransform &map) {
        return clampedAxis(left, width, map.m11(), map.dx(), picture.extent.left(), picture.extent.width(), 4);
    };
    const std::vector<ClampedAxis> columns = columnsOf(source, inverse);
    const std::vector<ClampedAxis> secondColumns = second ? columnsOf(*second, secondInverse) : std::vector<ClampedAxis>{};
    const auto rowsOf = [&](const WorkImage &picture, const QTransform &map) {
        return clampedAxis(into.extent.top(), into.extent.height(), map.m22(), map.dy(), picture.extent.top(),
                           picture.extent.height(), picture.rowFloats());
    };
    const std::vector<ClampedAxis> rows = rowsOf(source, inverse);
    const std::vector<ClampedAxis> secondRows = second ? rowsOf(*second, secondInverse) : std::vector<ClampedAxis>{};
    // Each target row first mixes the two source rows it lies between, over the columns it reads; each pixel then
    // mixes two neighbours of that row.
    const auto spanOf = [](const std::vector<ClampedAxis> &axis) {
        std::size_t low = axis.empty() ? 0 : axis.front().first;
        std::size_t high = low;
        for (const ClampedAxis &at : axis) {
            low = std::min(low, at.first);
            high = std::max(high, at.second);
        }
        return std::pair<std::size_t, std::size_t>(low, high + 4);
    };
    const auto blendRows = [](const WorkImage &picture, const ClampedAxis &row, std::pair<std::size_t, std::size_t> span,
                              float *into) {
        const float *a = picture.pixels.data() + row.first;
        const float *c = picture.pixels.data() + row.second;
        const Quad wy = Quad::all(row.weight);
        for (std::size_t i = span.first; i < span.second; i += 4) {
            const Quad top = Quad::load(a + i);
            (top + (Quad::load(c + i) - top) * wy).store(into + i);
        }
    };
    const auto sampleRow = [](const float *row, const ClampedAxis &column) {
        const Quad a = Quad::load(row + column.first);
        return a + (Quad::load(row + column.second) - a) * Quad::all(column.weight);
    };
    const std::pair<std::size_t, std::size_t> span = spanOf(columns);
    const std::pair<std::size_t, std::size_t> secondSpan = spanOf(secondColumns);
    const Quad mix = Quad::all(amount);
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        std::vector<float> blended(source.rowFloats());
        std::vector<float> secondBlended(second ? second->rowFloats() : 0);
        for (int y = first; y < end; ++y) {
            const std::size_t r = std::size_t(y - into.extent.top());
            blendRows(source, rows[r], span, blended.data());
            if (second)
                blendRows(*second, secondRows[r], secondSpan, secondBlended.data());
            float *out = into.row(y);
            for (std::size_t x = 0; x < columns.size(); ++x, out += 4) {
                Quad value = sampleRow(blended.data(), columns[x]);
                if (second)
                    value = value + (sampleRow(secondBlended.data(), secondColumns[x]) - value) * mix;
                value.store(out);
            }
        }
    });
}

// The pixels [first, end) of a walk along which both neighbours of every sample lie inside a picture of `size`
// (at most [from, to), empty when none do).
std::pair<int, int> insideSpan(const RowWalk &walk, QSize size, int from, int to)
{
    double low = from;
    double high = to;
    // Each coordinate start + x·step must stay within [0, side − 1) with a margin for rounding.
    const auto limit = [&](double start, double step, double side) {
        const double lowest = 1e-3;
        const double highest = side - 1 - 1e-3;
        if (step == 0) {
            if (!(start >= lowest && start <= highest))
                high = low;
            return;
        }
        double a = (lowest - start) / step;
        double b = (highest - start) / step;
        if (a > b)
            std::swap(a, b);
        low = std::max(low, std::ceil(a));
        high = std::min(high, std::floor(b) + 1);
    };
    limit(walk.start.x(), walk.step.x(), size.width());
    limit(walk.start.y(), walk.step.y(), size.height());
    if (!(high > low))
        return {from, from};
    return {int(low), int(high)};
}

// Bilinear samples of a walk that stays inside the picture, for pixels [first, end), into `out`.
void sampleInside(const WorkImage &source, const RowWalk &walk, int first, int end, float *out)
{
    const std::size_t rowFloats = source.rowFloats();
    const float *pixels = source.pixels.data();
    double px = walk.start.x() + first * walk.step.x();
    double py = walk.start.y() + first * walk.step.y();
    for (int x = first; x < end; ++x, out += 4, px += walk.step.x(), py += walk.step.y()) {
        const int x0 = int(px);
        const int y0 = int(py);
        const Quad wx = Quad::all(float(px - x0));
        const Quad wy = Quad::all(float(py - y0));
        const float *a = pixels + std::size_t(y0) * rowFloats + std::size_t(x0) * 4;
        const float *c = a + rowFloats;
        const Quad qa = Quad::load(a);
        const Quad qc = Quad::load(c);
        const Quad top = qa + (Quad::load(a + 4) - qa) * wx;
        const Quad bottom = qc + (Quad::load(c + 4) - qc) * wx;
        (top + (bottom - top) * wy).store(out);
    }
}

// `into` = `source` clamped and carried by `forward` (frame coordinates to frame coordinates), bilinear; then
// mixed `amount` of the way to `second` carried by `secondForward` when a second picture is given.
void warpClamped(const WorkImage &source, const QTransform &forward, WorkImage &into,
                 const WorkImage *second = nullptr, const QTransform &secondForward = {}, float amount = 0)
{
    if (source.isEmpty() || into.isEmpty())
        return;
    if (second == nullptr && forward.type() == QTransform::TxNone && source.extent == into.extent) {
        copyPixels(source, into);
        return;
    }
    bool invertible = false;
    const QTransform inverse = forward.inverted(&invertible);
    bool secondInvertible = second == nullptr;
    const QTransform secondInverse = second ? secondForward.inverted(&secondInvertible) : QTransform();
    if (!invertible || !secondInvertible) {
        copyPixels(source, into);
        return;
    }
    const int left = into.extent.left();
    const int width = into.extent.width();
    if (inverse.type() <= QTransform::TxScale && secondInverse.type() <= QTransform::TxScale) {
        scaledClamped(source, inverse, into, second, secondInverse, amount);
        return;
    }
    // A turned picture is read along slanted lines: short pieces of rows, one tile of columns at a time, keep what
    // they read close together.
    constexpr int kTile = 32;
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        float other[4];
        for (int tile = 0; tile < width; tile += kTile) {
            const int tileEnd = std::min(width, tile + kTile);
            for (int y = first; y < end; ++y) {
                const RowWalk walk = rowWalk(source, inverse, left, y);
                const RowWalk secondWalk = second ? rowWalk(*second, secondInverse, left, y) : RowWalk{};
                float *out = into.row(y) + std::size_t(tile) * 4;
                int x = tile;
                if (!second) {
                    // Where the walk stays inside the picture no sample needs clamping.
                    const auto [inFirst, inEnd] = insideSpan(walk, source.extent.size(), tile, tileEnd);
                    for (; x < inFirst; ++x, out += 4)
                        sampleGrid(source, walk.start.x() + x * walk.step.x(), walk.start.y() + x * walk.step.y(),
                                   out);
                    sampleInside(source, walk, x, inEnd, out);
                    out += std::size_t(inEnd - x) * 4;
                    x = inEnd;
                }
                for (; x < tileEnd; ++x, out += 4) {
                    sampleGrid(source, walk.start.x() + x * walk.step.x(), walk.start.y() + x * walk.step.y(), out);
                    if (second) {
                        sampleGrid(*second, secondWalk.start.x() + x * secondWalk.step.x(),
                                   secondWalk.start.y() + x * secondWalk.step.y(), other);
                        for (int c = 0; c < 4; ++c)
                            out[c] += (other[c] - out[c]) * amount;
                    }
                }
            }
        }
    });
}

// Scale `scale` about the centre of `frame`, then a move.
QTransform aboutCentre(QRectF frame, double scale, double rotation = 0, QPointF shift = {})
{
    const QPointF centre = frame.center();
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(rotation) *
           QTransform::fromScale(scale, scale) * QTransform::fromTranslate(centre.x() + shift.x(), centre.y() + shift.y());
}

void drawZoom(const WorkImage &from, const WorkImage &to, const TransitionStep &step, WorkImage &into)
{
    const QRectF frame(into.extent);
    const float t = dissolveAmount(step.amount);
    if (t == 0)
        warpClamped(from, aboutCentre(frame, step.outgoingScale), into);
    else if (t == 1)
        warpClamped(to, aboutCentre(frame, step.incomingScale), into);
    else
        warpClamped(from, aboutCentre(frame, step.outgoingScale), into, &to, aboutCentre(frame, step.incomingScale), t);
}

// Sizes of three box blurs whose succession comes close to a Gaussian of deviation `sigma`.
std::array<int, 3> boxesFor(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double wanted = (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
    const int lowerCount = int(std::lround(wanted));
    std::array<int, 3> sizes{};
    for (int k = 0; k < 3; ++k)
        sizes[std::size_t(k)] = k < lowerCount ? lower : upper;
    return sizes;
}

// One box blur of `count` pixels lying `stride` floats apart, from `in` into `out`, edge pixels repeated: a running
// sum, so the cost does not grow with the radius.
void boxPass(const float *in, float *out, int count, std::size_t stride, int radius)
{
    const auto at = [&](int x) { return in + std::size_t(std::clamp(x, 0, count - 1)) * stride; };
    Quad sum = Quad::zero();
    for (int k = -radius; k <= radius; ++k)
        sum = sum + Quad::load(at(k));
    const Quad scale = Quad::all(1.0f / float(2 * radius + 1));
    // Between the two edges no index needs clamping.
    const int safeFirst = std::min(radius, count);
    const int safeEnd = std::max(safeFirst, count - radius - 1);
    int x = 0;
    for (; x < safeFirst; ++x) {
        (sum * scale).store(out + std::size_t(x) * stride);
        sum = sum + Quad::load(at(x + radius + 1)) - Quad::load(at(x - radius));
    }
    const float *entering = in + std::size_t(x + radius + 1) * stride;
    const float *leaving = in + std::size_t(x - radius) * stride;
    for (; x < safeEnd; ++x, entering += stride, leaving += stride) {
        (sum * scale).store(out + std::size_t(x) * stride);
        sum = sum + Quad::load(entering) - Quad::load(leaving);
    }
    for (; x < count; ++x) {
        (sum * scale).store(out + std::size_t(x) * stride);
        sum = sum + Quad::load(at(x + radius + 1)) - Quad::load(at(x - radius));
    }
}

// One pass of a symmetric kernel (taps −r…r) over `count` pixels lying `stride` floats apart, edge pixels repeated.
void kernelPass(const float *in, float *out, int count, std::size_t stride, const std::vector<float> &kernel)
{
    const int radius = int(kernel.size() / 2);
    for (int x = 0; x < count; ++x) {
        Quad sum = Quad::zero();
        const bool inside = x - radius >= 0 && x + radius < count;
        for (int k = -radius; k <= radius; ++k) {
            const int at = inside ? x + k : std::clamp(x + k, 0, count - 1);
            sum = sum + Quad::all(kernel[std::size_t(k + radius)]) * Quad::load(in + std::size_t(at) * stride);
        }
        sum.store(out + std::size_t(x) * stride);
    }
}

// How one line of pixels is blurred: three box passes from a deviation of 1.5 pixels on, one pass of the
// Gaussian's own weights below.
struct LineBlur {
    std::array<int, 3> boxes{};
    std::vector<float> kernel;

    explicit LineBlur(double sigma)
    {
        if (sigma >= 1.5) {
            boxes = boxesFor(sigma);
            return;
        }
        const int radius = std::max(1, int(std::ceil(3 * sigma)));
        double total = 0;
        for (int k = -radius; k <= radius; ++k) {
            kernel.push_back(float(std::exp(-(k * k) / (2 * sigma * sigma))));
            total += kernel.back();
        }
        for (float &weight : kernel)
            weight = float(weight / total);
    }

    // Blurs the line in place; `spare` holds two lines.
    void operator()(float *line, float *spare, int count, std::size_t stride) const
    {
        float *first = spare;
        float *second = spare + std::size_t(count) * stride;
        if (!kernel.empty()) {
            kernelPass(line, first, count, stride, kernel);
            for (int x = 0; x < count; ++x)
                std::copy_n(first + std::size_t(x) * stride, 4, line + std::size_t(x) * stride);
            return;
        }
        boxPass(line, first, count, stride, (boxes[0] - 1) / 2);
        boxPass(first, second, count, stride, (boxes[1] - 1) / 2);
        boxPass(second, line, count, stride, (boxes[2] - 1) / 2);
    }
};

// Down the columns, a block of them at a time: each step reads a short piece of a row, so memory is read in order
// however far apart the rows are.
constexpr int kColumnBlock = 16;

// One box blur down the columns of `in` into `out` (the same extent), edge rows repeated.
void boxDown(const WorkImage &in, WorkImage &out, int radius)
{
    const int width = in.extent.width();
    const int height = in.extent.height();
    const std::size_t rowFloats = in.rowFloats();
    const Quad scale = Quad::all(1.0f / float(2 * radius + 1));
    const auto rowAt = [&](int y) { return in.pixels.data() + std::size_t(std::clamp(y, 0, height - 1)) * rowFloats; };
    forRowBands(0, (width + kColumnBlock - 1) / kColumnBlock, [&](int first, int end) {
        for (int block = first; block < end; ++block) {
            const int x0 = block * kColumnBlock;
            const int columns = std::min(kColumnBlock, width - x0);
            Quad sums[kColumnBlock];
            for (int c = 0; c < columns; ++c)
                sums[c] = Quad::zero();
            for (int k = -radius; k <= radius; ++k) {
                const float *row = rowAt(k) + std::size_t(x0) * 4;
                for (int c = 0; c < columns; ++c)
                    sums[c] = sums[c] + Quad::load(row + std::size_t(c) * 4);
            }
            for (int y = 0; y < height; ++y) {
                float *target = out.pixels.data() + std::size_t(y) * rowFloats + std::size_t(x0) * 4;
                const float *entering = rowAt(y + radius + 1) + std::size_t(x0) * 4;
                const float *leaving = rowAt(y - radius) + std::size_t(x0) * 4;
                for (int c = 0; c < columns; ++c) {
                    (sums[c] * scale).store(target + std::size_t(c) * 4);
                    sums[c] = sums[c] + Quad::load(entering + std::size_t(c) * 4) - Quad::load(leaving + std::size_t(c) * 4);
                }
            }
        }
    });
}

// One pass of a symmetric kernel down the columns of `in` into `out` (the same extent), edge rows repeated.
void kernelDown(const WorkImage &in, WorkImage &out, const std::vector<float> &kernel)
{
    const int width = in.extent.width();
    const int height = in.extent.height();
    const int radius = int(kernel.size() / 2);
    const std::size_t rowFloats = in.rowFloats();
    forRowBands(0, height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *target = out.pixels.data() + std::size_t(y) * rowFloats;
            for (int x0 = 0; x0 < width; x0 += kColumnBlock) {
                const int columns = std::min(kColumnBlock, width - x0);
                Quad sums[kColumnBlock];
                for (int c = 0; c < columns; ++c)
                    sums[c] = Quad::zero();
                for (int k = -radius; k <= radius; ++k) {
                    const float *row = in.pixels.data() + std::size_t(std::clamp(y + k, 0, height - 1)) * rowFloats +
                                       std::size_t(x0) * 4;
                    const Quad weight = Quad::all(kernel[std::size_t(k + radius)]);
                    for (int c = 0; c < columns; ++c)
                        sums[c] = sums[c] + weight * Quad::load(row + std::size_t(c) * 4);
                }
                for (int c = 0; c < columns; ++c)
                    sums[c].store(target + std::size_t(x0 + c) * 4);
            }
        }
    });
}

// A Gaussian blur of deviation `sigma` with the edge pixels repeated (three box blurs each way for larger ones,
// whose cost does not grow with the radius): rows in place, then down the columns. Deviations under half a pixel
// change nothing that shows.
void softened(WorkImage &image, double sigma)
{
    if (image.isEmpty() || !(sigma >= 0.5))
        return;
    const int factor = int(sigma / 1.5);
    if (factor >= 2 && image.extent.width() >= 2 * factor && image.extent.height() >= 2 * factor) {
        // A wide blur is the same to the eye from a copy reduced by box averages, blurred and scaled back.
        const QRect extent = image.extent;
        image.extent.moveTo(0, 0);
        Scratch reduced;
        reduced.image = boxReduced(image, factor,
                                   QSize((extent.width() + factor - 1) / factor, (extent.height() + factor - 1) / factor));
        softened(reduced.image, sigma / factor);
        scaledClamped(reduced.image, QTransform::fromScale(1.0 / factor, 1.0 / factor), image, nullptr, {}, 0);
        image.extent = extent;
        return;
    }
    const LineBlur blur(sigma);
    const int width = image.extent.width();
    const int height = image.extent.height();
    forRowBands(0, height, [&](int first, int end) {
        std::vector<float> spare(std::size_t(width) * 8);
        for (int y = first; y < end; ++y)
            blur(image.pixels.data() + std::size_t(y) * image.rowFloats(), spare.data(), width, 4);
    });
    Scratch other(image.extent);
    if (!blur.kernel.empty()) {
        kernelDown(image, other.image, blur.kernel);
    } else {
        boxDown(image, other.image, (blur.boxes[0] - 1) / 2);
        boxDown(other.image, image, (blur.boxes[1] - 1) / 2);
        boxDown(image, other.image, (blur.boxes[2] - 1) / 2);
    }
    std::swap(image.pixels, other.image.pixels);
}

// The blur transition: `from` dissolved `amount` of the way into `to`, then softened by `sigma`. The blur works on
// a reduced copy of the mix, made in the same pass that mixes.
void blurredDissolve(const WorkImage &from, const WorkImage &to, double amount, double sigma, WorkImage &into)
{
    // A picture in motion through a blur: from a deviation of 1.5 pixels on it is blurred at half size or less.
    const int factor = sigma >= 1.5 ? std::max(2, int(sigma / 1.5)) : 1;
    const float t = dissolveAmount(amount);
    const int width = into.extent.width();
    const int height = into.extent.height();
    if (factor < 2 || width < 2 * factor || height < 2 * factor) {
        dissolve(from, to, amount, into);
        softened(into, sigma);
        return;
    }
    const QSize reducedSize((width + factor - 1) / factor, (height + factor - 1) / factor);
    Scratch reduced(QRect(QPoint(0, 0), reducedSize));
    forRowBands(0, reducedSize.height(), [&](int first, int end) {
        for (int ry = first; ry < end; ++ry)
            for (int rx = 0; rx < reducedSize.width(); ++rx) {
                Quad a = Quad::zero();
                Quad b = Quad::zero();
                int count = 0;
                for (int y = ry * factor; y < std::min(height, (ry + 1) * factor); ++y) {
                    const float *p = from.pixels.data() + std::size_t(y) * from.rowFloats();
                    const float *q = to.pixels.data() + std::size_t(y) * to.rowFloats();
                    for (int x = rx * factor; x < std::min(width, (rx + 1) * factor); ++x, ++count) {
                        a = a + Quad::load(p + std::size_t(x) * 4);
                        b = b + Quad::load(q + std::size_t(x) * 4);
                    }
                }
                const Quad n = Quad::all(1.0f / float(std::max(count, 1)));
                (a * n + (b * n - a * n) * Quad::all(t)).store(reduced.image.at(rx, ry));
            }
    });
    softened(reduced.image, sigma / factor);
    const QRect extent = into.extent;
    into.extent.moveTo(0, 0);
    scaledClamped(reduced.image, QTransform::fromScale(1.0 / factor, 1.0 / factor), into, nullptr, {}, 0);
    into.extent = extent;
}

// Whip: the shown picture clamped, moved across and smeared sideways (a blur along the rows whose reach is about
// the radius).
void drawWhip(const WorkImage &shown, QPointF shift, double radius, WorkImage &into)
{
    const int left = into.extent.left();
    const int width = into.extent.width();
    const double sigma = radius / 2;
    const LineBlur blur(std::max(sigma, 0.5));
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        std::vector<float> spare(std::size_t(width) * 8);
        for (int y = first; y < end; ++y) {
            shiftedRow(shown, shift.x(), shift.y(), y, left, width, true, into.row(y));
            if (sigma >= 0.5)
                blur(into.row(y), spare.data(), width, 4);
        }
    });
}

// --- effects -----------------------------------------------------------------------------------------------------

void blendTowardsWhite(WorkImage &canvas, double amount)
{
    static constexpr std::array<float, 4> white{1, 1, 1, 1};
    dissolveToColour(canvas, white, amount, canvas);
}

// A per-pixel picture `made(p, out)` mixed into the canvas by `amount`, as a dissolve.
template<typename Made>
void mixPerPixel(WorkImage &canvas, double amount, Made made)
{
    const float t = dissolveAmount(amount);
    if (t == 0)
        return;
    eachPixel(canvas, [&](float *p, int, int) {
        float e[4];
        made(p, e);
        for (int c = 0; c < 4; ++c)
            p[c] = t == 1 ? e[c] : p[c] + (e[c] - p[c]) * t;
    });
}

void colourControls(float *c, double saturation, double brightness)
{
    const float l = luma(c);
    for (int k = 0; k < 3; ++k)
        c[k] = float(l + (c[k] - l) * saturation + brightness);
}

void vignette(WorkImage &canvas, const EffectStep &step)
{
    const double outer = step.radius;
    const double inner = outer * 0.5;
    eachPixel(canvas, [&](float *p, int x, int y) {
        const double d = std::sqrt(square(x + 0.5 - step.centre.x()) + square(y + 0.5 - step.centre.y()));
        double t = outer > inner ? std::clamp((d - inner) / (outer - inner), 0.0, 1.0) : (d >= outer ? 1.0 : 0.0);
        t = t * t * (3 - 2 * t);
        const float factor = float(1 - step.strength * t);
        for (int c = 0; c < 3; ++c)
            p[c] *= factor;
    });
}

// The luminance of every pixel (straight colour) as a one-channel picture.
// (Into `plane`, reused from frame to frame on the calling thread.)
void lumaPlane(const WorkImage &image, cv::Mat &plane)
{
    plane.create(image.extent.height(), image.extent.width(), CV_32F);
    forRowBands(0, image.extent.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float *p = image.pixels.data() + std::size_t(y) * image.rowFloats();
            float *out = plane.ptr<float>(y);
            for (int x = 0; x < image.extent.width(); ++x, p += 4)
                out[x] = p[3] > 0 ? luma(p) / p[3] : 0.0f;
        }
    });
}

void sharpen(WorkImage &canvas, double amount, double pixelScale)
{
    const double sigma = kSharpenRadius * pixelScale;
    if (!(amount > 0) || !(sigma >= 0.1))
        return;
    // Frame-sized planes kept per drawing thread, so no frame allocates (and faults in) new ones.
    thread_local cv::Mat threadPlane;
    thread_local cv::Mat threadSoft;
    // Named here: inside the bands below, a thread-local name would be each band thread's own.
    cv::Mat &plane = threadPlane;
    cv::Mat &soft = threadSoft;
    lumaPlane(canvas, plane);
    cv::GaussianBlur(plane, soft, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    const int top = canvas.extent.top();
    eachPixel(canvas, [&](float *p, int x, int y) {
        const int column = x - canvas.extent.left();
        const float delta = float(amount) * (plane.at<float>(y - top, column) - soft.at<float>(y - top, column));
        for (int c = 0; c < 3; ++c)
            p[c] = std::clamp(p[c] + delta * p[3], 0.0f, p[3]);
    });
}

void letterbox(WorkImage &canvas, double bar)
{
    const double height = canvas.extent.height();
    const int top = canvas.extent.top();
    forRowBands(canvas.extent.top(), canvas.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const int local = y - top;
            const float cover = std::min(1.0f, overlapOf(local, 0, bar) + overlapOf(local, height - bar, height));
            if (cover == 0)
                continue;
            float *p = canvas.row(y);
            for (std::size_t i = 0; i < canvas.rowFloats(); i += 4) {
                for (int c = 0; c < 3; ++c)
                    p[i + c] *= 1 - cover;
                p[i + 3] = cover + (1 - cover) * p[i + 3];
            }
        }
    });
}

void noir(const float *p, float *out)
{
    out[3] = p[3];
    const float alpha = p[3];
    const float l = alpha > 0 ? luma(p) / alpha : 0.0f;
    // A harder black and white than plain luminance.
    const float shade = std::clamp((l - 0.5f) * 1.35f + 0.5f, 0.0f, 1.0f) * alpha;
    out[0] = out[1] = out[2] = shade;
}

void sepia(WorkImage &canvas, double amount)
{
    const float t = float(amount);
    if (!(t > 0))
        return;
    eachPixel(canvas, [&](float *p, int, int) {
        onStraight(p, [&](float *c) {
            const float toned[3] = {std::min(1.0f, 0.393f * c[0] + 0.769f * c[1] + 0.189f * c[2]),
                                    std::min(1.0f, 0.349f * c[0] + 0.686f * c[1] + 0.168f * c[2]),
                                    std::min(1.0f, 0.272f * c[0] + 0.534f * c[1] + 0.131f * c[2])};
            for (int k = 0; k < 3; ++k)
                c[k] += (toned[k] - c[k]) * t;
        });
    });
}

void warpInPlace(WorkImage &canvas, const QTransform &forward)
{
    if (forward.isIdentity())
        return;
    Scratch moved(canvas.extent);
    warpClamped(canvas, forward, moved.image);
    std::swap(canvas.pixels, moved.image.pixels);
}

void lightLeak(WorkImage &canvas, const EffectStep &step)
{
    const float alpha = float(step.amount);
    if (!(alpha > 0))
        return;
    const double radius = step.radius;
    eachPixel(canvas, [&](float *p, int x, int y) {
        const double d = std::sqrt(square(x + 0.5 - step.centre.x()) + square(y + 0.5 - step.centre.y()));
        const float t = radius > 0 ? float(std::clamp(d / radius, 0.0, 1.0)) : 1.0f;
        // Warm orange at the centre fading to a transparent red.
        const float straight[3] = {1.0f, 0.55f + (0.3f - 0.55f) * t, 0.2f + (0.1f - 0.2f) * t};
        const float as = alpha * (1 - t);
        const float ab = p[3];
        for (int c = 0; c < 3; ++c) {
            const float cs = straight[c];
            const float cb = ab > 0 ? p[c] / ab : 0;
            const float screen = cb + cs - cb * cs;
            p[c] = (1 - ab) * cs * as + (1 - as) * p[c] + as * ab * screen;
        }
        p[3] = ab + as * (1 - ab);
    });
}

void posterize(WorkImage &canvas, double levels)
{
    const double steps = std::max(levels - 1, 1.0);
    eachPixel(canvas, [&](float *p, int, int) {
        onStraight(p, [&](float *c) {
            for (int k = 0; k < 3; ++k)
                c[k] = float(std::round(std::clamp(double(c[k]), 0.0, 1.0) * steps) / steps);
        });
    });
}

// Screen of `glow` × `strength` over the canvas, per premultiplied channel, colour kept within alpha.
void screenOnto(WorkImage &canvas, const WorkImage &glow, float strength)
{
    forRowBands(canvas.extent.top(), canvas.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *p = canvas.row(y);
            const float *g = glow.row(y);
            for (std::size_t i = 0; i < canvas.rowFloats(); i += 4) {
                p[i + 3] = p[i + 3] + strength * g[i + 3] * (1 - p[i + 3]);
                for (int c = 0; c < 3; ++c)
                    p[i + c] = std::clamp(p[i + c] + strength * g[i + c] * (1 - p[i + c]), 0.0f, p[i + 3]);
            }
        }
    });
}

void bloom(WorkImage &canvas, double radius, double strength)
{
    if (!(strength > 0))
        return;
    Scratch glow(canvas.extent);
    copyPixels(canvas, glow.image);
    softened(glow.image, radius);
    screenOnto(canvas, glow.image, float(strength));
}

void dreamy(WorkImage &canvas, double radius, double amount)
{
    if (dissolveAmount(amount) == 0)
        return;
    Scratch soft(canvas.extent);
    copyPixels(canvas, soft.image);
    softened(soft.image, radius);
    eachPixel(soft.image, [](float *p, int, int) { onStraight(p, [](float *c) { colourControls(c, 1.1, 0.06); }); });
    // The brightened blur screened over the picture, then mixed in.
    Scratch screened(canvas.extent);
    copyPixels(canvas, screened.image);
    screenOnto(screened.image, soft.image, 1);
    dissolve(canvas, screened.image, amount, canvas);
}

// The average colour of each cell of a grid of `cell` pixels laid from `centre`.
void pixelate(WorkImage &canvas, double cell, QPointF centre)
{
    if (!(cell > 1))
        return;
    // Runs of columns (and rows) that fall in one cell: [first, end) in the picture's own pixels.
    const auto runs = [cell](int origin, int count, double middle) {
        std::vector<std::pair<int, int>> made;
        qint64 current = 0;
        for (int k = 0; k < count; ++k) {
            const qint64 index = qint64(std::floor((origin + k + 0.5 - middle) / cell));
            if (made.empty() || index != current) {
                made.emplace_back(k, k + 1);
                current = index;
            } else {
                made.back().second = k + 1;
            }
        }
        return made;
    };
    const auto columns = runs(canvas.extent.left(), canvas.extent.width(), centre.x());
    const auto rows = runs(canvas.extent.top(), canvas.extent.height(), centre.y());
    const std::size_t width = std::size_t(canvas.extent.width());
    forRowBands(0, int(rows.size()), [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            const auto [rowFirst, rowEnd] = rows[std::size_t(r)];
            for (const auto &[columnFirst, columnEnd] : columns) {
                double sum[4] = {0, 0, 0, 0};
                for (int y = rowFirst; y < rowEnd; ++y) {
                    const float *p = canvas.pixels.data() + (std::size_t(y) * width + std::size_t(columnFirst)) * 4;
                    for (int x = columnFirst; x < columnEnd; ++x, p += 4)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += p[c];
                }
                const double count = double(rowEnd - rowFirst) * double(columnEnd - columnFirst);
                const float average[4] = {float(sum[0] / count), float(sum[1] / count), float(sum[2] / count),
                                          float(sum[3] / count)};
                for (int y = rowFirst; y < rowEnd; ++y) {
                    float *p = canvas.pixels.data() + (std::size_t(y) * width + std::size_t(columnFirst)) * 4;
                    for (int x = columnFirst; x < columnEnd; ++x, p += 4)
                        std::copy_n(average, 4, p);
                }
            }
        }
    });
}

// The left half mirrored onto the right half.
void mirror(WorkImage &canvas)
{
    const int width = canvas.extent.width();
    forRowBands(canvas.extent.top(), canvas.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *row = canvas.row(y);
            for (int x = (width + 1) / 2; x < width; ++x)
                std::copy_n(row + std::size_t(width - 1 - x) * 4, 4, row + std::size_t(x) * 4);
        }
    });
}

// Six mirrored wedges about the centre, turned by the step's rotation.
void kaleidoscope(WorkImage &canvas, const EffectStep &step)
{
    if (dissolveAmount(step.amount) == 0)
        return;
    constexpr int kWedges = 6;
    const float sector = float(2 * std::numbers::pi / kWedges);
    const float turn = float(step.rotation * std::numbers::pi / 180);
    Scratch folded(canvas.extent);
    const WorkImage &source = canvas;
    eachPixel(folded.image, [&](float *p, int x, int y) {
        // Single precision is plenty for an angle on a frame, and far cheaper.
        const float dx = float(x + 0.5 - step.centre.x());
        const float dy = float(y + 0.5 - step.centre.y());
        const float r = std::sqrt(dx * dx + dy * dy);
        float angle = std::fmod(std::atan2(dy, dx) - turn, sector);
        if (angle < 0)
            angle += sector;
        if (angle > sector / 2)
            angle = sector - angle;
        angle += turn;
        sampleClamped(source, step.centre.x() + r * std::cos(angle), step.centre.y() + r * std::sin(angle), p);
    });
    dissolve(canvas, folded.image, step.amount, canvas);
}

// The Sobel gradient of every channel at a pixel (picture coordinates), edge pixels repeated, scaled so that a
// step of 1 between neighbours gives about 1.
struct Gradient {
    Quad across;
    Quad down;
};

Gradient gradientAt(const WorkImage &image, int x, int y)
{
    const int width = image.extent.width();
    const int height = image.extent.height();
    const std::size_t left = std::size_t(std::max(x - 1, 0)) * 4;
    const std::size_t middle = std::size_t(x) * 4;
    const std::size_t right = std::size_t(std::min(x + 1, width - 1)) * 4;
    const float *above = image.pixels.data() + std::size_t(std::max(y - 1, 0)) * image.rowFloats();
    const float *row = image.pixels.data() + std::size_t(y) * image.rowFloats();
    const float *below = image.pixels.data() + std::size_t(std::min(y + 1, height - 1)) * image.rowFloats();
    const Quad two = Quad::all(2);
    const Quad quarter = Quad::all(0.25f);
    const Quad across = (Quad::load(above + right) + two * Quad::load(row + right) + Quad::load(below + right)) -
                        (Quad::load(above + left) + two * Quad::load(row + left) + Quad::load(below + left));
    const Quad down = (Quad::load(below + left) + two * Quad::load(below + middle) + Quad::load(below + right)) -
                      (Quad::load(above + left) + two * Quad::load(above + middle) + Quad::load(above + right));
    return {across * quarter, down * quarter};
}

// Flat colours in four shades with dark ink where the luminance changes sharply.
void comic(WorkImage &canvas, double amount)
{
    if (dissolveAmount(amount) == 0)
        return;
    Scratch drawn(canvas.extent);
    const WorkImage &source = canvas;
    const int left = canvas.extent.left();
    const int top = canvas.extent.top();
    eachPixel(drawn.image, [&](float *p, int x, int y) {
        const Gradient gradient = gradientAt(source, x - left, y - top);
        float across[4];
        float down[4];
        gradient.across.store(across);
        gradient.down.store(down);
        const float edge = std::sqrt(luma(across) * luma(across) + luma(down) * luma(down));
        const float t = std::clamp((edge - 0.15f) / 0.3f, 0.0f, 1.0f);
        const float darkness = t * t * (3 - 2 * t);
        std::copy_n(source.pixels.data() + std::size_t(y - top) * source.rowFloats() + std::size_t(x - left) * 4, 4, p);
        onStraight(p, [&](float *c) {
            for (int k = 0; k < 3; ++k)
                c[k] = std::nearbyint(std::clamp(c[k], 0.0f, 1.0f) * 3) / 3 * (1 - darkness);
        });
    });
    dissolve(canvas, drawn.image, amount, canvas);
}

// Bright coloured edge lines over a darkened picture.
void edges(WorkImage &canvas, double amount)
{
    if (dissolveAmount(amount) == 0)
        return;
    Scratch lit(canvas.extent);
    const WorkImage &source = canvas;
    const float darker = float(std::pow(2.0, -1.5));
    const int left = canvas.extent.left();
    const int top = canvas.extent.top();
    eachPixel(lit.image, [&](float *p, int x, int y) {
        const Gradient gradient = gradientAt(source, x - left, y - top);
        float across[4];
        float down[4];
        gradient.across.store(across);
        gradient.down.store(down);
        const float *at = source.pixels.data() + std::size_t(y - top) * source.rowFloats() + std::size_t(x - left) * 4;
        float glow[3];
        for (int c = 0; c < 3; ++c)
            glow[c] = std::sqrt(across[c] * across[c] + down[c] * down[c]) * 6;
        colourControls(glow, 2, 0);
        for (int c = 0; c < 3; ++c)
            p[c] = std::clamp(std::max(glow[c], 0.0f) + at[c] * darker, 0.0f, at[3]);
        p[3] = at[3];
    });
    dissolve(canvas, lit.image, amount, canvas);
}

} // namespace

void dissolve(const WorkImage &from, const WorkImage &to, double amount, WorkImage &into)
{
    const float t = dissolveAmount(amount);
    if (t == 0) {
        copyPixels(from, into);
        return;
    }
    if (t == 1) {
        copyPixels(to, into);
        return;
    }
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float *a = from.row(y);
            const float *b = to.row(y);
            float *out = into.row(y);
            for (std::size_t i = 0; i < into.rowFloats(); ++i)
                out[i] = a[i] + (b[i] - a[i]) * t;
        }
    });
}

void grain(WorkImage &image, qint64 seed, double amount)
{
    if (!(amount > 0) || image.isEmpty())
        return;
    const qint64 offset = grainOffset(seed);
    const qint64 down = qint64(std::floor(0.61 * double(offset)));
    const float as = float(0.35 * amount);
    eachPixel(image, [&](float *p, int x, int y) {
        // Grey from the noise, a little darker, laid over with the overlay blend at the grain's opacity.
        const float cs = grainNoise(x - offset, y + down) - 0.1f;
        const float ab = p[3];
        for (int c = 0; c < 3; ++c) {
            const float cb = ab > 0 ? p[c] / ab : 0;
            const float overlay = cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
            p[c] = (1 - ab) * cs * as + (1 - as) * p[c] + as * ab * overlay;
        }
        p[3] = ab + as * (1 - ab);
    });
}

void scanlines(WorkImage &image, double amount, double lineHeight)
{
    const float alpha = float(std::clamp(0.45 * amount, 0.0, 1.0));
    if (!(alpha > 0) || !(lineHeight > 0) || image.isEmpty())
        return;
    const double bottom = image.extent.top() + image.extent.height();
    forRowBands(image.extent.top(), image.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // Counted from the bottom edge, the first band dark.
            const qint64 band = qint64(std::floor((bottom - (y + 0.5)) / lineHeight));
            if (band % 2 != 0)
                continue;
            float *p = image.row(y);
            for (std::size_t i = 0; i < image.rowFloats(); i += 4) {
                for (int c = 0; c < 3; ++c)
                    p[i + c] *= 1 - alpha;
                p[i + 3] = alpha + (1 - alpha) * p[i + 3];
            }
        }
    });
}

void rgbSplit(const WorkImage &image, double shift, WorkImage &into)
{
    Scratch aligned;
    const WorkImage &source = covering(image, into.extent, aligned);
    const int left = into.extent.left();
    const int width = into.extent.width();
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        std::vector<float> red(std::size_t(width) * 4);
        std::vector<float> blue(std::size_t(width) * 4);
        for (int y = first; y < end; ++y) {
            shiftedRow(source, shift, 0, y, left, width, false, red.data());
            shiftedRow(source, -shift, 0, y, left, width, false, blue.data());
            const float *green = source.row(y);
            float *out = into.row(y);
            for (std::size_t i = 0; i < std::size_t(width) * 4; i += 4) {
                out[i] = red[i];
                out[i + 1] = green[i + 1];
                out[i + 2] = blue[i + 2];
                out[i + 3] = std::min(1.0f, red[i + 3] + green[i + 3] + blue[i + 3]);
            }
        }
    });
}

void drawTransition(const TransitionStep &step, const WorkImage &fromImage, const WorkImage &toImage, WorkImage &into)
{
    if (into.isEmpty())
        return;
    Scratch fromCopy;
    Scratch toCopy;
    const WorkImage &from = covering(fromImage, into.extent, fromCopy);
    const WorkImage &to = covering(toImage, into.extent, toCopy);
    const WorkImage &shown = step.incomingShown ? to : from;
    const QRectF frame(into.extent);
    const QPointF origin = frame.topLeft();
    switch (step.kind) {
    case TransitionKind::dissolve:
        dissolve(from, to, step.amount, into);
        break;
    case TransitionKind::dipBlack:
    case TransitionKind::dipWhite:
    case TransitionKind::flash:
        dissolveToColour(step.baseIncoming ? to : from, step.colour, step.amount, into);
        break;
    case TransitionKind::blur:
        blurredDissolve(from, to, step.amount, step.blurRadius, into);
        break;
    case TransitionKind::pushLeft:
    case TransitionKind::pushRight:
    case TransitionKind::pushUp:
        drawShiftedOver(from, step.outgoingShift, to, step.incomingShift, true, into);
        break;
    case TransitionKind::slideLeft:
    case TransitionKind::slideUp:
        drawShiftedOver(from, step.outgoingShift, to, step.incomingShift, false, into);
        break;
    case TransitionKind::wipeLeft:
    case TransitionKind::wipeRight:
    case TransitionKind::wipeDown:
    case TransitionKind::split:
        drawWindow(from, to, step.incomingWindow.translated(origin), into);
        break;
    case TransitionKind::circle:
        // The disc's soft edge would show a dot of the incoming picture at the start and leave the corners short
        // of it at the end.
        if (step.p <= 0)
            copyPixels(from, into);
        else if (step.p >= 1)
            copyPixels(to, into);
        else
            drawCircle(from, to, step.circleRadius, into);
        break;
    case TransitionKind::zoomIn:
    case TransitionKind::zoomOut:
        drawZoom(from, to, step, into);
        break;
    case TransitionKind::spin:
        if (step.rotation == 0 && step.spinScale == 1)
            copyPixels(shown, into);
        else
            warpClamped(shown, aboutCentre(frame, step.spinScale, step.rotation), into);
        break;
    case TransitionKind::glitch:
        if (step.channelShift == 0)
            copyPixels(shown, into);
        else
            rgbSplit(shown, step.channelShift, into);
        break;
    case TransitionKind::whip:
        drawWhip(shown, step.shownShift, step.blurRadius, into);
        break;
    }
}

void applyEffect(const EffectStep &step, WorkImage &canvas, double pixelScale)
{
    if (canvas.isEmpty())
        return;
    const QRectF frame(canvas.extent);
    switch (step.kind) {
    case EffectKind::none:
        break;
    case EffectKind::blur:
        softened(canvas, step.radius);
        break;
    case EffectKind::vignette:
        vignette(canvas, step);
        break;
    case EffectKind::grain:
        grain(canvas, step.seed, step.amount);
        break;
    case EffectKind::sharpen:
        sharpen(canvas, step.amount, pixelScale);
        break;
    case EffectKind::letterbox:
        letterbox(canvas, step.size);
        break;
    case EffectKind::blackWhite:
        mixPerPixel(canvas, step.amount, noir);
        break;
    case EffectKind::sepia:
        sepia(canvas, step.amount);
        break;
    case EffectKind::shake:
    case EffectKind::zoomPulse:
    case EffectKind::slowZoom:
        warpInPlace(canvas, aboutCentre(frame, step.scale, 0, step.shift));
        break;
    case EffectKind::flash:
    case EffectKind::strobe:
        blendTowardsWhite(canvas, step.amount);
        break;
    case EffectKind::rgbSplit:
    case EffectKind::vhs: {
        if (step.channelShift != 0) {
            Scratch split(canvas.extent);
            rgbSplit(canvas, step.channelShift, split.image);
            std::swap(canvas.pixels, split.image.pixels);
        }
        if (step.kind == EffectKind::vhs) {
            if (step.saturation != 1)
                eachPixel(canvas, [&](float *p, int, int) {
                    onStraight(p, [&](float *c) { colourControls(c, step.saturation, 0); });
                });
            grain(canvas, step.seed, step.grainAmount);
            scanlines(canvas, step.scanlineAmount, step.size);
        }
        break;
    }
    case EffectKind::lightLeak:
        lightLeak(canvas, step);
        break;
    case EffectKind::scanlines:
        scanlines(canvas, step.amount, step.size);
        break;
    case EffectKind::posterize:
        posterize(canvas, step.levels);
        break;
    case EffectKind::bloom:
        bloom(canvas, step.radius, step.amount);
        break;
    case EffectKind::dreamy:
        dreamy(canvas, step.radius, step.amount);
        break;
    case EffectKind::pixelate:
        pixelate(canvas, step.size, step.centre);
        break;
    case EffectKind::mirror:
        if (step.amount > 0)
            mirror(canvas);
        break;
    case EffectKind::kaleidoscope:
        kaleidoscope(canvas, step);
        break;
    case EffectKind::comic:
        comic(canvas, step.amount);
        break;
    case EffectKind::edges:
        edges(canvas, step.amount);
        break;
    case EffectKind::invert:
        mixPerPixel(canvas, step.amount, [](const float *p, float *out) {
            for (int c = 0; c < 3; ++c)
                out[c] = p[3] - p[c];
            out[3] = p[3];
        });
        break;
    }
}

} // namespace tessary::editlab
