/*
 * Decodes the best audio stream of a media file and hands it out piece by piece as interleaved
 * stereo floats at one fixed rate. The constructor opens the file and the stream's decoder; each
 * read then pulls decoded frames through a resampler, which is built at the first frame because
 * the input's form is taken from there. Once the frames run out the resampler is drained a single
 * time, and later reads return false.
 */
#include "Tessary/editlab/media/AudioReader.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/media/FFmpegSoundDecoding.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace tessary {

using namespace media;

namespace {

constexpr int maximumDecodeErrors = 64;

EditLabError notRead()
{
    return EditLabError::audio(QStringLiteral("The audio could not be read."));
}

EditLabError readingFailed()
{
    return EditLabError::audio(QStringLiteral("Reading the audio failed."));
}

} // namespace

struct AudioReader::Private {
    FormatPointer format;
    CodecPointer decoder;
    int streamIndex = -1;
    PacketPointer packet{av_packet_alloc()};
    FramePointer frame{av_frame_alloc()};
    SwrContext *resampler = nullptr;
    ffmpeg::SoundInputForm input;
    ffmpeg::SoundDecoding decoding;
    // Set once the decoder has run out and before the drain, so the resampler is emptied once and
    // later reads stop early.
    bool flushed = false;

    ~Private() { swr_free(&resampler); }

    void prepareResampler(const AVFrame *decoded)
    {
        // The resampler is kept from frame to frame, since it carries filter history across them;
        // it is built anew only when there is none yet or the input's form is taken up afresh.
        if (!input.takeUp(decoded) && resampler != nullptr)
            return;
        swr_free(&resampler);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (input.rate <= 0
            || swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, sampleRate, &input.layout,
                                   AVSampleFormat(input.format), input.rate, 0, nullptr)
                < 0)
            throw notRead();
        // Left to itself, swresample spreads mono over stereo at about 0.707 per side; ones keep
        // the level. The matrix has to be set before swr_init.
        if (input.layout.nb_channels == 1) {
            // One matrix row per output channel, one column per input channel.
            const double unity[2] = {1.0, 1.0};
            if (swr_set_matrix(resampler, unity, 1) < 0)
                throw notRead();
        }
        if (swr_init(resampler) < 0)
            throw notRead();
    }

    // The next decoded frame in `frame`; false at the end of the stream.
    bool decodeNext()
    {
        return ffmpeg::decodeNextSoundFrame(decoding, format.get(), decoder.get(), streamIndex, packet.get(),
            frame.get(), maximumDecodeErrors, [](ffmpeg::SoundDecodeFault, int) { throw readingFailed(); });
    }
};

AudioReader::AudioReader(const QString &path, int threadCount) : d(std::make_unique<Private>())
{
    d->format = openMediaInput(path);
    d->streamIndex = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A file without an audio stream is no error: the decoder stays unset and read() returns false
    // at once.
    if (d->streamIndex < 0)
        return;
    for (unsigned index = 0; index < d->format->nb_streams; ++index)
        if (int(index) != d->streamIndex)
            d->format->streams[index]->discard = AVDISCARD_ALL;
    try {
        d->decoder = openDecoder(d->format->streams[d->streamIndex], threadCount, path);
    } catch (const EditLabError &) {
        throw notRead();
    }
}

AudioReader::~AudioReader() = default;

bool AudioReader::hasAudio() const
{
    return d->streamIndex >= 0;
}

bool AudioReader::read(std::vector<float> &buffer)
{
    buffer.clear();
    if (!hasAudio() || d->flushed)
        return false;
    while (d->decodeNext()) {
        d->prepareResampler(d->frame.get());
        // An upper bound in samples per channel, counting what the resampler already holds; the
        // buffer is cut to the converted count afterwards.
        const int capacity = swr_get_out_samples(d->resampler, d->frame->nb_samples);
        if (capacity < 0)
            throw readingFailed();
        buffer.resize(std::size_t(capacity) * channels);
        auto *output = reinterpret_cast<uint8_t *>(buffer.data());
        const int converted = swr_convert(d->resampler, &output, capacity,
                                          const_cast<const uint8_t **>(d->frame->extended_data),
                                          d->frame->nb_samples);
        av_frame_unref(d->frame.get());
        if (converted < 0)
            throw readingFailed();
        buffer.resize(std::size_t(converted) * channels);
        // A short first frame may vanish wholly into the filter's delay; the loop then goes on, so
        // true always comes with samples.
        if (converted > 0)
            return true;
    }
    // What the resampler still holds (its filter delay) ends the sound.
    d->flushed = true;
    // No frame was ever decoded, so there is nothing to drain.
    if (d->resampler == nullptr)
        return false;
    const int capacity = swr_get_out_samples(d->resampler, 0);
    if (capacity <= 0)
        return false;
    buffer.resize(std::size_t(capacity) * channels);
    auto *output = reinterpret_cast<uint8_t *>(buffer.data());
    const int converted = swr_convert(d->resampler, &output, capacity, nullptr, 0);
    buffer.resize(std::size_t(std::max(converted, 0)) * channels);
    return converted > 0;
}

} // namespace tessary
