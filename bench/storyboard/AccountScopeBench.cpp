// The account scope is read before and after every hub call and by views as they redraw: after the first read it
// must cost no more than about one hash of its inputs. The model is built over the built-in configuration, with
// the workspace provider's account and key in place.
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/RemoteConfigurationError.h"
#include "Tessary/model/AppModel.h"
#include "bench/BuiltInOnlySource.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <cstdio>

using namespace tessary;

namespace {

void SHA256Of200Bytes(benchmark::State &state)
{
    const QByteArray bytes(200, 'k');
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}
BENCHMARK(SHA256Of200Bytes);

void AccountScopeAfterTheFirstRead(benchmark::State &state)
{
    QTemporaryDir root;
    AppEnvironment environment = AppEnvironment::forTests(root.path());
    environment.configurationSource = std::make_shared<bench::BuiltInOnlySource>();
    AppModel model(environment);
    ProviderConnections::attach(model);
    CustomServices::attach(model);
    ManagedAccountSignIn::attach(model);
    QAOverride::attach(model);
    auto *projects = StoryboardProjects::attach(model);
    auto *hub = WorkspaceToolHub::attach(model);
    const auto workspace = projects->currentStoryboardWorkspace();
    if (!workspace) {
        state.SkipWithError("the built-in configuration has no storyboard workspace");
        return;
    }
    ConnectedAccountProfile profile;
    profile.providerID = workspace->providerId;
    profile.accountID = QStringLiteral("acct-0123456789");
    model.library().setConnectedAccount(workspace->providerId, profile);
    MCPStoredCredential credential;
    credential.secret = QString(120, u'k');
    model.keychain().save(credential.keychainValue(), KeychainStore::providerAccount(workspace->providerId));
    if (!hub->accountScope()) {
        state.SkipWithError("no account scope");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(hub->accountScope());
}
BENCHMARK(AccountScopeAfterTheFirstRead);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
