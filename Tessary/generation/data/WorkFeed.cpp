/*
 * Builds the work feed in one pass over the pieces, newest first. Two sets carry the state of that
 * pass, the film titles and the media addresses already met, so the first piece met under either
 * is the newest one and later ones are skipped. The sort must therefore come before the pass.
 */
#include "Tessary/generation/data/WorkFeed.h"

#include <QSet>

#include <algorithm>

namespace tessary::WorkFeed {

namespace {

// Compared with case, and the space after the colon is part of it.
const QString kFilmPrefix = QStringLiteral("Storyboard: ");

// Spaces within a line: the space, the tab and the other space separators; line breaks are not among them.
bool isHorizontalSpace(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

// Trimming stops at a line break, so spaces on its far side stay in the title.
QString trimHorizontalSpace(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

// The first space-separated word of a prompt as a whole number: an optional sign, then digits only.
std::optional<qint64> leadingCount(const QString &prompt)
{
    const QStringList words = prompt.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const QString &word = words.front();
    const qsizetype digitsFrom = (word.startsWith(u'+') || word.startsWith(u'-')) ? 1 : 0;
    // A sign alone has no digits and is no count.
    if (word.size() == digitsFrom)
        return std::nullopt;
    // The word must be digits to its end: "12 clips" gives 12, "12s" gives none.
    for (qsizetype index = digitsFrom; index < word.size(); ++index) {
        if (word[index] < u'0' || word[index] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 count = word.toLongLong(&ok, 10);
    // A number too large for 64 bits fails the conversion and gives no count.
    return ok ? std::optional(count) : std::nullopt;
}

std::optional<QString> mediaKey(const GeneratedAsset &asset)
{
    // The first address present decides, so two pieces with the same thumbnail count as one even
    // when their sources differ.
    for (const std::optional<AssetLink> *url : {&asset.thumbnailURL, &asset.localURL, &asset.sourceURL}) {
        if (*url)
            return (*url)->toString();
    }
    return std::nullopt;
}

} // namespace

std::vector<Item> items(const std::vector<GeneratedAsset> &assets, qsizetype limit)
{
    std::vector<Item> result;
    if (limit <= 0)
        return result;
    // Pointers are sorted so that whole assets are not moved about; only those that reach an Item
    // are copied.
    std::vector<const GeneratedAsset *> sorted;
    sorted.reserve(assets.size());
    for (const GeneratedAsset &asset : assets)
        sorted.push_back(&asset);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const GeneratedAsset *left, const GeneratedAsset *right) { return left->createdAt > right->createdAt; });

    QSet<QString> seenFilms;
    QSet<QString> seenMedia;
    for (const GeneratedAsset *asset : sorted) {
        Item item{*asset, std::nullopt, std::nullopt};
        if (asset->title.startsWith(kFilmPrefix)) {
            const QString film = trimHorizontalSpace(QStringView(asset->title).mid(kFilmPrefix.size()));
            if (film.isEmpty() || seenFilms.contains(film))
                continue;
            seenFilms.insert(film);
            item.filmTitle = film;
            item.clipCount = leadingCount(asset->prompt);
        }
        // A piece without an address has nothing to compare and is never dropped as a repeat.
        if (const std::optional<QString> key = mediaKey(*asset)) {
            if (seenMedia.contains(*key))
                continue;
            seenMedia.insert(*key);
        }
        result.push_back(std::move(item));
        // Testing after the addition is enough, since a limit of zero or less has returned above.
        if (qsizetype(result.size()) >= limit)
            break;
    }
    return result;
}

} // namespace tessary::WorkFeed
