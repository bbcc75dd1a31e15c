// The provider bar in the program as main() puts it together, signed in to the seeded stand-in: the storyboard
// "Rainy Street" open on the storyboards destination shows the bar over its working area with the film's engine and
// the server's price of the scenes still to shoot; its settings metadata comes through the film's story-chat
// thread; a setting written through the bar is read back before the scenes are priced again; a failing read keeps
// what the bar shows; a press on the row opens the panel's three columns.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The tools called on the stand-in after `since`, in the order they arrived.
QStringList toolsCalledSince(const QAService &qa, qint64 since)
{
    QStringList names;
    for (const QAServiceLogEntry &entry : qa.log(since)) {
        const QJsonObject request = QJsonDocument::fromJson(entry.body).object();
        if (request.value(QStringLiteral("method")).toString() == u"tools/call")
            names << request.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString();
    }
    return names;
}

qint64 lastSequence(const QAService &qa)
{
    const QList<QAServiceLogEntry> entries = qa.log();
    return entries.isEmpty() ? 0 : entries.back().sequence;
}

// The texts of the bar's summary chips, in order.
QStringList chipTexts(const StoryboardProviderBar &bar)
{
    QStringList texts;
    for (QWidget *item : bar.summaryItems()) {
        if (auto *chip = dynamic_cast<ProviderBarChip *>(item))
            texts << chip->text();
    }
    return texts;
}

} // namespace

TEST(ProviderBarProgramService, TheSeededStoryboardShowsItsEngineAndPriceAndWritesThroughTheBar)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    MainWindow &window = started.window();
    RootView &root = window.root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardRendering *rendering = StoryboardRendering::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && rendering && requests);

    // The storyboards destination, then the storyboard made in the editor, as the palette opens it.
    requests->requestTool(AppTool::storyboards);
    ASSERT_TRUE(waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
        std::chrono::seconds(30)));
    const StoryboardProject street = projects->storyboardProjects(ProjectOrigin::storyboard).front();
    ASSERT_EQ(street.title, QStringLiteral("Rainy Street"));
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, street});
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
        return workspace && workspace->showsProduction();
    }, std::chrono::seconds(30)));
    StoryboardProviderBar *bar = workspace->production()->providerBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->project().id, street.id);
    EXPECT_FALSE(bar->panel()->isVisible());

    // The film's engine leads the row; its settings metadata arrives through the film's thread (the project
    // document's members: its style among them).
    ASSERT_TRUE(waitUntil([&] { return !chipTexts(*bar).isEmpty() && chipTexts(*bar).front() == u"Cinema 2"; },
        std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return bar->state().metadata().contains(QStringLiteral("ai_effort")); },
        std::chrono::seconds(30)));
    EXPECT_GE(qa.toolCalls(QLatin1String("storychat_read_production")), 1);
    EXPECT_EQ(projects->storyboardProjectMetadata(), bar->state().metadata());
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("16:9")));
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("💡 Lighting")));

    // The price of the four scenes still to shoot (three of 5 s and one of 6 s at 3 credits a second), once the clip
    // under way has finished and the scenes are priced again.
    ASSERT_TRUE(waitUntil([&] { return bar->priceLabel()->isVisible()
        && bar->priceLabel()->text() == QStringLiteral("~63 cr"); }, std::chrono::seconds(60)))
        << bar->priceLabel()->text().toStdString();
    EXPECT_EQ(bar->priceStillToShoot(), 63.0);

    // A setting written through the bar: the free action, then the metadata read again, then the pricing.
    ASSERT_TRUE(waitUntil([&] { return !rendering->storyboardPricingLoading(); }, std::chrono::seconds(30)));
    const qint64 before = lastSequence(qa);
    // The columns take no choice while the write runs (their sections disable with them).
    std::vector<bool> enabledWhileWriting;
    const QMetaObject::Connection watch = QObject::connect(&bar->state(), &ProviderBarState::writingChanged, bar, [&] {
        if (bar->state().writing())
            enabledWhileWriting.push_back(bar->columnBodyWidget(StoryboardProviderBar::Column::format)->isEnabled());
    });
    run(bar->state().writeSetting(QStringLiteral("default_lighting"), JSONValue("neon")));
    QObject::disconnect(watch);
    ASSERT_FALSE(enabledWhileWriting.empty());
    EXPECT_EQ(std::count(enabledWhileWriting.begin(), enabledWhileWriting.end(), true), 0);
    EXPECT_TRUE(bar->columnBodyWidget(StoryboardProviderBar::Column::format)->isEnabled());
    EXPECT_EQ(bar->state().writeError(), std::nullopt);
    EXPECT_FALSE(bar->state().writing());
    const QStringList calls = toolsCalledSince(qa, before);
    const qsizetype action = calls.indexOf(QStringLiteral("storychat_production_action"));
    const qsizetype reread = calls.lastIndexOf(QStringLiteral("storychat_read_production"));
    const qsizetype priced = calls.lastIndexOf(QStringLiteral("quote_generation"));
    ASSERT_GE(action, 0) << calls.join(u',').toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("storychat_production_action")), 1);
    EXPECT_GT(reread, action);
    EXPECT_GT(priced, reread);
    EXPECT_EQ(bar->state().metadata().at(QStringLiteral("default_lighting")), JSONValue("neon"));
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("💡 Neon")));

    // A failing read keeps what the bar shows.
    qa.controlRequest("POST", QStringLiteral("/__workspace"),
        R"({"failures": {"storychat_read_production": {"times": 1}}})");
    const JSONValue::Object kept = bar->state().metadata();
    run(bar->state().loadMetadata());
    EXPECT_EQ(bar->state().metadata(), kept);
    EXPECT_FALSE(bar->errorLabel()->isVisible());

    // A press on the row (here on the engine chip) opens the panel: the three columns under their titles. The
    // markers keep their tooltip.
    ASSERT_GE(bar->summaryItems().size(), 2u);
    EXPECT_EQ(bar->summaryItems()[1]->toolTip(), QStringLiteral("More engines: open the bar to choose"));
    QWidget *engineChip = bar->summaryItems().front();
    QTest::mouseClick(engineChip, Qt::LeftButton, {}, engineChip->rect().center());
    ASSERT_TRUE(waitUntil([&] { return bar->panel()->isVisible(); }));
    EXPECT_TRUE(bar->state().isOpen());
    EXPECT_EQ(bar->columnTitle(StoryboardProviderBar::Column::videoProvider)->text(), QStringLiteral("VIDEO PROVIDER"));
    EXPECT_EQ(bar->columnTitle(StoryboardProviderBar::Column::imageModel)->text(), QStringLiteral("IMAGE MODEL"));
    EXPECT_EQ(bar->columnTitle(StoryboardProviderBar::Column::format)->text(), QStringLiteral("FORMAT"));
    EXPECT_TRUE(bar->columnTitle(StoryboardProviderBar::Column::format)->isVisible());
    saveUiScreenshot(window, QStringLiteral("ProviderBar-open"));
    QTest::mouseClick(bar->toggleButton(), Qt::LeftButton, {}, QPoint(40, bar->toggleButton()->height() / 2));
    EXPECT_FALSE(bar->panel()->isVisible());

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
        heard = qa.log().size();
        QTest::qWait(250);
    }
}
