#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tessary::editstudio {

// The rules of the Studio's library pane, apart from its views.

// One tab of the library: the word it is kept under, its name (a text key) and its symbol.
struct LibraryTab {
    QString id;
    QString name;
    QString symbol;
};
// Media, Audio, Text, Stickers, Effects, Transitions, Captions, Filters, Adjustment.
[[nodiscard]] const std::vector<LibraryTab> &libraryTabs();
// The tab a stored word names; "media" for anything that names none.
[[nodiscard]] QString libraryTabOrMedia(const QString &stored);

// The media panel's filter: "video", "image" and "audio" keep the files of that kind (by the lower-cased extension
// of the resolved path); any other rail keeps every file.
[[nodiscard]] bool mediaMatchesRail(const QString &resolvedPath, const QString &rail);
// A media tile's badge: the source's length as minutes and seconds when known and above 0; none for a picture (by the
// lower-cased extension of the resolved path), which has no length of its own.
[[nodiscard]] std::optional<QString> mediaBadge(const QString &resolvedPath, std::optional<double> duration);

} // namespace tessary::editstudio
