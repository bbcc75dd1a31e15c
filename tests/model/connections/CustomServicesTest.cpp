// Adding and removing the person's own services without a server: the checks before anything changes, the
// removal, the probe's decision and the state of a catalogue entry.
#include "ConnectionsTestSupport.h"

#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/mcp/MCPClientError.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {


} // namespace

// The exception type tells which check refused the input: MCPClientError for the address,
// MCPAuthorizationError for the headers. An exception of another type would end the test as a
// failure.
TEST(CustomServices, SaveProviderRefusesBadAddressesAndHeadersWithoutChangingAnything)
{
    ConnectionsFixture fixture;
    const auto before = fixture.model->providers();
    // The names X-H0 to X-H8 are distinct and the values plain, so the number of headers is the
    // only thing left to refuse.
    const auto nineHeaders = [] {
        std::vector<MCPAuthenticationHeader> headers;
        for (int index = 0; index < 9; ++index)
            headers.push_back({QStringLiteral("X-H%1").arg(index), QStringLiteral("v")});
        return headers;
    }();
    struct Case {
        const char *address;
        std::vector<MCPAuthenticationHeader> headers;
        // True expects the address to be refused, false the headers. Each case has a single fault:
        // bad addresses come without headers, and bad headers come with a good https address.
        bool endpointError;
    };
    // Plain http to a private network address is refused, not only a foreign scheme or unreadable
    // text. In the last case the line break in the value would start a second header on the wire.
    // The header cases share one message, even where the value and not the name is at fault.
    const std::vector<Case> cases = {
        {"ftp://example.com/mcp", {}, true},
        {"http://192.168.1.20/mcp", {}, true},
        {"not a url at all", {}, true},
        {"https://ok.example/mcp", nineHeaders, false},
        {"https://ok.example/mcp", {{QStringLiteral("Host"), QStringLiteral("x")}}, false},
        {"https://ok.example/mcp", {{QStringLiteral("X-Fine"), QStringLiteral("a\r\nInjected: 1")}}, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.address);
        const MCPProvider::Authentication authentication(Kind::bearer, testCase.headers);
        try {
            run(fixture.features.services->saveProvider(QString(), QString::fromLatin1(testCase.address), authentication,
                std::nullopt));
            ADD_FAILURE() << "accepted";
        } catch (const MCPClientError &error) {
            EXPECT_TRUE(testCase.endpointError);
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidEndpoint);
        } catch (const MCPAuthorizationError &error) {
            EXPECT_FALSE(testCase.endpointError);
            EXPECT_EQ(error.message(), MCPAuthorizationError::invalidHeader(
                QStringLiteral("invalid name, reserved header, or too many headers")).message());
        }
        // Compared after every case and not once at the end, so the trace names the address that
        // left something behind.
        EXPECT_EQ(fixture.model->providers(), before);
    }
}

TEST(CustomServices, RemovingAProviderSignsItOutAndMovesTheSelection)
{
    // The managed provider comes first and the person's own is appended after it, which is why
    // front() below is the built-in one.
    ConnectionsFixture fixture(configuration("1", {managedProvider(kManagedA, "Studio")}));
    auto own = ownProvider("Mine", "https://mine.example/mcp");
    auto providers = fixture.model->providers();
    providers.push_back(own);
    fixture.model->setProviders(providers);
    fixture.model->setSelectedProviderID(own.id);
    // Credential, client, status and selection are all filled in for own.id, so that each later
    // check sees something that was really taken away.
    fixture.storeCredential(own.id, QStringLiteral("key"));
    fixture.model->setClient(own.id, fakeClient());
    fixture.model->setConnectionStatus(own.id, ConnectionStatus::connected(1));

    // A built-in provider stays.
    fixture.features.services->removeProvider(fixture.model->providers().front());
    // Removing a managed provider is ignored without an exception, so the list still holds both.
    EXPECT_EQ(fixture.model->providers().size(), 2u);

    fixture.features.services->removeProvider(own);
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    // The removed provider was the selected one. The selection has to land on a provider that
    // still exists, here the managed one.
    EXPECT_EQ(fixture.model->selectedProviderID(), fixture.managedID(kManagedA));
    EXPECT_FALSE(fixture.model->hasClient(own.id));
    // The status entry is erased, not set back to a disconnected value.
    EXPECT_EQ(fixture.model->connectionStatus().count(own.id), 0u);
    EXPECT_FALSE(fixture.model->storedCredential(own.id));
}

TEST(AuthorizationProbe, AnswerDecidesTheAuthenticationOfOAuthAndOpenProvidersOnly)
{
    const struct {
        Kind chosen;
        // Three answers are possible: true when the server asks for authorization, false when it
        // answers without it, and no value when the probe could not decide. An undecided probe
        // leaves the choice as it was.
        std::optional<bool> answer;
        Kind expected;
    } cases[] = {
        {Kind::oauth, false, Kind::none},
        {Kind::none, false, Kind::none},
        // A refusal of the person who chose no sign-in is told when it connects: no sign-in is started for them.
        {Kind::none, true, Kind::none},
        {Kind::oauth, true, Kind::oauth},
        {Kind::none, std::nullopt, Kind::none},
        {Kind::oauth, std::nullopt, Kind::oauth},
        {Kind::bearer, false, Kind::bearer},
    };
    for (const auto &testCase : cases) {
        MCPProvider::Authentication chosen(testCase.chosen);
        // The client configuration makes the OAuth input differ from a bare one, so the comparison
        // below can notice if it were carried over.
        if (testCase.chosen == Kind::oauth)
            chosen.oauth = MCPOAuthClientConfiguration{QStringLiteral("client"), std::nullopt, std::nullopt};
        const auto result = authenticationAfterProbe(chosen, testCase.answer);
        EXPECT_EQ(result.type, testCase.expected);
        // Only the first row gets here, OAuth with the answer false. The result must equal a
        // freshly built value of the new kind, so the OAuth client settings are dropped along with
        // the kind.
        if (result.type != testCase.chosen) {
            EXPECT_EQ(result, MCPProvider::Authentication(testCase.expected));
        }
    }
}

TEST(CustomServices, CatalogEntryStateFollowsThePersonsProvidersOnItsHost)
{
    ConnectionsFixture fixture;
    // The host is written with capitals here, and the second provider has another path. Both still
    // belong to the entry at tools.example, because the host is matched without regard to case and
    // the path does not count.
    auto first = ownProvider("One", "https://Tools.Example/mcp");
    auto second = ownProvider("Two", "https://tools.example/other");
    fixture.model->setProviders({first, second});
    ConnectorsCatalogConfiguration::Entry entry;
    entry.id = QStringLiteral("tools");
    entry.name = QStringLiteral("Tools");
    entry.url = ConfigurationURL::parse(QStringLiteral("https://tools.example/mcp"));
    using State = CustomServices::CatalogConnectionState;

    // Providers on the host are not enough: without a connection status the entry counts as not
    // connected.
    EXPECT_EQ(fixture.features.services->connectionState(entry), State::notConnected);
    fixture.model->setConnectionStatus(first.id, ConnectionStatus::connecting());
    EXPECT_EQ(fixture.features.services->connectionState(entry), State::signingIn);
    // The first provider has failed and the second is connected. One connected provider decides
    // the state, so an earlier failure in the list must not hide it.
    fixture.model->setConnectionStatus(first.id, ConnectionStatus::failed(QStringLiteral("no")));
    fixture.model->setConnectionStatus(second.id, ConnectionStatus::connected(2));
    EXPECT_EQ(fixture.features.services->connectionState(entry), State::connected);
    // Without an address there is no host to match, so the entry is not connected although the
    // second provider still is.
    entry.url.reset();
    EXPECT_EQ(fixture.features.services->connectionState(entry), State::notConnected);
}

TEST(CustomServices, CatalogueEntriesThatCannotConnectAreRefusedWithoutChangingAnything)
{
    ConnectionsFixture fixture;
    bool probed = false;
    // The stub notes that it was called and gives no answer, so the test needs no network and can
    // tell whether the refusal came before the probe.
    fixture.features.services->probeAuthorization = [&probed](QUrl) -> QCoro::Task<std::optional<bool>> {
        probed = true;
        co_return std::nullopt;
    };
    struct Case {
        const char *what;
        std::optional<QString> status;
        bool hasURL;
    };
    // Each entry has one reason to be refused: the first has a good address but a status, the
    // second has no status but no address either.
    const Case cases[] = {{"coming soon", QStringLiteral("soon"), true}, {"without an address", std::nullopt, false}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ConnectorsCatalogConfiguration::Entry entry;
        entry.id = QStringLiteral("notes");
        entry.name = QStringLiteral("Notes");
        entry.status = testCase.status;
        if (testCase.hasURL)
            entry.url = ConfigurationURL::parse(QStringLiteral("https://notes.example/mcp"));
        try {
            run(fixture.features.services->connectCatalogEntry(entry));
            ADD_FAILURE() << "connected";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidEndpoint);
        }
        // The fixture and the flag are shared by both cases and never reset, so a trace left by
        // the first would also fail the second.
        EXPECT_TRUE(fixture.model->providers().empty());
        EXPECT_FALSE(probed);
    }
}
