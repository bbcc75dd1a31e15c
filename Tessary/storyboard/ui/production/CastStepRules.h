#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The cast and continuity step's rules without a screen: who speaks, the filter's counts and cards, and which picture
// a card shows in each form. Pure; any thread.
namespace tessary {

// The names with a line in any scene, compared exactly (case and spaces as written).
[[nodiscard]] QSet<QString> speakingNames(const std::vector<StoryboardScene> &scenes);

// The filter chips' counts: every character, the speaking ones and the rest.
struct CastCounts {
    qint64 all = 0;
    qint64 speaking = 0;
    qint64 silent = 0;

    bool operator==(const CastCounts &) const = default;
};
[[nodiscard]] CastCounts castCounts(const std::vector<StoryboardCharacter> &characters,
    const std::vector<StoryboardScene> &scenes);

// The cards of the grid for the filter ("speaking", "silent", anything else: all), in the cast's order.
[[nodiscard]] std::vector<StoryboardCharacter> filteredCast(const std::vector<StoryboardCharacter> &characters,
    const std::vector<StoryboardScene> &scenes, const QString &filter);
// The narrator card shows only under exactly "all".
[[nodiscard]] bool showsNarratorCard(const QString &filter);

// A card's picture: embedded, the character's picture (portrait, image, turnaround, first angle); stand-alone, its
// main picture, else its portrait.
[[nodiscard]] std::optional<QUrl> castCardPicture(const StoryboardCharacter &character, bool embedded);

} // namespace tessary
