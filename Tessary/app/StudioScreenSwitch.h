#pragma once

// The test build's start on the compact single-generation studio: `tessary --studio-screen` turns the View menu's
// "Compact Create Screen" on before the program is made (kept, as the menu keeps it, and shown checked there), and
// opens the picture place once the program runs, where the studio shows. Built only with the test hooks.
namespace tessary {

struct AppEnvironment;
class Program;

inline constexpr char kStudioScreenFlag[] = "--studio-screen";

#ifdef TESSARY_TEST_HOOKS
// Before the program: the setting on.
void turnOnStudioScreen(const AppEnvironment &environment);
// After its start: the picture place in front.
void openStudioScreen(Program &program);
#endif

} // namespace tessary
