/*
 * Picks a frame near a time from one clip, by key frame when the tolerance allows and by exact
 * decoding otherwise, then turns and shrinks it.
 */
#include "Tessary/editlab/media/FrameGrabber.h"

namespace tessary {

namespace {

// Preview-side decoding: two threads leave the cores to the export and the other grabbers.
constexpr int grabberThreadCount = 2;

} // namespace

FrameGrabber::FrameGrabber(const QString &path, QSize maxSize, bool applyTransform)
    : m_facts(MediaProbe::probe(path)),
      m_maxSize(maxSize),
      m_applyTransform(applyTransform),
      m_source(path, grabberThreadCount)
{
}

std::optional<VideoFrame> FrameGrabber::grab(Ticks time, Ticks toleranceBefore, Ticks toleranceAfter)
{
    // With both tolerances zero the key frame is not even looked up. One outside its tolerance
    // falls through to the exact frame.
    if (toleranceBefore > 0 || toleranceAfter > 0) {
        std::optional<VideoFrame> key = m_source.keyFrameAt(time);
        if (key && key->time <= time && time - key->time <= toleranceBefore)
            return finish(std::move(*key));
        if (key && key->time > time && key->time - time <= toleranceAfter)
            return finish(std::move(*key));
    }
    std::optional<VideoFrame> exact = m_source.frameAt(time);
    if (!exact)
        return std::nullopt;
    return finish(std::move(*exact));
}

VideoFrame FrameGrabber::finish(VideoFrame frame) const
{
    // Turned before fitting, since a quarter turn swaps the sides: 1920 × 1080 becomes 1080 ×
    // 1920, and a 320 × 320 limit then gives 180 × 320. Smaller pictures are never enlarged.
    if (m_applyTransform && !m_facts.preferredTransform.isIdentity())
        frame.image = frame.image.transformed(m_facts.preferredTransform, Qt::SmoothTransformation);
    if (m_maxSize.isValid() && !m_maxSize.isEmpty()
        && (frame.image.width() > m_maxSize.width() || frame.image.height() > m_maxSize.height())) {
        frame.image = frame.image.scaled(m_maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return frame;
}

} // namespace tessary
