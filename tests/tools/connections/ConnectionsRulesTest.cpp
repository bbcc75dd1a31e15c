// The rules of the Connections screens: which connectors Discover lists and in what order, what a card and a row
// offer, when a connection sheet's Connect may be pressed, the add form's gate, what it saves and "Fill in".
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/tools/connections/ConnectionsRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::connections;
using Kind = MCPProvider::Authentication::Kind;

namespace {

// Passing null for url leaves the entry's address unset, which is how a test makes a connector
// without an address. The id is read as Latin-1 while the name and the maker are UTF-8, so an id
// must stay plain ASCII.
CatalogEntry entry(const char *id, const char *name, const char *by, const char *url, std::optional<QString> status = std::nullopt)
{
    CatalogEntry made;
    made.id = QString::fromLatin1(id);
    made.name = QString::fromUtf8(name);
    made.by = QString::fromUtf8(by);
    if (url)
        made.url = ConfigurationURL::parse(QString::fromLatin1(url));
    made.status = std::move(status);
    return made;
}

// Reduces the entries to their ids in the order given, so one comparison checks both which entries
// came back and in what order.
QStringList ids(const std::vector<CatalogEntry> &entries)
{
    QStringList found;
    for (const CatalogEntry &each : entries)
        found << each.id;
    return found;
}

} // namespace

TEST(ConnectionsRules, DiscoverListsConnectableEntriesAndSearchesNameAndMaker)
{
    // Two of these four cannot be connected, each for its own reason: one has the status "soon",
    // the other has no address. The capital in "Soon" keeps the last one connectable.
    const std::vector<CatalogEntry> catalog{
        entry("soon", "Atlas Maps", "Northwind", "https://atlas.example.com/mcp", QStringLiteral("soon")),
        entry("board", "Storyboard Pro", "Northwind", "https://board.example.com/mcp"),
        entry("noaddress", "Atlas Notes", "Elsewhere", nullptr),
        entry("upper", "atlas drive", "Drive Co", "https://drive.example.com/mcp", QStringLiteral("Soon")),
    };
    // Without a query the entries that cannot be connected are dropped, not moved to the end.
    EXPECT_EQ(ids(shownConnectors(catalog, QString())), (QStringList{"board", "upper"})) << "only the exact \"soon\" marks one";
    // A query of nothing but spaces and tabs counts as no query and gives the same list.
    EXPECT_EQ(ids(shownConnectors(catalog, QStringLiteral(" \t "))), (QStringList{"board", "upper"}));
    // Connectable matches first, each group in catalogue order; case is ignored.
    EXPECT_EQ(ids(shownConnectors(catalog, QStringLiteral("ATLAS"))), (QStringList{"upper", "soon", "noaddress"}));
    // Here the order differs from the catalogue's: "soon" stands before "board" there, but "board"
    // can be connected and so comes first. A search does list entries that cannot be connected,
    // unlike the list without a query.
    EXPECT_EQ(ids(shownConnectors(catalog, QStringLiteral("northwind"))), (QStringList{"board", "soon"})) << "by the maker";
    EXPECT_TRUE(shownConnectors(catalog, QStringLiteral("zebra")).empty());
}

TEST(ConnectionsRules, CardsAndRowsOfferWhatTheirStateAllows)
{
    using State = CustomServices::CatalogConnectionState;
    // These five checks pin an order of precedence. A false first argument gives no control even
    // for a connected service, and connected wins over a true last argument. After that either the
    // last argument or the signingIn state makes the card busy, and Connect is what remains.
    EXPECT_EQ(cardControl(false, State::connected, true), CardControl::none);
    EXPECT_EQ(cardControl(true, State::connected, true), CardControl::connected);
    EXPECT_EQ(cardControl(true, State::notConnected, true), CardControl::busy);
    EXPECT_EQ(cardControl(true, State::signingIn, false), CardControl::busy) << "another screen's sign-in shows too";
    EXPECT_EQ(cardControl(true, State::notConnected, false), CardControl::connect);

    using Status = RowState::Status;
    using Action = RowState::Action;
    using Reason = FailureReason;
    // Each row holds the three inputs and the three expected results. A row that leaves out the
    // reason gets refused, and there the sign-in kind decides: a failed oauth service reads
    // signInAgain, while a failed apiKey service reads needsKey. With the other reasons the rows
    // expect the same status for each kind they try.
    const struct {
        std::optional<ConnectionStatus> status;
        Kind kind;
        Status shown;
        Action action;
        bool enabled;
        Reason reason = Reason::refused;
    } rows[] = {
        {std::nullopt, Kind::bearer, Status::notConnected, Action::connect, true},
        {ConnectionStatus::connected(12), Kind::oauth, Status::connected, Action::disconnect, true},
        {ConnectionStatus::failed(QStringLiteral("expired")), Kind::oauth, Status::signInAgain, Action::signInAgain, true},
        {ConnectionStatus::failed(QStringLiteral("refused")), Kind::apiKey, Status::needsKey, Action::connect, true},
        // A sign-in asked for where none was sent asks for a sign-in, not for a key.
        {ConnectionStatus::failed(QStringLiteral("asks")), Kind::none, Status::needsSignIn, Action::connect, true, Reason::signInAsked},
        {ConnectionStatus::failed(QStringLiteral("asks")), Kind::bearer, Status::needsSignIn, Action::connect, true, Reason::signInAsked},
        {ConnectionStatus::connecting(), Kind::bearer, Status::connecting, Action::connect, false},
        {ConnectionStatus::disconnected(), Kind::none, Status::notConnected, Action::connect, true},
        // A server that is down reads so, whatever its sign-in; one that lost its session asks to connect again.
        {ConnectionStatus::failed(QStringLiteral("down")), Kind::none, Status::notAnswering, Action::connect, true, Reason::notAnswering},
        {ConnectionStatus::failed(QStringLiteral("down")), Kind::oauth, Status::notAnswering, Action::connect, true, Reason::notAnswering},
        {ConnectionStatus::failed(QStringLiteral("ended")), Kind::bearer, Status::sessionEnded, Action::connectAgain, true, Reason::sessionEnded},
        // A server's own error is no question about signing in, whatever the sign-in.
        {ConnectionStatus::failed(QStringLiteral("500")), Kind::none, Status::serverError, Action::connectAgain, true, Reason::serverError},
        {ConnectionStatus::failed(QStringLiteral("500")), Kind::bearer, Status::serverError, Action::connectAgain, true, Reason::serverError},
        {ConnectionStatus::failed(QStringLiteral("500")), Kind::oauth, Status::serverError, Action::connectAgain, true, Reason::serverError},
    };
    for (const auto &row : rows) {
        const RowState state = rowState(row.status, row.kind, row.reason);
        EXPECT_EQ(state.status, row.shown);
        EXPECT_EQ(state.action, row.action);
        EXPECT_EQ(state.actionEnabled, row.enabled);
    }
    // The failure's own words reach the row unchanged, so the screen can show them beside the
    // short status.
    EXPECT_EQ(rowState(ConnectionStatus::failed(QStringLiteral("expired")), Kind::oauth).failure, QStringLiteral("expired"));

    // Why a connection failed, from its error.
    EXPECT_EQ(failureReason(nullptr), Reason::refused);
    // The message says "refused" and the reason is still notAnswering: the reason follows from
    // which error it is, not from its text.
    EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("refused")))), Reason::notAnswering);
    // A failed TLS handshake is grouped with a lost connection, so the row offers Connect and asks
    // for no key.
    EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::secureConnectionFailed(QStringLiteral("tls")))), Reason::notAnswering);
    // The status 400 does not decide this by itself: a plain transport error with 400 is a
    // serverError further down.
    EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::sessionEndedAgain(400, QString()))), Reason::sessionEnded);
    // A plain unauthorized error stays refused, which leads to the key or the new sign-in of the
    // kind in use. Only signInAsked leads to needsSignIn.
    EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::unauthorized())), Reason::refused);
    // Both values of the flag are run with and without a challenge text, so neither of the two may
    // change the reason.
    for (const bool atOpening : {true, false}) {
        EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::signInAsked(401, QStringLiteral("Bearer"), atOpening))),
            Reason::signInAsked);
        EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::signInAsked(401, QString(), atOpening))),
            Reason::signInAsked);
    }
    EXPECT_EQ(failureReason(std::make_exception_ptr(MCPClientError::noAccess(QString(), false))), Reason::refused);
    // In each of these something did answer, so the row must neither call the server silent nor
    // ask for a sign-in. The codes -32603 and -32602 are JSON-RPC's internal error and invalid
    // params; an error of that sort counts the same in the handshake as after it.
    for (const MCPClientError &serverError : {MCPClientError::transport(500, QStringLiteral("down")),
             MCPClientError::transport(400, QStringLiteral("bad")), MCPClientError::rpc(RPCErrorPayload{-32603, QStringLiteral("x"), {}}),
             MCPClientError::handshakeRefused(RPCErrorPayload{-32602, QStringLiteral("x"), {}}), MCPClientError::invalidResponse(),
             MCPClientError::unreadableAnswer(), MCPClientError::missingResult(),
             MCPClientError::unsupportedProtocol(QStringLiteral("2099-12-31")), MCPClientError::notMCPServer(404),
             // A busy server or its gateway answered: no silence, no sign-in.
             MCPClientError::serverBusy(30), MCPClientError::serverBusy(std::nullopt), MCPClientError::tooManyRequests(20),
             MCPClientError::gatewayUnreachable(502), MCPClientError::gatewayUnreachable(504)}) {
        // The loop asserts on one and the same line for each error, so the trace is what tells
        // which of them failed.
        SCOPED_TRACE(serverError.message().toStdString());
        EXPECT_EQ(failureReason(std::make_exception_ptr(serverError)), Reason::serverError);
    }
}

TEST(ConnectionsRules, ConnectIsEnabledByTheKindsInput)
{
    // Each kind looks at its own input. The three kinds with a key need one that is not blank
    // after trimming, basic needs a user name that is not blank and a password that is not empty,
    // and none needs nothing. For oauth a typed key does not enable Connect, and a connection
    // under way disables it even with a good key.
    const struct {
        Kind kind;
        bool connecting;
        // The password is not trimmed: a single space is accepted as a password, while a single
        // space as the user name is not.
        const char *key, *user, *password;
        bool enabled;
    } cases[] = {
        {Kind::bearer, false, "  k  ", "", "", true},
        {Kind::apiKey, false, " \n ", "", "", false},
        {Kind::providerBootstrap, false, "key", "", "", true},
        {Kind::bearer, true, "key", "", "", false},
        {Kind::oauth, false, "key", "", "", false},
        {Kind::basic, false, "", " ", "secret", false},
        {Kind::basic, false, "", "ann", " ", true},
        {Kind::basic, false, "", "ann", "", false},
        {Kind::none, false, "", "", "", true},
    };
    for (const auto &each : cases)
        EXPECT_EQ(connectEnabled(each.kind, each.connecting, QString::fromLatin1(each.key), QString::fromLatin1(each.user),
                      QString::fromLatin1(each.password)),
            each.enabled)
            << int(each.kind) << " " << each.key << "/" << each.user << "/" << each.password;
    // The first call is the one set of arguments that shows the button. Each of the next three
    // changes a single argument of it, which proves that each argument can hide the button by
    // itself.
    EXPECT_TRUE(googleSignInShown(true, false, QStringLiteral("en")));
    EXPECT_FALSE(googleSignInShown(true, false, QStringLiteral("ru-RU")));
    EXPECT_FALSE(googleSignInShown(true, true, QStringLiteral("en")));
    EXPECT_FALSE(googleSignInShown(false, false, QStringLiteral("en")));
}

TEST(ConnectionsRules, TheAddFormsGateAndWhatItSaves)
{
    // One form goes through the whole test, so the steps build on each other: the address typed
    // for the browser sign-in still serves when the kind changes to a header key and then to a
    // user name and password.
    AddServiceForm form = AddServiceForm::starting(std::nullopt, std::nullopt);
    EXPECT_EQ(form.endpoint, QStringLiteral("https://"));
    EXPECT_EQ(form.headerName, QStringLiteral("X-Api-Key"));
    EXPECT_TRUE(form.isAddDisabled(false)) << "no address yet";
    form.endpoint = QStringLiteral("https://tools.example.com/mcp");
    EXPECT_FALSE(form.isAddDisabled(false)) << "browser sign-in needs nothing more";
    // The argument alone closes the gate on a form that is otherwise complete.
    EXPECT_TRUE(form.isAddDisabled(true));
    // This field may stay empty, as the check before shows, but once it is filled in with a bad
    // value it closes the gate.
    form.oauthClientMetadataURL = QStringLiteral("http://tools.example.com/client.json");
    EXPECT_TRUE(form.isAddDisabled(false)) << "client metadata over https only";
    form.oauthClientMetadataURL = QStringLiteral("https://tools.example.com/client.json");
    form.oauthClientID = QStringLiteral("  app-7 ");
    EXPECT_FALSE(form.isAddDisabled(false));
    const MCPProvider::Authentication oauth = form.authentication();
    // An ASSERT is used because the next line reads through the optional, which must not be empty
    // then.
    ASSERT_TRUE(oauth.oauth);
    // The spaces around the typed id are gone: "  app-7 " is stored as "app-7".
    EXPECT_EQ(oauth.oauth->clientID, QStringLiteral("app-7"));
    // With the browser sign-in the form itself has no secret to hand over, so there is nothing to
    // save from it.
    EXPECT_FALSE(form.credentialToSave());

    // A key in a header: the record holds the placeholder, the key only the credential.
    form.kind = Kind::apiKey;
    // The address is still good, but the new kind brings its own need: no key has been typed yet,
    // so the gate closes again.
    EXPECT_TRUE(form.isAddDisabled(false));
    form.credential = QStringLiteral("  sk-123\n");
    // The space at the end of the prefix belongs to the header's value. Trimming it would turn
    // "Token $SECRET" into "Token$SECRET".
    form.headerPrefix = QStringLiteral("Token ");
    EXPECT_FALSE(form.isAddDisabled(false));
    const MCPProvider::Authentication header = form.authentication();
    ASSERT_EQ(header.headers.size(), 1u);
    EXPECT_EQ(header.headers[0].name, QStringLiteral("X-Api-Key"));
    EXPECT_EQ(header.headers[0].value, QStringLiteral("Token $SECRET"));
    ASSERT_TRUE(form.credentialToSave());
    // The key is trimmed on its way into the credential, line break included: "  sk-123\n" becomes
    // "sk-123".
    EXPECT_EQ(form.credentialToSave()->secret, QStringLiteral("sk-123"));

    form.kind = Kind::basic;
    form.username = QStringLiteral(" ann ");
    // The header key typed earlier is still in the form and does not open the gate for this kind.
    EXPECT_TRUE(form.isAddDisabled(false)) << "a password is needed";
    form.password = QStringLiteral(" pw");
    ASSERT_TRUE(form.credentialToSave());
    EXPECT_EQ(form.credentialToSave()->username, QStringLiteral(" ann ")) << "as typed";
    // User name and password are kept to the letter, unlike the key, because a space can be part
    // of either.
    EXPECT_EQ(form.credentialToSave()->password, QStringLiteral(" pw"));

    // An address handed to the form is taken over as it is, with its trailing slash.
    EXPECT_EQ(AddServiceForm::starting(QUrl(QStringLiteral("https://x.example.com/mcp/")), QStringLiteral("X")).endpoint,
        QStringLiteral("https://x.example.com/mcp/"));
}

TEST(ConnectionsRules, AnAddressPastedAfterTheFieldsOwnSchemeKeepsOnlyItsOwn)
{
    const struct {
        const char *typed;
        const char *address;
    } cases[] = {
        {"https://mcp.example.com/mcp", "https://mcp.example.com/mcp"},
        {"https://http://127.0.0.1:8080/postcards-mcp", "http://127.0.0.1:8080/postcards-mcp"},
        {"https://HTTPS://mcp.example.com/mcp", "HTTPS://mcp.example.com/mcp"},
        {"https://httpbin.example.com/mcp", "https://httpbin.example.com/mcp"}, // a host that begins with "http"
        {"http://127.0.0.1:8080/mcp", "http://127.0.0.1:8080/mcp"},
        {"https://", "https://"},
    };
    for (const auto &each : cases) {
        // A new form for each case keeps one address from influencing the next.
        AddServiceForm form = AddServiceForm::starting(std::nullopt, std::nullopt);
        // The field is set directly, so this checks what address() derives from the text and not
        // how the text is rewritten while someone types.
        form.endpoint = QString::fromUtf8(each.typed);
        EXPECT_EQ(form.address(), QString::fromUtf8(each.address)) << each.typed;
    }
}

TEST(ConnectionsRules, FillInTakesAPastedBlockOrSaysWhyNot)
{
    AddServiceForm form = AddServiceForm::starting(std::nullopt, QStringLiteral("Mine"));
    // The result is the problem to show, and an empty result means success. The checks therefore
    // read the other way round from a bool: true is a refusal, false is a block taken over.
    const auto problem = form.fillIn(QStringLiteral(R"({"mcpServers":{"local":{"command":"npx","args":["srv"]}}})"));
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(QStringLiteral("“local” runs as a program"))) << problem->toStdString();
    EXPECT_EQ(form.name, QStringLiteral("Mine")) << "nothing changes";
    // Text that is not JSON comes back as a problem too, not as an exception.
    EXPECT_TRUE(form.fillIn(QStringLiteral("{ not json")));

    EXPECT_FALSE(form.fillIn(QStringLiteral(
        R"({"mcpServers":{"films":{"url":"https://films.example.com/mcp","headers":{"Authorization":"Bearer tok-9"}}}})")));
    // A block that is accepted replaces the name already in the form: "Mine" gives way to the key
    // of the server's entry.
    EXPECT_EQ(form.name, QStringLiteral("films"));
    EXPECT_EQ(form.endpoint, QStringLiteral("https://films.example.com/mcp"));
    EXPECT_EQ(form.kind, Kind::bearer);
    // The Authorization header is taken apart: the word "Bearer" selects the kind and only "tok-9"
    // goes into the key field.
    EXPECT_EQ(form.credential, QStringLiteral("tok-9"));
}

TEST(ConnectionsRules, LabelsAndGlyphLetters)
{
    QStringList labels;
    for (const Kind kind : addableKinds())
        labels << kindLabel(kind);
    // The labels are compared as a list, so a kind that is added, dropped or moved in the form's
    // choice fails here as well as a changed wording.
    EXPECT_EQ(labels, (QStringList{"Sign in in the browser", "With a key", "With a key in a header", "Username and password",
                          "No sign-in"}));
    EXPECT_EQ(glyphLetter(QStringLiteral("runway")), QStringLiteral("r")) << "as written";
    // An empty name has no first character and gives an empty string.
    EXPECT_EQ(glyphLetter(QString()), QString());
    // The emoji takes two UTF-16 units, so taking just the first QChar would leave half a
    // character.
    EXPECT_EQ(glyphLetter(QStringLiteral("🎬 Films")), QStringLiteral("🎬"));
    // An "e" followed by a combining accent is two code points but one visible character, and both
    // have to be kept.
    EXPECT_EQ(glyphLetter(QStringLiteral("e\u0301cole")), QStringLiteral("e\u0301"));
}

TEST(ConnectionsRules, ToolsLeftOutAreNamedWithWhyTheFirstThreeThenACount)
{
    using Reason = MCPLeftOutTool::Reason;
    // Takes the translator's place and returns each key unchanged, so the expected texts below are
    // the keys themselves with the numbers and names filled in.
    const auto same = [](const char *key) { return QString::fromUtf8(key); };
    EXPECT_EQ(connections::toolCountText(1, same), QStringLiteral("1 tool"));
    // Zero takes the plural form.
    EXPECT_EQ(connections::toolCountText(0, same), QStringLiteral("0 tools"));
    EXPECT_EQ(connections::toolCountText(40, same), QStringLiteral("40 tools"));
    // Nothing left out gives an empty text, not a bare "Left out:".
    EXPECT_EQ(connections::leftOutToolsText({}, same), QString());
    // The tools marked tooMany are not named one by one. "d" and "e" turn up in the expected text
    // only as "2 tools", after the named ones.
    const std::vector<MCPLeftOutTool> many{{QStringLiteral("a"), Reason::sameName}, {QStringLiteral("b"), Reason::taskOnly},
        {QString(200, u't').left(128), Reason::nameTooLong}, {QStringLiteral("d"), Reason::tooMany},
        {QStringLiteral("e"), Reason::tooMany}};
    EXPECT_EQ(connections::leftOutToolsText(many, same),
        QStringLiteral("Left out: a (another tool has the same name); b (it runs only as a background task); ")
            + QString(128, u't') + QStringLiteral(" (its name is longer than 128 characters); 2 tools (the service lists more than 256 tools)"));
    std::vector<MCPLeftOutTool> more = many;
    // Five tools now have a reason of their own. The first three are named (x, y, a), the other
    // two (b and the long name) become "and 2 more", and the two tooMany tools keep their separate
    // count: 3 + 2 + 2 makes the seven in the list.
    more.insert(more.begin(), {{QStringLiteral("x"), Reason::noInputSchema}, {QStringLiteral("y"), Reason::noName}});
    EXPECT_EQ(connections::leftOutToolsText(more, same),
        QStringLiteral("Left out: x (it does not say what it takes); y (it has no name); a (another tool has the same name) "
                       "and 2 more; 2 tools (the service lists more than 256 tools)"));
    // 5,000 tools, of which the first 256 are offered: the reason of the others is said once, with their count.
    std::vector<MCPLeftOutTool> past;
    // The indexes run from 256 to 4999, which makes 5000 - 256 = 4744 tools.
    for (int index = 256; index < 5000; ++index)
        past.push_back({QStringLiteral("t") + QString::number(index), Reason::tooMany});
    EXPECT_EQ(connections::leftOutToolsText(past, same), QStringLiteral("Left out: 4744 tools (the service lists more than 256 tools)"));
    // A single tool takes the singular here too, as in toolCountText.
    EXPECT_EQ(connections::leftOutToolsText({{QStringLiteral("e"), Reason::tooMany}}, same),
        QStringLiteral("Left out: 1 tool (the service lists more than 256 tools)"));
    EXPECT_EQ(connections::leftOutToolsText({{QStringLiteral("deep"), Reason::tooDeep}}, same),
        QStringLiteral("Left out: deep (its schema is nested too deeply to use)"));
}

TEST(ConnectionsRules, AToolListingCutAfterItsPagesSaysSo)
{
    const auto same = [](const char *key) { return QString::fromUtf8(key); };
    MCPServerInfo info;
    // A fresh MCPServerInfo has the flag off, and a listing that was read to its end says nothing.
    EXPECT_EQ(connections::toolListCutText(info, same), QString());
    info.toolListCut = true;
    EXPECT_EQ(connections::toolListCutText(info, same),
        QStringLiteral("The service's list of tools did not end after 20 pages: only the tools of those pages are offered."));
}

// The add form says when one of the person's own services already uses the address typed: the same service whatever
// the letter case of its host or a trailing "/"; a built-in provider's address, another path or an address still
// being typed says nothing.
TEST(ConnectionsRules, TheAddFormSaysWhenTheAddressIsAlreadyOneOfTheServices)
{
    const auto same = [](const char *key) { return QString::fromUtf8(key); };
    // The last value tells a service of the person's own (false) from a built-in one (true), and
    // only the first sort may produce the note.
    const MCPProvider own{QUuid::createUuid(), QStringLiteral("Workbench"), QUrl(QStringLiteral("https://tools.example/mcp")),
        MCPProvider::Authentication(Kind::none), false};
    const MCPProvider builtIn{QUuid::createUuid(), QStringLiteral("Vemaris"), QUrl(QStringLiteral("https://mcp.vemaris.example/mcp")),
        MCPProvider::Authentication(Kind::oauth), true};
    // The built-in service stands first, so the search has to go past it to reach the person's
    // own.
    const std::vector<MCPProvider> providers{builtIn, own};
    const QString note = QStringLiteral("“Workbench” already uses this address: adding it again replaces it once the new "
                                        "one connects.");
    // The last two rows, a bare scheme and an empty text, have no host to compare and must stay
    // silent.
    const struct {
        const char *address;
        QString note;
    } cases[] = {
        {"https://tools.example/mcp", note},
        {"https://TOOLS.example/mcp/", note},
        {"https://tools.example/mcp/v2", QString()},
        {"https://mcp.vemaris.example/mcp", QString()},
        {"https://", QString()},
        {"", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(connections::sameAddressNote(providers, QString::fromUtf8(c.address), same), c.note);
    }
}

// A run of characters without a space (a tool's name) gets a place to break after every 32, so that a label that
// wraps its words shows it whole.
TEST(ConnectionsRules, ALongRunWithoutASpaceGetsPlacesToBreak)
{
    // U+200B is the zero-width space: it draws nothing but lets a line break at its place.
    const QChar gap(0x200B);
    EXPECT_EQ(connections::wrappableText(QStringLiteral("Left out: short_name (why)")), QStringLiteral("Left out: short_name (why)"));
    EXPECT_EQ(connections::wrappableText(QString(32, u'a')), QString(32, u'a'));
    // The limit lies between 32 and 33: a run of exactly 32 is left alone, and the 33rd character
    // brings the first break before it.
    EXPECT_EQ(connections::wrappableText(QString(33, u'a')), QString(32, u'a') + gap + u'a');
    // A run of 64 gets one break in the middle and none at its end, because the space that follows
    // already lets the line break. The count starts again after that space.
    EXPECT_EQ(connections::wrappableText(QString(64, u'b') + u' ' + QString(3, u'c')),
        QString(32, u'b') + gap + QString(32, u'b') + u' ' + QString(3, u'c'));
    EXPECT_EQ(connections::wrappableText(QString()), QString());
}
