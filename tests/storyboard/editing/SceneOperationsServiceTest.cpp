// Scene operations against the local stand-in: each write changes the seeded film, and the storyboard reloaded
// afterwards shows the film's new order; a server without the optional tools gets no move.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// Gives a test a signed-in model with one film open and its scenes loaded. The constructor does
// all of it, so a test can write at once and then read the result through order() and scene().
struct SceneServiceFixture : WorkspaceServiceFixture {
    // `profile` chooses the tools the service offers; "basic" comes without scene types, trimming
    // and moves. Scenes get the uids s1, s2 and so on, with positions counted from 0, so s3 starts
    // at position 2.
    explicit SceneServiceFixture(const char *profile = "full", int sceneCount = 3)
    {
        (void)service.controlRequest("POST", QStringLiteral("/__scene-writes"),
            QJsonDocument(QJsonObject{{QStringLiteral("profile"), QString::fromLatin1(profile)}}).toJson(QJsonDocument::Compact));
        QJsonArray scenes;
        for (int index = 0; index < sceneCount; ++index) {
            scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("s%1").arg(index + 1)},
                {QStringLiteral("pos"), index}, {QStringLiteral("image_prompt"), QStringLiteral("Shot %1.").arg(index + 1)}});
        }
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-5")},
            {QStringLiteral("title"), QStringLiteral("Lighthouse")}, {QStringLiteral("scenes"), scenes},
            {QStringLiteral("characters"), QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("ch-1")},
                                               {QStringLiteral("name"), QStringLiteral("Keeper")}}}}};
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("films"), QJsonArray{film}}}).toJson(QJsonDocument::Compact));
        // The profile and the film are posted before anything connects, and the projects, the tool
        // hub and the editing are attached before the sign-in. The list can be loaded only after
        // that; its first entry is the film posted above.
        start();
        projects = StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        editing = StoryboardEditing::attach(*model);
        connectAndSignIn();
        run(projects->loadStoryboardProjects());
        run(projects->selectStoryboard(projects->storyboardProjects().at(0)));
    }

    // The loaded scenes' uids in order, with the positions the server gave them checked on the way.
    [[nodiscard]] QStringList order() const
    {
        QStringList uids;
        for (const StoryboardScene &scene : projects->storyboardScenes()) {
            // The number of uids gathered so far is the position expected next, so a service that
            // reordered scenes without renumbering them would fail here. ASSERT_EQ cannot be used,
            // as it needs a function returning void.
            EXPECT_EQ(scene.position, uids.size()) << scene.uid.toStdString();
            uids.append(scene.uid);
        }
        return uids;
    }

    // The reference points into the loaded list, which each successful write reloads, so look the
    // scene up again after a write instead of keeping it.
    [[nodiscard]] const StoryboardScene &scene(const char *uid) const
    {
        for (const StoryboardScene &each : projects->storyboardScenes()) {
            if (each.uid == QLatin1String(uid))
                return each;
        }
        // A missing uid ends the test with the uid in the exception's text, as there is no scene
        // to refer to.
        throw std::out_of_range(uid);
    }

    // Set from the attach calls in the constructor; the fixture does not delete them.
    StoryboardProjects *projects = nullptr;
    StoryboardEditing *editing = nullptr;
};

} // namespace

TEST(SceneOperationsService, InsertMoveAndDeleteShowTheFilmsOrderAfterEachReload)
{
    SceneServiceFixture fixture;
    ASSERT_EQ(fixture.order(), (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}));
    EXPECT_TRUE(fixture.editing->supportsSceneTypes());
    EXPECT_TRUE(fixture.editing->supportsClipTrimming());

    const std::vector<StoryboardDialogueLine> lines{{QUuid::createUuid(), QStringLiteral("Keeper"), QStringLiteral("Hold on.")}};
    EXPECT_TRUE(run(fixture.editing->insertScene(fixture.scene("s1"), QStringLiteral("Waves."), QString(), 4,
        {QStringLiteral("ch-1")}, lines, QStringLiteral("dialogue"))));
    const QStringList inserted = fixture.order();
    ASSERT_EQ(inserted.size(), 4);
    EXPECT_EQ(inserted[0], QStringLiteral("s1"));
    EXPECT_EQ(inserted.mid(2), (QStringList{QStringLiteral("s2"), QStringLiteral("s3")}));
    // The new scene's uid is not known beforehand, so it is read from the place right behind s1,
    // where the scene was inserted.
    const QString added = inserted[1];
    // The cast was sent as the id "ch-1", but a loaded scene lists its characters by name.
    EXPECT_EQ(fixture.scene(added.toLatin1().constData()).inFrame, QStringList{QStringLiteral("Keeper")});

    // s3 dropped on s1 goes to the start; then the new scene one place later.
    EXPECT_TRUE(run(fixture.editing->moveScene(QStringLiteral("s3"), QStringLiteral("s1"))));
    EXPECT_EQ(fixture.order(), (QStringList{QStringLiteral("s3"), QStringLiteral("s1"), added, QStringLiteral("s2")}));
    // Here `false` means later: the new scene at position 2 changes places with s2 at position 3.
    EXPECT_TRUE(run(fixture.editing->moveScene(fixture.scene(added.toLatin1().constData()), false)));
    EXPECT_EQ(fixture.order(), (QStringList{QStringLiteral("s3"), QStringLiteral("s1"), QStringLiteral("s2"), added}));

    EXPECT_TRUE(run(fixture.editing->deleteScene(fixture.scene("s1"))));
    // The number is the scene's position before the removal plus one. The moves put s1 at position
    // 1, hence "Scene 2", though it began as the first scene.
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Scene 2 was removed."));
    EXPECT_EQ(fixture.order(), (QStringList{QStringLiteral("s3"), QStringLiteral("s2"), added}));

    // An edit and a trim arrive in the reloaded scene.
    EXPECT_TRUE(run(fixture.editing->editScene(fixture.scene("s2"), QStringLiteral("Stairs in the dark."), QString(), 7,
        {}, QString(), false, {})));
    // Also "Scene 2", but another one: removing s1 moved s2 up to position 1.
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Scene 2 was updated."));
    EXPECT_EQ(fixture.scene("s2").duration, 7);
    EXPECT_TRUE(run(fixture.editing->saveSceneCuts(fixture.scene("s2"), {{0.5, 2.25}})));
    // 0.5 and 2.25 have exact binary forms, so comparing them for equality is sound after the trip
    // through JSON.
    EXPECT_EQ(fixture.scene("s2").cuts, (std::vector<StoryboardCut>{{0.5, 2.25}}));
}

TEST(SceneOperationsService, ABatchThatFailsHalfwayShowsWhatWasAppliedAndAServerWithoutOptionalToolsGetsNoMove)
{
    // Sixty scenes need two batches, one of 50 and one of 10, so there is a second batch to
    // refuse.
    SceneServiceFixture fixture("basic", 60);
    EXPECT_FALSE(fixture.editing->supportsSceneTypes());
    EXPECT_FALSE(fixture.editing->supportsClipTrimming());
    EXPECT_FALSE(run(fixture.editing->moveScene(QStringLiteral("s3"), QStringLiteral("s1"))));
    // The move is turned down on this side; the service sees no call at all.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("move_scene")), 0);

    // The second batch of edits is refused.
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-writes"), R"({"failBatch": 2})");
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 60u);
    // The pairs hold their own copies of the scenes, because editScenes reloads the list they are
    // taken from.
    std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits;
    for (const StoryboardScene &scene : fixture.projects->storyboardScenes())
        edits.emplace_back(scene, JSONValue::Object{{QStringLiteral("duration"), 9}});
    // Stays empty when nothing is thrown, and the check for the message then fails.
    QString failure;
    try {
        run(fixture.editing->editScenes(edits));
    } catch (const MCPClientError &error) {
        failure = error.message();
    }
    EXPECT_TRUE(failure.contains(QLatin1String("Batch 2 was refused.")));
    // The refused call counts too, so 2 also shows that it was not repeated.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("edit_scenes")), 2);
    // The first 50 changed on the server, and the screen shows it.
    EXPECT_EQ(fixture.projects->storyboardScenes()[49].duration, 9);
    // Index 50 is the first scene of the refused batch. It keeps 5, the duration a scene has here
    // when the posted film names none.
    EXPECT_EQ(fixture.projects->storyboardScenes()[50].duration, 5);
}
