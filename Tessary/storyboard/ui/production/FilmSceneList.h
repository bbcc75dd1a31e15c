#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// The Frames and Video steps' scene list without a screen: which blocks stand above the list, the film's aspect
// ratio as a number and which rows the list holds. Pure; any thread.
namespace tessary {

// The blocks above the list for a step: the director's plan on "videos"; with it the narration panel when embedded,
// else the board-references switch; the estimate box on "frames" only stand-alone.
struct SceneListBlocks {
    bool directorPlan = false;
    bool narrationPanel = false;
    bool boardReferences = false;
    bool estimateBox = false;
    bool operator==(const SceneListBlocks &) const = default;
};
[[nodiscard]] SceneListBlocks sceneListBlocks(const QString &stage, bool embedded);

// The film's width over its height: the snapshot's ratio text when there is a snapshot (even an empty one), else the
// project's; exactly two positive numbers between colons, else 16 ÷ 9.
[[nodiscard]] double filmAspectRatio(const std::optional<QString> &snapshotRatio, const QString &projectRatio);

// The rows of the list: the scenes in order, a scene whose uid came before left out (its first card stays).
[[nodiscard]] std::vector<StoryboardScene> sceneListRows(const std::vector<StoryboardScene> &scenes);

// The heading count of the stand-alone list: every scene, those left out of the film included.
[[nodiscard]] qint64 sceneListCount(const std::vector<StoryboardScene> &scenes);

// --- The full scene card's values on the Frames and Video steps

// Whether a card lays its picture and its details side by side: the production width less the inspector's room
// (348 while it shows, in a narrow window only when 560 are left beside it) and 82 of margins is at least 530.
[[nodiscard]] bool sceneCardSideBySide(double productionWidth, bool showsInspector, bool windowNarrow);

// The failure a card shows: only for a failed scene (the clip "failed" or "error", or the frame "failed", in any
// case): the snapshot's reason for its uid, else the message of its "video_error" code (a text, a number or a
// Boolean read as text; only the shoot readiness codes have one).
[[nodiscard]] std::optional<QString> sceneCardFailureReason(const StoryboardScene &scene,
    const std::map<QString, QString> *snapshotReasons);

// Whether the scene before offers a seam to continue from: a clip, or a "last_frame_url" card field that is a
// non-empty text, a number or a Boolean. False without a scene before.
[[nodiscard]] bool scenePreviousHasSeam(const StoryboardScene *previous);

} // namespace tessary
