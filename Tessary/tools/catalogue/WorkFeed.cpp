/*
 * Turns a list of generated assets into a short feed and supplies the wording around it. assets()
 * picks the list for a kind, items() sorts it, drops repeats and cuts it to a limit, and each
 * resulting Item words its own second line through subtitle(), which can fall back on
 * relativeTime(). CachedItems sits in front of items() and holds the state that changes between
 * calls. Kinds arrive as plain strings, and one that is not recognised leads to the general list
 * and texts instead of an error.
 */
#include "Tessary/tools/catalogue/WorkFeed.h"

#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessary::workfeed {

namespace {

const QString kFilmPrefix = QStringLiteral("Storyboard: ");

bool horizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && horizontalSpace(text[start]))
        ++start;
    while (end > start && horizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Reads the number a prompt starts with: "12 clips" gives 12, and "+12 clips" too, while "clips
// 12", "12clips" and a lone "+" give none.
std::optional<qint64> leadingCount(const QString &prompt)
{
    const QStringList pieces = prompt.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString &first = pieces.front();
    const qsizetype digitsFrom = first.startsWith(QLatin1Char('+')) || first.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (first.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype at = digitsFrom; at < first.size(); ++at) {
        if (first[at] < QLatin1Char('0') || first[at] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 count = first.toLongLong(&ok);
    return ok ? std::optional(count) : std::nullopt;
}

std::optional<MediaKind> kindOf(const QString &kind)
{
    if (kind == QLatin1String("image"))
        return MediaKind::image;
    if (kind == QLatin1String("video"))
        return MediaKind::video;
    if (kind == QLatin1String("audio"))
        return MediaKind::audio;
    return std::nullopt;
}

} // namespace

std::vector<Item> items(const std::vector<GeneratedAsset> &assets, qsizetype limit)
{
    // Pointers are sorted so that assets dropped below are never copied; they point into `assets`,
    // which must stay unchanged until the loop ends.
    std::vector<const GeneratedAsset *> sorted;
    sorted.reserve(assets.size());
    for (const GeneratedAsset &asset : assets)
        sorted.push_back(&asset);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const GeneratedAsset *a, const GeneratedAsset *b) { return a->createdAt > b->createdAt; });
    std::vector<Item> feed;
    if (limit <= 0)
        return feed;
    QSet<QString> films;
    QSet<QString> media;
    for (const GeneratedAsset *asset : sorted) {
        Item item{*asset, std::nullopt, std::nullopt};
        if (asset->title.startsWith(kFilmPrefix)) {
            const QString film = trimmedHorizontally(asset->title.mid(kFilmPrefix.size()));
            // Clips come newest first, so the first one met stands for its film and later ones
            // with the same trimmed title are dropped: "Storyboard: Harbour" and "Storyboard:
            // Harbour " are one film. A title with nothing after the prefix is skipped.
            if (film.isEmpty() || films.contains(film))
                continue;
            films.insert(film);
            item.filmTitle = film;
            item.clipCount = leadingCount(asset->prompt);
        }
        // The first address present, in the order thumbnail, local copy, source, identifies the
        // picture. An asset with none of them cannot be matched and is kept.
        const std::optional<QUrl> &keyURL = asset->thumbnailURL ? asset->thumbnailURL : asset->localURL ? asset->localURL : asset->sourceURL;
        if (keyURL) {
            const QString key = keyURL->toString(QUrl::FullyEncoded);
            if (media.contains(key))
                continue;
            media.insert(key);
        }
        feed.push_back(std::move(item));
        if (qsizetype(feed.size()) >= limit)
            break;
    }
    return feed;
}

std::vector<GeneratedAsset> assets(const QString &kind, const std::vector<GeneratedAsset> &local,
    const std::vector<GeneratedAsset> &library, const std::optional<std::vector<GeneratedAsset>> &libraryByKind)
{
    const std::optional<MediaKind> media = kindOf(kind);
    if (!media)
        return library;
    std::vector<GeneratedAsset> mine;
    std::copy_if(local.begin(), local.end(), std::back_inserter(mine), [&](const GeneratedAsset &asset) { return asset.kind == *media; });
    std::vector<GeneratedAsset> theirs;
    const std::vector<GeneratedAsset> &source = libraryByKind ? *libraryByKind : library;
    std::copy_if(source.begin(), source.end(), std::back_inserter(theirs), [&](const GeneratedAsset &asset) { return asset.kind == *media; });
    return mergeAssetLists(mine, theirs);
}

QString relativeTime(const QDateTime &when, const QDateTime &now)
{
    if (!localeformat::isShownTime(when))
        return QString();
    const qint64 seconds = when.secsTo(now);
    // A time in the future gives negative seconds and also lands here, so a clock slightly ahead
    // reads as "just now".
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    // From a day on, calendar dates count, not hours: made Monday 23:00 and read Wednesday 01:00
    // is 26 hours but two dates apart, so "2 days ago".
    const qint64 days = when.date().daysTo(now.date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    return QLocale().toString(when.date(), QLocale::ShortFormat);
}

QString Item::kindLabel() const
{
    return asset.kind == MediaKind::unknown ? QStringLiteral("Work") : mediaKindWord(asset.kind);
}

QString Item::subtitle(const QDateTime &now) const
{
    if (filmTitle)
        return clipCount ? QStringLiteral("%1 · %2 clips").arg(*filmTitle).arg(*clipCount) : *filmTitle;
    const QString kind = kindLabel();
    const QString head = kind + QStringLiteral(" · ");
    // The checks keep NaN, infinity and huge values away from the cast, which is undefined for a
    // number that does not fit qint64. The fraction is cut off: 75.9 becomes 75 and reads "1:15",
    // and 3700 reads "61:40" because there is no hour part.
    if (asset.kind == MediaKind::video && asset.duration && std::isfinite(*asset.duration) && *asset.duration > 0
        && *asset.duration < 1e15) {
        const qint64 whole = qint64(*asset.duration);
        return head + QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    }
    const QString when = relativeTime(asset.createdAt, now);
    return when.isEmpty() ? kind : head + when;
}

QString feedTitle(const QString &kind)
{
    if (kind == QLatin1String("image"))
        return QStringLiteral("My images");
    if (kind == QLatin1String("video"))
        return QStringLiteral("My videos");
    if (kind == QLatin1String("audio"))
        return QStringLiteral("My audio");
    return QStringLiteral("My work");
}

QString emptyText(const QString &kind)
{
    if (kind == QLatin1String("image"))
        return QStringLiteral("No images yet");
    if (kind == QLatin1String("video"))
        return QStringLiteral("No videos yet");
    if (kind == QLatin1String("audio"))
        return QStringLiteral("No audio yet");
    return QStringLiteral("Nothing here yet");
}

const QStringList &samplePrompts()
{
    static const QStringList prompts{QStringLiteral("A red fox in fresh snow at dawn"),
        QStringLiteral("A cozy café on a rainy evening, film look"), QStringLiteral("A paper boat on a city puddle, close-up")};
    return prompts;
}

const std::vector<Item> &CachedItems::items(const std::function<std::vector<GeneratedAsset>()> &assets, qsizetype limit,
    quint64 revision)
{
    // m_revision starts empty, so the first call computes even for revision 0. The returned
    // reference points at m_items, whose contents are replaced by the next call with another
    // revision or limit.
    if (m_revision != revision || m_limit != limit) {
        // The namespace is spelled out because the member items() hides the free function.
        m_items = workfeed::items(assets(), limit);
        m_revision = revision;
        m_limit = limit;
        ++m_computations;
    }
    return m_items;
}

} // namespace tessary::workfeed
