// Only the person chooses the service the program works with: the program as main() starts it on the seeded stand-in
// ("Vemaris (local)", chosen). The storyboards list read while that service is disconnected says it cannot connect
// and leaves the choice where it was; connected again, the service and the Image page's engine are the person's as
// they left them. With a second service connected and its picture engine chosen on Image, a visit to Video keeps
// that service and, back on Image, its engine.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/ShellRequests.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Settings › Connections, as the person opens it.
ConnectionsView *openConnections(RoadProgram &program, SettingsWindow *&window)
{
    AppController &controller = program.started.program->controller();
    controller.openSettingsWindow(QStringLiteral("connections"));
    window = controller.settingsWindow();
    if (!window)
        return nullptr;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window->findChild<ConnectionsView *>();
}

// The service's row: Disconnect pressed; then Connect with the stand-in's key once `between` ran (fatal failures: call
// in ASSERT_NO_FATAL_FAILURE).
void disconnectAndConnectAgain(RoadProgram &program, const QUuid &service, const std::function<void()> &between)
{
    SettingsWindow *window = nullptr;
    ConnectionsView *tab = openConnections(program, window);
    ASSERT_NE(tab, nullptr);
    bool pressed = false;
    for (ProviderRow *row : tab->rows()) {
        if (row->provider().id == service && row->disconnectButton()->isVisible()) {
            row->disconnectButton()->click();
            pressed = true;
        }
    }
    ASSERT_TRUE(pressed) << "the service is connected";
    ASSERT_TRUE(waitUntil([&] { return !program.model().hasClient(service); }, 20s));
    window->hide();
    ASSERT_NO_FATAL_FAILURE(between());

    tab = openConnections(program, window);
    ASSERT_NE(tab, nullptr);
    ASSERT_NO_FATAL_FAILURE(connectAgainWithTheKey(program, *window, *tab, service));
    ASSERT_TRUE(waitUntil([&] { return program.model().hasClient(service); }, 30s)) << "connected again";
    window->close();
}

// The engine chip's row whose title starts with `title` chosen (a readable label, or the value as the tool names it).
bool chooseEngine(CreateControls *controls, const QString &title, const QString &value)
{
    return chooseChipRow(controls->engineChip(), title) || chooseChipRow(controls->engineChip(), value);
}

} // namespace

TEST(ChosenServiceProgramService, TheStoryboardsListOfADisconnectedServiceLeavesItChosenAndItIsTheirsAgainOnceConnected)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start());
    AppModel &model = program.model();
    const QUuid chosen = model.selectedProviderID();
    ASSERT_TRUE(model.hasClient(chosen));
    CreateControls *image = openCreatePage(program, AppTool::image);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(chooseEngine(image, QStringLiteral("Flux Pro"), QStringLiteral("flux-pro")));
    ASSERT_EQ(model.draft().model, QStringLiteral("flux-pro"));
    const QString engine = QStringLiteral("Flux Pro");
    ASSERT_TRUE(waitUntil([&] { return image->engineChip()->title() == engine; }, 10s)) << image->engineChip()->title().toStdString();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);

    // The storyboards page, its films listed.
    ShellRequests::of(model)->requestTool(AppTool::storyboards);
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = qobject_cast<StoryboardWorkspaceView *>(program.root().detail());
        return workspace && workspace->home() && workspace->home()->isVisible() && !workspace->home()->cards().empty();
    }, 30s));
    StoryboardRecentStrip *strip = workspace->home();
    EXPECT_FALSE(strip->connectButton()->isVisible());

    ASSERT_NO_FATAL_FAILURE(disconnectAndConnectAgain(program, chosen, [&] {
        // Storyboard › Refresh while the chosen service cannot connect: the page says so and offers Connect.
        strip->refreshButton()->click();
        ASSERT_TRUE(waitUntil([&] { return projects->storyboardState().which == StoryboardWorkspaceState::Case::failed; }, 20s));
        EXPECT_EQ(model.selectedProviderID(), chosen) << "the chosen service stays chosen";
        ASSERT_TRUE(waitUntil([&] { return strip->connectButton()->isVisible(); }, 10s));
        const QString said = strip->cards().empty() ? strip->bodyText()->text() : strip->failureLabel()->text();
        EXPECT_EQ(said, projects->storyboardState().text);
        EXPECT_FALSE(said.isEmpty()) << "the page says why";
        model.setShowingConnection(false);
        strip->connectButton()->click();
        EXPECT_TRUE(model.showingConnection()) << "Connect asks for the chosen service's connection";
        model.setShowingConnection(false);
        EXPECT_EQ(model.selectedProviderID(), chosen);
    }));
    EXPECT_TRUE(waitUntil([&] { return !strip->connectButton()->isVisible(); }, 10s)) << "connected again";

    EXPECT_EQ(model.selectedProviderID(), chosen);
    image = openCreatePage(program, AppTool::image);
    ASSERT_NE(image, nullptr);
    // The page of the service connected again: its engine, and no word of a missing engine.
    const auto noEngine = [&] {
        return image->priceNotice()->isVisible() && image->priceNoticeLabel()->text() != QStringLiteral("Price unknown for this engine — pick another")
            && image->priceNoticeLabel()->text() != QStringLiteral("Price unknown for this engine");
    };
    EXPECT_TRUE(waitUntil([&] {
        return GenerationRuns::of(model)->selectedTool().has_value() && image->engineChip()->title() == engine && !noEngine();
    }, 30s)) << image->engineChip()->title().toStdString() << " / " << image->priceNoticeLabel()->text().toStdString();
    EXPECT_EQ(model.draft().model, QStringLiteral("flux-pro"));
    run(projects->loadStoryboardProjects());
    EXPECT_EQ(projects->storyboardState().which, StoryboardWorkspaceState::Case::ready) << projects->storyboardState().text.toStdString();
    EXPECT_FALSE(projects->storyboardProjects().empty());
}

TEST(ChosenServiceProgramService, AVisitToVideoKeepsTheSecondServiceChosenAndItsImageEngine)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start());
    AppModel &model = program.model();
    const MCPProvider pictures = connectPictureService(program);
    ASSERT_TRUE(model.hasClient(pictures.id));

    CreateControls *image = openCreatePage(program, AppTool::image);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(chooseEngine(image, QStringLiteral("Dream 2"), QStringLiteral("dream-2")));
    ASSERT_EQ(model.selectedProviderID(), pictures.id);
    ASSERT_EQ(model.draft().model, QStringLiteral("dream-2"));
    ASSERT_TRUE(waitUntil([&] { return image->engineChip()->title().contains(QStringLiteral("ream")); }, 10s))
        << image->engineChip()->title().toStdString();
    const QString engine = image->engineChip()->title();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        CreateControls *video = openCreatePage(program, AppTool::video);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(waitUntil([&] { return model.draft().kind == CreationKind::video; }, 10s));
        QCoreApplication::processEvents();
        EXPECT_EQ(model.selectedProviderID(), pictures.id) << "a visit chooses no service";
        // The chosen service makes no clip: the page says so and offers the other's engines.
        EXPECT_TRUE(waitUntil([&] { return video->priceNotice()->isVisible(); }, 10s));
        EXPECT_EQ(video->priceNoticeLabel()->text(), QStringLiteral("The chosen service makes none of this — pick an engine"));

        image = openCreatePage(program, AppTool::image);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(waitUntil([&] { return model.draft().kind == CreationKind::image; }, 10s));
        QCoreApplication::processEvents();
        EXPECT_EQ(model.selectedProviderID(), pictures.id);
        EXPECT_EQ(model.draft().model, QStringLiteral("dream-2"));
        EXPECT_TRUE(waitUntil([&] { return image->engineChip()->title() == engine; }, 10s))
            << image->engineChip()->title().toStdString();
    }
}
