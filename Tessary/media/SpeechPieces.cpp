#include "Tessary/media/SpeechPieces.h"

#include <algorithm>
#include <cstdlib>

namespace tessary::mediacache {

namespace {

// Loudness is compared over 20 ms frames, a pause over ten of them.
constexpr qsizetype kFrame = SpeechPieces::kSampleRate / 50;
constexpr qsizetype kPauseFrames = 10;
// About -48 dB below full scale: room tone of a silent stretch, well under any speech worth recognising.
constexpr int kQuietPeak = 128;

} // namespace

SpeechPieces::SpeechPieces(qsizetype longest, qsizetype shortest)
    : m_longest(std::max<qsizetype>(longest, kFrame)), m_shortest(std::clamp<qsizetype>(shortest, 0, m_longest))
{
}

void SpeechPieces::append(const qint16 *samples, qsizetype count)
{
    if (count > 0)
        m_held.insert(m_held.end(), samples, samples + count);
}

std::optional<SpeechPieces::Piece> SpeechPieces::next()
{
    if (held() < m_longest)
        return std::nullopt;
    return take(cutPoint());
}

std::optional<SpeechPieces::Piece> SpeechPieces::rest()
{
    if (m_held.empty())
        return std::nullopt;
    return take(held());
}

qsizetype SpeechPieces::cutPoint() const
{
    // The energy of each whole frame between `shortest` and `longest`.
    const qsizetype frames = (m_longest - m_shortest) / kFrame;
    if (frames < kPauseFrames)
        return m_longest;
    std::vector<double> energy(std::size_t(frames), 0.0);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const qint16 *first = m_held.data() + m_shortest + frame * kFrame;
        double sum = 0;
        for (qsizetype index = 0; index < kFrame; ++index)
            sum += double(first[index]) * first[index];
        energy[std::size_t(frame)] = sum;
    }
    // The quietest run of kPauseFrames frames; where several are equally quiet (a long pause), the middle of the
    // first stretch of them.
    const qsizetype windows = frames - kPauseFrames + 1;
    std::vector<double> pause(std::size_t(windows), 0.0);
    double sum = 0;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        sum += energy[std::size_t(frame)];
        if (frame >= kPauseFrames)
            sum -= energy[std::size_t(frame - kPauseFrames)];
        if (frame >= kPauseFrames - 1)
            pause[std::size_t(frame - kPauseFrames + 1)] = sum;
    }
    // Sums of integers stay exact in a double (at most 2^30 per sample, 3200 samples a window), so ties are real.
    const auto quietest = std::min_element(pause.begin(), pause.end());
    const qsizetype first = qsizetype(quietest - pause.begin());
    qsizetype last = first;
    while (last + 1 < windows && pause[std::size_t(last + 1)] == *quietest)
        ++last;
    // The middle of the stretch that the equally quiet windows cover.
    const qsizetype middleFrame = (first + last + kPauseFrames) / 2;
    return m_shortest + middleFrame * kFrame;
}

SpeechPieces::Piece SpeechPieces::take(qsizetype count)
{
    Piece piece;
    piece.start = m_start;
    piece.samples.assign(m_held.begin(), m_held.begin() + count);
    m_held.erase(m_held.begin(), m_held.begin() + count);
    m_start += count;
    return piece;
}

bool SpeechPieces::isQuiet(const std::vector<qint16> &samples)
{
    return std::all_of(samples.begin(), samples.end(),
                       [](qint16 sample) { return std::abs(int(sample)) <= kQuietPeak; });
}

} // namespace tessary::mediacache
