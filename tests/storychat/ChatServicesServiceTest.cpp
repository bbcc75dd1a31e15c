// The chat services against the local stand-in: analytics batches with the install token only where app_event
// declares it, a server without app_event failing the batch, and a chat deletion that outlasts the quit's wait
// kept and sent again.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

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

    WorkspaceToolHub *hub = nullptr;
    ChatServices *services = nullptr;
};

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
        EXPECT_EQ(batch.contains(QStringLiteral("install_token")), declared);
        EXPECT_EQ(batch[QStringLiteral("events")].toArray().size(), 1);
    }
    ChatServiceFixture missing({{QStringLiteral("appEventMode"), QStringLiteral("missing")}});
    EXPECT_ANY_THROW(run(missing.services->sendAppEvent(analyticsBatch())));
}

TEST(ChatServicesService, ADeletionTheQuitCouldNotFinishIsSentAgainLater)
{
    ChatServiceFixture fixture;
    fixture.model->setPendingChatDeleteID(QStringLiteral("chat-2"));
    run(fixture.services->finishPendingWorkBeforeQuit());
    // The stand-in answers after 3.5 s; the quit stopped waiting at 3 s and kept the deletion.
    EXPECT_EQ(fixture.services->keptDeletions(), QStringList{QStringLiteral("chat-2")});
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("chat_delete")), 1);

    (void)fixture.service.controlRequest("POST", QStringLiteral("/__generalchat"), QByteArray(R"({"deleteDelayMs":0})"));
    run(fixture.services->resendKeptDeletions());
    EXPECT_TRUE(fixture.services->keptDeletions().isEmpty());
    const QJsonArray chats = fixture.chatState()[QStringLiteral("chats")].toArray();
    EXPECT_FALSE(chats.contains(QStringLiteral("chat-2")));
}

TEST(ChatServicesService, AServiceToolOfADisconnectedServiceReconnectsWithItsStoredCredential)
{
    ChatServiceFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    ASSERT_TRUE(fixture.model->storedCredential(fixture.standInID));
    fixture.model->setClient(fixture.standInID, nullptr);
    ASSERT_FALSE(fixture.model->hasClient(fixture.standInID));

    const ServiceToolRoute route{fixture.standInID, QStringLiteral("Stand-in"), QStringLiteral("echo")};
    const ServiceToolAnswer answer = run(tools->runServiceTool(route, {{QStringLiteral("text"), JSONValue(QStringLiteral("hello"))}}));
    EXPECT_EQ(answer, (ServiceToolAnswer{QStringLiteral("hello"), false}));
    EXPECT_TRUE(fixture.model->hasClient(fixture.standInID));
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("echo")), 1);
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
    for (const auto &[name, route] : tools->serviceToolRoutes()) {
        if (route.providerID == notes.id)
            byTool[route.tool] = route;
    }
    // Its notes tools and its library's two.
    ASSERT_EQ(byTool.size(), 5u);
    EXPECT_EQ(tools->serviceToolsOmitted(), 0);

    // A change goes through without a question when everything is allowed.
    const ServiceToolAnswer added = run(tools->runServiceTool(byTool.at(QStringLiteral("add_note")),
        {{QStringLiteral("text"), JSONValue(QStringLiteral("buy milk"))}}));
    EXPECT_FALSE(added.isError);
    EXPECT_FALSE(tools->serviceToolConsent());

    // A charge asks all the same; refused, nothing is bought.
    const auto buy = [&](bool allow) {
        std::optional<ServiceToolAnswer> answer;
        auto running = [](ServiceTools *serviceTools, ServiceToolRoute route, std::optional<ServiceToolAnswer> &out)
            -> QCoro::Task<> {
            JSONValue::Object arguments{{QStringLiteral("pack"), JSONValue(QStringLiteral("cats"))},
                {QStringLiteral("confirm"), JSONValue(true)}};
            auto running = serviceTools->runServiceTool(route, std::move(arguments));
            out = co_await running;
        };
        auto task = running(tools, byTool.at(QStringLiteral("buy_sticker")), answer);
        EXPECT_TRUE(tools->serviceToolConsent());
        tools->answerServiceToolConsent(allow);
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(ServiceToolAnswer{});
    };
    EXPECT_EQ(buy(false).text, QStringLiteral("The person did not allow using Notes · buy_sticker."));
    EXPECT_FALSE(buy(true).isError);
    const QJsonObject state = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__notes"))).object();
    EXPECT_EQ(state[QStringLiteral("charges")].toInt(), 1);
    EXPECT_EQ(state[QStringLiteral("items")].toArray().size(), 1);
}
