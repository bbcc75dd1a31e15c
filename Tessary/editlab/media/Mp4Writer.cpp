#include "Tessary/editlab/media/Mp4Writer.h"

#include "Tessary/editlab/media/FilmSize.h"
#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/media/Mp4Output.h"
#include "Tessary/editlab/media/VideoFrameSource.h"

#include <QPainter>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tessary {

using namespace media;

struct Mp4Writer::Private {
    std::unique_ptr<Mp4Output> output;
    int width = 0;
    int height = 0;
    int encodedWidth = 0;
    int encodedHeight = 0;
    SwsContext *scaler = nullptr;
    FramePointer frame{av_frame_alloc()};
    std::int64_t frameIndex = 0;
    bool withSound = true;

    ~Private() { sws_freeContext(scaler); }
};

Mp4Writer::Mp4Writer(const QString &path, int width, int height, int frameRate, bool withSound) : d(new Private)
{
    if (!isFilmSize(width, height))
        throw filmSizeError(width, height);
    d->width = width;
    d->height = height;
    d->encodedWidth = width + (width % 2);
    d->encodedHeight = height + (height % 2);
    d->withSound = withSound;
    d->output = std::make_unique<Mp4Output>(path);
    d->output->addEncodedPicture(d->encodedWidth, d->encodedHeight, std::max(frameRate, 1));
    if (withSound)
        d->output->addSound();
    d->output->start();
    d->scaler = sws_getContext(d->encodedWidth, d->encodedHeight, AV_PIX_FMT_RGBA, d->encodedWidth,
                               d->encodedHeight, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (d->scaler == nullptr || !d->frame)
        throw EditLabError::exportError(QStringLiteral("The export could not start."));
    // Full-range RGB in, limited-range BT.709 out, as the stream's tags say.
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    if (sws_setColorspaceDetails(d->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0)
        throw EditLabError::exportError(QStringLiteral("The export could not start."));
}

Mp4Writer::~Mp4Writer() = default;

namespace {

// Whether every pixel of an RGBA image is fully opaque, where premultiplied and straight bytes are the same.
bool everyPixelOpaque(const QImage &image)
{
    // The sizes are read once: QImage's accessors are calls the loop would otherwise make for every pixel.
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const uchar *line = image.constScanLine(y);
        uchar all = 255;
        for (int x = 0; x < width; ++x)
            all &= line[std::size_t(x) * 4 + 3];
        if (all != 255)
            return false;
    }
    return true;
}

} // namespace

void Mp4Writer::writeFrame(const QImage &frame)
{
    const bool fits = frame.size() == QSize(d->width, d->height);
    // The compositor's frames are premultiplied and nearly always opaque: those are read as they are, without a
    // conversion pass that would give the same bytes.
    QImage rgba = fits && frame.format() == QImage::Format_RGBA8888_Premultiplied && everyPixelOpaque(frame)
        ? frame
        : fits ? frame.convertToFormat(QImage::Format_RGBA8888)
               : frame.scaled(d->width, d->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGBA8888);
    if (d->encodedWidth != d->width || d->encodedHeight != d->height) {
        // The extra row or column repeats the edge, so the padding does not bleed a dark line into the picture.
        QImage padded(d->encodedWidth, d->encodedHeight, QImage::Format_RGBA8888);
        for (int y = 0; y < d->encodedHeight; ++y) {
            const auto *source = reinterpret_cast<const quint32 *>(rgba.constScanLine(std::min(y, d->height - 1)));
            auto *target = reinterpret_cast<quint32 *>(padded.scanLine(y));
            for (int x = 0; x < d->encodedWidth; ++x)
                target[x] = source[std::min(x, d->width - 1)];
        }
        rgba = std::move(padded);
    }
    AVFrame *yuv = d->frame.get();
    av_frame_unref(yuv);
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = d->encodedWidth;
    yuv->height = d->encodedHeight;
    yuv->color_primaries = AVCOL_PRI_BT709;
    yuv->color_trc = AVCOL_TRC_BT709;
    yuv->colorspace = AVCOL_SPC_BT709;
    yuv->color_range = AVCOL_RANGE_MPEG;
    if (const int result = av_frame_get_buffer(yuv, 0); result < 0)
        throw EditLabError::exportError(QStringLiteral("The file could not be written: %1").arg(ffmpegErrorText(result)));
    const uint8_t *sourcePlanes[1] = {rgba.constBits()};
    const int sourceStrides[1] = {int(rgba.bytesPerLine())};
    if (sws_scale(d->scaler, sourcePlanes, sourceStrides, 0, d->encodedHeight, yuv->data, yuv->linesize) < 0)
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    yuv->pts = d->frameIndex++;
    d->output->writePictureFrame(yuv);
}

bool Mp4Writer::takesAsIs(const DecodedPicture &picture) const
{
    if (!picture.planes || !picture.planes->frame)
        return false;
    const AVFrame &frame = *picture.planes->frame;
    const AVRational aspect = frame.sample_aspect_ratio;
    const bool square = aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den;
    // An untagged range is read as limited, as the decoder's conversion reads it.
    return frame.format == AV_PIX_FMT_YUV420P && frame.width == d->width && frame.height == d->height
        && d->width == d->encodedWidth && d->height == d->encodedHeight && square
        && colorspaceOf(frame) == AVCOL_SPC_BT709 && frame.color_range != AVCOL_RANGE_JPEG;
}

void Mp4Writer::writeDecodedFrame(const DecodedPicture &picture)
{
    if (!takesAsIs(picture))
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    AVFrame *yuv = d->frame.get();
    av_frame_unref(yuv);
    if (const int result = av_frame_ref(yuv, picture.planes->frame.get()); result < 0)
        throw EditLabError::exportError(QStringLiteral("The file could not be written: %1").arg(ffmpegErrorText(result)));
    // Only the planes come along: the source's frame type would force the encoder's key frames, and its side data
    // (captions, regions of interest) and tags are the source's, not the film's.
    while (yuv->nb_side_data > 0)
        av_frame_remove_side_data(yuv, yuv->side_data[0]->type);
    av_dict_free(&yuv->metadata);
    yuv->pict_type = AV_PICTURE_TYPE_NONE;
    yuv->key_frame = 0;
    yuv->interlaced_frame = 0;
    yuv->top_field_first = 0;
    yuv->sample_aspect_ratio = AVRational{0, 1};
    yuv->color_primaries = AVCOL_PRI_BT709;
    yuv->color_trc = AVCOL_TRC_BT709;
    yuv->colorspace = AVCOL_SPC_BT709;
    yuv->color_range = AVCOL_RANGE_MPEG;
    yuv->pts = d->frameIndex++;
    d->output->writePictureFrame(yuv);
    av_frame_unref(yuv);
}

void Mp4Writer::writeSound(const float *samples, std::size_t frames)
{
    if (d->withSound && frames > 0)
        d->output->writeSound(samples, frames);
}

void Mp4Writer::finish()
{
    d->output->finish();
}

} // namespace tessary
