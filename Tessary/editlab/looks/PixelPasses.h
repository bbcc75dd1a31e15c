#pragma once

#include "Tessary/editlab/render/WorkImage.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The passes that transitions and effects share: copies, dissolves, moves, warps and blurs on the compositor's
// pictures, with their edge pixels repeated ("clamped") or transparency beyond them. Run on the compositor's pool of
// threads; nothing here keeps state.
namespace tessary::editlab::passes {

// Rec. 709 weights on the gamma values, as the working space has them.
inline constexpr float kLumaRed = 0.2126f;
inline constexpr float kLumaGreen = 0.7152f;
inline constexpr float kLumaBlue = 0.0722f;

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

inline double square(double value)
{
    return value * value;
}

inline float luma(const float *c)
{
    return kLumaRed * c[0] + kLumaGreen * c[1] + kLumaBlue * c[2];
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
    template<typename Operation>
    Quad each(Quad other, Operation operation) const
    {
        return {{operation(value[0], other.value[0]), operation(value[1], other.value[1]),
                 operation(value[2], other.value[2]), operation(value[3], other.value[3])}};
    }
    Quad operator+(Quad other) const { return each(other, [](float a, float b) { return a + b; }); }
    Quad operator-(Quad other) const { return each(other, [](float a, float b) { return a - b; }); }
    Quad operator*(Quad other) const { return each(other, [](float a, float b) { return a * b; }); }
#endif
};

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
void onStraight(float *p, Change change)
{
    const float alpha = p[3];
    if (!(alpha > 0))
        return;
    float c[3] = {p[0] / alpha, p[1] / alpha, p[2] / alpha};
    change(c);
    for (int k = 0; k < 3; ++k)
        p[k] = c[k] * alpha;
}

// `image` when it covers exactly `extent`, else a copy over `extent` (transparent where the image has nothing).
const WorkImage &covering(const WorkImage &image, QRect extent, Scratch &copy);
// `from` into `into` (the same extent); nothing when they are one picture.
void copyPixels(const WorkImage &from, WorkImage &into);
// The amount of a dissolve as drawn: 0 up to 0.001 (and for not a number), 1 from 0.999.
float dissolveAmount(double amount);
// The dissolve from `base` towards an opaque colour filling the frame.
void dissolveToColour(const WorkImage &base, const std::array<float, 4> &colour, double amount, WorkImage &into);
// Row `y` of `source` moved by (dx, dy), for the columns [left, left + count) of the frame, bilinear: outside the
// source transparent, or its edge pixels repeated when `clamped`.
void shiftedRow(const WorkImage &source, double dx, double dy, int y, int left, int count, bool clamped, float *out);
// How much of the pixel [at, at + 1] lies in [from, to].
float overlapOf(int at, double from, double to);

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

// `into` = `source` clamped and carried by `forward` (frame coordinates to frame coordinates), bilinear; then
// mixed `amount` of the way to `second` carried by `secondForward` when a second picture is given.
void warpClamped(const WorkImage &source, const QTransform &forward, WorkImage &into,
                 const WorkImage *second = nullptr, const QTransform &secondForward = {}, float amount = 0);
// warpClamped of a picture only scaled and moved, `inverse` taking frame points of the target to the source's.
void scaledClamped(const WorkImage &source, const QTransform &inverse, WorkImage &into, const WorkImage *second,
                   const QTransform &secondInverse, float amount);
// Turned `rotation` degrees (clockwise on screen) and scaled by `scale` about the centre of `frame`, then moved by
// `shift`.
QTransform aboutCentre(QRectF frame, double scale, double rotation = 0, QPointF shift = {});

// A Gaussian blur of deviation `sigma` with the edge pixels repeated (three box blurs each way for larger ones,
// whose cost does not grow with the radius): rows in place, then down the columns. Deviations under half a pixel
// change nothing that shows.
void softened(WorkImage &image, double sigma);

// How one line of pixels is blurred: three box passes from a deviation of 1.5 pixels on, one pass of the
// Gaussian's own weights below.
struct LineBlur {
    std::array<int, 3> boxes{};
    std::vector<float> kernel;

    explicit LineBlur(double sigma);
    // Blurs `count` pixels lying `stride` floats apart in place; `spare` holds two such lines.
    void operator()(float *line, float *spare, int count, std::size_t stride) const;
};

// Saturation about the luminance and brightness added, on a straight colour.
void colourControls(float *c, double saturation, double brightness);

} // namespace tessary::editlab::passes
