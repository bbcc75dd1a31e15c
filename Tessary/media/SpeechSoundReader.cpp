/*
 * Decodes the sound of a local file piece by piece into 16-bit mono samples at kSampleRate. The
 * constructor opens the file, picks one sound stream and sets up its decoder; readMore() then
 * pulls frames through decodeNext(), prepareResampler() and convert() until the stream ends and
 * the resampler is drained. The FFmpeg state sits in Private and moves only forward, so a reader
 * serves one pass. Failures leave as TranscriberError.
 */
#include "Tessary/media/SpeechSoundReader.h"

#include "Tessary/media/FFmpegHandles.h"
#include "Tessary/media/FFmpegSoundDecoding.h"
#include "Tessary/media/MediaInput.h"
#include "Tessary/platform/Transcriber.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace tessary::mediacache {

namespace {

constexpr int kMaxDecodeErrors = 64;

struct ResamplerCloser {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

} // namespace

struct SpeechSoundReader::Private {
    // openMediaInput() is given this token's address. It is declared before `format` so that it is
    // destroyed after it, and it must not move while the input is open.
    CancellationToken token;
    QString name;
    ffmpeg::FormatPointer format;
    ffmpeg::CodecPointer decoder;
    ffmpeg::PacketPointer packet{av_packet_alloc()};
    ffmpeg::FramePointer frame{av_frame_alloc()};
    std::unique_ptr<SwrContext, ResamplerCloser> resampler;
    int streamIndex = -1;
    ffmpeg::SoundInputForm input;
    ffmpeg::SoundDecoding decoding;
    bool flushed = false;

    [[nodiscard]] TranscriberError unreadable(const QString &reason) const
    {
        return TranscriberError::unreadable(name, reason);
    }

    // A resampler from the decoded frame's rate, layout and format; a stream that changes them midway gets a new one.
    void prepareResampler(const AVFrame *decoded)
    {
        // takeUp() runs for each frame, so `input` holds the current form even when the resampler
        // is kept. The first frame gets past this line because there is no resampler yet.
        if (!input.takeUp(decoded) && resampler)
            return;
        resampler.reset();
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *made = nullptr;
        if (input.rate <= 0
            || swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_S16, kSampleRate, &input.layout,
                                   AVSampleFormat(input.format), input.rate, 0, nullptr)
                < 0)
            throw unreadable(QStringLiteral("its sound has a form that cannot be converted."));
        // Owned before swr_init(), so that the throw below frees it.
        resampler.reset(made);
        if (swr_init(resampler.get()) < 0)
            throw unreadable(QStringLiteral("its sound has a form that cannot be converted."));
    }

    // The next decoded frame in `frame`; false at the end of the stream.
    bool decodeNext()
    {
        return ffmpeg::decodeNextSoundFrame(decoding, format.get(), decoder.get(), streamIndex, packet.get(),
            frame.get(), kMaxDecodeErrors, [this](ffmpeg::SoundDecodeFault fault, int code) {
                throw unreadable(fault == ffmpeg::SoundDecodeFault::packets
                        ? QStringLiteral("its sound could not be decoded.")
                        : ffmpeg::errorText(code));
            });
    }

    // Converts `count` input samples (none: what the resampler still holds) and appends them.
    int convert(const uint8_t **input, int count, std::vector<qint16> &samples)
    {
        // An upper bound that also counts samples the resampler still holds from earlier frames.
        // The vector grows by it and is then cut to the real count: with 1000 samples present, a
        // bound of 400 and 341 converted, it ends at 1341.
        const int capacity = swr_get_out_samples(resampler.get(), count);
        if (capacity < 0)
            throw unreadable(ffmpeg::errorText(capacity));
        const std::size_t before = samples.size();
        samples.resize(before + std::size_t(capacity));
        // Taken after the resize, which may have moved the vector's memory.
        auto *output = reinterpret_cast<uint8_t *>(samples.data() + before);
        const int converted = swr_convert(resampler.get(), &output, capacity, input, count);
        // Cut back before the error is thrown, so the caller keeps the earlier samples and no
        // unfilled ones.
        samples.resize(before + std::size_t(std::max(converted, 0)));
        if (converted < 0)
            throw unreadable(ffmpeg::errorText(converted));
        return converted;
    }
};

SpeechSoundReader::SpeechSoundReader(const QString &path, CancellationToken token)
    : d([] {
          // Has to come before Private is made, because its member initialisers already call
          // FFmpeg to allocate the packet and the frame.
          if (const std::optional<QString> missing = missingFFmpeg(QStringLiteral("Speech recognition")))
              throw TranscriberError::libraryMissing(*missing);
          return std::make_unique<Private>();
      }())
{
    d->token = std::move(token);
    d->name = QFileInfo(path).fileName();
    QString error;
    MediaInputOptions options;
    options.formats = kSoundFormats;
    d->format = openMediaInput(QUrl::fromLocalFile(path), options, &d->token, error);
    if (!d->format) {
        // An open that failed because of a cancel is reported as a cancel, not as an unreadable
        // file.
        d->token.throwIfCancelled();
        throw TranscriberError::unreadable(d->name, error);
    }
    d->streamIndex = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d->streamIndex < 0)
        throw d->unreadable(QStringLiteral("it has no sound."));
    // Tells the demuxer to drop the packets of the other streams, so a film's pictures are not
    // handed on only to be thrown away.
    for (unsigned index = 0; index < d->format->nb_streams; ++index)
        if (int(index) != d->streamIndex)
            d->format->streams[index]->discard = AVDISCARD_ALL;
    const AVStream *stream = d->format->streams[d->streamIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        throw d->unreadable(QStringLiteral("its sound is in a format that cannot be decoded."));
    d->decoder.reset(avcodec_alloc_context3(codec));
    if (!d->decoder)
        throw d->unreadable(QStringLiteral("its sound could not be decoded."));
    int result = avcodec_parameters_to_context(d->decoder.get(), stream->codecpar);
    if (result >= 0) {
        // Gives the decoder the unit of the packets' timestamps; it has to be set before the
        // decoder is opened.
        d->decoder->pkt_timebase = stream->time_base;
        result = avcodec_open2(d->decoder.get(), codec, nullptr);
    }
    if (result < 0)
        throw d->unreadable(ffmpeg::errorText(result));
}

SpeechSoundReader::~SpeechSoundReader() = default;

// Appends to `samples` without clearing it. True means that at least one sample was added; after
// the end each further call returns false.
bool SpeechSoundReader::readMore(std::vector<qint16> &samples)
{
    if (d->flushed)
        return false;
    while (d->decodeNext()) {
        d->prepareResampler(d->frame.get());
        const int converted = d->convert(const_cast<const uint8_t **>(d->frame->extended_data),
                                         d->frame->nb_samples, samples);
        av_frame_unref(d->frame.get());
        // A short frame may vanish into the resampler's buffer and yield nothing yet; the loop
        // then goes on to the next frame instead of reporting an end.
        if (converted > 0)
            return true;
    }
    // What the resampler still holds (its filter delay) ends the sound.
    d->flushed = true;
    // Null input drains the resampler. If no frame was ever decoded there is no resampler, and the
    // result is false.
    return d->resampler && d->convert(nullptr, 0, samples) > 0;
}

// An estimate from the headers, 0 when they state no length. The stream's own duration goes before
// the container's, which may cover longer pictures. 2500 ticks of 1/1000 s are 2.5 s, so 2.5 times
// kSampleRate samples.
qint64 SpeechSoundReader::expectedSamples() const
{
    const AVStream *stream = d->format->streams[d->streamIndex];
    double seconds = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.num > 0
        && stream->time_base.den > 0)
        seconds = double(stream->duration) * stream->time_base.num / stream->time_base.den;
    else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        seconds = double(d->format->duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? qint64(std::llround(seconds * kSampleRate)) : 0;
}

} // namespace tessary::mediacache
