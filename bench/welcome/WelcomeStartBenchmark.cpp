// Launch to the welcome: the program is composed as main() composes it (launch tasks on) over an empty data folder,
// and the time from the start of its construction to the first paint of the welcome's backdrop (the poster) is
// measured, with the event loop free again afterwards (interactive). The reference is the same launch for a person
// with a kept credential, up to the first paint of the main window.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/model/AppModel.h"
#include "bench/BuiltInOnlySource.h"

#include <QApplication>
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
    explicit FirstPaint(QElapsedTimer &timer) : m_timer(timer) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            elapsedMs = m_timer.nsecsElapsed() / 1e6;
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
    double elapsedMs = 0;

private:
    QElapsedTimer &m_timer;
};

// Launch to the first paint of the welcome's backdrop, or (signed in) of the main window.
double measure(const QString &root, bool signedIn)
{
    AppEnvironment environment = AppEnvironment::forTests(root);
    environment.configurationSource = std::make_shared<bench::BuiltInOnlySource>();
    environment.doNotStartLaunchTasks = false;
    if (signedIn) {
        auto keychain = std::make_shared<InMemoryKeychainBackend>();
        const TessaryRemoteConfiguration configuration = environment.configurationSource->loadLocal().configuration;
        for (const auto &provider : configuration.providers)
            keychain->setItem(environment.credentialsService(), KeychainStore::providerAccount(provider.id), "bench-key");
        environment.keychainBackend = keychain;
    }

    QElapsedTimer timer;
    timer.start();
    FirstPaint watcher(timer);
    Program program(environment);
    QObject *target = &program.window();
    if (!signedIn) {
        auto *welcome = program.window().root().findChild<WelcomeSignInView *>();
        if (!welcome || !welcome->backdrop())
            return -1;
        target = welcome->backdrop();
    }
    target->installEventFilter(&watcher);
    program.start();
    program.window().show();
    while (!watcher.painted && timer.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Interactive: what the first paint left queued has run.
    QCoreApplication::processEvents();
    return watcher.painted ? watcher.elapsedMs : -1;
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
    const int rounds = std::max(1, qEnvironmentVariableIntValue("WELCOME_BENCH_ROUNDS") ?: 7);
    std::vector<double> welcome;
    std::vector<double> main;
    for (int i = 0; i < rounds; ++i) {
        QTemporaryDir first;
        welcome.push_back(measure(first.path(), false));
        QTemporaryDir second;
        main.push_back(measure(second.path(), true));
    }
    const double welcomeMs = median(welcome);
    const double mainMs = median(main);
    std::printf("%-34s %8s %12s\n", "launch to", "rounds", "median (ms)");
    std::printf("%-34s %8d %12.1f\n", "welcome with its poster", rounds, welcomeMs);
    std::printf("%-34s %8d %12.1f\n", "main window (signed in)", rounds, mainMs);
    std::printf("ratio %.2f (target at most 1.20)\n", mainMs > 0 ? welcomeMs / mainMs : 0.0);
    return 0;
}
