// The program put together as main() puts it together, pointed at the stand-in by the QA variables alone: nothing
// but the program itself reads the account, so the top bar shows the account's initials and balance and the account
// scope is set once the connection stands.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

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
