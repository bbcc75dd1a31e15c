/*
 * Muxes interleaved 16-bit samples straight into a CAF file through libavformat. The constructor
 * opens the file and writes the header, each write sends one packet stamped with the running frame
 * count, and finish writes the trailer and closes the file. All of them work on one Private, whose
 * destructor releases whatever has been set up, so a constructor that throws half-way leaks
 * nothing. FFmpeg failures surface as the exception built by fileNotWritten.
 */
#include "Tessary/editlab/media/CafWriter.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFile>

#include <climits>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace tessary {

using namespace media;

struct CafWriter::Private {
    AVFormatContext *context = nullptr;
    AVStream *stream = nullptr;
    PacketPointer packet{av_packet_alloc()};
    int channels = 0;
    std::int64_t written = 0;
    bool opened = false;
    bool finished = false;

    ~Private()
    {
        if (context == nullptr)
            return;
        // After finish the handle is already closed. Before it, the handle needs closing here,
        // because avformat_free_context does not close it.
        if (opened && !finished)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// The comma operator runs routeFFmpegLog before Private exists, so before its first FFmpeg
// allocation.
CafWriter::CafWriter(const QString &path, int sampleRate, int channels) : d((routeFFmpegLog(), new Private))
{
    if (sampleRate <= 0 || channels <= 0)
        throw fileNotWritten(AVERROR(EINVAL));
    d->channels = channels;
    const QByteArray local = QFile::encodeName(path);
    if (const int result = avformat_alloc_output_context2(&d->context, nullptr, "caf", local.constData()); result < 0)
        throw fileNotWritten(result);
    if (!d->packet)
        throw fileNotWritten(AVERROR(ENOMEM));
    d->stream = avformat_new_stream(d->context, nullptr);
    if (d->stream == nullptr)
        throw fileNotWritten(AVERROR(ENOMEM));
    AVCodecParameters *parameters = d->stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_PCM_S16LE;
    parameters->sample_rate = sampleRate;
    av_channel_layout_default(&parameters->ch_layout, channels);
    parameters->bits_per_coded_sample = 16;
    // One frame holds a sample of each channel: stereo gives 4 bytes, and at 48000 Hz 1,536,000
    // bits per second.
    parameters->block_align = 2 * channels;
    parameters->bit_rate = std::int64_t(sampleRate) * 16 * channels;
    d->stream->time_base = AVRational{1, sampleRate};
    // Replaced, not written over: a longer earlier file would otherwise keep its tail.
    QFile::remove(path);
    if (const int result = avio_open(&d->context->pb, local.constData(), AVIO_FLAG_WRITE); result < 0)
        throw fileNotWritten(result);
    d->opened = true;
    if (const int result = avformat_write_header(d->context, nullptr); result < 0)
        throw fileNotWritten(result);
}

CafWriter::~CafWriter() = default;

void CafWriter::write(const qint16 *samples, std::size_t frames)
{
    if (frames == 0)
        return;
    if (d->finished)
        throw fileNotWritten(AVERROR(EINVAL));
    // av_new_packet takes an int size, so one call carries at most INT_MAX bytes: for stereo,
    // 536,870,911 frames.
    const std::size_t bytes = frames * std::size_t(d->channels) * sizeof(qint16);
    if (bytes > std::size_t(INT_MAX))
        throw fileNotWritten(AVERROR(EINVAL));
    AVPacket *packet = d->packet.get();
    if (const int result = av_new_packet(packet, int(bytes)); result < 0)
        throw fileNotWritten(result);
    std::memcpy(packet->data, samples, bytes);
    packet->stream_index = d->stream->index;
    packet->pts = d->written;
    packet->dts = d->written;
    packet->duration = std::int64_t(frames);
    // The muxer may replace the stream's time base while writing the header, so stamps counted in
    // frames are converted to whatever it is now.
    av_packet_rescale_ts(packet, AVRational{1, d->stream->codecpar->sample_rate}, d->stream->time_base);
    const int result = av_write_frame(d->context, packet);
    av_packet_unref(packet);
    if (result < 0)
        throw fileNotWritten(result);
    // The packets go straight to the file; a full disk shows here rather than at the end.
    if (d->context->pb->error < 0)
        throw fileNotWritten(d->context->pb->error);
    // Counted only after success, so a failed block neither moves the next timestamp nor shows in
    // frames().
    d->written += std::int64_t(frames);
}

std::int64_t CafWriter::frames() const
{
    return d->written;
}

void CafWriter::finish()
{
    if (d->finished)
        return;
    // Set before anything can fail: a second call then does nothing, and the destructor does not
    // close again.
    d->finished = true;
    const int trailer = av_write_trailer(d->context);
    // Closed even when the trailer failed; the trailer's error is then the one reported.
    const int closed = avio_closep(&d->context->pb);
    if (trailer < 0)
        throw fileNotWritten(trailer);
    if (closed < 0)
        throw fileNotWritten(closed);
}

} // namespace tessary
