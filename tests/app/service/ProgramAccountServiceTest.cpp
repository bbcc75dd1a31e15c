// The program put together as main() puts it together, pointed at the stand-in by the QA variables alone: nothing
// but the program itself reads the account, so the top bar shows the account's initials and balance and the account
// scope is set once the connection stands.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the QA variables, over a configuration of its own or the test one.
struct QAProgram {
    explicit QAProgram(std::shared_ptr<ConfigurationSource> configuration)
    {
        qa.reset();
        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        environment.configurationSource = std::move(configuration);
        program = std::make_unique<Program>(environment);
        QAOverride::of(*program->model())->environmentVariable = standInQAVariables(qa);
        program->start();
    }

    QAService qa;
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    std::unique_ptr<Program> program;
};

// Whether a widget of `window` has painted yet.
class WindowPaintSeen final : public QObject {
public:
    explicit WindowPaintSeen(QWidget &window)
        : m_window(window)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == &m_window)
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;

private:
    QWidget &m_window;
};

int initializeRequests(const QAService &qa)
{
    int count = 0;
    for (const QAServiceLogEntry &entry : qa.log()) {
        if (entry.method == QLatin1String("POST") && entry.body.contains("\"initialize\""))
            ++count;
    }
    return count;
}

} // namespace

// The stand-in's account (acct-1, person@example.com, 120 credits) comes from one profile read after the connection:
// the workspace tools run for its scope, the avatar shows its initial and the balance its credits. The same with
// the program's own configuration, whose library refresh reads the profile as well.
TEST(ProgramAccountService, AConnectionThroughTheQAVariablesBringsTheAccountItsScopeAndBalance)
{
    struct Case {
        const char *name;
        std::function<std::shared_ptr<ConfigurationSource>()> configuration;
        std::optional<int> profileReads;
    };
    const Case cases[] = {
        {"test configuration, no library",
            [] { return std::make_shared<FakeConfigurationSource>(storyboardConfiguration()); }, 1},
        // The library refresh may read the profile too; how often is its business.
        {"program's own configuration", [] { return std::make_shared<StoreConfigurationSource>(); }, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QAProgram fixture(each.configuration());
        AppModel &model = *fixture.program->model();
        WorkspaceToolHub *hub = WorkspaceToolHub::of(model);
        Credits *credits = Credits::of(model);
        ASSERT_TRUE(hub && credits);
        ASSERT_TRUE(waitUntil([&] { return hub->accountScope().has_value(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitUntil([&] { return credits->storyChatBalance().has_value(); }, std::chrono::seconds(20)));

        const QUuid standIn = model.selectedProviderID();
        const auto &accounts = model.library().connectedAccounts();
        ASSERT_EQ(accounts.count(standIn), 1U);
        EXPECT_EQ(accounts.at(standIn).accountID, QStringLiteral("acct-1"));
        EXPECT_EQ(accounts.at(standIn).email, QStringLiteral("person@example.com"));
        EXPECT_EQ(*credits->storyChatBalance(), 120.0);

        RootTopBar &bar = *fixture.program->window().root().topBar();
        EXPECT_EQ(bar.avatar()->text(), QStringLiteral("P"));
        EXPECT_EQ(bar.accountButton()->toolTip(), QStringLiteral("person@example.com"));
        EXPECT_EQ(bar.balanceButton()->text(), QStringLiteral("120 credits"));
        // The root's work for the account (its films, its balance) ends; its balance read found the connection's
        // answer fresh.
        ASSERT_TRUE(waitUntil([&] { return !fixture.program->window().root().accountWorkRunning(); }));
        if (each.profileReads)
            EXPECT_EQ(fixture.qa.toolCalls(QLatin1String("account_profile")), *each.profileReads);
    }
}

// The balance the service names, fraction and all, on the top bar: as it is below 10,000 (never rounded up to a
// credit the account does not have), in compact names from there, never above it; the help beside it in full.
TEST(ProgramAccountService, TheTopBarWritesTheBalanceTheServiceNamesNeverAboveIt)
{
    QAProgram fixture(std::make_shared<StoreConfigurationSource>());
    AppModel &model = *fixture.program->model();
    Credits *credits = Credits::of(model);
    ASSERT_NE(credits, nullptr);
    ASSERT_TRUE(waitUntil([&] { return credits->storyChatBalance().has_value(); }, std::chrono::seconds(20)));
    RootTopBar &bar = *fixture.program->window().root().topBar();
    const struct {
        double balance;
        const char *label;
        const char *help;
    } cases[] = {
        {1987.6, "1,987.6 credits", "1,987.6 credits on the balance"},
        {12.2, "12.2 credits", "12.2 credits on the balance"},
        {12399.96, "12.3K credits", "12,399.96 credits on the balance"},
        {19999.99, "19.9K credits", "19,999.99 credits on the balance"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.balance);
        fixture.qa.steer("/__billing", {{QStringLiteral("balance"), each.balance}});
        ASSERT_EQ(run(credits->refreshBalance()), std::optional<double>(each.balance));
        EXPECT_EQ(bar.balanceButton()->text(), QString::fromUtf8(each.label));
        EXPECT_TRUE(bar.balanceButton()->toolTip().startsWith(QString::fromUtf8(each.help)))
            << bar.balanceButton()->toolTip().toStdString();
    }
}

// A launch with the account's key stored: the launch restore connects the account and the main window reads its
// films, both only after the window's first paint (setting up the connection would hold the frame up); a program
// whose window is not shown connects and reads all the same. Either way the connection is made once.
TEST(ProgramAccountService, ALaunchWithAStoredKeyAsksTheServiceAfterTheFirstPaintAndWithoutAWindowAllTheSame)
{
    const QUuid workspaceID = QUuid::fromString(QStringLiteral("{5e5e5e5e-0000-4000-8000-000000000005}"));
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "window shown" : "no window");
        QAService qa;
        qa.reset();
        const RuntimeFolder runtime;
        QTemporaryDir folder;
        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        auto workspace = managedProvider("{5e5e5e5e-0000-4000-8000-000000000005}", "Stand-in");
        workspace.endpoint.url = qa.httpEndpoint();
        workspace.roles = std::vector<MCPProviderRole>{MCPProviderRole::storyboardWorkspace};
        auto source = std::make_shared<FakeConfigurationSource>(configuration("1", {workspace}));
        environment.configurationSource = source;
        environment.doNotStartLaunchTasks = false;
        // The refresh loop waits for a clock nobody moves; the site-domain checks reach only a proxy that refuses.
        auto clock = std::make_shared<TestClock>();
        environment.clock = clock;
        environment.sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
        environment.makeNetworkAccess = [](QObject *parent) {
            auto *network = new QNetworkAccessManager(parent);
            network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
            return network;
        };
        MCPStoredCredential key;
        key.secret = qa.key();
        environment.keychainBackend->write(environment.credentialsService(), KeychainStore::providerAccount(workspaceID),
            key.keychainValue().toUtf8());

        Program program(environment);
        ASSERT_NE(program.model(), nullptr);
        AppModel &model = *program.model();
        ASSERT_FALSE(model.requiresWelcome());
        StoryChatLists *lists = StoryChatLists::of(model);
        ASSERT_NE(lists, nullptr);
        EXPECT_FALSE(lists->storyChatFilmsLoading()) << "nothing is read while the program is put together";
        WindowPaintSeen paint(program.window());
        QApplication::instance()->installEventFilter(&paint);
        // Whether the window had painted when the connection began, when the film list's read began, and how often
        // the configuration had been fetched by the first paint.
        std::optional<bool> connectingAfterPaint;
        std::optional<bool> filmsAfterPaint;
        QObject::connect(&model, &AppModel::connectionStatusChanged, &model, [&] {
            if (!connectingAfterPaint && model.connectionStatus().count(workspaceID) > 0)
                connectingAfterPaint = paint.painted;
        });
        QObject::connect(lists, &StoryChatLists::storyChatFilmsChanged, lists, [&] {
            if (!filmsAfterPaint && lists->storyChatFilmsLoading())
                filmsAfterPaint = paint.painted;
        });
        if (shown)
            program.start();

        RootView &root = program.window().root();
        ASSERT_TRUE(waitUntil([&] {
            return model.hasClient(workspaceID) && qa.toolCalls(QLatin1String("storychat_list_threads")) >= 1
                && !lists->storyChatFilmsLoading() && !root.accountWorkRunning();
        }, std::chrono::seconds(20)));
        EXPECT_EQ(paint.painted, shown);
        EXPECT_EQ(connectingAfterPaint, shown);
        EXPECT_EQ(filmsAfterPaint, shown);
        EXPECT_EQ(source->fetchCount, 1) << "the launch's configuration fetch";
        EXPECT_EQ(initializeRequests(qa), 1);
        QApplication::instance()->removeEventFilter(&paint);
    }
}
