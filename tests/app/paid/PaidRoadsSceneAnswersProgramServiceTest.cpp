// The scene's own paid starts in the table of answers read wherever a held call's answer is read: the shoot sheet
// ("Shoot anyway"), the inspector's clip ("Animate", a scene start on the project engine) and a scene's preparation,
// each with the five answers, at its first press (carried out and charged where the answer names nothing: one start
// in the ledger, the next press under the first op id), on its road, from Activity and from Activity after a
// relaunch. A start's confirmed call goes under the op id its price was asked under.
#include "tests/app/paid/ActivityAnswerCases.h"

using namespace tessary;
using namespace tessary::test;

namespace {

const std::vector<RoadRow> &sceneRoads()
{
    static const std::vector<RoadRow> roads = [] {
        std::vector<RoadRow> rows{sceneShootRoadOfTheFirstTable()};
        for (const RoadRow &row : sceneRoadsOfTheStoryboardTable())
            rows.push_back(row);
        return rows;
    }();
    return roads;
}

class SceneAnswers : public testing::TestWithParam<std::tuple<size_t, size_t, AnswerPlace>> {};

} // namespace

TEST_P(SceneAnswers, AStartsAnswerIsReadByTheRoadsOneRuleWhereverItIsRead)
{
    runActivityAnswerCase(sceneRoads()[std::get<0>(GetParam())], std::get<1>(GetParam()), std::get<2>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Roads, SceneAnswers,
    testing::Combine(testing::Range<size_t>(0, sceneRoads().size()), testing::Range<size_t>(0, activityAnswerCount()),
        testing::Values(AnswerPlace::firstPress, AnswerPlace::itsRoad, AnswerPlace::activity,
            AnswerPlace::activityAfterRelaunch)),
    [](const testing::TestParamInfo<std::tuple<size_t, size_t, AnswerPlace>> &info) {
        return activityAnswerCaseName(sceneRoads()[std::get<0>(info.param)], std::get<1>(info.param),
            std::get<2>(info.param));
    });
