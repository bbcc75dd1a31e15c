#pragma once

#include <chrono>

namespace tessary {

// The longest the program's teardown may take once it was told to end (File › Quit, a stop signal): its windows and
// stores are gone by then, and what is left is waiting for worker threads.
inline constexpr std::chrono::seconds kProgramEndBound{10};

// Ends the process with `status` once `bound` has passed, unless it ended by itself before: from here on nothing
// waits for a worker thread that does not finish (a decoder or a judgement of a file that never ends), in the
// application's teardown or a pool's. Stores are written whole or not at all, so what was kept is kept. Any thread;
// once is enough.
void endProcessWithin(std::chrono::milliseconds bound, int status);

} // namespace tessary
