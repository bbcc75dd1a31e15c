// A road's held call checked again and answered without its work, read by the road's one rule wherever it is read:
// on the road itself, from Activity, and from Activity after a relaunch, through the program as main() starts it on
// the seeded stand-in. One road of each rule: a film's production action (a turn of the film's thread: the road of
// every storychat_production_action button, the assembly, a reference draw, a scene's clip tool), a tool run (work
// named by its run or result) and a music action (its job, read by the music sender). Each call is held after its
// request was cut on its way (never heard, never charged), then answered by the stand-in without being carried out.
// An answer that names nothing may have been charged: it stays held, and the next press asks for it under the same
// op id and is charged once. A failed status did not go through, "accepted": false and a moved price started nothing:
// each says so, nothing is charged and nothing is held. Never "went through" for an answer that took nothing.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"

#include <QToolButton>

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

// Where the held call is checked again.
enum class Place { itsRoad, activity, activityAfterRelaunch };

const char *placeName(Place place)
{
    switch (place) {
    case Place::itsRoad:
        return "on its road";
    case Place::activity:
        return "from Activity";
    case Place::activityAfterRelaunch:
        return "from Activity after a relaunch";
    }
    return "";
}

// Activity's one kept call's Check again, pressed; false when Activity lists no such card.
bool pressActivitysCheckAgain(ActivityView &activity)
{
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    if (cards.size() != 1)
        return false;
    auto *check = cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
    if (!check)
        return false;
    check->click();
    return true;
}

class ActivityAnswers : public testing::TestWithParam<std::tuple<size_t, size_t, Place>> {};

} // namespace

TEST_P(ActivityAnswers, AHeldCallsAnswerIsReadByTheRoadsOneRuleWhereverItIsRead)
{
    const RoadRow &row = activityRoads()[std::get<0>(GetParam())];
    const ActivityAnswer &answer = activityAnswers()[std::get<1>(GetParam())];
    const Place place = std::get<2>(GetParam());
    SCOPED_TRACE(std::string(row.name) + ", " + answer.name + ", " + placeName(place));
    std::unique_ptr<Road> road = row.make();
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) { road->steer(qa); }));
    const QLatin1String tool = road->tool();
    const std::optional<double> shown = road->priceShown();
    ASSERT_TRUE(shown.has_value());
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
        testing::Values(Place::itsRoad, Place::activity, Place::activityAfterRelaunch)),
    [](const testing::TestParamInfo<std::tuple<size_t, size_t, Place>> &info) {
        QString name = QString::fromLatin1(activityRoads()[std::get<0>(info.param)].name) + u' '
            + QString::fromLatin1(activityAnswers()[std::get<1>(info.param)].name) + u' '
            + QString::fromLatin1(placeName(std::get<2>(info.param)));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });
