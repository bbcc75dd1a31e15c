// The Studio window's rules: splitter limits, the conflict banner's message, the top bar's title, save state and
// render button, and which export status it shows.
#include "Tessary/editstudio/studio/EditStudioShellRules.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary::editstudio {
namespace {

using namespace StudioShell;

TEST(StudioShellRules, SplitterDragsKeepThePanesWithinTheirLimits)
{
    struct Case {
        double height;
        double moved;
        double available;
        double expected;
    };
    // Down shrinks the timeline; it keeps 170 points and leaves the row 280; the lower bound wins in a low window.
    const Case timeline[] = {
        {300, 50, 900, 250}, {300, -100, 900, 400}, {300, 200, 900, 170}, {300, -500, 900, 620},
        {300, -10, 400, 170}, {300, 10, 400, 170}, {1000, 0, 900, 620},
    };
    for (const Case &c : timeline)
        EXPECT_DOUBLE_EQ(timelineHeightAfter(c.height, c.moved, c.available), c.expected)
            << c.height << " " << c.moved << " " << c.available;
    // Right widens the library, left widens the inspector; a stored size outside the limits is brought in on the
    // first move.
    for (const auto &[width, moved, expected] :
         {std::tuple{500.0, 40.0, 540.0}, {500.0, 100.0, 560.0}, {500.0, -300.0, 260.0}, {900.0, 0.0, 560.0},
          {100.0, 1.0, 260.0}})
        EXPECT_DOUBLE_EQ(libraryWidthAfter(width, moved), expected) << width << " " << moved;
    for (const auto &[width, moved, expected] :
         {std::tuple{340.0, -40.0, 380.0}, {340.0, -400.0, 520.0}, {340.0, 100.0, 280.0}, {340.0, 20.0, 320.0}})
        EXPECT_DOUBLE_EQ(inspectorWidthAfter(width, moved), expected) << width << " " << moved;
    // A drag back and forth reports its parts; their sum is the net move.
    double library = 500;
    for (const double part : {30.0, -50.0, 10.0})
        library = libraryWidthAfter(library, part);
    EXPECT_DOUBLE_EQ(library, 490);
    // The pane row takes what the timeline leaves, never less than 260 points.
    EXPECT_DOUBLE_EQ(paneRowHeight(900, 300), 594);
    EXPECT_DOUBLE_EQ(paneRowHeight(400, 300), 260);
}

TEST(StudioShellRules, ConflictMessages)
{
    EXPECT_EQ(conflictMessage(true, true), QStringLiteral("The film's trims and narration were changed elsewhere."));
    EXPECT_EQ(conflictMessage(true, false), QStringLiteral("The film's trims were changed elsewhere."));
    EXPECT_EQ(conflictMessage(false, true), QStringLiteral("The film's narration was moved elsewhere."));
    EXPECT_EQ(conflictMessage(false, false), std::nullopt);
}

TEST(StudioShellRules, TitleSaveStateAndRenderButton)
{
    editlab::test::DocumentRig rig;
    auto fresh = rig.make(EditRecipe{});
    EXPECT_EQ(saveState(*fresh), QStringLiteral("Not saved yet"));
    EXPECT_EQ(title(*fresh), QStringLiteral("Untitled"));
    auto saved = rig.make(EditRecipe{}, rig.path(QStringLiteral("Trailer.editlab.json")));
    EXPECT_EQ(saveState(*saved), QStringLiteral("Auto saved"));
    // A project whose file cannot be written says so instead.
    auto unsaved = rig.make(EditRecipe{}, rig.path(QStringLiteral("missing folder/Trailer.editlab.json")));
    unsaved->save();
    EXPECT_EQ(saveState(*unsaved), QStringLiteral("Not saved: trying again"));
    EXPECT_EQ(title(*saved), QStringLiteral("Trailer"));
    saved->setFilmTitle(QStringLiteral("Harbour"));
    EXPECT_EQ(title(*saved), QStringLiteral("Harbour"));

    EXPECT_EQ(renderButtonText(false, false), QStringLiteral("Export"));
    EXPECT_EQ(renderButtonText(false, true), QStringLiteral("Export on this computer"));
    EXPECT_EQ(renderButtonText(true, true), QStringLiteral("Exporting…"));
}

TEST(StudioShellRules, TheLeaveQuestionSaysTheReasonOnce)
{
    EXPECT_EQ(leaveQuestionDetail(QStringLiteral("The project file could not be written: No space left on device")),
              QStringLiteral("The project file could not be written: No space left on device. If you leave now, this "
                             "project's latest edits are lost."));
    EXPECT_EQ(leaveQuestionDetail(QStringLiteral("The folder is read-only.")),
              QStringLiteral("The folder is read-only. If you leave now, this project's latest edits are lost."));
    EXPECT_EQ(leaveQuestionDetail(std::nullopt),
              QStringLiteral("This project has not been saved yet. If you leave now, its edits are lost."));
}

TEST(StudioShellRules, TheExportQuestionSaysHowFarTheRenderIsAndWhatGoingDoes)
{
    const struct {
        std::optional<double> progress;
        bool quitting;
        const char *question;
    } cases[] = {
        {0.799, true, "An export is running (79 %). Stop it and quit?"},
        {0.999, false, "An export is running (99 %). Stop it and leave the project?"},
        {1.5, true, "An export is running (100 %). Stop it and quit?"},
        {std::nullopt, true, "An export is running. Stop it and quit?"},
        {std::numeric_limits<double>::quiet_NaN(), false, "An export is running. Stop it and leave the project?"},
    };
    for (const auto &each : cases)
        EXPECT_EQ(exportQuestion(each.progress, each.quitting), QString::fromUtf8(each.question)) << each.question;
    EXPECT_EQ(exportQuestionStop(true), QStringLiteral("Stop and quit"));
    EXPECT_EQ(exportQuestionStop(false), QStringLiteral("Stop and leave"));
}

TEST(StudioShellRules, ExportStatusPrefersTheRunningRenderThenItsResultThenTheFailure)
{
    using Kind = ExportStatusLine::Kind;
    editlab::EditRenderReport report;
    report.output = QStringLiteral("/films/Trailer.mp4");
    report.duration = 65.3;
    report.finalLoudness = -14.04;
    const std::optional<QString> failure = QStringLiteral("The disk is full.");

    // Running: the percentage is cut, not rounded; without a progress only the stage.
    for (const auto &[progress, text] : {std::pair{0.257, "25%"}, {0.999, "99%"}, {1.0, "100%"}, {0.0, "0%"}}) {
        const ExportStatusLine line = exportStatusLine(true, progress, QStringLiteral("Rendering"), report, failure);
        EXPECT_EQ(line.kind, Kind::running);
        EXPECT_EQ(line.percentage, QString::fromLatin1(text)) << progress;
        EXPECT_EQ(line.text, QStringLiteral("Rendering"));
    }
    const ExportStatusLine spinner = exportStatusLine(true, std::nullopt, QStringLiteral("Preparing"), report, failure);
    EXPECT_EQ(spinner.progress, std::nullopt);
    EXPECT_TRUE(spinner.percentage.isEmpty());
    EXPECT_EQ(exportStatusLine(true, std::nan(""), QStringLiteral("Preparing"), report, failure).progress, std::nullopt);
    // A render that warned before it started shows and counts its warnings while it runs.
    const QStringList early{QStringLiteral("clip.mp4 is shorter than its segment")};
    const ExportStatusLine warning = exportStatusLine(true, 0.5, QStringLiteral("Rendering"), report, failure, early);
    EXPECT_EQ(warning.text, QStringLiteral("Rendering · 1 warning"));
    EXPECT_EQ(warning.warnings, early);

    // Done: the result wins over a failure.
    const ExportStatusLine done = exportStatusLine(false, 0.5, QStringLiteral("Done"), report, failure);
    EXPECT_EQ(done.kind, Kind::report);
    EXPECT_EQ(done.text, QStringLiteral("1:05.3 · -14.0 LUFS"));
    EXPECT_EQ(done.output, report.output);
    report.finalLoudness.reset();
    EXPECT_EQ(exportStatusLine(false, std::nullopt, QString(), report, std::nullopt).text,
              QStringLiteral("1:05.3 · 0.0 LUFS"));
    // A film made with warnings counts them and carries their texts.
    for (const auto &[count, suffix] : {std::pair{1, " · 1 warning"}, {2, " · 2 warnings"}}) {
        editlab::EditRenderReport warned = report;
        for (int index = 0; index < count; ++index)
            warned.warnings.append(QStringLiteral("clip.mp4 is shorter than its segment %1").arg(index));
        const ExportStatusLine line = exportStatusLine(false, std::nullopt, QString(), warned, std::nullopt);
        EXPECT_EQ(line.text, QStringLiteral("1:05.3 · 0.0 LUFS") + QString::fromUtf8(suffix));
        EXPECT_EQ(line.warnings, warned.warnings);
    }

    const ExportStatusLine failed = exportStatusLine(false, std::nullopt, QString(), std::nullopt, failure);
    EXPECT_EQ(failed.kind, Kind::failure);
    EXPECT_EQ(failed.text, *failure);
    EXPECT_EQ(exportStatusLine(false, std::nullopt, QString(), std::nullopt, std::nullopt), ExportStatusLine{});

    // From a document: nothing before any export, its failure once one is set.
    editlab::test::DocumentRig rig;
    auto document = rig.make(EditRecipe{});
    EXPECT_EQ(exportStatusLine(*document).kind, Kind::none);
    document->setFailure(QStringLiteral("Nothing to export."));
    EXPECT_EQ(exportStatusLine(*document).text, QStringLiteral("Nothing to export."));
}

} // namespace
} // namespace tessary::editstudio
