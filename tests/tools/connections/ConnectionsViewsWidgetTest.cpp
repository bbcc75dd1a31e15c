// The Connections screens offscreen over a signed-in model: the tab lands on Discover without services of one's
// own and serves a request once, a row's actions and the question before removing a connected service, the
// connection sheet that trims the key, keeps its fields on failure and closes on a change to connected, and
// Discover's Cancel, which ends only this view's sign-in.
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "tests/model/connections/ConnectionsTestSupport.h"
#include "Tessary/platform/async/Sleeper.h"
#include "tests/support/UiScreenshot.h"
#include "tests/tools/connections/ConnectionsTestSupport.h"
#include "tests/mcp/ScriptedServer.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

struct ViewsFixture : ConnectionsCardFixture {
    // Runs a fixed number of turns because handling one event often posts the next, such as a
    // layout after a change of rows. A fixed number also ends when timers keep producing events.
    void settle()
    {
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }
    // The view at the Connections tab's size, shown and laid out.
    void show(ConnectionsView &view)
    {
        view.resize(660, 560);
        view.show();
        settle();
    }
    // Adds a service and sets its status without connecting to anything. The kind given here
    // replaces whatever ownProvider chose, and an empty status stands for a service that has not
    // been tried yet. The id is returned because the rows and the statuses are looked up by it.
    QUuid own(const char *name, const char *address, std::optional<ConnectionStatus> status,
        MCPProvider::Authentication::Kind kind = MCPProvider::Authentication::Kind::bearer)
    {
        auto list = model->providers();
        MCPProvider provider = ownProvider(name, address);
        provider.authentication = MCPProvider::Authentication(kind);
        list.push_back(provider);
        model->setProviders(list);
        model->setConnectionStatus(provider.id, status);
        return provider.id;
    }
};

// The row of a service in the view; null when it has none.
ProviderRow *rowOf(const ConnectionsView &view, const QUuid &id)
{
    // The pointer is good only until the view builds its rows again, so look the row up anew after
    // the list of services changes.
    for (ProviderRow *each : view.rows()) {
        if (each->provider().id == id)
            return each;
    }
    return nullptr;
}

// Whether a connection sheet (a key or a sign-in asked for) is open anywhere.
bool connectionSheetOpen()
{
    // Goes through all widgets of the application, since a sheet need not be a child of the view
    // under test. A hidden sheet that still exists counts as well.
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(),
        [](QWidget *each) { return qobject_cast<ProviderConnectionView *>(each) != nullptr; });
}

} // namespace

TEST(ConnectionsViews, TheTabLandsOnDiscoverWithoutOwnServicesAndServesARequestOnce)
{
    ViewsFixture fixture;
    auto list = fixture.model->providers();
    // Only the built-in services stay, which is the state of someone who has added nothing.
    std::erase_if(list, [](const MCPProvider &each) { return !each.isBuiltIn; });
    fixture.model->setProviders(list);
    // The view is made after the list was cut down, so that it opens on a list without own
    // services.
    ConnectionsView view(*fixture.model);
    fixture.show(view);
    EXPECT_EQ(view.tab(), ConnectionsView::Tab::discover);
    saveUiScreenshot(view, QStringLiteral("connections-discover"));

    // Moves away from Discover first; otherwise the next check would hold without the request
    // having done anything.
    view.setTab(ConnectionsView::Tab::yours);
    fixture.connections->setConnectionsRequest(ConnectionsRequest::discover());
    // No events are processed between the request and this check, so the view has to act on it at
    // once.
    EXPECT_EQ(view.tab(), ConnectionsView::Tab::discover);
    EXPECT_FALSE(fixture.connections->connectionsRequest()) << "served once";

    fixture.connections->setConnectionsRequest(
        ConnectionsRequest::add(QUrl(QStringLiteral("https://films.example.com/mcp")), QStringLiteral("Films")));
    fixture.settle();
    // The cast gives null both when no form is open and when the form is of another type, and the
    // assertion covers both.
    auto *form = qobject_cast<AddProviderView *>(view.addForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->addressField()->text(), QStringLiteral("https://films.example.com/mcp"));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Films"));
    EXPECT_FALSE(fixture.connections->connectionsRequest());
    // Closes the form the way its own close button would, before the view goes out of scope.
    emit form->closeRequested();
}

// The field's own "https://" gives way to a scheme typed after it, keystroke by keystroke as a person types.
TEST(ConnectionsViews, AnAddressTypedAfterThePrefillKeepsOnlyItsOwnScheme)
{
    ViewsFixture fixture;
    // The form stands on its own here, without a ConnectionsView around it, and starts from its
    // prefill because neither an address nor a name is given.
    AddProviderView form(*fixture.model, std::nullopt, std::nullopt);
    form.show();
    fixture.settle();
    QLineEdit *address = form.addressField();
    ASSERT_EQ(address->text(), QStringLiteral("https://"));
    address->setFocus();
    // Puts the cursor behind the prefill with nothing selected. With the text selected, the first
    // key would replace the prefill and the case would not be tested.
    address->end(false);
    // The keys arrive one by one, so the field passes through each unfinished text, and the
    // prefill has to go at some point while the second scheme is being typed.
    QTest::keyClicks(address, QStringLiteral("http://127.0.0.1:3001/mcp"));
    EXPECT_EQ(address->text(), QStringLiteral("http://127.0.0.1:3001/mcp"));
    // Selecting everything makes the first key replace the old address, so this time both schemes
    // are typed by hand.
    address->selectAll();
    QTest::keyClicks(address, QStringLiteral("https://https://films.example.com/mcp"));
    EXPECT_EQ(address->text(), QStringLiteral("https://films.example.com/mcp"));
    address->clear();
    // The second scheme comes after a host and a slash, where it is part of the path and has to
    // stay.
    QTest::keyClicks(address, QStringLiteral("https://films.example.com/http://x"));
    EXPECT_EQ(address->text(), QStringLiteral("https://films.example.com/http://x")) << "only right after the prefill";
}

TEST(ConnectionsViews, RowsOfferWhatTheStatusAllowsAndAskBeforeRemovingAConnectedService)
{
    ViewsFixture fixture;
    // The two services differ in both status and kind, so each shows another set of controls in
    // the same view.
    const QUuid failed = fixture.own("Films", "https://films.example.com/mcp", ConnectionStatus::failed(QStringLiteral("expired")),
        MCPProvider::Authentication::Kind::oauth);
    const QUuid connected = fixture.own("Notes", "https://notes.example.com/mcp", ConnectionStatus::connected(4));
    ConnectionsView view(*fixture.model);
    fixture.show(view);
    ASSERT_EQ(view.tab(), ConnectionsView::Tab::yours);
    std::map<QUuid, ProviderRow *> rows;
    for (ProviderRow *row : view.rows())
        rows[row->provider().id] = row;
    // Checked before the rows are used, because operator[] on the map would quietly add a null
    // pointer for a missing id.
    ASSERT_TRUE(rows.count(failed) && rows.count(connected));
    EXPECT_EQ(rows[failed]->statusLabel()->text(), QStringLiteral("Sign in again"));
    // The short status stands in the label and the failure's own words in its tooltip.
    EXPECT_EQ(rows[failed]->statusLabel()->toolTip(), QStringLiteral("expired"));
    EXPECT_EQ(rows[failed]->actionButton()->text(), QStringLiteral("Sign in again"));
    // A connected service shows the number of its tools in place of a status word.
    EXPECT_EQ(rows[connected]->statusLabel()->text(), QStringLiteral("4 tools"));
    // isHidden tells whether the button itself was hidden, whatever the state of the widgets
    // around it.
    EXPECT_FALSE(rows[connected]->disconnectButton()->isHidden());
    EXPECT_TRUE(rows[connected]->actionButton()->isHidden());
    // Built-in rows have no remove button at all, so code that uses removeButton() must expect
    // null.
    for (ProviderRow *row : view.rows()) {
        if (row->provider().isBuiltIn)
            EXPECT_EQ(row->removeButton(), nullptr) << "built-in services stay";
    }
    saveUiScreenshot(view, QStringLiteral("connections-yours"));

    // A connected service asks first; a refusal keeps it.
    QStringList asked;
    // The callbacks below hold this variable by reference, so changing it between two requests
    // changes the reply.
    bool answer = false;
    // Replaces the message box by an answer given at once, so the effect of requestRemove can be
    // checked on the next line.
    rows[connected]->confirmRemove = [&](const QString &title, const QString &, std::function<void(bool)> reply) {
        asked << title;
        reply(answer);
    };
    rows[connected]->requestRemove();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Remove Notes?")});
    // The reply was false, so the service is still in the model.
    EXPECT_TRUE(fixture.model->provider(connected));
    answer = true;
    rows[connected]->requestRemove();
    EXPECT_FALSE(fixture.model->provider(connected));
    // One that is not connected asks too: its address and sign-in go with it.
    rows[failed]->confirmRemove = [&](const QString &title, const QString &, std::function<void(bool)> reply) {
        asked << title;
        reply(answer);
    };
    answer = false;
    rows[failed]->requestRemove();
    // The refusal is tried for this service too, so a removal that did not wait for the answer
    // would show here.
    EXPECT_TRUE(fixture.model->provider(failed));
    answer = true;
    rows[failed]->requestRemove();
    EXPECT_FALSE(fixture.model->provider(failed));
    // Four requests, four questions: each request asks anew, and an earlier refusal is not
    // remembered.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Remove Notes?"), QStringLiteral("Remove Notes?"),
                         QStringLiteral("Remove Films?"), QStringLiteral("Remove Films?")}));
}

// A connected service whose listing held tools that cannot be offered names them with why; the others count.
TEST(ConnectionsViews, AConnectedServicesRowNamesTheToolsLeftOut)
{
    ViewsFixture fixture;
    const QUuid notes = fixture.own("Notes", "https://notes.example.com/mcp", ConnectionStatus::connected(1));
    const QUuid films = fixture.own("Films", "https://films.example.com/mcp", ConnectionStatus::connected(2));
    ProviderConnections *connections = ProviderConnections::of(*fixture.model);
    ASSERT_NE(connections, nullptr);
    // The result of a listing is put in by hand, so no server has to answer. One tool is offered
    // and two are left out, and the status text counts only the offered one.
    MCPServerInfo info;
    info.name = QStringLiteral("Notes");
    info.tools = {MCPTool{QStringLiteral("add_note"), std::nullopt, JSONValue::parse(R"({"type":"object"})")}};
    // The second tool has an empty name, which the label replaces by "a tool without a name".
    info.leftOut = {{QStringLiteral("broken"), MCPLeftOutTool::Reason::noInputSchema}, {QString(), MCPLeftOutTool::Reason::noName}};
    connections->setServerInfo(notes, info);
    ConnectionsView view(*fixture.model);
    fixture.show(view);
    ProviderRow *notesRow = rowOf(view, notes);
    ProviderRow *filmsRow = rowOf(view, films);
    ASSERT_TRUE(notesRow && filmsRow);
    EXPECT_EQ(notesRow->statusLabel()->text(), QStringLiteral("1 tool"));
    EXPECT_TRUE(notesRow->leftOutLabel()->isVisible());
    EXPECT_EQ(notesRow->leftOutLabel()->text(),
        QStringLiteral("Left out: broken (it does not say what it takes); a tool without a name (it has no name)"));
    // No listing was stored for this service, so its row has the count from the status and no line
    // about tools left out.
    EXPECT_EQ(filmsRow->statusLabel()->text(), QStringLiteral("2 tools"));
    EXPECT_FALSE(filmsRow->leftOutLabel()->isVisible());

    // A name as long as a tool's may be (128 characters) without a space: the line wraps within the row, which keeps
    // within the view with its Disconnect and Remove in reach.
    const QString longName(128, u'x');
    info.leftOut = {{longName, MCPLeftOutTool::Reason::noInputSchema}};
    connections->setServerInfo(notes, info);
    view.hide();
    // A second view is built with the long name in place from the start, so its first layout
    // already has to cope with it.
    ConnectionsView again(*fixture.model);
    fixture.show(again);
    notesRow = rowOf(again, notes);
    ASSERT_NE(notesRow, nullptr);
    // The label holds zero-width spaces as places to break, after the 32nd, 64th and 96th
    // character of the name if the run starts with it. They are taken out before comparing, so the
    // check is about the words alone.
    EXPECT_EQ(QString(notesRow->leftOutLabel()->text()).remove(QChar(0x200B)),
        QStringLiteral("Left out: ") + longName + QStringLiteral(" (it does not say what it takes)"));
    // If the long name could not wrap, it would raise the view's minimum width above the 660
    // pixels it was given.
    EXPECT_LE(again.minimumSizeHint().width(), again.width());
    const QRect inside = again.rect();
    // The casts give the three controls one common type, which the initializer list needs.
    for (QWidget *control : {static_cast<QWidget *>(notesRow->disconnectButton()), static_cast<QWidget *>(notesRow->removeButton()),
             static_cast<QWidget *>(notesRow->leftOutLabel())}) {
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        // The control's corner is translated into the view's coordinates, and the whole rectangle
        // has to lie inside, so a button cut off at the edge fails as well.
        EXPECT_TRUE(inside.contains(QRect(control->mapTo(&again, QPoint(0, 0)), control->size())))
            << control->objectName().toStdString() << " at " << control->mapTo(&again, QPoint(0, 0)).x() << " of " << again.width();
    }
}

// A saved service without sign-in whose server is down at launch: its row says the server is not answering (no key
// is asked for), and Connect tries again, without a sheet, saying the same while it stays down.
TEST(ConnectionsViews, AServiceWithoutSignInThatIsDownAtLaunchReadsNotAnsweringAndConnectTriesAgain)
{
    ViewsFixture fixture;
    quint16 closedPort = 0;
    {
        // Without a port given, listen takes a free one. The probe closes at the end of this
        // block, so nothing listens there afterwards and a connection is turned down quickly
        // instead of waiting for a timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(closedPort) + "/mcp";
    // The empty status is that of a saved service before the launch has tried to reach it.
    const QUuid open = fixture.own("Workbench", address.constData(), std::nullopt, MCPProvider::Authentication::Kind::none);
    // Does what the launch does for saved services and waits for it to end, so the failed status
    // is already there on the next line.
    run(fixture.model->hooks().restoreProviderConnections());
    ASSERT_EQ(fixture.model->connectionStatus().at(open).state, ConnectionStatus::State::failed);

    ConnectionsView view(*fixture.model);
    fixture.show(view);
    ProviderRow *row = rowOf(view, open);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Not answering"));
    EXPECT_EQ(row->statusLabel()->toolTip(), QStringLiteral("The server is not answering."));
    ASSERT_TRUE(row->actionButton()->isEnabled());
    EXPECT_EQ(row->actionButton()->text(), QStringLiteral("Connect"));

    // The status is failed both before and after the click, so the end state alone would prove
    // nothing. Counting the changes to connecting shows that an attempt really took place.
    int attempts = 0;
    QObject::connect(fixture.model.get(), &AppModel::connectionStatusChanged, [&] {
        const auto found = fixture.model->connectionStatus().find(open);
        if (found != fixture.model->connectionStatus().end() && found->second.state == ConnectionStatus::State::connecting)
            ++attempts;
    });
    row->actionButton()->click();
    // Waits for both: the one attempt was started, and it has ended in a failure again.
    ASSERT_TRUE(waitUntil([&] {
        return attempts == 1 && fixture.model->connectionStatus().at(open).state == ConnectionStatus::State::failed;
    }));
    fixture.settle();
    EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Not answering"));
    EXPECT_FALSE(connectionSheetOpen()) << "nothing to sign in with";
}

// A saved service whose server fails on its side at launch (HTTP 500 with the protocol's error): its row says so, in
// the server's words, whatever its sign-in: no key and no new sign-in is asked for, and Connect tries again.
TEST(ConnectionsViews, AServiceWhoseServerFailsReadsServerErrorWhateverItsSignIn)
{
    using Kind = MCPProvider::Authentication::Kind;
    // Each kind gets its own server and model, so the request counts below start from zero.
    for (const Kind kind : {Kind::none, Kind::bearer, Kind::oauth}) {
        SCOPED_TRACE(int(kind));
        // Each request gets the same answer: HTTP 500 with a JSON-RPC error in the body, whose
        // message the row is expected to repeat.
        test::ScriptedServer server([](const test::ScriptedRequest &) {
            return std::optional(test::ScriptedServer::json(
                R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error: the store is down"}})", 500));
        });
        ViewsFixture fixture;
        const QUuid id = fixture.own("Workbench", server.url().toString().toUtf8().constData(), std::nullopt, kind);
        // The kinds with a sign-in need something stored to send; without it the failure could
        // come from the missing credential and not from the server.
        MCPStoredCredential credential;
        if (kind == Kind::bearer)
            credential.secret = QStringLiteral("secret");
        if (kind == Kind::oauth) {
            MCPOAuthCredential oauth;
            oauth.accessToken = QStringLiteral("access");
            oauth.tokenType = QStringLiteral("Bearer");
            // The token is valid for another hour, so it does not count as expired during the
            // test.
            oauth.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
            oauth.tokenEndpoint = QUrl(QStringLiteral("https://auth.example/token"));
            oauth.clientID = QStringLiteral("client");
            // The token is bound to the address of this very server.
            oauth.resource = server.url().toString();
            credential.oauth = oauth;
        }
        // The credential is saved under the provider's own account, and before the restore below,
        // which is the step that needs it.
        if (kind != Kind::none)
            fixture.model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(id));
        run(fixture.model->hooks().restoreProviderConnections());
        ASSERT_EQ(fixture.model->connectionStatus().at(id).state, ConnectionStatus::State::failed);
        ASSERT_EQ(server.requests().size(), 1) << "a server's error is not a lost connection to send again";

        ConnectionsView view(*fixture.model);
        fixture.show(view);
        ProviderRow *row = rowOf(view, id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Server error"));
        // The tooltip joins the HTTP status and the message from the body: 500 and "Internal
        // error: the store is down".
        EXPECT_EQ(row->statusLabel()->toolTip(), QStringLiteral("Server error 500: Internal error: the store is down"));
        ASSERT_TRUE(row->actionButton()->isEnabled());
        EXPECT_EQ(row->actionButton()->text(), QStringLiteral("Connect again"));
        // One picture is enough, because the checks expect the same row for all three kinds.
        if (kind == Kind::none)
            saveUiScreenshot(view, QStringLiteral("connections-server-error"));

        row->actionButton()->click();
        // The status was failed before the click, so the second request is what proves the new
        // attempt. Waiting for the failure as well makes sure that the attempt is over.
        ASSERT_TRUE(waitUntil([&] {
            const auto status = fixture.model->connectionStatus().find(id);
            return server.requests().size() == 2 && status != fixture.model->connectionStatus().end()
                && status->second.state == ConnectionStatus::State::failed;
        }));
        fixture.settle();
        EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Server error"));
        EXPECT_FALSE(connectionSheetOpen()) << "no key or sign-in is asked for";
    }
}

// A service added without sign-in whose server has since asked for one (401 with its challenge): the row reads "Needs
// sign-in", and the sheet it opens offers the browser's sign-in, which makes the service one signed in that way and
// starts it at the server the challenge names.
TEST(ConnectionsViews, AServiceWithoutSignInThatIsLaterRefusedIsOfferedTheBrowsersSignIn)
{
    using Kind = MCPProvider::Authentication::Kind;
    test::ScriptedServer server([](const test::ScriptedRequest &request) {
        // Requests for the discovery documents get a 404, so the server itself offers no metadata.
        // Anything else is refused with the challenge.
        if (request.head.startsWith("GET /.well-known/"))
            return std::optional(test::ScriptedServer::json(R"({"error":"not here"})", 404));
        return std::optional(test::ScriptedServer::json(R"({"error":"unauthorized"})", 401,
            "WWW-Authenticate: Bearer resource_metadata=\"http://127.0.0.1:1/.well-known/oauth-protected-resource\"\r\n"));
    });
    ViewsFixture fixture;
    const QUuid id = fixture.own("Workbench", server.url().toString().toUtf8().constData(), std::nullopt, Kind::none);
    // The refusal happens here, at the launch, and its challenge is what the sign-in further down
    // is expected to receive.
    run(fixture.model->hooks().restoreProviderConnections());
    ASSERT_EQ(fixture.model->connectionStatus().at(id).state, ConnectionStatus::State::failed);

    ConnectionsView view(*fixture.model);
    fixture.show(view);
    ProviderRow *row = rowOf(view, id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Needs sign-in"));
    row->actionButton()->click();
    ProviderConnectionView *sheet = nullptr;
    // The sheet may open some turns after the click, so the search is repeated until a visible one
    // is found.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *each : QApplication::allWidgets()) {
            if (auto *shown = qobject_cast<ProviderConnectionView *>(each); shown && shown->isVisible())
                sheet = shown;
        }
        return sheet != nullptr;
    }));
    // The sheet opens with the reason already on it, before anything was tried from the sheet
    // itself.
    EXPECT_TRUE(sheet->failureLabel()->text().startsWith(QStringLiteral("This service asks for a sign-in")))
        << sheet->failureLabel()->text().toStdString();
    ASSERT_NE(sheet->browserButton(), nullptr) << "a sign-in asked for and none offered";
    ASSERT_TRUE(sheet->browserButton()->isVisible());
    ASSERT_TRUE(sheet->browserButton()->isEnabled());
    // The service was saved without a sign-in, so the sheet has no key field, and callers of
    // keyField() must allow for null.
    EXPECT_EQ(sheet->keyField(), nullptr);

    // The browser's part of the sign-in, as this test's desktop would play it: refused there.
    std::vector<std::pair<Kind, std::optional<OAuthChallenge>>> signIns;
    // Set before the button is pressed, so the click reaches this function and no browser. It
    // notes the kind and the challenge it was given and then fails.
    ProviderConnections::of(*fixture.model)->oauthSignIn = [&signIns](MCPProvider provider,
        std::optional<OAuthChallenge> challenge, CancellationToken) -> QCoro::Task<MCPStoredCredential> {
        signIns.emplace_back(provider.authentication.type, challenge);
        throw MCPAuthorizationError::oauthBrowserFailed();
        // This line is not reached, but the co_return makes the function a coroutine. Without it
        // the exception would leave the call itself and would not be carried by the task.
        co_return MCPStoredCredential();
    };
    sheet->browserButton()->click();
    // Reads the model anew at each call. An empty result means that the service is no longer
    // listed, which differs from any kind.
    const auto kindNow = [&] {
        const std::vector<MCPProvider> &listed = fixture.model->providers();
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const MCPProvider &each) { return each.id == id; });
        return found == listed.end() ? std::nullopt : std::optional(found->authentication.type);
    };
    // The kind has changed by the time click() returns, before the outcome of the sign-in is
    // checked.
    EXPECT_EQ(kindNow(), Kind::oauth);
    // The sign-in runs once, with the server's challenge, and ends failed in its own words: nothing is connected,
    // and the service stays one signed in through the browser.
    ASSERT_TRUE(waitUntil([&] { return !ProviderConnections::of(*fixture.model)->authenticationPhase().count(id); }));
    // Exactly one sign-in ran: neither a second start nor a repeat after the failure.
    ASSERT_EQ(signIns.size(), 1u);
    // The function was given the service as already changed, not the copy from before with no
    // sign-in.
    EXPECT_EQ(signIns[0].first, Kind::oauth);
    ASSERT_TRUE(signIns[0].second.has_value());
    // The address comes from the WWW-Authenticate header of the refusal, so the challenge was kept
    // from the launch until the click.
    EXPECT_EQ(signIns[0].second->resourceMetadataURL,
        QUrl(QStringLiteral("http://127.0.0.1:1/.well-known/oauth-protected-resource")));
    EXPECT_EQ(fixture.model->connectionStatus().at(id).state, ConnectionStatus::State::failed);
    EXPECT_EQ(fixture.model->connectionStatus().at(id).message, QStringLiteral("Vemaris could not open the authorization page."));
    // The failed sign-in does not undo the change of kind, so the next attempt is a browser
    // sign-in again.
    EXPECT_EQ(kindNow(), Kind::oauth);
}

// The question before a connected service goes is put over the window without a loop of its own: the list of
// services rebuilt while it is open (another service added, the row deleted) costs nothing, "Remove" then removes
// that service once, and a service no longer listed by then is left alone.
TEST(ConnectionsViews, TheRemoveQuestionOutlivesARebuildAndRemovesOnlyWhatIsStillListed)
{
    // Both runs go the same way up to the question; the second then takes the service off the list
    // while the question is still open.
    for (const bool goneMeanwhile : {false, true}) {
        SCOPED_TRACE(goneMeanwhile ? "removed by another road meanwhile" : "still listed");
        ViewsFixture fixture;
        const QUuid notes = fixture.own("Notes", "https://notes.example.com/mcp", ConnectionStatus::connected(4));
        ConnectionsView view(*fixture.model);
        fixture.show(view);
        ProviderRow *row = rowOf(view, notes);
        ASSERT_NE(row, nullptr);
        // A QPointer turns null when its object is deleted, so the test can ask about the row
        // later without touching freed memory.
        const QPointer<ProviderRow> asked(row);
        // confirmRemove is left alone here, so the real message box opens and the call returns
        // while it is still open.
        row->requestRemove();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The box is looked up below the window and not below the row. As a child of the row
            // it would be deleted together with it.
            question = view.window()->findChild<QMessageBox *>(QStringLiteral("providerRow.removeQuestion"));
            return question && question->isVisible();
        }));
        // Window modal blocks only the window it belongs to.
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        // Another list of services: the rows are made again while the question is open.
        const QUuid films = fixture.own("Films", "https://films.example.com/mcp", ConnectionStatus::connected(2));
        if (goneMeanwhile) {
            auto list = fixture.model->providers();
            // Takes the service away through the model, past the row and its question.
            std::erase_if(list, [&](const MCPProvider &each) { return each.id == notes; });
            fixture.model->setProviders(list);
        }
        fixture.settle();
        EXPECT_TRUE(waitUntil([&] {
            // Objects given to deleteLater wait for an event that processEvents alone may leave
            // pending, so it is sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return asked.isNull();
        })) << "the asking row went with the rebuild";
        // Counted before the click, with Films already added, so the check at the end can tell one
        // removal from none.
        const std::size_t listed = fixture.model->providers().size();
        QAbstractButton *remove = nullptr;
        // The button is found by its text, the way a person would pick it.
        for (QAbstractButton *button : question->buttons()) {
            if (button->text() == QStringLiteral("Remove"))
                remove = button;
        }
        ASSERT_NE(remove, nullptr);
        remove->click();
        fixture.settle();
        EXPECT_FALSE(fixture.model->provider(notes));
        EXPECT_TRUE(fixture.model->provider(films)) << "the other service stays";
        // The sizes tell the runs apart, since Notes is gone in both. If it was still listed, the
        // count drops by exactly one; if it had left before, the count stays and nothing else was
        // removed in its place.
        EXPECT_EQ(fixture.model->providers().size(), goneMeanwhile ? listed : listed - 1);
    }
}

TEST(ConnectionsViews, TheConnectionSheetClosesOnlyOnAChangeToConnected)
{
    ViewsFixture fixture;
    // The service is connected before the sheet opens, so a sheet that looked at the state alone
    // would close at once.
    const QUuid id = fixture.own("Notes", "https://notes.example.com/mcp", ConnectionStatus::connected(2));
    ProviderConnectionView sheet(*fixture.model, id);
    int closes = 0;
    QObject::connect(&sheet, &ProviderConnectionView::closeRequested, [&] { ++closes; });
    sheet.show();
    fixture.settle();
    EXPECT_EQ(closes, 0) << "already connected when it opened";
    EXPECT_FALSE(sheet.connectButton()->isEnabled()) << "no key typed";
    // Text made of blanks alone does not count as a key.
    sheet.keyField()->setText(QStringLiteral(" \n "));
    EXPECT_FALSE(sheet.connectButton()->isEnabled());
    sheet.keyField()->setText(QStringLiteral("  sk-9  "));
    EXPECT_TRUE(sheet.connectButton()->isEnabled());
    EXPECT_EQ(sheet.keyField()->echoMode(), QLineEdit::Password);
    // The reveal button only switches how the field displays its text; the key must survive being
    // shown and hidden.
    sheet.revealButton()->click();
    EXPECT_EQ(sheet.keyField()->echoMode(), QLineEdit::Normal);
    // The accessible name says what the next press will do, so it has to change together with the
    // field.
    EXPECT_EQ(sheet.revealButton()->accessibleName(), QStringLiteral("Hide key"));
    sheet.revealButton()->click();
    EXPECT_EQ(sheet.keyField()->echoMode(), QLineEdit::Password);
    // The field keeps the spaces around the key, so trimming belongs to the connecting and not to
    // the typing.
    EXPECT_EQ(sheet.keyField()->text(), QStringLiteral("  sk-9  "));

    // This is a change of status too, but not one to connected, so the sheet stays open and shows
    // the failure.
    fixture.model->setConnectionStatus(id, ConnectionStatus::failed(QStringLiteral("The key was refused.")));
    fixture.settle();
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(sheet.failureLabel()->isHidden());
    EXPECT_EQ(sheet.failureLabel()->text(), QStringLiteral("The key was refused."));
    EXPECT_EQ(sheet.keyField()->text(), QStringLiteral("  sk-9  ")) << "the typed key stays";
    fixture.model->setConnectionStatus(id, ConnectionStatus::connecting());
    fixture.settle();
    // The key is still in the field, and Connect is off all the same while an attempt is running.
    EXPECT_FALSE(sheet.connectButton()->isEnabled());
    fixture.model->setConnectionStatus(id, ConnectionStatus::connected(2));
    fixture.settle();
    // The step from connecting to connected closes the sheet, and the signal comes exactly once.
    EXPECT_EQ(closes, 1);
}

TEST(ConnectionsViews, DiscoverCancelEndsOnlyThisViewsSignIn)
{
    ViewsFixture fixture;
    // Every sign-in waits until it is cancelled.
    ProviderConnections::of(*fixture.model)->oauthSignIn = [](MCPProvider, std::optional<OAuthChallenge>, CancellationToken token) -> QCoro::Task<MCPStoredCredential> {
        // Looks at the token every 10 milliseconds, and the sleep is given the token as well. The
        // sign-in therefore stays open for as long as the test needs it and ends soon after a
        // cancel.
        while (!token.isCancelled())
            co_await systemSleeper().sleepFor(std::chrono::milliseconds(10), token);
        // Ends the way a cancelled task does, with an exception of its own type, which the view
        // has to tell from a real failure.
        throw CancellationError();
    };
    // Answers the question about the server's sign-in in process, so no request goes out to the
    // entry's address.
    CustomServices::of(*fixture.model)->probeAuthorization = [](QUrl) -> QCoro::Task<std::optional<bool>> { co_return true; };
    ConnectorsDiscover discover(*fixture.model, [] {});
    discover.show();
    fixture.settle();
    ASSERT_FALSE(discover.shown().empty());
    // Copied, so the entry stays usable whatever happens to the list while the sign-in runs.
    const connections::CatalogEntry first = discover.shown().front();
    // The starting point: the card offers Connect, so the busy state below can only come from this
    // sign-in.
    EXPECT_EQ(discover.cardControl(first.id), connections::CardControl::connect);
    // The task is kept and not waited for. The test goes on while the sign-in hangs, which is the
    // moment at which Cancel can be tried.
    auto connecting = discover.connectEntry(first);
    fixture.settle();
    EXPECT_EQ(discover.cardControl(first.id), connections::CardControl::busy);
    discover.cancelSignIn();
    fixture.settle();
    // After the cancel the view counts no sign-in of its own as running.
    EXPECT_FALSE(discover.connecting());
    EXPECT_TRUE(discover.failureLabel()->isHidden()) << "a cancellation says nothing";
}
