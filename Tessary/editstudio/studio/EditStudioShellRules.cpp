/*
 * Turns plain values and the open document's state into what the window around it shows: pane
 * sizes after a drag, questions, button texts and the export status. The functions keep no state
 * and change nothing in the document, so they can be called in any order and as often as the
 * window repaints. Some return text already put through studioText() or fillFormat(), others
 * return the bare key and leave the translation to the caller. The document form of
 * exportStatusLine() gathers its values and hands them to the form that takes them one by one,
 * where the choice is made.
 */
#include "Tessary/editstudio/studio/EditStudioShellRules.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/projects/EditStudioProject.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/mcp/MCPTexts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tessary::editstudio::StudioShell {

double timelineHeightAfter(double timelineHeight, double moved, double available)
{
    // The upper limit is applied first and the minimum last, because in a low window the limit
    // falls below the minimum. With 700 available, a timeline of 300 moved down by 40 becomes 260;
    // with 400 available the limit is 120 and the result is 170. std::clamp would not do here, as
    // it needs its lower bound not to exceed its upper one.
    return std::max(std::min(timelineHeight - moved, available - kRoomAboveTimeline), kTimelineMinimum);
}

double libraryWidthAfter(double libraryWidth, double moved)
{
    return std::max(std::min(libraryWidth + moved, kLibraryMaximum), kLibraryMinimum);
}

double inspectorWidthAfter(double inspectorWidth, double moved)
{
    // The movement is subtracted, since the inspector lies right of its splitter: 300 moved by -50
    // gives 350.
    return std::max(std::min(inspectorWidth - moved, kInspectorMaximum), kInspectorMinimum);
}

double paneRowHeight(double available, double timelineHeight)
{
    // kInset is taken off besides the timeline: 700 available and a timeline of 300 leave 394.
    // With 400 and 170 the remainder is 224, so 260 is returned and the two rows together are
    // higher than the body.
    return std::max(available - timelineHeight - kInset, kPaneRowMinimum);
}

std::optional<QString> conflictMessage(bool trims, bool narration)
{
    // The case with both has to come first, or the test for trims alone would answer for it and
    // the narration would go unmentioned.
    if (trims && narration)
        return QStringLiteral("The film's trims and narration were changed elsewhere.");
    if (trims)
        return QStringLiteral("The film's trims were changed elsewhere.");
    if (narration)
        return QStringLiteral("The film's narration was moved elsewhere.");
    return std::nullopt;
}

QString title(const editlab::EditLabDocument &document)
{
    if (document.filmTitle())
        return *document.filmTitle();
    QString name = document.projectName();
    name.remove(QStringLiteral(".editlab"));
    return name;
}

QString saveState(const editlab::EditLabDocument &document)
{
    // A project without a path is answered before its failure is looked at, so a failure does not
    // show until there is a file.
    if (document.recipePath().isEmpty())
        return QStringLiteral("Not saved yet");
    // The reason is in the status line; the save is tried again meanwhile.
    return document.saveFailure() ? QStringLiteral("Not saved: trying again") : QStringLiteral("Auto saved");
}

bool asksBeforeLeaving(const editlab::EditLabDocument &document)
{
    // Once there is a file its contents no longer matter, just whether the latest write failed.
    if (!document.recipePath().isEmpty())
        return document.saveFailure().has_value();
    const EditRecipe &recipe = document.recipe();
    // These lists are optional: an absent list and an empty one both count as holding nothing.
    const auto holds = [](const auto &list) { return list && !list->isEmpty(); };
    return !recipe.segments.isEmpty() || holds(recipe.layers) || holds(recipe.overlays) || holds(recipe.audio)
           || recipe.music.has_value() || holds(recipe.effects) || holds(recipe.adjustments);
}

QString leaveQuestionDetail(const std::optional<QString> &unwritten)
{
    // No reason means that the project has no file yet, the other case in which
    // asksBeforeLeaving() can be true.
    if (!unwritten)
        return studioText(QStringLiteral("This project has not been saved yet. If you leave now, its edits are lost."));
    // The document's failure is a sentence of its own ("The project file could not be written: …").
    QString reason = unwritten->trimmed();
    // The sentence below brings its own full stop, so those at the end of the reason are dropped:
    // "Disk full." becomes "Disk full" and does not end in two.
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return mcp::fillFormat(studioText(QStringLiteral("%@. If you leave now, this project's latest edits are lost.")),
                           {reason});
}

QString recoveryQuestionDetail(const QString &project, const QDateTime &kept, const QDateTime &now)
{
    return mcp::fillFormat(
        studioText(QStringLiteral("“%@” could not be saved when the program was closed, %@, so its latest edits were "
                                  "kept apart. Use them in the project, or let them go and keep the project as it was "
                                  "last saved.")),
        {project, relativeDateText(kept, now, editlab::EditLabTexts::currentLanguage())});
}

QString exportQuestion(std::optional<double> progress, bool quitting)
{
    // An infinite or NaN progress is treated as unknown; NaN would pass through the clamp, and
    // converting it to an integer is undefined.
    if (!progress || !std::isfinite(*progress)) {
        return studioText(quitting ? QStringLiteral("An export is running. Stop it and quit?")
                                   : QStringLiteral("An export is running. Stop it and leave the project?"));
    }
    // Clamped before the cut, so a progress of 1.2 reads 100 and one of 0.999 reads 99.
    const qint64 percent = qint64(std::floor(std::clamp(*progress, 0.0, 1.0) * 100));
    return mcp::fillFormat(studioText(quitting ? QStringLiteral("An export is running (%lld %%). Stop it and quit?")
                                               : QStringLiteral("An export is running (%lld %%). Stop it and leave "
                                                                "the project?")),
                           {QString::number(percent)});
}

QString exportQuestionStop(bool quitting)
{
    return studioText(quitting ? QStringLiteral("Stop and quit") : QStringLiteral("Stop and leave"));
}

QString renderButtonText(bool exporting, bool filmProject)
{
    if (exporting)
        return QStringLiteral("Exporting…");
    return filmProject ? QStringLiteral("Export on this computer") : QStringLiteral("Export");
}

namespace {

// "… · 1 warning", "… · 2 warnings" after a line that has warnings.
void countWarnings(ExportStatusLine &line)
{
    // Appends to the text, so it has to run after the line's text and warnings are set; with no
    // warnings the text stays as it is.
    if (!line.warnings.isEmpty())
        line.text += QStringLiteral(" · ")
            + (line.warnings.size() == 1 ? studioText(QStringLiteral("1 warning"))
                                         : mcp::fillFormat(studioText(QStringLiteral("%lld warnings")),
                                                           {QString::number(line.warnings.size())}));
}

} // namespace

ExportStatusLine exportStatusLine(bool exporting, std::optional<double> progress, const QString &stage,
                                  const std::optional<editlab::EditRenderReport> &report,
                                  const std::optional<QString> &failure, const QStringList &runningWarnings)
{
    ExportStatusLine line;
    // A running render hides the previous report and failure, and a report hides a failure; each
    // branch returns before the next is looked at.
    if (exporting) {
        line.kind = ExportStatusLine::Kind::running;
        line.text = stage;
        // Without a usable progress both the number and the percentage stay empty, and the stage
        // stands alone.
        if (progress && std::isfinite(*progress)) {
            line.progress = std::clamp(*progress, 0.0, 1.0);
            // Cut, never rounded up: a render at 99.9 % is not done.
            line.percentage = QString::number(qint64(std::floor(*line.progress * 100))) + QLatin1Char('%');
        }
        line.warnings = runningWarnings;
        countWarnings(line);
        return line;
    }
    if (report) {
        line.kind = ExportStatusLine::Kind::report;
        QString format = studioText(QStringLiteral("%@ · %.1f LUFS"));
        // The number goes in by hand, with the decimal sign of the default locale, before
        // fillFormat() fills the remaining place with the duration. A report without a loudness
        // shows 0.0.
        format.replace(QStringLiteral("%.1f"), QLocale().toString(report->finalLoudness.value_or(0), 'f', 1));
        line.text = mcp::fillFormat(format, {minutesSecondsText(report->duration)});
        line.output = report->output;
        line.warnings = report->warnings;
        countWarnings(line);
        return line;
    }
    if (failure) {
        line.kind = ExportStatusLine::Kind::failure;
        line.text = *failure;
    }
    // With no render, report or failure this is still the default line: kind none and empty text.
    return line;
}

ExportStatusLine exportStatusLine(editlab::EditLabDocument &document)
{
    const editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(document);
    // A document without a film export can still have a failure of its own, so that is passed on
    // alone.
    if (!film)
        return exportStatusLine(false, std::nullopt, QString(), std::nullopt, document.failure());
    return exportStatusLine(film->exporting(), film->exportProgress(), film->exportStage(), film->lastReport(),
                            document.failure(), film->exportWarnings());
}

} // namespace tessary::editstudio::StudioShell
