// Activity's Check again of a road's held call reads the answer by that road's own rule, the same as the road's own
// Check again, through the program as main() starts it on the seeded stand-in: a film's production action (the road of every storychat_production_action
// button: the assembly, a reference draw, a scene's clip tool) and a tool run, each held after its request was cut on
// its way (never heard, never charged). An answer that its price moved, or that it was not accepted, started nothing:
// Activity says so, nothing is charged, and the road's own button prices it again; an answer naming no work may have
// been charged and the call stays held. Never "It went through" for an answer that took nothing.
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
    QString said;
    bool stillHeld;
};

const std::vector<ActivityAnswer> &activityAnswers()
{
    static const std::vector<ActivityAnswer> answers{
        {"its price changed", QJsonObject{{QStringLiteral("price_changed"), true}, {QStringLiteral("estimated_credits"), 20}},
            QStringLiteral("Vemaris did not start it; nothing was charged. Its price changed: its button asks the new "
                           "price before anything is charged."), false},
        {"not accepted", QJsonObject{{QStringLiteral("accepted"), false}},
            QStringLiteral("Vemaris did not start it; nothing was charged."), false},
        {"an empty answer", QJsonObject{},
            QStringLiteral("Vemaris answered without naming the work it started. It may have been charged; Check again "
                           "asks for it without paying twice."), true},
    };
    return answers;
}

const std::vector<RoadRow> &activityRoads()
{
    static const std::vector<RoadRow> roads{productionActionRoadOfTheStoryboardTable(), heldButtonRoadsOfTheFirstTable()[1]};
    return roads;
}

class ActivityAnswers : public testing::TestWithParam<std::tuple<size_t, size_t, bool>> {};

} // namespace

TEST_P(ActivityAnswers, ActivitysCheckAgainReadsTheAnswerByTheRoadsOwnRule)
{
    const RoadRow &row = activityRoads()[std::get<0>(GetParam())];
    const ActivityAnswer &answer = activityAnswers()[std::get<1>(GetParam())];
    const bool fromActivity = std::get<2>(GetParam());
    SCOPED_TRACE(std::string(row.name) + ", " + answer.name + (fromActivity ? ", from Activity" : ", on its road"));
    std::unique_ptr<Road> road = row.make();
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) { road->steer(qa); }));
    const QLatin1String tool = road->tool();
    program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr
                                   && program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 30s));
    ASSERT_EQ(confirmedCallsOf(program, tool).size(), 1u);
    const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();

    program.qa().setScenario(QJsonObject{{QStringLiteral("answerConfirmedCallWith"), answer.answer}});
    if (fromActivity) {
        ActivityView activity(program.model());
        const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
        ASSERT_EQ(cards.size(), 1);
        QToolButton *check = cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
        ASSERT_NE(check, nullptr);
        check->click();
        EXPECT_TRUE(waitUntil([&] { return program.model().activityText() == answer.said; }, 30s))
            << program.model().activityText().toStdString();
    } else {
        // The road's own Check again reads it by the same rule (its words are the road's own).
        road->checkAgain();
        ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, tool).size() == 2u; }, 30s));
    }
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 30s));

    const std::vector<QJsonObject> sent = confirmedCallsOf(program, tool);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().value(QStringLiteral("op_id")).toString(), opID) << "the held call, as it was sent";
    EXPECT_TRUE(road->charges().empty()) << "nothing was charged";
    EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), answer.stillHeld ? 1u : 0u);
    if (answer.stillHeld)
        EXPECT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr; }, 10s)) << "still held on its road";
    else
        EXPECT_TRUE(road->pricedAgain()) << "the road's own button prices it again";
}

INSTANTIATE_TEST_SUITE_P(Roads, ActivityAnswers,
    testing::Combine(testing::Range<size_t>(0, activityRoads().size()), testing::Range<size_t>(0, activityAnswers().size()),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<size_t, size_t, bool>> &info) {
        QString name = QString::fromLatin1(activityRoads()[std::get<0>(info.param)].name) + u' '
            + QString::fromLatin1(activityAnswers()[std::get<1>(info.param)].name)
            + (std::get<2>(info.param) ? QStringLiteral(" from Activity") : QStringLiteral(" on its road"));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });
