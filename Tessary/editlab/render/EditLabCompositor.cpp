/*
 * Draws one output frame of an edit plan, or tells when the decoder's planes can stand in for that
 * drawing. The call compose first tries composeUntouched, which writes a single unaltered clip
 * straight to bytes; otherwise it builds a float canvas of premultiplied pixels in a fixed order:
 * main picture or transition, layers, filters, effects, the overall look, titles. Pictures and
 * titles both reach the canvas through drawWarped, which picks the cheapest loop that fits the
 * mapping. The static loneClip and the member planarLayout apply matching tests to the same plan,
 * so a change in what compose draws has to be carried over to them. Work images are handed back
 * with releaseWorkImage once they are no longer needed.
 */
#include "Tessary/editlab/render/EditLabCompositor.h"

#include "Tessary/editlab/recipe/EditLabColor.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary::editlab {
namespace {

enum class Blend { normal, multiply, screen, overlay, lighten, darken, add, softLight, difference };

Blend blendOf(const std::optional<QString> &mode)
{
    if (!mode)
        return Blend::normal;
    // Compared exactly: a capitalised name is not one of them and draws source-over.
    static const std::array<std::pair<QLatin1StringView, Blend>, 8> names{{
        {QLatin1StringView("multiply"), Blend::multiply},
        {QLatin1StringView("screen"), Blend::screen},
        {QLatin1StringView("overlay"), Blend::overlay},
        {QLatin1StringView("lighten"), Blend::lighten},
        {QLatin1StringView("darken"), Blend::darken},
        {QLatin1StringView("add"), Blend::add},
        {QLatin1StringView("soft-light"), Blend::softLight},
        {QLatin1StringView("difference"), Blend::difference},
    }};
    for (const auto &[name, blend] : names)
        if (*mode == name)
            return blend;
    return Blend::normal;
}

// The separable blend function on straight colour: canvas `b`, picture `s`.
float separable(Blend blend, float b, float s)
{
    switch (blend) {
    case Blend::multiply:
        return b * s;
    case Blend::screen:
        return b + s - b * s;
    case Blend::overlay:
        // Doubles the canvas value and multiplies below one half, screens above it. With s = 0.5,
        // b = 0.25 gives 0.25 and b = 0.75 gives 0.5 + 0.5 - 0.25 = 0.75, so a mid-grey picture
        // leaves the canvas as it is.
        return b <= 0.5f ? s * 2 * b : s + (2 * b - 1) - s * (2 * b - 1);
    case Blend::lighten:
        return std::max(b, s);
    case Blend::darken:
        return std::min(b, s);
    case Blend::difference:
        return std::abs(b - s);
    case Blend::softLight: {
        if (s <= 0.5f)
            return b - (1 - 2 * s) * b * (1 - b);
        // The two curves meet at b = 0.25, where both give 0.5, so there is no visible step
        // between them.
        const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    // blendPixel deals with these two before it gets here; they are listed so that the switch
    // covers the whole enum.
    case Blend::normal:
    case Blend::add:
        break;
    }
    return s;
}

// One premultiplied picture pixel onto one canvas pixel.
inline void blendPixel(Blend blend, const float *source, float *canvas)
{
    const float as = source[3];
    // Plain source-over: a half-transparent red stored as 0.5 over a canvas red of 0.2 gives 0.5 +
    // 0.5 * 0.2 = 0.6. Alpha follows the same formula, hence four channels.
    if (blend == Blend::normal) {
        for (int c = 0; c < 4; ++c)
            canvas[c] = source[c] + (1 - as) * canvas[c];
        return;
    }
    if (blend == Blend::add) {
        // Alpha is added too, and nothing is clamped here, so values can rise above 1 on the
        // canvas.
        for (int c = 0; c < 4; ++c)
            canvas[c] += source[c];
        return;
    }
    const float ab = canvas[3];
    for (int c = 0; c < 3; ++c) {
        const float cs = source[c];
        const float cb = canvas[c];
        // The blend function needs colour without its alpha. A pixel with no alpha has no colour
        // to recover and counts as black instead of dividing by zero.
        const float straightS = as > 0 ? cs / as : 0;
        const float straightB = ab > 0 ? cb / ab : 0;
        // Three shares: where only the picture covers, where only the canvas covers, and where
        // both do. Multiply with as = 0.5, ab = 1, cs = 0.4 and cb = 0.5 gives 0 + 0.25 + 0.5 *
        // (0.5 * 0.8) = 0.45.
        canvas[c] = (1 - ab) * cs + (1 - as) * cb + as * ab * separable(blend, straightB, straightS);
    }
    // The area covered by either one: two alphas of 0.5 give 0.75. Written after the loop, which
    // works from the old alpha in `ab`.
    canvas[3] = as + ab - as * ab;
}

// A sample position along one axis of a pixel grid whose pixel centres lie on whole numbers: the pixel at or before
// it and the weight of the pixel after it.
struct SampleAxis {
    int first = 0;
    float weight = 0;
};

inline SampleAxis sampleAxis(double position)
{
    // Rounds down and not toward zero: -0.25 must give pixel -1 with weight 0.75 for the next. A
    // bare cast would give pixel 0 and a negative weight.
    const double first = std::floor(position);
    return {int(first), float(position - first)};
}

// The four pixels a bilinear sample reads (left and right of the upper row, then of the lower) and their weights.
struct BilinearTaps {
    float weights[4];
    int xs[4];
    int ys[4];
};

inline BilinearTaps bilinearTaps(SampleAxis column, SampleAxis row)
{
    const float wx = column.weight;
    const float wy = row.weight;
    // The weights add up to 1. With wx = 0.25 and wy = 0.5 they are 0.375, 0.125, 0.375 and 0.125,
    // in the same order as the coordinates below them.
    return {{(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy},
            {column.first, column.first + 1, column.first, column.first + 1},
            {row.first, row.first, row.first + 1, row.first + 1}};
}

// The premultiplied pixel of `image` at a point of its own pixel grid (pixel centres at .5), bilinear, transparent
// outside. A point on a pixel centre gives that pixel exactly.
inline void sampleBilinear(const WorkImage &image, double x, double y, float *out)
{
    // Points count from pixel edges and sampleAxis from pixel centres, hence the 0.5; taking off
    // the extent's corner gives indices into the stored pixels.
    const BilinearTaps taps =
        bilinearTaps(sampleAxis(x - 0.5 - image.extent.left()), sampleAxis(y - 0.5 - image.extent.top()));
    const auto &[weights, xs, ys] = taps;
    const int width = image.extent.width();
    const int height = image.extent.height();
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int k = 0; k < 4; ++k) {
        // A tap outside adds nothing and the other weights are not scaled up, so the border fades:
        // a point right on the left edge gets half of the first pixel.
        if (weights[k] == 0 || xs[k] < 0 || ys[k] < 0 || xs[k] >= width || ys[k] >= height)
            continue;
        const float *p = image.pixels.data() + (std::size_t(ys[k]) * std::size_t(width) + std::size_t(xs[k])) * 4;
        for (int c = 0; c < 4; ++c)
            out[c] += weights[k] * p[c];
    }
}

// Box averages of f × f pixels, so a picture shown below half its size does not shimmer.
WorkImage reducedBy(const WorkImage &image, int factor)
{
    // The size is rounded down but stays at least 1, so a picture 3 pixels wide reduced by 4 keeps
    // one column.
    return boxReduced(image, factor,
        QSize(std::max(1, image.extent.width() / factor), std::max(1, image.extent.height() / factor)));
}

struct Warp {
    // Source pixel grid (extent from the origin) → oriented picture in the frame → moved.
    QTransform orient;
    QTransform motion;
    // Both take a point of the frame after `orient` but before `motion`, so the cut moves along
    // with the picture. When empty, nothing is cut away.
    PictureOps::Coverage crop;
    PictureOps::Coverage mask;
    float opacity = 1;
    Blend blend = Blend::normal;
};

// A run of premultiplied pixels drawn over (source-over at `opacity`) the pixels at `out`, or, with `under`, over
// that one colour (the pixels at `out` not read). Four values at a time with SSE2, in the same operations and order
// as one at a time (no fused multiply-add on this target), so the same bits.
void drawOver(const float *in, float *out, std::size_t pixels, float opacity, const float *under)
{
    // Shared by both loops: the plain one goes on from where the SSE2 one stopped, which is the
    // end whenever SSE2 is built in.
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(opacity);
    const __m128 colour = under ? _mm_loadu_ps(under) : _mm_setzero_ps();
    for (; i < pixels; ++i) {
        const __m128 source = _mm_loadu_ps(in + i * 4);
        const __m128 alpha = _mm_shuffle_ps(source, source, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 below = under ? colour : _mm_loadu_ps(out + i * 4);
        __m128 drawn;
        // Full opacity skips the multiplications. The plain loop makes the same distinction, and
        // the two have to stay alike for equal results.
        if (opacity == 1) {
            drawn = _mm_add_ps(source, _mm_mul_ps(_mm_sub_ps(one, alpha), below));
        } else {
            const __m128 keep = _mm_sub_ps(one, _mm_mul_ps(alpha, scale));
            drawn = _mm_add_ps(_mm_mul_ps(source, scale), _mm_mul_ps(keep, below));
        }
        _mm_storeu_ps(out + i * 4, drawn);
    }
#endif
    for (; i < pixels; ++i) {
        const float *p = in + i * 4;
        float *q = out + i * 4;
        const float keep = opacity == 1 ? 1 - p[3] : 1 - p[3] * opacity;
        for (int c = 0; c < 4; ++c) {
            const float below = under ? under[c] : q[c];
            q[c] = (opacity == 1 ? p[c] : p[c] * opacity) + keep * below;
        }
    }
}

// Where one output column or row samples the source: the first of the two pixels and the weight of the second.
// A picture only scaled and moved (the half-size layer, a title off the pixel grid), drawn over: the general loop's
// sampling and arithmetic, step for step, with each column's and each row's sample position worked out once instead
// of once a pixel.
void drawScaled(const WorkImage &source, const QTransform &inverse, QRect box, float opacity, WorkImage &target)
{
    const auto axis = [](double position, int origin) { return sampleAxis(position - 0.5 - origin); };
    // As the general loop: the row's start mapped, then stepped along by the inverse's first column.
    const double startX = inverse.map(QPointF(box.left() + 0.5, box.top() + 0.5)).x();
    std::vector<SampleAxis> columns(std::size_t(std::max(0, box.width())));
    for (int step = 0; step < box.width(); ++step)
        columns[std::size_t(step)] = axis(startX + step * inverse.m11(), source.extent.left());
    const int width = source.extent.width();
    const int height = source.extent.height();
    // Each band writes its own rows of `target` and only reads `columns`, so the bands do not
    // depend on one another.
    forRowBands(box.top(), box.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const SampleAxis row = axis(inverse.map(QPointF(box.left() + 0.5, y + 0.5)).y(), source.extent.top());
            const int ys[4] = {row.first, row.first, row.first + 1, row.first + 1};
            // Whether a tap's row lies inside is the same for the whole output row, so it is
            // settled here and the inner loop tests the column alone.
            const bool rowInside[4] = {ys[0] >= 0 && ys[0] < height, ys[1] >= 0 && ys[1] < height,
                                       ys[2] >= 0 && ys[2] < height, ys[3] >= 0 && ys[3] < height};
            float *out = target.at(box.left(), y);
            for (const SampleAxis &column : columns) {
                const BilinearTaps taps = bilinearTaps(column, row);
                const auto &weights = taps.weights;
                const auto &xs = taps.xs;
                float pixel[4] = {0, 0, 0, 0};
#if defined(__SSE2__)
                // The four channels at once, each lane the scalar sum in the same order.
                __m128 sum = _mm_setzero_ps();
                for (int k = 0; k < 4; ++k) {
                    if (weights[k] == 0 || !rowInside[k] || xs[k] < 0 || xs[k] >= width)
                        continue;
                    const float *p =
                        source.pixels.data() + (std::size_t(ys[k]) * std::size_t(width) + std::size_t(xs[k])) * 4;
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_loadu_ps(p)));
                }
                _mm_storeu_ps(pixel, sum);
#else
                for (int k = 0; k < 4; ++k) {
                    if (weights[k] == 0 || !rowInside[k] || xs[k] < 0 || xs[k] >= width)
                        continue;
                    const float *p =
                        source.pixels.data() + (std::size_t(ys[k]) * std::size_t(width) + std::size_t(xs[k])) * 4;
                    for (int c = 0; c < 4; ++c)
                        pixel[c] += weights[k] * p[c];
                }
#endif
                // The pixel is premultiplied, so opacity scales its alpha together with its
                // colour.
                if (opacity != 1)
                    for (float &value : pixel)
                        value *= opacity;
                // Opacity is already in the pixel, so the drawing itself runs at 1.
                drawOver(pixel, out, 1, 1, nullptr);
                out += 4;
            }
        }
    });
}

// Draws `source` onto `target` through one inverse mapping per target pixel, over the moved picture's bounding box
// only (also the extent a blend mode is limited to). With `uniform` the target is not filled yet and counts as that
// colour everywhere: the usual picture is then drawn over the colour in the same pass that fills the rest, instead
// of a fill followed by a drawing that reads it back.
void drawWarped(const WorkImage &sourceImage, const Warp &warp, WorkImage &target, const float *uniform = nullptr)
{
    const WorkImage *source = &sourceImage;
    QTransform orient = warp.orient;
    QTransform full = orient * warp.motion;
    WorkImage reduced;
    // The square root of the area factor, an average of the scale both ways that rotation and
    // mirroring do not affect.
    const double scale = std::sqrt(std::abs(full.determinant()));
    if (scale > 0 && scale < 0.5) {
        // At a scale of 0.3, 1 / 0.3 is rounded down to 3 and the reduced picture is then drawn at
        // 0.9. Rounding down keeps the scale left over at or below 1.
        const int factor = int(std::floor(1 / scale));
        reduced = reducedBy(sourceImage, factor);
        source = &reduced;
        // One pixel of the reduced picture spans `factor` source pixels, so this step goes in
        // front and the picture lands where it did before.
        orient = QTransform::fromScale(factor, factor) * orient;
        full = orient * warp.motion;
    }
    bool invertible = false;
    const QTransform inverse = full.inverted(&invertible);
    // Needs no check of its own: `full` contains this motion as a factor, so it can be inverted
    // only if the motion can.
    const QTransform motionInverse = warp.motion.inverted();
    if (!invertible) {
        // A picture squeezed to nothing draws no pixel, but the caller still counts on the target
        // being filled.
        if (uniform)
            fill(target, uniform);
        if (source == &reduced)
            releaseWorkImage(std::move(reduced));
        return;
    }
    // Rounded outward so that partly covered border pixels are visited, then clipped to the target
    // so that no loop writes outside it.
    const QRect box = full.mapRect(QRectF(QPointF(0, 0), QSizeF(source->extent.size()))).toAlignedRect() & target.extent;
    const bool covered = bool(warp.crop) || bool(warp.mask);
    // A whole-pixel shift reads pixels straight; any other mapping steps along each row by the inverse's columns.
    const bool shiftOnly = inverse.type() <= QTransform::TxTranslate && inverse.dx() == std::floor(inverse.dx()) &&
                           inverse.dy() == std::floor(inverse.dy());
    // Every path except the whole-pixel one reads the target while drawing, so the colour must
    // already be there.
    if (uniform && !(shiftOnly && !covered && warp.blend == Blend::normal))
        fill(target, uniform);
    if (shiftOnly && !covered && warp.blend == Blend::normal) {
        // The usual picture (on whole pixels, drawn over, nothing cut away) runs as one tight loop over the source
        // pixels of each row with the general loop's arithmetic; the pixels it does not reach would be drawn
        // transparent, which leaves the canvas as it is.
        const int shiftX = int(inverse.dx()) - source->extent.left();
        const int shiftY = int(inverse.dy()) - source->extent.top();
        const int firstX = std::max(box.left(), -shiftX);
        const int endX = std::min(box.right() + 1, source->extent.width() - shiftX);
        const float opacity = warp.opacity;
        const auto fillColumns = [&](int y, int from, int to) {
            float *out = target.at(from, y);
            for (int x = from; x < to; ++x, out += 4)
                std::copy_n(uniform, 4, out);
        };
        // With `uniform` nothing has been filled yet, so all rows of the target are visited and
        // not just the picture's.
        const int rowsFirst = uniform ? target.extent.top() : box.top();
        const int rowsEnd = uniform ? target.extent.bottom() + 1 : box.bottom() + 1;
        forRowBands(rowsFirst, rowsEnd, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const int sy = y + shiftY;
                // No source pixel reaches this row: it gets the plain colour, or stays as it is if
                // the target was filled before.
                if (y < box.top() || y > box.bottom() || sy < 0 || sy >= source->extent.height() || firstX >= endX) {
                    if (uniform)
                        fillColumns(y, target.extent.left(), target.extent.right() + 1);
                    continue;
                }
                const float *in = source->pixels.data() +
                                  (std::size_t(sy) * std::size_t(source->extent.width()) + std::size_t(firstX + shiftX)) * 4;
                float *out = target.at(firstX, y);
                // The drawing below covers firstX up to endX, so the colour goes to the left and
                // to the right of it. Together they write each pixel of the row once.
                if (uniform) {
                    fillColumns(y, target.extent.left(), firstX);
                    fillColumns(y, endX, target.extent.right() + 1);
                }
                drawOver(in, out, std::size_t(endX - firstX), opacity, uniform);
            }
        });
        if (source == &reduced)
            releaseWorkImage(std::move(reduced));
        return;
    }
    // Scaled or moved by part of a pixel, but upright and with nothing cut away: one set of column
    // positions serves all rows.
    if (!shiftOnly && inverse.type() <= QTransform::TxScale && !covered && warp.blend == Blend::normal) {
        drawScaled(*source, inverse, box, warp.opacity, target);
        if (source == &reduced)
            releaseWorkImage(std::move(reduced));
        return;
    }
    forRowBands(box.top(), box.bottom() + 1, [&](int first, int end) {
        float pixel[4];
        for (int y = first; y < end; ++y) {
            // One mapping per row, then steps of m11 and m12 per pixel. Each position is found
            // from the row's start and not from its neighbour, so rounding errors do not add up
            // along the row.
            const QPointF rowStart = inverse.map(QPointF(box.left() + 0.5, y + 0.5));
            for (int x = box.left(); x <= box.right(); ++x) {
                const QPointF point(x + 0.5, y + 0.5);
                const int step = x - box.left();
                // Reached with a whole-pixel shift when there is a crop, a mask or a blend mode;
                // pixels are still read straight, with no sampling.
                if (shiftOnly) {
                    const int sx = x + int(inverse.dx()) - source->extent.left();
                    const int sy = y + int(inverse.dy()) - source->extent.top();
                    if (sx >= 0 && sy >= 0 && sx < source->extent.width() && sy < source->extent.height())
                        std::copy_n(source->pixels.data() +
                                        (std::size_t(sy) * std::size_t(source->extent.width()) + std::size_t(sx)) * 4,
                                    4, pixel);
                    else
                        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
                } else {
                    sampleBilinear(*source, rowStart.x() + step * inverse.m11(), rowStart.y() + step * inverse.m12(),
                                   pixel);
                }
                float factor = warp.opacity;
                if (covered) {
                    // Crop and mask are defined on the picture where it was placed, so the motion
                    // alone is undone, not the orientation.
                    const QPointF placed = motionInverse.map(point);
                    if (warp.crop)
                        factor *= warp.crop(placed.x(), placed.y());
                    if (warp.mask)
                        factor *= warp.mask(placed.x(), placed.y());
                }
                // Coverage and opacity are one factor on a premultiplied pixel, so alpha is scaled
                // with the colour.
                if (factor != 1)
                    for (float &value : pixel)
                        value *= factor;
                blendPixel(warp.blend, pixel, target.at(x, y));
            }
        }
    });
    if (source == &reduced)
        releaseWorkImage(std::move(reduced));
}

void blendOnto(const WorkImage &layer, Blend blend, float opacity, WorkImage &canvas)
{
    // Both extents are in frame coordinates, so the layer lands where it was drawn and the blend
    // is limited to the area they share.
    const QRect box = layer.extent & canvas.extent;
    forRowBands(box.top(), box.bottom() + 1, [&](int first, int end) {
        float pixel[4];
        for (int y = first; y < end; ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const float *in = layer.at(x, y);
                for (int c = 0; c < 4; ++c)
                    pixel[c] = in[c] * opacity;
                blendPixel(blend, pixel, canvas.at(x, y));
            }
    });
}

QTransform motionTransform(double width, double height, double scale, double rotation, double dx, double dy,
                           bool flipX, bool flipY)
{
    // Y points down here, so a positive angle already turns clockwise on screen.
    return QTransform::fromTranslate(-width / 2, -height / 2) *
           QTransform::fromScale(flipX ? -scale : scale, flipY ? -scale : scale) * QTransform().rotate(rotation) *
           QTransform::fromTranslate(width / 2 + dx, height / 2 + dy);
}

std::array<float, 4> backgroundOf(const std::optional<QString> &background)
{
    const std::optional<RGBAColor> colour = colorFromHex(background);
    // A missing colour, or text that is not a colour, gives opaque black.
    if (!colour)
        return {0, 0, 0, 1};
    const float alpha = float(colour->alpha);
    return {float(colour->red) * alpha, float(colour->green) * alpha, float(colour->blue) * alpha, alpha};
}

// The end is left out, so of two ranges that meet at 100 just the later one holds 100.
bool holds(TickRange range, Ticks time)
{
    return range.start <= time && time < range.end();
}

} // namespace

// What one compose call hands to its helpers. It refers to the caller's plan and sources and must
// not outlive that call; the shared pointer keeps the content alive meanwhile.
struct EditLabCompositor::Frame {
    const EditLabFramePlan &plan;
    std::shared_ptr<const EditLabFramePlan::Content> content;
    Ticks time = 0;
    double seconds = 0;
    qint64 number = 0;
    bool holdIntros = false;
    const SourceFrames &sources;
    QRect area;
};

EditLabCompositor::EditLabCompositor(std::shared_ptr<const PictureOps> ops)
    : m_ops(std::move(ops))
{
}

qint64 EditLabCompositor::frameNumber(int frameRate, double seconds)
{
    // Rounded because seconds derived from ticks may fall just short of a frame: 30 * 0.99999
    // still has to be frame 30 and not 29.
    return qint64(std::round(double(frameRate) * seconds));
}

QList<qsizetype> EditLabCompositor::activeMain(const QList<EditLabFramePlan::Picture> &main, Ticks time)
{
    QList<qsizetype> active;
    // The last picture also holds its own end, so a request for the very end of the timeline shows
    // that picture and not an empty background. Two or more entries mean that pictures overlap in
    // a transition.
    for (qsizetype i = 0; i < main.size(); ++i)
        if (holds(main[i].range, time) || (i == main.size() - 1 && main[i].range.end() == time))
            active.append(i);
    return active;
}

double EditLabCompositor::transitionProgress(const EditLabFramePlan::Picture &outgoing,
                                             const EditLabFramePlan::Picture &incoming, Ticks time)
{
    // If the outgoing picture ends at 5 s and the incoming one starts at 4 s, time 4.25 gives
    // 0.25. The floor of 0.001 avoids a division by zero when the two merely touch; the result is
    // not clamped here.
    const double overlap = secondsFromTicks(outgoing.range.end()) - secondsFromTicks(incoming.range.start);
    return (secondsFromTicks(time) - secondsFromTicks(incoming.range.start)) / std::max(overlap, 0.001);
}

double EditLabCompositor::titleAlpha(const EditLabFramePlan::Title &title, double q, bool holdIntros)
{
    // Written as a negated test so that a NaN time also hides the title. Both ends of the title
    // count as inside.
    if (!(q >= 0 && q <= title.duration))
        return 0;
    if (!(title.fade > 0))
        return title.opacity;
    // With holdIntros the title counts as already faded in, while the fade at its end still
    // applies.
    const double fadeIn = holdIntros ? 1 : q / title.fade;
    const double fadeOut = (title.duration - q) / title.fade;
    // The smaller of the two wins when a short title is still fading in while it fades out:
    // duration 1, fade 1, q = 0.75 gives min(0.25, 0.75) = 0.25.
    if (fadeIn < 1)
        return std::min(fadeOut, fadeIn) * title.opacity;
    if (fadeOut < 1)
        return fadeOut * title.opacity;
    return title.opacity;
}

double EditLabCompositor::effectiveOpacity(double opacity)
{
    // Nearly full opacity becomes exactly 1, which lets the drawing loops take their opaque
    // branch; NaN counts as full as well. Negative values end at 0 below.
    if (std::isnan(opacity) || opacity >= 0.999)
        return 1;
    return std::max(opacity, 0.0);
}

QImage EditLabCompositor::compose(const EditLabFramePlan &plan, Ticks time, const SourceFrames &sources) const
{
    const RenderSize render = plan.render();
    const double seconds = secondsFromTicks(time);
    const Frame frame{plan,
                      plan.content(),
                      time,
                      seconds,
                      frameNumber(plan.frameRate(), seconds),
                      plan.holdIntros(),
                      sources,
                      QRect(0, 0, render.width, render.height)};
    const EditLabFramePlan::Content &content = *frame.content;
    try {
        // Must stay equivalent to what follows: for a lone unaltered clip the result is returned
        // from here and the canvas is never built.
        if (std::optional<QImage> untouched = composeUntouched(frame))
            return *untouched;

        WorkImage canvas = makeWorkImage(frame.area, false);
        const std::array<float, 4> background = backgroundOf(content.background);

        // The main pictures are drawn over the background as they fill it in (see drawWarped).
        const QList<qsizetype> active = activeMain(content.main, time);
        // A single picture takes the background along and fills the canvas itself; with none or
        // several, the canvas is filled here first.
        if (active.size() == 1) {
            drawPicture(frame, content.main[active.front()], canvas, true, background.data());
        } else {
            fill(canvas, background.data());
        }
        if (active.size() > 1) {
            // First and last of the active ones. If three pictures overlap, the middle one is not
            // drawn.
            const EditLabFramePlan::Picture &outgoing = content.main[active.front()];
            const EditLabFramePlan::Picture &incoming = content.main[active.back()];
            WorkImage from = makeWorkImage(frame.area, false);
            WorkImage to = makeWorkImage(frame.area, false);
            // Each side is drawn as a full frame over its own background, so the transition mixes
            // complete frames and not loose pictures.
            drawPicture(frame, outgoing, from, true, background.data());
            drawPicture(frame, incoming, to, true, background.data());
            const QString kind = outgoing.transition.value_or(QStringLiteral("dissolve"));
            m_ops->transition(kind, from, to, frame.number, transitionProgress(outgoing, incoming, time), canvas);
            releaseWorkImage(std::move(from));
            releaseWorkImage(std::move(to));
        }
        // Drawn in list order, so a later layer covers an earlier one.
        for (const EditLabFramePlan::Picture &layer : content.layers)
            if (holds(layer.range, time))
                drawPicture(frame, layer, canvas, false);
        // Filters come after the layers and change everything drawn so far, though not the titles,
        // which are drawn last.
        for (const EditLabFramePlan::Filter &filter : content.filters)
            if (filter.start <= seconds && seconds < filter.start + filter.duration)
                m_ops->look(canvas, filter.look, plan.baseFolder());
        // An effect gets the time since its own start, so it runs the same wherever it is placed
        // on the timeline.
        for (const EditLabFramePlan::Effect &effect : content.effects)
            if (seconds >= effect.start && seconds < effect.start + effect.duration)
                m_ops->effect(effect.kind, canvas, frame.number, effect.intensity, seconds - effect.start);
        m_ops->look(canvas, content.look, plan.baseFolder());
        for (const EditLabFramePlan::Title &title : content.titles)
            drawTitle(frame, title, canvas);
        QImage result = imageOf(canvas, frame.area);
        releaseWorkImage(std::move(canvas));
        return result;
    } catch (const std::bad_alloc &) {
        throw EditLabError::exportError(QStringLiteral("The frame could not be composed."));
    } catch (const std::length_error &) {
        // A vector asked for more elements than it can ever hold throws this and not bad_alloc; to
        // the caller both mean that the frame does not fit.
        throw EditLabError::exportError(QStringLiteral("The frame could not be composed."));
    }
}

// Finds the one main picture that makes up the whole frame with nothing done to it, or null. The
// pointer leads into `content`, so it is valid only while the content lives.
const EditLabFramePlan::Picture *EditLabCompositor::lonePicture(const EditLabFramePlan::Content &content, Ticks time,
                                                                bool holdIntros)
{
    const double seconds = secondsFromTicks(time);
    const QList<qsizetype> active = activeMain(content.main, time);
    if (active.size() != 1)
        return nullptr;
    const EditLabFramePlan::Picture &picture = content.main[active.front()];
    // Keyframes rule a picture out by being there, even if their values would change nothing. A
    // blur background matters only to a fitted picture, since that is the case in which
    // drawPicture makes the blurred bars.
    const bool untouched = (!picture.transform || picture.transform->isIdentity()) &&
                           (!picture.keyframes || picture.keyframes->isEmpty()) &&
                           (!picture.look || picture.look->isNeutral()) && !picture.animIn && !picture.animOut &&
                           !picture.animLoop && !(picture.fit && content.background == QStringLiteral("blur")) &&
                           (!content.look || content.look->isNeutral());
    // A still carries its own image and has no frame among the sources, so it goes the general
    // way.
    if (!untouched || !picture.still.isNull())
        return nullptr;
    const auto isActive = [&](double start, double duration) { return start <= seconds && seconds < start + duration; };
    if (std::any_of(content.layers.begin(), content.layers.end(),
                    [&](const EditLabFramePlan::Picture &layer) { return holds(layer.range, time); }) ||
        std::any_of(content.filters.begin(), content.filters.end(),
                    [&](const EditLabFramePlan::Filter &filter) { return isActive(filter.start, filter.duration); }) ||
        std::any_of(content.effects.begin(), content.effects.end(),
                    [&](const EditLabFramePlan::Effect &effect) { return isActive(effect.start, effect.duration); }) ||
        std::any_of(content.titles.begin(), content.titles.end(), [&](const EditLabFramePlan::Title &title) {
            // A title that cannot be drawn or has faded out fully leaves no mark on the frame, so
            // it does not count.
            return title.picture && !title.picture->failed()
                && titleAlpha(title, seconds - title.start, holdIntros) > 0;
        }))
        return nullptr;
    return &picture;
}

std::optional<int> EditLabCompositor::loneClip(const EditLabFramePlan &plan, Ticks time)
{
    const std::shared_ptr<const EditLabFramePlan::Content> content = plan.content();
    const EditLabFramePlan::Picture *picture = lonePicture(*content, time, plan.holdIntros());
    // Stricter than lonePicture: any placement, even a mere shift, would need the pixels redrawn.
    // The id is copied out because `content` may go when this returns.
    if (picture == nullptr || picture->visualId == 0 || !picture->orient.isIdentity())
        return std::nullopt;
    return picture->visualId;
}

namespace {

// A clip picture drawn as decoded: at the render size, unturned, with nothing of its own applied to it.
bool drawnAsDecoded(const EditLabFramePlan::Picture &picture)
{
    // Does not look at the picture's transform: planarLayout refuses one on a main picture but
    // allows a plain scale and shift on a layer.
    return picture.visualId != 0 && picture.still.isNull() && picture.orient.isIdentity() &&
           (!picture.keyframes || picture.keyframes->isEmpty()) && (!picture.look || picture.look->isNeutral()) &&
           !picture.animIn && !picture.animOut && !picture.animLoop;
}

// A whole number, given back as one; none for anything else (fractions, NaN, out of range).
std::optional<int> wholeNumber(double value)
{
    // Comes before the conversion to int, which is undefined for values out of range; NaN fails
    // the comparison too.
    if (!(std::abs(value) < 1e9))
        return std::nullopt;
    const double rounded = std::round(value);
    // Allows for the rounding of a few transforms: 479.9999999999 counts as 480, while 479.5 is
    // refused.
    if (std::abs(value - rounded) > 1e-9)
        return std::nullopt;
    return int(rounded);
}

} // namespace

// Describes the frame as clips to lay over one another as they are: a main clip, possibly mixed
// with a second, then whole layers and titles. Each test mirrors a step of compose; whatever needs
// pixels to be recomputed gives none, and the caller has to compose.
std::optional<EditLabCompositor::PlanarLayout> EditLabCompositor::planarLayout(const EditLabFramePlan &plan,
                                                                             Ticks time) const
{
    const std::shared_ptr<const EditLabFramePlan::Content> shared = plan.content();
    const EditLabFramePlan::Content &content = *shared;
    const RenderSize render = plan.render();
    const QRect area(0, 0, render.width, render.height);
    const double seconds = secondsFromTicks(time);
    const bool holdIntros = plan.holdIntros();
    const auto isActive = [&](double start, double duration) { return start <= seconds && seconds < start + duration; };
    if ((content.look && !content.look->isNeutral()) ||
        std::any_of(content.filters.begin(), content.filters.end(),
                    [&](const EditLabFramePlan::Filter &filter) { return isActive(filter.start, filter.duration); }) ||
        std::any_of(content.effects.begin(), content.effects.end(),
                    [&](const EditLabFramePlan::Effect &effect) { return isActive(effect.start, effect.duration); }))
        return std::nullopt;

    PlanarLayout layout;
    const QList<qsizetype> active = activeMain(content.main, time);
    // The layout has room for a main and an incoming clip. No picture, or three at once, cannot be
    // expressed in it.
    if (active.isEmpty() || active.size() > 2)
        return std::nullopt;
    for (const qsizetype index : active) {
        const EditLabFramePlan::Picture &picture = content.main[index];
        if (!drawnAsDecoded(picture) || (picture.transform && !picture.transform->isIdentity()) ||
            (picture.fit && content.background == QStringLiteral("blur")))
            return std::nullopt;
    }
    layout.main = content.main[active.front()].visualId;
    if (active.size() == 2) {
        const EditLabFramePlan::Picture &outgoing = content.main[active.front()];
        const EditLabFramePlan::Picture &incoming = content.main[active.back()];
        // Called with the same kind, frame number and progress that compose gives the transition;
        // none means that it is not a plain mix at this moment.
        const std::optional<float> mix =
            m_ops->straightMix(outgoing.transition.value_or(QStringLiteral("dissolve")),
                               frameNumber(plan.frameRate(), seconds), transitionProgress(outgoing, incoming, time),
                               area.size());
        if (!mix)
            return std::nullopt;
        layout.incoming = incoming.visualId;
        layout.mix = *mix;
    }

    for (const EditLabFramePlan::Picture &layer : content.layers) {
        if (!holds(layer.range, time))
            continue;
        // Passes only a layer that compose would draw opaque, upright and source-over with nothing
        // cut out. The pose is tested as well, since animate is the one to say what no animation
        // looks like.
        const EditRecipe::Transform placement = layer.transform.value_or(EditRecipe::Transform{});
        const double scale = placement.scale.value_or(1);
        if (!drawnAsDecoded(layer) || placement.rotation.value_or(0) != 0 || placement.flipX.value_or(false) ||
            placement.flipY.value_or(false) || effectiveOpacity(placement.opacity.value_or(1)) != 1 ||
            blendOf(placement.blend) != Blend::normal || placement.crop || placement.mask || placement.chroma ||
            placement.cutout.value_or(false) || !(scale > 0) ||
            !(m_ops->animate(std::nullopt, std::nullopt, std::nullopt, secondsFromTicks(time - layer.range.start),
                             secondsFromTicks(layer.range.duration)) == AnimationPose{}))
            return std::nullopt;
        // In a 1920 by 1080 frame, scale 0.5 with x and y at 0.25 moves the centre to 1440, 810,
        // so the layer spans 960 to 1920 and 540 to 1080, all even.
        const QRectF placed =
            motionTransform(render.width, render.height, scale, 0, placement.x.value_or(0) * render.width,
                            placement.y.value_or(0) * render.height, false, false)
                .mapRect(QRectF(area));
        const std::optional<int> left = wholeNumber(placed.left());
        const std::optional<int> top = wholeNumber(placed.top());
        const std::optional<int> right = wholeNumber(placed.right());
        const std::optional<int> bottom = wholeNumber(placed.bottom());
        // 4:2:0 keeps one colour sample for two pixels each way: the layer's edges must fall between samples.
        if (!left || !top || !right || !bottom || *left % 2 != 0 || *top % 2 != 0 || *right % 2 != 0 ||
            *bottom % 2 != 0 || *right <= *left || *bottom <= *top)
            return std::nullopt;
        // QRect corners are inclusive, hence one less than the right and bottom edges.
        const QRect rect(QPoint(*left, *top), QPoint(*right - 1, *bottom - 1));
        // A layer that sticks out of the frame is refused and not clipped.
        if (!area.contains(rect))
            return std::nullopt;
        layout.layers.append({layer.visualId, rect});
    }

    for (const EditLabFramePlan::Title &title : content.titles) {
        const double q = seconds - title.start;
        const double alpha = titleAlpha(title, q, holdIntros);
        // Skips what drawTitle would skip, so a hidden title does not stop the layout.
        if (!(alpha > 0) || !title.picture)
            continue;
        const std::optional<QImage> image = title.picture->image();
        if (!image || image->isNull())
            continue;
        const AnimationPose pose = m_ops->animate(holdIntros ? std::nullopt : title.animIn, title.animOut,
                                                  title.animLoop, q, title.duration);
        // Titles are passed on as finished images, so one that is turned, keyframed or in the
        // middle of an animation needs the general path.
        if (!(pose == AnimationPose{}) || (title.keyframes && !title.keyframes->isEmpty()) || title.rotation != 0)
            return std::nullopt;
        // Can be a fraction of a pixel and is passed on unrounded: an image 101 wide centred on
        // 200 starts at 149.5.
        const QPointF topLeft(title.centre.x() - image->width() / 2.0, title.centre.y() - image->height() / 2.0);
        if (!(std::abs(topLeft.x()) < 1e9 && std::abs(topLeft.y()) < 1e9))
            return std::nullopt;
        layout.titles.append({*image, topLeft, float(effectiveOpacity(alpha))});
    }
    return layout;
}

std::optional<QImage> EditLabCompositor::composeUntouched(const Frame &frame) const
{
    const EditLabFramePlan::Content &content = *frame.content;
    const EditLabFramePlan::Picture *lone = lonePicture(content, frame.time, frame.holdIntros);
    if (lone == nullptr)
        return std::nullopt;
    const EditLabFramePlan::Picture &picture = *lone;
    const auto source = frame.sources.find(picture.visualId);
    // Decoded frames come as RGBA8888 with every alpha at 255; a picture with real alpha goes the general way.
    if (source == frame.sources.end() || source->second.isNull() ||
        (source->second.hasAlphaChannel() && source->second.format() != QImage::Format_RGBA8888))
        return std::nullopt;

    // A decoded frame is opaque: sample it straight into the 8-bit frame over the background, with the general
    // path's arithmetic and no float canvas.
    const QImage &image = source->second.format() == QImage::Format_RGBA8888 ||
                                  source->second.format() == QImage::Format_RGBX8888
                              ? source->second
                              : source->second.convertToFormat(QImage::Format_RGBX8888);
    const std::array<float, 4> background = backgroundOf(content.background);
    std::array<uchar, 4> backgroundBytes{};
    // Rounded and clamped as the sampling loop below does it, so the bare background has the same
    // bytes on either path.
    for (int c = 0; c < 4; ++c)
        backgroundBytes[std::size_t(c)] = uchar(std::lround(std::clamp(background[std::size_t(c)], 0.0f, 1.0f) * 255));
    QImage result(frame.area.size(), QImage::Format_RGBA8888_Premultiplied);
    // QImage reports a failed allocation by being null; thrown like this, it reaches the handler
    // in compose that turns it into an export error.
    if (result.isNull())
        throw std::bad_alloc();
    bool invertible = false;
    const QTransform inverse = picture.orient.inverted(&invertible);
    const QRect box = invertible ? picture.orient.mapRect(QRectF(QPointF(0, 0), QSizeF(image.size()))).toAlignedRect() &
                                       frame.area
                                 : QRect();
    // The usual clip at the render size covers the whole frame, so no background shows.
    if (box != frame.area) {
        for (int y = 0; y < result.height(); ++y) {
            uchar *line = result.scanLine(y);
            for (int x = 0; x < result.width(); ++x)
                std::copy(backgroundBytes.begin(), backgroundBytes.end(), line + std::size_t(x) * 4);
        }
    }
    // The picture has no area, so the background already drawn is the whole frame.
    if (!invertible)
        return result;
    // A picture placed on whole pixels samples each pixel centre exactly: its bytes are copied row by row, opaque,
    // which is what the sampling below gives there, bit for bit, at a fraction of the work.
    if (inverse.type() <= QTransform::TxTranslate && inverse.dx() == std::floor(inverse.dx()) &&
        inverse.dy() == std::floor(inverse.dy())) {
        // Target pixel to image pixel: a picture placed at x = 10 gives -10, so column 10 reads
        // image column 0. The box is clipped to where the picture lies, so these reads stay inside
        // the image.
        const int shiftX = int(inverse.dx());
        const int shiftY = int(inverse.dy());
        const int pixels = box.width();
        forRowBands(box.top(), box.bottom() + 1, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const uchar *in = image.constScanLine(y + shiftY) + std::size_t(box.left() + shiftX) * 4;
                uchar *out = result.scanLine(y) + std::size_t(box.left()) * 4;
                std::memcpy(out, in, std::size_t(pixels) * 4);
                for (int x = 0; x < pixels; ++x)
                    out[std::size_t(x) * 4 + 3] = 255;
            }
        });
        return result;
    }
    const int width = image.width();
    const int height = image.height();
    forRowBands(box.top(), box.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uchar *line = result.scanLine(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                const QPointF at = inverse.map(QPointF(x + 0.5, y + 0.5));
                const BilinearTaps taps = bilinearTaps(sampleAxis(at.x() - 0.5), sampleAxis(at.y() - 0.5));
                const auto &[weights, xs, ys] = taps;
                float pixel[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    if (weights[k] == 0 || xs[k] < 0 || ys[k] < 0 || xs[k] >= width || ys[k] >= height)
                        continue;
                    const uchar *p = image.constScanLine(ys[k]) + std::size_t(xs[k]) * 4;
                    // The image is opaque, so its colour needs no multiplying by alpha.
                    for (int c = 0; c < 3; ++c)
                        pixel[c] += weights[k] * (float(p[c]) / 255.0f);
                    // Adds up how much of the sample falls inside the image: 1 within it, less
                    // along its border, where the background shows through by the rest.
                    pixel[3] += weights[k];
                }
                uchar *out = line + std::size_t(x) * 4;
                for (int c = 0; c < 4; ++c) {
                    const float value = pixel[c] + (1 - pixel[3]) * background[std::size_t(c)];
                    out[c] = uchar(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
                }
            }
        }
    });
    return result;
}

// Works in three stages: the picture's own pixels are changed first (cutout, key, look), then it
// is placed with crop and mask, then moved and blended. `uniform` stands for a canvas not filled
// yet, and each way out of here has to leave it filled.
void EditLabCompositor::drawPicture(const Frame &frame, const EditLabFramePlan::Picture &picture, WorkImage &canvas,
                                    bool main, const float *uniform) const
{
    const EditLabFramePlan::Content &content = *frame.content;
    const RenderSize render = frame.plan.render();
    // A canvas still to be filled with `uniform` is filled before anything other than the final drawing reads it.
    const auto settle = [&] {
        // The exchange clears `uniform`, so the fill happens at most once and the final drawing
        // then treats the canvas as filled.
        if (uniform)
            fill(canvas, std::exchange(uniform, nullptr));
    };
    WorkImage source;
    if (!picture.still.isNull()) {
        source = workImageOf(picture.still);
    } else {
        const auto found = frame.sources.find(picture.visualId);
        if (found == frame.sources.end() || found->second.isNull()) {
            // A visual with no frame leaves the plain background, not whatever the canvas held.
            settle();
            return;
        }
        source = workImageOf(found->second);
    }
    // Keyframes and animations count from the picture's own start and not from the start of the
    // timeline.
    const double local = secondsFromTicks(frame.time - picture.range.start);
    const EditRecipe::Transform placement =
        picture.transform.value_or(EditRecipe::Transform{}).applying(picture.keyframes, local);

    if (placement.cutout.value_or(false))
        m_ops->personCutout(source, picture.still.isNull());
    m_ops->chromaKey(source, placement.chroma);
    m_ops->look(source, picture.look, frame.plan.baseFolder());

    // The picture's rectangle in the frame before any motion; crop and mask are worked out against
    // it.
    const QRectF oriented = picture.orient.mapRect(QRectF(QPointF(0, 0), QSizeF(source.extent.size())));
    Warp warp;
    warp.orient = picture.orient;
    warp.crop = m_ops->crop(placement.crop, oriented);
    warp.mask = m_ops->mask(placement.mask, oriented, render);

    if (main && picture.fit && content.background == QStringLiteral("blur")) {
        settle();
        // The bars show the same picture enlarged to cover the frame, blurred and a little darker.
        const double k = std::max(render.width / std::max(oriented.width(), 1.0),
                                  render.height / std::max(oriented.height(), 1.0));
        WorkImage placed = makeWorkImage(oriented.toAlignedRect());
        // The motion is not set yet, so the blurred backdrop stays put while the sharp picture
        // moves over it. Crop and mask do apply.
        drawWarped(source, warp, placed);
        WorkImage filled = makeWorkImage(frame.area, false);
        const QTransform cover = QTransform::fromTranslate(-oriented.center().x(), -oriented.center().y()) *
                                 QTransform::fromScale(k, k) *
                                 QTransform::fromTranslate(render.width / 2.0, render.height / 2.0);
        const QTransform uncover = cover.inverted();
        const QRect edge = placed.extent;
        forRowBands(0, render.height, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                for (int x = 0; x < render.width; ++x) {
                    const QPointF at = uncover.map(QPointF(x + 0.5, y + 0.5));
                    // The placed picture's edge pixels repeat outward.
                    const int sx = std::clamp(int(std::floor(at.x())), edge.left(), edge.right());
                    const int sy = std::clamp(int(std::floor(at.y())), edge.top(), edge.bottom());
                    std::copy_n(placed.at(sx, sy), 4, filled.at(x, y));
                }
        });
        releaseWorkImage(std::move(placed));
        gaussianBlur(filled, 40, true);
        // About 0.66; alpha keeps its factor of 1, so the backdrop gets darker but not more
        // transparent.
        const float darker = float(std::pow(2.0, -0.6));
        scaleChannels(filled, darker, darker, darker, 1);
        // Replaces the background filled by settle. Swapping the pixels alone is enough because
        // both images cover frame.area, which compose gives its canvases too.
        std::swap(canvas.pixels, filled.pixels);
        releaseWorkImage(std::move(filled));
    }

    const AnimationPose pose = m_ops->animate(frame.holdIntros ? std::nullopt : picture.animIn, picture.animOut,
                                              picture.animLoop, local,
                                              secondsFromTicks(picture.range.duration));
    // Animation and placement combine: scales multiply, angles and offsets add up. Offsets are
    // fractions of the frame, so 0.25 is 480 pixels at width 1920.
    const double scale = placement.scale.value_or(1) * pose.scale;
    const double rotation = placement.rotation.value_or(0) + pose.rotation;
    const double dx = (placement.x.value_or(0) + pose.offsetX) * render.width;
    const double dy = (placement.y.value_or(0) + pose.offsetY) * render.height;
    const bool flipX = placement.flipX.value_or(false);
    const bool flipY = placement.flipY.value_or(false);
    // Left as the exact identity when nothing moves, so that rounding in the composed transform
    // cannot keep drawWarped from its whole-pixel loop.
    if (!(scale == 1 && rotation == 0 && dx == 0 && dy == 0 && !flipX && !flipY))
        warp.motion = motionTransform(render.width, render.height, scale, rotation, dx, dy, flipX, flipY);

    const float opacity = float(effectiveOpacity(placement.opacity.value_or(1) * pose.opacity));
    const Blend blend = blendOf(placement.blend);
    if (pose.blur > 0.5) {
        // The moved picture is blurred on its own layer before its opacity and blend apply.
        const QRect box = warp.orient.operator*(warp.motion)
                              .mapRect(QRectF(QPointF(0, 0), QSizeF(source.extent.size())))
                              .toAlignedRect() &
                          frame.area;
        // blendOnto reads the canvas, so it has to hold the background by now.
        settle();
        WorkImage layer = makeWorkImage(box);
        // The warp still has opacity 1 and the normal blend here; both are applied once, when the
        // blurred layer goes onto the canvas.
        drawWarped(source, warp, layer);
        gaussianBlur(layer, pose.blur, true);
        blendOnto(layer, blend, opacity, canvas);
        releaseWorkImage(std::move(layer));
    } else {
        warp.opacity = opacity;
        warp.blend = blend;
        // `uniform` is null by now if settle has run, and the picture is then drawn over what is
        // there.
        drawWarped(source, warp, canvas, uniform);
    }
    releaseWorkImage(std::move(source));
}

void EditLabCompositor::drawTitle(const Frame &frame, const EditLabFramePlan::Title &title, WorkImage &canvas) const
{
    const double q = frame.seconds - title.start;
    double alpha = titleAlpha(title, q, frame.holdIntros);
    if (!(alpha > 0) || !title.picture)
        return;
    // Drawn only now that the title shows; a picture that cannot be drawn leaves the title out.
    const std::optional<QImage> image = title.picture->image();
    if (!image || image->isNull())
        return;
    const RenderSize render = frame.plan.render();
    const AnimationPose pose = m_ops->animate(frame.holdIntros ? std::nullopt : title.animIn, title.animOut,
                                              title.animLoop, q, title.duration);
    // The full size is kept for the placement below, so a title partly revealed grows from its
    // left edge and does not shift its centre.
    const QSize size = image->size();
    QImage shown = *image;
    // Cuts the image on the right: 200 pixels at a reveal of 0.3 leave 60.
    if (pose.reveal < 1)
        shown = image->copy(0, 0, std::max(0, int(std::lround(size.width() * pose.reveal))), size.height());
    if (shown.isNull() || shown.width() == 0)
        return;
    WorkImage picture = workImageOf(shown);
    QTransform origin;
    if (pose.blur > 0.5) {
        // No clamping: the blurred title's edges fade out into a margin of three deviations.
        const int margin = int(std::ceil(3 * pose.blur));
        WorkImage padded = makeWorkImage(QRect(0, 0, picture.extent.width() + 2 * margin,
                                               picture.extent.height() + 2 * margin));
        for (int y = 0; y < picture.extent.height(); ++y)
            std::copy_n(picture.row(y), picture.rowFloats(), padded.at(margin, y + margin));
        gaussianBlur(padded, pose.blur, false);
        // After the swap `padded` holds the image without a margin, and that is the one released.
        std::swap(picture, padded);
        releaseWorkImage(std::move(padded));
        // Takes the margin back out: the title's corner lies at (margin, margin) in the padded
        // image and returns to the origin, so the blur does not move the title.
        origin = QTransform::fromTranslate(-margin, -margin);
    }

    QPointF centre = title.centre;
    double rotation = title.rotation;
    double keyframeScale = 1;
    double keyframeOpacity = 1;
    if (title.keyframes && !title.keyframes->isEmpty()) {
        // A keyframed position or angle takes the place of the title's own, while scale and
        // opacity multiply with the animation's. Parts that are not set keep the title's values,
        // or 1.
        const EditRecipe::Keyframe sampled = interpolateKeyframes(*title.keyframes, q);
        if (sampled.x)
            centre.setX(render.width * *sampled.x);
        // Keyframe y counts from the top, as the frame does here.
        if (sampled.y)
            centre.setY(render.height * *sampled.y);
        if (sampled.rotation)
            rotation = *sampled.rotation;
        keyframeScale = sampled.scale.value_or(1);
        keyframeOpacity = sampled.opacity.value_or(1);
    }
    alpha *= pose.opacity * keyframeOpacity;
    const double scale = keyframeScale * pose.scale;
    Warp warp;
    warp.orient = origin;
    // Turns and scales about the middle of the full title, then moves that middle to `centre` plus
    // the animation's offset.
    warp.motion = QTransform::fromTranslate(-size.width() / 2.0, -size.height() / 2.0) * QTransform::fromScale(scale, scale) *
                  QTransform().rotate(rotation + pose.rotation) *
                  QTransform::fromTranslate(centre.x() + render.width * pose.offsetX,
                                            centre.y() + render.height * pose.offsetY);
    // Fade, animation and keyframes are multiplied before the clamp, so a factor above 1 can make
    // up for a fade but the result does not go past 1.
    warp.opacity = float(effectiveOpacity(alpha));
    drawWarped(picture, warp, canvas);
    releaseWorkImage(std::move(picture));
}

} // namespace tessary::editlab
