#include "Tessary/platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tessary {

void endProcessWithin(std::chrono::milliseconds bound, int status)
{
    // Detached: a process that ends by itself first takes the thread with it.
    std::thread([bound, status] {
        std::this_thread::sleep_for(bound);
        std::fflush(nullptr);
        std::_Exit(status);
    }).detach();
}

} // namespace tessary
