#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"

#include <QString>

#include <optional>
#include <vector>

// The scene card of the Frames and Video steps without a screen: its status capsule, the picture's badge and kept
// bar, and its action row (primary group, secondary buttons, "⋯" menu). Pure; any thread. Texts are English keys.
namespace tessary {

// --- Status, badge, kept bar

// The colour a card status is told in.
enum class SceneCardStatusColor { busy, failed, done, notDrawn, secondary };

struct SceneCardStatus {
    QString text;
    SceneCardStatusColor color = SceneCardStatusColor::secondary;
    bool operator==(const SceneCardStatus &) const = default;
};

// On "frames" by the frame's status (any case): a busy word → "Being drawn", "failed"/"error" → "Failed", else
// "Drawn" with a frame, "Shot" with only a clip, "Not drawn". On any other step the same by the clip's status:
// "Being shot", "Failed", "Not shot yet" without a clip, else "Shot". Busy words: queued, processing, preparing,
// generating, running.
[[nodiscard]] SceneCardStatus sceneCardStatus(const QString &stage, const StoryboardScene &scene);

// The picture's badge: "clip" (a clip, on "videos" or without a frame), "frame" (a frame beside a clip off "videos",
// or a frame alone), "drawing…" (neither, the frame under way), "no frame yet"; with a spinner while the frame is
// drawn and the scene has none.
struct SceneCardBadge {
    QString text;
    bool spinner = false;
    bool operator==(const SceneCardBadge &) const = default;
};
[[nodiscard]] SceneCardBadge sceneCardBadge(const QString &stage, const StoryboardScene &scene, bool frameBusy);

// The seconds a list of windows keeps: the sum of their lengths, a reversed window counting 0.
[[nodiscard]] double sceneCutWindowsSeconds(const std::vector<StoryboardCut> &cuts);

// The kept bar over a clip's picture: its length (the largest of the measured clip length, the scene's duration and
// the latest window end, at least 0) and each window as a fraction of the bar (start, width; a width drawn at least
// `minimumWidth` of `barWidth` pixels).
struct SceneKeptBar {
    double length = 0;
    double keptSeconds = 0;
    // Pixel spans for a bar `barWidth` wide: x and width of each window (empty while the length is 0).
    std::vector<std::pair<double, double>> spans;
    bool operator==(const SceneKeptBar &) const = default;
};
[[nodiscard]] SceneKeptBar sceneKeptBar(const StoryboardScene &scene, std::optional<double> clipDuration,
    double barWidth, double minimumWidth = 2);

// Whether the kept bar and the "from … s / to … s" line show: on "videos", a clip with at least one window.
[[nodiscard]] bool sceneCardShowsKeptBar(const QString &stage, const StoryboardScene &scene);
// Whether the clip's picture takes taps to trim it: on "videos", a clip, and the server trims clips.
[[nodiscard]] bool sceneCardTrimsOnPicture(const QString &stage, const StoryboardScene &scene,
    const SceneCardContext &context);

// --- The action row

struct SceneCardButton {
    enum class Id {
        stop, drawFrame, uploadFrame, drawEnding, redoNeedsFrame, drawFrameFirst, shoot,
        editClip, openFrame, details, preparation,
    };
    Id id = Id::stop;
    QString title;
    QString symbol;
    bool enabled = true;
    // The label carries the price suffix of the input's price.
    bool priced = false;
    // A first action ("Draw frame", "Animate") stands on the accent; a repeat on a faint tint.
    bool firstAction = false;
    QString toolTip;
    bool operator==(const SceneCardButton &) const = default;
};

struct SceneCardMenuEntry {
    enum class Id {
        uploadFrame, uploadClip, referenceFromClip, referenceFromFrame, pinFrame, report, shootAnyway,
        continuation, insertBefore, insertAfter, deleteScene,
    };
    Id id = Id::uploadFrame;
    QString title;
    // The number the title's "%1" stands for (the continuation's scene, counted from 1).
    std::optional<qint64> number;
    bool disabled = false;
    bool divider = false;
    bool destructive = false;
    bool operator==(const SceneCardMenuEntry &) const = default;
};

struct SceneCardActionRowModel {
    // The primary group: buttons, or, while the frame the engine needs is drawn, the "Drawing the frame…" capsule.
    std::vector<SceneCardButton> primary;
    bool drawingFrame = false;
    std::vector<SceneCardButton> secondary;
    std::vector<SceneCardMenuEntry> menu;
    bool operator==(const SceneCardActionRowModel &) const = default;
};

// The row of a card: the first primary case that applies (busy → Stop; "frames" → the frame, upload and ending
// buttons; otherwise by the shoot readiness: drawing, redo needing a frame, draw the frame first, or the shoot),
// then Edit clip (off "frames", a clip, offered), Open the frame (a frame address), Details, Preparation, then the
// eleven menu entries (Shoot anyway… only when offered, the continuation only with a following scene). A
// "last_frame_status" is compared in lower case.
[[nodiscard]] SceneCardActionRowModel sceneCardActionRow(const SceneCardInput &input, const SceneCardContext &context,
    bool offersEditClip, bool offersShootAnyway);

} // namespace tessary
