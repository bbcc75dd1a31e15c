#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/GenerationState.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// The single-generation studio's decisions without a screen: the toolbar's state word, the status line, which
// pieces fill the hero tiles and the grid, which tile is marked, the empty tiles' captions and art, and the room
// the docked composer takes.

using StudioTexts = std::function<QString(const QString &key)>;

// "Preparing", "Ready", "Creating", "Needs attention" or "Saved" (a text key).
[[nodiscard]] QString studioStateWord(const GenerationState &state);
// "Creating with <provider>" while busy, else "Created with <provider>" with a library, else the first-directions
// line.
[[nodiscard]] QString studioStatusLine(const GenerationState &state, bool libraryEmpty, const QString &providerName,
    const StudioTexts &texts);
// The banner shows for a failed run only.
[[nodiscard]] bool studioShowsBanner(const GenerationState &state);

// The three empty tiles' art.
enum class PlaceholderArtwork { sky, coral, mint };
// "Open sky", "Afterglow", "Quiet water" (text keys); the subtitle of every empty tile is "Visual direction".
[[nodiscard]] QString placeholderTitle(PlaceholderArtwork art);
// One of the three palettes for an id, the same for the same id (a stable hash, not the process's seed).
[[nodiscard]] PlaceholderArtwork placeholderForID(const QUuid &id);

// The hero tiles and the grid: not busy, the newest three pieces take the large tile and the side column; busy, the
// rendering tile takes the large one and the newest two the side column; the grid holds the rest in order.
struct StudioHero {
    bool rendering = false;
    std::optional<GeneratedAsset> large;
    std::optional<GeneratedAsset> side1;
    std::optional<GeneratedAsset> side2;
    std::vector<GeneratedAsset> grid;
};
[[nodiscard]] StudioHero studioHero(const std::vector<GeneratedAsset> &assets, bool busy);
// A tile's mark: a piece when it is the selected one; an empty tile only as the first hero tile of an empty library
// with nothing selected.
[[nodiscard]] bool studioIsSelected(const std::optional<GeneratedAsset> &asset, int slot,
    const std::optional<QUuid> &selected, bool libraryEmpty);
// The side column's width: 36 % of the gallery, at least 220 px.
[[nodiscard]] int studioSideWidth(int galleryWidth);
// The space kept under the gallery for the docked composer: 36 collapsed; 186 with references, else 132.
[[nodiscard]] int studioBottomPadding(bool composerCollapsed, bool hasReferences);

// The grid under the hero: columns of at least 240 px with 10 px between them, rows of 220 px tiles 10 px apart.
// From `kStudioGridVirtualFrom` pieces on only the tiles of the rows in view (and one row either side) are made;
// below it, every tile.
inline constexpr std::size_t kStudioGridVirtualFrom = 200;
struct StudioGridWindow {
    std::size_t first = 0; // the first tile made
    std::size_t end = 0;   // one past the last
    bool operator==(const StudioGridWindow &) const = default;
};
[[nodiscard]] int studioGridColumns(int gridWidth);
// The height of the whole grid of `count` tiles.
[[nodiscard]] int studioGridHeight(std::size_t count, int columns);
// The tiles to make for the part of the grid from `visibleTop` to `visibleBottom` (grid coordinates).
[[nodiscard]] StudioGridWindow studioGridWindow(std::size_t count, int columns, int visibleTop, int visibleBottom);

// What a file of a piece is, by its extension (any case): a picture, a clip, a sound, or a file of another kind.
enum class StudioFileKind { picture, clip, sound, other };
[[nodiscard]] StudioFileKind studioFileKind(const QUrl &url);

} // namespace tessary
