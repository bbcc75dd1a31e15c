#pragma once

// Pieces of the benchmarks that compose the whole program: the real clocks and sleeper, and a signed-in person
// whose requests never leave the machine.
#include "Tessary/auth/KeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <memory>
#include <type_traits>

namespace tessary::bench {

// The program's own clocks and sleeper: a test sleeper returns at once, and the configuration refresh, failing
// against a server that is never reached, would retry without a pause on the main thread.
inline void useRealClocks(AppEnvironment &environment)
{
    const auto unowned = [](auto &object) {
        return std::shared_ptr<std::remove_reference_t<decltype(object)>>(&object, [](auto *) {});
    };
    environment.clock = unowned(systemClock());
    environment.bootClock = unowned(bootClock());
    environment.sleeper = unowned(systemSleeper());
}

// A later launch: the usage question was answered right after the sign-in. Written once into a data folder before
// its rounds start, it is no write of theirs (a value set to what is stored writes nothing).
inline void answerUsageQuestion(AppEnvironment &environment)
{
    (environment.standardDefaults ? environment.standardDefaults : environment.defaults)
        ->setValue(QStringLiteral("analytics.enabled"), false);
}

// Signed in: a key stored for the configuration's first provider, so that the program opens on its main screens
// and starts the account's work as a signed-in person's does. No request leaves the machine: every connection goes
// to a proxy that refuses it.
inline void signInOffline(AppEnvironment &environment)
{
    environment.makeNetworkAccess = [](QObject *parent) {
        auto *network = new QNetworkAccessManager(parent);
        network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
        return network;
    };
    const ConfigurationSource::Snapshot snapshot = environment.configurationSource->loadLocal();
    for (const auto &provider : snapshot.configuration.providers) {
        if (!provider.enabled)
            continue;
        MCPStoredCredential credential;
        credential.secret = QStringLiteral("bench-key");
        environment.keychainBackend = environment.effectiveKeychainBackend();
        environment.keychainBackend->write(environment.credentialsService(), KeychainStore::providerAccount(provider.id),
            credential.keychainValue().toUtf8());
        answerUsageQuestion(environment);
        return;
    }
    qFatal("the built-in configuration names no provider");
}

} // namespace tessary::bench
