// The production view's frame over services that count what they are asked and a clock the test moves: the 20 s
// refresh only with work and a window that is not inactive, the refresh on activation, the first stage chosen once,
// the embedded stage followed, and the two keyed tasks asking again only when their keys change.
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/ui/production/ProductionController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

struct Frame {
    Frame()
    {
        inputs.projectID = QStringLiteral("p1");
        inputs.selectedStoryboardID = QStringLiteral("p1");
        inputs.selectedSceneID = QStringLiteral("s2");
    }

    // Cancelled sleeps end on the event loop's next turns: the loop's frame goes with them.
    ~Frame()
    {
        controller.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    ProductionServices services()
    {
        ProductionServices made;
        made.inputs = [this] { return inputs; };
        made.loadProjectSettings = [this](QString id) -> QCoro::Task<> {
            settingsLoads.push_back(id);
            co_return;
        };
        made.refreshPricing = [this](StoryboardMediaType kind, CancellationToken) -> QCoro::Task<> {
            pricings.push_back(kind);
            co_return;
        };
        made.loadStoryboard = [this](QString id, std::optional<QString> scene, bool quietly) -> QCoro::Task<> {
            loads.push_back(id + u'/' + scene.value_or(QString()) + (quietly ? u'q' : u'-'));
            co_return;
        };
        made.loadStoryboardProjects = [this]() -> QCoro::Task<> {
            ++listLoads;
            co_return;
        };
        made.refreshStoryboards = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        made.clock = clock;
        made.sleeper = sleeper;
        return made;
    }

    ProductionController &make(std::optional<QString> embedded = std::nullopt)
    {
        controller = std::make_unique<ProductionController>(state, services(), std::move(embedded));
        return *controller;
    }

    // Moves time on by whole passes of the loop, letting each wake-up run.
    void pass(std::chrono::milliseconds by)
    {
        sleeper->advance(by);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static StoryboardProjectSnapshot snapshot(qint64 scenes, qint64 videos)
    {
        StoryboardProjectSnapshot made;
        made.sceneCount = scenes;
        made.videoCount = videos;
        return made;
    }

    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    ProductionInputs inputs;
    ProductionState state;
    std::unique_ptr<ProductionController> controller;
    std::vector<QString> settingsLoads;
    std::vector<StoryboardMediaType> pricings;
    std::vector<QString> loads;
    int listLoads = 0;
    int refreshes = 0;
};

} // namespace

TEST(ProductionFrame, LoopReloadsEvery20SecondsOnlyWithWorkAndAWindowThatIsNotInactive)
{
    Frame frame;
    frame.inputs.activeWork = true;
    ProductionController &controller = frame.make();
    controller.setWindowActivity(WindowActivity::inactive);
    controller.shown();
    ASSERT_TRUE(controller.isRefreshLoopRunning());

    frame.pass(20s);
    frame.pass(20s);
    EXPECT_TRUE(frame.loads.empty());
    EXPECT_EQ(frame.listLoads, 0);

    // Back to key: the activation refreshes once (40 s > 20 s), then the loop reloads on each pass.
    controller.setWindowActivity(WindowActivity::key);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.refreshes, 1);
    frame.pass(20s);
    EXPECT_EQ(frame.loads, (std::vector<QString>{QStringLiteral("p1/s2-")}));
    EXPECT_EQ(frame.listLoads, 1);
    frame.pass(20s);
    EXPECT_EQ(frame.loads.size(), 2u);
    EXPECT_EQ(frame.listLoads, 2);
    EXPECT_EQ(frame.state.stage().lastRefresh, frame.clock->currentDateTime());

    // Without work the loop only sleeps; a storyboard no longer selected still reloads the list.
    frame.inputs.activeWork = false;
    frame.pass(20s);
    EXPECT_EQ(frame.loads.size(), 2u);
    frame.inputs.activeWork = true;
    frame.inputs.selectedStoryboardID.reset();
    frame.pass(20s);
    EXPECT_EQ(frame.loads.size(), 2u);
    EXPECT_EQ(frame.listLoads, 3);

    // Leaving the screen ends the loop: no sleep is left waiting.
    controller.hidden();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isRefreshLoopRunning());
    EXPECT_EQ(frame.sleeper->pendingCount(), 0);
    frame.pass(60s);
    EXPECT_EQ(frame.listLoads, 3);
    EXPECT_EQ(frame.refreshes, 1);
}

TEST(ProductionFrame, ActivationRefreshesAfterMoreThan20SecondsWithWorkAnd60Without)
{
    const struct {
        const char *name;
        bool work;
        std::chrono::milliseconds away;
        int refreshes;
    } cases[] = {
        {"30 s with work", true, 30s, 1},
        {"30 s without work", false, 30s, 0},
        {"exactly 60 s without work", false, 60s, 0},
        {"61 s without work", false, 61s, 1},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        Frame frame;
        frame.inputs.activeWork = each.work;
        ProductionController &controller = frame.make();
        controller.shown();
        controller.setWindowActivity(WindowActivity::inactive);
        frame.clock->advance(each.away);
        controller.setWindowActivity(WindowActivity::key);
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.refreshes, each.refreshes);
        // The loop did not wake meanwhile (its sleep is still pending), so only the activation asked.
        EXPECT_TRUE(frame.loads.empty());
    }
}

TEST(ProductionFrame, FirstSnapshotChoosesTheStageOnceAndLaterOnesKeepThePersonsStage)
{
    Frame frame;
    ProductionController &controller = frame.make();
    controller.shown();
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("characters"));
    EXPECT_FALSE(frame.state.stage().didResolveInitialStage);

    // The snapshot of a storyboard still loading waits until the load has ended (its cast comes after it).
    frame.inputs.snapshot = Frame::snapshot(4, 0);
    frame.inputs.workspaceState = StoryboardWorkspaceState::loading(QStringLiteral("Loading scenes"));
    controller.inputsChanged();
    EXPECT_FALSE(frame.state.stage().didResolveInitialStage);
    frame.inputs.workspaceState = StoryboardWorkspaceState::ready();
    controller.inputsChanged();
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("frames"));
    EXPECT_TRUE(frame.state.stage().didResolveInitialStage);

    frame.state.editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("export"); });
    frame.inputs.snapshot = Frame::snapshot(4, 4);
    controller.inputsChanged();
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("export"));

    // A snapshot already there when shown is taken at once; a stand-alone view ignores an embedded stage.
    Frame ready;
    ready.inputs.snapshot = Frame::snapshot(0, 0);
    ProductionController &shown = ready.make();
    shown.shown();
    EXPECT_EQ(ready.state.stage().activeStage, QStringLiteral("frames"));
    shown.setEmbeddedStage(QStringLiteral("script"));
    EXPECT_EQ(ready.state.stage().activeStage, QStringLiteral("frames"));
}

TEST(ProductionFrame, EmbeddedStageIsFollowedAndNoneKeepsTheStage)
{
    Frame frame;
    frame.inputs.activeWork = true;
    ProductionController &controller = frame.make(QStringLiteral("script"));
    controller.shown();
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("script"));
    EXPECT_TRUE(frame.state.stage().dockCollapsed);
    EXPECT_TRUE(frame.state.stage().didResolveInitialStage);
    // The embedded form has no refresh of its own.
    EXPECT_FALSE(controller.isRefreshLoopRunning());

    controller.setEmbeddedStage(QStringLiteral("frames"));
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("frames"));
    controller.setEmbeddedStage(std::nullopt);
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("frames"));
    // A snapshot never moves an embedded view.
    frame.inputs.snapshot = Frame::snapshot(3, 3);
    controller.inputsChanged();
    EXPECT_EQ(frame.state.stage().activeStage, QStringLiteral("frames"));
    controller.setWindowActivity(WindowActivity::inactive);
    frame.clock->advance(300s);
    controller.setWindowActivity(WindowActivity::key);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.refreshes, 0);
}

TEST(ProductionFrame, KeyedTasksAskAgainOnlyWhenTheirKeysChange)
{
    Frame frame;
    ProductionController &controller = frame.make(QStringLiteral("characters"));
    controller.shown();
    EXPECT_EQ(frame.settingsLoads, (std::vector<QString>{QStringLiteral("p1")}));
    EXPECT_EQ(controller.settingsKey(), QStringLiteral("/p1/engines"));
    EXPECT_TRUE(frame.pricings.empty()); // no prices on the cast stage

    controller.setEmbeddedStage(QStringLiteral("videos"));
    EXPECT_EQ(frame.pricings, (std::vector{StoryboardMediaType::video}));
    controller.inputsChanged();
    EXPECT_EQ(frame.pricings.size(), 1u);

    // A clip that finishes re-prices the stage; another account reloads the settings and re-prices.
    StoryboardScene scene;
    scene.uid = QStringLiteral("s1");
    scene.videoStatus = QStringLiteral("processing");
    frame.inputs.scenes = {scene};
    controller.inputsChanged();
    frame.inputs.scenes[0].videoStatus = QStringLiteral("ready");
    controller.inputsChanged();
    EXPECT_EQ(frame.pricings.size(), 3u);
    EXPECT_EQ(frame.settingsLoads.size(), 1u);
    frame.inputs.accountScope = QStringLiteral("other");
    controller.inputsChanged();
    EXPECT_EQ(frame.settingsLoads.size(), 2u);
    EXPECT_EQ(frame.pricings.size(), 4u);
    EXPECT_EQ(controller.settingsKey(), QStringLiteral("other/p1/engines"));

    // "script" changes the key, asks nothing; coming back on screen starts afresh.
    controller.setEmbeddedStage(QStringLiteral("script"));
    EXPECT_NE(controller.pricingKey(), std::nullopt);
    EXPECT_TRUE(controller.pricingKey()->contains(QStringLiteral("/script/")));
    EXPECT_EQ(frame.pricings.size(), 4u);
    controller.hidden();
    controller.shown();
    EXPECT_EQ(frame.settingsLoads.size(), 3u);
}
