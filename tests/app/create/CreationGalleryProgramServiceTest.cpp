// The Create screen's gallery in the program put together on the stand-in: a picture started through the generation
// runs shows on the Image page as a running tile first, then the finished picture takes its place among the pieces,
// and a click on it opens the viewer over the screen.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/library/ui/MagicTile.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(CreationGalleryProgramService, APictureInTheMakingShowsAsATileThenAsThePicture)
{
    // The stand-in's generation routing and raw generation tools, its jobs running until told otherwise.
    TessaryRemoteConfiguration document = storyboardConfiguration();
    const JSONValue served = JSONValue::parse(
        QAService().controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    document.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    // Pictures are followed by the same status tool as clips.
    document.routing.results.statusToolNames[QStringLiteral("Image")] = {QStringLiteral("get_generation_status")};
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{
        QJsonObject{{"rawGenerationTools", true}, {"generationStatus", "running"}},
        [&document, tls](AppEnvironment &environment) {
            environment.configurationSource = std::make_shared<FakeConfigurationSource>(document);
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
            environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
        },
        {}});
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    root.navigator().open(AppTool::image);
    auto *screen = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(screen, nullptr);
    CreationGallery *gallery = screen->gallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gallery->isVisible(); }));

    GenerationRuns *runs = GenerationRuns::of(model);
    ASSERT_NE(runs, nullptr);
    GenerationDraft draft = model.draft();
    draft.kind = CreationKind::image;
    draft.prompt = QStringLiteral("A paper boat on a city puddle, close-up");
    model.setDraft(draft);
    runs->selectSource(model.selectedProviderID(), QStringLiteral("generate_image"), QStringLiteral("imagen-4"));
    runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return gallery->runningTiles().size() == 1; }, std::chrono::seconds(20)))
        << int(model.generationState().which) << " " << model.generationState().text.toStdString();
    MagicTile *tile = gallery->runningTiles().front();
    EXPECT_EQ(gallery->tilesInOrder().front(), tile) << "the running tile stands first";
    EXPECT_TRUE(tile->statusText().startsWith(QStringLiteral("Creating…")));
    EXPECT_EQ(tile->captionText(), QStringLiteral("A paper boat on a city puddle, close-up"));
    EXPECT_TRUE(gallery->cells().empty());

    standIn.service.setScenario(
        QJsonObject{{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationStatus"), QStringLiteral("completed")}});
    // The stand-in's free tool also starts work on the page's price check (the program takes that picture in as
    // well), so the finished picture is found by its prompt: the two may finish in either order.
    const QString prompt = QStringLiteral("A paper boat on a city puddle, close-up");
    const auto finishedCell = [&]() -> CreationGalleryCell * {
        for (CreationGalleryCell *cell : gallery->cells())
            if (cell->item().asset.prompt == prompt)
                return cell;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return gallery->runningTiles().empty() && finishedCell() != nullptr; },
        std::chrono::seconds(30)))
        << model.savedWork().pendingGenerations().size() << " running";
    CreationGalleryCell *finished = finishedCell();
    EXPECT_EQ(finished->item().asset.kind, MediaKind::image);
    EXPECT_EQ(finished->item().asset.prompt, QStringLiteral("A paper boat on a city puddle, close-up"));

    // A click opens the piece in the viewer over the Create screen.
    QTest::qWait(450); // past the scroll guard's quiet time
    QTest::mouseClick(finished, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_NE(screen->viewer(), nullptr);
    EXPECT_TRUE(screen->viewer()->isVisible());
    ASSERT_TRUE(screen->viewer()->current().has_value());
    EXPECT_EQ(screen->viewer()->current()->id, finished->item().asset.id);
    screen->closeViewer();
}
