/*
 * Pure decisions for a gallery of created pieces and for the tiles of running generations, plus
 * one action that changes the draft. The feed overloads narrow down to one path: the model
 * overload gathers the lists, keyedItems merges them, drops the hidden pieces and cuts the result
 * to the limit. The rules keep no state of their own; time, counts and selection come in as
 * arguments, so the same input gives the same answer. useAssetsAsReferences stands apart: it works
 * on the live model, and its order matters, because the draft's kind is settled before the room
 * for references is counted.
 */
#include "Tessary/library/core/CreationGalleryRules.h"

#include "Tessary/generation/runs/AssetReuse.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/AspectRatio.h"
#include "Tessary/ui/ShellRequests.h"

#include <algorithm>

namespace tessary::creationgallery {

namespace {

// Bounds for width over height, shared by finished and running tiles: a shape of 3.0 is shown as
// 2.5, one of 0.2 as 0.4.
constexpr double kNarrowest = 0.4;
constexpr double kWidest = 2.5;

double clampedAspect(double ratio)
{
    return std::clamp(ratio, kNarrowest, kWidest);
}

// CR and LF count separately, so a CR LF pair leaves an empty line between them, which
// clippedPrompt skips like any other empty line.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: // LF
    case 0x0B: // VT
    case 0x0C: // FF
    case 0x0D: // CR
    case 0x85: // NEL
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Drops matching characters from both ends and leaves those in the middle. The second loop stops
// at start, so a text made up entirely of dropped characters gives an empty string.
QString trimmed(const QString &text, const std::function<bool(QChar)> &drops)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drops(text.at(start)))
        ++start;
    while (end > start && drops(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString kindKey(CreationKind kind)
{
    return kind == CreationKind::video ? QStringLiteral("video") : QStringLiteral("image");
}

namespace {

std::vector<workfeed::Item> keyedItems(const QString &key, const std::vector<GeneratedAsset> &local,
    const std::vector<GeneratedAsset> &library, const std::optional<std::vector<GeneratedAsset>> &kindLibrary,
    const QSet<QString> &hidden, qsizetype limit)
{
    std::vector<GeneratedAsset> merged = workfeed::assets(key, local, library, kindLibrary);
    // Hidden pieces go before the feed is cut to the limit; filtered afterwards, they would use up
    // places and leave the page short. They are matched by assetKey, the same key
    // LibraryActions::setHidden stores.
    if (!hidden.isEmpty()) {
        merged.erase(std::remove_if(merged.begin(), merged.end(),
                         [&](const GeneratedAsset &asset) { return hidden.contains(assetKey(asset)); }),
            merged.end());
    }
    return workfeed::items(merged, limit);
}

} // namespace

std::vector<workfeed::Item> items(CreationKind kind, const std::vector<GeneratedAsset> &local,
    const std::vector<GeneratedAsset> &library, const std::optional<std::vector<GeneratedAsset>> &kindLibrary,
    const QSet<QString> &hidden, qsizetype limit)
{
    return keyedItems(kindKey(kind), local, library, kindLibrary, hidden, limit);
}

std::vector<workfeed::Item> items(CreationKind kind, const AppModel &model, qsizetype limit)
{
    return items(kindKey(kind), model, limit);
}

std::vector<workfeed::Item> items(const QString &key, const AppModel &model, qsizetype limit)
{
    const LibraryState &library = model.library();
    const GenerationRuns *runs = GenerationRuns::of(model);
    // Without GenerationRuns the model's own pieces stand in for the merged library.
    const std::vector<GeneratedAsset> merged = runs ? runs->libraryAssets() : library.assets();
    // Stays unset when there is no LibrarySync or it has no entry for the key. An entry with an
    // empty list is still passed on as a list, which is not the same as having none.
    std::optional<std::vector<GeneratedAsset>> kindLibrary;
    if (const LibrarySync *sync = LibrarySync::of(model)) {
        const auto found = sync->libraryByKind().find(key);
        if (found != sync->libraryByKind().end())
            kindLibrary = found->second;
    }
    return keyedItems(key, library.assets(), merged, kindLibrary, library.hiddenAssetKeys(), limit);
}

std::vector<PendingGeneration> pendingOfKind(const std::vector<PendingGeneration> &pending, CreationKind kind)
{
    std::vector<PendingGeneration> running;
    std::copy_if(pending.begin(), pending.end(), std::back_inserter(running),
        [kind](const PendingGeneration &each) { return each.kind == kind && !each.storyboardTarget; });
    // The sort is stable, so generations with the same start time keep their order in the input
    // and the tiles do not swap places.
    std::stable_sort(running.begin(), running.end(),
        [](const PendingGeneration &a, const PendingGeneration &b) { return a.createdAt > b.createdAt; });
    return running;
}

QString caption(const workfeed::Item &item, const QDateTime &now)
{
    // A film item, or a prompt that clips to nothing, falls through to the subtitle. When
    // relativeTime gives no text, the prompt stands alone without a dangling separator.
    if (!item.filmTitle) {
        const QString prompt = clippedPrompt(item.asset.prompt, kCaptionLimit);
        if (!prompt.isEmpty()) {
            const QString when = workfeed::relativeTime(item.asset.createdAt, now);
            return when.isEmpty() ? prompt : prompt + QStringLiteral(" · ") + when;
        }
    }
    return item.subtitle(now);
}

bool isFresh(const GeneratedAsset &asset, const std::optional<QUuid> &latestResult, const QDateTime &now)
{
    // The validity check is needed because msecsTo returns 0 for an invalid date, which would pass
    // as fresh. The limit itself is excluded: 29,999 ms is fresh, 30,000 ms is not.
    return latestResult && *latestResult == asset.id && asset.createdAt.isValid()
        && asset.createdAt.msecsTo(now) < kFreshMilliseconds;
}

void toggleSelection(std::vector<QUuid> &selection, const QUuid &id)
{
    // Erasing keeps the order of the remaining ids; a piece that is deselected and selected again
    // moves to the end.
    const auto found = std::find(selection.begin(), selection.end(), id);
    if (found == selection.end())
        selection.push_back(id);
    else
        selection.erase(found);
}

qsizetype placeholderCount(bool loading, qsizetype itemCount)
{
    // With 3 pieces known while loading, 6 placeholders fill the grid to 9; from 9 pieces on there
    // are none. A negative count is taken as 0.
    return loading && itemCount < kLoadingTiles ? kLoadingTiles - std::max<qsizetype>(itemCount, 0) : 0;
}

bool showsMore(qsizetype itemCount, qsizetype shown)
{
    // With 36 asked for, 36 items offer more and 35 do not. The second test keeps an empty feed
    // from offering more when shown is 0.
    return itemCount >= shown && itemCount > 0;
}

bool showsEmptyState(qsizetype itemCount, qsizetype runningCount, bool loading)
{
    return itemCount == 0 && runningCount == 0 && !loading;
}

double tileAspect(const std::optional<double> &shape)
{
    // Checked before clamping, since clamping does not turn NaN into a usable number.
    if (!shape || !std::isfinite(*shape) || *shape <= 0)
        return 1;
    return clampedAspect(*shape);
}

ClickAction clickAction(bool justScrolled, bool controlHeld, bool anySelected)
{
    // Tested first, so a click that ends a scroll neither opens nor selects, even with Ctrl held.
    if (justScrolled)
        return ClickAction::ignore;
    return !controlHeld && !anySelected ? ClickAction::open : ClickAction::toggle;
}

bool offersReference(CreationKind galleryKind, const GeneratedAsset &asset)
{
    return galleryKind == CreationKind::image && asset.kind == MediaKind::image;
}

double pendingAspect(const PendingGeneration &pending)
{
    // A stored ratio that cannot be parsed gives a square, even for a clip; the 16:9 default
    // applies when no ratio is stored.
    if (pending.aspectRatio && !pending.aspectRatio->isEmpty()) {
        const std::optional<AspectRatio> ratio = parseAspectRatio(*pending.aspectRatio);
        return ratio ? clampedAspect(ratio->value()) : 1.0;
    }
    return pending.kind == CreationKind::video ? 16.0 / 9.0 : 1.0;
}

QString statusLine(const PendingGeneration &pending, const QString &creating)
{
    if (pending.aspectRatio && !pending.aspectRatio->isEmpty())
        return creating + QStringLiteral(" · ") + *pending.aspectRatio;
    return creating;
}

QString timerLine(const PendingGeneration &pending, const QDateTime &now, const QString &language)
{
    return formatElapsed(pending.createdAt, now) + QStringLiteral(" · ") + usualDurationText(pending.kind, language);
}

// For "A red fox, running" and a limit of 12, the head is "A red fox, r". The next character is
// "u", so the cut moves back to the last space, the comma is trimmed and "A red fox…" comes back.
// The ellipsis is added after the cut, so the result can be one character longer than the limit.
QString clippedPrompt(const QString &text, qsizetype limit)
{
    QString line;
    qsizetype start = 0;
    // Looks for the first run of characters between line breaks. When none is found, start passes
    // the end of the text and line stays empty.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text.at(end)))
            ++end;
        if (end > start) {
            line = text.mid(start, end - start);
            break;
        }
        start = end + 1;
    }
    line = trimmed(line, isBlank);
    if (line.size() <= limit)
        return line;
    QString head = line.left(std::max<qsizetype>(limit, 0));
    // The line is longer than the limit here, so a character follows the head. If it is a space,
    // the head ends on a whole word and is kept as it is.
    if (!line.at(head.size()).isSpace()) {
        const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
        if (space >= 0)
            head.truncate(space);
    }
    head = trimmed(head, [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';')
            || c == QLatin1Char(':') || c == QChar(0x2014) || c == QLatin1Char('-');
    });
    return head + QChar(0x2026);
}

} // namespace tessary::creationgallery

namespace tessary {

int useAssetsAsReferences(AppModel &model, const std::vector<GeneratedAsset> &assets)
{
    GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return 0;
    QList<QUrl> links;
    for (const GeneratedAsset &asset : assets) {
        if (const std::optional<QUrl> link = remoteMediaURL(asset))
            links.append(*link);
    }
    // Leaves before the draft or the composer is touched.
    if (links.isEmpty())
        return 0;
    if (model.draft().kind != CreationKind::image)
        runs->selectCreationKind(CreationKind::image);
    // Read after the switch to pictures, so the limit is asked for with the draft already of the
    // right kind. With a limit of 4 and 3 references in the draft, one link is attached and 1 is
    // returned. With no room left the result is 0, though the draft has become a picture draft and
    // the composer is still asked to focus.
    if (const std::optional<qint64> limit = runs->referenceImageLimit()) {
        const qint64 free = std::max<qint64>(*limit - qint64(model.draft().references.size()), 0);
        if (links.size() > free)
            links = links.mid(0, qsizetype(free));
    }
    // Asked first, so that the composer, which follows every change of the draft, takes it with the attachment.
    if (ShellRequests *shell = ShellRequests::of(model))
        shell->composerFocusRequested = true;
    if (!links.isEmpty())
        runs->attachReferences(links, ReferenceRole::reference);
    return int(links.size());
}

} // namespace tessary
