// The program put together as main() puts it together (with a test environment) signs in to the stand-in's OAuth
// server in a real, headless browser and connects; a second launch carrying a callback address reaches it; pointed
// at the stand-in by the QA variables, its chat services read the general chat's models and chats and rename one, and
// the seeded media of a stand-in started as `make run` starts it are read and load.
#include "Tessary/app/Program.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/core/ChatSummaries.h"
#include "Tessary/media/MediaFetch.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/HeadlessChromiumOpener.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The QA variables naming the stand-in, in the process environment where the program's start reads them.
void exportQAVariables(const QAService &qa)
{
    qputenv("VEMARIS_QA_ENDPOINT", qa.httpEndpoint().toString().toUtf8());
    qputenv("VEMARIS_QA_KEY_FILE", qa.keyFile().toUtf8());
    qputenv("VEMARIS_QA_NAME", qa.name().toUtf8());
}

void clearQAVariables()
{
    qunsetenv("VEMARIS_QA_ENDPOINT");
    qunsetenv("VEMARIS_QA_KEY_FILE");
    qunsetenv("VEMARIS_QA_NAME");
}

} // namespace

TEST(ProgramService, SignsInToAnOAuthServerInTheBrowserAndConnects)
{
    ASSERT_LISTED_INSTALLED("chromium");
    const QString chromium = HeadlessChromiumOpener::program();
    QAService qa;
    qa.reset();
    // Test builds trust the stand-in's CA; the program's own builds never do this.
    QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    auto browser = std::make_shared<HeadlessChromiumOpener>(chromium);
    environment.browserOpener = browser;
    // The browser's 300 s are left to the browser: this sleeper wakes only when told to.
    auto clock = std::make_shared<TestClock>();
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.clock = clock;
    environment.sleeper = sleeper;

    Program program(environment);
    program.start();
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    ASSERT_TRUE(program.handoffReceiver().isListening());

    // A second launch with a callback address hands it to this program and would exit.
    QSignalSpy handedOver(&program.handoffReceiver(), &CallbackHandoffReceiver::urlReceived);
    const QString callback = QStringLiteral("tessary-signin://auth/done?state=n&token=t");
    EXPECT_EQ(forwardCallbackURLArguments({callback}, callbackHandoffServerName(environment.appInfo.bundleId)),
              CallbackForwarding::forwarded);
    ASSERT_TRUE(waitUntil([&] { return handedOver.size() == 1; }));
    EXPECT_EQ(handedOver.first().first().toUrl(), QUrl(callback));

    // An OAuth provider of the person's: signed in through the browser, saved and connected.
    MCPProvider provider{QUuid::createUuid(), QStringLiteral("OAuth stand-in"),
        QUrl(qa.httpsBase().toString() + QStringLiteral("/mcp-oauth")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::oauth), false};
    auto providers = model.providers();
    providers.push_back(provider);
    model.setProviders(providers);
    ProviderConnections &connections = *ProviderConnections::of(model);
    bool done = false;
    [](ProviderConnections &target, QUuid id, bool &finished) -> QCoro::Task<> {
        auto signIn = target.authorizeWithOAuth(id);
        co_await signIn;
        finished = true;
    }(connections, provider.id, done);
    ASSERT_TRUE(waitUntil([&] { return done; }, 60s));

    ASSERT_EQ(model.connectionStatus().count(provider.id), 1u);
    const ConnectionStatus status = model.connectionStatus().at(provider.id);
    EXPECT_EQ(status.state, ConnectionStatus::State::connected) << status.message.toStdString();
    EXPECT_GT(status.toolCount, 0);
    const auto stored = model.storedCredential(provider.id);
    ASSERT_TRUE(stored && stored->oauth);
    EXPECT_EQ(stored->oauth->resource, provider.endpoint.toString());
    // The browser may have ended, and its end been handled, while the sign-in was awaited.
    ASSERT_TRUE(processEnded(browser->process, 30s));
    EXPECT_EQ(browser->process.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(browser->process.readAllStandardOutput().contains(
        "Connected to Vemaris. You can close this page and return to the app."));
}

TEST(ProgramService, ChatServicesReadTheGeneralChatsModelsAndChats)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    exportQAVariables(qa);
    Program program(environment);
    program.start();
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    ChatServices *services = ChatServices::of(model);
    ASSERT_NE(services, nullptr);
    // The override selects and connects the stand-in, which then serves the storyboard workspace.
    const bool ready = waitUntil([&] { return services->supportsChatList(); }, 30s);
    clearQAVariables();
    ASSERT_TRUE(ready);

    namespace gc = GeneralChat;
    const gc::ModelList list = gc::ModelList::fromJSON(
        JSONValue(run(services->callChatTool(QStringLiteral("chat_models"), {}, 30))));
    QStringList ids;
    for (const gc::Model &each : list.models)
        ids << each.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("swift"), QStringLiteral("deep"), QStringLiteral("open"),
                       QStringLiteral("pro")}));
    EXPECT_EQ(list.models[0].creditsPerMessageHigh, 2.0);
    EXPECT_EQ(list.models[1].creditsPerMessageHigh, 9.0);
    EXPECT_TRUE(list.models[2].isFree);
    EXPECT_EQ(list.models[3].creditsPerMessage, 12.0);
    EXPECT_EQ(list.models[3].tier, QStringLiteral("best"));
    ASSERT_TRUE(list.freeChat);
    EXPECT_EQ(list.freeChat->model, QStringLiteral("swift"));
    EXPECT_EQ(list.freeChat->percentLeft(), 75);
    EXPECT_FALSE(list.freeChat->subscriber);
    EXPECT_EQ(list.serverDefault, QStringLiteral("deep"));
    // The subscribers' model is not for this person: the service's default stands in.
    EXPECT_EQ(gc::effectiveModelID(QStringLiteral("pro"), list.models, list.serverDefault, list.freeChat),
        QStringLiteral("deep"));
    QStringList menu;
    for (const gc::ModelSection &section : gc::menuSections(list.models, list.freeChat)) {
        QStringList names;
        for (const gc::Model &each : section.models)
            names << each.id;
        menu << section.title + u':' + names.join(u',');
    }
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Free:swift,open"), QStringLiteral("Best:deep,pro")}));

    const JSONValue::Object firstPage{{QStringLiteral("limit"), 40}, {QStringLiteral("offset"), 0}};
    const std::vector<gc::Summary> chats =
        gc::Summary::listFromJSON(JSONValue(run(services->callChatTool(QStringLiteral("chat_list"), firstPage, 60))));
    ASSERT_EQ(chats.size(), 3u);
    EXPECT_EQ(chats[0], (gc::Summary{QStringLiteral("chat-1"), QStringLiteral("Harbour ideas"), true,
                           QDateTime(QDate(2026, 2, 3), QTime(18, 20, 0, 250), QTimeZone::utc()), 6}));
    EXPECT_EQ(chats[1].title, QStringLiteral("Storm palette"));
    EXPECT_TRUE(chats[2].isEmptyNewChat());
    const QDateTime now(QDate(2026, 2, 5), QTime(12, 0), QTimeZone::utc());
    QStringList groups;
    for (const gc::SummaryGroup &group : gc::groupedSummaries(chats, now, QTimeZone::utc())) {
        QStringList names;
        for (const gc::Summary &each : group.chats)
            names << each.id;
        groups << group.title + u':' + names.join(u',');
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Pinned:chat-1"), QStringLiteral("Previous 7 days:chat-2"),
                          QStringLiteral("Older:chat-3")}));
    // This read and the home composer's one read for the account (kept there afterwards).
    EXPECT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("chat_models")) >= 2; }, 10s));
    EXPECT_EQ(qa.toolCalls(QLatin1String("chat_models")), 2);
    EXPECT_EQ(qa.toolCalls(QLatin1String("chat_list")), 1);
    ASSERT_EQ(qa.toolArguments(QLatin1String("chat_list")).size(), 1u);
    EXPECT_EQ(qa.toolArguments(QLatin1String("chat_list"))[0]["limit"].toInt(), 40);

    // A rename through the same gateway, and the list read again shows it.
    const JSONValue::Object rename{{QStringLiteral("chat_id"), JSONValue(chats[1].id)},
        {QStringLiteral("title"), JSONValue(QStringLiteral("Storm at dusk"))}};
    (void)run(services->callChatTool(QStringLiteral("chat_rename"), rename, ChatToolTimeouts::standard));
    const std::vector<gc::Summary> renamed =
        gc::Summary::listFromJSON(JSONValue(run(services->callChatTool(QStringLiteral("chat_list"), firstPage, 60))));
    ASSERT_EQ(renamed.size(), 3u);
    EXPECT_EQ(renamed[1].id, QStringLiteral("chat-2"));
    EXPECT_EQ(renamed[1].title, QStringLiteral("Storm at dusk"));
    ASSERT_EQ(qa.toolArguments(QLatin1String("chat_rename")).size(), 1u);
    EXPECT_EQ(qa.toolArguments(QLatin1String("chat_rename"))[0],
        (QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("chat-2")}, {QStringLiteral("title"), QStringLiteral("Storm at dusk")}}));
    EXPECT_EQ(qa.toolCalls(QLatin1String("chat_list")), 2);
}

// `make run`: the stand-in started by its start.sh with the seed and without --https, the program pointed at its plain
// http endpoint by the QA variables and trusting no test CA. The seeded film's cover, scene pictures and clip are
// read as links on that listener (a loopback host), and a picture loads.
TEST(ProgramService, ReadsTheSeededMediaOfAStandInStartedWithoutHttps)
{
    const QString scripts = QDir(qEnvironmentVariable("TESSARY_SOURCE_DIR")).filePath(QStringLiteral("qaservice/scripts"));
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start.start(QStringLiteral("bash"), {QDir(scripts).filePath(QStringLiteral("start.sh")), QStringLiteral("--state"),
                                            state.path(), QStringLiteral("--seed")});
    ASSERT_TRUE(start.waitForFinished(300000));
    ASSERT_EQ(start.exitCode(), 0);
    const struct StopsTheStandIn {
        QString stop;
        QString state;
        ~StopsTheStandIn() { QProcess::execute(QStringLiteral("bash"), {stop, QStringLiteral("--state"), state}); }
    } stops{QDir(scripts).filePath(QStringLiteral("stop.sh")), state.path()};
    const QAService qa(state.path());
    ASSERT_TRUE(QString::fromUtf8(start.readAllStandardOutput())
                    .contains(QStringLiteral("VEMARIS_QA_ENDPOINT=") + qa.httpEndpoint().toString()));
    const auto seeded = [&](const char *file) {
        return QUrl(qa.httpBase().toString() + QStringLiteral("/media/seed/") + QString::fromLatin1(file));
    };

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    exportQAVariables(qa);
    Program program(environment);
    program.start();
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    StoryChatLists *lists = StoryChatLists::of(model);
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(lists, nullptr);
    ASSERT_NE(projects, nullptr);
    const bool ready = waitUntil([&] { return projects->currentStoryboardWorkspace().has_value(); }, 30s);
    clearQAVariables();
    ASSERT_TRUE(ready);

    // The story chat's film list: the seeded film with its cover.
    ASSERT_TRUE(waitUntil([&] { return !lists->storyChatFilms().empty(); }, 30s));
    EXPECT_EQ(lists->storyChatFilms().front().coverURL, seeded("scene-2.png"));

    // The film opened: every scene's picture, and the last one's clip.
    run(projects->loadStoryboardProjects());
    const auto &listed = projects->storyboardProjects();
    const auto film = std::find_if(listed.begin(), listed.end(),
        [](const StoryboardProject &project) { return project.id == QLatin1String("6789a1c0f1e2d3c4b5a69788"); });
    ASSERT_NE(film, listed.end());
    run(projects->selectStoryboard(*film));
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 4; }, 30s));
    const std::vector<StoryboardScene> &scenes = projects->storyboardScenes();
    EXPECT_EQ(scenes[0].imageURL, seeded("scene-1.png"));
    EXPECT_EQ(scenes[1].imageURL, seeded("scene-2.png"));
    EXPECT_EQ(scenes[2].imageURL, seeded("scene-3.png"));
    EXPECT_EQ(scenes[3].imageURL, seeded("scene-4.png"));
    EXPECT_EQ(scenes[3].videoURL, seeded("scene-4.mp4"));

    // The picture comes through the program's media fetch.
    ASSERT_TRUE(scenes[0].imageURL);
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("scene-1.png"));
    const MediaFetchResult fetched
        = run(fetchFirstCandidate(sharedMediaNetwork(), {*scenes[0].imageURL}, copy, kMaxPictureBodyBytes));
    ASSERT_TRUE(fetched.isSaved());
    QFile picture(copy);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.read(4) == QByteArray("\x89PNG", 4));
}
