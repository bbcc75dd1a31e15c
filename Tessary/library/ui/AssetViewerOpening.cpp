/*
 * Gives the caller the viewer to show a piece in, making one only while the guarded pointer is
 * empty, and leaves showing the piece to the caller.
 */
#include "Tessary/library/ui/AssetViewerOpening.h"

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/library/ui/AssetViewer.h"

#include <QObject>
#include <QWidget>

namespace tessary {

AssetViewer *viewerForPiece(QPointer<AssetViewer> &viewer, QWidget *host,
    const std::function<AssetViewer *(QWidget *parent)> &makeViewer,
    const std::function<void(const GeneratedAsset &asset)> &openAsset, const GeneratedAsset &asset,
    const std::function<void()> &closed)
{
    if (!makeViewer) {
        if (openAsset)
            openAsset(asset);
        return nullptr;
    }
    if (!viewer) {
        viewer = makeViewer(host);
        if (!viewer)
            return nullptr;
        // Connected only when a viewer is made, so reusing it does not make one closing call
        // `closed` twice.
        QObject::connect(viewer, &AssetViewer::closed, host, closed);
    }
    return viewer;
}

} // namespace tessary
