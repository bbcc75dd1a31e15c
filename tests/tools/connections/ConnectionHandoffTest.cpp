// The connection hand-off card: which action area it shows, what a hand-off names, and its operations against a
// scripted workspace (status reports, connect failures, the local-server steps, the disconnect).
#include "ConnectionsTestSupport.h"

#include "Tessary/auth/KeychainError.h"
#include "Tessary/tools/connections/ConnectionHandoffCard.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>

using namespace tessary;
using namespace tessary::test;

namespace {

using Area = HandoffActionArea;

} // namespace

// Each row gives a hand-off and the facts about it, and most rows set more than one fact, so the
// table also fixes which fact wins when several hold.
TEST(ConnectionHandoffRules, ActionAreaTable)
{
    // A hand-off without an "action" is one to connect. Both are named variables because the rows
    // below hold references to them.
    const auto connect = handoff(R"({"name": "Notes"})");
    const auto disconnect = handoff(R"({"name": "Notes", "action": "disconnect"})");
    const struct {
        const char *what;
        const GeneralChat::ConnectionHandoff &handoff;
        HandoffFacts facts;
        Area area;
    } cases[] = {
        {"already connected wins over a pending status", connect, {"pending", true, true, true, true}, Area::connected},
        {"status connected", disconnect, {"connected", true}, Area::connected},
        {"disconnected", disconnect, {"disconnected", true}, Area::disconnected},
        {"cancelled", connect, {"cancelled", false, false, true, true}, Area::cancelled},
        {"disconnect without a provider", disconnect, {"pending", false}, Area::noLongerConnected},
        {"disconnect", disconnect, {"failed", true}, Area::disconnectChoice},
        {"entry not available", connect, {"pending", false, false, true, true}, Area::unavailable},
        {"local template", connect, {"pending", false, false, false, true}, Area::localSteps},
        {"other connect", connect, {"whatever", false, false, false, false}, Area::connectChoice},
        {"failed connect stays on the connect row", connect, {"failed"}, Area::connectChoice},
    };
    // A cancelled status wins over the two last flags, and an entry that is not available wins
    // over a local template. A status nobody knows, "whatever", ends at the connect row like
    // "pending" or "failed". Facts a row leaves out keep their defaults.
    for (const auto &c : cases)
        EXPECT_EQ(handoffActionArea(c.handoff, c.facts), c.area) << c.what;
}

TEST(ConnectionHandoffRules, TitlesOriginsAndWhatAHandoffNames)
{
    // Hands every text back unchanged, so the lines below can be compared with fixed English
    // strings.
    const auto identity = [](const QString &text) { return text; };
    const auto local = handoff(R"({"name": "Studio", "source": "local", "catalog_id": "studio-server"})");
    const auto address = handoff(R"({"name": "Files", "url": "https://mcp.files.example.co.uk/v1/mcp"})");
    const auto noAddress = handoff(R"({"name": "Files", "source": "url"})");
    // A local hand-off opens Connections even when an address is given, and so does one without an
    // address, whatever its status. Only with an address does the status decide between "Try
    // again" and "Connect".
    EXPECT_EQ(handoffMainButtonTitle(local, QUrl(QStringLiteral("https://x.example")), QStringLiteral("pending")),
        QStringLiteral("Open Connections"));
    EXPECT_EQ(handoffMainButtonTitle(noAddress, std::nullopt, QStringLiteral("failed")), QStringLiteral("Open Connections"));
    EXPECT_EQ(handoffMainButtonTitle(address, address.url, QStringLiteral("failed")), QStringLiteral("Try again"));
    EXPECT_EQ(handoffMainButtonTitle(address, address.url, QStringLiteral("pending")), QStringLiteral("Connect"));

    // The full host of an address; nothing for an address-less one or a service already added.
    EXPECT_EQ(handoffOriginLine(address, std::nullopt, address.url, identity), QStringLiteral("MCP server: mcp.files.example.co.uk"));
    EXPECT_EQ(handoffOriginLine(noAddress, std::nullopt, std::nullopt, identity), std::nullopt);
    // A hand-off to disconnect has no origin to tell, so there is no line rather than an empty
    // one.
    EXPECT_EQ(handoffOriginLine(handoff(R"({"name": "N", "action": "disconnect"})"), std::nullopt, std::nullopt, identity), std::nullopt);
    EXPECT_EQ(handoffOriginLine(local, std::nullopt, std::nullopt, identity), QStringLiteral("A local server on this computer"));
    const auto catalog = handoff(R"({"name": "Notion", "source": "catalog", "catalog_id": "notion", "by": "Someone"})");
    const auto entry = catalogEntryForHandoff(catalog, connectorsCatalogDefault().entries);
    ASSERT_TRUE(entry);
    // The maker comes from the catalogue entry when there is one, so the hand-off's own "Someone"
    // is not shown. Without an entry, as in the next check, the hand-off's word is all there is.
    EXPECT_EQ(handoffOriginLine(catalog, entry, std::nullopt, identity), QStringLiteral("From Discover · by Notion"));
    EXPECT_EQ(handoffOriginLine(catalog, std::nullopt, std::nullopt, identity), QStringLiteral("From Discover · by Someone"));

    // A local hand-off picks a template by its catalogue id only, never by a name that resembles one.
    const std::vector<LocalServerTemplate> templates{localTemplate()};
    // Three cases: the source is local and the id fits; the source is local but only the name is
    // similar; the id fits but the source is "url". Only the first finds the template.
    EXPECT_TRUE(localServerTemplateForHandoff(local, templates));
    EXPECT_FALSE(localServerTemplateForHandoff(handoff(R"({"name": "Studio Server", "source": "local"})"), templates));
    EXPECT_FALSE(localServerTemplateForHandoff(handoff(R"({"name": "Studio", "source": "url", "catalog_id": "studio-server"})"), templates));

    // Providers: by connection id, then address (without case or trailing "/"), then name; built-in ones never.
    MCPProvider builtIn = ownProvider("Files", "https://mcp.files.example.co.uk/v1/mcp");
    // It has the very name and address of the hand-off and stands first in the lists, so it would
    // win each search if built-in providers were not passed over.
    builtIn.isBuiltIn = true;
    const MCPProvider byAddress = ownProvider("Other name", "https://MCP.files.example.co.uk/v1/mcp/");
    const MCPProvider byName = ownProvider("files", "https://elsewhere.example/mcp");
    // byName stands before byAddress in the list and is still not chosen: the address is tried on
    // all providers before the name is. The host in capitals and the trailing "/" do not matter.
    EXPECT_EQ(providerForHandoff(address, {builtIn, byName, byAddress}, {})->id, byAddress.id);
    // Without an address the name decides, and "files" fits "Files" without regard to case.
    EXPECT_EQ(providerForHandoff(noAddress, {builtIn, byName}, {})->id, byName.id);
    const auto byID = handoff(QStringLiteral(R"({"name": "Files", "connection_id": "%1"})")
                                  .arg(byName.id.toString(QUuid::WithoutBraces)).toUtf8().constData());
    EXPECT_EQ(providerForHandoff(byID, {byAddress, byName}, {})->id, byName.id);
    // Built-in providers are passed over even when nothing else fits, so the result is empty.
    EXPECT_FALSE(providerForHandoff(noAddress, {builtIn}, {}));
}

// Follows one card through a series of reports. The checks build on each other: the counts of
// reports and of refreshes carry on from step to step.
TEST(ConnectionHandoffCard, ReportsSendTheLinkAndRereadTheChatOnlyWhenTaken)
{
    ConnectionsCardFixture fixture;
    ConnectionHandoffCardState &state = fixture.card(R"({"name": "Files", "url": "https://mcp.files.example/mcp"})");
    EXPECT_EQ(state.actionArea(), Area::connectChoice);

    run(state.report(QStringLiteral("cancelled"), std::nullopt));
    EXPECT_EQ(state.actionArea(), Area::cancelled);
    ASSERT_EQ(fixture.reports().size(), 1u);
    // The whole object is compared, which also shows that no provider_name is sent when there is
    // none.
    EXPECT_EQ(JSONValue(fixture.reports()[0]), JSONValue::object({{"chat_id", "chat-1"}, {"message_id", "m-1"}, {"status", "cancelled"}}));
    EXPECT_EQ(fixture.refreshes, 1);

    // "Connect after all" goes back locally only.
    state.connectAfterAll();
    // Only the card's own status goes back; the count of reports stays at 1, so the workspace
    // hears nothing of it.
    EXPECT_EQ(state.status(), QStringLiteral("pending"));
    EXPECT_EQ(fixture.reports().size(), 1u);

    run(state.report(QStringLiteral("connected"), QStringLiteral("Files Cloud")));
    // With a provider name given, the report carries it as well.
    EXPECT_EQ(fixture.reports().back().at(QStringLiteral("provider_name")), JSONValue("Files Cloud"));
    EXPECT_EQ(fixture.refreshes, 2);

    // Refused: the card keeps its own status and the chat is not read again.
    fixture.refuseReports = true;
    run(state.report(QStringLiteral("cancelled"), std::nullopt));
    // The card takes the new status whether or not the report gets through. Only the second
    // reading of the chat depends on that, so the refreshes stay at 2.
    EXPECT_EQ(state.status(), QStringLiteral("cancelled"));
    EXPECT_EQ(fixture.refreshes, 2);

    // Without the status tool nothing is sent at all.
    fixture.refuseReports = false;
    // Replaces the workspace's list of tools by one that lacks the tool for reporting a status.
    // The card has to look at the list at the time of each report to notice.
    fixture.setTools(fixture.workspaceProvider(), {"list_films", "read_scenes", "film_status"});
    const auto sent = fixture.reports().size();
    run(state.report(QStringLiteral("connected"), std::nullopt));
    EXPECT_EQ(fixture.reports().size(), sent);
    // The status moves on although nothing was sent, so the person still sees the outcome.
    EXPECT_EQ(state.status(), QStringLiteral("connected"));
    EXPECT_EQ(fixture.refreshes, 2);

    // The same message keeps its one state.
    EXPECT_EQ(&fixture.card(R"({"name": "Files", "url": "https://mcp.files.example/mcp"})"), &state);
}

TEST(ConnectionHandoffCard, AFailedConnectShowsTheReasonReportsFailedAndOffersTryAgain)
{
    ConnectionsCardFixture fixture;
    // The probe answers true and the sign-in below throws, so the failure comes from a fixed text
    // and not from the network.
    fixture.features.services->probeAuthorization = [](QUrl) -> QCoro::Task<std::optional<bool>> { co_return true; };
    // The co_return behind the throw is never reached, but it makes the lambda a coroutine. The
    // error then comes out where the task is awaited, as from a real sign-in, and not at the call
    // itself.
    fixture.features.connections->oauthSignIn = [](MCPProvider, std::optional<OAuthChallenge>, CancellationToken) -> QCoro::Task<MCPStoredCredential> {
        throw MCPClientError::transport(0, QStringLiteral("The sign-in page did not answer."));
        co_return MCPStoredCredential{};
    };
    ConnectionHandoffCardState &state = fixture.card(R"({"name": "Files", "url": "https://mcp.files.example/mcp"})");
    run(state.connect());
    // Has to stop the test when empty, since the next line reads the text inside.
    ASSERT_TRUE(state.failure());
    EXPECT_TRUE(state.failure()->startsWith(QStringLiteral("Could not connect: "))) << state.failure()->toStdString();
    EXPECT_FALSE(state.working());
    EXPECT_EQ(state.status(), QStringLiteral("failed"));
    EXPECT_EQ(fixture.reports().back().at(QStringLiteral("status")), JSONValue("failed"));
    // A failed connect has no provider to name, so the key is absent instead of empty.
    EXPECT_FALSE(fixture.reports().back().contains(QStringLiteral("provider_name")));
    EXPECT_EQ(state.mainButtonTitle(), QStringLiteral("Try again"));
    // The one provider left was there before the connect; the one for the failed service has been
    // taken out again.
    EXPECT_TRUE(fixture.model->providers().size() == 1u) << "the failed service is not kept";

    // A local or address-less hand-off opens the Connections settings instead, with the address when it has one.
    int windows = 0;
    // Counts how often the settings are asked for; the two connects below should each do so once.
    QObject::connect(fixture.model.get(), &AppModel::settingsWindowRequested, [&] { ++windows; });
    // Another message id gives a state of its own, untouched by the failure of the first card.
    ConnectionHandoffCardState &noAddress = fixture.card(R"({"name": "Files", "source": "url"})", "m-2");
    run(noAddress.connect());
    // With no address to fill in, the settings open where services can be discovered.
    EXPECT_EQ(fixture.connections->connectionsRequest(), ConnectionsRequest::discover());
    ConnectionHandoffCardState &local = fixture.card(R"({"name": "Studio", "source": "local", "url": "https://studio.example/mcp"})", "m-3");
    EXPECT_EQ(local.actionArea(), Area::connectChoice) << "no template: the connect row";
    EXPECT_EQ(local.mainButtonTitle(), QStringLiteral("Open Connections"));
    run(local.connect());
    // Here there is an address, so the form for adding a service opens with the address and the
    // name filled in.
    EXPECT_EQ(fixture.connections->connectionsRequest(),
        ConnectionsRequest::add(QUrl(QStringLiteral("https://studio.example/mcp")), QStringLiteral("Studio")));
    EXPECT_EQ(fixture.model->settingsTab(), QStringLiteral("connections"));
    EXPECT_EQ(windows, 2);
    // The one report is still that of the failed connect at the start of the test.
    EXPECT_EQ(fixture.reports().size(), 1u) << "opening the settings reports nothing";
}

TEST(ConnectionHandoffCard, CatalogueEntriesThatCannotConnectAndServicesAlreadyThere)
{
    ConnectionsCardFixture fixture;
    // The entry is found by its catalogue id, and it cannot be connected yet; the label joins the
    // state and the reason.
    ConnectionHandoffCardState &soon = fixture.card(R"({"name": "Gmail", "source": "catalog", "catalog_id": "gmail"})");
    EXPECT_EQ(soon.actionArea(), Area::unavailable);
    EXPECT_EQ(soon.unavailableLabel(), QStringLiteral("Not available yet · Google has to review Vemaris first"));

    ConnectionHandoffCardState &notion = fixture.card(R"({"name": "Notion", "source": "catalog", "catalog_id": "notion"})", "m-2");
    // The hand-off carries neither an address nor a description; both are taken from the catalogue
    // entry.
    EXPECT_EQ(notion.endpointURL(), QUrl(QStringLiteral("https://mcp.notion.com/mcp")));
    EXPECT_EQ(notion.description(), QStringLiteral("Scripts, notes and shot lists from your pages"));
    // Added after the card's state was made, so the area has to be worked out anew on each call.
    // The name differs from the hand-off's, so the match is by address, with the trailing "/"
    // ignored.
    fixture.addOwnProvider("My Notion", "https://mcp.notion.com/mcp/", true);
    EXPECT_EQ(notion.actionArea(), Area::connected);
    // The label uses the provider's own name, not the name in the hand-off.
    EXPECT_EQ(notion.connectedLabel(), QStringLiteral("Connected: My Notion"));

    ConnectionHandoffCardState &gone = fixture.card(R"({"name": "Linear", "action": "disconnect"})", "m-3");
    EXPECT_EQ(gone.actionArea(), Area::noLongerConnected);
    // There is no provider to sign out, so the call ends without doing anything that would need a
    // report.
    run(gone.disconnect());
    EXPECT_TRUE(fixture.reports().empty()) << "a service that is gone is not reported";
}

TEST(ConnectionHandoffCard, DisconnectSignsOutAfterTheQuestionAndReports)
{
    ConnectionsCardFixture fixture;
    fixture.addOwnProvider("Linear", "https://mcp.linear.app/mcp", true);
    const QUuid id = fixture.model->providers().back().id;
    // Puts a secret under the account of this provider, so that the test can see it gone after the
    // disconnect.
    fixture.model->keychain().save(QStringLiteral("secret"), KeychainStore::providerAccount(id));
    ConnectionHandoffCardState &state = fixture.card(R"({"name": "linear", "action": "disconnect"})");
    ConnectionHandoffCard card(state, {});
    ASSERT_EQ(state.actionArea(), Area::disconnectChoice);
    // The card itself is never shown, so isVisible() would be false for every part of it.
    // isVisibleTo() asks whether the button would show once the card does.
    ASSERT_TRUE(card.disconnectButton()->isVisibleTo(&card));

    card.disconnectButton()->click();
    ASSERT_NE(card.confirmation(), nullptr);
    // The question uses the hand-off's spelling, "linear", while the report further down carries
    // the provider's own, "Linear". The two are matched without regard to case.
    EXPECT_EQ(card.confirmation()->text(), QStringLiteral("Disconnect linear?"));
    QAbstractButton *confirm = card.confirmationButton(QStringLiteral("Disconnect"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // Waits for both, because the report can be recorded while the operation is still finishing;
    // the checks below need its final state.
    EXPECT_TRUE(waitUntil([&] { return !fixture.reports().empty() && !state.working(); }));
    EXPECT_EQ(JSONValue(fixture.reports().back()), JSONValue::object({{"chat_id", "chat-1"}, {"message_id", "m-1"},
        {"status", "disconnected"}, {"provider_name", "Linear"}}));
    // Signing out clears the live connection status as well as the stored secret on the next line.
    EXPECT_EQ(fixture.model->connectionStatus().count(id), 0u);
    EXPECT_FALSE(fixture.model->keychain().read(KeychainStore::providerAccount(id)));
    EXPECT_EQ(state.actionArea(), Area::disconnected);
    EXPECT_TRUE(card.statusLabel()->isVisibleTo(&card));
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Disconnected"));
}

TEST(ConnectionHandoffCard, LocalStepsCopyTheCommandShownAndOpenATerminalWithoutArguments)
{
    ConnectionsCardFixture fixture;
    // The card finds its steps only through an offered template whose id is the hand-off's
    // catalog_id.
    fixture.offerTemplates({localTemplate()});
    ConnectionHandoffCardState &state = fixture.card(R"({"name": "Studio", "source": "local", "catalog_id": "studio-server"})");
    ConnectionHandoffCard card(state, {});
    ASSERT_EQ(state.actionArea(), Area::localSteps);
    ASSERT_TRUE(card.localSteps()->isVisibleTo(&card));
    EXPECT_EQ(card.warningLabel()->text(), QStringLiteral("This runs a program from Example Works on your computer."));
    EXPECT_EQ(card.originLabel()->text(), QStringLiteral("A local server on this computer"));
    EXPECT_EQ(card.descriptionLabel()->text(), QStringLiteral("Drives the studio program"));

    const QString shown = card.commandLabel()->text();
    // Asked for separately from the card, and the same port and token have to come back, or the
    // command shown would not fit the server that Connect looks for.
    const LocalServerCredentials pair = fixture.connections->localServers().credentials(localTemplate());
    // The space at the front belongs to the command. %1 stands twice and is filled in one go, so a
    // port of 9000 would give "--port 9000" and "--log 9000.log"; the token then fills %2.
    EXPECT_EQ(shown, QStringLiteral(" pip install studio-server==1.2 && studio-server --port %1 --token %2 --log %1.log")
                         .arg(pair.port).arg(pair.token));
    card.copyButton()->click();
    EXPECT_EQ(fixture.clipboard, shown) << "the text copied is the text shown, byte for byte";
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copied"));

    card.terminalButton()->click();
    // Has to hold before the entry is read by index below.
    ASSERT_EQ(fixture.started.size(), 1u);
    EXPECT_EQ(fixture.started[0].program, QStringLiteral("/usr/bin/xterm"));
    EXPECT_TRUE(fixture.started[0].arguments.isEmpty()) << "the command is never handed to the terminal";
    fixture.connections->findExecutable = [](const QString &) { return QString(); };
    // With no terminal program found, the call reports false and starts nothing, so the count
    // stays at 1.
    EXPECT_FALSE(state.openTerminal());
    EXPECT_EQ(fixture.started.size(), 1u);
}

TEST(ConnectionHandoffCard, LocalProblemsShowTheirTextsAndReportNothing)
{
    ConnectionsCardFixture fixture;
    fixture.offerTemplates({localTemplate()});
    ConnectionHandoffCardState &state = fixture.card(R"({"name": "Studio", "source": "local", "catalog_id": "studio-server"})");
    std::optional<bool> answer;
    // Holds answer by reference, so each round of the loop below changes what the probe says
    // without replacing it. The function is stored in probe, and its capture therefore outlives
    // each call.
    fixture.connections->localServers().probe = [&answer](QUrl, QString) -> QCoro::Task<std::optional<bool>> {
        co_return answer;
    };
    // An empty answer means that nothing replied, and false that a server replied but did not
    // accept the token. Each has its own advice, since the person has to do different things.
    const struct {
        std::optional<bool> probe;
        const char *text;
    } cases[] = {
        {std::nullopt, "The server is not running yet. Run the command in a terminal, wait until it says it started, then "
                       "press Connect."},
        {false, "Another copy of the server is running with an older command. Stop it in a terminal (Control-C), run "
                "the command from this card, then press Connect."},
    };
    // Both rounds use the same state, so the second also shows that an earlier failure does not
    // block another try and that its text is replaced.
    for (const auto &c : cases) {
        answer = c.probe;
        run(state.connectLocalServer(localTemplate()));
        EXPECT_EQ(state.failure(), QString::fromUtf8(c.text));
        EXPECT_FALSE(state.working());
        // Unlike a failed connect to an address, which turns the status to "failed", a local
        // problem leaves it at "pending". That keeps the steps in view and is why no report is
        // sent.
        EXPECT_EQ(state.status(), QStringLiteral("pending"));
        EXPECT_EQ(state.actionArea(), Area::localSteps) << "the steps stay for another try";
    }
    EXPECT_TRUE(fixture.reports().empty());
}

TEST(ConnectionHandoffCard, ATokenTheKeychainCannotKeepIsTheSameAtCopyAndConnect)
{
    ConnectionsCardFixture fixture;
    fixture.offerTemplates({localTemplate()});
    // Set before the card is made, so the token it shows is from the start one that could not be
    // stored.
    fixture.keychain->failWrites(KeychainError::status(-25308, QStringLiteral("no keyring")));
    ConnectionHandoffCardState &state = fixture.card(R"({"name": "Studio", "source": "local", "catalog_id": "studio-server"})");
    ConnectionHandoffCard card(state, {});
    // Tells the person that the token was not kept.
    EXPECT_TRUE(card.notKeptLabel()->isVisibleTo(&card));
    card.copyButton()->click();
    const QString copied = fixture.clipboard;
    QString probedToken;
    // Notes the token the connect uses, then answers that nothing is running, which ends the
    // attempt there; only the token matters here.
    fixture.connections->localServers().probe = [&probedToken](QUrl, QString token) -> QCoro::Task<std::optional<bool>> {
        probedToken = token;
        co_return std::nullopt;
    };
    run(state.connectLocalServer(localTemplate()));
    ASSERT_FALSE(probedToken.isEmpty());
    // The space after the token makes the whole of it count; without it, a token that is just the
    // beginning of the copied one would pass too.
    EXPECT_TRUE(copied.contains(QStringLiteral("--token ") + probedToken + QStringLiteral(" "))) << copied.toStdString();
    // The attempt to connect has not made a new token either: the card still shows the command
    // that was copied.
    EXPECT_EQ(card.commandLabel()->text(), copied);
}
