/*
 * Keeps the compositor's float pictures and works on them: conversion from and to QImage, filling,
 * channel scaling, box reduction and Gaussian blur. Two shared pools support this: a mutex-guarded
 * list of float buffers, which makeWorkImage takes from and releaseWorkImage gives back to, and
 * the threads on which forRowBands spreads rows. A blur returns its temporary pictures when done,
 * so later ones can reuse the memory. Bands of one parallel step write separate rows of the
 * target, which is why they take no lock.
 */
#include "Tessary/editlab/render/WorkImage.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary::editlab {
namespace {

// A handful of frame-sized buffers: a frame with a transition and a blurred layer needs five at once.
constexpr std::size_t kPooledBuffers = 8;

// Guards the vector that pool() returns; hold it for every look at or change to that vector.
std::mutex &poolMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::vector<float>> &pool()
{
    static std::vector<std::vector<float>> buffers;
    return buffers;
}

// Made on first use and never deleted, so no destructor waits for its threads at exit.
// idealThreadCount() - 1 is 0 on a single core, hence the lower bound of 1.
QThreadPool &bandPool()
{
    static QThreadPool *threads = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return *threads;
}

// Rows [first, end) of `source` blurred along x into `target` (same extent).
void blurRows(const WorkImage &source, WorkImage &target, const std::vector<float> &kernel, bool clampEdges, int first,
              int end)
{
    const int radius = int(kernel.size() / 2);
    const int width = source.extent.width();
    for (int y = first; y < end; ++y) {
        const float *in = source.pixels.data() + std::size_t(y) * std::size_t(width) * 4;
        float *out = target.pixels.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                int sx = x + k;
                if (sx < 0 || sx >= width) {
                    // A skipped tap is not made up for by rescaling, so the sum falls towards the
                    // border as if zeros lay outside; when clamped, the edge pixel takes that
                    // weight instead.
                    if (!clampEdges)
                        continue;
                    sx = std::clamp(sx, 0, width - 1);
                }
                const float weight = kernel[std::size_t(k + radius)];
                const float *p = in + std::size_t(sx) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += weight * p[c];
            }
            std::copy(sum, sum + 4, out + std::size_t(x) * 4);
        }
    }
}

// Turns columns into rows, so blurAlongX can serve for both directions. Source pixel (x, y) lands
// at row x, column y; the bands run over source columns, which are the result's rows.
WorkImage transposed(const WorkImage &image)
{
    WorkImage result = makeWorkImage(QRect(0, 0, image.extent.height(), image.extent.width()), false);
    const int width = image.extent.width();
    const int height = image.extent.height();
    forRowBands(0, width, [&](int first, int end) {
        for (int x = first; x < end; ++x)
            for (int y = 0; y < height; ++y)
                std::copy_n(image.pixels.data() + (std::size_t(y) * width + x) * 4, 4,
                            result.pixels.data() + (std::size_t(x) * height + y) * 4);
    });
    return result;
}

// Needs a second buffer because blurRows still reads the unblurred neighbours of pixels already
// done. After the swap `target` holds the old pixels, and that buffer goes back to the pool.
void blurAlongX(WorkImage &image, const std::vector<float> &kernel, bool clampEdges)
{
    WorkImage target = makeWorkImage(image.extent, false);
    forRowBands(0, image.extent.height(),
                [&](int first, int end) { blurRows(image, target, kernel, clampEdges, first, end); });
    std::swap(image.pixels, target.pixels);
    releaseWorkImage(std::move(target));
}

// Weights out to three standard deviations: sigma 2 gives radius 6 and 13 weights. Dividing by
// their total keeps a flat area at its value. Sigma is a divisor and must be above 0, which
// gaussianBlur checks.
std::vector<float> gaussianKernel(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const double value = std::exp(-(k * k) / (2 * sigma * sigma));
        kernel[std::size_t(k + radius)] = float(value);
        total += value;
    }
    for (float &value : kernel)
        value = float(value / total);
    return kernel;
}

// The blur of an image at its own size, the extent moved to the origin while it runs.
void blurInPlace(WorkImage &image, double sigma, bool clampEdges)
{
    const QRect extent = image.extent;
    image.extent.moveTo(0, 0);
    const std::vector<float> kernel = gaussianKernel(sigma);
    blurAlongX(image, kernel, clampEdges);
    // A two-dimensional Gaussian is the product of one along x and one along y, so a second pass
    // over the turned picture completes it.
    WorkImage turned = transposed(image);
    blurAlongX(turned, kernel, clampEdges);
    WorkImage back = transposed(turned);
    releaseWorkImage(std::move(turned));
    std::swap(image.pixels, back.pixels);
    releaseWorkImage(std::move(back));
    image.extent = extent;
}

// Values clamped to 0…1 as bytes, ×255 and rounded half up; a value that is not a number gives 0. The compiler
// leaves the plain loop scalar (a float conversion may trap), so SSE2 does sixteen at a time with the same
// operations in the same order.
void storeBytes(const float *in, uchar *out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    for (; i + 16 <= count; i += 16) {
        __m128i quads[4];
        for (int k = 0; k < 4; ++k) {
            // _mm_max_ps returns its second operand when one is NaN, so zero must stand second;
            // with the operands swapped a NaN would leave the next step as 1 and be stored as 255.
            const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4 * k), zero), one);
            // Truncating after adding a half rounds: 0.5 becomes 127.5, then 128.0, and is stored
            // as 128.
            quads[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), half));
        }
        const __m128i low = _mm_packs_epi32(quads[0], quads[1]);
        const __m128i high = _mm_packs_epi32(quads[2], quads[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = in[i] > 0.0f ? uchar(int(std::min(in[i], 1.0f) * 255.0f + 0.5f)) : uchar(0);
}

// The first pixels of a row of 8-bit RGBA as premultiplied floats, four at a time with SSE2 and the scalar loop's
// operations (value ÷ 255, then × alpha ÷ 255 when `straight`), so the results are the same bits; returns how many
// pixels it did (the caller does the rest).
int loadPremultiplied(const uchar *in, float *out, int pixels, bool straight)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128 divisor = _mm_set1_ps(255.0f);
    // Colour times alpha; alpha itself times one.
    const __m128 keepAlpha = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m128 one = _mm_set1_ps(1.0f);
    // Each step loads 16 bytes, so it runs only while four whole pixels remain and does not read
    // past the row.
    for (; i + 4 <= pixels; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + std::size_t(i) * 4));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int k = 0; k < 4; ++k) {
            __m128 value = _mm_div_ps(_mm_cvtepi32_ps(words[k]), divisor);
            if (straight) {
                const __m128 alpha = _mm_shuffle_ps(value, value, _MM_SHUFFLE(3, 3, 3, 3));
                // Alpha in the three colour lanes and 1 in the fourth, so alpha itself is not
                // squared.
                const __m128 factor = _mm_or_ps(_mm_andnot_ps(keepAlpha, alpha), _mm_and_ps(keepAlpha, one));
                value = _mm_mul_ps(value, factor);
            }
            _mm_storeu_ps(out + (std::size_t(i) + std::size_t(k)) * 4, value);
        }
    }
#else
    (void)in;
    (void)out;
    (void)pixels;
    (void)straight;
#endif
    return i;
}

} // namespace

// Takes the first pooled buffer with enough capacity, not the best fitting one. An empty extent
// becomes QRect(), whose width and height are 0, so no floats are asked for.
WorkImage makeWorkImage(QRect extent, bool cleared)
{
    WorkImage image;
    image.extent = extent.isEmpty() ? QRect() : extent;
    const std::size_t floats = std::size_t(image.extent.width()) * std::size_t(image.extent.height()) * 4;
    {
        const std::lock_guard hold(poolMutex());
        auto &buffers = pool();
        const auto found = std::find_if(buffers.begin(), buffers.end(),
                                        [floats](const std::vector<float> &buffer) { return buffer.capacity() >= floats; });
        if (found != buffers.end()) {
            image.pixels = std::move(*found);
            buffers.erase(found);
        }
    }
    // Done after the lock is let go, so zeroing a large buffer holds up no other thread. A pooled
    // buffer has the capacity already, so neither call reallocates it.
    if (cleared)
        image.pixels.assign(floats, 0.0f);
    else
        image.pixels.resize(floats);
    return image;
}

void releaseWorkImage(WorkImage &&image)
{
    if (image.pixels.capacity() == 0)
        return;
    const std::lock_guard hold(poolMutex());
    auto &buffers = pool();
    // When the pool is full the buffer stays in `image` and is freed with that object.
    if (buffers.size() < kPooledBuffers)
        buffers.push_back(std::move(image.pixels));
    image.extent = QRect();
}

WorkImage workImageOf(const QImage &image, QPoint origin)
{
    // Decoded frames arrive as straight RGBA: premultiplied here, in parallel, rather than by a serial conversion.
    const bool straight = image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888;
    const QImage rgba = straight || image.format() == QImage::Format_RGBA8888_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    WorkImage result = makeWorkImage(QRect(origin, rgba.size()), false);
    const int width = rgba.width();
    forRowBands(0, rgba.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uchar *in = rgba.constScanLine(y);
            float *out = result.pixels.data() + std::size_t(y) * std::size_t(width) * 4;
            const int done = loadPremultiplied(in, out, width, straight);
            // Finishes the pixels loadPremultiplied left: with SSE2 and width 1366 it did 1364, so
            // two remain. A straight red of 200 with alpha 128 gives 200 ÷ 255 × 128 ÷ 255, about
            // 0.394.
            for (int i = done * 4; i < width * 4; i += 4) {
                const float alpha = float(in[i + 3]) / 255.0f;
                const float scale = straight ? alpha : 1.0f;
                out[i] = float(in[i]) / 255.0f * scale;
                out[i + 1] = float(in[i + 1]) / 255.0f * scale;
                out[i + 2] = float(in[i + 2]) / 255.0f * scale;
                out[i + 3] = alpha;
            }
        }
    });
    return result;
}

QImage imageOf(const WorkImage &image, QRect area)
{
    QImage result(area.size(), QImage::Format_RGBA8888_Premultiplied);
    // The result is null when the allocation failed, but also when the area is empty.
    if (result.isNull())
        throw std::bad_alloc();
    // Without overlap this is QRect(), with top 0 and bottom -1, so the loop below gets no rows.
    const QRect common = area & image.extent;
    // A frame the image covers is written whole below.
    if (common != area)
        result.fill(Qt::transparent);
    const int values = common.width() * 4;
    // QRect's bottom() is the last row inside, so the end of the range is one more.
    forRowBands(common.top(), common.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            storeBytes(image.at(common.left(), y),
                       result.scanLine(y - area.top()) + std::size_t(common.left() - area.left()) * 4, values);
    });
    return result;
}

// The four values are copied as given, so the colour has to be premultiplied already.
void fill(WorkImage &image, const float rgba[4])
{
    forRowBands(image.extent.top(), image.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *row = image.row(y);
            for (std::size_t i = 0; i < image.rowFloats(); i += 4)
                std::copy_n(rgba, 4, row + i);
        }
    });
}

// The pixels are premultiplied, so fading a picture to half takes 0.5 for all four factors, not
// for alpha alone.
void scaleChannels(WorkImage &image, float red, float green, float blue, float alpha)
{
    const float factors[4] = {red, green, blue, alpha};
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] *= factors[i % 4];
}

void gaussianBlur(WorkImage &image, double sigma, bool clampEdges)
{
    // Written as a negation so that a NaN sigma returns here too.
    if (image.isEmpty() || !(sigma > 0))
        return;
    // A sigma below 12 gives 1 and is blurred at full size. Above that the reduced sigma stays
    // from 6 to under 12: 30 gives factor 5 and sigma 6, so 37 weights instead of 181.
    const int factor = std::max(1, int(sigma / 6));
    const int width = image.extent.width();
    const int height = image.extent.height();
    if (factor == 1 || width < 2 * factor || height < 2 * factor) {
        blurInPlace(image, sigma, clampEdges);
        return;
    }
    // Reduce by box averages, blur at the reduced size, then sample back up bilinearly.
    const int smallWidth = (width + factor - 1) / factor;
    const int smallHeight = (height + factor - 1) / factor;
    WorkImage reduced = boxReduced(image, factor, QSize(smallWidth, smallHeight));
    blurInPlace(reduced, sigma / factor, clampEdges);
    forRowBands(0, height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // Maps pixel centres to block centres: with factor 5, row 7 is the middle of rows 5 to
            // 9 and gives 1.0; row 8 gives 1.2, so block 2 gets weight 0.2. Row 0 gives -0.4 and
            // is clamped to 0, which also lets int() round down.
            const double fy = std::clamp((y + 0.5) / factor - 0.5, 0.0, double(smallHeight - 1));
            const int y0 = int(fy);
            const int y1 = std::min(y0 + 1, smallHeight - 1);
            const float wy = float(fy - y0);
            for (int x = 0; x < width; ++x) {
                const double fx = std::clamp((x + 0.5) / factor - 0.5, 0.0, double(smallWidth - 1));
                const int x0 = int(fx);
                const int x1 = std::min(x0 + 1, smallWidth - 1);
                const float wx = float(fx - x0);
                const float *a = reduced.pixels.data() + (std::size_t(y0) * smallWidth + x0) * 4;
                const float *b = reduced.pixels.data() + (std::size_t(y0) * smallWidth + x1) * 4;
                const float *c = reduced.pixels.data() + (std::size_t(y1) * smallWidth + x0) * 4;
                const float *d = reduced.pixels.data() + (std::size_t(y1) * smallWidth + x1) * 4;
                float *out = image.pixels.data() + (std::size_t(y) * width + x) * 4;
                for (int k = 0; k < 4; ++k)
                    out[k] = (a[k] * (1 - wx) + b[k] * wx) * (1 - wy) + (c[k] * (1 - wx) + d[k] * wx) * wy;
            }
        }
    });
    releaseWorkImage(std::move(reduced));
}

void forRowBands(int top, int bottom, const std::function<void(int, int)> &band)
{
    const int rows = bottom - top;
    if (rows <= 0)
        return;
    QThreadPool &threads = bandPool();
    // About four bands a thread, so uneven bands still share out well, but at least 8 rows each:
    // 1080 rows on 7 threads give 1080 / 28 = 38 rows, hence 29 bands, the last of 16.
    const int bandRows = std::max(8, rows / (threads.maxThreadCount() * 4));
    if (rows <= bandRows || threads.maxThreadCount() == 1) {
        band(top, bottom);
        return;
    }
    std::vector<int> starts;
    for (int y = top; y < bottom; y += bandRows)
        starts.push_back(y);
    QtConcurrent::blockingMap(&threads, starts,
                              [&](int start) { band(start, std::min(bottom, start + bandRows)); });
}

WorkImage boxReduced(const WorkImage &image, int factor, QSize size)
{
    const int width = image.extent.width();
    const int height = image.extent.height();
    const int smallWidth = size.width();
    WorkImage reduced = makeWorkImage(QRect(QPoint(0, 0), size), false);
    forRowBands(0, size.height(), [&](int first, int end) {
        for (int sy = first; sy < end; ++sy)
            for (int sx = 0; sx < smallWidth; ++sx) {
                float sum[4] = {0, 0, 0, 0};
                int count = 0;
                // Blocks are cut off at the image's border: 101 columns by factor 5 make 21
                // blocks, the last one column wide.
                for (int y = sy * factor; y < std::min(height, (sy + 1) * factor); ++y)
                    for (int x = sx * factor; x < std::min(width, (sx + 1) * factor); ++x) {
                        const float *p = image.pixels.data() + (std::size_t(y) * width + x) * 4;
                        for (int c = 0; c < 4; ++c)
                            sum[c] += p[c];
                        ++count;
                    }
                float *out = reduced.pixels.data() + (std::size_t(sy) * smallWidth + sx) * 4;
                // A block wholly outside the image has count 0; dividing by 1 then gives zeros,
                // not NaN.
                for (int c = 0; c < 4; ++c)
                    out[c] = sum[c] / float(std::max(count, 1));
            }
    });
    return reduced;
}

} // namespace tessary::editlab
