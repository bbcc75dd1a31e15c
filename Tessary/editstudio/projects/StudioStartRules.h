#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/projects/EditStudioProject.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary::editstudio {

// The rules of the Studio's start screen, its project grid and its film row, apart from their views.

// The recipe of an empty project: 1920 × 1080 at 30 fps, no clips, empty title and sound lists (present, not absent),
// a loudness of −14 and nothing else.
[[nodiscard]] EditRecipe blankStudioRecipe();

// Files in the order of their names as the file manager shows them: case-insensitive, runs of digits by their value
// ("clip 1", "Clip 2", "clip 10"); files of equal names keep their order.
[[nodiscard]] QStringList sortClipsByName(QStringList files);

// The first film of the list with the project's film id; none for a project not linked to a listed film.
[[nodiscard]] const StoryboardProject *filmOfProject(const EditStudioProject &project,
                                                     const std::vector<StoryboardProject> &films);

// The title a project card shows: a film copy listed under its film id (or with no name) shows the film's title when
// the film is listed; every other project its name.
[[nodiscard]] QString studioCardName(const EditStudioProject &project, const std::vector<StoryboardProject> &films);

// Writes the film's title into a film copy still listed under its film id, once the list knows the film, and gives the
// record under its new name; none when there is nothing to do or the file cannot be read or written (left as it was).
// Blocking file work, quick: the main thread.
[[nodiscard]] std::optional<EditStudioProject> adoptFilmTitle(const EditStudioProject &project,
                                                              const std::vector<StoryboardProject> &films);

// The films the row offers: those with at least one shot clip, in the list's order.
[[nodiscard]] std::vector<StoryboardProject> studioRowFilms(const std::vector<StoryboardProject> &projects);

// A film's poster: its own picture, else that of the first library asset titled "Storyboard: " and the film's title
// (spaces and tabs around it left out; nothing after the prefix matches no film): the asset's thumbnail, local copy
// or source, in that order.
[[nodiscard]] std::optional<QUrl> studioFilmPosterURL(const StoryboardProject &film,
                                                      const std::vector<GeneratedAsset> &assets);

// The film the row's chevrons scroll to: `first` moved by `step` (±4), kept within the films.
inline constexpr int kStudioRowPage = 4;
[[nodiscard]] int studioRowPage(int first, int step, int count);
// The chevrons show (and take clicks) only with more films than one page.
[[nodiscard]] inline bool studioRowChevronsShown(int count) { return count > kStudioRowPage; }

// A project's length on its card: minutes and whole seconds ("1:05").
[[nodiscard]] QString studioLengthBadge(double seconds);

} // namespace tessary::editstudio
