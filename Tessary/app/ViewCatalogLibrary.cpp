#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <algorithm>

// The places of My work: the library screen and the piece of work over it.
namespace tessary::viewcatalog {

namespace {

// The pieces of My work as its grid lists them by default, newest first, without hidden ones.
std::vector<GeneratedAsset> viewerLibraryList(AppModel &model)
{
    GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return {};
    std::vector<GeneratedAsset> assets = runs->libraryAssets();
    const QSet<QString> &hidden = model.library().hiddenAssetKeys();
    std::erase_if(assets, [&hidden](const GeneratedAsset &asset) { return hidden.contains(assetKey(asset)); });
    std::stable_sort(assets.begin(), assets.end(),
        [](const GeneratedAsset &a, const GeneratedAsset &b) { return a.createdAt > b.createdAt; });
    return assets;
}

} // namespace

// My work: the library screen; a piece opens in the asset viewer over it. Without a model (no configuration could be
// read) the place says it cannot open.
ViewSlot libraryScreenSlot()
{
    return modelSlot(ViewKind::screen, "library", "rectangle.stack.fill", "My work", "Everything you have made",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            LibraryScreen::Services services{context.actions.openAsset, {}, {}, {}, {}};
            // Its pieces open in the viewer over the screen; Escape there first clears the screen's selection.
            const QPointer<AppModel> owner(&model);
            services.makeViewer = [owner](QWidget *parent) -> AssetViewer * {
                if (!owner)
                    return nullptr;
                AssetViewerServices viewing = programViewerServices(*owner);
                auto *screen = qobject_cast<LibraryScreen *>(parent);
                viewing.takeEscape = [screen = QPointer<LibraryScreen>(screen)] {
                    if (!screen || screen->state().selection().isEmpty())
                        return false;
                    screen->state().clearSelection();
                    return true;
                };
                return new AssetViewer(std::move(viewing), AssetViewer::Options{QStringLiteral("My work"), false}, parent);
            };
            return new LibraryScreen(model, std::move(services), parent);
        });
}

// One piece of work in the asset viewer over the pieces of My work: Back, Escape and the last removal close it and
// lower the root's shown piece. Without a model or a piece the place says it cannot open.
ViewSlot assetDetailSheet()
{
    return modelSlot(ViewKind::sheet, "assetDetail", "photo", "Piece of work", "",
        [](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            if (!context.asset)
                return nullptr;
            auto *viewer = new AssetViewer(programViewerServices(model), AssetViewer::Options{}, parent);
            viewer->setAssets(viewerLibraryList(model));
            viewer->setCurrent(*context.asset);
            QObject::connect(&model.library(), &LibraryState::changed, viewer, [viewer, held = QPointer<AppModel>(&model)] {
                if (held)
                    viewer->setAssets(viewerLibraryList(*held));
            });
            // Its close is the sheet's: the dialog it sits in goes, and the binding lowers the piece shown.
            QObject::connect(viewer, &AssetViewer::closed, viewer, [viewer] { closeSheetOf(viewer); });
            return viewer;
        });
}

} // namespace tessary::viewcatalog
