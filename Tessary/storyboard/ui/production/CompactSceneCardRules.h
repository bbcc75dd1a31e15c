#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QLocale>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

// The compact scene card without a screen: its status header, whether it lays its poster and sidebar side by side,
// how much of the clip the film keeps, what fills the poster, where "Open scene" goes and whether the card offers to
// make the next scene a continuation. Pure; any thread.
namespace tessary {

// The colour a status is told in.
enum class SceneStatusTint { mint, salmon, red, secondary };

// The header's status: an interface text (English key) and its colour.
struct SceneStatusHeader {
    QString text;
    SceneStatusTint tint = SceneStatusTint::secondary;
    bool operator==(const SceneStatusHeader &) const = default;
};

// The scene's frame on "frames", its clip on any other step, by the server's status word (any case): "queued" →
// "Queued" (mint once the medium is there); "processing", "generating", "running" → "Filming" in salmon, even over
// an existing medium; "failed", "error" → "Error" in red; else "Ready" in mint with the medium, "Pending" without.
[[nodiscard]] SceneStatusHeader sceneStatusHeader(const StoryboardScene &scene, const QString &stage);

// The room the inspector takes from the card's width while it stands beside the steps, the width from which poster
// and sidebar stand side by side, and the sidebar's width there.
inline constexpr double kCardInspectorAllowance = 348;
inline constexpr double kCardWideWidth = 520;
inline constexpr int kCardSidebarWidth = 210;

// Wide when the production width, less the inspector's room (only while it shows beside the steps in a wide window),
// is at least 520.
[[nodiscard]] bool cardIsWide(double productionWidth, bool showsInspector, bool windowNarrow);

// The seconds of a `duration`-second clip the film keeps: the whole clip without cuts, else the sum of the cut
// windows, each held to the clip; a window with a bound that is not a finite number, or reversed, or past the clip
// adds nothing.
[[nodiscard]] double keptSeconds(const std::vector<StoryboardCut> &cuts, double duration);

// "In film: 4.2s of 6.0s" (the key "In film: %1s of %2s", both numbers with one fraction digit in `locale`) once the
// scene has a clip whose length is known; none before, or for a length that is not a positive finite number.
[[nodiscard]] std::optional<QString> keptSecondsText(const StoryboardScene &scene,
    const std::map<QString, double> &clipDurations, const QLocale &locale);

// What fills the poster: the clip's poster frame on "videos" and "export", else the frame picture, else the
// placeholder ("play.rectangle" on "videos", "viewfinder" elsewhere).
struct PosterContent {
    enum class Kind { clipPoster, picture, placeholder };
    Kind kind = Kind::placeholder;
    QUrl url;
    QString symbol;
    bool operator==(const PosterContent &) const = default;
};
[[nodiscard]] PosterContent posterContent(const QString &stage, const StoryboardScene &scene);

// Where "Open scene" opens the scene: the scene sheet in the stand-alone view, the inspector (shown) when embedded.
enum class OpenSceneRoute { sheet, inspector };
[[nodiscard]] OpenSceneRoute openSceneRoute(bool embedded);

// The continuation offer: the index of the scene in `scenes` (the first with its id) when the scene after it
// already has a clip; none otherwise (the last scene, a scene not in the list).
[[nodiscard]] std::optional<qsizetype> continuationOffer(const std::vector<StoryboardScene> &scenes,
    const QString &sceneID);
// The scene the offer's button changes, read at the moment of the tap: the one after `index` in the list as it is
// then; none when the list has shrunk below it.
[[nodiscard]] std::optional<StoryboardScene> continuationTarget(const std::vector<StoryboardScene> &scenes,
    qsizetype index);

} // namespace tessary
