// A road's held call checked again and answered without its work, read by the road's one rule wherever it is read:
// on the road itself, from Activity, and from Activity after a relaunch, through the program as main() starts it on
// the seeded stand-in; and the same answers to its first press. One road of each rule: a film's production action (a
// turn of the film's thread: the road of every storychat_production_action button, the assembly, a reference draw, a
// scene's clip tool), a tool run (work named by its run or result), a music action (its job, read by the music
// sender), and the scene's own starts: the shoot sheet, the inspector's clip (a scene start) and a scene's
// preparation. A held call is held after its request was cut on its way (never heard, never charged), then answered
// by the stand-in without being carried out; a first press answered so is carried out and charged where its answer
// names nothing (the service may well have done the work). An answer that names nothing may have been charged: it
// stays held, and the next press asks for it under the same op id and is charged once. A failed status did not go
// through, "accepted": false and a moved price started nothing: each says so, nothing is charged and nothing is held.
// Never "went through" for an answer that took nothing.
#include "tests/app/paid/ActivityAnswerCases.h"
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"


using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

struct ActivityAnswer {
    const char *name;
    QJsonObject answer;
    // What Activity says of it.
    QString said;
    bool stillHeld;
};

const QString &heldText()
{
    static const QString text = QStringLiteral("Vemaris answered without naming the work it started. It may have been "
                                               "charged; Check again asks for it without paying twice.");
    return text;
}

const std::vector<ActivityAnswer> &activityAnswers()
{
    static const std::vector<ActivityAnswer> answers{
        {"its price changed", QJsonObject{{QStringLiteral("price_changed"), true}, {QStringLiteral("estimated_credits"), 20}},
            QStringLiteral("Vemaris did not start it; nothing was charged. Its price is now 20 cr: its button asks for "
                           "it before anything is charged."), false},
        {"not accepted", QJsonObject{{QStringLiteral("accepted"), false}},
            QStringLiteral("Vemaris did not start it; nothing was charged."), false},
        {"an empty answer", QJsonObject{}, heldText(), true},
        {"a status alone", QJsonObject{{QStringLiteral("status"), QStringLiteral("accepted")}}, heldText(), true},
        {"a failed status", QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                                {QStringLiteral("error"), QStringLiteral("the engine refused the prompt")}},
            QStringLiteral("It did not go through: the engine refused the prompt."), false},
    };
    return answers;
}

const std::vector<RoadRow> &activityRoads()
{
    static const std::vector<RoadRow> roads{productionActionRoadOfTheStoryboardTable(), heldButtonRoadsOfTheFirstTable()[1],
        heldButtonRoadsOfTheFirstTable()[4]};
    return roads;
}

using Place = AnswerPlace;

class ActivityAnswers : public testing::TestWithParam<std::tuple<size_t, size_t, Place>> {};

} // namespace

const char *tessary::test::answerPlaceName(AnswerPlace place)
{
    switch (place) {
    case AnswerPlace::firstPress:
        return "at its first press";
    case AnswerPlace::itsRoad:
        return "on its road";
    case AnswerPlace::activity:
        return "from Activity";
    case AnswerPlace::activityAfterRelaunch:
        return "from Activity after a relaunch";
    }
    return "";
}

size_t tessary::test::activityAnswerCount()
{
    return activityAnswers().size();
}

std::string tessary::test::activityAnswerCaseName(const RoadRow &row, size_t answerIndex, AnswerPlace place)
{
    QString name = QString::fromLatin1(row.name) + u' ' + QString::fromLatin1(activityAnswers()[answerIndex].name) + u' '
        + QString::fromLatin1(answerPlaceName(place));
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return name.toStdString();
}

TEST_P(ActivityAnswers, AHeldCallsAnswerIsReadByTheRoadsOneRuleWhereverItIsRead)
{
    runActivityAnswerCase(activityRoads()[std::get<0>(GetParam())], std::get<1>(GetParam()), std::get<2>(GetParam()));
}

void tessary::test::runActivityAnswerCase(const RoadRow &row, size_t answerIndex, AnswerPlace place)
{
    const ActivityAnswer &answer = activityAnswers()[answerIndex];
    SCOPED_TRACE(std::string(row.name) + ", " + answer.name + ", " + answerPlaceName(place));
    std::unique_ptr<Road> road = row.make();
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) { road->steer(qa); }));
    const QLatin1String tool = road->tool();
    const std::optional<double> shown = road->priceShown();
    ASSERT_TRUE(shown.has_value());
    if (place == Place::firstPress) {
        // Carried out and charged where the answer names nothing, as a service that did the work may answer; where it
        // says that nothing started, nothing is carried out.
        program.qa().setScenario(QJsonObject{{answer.stillHeld ? QStringLiteral("replaceConfirmedAnswerWith")
                                                                : QStringLiteral("answerConfirmedCallWith"), answer.answer}});
        ASSERT_NO_FATAL_FAILURE(road->press());
        ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, tool).size() == 1u
                                       && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 30s));
        const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();
        if (tool == QLatin1String("start_scene_generation")) {
            // A scene's start goes under the op id its price was asked under, so that the service knows a repeat.
            const QJsonObject confirmed = confirmedCallsOf(program, tool).front();
            QString priced;
            for (const QJsonObject &call : program.qa().toolArguments(tool)) {
                if (call.value(QStringLiteral("confirm")) == QJsonValue(true))
                    break;
                if (call.value(QStringLiteral("scene")) == confirmed.value(QStringLiteral("scene"))
                    && call.value(QStringLiteral("kind")) == confirmed.value(QStringLiteral("kind")))
                    priced = call.value(QStringLiteral("op_id")).toString();
            }
            EXPECT_EQ(opID, priced) << "the op id of the price shown";
        }
        EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), answer.stillHeld ? 1u : 0u);
        EXPECT_TRUE(waitUntil([&] { return (road->heldCallButton() != nullptr) == answer.stillHeld; }, 10s))
            << (answer.stillHeld ? "held with Check again on its road" : "nothing held on its road");
        ASSERT_TRUE(waitUntil([&] { return road->charges().size() == (answer.stillHeld ? 1u : 0u); }, 30s))
            << "carried out only where the answer names nothing";
        if (!answer.stillHeld) {
            EXPECT_EQ(confirmedCallsOf(program, tool).size(), 1u) << "nothing more is sent";
            return;
        }
        // The next press asks for the held call under its op id: the work taken before, never a second one.
        road->checkAgain();
        ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, tool).size() == 2u; }, 30s));
        ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 40s));
        EXPECT_EQ(sentUnder(program, tool, opID), 2u) << "never a new op id";
        const std::vector<Charge> charged = road->charges();
        ASSERT_EQ(charged.size(), 1u) << "one piece of work, charged once";
        EXPECT_EQ(charged.front().opID, opID);
        EXPECT_DOUBLE_EQ(charged.front().credits, road->charged(*shown));
        return;
    }
    program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr
                                   && program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 30s));
    ASSERT_EQ(confirmedCallsOf(program, tool).size(), 1u);
    const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();

    program.qa().setScenario(QJsonObject{{QStringLiteral("answerConfirmedCallWith"), answer.answer}});
    std::unique_ptr<ActivityView> activity;
    if (place == Place::itsRoad) {
        // The road's own Check again reads it by the same rule (its words are the road's own).
        road->checkAgain();
        ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, tool).size() == 2u; }, 30s));
    } else {
        activity = std::make_unique<ActivityView>(program.model());
        ASSERT_TRUE(pressActivitysCheckAgain(*activity));
        EXPECT_TRUE(waitUntil([&] { return program.model().activityText() == answer.said; }, 30s))
            << program.model().activityText().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 30s));
    ASSERT_EQ(confirmedCallsOf(program, tool).size(), 2u);
    EXPECT_EQ(confirmedCallsOf(program, tool).back().value(QStringLiteral("op_id")).toString(), opID)
        << "the held call, as it was sent";
    EXPECT_TRUE(road->charges().empty()) << "nothing was charged";
    EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), answer.stillHeld ? 1u : 0u);
    if (place != Place::activityAfterRelaunch) {
        // The road shows what became of it: still held, or nothing held and its paid button back.
        EXPECT_TRUE(waitUntil([&] { return (road->heldCallButton() != nullptr) == answer.stillHeld; }, 10s))
            << (answer.stillHeld ? "still held on its road" : "nothing held on its road");
    }

    if (place == Place::activityAfterRelaunch) {
        activity.reset();
        ASSERT_NO_FATAL_FAILURE(relaunchSignedIn(program));
        activity = std::make_unique<ActivityView>(program.model());
        EXPECT_EQ(activity->cards(QStringLiteral("activity.keptCall")).size(), answer.stillHeld ? 1 : 0)
            << "Activity lists a held call, and nothing of a settled one";
    }
    if (!answer.stillHeld) {
        EXPECT_EQ(confirmedCallsOf(program, tool).size(), 2u) << "nothing more is sent";
        return;
    }
    // What is sent next: the held call once more, under its op id, carried out and charged once at the price shown.
    if (place == Place::itsRoad) {
        road->checkAgain();
    } else {
        ASSERT_TRUE(waitUntil([&] { return activity->cards(QStringLiteral("activity.keptCall")).size() == 1; }, 10s));
        ASSERT_TRUE(pressActivitysCheckAgain(*activity));
    }
    ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, tool).size() == 3u; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 40s));
    EXPECT_EQ(sentUnder(program, tool, opID), 3u) << "never a new op id";
    ASSERT_TRUE(waitUntil([&] { return road->charges().size() == 1u; }, 30s));
    const std::vector<Charge> charged = road->charges();
    EXPECT_EQ(charged.front().opID, opID);
    EXPECT_DOUBLE_EQ(charged.front().credits, road->charged(*shown));
}

INSTANTIATE_TEST_SUITE_P(Roads, ActivityAnswers,
    testing::Combine(testing::Range<size_t>(0, activityRoads().size()), testing::Range<size_t>(0, activityAnswers().size()),
        testing::Values(Place::firstPress, Place::itsRoad, Place::activity, Place::activityAfterRelaunch)),
    [](const testing::TestParamInfo<std::tuple<size_t, size_t, Place>> &info) {
        return activityAnswerCaseName(activityRoads()[std::get<0>(info.param)], std::get<1>(info.param),
            std::get<2>(info.param));
    });

// A held film action checked again from Activity and answered with its turn: Activity follows the turn to its end as
// the button's own run does (the stand-in is asked the turn's status), the road's follower reads the film again and
// Activity says it went through and where it shows, the button shows the work started rather than a new price, and nothing goes under a
// second op id: one charge. After a relaunch too, the page open meanwhile.
TEST(ActivityAnswers, AHeldFilmActionAnsweredWithItsTurnIsFollowedFromActivityAndNeverOfferedAgain)
{
    for (const bool relaunched : {false, true}) {
        SCOPED_TRACE(relaunched ? "after a relaunch" : "in the same launch");
        std::unique_ptr<Road> road = productionActionRoadOfTheStoryboardTable().make();
        RoadProgram program;
        ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) { road->steer(qa); }));
        const QLatin1String tool = road->tool();
        const std::optional<double> shown = road->priceShown();
        ASSERT_TRUE(shown.has_value());
        program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
        ASSERT_NO_FATAL_FAILURE(road->press());
        ASSERT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr
                                       && program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 30s));
        const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();
        if (relaunched) {
            ASSERT_NO_FATAL_FAILURE(relaunchSignedIn(program));
            ASSERT_NO_FATAL_FAILURE(road->reach(program));
            ASSERT_TRUE(road->showsLost()) << "the held call, offered again on its page";
        }
        const size_t statusAsked = program.qa().toolArguments(QLatin1String("storychat_turn_status")).size();

        ActivityView activity(program.model());
        ASSERT_TRUE(pressActivitysCheckAgain(activity));
        ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty()
                                       && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 60s))
            << program.model().activityText().toStdString();
        EXPECT_GT(program.qa().toolArguments(QLatin1String("storychat_turn_status")).size(), statusAsked)
            << "the turn is followed from Activity";
        // Being made until the road's follower has read the film again, then gone through, and where it shows.
        EXPECT_TRUE(waitUntil([&] { return program.model().activityText().endsWith(QStringLiteral(" cr were charged. It shows in its film.")); }, 30s))
            << program.model().activityText().toStdString();
        EXPECT_TRUE(road->answered()) << "its button shows the work started, not a new price";
        EXPECT_EQ(road->heldCallButton(), nullptr);

        EXPECT_EQ(confirmedCallsOf(program, tool).size(), 2u) << "the cut request, then Activity's check of it";
        EXPECT_EQ(sentUnder(program, tool, opID), 2u) << "no second op id";
        ASSERT_TRUE(waitUntil([&] { return road->charges().size() == 1u; }, 30s));
        EXPECT_EQ(road->charges().front().opID, opID);
        EXPECT_DOUBLE_EQ(road->charges().front().credits, road->charged(*shown));
    }
}
