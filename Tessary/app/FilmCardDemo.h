#pragma once

// The test build's look at the cards of one film before the film workspace places them: `tessary --film-card-demo`
// starts the program as usual and, once the signed-in account's first film is listed, opens a window with that
// film's world board and the share row of its finished film. Built only with the test hooks.
namespace tessary {

class Program;

inline constexpr char kFilmCardDemoFlag[] = "--film-card-demo";

#ifdef TESSARY_TEST_HOOKS
// Watches the program's films and opens the window once for the first film.
void showFilmCardDemo(Program &program);
#endif

} // namespace tessary
