#pragma once

#include "Tessary/storyboard/data/SceneNarration.h"
#include "Tessary/ui/Appearance.h"

#include <QUrl>

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

struct FilmNarration;
struct StoryboardScene;

// The rules of a scene's narration row: where its take sits in the scene, whether and how it can be dragged, its
// status text and colour. Lengths and offsets in seconds; a scene's length is its whole seconds, at least 1.

[[nodiscard]] double sceneSeconds(int duration);
// The latest start the take can have: the scene's length less the take's (the scene's length when unknown), not
// below 0.
[[nodiscard]] double largestOffset(double scene, const SceneNarration &take);
// The offset shown: the one being dragged, else the stored one, never past the largest.
[[nodiscard]] double shownOffset(double scene, const SceneNarration &take, std::optional<double> dragged);
// A take being voiced ("processing", "pending", "queued").
[[nodiscard]] bool isBusyTake(const SceneNarration &take);
// A slice of the film's narration track rather than a take of the scene's own.
[[nodiscard]] bool isTrackSlice(const SceneNarration &take);
// Room left in the scene, a recording, not busy, not a track slice.
[[nodiscard]] bool canDrag(double scene, const SceneNarration &take);
// The offset a pointer at `x` on a track `width` wide asks for: the pointer holds the middle of the take.
[[nodiscard]] double draggedOffset(double scene, const SceneNarration &take, double x, double width);
// What a drop at `dragged` sends: nothing within 0.05 s of the stored offset, else the offset to the hundredth.
[[nodiscard]] std::optional<double> droppedOffset(const SceneNarration &take, double dragged);

// The take bar on a track `width` wide: its left edge and its width (none without a recording).
struct NarrationBar {
    double x = 0;
    double width = 0;
    bool operator==(const NarrationBar &) const = default;
};
[[nodiscard]] std::optional<NarrationBar> narrationBar(double scene, const SceneNarration &take, double shown, double width);

// "3.0s · +2.5s", "voicing…", "failed", "to voice", "9.0s · 1.0s too long", "… · out of date"; the English words
// pass through `text` (the interface language's lookup).
[[nodiscard]] QString narrationStatusText(double scene, const SceneNarration &take, double shown,
    const std::function<QString(const QString &)> &text = {});
enum class NarrationStatusTone { good, warning, failed };
[[nodiscard]] NarrationStatusTone narrationStatusTone(double scene, const SceneNarration &take);
// The colour of a take's status, its line and its bar: mint, amber or coral; in the light appearance deepened until
// it reads as small text on the program's lightest grounds.
[[nodiscard]] QColor narrationStatusColor(NarrationStatusTone tone, ColorScheme scheme);

// --- The preview: the clip with its voice laid over it, stepped every 50 ms.

struct NarrationPreviewTake {
    double offset = 0;
    double voiceLength = 0;
    bool fromTrack = false;
    double duck = 0;
    bool operator==(const NarrationPreviewTake &) const = default;
};
// What one tick does at clip time `t` (seconds) with the clip's duration when known: the voice started at a
// position, paused, left alone; whether the voice speaks afterwards; the clip's volume; whether the clip loops.
struct NarrationPreviewTick {
    std::optional<double> playVoiceAt;
    bool pauseVoice = false;
    bool speaking = false;
    double clipVolume = 1;
    bool loop = false;
    bool operator==(const NarrationPreviewTick &) const = default;
};
inline constexpr double kVoiceTail = 0.15;
inline constexpr double kLoopMargin = 0.05;
[[nodiscard]] NarrationPreviewTick narrationPreviewTick(const NarrationPreviewTake &take, double t,
    std::optional<double> clipDuration, bool speaking);
// "Voice 100% · scene 32% under it · in at 2.5s" (the format through `text`).
[[nodiscard]] QString narrationPreviewCaption(double volume, double duck, double offset,
    const std::function<QString(const QString &)> &text = {});
// "Voice 100% · no shot yet: the take plays alone" (the format through `text`).
[[nodiscard]] QString narrationVoiceAloneCaption(double volume, const std::function<QString(const QString &)> &text = {});
// The voice player's volume: the take's level, at most full.
[[nodiscard]] double narrationVoiceVolume(double volume);

// What the preview of one scene plays: its clip, its take and how the take lies over the clip (the film's voice
// level, the clip's level under the voice), for the scene of a film. A scene not shot yet has no clip: its take
// plays alone.
struct NarrationPreviewRequest {
    QString storyboardID;
    QString sceneUID;
    std::optional<QUrl> video;
    QUrl voice;
    NarrationPreviewTake take;
    double volume = 1;
    bool operator==(const NarrationPreviewRequest &) const = default;
};
// The preview of a scene with its take at `shown`: none without a recording; without a clip the take alone. A slice of the film's track
// runs along with the clip and ducks nothing; so does a take of a film whose narration is the only sound.
[[nodiscard]] std::optional<NarrationPreviewRequest> narrationPreviewRequest(const QString &storyboardID,
    const StoryboardScene &scene, const FilmNarration &film, double shown);
// What the preview may open for a clip or a take: a secure web address with a host (or plain http to a service on
// this computer, as every media link), or a file of the program's clip copies (inside `clipsFolder`); none for
// anything else (another scheme, a file elsewhere).
[[nodiscard]] std::optional<QUrl> narrationPlayableURL(const QUrl &url, const QString &clipsFolder);

} // namespace tessary
