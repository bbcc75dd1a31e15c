// The shell's reactions: the quit that waits (boundedly) for the features' pending work (a key revocation after a
// sign-out among it), the check shortly after launch, the application's activation and departure from the active
// state, and the close of the last window.
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/AnalyticsQueue.h"
#include "tests/app/AppTestSupport.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ChatServices.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// A shell on manual time: nothing waits until the test moves the clock.
struct ControllerFixture {
    ControllerFixture()
    {
        fixture.useManualTime();
        model = fixture.makeModel();
        analytics = std::make_shared<RecordingAnalyticsQueue>();
        ShellServices services{fixture.sleeper, analytics,
            [this](AppModel &) { ++balanceChecks; }, [this] { quitTimes.push_back(elapsed()); }};
        services.stopApplication = [this] { stopTimes.push_back(elapsed()); };
        controller = std::make_unique<AppController>(model.get(), std::move(services));
    }
    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::milliseconds(start.msecsTo(fixture.clock->currentDateTime()));
    }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<RecordingAnalyticsQueue> analytics;
    int balanceChecks = 0;
    std::vector<std::chrono::milliseconds> quitTimes;
    // The ends that ask no window (told to stop).
    std::vector<std::chrono::milliseconds> stopTimes;
    std::unique_ptr<AppController> controller;
    QDateTime start;
};

// A shell over a model with the chat services attached, as the program attaches them, on manual time.
struct ChatControllerFixture {
    ChatControllerFixture()
        : fixture(storyboardConfiguration(), true)
    {
        WorkspaceToolHub::attach(*fixture.model);
        services = ChatServices::attach(*fixture.model);
        fixture.connectWorkspace({"chat_delete"});
        fixture.signIn("acct-1");
        fixture.storeWorkspaceKey();
        ShellServices shellServices{fixture.sleeper, std::make_shared<RecordingAnalyticsQueue>(), {},
            [this] { quitTimes.push_back(std::chrono::milliseconds(start.msecsTo(fixture.clock->currentDateTime()))); }};
        controller = std::make_unique<AppController>(fixture.model.get(), std::move(shellServices));
    }
    AppModel &model() const { return *fixture.model; }

    StoryboardFixture fixture;
    ChatServices *services = nullptr;
    std::vector<std::chrono::milliseconds> quitTimes;
    std::unique_ptr<AppController> controller;
    QDateTime start;
};

} // namespace

TEST(AppControllerQuit, AtOnceWithNothingPendingAndWithinTheLimitWhileWorkIsPending)
{
    struct Case {
        const char *name;
        std::optional<std::chrono::milliseconds> workTakes; // none: the service never answers
        std::chrono::milliseconds quitsAfter;
    };
    const Case cases[] = {
        {"the work is answered after a second", 1s, 1s},
        {"the service never answers", std::nullopt, 3s},
    };
    {
        SCOPED_TRACE("nothing pending");
        ControllerFixture shell;
        shell.start = shell.fixture.clock->currentDateTime();
        int works = 0;
        shell.model->addQuitWork({[] { return false; }, [&works]() -> QCoro::Task<> {
                                      ++works;
                                      co_return;
                                  }});
        shell.controller->requestQuit();
        EXPECT_EQ(shell.quitTimes, std::vector<std::chrono::milliseconds>{0ms});
        EXPECT_EQ(works, 0);
    }
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ControllerFixture shell;
        shell.start = shell.fixture.clock->currentDateTime();
        TestSleeper &sleeper = *shell.fixture.sleeper;
        int works = 0;
        shell.model->addQuitWork({[] { return true; }, [&works, &sleeper, takes = test.workTakes]() -> QCoro::Task<> {
                                      ++works;
                                      auto waiting = sleeper.sleepFor(takes.value_or(std::chrono::hours(1)));
                                      co_await waiting;
                                  }});
        shell.controller->requestQuit();
        shell.controller->requestQuit(); // a second request while the first waits changes nothing
        EXPECT_TRUE(shell.controller->isQuitting());
        EXPECT_TRUE(waitUntil([&] { return sleeper.pendingCount() == 2; }));
        EXPECT_EQ(works, 1);
        EXPECT_TRUE(shell.quitTimes.empty());
        sleeper.advance(500ms);
        QTest::qWait(10);
        EXPECT_TRUE(shell.quitTimes.empty());
        sleeper.advance(test.quitsAfter - 500ms);
        ASSERT_TRUE(waitUntil([&] { return !shell.quitTimes.empty(); }));
        EXPECT_EQ(shell.quitTimes, std::vector<std::chrono::milliseconds>{test.quitsAfter});
        // The work that never answered is left to run out on its own.
        sleeper.advance(std::chrono::hours(1));
        EXPECT_TRUE(waitUntil([&] { return sleeper.pendingCount() == 0; }));
        QTest::qWait(10);
    }
}

TEST(AppControllerQuit, AQuitRightAfterASignOutWaitsForTheKeysRevocationWithinTheLimit)
{
    struct Case {
        const char *name;
        bool chatDeletion;
        std::optional<std::chrono::milliseconds> revocationTakes; // none: the service never answers
        std::chrono::milliseconds quitsAfter;
    };
    const Case cases[] = {
        {"the revocation is answered after a second", false, 1s, 1s},
        {"the revocation is never answered", false, std::nullopt, 3s},
        {"a chat deletion answered at once and the revocation after a second", true, 1s, 1s},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ChatControllerFixture shell;
        TestSleeper &sleeper = *shell.fixture.sleeper;
        shell.fixture.server.handlers[QStringLiteral("chat_delete")] = [](const auto &) {
            return textResult(QStringLiteral(R"({"deleted":true})"));
        };
        if (test.chatDeletion)
            shell.model().setPendingChatDeleteID(QStringLiteral("chat-7"));
        // What a sign-out leaves behind: the revocation of the key that sign-in minted, still on its way.
        const std::chrono::milliseconds takes = test.revocationTakes.value_or(std::chrono::hours(1));
        shell.services->setPendingRevoke(SharedTask<>(sleeper.sleepFor(takes)));
        ASSERT_TRUE(shell.model().hasPendingQuitWork());

        shell.start = shell.fixture.clock->currentDateTime();
        shell.controller->requestQuit();
        QTest::qWait(10);
        EXPECT_TRUE(shell.quitTimes.empty());
        sleeper.advance(500ms);
        QTest::qWait(10);
        EXPECT_TRUE(shell.quitTimes.empty());
        sleeper.advance(test.quitsAfter - 500ms);
        ASSERT_TRUE(waitUntil([&] { return !shell.quitTimes.empty(); }));
        EXPECT_EQ(shell.quitTimes, std::vector<std::chrono::milliseconds>{test.quitsAfter});
        EXPECT_EQ(shell.fixture.sent("chat_delete"), test.chatDeletion ? 1 : 0);
        // The revocation itself is never cancelled: it runs out on its own.
        sleeper.advance(std::chrono::hours(1));
        EXPECT_TRUE(waitUntil([&] { return sleeper.pendingCount() == 0; }));
        QTest::qWait(10);
    }
}

// The application's quit that a window refuses (the recorder ends nothing, as a refusing window leaves the program
// running), asked in each way a person asks, at once or after the wait for pending work: nothing of it stays under
// way, so the same way asks the application again and a stop still ends the program.
TEST(AppControllerQuit, AQuitTheApplicationRefusedLeavesTheShellAsItWasAndAStopStillEnds)
{
    struct Way {
        const char *name;
        std::function<void(ControllerFixture &)> ask;
    };
    const Way ways[] = {
        // Ctrl+Q, File › Quit and a language's restart.
        {"the quit command", [](ControllerFixture &shell) { shell.controller->requestQuit(); }},
        {"the last window's close",
         [](ControllerFixture &shell) {
             MainWindow &main = shell.controller->primaryWindow();
             main.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
             main.close();
         }},
    };
    for (const Way &way : ways) {
        for (const bool waits : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (waits ? ", after the wait for pending work" : ", nothing pending"));
            ControllerFixture shell;
            shell.start = shell.fixture.clock->currentDateTime();
            bool pending = waits;
            Completion<> finished;
            shell.model->addQuitWork({[&pending] { return pending; }, [finished]() -> QCoro::Task<> {
                                          auto finishing = finished;
                                          co_await finishing;
                                      }});
            way.ask(shell);
            if (waits) {
                ASSERT_TRUE(waitUntil([&] { return shell.controller->isQuitting(); }));
                QTest::qWait(10);
                EXPECT_TRUE(shell.quitTimes.empty());
                pending = false;
                finished.complete();
            }
            ASSERT_TRUE(waitUntil([&] { return shell.quitTimes.size() == 1; }));
            // Refused: the quit is over by the next turn of the event loop.
            EXPECT_TRUE(waitUntil([&] { return !shell.controller->isQuitting(); }));
            way.ask(shell);
            EXPECT_TRUE(waitUntil([&] { return shell.quitTimes.size() == 2; })) << "the next quit asks again";
            shell.controller->stopNow();
            EXPECT_EQ(shell.stopTimes, std::vector<std::chrono::milliseconds>{0ms});
            shell.controller->stopNow(); // a second signal changes nothing
            EXPECT_EQ(shell.stopTimes.size(), 1u);
            EXPECT_EQ(shell.quitTimes.size(), 2u);
        }
    }
}

// Told to stop while a person's quit waits for work that never ends: the program ends at the wait's limit, and
// through the end that asks no window.
TEST(AppControllerQuit, ToldToStopWhileAQuitWaitsEndsAtTheLimitWithoutAsking)
{
    ControllerFixture shell;
    shell.start = shell.fixture.clock->currentDateTime();
    TestSleeper &sleeper = *shell.fixture.sleeper;
    shell.model->addQuitWork({[] { return true; }, [&sleeper]() -> QCoro::Task<> {
                                  auto waiting = sleeper.sleepFor(std::chrono::hours(1));
                                  co_await waiting;
                              }});
    shell.controller->requestQuit();
    ASSERT_TRUE(waitUntil([&] { return sleeper.pendingCount() == 2; }));
    shell.controller->stopNow();
    QTest::qWait(10);
    EXPECT_TRUE(shell.stopTimes.empty());
    sleeper.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return !shell.stopTimes.empty(); }));
    EXPECT_EQ(shell.stopTimes, std::vector<std::chrono::milliseconds>{3s});
    EXPECT_TRUE(shell.quitTimes.empty());
    sleeper.advance(std::chrono::hours(1));
    EXPECT_TRUE(waitUntil([&] { return sleeper.pendingCount() == 0; }));
    QTest::qWait(10);
}

TEST(AppControllerQuit, ClosingTheLastWindowQuits)
{
    ControllerFixture shell;
    shell.controller->start();
    MainWindow &main = shell.controller->primaryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The launch check opens the main window again when it is not visible at the check: a close before the check
    // (a slow start under load) would be undone by it.
    ASSERT_TRUE(waitUntil([&] { return !shell.controller->launchCheckTimer().isActive(); }));
    ChatWindow *chat = shell.controller->chatWindows().open(QStringLiteral("thread-1"));
    shell.controller->openSettingsWindow();
    main.close();
    QTest::qWait(20);
    EXPECT_TRUE(shell.quitTimes.empty());
    chat->close();
    QTest::qWait(20);
    EXPECT_TRUE(shell.quitTimes.empty());
    shell.controller->settingsWindow()->close();
    EXPECT_TRUE(waitUntil([&] { return shell.quitTimes.size() == 1; }));
    EXPECT_EQ(shell.quitTimes.size(), 1u);
}

// Ctrl+Q asks the quit from every window of the program: a main window (its Quit's shortcut), a chat window, the
// settings, and a sheet over a main window whose text field has the keyboard.
TEST(AppControllerQuit, CtrlQQuitsFromEveryWindow)
{
    ControllerFixture shell;
    shell.controller->start();
    MainWindow &main = shell.controller->primaryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ChatWindow *chat = shell.controller->chatWindows().open(QStringLiteral("thread-1"));
    shell.controller->openSettingsWindow();
    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    auto *rules = new QPlainTextEdit(&sheet);
    const struct {
        const char *name;
        std::function<QWidget *()> show;
    } windows[] = {
        {"a main window", [&]() -> QWidget * { return &main; }},
        {"a chat window", [&]() -> QWidget * { return chat; }},
        {"the settings", [&]() -> QWidget * { return shell.controller->settingsWindow(); }},
        {"a sheet's text field", [&]() -> QWidget * {
             sheet.open();
             rules->setFocus();
             return rules;
         }},
    };
    std::size_t quits = 0;
    for (const auto &window : windows) {
        SCOPED_TRACE(window.name);
        QWidget *target = window.show();
        ASSERT_NE(target, nullptr);
        target->window()->activateWindow();
        QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        // The quit ends the program at once (nothing is pending): the recorder counts it, the shell stays.
        ASSERT_TRUE(waitUntil([&] { return shell.quitTimes.size() == quits + 1; }));
        ++quits;
        // A turn later a quit may be asked again.
        ASSERT_TRUE(waitUntil([&] { return !shell.controller->isQuitting(); }));
    }
    EXPECT_TRUE(rules->toPlainText().isEmpty()) << "the key is the quit's, not the field's";
}

TEST(AppControllerLaunchCheck, OpensAMainWindowOnlyWhenNoneIsVisible)
{
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "the main window is visible" : "no window is visible");
        ControllerFixture shell;
        shell.controller->start();
        MainWindow &main = shell.controller->primaryWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        const QTimer &check = shell.controller->launchCheckTimer();
        EXPECT_TRUE(check.isActive());
        EXPECT_TRUE(check.isSingleShot());
        EXPECT_EQ(check.intervalAsDuration(), 1500ms);
        if (!visible)
            main.hide();
        // What the timer runs when it fires.
        shell.controller->runLaunchCheck();
        EXPECT_TRUE(main.isVisible());
        // Never a second main window.
        EXPECT_EQ(shell.controller->mainWindows().size(), 1);
        // Starting again does not schedule the check again.
        shell.controller->start();
        EXPECT_TRUE(check.isActive());
    }
}

TEST(AppControllerActivation, LeavingTheActiveStateFlushesAndBecomingActiveChecksTheBalanceWatch)
{
    ControllerFixture shell;
    AppController &controller = *shell.controller;
    controller.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(shell.analytics->flushes, 0);
    EXPECT_EQ(shell.balanceChecks, 1);
    controller.applicationStateChanged(Qt::ApplicationInactive);
    controller.applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(shell.analytics->flushes, 2);
    // The same state again is no change.
    controller.applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(shell.analytics->flushes, 2);
    controller.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(shell.analytics->flushes, 2);
    EXPECT_EQ(shell.balanceChecks, 2);
}
