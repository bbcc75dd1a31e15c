/*
 * Opens one clip with FFmpeg and turns moments of it into upright, scaled pictures. The
 * constructor opens the container, picks the video stream and readies its decoder, throwing
 * FrameGrabError when a step fails. After that, frameAt reaches a time by seeking or decoding on,
 * decodeNext feeds packets until a frame comes out, and convert scales and turns that frame. The
 * demuxer's position, the decoder's state and the last stamp carry over from call to call and must
 * agree, so calls on one grabber cannot overlap.
 */
#include "Tessary/media/FrameGrabber.h"

#include "Tessary/media/FFmpegHandles.h"
#include "Tessary/media/MediaInput.h"

#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace tessary::mediacache {

namespace {

constexpr int kMaxFrameSide = 16'384;
constexpr int kDecodeThreads = 2;
// Counted within one decodeNext call, over rejected packets and failed receives together: 64 are
// tolerated, the 65th ends the call without a frame.
constexpr int kMaxDecodeErrors = 64;
using ffmpeg::errorText;
using ffmpeg::FormatCloser;
using ffmpeg::CodecCloser;
using ffmpeg::FrameCloser;
using ffmpeg::PacketCloser;

// The clockwise quarter turns that bring the stored picture upright, and whether it is mirrored first.
QTransform uprightTransform(const AVStream *stream)
{
    const auto *matrix
        = reinterpret_cast<const int32_t *>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr)
        return {};
    const double rotation = av_display_rotation_get(matrix); // counter-clockwise degrees
    if (std::isnan(rotation))
        return {};
    QTransform transform;
    // A negative determinant of the matrix's 2×2 part means the picture is mirrored. The products
    // are taken as doubles because two 16.16 fixed-point values can overflow 32 bits.
    if (double(matrix[0]) * double(matrix[4]) - double(matrix[1]) * double(matrix[3]) < 0)
        transform.scale(-1, 1);
    // FFmpeg reports counter-clockwise degrees while QTransform turns clockwise on screen, hence
    // the minus sign. A rotation of -88 gives 0.98, rounds to 1 and becomes a 90 degree turn. The
    // left operand applies first, so mirroring precedes turning.
    return transform * QTransform().rotate(std::round(-rotation / 90.0) * 90.0);
}

} // namespace

struct FrameGrabber::Private {
    // Declared before `format`, so it is destroyed after it: openMediaInput receives this member's
    // address, which must stay valid while the input is open.
    CancellationToken token;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    int streamIndex = -1;
    AVStream *stream = nullptr;
    // The stream's first timestamp in its own time base; requested seconds count from here, not
    // from stamp 0.
    std::int64_t origin = 0;
    // Where the decoder stands after the last frame handed out (none: it must seek first).
    std::int64_t lastStamp = AV_NOPTS_VALUE;
    // Set once the decoder has been sent the end-of-input packet. It accepts no more packets until
    // it is flushed, so frameAt has to seek before it can decode again.
    bool draining = false;
    QTransform upright;
    SwsContext *scaler = nullptr;

    ~Private() { sws_freeContext(scaler); }

    // The next decoded frame, or null at the end. Packets the decoder rejects are skipped.
    std::unique_ptr<AVFrame, FrameCloser> decodeNext(bool &draining)
    {
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        int errors = 0;
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0)
                return frame;
            if (received == AVERROR_EOF || token.isCancelled())
                return {};
            if (received != AVERROR(EAGAIN)) {
                if (++errors > kMaxDecodeErrors)
                    return {};
                continue;
            }
            if (draining)
                return {};
            // A failed read counts as the end of the clip whatever its cause. The null packet then
            // makes the decoder hand out the frames it still holds back, so the loop goes on
            // receiving.
            if (av_read_frame(format.get(), packet.get()) < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) < 0
                && ++errors > kMaxDecodeErrors) {
                av_packet_unref(packet.get());
                return {};
            }
            // The one packet is reused for every read, so its data is released here, also when it
            // belonged to another stream.
            av_packet_unref(packet.get());
        }
    }

    std::optional<QImage> convert(const AVFrame *frame, QSize box)
    {
        // Checked for each frame, because a stream can change its picture size after the header
        // was accepted by the constructor.
        if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxFrameSide || frame->height > kMaxFrameSide)
            return std::nullopt;
        // Pixels need not be square: a stored width of 720 with a 16:15 aspect is shown 768 wide.
        // Only the width is adjusted; the height stays as stored.
        double displayWidth = frame->width;
        const AVRational aspect = frame->sample_aspect_ratio;
        if (aspect.num > 0 && aspect.den > 0)
            displayWidth = displayWidth * aspect.num / aspect.den;
        // The box holds the upright picture: a quarter turn swaps the sides it bounds.
        if (upright.m11() == 0 && upright.m22() == 0)
            box.transpose();
        // The 1.0 keeps small pictures from being enlarged. A 1920×1080 frame stored sideways,
        // asked for in 320×180, is measured against the swapped box 180×320: the scale is
        // 180/1920, giving 180×101, which stands 101×180 once turned.
        const double scale = std::min({1.0, double(std::max(box.width(), 1)) / displayWidth,
                                       double(std::max(box.height(), 1)) / double(frame->height)});
        // Rounding could reach 0 for very thin pictures, and the scaler needs at least one pixel a
        // side.
        const int width = std::clamp(int(std::lround(displayWidth * scale)), 1, kMaxFrameSide);
        const int height = std::clamp(int(std::lround(frame->height * scale)), 1, kMaxFrameSide);
        // Returns the same context while sizes and format stay equal; otherwise it frees the old
        // one and makes a new one, so the result must replace the member.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                      height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return std::nullopt;
        QImage image(width, height, QImage::Format_RGBA8888);
        if (image.isNull())
            return std::nullopt;
        uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
            return std::nullopt;
        // RGBA8888 matches the byte order the scaler writes; RGB32 then drops the alpha channel.
        image = image.convertToFormat(QImage::Format_RGB32);
        if (!upright.isIdentity())
            image = image.transformed(upright);
        return image;
    }
};

#ifdef TESSARY_TEST_HOOKS
namespace {
std::mutex testCAFileMutex;
QString testCAFile;
} // namespace

void FrameGrabber::setSystemCAFileForTesting(const QString &path)
{
    const std::lock_guard lock(testCAFileMutex);
    testCAFile = path;
}
#endif

// Read when an Options is created, through its default member value, so a changed test file
// affects only options made afterwards.
QString FrameGrabber::systemCAFile()
{
#ifdef TESSARY_TEST_HOOKS
    {
        const std::lock_guard lock(testCAFileMutex);
        if (!testCAFile.isEmpty())
            return testCAFile;
    }
#endif
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

FrameGrabber::FrameGrabber(const QUrl &source, Options options)
    : d([] {
          // Runs before Private exists, because Private's own initialisers already call into
          // FFmpeg.
          if (const std::optional<QString> missing = missingFFmpeg(QStringLiteral("Reading clips and sounds")))
              throw FrameGrabError(*missing);
          return std::make_unique<Private>();
      }())
{
    d->token = options.token;
    QString error;
    d->format = openMediaInput(source, {options.caFile, options.ioTimeout}, &d->token, error);
    if (!d->format)
        throw FrameGrabError(error, d->token.isCancelled());
    d->streamIndex = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->streamIndex < 0)
        throw FrameGrabError(QStringLiteral("No picture in %1.").arg(source.toString()));
    d->stream = d->format->streams[d->streamIndex];
    const AVCodecParameters *parameters = d->stream->codecpar;
    if (parameters->width > kMaxFrameSide || parameters->height > kMaxFrameSide)
        throw FrameGrabError(QStringLiteral("%1 has a picture larger than %2 pixels a side.")
                                 .arg(source.toString())
                                 .arg(kMaxFrameSide));
    // The demuxer may drop packets of the other streams, so sound is not handed over just to be
    // thrown away.
    for (unsigned index = 0; index < d->format->nb_streams; ++index)
        if (int(index) != d->streamIndex)
            d->format->streams[index]->discard = AVDISCARD_ALL;
    d->origin = d->stream->start_time == AV_NOPTS_VALUE ? 0 : d->stream->start_time;
    d->upright = uprightTransform(d->stream);

    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
        throw FrameGrabError(QStringLiteral("%1 uses a format that cannot be decoded.").arg(source.toString()));
    d->decoder.reset(avcodec_alloc_context3(codec));
    if (!d->decoder)
        throw FrameGrabError(QStringLiteral("%1 could not be decoded.").arg(source.toString()));
    int result = avcodec_parameters_to_context(d->decoder.get(), parameters);
    if (result >= 0) {
        // The thread count and packet time base must be set between copying the parameters and
        // opening the decoder.
        d->decoder->thread_count = kDecodeThreads;
        d->decoder->pkt_timebase = d->stream->time_base;
        result = avcodec_open2(d->decoder.get(), codec, nullptr);
    }
    if (result < 0)
        throw FrameGrabError(QStringLiteral("%1 could not be decoded: %2").arg(source.toString(), errorText(result)));
}

FrameGrabber::~FrameGrabber() = default;

double FrameGrabber::duration() const
{
    // The container's length is in microseconds, so 12,500,000 gives 12.5 seconds. The stream's
    // own length, in its time base, is used only when the container has none.
    if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        return double(d->format->duration) / AV_TIME_BASE;
    const AVRational base = d->stream->time_base;
    if (d->stream->duration != AV_NOPTS_VALUE && d->stream->duration > 0 && base.num > 0 && base.den > 0)
        return double(d->stream->duration) * base.num / base.den;
    return std::numeric_limits<double>::quiet_NaN();
}

double FrameGrabber::frameRate() const
{
    for (const AVRational rate : {d->stream->avg_frame_rate, d->stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0)
            return double(rate.num) / rate.den;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::optional<QImage> FrameGrabber::frameAt(double seconds, int box)
{
    return frameAt(seconds, QSize(box, box));
}

std::optional<QImage> FrameGrabber::frameAt(double seconds, QSize box)
{
    if (!std::isfinite(seconds) || d->token.isCancelled())
        return std::nullopt;
    const AVRational base = d->stream->time_base;
    if (base.num <= 0 || base.den <= 0)
        return std::nullopt;
    // Seconds become time base ticks: 0.5 s at 1/90000 is 45,000. Negative times count as the
    // clip's start.
    const double offset = std::max(0.0, seconds) * base.den / base.num;
    // Half the range keeps the rounding to 64 bits valid and leaves room to add the origin.
    if (offset > double(std::numeric_limits<std::int64_t>::max() / 2))
        return std::nullopt;
    const std::int64_t target = d->origin + std::int64_t(std::llround(offset));
    // Frames asked in time order (a strip) decode on from where the last one stopped, as long as no key frame lies
    // between: seeking back to a key frame for each one would decode the same frames again and again.
    bool decodeOn = d->lastStamp != AV_NOPTS_VALUE && !d->draining && target > d->lastStamp;
    // With key frames at 0 and 250 and the last frame at 100, a target of 120 decodes on, since
    // its key frame 0 is already behind; 260 seeks to 250. Without an index entry it seeks. So
    // does a repeat of the same time, as the decoder has already passed that frame.
    if (decodeOn) {
        const int index = av_index_search_timestamp(d->stream, target, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry *key = index >= 0 ? avformat_index_get_entry(d->stream, index) : nullptr;
        decodeOn = key != nullptr && key->timestamp <= d->lastStamp;
    }
    if (!decodeOn) {
        // Back to the key frame at or before the target, then forward to the first frame that reaches it.
        avformat_seek_file(d->format.get(), d->streamIndex, std::numeric_limits<std::int64_t>::min(), target, target,
                           AVSEEK_FLAG_BACKWARD);
        // Drops frames and references from the old position and ends draining, which is why the
        // flag can be cleared next.
        avcodec_flush_buffers(d->decoder.get());
        d->draining = false;
    }
    // Stays unset unless a frame reaches the target, so a call that runs into the end or is
    // cancelled makes the next one seek.
    d->lastStamp = AV_NOPTS_VALUE;
    std::unique_ptr<AVFrame, FrameCloser> last;
    while (auto frame = d->decodeNext(d->draining)) {
        std::int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            stamp = frame->pts;
        // Each frame replaces the one before, so a target past the end leaves the last decoded
        // frame to return.
        last = std::move(frame);
        if (stamp != AV_NOPTS_VALUE && stamp >= target) {
            d->lastStamp = stamp;
            break;
        }
    }
    if (!last)
        return std::nullopt;
    return d->convert(last.get(), box);
}

// Opens the source anew for each call and closes it on return; callers wanting several frames of a
// clip save that cost by keeping a grabber.
std::optional<QImage> FrameGrabber::grab(const QUrl &source, double seconds, int box,
                                         const CancellationToken &token)
{
    try {
        Options options;
        options.token = token;
        FrameGrabber grabber(source, options);
        return grabber.frameAt(seconds, box);
    } catch (const FrameGrabError &) {
        return std::nullopt;
    }
}

} // namespace tessary::mediacache
