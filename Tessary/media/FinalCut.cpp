/*
 * Cuts a list of windows out of a clip and joins them into one MP4, decoding and encoding again so
 * that a window need not begin at a key frame. make() answers from the cuts folder when the file
 * is there; otherwise it queues write() on a worker thread. write() drives a CutWriter into a
 * temporary file and renames it when whole. The writer seeks, decodes, trims and encodes window by
 * window, with m_insertion holding where the next one lands in the cut. clipTime() and cutTime()
 * translate between the two time lines without touching any file.
 */
#include "Tessary/media/FinalCut.h"

#include "Tessary/media/ClipCache.h"
#include "Tessary/media/FFmpegHandles.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/MediaInput.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/TextForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tessary {

namespace {

using ffmpeg::errorText;

// Common frame lengths are whole numbers of ticks here: 3000 at 30 frames a second, 3750 at 24,
// 3003 at 30000/1001.
constexpr AVRational kVideoTimeBase{1, 90'000};
// Slack for times that went through floating point. With an end of 5, a frame computed as
// 4.9999999 counts as being at 5 and stays out. queueAudio() uses the same number as a fraction of
// a sample.
constexpr double kEpsilon = 1e-6;
constexpr int kAudioBitRate = 128'000;

// A reversed window counts as empty: 5 to 3 gives 0, not -2, so sums over windows never go
// backwards.
double windowLength(const StoryboardCut &window)
{
    return std::max(0.0, window.end - window.start);
}

[[noreturn]] void fail(const QString &what, int code)
{
    throw FinalCutError(QStringLiteral("%1: %2").arg(what, errorText(code)));
}

// Also covers a writer abandoned by an exception, when the file is still open. After finish() pb
// is already null, so the file is not closed twice. The context must go last, because pb is one of
// its fields.
struct OutputCloser {
    void operator()(AVFormatContext *context) const
    {
        if (context->pb != nullptr)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct ScalerCloser {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
// swr_free() wants the address of the pointer; it clears only this parameter, which is all
// unique_ptr needs.
struct ResamplerCloser {
    void operator()(SwrContext *context) const { swr_free(&context); }
};
struct FifoCloser {
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};

// Good for one cut: construct it, then call writeWindows() once, which also closes the file. Each
// failure that ends the cut is thrown, and the members release what they hold; the partial file is
// left for write() to remove.
class CutWriter {
public:
    // The encoders are opened before the header is written, because the header describes the
    // output streams from the encoders' parameters.
    CutWriter(const QUrl &source, const QString &caFile, const QString &path, const CancellationToken &token)
        : m_token(token)
    {
        QString error;
        m_input = mediacache::openMediaInput(source, {caFile.isEmpty() ? mediacache::FrameGrabber::systemCAFile() : caFile},
                                             &m_token, error);
        if (!m_input)
            throw FinalCutError(error);
        for (unsigned index = 0; index < m_input->nb_streams; ++index) {
            const AVStream *stream = m_input->streams[index];
            const AVMediaType type = stream->codecpar->codec_type;
            // The first real picture stream and the first sound stream are used. Cover art is also
            // reported as a video stream, hence the disposition test. Everything else is
            // discarded, so the demuxer need not hand out its packets.
            if (type == AVMEDIA_TYPE_VIDEO && m_video.index < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                m_video.index = int(index);
            else if (type == AVMEDIA_TYPE_AUDIO && m_audio.index < 0)
                m_audio.index = int(index);
            else
                m_input->streams[index]->discard = AVDISCARD_ALL;
        }
        if (m_video.index < 0 && m_audio.index < 0)
            throw FinalCutError(QStringLiteral("%1 has no picture and no sound.").arg(source.toString()));
        // FFmpeg gives the length in microseconds: 12'500'000 becomes 12.5. An unknown length
        // becomes infinity, so the clamp in writeWindows() leaves the window's end alone.
        m_duration = m_input->duration > 0 ? double(m_input->duration) / AV_TIME_BASE
                                           : std::numeric_limits<double>::infinity();
        // Stamps in a clip need not begin at zero, while windows count from its beginning. With an
        // origin of 1.4, a frame stamped 3.4 s is at 2.0 s of the clip.
        m_origin = m_input->start_time == AV_NOPTS_VALUE ? 0 : double(m_input->start_time) / AV_TIME_BASE;

        AVFormatContext *output = nullptr;
        const QByteArray encodedPath = QFile::encodeName(path);
        int result = avformat_alloc_output_context2(&output, nullptr, "mp4", encodedPath.constData());
        if (result < 0)
            fail(QStringLiteral("The cut could not be started"), result);
        m_output.reset(output);
        if (m_video.index >= 0)
            openVideo();
        if (m_audio.index >= 0)
            openAudio();
        result = avio_open(&m_output->pb, encodedPath.constData(), AVIO_FLAG_WRITE);
        if (result < 0)
            fail(QStringLiteral("The cut could not be written"), result);
        // The muxer may replace the streams' time bases here, which is why send() rescales each
        // packet instead of assuming the encoder's unit.
        result = avformat_write_header(m_output.get(), nullptr);
        if (result < 0)
            fail(QStringLiteral("The cut could not be written"), result);
    }

    // Windows are joined in list order. In an 11 second clip, windows 2 to 5 and 10 to 12 leave
    // m_insertion at 3 and then at 4, since the second is clamped to the clip's end.
    void writeWindows(const QList<StoryboardCut> &windows)
    {
        for (const StoryboardCut &window : windows) {
            const double start = std::max(0.0, window.start);
            const double end = std::min(window.end, m_duration);
            // Skips empty and reversed windows and those wholly past the clip's end. Written as a
            // negation so that an end that is not a number is skipped too.
            if (!(end > start))
                continue;
            writeWindow(start, end);
            // Advances by the window's exact length, not by what its frames covered, so rounding
            // in one window does not shift the ones after it.
            m_insertion += end - start;
            if (m_audio.index >= 0)
                padAudioTo(m_insertion);
        }
        finish();
    }

private:
    // An index of -1 means the clip has no such stream, and the other fields are then unused. The
    // encoder runs on through all windows, while the decoder is flushed and `done` cleared at the
    // start of each.
    struct Track {
        int index = -1;
        ffmpeg::CodecPointer decoder;
        ffmpeg::CodecPointer encoder;
        AVStream *out = nullptr;
        bool done = false;
    };

    void throwIfCancelled() const { m_token.throwIfCancelled(); }

    ffmpeg::CodecPointer openDecoder(const AVStream *stream)
    {
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr)
            throw FinalCutError(QStringLiteral("The clip uses a format that cannot be decoded."));
        ffmpeg::CodecPointer decoder(avcodec_alloc_context3(codec));
        int result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
        if (result >= 0) {
            // Tells the decoder the unit of the packets' stamps, from which the frames' times are
            // worked out.
            decoder->pkt_timebase = stream->time_base;
            result = avcodec_open2(decoder.get(), codec, nullptr);
        }
        if (result < 0)
            fail(QStringLiteral("The clip could not be decoded"), result);
        return decoder;
    }

    void openVideo()
    {
        const AVStream *in = m_input->streams[m_video.index];
        m_video.decoder = openDecoder(in);
        // libx264 is asked for by name because the preset and crf options below are its own; any
        // other H.264 encoder is the fallback.
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr)
            codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (codec == nullptr)
            throw FinalCutError(QStringLiteral("No H.264 encoder is available."));
        m_video.encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *encoder = m_video.encoder.get();
        // 4:2:0 needs even sides.
        encoder->width = std::max(2, m_video.decoder->width & ~1);
        // Clearing the lowest bit rounds down, so 1081 becomes 1080; the lower bound keeps a side
        // of 0 or 1 from ending up as 0.
        encoder->height = std::max(2, m_video.decoder->height & ~1);
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->sample_aspect_ratio = m_video.decoder->sample_aspect_ratio;
        encoder->time_base = kVideoTimeBase;
        // The average rate is preferred, then the stream's base rate, then 30. The rate only
        // describes the stream and gives the fallback duration: frames keep their own times, so a
        // variable rate survives.
        AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{30, 1};
        encoder->framerate = rate;
        m_frameTicks = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), kVideoTimeBase));
        // MP4 keeps the codec's parameter sets in its header, not in the packets. The flag has to
        // be set before the encoder opens, so that they are ready to be copied to the stream.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Must come before avcodec_open2(), which reads them. The results are not looked at: an
        // encoder without these options goes on with its own defaults.
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
        av_opt_set(encoder->priv_data, "crf", "18", 0);
        int result = avcodec_open2(encoder, codec, nullptr);
        if (result < 0)
            fail(QStringLiteral("The picture encoder could not start"), result);
        m_video.out = avformat_new_stream(m_output.get(), nullptr);
        if (m_video.out == nullptr)
            throw FinalCutError(QStringLiteral("No memory for the cut."));
        avcodec_parameters_from_context(m_video.out->codecpar, encoder);
        m_video.out->time_base = encoder->time_base;
        // The rotation travels as the stream's display matrix, as in the clip.
        size_t size = 0;
        // Decoded frames are stored unturned and are encoded that way, so without this matrix a
        // clip filmed upright would play on its side.
        if (const uint8_t *matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size);
            matrix != nullptr && size > 0) {
            if (uint8_t *copy = av_stream_new_side_data(m_video.out, AV_PKT_DATA_DISPLAYMATRIX, size))
                std::copy_n(matrix, size, copy);
        }
    }

    void openAudio()
    {
        const AVStream *in = m_input->streams[m_audio.index];
        m_audio.decoder = openDecoder(in);
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr)
            throw FinalCutError(QStringLiteral("No AAC encoder is available."));
        m_audio.encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *encoder = m_audio.encoder.get();
        AVCodecContext *decoder = m_audio.decoder.get();
        encoder->sample_rate = decoder->sample_rate > 0 ? decoder->sample_rate : 44'100;
        // Sound with more than two channels is mixed down to stereo by the resampler; mono stays
        // mono, and a count of 0 is taken as 1.
        const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
        av_channel_layout_default(&encoder->ch_layout, channels);
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->bit_rate = kAudioBitRate;
        // One tick is one sample, so drainFifo() can use its running sample count as the time
        // stamp.
        encoder->time_base = AVRational{1, encoder->sample_rate};
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(encoder, codec, nullptr);
        if (result < 0)
            fail(QStringLiteral("The sound encoder could not start"), result);
        m_audio.out = avformat_new_stream(m_output.get(), nullptr);
        if (m_audio.out == nullptr)
            throw FinalCutError(QStringLiteral("No memory for the cut."));
        avcodec_parameters_from_context(m_audio.out->codecpar, encoder);
        m_audio.out->time_base = encoder->time_base;

        AVChannelLayout inputLayout{};
        // A decoder may know only the number of channels and not their places. The resampler needs
        // a real layout, so the usual one for that count stands in.
        if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inputLayout, std::max(1, decoder->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&inputLayout, &decoder->ch_layout);
        SwrContext *resampler = nullptr;
        result = swr_alloc_set_opts2(&resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                                     &inputLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        // Taken over before the result is checked, so the context is freed when swr_init() or the
        // check below fails.
        m_resampler.reset(resampler);
        if (result >= 0)
            result = swr_init(m_resampler.get());
        if (result < 0)
            fail(QStringLiteral("The sound could not be converted"), result);
        // The size is only a start, as the queue grows when more is written. An encoder that names
        // no frame size gets 1024, the same fallback as in drainFifo().
        m_fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, encoder->frame_size > 0 ? encoder->frame_size : 1024));
        if (!m_fifo)
            throw FinalCutError(QStringLiteral("No memory for the cut."));
    }

    // Seconds of the clip at which a decoded frame is shown.
    double frameSeconds(const AVFrame *frame, const AVStream *stream) const
    {
        std::int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            stamp = frame->pts;
        // Every comparison with NaN is false, so receiveFrames() drops a frame without a stamp: it
        // neither ends the window nor gets encoded.
        if (stamp == AV_NOPTS_VALUE)
            return std::numeric_limits<double>::quiet_NaN();
        return double(stamp) * av_q2d(stream->time_base) - m_origin;
    }

    // Decodes from a point at or before `start` until each track has passed `end`. Frames ahead of
    // the window still have to be decoded, since later ones may be built on them; receiveFrames()
    // throws them away.
    void writeWindow(double start, double end)
    {
        // Stream -1 makes the seek use microseconds on the container's own clock, so the origin is
        // added back: 2.0 s with an origin of 1.4 gives 3'400'000. The backward flag asks for a
        // key frame no later than that.
        const std::int64_t target = std::int64_t(std::llround((start + m_origin) * AV_TIME_BASE));
        av_seek_frame(m_input.get(), -1, target, AVSEEK_FLAG_BACKWARD);
        for (Track *track : {&m_video, &m_audio}) {
            if (track->index < 0)
                continue;
            // Drops frames left over from the previous window. It also lets a decoder that was
            // drained at the end of the clip accept packets again.
            avcodec_flush_buffers(track->decoder.get());
            track->done = false;
        }
        ffmpeg::PacketPointer packet(av_packet_alloc());
        ffmpeg::FramePointer frame(av_frame_alloc());
        // Picture and sound packets are interleaved and seldom reach the end together, so reading
        // goes on until every track the clip has is done.
        const auto pending = [this] {
            return (m_video.index >= 0 && !m_video.done) || (m_audio.index >= 0 && !m_audio.done);
        };
        while (pending()) {
            throwIfCancelled();
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read < 0) {
                for (Track *track : {&m_video, &m_audio}) {
                    if (track->index >= 0 && !track->done) {
                        // A null packet makes the decoder give out the frames it was holding back
                        // for reordering; without it the last pictures of the clip would be lost.
                        avcodec_send_packet(track->decoder.get(), nullptr);
                        receiveFrames(*track, frame.get(), start, end);
                        track->done = true;
                    }
                }
                break;
            }
            Track *track = packet->stream_index == m_video.index   ? &m_video
                           : packet->stream_index == m_audio.index ? &m_audio
                                                                    : nullptr;
            // A packet the decoder refuses is skipped and the cut goes on. The decoder's output is
            // emptied after each packet, so it has room for the next one.
            if (track != nullptr && !track->done && avcodec_send_packet(track->decoder.get(), packet.get()) >= 0)
                receiveFrames(*track, frame.get(), start, end);
            av_packet_unref(packet.get());
        }
    }

    // A window includes its start and excludes its end, so windows that touch do not repeat a
    // frame. A picture belongs where it begins; sound belongs wherever it overlaps. With 3 s
    // already written, the picture at 2.5 in a window from 2 lands at 3.5.
    void receiveFrames(Track &track, AVFrame *frame, double start, double end)
    {
        const AVStream *stream = m_input->streams[track.index];
        while (avcodec_receive_frame(track.decoder.get(), frame) >= 0) {
            const double seconds = frameSeconds(frame, stream);
            if (&track == &m_video) {
                if (seconds >= end - kEpsilon)
                    track.done = true;
                else if (seconds >= start - kEpsilon)
                    encodeVideo(frame, m_insertion + (seconds - start));
            } else {
                // The length matters for a sound frame that begins before the window and reaches
                // into it: it is kept here and trimmed by queueAudio().
                const double length = double(frame->nb_samples) / std::max(1, frame->sample_rate);
                if (seconds >= end - kEpsilon)
                    track.done = true;
                else if (seconds + length > start)
                    queueAudio(frame, seconds, start, end);
            }
            av_frame_unref(frame);
        }
    }

    void encodeVideo(const AVFrame *decoded, double at)
    {
        AVCodecContext *encoder = m_video.encoder.get();
        ffmpeg::FramePointer converted(av_frame_alloc());
        converted->format = encoder->pix_fmt;
        converted->width = encoder->width;
        converted->height = encoder->height;
        if (av_frame_get_buffer(converted.get(), 0) < 0)
            throw FinalCutError(QStringLiteral("No memory for the cut."));
        // sws_getCachedContext() returns the old context if it still fits, or frees it and makes
        // another, so ownership has to be given up first. This also handles a picture whose size
        // or format changes within the clip.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), decoded->width, decoded->height,
                                            AVPixelFormat(decoded->format), encoder->width, encoder->height,
                                            encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_scaler)
            throw FinalCutError(QStringLiteral("The picture could not be converted."));
        sws_scale(m_scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, converted->data,
                  converted->linesize);
        std::int64_t pts = std::llround(at / av_q2d(kVideoTimeBase));
        // The encoder needs strictly rising stamps. Two frames that round to the same tick, within
        // a window or where two meet, are set one tick apart.
        pts = std::max(pts, m_lastVideoPts + 1);
        m_lastVideoPts = pts;
        converted->pts = pts;
        send(m_video, converted.get());
    }

    // Keeps only the samples inside the window. At 48'000 Hz, a frame of 1024 samples at 1.99 s
    // with a window from 2.0 has `first` at 480, so 544 samples remain. Both ends round the same
    // way, so touching windows neither lose nor double a sample.
    void queueAudio(const AVFrame *decoded, double seconds, double start, double end)
    {
        const int rate = std::max(1, decoded->sample_rate);
        const int first = std::clamp(int(std::ceil((start - seconds) * rate - kEpsilon)), 0, decoded->nb_samples);
        const int last = std::clamp(int(std::ceil((end - seconds) * rate - kEpsilon)), 0, decoded->nb_samples);
        if (last <= first)
            return;
        // Planar formats keep one plane per channel, packed ones interleave them.
        const int channels = decoded->ch_layout.nb_channels;
        const int bytes = av_get_bytes_per_sample(AVSampleFormat(decoded->format));
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(decoded->format));
        if (channels <= 0 || bytes <= 0)
            return;
        std::vector<const uint8_t *> planes(std::size_t(planar ? channels : 1));
        // Sample 480 of 16-bit stereo starts at byte 960 of each plane, or at byte 1920 when the
        // channels are interleaved. extended_data is used because data has room for only eight
        // planes.
        for (std::size_t plane = 0; plane < planes.size(); ++plane)
            planes[plane] = decoded->extended_data[plane] + std::size_t(first) * bytes * (planar ? 1 : channels);
        resampleIntoFifo(planes.data(), last - first);
    }

    void resampleIntoFifo(const uint8_t **planes, int samples)
    {
        AVCodecContext *encoder = m_audio.encoder.get();
        // An upper bound that counts samples the resampler still holds from earlier calls. Fewer
        // may come out, so only `made` samples are queued.
        const int capacity = swr_get_out_samples(m_resampler.get(), samples);
        if (capacity <= 0)
            return;
        uint8_t **out = nullptr;
        if (av_samples_alloc_array_and_samples(&out, nullptr, encoder->ch_layout.nb_channels, capacity,
                                               encoder->sample_fmt, 0)
            < 0)
            throw FinalCutError(QStringLiteral("No memory for the cut."));
        const int made = swr_convert(m_resampler.get(), out, capacity, planes, samples);
        if (made > 0)
            av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(out), made);
        // The first entry is the single block behind all planes and `out` is the array of pointers
        // to it, so both are freed, in this order.
        av_freep(&out[0]);
        av_freep(&out);
        drainFifo(false);
    }

    // Silence up to `seconds` of sound, so each window's sound starts with its picture.
    void padAudioTo(double seconds)
    {
        AVCodecContext *encoder = m_audio.encoder.get();
        // Counts from the start of the whole cut, so rounding does not add up. After 3 s at 48'000
        // Hz, 144'000 samples are wanted; with 143'360 sent or queued, 640 silent ones are added.
        // Sound that is already long enough is left as it is.
        const std::int64_t wanted = std::llround(seconds * encoder->sample_rate);
        const std::int64_t have = m_audioSamples + av_audio_fifo_size(m_fifo.get());
        if (wanted <= have)
            return;
        const int missing = int(wanted - have);
        uint8_t **silence = nullptr;
        if (av_samples_alloc_array_and_samples(&silence, nullptr, encoder->ch_layout.nb_channels, missing,
                                               encoder->sample_fmt, 0)
            < 0)
            throw FinalCutError(QStringLiteral("No memory for the cut."));
        // The new buffer's contents are undefined until this fills it.
        av_samples_set_silence(silence, 0, missing, encoder->ch_layout.nb_channels, encoder->sample_fmt);
        av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(silence), missing);
        av_freep(&silence[0]);
        av_freep(&silence);
        drainFifo(false);
    }

    // The encoder takes frames of exactly its own size, and only the last may be shorter. So 2500
    // queued samples give two frames of 1024 and leave 452 waiting. `all` is for finish() alone,
    // as no sound may follow a short frame.
    void drainFifo(bool all)
    {
        AVCodecContext *encoder = m_audio.encoder.get();
        const int size = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        while (av_audio_fifo_size(m_fifo.get()) >= size || (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
            const int samples = std::min(size, av_audio_fifo_size(m_fifo.get()));
            ffmpeg::FramePointer frame(av_frame_alloc());
            frame->nb_samples = samples;
            frame->format = encoder->sample_fmt;
            frame->sample_rate = encoder->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                throw FinalCutError(QStringLiteral("No memory for the cut."));
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(frame->data), samples);
            // The stamp is the number of samples sent before this frame, which keeps the sound
            // free of gaps whatever stamps the clip had.
            frame->pts = m_audioSamples;
            m_audioSamples += samples;
            send(m_audio, frame.get());
        }
    }

    // Encodes one frame (or flushes with none) and writes what comes out.
    void send(Track &track, const AVFrame *frame)
    {
        int result = avcodec_send_frame(track.encoder.get(), frame);
        if (result < 0 && result != AVERROR_EOF)
            fail(QStringLiteral("The cut could not be encoded"), result);
        ffmpeg::PacketPointer packet(av_packet_alloc());
        for (;;) {
            // EAGAIN means the encoder wants more frames first, and EOF that a flush is complete.
            // Emptying it each time is what lets the next avcodec_send_frame() be accepted.
            result = avcodec_receive_packet(track.encoder.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            if (result < 0)
                fail(QStringLiteral("The cut could not be encoded"), result);
            // Without a duration, the last picture would have no length in the file.
            if (&track == &m_video && packet->duration <= 0)
                packet->duration = m_frameTicks;
            av_packet_rescale_ts(packet.get(), track.encoder->time_base, track.out->time_base);
            packet->stream_index = track.out->index;
            // Takes over the packet's data and leaves it blank for the next round. Packets may be
            // held back until the other track catches up, to be written in time order.
            result = av_interleaved_write_frame(m_output.get(), packet.get());
            if (result < 0)
                fail(QStringLiteral("The cut could not be written"), result);
        }
    }

    void finish()
    {
        // An interrupted read looks like the end of the clip to writeWindow(), so this check keeps
        // a cancelled cut from being completed as a short one.
        throwIfCancelled();
        if (m_video.index >= 0)
            send(m_video, nullptr);
        if (m_audio.index >= 0) {
            // The queued remainder has to reach the encoder before the flush, after which it takes
            // no more frames.
            drainFifo(true);
            send(m_audio, nullptr);
        }
        const int result = av_write_trailer(m_output.get());
        if (result < 0)
            fail(QStringLiteral("The cut could not be written"), result);
        // Closing writes out what is still buffered, so a full disk may show only here. It also
        // clears pb for OutputCloser.
        if (avio_closep(&m_output->pb) < 0)
            throw FinalCutError(QStringLiteral("The cut could not be written."));
    }

    // Declared before m_input, which is opened with its address: members are destroyed in reverse
    // order, so the token outlives the input.
    CancellationToken m_token;
    ffmpeg::FormatPointer m_input;
    std::unique_ptr<AVFormatContext, OutputCloser> m_output;
    Track m_video;
    Track m_audio;
    std::unique_ptr<SwsContext, ScalerCloser> m_scaler;
    std::unique_ptr<SwrContext, ResamplerCloser> m_resampler;
    std::unique_ptr<AVAudioFifo, FifoCloser> m_fifo;
    double m_duration = 0;
    double m_origin = 0;
    double m_insertion = 0;
    std::int64_t m_frameTicks = 1;
    // Low enough that the first frame keeps its own stamp, yet far enough from the minimum for
    // arithmetic on it not to overflow.
    std::int64_t m_lastVideoPts = std::numeric_limits<std::int64_t>::min() / 2;
    // Samples already given to the encoder; those still in m_fifo are not counted.
    std::int64_t m_audioSamples = 0;
};

// The worker that makes cuts, and what stops it when the program quits.
struct CutWork {
    QThreadPool pool;
    CancellationSource quit;

    // Every cut being made stops (its reads are interrupted, its partial file removed) and the worker is left idle.
    void stop()
    {
        // Cancelling comes first, or the wait would last until the running cut was complete.
        quit.cancel();
        pool.waitForDone();
    }
};

CutWork &cutWork()
{
    // Encoding is heavy: one cut at a time keeps the other cores for playback and the rest of the program. Made
    // on the main thread (by make()), for the whole run; a cut that waits on a slow server never holds up the end
    // of the program.
    static CutWork *work = [] {
        auto *made = new CutWork();
        made->pool.setMaxThreadCount(1);
        made->pool.setExpiryTimeout(5'000);
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, [made] { made->stop(); });
        // Runs when the application object is destroyed, which also covers a program whose event
        // loop never ran and so never sent aboutToQuit. Stopping twice does no harm.
        qAddPostRoutine([] { cutWork().stop(); });
        return made;
    }();
    return *work;
}

} // namespace

FinalCut::Settings FinalCut::programSettings()
{
    // The empty last entry makes CutWriter use the system's certificate file.
    return {MediaCacheSettings::program(cachefolders::kCuts).folder,
            [](const QUrl &clip) { return ClipCache::localClipURL(clip); }, QString()};
}

// The name is a hash of the address and each window's start and end, in order, so any change to
// them leads to another file. The encoding settings are not part of it: after a change to those,
// cuts already stored are still used.
QString FinalCut::fileNameFor(const QUrl &url, const QList<StoryboardCut> &windows)
{
    QString key = url.toString(QUrl::FullyEncoded);
    for (const StoryboardCut &window : windows)
        key += u'#' + plainNumberText(window.start) + u'-' + plainNumberText(window.end);
    return sha256Hex(key) + QStringLiteral(".mp4");
}

// Blocks until the cut is stored, so make() runs it on the worker. It throws CancellationError
// once the token is cancelled during writing, and otherwise whatever stopped the work; in both
// cases the temporary file is removed.
void FinalCut::write(const QUrl &source, const QList<StoryboardCut> &windows, const QString &destination,
                     const QString &caFile, const CancellationToken &token)
{
    if (const std::optional<QString> missing = mediacache::missingFFmpeg(QStringLiteral("The final cut")))
        throw FinalCutError(*missing);
    const QString folder = QFileInfo(destination).absolutePath();
    if (!makeOwnerOnlyFolder(folder))
        throw FinalCutError(QStringLiteral("The folder %1 could not be made.").arg(shownPath(folder)));
    // Placed beside the destination so that the rename stays within one file system, with a random
    // part so that two writers of the same cut do not share a file.
    const QString temporary = destination + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        // The writer lives inside the try block, so it has closed the file by the time the handler
        // removes it.
        CutWriter writer(source, caFile, temporary, token);
        writer.writeWindows(windows);
    } catch (...) {
        QFile::remove(temporary);
        // A read that the token interrupted fails with FFmpeg's text; it is a cancellation all the same.
        if (token.isCancelled())
            throw CancellationError();
        throw;
    }
    // Like every cache file, the owner's alone; then one rename: a reader sees the whole cut or none (and a cut made
    // meanwhile by another is the same).
    QFile::setPermissions(temporary, kOwnerOnlyFile);
    // std::rename() is used because QFile::rename() refuses to replace an existing file, and an
    // empty leftover may be there.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(temporary);
        throw FinalCutError(QStringLiteral("The cut could not be stored at %1.").arg(destination));
    }
}

// The parameters are taken by value because the coroutine goes on using them after it has been
// suspended, when a caller's own objects may be gone.
QCoro::Task<FinalCut> FinalCut::make(QUrl url, QList<StoryboardCut> windows, Settings settings,
                                     CancellationToken token)
{
    // The clip may be read from a local copy, but the cut is named after `url`, so the same file
    // is found whether or not that copy exists.
    const QUrl source = settings.localClipURL ? settings.localClipURL(url) : url;
    const QString destination = QDir(settings.folder).filePath(fileNameFor(url, windows));
    // An empty file (what a power cut can leave of the rename) is no cut: it is made again over it.
    if (const QFileInfo made(destination); made.isFile() && made.size() > 0)
        co_return FinalCut{QUrl::fromLocalFile(destination), windows};
    const QString caFile = settings.caFile;
    CutWork &work = cutWork();
    QFuture<std::exception_ptr> writing
        = QtConcurrent::run(&work.pool, [source, windows, destination, caFile, token, quit = work.quit.token()] {
              // Stopped by the caller's token and by the program's end alike.
              CancellationSource stop(token);
              const CancellationRegistration link = quit.onCancel([stop]() mutable { stop.cancel(); });
              try {
                  write(source, windows, destination, caFile, stop.token());
              } catch (...) {
                  // Handed over as a value, so that the waiting side can throw the same exception
                  // with its type intact.
                  return std::current_exception();
              }
              return std::exception_ptr();
          });
    const std::exception_ptr error = co_await writing;
    if (error)
        std::rethrow_exception(error);
    co_return FinalCut{QUrl::fromLocalFile(destination), windows};
}

QCoro::Task<FinalCut> FinalCut::make(QUrl url, QList<StoryboardCut> windows)
{
    auto task = make(std::move(url), std::move(windows), programSettings());
    FinalCut cut = co_await task;
    co_return cut;
}

// With windows 2 to 5 and 10 to 12, cut time 3.5 is 0.5 into the second and gives 10.5. Exactly 3
// already belongs to the second window and gives 10. Times past the cut's end give the last
// window's end, 12; with no windows the time is returned unchanged.
double FinalCut::clipTime(double cutTime, const QList<StoryboardCut> &windows)
{
    if (windows.isEmpty())
        return cutTime;
    double total = 0;
    for (qsizetype index = 0; index < windows.size(); ++index) {
        const StoryboardCut &window = windows[index];
        const double length = windowLength(window);
        if (total + length > cutTime)
            return window.start + (cutTime - total);
        if (index == windows.size() - 1)
            return window.end;
        total += length;
    }
    return cutTime;
}

// The reverse of clipTime(), for windows in rising order. With 2 to 5 and 10 to 12, clip time 11
// gives 4. A time in the gap, such as 7, gives the join at 3; one before the first window gives 0,
// and one after the last gives the whole length, 5.
double FinalCut::cutTime(double clipTime, const QList<StoryboardCut> &windows)
{
    double total = 0;
    for (const StoryboardCut &window : windows) {
        if (window.start > clipTime)
            return total;
        if (window.end > clipTime)
            return total + (clipTime - window.start);
        total += windowLength(window);
    }
    return total;
}

} // namespace tessary
