#pragma once

#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The rules of the storyboard home's strip of recent storyboards and of its rename and translate sheets, without a
// screen.
namespace tessary {

// Where the ids of the projects hidden from the strip are kept: one per line, sorted, no line feed at the end. The
// same for every account on the machine.
inline constexpr char kHiddenStoryboardsKey[] = "storyboard.hiddenProjects";

// The hidden ids of a stored text: split on line feeds, empty pieces dropped.
[[nodiscard]] QSet<QString> decodeHiddenStoryboards(const QString &raw);
// The stored text of a set of ids: sorted in ascending order, joined by line feeds. An id that holds a line break
// (it could not be read back as one id) or is empty is left out.
[[nodiscard]] QString encodeHiddenStoryboards(const QSet<QString> &ids);
// The projects of `projects` (in their order) whose ids are not hidden.
[[nodiscard]] std::vector<StoryboardProject> visibleStoryboards(const std::vector<StoryboardProject> &projects,
    const QSet<QString> &hidden);

// How long ago a project was changed, from its `updatedAt` text (an internet date-time, with or without fractional
// seconds): "just now" under a minute (a moment in the future too), else the relative words of `language`; none for
// no text or one that cannot be read.
[[nodiscard]] std::optional<QString> storyboardRelativeDate(const std::optional<QString> &updatedAt,
    const QDateTime &now, const QString &language);

// The title of a copy: "<title> (copy)" in `language`, cut to its first 200 characters.
[[nodiscard]] QString storyboardCopyTitle(const QString &title, const QString &language);

// What the rename sheet saves: the text trimmed of white space and line breaks at both ends; none when that is empty
// or the project's title already.
[[nodiscard]] std::optional<QString> storyboardRenameTitle(const QString &typed, const QString &current);

// The translate sheet's price line for a price (empty for none), and its second line for a typical high above an
// estimate (empty otherwise).
[[nodiscard]] QString translatePriceText(const ScenePaidAction::Price &price, const QString &language);
[[nodiscard]] QString translateUsuallyText(const ScenePaidAction::Price &price, std::optional<double> usuallyUpTo,
    const QString &language);
// The credits a person may confirm: those of a price or an estimate, none for any other price.
[[nodiscard]] std::optional<double> translateConfirmableCredits(const ScenePaidAction::Price &price);

} // namespace tessary
