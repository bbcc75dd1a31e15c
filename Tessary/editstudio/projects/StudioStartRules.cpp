/*
 * Holds the start screen's decisions as free functions without stored state: the blank recipe, the
 * order of clips, the link between projects and films, posters, paging and the length badge.
 * Projects and films are joined by the film id through `filmOfProject`, on which both the shown
 * card name and the adopted title rest. `adoptFilmTitle` is the one function here that reads and
 * writes a project file; the others work on what they are given.
 */
#include "Tessary/editstudio/projects/StudioStartRules.h"

#include "Tessary/editstudio/kit/StudioTimecode.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace tessary::editstudio {

EditRecipe blankStudioRecipe()
{
    EditRecipe recipe;
    EditRecipe::Output output;
    output.width = 1920;
    output.height = 1080;
    output.fps = 30;
    recipe.output = output;
    recipe.overlays = QList<EditRecipe::Overlay>();
    recipe.audio = QList<EditRecipe::AudioCue>();
    recipe.loudness = -14;
    return recipe;
}

namespace {

// File names compared as the file manager lists them, whatever the locale: runs of digits by their value (leading
// zeros aside), the text between them without regard to case.
int compareNames(QStringView left, QStringView right)
{
    // Both names are walked in step, one run of digits or of other characters at a time, until two
    // runs differ. For "clip 10" and "Clip 2" the runs "clip " and "Clip " are equal, then 10
    // against 2 decides, and "Clip 2" comes first.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        const bool leftDigits = left[i].isDigit();
        const bool rightDigits = right[j].isDigit();
        qsizetype endI = i;
        qsizetype endJ = j;
        while (endI < left.size() && left[endI].isDigit() == leftDigits)
            ++endI;
        while (endJ < right.size() && right[endJ].isDigit() == rightDigits)
            ++endJ;
        QStringView a = left.mid(i, endI - i);
        QStringView b = right.mid(j, endJ - j);
        int order = 0;
        if (leftDigits && rightDigits) {
            // Stops at the last digit, so "000" becomes "0" rather than empty, and "07" equals
            // "7".
            while (a.size() > 1 && a.front() == u'0')
                a = a.mid(1);
            while (b.size() > 1 && b.front() == u'0')
                b = b.mid(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. Nothing is converted to an integer, so a run of any length
            // cannot overflow.
            order = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
        } else {
            // A run of digits against a run of text also lands here and is compared as plain
            // characters.
            order = a.compare(b, Qt::CaseInsensitive);
        }
        if (order != 0)
            return order < 0 ? -1 : 1;
        i = endI;
        j = endJ;
    }
    // Every shared run was equal, so the name with something left over goes last: "clip" comes
    // before "clip2".
    return i < left.size() ? 1 : (j < right.size() ? -1 : 0);
}

} // namespace

QStringList sortClipsByName(QStringList files)
{
    // The folder plays no part, so "a/clip.mp4" and "b/clip.mp4" are equal and the stable sort
    // leaves them as they came.
    std::stable_sort(files.begin(), files.end(), [](const QString &left, const QString &right) {
        return compareNames(QFileInfo(left).fileName(), QFileInfo(right).fileName()) < 0;
    });
    return files;
}

const StoryboardProject *filmOfProject(const EditStudioProject &project, const std::vector<StoryboardProject> &films)
{
    if (!project.storyboard)
        return nullptr;
    const auto found = std::find_if(films.begin(), films.end(),
                                    [&](const StoryboardProject &film) { return film.id == *project.storyboard; });
    // The pointer leads into the caller's `films` and is valid only while that vector lives
    // unchanged.
    return found == films.end() ? nullptr : &*found;
}

QString studioCardName(const EditStudioProject &project, const std::vector<StoryboardProject> &films)
{
    if (project.storyboard && (project.name.isEmpty() || project.name == *project.storyboard)) {
        if (const StoryboardProject *film = filmOfProject(project, films))
            return film->title;
    }
    return project.name;
}

std::optional<EditStudioProject> adoptFilmTitle(const EditStudioProject &project,
                                                const std::vector<StoryboardProject> &films)
{
    // A name other than the film id is left alone, so a title someone chose is not overwritten. An
    // empty name is not adopted either, although `studioCardName` shows the film's title for it.
    if (!project.storyboard || project.name != *project.storyboard || project.unreadable)
        return std::nullopt;
    const StoryboardProject *film = filmOfProject(project, films);
    if (!film || film->title.isEmpty())
        return std::nullopt;
    try {
        // The recipe is read afresh from the file, so the write changes its title and carries over
        // the rest as it stands on disk.
        EditRecipe recipe = EditRecipe::readProjectFile(project.path);
        recipe.title = film->title;
        recipe.writeProjectFile(project.path);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // The caller's record is not touched; it has to put the returned copy into its own list.
    EditStudioProject renamed = project;
    renamed.name = film->title;
    return renamed;
}

std::vector<StoryboardProject> studioRowFilms(const std::vector<StoryboardProject> &projects)
{
    std::vector<StoryboardProject> films;
    std::copy_if(projects.begin(), projects.end(), std::back_inserter(films),
                 [](const StoryboardProject &project) { return project.videoCount >= 1; });
    return films;
}

std::optional<QUrl> studioFilmPosterURL(const StoryboardProject &film, const std::vector<GeneratedAsset> &assets)
{
    if (film.thumbnailURL)
        return film.thumbnailURL;
    static const QString prefix = QStringLiteral("Storyboard: ");
    for (const GeneratedAsset &asset : assets) {
        if (!asset.title.startsWith(prefix))
            continue;
        // Only the asset's side is trimmed, and case counts: "Storyboard:  Rain " matches the film
        // "Rain" but not "rain".
        QStringView rest = QStringView(asset.title).mid(prefix.size());
        while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
            rest = rest.mid(1);
        while (!rest.isEmpty() && (rest.back() == u' ' || rest.back() == u'\t'))
            rest.chop(1);
        if (rest.isEmpty() || rest != film.title)
            continue;
        // The first asset that matches ends the search, even if a later one with the same title
        // has a thumbnail.
        if (asset.thumbnailURL)
            return asset.thumbnailURL;
        if (asset.localURL)
            return asset.localURL;
        return asset.sourceURL;
    }
    return std::nullopt;
}

int studioRowPage(int first, int step, int count)
{
    // With 6 films, 4 + 4 is held to 5, and 2 - 4 is held to 0. The lower bound is applied last,
    // so an empty list, whose last index would be -1, gives 0.
    return std::max(0, std::min(first + step, count - 1));
}

QString studioLengthBadge(double seconds)
{
    const QString text = minutesSecondsText(seconds);
    // The fraction is cut off, not rounded: a text of "1:05.9" becomes "1:05". A text without a
    // point is used whole.
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? text : text.left(point);
}

} // namespace tessary::editstudio
