#pragma once

// The followers of the paid roads (PaidFollowers), one per road of the table of answers, set where the program is
// built: each runs the code the road's own button runs once an answer names its work.
namespace tessary {

class AppModel;

void followPaidRoads(AppModel &model);

} // namespace tessary
