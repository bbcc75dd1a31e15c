/*
 * Builds the inputs of a model test in memory and wires them into an AppEnvironment rooted in a
 * temporary folder. A test scripts its configuration source through ModelFixture, optionally swaps
 * in a manual clock, stores credentials, and then builds an AppModel from that environment. The
 * fixture keeps shared pointers to the objects it put in or took from the environment, so the test
 * and the model work on the same instances. Set up the environment first, because the model is
 * constructed from it.
 */
#pragma once

// Shared pieces of the model tests: a configuration source the test scripts, configurations built in code,
// and an environment in a temporary folder.
#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tessary::test {

// Saved-work records with what the model reads filled in and the rest plain.
inline PendingGeneration pendingGeneration(const QUuid &provider, const QString &providerName,
    CreationKind kind = CreationKind::image, std::optional<StoryboardAttachmentTarget> target = std::nullopt)
{
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    // A fixed UTC time keeps the record the same on every run and in every time zone; the id is
    // the part that differs between two calls with equal arguments.
    pending.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    pending.providerID = provider;
    pending.providerName = providerName;
    pending.kind = kind;
    pending.prompt = QStringLiteral("a prompt");
    pending.jobID = QStringLiteral("job-1");
    pending.statusToolName = QStringLiteral("get_status");
    pending.configurationRevision = QStringLiteral("1");
    pending.storyboardTarget = std::move(target);
    return pending;
}

inline StoryboardAttachmentTarget sceneTarget(const char *storyboard, const char *scene,
    StoryboardMediaType mediaType = StoryboardMediaType::image)
{
    StoryboardAttachmentTarget target;
    target.workspaceID = QStringLiteral("storyboard");
    target.storyboardID = QString::fromLatin1(storyboard);
    target.sceneUID = QString::fromLatin1(scene);
    target.mediaType = mediaType;
    return target;
}

inline PendingStoryboardImport pendingImport(const QUuid &workspaceProvider)
{
    PendingStoryboardImport pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    pending.workspaceProviderID = workspaceProvider;
    pending.importID = QStringLiteral("import-1");
    // The media type is left to sceneTarget's default, so this import is for an image.
    pending.target = sceneTarget("sb-1", "scene-1");
    return pending;
}

inline StoryboardBatchItem batchItem(const char *storyboard, StoryboardBatchTargetKind kind, const char *target,
    const QUuid &provider = QUuid::createUuid())
{
    // The default provider argument is evaluated on each call, so two items made without one get
    // different source providers. Pass an id when items must share a provider.
    StoryboardBatchItem item;
    item.id = QUuid::createUuid();
    item.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    item.storyboardID = QString::fromLatin1(storyboard);
    item.targetKind = kind;
    item.targetUID = QString::fromUtf8(target);
    item.sourceProviderID = provider;
    item.sourceProviderName = QStringLiteral("Source");
    item.sourceToolName = QStringLiteral("make_video");
    item.prompt = QStringLiteral("go");
    return item;
}

// A configuration source whose local copy and fetch results the test decides; it records every fetch.
class FakeConfigurationSource final : public ConfigurationSource {
public:
    explicit FakeConfigurationSource(TessaryRemoteConfiguration local,
        Snapshot::Source source = Snapshot::Source::bundled)
    {
        m_local.configuration = std::move(local);
        m_local.source = source;
        m_local.loadedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    }

    Snapshot loadLocal() override
    {
        // Read on every call, so a test can make the local copy fail or come back between two
        // loads.
        if (failLocal)
            throw std::runtime_error("no copy");
        return m_local;
    }

    QCoro::Task<Snapshot> fetchRemote(CancellationToken token) override
    {
        // Counted before anything can wait or throw, so held and failing fetches are included. A
        // QCoro task starts at the call, so the count rises even before the caller awaits it.
        ++fetchCount;
        lastToken = token;
        if (holdFetches) {
            // Waits like a slow server until the caller cancels.
            co_await Completion<>().wait(token);
        }
        // Runs before the queue is looked at, so the callback can still queue the result that this
        // same fetch will return.
        if (onFetch)
            onFetch();
        // An unscripted fetch fails with the same message as a queued failure. After
        // queue(configuration) and queue(std::nullopt), the first fetch returns, the second throws
        // from its entry, and a third throws here, with fetchCount at 3.
        if (fetchResults.empty())
            throw std::runtime_error("The network connection was lost.");
        auto next = fetchResults.front();
        // Removed before the entry is checked, so a scripted failure is used up too and the next
        // fetch moves on to the following entry.
        fetchResults.pop_front();
        if (!next)
            throw std::runtime_error("The network connection was lost.");
        co_return *next;
    }

    // Queues a fetch that returns `configuration` (none: a failing fetch).
    void queue(std::optional<TessaryRemoteConfiguration> configuration)
    {
        if (!configuration) {
            fetchResults.push_back(std::nullopt);
            return;
        }
        // Both the source and the load time differ from those of the default local copy (February
        // against January), so a test can tell which snapshot it got.
        Snapshot snapshot{*configuration, Snapshot::Source::remote, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC)};
        fetchResults.push_back(snapshot);
    }

    bool failLocal = false;
    bool holdFetches = false;
    int fetchCount = 0;
    CancellationToken lastToken;
    std::function<void()> onFetch;
    std::deque<std::optional<Snapshot>> fetchResults;

private:
    Snapshot m_local;
};

inline ManagedProviderConfiguration managedProvider(const char *id, const char *name,
    MCPProvider::Authentication::Kind kind = MCPProvider::Authentication::Kind::bearer, bool enabled = true)
{
    ManagedProviderConfiguration provider;
    provider.id = QUuid::fromString(QString::fromLatin1(id));
    provider.name = QString::fromUtf8(name);
    // The name becomes the end of the endpoint's path as it stands, so "alpha" gives a path of
    // /alpha. The parse result is dereferenced unchecked: pass names that leave the address
    // parseable.
    provider.endpoint = *ConfigurationURL::parse(QStringLiteral("https://mcp.vemaris.com/") + provider.name);
    provider.authentication = MCPProvider::Authentication(kind);
    provider.enabled = enabled;
    return provider;
}

inline TessaryRemoteConfiguration configuration(const char *revision, std::vector<ManagedProviderConfiguration> providers = {},
    qint64 refreshIntervalSeconds = 900)
{
    TessaryRemoteConfiguration document;
    document.schemaVersion = 1;
    document.revision = QString::fromLatin1(revision);
    document.refreshIntervalSeconds = refreshIntervalSeconds;
    document.providers = std::move(providers);
    return document;
}

// The model never dereferences a client: it only checks that one is there and hands it on. A token object
// stands in for a real client in these tests.
inline std::shared_ptr<MCPClient> fakeClient()
{
    // The aliasing constructor shares ownership of the int while exposing its address as a client
    // pointer. The pointer is therefore non-null and distinct for each living fake, and the last
    // release deletes an int without running an MCPClient destructor.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<MCPClient>(owner, reinterpret_cast<MCPClient *>(owner.get()));
}

// An environment in a temporary folder with a scripted configuration source.
struct ModelFixture {
    explicit ModelFixture(TessaryRemoteConfiguration local = configuration("1"))
        : environment(AppEnvironment::forTests(folder.path()))
        , source(std::make_shared<FakeConfigurationSource>(std::move(local)))
    {
        environment.configurationSource = source;
        // The cast has no run-time check, so it relies on forTests having installed an
        // InMemoryKeychainBackend. It points to the environment's own backend, not to a second
        // one.
        keychain = std::static_pointer_cast<InMemoryKeychainBackend>(environment.keychainBackend);
    }

    // Switches the sleeper to manual time, so the refresh loop waits until the test moves the clock.
    void useManualTime()
    {
        clock = std::make_shared<TestClock>();
        // The sleeper takes the same clock that the environment gets, so moving it changes both
        // the time read and the sleeps that are due.
        sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
        environment.clock = clock;
        environment.sleeper = sleeper;
    }

    void storeCredential(const QUuid &providerID, const QString &value)
    {
        // Writes straight to the backend under the service and account names that the environment
        // and KeychainStore supply, so a lookup by those names finds the value.
        keychain->setItem(environment.credentialsService(), KeychainStore::providerAccount(providerID), value.toUtf8());
    }

    // The caller owns the model. Kept as a member of a derived fixture, it is destroyed before the
    // folder and environment here.
    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(environment); }

    // Must stay declared before environment: members are initialized in declaration order, and the
    // environment is built from this folder's path. Destruction runs the other way, so the folder
    // is removed last.
    QTemporaryDir folder;
    AppEnvironment environment;
    std::shared_ptr<FakeConfigurationSource> source;
    std::shared_ptr<InMemoryKeychainBackend> keychain;
    // Null, like sleeper, until useManualTime is called.
    std::shared_ptr<TestClock> clock;
    std::shared_ptr<TestSleeper> sleeper;
};

} // namespace tessary::test
