// The launch restore (order, messages, which providers it connects), the configuration refresh and its loop,
// and the resumption of saved generations, storyboard imports and the batch.
#include "ModelTestSupport.h"

#include "Tessary/model/PaidCall.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {

// The ids are fixed so that the providers in the configuration, the stored credential and the
// saved files of a test all mean the same three providers.
constexpr char kSelectedID[] = "11111111-1111-1111-1111-111111111111";
constexpr char kKeyProviderID[] = "22222222-2222-2222-2222-222222222222";
constexpr char kOpenProviderID[] = "33333333-3333-3333-3333-333333333333";

// QUuid::fromString gives a null id for text it cannot read and reports nothing, so a mistyped
// constant would show up later as an unknown provider.
QUuid uuid(const char *text)
{
    return QUuid::fromString(QString::fromLatin1(text));
}

// The folder is made first because QFile::open creates a file but not the folders above it.
// ASSERT_TRUE leaves only this helper: a failed open is recorded as a failure, but the calling
// test runs on. The bytes are flushed when the QFile goes out of scope, so the file is complete
// when the helper returns.
void writeSavedFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The saved-work fixture: a selected managed provider that needs a key (none stored), a managed provider with a
// stored key, and one that needs no sign-in; every hook records its call.
struct RestoreFixture : ModelFixture {
    RestoreFixture()
        : ModelFixture(configuration("5", {managedProvider(kSelectedID, "Selected"), managedProvider(kKeyProviderID, "Keyed"),
                                              managedProvider(kOpenProviderID, "Open", Kind::none)}))
    {
        // Only the keyed provider gets a credential. The selected one stays without, which is what
        // the tests of the connection sheet and of connectability build on.
        storeCredential(uuid(kKeyProviderID), QStringLiteral("secret"));
        source->onFetch = [this] { calls.push_back(QStringLiteral("fetch")); };
    }

    // The hooks capture this fixture and write to its calls, so the fixture has to outlive the
    // model; the tests declare it first for that reason. The hooks are in place before the model
    // is returned, so nothing that a restore starts can get past the recording.
    std::unique_ptr<AppModel> makeRecordingModel()
    {
        auto model = makeModel();
        // The model owns the hook that uses this pointer. Moving the unique_ptr out to the caller
        // does not move the model, so the pointer stays valid for as long as the hook exists.
        AppModel *raw = model.get();
        auto &hooks = model->hooks();
        // Besides recording the call, this gives the provider a client, as a real connection
        // would. Without it the later steps would find no connected provider, and the saved
        // generations and imports would not be tracked. The id must belong to a known provider,
        // because its name is read without a check.
        hooks.setProviderSecret = [this, raw](std::optional<QString>, QUuid id) -> QCoro::Task<> {
            calls.push_back(QStringLiteral("connect ") + raw->provider(id)->name);
            raw->setClient(id, fakeClient());
            co_return;
        };
        hooks.restoreProviderConnections = [this]() -> QCoro::Task<> {
            calls.push_back(QStringLiteral("restore connections"));
            co_return;
        };
        // The task ends at once, so one call stands for one tracking that was started. Tests that
        // need a tracking to stay open install a hook that waits.
        hooks.refreshPending = [this](PendingGeneration entry, std::shared_ptr<MCPClient>, CancellationToken) -> QCoro::Task<> {
            calls.push_back(QStringLiteral("track ") + entry.providerName);
            co_return;
        };
        hooks.followStoryboardImport = [this](PendingStoryboardImport, CancellationToken) -> QCoro::Task<> {
            calls.push_back(QStringLiteral("follow import"));
            co_return;
        };
        return model;
    }

    // accountFolder() without an argument is the folder used when nobody is signed in; with an
    // account id it is that account's own.
    QString signedOutFile(const char *name) const
    {
        return QDir(DataFolders(environment.dataRoot, environment.appInfo.bundleId).accountFolder()).filePath(QLatin1String(name));
    }

    // One list for all hooks keeps the order between different kinds of step, which separate
    // counters would lose.
    std::vector<QString> calls;
};

} // namespace

TEST(LaunchRestore, RunsItsStepsInOrderAndConnectsEachNeededProviderOnce)
{
    RestoreFixture fixture;
    const DataFolders folders(fixture.environment.dataRoot, fixture.environment.appInfo.bundleId);
    // A library file in the legacy folder is what leads to the message, checked at the end, that
    // older work is kept aside.
    writeSavedFile(QDir(folders.legacyFolder()).filePath(QStringLiteral("library.json")), "[]");
    // The account shown last keeps its cached library in its own folder; an earlier build's copy in the signed-out
    // folder is another account's and is deleted unread.
    RemoteLibraryCacheSnapshot snapshot;
    // The totals are chosen to tell the two files apart: 4 + 6 gives the 10 expected below, while
    // the copy in the signed-out folder would give 100.
    snapshot.totals = {{uuid(kKeyProviderID), 4}, {uuid(kOpenProviderID), 6}};
    const QString accountFolder = folders.accountFolder(QStringLiteral("acct-7"));
    writeSavedFile(QDir(accountFolder).filePath(QStringLiteral("account-library-v1.json")), snapshot.toJSON().serialized());
    snapshot.totals = {{uuid(kKeyProviderID), 100}};
    writeSavedFile(fixture.signedOutFile("account-library-v1.json"), snapshot.toJSON().serialized());
    // This setting names the account shown last, and so the folder from which the cached library
    // is read. It must be written before the model restores.
    fixture.environment.defaults->setValue(QStringLiteral("library.account"), QStringLiteral("acct-7"));
    // The keyed provider is named by a generation, an import and the batch; the open one by a generation.
    PendingGenerationStore(folders.accountFolder(), {}).save(
        {pendingGeneration(uuid(kKeyProviderID), QStringLiteral("Keyed"), CreationKind::speech), pendingGeneration(uuid(kOpenProviderID), QStringLiteral("Open"), CreationKind::image)});
    // Together with the generation above and the batch item below, this names the keyed provider
    // three times. A restore that connected once for each saved item would record "connect Keyed"
    // three times.
    PendingStoryboardImportStore(folders.accountFolder(), {}).save({pendingImport(uuid(kKeyProviderID))});
    StoryboardBatchStore(folders.accountFolder(), {}).save({batchItem("sb", StoryboardBatchTargetKind::sceneImage, "s1", uuid(kKeyProviderID))});
    // The fetched configuration has the same revision and the same providers as the local one. An
    // equal revision is accepted, so the status becomes remote while the providers that the saved
    // work names remain.
    fixture.source->queue(configuration("5", fixture.source->loadLocal().configuration.providers));

    const auto model = fixture.makeRecordingModel();
    run(model->restoreSavedWork());
    // The resumed work runs in tasks of its own, which the restore does not wait for.
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 7; }));

    EXPECT_EQ(fixture.calls[0], QStringLiteral("fetch"));
    // The fetch must come first and both connections next, but their order between themselves is
    // left open, hence a set.
    const std::set<QString> connected{fixture.calls[1], fixture.calls[2]};
    EXPECT_EQ(connected, (std::set<QString>{QStringLiteral("connect Keyed"), QStringLiteral("connect Open")}));
    // A multiset keeps repeats, so a step that ran twice would show here, while the order of the
    // resumed tasks stays free.
    const std::multiset<QString> rest(fixture.calls.begin() + 3, fixture.calls.end());
    EXPECT_EQ(rest, (std::multiset<QString>{QStringLiteral("track Keyed"), QStringLiteral("track Open"),
                        QStringLiteral("follow import"), QStringLiteral("restore connections")}));

    EXPECT_EQ(model->library().libraryRemoteTotal(), 10);
    EXPECT_EQ(model->library().libraryAccountID(), QStringLiteral("acct-7"));
    // The copy in the signed-out folder must be gone, not merely unused, or a later launch could
    // still come upon it.
    EXPECT_FALSE(QFileInfo::exists(fixture.signedOutFile("account-library-v1.json")));
    EXPECT_EQ(model->savedWork().pendingGenerations().size(), 2u);
    EXPECT_EQ(model->savedWork().storyboardBatchItems().size(), 1u);
    EXPECT_EQ(model->generationState(), GenerationState::running(QStringLiteral("Restoring 2 saved generations")));
    EXPECT_EQ(model->activityText(), QStringLiteral("Work saved on this computer before accounts were separated is "
                                                    "kept aside; each account now has its own folder."));
    // The selected provider needs a key that is not there; the welcome is due, so no connection sheet.
    EXPECT_FALSE(model->showingConnection());
    // The equal revision was accepted, so the status is remote even though nothing in the
    // configuration changed.
    EXPECT_EQ(model->configurationStatus().which, ConfigurationStatus::Case::remote);
}

TEST(LaunchRestore, UnreadableQueueIsReportedAndTheOtherFilesAreStillRead)
{
    RestoreFixture fixture;
    // The text is cut off after the opening brace, so it cannot be parsed. The batch saved beside
    // it is sound and shows that one bad file does not stop the reading of the others.
    writeSavedFile(fixture.signedOutFile("pending-generations-v1.json"), "{broken");
    const DataFolders folders(fixture.environment.dataRoot, fixture.environment.appInfo.bundleId);
    StoryboardBatchStore(folders.accountFolder(), {}).save({batchItem("sb", StoryboardBatchTargetKind::sceneImage, "s1")});
    // A queued nullopt makes the fetch fail. The restore has to go on with the local
    // configuration, and the status at the end is fallback.
    fixture.source->queue(std::nullopt);
    fixture.environment.doNotStartLaunchTasks = true;
    const auto model = fixture.makeRecordingModel();
    // This is set before the restore, because a welcome that is due holds back the connection
    // sheet that this test expects.
    model->setRequiresWelcome(false);
    run(model->restoreSavedWork());

    EXPECT_TRUE(model->activityText().startsWith(QStringLiteral("Vemaris could not restore its saved generation queue: ")))
        << model->activityText().toStdString();
    EXPECT_TRUE(model->savedWork().pendingGenerations().empty());
    EXPECT_EQ(model->savedWork().storyboardBatchItems().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(fixture.signedOutFile("pending-generations-v1.json")));
    // The broken file is renamed and not deleted: the old name is gone, and exactly one file with
    // the unreadable suffix holds its bytes. The next launch then does not meet the same broken
    // queue again.
    EXPECT_EQ(QDir(folders.accountFolder()).entryList({QStringLiteral("pending-generations-v1.json.unreadable-*")}).size(), 1);
    // No welcome due and the selected provider cannot connect: the connection sheet is asked for.
    EXPECT_TRUE(model->showingConnection());
    EXPECT_EQ(model->configurationStatus().which, ConfigurationStatus::Case::fallback);
}

TEST(LaunchRestore, AKeptCallOfAnotherAccountWaitsForThatAccount)
{
    RestoreFixture fixture;
    fixture.environment.doNotStartLaunchTasks = true;
    const DataFolders folders(fixture.environment.dataRoot, fixture.environment.appInfo.bundleId);
    // A receipt stands for a paid call whose answer has not been seen. This one belongs to
    // account-a and carries an operation id, so account is the one thing that keeps it from being
    // sent again while B is signed in.
    ConfirmedCallReceipt kept;
    kept.id = QUuid::createUuid();
    kept.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    kept.providerID = uuid(kKeyProviderID);
    kept.providerName = QStringLiteral("Keyed");
    kept.toolName = QStringLiteral("generate_image");
    kept.arguments = {{QStringLiteral("op_id"), JSONValue(QStringLiteral("OP-A"))}};
    kept.account = QStringLiteral("account-a");
    ConfirmedCallReceipt legacy = kept;
    legacy.id = QUuid::createUuid();
    legacy.providerName = QStringLiteral("Legacy");
    // Without an account the receipt cannot be matched to whoever is signed in, so it has to stay
    // kept under A as well as under B.
    legacy.account.reset();
    ConfirmedCallReceiptStore(folders.accountFolder(), {}).save({kept, legacy});
    fixture.source->queue(std::nullopt);
    const auto model = fixture.makeRecordingModel();
    std::optional<QString> account = QStringLiteral("account-b");
    // The hook reads the variable by reference, so assigning to account further down changes who
    // is signed in without installing another hook.
    model->hooks().paidCallAccount = [&] { return account; };
    std::vector<QString> resent;
    model->hooks().resendConfirmedCall = [&](ConfirmedCallReceipt call, std::shared_ptr<MCPClient>, CancellationToken) -> QCoro::Task<> {
        // The operation id is recorded along with the name because the repeat must go out under
        // the id of the first call; a new id would make it new work. The receipt's own operationID
        // comes first, and the op_id argument is used when it is not set.
        resent.push_back(call.providerName + QStringLiteral(" ") + call.operationID.value_or(call.arguments[QStringLiteral("op_id")].plainText().value_or(QString())));
        co_return;
    };
    run(model->restoreSavedWork());
    // The provider is connected although no call may be sent through it yet. Waiting for this
    // first makes sure that the missing calls below are due to the account and not to a missing
    // client.
    ASSERT_TRUE(waitUntil([&] {
        return std::count(fixture.calls.begin(), fixture.calls.end(), QStringLiteral("connect Keyed")) == 1;
    }));
    model->savedWork().resumeSavedGenerations();
    ASSERT_TRUE(waitUntil([&] { return model->savedWork().sendingReceiptIDs().isEmpty(); }));
    // Signed in as B: A's call is not sent under B, nor the call that names no account.
    EXPECT_TRUE(resent.empty());
    // Receipts that may not be sent are kept, so signing in as B loses nothing of A's.
    EXPECT_EQ(model->savedWork().confirmedCallReceipts().size(), 2u);

    // A signs in again: its call goes once, under its own operation id.
    account = QStringLiteral("account-a");
    model->savedWork().followPaidCallAccount();
    // An empty set of sending ids alone would also be true before the sending began, so the wait
    // asks for a recorded call as well.
    ASSERT_TRUE(waitUntil([&] { return !resent.empty() && model->savedWork().sendingReceiptIDs().isEmpty(); }));
    // Another resume under the same account must add nothing. The single entry expected below
    // covers this one and the earlier attempts under B, and it shows that the legacy call was not
    // sent.
    model->savedWork().resumeSavedGenerations();
    ASSERT_TRUE(waitUntil([&] { return model->savedWork().sendingReceiptIDs().isEmpty(); }));
    EXPECT_EQ(resent, (std::vector<QString>{QStringLiteral("Keyed OP-A")}));
}

TEST(LaunchRestore, KeptPaidCallsConnectTheirProviderAndAreSentAgainOncePerLaunch)
{
    RestoreFixture fixture;
    fixture.environment.doNotStartLaunchTasks = true;
    const DataFolders folders(fixture.environment.dataRoot, fixture.environment.appInfo.bundleId);
    // No configuration names this id, so the restore cannot connect it. Its receipt waits until
    // the test gives the id a client by hand.
    const QUuid offline = QUuid::createUuid();
    // Each call makes a fresh receipt id but the same operation id. Receipts are told apart by the
    // provider name, which the resend hook records.
    const auto receipt = [](const QUuid &provider, const char *name) {
        ConfirmedCallReceipt kept;
        kept.id = QUuid::createUuid();
        kept.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        kept.providerID = provider;
        kept.providerName = QString::fromLatin1(name);
        kept.toolName = QStringLiteral("generate_video");
        kept.arguments = {{QStringLiteral("op_id"), JSONValue(QStringLiteral("OP-1"))}};
        // The one account of a model without sign-in.
        kept.account = QStringLiteral("local");
        return kept;
    };
    // Only the receipt names the keyed provider; the other provider is not known here. A call without an operation id
    // (the service could not tell a repeat from new work) and one set aside by "Make another" are never sent unasked.
    ConfirmedCallReceipt unrepeatable = receipt(uuid(kKeyProviderID), "Without op id");
    unrepeatable.arguments = {{QStringLiteral("confirm"), JSONValue(true)}, {QStringLiteral("expected_cost"), JSONValue(12.4)}};
    ConfirmedCallReceipt setAside = receipt(uuid(kKeyProviderID), "Set aside");
    // The road key is built from the receipt's own id, so the id has to be set before this line;
    // the helper above does that.
    setAside.roadKey = QStringLiteral("image#") + setAside.id.toString(QUuid::WithoutBraces);
    // This is checked before anything runs. If the key's form ever stopped marking a receipt as
    // set aside, the later count of zero would no longer test what it is meant to.
    ASSERT_TRUE(isSetAsidePaidReceipt(setAside));
    ConfirmedCallReceiptStore(folders.accountFolder(), {}).save(
        {receipt(uuid(kKeyProviderID), "Keyed"), receipt(offline, "Off"), unrepeatable, setAside});
    fixture.source->queue(std::nullopt);
    const auto model = fixture.makeRecordingModel();
    model->hooks().resendConfirmedCall = [&](ConfirmedCallReceipt kept, std::shared_ptr<MCPClient>, CancellationToken) -> QCoro::Task<> {
        fixture.calls.push_back(QStringLiteral("resend ") + kept.providerName);
        co_return;
    };
    // The hook was installed before this line because the restore itself begins to send the kept
    // calls.
    run(model->restoreSavedWork());
    ASSERT_TRUE(waitUntil([&] {
        return std::count(fixture.calls.begin(), fixture.calls.end(), QStringLiteral("resend Keyed")) == 1;
    }));
    // Three receipts name the keyed provider, yet it is connected once.
    EXPECT_EQ(std::count(fixture.calls.begin(), fixture.calls.end(), QStringLiteral("connect Keyed")), 1);
    EXPECT_EQ(model->savedWork().confirmedCallReceipts().size(), 4u) << "only an answer takes a receipt away";

    // Once per launch: resuming again sends nothing more; a provider that connects later gets its call sent then.
    model->savedWork().resumeSavedGenerations();
    // Setting a client is all that coming online means here. The hook is not involved, so no
    // "connect" call is recorded for this provider.
    model->setClient(offline, fakeClient());
    // The first call resumes for the new provider alone, the second for all of them. The call of
    // "Off" must go once over both, and "Keyed", already sent during the restore, not again.
    model->savedWork().resumeSavedGenerations(offline);
    model->savedWork().resumeSavedGenerations();
    ASSERT_TRUE(waitUntil([&] { return model->savedWork().sendingReceiptIDs().isEmpty(); }));
    const std::multiset<QString> resent(fixture.calls.begin(), fixture.calls.end());
    EXPECT_EQ(resent.count(QStringLiteral("resend Keyed")), 1u);
    EXPECT_EQ(resent.count(QStringLiteral("resend Off")), 1u);
    EXPECT_EQ(resent.count(QStringLiteral("resend Without op id")), 0u);
    EXPECT_EQ(resent.count(QStringLiteral("resend Set aside")), 0u);
    EXPECT_EQ(model->savedWork().confirmedCallReceipts().size(), 4u) << "both stay kept, offered in Activity";

    // An unreadable receipts file is said and set aside; the next launch starts without it.
    writeSavedFile(fixture.signedOutFile("confirmed-call-receipts-v1.json"), "{broken");
    // The queues are read again in the same model, which stands in for the next launch without
    // building a second fixture.
    model->savedWork().restoreQueues();
    EXPECT_TRUE(model->activityText().startsWith(QStringLiteral("Vemaris could not restore the receipts of paid requests: ")))
        << model->activityText().toStdString();
    EXPECT_EQ(QDir(folders.accountFolder()).entryList({QStringLiteral("confirmed-call-receipts-v1.json.unreadable-*")}).size(), 1);
}

TEST(LaunchRestore, ConnectabilityNeedsNoSignInOrAStoredCredential)
{
    RestoreFixture fixture;
    const auto model = fixture.makeModel();
    // The three providers cover the three cases: no sign-in needed, a key that is stored, and a
    // key that is missing. An id that no provider has is refused as well.
    EXPECT_TRUE(model->isConnectable(uuid(kOpenProviderID)));
    EXPECT_TRUE(model->isConnectable(uuid(kKeyProviderID)));
    EXPECT_FALSE(model->isConnectable(uuid(kSelectedID)));
    EXPECT_FALSE(model->isConnectable(QUuid::createUuid()));
}

TEST(ConfigurationRefresh, Outcomes)
{
    // Revisions are compared part by part as numbers, not as text: text order would put "10"
    // before "9" and "1.10" before "1.9". An equal revision counts as fetched; an older one is
    // refused, and the revision in use stays.
    const struct {
        const char *name;
        const char *inUse;
        std::optional<const char *> fetched; // none: the fetch fails
        ConfigurationStatus::Case status;
        QString message;
        const char *revisionAfter;
    } cases[] = {
        {"fetch fails", "9", std::nullopt, ConfigurationStatus::Case::fallback, QStringLiteral("The network connection was lost."), "9"},
        {"older", "2025-02-10", "2025-02-09", ConfigurationStatus::Case::fallback,
            QStringLiteral("The server configuration is older than the bundled configuration. Keeping 2025-02-10."), "2025-02-10"},
        {"numeric order", "9", "10", ConfigurationStatus::Case::remote, {}, "10"},
        {"equal", "1.9", "1.9", ConfigurationStatus::Case::remote, {}, "1.9"},
        {"dotted", "1.9", "1.10", ConfigurationStatus::Case::remote, {}, "1.10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture(configuration(c.inUse));
        // A row without a fetched revision queues nullopt, which the source turns into a failed
        // fetch with the message of the first row.
        fixture.source->queue(c.fetched ? std::optional(configuration(*c.fetched)) : std::nullopt);
        const auto model = fixture.makeModel();
        // A connected provider's saved generation shows that the resume is offered on every outcome.
        const QUuid provider = QUuid::createUuid();
        // The client and the saved generation are in place before the refresh, because only a
        // generation whose provider is connected can be tracked when the resume comes.
        model->setClient(provider, fakeClient());
        model->savedWork().setPendingGenerations({pendingGeneration(provider, QStringLiteral("P"), CreationKind::image)});
        int tracked = 0;
        model->hooks().refreshPending = [&](PendingGeneration, std::shared_ptr<MCPClient>,
                                            CancellationToken token) -> QCoro::Task<> {
            ++tracked;
            co_await Completion<>().wait(std::move(token)); // keeps tracking until the model goes
        };
        run(model->refreshConfiguration());
        // The tracking may start after refreshConfiguration has finished, so it is waited for
        // instead of being read at once.
        EXPECT_TRUE(waitUntil([&] { return tracked == 1; }));
        EXPECT_EQ(model->configurationStatus().which, c.status);
        EXPECT_EQ(model->configurationStatus().message, c.message);
        EXPECT_EQ(model->configuration().revision, QString::fromLatin1(c.revisionAfter));
        EXPECT_EQ(tracked, 1);
    }
}

TEST(ConfigurationRefresh, DroppedProvidersReconnectOnlyWithAStoredCredential)
{
    ModelFixture fixture(configuration("3"));
    const QUuid withKey = QUuid::createUuid();
    const QUuid withoutKey = QUuid::createUuid();
    fixture.storeCredential(withKey, QStringLiteral("k"));
    fixture.source->queue(configuration("4"));
    const auto model = fixture.makeModel();
    std::vector<QUuid> reconnected;
    std::optional<QString> installed;
    // The hook takes the place of installing the configuration and returns the providers that lost
    // their connection. The one without a key is named first, so that a loop that stopped at it
    // would miss the second.
    model->hooks().reconcileManagedProviders = [&](TessaryRemoteConfiguration next) {
        installed = next.revision;
        return std::vector<QUuid>{withoutKey, withKey};
    };
    model->hooks().setProviderSecret = [&](std::optional<QString> secret, QUuid id) -> QCoro::Task<> {
        // No secret is passed on: a reconnection uses the credential already stored and must not
        // put another in its place.
        EXPECT_FALSE(secret.has_value());
        reconnected.push_back(id);
        co_return;
    };
    // An entry is put into the memo so that its being empty at the end proves something.
    model->generationSourcesMemo()[CreationKind::image] = {GenerationSourceOption{}};
    run(model->refreshConfiguration());
    EXPECT_EQ(installed, std::optional<QString>(QStringLiteral("4")));
    EXPECT_EQ(reconnected, std::vector<QUuid>{withKey});
    // The one queued configuration has been used by now, so the first branch gives the expected
    // time. The status is compared as a whole: kind, revision and time.
    EXPECT_EQ(model->configurationStatus(),
        ConfigurationStatus::remote(QStringLiteral("4"), fixture.source->fetchResults.empty()
                                                             ? QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC)
                                                             : QDateTime()));

    // Without a reconciliation installed, the configuration itself is installed and the memo emptied.
    fixture.source->queue(configuration("5"));
    // With the hook emptied, the model falls back to its own handling. The configuration is queued
    // before the refresh that fetches it.
    model->hooks().reconcileManagedProviders = {};
    run(model->refreshConfiguration());
    EXPECT_EQ(model->configuration().revision, QStringLiteral("5"));
    EXPECT_TRUE(model->generationSourcesMemo().empty());
}

TEST(ConfigurationRefresh, LoopWaitsAtLeastAMinuteAndRereadsTheInterval)
{
    // The interval of 30 seconds lies below the lower bound, so the first sleep is 60,000 ms.
    ModelFixture fixture(configuration("1", {}, 30));
    fixture.useManualTime();
    // The two queued results differ in their intervals: 900 seconds is used as it is, and 0 is
    // raised to a minute. Each shows that the next sleep takes its length from the configuration
    // just fetched.
    fixture.source->queue(configuration("2", {}, 900));
    fixture.source->queue(configuration("3", {}, 0));
    auto model = fixture.makeModel();
    CancellationSource loop;
    // The returned task is not kept, so the loop runs on its own until the token is cancelled.
    // QPointer turns null when the model is destroyed, so it can be checked after each wait.
    AppModel::configurationRefreshLoop(QPointer<AppModel>(model.get()), loop.token());

    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == 1; }));
    EXPECT_EQ(fixture.sleeper->requested().back(), std::chrono::milliseconds(60'000));
    // The loop sleeps before its first fetch, so nothing may have been fetched yet.
    EXPECT_EQ(fixture.source->fetchCount, 0);
    fixture.sleeper->advance(std::chrono::seconds(60));
    // Both counts are needed: two sleeps begun and one of them open means that the fetch in
    // between is over and the loop waits again. The pending count alone could still be the first
    // sleep.
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->sleepCount() == 2 && fixture.sleeper->pendingCount() == 1; }));
    EXPECT_EQ(fixture.source->fetchCount, 1);
    EXPECT_EQ(fixture.sleeper->requested().back(), std::chrono::milliseconds(900'000));
    fixture.sleeper->advance(std::chrono::seconds(900));
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->sleepCount() == 3 && fixture.sleeper->pendingCount() == 1; }));
    EXPECT_EQ(fixture.sleeper->requested().back(), std::chrono::milliseconds(60'000)); // 0 counts as a minute

    // Cancelled while it sleeps: the sleep ends early and nothing more is fetched.
    loop.cancel();
    // The pending sleep must end through the cancellation, before any time is advanced.
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == 0; }));
    fixture.sleeper->advance(std::chrono::seconds(120));
    // The wait is meant to run out: two fetches have been made, and for 50 ms no third may come,
    // although 120 seconds have passed on the manual clock.
    EXPECT_FALSE(waitUntil([&] { return fixture.source->fetchCount > 2; }, std::chrono::milliseconds(50)));
    EXPECT_EQ(fixture.sleeper->sleepCount(), 3);
}

// The largest qint64 is about 9.2e18, so a tenth of it in seconds still fits, but times 1000 for
// milliseconds it does not. The interval therefore has to be limited before it is converted.
TEST(ConfigurationRefresh, AHugeIntervalWaitsADayInsteadOfSpinning)
{
    // Seconds that overflow the sleep's milliseconds would have made the wait negative, and a failing fetch
    // would then be repeated without pause.
    ModelFixture fixture(configuration("1", {}, std::numeric_limits<qint64>::max() / 10));
    fixture.useManualTime();
    auto model = fixture.makeModel();
    CancellationSource loop;
    AppModel::configurationRefreshLoop(QPointer<AppModel>(model.get()), loop.token());
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == 1; }));
    // The upper bound is a day: 24 x 60 x 60 seconds are 86,400 s, or 86,400,000 ms.
    EXPECT_EQ(fixture.sleeper->requested().back(), std::chrono::milliseconds(86'400'000));
    EXPECT_EQ(fixture.source->fetchCount, 0);
    loop.cancel();
}

TEST(ConfigurationRefresh, TeardownCancelsAFetchInFlight)
{
    ModelFixture fixture(configuration("1", {}));
    // The source holds its answer back, so the refresh is sure to be waiting in the fetch when the
    // model is destroyed.
    fixture.source->holdFetches = true;
    fixture.source->queue(configuration("2", {}));
    auto model = fixture.makeModel();
    // The task is kept and not run to its end here, because it cannot finish while the fetch is
    // held.
    auto refresh = model->refreshConfiguration();
    ASSERT_TRUE(waitUntil([&] { return fixture.source->fetchCount == 1; }));
    // Checked before the reset, so that the cancellation seen afterwards can come from nothing but
    // the destruction of the model.
    EXPECT_FALSE(fixture.source->lastToken.isCancelled());
    model.reset();
    EXPECT_TRUE(fixture.source->lastToken.isCancelled());
    // The model is already gone here. The coroutine still has to finish, and it must not reach
    // into the destroyed model on its way out.
    run(std::move(refresh)); // ends quietly: a cancellation is no failure
}

TEST(ResumeSavedWork, RestoringTexts)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    const QUuid provider = QUuid::createUuid();
    // One generation has wording of its own; zero and more than one share the plural with the
    // number.
    EXPECT_EQ(model->savedWork().restoringGenerationsText(), QStringLiteral("Restoring 0 saved generations"));
    model->savedWork().setPendingGenerations({pendingGeneration(provider, QStringLiteral("P"), CreationKind::speech)});
    EXPECT_EQ(model->savedWork().restoringGenerationsText(), QStringLiteral("Restoring a saved generation"));
    model->savedWork().setPendingGenerations({pendingGeneration(provider, QStringLiteral("P"), CreationKind::speech), pendingGeneration(provider, QStringLiteral("P"), CreationKind::image),
        pendingGeneration(provider, QStringLiteral("P"), CreationKind::music)});
    EXPECT_EQ(model->savedWork().restoringGenerationsText(), QStringLiteral("Restoring 3 saved generations"));
}

TEST(ResumeSavedWork, NothingTrackedNamesTheProvidersToReconnect)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    {
        ModelFixture fixture;
        const auto model = fixture.makeModel();
        // The order is B, A, B and the expected text "A service, B service", so names are sorted
        // and each is given once. One entry is meant for a storyboard, but with others that are
        // not, the message goes to the generation state and the activity text stays empty.
        model->savedWork().setPendingGenerations({pendingGeneration(b, QStringLiteral("B service"), CreationKind::image), pendingGeneration(a, QStringLiteral("A service"), CreationKind::video,
                                                                                          sceneTarget("sb", "s", StoryboardMediaType::video)),
            pendingGeneration(b, QStringLiteral("B service"), CreationKind::image)});
        model->savedWork().resumeSavedGenerations();
        EXPECT_EQ(model->generationState(),
            GenerationState::failed(QStringLiteral("Reconnect A service, B service to resume saved generations.")));
        EXPECT_TRUE(model->activityText().isEmpty());
    }
    {
        ModelFixture fixture;
        const auto model = fixture.makeModel();
        // All the saved work here belongs to a storyboard. The message then goes to the activity
        // text with its own wording, and the generation state stays idle.
        model->savedWork().setPendingGenerations({pendingGeneration(a, QStringLiteral("X"), CreationKind::video, sceneTarget("sb", "s", StoryboardMediaType::video))});
        model->savedWork().resumeSavedGenerations();
        EXPECT_EQ(model->activityText(), QStringLiteral("Reconnect X to resume saved storyboard renders."));
        EXPECT_EQ(model->generationState(), GenerationState::idle());
    }
}

TEST(ResumeSavedWork, ConnectedProvidersAreTrackedOnceAndOthersWaitQuietly)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    const QUuid connected = QUuid::createUuid();
    const QUuid offline = QUuid::createUuid();
    model->setClient(connected, fakeClient());
    // Two generations share the connected provider and one belongs to a provider that is offline.
    // So two trackings are expected, while the text counts all three.
    model->savedWork().setPendingGenerations({pendingGeneration(connected, QStringLiteral("On"), CreationKind::speech), pendingGeneration(connected, QStringLiteral("On"), CreationKind::image),
        pendingGeneration(offline, QStringLiteral("Off"), CreationKind::image)});
    model->savedWork().setPendingStoryboardImports({pendingImport(connected),
        pendingImport(offline)});
    int tracked = 0;
    int followed = 0;
    // Both hooks wait on this, which keeps their tasks open while resume is called again. If they
    // ended at once, a second call could rightly start them anew and prove nothing.
    Completion<> release;
    model->hooks().refreshPending = [&](PendingGeneration, std::shared_ptr<MCPClient>, CancellationToken token) -> QCoro::Task<> {
        ++tracked;
        co_await release.wait(token);
    };
    model->hooks().followStoryboardImport = [&](PendingStoryboardImport, CancellationToken token) -> QCoro::Task<> {
        ++followed;
        co_await release.wait(token);
    };

    // The repeated calls must find the running work by its id and start nothing. The call for the
    // offline provider alone has no client to work with, and that import keeps waiting without a
    // message.
    model->savedWork().resumeSavedGenerations();
    model->savedWork().resumeSavedGenerations();
    model->savedWork().resumePendingStoryboardImports(offline);
    model->savedWork().resumePendingStoryboardImports();
    model->savedWork().resumePendingStoryboardImports();
    ASSERT_TRUE(waitUntil([&] { return tracked == 2 && followed == 1; }));
    // The wait above ends as soon as the counts are reached. This one gives a surplus start 50 ms
    // to show itself and is expected to run out.
    EXPECT_FALSE(waitUntil([&] { return tracked > 2 || followed > 1; }, std::chrono::milliseconds(50)));
    EXPECT_EQ(tracked, 2);
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(model->savedWork().activeTrackingIDs().size(), 2);
    EXPECT_EQ(model->generationState(), GenerationState::running(QStringLiteral("Restoring 3 saved generations")));

    // When tracking ends, the model forgets it, and a later resume may start it again.
    release.complete();
    // The tasks remove themselves after they finish, which may take further turns of the event
    // loop after the release.
    ASSERT_TRUE(waitUntil([&] { return model->savedWork().recoveryTasks().empty() && model->savedWork().storyboardImportTasks().empty(); }));
    EXPECT_TRUE(model->savedWork().activeTrackingIDs().isEmpty());
    EXPECT_TRUE(model->savedWork().activeStoryboardImportIDs().isEmpty());
}

TEST(ResumeSavedWork, StoryboardBatch)
{
    StoryboardScene scene;
    // Batch items point at a scene by its uid, so id and uid are set alike and the recorded
    // item.id can be compared with the "s1" of the items.
    scene.id = scene.uid = QStringLiteral("s1");
    StoryboardCharacter character;
    character.id = QStringLiteral("c1");
    StoryboardReferenceSlot slot;
    slot.name = QStringLiteral("Harbour");
    slot.prompt = QStringLiteral("at night");
    const QString slotID = slot.id();

    struct Recorder {
        std::vector<QString> calls;
    };
    // The hooks hold a reference to the recorder, so each caller declares it before the model. The
    // storyboard is opened and filled before the batch items are set, since a resume looks up its
    // targets in the open content.
    const auto makeModel = [&](ModelFixture &fixture, Recorder &recorder, std::vector<StoryboardBatchItem> items) {
        auto model = fixture.makeModel();
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb"));
        model->openStoryboard().setStoryboardContent({scene}, {character}, {slot});
        model->savedWork().setStoryboardBatchItems(std::move(items));
        auto &hooks = model->hooks();
        hooks.generateForScene = [&recorder](const StoryboardScene &item, CreationKind kind, const GenerationSourceOption &source,
                                     const QString &prompt) {
            recorder.calls.push_back(QStringLiteral("scene %1 %2 %3 %4").arg(item.id, rawValue(kind), source.label, prompt));
        };
        hooks.generateSpeech = [&recorder](const StoryboardScene &item, const QString &line, const QString &voice,
                                   const GenerationSourceOption &) {
            recorder.calls.push_back(QStringLiteral("speech %1 %2 [%3]").arg(item.id, line, voice));
        };
        hooks.generatePortrait = [&recorder](const StoryboardCharacter &item, const QString &, const GenerationSourceOption &,
                                     std::optional<bool> picture) {
            // An unset choice is recorded as false, which arg() writes as 0; that is the "portrait
            // c1 0" of the table.
            recorder.calls.push_back(QStringLiteral("portrait %1 %2").arg(item.id).arg(picture.value_or(false)));
        };
        hooks.generateReference = [&recorder](const StoryboardReferenceSlot &item, const QString &, const GenerationSourceOption &) {
            recorder.calls.push_back(QStringLiteral("reference ") + item.name);
        };
        // This records the drop but does not carry it out. The item stays at the head of the queue
        // and the batch does not move on, so each row gives at most one call.
        hooks.dropStoryboardBatchItem = [&recorder](const StoryboardBatchItem &item) {
            recorder.calls.push_back(QStringLiteral("complete ") + item.targetUID);
        };
        return model;
    };

    // The first item decides the outcome. With a target in the open storyboard its generation
    // starts and the activity says so. If its target is not found there, it is dropped without a
    // message. If it belongs to another storyboard, it is kept and the user is told to open that
    // one. A slot's bare name, "Harbour", is not its identity, so that row ends in a drop.
    const struct {
        const char *name;
        StoryboardBatchItem first;
        QString call;
        QString activity;
    } cases[] = {
        {"scene video", batchItem("sb", StoryboardBatchTargetKind::sceneVideo, "s1"), QStringLiteral("scene s1 Video make_video go"),
            QStringLiteral("Batch item 1 of 3 is being prepared.")},
        {"scene audio", batchItem("sb", StoryboardBatchTargetKind::sceneAudio, "s1"), QStringLiteral("speech s1 go []"),
            QStringLiteral("Batch item 1 of 3 is being prepared.")},
        {"portrait", batchItem("sb", StoryboardBatchTargetKind::characterPortrait, "c1"), QStringLiteral("portrait c1 0"),
            QStringLiteral("Batch item 1 of 3 is being prepared.")},
        {"reference slot", batchItem("sb", StoryboardBatchTargetKind::referenceSlot, "Harbour"), QStringLiteral("complete Harbour"), {}},
        {"deleted scene", batchItem("sb", StoryboardBatchTargetKind::sceneImage, "gone"), QStringLiteral("complete gone"), {}},
        {"other storyboard", batchItem("other", StoryboardBatchTargetKind::sceneImage, "s1"), {},
            QStringLiteral("Open the storyboard with the saved batch to continue it.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        Recorder recorder;
        // Two more items stand behind the row's own, which gives the "1 of 3" in the texts. Both
        // could be started, so an extra call would show if the batch took more than one item at a
        // time.
        const auto model = makeModel(fixture, recorder,
            {c.first, batchItem("sb", StoryboardBatchTargetKind::sceneImage, "s1"), batchItem("sb", StoryboardBatchTargetKind::sceneImage, "s1")});
        model->savedWork().resumeStoryboardBatch();
        EXPECT_EQ(recorder.calls, c.call.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.call});
        EXPECT_EQ(model->activityText(), c.activity);
    }

    // A slot is found by its full identity (name, U+0000, prompt).
    {
        ModelFixture fixture;
        Recorder recorder;
        const auto model = makeModel(fixture, recorder, {batchItem("sb", StoryboardBatchTargetKind::referenceSlot, "")});
        auto items = model->savedWork().storyboardBatchItems();
        // The identity contains U+0000, at which a C string would end. It is therefore put in
        // afterwards as a QString, through a changed copy of the list.
        items[0].targetUID = slotID;
        model->savedWork().setStoryboardBatchItems(items);
        model->savedWork().resumeStoryboardBatch();
        EXPECT_EQ(recorder.calls, std::vector<QString>{QStringLiteral("reference Harbour")});
        // Once an item is active, a second call starts nothing.
        model->savedWork().resumeStoryboardBatch();
        EXPECT_EQ(recorder.calls.size(), 1u);
    }

    // The item's generation already runs: nothing starts.
    {
        ModelFixture fixture;
        Recorder recorder;
        const auto item = batchItem("sb", StoryboardBatchTargetKind::sceneVideo, "s1");
        const auto model = makeModel(fixture, recorder, {item});
        // The pending generation has the same storyboard, scene and media type as the batch item
        // but a random provider: the target decides whether the item already runs. Starting it
        // again would generate the same clip twice.
        model->savedWork().setPendingGenerations({pendingGeneration(QUuid::createUuid(), QStringLiteral("P"), CreationKind::video, sceneTarget("sb", "s1", StoryboardMediaType::video))});
        model->savedWork().resumeStoryboardBatch();
        EXPECT_TRUE(recorder.calls.empty());
        // The marker must stay free, since no run was started that could clear it later.
        EXPECT_FALSE(model->savedWork().activeStoryboardBatchItemID().has_value());
    }
}

TEST(ResumeSavedWork, DefaultBatchCompletionDropsTheItemSavesAndCarriesOn)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    // The drop hook is left alone in this test, so the model's own completion runs: it takes the
    // item out, saves the queue and goes on to the next.
    model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb"));
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("s1");
    model->openStoryboard().setStoryboardContent({scene}, {}, {});
    std::vector<QString> started;
    model->hooks().generateForScene = [&](const StoryboardScene &scene, CreationKind, const GenerationSourceOption &,
                                          const QString &) { started.push_back(scene.id); };
    // The first item names a scene that does not exist and is dropped; the second can be started.
    model->savedWork().setStoryboardBatchItems({batchItem("sb", StoryboardBatchTargetKind::sceneImage, "gone"),
        batchItem("sb", StoryboardBatchTargetKind::sceneImage, "s1")});
    model->savedWork().resumeStoryboardBatch();
    ASSERT_TRUE(waitUntil([&] { return !started.empty(); }));
    EXPECT_EQ(started, std::vector<QString>{QStringLiteral("s1")});
    // The text counts the queue after the drop, so the second item is now 1 of 1.
    EXPECT_EQ(model->activityText(), QStringLiteral("Batch item 1 of 1 is being prepared."));
    // The store is read again from its file, which proves that the shorter queue was saved and not
    // merely changed in memory.
    EXPECT_EQ(model->savedWork().storyboardBatchStore().load().size(), 1u);
}

TEST(StoryboardBatchHold, ARunThatEndsFreesTheItemItHeldAndNothingElse)
{
    const auto item = batchItem("sb", StoryboardBatchTargetKind::sceneVideo, "s1");
    const auto other = batchItem("sb", StoryboardBatchTargetKind::sceneVideo, "s2");
    // This target matches the first item in storyboard, scene and media type. The rows that change
    // one of these must leave the marker alone.
    const StoryboardAttachmentTarget itsTarget = sceneTarget("sb", "s1", StoryboardMediaType::video);
    // The marker is freed only by a run that held the item, was not handed over, is the newest run
    // of that item and still finds it marked as active. Each row after the first breaks one of
    // these conditions.
    struct Case {
        const char *name;
        StoryboardAttachmentTarget target; // the run's
        bool handedOver;
        bool newerRunOfTheItem; // a newer run of the same item started before this one ended
        bool markerMovedOn;     // the marker named another item by the time the run ended
        bool freed;
    } cases[] = {
        {"the item's run ends", itsTarget, false, false, false, true},
        {"its frame, not its clip", sceneTarget("sb", "s1", StoryboardMediaType::image), false, false, false, false},
        {"another storyboard", sceneTarget("sb-2", "s1", StoryboardMediaType::video), false, false, false, false},
        {"handed over to the confirmation", itsTarget, true, false, false, false},
        {"a newer run of the item holds it", itsTarget, false, true, false, false},
        {"the batch moved on", itsTarget, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        const auto model = fixture.makeModel();
        SavedWork &saved = model->savedWork();
        saved.setStoryboardBatchItems({item, other});
        // The marker is set before the hold is made, because a hold takes up the item that is
        // active when it is constructed.
        saved.setActiveStoryboardBatchItemID(item.id);
        // Declared outside the inner block, so the newer hold is still alive when the first one
        // ends there.
        std::optional<StoryboardBatchHold> newer;
        {
            StoryboardBatchHold hold(saved, c.target);
            // After the hand-over the confirmation is answerable for the item, and the end of this
            // run must not free it.
            if (c.handedOver)
                hold.handOver();
            if (c.newerRunOfTheItem)
                newer.emplace(saved, itsTarget);
            // This changes the marker behind the hold's back. When the hold ends it has to compare
            // and not simply clear, or it would free an item that another run is working on.
            if (c.markerMovedOn)
                saved.setActiveStoryboardBatchItemID(other.id);
        }
        // When nothing is freed, the marker still names the item last set: the other one if the
        // batch moved on, otherwise the first.
        const QUuid expected = c.markerMovedOn ? other.id : item.id;
        EXPECT_EQ(saved.activeStoryboardBatchItemID(), c.freed ? std::nullopt : std::optional(expected));
        if (newer) {
            newer.reset();
            EXPECT_FALSE(saved.activeStoryboardBatchItemID()) << "the newest run frees it when it ends";
        }
        // A hold changes the marker alone. Removing a finished item from the queue is not part of
        // it, so both items remain in every row.
        EXPECT_EQ(saved.storyboardBatchItems(), (std::vector{item, other})) << "the queue is the runner's";
    }

    // No active item: a run holds nothing, and the model may be gone before the run ends.
    ModelFixture fixture;
    auto model = fixture.makeModel();
    // The optional lets the test end a run at a chosen moment with reset(), before or after the
    // model is destroyed.
    std::optional<StoryboardBatchHold> hold;
    // No item is active yet, so this hold takes nothing. The same item becomes active afterwards,
    // and the end of the hold must not free it, although the target fits.
    hold.emplace(model->savedWork(), itsTarget);
    model->savedWork().setStoryboardBatchItems({item});
    model->savedWork().setActiveStoryboardBatchItemID(item.id);
    hold.reset();
    EXPECT_EQ(model->savedWork().activeStoryboardBatchItemID(), item.id);
    // This time the item is active and the hold does take it. The model is then destroyed first,
    // so the last reset must notice that the saved work is gone and not touch it; getting through
    // without a crash is the check.
    hold.emplace(model->savedWork(), itsTarget);
    model.reset();
    hold.reset();
}
