#pragma once

#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/VideoFrameSource.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace tessary {

// Single pictures from a clip (thumbnails, edge frames, freeze frames, colour samples): a frame within the given
// tolerance of a time, scaled to fit a size and, when asked, turned upright by the clip's stored rotation. A
// tolerance that reaches the key frame before the time takes that key frame without decoding on.
class FrameGrabber final {
public:
    // Throws EditLabError::media when the clip cannot be opened or has no picture.
    FrameGrabber(const QString &path, QSize maxSize, bool applyTransform);

    [[nodiscard]] const MediaFacts &facts() const { return m_facts; }

    // The picture and the source time of the frame chosen; empty when none could be decoded.
    [[nodiscard]] std::optional<VideoFrame> grab(Ticks time, Ticks toleranceBefore, Ticks toleranceAfter);

private:
    [[nodiscard]] VideoFrame finish(VideoFrame frame) const;

    MediaFacts m_facts;
    QSize m_maxSize;
    bool m_applyTransform;
    VideoFrameSource m_source;
};

} // namespace tessary
