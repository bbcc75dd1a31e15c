#pragma once

#include <QStringList>

#include <cstdio>

namespace tessary::editlab {

// The command line's film render: `editlab-render PROJECT --output FILE.mp4 [--report FILE.json]` (the arguments
// after the command's name). Reads the project like the Studio, renders with the same pipeline to the output, which
// counts as confirmed (the project's own `output.file` is not used), writes the stages to `errors` and the report as
// JSON to the report file or, without one, to `out`. Returns 0, 1 when the render fails, 2 for a usage error. Needs
// a QGuiApplication for the titles (offscreen is enough).
[[nodiscard]] int runFilmRenderCommand(const QStringList &arguments, std::FILE *out, std::FILE *errors);

inline constexpr const char *kFilmRenderCommand = "editlab-render";

} // namespace tessary::editlab
