// The cut watch sheet of a scene of the seeded film through the program and the real player engine: "Final cut"
// plays the saved kept windows (their length, within a frame) and "Play source" the whole clip. Its media libraries
// keep process-lifetime allocations that only the slow unwind shows for what they are, hence its place here.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneCutWatchSheet.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kSeededFilm = QStringLiteral("6789a1c0f1e2d3c4b5a69788");

// The program on the seeded stand-in with its film open, the seeded media on the plain http listener.
struct SeededFilmOpen : ProgramOnStandIn {
    SeededFilmOpen()
    {
        steer("/__seed", {{QStringLiteral("mediaBase"), service.httpBase().toString()}});
        projects = StoryboardProjects::of(*program->model());
        run(projects->loadStoryboardProjects());
        for (const StoryboardProject &project : projects->storyboardProjects()) {
            if (project.id == kSeededFilm)
                run(projects->selectStoryboard(project));
        }
    }

    [[nodiscard]] std::optional<StoryboardScene> scene(const char *uid) const
    {
        for (const StoryboardScene &each : projects->storyboardScenes()) {
            if (each.uid == QLatin1String(uid))
                return each;
        }
        return std::nullopt;
    }

    StoryboardProjects *projects = nullptr;
};

} // namespace

TEST(SceneCutWatchService, TheFinalCutPlaysTheKeptLengthAndTheSourceTheWholeClip)
{
    SeededFilmOpen stand;
    const std::optional<StoryboardScene> boat = stand.scene("scene-seed-4");
    ASSERT_TRUE(boat && boat->videoURL);
    const SceneCardActions actions = sceneCardModelActions(*stand.program->model(), *boat, kSeededFilm);
    ASSERT_EQ(run(actions.saveCuts(boat->cuts, {{0, 1}, {1.5, 3}})), std::nullopt);
    const std::optional<StoryboardScene> cut = stand.scene("scene-seed-4");
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->cuts, (std::vector<StoryboardCut>{{0, 1}, {1.5, 3}}));

    SceneCutWatchSheet sheet(*cut);
    sheet.show();
    ASSERT_NE(sheet.player(), nullptr);
    TessaryVideoPlayerController &controller = sheet.player()->controller();
    // The clip's own length shows until the kept cut is made and its length read.
    ASSERT_TRUE(waitUntil(
        [&controller] { return controller.showsFinalCut() && controller.duration() > 0 && controller.duration() < 2.9; },
        std::chrono::seconds(30)))
        << controller.duration();
    // Played through the real engine: the kept 2.5 s, within one frame.
    EXPECT_NEAR(controller.duration(), 2.5, 1.0 / 24);

    sheet.setPlaysSource(true);
    ASSERT_TRUE(waitUntil([&controller] { return !controller.showsFinalCut() && controller.duration() > 2.9; },
        std::chrono::seconds(30)));
    EXPECT_NEAR(controller.duration(), 3, 1.0 / 24);
}
