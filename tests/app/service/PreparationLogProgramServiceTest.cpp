// The preparation log in the program as main() puts it together, signed in to the seeded stand-in: on the
// storyboards destination with "Rainy Street" open, the log of its third scene (no clip) shows the footage check of
// an earlier take, the agent's steps and the takes; the preparation is priced, confirmed and started once with the
// quote's operation id, and the report read again shows the agent's new step.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(PreparationLogProgramService, ASceneIsPreparedOnceAtItsQuoteAndTheLogShowsTheNewStep)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    MainWindow &window = started.window();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    // The storyboards destination, then "Rainy Street" opened in its production view.
    StoryboardProductionView *production = openStreet(started);
    ASSERT_NE(production, nullptr);
    const StoryboardScene tram = projects->storyboardScenes().at(2);
    ASSERT_EQ(tram.uid, QStringLiteral("scene-street-3"));
    ASSERT_FALSE(tram.hasVideo);

    // The scene's preparation log: the footage of an earlier take, the agent's two steps, two takes and the offer.
    production->state().editSheets([&](ProductionState::Sheets &fields) { fields.reportScene = tram; });
    SheetDialog *sheet = production->sheets().sheet(ProductionSheet::report);
    ASSERT_NE(sheet, nullptr);
    auto *report = sheet->findChild<SceneAgentReportView *>();
    ASSERT_NE(report, nullptr);
    const auto named = [report](const char *name) { return report->findChild<QWidget *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(waitUntil([&] { return named("SceneAgentReport.step.1") && named("SceneAgentReport.preparation.prepare"); },
        std::chrono::seconds(30)));
    EXPECT_NE(named("SceneAgentReport.footage.shortfall"), nullptr);
    EXPECT_NE(named("SceneAgentReport.footage.stale"), nullptr);
    EXPECT_NE(named("SceneAgentReport.take.1"), nullptr);
    EXPECT_NE(named("SceneAgentReport.earlierStepsHidden"), nullptr);
    EXPECT_EQ(named("SceneAgentReport.step.2"), nullptr);
    saveUiScreenshot(window, QStringLiteral("PreparationLog-RainyStreet"));

    auto *prepare = qobject_cast<QPushButton *>(named("SceneAgentReport.preparation.prepare"));
    EXPECT_EQ(prepare->text(), QStringLiteral("Prepare scene 3 · 30 cr"));
    prepare->click();
    QMessageBox *confirmation = report->confirmation();
    ASSERT_NE(confirmation, nullptr);
    auto *confirm = confirmation->findChild<QPushButton *>(QStringLiteral("SceneAgentReport.confirmation.prepare"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Prepare for 30 cr"));
    const QString operation = report->report().preparation().operationID();
    confirm->click();

    // Started once, with the quote's operation id; the report read again shows the agent's new step.
    ASSERT_TRUE(waitUntil([&] { return named("SceneAgentReport.preparation.started") && named("SceneAgentReport.step.2"); },
        std::chrono::seconds(30)));
    const QJsonObject paid =
        QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions"))).object();
    const QJsonArray starts = paid[QStringLiteral("prepareStarts")].toArray();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0][QStringLiteral("op_id")].toString(), operation);
    EXPECT_EQ(starts[0][QStringLiteral("expected_cost")].toDouble(), 30);
    EXPECT_EQ(starts[0][QStringLiteral("uid")].toString(), QStringLiteral("scene-street-3"));
    auto *newStep = report->findChild<QLabel *>(QStringLiteral("SceneAgentReport.step.2.name"));
    ASSERT_NE(newStep, nullptr);
    EXPECT_EQ(newStep->text(), QStringLiteral("Prepare scene")) << "the step read as words, not its id";

    sheet->reject();
    EXPECT_FALSE(production->state().sheets().reportScene);
    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
}
