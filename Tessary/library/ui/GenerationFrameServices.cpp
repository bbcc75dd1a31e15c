/*
 * Builds the callbacks a chat generation frame uses for its media, wiring them to the library's
 * asset actions and the model's generation runs. Both are looked up once, when the set is built,
 * and the callbacks hold copies or a guarded pointer of what they need. Saving is a coroutine
 * whose media failures come back as a value.
 */
#include "Tessary/library/ui/GenerationFrameServices.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"

#include <QPointer>

namespace tessary {

namespace {

// Both parameters are taken by value so that they live in the coroutine's frame while the save is
// suspended. A MediaFileError becomes a result with no path and its message; another exception
// goes on to the awaiter.
QCoro::Task<GeneralChat::GenerationDownload> saveIntoDownloads(GeneratedAsset asset, std::shared_ptr<Defaults> settings)
{
    MemoryDefaults none;
    const QString folder = AssetFileActions::downloadsFolder(settings ? *settings : none);
    try {
        QCoro::Task<QString> saving = AssetFileActions::saveToDownloads(std::move(asset), folder);
        const QString path = co_await saving;
        co_return GeneralChat::GenerationDownload{path, {}};
    } catch (const MediaFileError &error) {
        co_return GeneralChat::GenerationDownload{std::nullopt, error.message()};
    }
}

} // namespace

GeneralChat::ChatGenerationFrameServices generationFrameServices(AppModel &model,
    std::function<void(const GeneratedAsset &asset)> open, std::function<void()> retry)
{
    const AssetActionServices actions = AssetActionServices::of(model);
    GeneralChat::ChatGenerationFrameServices services;
    services.open = std::move(open);
    services.retry = std::move(retry);
    // Once the runs are destroyed the pointer reads null and the request does nothing.
    services.animate = [runs = QPointer<GenerationRuns>(GenerationRuns::of(model))](const GeneratedAsset &asset) {
        if (runs)
            runs->animatePicture(asset);
    };
    services.saveToDownloads = [settings = actions.settings](GeneratedAsset asset) {
        return saveIntoDownloads(std::move(asset), settings);
    };
    services.pageURL = [domain = actions.siteDomain](const GeneratedAsset &asset) {
        return AssetFileActions::publicPageURL(asset, domain ? domain() : QString());
    };
    services.reportShare = [domain = actions.siteDomain, network = actions.network](const QString &mediaID) {
        if (network)
            AssetFileActions::reportShared(mediaID, domain ? domain() : QString(), *network);
    };
    // Left unset without a desktop action; otherwise the one path is passed on as a list.
    if (actions.showInFolder)
        services.showInFolder = [show = actions.showInFolder](const QString &path) { show({path}); };
    services.fileActions = [actions](QMenu *menu, const GeneratedAsset &asset) {
        addAssetFileActions(menu, asset, actions);
    };
    services.beginDrag = [](QWidget *source, const GeneratedAsset &asset) { return beginAssetDrag(source, asset); };
    services.sleeper = actions.sleeper;
    return services;
}

} // namespace tessary
