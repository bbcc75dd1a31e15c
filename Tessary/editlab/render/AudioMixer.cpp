/*
 * Renders mixed stereo blocks by giving each placed sound or music tile its own decoding stream.
 * The constructor turns the mix and the timeline into placements; render intersects each with the
 * wanted range, opens or continues its stream, scales the samples by the envelope and adds them
 * up. Streams sit at the same index as their placements and run only forwards, so consecutive
 * blocks continue where they stopped, while a jump reopens the file and decodes from the
 * placement's start.
 */
#include "Tessary/editlab/render/AudioMixer.h"

#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/TempoStage.h"

#include <algorithm>

namespace tessary::editlab {
namespace {

constexpr std::size_t kStereo = 2;
// Leading silence is fed in pieces of this many frames.
constexpr Ticks kSilencePiece = 4800;

// One sound (or one music tile) where the timeline places it.
struct Placement {
    QString file;
    TickRange range;
    // Frames of the decoded stream before the part heard (negative: that much silence comes first).
    Ticks streamOffset = 0;
    double speed = 1;
    const GainEnvelope *envelope = nullptr;
    // Where the part heard starts in file time.
    Ticks fileStart = 0;
};

// The samples of one placement, frame by frame from the start of its range.
class PlacementStream {
public:
    PlacementStream(const Placement &placement, Ticks at)
        : m_reader(std::make_unique<AudioReader>(placement.file, 1))
        , m_skipSource(std::max<Ticks>(placement.streamOffset, 0))
        , m_silence(std::max<Ticks>(-placement.streamOffset, 0))
        , m_next(placement.range.start)
    {
        if (placement.speed != 1)
            m_tempo = std::make_unique<TempoStage>(placement.speed);
        // A range entered part-way is decoded from its start and the part before dropped, so any starting point
        // gives the same samples.
        std::vector<float> dropped;
        // Expects `at` to be no earlier than the range's start. Dropping at most one second per
        // pull limits the size of the buffer.
        while (m_next < at) {
            const std::size_t count = std::size_t(std::min<Ticks>(at - m_next, ticksPerSecond));
            pull(count, dropped);
        }
    }

    [[nodiscard]] Ticks next() const { return m_next; }

    // The next `count` frames; silence once the file has no more. Returns how many came from the file.
    std::size_t pull(std::size_t count, std::vector<float> &out)
    {
        // A single decodeMore may add nothing, for example when all its frames are skipped, hence
        // the loop.
        while (available() < count && !m_ended)
            decodeMore();
        out.assign(count * kStereo, 0.0f);
        const std::size_t taken = std::min(count, available());
        std::copy_n(m_pending.begin() + std::ptrdiff_t(m_offset * kStereo), taken * kStereo, out.begin());
        m_offset += taken;
        // Used frames are erased only once more than 65536 have gathered, which avoids shifting
        // the buffer on every pull.
        if (m_offset > 1 << 16) {
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_offset * kStereo));
            m_offset = 0;
        }
        // Advances by the frames asked for, silence included, so next() remains a timeline
        // position after the file has run out.
        m_next += Ticks(count);
        return taken;
    }

private:
    [[nodiscard]] std::size_t available() const { return m_pending.size() / kStereo - m_offset; }

    void decodeMore()
    {
        std::vector<float> buffer;
        // Leading silence passes through the tempo stage like decoded audio, so its length counts
        // in file time: 960 frames at speed 2 fill about 480 on the timeline.
        if (m_silence > 0) {
            const Ticks frames = std::min(m_silence, kSilencePiece);
            buffer.assign(std::size_t(frames) * kStereo, 0.0f);
            m_silence -= frames;
        } else if (!m_reader->read(buffer)) {
            // The tempo stage may still hold samples, which have to come out before m_ended stops
            // further decoding.
            if (m_tempo)
                m_tempo->finish(m_pending);
            m_ended = true;
            return;
        } else if (m_skipSource > 0) {
            const Ticks dropped = std::min<Ticks>(m_skipSource, Ticks(buffer.size() / kStereo));
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(dropped * Ticks(kStereo)));
            m_skipSource -= dropped;
        }
        if (m_tempo)
            m_tempo->push(buffer.data(), buffer.size() / kStereo, m_pending);
        else
            m_pending.insert(m_pending.end(), buffer.begin(), buffer.end());
    }

    std::unique_ptr<AudioReader> m_reader;
    std::unique_ptr<TempoStage> m_tempo;
    Ticks m_skipSource = 0;
    Ticks m_silence = 0;
    Ticks m_next = 0;
    std::vector<float> m_pending;
    std::size_t m_offset = 0;
    bool m_ended = false;
};

} // namespace

struct AudioMixer::Private {
    EditRenderer::Timeline timeline;
    AudioMixDescription mix;
    std::vector<Placement> placements;
    std::vector<std::unique_ptr<PlacementStream>> streams;
    QList<EditRenderer::ShortSource> shortSources;
};

namespace {

void noteShort(QList<EditRenderer::ShortSource> &shortSources, const Placement &placement, Ticks stopped)
{
    if (std::any_of(shortSources.cbegin(), shortSources.cend(), [&](const EditRenderer::ShortSource &known) {
            return known.file == placement.file && known.sound;
        }))
        return;
    // Converts the stopping place back to file time: a part that starts at 2 s of the file, plays
    // at speed 2 and stops 3 s into its range ran out at 8 s.
    const double fileTime =
        double(placement.fileStart) + double(stopped - placement.range.start) * placement.speed;
    shortSources.append({placement.file, fileTime / double(ticksPerSecond), true});
}

} // namespace

const QList<EditRenderer::ShortSource> &AudioMixer::shortSources() const
{
    return d->shortSources;
}

AudioMixer::AudioMixer(EditRenderer::Timeline timeline, AudioMixDescription mix)
    : d(std::make_unique<Private>())
{
    d->timeline = std::move(timeline);
    d->mix = std::move(mix);
    // Walks the stored mix because the placements keep pointers to its envelopes; changing d->mix
    // afterwards could leave them dangling.
    for (const AudioMixDescription::SoundGain &taken : d->mix.sounds) {
        if (taken.sound < 0 || taken.sound >= d->timeline.sounds.size())
            continue;
        const EditRenderer::Sound &sound = d->timeline.sounds[taken.sound];
        // A part starting at 2 s in a stream that starts at 0.5 s skips 1.5 s, which is 72000
        // frames.
        d->placements.push_back(Placement{sound.file, sound.range, sound.sourceRange.start - sound.streamStart,
                                          sound.speed, &taken.envelope, sound.sourceRange.start});
    }
    // Every tile plays from file time 0, so a stream that starts late gives a negative offset and
    // is preceded by silence.
    if (d->mix.music && d->timeline.music)
        for (const TickRange &tile : d->timeline.music->tiles)
            d->placements.push_back(
                Placement{d->timeline.music->file, tile, -d->timeline.music->streamStart, 1, &*d->mix.music, 0});
    d->streams.resize(d->placements.size());
}

// Defined here because unique_ptr needs the complete Private to delete it.
AudioMixer::~AudioMixer() = default;

std::vector<float> AudioMixer::render(Ticks from, std::size_t frames)
{
    std::vector<float> mixed(frames * kStereo, 0.0f);
    const TickRange wanted{from, Ticks(frames)};
    std::vector<float> samples;
    std::vector<float> gains;
    for (std::size_t index = 0; index < d->placements.size(); ++index) {
        const Placement &placement = d->placements[index];
        std::unique_ptr<PlacementStream> &stream = d->streams[index];
        const TickRange heard = intersection(placement.range, wanted);
        if (heard.duration <= 0) {
            // An empty request inside the range leaves the stream open; a block wholly before or
            // after the range closes its reader.
            if (placement.range.end() <= from || placement.range.start >= wanted.end())
                stream.reset();
            continue;
        }
        if (!stream || stream->next() != heard.start)
            stream = std::make_unique<PlacementStream>(placement, heard.start);
        const std::size_t count = std::size_t(heard.duration);
        const std::size_t fromFile = stream->pull(count, samples);
        const Ticks stopped = heard.start + Ticks(fromFile);
        // Measured to the end of the placement, not of the block, so a file that falls short by no
        // more than the tolerance is not noted.
        if (fromFile < count && placement.range.end() - stopped > EditRenderer::kShortSourceTolerance)
            noteShort(d->shortSources, placement, stopped);
        placement.envelope->fill(heard.start, count, gains);
        float *out = mixed.data() + std::size_t(heard.start - from) * kStereo;
        for (std::size_t frame = 0; frame < count; ++frame) {
            out[frame * kStereo] += samples[frame * kStereo] * gains[frame];
            out[frame * kStereo + 1] += samples[frame * kStereo + 1] * gains[frame];
        }
        // Closes the reader as soon as its range is finished, without waiting for another call.
        if (heard.end() >= placement.range.end())
            stream.reset();
    }
    return mixed;
}

int AudioMixer::openReaders() const
{
    return int(std::count_if(d->streams.begin(), d->streams.end(), [](const auto &stream) { return bool(stream); }));
}

} // namespace tessary::editlab
