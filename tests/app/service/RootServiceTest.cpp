// The main window's content against the stand-in: a director request for a film the list does not hold yet gets
// its thread and opens, and the top bar shows the account's balance and initials.
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

struct RootServiceShell : WorkspaceServiceFixture {
    RootServiceShell()
    {
        start();
        StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        credits = Credits::attach(*model);
        lists = StoryChatLists::attach(*model);
        requests = ShellRequests::attach(*model);
        connectAndSignIn();
        model->setRequiresWelcome(false);
        model->setShowsFirstFilmIntro(false);
        root = std::make_unique<RootView>(model.get(), actions);
    }

    Credits *credits = nullptr;
    StoryChatLists *lists = nullptr;
    ShellRequests *requests = nullptr;
    RootActions actions;
    std::unique_ptr<RootView> root;
};

} // namespace

TEST(RootService, UnlistedFilmGetsItsThreadAndOpens)
{
    RootServiceShell shell;
    // The account work reads the (empty) film list first.
    ASSERT_TRUE(waitUntil([&] { return shell.service.toolCalls(QLatin1String("storychat_list_threads")) >= 1 && !shell.root->accountWorkRunning(); }));
    const int listReads = shell.service.toolCalls(QLatin1String("storychat_list_threads"));
    EXPECT_TRUE(shell.lists->storyChatFilms().empty());

    // The request comes after the client's three seconds of reusing an identical read (on the wall clock).
    QTest::qWait(3100);
    ProjectViewRequest request;
    request.view = ProjectView::director;
    request.project.id = QStringLiteral("sb-77");
    request.project.origin = ProjectOrigin::storychat;
    shell.requests->setProjectViewRequest(request);
    ASSERT_TRUE(waitUntil([&] { return shell.root->navigator().screen() == RootScreen::film(); }));
    EXPECT_EQ(shell.requests->currentFilmID(), QStringLiteral("th-1"));
    EXPECT_EQ(shell.service.toolCalls(QLatin1String("storychat_ensure_thread")), 1);
    EXPECT_EQ(shell.service.toolCalls(QLatin1String("storychat_list_threads")), listReads + 1);
}

TEST(RootService, TopBarShowsTheAccountsBalanceAndInitials)
{
    RootServiceShell shell;
    ASSERT_TRUE(waitUntil([&] { return shell.credits->storyChatBalance().has_value(); }));
    RootTopBar &bar = *shell.root->topBar();
    EXPECT_EQ(bar.balanceButton()->text(),
        balanceLabel(shell.credits->storyChatBalance(), QStringLiteral("en"), shell.model.get()));
    EXPECT_NE(bar.balanceButton()->text(), QStringLiteral("—"));

    // The profile the stand-in names (an e-mail only): its initials on the avatar, its name on the menu.
    ConnectedAccountProfile profile = shell.model->library().connectedAccounts().at(shell.standInID);
    profile.email = QStringLiteral("person@example.com");
    shell.model->library().setConnectedAccount(shell.standInID, profile);
    EXPECT_EQ(bar.avatar()->text(), profile.initials());
    EXPECT_NE(bar.avatar()->text(), QStringLiteral("V"));
    EXPECT_EQ(bar.accountButton()->toolTip(), QStringLiteral("person@example.com"));
}
