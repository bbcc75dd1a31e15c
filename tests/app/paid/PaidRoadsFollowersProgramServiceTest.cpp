// Every road of the table of answers (model/PaidAnswers), read from the table itself, so that a road added to it is
// walked here too: its held call (the confirmed request cut on its way, never heard, never charged) checked again
// and answered as the service answers a call it carries out, naming its work, at each place that settles a held
// call: the road's own page, Activity, and Activity after a relaunch, with the road's page open, then again once the
// page is opened anew (nothing held there). The answer goes to the road's follower wherever it was read: the page shows the work under
// way or done (never its paid button again), Activity says it is being made rather than only that it went through,
// nothing goes under a new op id, and the work is charged once, at the price shown. Through the program as main()
// starts it, on the seeded stand-in.
#include "tests/app/paid/ActivityAnswerCases.h"
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

using Place = AnswerPlace;

// The driver of a road of the table, from the table files that hold one; none for a road no file drives yet.
const RoadRow *driverOf(const QString &road)
{
    for (const auto *table : {&followedRoadsOfTheFirstTable(), &followedRoadsOfTheMoreTable(),
             &followedRoadsOfTheStoryboardTable(), &followedRoadsOfTheBatchTable()}) {
        for (const FollowedRoad &each : *table) {
            if (road == QLatin1String(each.road))
                return &each.row;
        }
    }
    if (road == QLatin1String("storychat.message"))
        return &storyChatMessageRoadOfItsTable();
    return nullptr;
}

class PaidRoadFollowers : public testing::TestWithParam<std::tuple<size_t, Place>> {};

} // namespace

// The program names a follower for every road of the table, whatever its page.
TEST(PaidRoadFollowers, EveryRoadOfTheTableHasItsFollowerInTheProgram)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start());
    ASSERT_FALSE(paidAnswerRoads().isEmpty());
    PaidFollowers *followers = PaidFollowers::of(&program.model().savedWork());
    ASSERT_NE(followers, nullptr);
    for (const QString &road : paidAnswerRoads()) {
        EXPECT_TRUE(followers->hasFollower(road)) << road.toStdString() << " has no follower";
        EXPECT_FALSE(paidAnswerRule(road).follower.isEmpty()) << road.toStdString() << " names no follower in the table";
        EXPECT_NE(driverOf(road), nullptr) << road.toStdString() << " has no driver in the paid roads' tables";
    }
}

TEST_P(PaidRoadFollowers, AnAnswerNamingTheWorkIsFollowedWhereverItIsReadAndThePageShowsTheWork)
{
    const QString roadName = paidAnswerRoads()[qsizetype(std::get<0>(GetParam()))];
    const Place place = std::get<1>(GetParam());
    const RoadRow *row = driverOf(roadName);
    ASSERT_NE(row, nullptr) << roadName.toStdString() << " has no driver: give it a row in a paid roads' table";
    SCOPED_TRACE(roadName.toStdString() + " (" + row->name + "), " + answerPlaceName(place));
    std::unique_ptr<Road> road = row->make();
    if (!road->keepsReceiptWhenLost() && place != Place::itsRoad)
        GTEST_SKIP() << "a lost call of this road is settled by the road's own read at once: nothing is left for Activity";

    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) { road->steer(qa); }));
    const QLatin1String tool = road->tool();
    const std::optional<double> shown = road->priceShown();
    ASSERT_TRUE(shown.has_value() || !road->sendsExpectedCost());
    // Cut on its way (never heard, never charged); a road that settles a lost call by its own read at once is given
    // one carried out and charged whose answer is dropped, which that read finds.
    program.qa().setScenario(QJsonObject{{road->keepsReceiptWhenLost() ? QStringLiteral("cutConfirmedRequests")
                                                                       : QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, tool).size() >= 1u
                                   && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 30s));
    const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();

    if (road->keepsReceiptWhenLost()) {
        ASSERT_TRUE(road->showsLost()) << "held with Check again on its page";
        ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 30s));
        std::unique_ptr<ActivityView> activity;
        if (place == Place::activityAfterRelaunch) {
            if (road->settledAtLaunch()) {
                // Started again as the roads' table starts it, on the stand-in as the first launch left it: the
                // launch settles the call by itself.
                program.started.program.reset();
                *program.launchTasks = true;
                ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
            } else {
                ASSERT_NO_FATAL_FAILURE(relaunchSignedIn(program));
            }
            ASSERT_NO_FATAL_FAILURE(road->reach(program));
        }
        // A road that settles its call by itself once started again or reached (its chat sends it again) has done so
        // once nothing is on its way and nothing is kept; else Activity has it.
        bool settledByItself = false;
        if (place == Place::activityAfterRelaunch && (road->settledAtLaunch() || road->settledWhenReached())) {
            ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 30s));
            settledByItself = program.model().savedWork().confirmedCallReceipts().empty();
        }
        if (place == Place::itsRoad) {
            road->checkAgain();
        } else if (!settledByItself) {
            activity = std::make_unique<ActivityView>(program.model());
            ASSERT_TRUE(waitUntil([&] { return activity->cards(QStringLiteral("activity.keptCall")).size() == 1; }, 20s));
            ASSERT_TRUE(pressActivitysCheckAgain(*activity));
        }
        ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty()
                                       && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 60s))
            << program.model().activityText().toStdString();
        if (activity) {
            // Never "went through" alone for work that is still to reach the person.
            const QString said = program.model().activityText();
            EXPECT_FALSE(said.endsWith(QStringLiteral(" cr were charged.")) && !said.contains(QStringLiteral("is being made")))
                << said.toStdString();
        }
    }

    // The work reached its place and its page shows it, under way or done: never a paid button over it.
    EXPECT_TRUE(road->answered()) << "its page shows the work the answer named";
    EXPECT_EQ(road->heldCallButton(), nullptr);
    // Opened anew: the work done or under way, never held again (a track's action, done, opens on its form again:
    // its new track is in My tracks).
    if (road->leavesItsView()) {
        ASSERT_NO_FATAL_FAILURE(road->leave(program));
        ASSERT_NO_FATAL_FAILURE(road->reach(program));
        EXPECT_EQ(road->heldCallButton(), nullptr) << "opened anew, nothing of it is held";
    }
    EXPECT_TRUE(program.model().savedWork().confirmedCallReceipts().empty());

    EXPECT_EQ(sentUnder(program, tool, opID), confirmedCallsOf(program, tool).size()) << "never a new op id";
    ASSERT_TRUE(waitUntil([&] { return road->charges().size() == 1u; }, 30s)) << "one piece of work, charged once";
    EXPECT_EQ(road->charges().front().opID, opID);
    if (shown)
        EXPECT_DOUBLE_EQ(road->charges().front().credits, road->charged(*shown));
}

INSTANTIATE_TEST_SUITE_P(Roads, PaidRoadFollowers,
    testing::Combine(testing::Range<size_t>(0, size_t(paidAnswerRoads().size())),
        testing::Values(Place::itsRoad, Place::activity, Place::activityAfterRelaunch)),
    [](const testing::TestParamInfo<std::tuple<size_t, Place>> &info) {
        QString name = paidAnswerRoads()[qsizetype(std::get<0>(info.param))] + u' '
            + QString::fromLatin1(answerPlaceName(std::get<1>(info.param)));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

// A film's action answered with a turn the service does not know (carried out as another turn): the turn is asked
// about once, the action is held, and its Check again asks the call again under its op id rather than that turn: the
// service names the turn it took, which is followed to its end. One charge, at the price shown.
TEST(PaidRoadFollowers, AFilmActionAnsweredWithATurnTheServiceDoesNotKnowIsAskedForAgainUnderItsOperation)
{
    std::unique_ptr<Road> road = productionActionRoadOfTheStoryboardTable().make();
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) { road->steer(qa); }));
    const QLatin1String tool = road->tool();
    const std::optional<double> shown = road->priceShown();
    ASSERT_TRUE(shown.has_value());
    const auto askedAbout = [&](const char *turn) {
        size_t asked = 0;
        for (const QJsonObject &call : program.qa().toolArguments(QLatin1String("storychat_turn_status")))
            asked += call.value(QStringLiteral("turn_id")).toVariant().toString() == QLatin1String(turn) ? 1 : 0;
        return asked;
    };
    program.qa().setScenario(QJsonObject{{QStringLiteral("replaceConfirmedAnswerWith"),
        QJsonObject{{QStringLiteral("turn_id"), QStringLiteral("t-unknown")}}}});
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr
                                   && program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 30s))
        << "held: it may have been charged";
    EXPECT_EQ(askedAbout("t-unknown"), 1u);
    const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();

    road->checkAgain();
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty()
                                   && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 60s));
    EXPECT_TRUE(road->answered());
    EXPECT_EQ(askedAbout("t-unknown"), 1u) << "the unknown turn is asked about no more";
    EXPECT_EQ(confirmedCallsOf(program, tool).size(), 2u);
    EXPECT_EQ(sentUnder(program, tool, opID), 2u) << "asked again under its op id";
    ASSERT_TRUE(waitUntil([&] { return road->charges().size() == 1u; }, 30s));
    EXPECT_EQ(road->charges().front().opID, opID);
    EXPECT_DOUBLE_EQ(road->charges().front().credits, road->charged(*shown));
}
