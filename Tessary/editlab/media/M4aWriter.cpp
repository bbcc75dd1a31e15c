/*
 * Turns mono float samples into AAC packets in an MPEG-4 file through FFmpeg's encoder and muxer.
 * The constructor prepares muxer, encoder, stream and file in that order and writes the header;
 * `write` queues samples and encodes full frames; `finish` encodes the remainder, drains the
 * encoder and writes the trailer. All state sits in Private, whose destructor also cleans up when
 * the constructor throws halfway.
 */
#include "Tessary/editlab/media/M4aWriter.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFile>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace tessary {

using namespace media;

struct M4aWriter::Private {
    QString path;
    AVFormatContext *context = nullptr;
    AVStream *stream = nullptr;
    CodecPointer encoder;
    PacketPointer packet{av_packet_alloc()};
    FramePointer frame{av_frame_alloc()};
    std::vector<float> pending;
    // `pts` counts the samples handed to the encoder, `written` those accepted by `write`; they
    // differ by what is pending. After 2000 samples in frames of 1024, `pts` is 1024, `written` is
    // 2000 and 976 are pending.
    std::int64_t pts = 0;
    std::int64_t written = 0;
    // Set only once the output is open, so an earlier failure leaves a file already at the path
    // untouched.
    bool opened = false;
    bool finished = false;

    ~Private()
    {
        // Freeing the context does not close its output, so that goes first. After `finish` the
        // output pointer is null already, and closing it again does nothing.
        if (context != nullptr) {
            if (opened)
                avio_closep(&context->pb);
            avformat_free_context(context);
        }
        if (opened && !finished)
            QFile::remove(path);
    }

    // Sends one frame, or null to start draining, then takes every packet that is ready. One frame
    // may yield none or several: EAGAIN means the encoder wants more input, EOF that it is
    // drained.
    void encode(AVFrame *input)
    {
        if (const int result = avcodec_send_frame(encoder.get(), input); result < 0)
            throw fileNotWritten(result);
        for (;;) {
            const int result = avcodec_receive_packet(encoder.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            if (result < 0)
                throw fileNotWritten(result);
            // The muxer may change the stream's time base when it writes the header, so times are
            // converted from the encoder's 1/48000 for each packet.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (const int sent = av_interleaved_write_frame(context, packet.get()); sent < 0)
                throw fileNotWritten(sent);
        }
    }

    void encodeFrame(int count)
    {
        // The encoder may still hold the previous buffer, so each frame gets a new one. The unref
        // also clears the fields, and format, sample count and layout must be set again before
        // av_frame_get_buffer can size it.
        av_frame_unref(frame.get());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sampleRate;
        frame->nb_samples = count;
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (const int result = av_channel_layout_copy(&frame->ch_layout, &mono); result < 0)
            throw fileNotWritten(result);
        if (const int result = av_frame_get_buffer(frame.get(), 0); result < 0)
            throw fileNotWritten(result);
        std::copy_n(pending.begin(), count, reinterpret_cast<float *>(frame->data[0]));
        pending.erase(pending.begin(), pending.begin() + count);
        frame->pts = pts;
        pts += count;
        encode(frame.get());
    }
};

// The comma runs routeFFmpegLog first: it throws when FFmpeg is missing, before Private's
// initializers call into the library.
M4aWriter::M4aWriter(const QString &path) : d((routeFFmpegLog(), std::make_unique<Private>()))
{
    d->path = path;
    const QByteArray local = QFile::encodeName(path);
    if (const int result = avformat_alloc_output_context2(&d->context, nullptr, "ipod", local.constData());
        result < 0)
        throw fileNotWritten(result);
    if (!d->packet || !d->frame)
        throw fileNotWritten(AVERROR(ENOMEM));
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr)
        throw fileNotWritten(AVERROR_ENCODER_NOT_FOUND);
    d->encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *encoder = d->encoder.get();
    if (encoder == nullptr)
        throw fileNotWritten(AVERROR(ENOMEM));
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = sampleRate;
    encoder->bit_rate = bitRate;
    encoder->time_base = AVRational{1, sampleRate};
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (const int result = av_channel_layout_copy(&encoder->ch_layout, &mono); result < 0)
        throw fileNotWritten(result);
    // Such a container keeps the encoder's setup in its header instead of in the packets. The flag
    // has to be set before the encoder opens.
    if (d->context->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int result = avcodec_open2(encoder, codec, nullptr); result < 0)
        throw fileNotWritten(result);
    d->stream = avformat_new_stream(d->context, nullptr);
    if (d->stream == nullptr)
        throw fileNotWritten(AVERROR(ENOMEM));
    d->stream->time_base = encoder->time_base;
    // Copied after avcodec_open2, which fills in the codec's extra data that the header needs.
    if (const int result = avcodec_parameters_from_context(d->stream->codecpar, encoder); result < 0)
        throw fileNotWritten(result);
    if (const int result = avio_open(&d->context->pb, local.constData(), AVIO_FLAG_WRITE); result < 0)
        throw fileNotWritten(result);
    d->opened = true;
    if (const int result = avformat_write_header(d->context, nullptr); result < 0)
        throw fileNotWritten(result);
}

M4aWriter::~M4aWriter() = default;

void M4aWriter::write(const float *samples, std::size_t count)
{
    d->pending.insert(d->pending.end(), samples, samples + count);
    d->written += std::int64_t(count);
    // The encoder states its frame size once open. At 1024, a first call with 2500 samples encodes
    // two frames and keeps 452 pending.
    const int frameSize = d->encoder->frame_size > 0 ? d->encoder->frame_size : 1024;
    while (d->pending.size() >= std::size_t(frameSize))
        d->encodeFrame(frameSize);
}

std::int64_t M4aWriter::samples() const
{
    return d->written;
}

void M4aWriter::finish()
{
    // Only the last frame may be shorter than the frame size, so the remainder waits until here.
    // The null frame after it ends the encoder's input for good.
    if (!d->pending.empty())
        d->encodeFrame(int(d->pending.size()));
    d->encode(nullptr);
    if (const int result = av_write_trailer(d->context); result < 0)
        throw fileNotWritten(result);
    d->finished = true;
    if (const int result = avio_closep(&d->context->pb); result < 0)
        throw fileNotWritten(result);
}

} // namespace tessary
