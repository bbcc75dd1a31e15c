// Service tools for chat models against scripted connections: the mode table with the person's questions (a call
// that confirms a charge asks even when everything is allowed), the budget of tools and bytes, the answers' limits
// and a service that is not connected.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/ServiceTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

const QUuid kOtherService = QUuid::fromString(QStringLiteral("{55555555-5555-5555-5555-555555555555}"));

struct ServiceToolsFixture : StoryboardFixture {
    ServiceToolsFixture()
        : tools(ServiceTools::attach(*model))
    {
        connect(workspaceProvider(), {"list_films", "read_scenes", "film_status"});
        tools->callTool = [this](std::shared_ptr<MCPClient>, QString tool, JSONValue::Object arguments)
            -> QCoro::Task<MCPCallResult> {
            calls.push_back({tool, arguments});
            co_return textResult(answerText);
        };
    }

    void setMode(const char *mode) { environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QString::fromLatin1(mode)); }

    // Starts a call and returns its answer once the person (if asked) answered `allow`.
    std::optional<ServiceToolAnswer> call(JSONValue::Object arguments, std::optional<bool> allow)
    {
        std::optional<ServiceToolAnswer> answer;
        auto running = [](ServiceTools *tools, JSONValue::Object arguments, std::optional<ServiceToolAnswer> &out)
            -> QCoro::Task<> { out = co_await tools->runServiceTool(route(), std::move(arguments)); };
        auto task = running(tools, std::move(arguments), answer);
        QCoreApplication::processEvents();
        if (allow && tools->serviceToolConsent())
            tools->answerServiceToolConsent(*allow);
        (void)waitUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(500));
        return answer;
    }

    static ServiceToolRoute route() { return {kOtherService, QStringLiteral("Notes"), QStringLiteral("add_note")}; }

    ServiceTools *tools;
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    QString answerText = QStringLiteral("done");
};

JSONValue::Object toolArguments(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

std::vector<MCPTool> manyTools(int count, int schemaBytes = 10)
{
    std::vector<MCPTool> list;
    for (int i = 0; i < count; ++i) {
        const JSONValue schema = JSONValue::object({{"type", "object"}, {"description", QString(schemaBytes, u'x')}});
        list.push_back(MCPTool{QStringLiteral("tool_%1").arg(i), QStringLiteral("Tool %1").arg(i), schema});
    }
    return list;
}

} // namespace

TEST(ServiceTools, ModesDecideWhetherThePersonIsAsked)
{
    struct Case {
        const char *name;
        const char *mode; // nullptr: the key is missing
        const char *arguments;
        std::optional<bool> allow;
        bool asked;
        ServiceToolAnswer answer;
        int calls;
    };
    const ServiceToolAnswer done{QStringLiteral("done"), false};
    const ServiceToolAnswer refusedByMode{QStringLiteral("The person does not let the chat model use connected services."), true};
    const ServiceToolAnswer refusedByPerson{QStringLiteral("The person did not allow using Notes · add_note."), true};
    const Case cases[] = {
        {"off refuses without asking", "off", R"({})", true, false, refusedByMode, 0},
        {"missing key asks, allowed", nullptr, R"({})", true, true, done, 1},
        {"ask, not allowed", "ask", R"({})", false, true, refusedByPerson, 0},
        {"unknown text asks", "sometimes", R"({})", true, true, done, 1},
        {"allow everything runs", "allowEverything", R"({"text":"hi"})", std::nullopt, false, done, 1},
        {"allow everything with confirm asks", "allowEverything", R"({"confirm":true})", false, true, refusedByPerson, 0},
        {"confirm false does not ask", "allowEverything", R"({"confirm":false})", std::nullopt, false, done, 1},
        {"a configured confirm field asks", "allowEverything", R"({"pay_now":true})", true, true, done, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceToolsFixture fixture;
        fixture.model->setClient(kOtherService, fakeClient());
        fixture.tools->confirmFields = {QStringLiteral("pay_now")};
        if (c.mode)
            fixture.setMode(c.mode);
        bool asked = false;
        QObject::connect(fixture.tools, &ServiceTools::consentChanged, [&] { asked = asked || fixture.tools->serviceToolConsent(); });
        const auto answer = fixture.call(toolArguments(c.arguments), c.allow);
        ASSERT_TRUE(answer);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(*answer, c.answer);
        EXPECT_EQ(int(fixture.calls.size()), c.calls);
        EXPECT_FALSE(fixture.tools->serviceToolConsent());
    }
}

TEST(ServiceTools, ANewerQuestionAnswersTheOlderNoAndLongArgumentsAreCutForTheSheet)
{
    ServiceToolsFixture fixture;
    fixture.model->setClient(kOtherService, fakeClient());
    const QString longText(700, u'a');
    std::optional<ServiceToolAnswer> first;
    std::optional<ServiceToolAnswer> second;
    auto running = [](ServiceTools *tools, JSONValue::Object arguments, std::optional<ServiceToolAnswer> &out)
        -> QCoro::Task<> { out = co_await tools->runServiceTool(ServiceToolsFixture::route(), std::move(arguments)); };
    auto one = running(fixture.tools, {{QStringLiteral("text"), JSONValue(longText)}}, first);
    ASSERT_TRUE(fixture.tools->serviceToolConsent());
    const ServiceToolConsent &consent = *fixture.tools->serviceToolConsent();
    EXPECT_EQ(consent.arguments.size(), 600);
    EXPECT_TRUE(consent.argumentsCut);
    EXPECT_EQ(consent.fullArguments, QStringLiteral(R"({"text":")") + longText + QStringLiteral(R"("})"));

    auto two = running(fixture.tools, {{QStringLiteral("text"), JSONValue(QStringLiteral("short"))}}, second);
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->text, QStringLiteral("The person did not allow using Notes · add_note."));
    EXPECT_FALSE(fixture.tools->serviceToolConsent()->argumentsCut);
    fixture.tools->answerServiceToolConsent(true);
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*second, (ServiceToolAnswer{QStringLiteral("done"), false}));
    ASSERT_EQ(fixture.calls.size(), 1u);
    // The tool gets every argument, not the shown part.
    EXPECT_EQ(fixture.calls.front().second.at(QStringLiteral("text")), JSONValue(QStringLiteral("short")));
}

TEST(ServiceTools, AnswersAreCutAndAServiceWithoutClientOrCredentialIsNotConnected)
{
    ServiceToolsFixture fixture;
    fixture.setMode("allowEverything");
    const auto missing = fixture.call({}, std::nullopt);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (ServiceToolAnswer{QStringLiteral("Notes is not connected on this computer."), true}));
    EXPECT_TRUE(fixture.calls.empty());

    fixture.model->setClient(kOtherService, fakeClient());
    fixture.answerText = QString(50000, u'z');
    const auto cut = fixture.call({}, std::nullopt);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text.size(), 40000);
}

TEST(ServiceToolBudget, ToolsAndBytesLeftForServiceTools)
{
    const auto chatSend = [](const char *maxItems) {
        const QByteArray schema = QByteArray(R"({"type":"object","properties":{"client_tools":{"type":"array","maxItems":)")
            + QByteArray(maxItems) + QByteArray("}}}");
        return std::vector<MCPTool>{MCPTool{QStringLiteral("chat_send"), std::nullopt, JSONValue::parse(schema)}};
    };
    EXPECT_EQ(clientToolLimit({}), 40);
    EXPECT_EQ(clientToolLimit(chatSend("20")), 20);
    EXPECT_EQ(clientToolLimit({chatSend(R"("20")")}), 20);
    EXPECT_EQ(clientToolLimit({chatSend(R"(" 20")")}), 40);
    EXPECT_EQ(clientToolLimit(chatSend("55")), 40);
    EXPECT_EQ(clientToolLimit(chatSend("12.9")), 12);
    EXPECT_EQ(clientToolLimit(chatSend("1e300")), 40);

    const std::vector<ServiceToolCandidate> candidates{{kOtherService, QStringLiteral("Notes"), manyTools(30)}};
    const ServiceToolDefinitions fifteen = serviceToolDefinitionsWithin(candidates, 20 - 5, 64000);
    EXPECT_EQ(fifteen.definitions.size(), 15u);
    EXPECT_EQ(fifteen.omitted, 15);
    EXPECT_EQ(fifteen.routes.at(QStringLiteral("local_1_tool_0")),
        (ServiceToolRoute{kOtherService, QStringLiteral("Notes"), QStringLiteral("tool_0")}));
    const ServiceToolDefinitions none = serviceToolDefinitionsWithin(candidates, 40, 0);
    EXPECT_TRUE(none.definitions.empty());
    EXPECT_EQ(none.omitted, 30);

    // The bytes of what was kept stay within the room given.
    const std::vector<ServiceToolCandidate> large{{kOtherService, QStringLiteral("Notes"), manyTools(30, 5000)}};
    const ServiceToolDefinitions fitted = serviceToolDefinitionsWithin(large, 40, 64000);
    EXPECT_LE(JSONValue(JSONValue::Array(fitted.definitions.begin(), fitted.definitions.end())).serialized().size(), 64000);
    EXPECT_EQ(qint64(fitted.definitions.size()) + fitted.omitted, 30);
    EXPECT_GT(fitted.omitted, 0);
}

TEST(ServiceToolBudget, TheFeatureOffersNothingWhenOffAndPublishesWhatItLeftOut)
{
    ServiceToolsFixture fixture;
    fixture.tools->candidates = [] {
        return std::vector<ServiceToolCandidate>{{kOtherService, QStringLiteral("Notes"), manyTools(50)}};
    };
    std::vector<JSONValue> chosen(5, JSONValue::object({{"name", "browser"}}));
    EXPECT_EQ(fixture.tools->serviceToolDefinitions(chosen).size(), 35u);
    EXPECT_EQ(fixture.tools->serviceToolsOmitted(), 15);
    EXPECT_EQ(fixture.tools->serviceToolRoutes().size(), 35u);
    fixture.setMode("off");
    EXPECT_TRUE(fixture.tools->serviceToolDefinitions(chosen).empty());
    EXPECT_EQ(fixture.tools->serviceToolsOmitted(), 0);
    EXPECT_TRUE(fixture.tools->serviceToolRoutes().empty());
}
