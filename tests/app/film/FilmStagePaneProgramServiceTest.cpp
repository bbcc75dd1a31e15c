// The middle of the film screen in the program as main() puts it together, on the seeded stand-in: the lighthouse film
// opens on its Idea stage (the bar counts its four scenes over the conversation); the Frames row of the rail shows the
// embedded production view on its "frames" step under that step's summary bar; "Open scenes →" opens the script step
// in the same view; the Video step's bar leads with the workspace's Shoot all; the board row shows the film's world
// board; the Assembly stage shows the production view's export step.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/storyboard/ui/production/CastStep.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;

namespace film_stage_pane {

// The seeded lighthouse film's storyboard.
const QString kLighthouseFilm = QStringLiteral("6789a1c0f1e2d3c4b5a69788");

// The film screen of the seeded lighthouse film, opened from the side panel's film list.
StoryChatWorkspaceView *openLighthouseFromSidePanel(StartedProgramOnStandIn &started)
{
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    RootView &root = started.window().root();
    auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
    if (!panel)
        return nullptr;
    FilmRowButton *row = nullptr;
    if (!waitUntil([&] {
            for (FilmRowButton *each : panel->filmsSection()->rows()) {
                if (each->title() == u"The Lighthouse Keeper")
                    row = each;
            }
            return row != nullptr;
        }, std::chrono::seconds(30)))
        return nullptr;
    QTest::mouseClick(row, Qt::LeftButton);
    StoryChatWorkspaceView *workspace = nullptr;
    if (!waitUntil([&] {
            workspace = root.navigator().screen() == RootScreen::film() ? root.findChild<StoryChatWorkspaceView *>() : nullptr;
            return workspace && !workspace->state().messages().empty() && !workspace->state().busy();
        }, std::chrono::seconds(30)))
        return nullptr;
    return workspace;
}

StoryChatStageRow *rowOf(StoryChatWorkspaceView &workspace, StoryChatStage stage)
{
    for (StoryChatStageRow *row : workspace.stageRail()->rows()) {
        if (row->stage() == stage)
            return row;
    }
    return nullptr;
}

// Presses the rail's row and waits for the pane's production view on that step.
StoryboardProductionView *showStep(StoryChatWorkspaceView &workspace, StoryChatStage stage, const QString &step)
{
    StoryChatStageRow *row = rowOf(workspace, stage);
    if (!row)
        return nullptr;
    QTest::mouseClick(row, Qt::LeftButton);
    StoryChatStagePane *pane = workspace.stagePane();
    if (!waitUntil([&] {
            return pane->content() == StoryChatPaneContent::production && pane->productionView()
                && pane->productionView()->isVisible() && pane->productionView()->options().embeddedStage == step;
        }, std::chrono::seconds(30)))
        return nullptr;
    return pane->productionView();
}

QAbstractButton *questionButton(const QMessageBox &question, const QString &text)
{
    for (QAbstractButton *button : question.buttons()) {
        if (button->text().startsWith(text))
            return button;
    }
    return nullptr;
}

// The credits a question's text names ("2 scenes · project engine\n12 credits · …").
std::optional<double> creditsNamed(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("\\n([0-9]+(?:[.,][0-9]+)?) credits"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).replace(u',', u'.').toDouble();
}

} // namespace film_stage_pane

using namespace film_stage_pane;

TEST(FilmStagePaneProgramService, TheRailsStagesShowTheIdeaBarTheEmbeddedProductionStepsAndTheBoard)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    RootView &root = started.window().root();
    root.openFilm(QStringLiteral("th-seed-lighthouse"));
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatStagePane *pane = workspace->stagePane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    const auto rowOf = [&](StoryChatStage stage) -> StoryChatStageRow * {
        for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
            if (row->stage() == stage)
                return row;
        }
        return nullptr;
    };

    // The Idea stage: the bar over the conversation, with the four scenes once the storyboard is in.
    QTest::mouseClick(rowOf(StoryChatStage::idea), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::idea && pane->ideaBar()->isVisible()
            && pane->ideaBar()->model().fields.front().value == u"4";
    }, std::chrono::seconds(30)));
    EXPECT_EQ(pane->ideaBar()->model().title, u"Idea");
    EXPECT_TRUE(workspace->transcript()->isVisible());

    // Frames: the embedded production view on its step, headed by the step's summary bar.
    QTest::mouseClick(rowOf(StoryChatStage::frames), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && pane->productionView()
            && pane->productionView()->isVisible();
    }, std::chrono::seconds(30)));
    StoryboardProductionView *production = pane->productionView();
    EXPECT_EQ(production->options().embeddedStage, u"frames");
    EXPECT_FALSE(production->headerBar());
    ASSERT_TRUE(waitUntil([&] { return production->summaryBar() && production->summaryBar()->isVisible(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(production->summaryBar()->model().title, u"Frames");
    EXPECT_FALSE(workspace->transcript()->isVisible());
    EXPECT_FALSE(pane->ideaBar()->isVisible());

    // Video: the step bar's main action is the workspace's Shoot all.
    QTest::mouseClick(rowOf(StoryChatStage::video), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return production->options().embeddedStage == u"videos" && production->summaryBar()
            && production->summaryBar()->isVisible() && production->summaryBar()->model().primary
            && production->summaryBar()->model().primary->id == u"shoot.all";
    }, std::chrono::seconds(30)));
    EXPECT_EQ(production->summaryBar()->model().primary->label, u"Shoot all");
    EXPECT_FALSE(production->summaryBar()->model().primary->hint.isEmpty());

    // "Open scenes →" from the Idea stage: the script step of the same production view.
    QTest::mouseClick(rowOf(StoryChatStage::idea), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->content() == StoryChatPaneContent::idea && pane->ideaBar()->isVisible(); }));
    ASSERT_TRUE(pane->ideaBar()->model().primary);
    ASSERT_FALSE(pane->ideaBar()->model().primary->disabled);
    pane->ideaBar()->model().primary->run();
    ASSERT_TRUE(waitUntil([&] { return pane->content() == StoryChatPaneContent::production; }));
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::scenes);
    EXPECT_EQ(pane->productionView(), production) << "the same film keeps its production view";
    EXPECT_EQ(production->options().embeddedStage, u"script");

    // The board: the film's world board.
    QTest::mouseClick(rowOf(StoryChatStage::filmBoard), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->content() == StoryChatPaneContent::filmBoard && pane->board(); }));
    EXPECT_TRUE(qobject_cast<FilmBoardView *>(pane->board()));
    EXPECT_TRUE(pane->board()->isVisible());
    EXPECT_FALSE(production->isVisible());

    // Assembly (its row opens once every scene is shot): the production view's export step.
    state.saveStage(StoryChatStage::assembly);
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && production->isVisible()
            && production->options().embeddedStage == u"export";
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(pane->board()->isVisible());
    (void)saveUiScreenshot(started.window(), QStringLiteral("test-filmAssemblyStage"));
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The storyboard left open at the last launch is selected again at this one, before anything of it is read: opening
// its film then reads its scenes (the Script step listed none, and the rail said "script not written yet").
TEST(FilmStagePaneProgramService, AFilmLeftOpenAtTheLastLaunchReadsItsScenesWhenOpened)
{
    StartedProgramOnStandIn started;
    started.prepare = [](AppEnvironment &environment) {
        environment.defaults->setValue(QStringLiteral("tessary.selectedStoryboard"),
            QStringLiteral("6789a1c0f1e2d3c4b5a69788"));
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    ASSERT_EQ(projects->selectedStoryboardID(), QStringLiteral("6789a1c0f1e2d3c4b5a69788"));

    RootView &root = started.window().root();
    root.openFilm(QStringLiteral("th-seed-lighthouse"));
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 4; }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    // The thread read done, as a person sees the conversation before choosing a step.
    ASSERT_TRUE(waitUntil([&] { return !workspace->state().messages().empty() && !workspace->state().busy(); },
        std::chrono::seconds(30)));
    StoryChatStageRow *script = nullptr;
    for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
        if (row->stage() == StoryChatStage::scenes)
            script = row;
    }
    ASSERT_NE(script, nullptr);
    QTest::mouseClick(script, Qt::LeftButton);
    StoryChatStagePane *pane = workspace->stagePane();
    EXPECT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && pane->productionView()
            && pane->productionView()->isVisible() && pane->productionView()->summaryBar()
            && pane->productionView()->summaryBar()->model().fields.front().value == u"4";
    }, std::chrono::seconds(30)));
}

// The film screen's Characters and References rows of the seeded film opened from the side panel: the cast step with
// the film's character, who goes to the inspector column; the reference board step with the two proposals the
// stand-in gives the film's board.
TEST(FilmStagePaneProgramService, TheCharactersAndReferencesRowsShowTheCastAndTheBoardOfTheOpenFilm)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start(proposeTwoLighthouseReferences));
    StoryChatWorkspaceView *workspace = openLighthouseFromSidePanel(started);
    ASSERT_NE(workspace, nullptr);
    RootView &root = started.window().root();

    // Characters: the cast step in the pane's production view, Ada's card; pressed, she is in the inspector column.
    StoryboardProductionView *production = showStep(*workspace, StoryChatStage::characters, QStringLiteral("cast"));
    ASSERT_NE(production, nullptr);
    CastStep *cast = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        cast = production->castStep();
        return cast && cast->isVisible() && cast->cards().size() == 1;
    }, std::chrono::seconds(30)));
    CastCard *ada = cast->cards().front();
    EXPECT_EQ(ada->character().name, QStringLiteral("Ada"));
    EXPECT_EQ(ada->nameLabel()->text(), QStringLiteral("Ada"));
    QTest::mouseClick(ada, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return production->inspectorColumn()->isVisible() && production->inspector()
            && production->inspector()->titleLabel()->text() == u"Ada";
    }, std::chrono::seconds(10)))
        << production->inspector()->titleLabel()->text().toStdString();
    EXPECT_EQ(production->state().inspector().inspectedCharacterID, QStringLiteral("char-seed-ada"));

    // References: the board step with the two proposals (the same production view, another step).
    ASSERT_EQ(showStep(*workspace, StoryChatStage::references, QStringLiteral("references")), production);
    ReferenceStep *board = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        board = production->referenceStep();
        return board && board->isVisible() && board->proposedHeaders().size() == 2;
    }, std::chrono::seconds(30)));
    QStringList shown;
    for (QAbstractButton *header : board->proposedHeaders()) {
        for (QLabel *label : header->findChildren<QLabel *>())
            shown << label->text();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Lamp room"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Oilskin coat"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(board->drawAllButton()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The Frames step's estimate question keeps what it showed: a scene of the film changes on the service while the
// question is open (it got a clip elsewhere), the film is read again and priced anew; Continue starts nothing and
// the question comes back with the new total; Continue then starts one frame per scene still missing one, charged at
// most the total confirmed the second time.
TEST(FilmStagePaneProgramService, TheFramesEstimateAskedAgainAfterTheFilmChangedBehindTheQuestion)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        // Two more scenes, written without a frame.
        qa.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("filmScenes"), QJsonObject{{kLighthouseFilm, 6}}}})
                .toJson(QJsonDocument::Compact));
        qa.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"reset": true})");
    }));
    StoryChatWorkspaceView *workspace = openLighthouseFromSidePanel(started);
    ASSERT_NE(workspace, nullptr);
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    StoryboardProductionView *production = showStep(*workspace, StoryChatStage::frames, QStringLiteral("frames"));
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        StepSummaryBar *bar = production->summaryBar();
        return bar && bar->isVisible() && bar->model().primary && !bar->model().primary->disabled
            && bar->model().primary->label == u"Draw 2 missing frames" && bar->primaryButton()->isEnabled();
    }, std::chrono::seconds(60)))
        << (production->summaryBar() && production->summaryBar()->model().primary
                   ? production->summaryBar()->model().primary->label.toStdString()
                   : "no bar");
    QTest::mouseClick(production->summaryBar()->primaryButton(), Qt::LeftButton);
    QMessageBox *question = production->confirmations().box(ProductionConfirmation::estimate);
    ASSERT_NE(question, nullptr);
    const std::optional<double> first = creditsNamed(question->informativeText());
    ASSERT_TRUE(first.has_value()) << question->informativeText().toStdString();
    EXPECT_TRUE(question->informativeText().startsWith(QStringLiteral("2 scenes"))) << question->informativeText().toStdString();

    // Another device gives the fifth scene a clip; the film is read again and its frames priced anew.
    const QString changed = kLighthouseFilm + QStringLiteral("-written-5");
    started.qa.controlRequest("POST", QStringLiteral("/__scene-writes"),
        QJsonDocument(QJsonObject{{QStringLiteral("changeBehind"),
                          QJsonObject{{QStringLiteral("storyboard_id"), kLighthouseFilm}, {QStringLiteral("uid"), changed},
                              {QStringLiteral("video_url"), QStringLiteral("https://media.vemaris.com/elsewhere.mp4")}}}})
            .toJson(QJsonDocument::Compact));
    run(projects->loadStoryboard(kLighthouseFilm, std::nullopt, true));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<double> now = production->batchEstimate();
        return now && *now != *first;
    }, std::chrono::seconds(30)));
    const double second = *production->batchEstimate();
    ASSERT_EQ(production->confirmations().box(ProductionConfirmation::estimate), question) << "still the first question";

    QAbstractButton *go = questionButton(*question, QStringLiteral("Continue with this estimate"));
    ASSERT_NE(go, nullptr);
    QTest::mouseClick(go, Qt::LeftButton);
    QMessageBox *again = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        again = production->confirmations().box(ProductionConfirmation::estimate);
        return again && again != question && again->isVisible();
    }, std::chrono::seconds(10)));
    EXPECT_TRUE(started.model().savedWork().storyboardBatchItems().empty()) << "nothing started";
    EXPECT_EQ(projects->batchApprovedCredits(), std::nullopt);
    EXPECT_EQ(creditsNamed(again->informativeText()), second) << again->informativeText().toStdString();
    EXPECT_TRUE(again->informativeText().startsWith(QStringLiteral("1 scenes"))) << again->informativeText().toStdString();

    go = questionButton(*again, QStringLiteral("Continue with this estimate"));
    ASSERT_NE(go, nullptr);
    QTest::mouseClick(go, Qt::LeftButton);
    const auto startsNow = [&] {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__scene-starts"))).object();
    };
    ASSERT_TRUE(waitUntil([&] {
        return started.model().savedWork().storyboardBatchItems().empty()
            && !startsNow().value(QStringLiteral("starts")).toArray().isEmpty();
    }, std::chrono::seconds(90)))
        << started.model().activityText().toStdString();
    const QJsonObject starts = startsNow();
    const QJsonArray made = starts.value(QStringLiteral("starts")).toArray();
    ASSERT_EQ(made.size(), 1) << "one start per scene still without a frame";
    EXPECT_EQ(made[0][QStringLiteral("scene")].toString(), kLighthouseFilm + QStringLiteral("-written-6"));
    double charged = 0;
    for (const QJsonValue &start : made)
        charged += start[QStringLiteral("charged")].toDouble();
    EXPECT_LE(charged, second);
    EXPECT_TRUE(starts.value(QStringLiteral("violations")).toArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(60)));
}
