#pragma once

#include <QImage>

#include <optional>

class QVideoFrame;

namespace tessary {

// A video frame as a picture, converted on the CPU (libswscale) from the frame's mapped planes: no graphics
// context is made, so any thread may call it. The picture stands upright as the frame is meant to be seen (its
// scan-line direction, mirroring and rotation applied). None for a frame that cannot be mapped or whose pixel format
// has no conversion (a texture-only frame among them).
[[nodiscard]] std::optional<QImage> videoFrameImage(const QVideoFrame &frame);

} // namespace tessary
