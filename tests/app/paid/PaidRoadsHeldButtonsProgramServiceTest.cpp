// Every screen whose paid tool may take no op_id, over a call it holds, on the seeded stand-in as main() starts the
// program: the call's answer is lost after the work was done and charged. Without an op id the service cannot tell a
// repeat from new work (a sending would be made and charged again): the screen's button says what it does, "Look in
// My work", and pressing it opens My work and sends nothing (the stand-in's log and ledger unchanged); the screen,
// opened again, still says so, and Put away (beside it, or Activity's where the screen has no room) lets the call go
// and its lost line with it. With an op id the button reads Check again, and checks it: the call goes again as it was
// sent, under its op id, charged once.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/app/RootNavigator.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

const std::vector<RoadRow> &heldButtonRoads()
{
    static const std::vector<RoadRow> rows = [] {
        std::vector<RoadRow> all;
        for (const std::vector<RoadRow> *table :
            {&heldButtonRoadsOfTheFirstTable(), &heldButtonRoadsOfTheMoreTable(), &heldButtonRoadsOfTheStoryboardTable()})
            all.insert(all.end(), table->begin(), table->end());
        return all;
    }();
    return rows;
}

// Activity's Put away of the one kept call.
void putAwayInActivity(RoadProgram &program)
{
    ActivityView activity(program.model());
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr);
    auto *putAway = cards.front()->findChild<QToolButton *>(QStringLiteral("activity.putAway"));
    ASSERT_NE(putAway, nullptr);
    putAway->click();
}

class HeldButtons : public testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(HeldButtons, SayWhatTheyDoAndSendOnlyACallThatMayBeSentAgain)
{
    const auto [index, operationID] = GetParam();
    const RoadRow &row = heldButtonRoads()[index];
    SCOPED_TRACE(std::string(row.name) + (operationID ? ", with an op id" : ", without an op id"));
    std::unique_ptr<Road> road = row.make();
    RoadProgram program;
    road->program = &program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([&road, operationID = operationID](QAService &qa) {
        road->steer(qa);
        if (!operationID)
            road->steerWithoutOperationID(qa);
    }));
    ASSERT_NO_FATAL_FAILURE(road->reach(program));
    ASSERT_NO_FATAL_FAILURE(road->fill(program));
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());

    const SavedWork &saved = program.model().savedWork();
    const auto heldTitle = [&] { return shownTitle(road->heldCallButton()); };
    const QString expected = operationID ? QStringLiteral("Check again") : QStringLiteral("Look in My work");
    ASSERT_TRUE(waitUntil([&] {
        return saved.confirmedCallReceipts().size() == 1u && saved.sendingReceiptIDs().isEmpty() && heldTitle() == expected;
    }, 40s)) << "the button over the held call reads " << heldTitle().toStdString();
    const ConfirmedCallReceipt held = saved.confirmedCallReceipts().front();
    EXPECT_EQ(paidCallRepeatable(held), operationID);
    EXPECT_TRUE(waitUntil([&] { return road->showsHeldLine(); }, 10s)) << program.model().activityText().toStdString();
    const std::vector<QJsonObject> sent = confirmedCallsOf(program, road->tool());
    const std::vector<Charge> charged = road->charges();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(charged.size(), 1u) << "the stand-in did the work and charged it";

    if (operationID) {
        // Check again checks it: the call as it was sent, under its op id, charged once.
        EXPECT_EQ(road->putAwayButton(), nullptr) << "a call that may be checked is not put away";
        ASSERT_NO_FATAL_FAILURE(road->checkAgain());
        EXPECT_TRUE(road->answered());
        const std::vector<QJsonObject> again = confirmedCallsOf(program, road->tool());
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again.back().value(QStringLiteral("op_id")).toString(), *held.operationID);
        EXPECT_EQ(again.back(), again.front()) << "sent as it was";
        EXPECT_EQ(road->charges().size(), 1u);
        EXPECT_TRUE(waitUntil([&] { return saved.confirmedCallReceipts().empty(); }, 10s));
        return;
    }

    // Look in My work: My work opens, nothing goes.
    road->heldCallButton()->click();
    EXPECT_TRUE(waitUntil([&] { return program.root().navigator().screen().is(AppTool::library); }, 10s));
    EXPECT_TRUE(saved.sendingReceiptIDs().isEmpty());
    EXPECT_EQ(confirmedCallsOf(program, road->tool()).size(), 1u) << "nothing sent";
    EXPECT_EQ(road->charges().size(), 1u) << "nothing charged";
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u) << "still kept";

    // Back on the screen, as the person opens it after looking: it still says where to look.
    ASSERT_NO_FATAL_FAILURE(road->reach(program));
    ASSERT_TRUE(waitUntil([&] { return heldTitle() == expected; }, 20s)) << heldTitle().toStdString();
    EXPECT_TRUE(road->showsHeldLine());
    saveUiScreenshot(*road->heldCallButton()->window(),
        QStringLiteral("HeldCall-neverSentAgain-") + QString::fromLatin1(row.name));
    if (QAbstractButton *putAway = road->putAwayButton()) {
        EXPECT_EQ(shownTitle(putAway), QStringLiteral("Put away"));
        putAway->click();
    } else {
        ASSERT_NO_FATAL_FAILURE(putAwayInActivity(program));
    }
    EXPECT_TRUE(waitUntil([&] {
        return saved.confirmedCallReceipts().empty() && !road->showsHeldLine() && heldTitle() != expected;
    }, 20s)) << "the lost line goes with the call put away";
    EXPECT_EQ(confirmedCallsOf(program, road->tool()).size(), 1u);
    EXPECT_EQ(road->charges().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Screens, HeldButtons,
    testing::Combine(testing::Range<size_t>(0, heldButtonRoads().size()), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<size_t, bool>> &info) {
        QString name = QString::fromLatin1(heldButtonRoads()[std::get<0>(info.param)].name)
            + (std::get<1>(info.param) ? QStringLiteral(" with an op id") : QStringLiteral(" without an op id"));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

// Over a held call that may be sent again, each screen's Check again describes itself as what it is, never as a
// purchase (its tooltip is its description on the accessibility tree); Activity names the call by the work as the
// person named it, never by a road's bare name, and names it the same after a quit and a relaunch.
class HeldCallWords : public testing::TestWithParam<size_t> {};

// The title of Activity's one kept call, as a new Activity page shows it now.
QString keptCallCardTitle(RoadProgram &program)
{
    ActivityView activity(program.model());
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    const QLabel *title = cards.size() == 1 ? cards.front()->findChild<QLabel *>(QStringLiteral("activity.cardTitle")) : nullptr;
    return title ? title->text() : QString();
}

TEST_P(HeldCallWords, CheckAgainIsNoPurchaseAndActivityNamesTheWorkAcrossARelaunch)
{
    const RoadRow &row = heldButtonRoads()[GetParam()];
    SCOPED_TRACE(row.name);
    std::unique_ptr<Road> road = row.make();
    RoadProgram program;
    road->program = &program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([&road](QAService &qa) { road->steer(qa); }));
    ASSERT_NO_FATAL_FAILURE(road->reach(program));
    ASSERT_NO_FATAL_FAILURE(road->fill(program));
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(waitUntil([&] {
        const SavedWork &saved = program.model().savedWork();
        return saved.confirmedCallReceipts().size() == 1u && saved.sendingReceiptIDs().isEmpty()
            && shownTitle(road->heldCallButton()) == QStringLiteral("Check again");
    }, 40s)) << shownTitle(road->heldCallButton()).toStdString();

    const QAbstractButton *check = road->heldCallButton();
    const QString description = check->accessibleDescription().isEmpty() ? check->toolTip() : check->accessibleDescription();
    for (const char *purchase : {"only when you press", "are charged when you press", "spends this price"})
        EXPECT_FALSE(description.contains(QLatin1String(purchase))) << description.toStdString();

    // The Create screen's own calls and the storyboard's renders carry no road: every launch sends them again.
    const bool sentAtLaunch = !program.model().savedWork().confirmedCallReceipts().front().road.has_value();
    const QString named = keptCallCardTitle(program);
    ASSERT_FALSE(named.isEmpty());
    for (const char *bare : {"Tool run", "Music action", "Trend", "Reference", "Narration", "Export Film"})
        EXPECT_NE(named, QLatin1String(bare)) << "named by the road alone";

    // Quit and started again on the same folders, as main() starts it: the card names the same work.
    program.started.program.reset();
    *program.launchTasks = true;
    ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
    if (sentAtLaunch) {
        EXPECT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 40s))
            << "sent again at the launch and answered";
        return;
    }
    EXPECT_TRUE(waitUntil([&] { return keptCallCardTitle(program) == named; }, 20s))
        << keptCallCardTitle(program).toStdString() << " after the relaunch, " << named.toStdString() << " before";
}

INSTANTIATE_TEST_SUITE_P(Screens, HeldCallWords, testing::Range<size_t>(0, heldButtonRoads().size()),
    [](const testing::TestParamInfo<size_t> &info) {
        QString name = QString::fromLatin1(heldButtonRoads()[info.param].name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

} // namespace
