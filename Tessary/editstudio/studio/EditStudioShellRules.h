#pragma once

#include "Tessary/editlab/render/FilmRender.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

// The rules of the Studio window around an open document: how far its splitters let the panes go, the conflict
// banner's message, the top bar's title, save state and render button, and the one export status line it shows.
namespace tessary::editstudio::StudioShell {

// The timeline keeps at least 170 points and leaves the pane row 280; the pane row is never lower than 260. The
// library runs from 260 to 560 points, the inspector from 280 to 520. The panes sit 6 points from the window's
// left, right and bottom edges, and a splitter is 6 points thick.
inline constexpr double kTimelineMinimum = 170;
inline constexpr double kRoomAboveTimeline = 280;
inline constexpr double kPaneRowMinimum = 260;
inline constexpr double kLibraryMinimum = 260;
inline constexpr double kLibraryMaximum = 560;
inline constexpr double kInspectorMinimum = 280;
inline constexpr double kInspectorMaximum = 520;
inline constexpr double kInset = 6;
inline constexpr double kSplitterThickness = 6;

// A drag of the splitter above the timeline by `moved` points (down is positive, and shrinks the timeline) in a
// body `available` points high: the lower bound wins when the window is too low for both.
[[nodiscard]] double timelineHeightAfter(double timelineHeight, double moved, double available);
// A drag of the splitter right of the library (right widens it).
[[nodiscard]] double libraryWidthAfter(double libraryWidth, double moved);
// A drag of the splitter left of the inspector (left widens it).
[[nodiscard]] double inspectorWidthAfter(double inspectorWidth, double moved);
// The pane row's height above a timeline of `timelineHeight` in a body `available` points high.
[[nodiscard]] double paneRowHeight(double available, double timelineHeight);

// The banner's message while the film's trims or narration changed elsewhere; none without a conflict. A key of the
// interface language's texts.
[[nodiscard]] std::optional<QString> conflictMessage(bool trims, bool narration);

// The film's title when the project was opened from one, else the project's name without ".editlab".
[[nodiscard]] QString title(const editlab::EditLabDocument &document);
// "Not saved yet" before the project has a file, then "Auto saved", or "Not saved: trying again" while the project
// file cannot be written (keys of the interface language's texts).
[[nodiscard]] QString saveState(const editlab::EditLabDocument &document);
// Leaving asks "Save this project?" first: the project has no file and holds something (a segment, layer, title,
// sound, music, effect or adjustment), or its file could not be written with its latest edits. A blank project
// goes without a question.
[[nodiscard]] bool asksBeforeLeaving(const editlab::EditLabDocument &document);
// The question's sentence under "Save this project?": the reason the file could not be written, said once and
// followed by what leaving costs, or that the project has no file yet. In the interface language.
[[nodiscard]] QString leaveQuestionDetail(const std::optional<QString> &unwritten);
// The question's sentence when a project is opened with edits the program kept when it was closed without saving
// them (`kept`, said as long ago as it is from `now`). In the interface language.
[[nodiscard]] QString recoveryQuestionDetail(const QString &project, const QDateTime &kept, const QDateTime &now);
// The question asked before a way out that would stop a running export: "An export is running (79 %). Stop it and
// quit?" when the program is to end, "… Stop it and leave the project?" for any other way out (the percentage cut,
// never rounded up; left out while the progress is not known), and its button that stops it: "Stop and quit" or
// "Stop and leave". In the interface language.
[[nodiscard]] QString exportQuestion(std::optional<double> progress, bool quitting);
[[nodiscard]] QString exportQuestionStop(bool quitting);
// "Exporting…" while a render runs, else "Export on this computer" for a film's project, else "Export".
[[nodiscard]] QString renderButtonText(bool exporting, bool filmProject);

// What the export status shows: a running render (with its percentage when its progress is known, and its stage),
// else the last render's result, else the last failure, else nothing.
struct ExportStatusLine {
    enum class Kind { none, running, report, failure };
    Kind kind = Kind::none;
    // Running: the progress from 0 to 1 when known, its whole percentage ("25%") and the stage.
    std::optional<double> progress;
    QString percentage;
    // Running: the stage; report: "1:05.3 · -14.0 LUFS"; failure: its message. Shown as it stands.
    QString text;
    // Report: the film file the Play and Show in Folder buttons act on.
    QString output;
    // Running: the warnings given before the render started; report: the render's warnings (a segment longer than
    // its clip), each as the render wrote it. The text then counts them ("… · 1 warning").
    QStringList warnings;

    bool operator==(const ExportStatusLine &) const = default;
};

[[nodiscard]] ExportStatusLine exportStatusLine(bool exporting, std::optional<double> progress, const QString &stage,
                                                const std::optional<editlab::EditRenderReport> &report,
                                                const std::optional<QString> &failure,
                                                const QStringList &runningWarnings = {});
// The same from the document's export and its failure.
[[nodiscard]] ExportStatusLine exportStatusLine(editlab::EditLabDocument &document);

} // namespace tessary::editstudio::StudioShell
