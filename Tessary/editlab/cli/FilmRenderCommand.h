#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QStringList>

#include <cstdio>

namespace tessary::editlab {

// The program of its own, and the subcommand of the studio's program that does the same.
inline constexpr const char *kFilmRenderProgram = "tessary-editlab-render";
inline constexpr const char *kFilmRenderCommand = "editlab-render";

// The command line's film render: `PROJECT --output FILE.mp4 [--report FILE.json] [--verbose]` (the arguments
// after the command's name). Reads the project like the Studio, renders with the same pipeline to the output, which
// counts as confirmed (the project's own `output.file` is not used; one of the project's media is refused), writes
// the stages and a "Warning: " line for each source cut short to `errors` and the report as JSON to the report file
// or, without one, to `out`; a warning the timeline knows (a segment past its source) is written before the render
// starts. `--help` or `-h` writes the usage and what the command does to `out` instead. Returns 0, 1 when the
// render fails, 2 for a usage error, kFilmRenderStopped when `cancel` stopped it
// ("The render was stopped.", its files removed); `command` is how the usage line names the command. Needs a
// QGuiApplication for the titles (offscreen is enough).
inline constexpr int kFilmRenderStopped = 3;
[[nodiscard]] int runFilmRenderCommand(const QStringList &arguments, std::FILE *out, std::FILE *errors,
                                       const char *command = kFilmRenderProgram, const CancellationToken &cancel = {});

// The whole process of a film render from the command line, for both ways of starting one: the program of its own
// and the program's subcommand. Draws titles offscreen unless a platform was chosen, and takes the arguments from
// `firstArgument` on. The log lines of the program, Qt and FFmpeg go to stderr with --verbose (every "tessary."
// category switched on, each line after its category's name) and nowhere without it. SIGTERM and SIGINT stop the
// render through its cancellation: its files are removed and the process ends with 128 and the signal's number
// (143, 130), as a shell reports a process the signal ended.
[[nodiscard]] int filmRenderMain(int argc, char *argv[], int firstArgument, const char *command);

} // namespace tessary::editlab
