// The settings pages and the activity page in the program put together on the stand-in: each settings tab shows
// its page as the model's tab changes, and the Activity destination lists a running generation until it ends.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/settings/ActivityView.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

// The window is opened once and stays open; after that the tab changes only through the model, so
// a pass shows that the open window follows the model without being opened again.
TEST(SettingsPagesProgramService, EachTabShowsItsPageAsTheModelsTabChanges)
{
    ProgramOnStandIn fixture;
    AppModel &model = *fixture.program->model();
    AppController &controller = fixture.program->controller();
    controller.openSettingsWindow(QStringLiteral("general"));
    SettingsWindow *window = controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    // The order matters: "general" comes last because the window was opened on it. The first entry
    // and each later one therefore asks for a real change of page.
    const struct {
        const char *tab;
        const char *page;
    } tabs[] = {{"account", "settings.account"}, {"notifications", "settings.notifications"},
        {"defaults", "settings.defaults"}, {"general", "settings.general"}};
    for (const auto &each : tabs) {
        SCOPED_TRACE(each.tab);
        model.setSettingsTab(QString::fromLatin1(each.tab));
        EXPECT_EQ(window->currentTag(), QString::fromLatin1(each.tab));
        QWidget *current = window->tabs().currentWidget();
        ASSERT_NE(current, nullptr);
        // findChild searches descendants only, never the widget it is called on, so the page is
        // accepted either as the tab's own widget or nested inside it.
        const bool isPage = current->objectName() == QString::fromLatin1(each.page)
            || current->findChild<QWidget *>(QString::fromLatin1(each.page)) != nullptr;
        EXPECT_TRUE(isPage) << current->objectName().toStdString();
    }
}

TEST(SettingsPagesProgramService, TheActivityPageListsARunningGenerationUntilItEnds)
{
    // The stand-in's generation routing and raw generation tools, its jobs running until told otherwise. Real time:
    // the job is polled as the program polls it.
    TessaryRemoteConfiguration document = storyboardConfiguration();
    const JSONValue served = JSONValue::parse(
        QAService().controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    // Only the routing is taken from the served document; the rest stays as
    // storyboardConfiguration() gave it. This has to be done before the fixture is built, since
    // its setup hands the document to the environment.
    document.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    ProgramOnStandIn fixture(ProgramOnStandIn::Setup{
        QJsonObject{{"rawGenerationTools", true}, {"generationStatus", "running"}},
        [&document](AppEnvironment &environment) {
            environment.configurationSource = std::make_shared<FakeConfigurationSource>(document);
            // The deleter does nothing because systemSleeper() returns a reference to an object
            // this pointer must not delete.
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
        },
        {}});
    AppModel &model = *fixture.program->model();
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    MainWindow &window = fixture.program->controller().primaryWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The page is opened before any generation starts, so the card has to appear on a page already
    // showing.
    window.root().navigator().open(AppTool::activity);
    ActivityView *activity = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (activity = window.findChild<ActivityView *>()) != nullptr; }));

    GenerationRuns *runs = GenerationRuns::of(model);
    ASSERT_NE(runs, nullptr);
    // This is a copy: the kind and prompt reach the model only through setDraft, which has to come
    // before startGeneration.
    GenerationDraft draft = model.draft();
    draft.kind = CreationKind::video;
    draft.prompt = QStringLiteral("a lighthouse at dusk");
    model.setDraft(draft);
    runs->selectSource(model.selectedProviderID(), QStringLiteral("generate_video"), QStringLiteral("veo-3"));
    runs->startGeneration(std::nullopt);
    // If no card comes, the message gives the model's generation state and its text.
    ASSERT_TRUE(waitUntil([&] { return activity->cards(QStringLiteral("activity.pending")).size() == 1; },
        std::chrono::seconds(20)))
        << int(model.generationState().which) << " " << model.generationState().text.toStdString();
    EXPECT_EQ(activity->detailLabel()->text(), QStringLiteral("Work is saved and will resume automatically"));

    // Switched only once the pending card has been seen; a job completed from the start could be
    // gone before the page was checked.
    fixture.service.setScenario(
        QJsonObject{{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationStatus"), QStringLiteral("completed")}});
    // The wait is on the saved work, not the page. The two checks after it do not wait, so the
    // page must already have caught up when the list is empty.
    ASSERT_TRUE(waitUntil([&] { return model.savedWork().pendingGenerations().empty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(activity->cards(QStringLiteral("activity.pending")).isEmpty());
    EXPECT_EQ(activity->detailLabel()->text(), QStringLiteral("Nothing waiting"));
}
