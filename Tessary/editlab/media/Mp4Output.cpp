/*
 * Builds an MP4 through FFmpeg's muxer from encoded or copied pictures and from sound that it
 * encodes to AAC. The streams are added first, start then opens the file and writes the header,
 * the write calls feed it, and finish flushes the encoders before the trailer. Encoded frames of
 * both kinds go through encode, which moves packets from an encoder to the interleaving writer,
 * while copied packets go to that writer directly. Sound gathers in a queue until the encoder's
 * frame size is reached. The opened and finished flags decide whether the destructor deletes the
 * file.
 */
#include "Tessary/editlab/media/Mp4Output.h"

#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFile>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace tessary::media {

// m_path is declared before the packet and the frame, so the comma expression runs the log routing
// ahead of the FFmpeg allocations.
Mp4Output::Mp4Output(const QString &path)
    : m_path((routeFFmpegLog(), path)), m_packet(av_packet_alloc()), m_soundFrame(av_frame_alloc())
{
    const QByteArray local = QFile::encodeName(path);
    if (const int result = avformat_alloc_output_context2(&m_context, nullptr, "mp4", local.constData()); result < 0)
        throw fileNotWritten(result);
    if (!m_packet || !m_soundFrame)
        throw fileNotWritten(AVERROR(ENOMEM));
}

Mp4Output::~Mp4Output()
{
    // The file is closed while the context that holds its handle still exists, and removed only
    // once closed. If start never opened it, whatever already lay at the path stays untouched.
    if (m_context != nullptr) {
        if (m_opened)
            avio_closep(&m_context->pb);
        avformat_free_context(m_context);
    }
    // A file that was not finished is no film: nothing half-written is left behind.
    if (m_opened && !m_finished)
        QFile::remove(m_path);
}

void Mp4Output::fail(int code) const
{
    throw fileNotWritten(code);
}

void Mp4Output::addEncodedPicture(int width, int height, int frameRate)
{
    addEncodedPicture(width, height, AVRational{1, frameRate}, frameRate, nullptr);
}

void Mp4Output::addEncodedPicture(int width, int height, AVRational timeBase, int frameRate,
                                  const AVStream *likeSource)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr)
        throw EditLabError::exportError(QStringLiteral("The export could not start."));
    m_pictureEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *encoder = m_pictureEncoder.get();
    if (encoder == nullptr)
        fail(AVERROR(ENOMEM));
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = timeBase;
    encoder->framerate = AVRational{frameRate, 1};
    // Counted in frames: at 25 frames a second a key frame comes at least every 50, which is 2 s
    // when the frames are evenly spaced.
    encoder->gop_size = 2 * frameRate;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->thread_count = 0;
    if (likeSource != nullptr) {
        const AVCodecParameters *source = likeSource->codecpar;
        encoder->color_primaries = source->color_primaries;
        encoder->color_trc = source->color_trc;
        encoder->colorspace = source->color_space;
        encoder->color_range = source->color_range;
        // The YUVJ formats imply full range by their name alone, so they override a range tag that
        // may be unset.
        const AVPixelFormat format = AVPixelFormat(source->format);
        if (format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P)
            encoder->color_range = AVCOL_RANGE_JPEG;
        encoder->sample_aspect_ratio = source->sample_aspect_ratio;
    }
    // MP4 keeps the codec's parameter sets in its header rather than in the packets. The flag has
    // to be set before avcodec_open2, which produces them.
    if (m_context->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "medium", 0);
    av_dict_set(&options, "crf", "18", 0);
    av_dict_set(&options, "profile", "high", 0);
    // The encoder holds its look-ahead of frames besides those its threads work on; above HD the look-ahead shrinks
    // with the picture, so the frames it keeps stay within what HD's keep, however long the film.
    constexpr qint64 hdArea = qint64(1920) * 1080;
    // 2560×1440 gives 40 × 2073600 / 3686400 = 22 frames and 3840×2160 gives 10, where the floor
    // takes over for larger pictures. Up to HD the preset's own value stands.
    const qint64 area = qint64(width) * height;
    if (area > hdArea) {
        const qint64 lookAhead = std::max<qint64>(10, 40 * hdArea / area);
        av_dict_set(&options, "rc-lookahead", QByteArray::number(lookAhead).constData(), 0);
    }
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    const int opened = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        throw EditLabError::exportError(QStringLiteral("The export could not start."));
    m_pictureStream = avformat_new_stream(m_context, nullptr);
    if (m_pictureStream == nullptr)
        fail(AVERROR(ENOMEM));
    m_pictureStream->time_base = encoder->time_base;
    m_pictureStream->avg_frame_rate = encoder->framerate;
    if (likeSource != nullptr)
        m_pictureStream->sample_aspect_ratio = likeSource->codecpar->sample_aspect_ratio;
    // Copied only after the encoder is open, because opening fills in the header data the stream
    // needs.
    if (const int result = avcodec_parameters_from_context(m_pictureStream->codecpar, encoder); result < 0)
        fail(result);
    if (likeSource != nullptr)
        copyDisplayMatrix(likeSource);
}

void Mp4Output::copyDisplayMatrix(const AVStream *source)
{
    std::size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit integers, 36 bytes; anything shorter is ignored. The copy
    // belongs to the output stream and is freed with the context.
    if (matrix != nullptr && size >= 9 * sizeof(int32_t)) {
        uint8_t *copy = av_stream_new_side_data(m_pictureStream, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (copy == nullptr)
            fail(AVERROR(ENOMEM));
        std::memcpy(copy, matrix, size);
    }
}

// No picture encoder is created here, so finish has none to flush and pictures must come through
// writePicturePacket.
void Mp4Output::addCopiedPicture(const AVStream *source)
{
    m_pictureStream = avformat_new_stream(m_context, nullptr);
    if (m_pictureStream == nullptr)
        fail(AVERROR(ENOMEM));
    if (const int result = avcodec_parameters_copy(m_pictureStream->codecpar, source->codecpar); result < 0)
        fail(result);
    // The tag belongs to the source's container and may be invalid in MP4; 0 lets the muxer choose
    // its own.
    m_pictureStream->codecpar->codec_tag = 0;
    m_pictureStream->time_base = source->time_base;
    m_pictureStream->avg_frame_rate = source->avg_frame_rate;
    copyDisplayMatrix(source);
}

void Mp4Output::addSound(EncoderFault fault)
{
    m_fault = std::move(fault);
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr)
        throw EditLabError::exportError(QStringLiteral("The export could not start."));
    m_soundEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *encoder = m_soundEncoder.get();
    if (encoder == nullptr)
        fail(AVERROR(ENOMEM));
    // Planar floats: each channel has its own buffer, which is why encodeSoundFrame splits the
    // interleaved queue.
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = soundRate;
    encoder->bit_rate = soundBitRate;
    encoder->time_base = AVRational{1, soundRate};
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (const int result = av_channel_layout_copy(&encoder->ch_layout, &stereo); result < 0)
        fail(result);
    if (m_context->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int result = avcodec_open2(encoder, codec, nullptr); result < 0)
        fail(result);
    m_soundStream = avformat_new_stream(m_context, nullptr);
    if (m_soundStream == nullptr)
        fail(AVERROR(ENOMEM));
    m_soundStream->time_base = encoder->time_base;
    if (const int result = avcodec_parameters_from_context(m_soundStream->codecpar, encoder); result < 0)
        fail(result);
}

void Mp4Output::start()
{
    const QByteArray local = QFile::encodeName(m_path);
    if (const int result = avio_open(&m_context->pb, local.constData(), AVIO_FLAG_WRITE); result < 0)
        fail(result);
    // Set before the header is written, so that a header failure still gets the file closed and
    // removed.
    m_opened = true;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int result = avformat_write_header(m_context, &options);
    av_dict_free(&options);
    if (result < 0)
        fail(result);
    m_started = true;
}

// Sends one frame and writes out every packet that is ready, which may be none or several. A null
// frame puts the encoder in flush mode, and the loop then runs until AVERROR_EOF; no frame may
// follow.
void Mp4Output::encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame)
{
    if (const int result = avcodec_send_frame(encoder, frame); result < 0)
        fail(result);
    for (;;) {
        const int result = avcodec_receive_packet(encoder, m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            fail(result);
        // The muxer may change a stream's time base when it writes the header, so it is read here
        // each time. With the encoder at 1/25 and the stream at 1/12800, timestamp 3 becomes 1536.
        av_packet_rescale_ts(m_packet.get(), encoder->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // The writer takes over the packet's data and leaves it blank, so m_packet can be reused
        // without an unref.
        if (const int written = av_interleaved_write_frame(m_context, m_packet.get()); written < 0)
            fail(written);
    }
}

void Mp4Output::writePictureFrame(AVFrame *frame)
{
    encode(m_pictureEncoder.get(), m_pictureStream, frame);
}

// Changes the caller's packet and hands its data to the writer, so the packet comes back blank.
void Mp4Output::writePicturePacket(AVPacket *packet, AVRational sourceTimeBase)
{
    av_packet_rescale_ts(packet, sourceTimeBase, m_pictureStream->time_base);
    packet->stream_index = m_pictureStream->index;
    // The byte position refers to the source file and means nothing in this one.
    packet->pos = -1;
    if (const int result = av_interleaved_write_frame(m_context, packet); result < 0)
        fail(result);
}

// Takes `samples` stereo pairs from the front of m_pending, which must hold at least that many.
void Mp4Output::encodeSoundFrame(int samples)
{
    if (m_fault) {
        if (const int injected = m_fault(); injected < 0)
            fail(injected);
    }
    AVFrame *frame = m_soundFrame.get();
    // The encoder may still hold the previous buffer, so each frame gets a new one. The unref also
    // resets the fields, which must be set again before av_frame_get_buffer can size it.
    av_frame_unref(frame);
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = soundRate;
    frame->nb_samples = samples;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (const int result = av_channel_layout_copy(&frame->ch_layout, &stereo); result < 0)
        fail(result);
    if (const int result = av_frame_get_buffer(frame, 0); result < 0)
        fail(result);
    auto *left = reinterpret_cast<float *>(frame->data[0]);
    auto *right = reinterpret_cast<float *>(frame->data[1]);
    for (int index = 0; index < samples; ++index) {
        left[index] = m_pending[std::size_t(index) * 2];
        right[index] = m_pending[std::size_t(index) * 2 + 1];
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(samples) * 2);
    // The clock advances by the samples encoded: from origin 0 with 1024 a frame, the timestamps
    // run 0, 1024, 2048.
    frame->pts = m_soundPts;
    m_soundPts += samples;
    encode(m_soundEncoder.get(), m_soundStream, frame);
}

void Mp4Output::writeSound(const float *samples, std::size_t frames)
{
    m_pending.insert(m_pending.end(), samples, samples + frames * 2);
    m_soundWritten += std::int64_t(frames);
    // A frame size of 0 means the encoder takes any length, and 1024 is used then. Given 1500
    // pairs on an empty queue, one frame of 1024 is encoded and 476 pairs wait for the next call
    // or for finish.
    const int frameSize = m_soundEncoder->frame_size > 0 ? m_soundEncoder->frame_size : 1024;
    while (m_pending.size() >= std::size_t(frameSize) * 2)
        encodeSoundFrame(frameSize);
}

// Measures the amount of sound only; an origin given to setSoundOrigin is not included.
double Mp4Output::soundSeconds() const
{
    return double(m_soundWritten) / soundRate;
}

void Mp4Output::finish()
{
    if (m_soundEncoder) {
        // The remainder goes out as a short frame, which the encoder accepts only as the last one,
        // so this belongs here and not in writeSound.
        if (!m_pending.empty())
            encodeSoundFrame(int(m_pending.size() / 2));
        encode(m_soundEncoder.get(), m_soundStream, nullptr);
    }
    if (m_pictureEncoder)
        encode(m_pictureEncoder.get(), m_pictureStream, nullptr);
    // Both encoders must be drained by now, as no packet can follow the trailer. The file has to
    // be open still, because +faststart moves the movie box to the front in this call.
    if (const int result = av_write_trailer(m_context); result < 0)
        fail(result);
    m_finished = true;
    if (const int result = avio_closep(&m_context->pb); result < 0)
        fail(result);
}

} // namespace tessary::media
