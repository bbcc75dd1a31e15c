#pragma once

#include "Tessary/model/AppEnvironment.h"

#include <QList>
#include <QStringList>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace tessary {

class AnalyticsQueue;
class AppController;
class AppModel;
class CallbackHandoffReceiver;
class MainWindow;
class SignedFeedUpdater;
class SiteDomainNetworkWatch;
class SoftwareUpdateWindow;
class StopSignalWatch;

// The composition root: the one place where the program is put together. It fills every outside service of the
// environment, builds the model, attaches every feature object in the order of building, installs the client
// texts, builds the site-domain checks, the single-instance hand-off receiver, the software updater (when the build
// names its key and feed) and the shell (AppController: the main, chat and settings windows, activation and quit). Before the model it begins the launch interval, installs
// the look and fonts and, outside a test run, imports the hand-over preferences. `main()` builds one with the standard environment and runs it; the program test builds one with a test
// environment and checks that nothing is left empty. A later subsystem adds its service to `fillEnvironment` and
// its feature to `featureOrder()`. Main thread only; needs the application object.
class Program final {
public:
    // Attaches one feature object to the model (reaching earlier ones through their `of(model)`) and returns it.
    using AttachFeature = QObject *(*)(AppModel &model);
    // The feature objects in the order of building. The model deletes them in reverse order.
    [[nodiscard]] static const std::vector<AttachFeature> &featureOrder();

    // Builds everything from `environment` (the program's own is AppEnvironment::standard(); tests give theirs),
    // filling whatever outside service it leaves empty with the program's own first. A configuration that cannot
    // be read leaves the program without a model; its message shows in the window's status line.
    explicit Program(AppEnvironment environment);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Starts the program: the hand-off receiver listens (a later launch without callback addresses brings the main
    // window forward), the signals that tell the program to stop end it as a quit that asks nothing (the Studio keeps
    // a project that would be lost), the launch goes into the usage statistics, the window shows, the site-domain checks run (unless the environment says not to start
    // launch tasks) and the test-server override is applied.
    void start();
    // start(), then the event loop; returns its exit status.
    int run();
    // The stop signal that ended the program (SIGTERM, SIGINT, SIGHUP); 0 when none came.
    [[nodiscard]] int stoppedBy() const;

    [[nodiscard]] const AppEnvironment &environment() const { return m_environment; }
    // The model, or nothing when the configuration could not be read.
    [[nodiscard]] AppModel *model() const { return m_model.get(); }
    // The features attached, in the order of building.
    [[nodiscard]] const QList<QPointer<QObject>> &features() const { return m_features; }
    // The first main window.
    [[nodiscard]] MainWindow &window() const;
    [[nodiscard]] AppController &controller() const { return *m_controller; }
    // The keys the preference import took over at start (none under a test run).
    [[nodiscard]] const QStringList &importedPreferences() const { return m_importedPreferences; }
    [[nodiscard]] CallbackHandoffReceiver &handoffReceiver() const { return *m_handoffReceiver; }
    // The software updater; none in a build without the update key and feed.
    [[nodiscard]] SignedFeedUpdater *updater() const { return m_updater.get(); }
    // The update window while it is open.
    [[nodiscard]] SoftwareUpdateWindow *updateWindow() const;
    // The network watch of the site domains (none when the environment lacks what it needs).
    [[nodiscard]] SiteDomainNetworkWatch *siteDomainWatch() const;
    // Whether the checks were started: they run from the turn after the main window's first paint.
    [[nodiscard]] bool siteDomainChecksRunning() const { return m_siteDomainChecksRunning; }
    // Expires once the site-domain checks are gone: the program and both check tasks hold them until they end.
    [[nodiscard]] std::weak_ptr<const void> siteDomainChecksLifetime() const { return m_siteDomainChecks; }

private:
    struct SiteDomainChecks;

    // Fills the outside services the environment leaves to the program (keychain, browser, web sign-in).
    void fillEnvironment();
    void installClientTexts();
    void buildModel();
    void attachFeatures();
    // The usage-statistics queue of the shell (the no-op queue without a model).
    [[nodiscard]] std::shared_ptr<AnalyticsQueue> makeUsageQueue() const;
    // The software updater, when the build names a usable key and feed.
    [[nodiscard]] std::unique_ptr<SignedFeedUpdater> makeUpdater();
    void buildShell();
    void buildSiteDomainChecks();
    void startSiteDomainChecks();
    // The settings' writes from the start until its first frame is painted: held in memory, then written together.
    void holdSettingsWrites();
    void releaseSettingsWrites();

    AppEnvironment m_environment;
    std::unique_ptr<CallbackHandoffReceiver> m_handoffReceiver;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SignedFeedUpdater> m_updater;
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<StopSignalWatch> m_stopSignals;
    QPointer<QObject> m_updateWindow;
    QString m_configurationFailure;
    QStringList m_importedPreferences;
    QList<QPointer<QObject>> m_features;
    // Shared with the running checks, which keep it alive until they have ended.
    std::shared_ptr<SiteDomainChecks> m_siteDomainChecks;
    bool m_siteDomainChecksRunning = false;
    bool m_settingsWritesHeld = false;
};

// Builds the program on `environment`, runs it until it is told to end and tears it down, within
// kProgramEndBound of the end of its event loop whatever its worker threads are still doing; then the shared caches it
// used. The exit status of its event loop, or 128 + the signal when a stop signal ended it. Main thread only, with the
// application made.
int runProgramToItsEnd(AppEnvironment environment);

} // namespace tessary
