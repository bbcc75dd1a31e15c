/*
 * Builds one YUV 4:2:0 output frame in three passes over the same planes: the base copied or
 * mixed, then layers scaled straight into their rectangles, then pictures blended on top.
 * `compose` checks each decoded input with `takes` before reading its planes, and a failed check
 * or FFmpeg call ends in the same export error. Later passes draw over what earlier ones wrote, so
 * their order is the stacking order. The result is a newly allocated frame; between calls only the
 * scalers persist.
 */
#include "Tessary/editlab/media/PlanarComposer.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tessary {

using namespace media;

namespace {

[[noreturn]] void notComposed()
{
    throw EditLabError::exportError(QStringLiteral("The frame could not be composed."));
}

const AVFrame &frameOf(const DecodedPicture &picture)
{
    if (!picture.planes || !picture.planes->frame)
        notComposed();
    return *picture.planes->frame;
}

// Rows of a plane: the luma's height, or the chroma's half of it.
int planeRows(const AVFrame &frame, int plane)
{
    return plane == 0 ? frame.height : frame.height / 2;
}

int planeColumns(const AVFrame &frame, int plane)
{
    return plane == 0 ? frame.width : frame.width / 2;
}

// BT.709 in limited range, as the film is tagged: luma weights and the steps of luma and chroma over 8 bits.
constexpr float kRed = 0.2126f;
constexpr float kBlue = 0.0722f;
constexpr float kGreen = 1 - kRed - kBlue;
constexpr float kLumaSpan = 219.0f / 255.0f;
constexpr float kChromaSpan = 224.0f / 255.0f;

// Rounds first, then clamps, so a sum a little outside 0…255 sticks at the end instead of wrapping
// round: 255.6 becomes 256, then 255.
uint8_t toByte(float value)
{
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Premultiplied luma (above black), chroma (about grey) and coverage of one pixel of a picture drawn over.
struct Sample {
    // The first three are on the planes' 8-bit scale without the 16 or 128 offset; alpha alone
    // runs 0…1.
    float luma = 0;
    float blue = 0;
    float red = 0;
    float alpha = 0;
};

// Draws a premultiplied picture over the planes with its top left corner at `topLeft`, at `opacity`: each luma
// sample over its pixel, each chroma sample over its two by two pixels (their mean colour and coverage). Off the
// pixel grid the picture is sampled bilinearly (transparent outside), as the RGB drawing samples it.
void drawOver(AVFrame &frame, const QImage &source, QPointF topLeft, float opacity)
{
    const QImage image = source.format() == QImage::Format_RGBA8888_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QRect frameArea(0, 0, frame.width, frame.height);
    // toAlignedRect rounds outwards, so partly covered edge pixels are in the box: a 4 pixel wide
    // picture at x = 10.5 touches columns 10 to 14.
    const QRect box = QRectF(topLeft, QSizeF(image.size())).toAlignedRect() & frameArea;
    // Written as a negation so that a NaN opacity also draws nothing.
    if (box.isEmpty() || !(opacity > 0))
        return;
    // The picture at each pixel of the box, converted once.
    std::vector<Sample> samples(std::size_t(box.width()) * std::size_t(box.height()));
    const int width = image.width();
    const int height = image.height();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const double py = y - topLeft.y();
        const double fy = std::floor(py);
        const int y0 = int(fy);
        const float wy = float(py - fy);
        for (int x = box.left(); x <= box.right(); ++x) {
            const double px = x - topLeft.x();
            const double fx = std::floor(px);
            const int x0 = int(fx);
            const float wx = float(px - fx);
            // Shares of the four source pixels round the point; bit 0 of k picks the column, bit 1
            // the row. For a picture at x = 10.5, column 10 gives px = −0.5, x0 = −1 and wx = 0.5:
            // the left neighbour is outside, so the pixel gets half of source column 0 and the
            // edge fades.
            const float weights[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            float pixel[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const int sx = x0 + (k & 1);
                const int sy = y0 + (k >> 1);
                // On the pixel grid the weights are 1, 0, 0, 0, so the source pixel passes
                // unchanged. Outside neighbours are skipped without sharing out their weight,
                // which makes them count as transparent.
                if (weights[k] == 0 || sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                const uchar *p = image.constScanLine(sy) + std::size_t(sx) * 4;
                for (int c = 0; c < 4; ++c)
                    pixel[c] += weights[k] * float(p[c]);
            }
            const float luma = kRed * pixel[0] + kGreen * pixel[1] + kBlue * pixel[2];
            Sample &sample =
                samples[std::size_t(y - box.top()) * std::size_t(box.width()) + std::size_t(x - box.left())];
            // On premultiplied colour the matrix needs no division by alpha. Opaque white gives
            // 255 · 219/255 = 219, which lands on 16 + 219 = 235; pure blue gives a blue
            // difference of 112, which lands on 240.
            sample.luma = kLumaSpan * luma;
            sample.blue = kChromaSpan * (pixel[2] - luma) / (2 * (1 - kBlue));
            sample.red = kChromaSpan * (pixel[0] - luma) / (2 * (1 - kRed));
            sample.alpha = pixel[3] / 255.0f;
        }
    }
    // Transparent outside the box, so a chroma sample that straddles its edge averages in empty
    // pixels and is covered only in part.
    const auto sampleAt = [&](int x, int y) {
        if (!box.contains(x, y))
            return Sample{};
        return samples[std::size_t(y - box.top()) * std::size_t(box.width()) + std::size_t(x - box.left())];
    };
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uint8_t *row = frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0];
        const Sample *line = samples.data() + std::size_t(y - box.top()) * std::size_t(box.width());
        for (int x = box.left(); x <= box.right(); ++x) {
            const Sample &s = line[x - box.left()];
            const float below = float(row[x]) - 16;
            // Source over with the black offset taken out: the plane keeps 1 − opacity · alpha of
            // itself. Opaque white over 100 is 100 + (219 − 84) = 235.
            row[x] = toByte(16 + below + opacity * (s.luma - s.alpha * below));
        }
    }
    const int lastColumn = std::min(box.right() / 2, frame.width / 2 - 1);
    const int lastRow = std::min(box.bottom() / 2, frame.height / 2 - 1);
    for (int cy = box.top() / 2; cy <= lastRow; ++cy) {
        uint8_t *blueRow = frame.data[1] + std::ptrdiff_t(cy) * frame.linesize[1];
        uint8_t *redRow = frame.data[2] + std::ptrdiff_t(cy) * frame.linesize[2];
        for (int cx = box.left() / 2; cx <= lastColumn; ++cx) {
            Sample mean;
            for (int k = 0; k < 4; ++k) {
                const Sample s = sampleAt(2 * cx + (k & 1), 2 * cy + (k >> 1));
                mean.blue += s.blue / 4;
                mean.red += s.red / 4;
                mean.alpha += s.alpha / 4;
            }
            const float blue = float(blueRow[cx]) - 128;
            const float red = float(redRow[cx]) - 128;
            blueRow[cx] = toByte(128 + blue + opacity * (mean.blue - mean.alpha * blue));
            redRow[cx] = toByte(128 + red + opacity * (mean.red - mean.alpha * red));
        }
    }
}

} // namespace

// Owns the scaler contexts; unused places hold null, which sws_freeContext accepts.
struct PlanarComposer::Private {
    // One scaler per layer place, kept while the layers keep their sizes.
    std::vector<SwsContext *> scalers;

    ~Private()
    {
        for (SwsContext *scaler : scalers)
            sws_freeContext(scaler);
    }
};

PlanarComposer::PlanarComposer() : d(std::make_unique<Private>()) {}

PlanarComposer::~PlanarComposer() = default;

bool PlanarComposer::takes(const DecodedPicture &picture)
{
    if (!picture.planes || !picture.planes->frame)
        return false;
    const AVFrame &frame = *picture.planes->frame;
    const AVRational aspect = frame.sample_aspect_ratio;
    // An unset aspect ratio (0 in either part) counts as square. In the same way an unset range
    // passes below: only the full-range tag is refused.
    const bool square = aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den;
    return frame.format == AV_PIX_FMT_YUV420P && frame.width > 0 && frame.height > 0 && frame.width % 2 == 0 &&
           frame.height % 2 == 0 && square && colorspaceOf(frame) == AVCOL_SPC_BT709 &&
           frame.color_range != AVCOL_RANGE_JPEG;
}

DecodedPicture PlanarComposer::compose(const DecodedPicture &base, const DecodedPicture *incoming, float mix,
                                       const std::vector<Layer> &layers, const std::vector<Title> &titles)
{
    const AVFrame &from = frameOf(base);
    if (!takes(base) || (incoming && (!takes(*incoming) || frameOf(*incoming).width != from.width ||
                                      frameOf(*incoming).height != from.height)))
        notComposed();
    FramePointer made(av_frame_alloc());
    if (!made)
        notComposed();
    AVFrame &frame = *made;
    frame.format = AV_PIX_FMT_YUV420P;
    frame.width = from.width;
    frame.height = from.height;
    if (av_frame_get_buffer(&frame, 0) < 0)
        notComposed();
    frame.color_primaries = from.color_primaries;
    frame.color_trc = from.color_trc;
    frame.colorspace = from.colorspace;
    frame.color_range = from.color_range;
    frame.sample_aspect_ratio = from.sample_aspect_ratio;

    // The mix in 256ths: a + (b − a)·t, rounded.
    const int share = incoming ? std::clamp(int(std::lround(double(mix) * 256)), 0, 256) : 0;
    const AVFrame *to = incoming ? &frameOf(*incoming) : nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = planeRows(frame, plane);
        const auto columns = std::size_t(planeColumns(frame, plane));
        for (int y = 0; y < rows; ++y) {
            const uint8_t *a = from.data[plane] + std::ptrdiff_t(y) * from.linesize[plane];
            uint8_t *out = frame.data[plane] + std::ptrdiff_t(y) * frame.linesize[plane];
            if (share == 0 || to == nullptr) {
                std::memcpy(out, a, columns);
                continue;
            }
            const uint8_t *b = to->data[plane] + std::ptrdiff_t(y) * to->linesize[plane];
            if (share == 256) {
                std::memcpy(out, b, columns);
                continue;
            }
            // Half way (share 128) between 100 and 201: (12800 + 25728 + 128) >> 8 = 151. The
            // largest sum, 255 · 256 + 128, shifts back to 255, so the byte cannot overflow.
            for (std::size_t x = 0; x < columns; ++x)
                out[x] = uint8_t((a[x] * (256 - share) + b[x] * share + 128) >> 8);
        }
    }

    // Grows only: places beyond a shorter layer list keep their scaler for a later frame, and no
    // owned pointer is cut off unfreed.
    if (d->scalers.size() < layers.size())
        d->scalers.resize(layers.size(), nullptr);
    for (std::size_t index = 0; index < layers.size(); ++index) {
        const Layer &layer = layers[index];
        const AVFrame &source = frameOf(layer.picture);
        const QRect placed = layer.placed;
        // Even edges put the rectangle on whole chroma samples, as the halved offsets below need.
        if (!takes(layer.picture) || placed.isEmpty() || placed.left() % 2 != 0 || placed.top() % 2 != 0 ||
            placed.width() % 2 != 0 || placed.height() % 2 != 0 ||
            !QRect(0, 0, frame.width, frame.height).contains(placed))
            notComposed();
        // Box averages below half size, bilinear above, as the RGB drawing samples a scaled picture.
        d->scalers[index] = sws_getCachedContext(d->scalers[index], source.width, source.height, AV_PIX_FMT_YUV420P,
                                                 placed.width(), placed.height(), AV_PIX_FMT_YUV420P, SWS_AREA,
                                                 nullptr, nullptr, nullptr);
        // sws_getCachedContext frees the old context when the sizes change, so its result had to
        // replace the stored pointer even if null; otherwise the destructor would free a dead one.
        if (d->scalers[index] == nullptr)
            notComposed();
        // The scaler writes into the frame itself: start pointers moved to the rectangle, strides
        // still the whole frame's. For a rectangle at (100, 50) luma starts 50 rows down and 100
        // bytes in, chroma 25 and 50.
        uint8_t *targets[4] = {
            frame.data[0] + std::ptrdiff_t(placed.top()) * frame.linesize[0] + placed.left(),
            frame.data[1] + std::ptrdiff_t(placed.top() / 2) * frame.linesize[1] + placed.left() / 2,
            frame.data[2] + std::ptrdiff_t(placed.top() / 2) * frame.linesize[2] + placed.left() / 2, nullptr};
        const int strides[4] = {frame.linesize[0], frame.linesize[1], frame.linesize[2], 0};
        if (sws_scale(d->scalers[index], source.data, source.linesize, 0, source.height, targets, strides) <= 0)
            notComposed();
    }

    for (const Title &title : titles)
        if (!title.image.isNull())
            drawOver(frame, title.image, title.topLeft, title.opacity);
    // The frame moves into shared const planes, so the picture can be passed on without copying
    // pixels; it takes the base's time, also in a mix.
    return DecodedPicture{std::make_shared<const DecodedPlanes>(DecodedPlanes{std::move(made)}), base.time};
}

} // namespace tessary
