/*
 * Picks the stores, sleeper and clock for the screens: what the environment supplies comes first
 * and a fallback stands in otherwise, so the returned pointer is not empty.
 */
#include "Tessary/storychat/StoryChatEnvironment.h"

#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"

namespace tessary {

std::shared_ptr<Defaults> environmentDefaults(const AppEnvironment &environment)
{
    if (environment.defaults)
        return environment.defaults;
    // Each call makes its own store, so two callers that end here do not see each other's values.
    return std::make_shared<MemoryDefaults>();
}

std::shared_ptr<Defaults> environmentStandardDefaults(const AppEnvironment &environment)
{
    if (environment.standardDefaults)
        return environment.standardDefaults;
    return environmentDefaults(environment);
}

std::shared_ptr<Sleeper> environmentSleeper(const AppEnvironment &environment)
{
    if (environment.sleeper)
        return environment.sleeper;
    // The deleter does nothing, because the system's sleeper is not owned by this pointer.
    return std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
}

std::shared_ptr<Clock> environmentBootClock(const AppEnvironment &environment)
{
    if (environment.bootClock)
        return environment.bootClock;
    return std::shared_ptr<Clock>(&bootClock(), [](Clock *) {});
}

} // namespace tessary
