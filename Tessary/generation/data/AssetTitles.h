#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QCollator>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// How every screen names a piece of work and orders the library. Pure functions of the values.

// Whether a title was made automatically (a word and a date, a word "at" a clock time, letters, "_" and eight or
// more digits) or is empty.
[[nodiscard]] bool isAutomaticTitle(const QString &title);
// The prompt trimmed; when longer than `limit` user-perceived characters, its first `limit` cut before the last
// space (" " only) and followed by "…". None for a blank prompt.
[[nodiscard]] std::optional<QString> promptExcerpt(const QString &prompt, qsizetype limit);
// The title shown for an asset: the name after "Storyboard: ", else for an automatic title the prompt's excerpt of
// 40, else the title itself.
[[nodiscard]] QString displayTitle(const GeneratedAsset &asset);
// "Image", "Video", "Audio" or "Media".
[[nodiscard]] QString mediaKindWord(MediaKind kind);
// The word of a piece's kind as its badge shows it (the English key): "Image", "Video", "Song" for a sound of the song
// engine, "Sound" for any other sound, "Media" for an unknown kind.
[[nodiscard]] QString badgeKindWord(const GeneratedAsset &asset);
// A piece as a screen reader names it, in the interface language: its shown title and its kind as its badge says
// ("Harbour at dawn, Image", "Tide, Song"), so that two pieces of one title and different kinds are told apart.
[[nodiscard]] QString spokenName(const GeneratedAsset &asset);
// The second line of a library card: the prompt when the title is the person's; for an automatic title, "…" and the
// prompt's words from the ninth on (nothing with fewer than nine words).
[[nodiscard]] QString promptCaption(const GeneratedAsset &asset);

// The orders of the library.
enum class LibrarySortOrder { newest, oldest, title };
[[nodiscard]] QString rawValue(LibrarySortOrder order);
[[nodiscard]] std::optional<LibrarySortOrder> librarySortOrderFromRawValue(const QString &raw);
// The kind filter of the library ("All", "Images", "Videos", "Audio").
enum class LibraryKindFilter { all, images, videos, audio };
[[nodiscard]] QString rawValue(LibraryKindFilter filter);
[[nodiscard]] std::optional<LibraryKindFilter> libraryKindFilterFromRawValue(const QString &raw);

// Whether `left` goes before `right` in `order` (titles: raw titles, case-insensitive, in the interface language).
// A piece without a creation time goes after every dated piece in both time orders.
[[nodiscard]] bool libraryOrderedBefore(const GeneratedAsset &left, const GeneratedAsset &right, LibrarySortOrder order);
void sortLibrary(std::vector<GeneratedAsset> &assets, LibrarySortOrder order);
// The comparison of titles and service names in the library's orders: case-insensitive, in the interface language.
[[nodiscard]] QCollator libraryCollator();
// The distinct service names of the assets, sorted case-insensitively in the interface language.
[[nodiscard]] QStringList libraryProviderNames(const std::vector<GeneratedAsset> &assets);

// The sorted library cut into blocks for its masonry: the last `size` assets form block 0, the `size` before them
// block 1, and so on, so that work added at the front leaves every older block's id as it was. Blocks come in list
// order (descending ids); `size` below 1 is taken as 1.
struct LibraryMasonry {
    struct Block {
        qsizetype id = 0;
        std::vector<GeneratedAsset> assets;
        bool operator==(const Block &) const = default;
    };
    [[nodiscard]] static std::vector<Block> blocks(const std::vector<GeneratedAsset> &assets, qsizetype size = 30);
};

} // namespace tessary
