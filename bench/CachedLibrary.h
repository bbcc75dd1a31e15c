#pragma once

// The program of a benchmark as main() composes it over a data folder of its own: the built-in configuration, the
// real clocks, the launch tasks on, and an account whose library is cached in the folder as a last sync left it.
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/platform/Defaults.h"
#include "bench/BuiltInOnlySource.h"
#include "bench/SignedInProgram.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <functional>

namespace tessary::bench {

// The environment over `root`, the library's account set to `account`.
inline AppEnvironment programEnvironment(const QString &root, const QString &bundleId, const QString &account)
{
    AppEnvironment environment = AppEnvironment::forTests(root);
    environment.appInfo.bundleId = bundleId;
    environment.configurationSource = std::make_shared<BuiltInOnlySource>();
    environment.doNotStartLaunchTasks = false;
    useRealClocks(environment);
    environment.defaults->setValue(QStringLiteral("library.account"), account);
    return environment;
}

// `count` pieces of one service, newest first, a third each pictures, clips and sounds with lengths; `vary` may
// change each one's texts (given the piece and its place).
inline RemoteLibraryCacheSnapshot cachedLibrary(int count, const std::function<void(GeneratedAsset &, int)> &vary = {})
{
    RemoteLibraryCacheSnapshot snapshot;
    const QUuid provider = QUuid::createUuid();
    snapshot.assets.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.createdAt = QDateTime::currentDateTimeUtc().addSecs(-i);
        asset.sourceProviderID = provider;
        asset.remoteID = QStringLiteral("remote-%1").arg(i);
        asset.kind = MediaKind(i % 3);
        asset.title = QStringLiteral("Scène %1 — the harbour at dusk").arg(i);
        asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.test/a/%1.mp4").arg(i));
        asset.thumbnailURL = QUrl(QStringLiteral("https://cdn.example.test/t/%1.jpg").arg(i));
        asset.providerName = QStringLiteral("Vemaris");
        asset.prompt = QStringLiteral("Dolly shot on the quay, «soft» haze #%1").arg(i * 7);
        asset.modelName = QStringLiteral("studio-v3");
        asset.duration = (i % 600) / 10.0;
        asset.aspectRatio = QStringLiteral("16:9");
        asset.pixelWidth = 1920;
        asset.pixelHeight = 1080;
        if (vary)
            vary(asset, i);
        snapshot.assets.push_back(std::move(asset));
    }
    snapshot.totals.emplace(provider, count);
    snapshot.syncedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

// Writes the library where the program reads the account's cache at start.
inline void writeCachedLibrary(
    const AppEnvironment &environment, const QString &account, const RemoteLibraryCacheSnapshot &library)
{
    const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
    const QString folder = folders.accountFolder(account);
    QDir().mkpath(folder);
    RemoteLibraryStore(folder, {}).save(library);
}

} // namespace tessary::bench
