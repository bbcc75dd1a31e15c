#pragma once

#include <memory>

namespace tessary {

struct AppEnvironment;
class Clock;
class Defaults;
class Sleeper;

// What a state of the film screens holds from the model's environment, with the program's own where a test gave
// none.

// The model's store, else one in memory.
[[nodiscard]] std::shared_ptr<Defaults> environmentDefaults(const AppEnvironment &environment);
// The program's standard store, else the model's, else one in memory.
[[nodiscard]] std::shared_ptr<Defaults> environmentStandardDefaults(const AppEnvironment &environment);
// The environment's sleeper, else the system's.
[[nodiscard]] std::shared_ptr<Sleeper> environmentSleeper(const AppEnvironment &environment);
// The environment's clock that counts through sleep, else the system's.
[[nodiscard]] std::shared_ptr<Clock> environmentBootClock(const AppEnvironment &environment);

} // namespace tessary
