#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

namespace tessary::editlab {

// Which frames playback draws when the drawing or the decoding falls behind the film. Decoding forward costs every
// frame passed, so once the picture trails the clock by more than `behindBound()` frames (0.2 s) a decoder at about
// the film's pace cannot catch up by decoding on: it skips once to the first frame where the pictures on screen start
// at a key frame, at or after the frame due plus what the last skip took (a seek and one decode per clip), and draws
// each frame from there on. A decoder well ahead of the film goes on to the frame due instead when that holds the
// picture less long than waiting for the key frame would. Within the bound it draws the frame decoded ahead, and
// decodes next the fewest frames past it that bring the picture back to the clock by the time that one is drawn. When none does within `kLargestStep`, it takes the step whose decoding
// just hides behind the drawing: a longer one would gain nothing per second and draw less often. The costs it acts on
// are the least of the last three steps' (none measured counts as nothing), so one stall neither widens the step nor
// turns going on into a skip. Paused frames and scrubs never come here; they are exact. Belongs to one thread.
class PreviewPace final {
public:
    static constexpr qint64 kLargestStep = 4;

    // The first frame at or after a frame where every picture on screen starts at a key frame; none when not known.
    using KeyFrameAtOrAfter = std::function<std::optional<qint64>(qint64 frame)>;

    struct Step {
        // The frame drawn now, and the one to decode while it is drawn.
        qint64 draw = 0;
        qint64 following = 0;
        bool skipped = false;
    };
    // What a step took, in frames of the film's clock.
    struct Took {
        // From choosing the step until its sources were there, and drawing it.
        double awaiting = 0;
        double drawing = 0;
        // Decoding the frames it drew ahead of, per frame the decoder went on; none when they were not decoded ahead.
        std::optional<double> decodingPerFrame;
    };

    // `frameRate` sets the bound and the first guess of a skip's cost (a third of a second) until one was made.
    explicit PreviewPace(int frameRate = 30);

    // The next frame to draw: `ready` is the one decoded ahead, `due` the one due on the clock now, `last` the
    // film's last frame.
    [[nodiscard]] Step next(qint64 ready, qint64 due, qint64 last, const KeyFrameAtOrAfter &keyFrameAtOrAfter) const;
    void drawn(const Step &step, const Took &took);

    // The most frames the picture trails the clock before it skips, and what a skip is expected to take.
    [[nodiscard]] qint64 behindBound() const { return m_behindBound; }
    [[nodiscard]] qint64 skipCost() const { return m_skipCost; }

private:
    static constexpr std::size_t kRemembered = 3;

    qint64 m_behindBound = 6;
    qint64 m_skipCost = 10;
    // The last steps' costs, newest at `m_newest…`; what is acted on is the least of each.
    std::array<double, kRemembered> m_drawings{};
    std::array<double, kRemembered> m_decodings{};
    std::size_t m_newestDrawing = 0;
    std::size_t m_newestDecoding = 0;
    double m_drawing = 0;
    double m_decodingPerFrame = 0;
};

} // namespace tessary::editlab
