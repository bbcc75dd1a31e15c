// First paint of the main window with a large cached library: the program is composed as main() composes it
// (launch tasks on), over a data folder that holds the library cache, and the time from start() to the window's
// first paint is measured, then the time until the cached library is in the model.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/config/RemoteConfigurationError.h"
#include "Tessary/model/AppModel.h"
#include "bench/BuiltInOnlySource.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            elapsedMs = timer.nsecsElapsed() / 1e6;
        }
        return QObject::eventFilter(watched, event);
    }
    QElapsedTimer timer;
    bool painted = false;
    double elapsedMs = 0;
};

RemoteLibraryCacheSnapshot library(int count)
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
        snapshot.assets.push_back(std::move(asset));
    }
    snapshot.totals.emplace(provider, count);
    snapshot.syncedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

struct Round {
    double firstPaintMs = 0;
    double libraryMs = 0;
};

Round measure(const QString &root, int assets)
{
    AppEnvironment environment = AppEnvironment::forTests(root);
    environment.configurationSource = std::make_shared<bench::BuiltInOnlySource>();
    environment.doNotStartLaunchTasks = false;
    if (assets > 0) {
        const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
        QDir().mkpath(folders.accountFolder());
        RemoteLibraryStore(folders.accountFolder(), {}).save(library(assets));
    }

    Round round;
    FirstPaint watcher;
    Program program(environment);
    program.window().installEventFilter(&watcher);
    watcher.timer.start();
    program.start();
    const auto libraryIn = [&] { return assets == 0 || !program.model()->library().remoteLibraryAssets().empty(); };
    while (!watcher.painted || !libraryIn()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (libraryIn() && round.libraryMs == 0)
            round.libraryMs = watcher.timer.nsecsElapsed() / 1e6;
        if (watcher.timer.elapsed() > 60'000)
            break;
    }
    if (round.libraryMs == 0)
        round.libraryMs = watcher.timer.nsecsElapsed() / 1e6;
    round.firstPaintMs = watcher.elapsedMs;
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("TESSARY_TEST_RUN", "1"); // credentials in memory, never the person's keychain
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = std::max(1, qEnvironmentVariableIntValue("STARTUP_BENCH_ROUNDS") ?: 5);
    std::printf("%-8s %8s %18s %22s\n", "assets", "rounds", "first paint (ms)", "library in model (ms)");
    for (const int assets : {0, 43000}) {
        std::vector<double> paints;
        std::vector<double> libraries;
        for (int i = 0; i < rounds; ++i) {
            QTemporaryDir root;
            const Round round = measure(root.path(), assets);
            paints.push_back(round.firstPaintMs);
            libraries.push_back(round.libraryMs);
        }
        std::printf("%-8d %8d %18.1f %22.1f\n", assets, rounds, median(paints), median(libraries));
    }
    return 0;
}
