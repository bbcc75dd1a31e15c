/*
 * Resamples, mixes and blurs float RGBA pictures, with most of the work split into bands that run
 * separately. Geometry is worked backwards: a forward map is inverted, and each target pixel looks
 * up where it reads the source. Maps that only scale and move take a route with precomputed
 * columns and rows, while turned ones walk slanted lines tile by tile. Blurs run along the rows
 * first and then down the columns, with a short Gaussian kernel for small deviations, three box
 * blurs for larger ones and a reduced copy for wide ones. Images are addressed either by frame row
 * or, in the blurs, by raw row counted from 0.
 */
#include "Tessary/editlab/looks/PixelPasses.h"

#include <cmath>
#include <utility>

namespace tessary::editlab::passes {
namespace {

// Where each pixel of a row of `into` reads `source` through `forward` (frame to frame): the first pixel's point
// on the source's grid and the step from one pixel to the next.
struct RowWalk {
    // In source pixels, where a whole number is a pixel's centre. It belongs to the target's
    // leftmost column, so x is counted from there even inside a later tile.
    QPointF start;
    QPointF step;
};

RowWalk rowWalk(const WorkImage &source, const QTransform &inverse, int left, int y)
{
    // Centres are mapped to centres: half a pixel is added before the map and taken off after it.
    // Without this a scaled picture would drift by a fraction of a pixel.
    const QPointF first = inverse.map(QPointF(left + 0.5, y + 0.5));
    // One pixel to the right adds (m11, m12) to the mapped point. That step is constant only for
    // maps without perspective.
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

// Needs at least one source pixel, as the clamp's upper bound is sourceCount - 1. Columns pass a
// stride of 4 and rows the floats of a row, so the results are ready-made offsets.
std::vector<ClampedAxis> clampedAxis(int targetOrigin, int count, double scale, double move, int sourceOrigin,
                                     int sourceCount, std::size_t stride)
{
    std::vector<ClampedAxis> axis(std::size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        // For a twofold enlargement the scale is 0.5. With both origins at 0, target pixel 5 reads
        // 5.5 × 0.5 - 0.5 = 2.25, which mixes pixels 2 and 3 with weight 0.25.
        const double at = std::clamp((targetOrigin + k + 0.5) * scale + move - 0.5 - sourceOrigin, 0.0,
                                     double(sourceCount - 1));
        const int index = int(at);
        // At the last source pixel both neighbours are that same pixel, so nothing is read past
        // the end.
        axis[std::size_t(k)] = ClampedAxis{std::size_t(index) * stride,
                                           std::size_t(std::min(index + 1, sourceCount - 1)) * stride,
                                           float(at - index)};
    }
    return axis;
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
        // A coordinate that does not change along the row is inside for the whole span or for none
        // of it, and dividing by the step is impossible.
        if (step == 0) {
            if (!(start >= lowest && start <= highest))
                high = low;
            return;
        }
        double a = (lowest - start) / step;
        double b = (highest - start) / step;
        // A walk running backwards meets the upper bound first.
        if (a > b)
            std::swap(a, b);
        low = std::max(low, std::ceil(a));
        // The end is exclusive, hence the + 1. With start -2.5, step 0.5 and side 10, a is 5.002
        // and b 22.998, so pixels 6 to 22 qualify and read from 0.5 to 8.5.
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
        // Truncation equals rounding down here because the coordinates are not negative. The
        // margin in insideSpan absorbs the small error that the repeated additions build up.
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

// Sizes of three box blurs whose succession comes close to a Gaussian of deviation `sigma`.
std::array<int, 3> boxesFor(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // The sizes must be odd so that each box has a centre pixel and a whole radius.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // Chooses how many boxes take the smaller size so that the variances add up to about sigma
    // squared. For sigma 3, lower is 5 and upper 7; wanted is 1.5, rounded to 2, so the sizes are
    // 5, 5 and 7.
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
    // A pixel needs no clamping when x - radius is at least 0 and x + radius + 1 is below count.
    // For 10 pixels and radius 2 that is x from 2 to 6. On a line shorter than the window the
    // middle part is empty.
    const int safeEnd = std::max(safeFirst, count - radius - 1);
    int x = 0;
    for (; x < safeFirst; ++x) {
        (sum * scale).store(out + std::size_t(x) * stride);
        // The window slides only after the sum has been stored, so each stored value is centred on
        // x.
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
    // The bands here are counted in blocks of columns, not rows, because a running sum must travel
    // the whole height. Each block writes only its own columns. A width of 100 makes 7 blocks, the
    // last one 4 wide.
    forRowBands(0, (width + kColumnBlock - 1) / kColumnBlock, [&](int first, int end) {
        for (int block = first; block < end; ++block) {
            const int x0 = block * kColumnBlock;
            const int columns = std::min(kColumnBlock, width - x0);
            Quad sums[kColumnBlock];
            for (int c = 0; c < columns; ++c)
                sums[c] = Quad::zero();
            // Fills the window of row 0 first; rows above the picture count as copies of the top
            // row.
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
    // No sum is carried from one row to the next here, so the work can be split by rows.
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

} // namespace

// The result refers either to the image passed in or to the copy, so both must outlive its use.
const WorkImage &covering(const WorkImage &image, QRect extent, Scratch &copy)
{
    if (image.extent == extent)
        return image;
    copy.image = makeWorkImage(extent, true);
    // When the two rectangles do not meet, Qt returns a null rectangle whose bottom is above its
    // top, and the loop copies nothing.
    const QRect common = image.extent & extent;
    for (int y = common.top(); y <= common.bottom(); ++y)
        std::copy_n(image.at(common.left(), y), std::size_t(common.width()) * 4, copy.image.at(common.left(), y));
    return copy.image;
}

// Rows are matched by frame position and copied at the target's width, so the source must cover
// those rows with the same left edge.
void copyPixels(const WorkImage &from, WorkImage &into)
{
    if (&from == &into)
        return;
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::copy_n(from.row(y), into.rowFloats(), into.row(y));
    });
}

// Amounts within a thousandth of either end snap to exactly 0 or 1, which lets callers compare
// with == and take a plain copy or fill. NaN fails the first test and counts as 0.
float dissolveAmount(double amount)
{
    if (!(amount > 0.001))
        return 0;
    if (amount >= 0.999)
        return 1;
    return float(amount);
}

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

void shiftedRow(const WorkImage &source, double dx, double dy, int y, int left, int count, bool clamped, float *out)
{
    const int width = source.extent.width();
    const int height = source.extent.height();
    // The bounds keep the later conversion to an integer defined even for infinite shifts. NaN
    // passes through the clamp and is caught below.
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
    // The share of the lower row. If y - dy falls at source row 7.75, row 7 gets 0.25 and row 8
    // gets 0.75.
    float wBottom = float(sy - fy);
    float wTop = 1 - wBottom;
    if (top == nullptr && bottom == nullptr) {
        std::fill_n(out, std::size_t(count) * 4, 0.0f);
        return;
    }
    // Only one of the two rows exists. Pointing both at it keeps the reads valid, and the zero
    // weight makes the absent row transparent. The other weight is not raised to 1, so the
    // picture's edge fades.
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
        // One pixel is worked out in full and copied to the others of its zone.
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

// The length of the pixel from at to at + 1 that lies between from and to: pixel 3 against 3.25 to
// 10 gives 0.75. An empty or reversed range gives 0.
float overlapOf(int at, double from, double to)
{
    return float(std::clamp(std::min(at + 1.0, to) - std::max(double(at), from), 0.0, 1.0));
}

// Uses only the scale and move parts of the two inverse maps; any rotation or shear in them would
// be ignored, so callers must rule it out first. The amount runs from 0 for the first picture
// alone to 1 for the second alone.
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
        // The whole axis is searched because a mirrored map runs through the source backwards,
        // which puts its lowest offset at the end.
        for (const ClampedAxis &at : axis) {
            low = std::min(low, at.first);
            high = std::max(high, at.second);
        }
        // The offsets point at a pixel's first channel, so 4 more are needed to include the last
        // pixel.
        return std::pair<std::size_t, std::size_t>(low, high + 4);
    };
    const auto blendRows = [](const WorkImage &picture, const ClampedAxis &row, std::pair<std::size_t, std::size_t> span,
                              float *into) {
        const float *a = picture.pixels.data() + row.first;
        const float *c = picture.pixels.data() + row.second;
        const Quad wy = Quad::all(row.weight);
        // The mixed row keeps the source row's own offsets, so the column table can index it
        // directly. Entries outside the span are never filled and never read.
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
        // Each band has its own buffers, so bands running at once do not overwrite each other's
        // mixed rows.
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

void warpClamped(const WorkImage &source, const QTransform &forward, WorkImage &into,
                 const WorkImage *second, const QTransform &secondForward, float amount)
{
    if (source.isEmpty() || into.isEmpty())
        return;
    if (second == nullptr && forward.type() == QTransform::TxNone && source.extent == into.extent) {
        copyPixels(source, into);
        return;
    }
    bool invertible = false;
    const QTransform inverse = forward.inverted(&invertible);
    // Without a second picture this begins as true, so the test below depends on the first map
    // alone.
    bool secondInvertible = second == nullptr;
    const QTransform secondInverse = second ? secondForward.inverted(&secondInvertible) : QTransform();
    if (!invertible || !secondInvertible) {
        copyPixels(source, into);
        return;
    }
    const int left = into.extent.left();
    const int width = into.extent.width();
    // Qt numbers its transform types by complexity, so this lets through maps that do nothing,
    // move or scale. An unused second map is the identity and passes too.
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
                    // sampleInside advances its own copy of the pointer, so the move is made again
                    // here.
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

QTransform aboutCentre(QRectF frame, double scale, double rotation, QPointF shift)
{
    const QPointF centre = frame.center();
    // Qt applies the leftmost factor first: centre to the origin, turn, scale, then back. The
    // shift comes last, so it is neither turned nor scaled. For a centre of (50, 25), scale 2, no
    // turn and a shift of (10, 0), the point (60, 25) goes to (80, 25).
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(rotation) *
           QTransform::fromScale(scale, scale) * QTransform::fromTranslate(centre.x() + shift.x(), centre.y() + shift.y());
}

LineBlur::LineBlur(double sigma)
{
    // Either the boxes or the kernel get filled, and an empty kernel is how the users of this type
    // know to run the boxes. At 1.5 the boxes are 3, 3 and 3, too coarse a set of steps to follow
    // smaller deviations.
    if (sigma >= 1.5) {
        boxes = boxesFor(sigma);
        return;
    }
    // Three deviations on either side hold nearly all of the Gaussian: a sigma of 1 gives 7 taps.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        kernel.push_back(float(std::exp(-(k * k) / (2 * sigma * sigma))));
        total += kernel.back();
    }
    // Cutting off the tails changes the sum, so the weights are scaled back to a total of 1. A
    // flat area then keeps its brightness.
    for (float &weight : kernel)
        weight = float(weight / total);
}

// The result ends up in line. The spare must hold 2 × count × stride floats, as its two halves
// serve as separate buffers.
void LineBlur::operator()(float *line, float *spare, int count, std::size_t stride) const
{
    float *first = spare;
    float *second = spare + std::size_t(count) * stride;
    if (!kernel.empty()) {
        kernelPass(line, first, count, stride, kernel);
        for (int x = 0; x < count; ++x)
            std::copy_n(first + std::size_t(x) * stride, 4, line + std::size_t(x) * stride);
        return;
    }
    // Passing from line to first, to second and back to line gives every pass a separate input and
    // output, and no final copy is needed.
    boxPass(line, first, count, stride, (boxes[0] - 1) / 2);
    boxPass(first, second, count, stride, (boxes[1] - 1) / 2);
    boxPass(second, line, count, stride, (boxes[2] - 1) / 2);
}

void softened(WorkImage &image, double sigma)
{
    // The negated test also turns away a NaN sigma.
    if (image.isEmpty() || !(sigma >= 0.5))
        return;
    // For sigma 12 the factor is 8 and the copy is blurred with 1.5. The reduced sigma stays below
    // 2.25, so the nested call does not reduce again.
    const int factor = int(sigma / 1.5);
    if (factor >= 2 && image.extent.width() >= 2 * factor && image.extent.height() >= 2 * factor) {
        // A wide blur is the same to the eye from a copy reduced by box averages, blurred and scaled back.
        const QRect extent = image.extent;
        // With the corner at the origin a pure scale maps the picture onto its reduced copy. The
        // true position is put back after the enlargement.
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
        // Two lines of four channels each, which is what the blur asks for with a stride of 4.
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
        // Three passes leave the result in the other image, just as the single kernel pass does,
        // so one swap serves both branches without copying pixels.
        boxDown(image, other.image, (blur.boxes[2] - 1) / 2);
    }
    std::swap(image.pixels, other.image.pixels);
}

void colourControls(float *c, double saturation, double brightness)
{
    // Taken before the loop, since the loop overwrites the channels it is computed from.
    const float l = luma(c);
    // Saturation 0 gives the grey of the same luma, and 1 keeps the colour. With luma 0.5, channel
    // 0.7, saturation 1.5 and brightness 0.1 the result is 0.9. Nothing is clamped, and alpha is
    // not touched.
    for (int k = 0; k < 3; ++k)
        c[k] = float(l + (c[k] - l) * saturation + brightness);
}

} // namespace tessary::editlab::passes
