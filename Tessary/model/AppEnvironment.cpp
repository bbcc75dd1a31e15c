#include "Tessary/model/AppEnvironment.h"

#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/Defaults.h"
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
    return std::shared_ptr<T>(&object, [](T *) {});
}

} // namespace

AppEnvironment AppEnvironment::standard()
{
    AppEnvironment environment;
    environment.appInfo = AppInfo::current();
    environment.dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    environment.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    auto standardStore = std::make_shared<SettingsDefaults>();
    environment.defaults = standardStore;
    environment.standardDefaults = standardStore;
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    environment.makeNetworkAccess = [](QObject *parent) { return new QNetworkAccessManager(parent); };
    environment.clock = unowned(systemClock());
    environment.sleeper = unowned(systemSleeper());
    environment.interfaceLanguage = [] { return AppLanguage::current(); };
    environment.credentialsInMemory = isTestRun();
    environment.doNotStartLaunchTasks = isTestRun();
    return environment;
}

AppEnvironment AppEnvironment::forTests(const QString &root)
{
    AppEnvironment environment;
    const QDir folder(root);
    environment.appInfo = AppInfo::current();
    environment.appInfo.bundleId = QStringLiteral("com.vemaris.tessary.test-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    environment.dataRoot = folder.filePath(QStringLiteral("data"));
    environment.downloadsFolder = folder.filePath(QStringLiteral("downloads"));
    QDir().mkpath(environment.dataRoot);
    QDir().mkpath(environment.downloadsFolder);
    environment.defaults = std::make_shared<SettingsDefaults>(folder.filePath(QStringLiteral("defaults.ini")));
    environment.standardDefaults = std::make_shared<SettingsDefaults>(folder.filePath(QStringLiteral("standard.ini")));
    environment.keychainBackend = std::make_shared<InMemoryKeychainBackend>();
    environment.makeNetworkAccess = [](QObject *parent) { return new QNetworkAccessManager(parent); };
    auto clock = std::make_shared<TestClock>();
    environment.clock = clock;
    // The sleeper refers to the clock; sharing ownership keeps the clock alive as long as the sleeper.
    auto sleeper = std::make_shared<TestSleeper>(*clock);
    environment.sleeper = std::shared_ptr<Sleeper>(sleeper.get(), [sleeper, clock](Sleeper *) {});
    environment.interfaceLanguage = [] { return QStringLiteral("en"); };
    environment.credentialsInMemory = true;
    environment.doNotStartLaunchTasks = true;
    return environment;
}

QString AppEnvironment::credentialsService() const
{
    return KeychainStore::credentialsService(appInfo.bundleId);
}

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

} // namespace tessary
