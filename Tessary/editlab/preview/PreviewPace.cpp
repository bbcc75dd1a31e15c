#include "Tessary/editlab/preview/PreviewPace.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

PreviewPace::PreviewPace(int frameRate)
    : m_behindBound(std::max<qint64>(3, (std::max(1, frameRate) + 2) / 5))
    , m_skipCost(std::max(1, std::max(1, frameRate) / 3))
{
}

PreviewPace::Step PreviewPace::next(qint64 ready, qint64 due, qint64 last,
                                    const KeyFrameAtOrAfter &keyFrameAtOrAfter) const
{
    const qint64 behind = due - ready;
    if (behind > m_behindBound) {
        // At a key frame the decoder seeks and decodes one frame per clip; without one known it goes to the frame
        // due.
        const qint64 target = std::min(due + m_skipCost, last);
        const std::optional<qint64> key = keyFrameAtOrAfter ? keyFrameAtOrAfter(target) : std::nullopt;
        if (!key || *key > last)
            return {due, due + 1, false};
        // A decoder well ahead of the film catches up by going on to the frame due: the picture holds while it
        // decodes `behind` frames, then trails by that much, and so on, behind × d ÷ (1 − d) frames in all. It
        // skips when waiting for the key frame holds the picture less long than that.
        const double d = m_decodingPerFrame;
        if (d < 1 && double(behind) * d / (1 - d) < double(*key - due))
            return {due, due + 1, false};
        return {*key, *key + 1, true};
    }
    // Decoding s frames ahead while this one is drawn takes max(drawing, s × decoding); the picture then trails by
    // behind + that − s. Past drawing ÷ decoding the step gains nothing more per second of the clock.
    const double hidden = m_decodingPerFrame > 0 ? m_drawing / m_decodingPerFrame : std::ceil(m_drawing);
    const qint64 widest = std::clamp<qint64>(qint64(std::lround(hidden)), 1, kLargestStep);
    qint64 step = widest;
    for (qint64 s = 1; s < widest; ++s) {
        if (double(behind) + std::max(m_drawing, double(s) * m_decodingPerFrame) - double(s) <= 0) {
            step = s;
            break;
        }
    }
    return {ready, std::max(ready + 1, std::min(ready + step, last)), false};
}

void PreviewPace::drawn(const Step &step, const Took &took)
{
    m_newestDrawing = (m_newestDrawing + 1) % kRemembered;
    m_drawings[m_newestDrawing] = std::max(0.0, took.drawing);
    m_drawing = *std::min_element(m_drawings.begin(), m_drawings.end());
    if (took.decodingPerFrame) {
        m_newestDecoding = (m_newestDecoding + 1) % kRemembered;
        m_decodings[m_newestDecoding] = std::max(0.0, *took.decodingPerFrame);
        m_decodingPerFrame = *std::min_element(m_decodings.begin(), m_decodings.end());
    }
    if (step.skipped)
        m_skipCost = std::max<qint64>(1, qint64(std::ceil(took.awaiting + took.drawing)));
}

} // namespace tessary::editlab
