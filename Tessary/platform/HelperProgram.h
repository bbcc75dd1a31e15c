#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tessary {

// The program that reads PDF documents apart from the studio (its text, or its first pages as a picture): a hostile
// document can at most end that process.
inline constexpr char kPdfHelperProgram[] = "tessary-pdftext";
inline constexpr std::chrono::milliseconds kPdfHelperTimeout{15000};

// The path of the helper `name` beside the running program.
[[nodiscard]] QString helperProgramPath(const char *name);

// For each helper of `names` that is not an executable file beside the program, the line that says so and where it
// was looked for; empty when all are there. An installed program missing one still starts (what needs it fails).
[[nodiscard]] QStringList missingHelperPrograms(const QStringList &names, const QString &programFolder);

struct HelperRun {
    QString program;
    QStringList arguments;
    // Its standard input: the file open at this descriptor, read from its start (our offset stays).
    int inputDescriptor = -1;
    std::chrono::milliseconds timeout{kPdfHelperTimeout};
    // Its address space; a helper that needs more fails.
    qint64 addressSpace = qint64(1) << 30;
};
// The standard output of the helper when it ends by itself with exit code 0 within its time; none when it cannot
// start, fails, crashes or runs out of time (then it is killed). Blocks the calling thread: run it on a worker.
[[nodiscard]] std::optional<QByteArray> runHelperProgram(const HelperRun &run);

} // namespace tessary
