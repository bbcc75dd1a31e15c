#pragma once

namespace tessary {

// Runs the resumptions of the async toolkit already posted (a cancelled wait, a completed outcome), and those they
// post in turn, for at most `rounds` rounds, without the rest of the event loop; how many ran. For teardown: once an
// owner has cancelled its tasks and gone, their frames unwind now instead of waiting for a turn of the loop that may
// never come. Main thread only.
int finishPendingResumptions(int rounds = 16);

} // namespace tessary
