/*
 * Holds the studio page's decisions as plain functions of their arguments, with no widget or
 * stored state. The view picks the hero tiles first and gives the remaining pieces to the grid,
 * whose column count then feeds the height and the window of tiles to make. Those grid functions
 * share one set of constants, so they have to change together.
 */
#include "Tessary/create/studio/StudioRules.h"

#include "Tessary/create/screen/CreateRules.h"

#include <QCryptographicHash>

#include <algorithm>

namespace tessary {

QString studioStateWord(const GenerationState &state)
{
    switch (state.which) {
    case GenerationState::Case::preparing:
    case GenerationState::Case::quoting:
        return QStringLiteral("Preparing");
    case GenerationState::Case::needsConfirmation:
        return QStringLiteral("Ready");
    case GenerationState::Case::running:
        return QStringLiteral("Creating");
    case GenerationState::Case::failed:
        return QStringLiteral("Needs attention");
    case GenerationState::Case::idle:
    case GenerationState::Case::completed:
        break;
    }
    return QStringLiteral("Saved");
}

QString studioStatusLine(const GenerationState &state, bool libraryEmpty, const QString &providerName,
    const StudioTexts &texts)
{
    // Busy wins over a filled library. The name is put in after translation, so a translation may
    // place it anywhere in the sentence.
    if (state.isBusy())
        return texts(QStringLiteral("Creating with %@")).replace(QLatin1String("%@"), providerName);
    if (!libraryEmpty)
        return texts(QStringLiteral("Created with %@")).replace(QLatin1String("%@"), providerName);
    return texts(QStringLiteral("Your first directions will appear here"));
}

bool studioShowsBanner(const GenerationState &state)
{
    return state.which == GenerationState::Case::failed;
}

QString placeholderTitle(PlaceholderArtwork art)
{
    switch (art) {
    case PlaceholderArtwork::sky:
        return QStringLiteral("Open sky");
    case PlaceholderArtwork::coral:
        return QStringLiteral("Afterglow");
    case PlaceholderArtwork::mint:
        return QStringLiteral("Quiet water");
    }
    return {};
}

PlaceholderArtwork placeholderForID(const QUuid &id)
{
    const QByteArray digest = QCryptographicHash::hash(id.toRfc4122(), QCryptographicHash::Sha256);
    // The cast keeps the remainder in 0 to 2: a byte of 200 gives 2, mint, while as a signed char
    // it would be -56 and give -2. Reordering the enum changes the art of existing pieces.
    return PlaceholderArtwork(quint8(digest.at(0)) % 3);
}

StudioHero studioHero(const std::vector<GeneratedAsset> &assets, bool busy)
{
    StudioHero hero;
    hero.rendering = busy;
    const auto at = [&assets](std::size_t index) {
        return index < assets.size() ? std::optional(assets[index]) : std::nullopt;
    };
    std::size_t taken = 0;
    if (busy) {
        hero.side1 = at(0);
        hero.side2 = at(1);
        taken = 2;
    } else {
        hero.large = at(0);
        hero.side1 = at(1);
        hero.side2 = at(2);
        taken = 3;
    }
    // Clamped so that the iterator below stays inside the list. Two pieces when idle fill the
    // large and first side tiles and leave the grid empty; five when busy put pieces 0 and 1 at
    // the side and 2 to 4 in the grid.
    taken = std::min(taken, assets.size());
    hero.grid.assign(assets.begin() + std::ptrdiff_t(taken), assets.end());
    return hero;
}

bool studioIsSelected(const std::optional<GeneratedAsset> &asset, int slot, const std::optional<QUuid> &selected,
    bool libraryEmpty)
{
    if (asset)
        return selected && *selected == asset->id;
    return libraryEmpty && slot == 0 && !selected;
}

int studioSideWidth(int galleryWidth)
{
    // The fraction is cut off: 990 gives 356, and 500 gives 180, which is raised to 220.
    return std::max(int(galleryWidth * 0.36), 220);
}

int studioBottomPadding(bool composerCollapsed, bool hasReferences)
{
    if (composerCollapsed)
        return 36;
    return hasReferences ? 186 : 132;
}

StudioFileKind studioFileKind(const QUrl &url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both a name without a dot and one whose only dot comes first, such as ".png".
    // Otherwise the last dot counts.
    if (dot <= 0)
        return StudioFileKind::other;
    const QString extension = name.mid(dot + 1).toLower();
    if (pictureFileTypes().contains(extension))
        return StudioFileKind::picture;
    if (clipFileTypes().contains(extension))
        return StudioFileKind::clip;
    if (soundFileTypes().contains(extension))
        return StudioFileKind::sound;
    return StudioFileKind::other;
}

namespace {
constexpr int kGridGap = 10;
constexpr int kGridRow = 220 + kGridGap;
constexpr int kGridMinimumColumn = 240;
} // namespace

int studioGridColumns(int gridWidth)
{
    // n columns need n * 250 - 10 px, so adding one gap makes the division exact: 740 gives 3
    // columns, 739 gives 2.
    return std::max(1, (std::max(gridWidth, kGridMinimumColumn) + kGridGap) / (kGridMinimumColumn + kGridGap));
}

int studioGridHeight(std::size_t count, int columns)
{
    const std::size_t perRow = std::size_t(std::max(1, columns));
    const std::size_t rows = (count + perRow - 1) / perRow;
    // The last row has no gap under it: 7 tiles in 3 columns make 3 rows, 3 * 230 - 10 = 680.
    return rows == 0 ? 0 : int(rows) * kGridRow - kGridGap;
}

StudioGridWindow studioGridWindow(std::size_t count, int columns, int visibleTop, int visibleBottom)
{
    if (count < kStudioGridVirtualFrom)
        return {0, count};
    const std::size_t perRow = std::size_t(std::max(1, columns));
    const std::size_t rows = (count + perRow - 1) / perRow;
    // A grid still below the view gives negative values, which clamp to its top rows.
    const int top = std::max(0, visibleTop);
    const int bottom = std::max(top, visibleBottom);
    // One row more either side, so that a short scroll finds its tiles made.
    const std::size_t firstRow = std::size_t(top / kGridRow) > 0 ? std::size_t(top / kGridRow) - 1 : 0;
    // The count is at least 200 here, so `rows - 1` cannot wrap. With 300 tiles in 3 columns, a
    // view from 1000 to 1600 covers rows 4 to 6, widened to 3 to 7: tiles 9 up to, not including,
    // 24.
    const std::size_t lastRow = std::min(rows - 1, std::size_t(bottom / kGridRow) + 1);
    if (firstRow >= rows)
        return {count, count};
    return {firstRow * perRow, std::min(count, (lastRow + 1) * perRow)};
}

} // namespace tessary
