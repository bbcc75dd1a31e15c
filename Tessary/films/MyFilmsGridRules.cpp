/*
 * Works out what the films grid shows, keeping no state of its own: each answer comes from the
 * arguments alone. The cards' order, picture, details line and state are read from a film's own
 * fields, with wording looked up through the `text` function the caller hands in. The face of the
 * grid and the wish for another page are read from the story-chat lists, where null stands for no
 * films and nothing to read.
 */
#include "Tessary/films/MyFilmsGridRules.h"

#include "Tessary/films/FilmRules.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storychat/StoryChatLists.h"

#include <QDateTime>

#include <algorithm>

namespace tessary {

// The production view's film header gives these two; its header is not included here, since its FilmStatus is
// another than the films block's.
QString filmDurationText(qint64 seconds);
bool isReadableAspectRatio(const QString &ratio);

} // namespace tessary

namespace tessary::myfilmsgrid {

namespace {

std::optional<qint64> changedAt(const StoryChatConversation &film)
{
    if (!film.project.updatedAt)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*film.project.updatedAt, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

} // namespace

std::vector<StoryChatConversation> newestFirst(const std::vector<StoryChatConversation> &films)
{
    // Pointers are sorted instead of films, so each time is parsed once and each film copied once.
    // They point into `films`, which must stay as it is until the last loop ends.
    std::vector<std::pair<std::optional<qint64>, const StoryChatConversation *>> keyed;
    keyed.reserve(films.size());
    for (const StoryChatConversation &film : films)
        keyed.emplace_back(changedAt(film), &film);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &left, const auto &right) {
        if (left.first.has_value() != right.first.has_value())
            return left.first.has_value();
        // Two films without a time give false both ways, so the stable sort leaves them in the
        // order they came.
        return left.first && *left.first > *right.first;
    });
    std::vector<StoryChatConversation> sorted;
    sorted.reserve(keyed.size());
    for (const auto &[time, film] : keyed)
        sorted.push_back(*film);
    return sorted;
}

std::optional<QUrl> posterURL(const StoryChatConversation &film)
{
    if (film.coverURL)
        return film.coverURL;
    return film.project.thumbnailURL;
}

QString detailsLine(const StoryChatConversation &film, const std::function<QString(const QString &)> &text)
{
    QStringList parts;
    if (film.totalDuration && *film.totalDuration > 0)
        parts << filmDurationText(*film.totalDuration);
    const QString ratio = film.project.aspectRatio.trimmed();
    if (isReadableAspectRatio(ratio))
        parts << ratio;
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" · "));
    const qint64 scenes = std::max<qint64>(film.project.sceneCount, 0);
    if (scenes == 1)
        return text(QStringLiteral("1 scene"));
    return mcp::fillFormat(text(QStringLiteral("%lld scenes")), {QString::number(scenes)});
}

FilmState filmState(const StoryboardProject &project, const std::function<QString(const QString &)> &text)
{
    FilmState state;
    if (filmStatus(project) == FilmStatus::allVideos) {
        state.ready = true;
        state.progress = 1;
        state.label = text(QStringLiteral("Ready"));
        return state;
    }
    const qint64 scenes = std::max<qint64>(project.sceneCount, 0);
    // `scenes` is at least 0 here, which keeps the clamp's bounds in order. Five clips reported
    // for three scenes count as 3, so the share never passes 1.
    const qint64 shot = std::clamp<qint64>(project.videoCount, 0, scenes);
    state.progress = scenes > 0 ? double(shot) / double(scenes) : 0;
    state.label = scenes > 0
        ? mcp::fillFormat(text(QStringLiteral("In production · %lld of %lld scenes shot")),
              {QString::number(shot), QString::number(scenes)})
        : text(QStringLiteral("In production"));
    return state;
}

GridFace gridFace(const StoryChatLists *lists)
{
    if (!lists)
        return GridFace::empty;
    // Cards come before loading and failure: films already read stay on view while the list is
    // read again or when that read fails.
    if (!lists->storyChatFilms().empty())
        return GridFace::cards;
    if (lists->storyChatFilmsLoading())
        return GridFace::loading;
    if (lists->storyChatFilmsFailed())
        return GridFace::failed;
    // Before the first read has begun nothing is loading or failed yet; showing `empty` then would
    // claim there are no films.
    if (!lists->storyChatFilmsRead())
        return GridFace::loading;
    return GridFace::empty;
}

bool wantsNextPage(const StoryChatLists *lists, int cardsBottom, int viewBottom, int reach)
{
    if (!lists || lists->storyChatFilmsLoading() || !lists->storyChatFilmsNextOffset()
        || lists->storyChatFilmsMoreFailed())
        return false;
    // With the cards ending at 1500, the view at 1200 and a reach of 400, the distance is 300 and
    // the page is read. Cards that end above the view's bottom give a negative distance.
    return cardsBottom - viewBottom <= reach;
}

} // namespace tessary::myfilmsgrid
