/*
 * Works out what the films views show from plain values alone: no widget is touched and no state
 * is kept between calls. The two hidden-films functions are a pair, and the text one writes must
 * stay readable to the other.
 */
#include "Tessary/films/FilmRules.h"

#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

QString encodedHiddenFilms(const QSet<QString> &ids)
{
    QStringList sorted;
    for (const QString &id : ids) {
        // An empty id would become an empty piece, which decoding drops anyway. The ids b, a and
        // an empty one give "a", a line feed and "b".
        if (!id.isEmpty())
            sorted.append(id);
    }
    // Plain code-unit order, whatever the locale: the stored text is the same on every machine.
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char('\n'));
}

QSet<QString> decodedHiddenFilms(const QVariant &stored)
{
    // The type is checked first because toString would also turn a number into text, and that text
    // would then count as a film id.
    if (stored.typeId() != QMetaType::QString)
        return {};
    QSet<QString> ids;
    for (const QString &piece : stored.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids.insert(piece);
    return ids;
}

std::vector<StoryChatConversation> visibleFilms(const std::vector<StoryChatConversation> &films,
    const QSet<QString> &hidden)
{
    std::vector<StoryChatConversation> rows;
    for (const StoryChatConversation &film : films) {
        // Only rows taken count towards the limit, not films looked at: with seven films and the
        // first hidden, the second to the sixth are returned.
        if (int(rows.size()) == kFilmRowLimit)
            break;
        if (!hidden.contains(film.id))
            rows.push_back(film);
    }
    return rows;
}

FilmStatus filmStatus(const StoryboardProject &project)
{
    // Without the scene check an empty project would pass as 0 >= 0 and count as complete. Four
    // scenes with three videos fall through to someVideos.
    if (project.sceneCount >= 1 && project.videoCount >= project.sceneCount)
        return FilmStatus::allVideos;
    if (project.videoCount >= 1)
        return FilmStatus::someVideos;
    return FilmStatus::noVideos;
}

QColor filmStatusColor(FilmStatus status, ColorScheme scheme)
{
    switch (status) {
    case FilmStatus::allVideos:
        return namedColor(NamedColor::studioGreen, scheme);
    case FilmStatus::someVideos:
        return namedColor(NamedColor::appAccent, scheme);
    case FilmStatus::noVideos:
        return withOpacity(secondaryColor(scheme), 0.7);
    }
    // Reached only by a value outside the enumerators; the result is an invalid colour.
    return {};
}

std::optional<StoryChatConversation> pickerReturnFilm(const StoryChatConversation::Matches &matches)
{
    if (!matches.recent.empty())
        return matches.recent.front();
    if (!matches.older.empty())
        return matches.older.front();
    return std::nullopt;
}

QString pickerEmptyText(bool morePages)
{
    return morePages ? QStringLiteral("Not found among the loaded films. Load more to search further.")
                     : QStringLiteral("No film with this title.");
}

QString trimmedFilmTitle(const QString &typed)
{
    return typed.trimmed();
}

bool canRenameFilm(const QString &typed, const QString &currentTitle, bool busy)
{
    const QString title = trimmedFilmTitle(typed);
    // The trimmed title is compared, so added blanks around the current title do not count as a
    // change, while a change of case does.
    return !busy && !title.isEmpty() && title != currentTitle;
}

} // namespace tessary
