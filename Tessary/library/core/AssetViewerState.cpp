/*
 * Keeps track of which piece of a list is on show as the list changes, and works out from plain
 * flags what the viewer's rail and strip offer for it. Pieces are matched by id throughout, so an
 * updated copy of the shown piece is not reported as a change. Stepping, closing and removing end
 * in setCurrent, which records the piece's position; setAssets later uses that position to find a
 * neighbour when the piece has left the list.
 */
#include "Tessary/library/core/AssetViewerState.h"

#include <algorithm>

namespace tessary {

namespace {

// With duplicate ids the first match wins.
std::optional<int> indexOf(const std::vector<GeneratedAsset> &assets, const QUuid &id)
{
    const auto found = std::find_if(assets.begin(), assets.end(), [&id](const GeneratedAsset &each) { return each.id == id; });
    if (found == assets.end())
        return std::nullopt;
    return int(found - assets.begin());
}

bool sameShown(const std::optional<GeneratedAsset> &before, const std::optional<GeneratedAsset> &after)
{
    if (before.has_value() != after.has_value())
        return false;
    return !before || before->id == after->id;
}

} // namespace

std::optional<int> AssetViewerState::currentIndex() const
{
    if (!m_current)
        return std::nullopt;
    return indexOf(m_assets, m_current->id);
}

bool AssetViewerState::canStep(int by) const
{
    const std::optional<int> index = currentIndex();
    if (!index)
        return false;
    // The sum is made in 64 bits, so a very large `by` cannot overflow. In a list of three at
    // index 2, a step of 1 gives 3 and is refused.
    const qint64 target = qint64(*index) + by;
    return target >= 0 && target < qint64(m_assets.size());
}

bool AssetViewerState::setAssets(std::vector<GeneratedAsset> assets)
{
    m_assets = std::move(assets);
    if (!m_current)
        return false;
    // The lookup must come after m_assets is replaced, as it searches the new list for the old
    // piece's id.
    if (const std::optional<int> index = currentIndex()) {
        // The list's copy is the newer one (a favourite, a title changed).
        m_current = m_assets[size_t(*index)];
        m_lastIndex = index;
        return false;
    }
    if (!m_lastIndex)
        return false; // it was never in the list: the opener's choice stays
    if (m_assets.empty()) {
        m_current.reset();
        m_lastIndex.reset();
        return true;
    }
    // Showing C of A, B, C when the list becomes A, B gives min(2, 1) = 1, so B is shown. Had B
    // been shown and left, index 1 would now hold C.
    const int next = std::min(*m_lastIndex, int(m_assets.size()) - 1);
    m_current = m_assets[size_t(next)];
    m_lastIndex = next;
    return true;
}

bool AssetViewerState::setCurrent(std::optional<GeneratedAsset> asset)
{
    const bool changed = !sameShown(m_current, asset);
    m_current = std::move(asset);
    // Must follow the assignment, since currentIndex reads m_current. It yields none for a closed
    // viewer or a piece outside the list, and setAssets then leaves such a piece alone.
    m_lastIndex = currentIndex();
    return changed;
}

bool AssetViewerState::step(int by)
{
    if (!canStep(by))
        return false;
    // canStep has already proved that a position exists and that the sum lies within the list.
    return setCurrent(m_assets[size_t(*currentIndex() + by)]);
}

bool AssetViewerState::remove(const GeneratedAsset &asset)
{
    // Read before the list shrinks, because the shown id may not be found in it afterwards.
    const std::optional<int> position = currentIndex();
    std::vector<GeneratedAsset> remaining;
    remaining.reserve(m_assets.size());
    for (const GeneratedAsset &each : m_assets)
        if (each.id != asset.id)
            remaining.push_back(each);
    m_assets = std::move(remaining);
    if (!position || m_assets.empty())
        return close();
    return setCurrent(m_assets[size_t(std::min(*position, int(m_assets.size()) - 1))]);
}

QString ReportItem::id() const
{
    // The letter keeps a media id and a message id with the same text apart: "m12" and "c12".
    return (target.kind == ReportTarget::Kind::media ? QStringLiteral("m") : QStringLiteral("c")) + target.id;
}

RailRemoval railRemoval(bool fromChat, bool saved, bool supportsDeleteMedia)
{
    // Tested first, so a chat piece that gets past it is both saved and deletable and receives
    // Delete. Pieces from elsewhere that fail either condition end at Hide.
    if (fromChat && (!saved || !supportsDeleteMedia))
        return RailRemoval::deleteDisabled;
    if (supportsDeleteMedia && saved)
        return RailRemoval::remove;
    return RailRemoval::hide;
}

bool railFavoriteEnabled(bool fromChat, bool saved)
{
    return !fromChat || saved;
}

std::vector<RailChild> railChildren(const RailInputs &inputs)
{
    const bool picture = inputs.kind == MediaKind::image;
    std::vector<RailChild> children{RailChild::primaryActions, RailChild::divider};
    if (picture) {
        children.push_back(RailChild::variations);
        children.push_back(RailChild::animate);
        children.push_back(RailChild::edit);
    }
    if (inputs.hasUpscaleRequest)
        children.push_back(RailChild::upscale);
    if (inputs.offersSoundtrack)
        children.push_back(RailChild::soundtrack);
    if (picture)
        children.push_back(RailChild::useAsReference);
    // These children, like the date, are added for every piece. The divider occurs several times
    // in the result, so its value alone does not identify a position.
    children.insert(children.end(), {RailChild::divider, RailChild::iconRow, RailChild::divider, RailChild::removal});
    if (inputs.canReportContent && inputs.saved)
        children.push_back(RailChild::report);
    if (inputs.hasPrompt)
        children.push_back(RailChild::prompt);
    children.push_back(RailChild::date);
    return children;
}

std::optional<QUrl> stripPictureURL(const GeneratedAsset &asset)
{
    if (asset.thumbnailURL)
        return asset.thumbnailURL;
    if (asset.kind == MediaKind::image)
        return asset.previewURL();
    return std::nullopt;
}

} // namespace tessary
