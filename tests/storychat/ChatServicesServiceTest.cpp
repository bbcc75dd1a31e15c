// The chat services against the local stand-in: analytics batches with the install token only where app_event
// declares it, a server without app_event failing the batch, a chat deletion that outlasts the quit's wait kept and
// sent again, and the chat tool gateway: its exact list of thirteen tools, a lost read sent again but never a lost
// write, an error answer that changes nothing and an unreadable write that has forgotten the caches all the same.
// Connected servers' tools for the chat model on real servers: a stop, structured results, and the question about a
// call in the schema's order.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/qaservice/RealMCPServer.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct ChatServiceFixture : WorkspaceServiceFixture {
    explicit ChatServiceFixture(const QJsonObject &steering = {})
    {
        start();
        StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        services = ChatServices::attach(*model);
        if (!steering.isEmpty())
            (void)service.controlRequest("POST", QStringLiteral("/__generalchat"), QJsonDocument(steering).toJson(QJsonDocument::Compact));
        connectAndSignIn();
    }

    [[nodiscard]] QJsonObject chatState() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__generalchat"))).object();
    }

    // A real server added by the person under `name` without a sign-in, and connected.
    MCPProvider connectRealServer(const RealMCPServer &server, const QString &name)
    {
        // The fresh id lets two servers be added under the same name and still be told apart,
        // since routes address a provider by id.
        const MCPProvider provider{QUuid::createUuid(), name, server.endpoint(),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::none), false};
        // The new provider goes at the end of a copy of the current list; setting a list with this
        // one alone would leave the workspace out.
        auto providers = model->providers();
        providers.push_back(provider);
        model->setProviders(providers);
        // connect gets nothing but the id, so the provider has to be in the model's list by now.
        // No key is passed because the provider needs no sign-in.
        run(connections->connect(provider.id));
        return provider;
    }

    WorkspaceToolHub *hub = nullptr;
    ChatServices *services = nullptr;
};

// One event and an install token, which is what the token test counts on. The literal has to stay
// a JSON object, since the result of asObject is dereferenced at once.
JSONValue::Object analyticsBatch()
{
    return *JSONValue::parse(QByteArray(R"({"app":"linux","app_version":"1.0","install_id":"i-1","install_token":"tok",
        "events":[{"name":"buy_credits_opened","props":{},"at":"2026-01-01T00:00:00Z"}]})")).asObject();
}

} // namespace

TEST(ChatServicesService, TheInstallTokenReachesOnlyAServerThatDeclaresIt)
{
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared);
        ChatServiceFixture fixture({{QStringLiteral("appEventDeclaresToken"), declared}});
        run(fixture.services->sendAppEvent(analyticsBatch()));
        const QJsonArray batches = fixture.chatState()[QStringLiteral("batches")].toArray();
        ASSERT_EQ(batches.size(), 1);
        const QJsonObject batch = batches[0].toObject();
        EXPECT_EQ(batch[QStringLiteral("app")].toString(), QStringLiteral("linux"));
        // Comparing with declared covers both directions in one line: the token must arrive when
        // the schema names it and must be missing when it does not. The neighbouring checks show
        // that the rest of the batch is left as it was.
        EXPECT_EQ(batch.contains(QStringLiteral("install_token")), declared);
        EXPECT_EQ(batch[QStringLiteral("events")].toArray().size(), 1);
    }
    ChatServiceFixture missing({{QStringLiteral("appEventMode"), QStringLiteral("missing")}});
    // The failure has to come out of the task as an exception, so the caller learns that the batch
    // was not taken. The test does not ask for a particular type.
    EXPECT_ANY_THROW(run(missing.services->sendAppEvent(analyticsBatch())));
}

TEST(ChatServicesService, ADeletionTheQuitCouldNotFinishIsSentAgainLater)
{
    ChatServiceFixture fixture;
    // The quit finds the chat to delete on the model, so the id has to be set before the pending
    // work is run.
    fixture.model->setPendingChatDeleteID(QStringLiteral("chat-2"));
    run(fixture.services->finishPendingWorkBeforeQuit());
    // The stand-in answers after 3.5 s; the quit stopped waiting at 3 s and kept the deletion.
    EXPECT_EQ(fixture.services->keptDeletions(), QStringList{QStringLiteral("chat-2")});
    // The call did reach the service, so what was kept is a deletion without an answer and not one
    // that was never sent. The later repeat can therefore meet a chat that is already gone.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("chat_delete")), 1);

    (void)fixture.service.controlRequest("POST", QStringLiteral("/__generalchat"), QByteArray(R"({"deleteDelayMs":0})"));
    // With the delay at 0 the answer comes in time, and the confirmed deletion leaves the kept
    // list. The service's own list is checked as well, because an empty kept list alone would not
    // prove that the chat was deleted.
    run(fixture.services->resendKeptDeletions());
    EXPECT_TRUE(fixture.services->keptDeletions().isEmpty());
    const QJsonArray chats = fixture.chatState()[QStringLiteral("chats")].toArray();
    EXPECT_FALSE(chats.contains(QStringLiteral("chat-2")));
}

TEST(ChatServicesService, AServiceToolOfADisconnectedServiceReconnectsWithItsStoredCredential)
{
    ChatServiceFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    // In this mode the call runs without the consent question. With a question open, run would
    // wait for an answer that nobody in this test gives.
    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    // The reconnection depends on this credential, so its presence is checked first; otherwise a
    // failure further down could have a different cause than the one under test.
    ASSERT_TRUE(fixture.model->storedCredential(fixture.standInID));
    // Drops the client and leaves the provider and its credential in place, which is the state of
    // a service that is known and signed in but not connected.
    fixture.model->setClient(fixture.standInID, nullptr);
    ASSERT_FALSE(fixture.model->hasClient(fixture.standInID));

    // A route holds the provider's id, the name shown to the person and the tool's name on that
    // server. The call finds its server by the id, so the shown name may repeat.
    const ServiceToolRoute route{fixture.standInID, QStringLiteral("Stand-in"), QStringLiteral("echo")};
    const ServiceToolAnswer answer = run(tools->runServiceTool(route, {{QStringLiteral("text"), JSONValue(QStringLiteral("hello"))}}));
    EXPECT_EQ(answer, (ServiceToolAnswer{QStringLiteral("hello"), false}));
    EXPECT_TRUE(fixture.model->hasClient(fixture.standInID));
    // One echo in total: reconnecting first must not make the call go out twice.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("echo")), 1);
}

// A service's result with a text, a picture, an embedded text, an embedded file and a link: all five reach the chat
// model in that order, the picture also as itself beside the text.
TEST(ChatServicesService, EveryPartOfAServicesResultGoesToTheChatModelInOrder)
{
    ChatServiceFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    QUrl endpoint = fixture.service.httpEndpoint();
    endpoint.setPath(QStringLiteral("/postcards-mcp"));
    const MCPProvider postcards{QUuid::createUuid(), QStringLiteral("Postcards"), endpoint,
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    auto providers = fixture.model->providers();
    providers.push_back(postcards);
    fixture.model->setProviders(providers);
    // This provider takes a bearer token, so the key is handed over here, unlike in
    // connectRealServer.
    run(fixture.connections->connect(postcards.id, fixture.key(), true));
    ASSERT_TRUE(fixture.model->hasClient(postcards.id));

    const ServiceToolRoute route{postcards.id, QStringLiteral("Postcards"), QStringLiteral("pack_postcard")};
    const ServiceToolAnswer answer = run(tools->runServiceTool(route,
        {{QStringLiteral("items"), JSONValue(JSONValue::Array{JSONValue("rope"), JSONValue("map")})}}));
    EXPECT_FALSE(answer.isError) << answer.text.toStdString();
    // Parts that are not plain text become one bracketed line each: the picture with type and
    // size, the file with name, type and byte count, the link with title and address. Both sides
    // are turned into std::string so that a failed comparison prints as readable text.
    EXPECT_EQ(answer.text.toStdString(), QStringLiteral("Packed: rope, map\n[picture: image/png, 96×60]\nLabel: fragile\n"
                                                        "[file: manifest.pdf, application/pdf, 17 bytes]\n"
                                                        "[link: Tracking page, https://parcels.example.com/track/7]")
                                              .toStdString());
    ASSERT_TRUE(answer.picture);
    EXPECT_EQ(answer.picture->mime, QStringLiteral("image/png"));
    // The decoded bytes must open with the PNG signature, which shows that the picture itself was
    // passed on and fits its declared type. The P after the escape is no hex digit, so \x89 ends
    // there as intended.
    EXPECT_TRUE(QByteArray::fromBase64(answer.picture->base64.toLatin1()).startsWith("\x89PNG"));
}

TEST(ChatServicesService, AnotherConnectedServicesToolsAreOfferedAndAChargeAlwaysAsks)
{
    ChatServiceFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    QUrl notesEndpoint = fixture.service.httpEndpoint();
    notesEndpoint.setPath(QStringLiteral("/notes-mcp"));
    const MCPProvider notes{QUuid::createUuid(), QStringLiteral("Notes"), notesEndpoint,
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    auto providers = fixture.model->providers();
    providers.push_back(notes);
    fixture.model->setProviders(providers);
    run(fixture.connections->connect(notes.id, fixture.key(), true));
    ASSERT_TRUE(fixture.model->hasClient(notes.id));

    const std::vector<JSONValue> definitions = tools->serviceToolDefinitions({});
    std::map<QString, ServiceToolRoute> byTool;
    // The routes are keyed by the local name the model sees. Turning them round to the server's
    // own tool name lets the test pick a tool without knowing which local names carry a digest,
    // and the id check leaves out the other services.
    for (const auto &[name, route] : tools->serviceToolRoutes()) {
        if (route.providerID == notes.id)
            byTool[route.tool] = route;
    }
    // Its notes tools and its library's two.
    ASSERT_EQ(byTool.size(), 8u);
    EXPECT_EQ(tools->serviceToolsOmitted(), 0);
    // Every local name is one a chat model takes; the long name and the second of two names that read the same
    // end with a digest.
    const QRegularExpression hashed(QStringLiteral("_[0-9a-f]{8}$"));
    // Counted over the Notes routes alone. More than two would mean that ordinary names get a
    // digest too; fewer would mean that a clash or an overlong name went through unchanged.
    int digests = 0;
    for (const auto &[name, route] : tools->serviceToolRoutes()) {
        if (route.providerID != notes.id)
            continue;
        // The length holds for the finished name, digest included, so a long name has to be cut
        // far enough to leave room for the underscore and its eight digits.
        EXPECT_LE(name.size(), 64) << name.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^local_[a-z0-9_]+$")).match(name).hasMatch()) << name.toStdString();
        digests += hashed.match(name).hasMatch() ? 1 : 0;
    }
    EXPECT_EQ(digests, 2);

    // A change goes through without a question when everything is allowed.
    const ServiceToolAnswer added = run(tools->runServiceTool(byTool.at(QStringLiteral("add_note")),
        {{QStringLiteral("text"), JSONValue(QStringLiteral("buy milk"))}}));
    EXPECT_FALSE(added.isError);
    // No question may be left open after the change; one left here would also blur the check for
    // the purchase's question below.
    EXPECT_FALSE(tools->serviceToolConsent());

    // A charge asks all the same; refused, nothing is bought.
    const auto buy = [&](bool allow) {
        std::optional<ServiceToolAnswer> answer;
        // The coroutine captures nothing and takes its inputs as parameters, which live in its own
        // frame. The answer is passed by reference, so it has to outlive the task; the wait before
        // the return is there for that.
        auto running = [](ServiceTools *serviceTools, ServiceToolRoute route, std::optional<ServiceToolAnswer> &out)
            -> QCoro::Task<> {
            // The model already sends confirm as true. That does not stand in for the person's
            // consent: the question has to come up regardless.
            JSONValue::Object arguments{{QStringLiteral("pack"), JSONValue(QStringLiteral("cats"))},
                {QStringLiteral("confirm"), JSONValue(true)}};
            auto running = serviceTools->runServiceTool(route, std::move(arguments));
            out = co_await running;
        };
        // A QCoro task starts at once and runs to its first suspension, so the question is
        // expected on the very next line without a turn of the event loop.
        auto task = running(tools, byTool.at(QStringLiteral("buy_sticker")), answer);
        EXPECT_TRUE(tools->serviceToolConsent());
        tools->answerServiceToolConsent(allow);
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // If the wait ran out, the expectation above has already recorded it; value_or then
        // returns an empty answer where value would throw.
        return answer.value_or(ServiceToolAnswer{});
    };
    // The refusal comes first and the text names the service and the tool. Being refused once must
    // not block the later purchase, which is allowed and succeeds.
    EXPECT_EQ(buy(false).text, QStringLiteral("The person did not allow using Notes · buy_sticker."));
    EXPECT_FALSE(buy(true).isError);
    const QJsonObject state = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__notes"))).object();
    // Two attempts and one charge: the refused call never got as far as buying.
    EXPECT_EQ(state[QStringLiteral("charges")].toInt(), 1);
    EXPECT_EQ(state[QStringLiteral("items")].toArray().size(), 1);
}

TEST(ChatToolHubService, EveryChatToolPassesAndAnyOtherNameIsRefusedBeforeAnythingIsSent)
{
    ChatServiceFixture fixture({{QStringLiteral("deleteDelayMs"), 0}});
    // Returns a copy, because the parsed value is a temporary and a pointer into it would dangle
    // after the statement.
    const auto object = [](const char *json) { return *JSONValue::parse(QByteArray(json)).asObject(); };
    const std::pair<const char *, const char *> calls[] = {
        {"chat_models", "{}"},
        {"chat_list", R"({"limit":40,"offset":0})"},
        {"chat_read", R"({"chat_id":"chat-1","limit":12})"},
        {"chat_create", "{}"},
        {"chat_rename", R"({"chat_id":"chat-2","title":"Storm at dusk"})"},
        {"chat_pin", R"({"chat_id":"chat-2","pinned":true})"},
        {"chat_delete", R"({"chat_id":"chat-3"})"},
        {"chat_send", R"({"chat_id":"chat-1","content":"yes"})"},
        {"chat_run_proposal", R"({"chat_id":"chat-1","message_id":"c1-m6","provider":"flux"})"},
        {"chat_make_film", R"({"chat_id":"chat-1","message_id":"c1-m6","storyboard_id":"sb-1","mode":"agent"})"},
        {"chat_tool_result", R"({"chat_id":"chat-1","call_id":"call-1","result":{"text":"three files"}})"},
        {"chat_cancel", R"({"chat_id":"chat-1"})"},
        {"chat_connection_status", R"({"chat_id":"chat-1","status":"connected"})"},
    };
    // Ties the table to the gateway's own list: a tool added there fails here until it gets a row.
    // With equal sizes, distinct names and each row passing, the table and the list hold the same
    // names.
    ASSERT_EQ(std::size(calls), size_t(ChatServices::chatToolNames().size()));
    for (const auto &[name, arguments] : calls) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW((void)run(fixture.services->callChatTool(QString::fromLatin1(name), object(arguments),
            ChatToolTimeouts::standard)));
        // Exactly one call per tool also shows that none of them is repeated when its answer
        // arrives.
        EXPECT_EQ(fixture.service.toolCalls(QLatin1String(name)), 1);
    }

    const QList<QAServiceLogEntry> before = fixture.service.log();
    // The last entry is read below, which needs a log that is not empty.
    ASSERT_FALSE(before.isEmpty());
    // Near misses on purpose: another case, a letter too many, a letter too few, a name of another
    // family and the empty name. A comparison by prefix or without regard to case would let some
    // of them through.
    for (const char *name : {"Chat_send", "chat_sendx", "chat_model", "storychat_list_threads", ""}) {
        SCOPED_TRACE(name);
        // Caught by hand because the error's case matters: the same exception type also carries
        // lost connections and error answers of the service.
        try {
            (void)run(fixture.services->callChatTool(QString::fromLatin1(name), {}, ChatToolTimeouts::standard));
            ADD_FAILURE() << "sent";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidResponse);
        }
    }
    // Asks for the entries after the last one seen before the loop. None may exist, so the refusal
    // happens in the client and not as an error answer from the service.
    EXPECT_TRUE(fixture.service.log(before.last().sequence).isEmpty());
}

TEST(ChatToolHubService, OnlyALostReadIsSentAgain)
{
    ChatServiceFixture fixture({{QStringLiteral("dropReads"), 1}, {QStringLiteral("dropWrites"), 1}});
    const JSONValue::Object read{{QStringLiteral("chat_id"), JSONValue(QStringLiteral("chat-1"))}};
    const JSONValue page(run(fixture.services->callChatTool(QStringLiteral("chat_read"), read, ChatToolTimeouts::standard)));
    ASSERT_NE(page["messages"].asArray(), nullptr);
    // The repeat has to deliver the full page; a result pieced together from the lost attempt
    // would not show six messages.
    EXPECT_EQ(page["messages"].asArray()->size(), 6u);
    // One call whose answer was lost and one repeat. The caller sees neither an error nor a sign
    // of the second attempt.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("chat_read")), 2);

    const JSONValue::Object rename{{QStringLiteral("chat_id"), JSONValue(QStringLiteral("chat-2"))},
        {QStringLiteral("title"), JSONValue(QStringLiteral("Storm at dusk"))}};
    try {
        (void)run(fixture.services->callChatTool(QStringLiteral("chat_rename"), rename, ChatToolTimeouts::standard));
        ADD_FAILURE() << "the lost write answered";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
    }
    // A write is left at one attempt because the client cannot tell a lost request from a lost
    // answer. Repeating it could carry out the same change twice, which for a message or a paid
    // call would matter.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("chat_rename")), 1);
    // The service did it all the same; only its answer was lost.
    EXPECT_EQ(fixture.chatState()[QStringLiteral("records")][QStringLiteral("chat-2")][QStringLiteral("title")].toString(),
        QStringLiteral("Storm at dusk"));
}

TEST(ChatToolHubService, AnErrorAnswerChangesNothingAndAnUnreadableWriteHasForgottenTheCaches)
{
    ChatServiceFixture fixture;
    StoryboardProjects *projects = StoryboardProjects::of(*fixture.model);
    // Serves as a marker: the test asks whether this time is still there afterwards, not what it
    // says. The home models are loaded next, so both caches are filled before the first write.
    const QDateTime fetched = QDateTime::currentDateTimeUtc();
    projects->setStoryChatBalanceFetchedAt(fetched);
    (void)run(fixture.services->loadHomeChatModels());
    const JSONValue::Object pin{{QStringLiteral("chat_id"), JSONValue(QStringLiteral("chat-3"))},
        {QStringLiteral("pinned"), JSONValue(true)}};

    (void)fixture.service.controlRequest("POST", QStringLiteral("/__generalchat"),
        QByteArray(R"({"toolErrors":{"chat_pin":"Pinning is resting."}})"));
    try {
        (void)run(fixture.services->callChatTool(QStringLiteral("chat_pin"), pin, ChatToolTimeouts::standard));
        ADD_FAILURE() << "an error answer passed";
    } catch (const MCPClientError &error) {
        // Status 0 sets an error answer of the tool apart from an HTTP failure, and the service's
        // sentence is kept word for word.
        EXPECT_EQ(error, MCPClientError::transport(0, QStringLiteral("Pinning is resting.")));
        EXPECT_EQ(error.message(), QStringLiteral("Pinning is resting."));
    }
    // The service refused, so nothing changed there and what the client remembers still holds.
    // Both the balance time and the home models have to survive.
    EXPECT_EQ(projects->storyChatBalanceFetchedAt(), fetched);
    (void)run(fixture.services->loadHomeChatModels());
    // Two loads and one call: the second load was served from the cache.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("chat_models")), 1);

    (void)fixture.service.controlRequest("POST", QStringLiteral("/__generalchat"),
        QByteArray(R"({"toolErrors":{},"unreadable":["chat_pin"]})"));
    try {
        (void)run(fixture.services->callChatTool(QStringLiteral("chat_pin"), pin, ChatToolTimeouts::standard));
        ADD_FAILURE() << "an unreadable answer passed";
    } catch (const MCPClientError &error) {
        // The answer cannot be read, yet the caller gets a definite error and not an empty
        // success.
        EXPECT_EQ(error, unreadableStoryboardResponse());
    }
    // The pin took effect on the service although the client could not read the answer. That is
    // why the caches have to go in this case: they may describe a state from before the write.
    EXPECT_EQ(fixture.chatState()[QStringLiteral("records")][QStringLiteral("chat-3")][QStringLiteral("pinned")].toBool(), true);
    EXPECT_FALSE(projects->storyChatBalanceFetchedAt());
    (void)run(fixture.services->loadHomeChatModels());
    // The third load has to ask the service again, which shows that the cached models were dropped
    // along with the balance time.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("chat_models")), 2);
}

// The chat's Stop during a call of another service's tool that does not answer (a server on tmcp): the call ends at
// once, saying it was stopped, and the server is told at once; the call carried a progress token of its own.
TEST(ChatServicesService, StoppingAServiceToolCallReachesTheServer)
{
    ChatServiceFixture fixture;
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    const MCPProvider waiting = fixture.connectRealServer(server, QStringLiteral("Waiting room"));
    ASSERT_TRUE(fixture.model->hasClient(waiting.id));

    CancellationSource stop;
    std::optional<ServiceToolAnswer> answer;
    // The lambda is called on the spot and its closure ends with this statement, while the
    // coroutine lives on. Captures would dangle after the first suspension, so tools, route and
    // token come in as parameters; answer is a reference and has to outlive the call.
    auto calling = [](ServiceTools *serviceTools, ServiceToolRoute route, CancellationToken token,
                       std::optional<ServiceToolAnswer> &out) -> QCoro::Task<> {
        out = co_await serviceTools->runServiceTool(std::move(route), {}, std::move(token), {});
    }(tools, ServiceToolRoute{waiting.id, waiting.name, QStringLiteral("wait")}, stop.token(), answer);
    // Gives the first received message with this method, or nothing while none has come in, so it
    // can be polled by waitUntil and read afterwards.
    const auto messageOf = [&](const QString &method) -> std::optional<QJsonObject> {
        for (const QJsonValue &each : server.received()) {
            if (each.toObject().value(QStringLiteral("method")).toString() == method)
                return each.toObject();
        }
        return std::nullopt;
    };
    // Stop is pressed after the server has the call. Cancelled earlier, the call might end before
    // anything was sent, and there would be no request for the server to be told about.
    ASSERT_TRUE(waitUntil([&] { return messageOf(QStringLiteral("tools/call")).has_value(); }));
    const QJsonObject call = *messageOf(QStringLiteral("tools/call"));
    EXPECT_FALSE(call[QStringLiteral("params")][QStringLiteral("_meta")][QStringLiteral("progressToken")].toString().isEmpty());
    stop.cancel();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The stopped call ends as an answer marked as an error with a fixed text, not as an
    // exception, so the chat model gets a result it can read.
    EXPECT_EQ(*answer, (ServiceToolAnswer{QString::fromLatin1(kServiceToolStoppedText), true}));
    // The call ends on the client's side without waiting for the server, so the notice may arrive
    // a little later and needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return messageOf(QStringLiteral("notifications/cancelled")).has_value(); }));
    // The notice has to carry the id of the very request it cancels, or the server could not match
    // it. The two are compared as JSON values, so a number sent back as a string would fail.
    EXPECT_EQ(messageOf(QStringLiteral("notifications/cancelled"))->value(QStringLiteral("params"))[QStringLiteral("requestId")],
        call.value(QStringLiteral("id")));
}

// Through the chat's road to real servers: the model reads a structured result as its data beside the service's text
// (a storm warning only in the data, true, 1 and "1" apart), and a text that already is the data's JSON once.
TEST(ChatServicesService, AStructuredResultReachesTheChatModelAsItsData)
{
    const struct {
        RealMCPServer::Kind kind;
        const char *tool;
        JSONValue::Object arguments;
        // Holds the complete text, so a second copy of the data, a changed key order or a number
        // turned into a string makes the comparison fail.
        QString expected;
    } cases[] = {
        {RealMCPServer::Kind::tmcp, "forecast", {},
         QStringLiteral("Sunny, 22 °C\nStructured content (JSON): "
                        "{\"conditions\":\"Sunny\",\"temperature\":22,\"storm_warning\":true,\"level\":1,\"code\":\"1\"}")},
        {RealMCPServer::Kind::everything, "get-structured-content",
         {{QStringLiteral("location"), JSONValue(QStringLiteral("New York"))}},
         QStringLiteral("{\"temperature\":33,\"conditions\":\"Cloudy\",\"humidity\":82}")},
    };
    ChatServiceFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        // A new server for each pass, while the fixture and its provider list stay. Both providers
        // are called Weather, but the second has an id of its own, so its route cannot lead to the
        // first server.
        RealMCPServer server(c.kind);
        const MCPProvider weather = fixture.connectRealServer(server, QStringLiteral("Weather"));
        ASSERT_TRUE(fixture.model->hasClient(weather.id));
        const ServiceToolAnswer answer
            = run(tools->runServiceTool(ServiceToolRoute{weather.id, weather.name, QString::fromLatin1(c.tool)}, c.arguments));
        EXPECT_FALSE(answer.isError) << answer.text.toStdString();
        EXPECT_EQ(answer.text.toStdString(), c.expected.toStdString());
    }
}

// The person's question about the chat model's call of a real server's tool (typed_echo on tmcp) shows the arguments
// in the order the tool's schema writes them, the members of a nested object too, whatever order the model gave.
TEST(ChatServicesService, TheQuestionAboutACallShowsItsArgumentsInTheSchemasOrderAtEveryDepth)
{
    // The mode for service tools is left alone in this test, since allowing everything would skip
    // the question whose text is checked.
    ChatServiceFixture fixture;
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    const MCPProvider echo = fixture.connectRealServer(server, QStringLiteral("Echo room"));
    ASSERT_TRUE(fixture.model->hasClient(echo.id));

    // The order here differs from the schema's at both depths: urgent comes first though the
    // schema puts it last, and age stands before name inside person.
    const JSONValue given = JSONValue::parse(
        R"({"urgent": false, "person": {"age": 34, "name": "Ana"}, "label": "Harbour", "grid": [[1, 2]], "ratio": null})");
    std::optional<ServiceToolAnswer> answer;
    auto calling = [](ServiceTools *serviceTools, ServiceToolRoute route, JSONValue::Object arguments,
                       std::optional<ServiceToolAnswer> &out) -> QCoro::Task<> {
        out = co_await serviceTools->runServiceTool(std::move(route), std::move(arguments));
    }(tools, ServiceToolRoute{echo.id, echo.name, QStringLiteral("typed_echo")}, *given.asObject(), answer);
    // The wait leaves open how many turns of the event loop pass before the question appears,
    // unlike the purchase test, which expects it at once.
    ASSERT_TRUE(waitUntil([&] { return tools->serviceToolConsent().has_value(); }));
    // Top level becomes label, ratio, person, grid, urgent, and person becomes name, age. A null
    // argument is shown and not dropped, and the array keeps its order, since position carries
    // meaning there.
    EXPECT_EQ(tools->serviceToolConsent()->fullArguments,
        QStringLiteral(R"({"label":"Harbour","ratio":null,"person":{"name":"Ana","age":34},"grid":[[1,2]],"urgent":false})"));
    // Refusing ends the call without running the tool. The wait that follows matters too: the
    // coroutine still writes to answer, which must not go out of scope before that.
    tools->answerServiceToolConsent(false);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
}
