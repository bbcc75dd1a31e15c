#pragma once

#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// Pure rules of opening a storyboard: how its scene and board pages end, which scenes count as busy, and the
// sentences of a load.
namespace tessary {

// The scene list's page size and the most scene calls one load makes.
inline constexpr qint64 kStoryboardScenesPageSize = 60;
inline constexpr int kStoryboardScenesMaximumCalls = 50;
// The reference board's page size, the most board calls one read makes, and the first offset no board reaches.
inline constexpr qint64 kReferenceBoardPageSize = 100;
inline constexpr int kReferenceBoardMaximumCalls = 100;
inline constexpr qint64 kReferenceBoardOffsetLimit = 1'000'000;

// The offset a scene page names for the next one ("next_offset": a number, or a text that is wholly a number),
// its fraction dropped; none without a usable value, and for a number that is not finite or lies outside the
// signed 64-bit range (such a page simply ends the list).
[[nodiscard]] std::optional<qint64> nextScenesOffset(const JSONValue::Object &page);

// Whether another scene page is asked for after one read at `offset`: the next offset moves forward, fewer than
// 49 further pages were asked for so far, and the page held at least one scene.
[[nodiscard]] bool readsAnotherScenesPage(std::optional<qint64> nextOffset, qint64 offset, int furtherPagesRequested,
    qsizetype pageSceneCount);

// The offset of the next board page, or none when the page ends the board (no usable "next_offset"). Throws
// MCPClientError::invalidResponse when the offset is not finite, not whole, not past `offset`, 1,000,000 or more,
// or when 99 further pages were already asked for.
[[nodiscard]] std::optional<qint64> nextReferenceBoardOffset(const JSONValue::Object &page, qint64 offset,
    int furtherPagesRequested);

// Whether a status word (any letter case) says a scene's medium is being made.
[[nodiscard]] bool isWorkingStatus(const QString &status);

// Whether a scene's image, video or voice track is being made or imported: its status for that medium is a
// working status, or a started generation or a pending import targets that scene (by uid alone) and medium.
[[nodiscard]] bool isSceneBusy(const StoryboardScene &scene, StoryboardMediaType media,
    const std::vector<PendingGeneration> &pendingGenerations, const std::vector<PendingStoryboardImport> &pendingImports);

// The uids of the scenes whose image or video status is a working status (the voice track does not count).
[[nodiscard]] QSet<QString> busySceneUIDs(const std::vector<StoryboardScene> &scenes);

// Whether a scene's "last_frame_status" card field says its last frame is still being made.
[[nodiscard]] bool isLastFrameBusy(const StoryboardScene &scene);

// Whether a project status (any letter case) says the final film is being put together.
[[nodiscard]] bool isStatusAssembling(const QString &status);

// "This project uses the <mode, "_" read as spaces> workflow, which is not available in the native Storyboard
// workspace yet."
[[nodiscard]] QString unsupportedModeSentence(const QString &mode);

} // namespace tessary
