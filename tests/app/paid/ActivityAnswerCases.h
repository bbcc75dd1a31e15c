// The table of answers read wherever a held call's answer is read (its first press, its road, Activity, Activity
// after a relaunch), shared by the table files that run roads through it.
#pragma once

#include "tests/app/paid/PaidRoads.h"

#include <string>

namespace tessary::test {

// Where the answer is read: the first press's own, or a held call's checked again.
enum class AnswerPlace { firstPress, itsRoad, activity, activityAfterRelaunch };

// What a place is called in a case's name ("on its road", "from Activity", ...).
const char *answerPlaceName(AnswerPlace place);
// The answers of the table, in its order.
size_t activityAnswerCount();
// The test name of a road's case with one answer, read at one place.
std::string activityAnswerCaseName(const RoadRow &row, size_t answer, AnswerPlace place);
// One road's case: the answer read at the place by the road's one rule, the figures read from the stand-in (fatal
// failures end the case).
void runActivityAnswerCase(const RoadRow &row, size_t answer, AnswerPlace place);

} // namespace tessary::test
