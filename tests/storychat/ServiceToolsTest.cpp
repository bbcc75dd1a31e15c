// Service tools for chat models against scripted connections: the mode table with the person's questions (a call
// that confirms a charge, names a price or an op id at any depth, or calls one of the routing's media tools asks even
// when everything is allowed), the budget of tools and bytes, the answers' limits
// and a service that is not connected.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/ServiceTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A fixed id, not a generated one, because tests below compare the choice key and the stored list,
// both of which hold this id as text.
const QUuid kOtherService = QUuid::fromString(QStringLiteral("{55555555-5555-5555-5555-555555555555}"));

// Attaches the service tools to the storyboard model and replaces their outgoing call with a
// recorder, so a test sees which calls got past the mode and the person's question. No mode is
// stored at first, so a test that sets none runs with the key missing.
struct ServiceToolsFixture : StoryboardFixture {
    // The base is built before `tools`, so `model` exists by the time `attach` uses it.
    explicit ServiceToolsFixture(TessaryRemoteConfiguration local = storyboardConfiguration())
        : StoryboardFixture(std::move(local))
        , tools(ServiceTools::attach(*model))
    {
        // This connects the workspace provider. `kOtherService` gets no client here: a test that
        // wants its call to run has to call `setClient` first, or the answer is that the service
        // is not connected.
        connect(workspaceProvider(), {"list_films", "read_scenes", "film_status"});
        // The lambda holds `this`, so the fixture has to stay where it was built. It records the
        // call before answering, so `calls` counts what really went out, whatever happens to the
        // answer later.
        tools->callTool = [this](std::shared_ptr<MCPClient>, QString tool, JSONValue::Object arguments,
                              MCPClient::ProgressHandler, CancellationToken) -> QCoro::Task<MCPCallResult> {
            calls.push_back({tool, arguments});
            co_return textResult(answerText);
        };
    }

    // Writes to the same defaults the tests read back. Any text is accepted, which lets a test
    // store a mode the program does not know.
    void setMode(const char *mode) { environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QString::fromLatin1(mode)); }

    // Starts a call and returns its answer once the person (if asked) answered `allow`.
    std::optional<ServiceToolAnswer> call(JSONValue::Object arguments, std::optional<bool> allow)
    {
        // Declared before the task because the coroutine writes into it by reference.
        std::optional<ServiceToolAnswer> answer;
        // The lambda captures nothing and takes everything as parameters: a coroutine keeps its
        // parameters in its own frame, while captures would belong to the lambda object.
        auto running = [](ServiceTools *tools, JSONValue::Object arguments, std::optional<ServiceToolAnswer> &out)
            -> QCoro::Task<> { out = co_await tools->runServiceTool(route(), std::move(arguments)); };
        auto task = running(tools, std::move(arguments), answer);
        // Gives the call a chance to reach its question before the next line looks for one.
        QCoreApplication::processEvents();
        // An answer is given only if a question is open, so `allow` may be set for a call that is
        // never asked about. With `std::nullopt` an open question stays unanswered, and the wait
        // below runs out.
        if (allow && tools->serviceToolConsent())
            tools->answerServiceToolConsent(*allow);
        (void)waitUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(500));
        // Empty when the call did not finish within the 500 ms. Callers assert on that, which is
        // why the result of the wait itself is ignored.
        return answer;
    }

    // Static so that a test's own coroutine can use it without a fixture. The refusal and "not
    // connected" texts expected below are built from these names.
    static ServiceToolRoute route() { return {kOtherService, QStringLiteral("Notes"), QStringLiteral("add_note")}; }

    // Set by `attach` in the constructor; the fixture does not delete it.
    ServiceTools *tools;
    // Tool name and arguments of each call that reached `callTool`, in call order.
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    // Read when a call runs, not when the fixture is built, so a test can change it between two
    // calls.
    QString answerText = QStringLiteral("done");
};

// The text has to be a JSON object, since the result of `asObject` is used unchecked. Returning by
// value matters because the parsed value is a temporary that ends with the statement.
JSONValue::Object toolArguments(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// Makes tools with distinct names, tool_0, tool_1 and so on. `schemaBytes` is the length of the
// padding in the schema, so a whole definition is somewhat larger than that number.
std::vector<MCPTool> manyTools(int count, int schemaBytes = 10)
{
    std::vector<MCPTool> list;
    for (int i = 0; i < count; ++i) {
        // The padding is plain ASCII without anything to escape, so each character adds exactly
        // one byte to the serialized definition.
        const JSONValue schema = JSONValue::object({{"type", "object"}, {"description", QString(schemaBytes, u'x')}});
        list.push_back(MCPTool{QStringLiteral("tool_%1").arg(i), QStringLiteral("Tool %1").arg(i), schema});
    }
    return list;
}

} // namespace

TEST(ServiceTools, ModesDecideWhetherThePersonIsAsked)
{
    // `allow` is what the person would say, `asked` whether a question has to appear, and `calls`
    // how many calls may reach the service.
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
    // The "off" row has a yes ready, so a refusal there comes from the mode and not from a missing
    // answer. Rows with `std::nullopt` leave a question open if one appears by mistake, and then
    // fail for want of an answer.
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
        // Without a client the call would end as "not connected", and the modes would not show.
        fixture.model->setClient(kOtherService, fakeClient());
        // Names just "pay_now", yet the row with "confirm" still has to ask: setting this list
        // does not switch off the check for "confirm".
        fixture.tools->confirmFields = {QStringLiteral("pay_now")};
        if (c.mode)
            fixture.setMode(c.mode);
        bool asked = false;
        // The signal also comes when a question goes away, so the flag keeps its value once it was
        // true; looking at the consent after the call would find it already gone.
        QObject::connect(fixture.tools, &ServiceTools::consentChanged, [&] { asked = asked || fixture.tools->serviceToolConsent(); });
        const auto answer = fixture.call(toolArguments(c.arguments), c.allow);
        ASSERT_TRUE(answer);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(*answer, c.answer);
        EXPECT_EQ(int(fixture.calls.size()), c.calls);
        // No question may be left on screen once the call has its answer, whether it was allowed,
        // refused or never asked.
        EXPECT_FALSE(fixture.tools->serviceToolConsent());
    }
}

TEST(ServiceTools, AllowEverythingStillAsksForChargingArgumentsAtAnyDepthAndForTheRoutingsTools)
{
    // The shipped routing: "confirm", "expected_cost" and "op_id"; generate_* and other media tools by their rules,
    // "generation_status", "upload_media" and "upload_file".
    TessaryRemoteConfiguration configured = storyboardConfiguration();
    // The storyboard configuration is kept except for its routing, so the table runs against the
    // rules the program ships with.
    configured.routing = RemoteConfigurationStore::bundledConfiguration().routing;
    // The table spells these field names out. If the shipped names changed, its rows would test
    // ordinary arguments, so the test stops here instead.
    ASSERT_EQ(configured.routing.confirmation.costField, QStringLiteral("expected_cost"));
    ASSERT_EQ(configured.routing.confirmation.operationIDField, QStringLiteral("op_id"));

    // Every question in this test is refused, so `asks` also tells the outcome: an error and no
    // call, or one call and no error.
    struct Case {
        const char *tool;
        const char *description; // nullptr: the service does not list the tool
        const char *arguments;
        bool asks;
    };
    // A value counts by its meaning: true, 1, "true", "yes" and "1" ask, while false, null, 0, "",
    // "0", "0.0" and an empty list do not. Keys match in any letter case but as whole names, so
    // "Confirm" asks and "confirmation" does not. The tools further down have harmless arguments,
    // so their name or description alone makes them ask.
    const Case cases[] = {
        {"add_note", "Adds a note.", R"({"text":"hi","count":2})", false},
        {"add_note", "Adds a note.", R"({"confirm":true})", true},
        {"add_note", "Adds a note.", R"({"confirm":"true"})", true},
        {"add_note", "Adds a note.", R"({"confirm":1})", true},
        {"add_note", "Adds a note.", R"({"confirm":"yes"})", true},
        {"add_note", "Adds a note.", R"({"Confirm":true})", true},
        {"add_note", "Adds a note.", R"({"options":{"confirm":true}})", true},
        {"add_note", "Adds a note.", R"({"steps":[{"text":"a"},{"settings":{"confirm":"1"}}]})", true},
        {"add_note", "Adds a note.", R"({"expected_cost":25})", true},
        {"add_note", "Adds a note.", R"({"job":{"expected_cost":"12.5"}})", true},
        {"add_note", "Adds a note.", R"({"op_id":"a1b2"})", true},
        {"add_note", "Adds a note.", R"({"confirm":false,"expected_cost":0,"op_id":""})", false},
        {"add_note", "Adds a note.", R"({"confirm":"false","nested":{"confirm":"0"},"list":[{"confirm":null}]})", false},
        {"add_note", "Adds a note.", R"({"confirm":"0.0","expected_cost":"no","op_id":[]})", false},
        {"add_note", "Adds a note.", R"({"confirmation":true,"text":"confirm"})", false},
        {"generate_video", nullptr, R"({"prompt":"a cat"})", true},
        {"make_clip", "Create a short video from text.", R"({"prompt":"a cat"})", true},
        {"generation_status", nullptr, R"({"id":"job-1"})", true},
        {"Upload_Media", nullptr, R"({"name":"a.png"})", true},
        {"upload_file", "Stores a file.", R"({})", true},
        {"list_notes", "Lists the notes.", R"({})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        ServiceToolsFixture fixture(configured);
        fixture.setMode("allowEverything");
        fixture.model->setClient(kOtherService, fakeClient());
        // A row without a description leaves the service's tool list unset, so the decision rests
        // on the name in the route.
        if (c.description) {
            fixture.features.connections->setServerInfo(kOtherService,
                serverWithTools({MCPTool{QString::fromLatin1(c.tool), QString::fromLatin1(c.description), JSONValue::object({})}}));
        }
        bool asked = false;
        // Connected before the call starts, because a question may open before the coroutine first
        // gives control back.
        QObject::connect(fixture.tools, &ServiceTools::consentChanged, [&] { asked = asked || fixture.tools->serviceToolConsent(); });
        const ServiceToolRoute route{kOtherService, QStringLiteral("Notes"), QString::fromLatin1(c.tool)};
        std::optional<ServiceToolAnswer> answer;
        auto running = [](ServiceTools *tools, ServiceToolRoute target, JSONValue::Object arguments,
                           std::optional<ServiceToolAnswer> &out) -> QCoro::Task<> {
            out = co_await tools->runServiceTool(std::move(target), std::move(arguments));
        };
        auto task = running(fixture.tools, route, toolArguments(c.arguments), answer);
        // The question has to be open by now if there is to be one, since the check follows
        // without waiting for an answer.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.asks);
        if (fixture.tools->serviceToolConsent())
            fixture.tools->answerServiceToolConsent(false);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // Asked and refused: nothing ran. Not asked: the call went out once.
        EXPECT_EQ(answer->isError, c.asks);
        EXPECT_EQ(int(fixture.calls.size()), c.asks ? 0 : 1);
    }
    // Beyond any sensible depth the arguments ask too.
    JSONValue deep = JSONValue::object({{"text", "hi"}});
    // Wraps the harmless object 70 times. Nothing in it names a confirming field, so the depth
    // alone has to make it ask.
    for (int level = 0; level < 70; ++level)
        deep = JSONValue(JSONValue::Object{{QStringLiteral("inner"), deep}});
    EXPECT_TRUE(argumentsAskForConfirmation(*deep.asObject(), {}));
    // The same harmless object one level down does not ask, so nesting as such is not the reason
    // above. Both checks pass no configured fields.
    EXPECT_FALSE(argumentsAskForConfirmation(*JSONValue::object({{"inner", JSONValue::object({{"text", "hi"}})}}).asObject(), {}));
}

TEST(ServiceTools, ANewerQuestionAnswersTheOlderNoAndLongArgumentsAreCutForTheSheet)
{
    ServiceToolsFixture fixture;
    fixture.model->setClient(kOtherService, fakeClient());
    // Serialized, the arguments come to 711 characters: 9 for the opening up to the value's quote,
    // 700 letters and 2 to close. That is over the 600 the sheet shows.
    const QString longText(700, u'a');
    std::optional<ServiceToolAnswer> first;
    std::optional<ServiceToolAnswer> second;
    auto running = [](ServiceTools *tools, JSONValue::Object arguments, std::optional<ServiceToolAnswer> &out)
        -> QCoro::Task<> { out = co_await tools->runServiceTool(ServiceToolsFixture::route(), std::move(arguments)); };
    // No events are processed before the next check, so the question has to be open as soon as the
    // call returns control.
    auto one = running(fixture.tools, {{QStringLiteral("text"), JSONValue(longText)}}, first);
    ASSERT_TRUE(fixture.tools->serviceToolConsent());
    // A reference to the first question, read only up to the second call, which puts another
    // question in its place.
    const ServiceToolConsent &consent = *fixture.tools->serviceToolConsent();
    EXPECT_EQ(consent.arguments.size(), 600);
    EXPECT_TRUE(consent.argumentsCut);
    EXPECT_EQ(consent.fullArguments, QStringLiteral(R"({"text":")") + longText + QStringLiteral(R"("})"));

    // One question is open at a time. Starting this call settles the first with a no, without
    // anyone answering it, so the older call does not hang.
    auto two = running(fixture.tools, {{QStringLiteral("text"), JSONValue(QStringLiteral("short"))}}, second);
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->text, QStringLiteral("The person did not allow using Notes · add_note."));
    EXPECT_FALSE(fixture.tools->serviceToolConsent()->argumentsCut);
    // The yes goes to the question now open, the second one; the first call stays refused, which
    // is why a single call is recorded below.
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
    // Takes the person's question out of the way, so both calls depend on the connection and the
    // length of the answer.
    fixture.setMode("allowEverything");
    // The service has no client yet. The answer is an error text for the chat model, and nothing
    // is sent.
    const auto missing = fixture.call({}, std::nullopt);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (ServiceToolAnswer{QStringLiteral("Notes is not connected on this computer."), true}));
    EXPECT_TRUE(fixture.calls.empty());

    fixture.model->setClient(kOtherService, fakeClient());
    fixture.answerText = QString(50000, u'z');
    const auto cut = fixture.call({}, std::nullopt);
    ASSERT_TRUE(cut);
    // Exactly 40000 of the 50000 characters remain, so the limit covers the whole text that goes
    // to the chat model.
    EXPECT_EQ(cut->text.size(), 40000);
}

// The chat model reads a result's structured part as its data, beside the texts the service wrote: true, 1 and "1"
// stay apart, the members keep the order the service wrote them in, and a text that already is that JSON is not
// repeated.
TEST(ServiceTools, AStructuredResultReachesTheChatModelAsItsData)
{
    // `reply` is the result as the service wrote it, `expected` the whole text the chat model
    // gets.
    struct Case {
        const char *name;
        const char *reply;
        QString expected;
    };
    // In the second row the text and the data differ in spacing and member order but are equal as
    // JSON, so the data is not added. In the sound row the eight base64 characters, two of them
    // padding, give the 4 bytes named in the text.
    const Case cases[] = {
        {"a sentence that says less than the data",
         R"({"content":[{"type":"text","text":"Sunny, 22 °C"}],"structuredContent":{"temperature":22,"storm":true,"level":1,"code":"1"}})",
         QStringLiteral("Sunny, 22 °C\nStructured content (JSON): {\"temperature\":22,\"storm\":true,\"level\":1,\"code\":\"1\"}")},
        {"a text that is the data's JSON", R"({"content":[{"type":"text","text":"{ \"level\": 1, \"storm\": true }"}],"structuredContent":{"storm":true,"level":1}})",
         QStringLiteral("{ \"level\": 1, \"storm\": true }")},
        {"the data alone", R"({"structuredContent":{"rows":[{"id":"1","ok":false}],"count":1}})",
         QStringLiteral("Structured content (JSON): {\"rows\":[{\"id\":\"1\",\"ok\":false}],\"count\":1}")},
        {"a sound beside the data",
         R"({"content":[{"type":"audio","mimeType":"audio/wav","data":"UklGRg=="}],"structuredContent":{"caption":"a chime"}})",
         QStringLiteral("[sound: audio/wav, 4 bytes]\nStructured content (JSON): {\"caption\":\"a chime\"}")},
        {"no data", R"({"content":[{"type":"text","text":"done"}]})", QStringLiteral("done")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The result is wrapped in a full response because the member orders are read from the raw
        // bytes of the whole reply, while the payload is its parsed "result".
        const QByteArray reply = QByteArray(R"({"jsonrpc":"2.0","id":1,"result":)") + c.reply + '}';
        MCPCallResult result = MCPCallResult::fromPayload(JSONValue::parse(reply)[u"result"]);
        // Has to be set before the answer is made: the expected texts keep the written order, such
        // as temperature, storm, level, code, which is not alphabetical.
        result.memberOrders = MCPCallResult::writtenMemberOrders(reply);
        EXPECT_EQ(serviceToolAnswer(result).text, c.expected);
    }
}

TEST(ServiceToolBudget, ToolsAndBytesLeftForServiceTools)
{
    // Puts `maxItems` into the schema as raw JSON, so a caller can pass a number such as 20 or,
    // with its own quotes, a string such as "20".
    const auto chatSend = [](const char *maxItems) {
        const QByteArray schema = QByteArray(R"({"type":"object","properties":{"client_tools":{"type":"array","maxItems":)")
            + QByteArray(maxItems) + QByteArray("}}}");
        return std::vector<MCPTool>{MCPTool{QStringLiteral("chat_send"), std::nullopt, JSONValue::parse(schema)}};
    };
    // With no chat tool to read a limit from, 40 applies.
    EXPECT_EQ(clientToolLimit({}), 40);
    EXPECT_EQ(clientToolLimit(chatSend("20")), 20);
    // A string that is a plain number counts as that number; with a leading space, as in the next
    // check, it does not, and the limit falls back to 40.
    EXPECT_EQ(clientToolLimit({chatSend(R"("20")")}), 20);
    EXPECT_EQ(clientToolLimit({chatSend(R"(" 20")")}), 40);
    // The service can lower the limit but not raise it above 40.
    EXPECT_EQ(clientToolLimit(chatSend("55")), 40);
    // A fraction is cut, not rounded: 12.9 allows 12 tools.
    EXPECT_EQ(clientToolLimit(chatSend("12.9")), 12);
    // Larger than any integer type holds, and converting such a double to an integer is undefined
    // in C++, so the cap has to apply before a conversion.
    EXPECT_EQ(clientToolLimit(chatSend("1e300")), 40);

    const std::vector<ServiceToolCandidate> candidates{{kOtherService, QStringLiteral("Notes"), manyTools(30)}};
    // A limit of 20 with 5 places already used leaves 15, so half of the 30 tools are kept and
    // half are counted as omitted.
    const ServiceToolDefinitions fifteen = serviceToolDefinitionsWithin(candidates, 20 - 5, 64000);
    EXPECT_EQ(fifteen.definitions.size(), 15u);
    EXPECT_EQ(fifteen.omitted, 15);
    EXPECT_EQ(fifteen.routes.at(QStringLiteral("local_notes_tool_0")),
        (ServiceToolRoute{kOtherService, QStringLiteral("Notes"), QStringLiteral("tool_0")}));
    // Either limit is enough to stop a tool: there are 40 places here but no bytes.
    const ServiceToolDefinitions none = serviceToolDefinitionsWithin(candidates, 40, 0);
    EXPECT_TRUE(none.definitions.empty());
    EXPECT_EQ(none.omitted, 30);

    // The bytes of what was kept stay within the room given.
    const std::vector<ServiceToolCandidate> large{{kOtherService, QStringLiteral("Notes"), manyTools(30, 5000)}};
    // The padding alone is 5000 bytes a tool, so at most 12 of the 30 can fit in 64000 bytes, and
    // the bytes run out long before the 40 places.
    const ServiceToolDefinitions fitted = serviceToolDefinitionsWithin(large, 40, 64000);
    // Measured as a serialized array, so the brackets and commas between the definitions count
    // against the room too.
    EXPECT_LE(JSONValue(JSONValue::Array(fitted.definitions.begin(), fitted.definitions.end())).serialized().size(), 64000);
    // Each tool is either kept or counted; none disappears without notice.
    EXPECT_EQ(qint64(fitted.definitions.size()) + fitted.omitted, 30);
    EXPECT_GT(fitted.omitted, 0);
}

TEST(ServiceToolBudget, TheFeatureOffersNothingWhenOffAndPublishesWhatItLeftOut)
{
    ServiceToolsFixture fixture;
    fixture.tools->candidates = [] {
        return std::vector<ServiceToolCandidate>{{kOtherService, QStringLiteral("Notes"), manyTools(50)}};
    };
    // The chat's own tools use up places first: 40 less these 5 leaves 35 for the service's 50
    // tools, and 15 are left out.
    std::vector<JSONValue> chosen(5, JSONValue::object({{"name", "browser"}}));
    // This call also publishes the offer, so the count and routes read next belong to it.
    EXPECT_EQ(fixture.tools->serviceToolDefinitions(chosen).size(), 35u);
    EXPECT_EQ(fixture.tools->serviceToolsOmitted(), 15);
    EXPECT_EQ(fixture.tools->serviceToolRoutes().size(), 35u);
    fixture.setMode("off");
    // Switched off, the call has to clear what the earlier offer published. Old routes left in
    // place would still lead from a local name to a service.
    EXPECT_TRUE(fixture.tools->serviceToolDefinitions(chosen).empty());
    EXPECT_EQ(fixture.tools->serviceToolsOmitted(), 0);
    EXPECT_TRUE(fixture.tools->serviceToolRoutes().empty());
}

TEST(ServiceToolNames, LocalNamesOfServicesAndTools)
{
    // Each part is lowercased, and a run of other characters becomes one "_" that is dropped at
    // the ends. "My Drive (work)" gives my_drive_work, and in "Ünïcode — ☃" the letters outside
    // ASCII count as other characters, which leaves n_code.
    struct Case {
        QString service;
        QString tool;
        // Names already given out. A clash adds a digest of the names as given, so "Drive" and
        // "drive" get different endings though both become drive.
        QSet<QString> taken;
        QString name;
    } cases[] = {
        {"Photo Box", "create_item", {}, "local_photo_box_create_item"},
        {"My Drive (work)", "files.list", {}, "local_my_drive_work_files_list"},
        {"Ünïcode — ☃", "list", {}, "local_n_code_list"},
        {"☃ ★", "list", {}, "local__list"}, // an empty component stays empty
        {"Drive", "list", {"local_drive_list"}, "local_drive_list_87cd8d5b"},
        {"drive", "list", {"local_drive_list"}, "local_drive_list_261ccc6b"},
        // Too long: 55 characters, then the digest of the names as given.
        {QString(60, u'A'), "list", {}, "local_" + QString(49, u'a') + "_14b9ea26"},
        // The cut ends on "_", which goes before the digest is added.
        {QString(48, u'x') + " y", "list_files_now", {}, "local_" + QString(48, u'x') + "_0be601c8"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.service.toStdString());
        const QString name = ServiceToolRoute::localName(each.service, each.tool, each.taken);
        EXPECT_EQ(name, each.name);
        // A name that is too long is cut to 55 characters, then "_" and 8 digest characters bring
        // it to 64. In the last row the 55th character is a "_" that is dropped, so the name has
        // 63.
        EXPECT_LE(name.size(), 64);
    }
    EXPECT_EQ(ServiceToolRoute::nameComponent(QStringLiteral("__My--Drive__")), QStringLiteral("my_drive"));
}

TEST(ServiceToolNames, DefinitionsNameClashesAndKeepTheirLimits)
{
    const QUuid drive = QUuid::createUuid();
    // Both services come to the same local name. The first has no description and a number for a
    // schema, the second a description and an empty schema value.
    const std::vector<ServiceToolCandidate> clash{
        {drive, QStringLiteral("Drive"), {MCPTool{QStringLiteral("list"), std::nullopt, JSONValue(5.0)}}},
        {kOtherService, QStringLiteral("drive"), {MCPTool{QStringLiteral("list"), QStringLiteral("Lists"), {}}}}};
    // Order decides a clash: the first service keeps the plain name and the second gets the
    // digest. The digest does not depend on the id, so the expected name holds although `drive` is
    // random.
    const ServiceToolDefinitions both = serviceToolDefinitionsWithin(clash, 40, 64000);
    ASSERT_EQ(both.definitions.size(), 2u);
    EXPECT_EQ(both.routes.at(QStringLiteral("local_drive_list")),
        (ServiceToolRoute{drive, QStringLiteral("Drive"), QStringLiteral("list")}));
    EXPECT_EQ(both.routes.at(QStringLiteral("local_drive_list_261ccc6b")),
        (ServiceToolRoute{kOtherService, QStringLiteral("drive"), QStringLiteral("list")}));
    // Without a description the tool's name stands in; a schema that is not an object becomes the empty one.
    EXPECT_EQ(both.definitions[0].serialized(),
        QByteArray(R"({"description":"Drive: list","input_schema":{"properties":{},"type":"object"},"name":"local_drive_list"})"));
    // The description shows the service's name as given, not in the lowercase form used in the
    // local name.
    EXPECT_EQ(both.definitions[1]["description"].asString(), QStringLiteral("drive: Lists"));
    // A name the chat's own tools use is not given again.
    const ServiceToolDefinitions besideOwn = serviceToolDefinitionsWithin(clash, 40, 64000, {"local_drive_list"});
    // With the plain name taken beforehand, both tools get a digest, and both are still offered.
    EXPECT_EQ(besideOwn.routes.count(QStringLiteral("local_drive_list")), 0u);
    EXPECT_EQ(besideOwn.routes.size(), 2u);

    // No room for tools: every tool counts as omitted.
    const ServiceToolDefinitions none = serviceToolDefinitionsWithin(clash, 0, 64000);
    EXPECT_TRUE(none.definitions.empty());
    EXPECT_TRUE(none.routes.empty());
    EXPECT_EQ(none.omitted, 2);

    // A large first tool that does not fit is skipped and a later small one still goes in.
    std::vector<MCPTool> tools = manyTools(1, 3000);
    tools.push_back(MCPTool{QStringLiteral("small"), QStringLiteral("Small"), {}});
    // The first tool has 3000 bytes of padding against 1000 bytes of room, while 40 places are
    // free, so size is the one thing that can leave it out.
    const ServiceToolDefinitions fitted =
        serviceToolDefinitionsWithin({{kOtherService, QStringLiteral("Notes"), tools}}, 40, 1000);
    ASSERT_EQ(fitted.definitions.size(), 1u);
    EXPECT_EQ(fitted.omitted, 1);
    EXPECT_EQ(fitted.routes.begin()->first, QStringLiteral("local_notes_small"));

    // The description is cut at 1000 characters, the service's name and ": " included.
    const std::vector<ServiceToolCandidate> wordy{
        {kOtherService, QStringLiteral("Notes"), {MCPTool{QStringLiteral("t"), QString(2000, u'd'), {}}}}};
    // The text is copied out within this statement, because the definitions are a temporary that
    // ends with it.
    const QString description = serviceToolDefinitionsWithin(wordy, 40, 64000).definitions.front()["description"].asString().value_or(QString());
    EXPECT_EQ(description.size(), 1000);
    // "Notes: " takes 7 characters, which leaves 993 for the tool's own text.
    EXPECT_EQ(description, QStringLiteral("Notes: ") + QString(993, u'd'));
}

// Every tool a message does not offer is named with why, under the local name the chat model would know it by; the
// person's own choice takes no room, so a tool after it fits in its place.
TEST(ServiceToolBudget, EveryToolLeftOutIsNamedWithWhy)
{
    using Reason = ServiceToolLeftOut::Reason;
    const QUuid workbench = QUuid::fromString(QStringLiteral("{66666666-6666-6666-6666-666666666666}"));
    // The 3000 bytes of padding exceed the 1500 bytes of room used below, so this tool cannot fit
    // even when it is the only one.
    std::vector<MCPTool> large = manyTools(1, 3000);
    large[0].name = QStringLiteral("describe_everything");
    const std::vector<ServiceToolCandidate> candidates{
        {kOtherService, QStringLiteral("Notes"), manyTools(3)},
        {workbench, QStringLiteral("Workbench"), {large[0], MCPTool{QStringLiteral("slow_count"), std::nullopt, {}}}},
    };
    const auto routeOf = [&](const ServiceToolCandidate &candidate, const QString &tool) {
        return ServiceToolRoute{candidate.providerID, candidate.service, tool};
    };
    // The key is the service's id without braces, a slash and the tool's own name, not the local
    // name, which can change with clashes.
    const QSet<QString> personLeftOut{serviceToolChoiceKey(kOtherService, QStringLiteral("tool_1"))};
    EXPECT_EQ(*personLeftOut.begin(), QStringLiteral("55555555-5555-5555-5555-555555555555/tool_1"));

    // Two slots and room for small definitions only.
    const ServiceToolDefinitions offer = serviceToolDefinitionsWithin(candidates, 2, 1500, {}, personLeftOut);
    EXPECT_EQ(offer.definitions.size(), 2u);
    EXPECT_TRUE(offer.routes.contains(QStringLiteral("local_notes_tool_0")));
    EXPECT_TRUE(offer.routes.contains(QStringLiteral("local_notes_tool_2"))) << "the tool the person left out takes no slot";
    EXPECT_EQ(offer.leftOut,
        (std::vector<ServiceToolLeftOut>{
            {routeOf(candidates[0], QStringLiteral("tool_1")), QStringLiteral("local_notes_tool_1"), Reason::leftOutByPerson},
            {routeOf(candidates[1], QStringLiteral("describe_everything")), QStringLiteral("local_workbench_describe_everything"),
                Reason::noRoom},
            {routeOf(candidates[1], QStringLiteral("slow_count")), QStringLiteral("local_workbench_slow_count"), Reason::noRoom},
        }));
    EXPECT_EQ(offer.omitted, 2) << "what the person left out did not fail to fit";

    // With slots to spare, the large one is too large and the small one after it still fits.
    const ServiceToolDefinitions roomy = serviceToolDefinitionsWithin(candidates, 40, 1500, {}, personLeftOut);
    // The tool the person left out comes first and is not part of `omitted`, so two entries here
    // go with a count of 1.
    ASSERT_EQ(roomy.leftOut.size(), 2u);
    EXPECT_EQ(roomy.leftOut[1].reason, Reason::tooLarge);
    EXPECT_EQ(roomy.leftOut[1].route.tool, QStringLiteral("describe_everything"));
    EXPECT_TRUE(roomy.routes.contains(QStringLiteral("local_workbench_slow_count")));
    EXPECT_EQ(roomy.omitted, 1);
}

TEST(ServiceToolBudget, ThePersonIsToldWhichToolsAreLeftOutAndWhy)
{
    using Reason = ServiceToolLeftOut::Reason;
    // The local name stays empty because the texts checked below are made from the service, the
    // tool and the reason.
    const auto tool = [](const char *service, const char *name, Reason reason) {
        return ServiceToolLeftOut{{kOtherService, QString::fromLatin1(service), QString::fromLatin1(name)}, QString(), reason};
    };
    const std::vector<ServiceToolLeftOut> leftOut{tool("Notes", "add_note", Reason::leftOutByPerson),
        tool("Workbench", "slow_count", Reason::noRoom), tool("Workbench", "fast_count", Reason::noRoom),
        tool("Workbench", "reset", Reason::noRoom), tool("Workbench", "sum", Reason::noRoom),
        tool("Workbench", "render", Reason::noRoom), tool("Atlas", "describe", Reason::tooLarge)};
    // Takes the place of a translation and returns the English text unchanged, so the expected
    // strings can be written out.
    const auto plain = [](const char *key) { return QString::fromUtf8(key); };
    // The lines are grouped by reason in a set order, with the person's own choices last although
    // that tool comes first in the input. A line names at most three tools: of the five without
    // room, three are named and the rest become "and 2 more".
    EXPECT_EQ(serviceToolsLeftOutLines(leftOut, 40, plain),
        (QStringList{QStringLiteral("No room among the 40 tools a message may offer (the services listed first go first): "
                                    "Workbench · slow_count, Workbench · fast_count, Workbench · reset and 2 more"),
            QStringLiteral("Too large to send with the other tools: Atlas · describe"),
            QStringLiteral("Left out by you: Notes · add_note")}));
    EXPECT_TRUE(serviceToolsLeftOutLines({}, 40, plain).isEmpty());
    EXPECT_EQ(serviceToolsLeftOutCount(1, plain), QStringLiteral("1 service tool not offered"));
    EXPECT_EQ(serviceToolsLeftOutCount(13, plain), QStringLiteral("13 service tools not offered"));
    EXPECT_EQ(serviceToolNotOfferedText(leftOut[1], 40),
        QStringLiteral("Workbench could not run slow_count: it is not offered to the chat now (there was no room for it "
                       "among the 40 tools a message may offer). The person chooses the chat's tools in Settings › "
                       "Connections."));
    // The limit of 40 is passed here as well but does not appear, because it has no part in this
    // reason.
    EXPECT_EQ(serviceToolNotOfferedText(leftOut[0], 40),
        QStringLiteral("Notes could not run add_note: it is not offered to the chat now (the person left it out). The "
                       "person chooses the chat's tools in Settings › Connections."));
}

// The person's choice is stored at once and the next offer follows it, after the chat's own tools; a call of a name
// the last offer left out gets the program's sentence, an offered or unknown name none.
TEST(ServiceToolBudget, ThePersonsChoiceIsStoredAndTheNextOfferFollowsIt)
{
    ServiceToolsFixture fixture;
    fixture.tools->candidates = [] {
        return std::vector<ServiceToolCandidate>{{kOtherService, QStringLiteral("Notes"), manyTools(40)}};
    };
    // The look ahead asks here for the chat's own tools, while `serviceToolDefinitions` further
    // down gets them as an argument. Both have nine, so the two results can be compared.
    fixture.tools->otherClientTools = [] { return std::vector<JSONValue>(9, JSONValue::object({{"name", "browser"}})); };
    int changes = 0;
    // Counts the announcements, to tell a look at the next offer and a repeated choice, which are
    // silent, from a real change.
    QObject::connect(fixture.tools, &ServiceTools::offerChanged, [&] { ++changes; });

    ServiceToolDefinitions next = fixture.tools->nextServiceToolOffer();
    // 40 places less the chat's 9 leave 31 of the 40 tools, tool_0 to tool_30, and 9 are left out.
    EXPECT_EQ(next.definitions.size(), 31u);
    EXPECT_EQ(next.leftOut.size(), 9u);
    EXPECT_TRUE(fixture.tools->serviceToolRoutes().empty()) << "a look publishes nothing";
    EXPECT_EQ(changes, 0);

    // A tool counts as chosen until the person leaves it out; the stored list holds the
    // exceptions.
    EXPECT_TRUE(fixture.tools->isServiceToolChosen(kOtherService, QStringLiteral("tool_0")));
    fixture.tools->setServiceToolChosen(kOtherService, QStringLiteral("tool_0"), false);
    fixture.tools->setServiceToolChosen(kOtherService, QStringLiteral("tool_0"), false);
    EXPECT_EQ(changes, 1) << "only a change is announced";
    EXPECT_FALSE(fixture.tools->isServiceToolChosen(kOtherService, QStringLiteral("tool_0")));
    EXPECT_EQ(fixture.environment.defaults->value(QString::fromLatin1(kServiceToolsLeftOutKey)).toStringList(),
        QStringList{QStringLiteral("55555555-5555-5555-5555-555555555555/tool_0")});
    next = fixture.tools->nextServiceToolOffer();
    // Still nine, but for other reasons: tool_0 by the person's choice and tool_32 to tool_39 for
    // want of room.
    ASSERT_EQ(next.leftOut.size(), 9u);
    EXPECT_EQ(next.leftOut.front().reason, ServiceToolLeftOut::Reason::leftOutByPerson);
    EXPECT_EQ(next.leftOut.back().route.tool, QStringLiteral("tool_39"));
    EXPECT_EQ(next.routes.at(QStringLiteral("local_notes_tool_31")).tool, QStringLiteral("tool_31"))
        << "the slot it gave up went to the next tool";

    const std::vector<JSONValue> chosen(9, JSONValue::object({{"name", "browser"}}));
    // Unlike the look ahead, this publishes the offer, and the checks below read its result. It is
    // also the second change announced.
    EXPECT_EQ(fixture.tools->serviceToolDefinitions(chosen).size(), 31u);
    // Eight did not fit; the ninth entry in the list is the person's own choice and is not
    // counted.
    EXPECT_EQ(fixture.tools->serviceToolsOmitted(), 8);
    EXPECT_EQ(fixture.tools->serviceToolsLeftOut().size(), 9u);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(*fixture.tools->notOfferedToolText(QStringLiteral("local_notes_tool_39")),
        QStringLiteral("Notes could not run tool_39: it is not offered to the chat now (there was no room for it among the "
                       "40 tools a message may offer). The person chooses the chat's tools in Settings › Connections."));
    // The route can be found from the local name for a tool the person left out, too, not just for
    // one without room.
    EXPECT_EQ(fixture.tools->leftOutRoute(QStringLiteral("local_notes_tool_0")),
        (ServiceToolRoute{kOtherService, QStringLiteral("Notes"), QStringLiteral("tool_0")}));
    EXPECT_FALSE(fixture.tools->notOfferedToolText(QStringLiteral("local_notes_tool_1")));
    EXPECT_FALSE(fixture.tools->notOfferedToolText(QStringLiteral("local_nothing_at_all")));

    // Choosing the tool again takes its key out of the stored list, so nothing is left behind for
    // it.
    fixture.tools->setServiceToolChosen(kOtherService, QStringLiteral("tool_0"), true);
    EXPECT_TRUE(fixture.environment.defaults->value(QString::fromLatin1(kServiceToolsLeftOutKey)).toStringList().isEmpty());
    fixture.setMode("off");
    EXPECT_TRUE(fixture.tools->nextServiceToolOffer().leftOut.empty()) << "with the services off the chip says it";
}
