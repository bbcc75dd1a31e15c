// The embedded production steps' summary bars in the program, signed in to the seeded stand-in with "Rainy Street"
// open: the Video bar's resolution chip asks the offered resolutions' rates when it opens and writes the one chosen;
// its engine chip lists the film's engines, a pick asks first, a refusal for scenes of the wrong length asks to
// shorten them, and "Shorten" sends the one switch that shortens; the bar then names the new engine.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// The set_project_settings calls the stand-in received after the first `from`.
std::vector<QJsonObject> settingsWritesFrom(const QAService &qa, std::size_t from)
{
    std::vector<QJsonObject> all = qa.toolArguments(QLatin1String("set_project_settings"));
    return {all.begin() + qsizetype(std::min(from, all.size())), all.end()};
}

QString fieldValue(const StepSummaryBar &bar, const QString &id)
{
    const StepSummaryBarModel::Field *field = bar.model().field(id);
    return field ? field->value : QString();
}

} // namespace

TEST(ProductionStepBarsProgramService, TheVideoBarSwitchesTheFilmsEngineAfterShorteningAndWritesAResolution)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProduction *production = StoryboardProduction::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && production && requests);

    requests->requestTool(AppTool::storyboards);
    ASSERT_TRUE(waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
        std::chrono::seconds(30)));
    const StoryboardProject street = projects->storyboardProjects(ProjectOrigin::storyboard).front();
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, street});
    ASSERT_TRUE(waitUntil([&] {
        auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
        return workspace && workspace->showsProduction();
    }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return production->projectVideo().engine == u"cinema_v2"; }, std::chrono::seconds(30)));

    // The film's production as the story chat's stage pane embeds it, on the Video step.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("videos");
    auto *view = new StoryboardProductionView(&model, street, options, &window);
    layout->addWidget(view);
    window.resize(1400, 900);
    window.show();
    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("videos"); });
    // (The bar comes with the film's scenes.)
    ASSERT_TRUE(waitUntil([&] { return view->summaryBar() != nullptr; }, std::chrono::seconds(30)));
    StepSummaryBar *bar = view->summaryBar();
    ASSERT_TRUE(waitUntil([&] { return fieldValue(*bar, QStringLiteral("engine")) == u"Cinema 2"; },
        std::chrono::seconds(30))) << fieldValue(*bar, QStringLiteral("engine")).toStdString();
    ASSERT_NE(view->filmSettings(), nullptr);
    ASSERT_NE(view->engineDialogs(), nullptr);

    // The resolution chip asks the rates of the offered resolutions when it opens, then writes the one chosen.
    ASSERT_TRUE(waitUntil([&] { return bar->chip(QStringLiteral("resolution")) != nullptr; }, std::chrono::seconds(30)));
    QTest::mouseClick(bar->chip(QStringLiteral("resolution")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const StepSummaryBarModel::Field *field = bar->model().field(QStringLiteral("resolution"));
        return field && field->choices.size() == 2 && field->choices[0].note && field->choices[1].note;
    }, std::chrono::seconds(30)));
    const StepSummaryBarModel::Field *resolution = bar->model().field(QStringLiteral("resolution"));
    EXPECT_EQ(resolution->choices[0].id, QStringLiteral("720p"));
    EXPECT_TRUE(resolution->choices[0].note->endsWith(QStringLiteral(" credits a second")));
    saveUiScreenshot(window, QStringLiteral("ProductionStepBars-resolution"));
    const std::size_t beforeResolution = qa.toolArguments(QLatin1String("set_project_settings")).size();
    ASSERT_TRUE(waitUntil([&] { return bar->choiceRow(QStringLiteral("720p")) != nullptr; }));
    QTest::mouseClick(bar->choiceRow(QStringLiteral("720p")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fieldValue(*bar, QStringLiteral("resolution")) == u"720p"
        && !view->filmSettings()->writing(); }, std::chrono::seconds(30)));
    const std::vector<QJsonObject> writes = settingsWritesFrom(qa, beforeResolution);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value(QStringLiteral("video_resolution")).toString(), QStringLiteral("720p"));


    // The engine chip lists both engines; the other one asks first and sends nothing yet.
    const std::size_t start = qa.toolArguments(QLatin1String("set_project_settings")).size();
    if (bar->openField())
        bar->closeChoices();
    QTest::mouseClick(bar->chip(QStringLiteral("engine")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar->choiceRow(QStringLiteral("swift-motion")) != nullptr; }));
    ASSERT_NE(bar->choiceRow(QStringLiteral("cinema_v2")), nullptr);
    QTest::mouseClick(bar->choiceRow(QStringLiteral("swift-motion")), Qt::LeftButton);
    QMessageBox *confirmation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        confirmation = view->engineDialogs()->dialog(EngineSwitchDialogs::Dialog::engineSwitch);
        return confirmation && confirmation->isVisible();
    }));
    EXPECT_EQ(confirmation->text(), QStringLiteral("Shoot this film with another engine?"));
    EXPECT_TRUE(settingsWritesFrom(qa, start).empty());

    // Confirmed: the stand-in refuses two scenes of the wrong length, and the shorten question comes instead of a note.
    confirmation->findChild<QPushButton *>(QStringLiteral("providerBarDialogAccept"))->click();
    QMessageBox *shorten = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shorten = view->engineDialogs()->dialog(EngineSwitchDialogs::Dialog::shorten);
        return shorten && shorten->isVisible();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(shorten->informativeText(), QStringLiteral("2 scenes are longer than 5 s, the limit of swift-motion. "
                                                         "Shorten them to fit? The film's running time changes."));
    EXPECT_FALSE(bar->model().note.has_value());

    shorten->findChild<QPushButton *>(QStringLiteral("providerBarDialogAccept"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return production->projectVideo().engine == u"swift-motion" && !view->filmSettings()->engineSwitcher().busy();
    }, std::chrono::seconds(30)));
    const std::vector<QJsonObject> switches = settingsWritesFrom(qa, start);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0], QJsonDocument::fromJson(QStringLiteral(R"({"storyboard_id": "%1", "engine": "swift-motion"})")
        .arg(street.id).toUtf8()).object());
    EXPECT_EQ(switches[1], QJsonDocument::fromJson(QStringLiteral(
        R"({"storyboard_id": "%1", "engine": "swift-motion", "clamp_durations": true})").arg(street.id).toUtf8()).object());
    ASSERT_TRUE(waitUntil([&] { return bar->model().field(QStringLiteral("engine"))->selected == u"swift-motion"; }));
    EXPECT_FALSE(bar->model().note.has_value());

    delete view;
    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
        heard = qa.log().size();
        QTest::qWait(250);
    }
}
