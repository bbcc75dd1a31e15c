// The scene card's model callbacks over the model of the program put together as main() puts it together, signed in
// to the seeded stand-in with its film open: cuts saved through the card are read back; a clip or cuts changed behind
// the program refuse the save and send nothing; the keyframe reference is switched as a free action whose receipt is
// gone afterwards; a trim made with the edge trimmer is stored and read back.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/mcp/MCPClient.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardCutHooks.h"
#include "Tessary/storyboard/ui/scenecard/SceneCutEditor.h"
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kSeededFilm = QStringLiteral("6789a1c0f1e2d3c4b5a69788");

// The program on the seeded stand-in with its film of four scenes open (the last one has a 3 s clip). With
// `plainMedia` the seeded media are served on the stand-in's plain http listener, where the media readers reach them
// without its test CA (as `make run` sees them).
struct SeededFilmOpen : ProgramOnStandIn {
    explicit SeededFilmOpen(bool plainMedia = false)
    {
        if (plainMedia)
            steer("/__seed", {{QStringLiteral("mediaBase"), service.httpBase().toString()}});
        else
            service.seed();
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

    // The scene as the stand-in holds it.
    [[nodiscard]] QJsonObject held(const char *uid) const
    {
        for (const QJsonValue &film : shown("/__storyboard")[QStringLiteral("films")].toArray()) {
            if (film[QStringLiteral("storyboard_id")] != kSeededFilm)
                continue;
            for (const QJsonValue &each : film[QStringLiteral("scenes")].toArray()) {
                if (each[QStringLiteral("uid")] == QLatin1String(uid))
                    return each.toObject();
            }
        }
        return {};
    }

    StoryboardProjects *projects = nullptr;
};

} // namespace

TEST(SceneCardProgramService, CutsSavedThroughTheCardAreReadBack)
{
    SeededFilmOpen stand;
    ASSERT_EQ(stand.projects->storyboardScenes().size(), 4u);
    const std::optional<StoryboardScene> boat = stand.scene("scene-seed-4");
    ASSERT_TRUE(boat && boat->videoURL && boat->cuts.empty());

    SceneCutEditor editor(3, boat->cuts);
    editor.cut(1, 1.5);
    const SceneCardActions actions = sceneCardModelActions(*stand.program->model(), *boat, kSeededFilm);
    EXPECT_EQ(run(actions.saveCuts(boat->cuts, SceneCutEditor::normalized(editor.windows(), editor.duration()))),
        std::nullopt);
    EXPECT_EQ(stand.held("scene-seed-4")[QStringLiteral("cuts")].toArray(),
        (QJsonArray{QJsonArray{0, 1}, QJsonArray{1.5, 3}}));
    const std::optional<StoryboardScene> reread = stand.scene("scene-seed-4");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->cuts, (std::vector<StoryboardCut>{{0, 1}, {1.5, 3}}));

    // Back to the whole clip, from the windows now stored.
    const SceneCardActions again = sceneCardModelActions(*stand.program->model(), *reread, kSeededFilm);
    editor.resetToWholeClip();
    EXPECT_EQ(run(again.saveCuts(reread->cuts, SceneCutEditor::normalized(editor.windows(), editor.duration()))),
        std::nullopt);
    EXPECT_TRUE(stand.held("scene-seed-4")[QStringLiteral("cuts")].toArray().isEmpty());
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("edit_scene")), 2);
}

TEST(SceneCardProgramService, AClipOrCutsChangedBehindTheProgramRefuseTheSave)
{
    struct Case {
        const char *name;
        QJsonObject change;
    };
    const Case cases[] = {
        {"another clip", {{QStringLiteral("video_url"), QStringLiteral("https://media.vemaris.com/clip.mp4")}}},
        // A list of one cut (a QJsonArray braced around a single QJsonArray would be a copy of it with Clang).
        {"other cuts", {{QStringLiteral("cuts"), QJsonArray{QJsonValue(QJsonArray{0.25, 2})}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeededFilmOpen stand;
        const std::optional<StoryboardScene> boat = stand.scene("scene-seed-4");
        ASSERT_TRUE(boat);
        const SceneCardActions actions = sceneCardModelActions(*stand.program->model(), *boat, kSeededFilm);

        QJsonObject change = c.change;
        change.insert(QStringLiteral("storyboard_id"), kSeededFilm);
        change.insert(QStringLiteral("uid"), QStringLiteral("scene-seed-4"));
        stand.steer("/__scene-writes", {{QStringLiteral("changeBehind"), change}});
        // The program reads the film again later, past the few seconds its client reuses a read for.
        for (const auto &[provider, client] : stand.program->model()->clients()) {
            if (client)
                client->forgetSharedReads(QStringLiteral("another device changed the film"));
        }
        run(stand.projects->refreshStoryboards());
        ASSERT_NE(stand.scene("scene-seed-4"), boat);

        EXPECT_EQ(run(actions.saveCuts(boat->cuts, {{0, 1}})),
            std::optional<QString>(QStringLiteral("The clip changed. Reopen the scene before saving cuts.")));
        EXPECT_EQ(stand.service.toolCalls(QLatin1String("edit_scene")), 0);
    }
}

TEST(SceneCardProgramService, TheKeyframeReferenceIsSwitchedAsAFreeActionAndItsReceiptRemoved)
{
    SeededFilmOpen stand;
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
    // The film's thread id comes as a number: it goes on as its plain text.
    stand.steer("/__workspace", {{QStringLiteral("threadIDForm"), QStringLiteral("number")}});
    const std::optional<StoryboardScene> lamp = stand.scene("scene-seed-2");
    ASSERT_TRUE(lamp);
    const AppEnvironment &environment = stand.program->model()->environment();
    SceneFreeAction operation(*environment.defaults, *environment.sleeper);
    const SceneCardActions actions = sceneCardModelActions(*stand.program->model(), *lamp, kSeededFilm);

    run(actions.setKeyframe(true, operation));
    EXPECT_FALSE(operation.error()) << operation.error().value_or(QString()).toStdString();
    EXPECT_FALSE(operation.complete());
    EXPECT_FALSE(operation.pending());
    EXPECT_TRUE(environment.defaults->keys().filter(QStringLiteral("scene.free.")).isEmpty());

    const auto sent = stand.service.toolArguments(QLatin1String("storychat_production_action"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][QStringLiteral("action")], QStringLiteral("set_scene_keyframe_ref"));
    const QString thread = sent[0][QStringLiteral("thread_id")].toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(thread).hasMatch()) << thread.toStdString();
    EXPECT_EQ(sent[0][QStringLiteral("parameters")].toObject(),
        (QJsonObject{{QStringLiteral("scene_index"), 1}, {QStringLiteral("use_keyframe"), true}}));
    EXPECT_EQ(stand.held("scene-seed-2")[QStringLiteral("keyframe_as_reference")], true);
    // The storyboard was read again: the scene's card shows the new setting.
    const std::optional<StoryboardScene> reread = stand.scene("scene-seed-2");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->cardFields.at(QStringLiteral("keyframe_as_reference")), JSONValue(true));
}

TEST(SceneCardProgramService, ATrimMadeWithTheEdgeTrimmerIsStoredAndReadBack)
{
    SeededFilmOpen stand(true);
    const std::optional<StoryboardScene> boat = stand.scene("scene-seed-4");
    ASSERT_TRUE(boat && boat->videoURL && boat->cuts.empty());

    TrimPlayhead playhead;
    SceneEdgeTrimmer trimmer(*boat->videoURL, boat->cuts, &playhead,
        sceneEdgeTrimmerHooks(*stand.program->model(), *boat));
    trimmer.resize(600, 120);
    trimmer.show();
    run(trimmer.loadStrip());
    ASSERT_NEAR(trimmer.model().duration(), 3, 0.1) << "the clip's strip from the stand-in";
    trimmer.strip()->resize(600, EdgeTrimmerStrip::kHeight);
    const double perSecond = 600 / trimmer.model().duration();

    // The end handle (its centre 7 px inside the end) dragged back to 2 s.
    trimmer.dragChanged(593, 2 * perSecond - 7);
    trimmer.dragEnded();
    ASSERT_TRUE(waitUntil([&trimmer] { return !trimmer.saves().saving(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(trimmer.saves().failed());
    EXPECT_EQ(stand.held("scene-seed-4")[QStringLiteral("cuts")].toArray(), (QJsonArray{QJsonValue(QJsonArray{0, 2})}));

    for (const auto &[provider, client] : stand.program->model()->clients()) {
        if (client)
            client->forgetSharedReads(QStringLiteral("read the trim back"));
    }
    run(stand.projects->refreshStoryboards());
    const std::optional<StoryboardScene> reread = stand.scene("scene-seed-4");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->cuts, (std::vector<StoryboardCut>{{0, 2}}));
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("edit_scene")), 1);
}
