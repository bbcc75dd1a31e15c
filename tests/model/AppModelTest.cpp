// Construction of the model (providers, selection, welcome decision), the status line, teardown.
#include "ModelTestSupport.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {

constexpr char kFirstID[] = "11111111-1111-1111-1111-111111111111";
constexpr char kSecondID[] = "22222222-2222-2222-2222-222222222222";
constexpr char kDisabledID[] = "33333333-3333-3333-3333-333333333333";
constexpr char kUserID[] = "44444444-4444-4444-4444-444444444444";

// The disabled provider sits between the two enabled ones, so a result of First, Second shows both
// that it was left out and that the order was kept.
TessaryRemoteConfiguration twoManagedProviders()
{
    return configuration("7", {managedProvider(kFirstID, "First"), managedProvider(kDisabledID, "Off", Kind::bearer, false),
                                  managedProvider(kSecondID, "Second")});
}

// Builds the value that the tests store under "tessary.providers": one JSON array holding each
// provider's own toJSON form.
QByteArray savedProviders(const std::vector<MCPProvider> &providers)
{
    JSONValue::Array array;
    for (const auto &provider : providers)
        array.push_back(provider.toJSON());
    return JSONValue(array).serialized();
}

MCPProvider userProvider(const char *id, const char *name)
{
    return MCPProvider{QUuid::fromString(QString::fromLatin1(id)), QString::fromLatin1(name),
        QUrl(QStringLiteral("https://example.com/mcp")), MCPProvider::Authentication(Kind::bearer), false};
}

std::vector<QString> providerNames(const AppModel &model)
{
    std::vector<QString> names;
    for (const auto &provider : model.providers())
        names.push_back(provider.name);
    return names;
}

} // namespace

// The saved copy shares its id with a managed provider but has another name. Finding "Second" and
// no "Copy of second" shows that the match goes by id and that the managed entry wins. The saved
// list holds Mine before the copy, yet Mine ends up behind both managed providers.
TEST(AppModelConstruction, ManagedProvidersComeFirstAndSavedCopiesOfThemAreDropped)
{
    ModelFixture fixture(twoManagedProviders());
    auto copy = userProvider(kSecondID, "Copy of second");
    fixture.environment.defaults->setValue(QStringLiteral("tessary.providers"),
        savedProviders({userProvider(kUserID, "Mine"), copy}));
    const auto model = fixture.makeModel();

    EXPECT_EQ(providerNames(*model), (std::vector<QString>{QStringLiteral("First"), QStringLiteral("Second"),
                                         QStringLiteral("Mine")}));
    EXPECT_TRUE(model->providers()[0].isBuiltIn);
    EXPECT_FALSE(model->providers()[2].isBuiltIn);
    EXPECT_EQ(model->selectedProviderID(), QUuid::fromString(QString::fromLatin1(kFirstID)));
    // A new model starts with an empty prompt although defaultDraft carries one, so the two drafts
    // are not interchangeable.
    EXPECT_TRUE(model->draft().prompt.isEmpty());
    EXPECT_FALSE(GenerationDraft::defaultDraft().prompt.isEmpty());
    EXPECT_EQ(model->configurationStatus(), ConfigurationStatus::bundled(QStringLiteral("7")));
}

TEST(AppModelConstruction, SavedSelectionIsHonouredOnlyForABuiltInProvider)
{
    // Just one of the five saved values is accepted; the others fall back to the first managed
    // provider. The user-added id does belong to a provider in the saved list, so it is refused
    // for its kind and not for being unknown.
    const struct {
        const char *name;
        QVariant saved;
        const char *expected;
    } cases[] = {
        {"built-in", QString::fromLatin1(kSecondID).toLower(), kSecondID},
        {"user-added", QString::fromLatin1(kUserID), kFirstID},
        {"unknown", QStringLiteral("55555555-5555-5555-5555-555555555555"), kFirstID},
        {"not a UUID", QStringLiteral("second"), kFirstID},
        {"absent", QVariant(), kFirstID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture(twoManagedProviders());
        fixture.environment.defaults->setValue(QStringLiteral("tessary.providers"), savedProviders({userProvider(kUserID, "Mine")}));
        // An invalid QVariant stands for the absent key: nothing is written, so the model meets a
        // missing setting and not a stored null.
        if (c.saved.isValid())
            fixture.environment.defaults->setValue(QStringLiteral("tessary.selectedProvider"), c.saved);
        EXPECT_EQ(fixture.makeModel()->selectedProviderID(), QUuid::fromString(QString::fromLatin1(c.expected)));
    }
}

// The saved array is well-formed JSON, but its id is a number where a UUID string belongs, so it
// is the decoding of the provider that fails. The model then has no user-added providers and is
// still constructed, and the other settings are read as usual.
TEST(AppModelConstruction, UnreadableSavedProvidersAndSettingsFallBackSilently)
{
    ModelFixture fixture(twoManagedProviders());
    fixture.environment.defaults->setValue(QStringLiteral("tessary.providers"), QByteArray("[{\"id\": 3}]"));
    fixture.environment.defaults->setValue(QStringLiteral("tessary.selectedStoryboard"), QStringLiteral("sb-1"));
    // The library's keys come from the standard store only.
    fixture.environment.standardDefaults->setValue(QStringLiteral("library.hidden"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    // Put into the other store on purpose: if the library read its keys from there,
    // favoriteAssetKeys would hold "x" and the last check would fail.
    fixture.environment.defaults->setValue(QStringLiteral("library.favorites"), QStringList{QStringLiteral("x")});
    const auto model = fixture.makeModel();
    EXPECT_EQ(providerNames(*model), (std::vector<QString>{QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_EQ(model->openStoryboard().selectedStoryboardID(), std::optional<QString>(QStringLiteral("sb-1")));
    EXPECT_EQ(model->library().hiddenAssetKeys(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(model->library().favoriteAssetKeys().isEmpty());
}

TEST(AppModelConstruction, MissingConfigurationStopsWithTheFixedMessage)
{
    ModelFixture fixture;
    // Makes the local load fail, which the constructor reports by throwing. The FAIL after
    // makeModel is reached just when no exception came.
    fixture.source->failLocal = true;
    try {
        fixture.makeModel();
        FAIL() << "constructed without a configuration";
    } catch (const AppModelError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Tessary configuration could not be loaded: no copy"));
    }
    // The constructor threw, so no destructor of the model runs to clear the current pointer; a
    // failed construction must not leave it set.
    EXPECT_EQ(AppModel::current(), nullptr);
}

// A credential and the intro flag are both stored, yet the model acts on neither: it asks for the
// welcome without a single keychain read and leaves the flag in the settings. The inner scope
// destroys the model, so the last check sees current return to null.
TEST(AppModelConstruction, TestFlagSkipsKeychainAndLaunchTasksButSetsCurrent)
{
    ModelFixture fixture(twoManagedProviders());
    fixture.storeCredential(QUuid::fromString(QString::fromLatin1(kFirstID)), QStringLiteral("key"));
    fixture.environment.defaults->setValue(QStringLiteral("welcome.introAfterRelaunch"), true);
    {
        const auto model = fixture.makeModel();
        EXPECT_EQ(fixture.keychain->calls().reads, 0);
        EXPECT_TRUE(model->requiresWelcome());
        EXPECT_FALSE(model->showsFirstFilmIntro());
        EXPECT_FALSE(model->configurationRefreshToken().has_value());
        EXPECT_TRUE(fixture.environment.defaults->contains(QStringLiteral("welcome.introAfterRelaunch")));
        EXPECT_EQ(AppModel::current(), model.get());
        EXPECT_EQ(fixture.source->fetchCount, 0);
    }
    EXPECT_EQ(AppModel::current(), nullptr);
}

TEST(AppModelConstruction, WelcomeDecisionAndTheIntroAfterARelaunch)
{
    // Carries the prefix of the current form, but what follows is not valid base64, so it cannot
    // be decoded and does not count as a credential.
    const QString broken = QStringLiteral("tessary-credential-v2:not base64!");
    const struct {
        const char *name;
        std::optional<QString> first;
        std::optional<QString> second;
        bool introFlag;
        bool requiresWelcome;
        bool intro;
    } cases[] = {
        {"no credential", {}, {}, true, true, false},
        {"broken current form only", broken, {}, false, true, false},
        {"broken first, blank legacy second", broken, QStringLiteral("   "), true, false, true},
        {"legacy secret", QStringLiteral("abc"), {}, false, false, false},
        {"current form", MCPStoredCredential{QStringLiteral("k"), {}, {}, {}, {}}.keychainValue(), {}, true, false, true},
    };
    // One usable credential with any managed provider is enough to skip the welcome. In the third
    // case the first provider's value is broken, but the second has a legacy value of three
    // blanks, which still counts, so no welcome is required. The intro needs both the flag and a
    // skipped welcome, which is why "no credential" shows none although its flag is set.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture(twoManagedProviders());
        fixture.useManualTime();
        // Lets the keychain check and the launch tasks run, which the fixture otherwise holds
        // back; the refresh token checked below exists for that reason.
        fixture.environment.doNotStartLaunchTasks = false;
        if (c.first)
            fixture.storeCredential(QUuid::fromString(QString::fromLatin1(kFirstID)), *c.first);
        if (c.second)
            fixture.storeCredential(QUuid::fromString(QString::fromLatin1(kSecondID)), *c.second);
        if (c.introFlag)
            fixture.environment.defaults->setValue(QStringLiteral("welcome.introAfterRelaunch"), true);
        const auto model = fixture.makeModel();
        EXPECT_EQ(model->requiresWelcome(), c.requiresWelcome);
        EXPECT_EQ(model->showsFirstFilmIntro(), c.intro);
        // The flag is used up by the launch even when no intro was shown, so it cannot bring the
        // intro up at a later start.
        EXPECT_FALSE(fixture.environment.defaults->contains(QStringLiteral("welcome.introAfterRelaunch")));
        EXPECT_TRUE(model->configurationRefreshToken().has_value());
    }
}

TEST(AppModelActivityText, TranslatesOnceAndWritesOnlyChanges)
{
    auto document = configuration("1");
    document.localizations = TessaryRemoteConfiguration::Localizations{
        {QStringLiteral("de"),
            {{QStringLiteral("Saved."), QStringLiteral("Gespeichert.")}, {QStringLiteral("Ping"), QStringLiteral("Pong")},
                {QStringLiteral("Pong"), QStringLiteral("Ping")}}},
    };
    ModelFixture fixture(document);
    fixture.environment.interfaceLanguage = [] { return QStringLiteral("de"); };
    const auto model = fixture.makeModel();
    QSignalSpy changes(model.get(), &AppModel::activityTextChanged);

    model->setActivityText(QStringLiteral("Saved."));
    EXPECT_EQ(model->activityText(), QStringLiteral("Gespeichert."));
    model->setActivityText(QStringLiteral("Saved."));
    // The second call translates to the text already shown, so it emits nothing.
    EXPECT_EQ(changes.count(), 1);

    model->setActivityText(QStringLiteral("Nothing translates this: 42"));
    EXPECT_EQ(model->activityText(), QStringLiteral("Nothing translates this: 42"));

    // A table whose translations are keys of each other settles after one write-back.
    model->setActivityText(QStringLiteral("Ping"));
    EXPECT_EQ(model->activityText(), QStringLiteral("Pong"));
    // The three changes are "Gespeichert.", the untranslated text and "Pong". If the written text
    // were translated again, "Pong" would turn back into "Ping" and the count would go on rising.
    EXPECT_EQ(changes.count(), 3);
}

// Puts every kind of cancellable work into the model, destroys it and compares the order in which
// the tokens fire. The callbacks write into a local vector, so the model is reset explicitly while
// that vector is still alive.
TEST(AppModelTeardown, CancelsGenerationAndStoryboardWorkBeforeTheRefreshLoop)
{
    ModelFixture fixture;
    fixture.useManualTime();
    auto model = fixture.makeModel();
    std::vector<QString> cancelled;
    std::vector<CancellationRegistration> registrations;
    const auto watch = [&](CancellationToken token, QString name) {
        registrations.push_back(token.onCancel([&cancelled, name] { cancelled.push_back(name); }));
    };

    // Three saved generations being tracked, one storyboard import being followed.
    const QUuid provider = QUuid::createUuid();
    model->setClient(provider, fakeClient());
    std::vector<PendingGeneration> pending;
    for (int index = 0; index < 3; ++index)
        pending.push_back(pendingGeneration(provider, QStringLiteral("P")));
    model->savedWork().setPendingGenerations(pending);
    model->hooks().refreshPending = [&](PendingGeneration, std::shared_ptr<MCPClient>, CancellationToken token) -> QCoro::Task<> {
        watch(token, QStringLiteral("recovery"));
        // Nothing fulfils this Completion, so the follow-up stays open until its token is
        // cancelled.
        co_await Completion<>().wait(token);
    };
    model->hooks().followStoryboardImport = [&](PendingStoryboardImport, CancellationToken token) -> QCoro::Task<> {
        watch(token, QStringLiteral("import"));
        co_await Completion<>().wait(token);
    };
    model->savedWork().setPendingStoryboardImports({pendingImport(provider)});
    model->savedWork().resumeSavedGenerations();
    model->savedWork().resumePendingStoryboardImports();
    // The three tasks are listed as soon as resuming returns, but their hooks may start later on
    // the event loop. The wait is for four registrations: three recoveries and one import.
    EXPECT_EQ(model->savedWork().recoveryTasks().size(), 3u);
    ASSERT_TRUE(waitUntil([&] { return registrations.size() == 4; }));

    CancellationSource generation, refresh, polling;
    watch(generation.token(), QStringLiteral("generation"));
    watch(refresh.token(), QStringLiteral("storyboard refresh"));
    watch(polling.token(), QStringLiteral("storyboard polling"));
    model->setGenerationTask(generation);
    model->setStoryboardRefreshTask(refresh);
    model->setStoryboardGenerationPollingTask(polling);
    model->startLaunchTasks();
    watch(*model->configurationRefreshToken(), QStringLiteral("configuration loop"));
    // The one pending sleep is the refresh loop's. Waiting for it makes sure that teardown meets
    // the loop asleep, and that the fetch count taken next is settled.
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == 1; }));

    const int fetchesBefore = fixture.source->fetchCount;
    model.reset();
    // Checked straight after the reset with no event loop in between, so the cancelling has to
    // happen inside the destructor. The generation was watched after the recoveries but is
    // cancelled before them, so the order comes from the teardown and not from the order of
    // registration.
    EXPECT_EQ(cancelled, (std::vector<QString>{QStringLiteral("generation"), QStringLiteral("recovery"),
                             QStringLiteral("recovery"), QStringLiteral("recovery"), QStringLiteral("import"),
                             QStringLiteral("storyboard refresh"), QStringLiteral("storyboard polling"),
                             QStringLiteral("configuration loop")}));
    // The loop ends without another refresh; the sleeps and follow-ups wind down on the event loop.
    EXPECT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == 0; }));
    fixture.sleeper->advance(std::chrono::hours(1));
    // This wait is expected to run out: it gives a loop that had survived the reset 50
    // milliseconds to fetch again after the clock moved.
    EXPECT_FALSE(waitUntil([&] { return fixture.source->fetchCount > fetchesBefore; }, std::chrono::milliseconds(50)));
}

TEST(AppModelLibrary, AccountSwitchMovesTheLibraryStoresButNotTheQueues)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    const QString signedOut = QFileInfo(model->library().assetStore().metadataURL()).path();
    EXPECT_EQ(model->library().remoteLibraryStore(), nullptr) << "no account, no cache";
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = QDateTime::currentDateTimeUtc();
    const QString accountFolder = model->folders().accountFolder(QStringLiteral("person@example.com"));
    // Written to the account's folder before the switch, so the asset can reach the model by being
    // loaded from disk.
    AssetStore(accountFolder, {}).save({asset});
    // This asset and the selection belong to the signed-out library and must both be gone once the
    // account is set.
    model->library().setAssets({GeneratedAsset{}});
    model->library().setSelectedAssetID(QUuid::createUuid());

    model->library().setLibraryAccountID(QStringLiteral("person@example.com"));
    EXPECT_EQ(QFileInfo(model->library().assetStore().metadataURL()).path(), accountFolder);
    EXPECT_TRUE(QFileInfo(model->library().assetStore().assetsDirectory()).isDir());
    ASSERT_NE(model->library().remoteLibraryStore(), nullptr);
    EXPECT_EQ(QFileInfo(model->library().remoteLibraryStore()->fileURL()).path(), accountFolder);
    EXPECT_EQ(model->library().assets(), std::vector<GeneratedAsset>{asset});
    EXPECT_FALSE(model->library().selectedAssetID().has_value());
    // The queue of pending generations stays in the signed-out folder, so switching accounts does
    // not lose track of work already under way.
    EXPECT_EQ(QFileInfo(model->savedWork().pendingGenerationStore().fileURL()).path(), signedOut);

    model->library().setLibraryAccountID(std::nullopt);
    EXPECT_EQ(QFileInfo(model->library().assetStore().metadataURL()).path(), signedOut);
    EXPECT_EQ(model->library().remoteLibraryStore(), nullptr);
    // Signing out drops the account's asset, and the one set in memory before the switch does not
    // come back either.
    EXPECT_TRUE(model->library().assets().empty());
}

TEST(AppModelLibrary, LibraryPagesAndTheEndOfASync)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    model->library().applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("c1"), true, 10, {}}, a);
    model->library().applyLibraryPage(ProviderLibraryPage{{}, std::nullopt, true, 5, {}}, b); // more, but no cursor
    EXPECT_EQ(model->library().libraryCursors(), (std::map<QUuid, QString>{{a, QStringLiteral("c1")}}));
    // The totals of the two providers are added up: 10 from a and 5 from b.
    EXPECT_EQ(model->library().libraryRemoteTotal(), 15);
    EXPECT_TRUE(model->library().libraryHasMore());
    // The last page of a still brings a cursor, but it says there is no more, so the stored cursor
    // is removed. It has no total, so the earlier 10 stays and the sum remains 15. With no cursor
    // left, libraryHasMore is false even though b announced more, because b gave no cursor to
    // continue from.
    model->library().applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("c2"), false, std::nullopt, {}}, a);
    EXPECT_TRUE(model->library().libraryCursors().empty());
    EXPECT_FALSE(model->library().libraryHasMore());
    EXPECT_EQ(model->library().libraryRemoteTotal(), 15);

    // Both messages are kept, joined by a line break, and the time of the sync is set despite
    // them.
    model->library().finishLibrarySync(true, {QStringLiteral("A: down"), QStringLiteral("B: slow")});
    EXPECT_EQ(model->library().librarySyncError(), std::optional<QString>(QStringLiteral("A: down\nB: slow")));
    EXPECT_TRUE(model->library().libraryLastSyncedAt().has_value());
    // No account is known: the end of a sync writes no cache.
    run(model->library().saveLibraryCache());
    EXPECT_EQ(model->library().remoteLibraryStore(), nullptr);
}

TEST(AppModelWorkspace, StoryboardWorkspaceByKindElseByRole)
{
    auto document = configuration("1", {managedProvider("11111111-1111-1111-1111-111111111111", "Plain"),
                                           managedProvider("22222222-2222-2222-2222-222222222222", "Boards")});
    EXPECT_FALSE(storyboardWorkspace(document).has_value());
    document.providers[1].roles = std::vector<MCPProviderRole>{MCPProviderRole::storyboardWorkspace};
    ASSERT_TRUE(storyboardWorkspace(document).has_value());
    EXPECT_EQ(storyboardWorkspace(document)->providerId, document.providers[1].id);
    WorkspaceConfiguration configured;
    configured.kind = QStringLiteral("storyboard");
    configured.enabled = true;
    configured.providerId = document.providers[0].id;
    WorkspaceConfiguration disabled = configured;
    disabled.enabled = false;
    disabled.providerId = QUuid::createUuid();
    // The disabled entry comes first and names an unknown provider, so taking the first entry of
    // the right kind without looking at enabled would give the wrong id. Provider 1 still has the
    // role, so getting provider 0 shows that a configured workspace goes before a role.
    document.workspaces = std::vector<WorkspaceConfiguration>{disabled, configured};
    EXPECT_EQ(storyboardWorkspace(document)->providerId, document.providers[0].id);
}

TEST(AppModelQuit, OnlyPendingQuitWorkIsFinishedAndEachRunsOnItsOwn)
{
    ModelFixture fixture;
    fixture.useManualTime();
    const auto model = fixture.makeModel();
    model->setPendingChatDeleteID(QStringLiteral("chat-1"));
    EXPECT_EQ(model->pendingChatDeleteID(), std::optional<QString>(QStringLiteral("chat-1")));
    // The chat deletion alone is no quit work: only a feature that finishes it makes it one.
    EXPECT_FALSE(model->hasPendingQuitWork());
    run(model->finishPendingWork());

    bool slowPending = false;
    bool failingPending = false;
    int slowRuns = 0;
    int failingRuns = 0;
    int idleRuns = 0;
    TestSleeper &sleeper = *fixture.sleeper;
    // The condition captures its flag by reference and is asked anew each time, so setting
    // slowPending later makes this work pending without adding it again.
    model->addQuitWork({[&] { return slowPending; }, [&]() -> QCoro::Task<> {
                            ++slowRuns;
                            auto waiting = sleeper.sleepFor(std::chrono::seconds(2));
                            co_await waiting;
                        }});
    model->addQuitWork({[&] { return failingPending; }, [&]() -> QCoro::Task<> {
                            ++failingRuns;
                            throw std::runtime_error("refused");
                            // Not reached, but it makes the lambda a coroutine. Without it the
                            // exception would leave the call itself instead of being kept in the
                            // returned task.
                            co_return;
                        }});
    model->addQuitWork({[] { return false; }, [&]() -> QCoro::Task<> {
                            ++idleRuns;
                            co_return;
                        }});
    model->addQuitWork({}); // an empty entry is never pending
    EXPECT_FALSE(model->hasPendingQuitWork());

    slowPending = true;
    failingPending = true;
    EXPECT_TRUE(model->hasPendingQuitWork());
    bool finished = false;
    // The model and the flag are passed as parameters because the closure is a temporary that is
    // gone while the coroutine still waits; captures would dangle, whereas parameters live in the
    // coroutine's frame.
    [](AppModel &target, bool &done) -> QCoro::Task<> {
        co_await target.finishPendingWork();
        done = true;
    }(*model, finished);
    // The failing work ended at once; the slow one still holds the quit until its time has passed.
    EXPECT_EQ(slowRuns, 1);
    // The exception neither stops the slow work nor reaches the caller, since finished becomes
    // true once the two seconds have passed.
    EXPECT_EQ(failingRuns, 1);
    EXPECT_EQ(idleRuns, 0);
    EXPECT_TRUE(waitUntil([&] { return sleeper.pendingCount() == 1; }));
    EXPECT_FALSE(finished);
    sleeper.advance(std::chrono::seconds(2));
    EXPECT_TRUE(waitUntil([&] { return finished; }));
}

TEST(AppEnvironmentTest, StandardEnvironmentOfATestRunKeepsCredentialsInMemoryAndStartsNothing)
{
    const AppEnvironment environment = AppEnvironment::standard();
    EXPECT_TRUE(environment.credentialsInMemory);
    EXPECT_TRUE(environment.doNotStartLaunchTasks);
    const auto backend = environment.effectiveKeychainBackend();
    EXPECT_TRUE(backend && !backend->isSystemKeychain());
    EXPECT_EQ(environment.effectiveKeychainBackend(), backend); // every reader sees the same items
    // Under a test run both names lead to one store, whereas a fixture's environment keeps them
    // apart.
    EXPECT_EQ(environment.defaults, environment.standardDefaults);
    EXPECT_TRUE(environment.clock && environment.sleeper && environment.configurationSource);

    ModelFixture fixture;
    // A second environment made for the same folder still gets a bundle id of its own.
    EXPECT_NE(fixture.environment.appInfo.bundleId, AppEnvironment::forTests(fixture.folder.path()).appInfo.bundleId);
    EXPECT_TRUE(fixture.environment.dataRoot.startsWith(fixture.folder.path()));
}
