/*
 * Builds the set of folders, settings, clocks and services that the program receives as one value,
 * either for the real program or for a test. The real one uses the system's standard locations and
 * process-wide objects, while the test one stays under a given root with its own in-memory or
 * file-backed replacements. Shared pointers carry two kinds of ownership here: some do not own
 * their object at all, and others keep a helper object alive along with it. The remaining methods
 * derive names from the bundle id, choose the keychain and list what is unset.
 */
#include "Tessary/model/AppEnvironment.h"

#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/StoreBackend.h"
#include "Tessary/platform/TestRun.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QUuid>

namespace tessary {

namespace {

// The shared real clock and sleeper live for the process; the environment holds them without owning them.
template<typename T>
std::shared_ptr<T> unowned(T &object)
{
    // The deleter does nothing, so this suits only objects that outlive every copy of the pointer.
    return std::shared_ptr<T>(&object, [](T *) {});
}

} // namespace

AppEnvironment AppEnvironment::standard()
{
    AppEnvironment environment;
    environment.appInfo = AppInfo::current();
    environment.dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    environment.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    environment.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    environment.moviesFolder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Both fields get the same object, so a value written through one is seen through the other.
    auto standardStore = std::make_shared<SettingsDefaults>();
    environment.defaults = standardStore;
    environment.standardDefaults = standardStore;
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    // Each call makes a new manager owned by the given parent.
    environment.makeNetworkAccess = [](QObject *parent) { return new QNetworkAccessManager(parent); };
    environment.clock = unowned(systemClock());
    environment.sleeper = unowned(systemSleeper());
    // The qualification is needed: inside this class the plain name means the member, which hides
    // the function.
    environment.bootClock = unowned(tessary::bootClock());
    // Asked again at each call, so the answer is not frozen at the moment the environment is
    // built.
    environment.interfaceLanguage = [] { return AppLanguage::current(); };
    environment.siteDomain = unowned(SiteDomain::shared());
    environment.storeBackend = std::make_shared<NullStore>();
    environment.testRun = isTestRun();
    // A test run that uses this environment keeps credentials in memory and does not start the
    // launch tasks.
    environment.credentialsInMemory = environment.testRun;
    environment.doNotStartLaunchTasks = environment.testRun;
    return environment;
}

QString AppEnvironment::cacheFolder() const
{
    return QDir(cacheRoot).filePath(appInfo.bundleId);
}

AppEnvironment AppEnvironment::forTests(const QString &root)
{
    AppEnvironment environment;
    const QDir folder(root);
    environment.appInfo = AppInfo::current();
    // A fresh UUID per call gives two test environments different cache folders and credentials
    // service names, even with the same root.
    environment.appInfo.bundleId = QStringLiteral("com.vemaris.tessary.test-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    environment.dataRoot = folder.filePath(QStringLiteral("data"));
    environment.cacheRoot = folder.filePath(QStringLiteral("cache"));
    environment.downloadsFolder = folder.filePath(QStringLiteral("downloads"));
    environment.moviesFolder = folder.filePath(QStringLiteral("movies"));
    // Creates the data, downloads and movies folders along with missing parents; the cache folder
    // is only named.
    QDir().mkpath(environment.dataRoot);
    QDir().mkpath(environment.downloadsFolder);
    QDir().mkpath(environment.moviesFolder);
    // Unlike in standard(), the two settings stores are separate files, so a test can tell which
    // one was written.
    environment.defaults = std::make_shared<SettingsDefaults>(folder.filePath(QStringLiteral("defaults.ini")));
    environment.standardDefaults = std::make_shared<SettingsDefaults>(folder.filePath(QStringLiteral("standard.ini")));
    environment.keychainBackend = std::make_shared<InMemoryKeychainBackend>();
    environment.makeNetworkAccess = [](QObject *parent) { return new QNetworkAccessManager(parent); };
    auto clock = std::make_shared<TestClock>();
    // The same object also serves as the boot clock below, so both show one test time.
    environment.clock = clock;
    // The sleeper refers to the clock; sharing ownership keeps the clock alive as long as the sleeper.
    auto sleeper = std::make_shared<TestSleeper>(*clock);
    // The deleter's captures do the owning: they hold the sleeper and its clock until the last
    // copy of this pointer is gone, and its empty body avoids a second delete.
    environment.sleeper = std::shared_ptr<Sleeper>(sleeper.get(), [sleeper, clock](Sleeper *) {});
    environment.bootClock = clock;
    environment.interfaceLanguage = [] { return QStringLiteral("en"); };
    // The domain choice lives in memory, so no test moves the program's own or another test's.
    auto siteSettings = std::make_shared<MemoryDefaults>();
    auto site = std::make_shared<SiteDomain>(*siteSettings, SiteDomain::builtInDomains());
    // Works like the sleeper above: the site domain refers to its settings, so the captures keep
    // both alive together.
    environment.siteDomain = std::shared_ptr<SiteDomain>(site.get(), [site, siteSettings](SiteDomain *) {});
    environment.storeBackend = std::make_shared<NullStore>();
    // No test ever starts another instance of the program.
    environment.startDetached = [](const QString &, const QStringList &) { return false; };
    environment.testRun = true;
    environment.credentialsInMemory = true;
    environment.doNotStartLaunchTasks = true;
    return environment;
}

QString AppEnvironment::credentialsService() const
{
    return KeychainStore::credentialsService(appInfo.bundleId);
}

// A backend set explicitly wins, then the in-memory one if credentials are to stay in memory.
// Otherwise the result is null, so callers must be ready for that.
std::shared_ptr<KeychainBackend> AppEnvironment::effectiveKeychainBackend() const
{
    if (keychainBackend)
        return keychainBackend;
    if (credentialsInMemory) {
        // One for the process, so every part that opens the keychain from this environment sees the same items.
        static const std::shared_ptr<KeychainBackend> memory = std::make_shared<InMemoryKeychainBackend>();
        return memory;
    }
    return {};
}

// Returns the names of the unset services in the order checked, and an empty list when all of them
// are set. A new service is reported only if it gets a line here.
QStringList AppEnvironment::emptyServices() const
{
    QStringList empty;
    const auto check = [&empty](bool filled, const char *name) {
        if (!filled)
            empty << QString::fromLatin1(name);
    };
    check(!dataRoot.isEmpty(), "dataRoot");
    check(defaults != nullptr, "defaults");
    check(standardDefaults != nullptr, "standardDefaults");
    // Looks at the field itself, not at effectiveKeychainBackend(), so an environment that relies
    // on credentialsInMemory alone is still listed.
    check(keychainBackend != nullptr, "keychainBackend");
    check(configurationSource != nullptr, "configurationSource");
    check(bool(makeNetworkAccess), "makeNetworkAccess");
    check(browserOpener != nullptr, "browserOpener");
    check(webAuthSession != nullptr, "webAuthSession");
    check(fileChooser != nullptr, "fileChooser");
    check(notifier != nullptr, "notifier");
    check(transcriber != nullptr, "transcriber");
    check(clock != nullptr, "clock");
    check(sleeper != nullptr, "sleeper");
    check(bootClock != nullptr, "bootClock");
    check(bool(interfaceLanguage), "interfaceLanguage");
    check(storeBackend != nullptr, "storeBackend");
    check(siteDomain != nullptr, "siteDomain");
    check(bool(startDetached), "startDetached");
    return empty;
}

} // namespace tessary
