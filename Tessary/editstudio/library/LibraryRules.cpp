/*
 * Answers the library pane's questions about tabs, rail filters and badges without touching any
 * view. The tab table is built on the first call and shared from then on; the other functions keep
 * no state and judge a file by its path alone.
 */
#include "Tessary/editstudio/library/LibraryRules.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"

#include <algorithm>
#include <cmath>

namespace tessary::editstudio {

const std::vector<LibraryTab> &libraryTabs()
{
    static const std::vector<LibraryTab> tabs = [] {
        const auto tab = [](const char *id, const char *name, const char *symbol) {
            return LibraryTab{QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(symbol)};
        };
        return std::vector<LibraryTab>{
            tab("media", "Media", "play.square.stack"),
            tab("audio", "Audio", "music.note"),
            tab("text", "Text", "textformat"),
            tab("stickers", "Stickers", "face.smiling"),
            tab("effects", "Effects", "sparkles"),
            tab("transitions", "Transitions", "square.split.diagonal.2x2"),
            tab("captions", "Captions", "captions.bubble"),
            tab("filters", "Filters", "camera.filters"),
            tab("adjustment", "Adjustment", "slider.horizontal.3"),
        };
    }();
    return tabs;
}

// The match is exact, case included: "audio" comes back as it is, while "Audio" or an empty word
// gives "media". A tab id changed in the table therefore sends people who had the old word stored
// back to Media.
QString libraryTabOrMedia(const QString &stored)
{
    const std::vector<LibraryTab> &tabs = libraryTabs();
    const bool known = std::any_of(tabs.begin(), tabs.end(), [&](const LibraryTab &tab) { return tab.id == stored; });
    return known ? stored : QStringLiteral("media");
}

bool mediaMatchesRail(const QString &resolvedPath, const QString &rail)
{
    if (rail == u"video")
        return editlab::isMoviePath(resolvedPath);
    if (rail == u"image")
        return editlab::isStillImagePath(resolvedPath);
    if (rail == u"audio")
        return editlab::isSoundPath(resolvedPath);
    return true;
}

std::optional<QString> mediaBadge(const QString &resolvedPath, std::optional<double> duration)
{
    // The test for a missing duration must come before the dereferences. Writing `!(x > 0)`
    // instead of `x <= 0` also turns away NaN, and `isfinite` turns away infinity.
    if (editlab::isStillImagePath(resolvedPath) || !duration || !(*duration > 0) || !std::isfinite(*duration))
        return std::nullopt;
    return minutesSecondsText(*duration);
}

} // namespace tessary::editstudio
