#pragma once

#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/platform/AppInfo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;
class QTemporaryDir;

namespace tessary {

class BrowserOpener;
class StoreBackend; // Tessary/platform/StoreBackend.h: no store on Linux (NullStore), a scripted fake in tests
class Clock;
class Defaults;
class KeychainBackend;
class Notifier; // Tessary/platform/Notifier.h: the desktop's notification service in the program, a fake in tests
class SiteDomain;
class Sleeper;
class Transcriber; // Tessary/platform/Transcriber.h: on-device recognition (pocketsphinx) in the program
class WebAuthSession; // Tessary/auth/WebAuthSession.h: the system browser in the program, a scripted fake in tests
class FileChooser; // Tessary/platform/FileChooser.h: the desktop's file dialogs in the program, scripted in tests

// Everything the application model reaches outside itself, handed in once. No model code reads a global (the
// standard settings, the real keychain, the system clock, QStandardPaths, the process environment): it reads
// this. Later parts of the program add their own members here; keep it a plain struct of values, shared
// pointers and functions so that a test can replace any one of them.
struct AppEnvironment {
    // The application's fixed properties; its bundle id names the data folder and the keychain service.
    AppInfo appInfo;
    // The per-user data root ("Application Support"): the application's folder is `<dataRoot>/<bundle id>` and
    // an earlier build's data lay in `<dataRoot>/Tessary`.
    QString dataRoot;
    // The per-user cache root: the application's cache folder is `<cacheRoot>/<bundle id>` (the usage queue, the
    // updates' downloads). A test's lies in its own folder and goes with it.
    QString cacheRoot;
    [[nodiscard]] QString cacheFolder() const;
    // The person's Downloads folder, where a hand-over file of preferences may lie; empty when there is none.
    QString downloadsFolder;
    // The person's Movies folder, where the Studio first offers to keep its projects; empty when there is none.
    QString moviesFolder;

    // The settings store the model was given (providers, selection, welcome flags of the relaunch).
    std::shared_ptr<Defaults> defaults;
    // The standard settings store of the program, read where the program always uses it whatever store the
    // model was given ("library.hidden", "library.favorites", the welcome intro flags).
    std::shared_ptr<Defaults> standardDefaults;

    // Where credentials are kept. Empty means the person's keychain (Secret Service).
    std::shared_ptr<KeychainBackend> keychainBackend;
    // Where the configuration comes from (the built-in and cached copies, the configuration server).
    std::shared_ptr<ConfigurationSource> configurationSource;

    // Makes the network access of one client (each client gets its own, parented to `parent`).
    std::function<QNetworkAccessManager *(QObject *parent)> makeNetworkAccess;
    std::shared_ptr<BrowserOpener> browserOpener;
    std::shared_ptr<WebAuthSession> webAuthSession;
    // Where the person picks files and folders.
    std::shared_ptr<FileChooser> fileChooser;
    // Desktop notices (finished work, low credits); without one nothing is announced.
    std::shared_ptr<Notifier> notifier;
    // Speech to timed words on this computer, for dictation and automatic captions.
    std::shared_ptr<Transcriber> transcriber;

    // Time: wall-clock dates and monotonic waits. The configuration refresh loop sleeps on `sleeper`, so a test
    // runs it in milliseconds.
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Sleeper> sleeper;
    // Time that keeps counting while the machine sleeps (a BootClock), for deadlines and "seconds since" that a
    // suspended laptop must not stretch. Tests get their test clock here too.
    std::shared_ptr<Clock> bootClock;

    // The interface language in use ("en", "de", ...), for the lookup of translated status texts.
    std::function<QString()> interfaceLanguage;
    // The service's two site domains and the one in use: the program's one instance, a private one in tests.
    std::shared_ptr<SiteDomain> siteDomain;
    // The platform store that sells credits: none on Linux (a NullStore), credits are bought on the web.
    std::shared_ptr<StoreBackend> storeBackend;
    // Starts `program` with `arguments` as a process of its own that outlives this one (the fresh instance of a
    // language switch); true when it started. The program's own starts it; a test environment starts nothing, so a
    // relaunch there finds that it could not restart.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;

    // The process runs under the test suite (TESSARY_TEST_RUN=1): the welcome flags in the settings are never
    // touched and no language relaunch happens.
    bool testRun = false;

    // Credentials live in memory only (the test suite): without an explicit keychain backend an in-memory one
    // is used, and the person's keychain is never opened.
    bool credentialsInMemory = false;
    // Construction skips the welcome decision and the two launch tasks (restore of saved work and the
    // configuration refresh loop). Unit tests set it; integration tests leave it off and let the tasks run.
    bool doNotStartLaunchTasks = false;

    // The program's own: standard settings and folders, the person's keychain, the real clock, the shared site
    // domains. Under a test run (TESSARY_TEST_RUN=1) `testRun` and both test flags are set. The services that need
    // the desktop (browser, web sign-in, file panels) are left to the program's composition root.
    [[nodiscard]] static AppEnvironment standard();

    // An environment for tests inside `root` (a temporary folder): data, downloads and settings files below it,
    // an in-memory keychain, a test clock and an automatic test sleeper, both test flags set, the bundle id made
    // unique so that the process-wide keychain memo never mixes two tests, site domains of its own over memory
    // settings, `testRun` set. The configuration source must still be set by the test.
    [[nodiscard]] static AppEnvironment forTests(const QString &root);

    // The keychain service of this environment's credentials ("<bundle id>.credentials").
    [[nodiscard]] QString credentialsService() const;
    // The backend to give the keychain store: `keychainBackend`, or an in-memory one when credentials stay in
    // memory, or empty for the person's keychain.
    [[nodiscard]] std::shared_ptr<KeychainBackend> effectiveKeychainBackend() const;

    // The names of the outside services left empty (the composition root fills them all; its test checks that
    // none is left). A member added above belongs in this list too.
    [[nodiscard]] QStringList emptyServices() const;
};

} // namespace tessary
