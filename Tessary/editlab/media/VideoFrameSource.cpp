/*
 * Reads one video stream and answers for a time with the frame shown then, as decoded planes or as
 * an RGBA picture. Frames pass from packet to decoder to `pending` and on to `current`; holding
 * one frame ahead tells when the current one stops being shown. `moveTo` chooses between decoding
 * on and seeking, and `frameAt` and `decodedAt` build on it, while `keyFrameAt` and `decodedIn`
 * seek at every call. They share one position in the file, so a call affects where the next one
 * starts.
 */
#include "Tessary/editlab/media/VideoFrameSource.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tessary {

using namespace media;

namespace {

// Decode errors in a row after which the stream is taken as unreadable from here on.
constexpr int maximumDecodeErrors = 64;

// Reading ahead seeks when the key frame before the target lies this far past the current frame: the frames
// between cost more to decode than a seek and one decode.
constexpr Ticks keyFrameSeekSaves = ticksPerSecond * 3 / 20;

} // namespace

struct VideoFrameSource::Private {
    QString path;
    FormatPointer format;
    CodecPointer decoder;
    int streamIndex = -1;
    AVStream *stream = nullptr;
    std::int64_t origin = 0;
    PacketPointer packet{av_packet_alloc()};
    // `draining` means the decoder was told that no packets follow, `ended` that no frame comes
    // until the next seek.
    bool draining = false;
    bool ended = false;
    FramePointer current;
    FramePointer pending;
    Ticks currentTime = 0;
    Ticks pendingTime = 0;
    std::optional<VideoFrame> converted; // current, as a picture
    DecodedPictureConverter converter;
    OnDecoded onDecoded;
    OnConverted onConverted;
    // A seek came after the last frame told to onDecoded.
    bool soughtSinceTold = true;
    // The key frames' source times from the index, in order (the first key frame shows at source time 0).
    std::vector<Ticks> keyFrames;

    explicit Private(QSize pictureSize) : converter(pictureSize) {}

    Ticks timeOf(const AVFrame *frame) const
    {
        std::int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            stamp = frame->pts == AV_NOPTS_VALUE ? origin : frame->pts;
        return ticksFromStreamTime(stamp - origin, stream->time_base);
    }

    // The next decoded frame, or null at the end. Packets the decoder rejects are skipped.
    FramePointer decodeNext()
    {
        FramePointer frame(av_frame_alloc());
        int errors = 0;
        // Asks the decoder first and feeds it only when it wants more, since a packet can yield no
        // frame or several. The count covers rejected packets and failed frames together and
        // starts afresh at each call, so the 65th error without a frame between ends the stream.
        while (!ended) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0)
                return frame;
            if (received == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (received != AVERROR(EAGAIN)) {
                if (++errors > maximumDecodeErrors)
                    ended = true;
                continue;
            }
            // A drained decoder that still asks for input has nothing left; going on would loop
            // for ever.
            if (draining) {
                ended = true;
                break;
            }
            const int read = av_read_frame(format.get(), packet.get());
            // Any read failure counts as the end, not just the end of the file: the null packet
            // makes the decoder give out the frames it still holds.
            if (read < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) < 0
                && ++errors > maximumDecodeErrors)
                ended = true;
            av_packet_unref(packet.get());
        }
        return {};
    }

    void seek(Ticks target)
    {
        const std::int64_t stamp = addTicks(streamTimeFromTicks(target, stream->time_base), origin);
        // The target is also the upper limit, which asks for a key frame at or before it, so that
        // decoding can run forward to the target.
        avformat_seek_file(format.get(), streamIndex, std::numeric_limits<std::int64_t>::min(), stamp, stamp,
                           AVSEEK_FLAG_BACKWARD);
        // Drops the frames of the old position and ends draining, so the decoder accepts packets
        // again.
        avcodec_flush_buffers(decoder.get());
        soughtSinceTold = true;
        draining = false;
        ended = false;
        current.reset();
        pending.reset();
        converted.reset();
    }

    void tell(const AVFrame *frame, Ticks time)
    {
        if (!onDecoded || frame->width <= 0 || frame->height <= 0)
            return;
        FramePointer shared(av_frame_clone(frame));
        if (!shared)
            return;
        // The second argument is true when no seek lies between this frame and the last one told.
        // The flag falls only here, so a seek followed by a frame that was not told is still
        // reported with the next one.
        onDecoded(DecodedPicture{std::make_shared<const DecodedPlanes>(DecodedPlanes{std::move(shared)}), time},
                  !std::exchange(soughtSinceTold, false));
    }

    // The old picture must go with the old frame, or `picture` would return it for the new one.
    void takePending()
    {
        current = std::move(pending);
        currentTime = pendingTime;
        converted.reset();
    }

    // Converts once per current frame and keeps the result, so onConverted hears of it once
    // however often it is asked for; a failed conversion is tried again.
    std::optional<VideoFrame> picture()
    {
        if (!current)
            return std::nullopt;
        if (!converted) {
            converted = convert(current.get(), currentTime);
            if (converted && onConverted)
                onConverted(*converted);
        }
        return converted;
    }

    std::optional<VideoFrame> convert(const AVFrame *frame, Ticks time) { return converter.convert(*frame, time); }
};

VideoFrameSource::VideoFrameSource(const QString &path, int threadCount, QSize pictureSize)
    : d(std::make_unique<Private>(pictureSize))
{
    d->path = path;
    d->format = openMediaInput(path);
    d->streamIndex = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->streamIndex < 0)
        throw EditLabError::media(QStringLiteral("No picture in %1.").arg(QFileInfo(path).fileName()));
    d->stream = d->format->streams[d->streamIndex];
    for (unsigned index = 0; index < d->format->nb_streams; ++index)
        if (int(index) != d->streamIndex)
            d->format->streams[index]->discard = AVDISCARD_ALL;
    d->origin = streamOrigin(d->stream);
    d->decoder = openDecoder(d->stream, threadCount, path);
    // The index holds decoding times; a key frame is shown a constant delay after it is decoded (the pictures that
    // come before it in showing order), so the first one's stands for source time 0.
    std::optional<std::int64_t> first;
    for (int index = 0, count = avformat_index_get_entries_count(d->stream); index < count; ++index) {
        const AVIndexEntry *entry = avformat_index_get_entry(d->stream, index);
        if (entry == nullptr || !(entry->flags & AVINDEX_KEYFRAME) || entry->timestamp == AV_NOPTS_VALUE)
            continue;
        if (!first)
            first = entry->timestamp;
        const Ticks time = ticksFromStreamTime(entry->timestamp - *first, d->stream->time_base);
        // Only rising times are kept, since the binary searches need sorted entries; duplicates
        // fall away.
        if (d->keyFrames.empty() || time > d->keyFrames.back())
            d->keyFrames.push_back(time);
    }
}

VideoFrameSource::~VideoFrameSource() = default;

void VideoFrameSource::setOnDecoded(OnDecoded onDecoded, OnConverted onConverted)
{
    d->onDecoded = std::move(onDecoded);
    d->onConverted = std::move(onConverted);
}

QSize VideoFrameSource::pictureSize() const
{
    return d->converter.pictureSize();
}

DecodedPictureConverter::DecodedPictureConverter(QSize pictureSize) : m_pictureSize(pictureSize) {}

DecodedPictureConverter::~DecodedPictureConverter()
{
    sws_freeContext(m_scaler);
}

std::optional<VideoFrame> DecodedPictureConverter::convert(const DecodedPicture &picture)
{
    if (!picture.planes || !picture.planes->frame)
        return std::nullopt;
    return convert(*picture.planes->frame, picture.time);
}

std::optional<VideoFrame> DecodedPictureConverter::convert(const AVFrame &frame, Ticks time)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.width > maximumPictureSide || frame.height > maximumPictureSide)
        return std::nullopt;
    int width = frame.width;
    const AVRational aspect = frame.sample_aspect_ratio;
    // Pixels are made square through the width alone: 720 samples at 16:15 become 768, and the
    // height stays.
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
        width = std::clamp(int(std::lround(double(width) * aspect.num / aspect.den)), 1, maximumPictureSide);
    int height = frame.height;
    int filter = SWS_BICUBIC;
    // A set size is taken as it is, without keeping the aspect, and replaces the width found
    // above; the filter is then bilinear instead of bicubic.
    if (m_pictureSize.isValid() && !m_pictureSize.isEmpty() && m_pictureSize != QSize(width, height)) {
        width = std::min(m_pictureSize.width(), maximumPictureSide);
        height = std::min(m_pictureSize.height(), maximumPictureSide);
        filter = SWS_BILINEAR;
    }
    m_scaler = sws_getCachedContext(m_scaler, frame.width, frame.height, AVPixelFormat(frame.format), width, height,
                                    AV_PIX_FMT_RGBA, filter, nullptr, nullptr, nullptr);
    if (m_scaler == nullptr)
        return std::nullopt;
    const int colorspace = colorspaceOf(frame);
    const int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const int *coefficients = sws_getCoefficients(colorspace);
    // Set on every frame, because the cached scaler is matched by sizes, formats and filter, not
    // by these colour settings. The output is full range, and 1 << 16 is 1.0 in fixed point:
    // contrast and saturation stay unchanged.
    sws_setColorspaceDetails(m_scaler, coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return std::nullopt;
    return VideoFrame{std::move(image), time};
}

std::optional<Ticks> VideoFrameSource::keyFrameAtOrAfter(Ticks sourceTime) const
{
    const auto key = std::lower_bound(d->keyFrames.begin(), d->keyFrames.end(), sourceTime);
    if (key == d->keyFrames.end())
        return std::nullopt;
    return *key;
}

void VideoFrameSource::moveTo(Ticks sourceTime)
{
    constexpr Ticks seekAhead = 2 * ticksPerSecond;
    const bool started = d->current || d->pending;
    bool seek = !started || (d->current && sourceTime < d->currentTime);
    if (!seek && d->current) {
        // A file cut short lists key frames past its last picture: once decoding ran out, reading ahead seeks
        // only as far as it would without them.
        if (d->keyFrames.empty() || d->ended) {
            seek = sourceTime - d->currentTime > seekAhead;
        } else {
            const auto after = std::upper_bound(d->keyFrames.begin(), d->keyFrames.end(), sourceTime);
            // The last key frame at or before the target decides. With key frames at 0, 2 and 4 s
            // and the current frame at 1 s, a target of 3 s finds 2 s, a whole second ahead, and
            // seeks; 1.9 s finds 0 s, behind the current frame, and decodes on.
            seek = after != d->keyFrames.begin() && *std::prev(after) - d->currentTime > keyFrameSeekSaves;
        }
    }
    if (seek)
        d->seek(sourceTime);
    // Decodes until `pending` lies past the target, so `current` is the last frame at or before
    // it. With frames at 0, 40 and 80 ms, 50 ms leaves 40 current and 80 pending. At the end of
    // the stream the last frame stays current.
    for (;;) {
        if (d->pending) {
            if (d->pendingTime > sourceTime)
                break;
            d->takePending();
        }
        FramePointer next = d->decodeNext();
        if (!next)
            break;
        d->pendingTime = d->timeOf(next.get());
        d->pending = std::move(next);
        d->tell(d->pending.get(), d->pendingTime);
    }
    // Before the first frame (or a seek that landed after the target) the first decoded frame stands in.
    if (!d->current && d->pending)
        d->takePending();
}

std::optional<Ticks> VideoFrameSource::endOfPictures() const
{
    // Known only once decoding ran out and the last frame is the current one.
    if (!d->ended || d->pending || !d->current)
        return std::nullopt;
    // The frame's own duration comes first, then the average rate: 25/1 gives a 25th of a second.
    // With neither, the end is the last frame's start.
    Ticks length = 0;
    if (d->current->pkt_duration > 0)
        length = ticksFromStreamTime(d->current->pkt_duration, d->stream->time_base);
    else if (d->stream->avg_frame_rate.num > 0 && d->stream->avg_frame_rate.den > 0)
        length = Ticks(std::llround(double(ticksPerSecond) * d->stream->avg_frame_rate.den
                                    / d->stream->avg_frame_rate.num));
    return d->currentTime + std::max<Ticks>(length, 0);
}

std::optional<VideoFrame> VideoFrameSource::frameAt(Ticks sourceTime)
{
    moveTo(sourceTime);
    return d->picture();
}

std::optional<DecodedPicture> VideoFrameSource::decodedAt(Ticks sourceTime)
{
    moveTo(sourceTime);
    if (!d->current || d->current->width <= 0 || d->current->height <= 0)
        return std::nullopt;
    FramePointer shared(av_frame_clone(d->current.get()));
    if (!shared)
        return std::nullopt;
    return DecodedPicture{std::make_shared<const DecodedPlanes>(DecodedPlanes{std::move(shared)}), d->currentTime};
}

std::optional<VideoFrame> VideoFrameSource::keyFrameAt(Ticks sourceTime)
{
    // Takes the first frame the decoder gives after the seek, whatever its time, instead of
    // decoding on to the target. It becomes current, so `frameAt` can go on from there; onDecoded
    // is not told of it.
    d->seek(sourceTime);
    FramePointer first = d->decodeNext();
    if (!first)
        return std::nullopt;
    d->pendingTime = d->timeOf(first.get());
    d->pending = std::move(first);
    d->takePending();
    return d->picture();
}

std::vector<DecodedPicture> VideoFrameSource::decodedIn(Ticks from, Ticks to)
{
    std::vector<DecodedPicture> pictures;
    d->seek(from);
    while (FramePointer next = d->decodeNext()) {
        const Ticks time = d->timeOf(next.get());
        // Frames come out in showing order, so the first at or past `to` ends the stretch, and
        // `to` itself is left out.
        if (time >= to)
            break;
        // Frames before `from` still had to be decoded, because later ones can be built from them.
        if (time < from || next->width <= 0 || next->height <= 0)
            continue;
        pictures.push_back(
            DecodedPicture{std::make_shared<const DecodedPlanes>(DecodedPlanes{std::move(next)}), time});
    }
    // The walk leaves the decoder past the stretch: the next read seeks afresh.
    d->current.reset();
    d->pending.reset();
    d->converted.reset();
    return pictures;
}

} // namespace tessary
