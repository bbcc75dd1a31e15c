#pragma once

#include "Tessary/editlab/recipe/EditLabMediaJobRules.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary::editlab {

// The frames of one clip for the colour match, small (at most kColourFrameSide on each side, upright).
class ColourFrames {
public:
    virtual ~ColourFrames() = default;
    // The clip's length in seconds.
    [[nodiscard]] virtual double duration() const = 0;
    // The frame shown at `seconds`; none when it cannot be decoded.
    [[nodiscard]] virtual std::optional<QImage> frameAt(double seconds) = 0;
};

// Opens a clip's frames; none when the file cannot be opened or has no picture.
using ColourFramesOpener = std::function<std::unique_ptr<ColourFrames>(const QString &file)>;

inline constexpr int kColourFrameSide = 96;
inline constexpr int kColourSamples = 5;

// The clip's frames through the media layer: FrameGrabber at 96 × 96 at most, exact frames.
[[nodiscard]] std::unique_ptr<ColourFrames> openClipFrames(const QString &file);

// The times the colour is sampled at within a clip `duration` seconds long, over `from`…`to` (the clip's end
// without one): five, at the middles of five equal parts, each on the 1/600 s grid. A negative start counts as 0,
// an end beyond the clip as its end.
[[nodiscard]] QList<double> colourSampleTimes(double duration, double from, std::optional<double> to);

// The mean colour of one frame as 8-bit sRGB values read back would give it: each channel's mean rounded to a
// whole 1/255.
[[nodiscard]] jobs::Colour frameColour(const QImage &frame);

// The mean red, green and blue (0…1) of the frames at the sample times; frames that cannot be decoded are left
// out. None when the clip cannot be opened, has no positive length or gives no frame. Blocking: a worker thread.
[[nodiscard]] std::optional<jobs::Colour> measureColour(const ColourFramesOpener &open, const QString &file,
                                                        double from, std::optional<double> to);

} // namespace tessary::editlab
