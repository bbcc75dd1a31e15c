#pragma once

#include <QPointer>

#include <functional>

class QWidget;

namespace tessary {

class AssetViewer;
struct GeneratedAsset;

// The viewer a screen opens `asset` in: the one kept in `viewer`, else one `makeViewer` makes over `host` (then kept
// in `viewer`, its closing calling `closed`). None when the screen makes no viewer (`openAsset` opens the piece then)
// or the maker gave none.
[[nodiscard]] AssetViewer *viewerForPiece(QPointer<AssetViewer> &viewer, QWidget *host,
    const std::function<AssetViewer *(QWidget *parent)> &makeViewer,
    const std::function<void(const GeneratedAsset &asset)> &openAsset, const GeneratedAsset &asset,
    const std::function<void()> &closed);

} // namespace tessary
