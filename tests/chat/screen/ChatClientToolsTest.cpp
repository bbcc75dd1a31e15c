// The chat model's tool calls on this computer over a fake of the chat tools: a waiting call read three times runs
// once, each name goes to its runner, the result's shape, its delivery retried 1, 2 and 3 s apart and then shown
// without Retry, and the stop when the turn ends.
#include "Tessary/chat/screen/ChatClientTools.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;
using namespace std::chrono_literals;

namespace {

void turns(int count = 30)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

JSONValue::Object object(const QByteArray &json)
{
    const JSONValue value = JSONValue::parse(json);
    return value.asObject() ? *value.asObject() : JSONValue::Object();
}

struct ToolsFixture {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    QByteArray turn = R"({"id": "t1", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-1", "name": "local_files_read", "arguments": {"path": "~/Downloads/a.txt"}, "status": "waiting"}})";
    int resultFailures = 0;
    std::vector<QString> ran;
    // When set, every runner waits on a timer first and answers this (texts built at run time, so that they live on
    // the heap like a real runner's).
    std::optional<LocalToolResult> answerAfterWait;
    int stops = 0;
    // The chats and turns the service was told were stopped as the person left them.
    std::vector<std::pair<QString, QString>> told;
    // The account signed in.
    QString scope = QStringLiteral("account");
    // The stop tokens the service calls were given; while set, a service call waits for its stop.
    std::vector<CancellationToken> serviceStops;
    bool holdService = false;
    // The service tools named now, those a naming adds, and the namings asked for.
    QSet<QString> serviceTools{QStringLiteral("local_notes_add")};
    QSet<QString> namedLater;
    int namings = 0;
    std::unique_ptr<GeneralChatController> controller;
    ChatClientTools *tools = nullptr;
    // What the program keeps across launches: a later fixture on the same defaults is the next launch.
    std::shared_ptr<Defaults> kept;

    explicit ToolsFixture(std::shared_ptr<Defaults> keptDefaults = std::make_shared<MemoryDefaults>())
        : kept(std::move(keptDefaults))
    {
        GeneralChatController::Services services;
        services.callTool = [this](QString name, JSONValue::Object arguments, double) -> QCoro::Task<JSONValue::Object> {
            calls.emplace_back(name, arguments);
            if (name == QLatin1String("chat_list"))
                co_return object(R"({"chats": [{"chat_id": "c1", "title": "Harbour", "messages": 1},
                    {"chat_id": "c2", "title": "Storm", "messages": 1}]})");
            if (name == QLatin1String("chat_read")) {
                JSONValue::Object page = object(R"({"messages": [{"id": "m1", "role": "user", "content": "Read it"}]})");
                page.emplace(QStringLiteral("turn"), JSONValue::parse(turn));
                co_return page;
            }
            if (name == QLatin1String("chat_tool_result") && resultFailures > 0) {
                --resultFailures;
                throw std::runtime_error("The connection was lost");
            }
            co_return JSONValue::Object();
        };
        services.accountScope = [this] { return std::optional<QString>(scope); };
        services.defaults = std::make_shared<MemoryDefaults>();
        services.sleeper = sleeper;
        services.clock = clock;
        controller = std::make_unique<GeneralChatController>(std::move(services));
        ChatClientTools::Services runners;
        const auto runner = [this](const char *which) {
            return [this, which](ClientToolCall call) -> QCoro::Task<LocalToolResult> {
                ran.push_back(QString::fromLatin1(which) + u':' + call.name);
                if (answerAfterWait) {
                    const LocalToolResult answer = *answerAfterWait;
                    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                    LocalToolResult built;
                    built.text = answer.text + QString::fromLatin1(which).repeated(40);
                    built.isError = answer.isError;
                    if (answer.image)
                        built.image = LocalToolResult::Picture{answer.image->base64.repeated(200), answer.image->mime};
                    co_return built;
                }
                if (call.name == QLatin1String("local_browser_screenshot"))
                    co_return LocalToolResult{QStringLiteral("shot"), LocalToolResult::Picture{QStringLiteral("QUJD"), QStringLiteral("image/png")}, false};
                co_return LocalToolResult::success(QStringLiteral("file text"));
            };
        };
        runners.runFiles = runner("files");
        runners.runService = [this, serviceRunner = runner("service")](ClientToolCall call, CancellationToken stop,
                                 std::function<void(const QString &)> progress) -> QCoro::Task<LocalToolResult> {
            serviceStops.push_back(stop);
            if (!holdService)
                co_return co_await serviceRunner(std::move(call));
            // A call that never answers: it tells how far it is and ends only when stopped, as the service tools
            // answer then.
            progress(QStringLiteral("Counting (1 of 3)"));
            try {
                co_await Completion<>().wait(stop);
            } catch (const CancellationError &) {
            }
            co_return LocalToolResult{QString::fromLatin1(kServiceToolStoppedText), std::nullopt, true};
        };
        runners.runBrowser = runner("browser");
        runners.isServiceTool = [this](const QString &name) { return serviceTools.contains(name); };
        runners.nameServiceTools = [this] {
            ++namings;
            serviceTools += namedLater;
        };
        runners.browserTools = [] { return QSet<QString>{QStringLiteral("local_browser_screenshot")}; };
        runners.stop = [this] { ++stops; };
        runners.tellStopped = [this](const QString &chatID, const QString &turnID) { told.emplace_back(chatID, turnID); };
        runners.sleeper = sleeper;
        runners.defaults = kept;
        tools = new ChatClientTools(*controller, std::move(runners), controller.get());
        controller->appear();
        waitUntil([this] { return controller->selected().has_value() && !controller->loadingThread(); }, 5s);
        turns();
    }

    ~ToolsFixture()
    {
        controller->disappear();
        controller.reset();
        turns();
    }

    [[nodiscard]] std::vector<JSONValue::Object> results() const
    {
        std::vector<JSONValue::Object> found;
        for (const auto &[name, arguments] : calls) {
            if (name == QLatin1String("chat_tool_result"))
                found.push_back(arguments);
        }
        return found;
    }
};

} // namespace

TEST(ChatClientToolRules, EachNameGoesToItsRunnerAndTheResultKeepsItsShape)
{
    const auto service = [](const QString &name) { return name == QLatin1String("local_notes_add"); };
    const QSet<QString> browser{QStringLiteral("local_browser_open")};
    const std::pair<const char *, ClientToolRunner> cases[] = {
        {"local_files_list", ClientToolRunner::files}, {"local_files_read", ClientToolRunner::files},
        {"local_files_search", ClientToolRunner::files}, {"local_notes_add", ClientToolRunner::service},
        {"local_browser_open", ClientToolRunner::browser}, {"local_files_delete", ClientToolRunner::unknown},
        {"rm -rf", ClientToolRunner::unknown},
    };
    for (const auto &[name, runner] : cases)
        EXPECT_EQ(clientToolRunner(QString::fromLatin1(name), service, browser), runner) << name;
    EXPECT_EQ(unknownClientTool(QStringLiteral("x")).text, QStringLiteral("This app has no tool named x."));
    EXPECT_TRUE(unknownClientTool(QStringLiteral("x")).isError);

    EXPECT_EQ(JSONValue(clientToolResultArguments(QStringLiteral("c1"), QStringLiteral("k"), LocalToolResult::success(QString()))),
        JSONValue(object(R"({"chat_id": "c1", "call_id": "k", "result": {"text": ""}})")));
    EXPECT_EQ(JSONValue(clientToolResultArguments(QStringLiteral("c1"), QStringLiteral("k"),
                  LocalToolResult{QStringLiteral("no"), LocalToolResult::Picture{QStringLiteral("QUJD"), QStringLiteral("image/png")}, true})),
        JSONValue(object(R"({"chat_id": "c1", "call_id": "k", "is_error": true,
            "result": {"text": "no", "image_base64": "QUJD", "mime": "image/png"}})")));
}

TEST(ChatClientTools, AWaitingCallReadThreeTimesRunsOnceAndItsResultGoesBack)
{
    ToolsFixture fixture;
    for (int read = 0; read < 2; ++read) {
        (void)test::run(fixture.controller->loadThread({}));
        turns();
    }
    EXPECT_EQ(fixture.ran, std::vector<QString>{QStringLiteral("files:local_files_read")});
    ASSERT_EQ(fixture.results().size(), 1u);
    EXPECT_EQ(JSONValue(fixture.results()[0]),
        JSONValue(object(R"({"chat_id": "c1", "call_id": "call-1", "result": {"text": "file text"}})")));
    EXPECT_TRUE(fixture.tools->doneCalls().contains(QStringLiteral("call-1")));
    EXPECT_TRUE(fixture.tools->failedCalls().empty());

    // Another call, by a name nothing serves: answered as a failure, once.
    fixture.turn = R"({"id": "t1", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-2", "name": "local_shell_run", "arguments": "not an object"}})";
    (void)test::run(fixture.controller->loadThread({}));
    turns();
    ASSERT_EQ(fixture.results().size(), 2u);
    EXPECT_EQ(fixture.results()[1].at(QStringLiteral("is_error")), JSONValue(true));
    EXPECT_EQ(fixture.tools->failedCalls().at(QStringLiteral("call-2")),
        QStringLiteral("This app has no tool named local_shell_run."));
    EXPECT_EQ(fixture.ran.size(), 1u);
}

// A turn that waited while the program was closed calls a service tool before any message of this run named them:
// the tools are named again and the call runs as the service's; a name no service has stays unknown.
TEST(ChatClientTools, ACallOfAServiceToolNotNamedInThisRunNamesTheToolsAgainAndRunsIt)
{
    ToolsFixture fixture;
    EXPECT_EQ(fixture.namings, 0) << "a call of a tool already known names nothing";
    fixture.namedLater = {QStringLiteral("local_postcards_make_postcard")};
    fixture.turn = R"({"id": "t1", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-2", "name": "local_postcards_make_postcard", "arguments": {"greeting": "Hello"}}})";
    (void)test::run(fixture.controller->loadThread({}));
    turns();
    EXPECT_EQ(fixture.ran.back(), QStringLiteral("service:local_postcards_make_postcard"));
    EXPECT_EQ(fixture.namings, 1);
    ASSERT_EQ(fixture.results().size(), 2u);
    EXPECT_EQ(fixture.results()[1].count(QStringLiteral("is_error")), 0u);

    fixture.turn = R"({"id": "t1", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-3", "name": "local_shell_run", "arguments": {}}})";
    (void)test::run(fixture.controller->loadThread({}));
    turns();
    EXPECT_EQ(fixture.namings, 2);
    EXPECT_EQ(fixture.ran.size(), 2u);
    EXPECT_EQ(fixture.tools->failedCalls().at(QStringLiteral("call-3")),
        QStringLiteral("This app has no tool named local_shell_run."));
}

// Each runner's outcome goes back whole after the runner really waited: text, failure, and text with a picture.
TEST(ChatClientTools, EachRunnerKindAnswersTextFailureAndPictureAfterWaiting)
{
    ToolsFixture fixture;
    struct Runner {
        const char *which;
        const char *name;
    };
    const Runner runners[] = {{"files", "local_files_list"}, {"service", "local_notes_add"},
        {"browser", "local_browser_screenshot"}};
    const LocalToolResult outcomes[] = {
        LocalToolResult::success(QStringLiteral("listed ")),
        LocalToolResult::failure(QStringLiteral("refused ")),
        LocalToolResult{QStringLiteral("a picture "), LocalToolResult::Picture{QStringLiteral("QUJD"), QStringLiteral("image/png")}, false},
    };
    int call = 10;
    for (const Runner &runner : runners) {
        for (const LocalToolResult &outcome : outcomes) {
            const QString callID = QStringLiteral("call-%1").arg(++call);
            fixture.answerAfterWait = outcome;
            fixture.turn = QStringLiteral(R"({"id": "t1", "status": "waiting_client", "pending_client_tool":
                {"call_id": "%1", "name": "%2", "arguments": {}}})").arg(callID, QString::fromLatin1(runner.name)).toUtf8();
            const std::size_t before = fixture.results().size();
            (void)test::run(fixture.controller->loadThread({}));
            ASSERT_TRUE(waitUntil([&] { return fixture.results().size() > before; }, 5s)) << runner.which;
            turns();
            ASSERT_EQ(fixture.results().size(), before + 1) << runner.which;
            EXPECT_EQ(fixture.ran.back(), QString::fromLatin1(runner.which) + u':' + QString::fromLatin1(runner.name));

            LocalToolResult expected = outcome;
            expected.text += QString::fromLatin1(runner.which).repeated(40);
            if (expected.image)
                expected.image->base64 = expected.image->base64.repeated(200);
            EXPECT_EQ(JSONValue(fixture.results().back()), JSONValue(clientToolResultArguments(QStringLiteral("c1"), callID, expected)))
                << runner.which << " " << outcome.text.toStdString();
            EXPECT_TRUE(fixture.tools->doneCalls().contains(callID));
            EXPECT_EQ(fixture.tools->failedCalls().count(callID), outcome.isError ? 1u : 0u);
        }
    }
}

TEST(ChatClientTools, ALostResultIsSentThreeTimesOneTwoAndThreeSecondsApartThenShownWithoutRetry)
{
    ToolsFixture fixture;
    // The first read's call was answered at once; the next one meets a service that does not answer.
    fixture.turn = R"({"id": "t2", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-3", "name": "local_browser_screenshot", "arguments": {}}})";
    fixture.resultFailures = 3;
    const std::size_t before = fixture.results().size();
    (void)test::run(fixture.controller->loadThread({}));
    turns();
    EXPECT_EQ(fixture.results().size() - before, 1u);
    fixture.sleeper->advance(999ms);
    turns();
    EXPECT_EQ(fixture.results().size() - before, 1u);
    fixture.sleeper->advance(1ms);
    turns();
    EXPECT_EQ(fixture.results().size() - before, 2u);
    fixture.sleeper->advance(2s);
    turns();
    EXPECT_EQ(fixture.results().size() - before, 3u);
    EXPECT_FALSE(fixture.controller->error());
    fixture.sleeper->advance(3s);
    turns();
    EXPECT_EQ(fixture.results().size() - before, 3u);
    ASSERT_TRUE(fixture.controller->error());
    EXPECT_FALSE(fixture.controller->canRetry());
    // Its picture went with every attempt.
    EXPECT_EQ(fixture.results().back().at(QStringLiteral("result")),
        JSONValue(object(R"({"text": "shot", "image_base64": "QUJD", "mime": "image/png"})")));
}

TEST(ChatClientTools, TheEndOfTheTurnStopsWhatStillWorksForIt)
{
    ToolsFixture fixture;
    EXPECT_EQ(fixture.stops, 0);
    fixture.turn = R"({"id": "t1", "status": "complete"})";
    (void)test::run(fixture.controller->loadThread({}));
    turns();
    EXPECT_EQ(fixture.stops, 1);
    (void)test::run(fixture.controller->loadThread({}));
    turns();
    EXPECT_EQ(fixture.stops, 1) << "only when it ends";
}

// The chat's Stop ends a service call at once (its token cancelled, so the client tells the server); its row reads
// stopped, no result is sent for it, and a later call gets a token of its own.
TEST(ChatClientTools, StopEndsAServiceCallAtOnceAndSendsNoResultForIt)
{
    ToolsFixture fixture;
    (void)waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-1")); }, 5s);
    fixture.calls.clear();
    fixture.holdService = true;
    fixture.turn = R"({"id": "t2", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-2", "name": "local_notes_add", "arguments": {}, "status": "waiting"}})";
    (void)test::run(fixture.controller->loadThread({}));
    ASSERT_TRUE(waitUntil([&] { return fixture.tools->callProgress().count(QStringLiteral("call-2")) > 0; }, 5s));
    EXPECT_EQ(fixture.tools->callProgress().at(QStringLiteral("call-2")), QStringLiteral("Counting (1 of 3)"));
    ASSERT_EQ(fixture.serviceStops.size(), 1u);
    EXPECT_FALSE(fixture.serviceStops[0].isCancelled());

    fixture.tools->stopServiceCalls();
    EXPECT_TRUE(fixture.serviceStops[0].isCancelled());
    ASSERT_TRUE(waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-2")); }, 5s));
    turns();
    EXPECT_EQ(fixture.tools->failedCalls().at(QStringLiteral("call-2")), QString::fromLatin1(kServiceToolStoppedText));
    EXPECT_EQ(fixture.tools->callProgress().count(QStringLiteral("call-2")), 0u);
    EXPECT_TRUE(fixture.results().empty());

    fixture.holdService = false;
    fixture.turn = R"({"id": "t3", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-3", "name": "local_notes_add", "arguments": {}, "status": "waiting"}})";
    (void)test::run(fixture.controller->loadThread({}));
    ASSERT_TRUE(waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-3")); }, 5s));
    ASSERT_EQ(fixture.serviceStops.size(), 2u);
    EXPECT_FALSE(fixture.serviceStops[1].isCancelled());
    EXPECT_EQ(fixture.results().size(), 1u);
}

// The chat's Stop while a service call runs and before the service has heard of it: the call ends at once, sends no
// result and is kept as stopped; the turn that waits only for it is over for the program, so Send comes back even
// while the service still says it waits. On the next launch the same waiting turn is not taken up again.
TEST(ChatClientTools, TheChatsStopEndsTheAnswersCallForGoodAndItsTurnWithIt)
{
    const QByteArray waitingForCall2 = R"({"id": "t2", "status": "waiting_client", "pending_client_tool":
        {"call_id": "call-2", "name": "local_notes_add", "arguments": {}, "status": "waiting"}})";
    std::shared_ptr<Defaults> kept = std::make_shared<MemoryDefaults>();
    {
        ToolsFixture fixture(kept);
        (void)waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-1")); }, 5s);
        fixture.calls.clear();
        fixture.holdService = true;
        fixture.turn = waitingForCall2;
        (void)test::run(fixture.controller->loadThread({}));
        ASSERT_TRUE(waitUntil([&] { return fixture.serviceStops.size() == 1; }, 5s));
        ASSERT_TRUE(fixture.controller->turn()->isInProgress());
        const int stopsBefore = fixture.stops;

        fixture.tools->stopAnswer();
        EXPECT_TRUE(fixture.serviceStops[0].isCancelled());
        EXPECT_EQ(fixture.stops, stopsBefore + 1) << "what else works for the answer stops too";
        ASSERT_TRUE(waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-2")); }, 5s));
        turns();
        EXPECT_EQ(fixture.tools->failedCalls().at(QStringLiteral("call-2")), QString::fromLatin1(kServiceToolStoppedText));
        EXPECT_TRUE(fixture.results().empty());
        EXPECT_TRUE(fixture.tools->stoppedCalls().contains(QStringLiteral("call-2")));
        EXPECT_EQ(kept->value(QString::fromLatin1(kStoppedClientToolCallsKey)).toStringList(), QStringList{QStringLiteral("call-2")});
        // The service still says it waits for the call: the program takes the turn as over.
        ASSERT_TRUE(fixture.controller->turn().has_value());
        EXPECT_EQ(fixture.controller->turn()->status, QStringLiteral("cancelled"));
        EXPECT_EQ(fixture.controller->turn()->id, QStringLiteral("t2"));
    }
    ToolsFixture relaunched(kept);
    (void)waitUntil([&] { return relaunched.tools->doneCalls().contains(QStringLiteral("call-1")); }, 5s);
    relaunched.calls.clear();
    const std::size_t ranBefore = relaunched.ran.size();
    relaunched.turn = waitingForCall2;
    (void)test::run(relaunched.controller->loadThread({}));
    turns();
    EXPECT_TRUE(relaunched.serviceStops.empty()) << "a stopped call is never run again";
    EXPECT_EQ(relaunched.ran.size(), ranBefore);
    EXPECT_TRUE(relaunched.results().empty());
    EXPECT_EQ(relaunched.controller->turn()->status, QStringLiteral("cancelled"));
}

// Stopped by the chat's Stop, as the program closes (a quit) or as the person leaves the chat (another chat opened,
// another account signed in), a call ends the same way and is kept as stopped; the words of its row say which, on
// the next launch too, and only a call this computer stopped as it closed or was left says so. Leaving tells the
// service which chat's turn stopped, unless another account signed in.
TEST(ChatClientTools, ACallStoppedAsTheProgramClosesIsKeptSoAndItsRowSaysSo)
{
    using Told = std::vector<std::pair<QString, QString>>;
    const struct {
        const char *name;
        std::function<void(ToolsFixture &)> stop;
        const char *text;
        QStringList keptAsClosing;
        QStringList keptAsLeft;
        Told told;
    } cases[] = {
        {"the chat's Stop", [](ToolsFixture &f) { f.tools->stopAnswer(ClientToolStop::person); }, kServiceToolStoppedText,
            {}, {}, {}},
        {"a quit", [](ToolsFixture &f) { f.tools->stopAnswer(ClientToolStop::closing); }, kServiceToolClosedText,
            {QStringLiteral("call-2")}, {}, {}},
        {"another chat opened", [](ToolsFixture &f) {
             f.turn = R"({"id": "t9", "status": "complete"})";
             f.controller->requestOpen(f.controller->chats().at(1));
         }, kServiceToolLeftText, {}, {QStringLiteral("call-2")}, Told{{QStringLiteral("c1"), QStringLiteral("t2")}}},
        {"another account signed in", [](ToolsFixture &f) {
             f.scope = QStringLiteral("another account");
             f.controller->accountScopeMayHaveChanged();
         }, kServiceToolLeftText, {}, {QStringLiteral("call-2")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Defaults> kept = std::make_shared<MemoryDefaults>();
        {
            ToolsFixture fixture(kept);
            ASSERT_TRUE(waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-1")); }, 5s));
            EXPECT_FALSE(fixture.tools->runsCalls());
            fixture.calls.clear();
            fixture.holdService = true;
            fixture.turn = R"({"id": "t2", "status": "waiting_client", "pending_client_tool":
                {"call_id": "call-2", "name": "local_notes_add", "arguments": {}, "status": "waiting"}})";
            (void)test::run(fixture.controller->loadThread({}));
            ASSERT_TRUE(waitUntil([&] { return fixture.serviceStops.size() == 1; }, 5s));
            EXPECT_TRUE(fixture.tools->runsCalls()) << "a quit now has the answer's call to stop";

            c.stop(fixture);
            EXPECT_TRUE(fixture.serviceStops[0].isCancelled());
            EXPECT_EQ(fixture.told, c.told);
            ASSERT_TRUE(waitUntil([&] { return fixture.tools->doneCalls().contains(QStringLiteral("call-2")); }, 5s));
            turns();
            EXPECT_FALSE(fixture.tools->runsCalls());
            EXPECT_EQ(fixture.tools->failedCalls().at(QStringLiteral("call-2")), QString::fromLatin1(c.text));
            EXPECT_TRUE(fixture.results().empty());
            EXPECT_EQ(kept->value(QString::fromLatin1(kStoppedClientToolCallsKey)).toStringList(),
                QStringList{QStringLiteral("call-2")});
            EXPECT_EQ(kept->value(QString::fromLatin1(kClosingStoppedClientToolCallsKey)).toStringList(), c.keptAsClosing);
            EXPECT_EQ(kept->value(QString::fromLatin1(kLeftStoppedClientToolCallsKey)).toStringList(), c.keptAsLeft);
        }
        ToolsFixture relaunched(kept);
        EXPECT_TRUE(relaunched.tools->stoppedCalls().contains(QStringLiteral("call-2")));
        EXPECT_EQ(relaunched.tools->stoppedText(QStringLiteral("call-2")), QString::fromLatin1(c.text));
        // One the service says was cancelled, stopped elsewhere.
        EXPECT_EQ(relaunched.tools->stoppedText(QStringLiteral("call-7")), QString::fromLatin1(kServiceToolStoppedText));
    }
}

TEST(ChatClientToolRules, ATurnWaitingOnlyForAStoppedCallThatNothingRunsForIsOver)
{
    const auto turn = [](const char *status, const char *pending) {
        Turn made;
        made.id = QStringLiteral("t1");
        made.status = QString::fromLatin1(status);
        if (pending)
            made.pendingClientTool = ClientToolCall{QString::fromLatin1(pending), QStringLiteral("local_notes_add"), {}, QStringLiteral("waiting"), std::nullopt};
        return made;
    };
    const QSet<QString> stopped{QStringLiteral("call-1")};
    struct Case {
        Turn turn;
        QSet<QString> running;
        const char *taken;
    };
    const Case cases[] = {
        {turn("waiting_client", "call-1"), {}, "cancelled"},
        // Still running here (a stop on its way): the turn is under way until it ends.
        {turn("waiting_client", "call-1"), {QStringLiteral("call-1")}, "waiting_client"},
        {turn("waiting_client", "call-2"), {}, "waiting_client"},
        {turn("running", nullptr), {}, "running"},
        {turn("complete", nullptr), {}, "complete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.taken);
        const std::optional<Turn> taken = turnAsTaken(c.turn, stopped, c.running);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->status, QString::fromLatin1(c.taken));
        EXPECT_EQ(taken->id, QStringLiteral("t1"));
    }
    EXPECT_FALSE(turnAsTaken(std::nullopt, stopped, {}).has_value());

    // The row of a stopped call: stopped by the service's word or by the program's record, never unanswered.
    ClientToolCall call{QStringLiteral("call-9"), QStringLiteral("local_notes_add"), {}, QStringLiteral("cancelled"), std::nullopt};
    EXPECT_TRUE(clientToolCallStopped(call, {}));
    EXPECT_FALSE(clientToolCallUnanswered(call, std::nullopt, false));
    call.status = QStringLiteral("waiting");
    EXPECT_FALSE(clientToolCallStopped(call, {}));
    EXPECT_TRUE(clientToolCallStopped(call, {QStringLiteral("call-9")}));
}
