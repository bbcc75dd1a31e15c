#pragma once

#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// What every production screen counts and shows of the open film, from one set of rules. Membership in the film is
// `sceneInFilm` / `filmScenes` (only the JSON boolean false in "in_film" leaves a scene out). Pure; any thread.
namespace tessary {

// The film scenes with a frame or a clip (a clip alone counts); with no film scene at all, the snapshot's count of
// pictures, and 0 without a snapshot.
[[nodiscard]] qint64 drawnFrameCount(const std::vector<StoryboardScene> &scenes,
    const std::optional<StoryboardProjectSnapshot> &snapshot);

// The assembled film: the snapshot's address as read (https only, or http to a loopback host); none without a
// snapshot or before the first assembly.
[[nodiscard]] std::optional<QUrl> finalVideoURL(const std::optional<StoryboardProjectSnapshot> &snapshot);

// The film scenes that have no clip yet, in storyboard order.
[[nodiscard]] std::vector<StoryboardScene> unshotFilmScenes(const std::vector<StoryboardScene> &scenes);

// The generation source in effect for a stored choice: the first option whose identity equals `storedKey` exactly,
// else the first option, else none. The stored key is only read: a stale one keeps falling back until the person
// chooses again.
[[nodiscard]] std::optional<GenerationSourceOption> sourceInEffect(const QString &storedKey,
    const std::vector<GenerationSourceOption> &options);

// The finished film as the asset viewer takes it: made on the spot and never stored, with a new id and date each
// time (so every opening is a new item), kind video, the project's title (its prompt too: the viewer names the piece
// by its prompt, and the film is what it shows), the film's address and, when there is one, its poster as the
// thumbnail.
[[nodiscard]] GeneratedAsset finalFilmAsset(const QUrl &film, const QString &title, const std::optional<QUrl> &poster,
    const QDateTime &now);

// The fixed provider name of that asset (never translated).
inline constexpr char kFinalFilmProviderName[] = "Vemaris Storyboard";

} // namespace tessary
