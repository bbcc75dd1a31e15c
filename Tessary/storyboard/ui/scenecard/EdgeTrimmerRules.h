#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// A closed range of seconds.
struct TimeRange {
    double lower = 0;
    double upper = 0;

    bool operator==(const TimeRange &) const = default;
};

// The handles of an edge trimmer over one clip and what a drag, a nudge and a commit do to them. Pure: the trimmer
// view feeds it strip coordinates (x, W) and saves what it commits.
class EdgeTrimmerModel {
public:
    enum class Edge { start, end };
    struct Grab {
        Edge edge = Edge::start;
        double offset = 0; // points from the handle's time position to the press

        bool operator==(const Grab &) const = default;
    };

    static constexpr int kFrameCount = 14;
    static constexpr double kShortestWindow = 0.5;
    static constexpr double kWholeClipTolerance = 0.05;
    static constexpr double kGrabRadius = 20;
    static constexpr double kHandleWidth = 14;
    static constexpr double kNudgeStep = 0.1;

    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double start() const { return m_start; }
    [[nodiscard]] double end() const { return m_end; }
    [[nodiscard]] const std::vector<StoryboardCut> &cuts() const { return m_cuts; }
    [[nodiscard]] const std::optional<Grab> &grab() const { return m_grab; }
    // Several saved windows: read-only, edited in the full cut editor.
    [[nodiscard]] bool hasSeveralCuts() const { return m_cuts.size() >= 2; }
    [[nodiscard]] bool isEditable() const { return !hasSeveralCuts() && m_duration > 0; }

    // A strip with this length arrived (nothing for a length that is not above 0); handles follow the cuts.
    void setDuration(double duration);
    // The saved cuts changed from outside; handles follow them once a length is known.
    void setCuts(std::vector<StoryboardCut> cuts);

    [[nodiscard]] bool isTrimmed() const;
    [[nodiscard]] double keptLength() const;
    [[nodiscard]] std::vector<TimeRange> removedRanges() const;
    // The window the playhead holds playback in: the handles while trimmed with at most one cut.
    [[nodiscard]] std::optional<TimeRange> heldWindow() const;
    // The times shown at the row's ends (the first start and last end of several cuts; never below 0).
    [[nodiscard]] double shownStart() const;
    [[nodiscard]] double shownEnd() const;

    [[nodiscard]] double position(double time, double width) const;
    [[nodiscard]] double timeAt(double x, double width) const;

    // One step of a drag pressed at `startX`, now at `currentX`. Returns whether a handle is held.
    bool dragChanged(double startX, double currentX, double width);
    // The end of a drag: the cut to commit, or none for the whole clip; nothing to commit when no handle was held.
    [[nodiscard]] std::optional<std::optional<StoryboardCut>> dragEnded();
    // Moves one handle by ±kNudgeStep (`steps` is +1 or −1).
    void nudge(Edge edge, int steps);
    // What the handles say now: none for the whole clip, else the window rounded to 0.01 s.
    [[nodiscard]] std::optional<StoryboardCut> committedCut() const;
    // A commit was made: no cut puts the handles back on the whole clip.
    void applyCommit(const std::optional<StoryboardCut> &cut);

    // Rounded to 0.01 s, halves away from zero.
    [[nodiscard]] static double roundToHundredth(double seconds);

private:
    void syncHandles();

    double m_duration = 0;
    double m_start = 0;
    double m_end = 0;
    std::vector<StoryboardCut> m_cuts;
    std::optional<Grab> m_grab;
};

// The saves of one scene's trim, one at a time: while a save runs a newer commit waits and replaces any older one
// still waiting, so the last commit is the last save the server sees. `saving` holds until none is left; `failed` is
// the outcome of the last save that ended, cleared by every commit.
class TrimSaveQueue final : public QObject {
    Q_OBJECT

public:
    using Save = std::function<QCoro::Task<bool>(std::optional<StoryboardCut>)>;

    explicit TrimSaveQueue(Save save, QObject *parent = nullptr);

    void submit(std::optional<StoryboardCut> cut);
    [[nodiscard]] bool saving() const { return m_running || m_pending.has_value(); }
    [[nodiscard]] bool failed() const { return m_failed; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> drain();

    Save m_save;
    bool m_running = false;
    bool m_failed = false;
    std::optional<std::optional<StoryboardCut>> m_pending;
};

} // namespace tessary
