// The clip cutter on a scene of the seeded film through the program and the real player engine, its clip on the
// stand-in's https listener (the test CA trusted as the system's): the clip is copied and read (its length and
// pictures), a range is taken out, and "Play final cut" plays the kept length, within a frame. Its media libraries
// keep process-lifetime allocations that only the slow unwind shows for what they are, hence its place here.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/media/FrameGrabber.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/scenedetail/StoryboardTrimSheet.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kSeededFilm = QStringLiteral("6789a1c0f1e2d3c4b5a69788");

// The test CA trusted by the network and by the media readers for as long as the case runs.
struct TrustedTestCA {
    explicit TrustedTestCA(const QAService &qa) : before(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());
        mediacache::FrameGrabber::setSystemCAFileForTesting(qa.caFile());
    }
    ~TrustedTestCA()
    {
        mediacache::FrameGrabber::setSystemCAFileForTesting({});
        QSslConfiguration::setDefaultConfiguration(before);
    }
    QSslConfiguration before;
};

} // namespace

TEST(TrimSheetPlaybackService, TheFinalCutPlaysTheKeptLength)
{
    ProgramOnStandIn stand;
    stand.service.seed();
    const TrustedTestCA trusted(stand.service);
    StoryboardProjects *projects = StoryboardProjects::of(*stand.program->model());
    run(projects->loadStoryboardProjects());
    for (const StoryboardProject &project : projects->storyboardProjects()) {
        if (project.id == kSeededFilm)
            run(projects->selectStoryboard(project));
    }
    std::optional<StoryboardScene> boat;
    for (const StoryboardScene &each : projects->storyboardScenes()) {
        if (each.uid == QLatin1String("scene-seed-4"))
            boat = each;
    }
    ASSERT_TRUE(boat && boat->videoURL && boat->cuts.empty());
    ASSERT_EQ(boat->videoURL->scheme(), QStringLiteral("https"));

    std::unique_ptr<StoryboardTrimSheet> sheet(StoryboardTrimSheet::make(*stand.program->model(), *boat, nullptr));
    sheet->show();
    TrimSheetModel &model = sheet->model();
    ASSERT_TRUE(waitUntil([&model] { return model.editor().has_value(); }, std::chrono::seconds(30)));
    EXPECT_NEAR(model.editor()->duration(), 3, 0.05);
    EXPECT_EQ(model.thumbnails().size(), 30);
    ASSERT_TRUE(model.source() && model.source()->isLocalFile()) << "the clip cache's copy";

    model.seek(1);
    model.markIn();
    model.seek(1.5);
    model.markOut();
    model.removePicked();
    ASSERT_EQ(model.editor()->windows(), (std::vector<StoryboardCut>{{0, 1}, {1.5, 3}}));

    TrimSheetPlayer &player = sheet->player();
    PlayerEngine *engine = player.engine();
    ASSERT_NE(engine, nullptr);
    run(player.playFinalCut(true));
    ASSERT_TRUE(player.playsFinalCut()) << model.error().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([engine] { return engine->duration() > 0; }, std::chrono::seconds(30)));
    // The kept 2.5 s, within one frame.
    EXPECT_NEAR(engine->duration(), 2.5, 1.0 / 24);
    // While it plays, the playhead shows source times.
    ASSERT_TRUE(waitUntil([&model] { return model.playhead() > 0; }, std::chrono::seconds(30)));
    EXPECT_TRUE(model.playhead() <= 1 || model.playhead() >= 1.5) << model.playhead();
    player.pause();
}
