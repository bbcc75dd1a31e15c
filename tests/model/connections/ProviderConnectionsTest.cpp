// Provider connections without a server: the configuration merge, selection, the stored list and the status.
#include "ConnectionsTestSupport.h"

#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ProviderStatus.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {


} // namespace

// The fixture's model already has its connections object, so attaching again must return that same
// object and not build a second one with its own state. The hooks are only tested for being set;
// none is called here.
TEST(ProviderConnections, AttachInstallsTheModelsConnectionHooksOnce)
{
    ConnectionsFixture fixture;
    EXPECT_EQ(ProviderConnections::attach(*fixture.model), fixture.connections);
    EXPECT_EQ(ProviderConnections::of(*fixture.model), fixture.connections);
    EXPECT_TRUE(fixture.model->hooks().setProviderSecret);
    EXPECT_TRUE(fixture.model->hooks().restoreProviderConnections);
    EXPECT_TRUE(fixture.model->hooks().reconcileManagedProviders);
}

// What a failed connection shows: the program's sentence, also for a network failure that reached it unwrapped
// (its description carries Qt's and the TLS library's own words).
TEST(ProviderConnections, AConnectionFailureShowsTheProgramsSentenceNotTheNetworkStacks)
{
    // The error is built with the plain sentence plus a library tail, so the test can tell whether
    // the text comes from the failure's kind or from the error's own description. Only the
    // sentence for the kind may come back.
    const URLError unwrapped(URLFailure::unknown,
        describe(URLFailure::unknown) + QStringLiteral(" (error:0A00010B:SSL routines::wrong version number)"));
    EXPECT_EQ(connectionErrorText(std::make_exception_ptr(unwrapped)), describe(URLFailure::unknown));
    // The detail given to secureConnectionFailed must stay out of message(). Because
    // connectionErrorText passes message() on unchanged, a detail added there would reach the
    // screen.
    const MCPClientError secure = MCPClientError::secureConnectionFailed(QStringLiteral("handshake failure"));
    EXPECT_EQ(connectionErrorText(std::make_exception_ptr(secure)), secure.message());
    EXPECT_FALSE(secure.message().contains(QStringLiteral("handshake failure")));
}

// Gives one policy each to b, c and d and none to a and e, so five listed tools become four. The
// survivors keep the server's order: a, c, d, e at indexes 0 to 3.
TEST(ProviderConnections, ToolPoliciesRemovePatchAndDescribeOnlyTheManagedProvidersTools)
{
    auto local = configuration("1", {managedProvider(kManagedA, "Studio")});
    MCPToolPolicy disabled;
    disabled.name = QStringLiteral("b");
    disabled.enabled = false;
    MCPToolPolicy described;
    described.name = QStringLiteral("c");
    described.descriptionOverride = QStringLiteral("new words");
    MCPToolPolicy patched;
    patched.name = QStringLiteral("d");
    // The patch names a property the tool's own schema lacks. Both must be found afterwards, which
    // shows that the patch is merged into the nested properties object; replacing that object
    // whole would lose "own".
    patched.inputSchemaPatch = JSONValue::object({{"properties", JSONValue::object({{"extra", JSONValue::object({{"type", "string"}})}})}});
    local.providers[0].toolPolicies = {disabled, described, patched};
    ConnectionsFixture fixture(local);

    const auto schema = JSONValue::object({{"type", "object"}, {"properties", JSONValue::object({{"own", JSONValue::object({{"type", "number"}})}})}});
    const auto info = serverWithTools({tool("a"), tool("b"), tool("c"), tool("d", schema), tool("e")});

    // The result is a policed copy, and info stays as listed. The later checks compare against it
    // and pass it in a second time.
    const auto policed = fixture.connections->applyToolPolicies(info, fixture.managedID(kManagedA));
    ASSERT_EQ(policed.tools.size(), 4u);
    EXPECT_EQ(policed.tools[0].name, "a");
    EXPECT_EQ(policed.tools[1].description, QStringLiteral("new words"));
    EXPECT_EQ(policed.tools[2].name, "d");
    const auto *properties = policed.tools[2].inputSchema.find(u"properties");
    // An assertion that stops the test, because the next lines dereference this pointer.
    ASSERT_NE(properties, nullptr);
    EXPECT_NE(properties->find(u"own"), nullptr);
    EXPECT_NE(properties->find(u"extra"), nullptr);
    EXPECT_EQ(policed.tools[3].name, "e");
    EXPECT_EQ(policed.name, info.name);
    EXPECT_EQ(policed.version, info.version);

    // A provider the configuration does not supply keeps every tool as listed.
    EXPECT_EQ(fixture.connections->applyToolPolicies(info, QUuid::createUuid()), info);
}

// Only the name and the tool policies differ between the two configurations. Neither is a
// connection setting, so the live client must survive while both changes still take effect.
TEST(ProviderConnections, ReconcileKeepsSameSettingsAndRepolicesTheStoredToolList)
{
    ConnectionsFixture fixture(configuration("1", {managedProvider(kManagedA, "Studio")}));
    const QUuid id = fixture.managedID(kManagedA);
    // Client, status and tool list are put in place by hand, which gives the provider a connected
    // state without any network traffic.
    fixture.model->setClient(id, fakeClient());
    fixture.model->setConnectionStatus(id, ConnectionStatus::connected(2));
    fixture.connections->setServerInfo(id, serverWithTools({tool("a"), tool("b")}));

    auto renamed = managedProvider(kManagedA, "Studio");
    renamed.name = QStringLiteral("Studio renamed");
    auto next = configuration("1", {renamed});
    MCPToolPolicy off;
    off.name = QStringLiteral("b");
    off.enabled = false;
    next.providers[0].toolPolicies = {off};
    // The returned ids are the providers whose connection was dropped, so an empty result means
    // nothing has to connect again.
    const auto dropped = fixture.connections->reconcileManagedProviders(next);

    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(fixture.model->hasClient(id));
    EXPECT_EQ(fixture.model->providers().front().name, "Studio renamed");
    // The new policy acts on the tool list already stored: a and b become a alone, with the same
    // client still in place.
    ASSERT_EQ(fixture.connections->serverInfo().at(id).tools.size(), 1u);
    EXPECT_EQ(fixture.connections->serverInfo().at(id).tools[0].name, "a");
}

// A new revision drops a connection only where there was one, while a changed endpoint is reported
// even for a provider that never connected. Each row gets its own fixture, so no state carries
// over between rows.
TEST(ProviderConnections, ReconcileDropsConnectionsOnChangedSettingsOrNewRevision)
{
    struct Case {
        const char *what;
        const char *revision;
        bool connected;
        // Left empty in the rows where only the revision differs.
        std::function<void(ManagedProviderConfiguration &)> change;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"new revision, connected", "2", true, {}, true},
        {"new revision, never connected", "2", false, {}, false},
        {"changed endpoint, same revision", "1", false,
            [](ManagedProviderConfiguration &p) { p.endpoint = *ConfigurationURL::parse(QStringLiteral("https://mcp.vemaris.com/other")); }, true},
        {"changed header value", "1", true,
            [](ManagedProviderConfiguration &p) { p.authentication.headers = {{QStringLiteral("X-Team"), QStringLiteral("blue")}}; }, true},
        {"changed kind", "1", true, [](ManagedProviderConfiguration &p) { p.authentication.type = Kind::apiKey; }, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ConnectionsFixture fixture(configuration("1", {managedProvider(kManagedA, "Studio")}));
        const QUuid id = fixture.managedID(kManagedA);
        if (testCase.connected) {
            fixture.model->setClient(id, fakeClient());
            fixture.model->setConnectionStatus(id, ConnectionStatus::connected(1));
            fixture.connections->setServerInfo(id, serverWithTools({tool("a")}));
        }
        // Built from the same provider as the fixture's configuration, so the row's revision and
        // change are the only differences reconcile can see.
        auto next = configuration(testCase.revision, {managedProvider(kManagedA, "Studio")});
        // Calling an empty std::function throws std::bad_function_call, so the rows without a
        // change must skip it.
        if (testCase.change)
            testCase.change(next.providers[0]);
        const auto dropped = fixture.connections->reconcileManagedProviders(next);
        if (testCase.dropped) {
            EXPECT_EQ(dropped, std::vector<QUuid>{id});
            EXPECT_FALSE(fixture.model->hasClient(id));
            EXPECT_EQ(fixture.connections->serverInfo().count(id), 0u);
            // A dropped provider that is still listed gets an explicit disconnected status; its
            // entry is not erased. The kept row below never connected and must have no entry at
            // all.
            EXPECT_EQ(fixture.model->connectionStatus().at(id), ConnectionStatus::disconnected());
        } else {
            EXPECT_TRUE(dropped.empty());
            EXPECT_EQ(fixture.model->connectionStatus().count(id), 0u);
        }
        // The new configuration is taken over in every row, whether or not a connection was
        // dropped.
        EXPECT_EQ(fixture.model->configuration().revision, QString::fromLatin1(testCase.revision));
    }
}

TEST(ProviderConnections, ReconcileMergesManagedFirstAndForgetsProvidersTheConfigurationDropped)
{
    ConnectionsFixture fixture(configuration("1", {managedProvider(kManagedA, "Studio")}));
    const QUuid a = fixture.managedID(kManagedA);
    // The id is worked out before any configuration supplies B, so that the person's own provider
    // can be given the same one below.
    const QUuid b = fixture.managedID(kManagedB);
    auto own = ownProvider("Mine", "https://mine.example/mcp");
    auto shadow = ownProvider("Shadow", "https://shadow.example/mcp");
    shadow.id = b;
    auto providers = fixture.model->providers();
    providers.push_back(own);
    providers.push_back(shadow);
    fixture.model->setProviders(providers);
    // A is selected because it is about to be switched off, which forces the selection to move.
    fixture.model->setSelectedProviderID(a);
    fixture.model->setClient(a, fakeClient());
    fixture.model->setConnectionStatus(a, ConnectionStatus::connected(3));
    fixture.connections->setServerInfo(a, serverWithTools({tool("x")}));

    // A is switched off; B wins over the person's provider with its id, whose other settings count as changed.
    auto next = configuration("1", {managedProvider(kManagedA, "Studio", Kind::bearer, false), managedProvider(kManagedB, "Second")});
    const auto dropped = fixture.connections->reconcileManagedProviders(next);

    // Only B is reported. A loses its client as well, but is not among the returned ids.
    EXPECT_EQ(dropped, std::vector<QUuid>{b});
    ASSERT_EQ(fixture.model->providers().size(), 2u);
    EXPECT_EQ(fixture.model->providers()[0].id, b);
    // Both candidates for this place share one id, so the id alone cannot show which of them won;
    // the built-in flag can.
    EXPECT_TRUE(fixture.model->providers()[0].isBuiltIn);
    EXPECT_EQ(fixture.model->providers()[1].id, own.id);
    // The switched-off provider keeps no live client, tool list or status.
    EXPECT_FALSE(fixture.model->hasClient(a));
    EXPECT_EQ(fixture.connections->serverInfo().count(a), 0u);
    // A is no longer listed, so its status entry is gone altogether, unlike a provider that stays
    // listed and becomes disconnected.
    EXPECT_EQ(fixture.model->connectionStatus().count(a), 0u);
    // The selection moved to the first listed provider and was saved with the list.
    EXPECT_EQ(fixture.model->selectedProviderID(), b);
    EXPECT_EQ(fixture.environment.defaults->string(QStringLiteral("tessary.selectedProvider")), uuidText(b));
    const auto saved = JSONValue::parse(fixture.environment.defaults->data(QStringLiteral("tessary.providers")));
    ASSERT_TRUE(saved.asArray());
    EXPECT_EQ(saved.asArray()->size(), 2u);
}

// Values outside the new limits move to the nearest allowed one or the first listed. Music is not
// enabled and becomes image, 30 seconds becomes 15, 2 seconds becomes 5, and 21:9 becomes 16:9.
TEST(ProviderConnections, ReconcileKeepsTheDraftWithinTheNewUserInterface)
{
    struct Case {
        CreationKind kind;
        qint64 duration;
        CreationKind expectedKind;
        qint64 expectedDuration;
    };
    const Case cases[] = {
        {CreationKind::music, 10, CreationKind::image, 10},
        {CreationKind::video, 30, CreationKind::video, 15},
        {CreationKind::video, 2, CreationKind::video, 5},
    };
    for (const auto &testCase : cases) {
        ConnectionsFixture fixture;
        auto draft = fixture.model->draft();
        draft.kind = testCase.kind;
        draft.durationSeconds = testCase.duration;
        draft.aspectRatio = QStringLiteral("21:9");
        fixture.model->setDraft(draft);
        auto next = configuration("1");
        next.ui.enabledCreationKinds = {CreationKind::image, CreationKind::video};
        next.ui.aspectRatios = {QStringLiteral("16:9"), QStringLiteral("1:1")};
        // The range is given for video only, so the draft that turns into an image keeps its 10
        // seconds.
        next.ui.durationRanges[QStringLiteral("Video")] = DurationRangeConfiguration{5, 15, 5};
        fixture.connections->reconcileManagedProviders(next);
        EXPECT_EQ(fixture.model->draft().kind, testCase.expectedKind);
        EXPECT_EQ(fixture.model->draft().durationSeconds, testCase.expectedDuration);
        EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("16:9"));
    }
}

// Four providers cover the cases: connected, failed earlier, without a credential, and never tried
// with a credential. Only the last may start an attempt when it is selected.
TEST(ProviderConnections, SelectingClearsTheDraftsToolAndStartsOnlyFirstConnections)
{
    ConnectionsFixture fixture;
    auto connected = ownProvider("Connected", "http://127.0.0.1:1/mcp");
    auto failed = ownProvider("Failed", "http://127.0.0.1:1/mcp");
    auto noCredential = ownProvider("Bare", "http://127.0.0.1:1/mcp");
    auto fresh = ownProvider("Fresh", "http://127.0.0.1:1/mcp");
    fixture.model->setProviders({connected, failed, noCredential, fresh});
    fixture.model->setClient(connected.id, fakeClient());
    fixture.model->setConnectionStatus(connected.id, ConnectionStatus::connected(1));
    fixture.model->setConnectionStatus(failed.id, ConnectionStatus::failed(QStringLiteral("no")));
    // The failed provider has a credential too, so its earlier failure is the only thing that
    // holds back a new attempt.
    fixture.storeCredential(failed.id, QStringLiteral("key"));
    fixture.storeCredential(fresh.id, QStringLiteral("key"));
    auto draft = fixture.model->draft();
    // Tool and model are filled in first; otherwise finding them empty after the selection would
    // prove nothing.
    draft.toolName = QStringLiteral("make_image");
    draft.model = QStringLiteral("m1");
    fixture.model->setDraft(draft);

    int refreshes = 0;
    // A QCoro task starts running when it is called and this one never suspends, so the count is
    // already up to date when selectProvider returns.
    fixture.connections->refreshRemoteLibrary = [&refreshes]() -> QCoro::Task<> {
        ++refreshes;
        co_return;
    };
    fixture.connections->selectProvider(connected.id);
    EXPECT_EQ(fixture.model->selectedProviderID(), connected.id);
    EXPECT_TRUE(fixture.model->draft().toolName.isEmpty());
    EXPECT_TRUE(fixture.model->draft().model.isEmpty());
    EXPECT_EQ(fixture.environment.defaults->string(QStringLiteral("tessary.selectedProvider")), uuidText(connected.id));
    // Being connected is not enough for a refresh: the provider must also belong to the storyboard
    // workspace, which is set up only at the end of the test.
    EXPECT_EQ(refreshes, 0);

    fixture.connections->selectProvider(failed.id);
    // The old failure stays in view, and selecting the provider does not retry it.
    EXPECT_EQ(fixture.model->connectionStatus().at(failed.id).state, ConnectionStatus::State::failed);
    EXPECT_FALSE(fixture.connections->isAttemptRunning(failed.id));

    fixture.connections->selectProvider(noCredential.id);
    // Without a credential no attempt begins, so not even a connecting status is recorded.
    EXPECT_EQ(fixture.model->connectionStatus().count(noCredential.id), 0u);

    fixture.connections->selectProvider(fresh.id);
    // The status changes to connecting before selectProvider returns. The outcome arrives later,
    // so the test must wait for the attempt to end before it reads the final state.
    EXPECT_EQ(fixture.model->connectionStatus().at(fresh.id), ConnectionStatus::connecting());
    EXPECT_TRUE(fixture.connections->isAttemptRunning(fresh.id));
    waitUntil([&] { return !fixture.connections->isAttemptRunning(fresh.id); });
    EXPECT_EQ(fixture.model->connectionStatus().at(fresh.id).state, ConnectionStatus::State::failed);

    // The storyboard workspace's connected provider gets its library refreshed.
    fixture.connections->isStoryboardWorkspaceProvider = [&](const QUuid &id) { return id == connected.id; };
    fixture.connections->selectProvider(connected.id);
    EXPECT_EQ(refreshes, 1);
}

TEST(ProviderConnections, SavedListWritesObjectFormWithHeadersOnlyWhenPresent)
{
    ConnectionsFixture fixture;
    auto withHeaders = ownProvider("Headers", "https://a.example/mcp");
    withHeaders.authentication = MCPProvider::Authentication(Kind::apiKey, {{QStringLiteral("X-Key"), QStringLiteral("$SECRET")}});
    auto open = ownProvider("Open", "https://b.example/mcp");
    open.authentication = MCPProvider::Authentication(Kind::none);
    fixture.model->setProviders({withHeaders, open});
    fixture.model->setSelectedProviderID(open.id);
    fixture.connections->saveProviders();

    const auto saved = JSONValue::parse(fixture.environment.defaults->data(QStringLiteral("tessary.providers")));
    ASSERT_TRUE(saved.asArray());
    ASSERT_EQ(saved.asArray()->size(), 2u);
    const auto &first = *(*saved.asArray())[0].find(u"authentication");
    // The stored word differs from the enumerator: Kind::apiKey is written as apiKeyHeader.
    // Changing it would break reading lists that are already saved.
    EXPECT_EQ(first.find(u"type")->asString(), QStringLiteral("apiKeyHeader"));
    EXPECT_NE(first.find(u"headers"), nullptr);
    EXPECT_EQ(first.find(u"oauth"), nullptr);
    const auto &second = *(*saved.asArray())[1].find(u"authentication");
    // The key must be missing, not present with an empty object; find gives a null pointer only
    // when there is no such key.
    EXPECT_EQ(second.find(u"headers"), nullptr);
    EXPECT_EQ(second.find(u"oauth"), nullptr);
    EXPECT_EQ(fixture.environment.defaults->string(QStringLiteral("tessary.selectedProvider")), uuidText(open.id));
    // Reading the saved entry back gives an equal provider, with the header value exactly as it
    // was written.
    EXPECT_EQ(MCPProvider::fromJSON((*saved.asArray())[0]), withHeaders);
}

// Five providers go in and four rows come out in the same order, because the managed one is left
// out.
TEST(ProviderStatus, SummaryCountsOnlyThePersonsProvidersWithKindToolsAndStatusWord)
{
    const auto managed = MCPProvider{QUuid::createUuid(), QStringLiteral("Managed"), QUrl(QStringLiteral("https://m.example/mcp")),
        MCPProvider::Authentication(Kind::bearer), true};
    const auto local = ownProvider("Local", "http://127.0.0.1:8080/mcp");
    const auto remote = ownProvider("Remote", "https://r.example/mcp");
    const auto lan = ownProvider("Lan", "http://10.0.0.2/mcp");
    const auto pending = ownProvider("Pending", "https://p.example/mcp");
    std::map<QUuid, MCPServerInfo> info{{local.id, serverWithTools({tool("a"), tool("b")})}};
    std::map<QUuid, ConnectionStatus> status{{local.id, ConnectionStatus::connected(2)},
        {remote.id, ConnectionStatus::failed(QStringLiteral("x"))}, {pending.id, ConnectionStatus::connecting()}};

    const auto summary = providerStatusSummary({managed, local, remote, lan, pending}, info, status);
    ASSERT_TRUE(summary.asArray());
    const auto &rows = *summary.asArray();
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        const char *kind;
        double tools;
        const char *status;
    } expected[] = {{"local", 2, "connected"}, {"remote", 0, "error"}, {"remote", 0, "needs_sign_in"}, {"remote", 0, "needs_sign_in"}};
    for (size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(rows[index].find(u"kind")->asString(), QString::fromLatin1(expected[index].kind));
        EXPECT_EQ(*rows[index].find(u"tools")->asNumber(), expected[index].tools);
        EXPECT_EQ(rows[index].find(u"status")->asString(), QString::fromLatin1(expected[index].status));
    }
    EXPECT_EQ(rows[0].find(u"id")->asString(), uuidText(local.id));
    // With nothing to report the summary is an empty array, not null, so a reader can always treat
    // it as a list.
    EXPECT_EQ(providerStatusSummary({managed}, {}, {}), JSONValue(JSONValue::Array{}));
}

TEST(ProviderStatus, NormalisedAddressesIgnoreCaseAndTrailingSlashes)
{
    // Case is ignored in the path as well as the host, and both trailing slashes go: /MCP//
    // compares equal to /mcp.
    EXPECT_EQ(normalizedProviderAddress(QUrl(QStringLiteral("https://Example.COM/MCP//"))),
        normalizedProviderAddress(QUrl(QStringLiteral("https://example.com/mcp"))));
    // The scheme remains part of the comparison, so http and https at the same host and path are
    // different addresses.
    EXPECT_NE(normalizedProviderAddress(QUrl(QStringLiteral("https://example.com/mcp"))),
        normalizedProviderAddress(QUrl(QStringLiteral("http://example.com/mcp"))));
}

TEST(ProviderStatus, StatusLineNamesTheProviderAndItsState)
{
    EXPECT_EQ(connectionStatusLine(QStringLiteral("Vemaris"), ConnectionStatus::connected(3)), "Vemaris: connected, 3 tools");
    EXPECT_EQ(connectionStatusLine(QStringLiteral("Vemaris"), ConnectionStatus::connecting()), "Connecting to Vemaris…");
    // A failure shows its own text after the name, with no extra word for the state. The last
    // case, nullopt, stands for a provider with no recorded status.
    EXPECT_EQ(connectionStatusLine(QStringLiteral("Vemaris"), ConnectionStatus::failed(QStringLiteral("Refused."))), "Vemaris: Refused.");
    EXPECT_EQ(connectionStatusLine(QStringLiteral("Vemaris"), std::nullopt), "Vemaris: not connected");
}

