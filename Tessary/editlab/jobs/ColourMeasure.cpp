/*
 * Measures the average colour of a stretch of a clip. measureColour opens the clip through the
 * opener it is given, fetches a frame at each sample time, reduces each frame to one colour and
 * averages those colours, so every decoded frame weighs the same. The FrameGrabber-backed source
 * turns standard exceptions into null or none, which measureColour takes as a clip to give up on
 * or a frame to skip.
 */
#include "Tessary/editlab/jobs/ColourMeasure.h"

#include "Tessary/editlab/media/FrameGrabber.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessary::editlab {

namespace {

// Sample times are media times at 600 per second.
constexpr double kSampleTimescale = 600;

class ClipFrames final : public ColourFrames {
public:
    explicit ClipFrames(const QString &file)
        : m_grabber(file, QSize(kColourFrameSide, kColourFrameSide), true)
    {
    }

    [[nodiscard]] double duration() const override { return secondsFromTicks(m_grabber.facts().duration); }

    std::optional<QImage> frameAt(double seconds) override
    {
        try {
            std::optional<VideoFrame> frame = m_grabber.grab(ticksFromSeconds(seconds), 0, 0);
            if (!frame || frame->image.isNull())
                return std::nullopt;
            return std::move(frame->image);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

private:
    FrameGrabber m_grabber;
};

} // namespace

std::unique_ptr<ColourFrames> openClipFrames(const QString &file)
{
    try {
        // The grabber is built inside this call, so an exception from its constructor ends in the
        // catch below.
        return std::make_unique<ClipFrames>(file);
    } catch (const std::exception &) {
        return nullptr;
    }
}

QList<double> colourSampleTimes(double duration, double from, std::optional<double> to)
{
    const double lo = std::max(from, 0.0);
    const double hi = to ? std::min(duration, *to) : duration;
    QList<double> times;
    for (int i = 0; i < kColourSamples; ++i) {
        // For a 10 s clip from 2 to 7, each part is 1 s long and the times are 2.5, 3.5, 4.5, 5.5
        // and 6.5.
        const double t = lo + (i + 0.5) * (hi - lo) / kColourSamples;
        times.append(std::round(t * kSampleTimescale) / kSampleTimescale);
    }
    return times;
}

jobs::Colour frameColour(const QImage &frame)
{
    // This format fixes the byte order to red, green, blue, alpha whatever the source had; the
    // loop's offsets and its step of 4 rely on it. Alpha is not counted.
    const QImage pixels = frame.convertToFormat(QImage::Format_RGBA8888);
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *p = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4) {
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
        }
    }
    const double count = double(pixels.width()) * double(pixels.height());
    jobs::Colour colour{0, 0, 0};
    // A null image has no pixels and gives black, which is why measureColour drops null frames
    // before they get here.
    if (count > 0) {
        // A channel mean of 127.6 becomes 128 and is stored as 128/255, about 0.502.
        for (int k = 0; k < 3; ++k)
            colour[size_t(k)] = std::round(sums[k] / count) / 255;
    }
    return colour;
}

std::optional<jobs::Colour> measureColour(const ColourFramesOpener &open, const QString &file, double from,
                                          std::optional<double> to)
{
    const std::unique_ptr<ColourFrames> frames = open ? open(file) : nullptr;
    if (!frames)
        return std::nullopt;
    const double duration = frames->duration();
    // Written as a negation so that a NaN duration is refused too.
    if (!(duration > 0))
        return std::nullopt;
    jobs::Colour sums{0, 0, 0};
    int count = 0;
    for (const double time : colourSampleTimes(duration, from, to)) {
        const std::optional<QImage> frame = frames->frameAt(time);
        if (!frame || frame->isNull())
            continue;
        const jobs::Colour colour = frameColour(*frame);
        for (std::size_t k = 0; k < 3; ++k)
            sums[k] += colour[k];
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    // Divides by the frames that were read, not the frames asked for: if two of five fail, the
    // sums are divided by 3.
    return jobs::Colour{sums[0] / count, sums[1] / count, sums[2] / count};
}

} // namespace tessary::editlab
