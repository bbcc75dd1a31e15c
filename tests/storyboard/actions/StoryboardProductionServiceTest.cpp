// The open storyboard's production side against the local stand-in through the workspace tool hub: a scene's
// details, the project's engines, and free actions that change the seeded film, seen in the refreshed storyboard.
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the storyboard's projects, tool hub and production features against a service that keeps a
// film of its own. A test puts service settings and the film in place through control routes,
// signs in, opens the film and then calls the production feature. Results are checked on two
// sides: in what the client now holds, and in the service's counters and stored state, read back
// over the control routes. Opening the film comes before any action, because the scenes handed to
// the actions are taken from the opened storyboard.
struct ProductionServiceFixture : WorkspaceServiceFixture {
    ProductionServiceFixture()
    {
        start();
        projects = StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        production = StoryboardProduction::attach(*model);
    }

    // The reply is dropped, so a body the service did not take shows up later, for instance as a
    // wrong film count in openFilm.
    void post(const char *route, const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QString::fromLatin1(route), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // One film of two scenes, the first still drawing its frame, and a cast of one whose portrait is drawn.
    void seedFilm() const
    {
        // The array order matches "pos", so index 0 is sc-a and index 1 is sc-b in both the client
        // and the service. sc-a is still rendering so that there is a frame to stop; sc-b already
        // has b1.png, which a test can replace.
        const auto scenes = QJsonDocument::fromJson(R"([
            {"uid": "sc-a", "pos": 0, "image_prompt": "A lighthouse in a storm. Waves break.", "image_status": "rendering",
             "video_status": "pending"},
            {"uid": "sc-b", "pos": 1, "image_prompt": "The keeper climbs the stairs.", "image_status": "ready",
             "image_url": "https://cdn.vemaris.test/frames/b1.png", "video_status": "ready",
             "video_url": "https://cdn.vemaris.test/clips/b1.mp4"}])").array();
        const auto cast = QJsonDocument::fromJson(R"([{"id": "ch-1", "name": "Keeper", "portrait_status": "rendering"}])").array();
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-7")},
            {QStringLiteral("title"), QStringLiteral("Lighthouse")}, {QStringLiteral("scenes"), scenes},
            {QStringLiteral("characters"), cast}};
        post("/__storyboard", {{QStringLiteral("films"), QJsonArray{film}}});
    }

    // Reads the service's own copy of the scene rather than the client's. The index must be one
    // the film has, 0 or 1 after seedFilm.
    [[nodiscard]] QJsonObject standInScene(int index) const
    {
        const auto answer = QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__storyboard")));
        return answer.object()[QStringLiteral("films")].toArray()[0].toObject()[QStringLiteral("scenes")].toArray()[index].toObject();
    }

    // Signs in, lists the films and opens the seeded one.
    void openFilm()
    {
        // The film must be in the service before the list is loaded, since the list is read once
        // and has to hold exactly this one.
        seedFilm();
        connectAndSignIn();
        run(projects->loadStoryboardProjects());
        // Checked before the first entry is taken; an empty list has no element 0.
        ASSERT_EQ(projects->storyboardProjects().size(), 1u);
        run(projects->selectStoryboard(projects->storyboardProjects()[0]));
        ASSERT_EQ(projects->selectedStoryboardID(), QStringLiteral("film-7"));
        // The tests index scenes 0 and 1 without checking the size again.
        ASSERT_EQ(projects->storyboardScenes().size(), 2u);
    }

    [[nodiscard]] QStringList receiptKeys() const { return freeActionReceiptKeys(*environment.defaults); }

    // Plain pointers set by the constructor from what attach returns; the fixture does not delete
    // them.
    StoryboardProjects *projects = nullptr;
    WorkspaceToolHub *hub = nullptr;
    StoryboardProduction *production = nullptr;
};

} // namespace

TEST(StoryboardProductionService, StoppingAFrameOnANumberedThreadShowsInTheRefreshedStoryboard)
{
    ProductionServiceFixture fixture;
    // Set before the film is opened and so before the action asks for a thread, whose id then
    // comes back as a number instead of text.
    fixture.post("/__workspace", {{QStringLiteral("threadIDForm"), QStringLiteral("number")}});
    fixture.openFilm();
    // A copy, not a reference: the refresh after the action changes the stored scenes, while this
    // one keeps the "rendering" status it was read with.
    const StoryboardScene drawing = fixture.projects->storyboardScenes()[0];
    EXPECT_EQ(drawing.imageStatus, QStringLiteral("rendering"));

    // The result is an error text, so nullopt means no failure. The refresh is part of the awaited
    // task, which is why the new status can be read below without waiting.
    EXPECT_EQ(run(fixture.production->stopSceneFrame(drawing)), std::nullopt);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("storychat_ensure_thread")), 1);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("storychat_production_action")), 1);
    // The completed action's receipt is gone, and the refreshed storyboard shows the stopped frame.
    EXPECT_TRUE(fixture.receiptKeys().isEmpty());
    EXPECT_EQ(fixture.projects->storyboardScenes()[0].imageStatus, QStringLiteral("stopped"));
    // The neighbouring scene keeps its status, so the stop reached only the scene it was given.
    EXPECT_EQ(fixture.projects->storyboardScenes()[1].imageStatus, QStringLiteral("ready"));

    // The action ran on the film's thread, named by the number the service gave.
    const auto runs = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__storychat-actions")))
                          .object()[QStringLiteral("runs")].toObject();
    // begin() may only be read on an object that is not empty, so the size is asserted first.
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject action = runs.begin()->toObject();
    EXPECT_EQ(action[QStringLiteral("action")], QStringLiteral("stop_scene_frame"));
    // The service handed out a number, yet the action carries the id as text: 1 arrives as "1".
    EXPECT_EQ(action[QStringLiteral("thread")], QStringLiteral("1"));
    // sc-a has pos 0, and that position is what is sent as scene_index.
    EXPECT_EQ(action[QStringLiteral("parameters")].toObject()[QStringLiteral("scene_index")], 0);
}

TEST(StoryboardProductionService, ChoosingAFrameReplacesTheSceneDetailsAndTheEnginesAreRead)
{
    ProductionServiceFixture fixture;
    fixture.openFilm();
    const StoryboardScene scene = fixture.projects->storyboardScenes()[1];

    // The first request fills the cache for sc-b; the same scene is asked for again below.
    const auto details = run(fixture.production->sceneDetails(scene));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->at(QStringLiteral("image_prompt")), JSONValue("The keeper climbs the stairs."));
    // The count is taken after the first read and compared after the second, so the check holds
    // however many calls the first one took.
    const int detailReads = fixture.service.toolCalls(QLatin1String("read_scenes"));
    EXPECT_EQ(run(fixture.production->sceneDetails(scene)), details);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("read_scenes")), detailReads);

    // Differs from the seeded b1.png, so an unchanged scene cannot pass the checks below.
    const QString take = QStringLiteral("https://cdn.vemaris.test/frames/b2.png");
    EXPECT_EQ(run(fixture.production->selectSceneTake(scene, take, true)), std::nullopt);
    // sc-b was the only scene whose details were read, so dropping its entry leaves the cache
    // empty.
    EXPECT_TRUE(fixture.production->cachedSceneDetails().empty());
    // First the service's copy, then the client's refreshed scene: the choice has to be stored
    // there and also come back here.
    EXPECT_EQ(fixture.standInScene(1)[QStringLiteral("image_url")], take);
    ASSERT_TRUE(fixture.projects->storyboardScenes()[1].imageURL);
    EXPECT_EQ(*fixture.projects->storyboardScenes()[1].imageURL, QUrl(take));

    // The id is that of the open film; a reply for a project that is not open would be ignored.
    run(fixture.production->loadProjectSettings(QStringLiteral("film-7")));
    const ProjectVideoSettings &video = fixture.production->projectVideo();
    EXPECT_EQ(video.engine, QStringLiteral("cinema_v2"));
    EXPECT_EQ(video.engineLabel, QStringLiteral("Cinema 2"));
    // Guards the reads of engines[1] below.
    ASSERT_EQ(video.engines.size(), 2u);
    // An engine listed without a name reads as words; the project's engines are named as listed.
    EXPECT_EQ(video.engines[1].label, QStringLiteral("Swift Motion"));
    EXPECT_EQ(fixture.production->videoEngineLabel(QStringLiteral("cinema_v2")), QStringLiteral("Cinema 2"));
    EXPECT_EQ(fixture.production->videoEngineLabel(QStringLiteral("swift-motion")), QStringLiteral("Swift Motion"));
    // An id can become a label by itself: the underscore turns into a space and each word gets a
    // capital, so night_owl gives Night Owl.
    EXPECT_EQ(fixture.production->videoEngineLabel(QStringLiteral("night_owl")), QStringLiteral("Night Owl"));
    // Entries need not carry a unit: 720 stands beside 480p here, and 50 beside 24mm among the
    // lenses below.
    EXPECT_EQ(video.engines[1].resolutions, (QStringList{QStringLiteral("480p"), QStringLiteral("720")}));
    EXPECT_EQ(fixture.production->projectImageProviderLabel(), QStringLiteral("North Star Pro"));
    // Here the label equals the id, hyphen and small letters included, whereas the video engine
    // swift-motion reads as Swift Motion.
    EXPECT_EQ(fixture.production->imageEngineLabel(QStringLiteral("pixel-forge")), QStringLiteral("pixel-forge"));
    EXPECT_EQ(fixture.production->sceneCinematography().at(QStringLiteral("lens")),
        (QStringList{QStringLiteral("24mm"), QStringLiteral("50")}));
}
