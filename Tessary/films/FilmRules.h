#pragma once

#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/NamedColors.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tessary {

struct StoryboardProject;

// The rules of the films block, the film picker and the rename sheet, apart from their views.

// The films block lists at most this many films.
inline constexpr int kFilmRowLimit = 5;

// The hidden films as stored under "filmShell.hiddenFilms": one text of film ids (story-chat thread ids) sorted in
// ascending order and joined with a single line feed, nothing after the last. The empty text hides nothing.
[[nodiscard]] QString encodedHiddenFilms(const QSet<QString> &ids);
// The ids of a stored value: the text split at line feeds, empty pieces dropped. A value that is not text (another
// program's or a damaged store's) hides nothing.
[[nodiscard]] QSet<QString> decodedHiddenFilms(const QVariant &stored);

// The rows of the films block: the films in their order without the hidden ones, the first kFilmRowLimit of them.
[[nodiscard]] std::vector<StoryChatConversation> visibleFilms(const std::vector<StoryChatConversation> &films,
    const QSet<QString> &hidden);

// The state of a film's footage, shown by the dot in front of its row: every scene has its video (at least one
// scene), some scene has one, or none has.
enum class FilmStatus { allVideos, someVideos, noVideos };
[[nodiscard]] FilmStatus filmStatus(const StoryboardProject &project);
// The dot's colour: green, the accent, or the secondary colour at 70 %.
[[nodiscard]] QColor filmStatusColor(FilmStatus status, ColorScheme scheme);

// The film that Return in the picker's search field opens: the first of "This week", else the first of "Earlier";
// none when both are empty.
[[nodiscard]] std::optional<StoryChatConversation> pickerReturnFilm(const StoryChatConversation::Matches &matches);
// The picker's line when no film matches (an English key): whether a further page could hold one decides.
[[nodiscard]] QString pickerEmptyText(bool morePages);

// The rename sheet's title after trimming (white space and line breaks at both ends).
[[nodiscard]] QString trimmedFilmTitle(const QString &typed);
// Whether Save may start: not busy, and a trimmed title that is not empty and differs from the current one.
[[nodiscard]] bool canRenameFilm(const QString &typed, const QString &currentTitle, bool busy);

} // namespace tessary
