// The web-style editor's decisions without a screen: the film counts (in film, video scenes, framed, drawn, shot),
// the cast panel's presence and optional actions, the scene cards' neighbours, and the toolbar's batch buttons and
// export controls for the steps a film goes through.
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"
#include "Tessary/storyboard/ui/sheets/WebLayoutRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

StoryboardScene sceneOf(const QString &uid, bool frame, bool clip, const QString &type = QString())
{
    StoryboardScene scene;
    scene.id = scene.uid = uid;
    scene.hasImage = frame;
    scene.hasVideo = clip;
    scene.sceneType = type;
    return scene;
}

StoryboardScene outOfFilm(StoryboardScene scene, JSONValue inFilm = JSONValue(false))
{
    scene.cardFields.emplace(QStringLiteral("in_film"), std::move(inFilm));
    return scene;
}

FilmSceneCounts countsOf(qint64 inFilm, qint64 video, qint64 framed, qint64 drawn, qint64 shot)
{
    FilmSceneCounts counts;
    counts.sceneCount = inFilm;
    counts.inFilm = inFilm;
    counts.videoScenes = video;
    counts.framed = framed;
    counts.drawn = drawn;
    counts.shot = shot;
    return counts;
}

const ToolbarBatch &batchOf(const std::vector<ToolbarBatch> &batches, ToolbarBatch::Kind kind)
{
    for (const ToolbarBatch &batch : batches) {
        if (batch.kind == kind)
            return batch;
    }
    throw std::logic_error("no such batch");
}

} // namespace

TEST(FilmSceneCounts, CountsOnlyFilmScenesAndTellsVideoScenesByType)
{
    struct Case {
        const char *name;
        std::vector<StoryboardScene> scenes;
        FilmSceneCounts expected;
    };
    const std::vector<Case> cases{
        {"no scenes", {}, {}},
        // A still with a voiceover is framed and drawn, never a video scene.
        {"image_voiceover framed", {sceneOf("a", true, false, QStringLiteral("image_voiceover"))}, {1, 1, 0, 1, 1, 0}},
        // Only the exact type is a still: another spelling gets a clip.
        {"Image_Voiceover is a video scene", {sceneOf("a", true, true, QStringLiteral("Image_Voiceover"))}, {1, 1, 1, 1, 1, 1}},
        // A clip without a frame is drawn but not framed.
        {"clip only", {sceneOf("a", false, true)}, {1, 1, 1, 0, 1, 1}},
        // Out of the film: only the scene count (filmstrip, final video) still has it.
        {"out of film", {outOfFilm(sceneOf("a", true, true)), sceneOf("b", false, false)}, {2, 1, 1, 0, 0, 0}},
        // Only the JSON boolean false takes a scene out.
        {"in_film \"false\" stays", {outOfFilm(sceneOf("a", true, false), JSONValue("false"))}, {1, 1, 1, 1, 1, 0}},
        {"in_film 0 stays", {outOfFilm(sceneOf("a", true, false), JSONValue(0.0))}, {1, 1, 1, 1, 1, 0}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(filmSceneCounts(testCase.scenes), testCase.expected);
    }
}

TEST(FilmSceneCounts, CharactersWithAPictureAndTheFilmsNextStep)
{
    StoryboardCharacter bare;
    StoryboardCharacter completed;
    completed.imageStatus = QStringLiteral("COMPLETED");
    StoryboardCharacter portrait;
    portrait.portraitURL = QUrl(QStringLiteral("https://cdn.example.com/p.png"));
    StoryboardCharacter failed;
    failed.imageStatus = QStringLiteral("failed");
    EXPECT_EQ(drawnCharacterCount({bare, completed, portrait, failed}), 2);
    // The status counts for the picture but not for the panel's missing portraits.
    EXPECT_EQ(castMissingPortraits({bare, completed, portrait, failed}), 3);

    EXPECT_EQ(filmNextStep(countsOf(0, 0, 0, 0, 0)), QStringLiteral("export"));
    EXPECT_EQ(filmNextStep(countsOf(3, 3, 2, 2, 0)), QStringLiteral("images"));
    EXPECT_EQ(filmNextStep(countsOf(3, 2, 3, 3, 1)), QStringLiteral("videos"));
    EXPECT_EQ(filmNextStep(countsOf(3, 2, 3, 3, 2)), QStringLiteral("export"));
}

TEST(WebCastPanelInputs, PresenceNarratorRowAndOfferedActions)
{
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    WebCastPanelFacts facts;
    facts.outputMode = QStringLiteral("voice_first");
    facts.narrator = {true, QStringLiteral("Warm"), QStringLiteral("Ada")};
    // A voice_first film without characters has no panel, even with a narrator set.
    EXPECT_FALSE(webCastPanelInputs(facts).shown);
    facts.characters = {mara};
    EXPECT_TRUE(webCastPanelInputs(facts).shown);
    facts.outputMode = QStringLiteral("video");
    facts.characters.clear();
    EXPECT_TRUE(webCastPanelInputs(facts).shown);

    // The narrator row: set, or a speaker "narrator" in any case in any scene (a longer name does not count).
    facts.narrator = {};
    StoryboardScene narrated = outOfFilm(sceneOf("s", false, false));
    narrated.speakers = {QStringLiteral("Narrators")};
    facts.scenes = {narrated};
    EXPECT_FALSE(webCastPanelInputs(facts).narrator.shown);
    facts.scenes.front().speakers = {QStringLiteral("narrator")};
    EXPECT_TRUE(webCastPanelInputs(facts).narrator.shown);

    // No image source: nothing to draw with; uploading and stopping are always offered by the layout.
    EXPECT_FALSE(webCastPanelInputs(facts).generate);
    facts.imageSourceChosen = true;
    EXPECT_TRUE(webCastPanelInputs(facts).generate);
    EXPECT_FALSE(webCastPanelInputs(facts).removeReference);
    EXPECT_FALSE(webCastPanelInputs(facts).renameReference);
    facts.removeTool = true;
    EXPECT_TRUE(webCastPanelInputs(facts).removeReference);
    EXPECT_FALSE(webCastPanelInputs(facts).renameReference);
}

TEST(WebSceneCardInputs, FirstAndLastByUidAndTheLinkedSceneOnlyInFirstLastFrameMode)
{
    const std::vector<StoryboardScene> scenes{sceneOf("a", false, false), sceneOf("b", false, false), sceneOf("c", false, false)};
    int asked = 0;
    const auto source = [&](const StoryboardScene &) -> std::optional<StoryboardScene> {
        ++asked;
        return scenes.front();
    };
    // Another value of the same uid is still the first.
    StoryboardScene first = sceneOf("a", true, true);
    const WebSceneCardInputs firstCard = webSceneCardInputs(scenes, first, QStringLiteral("video"), source);
    EXPECT_TRUE(firstCard.isFirst);
    EXPECT_FALSE(firstCard.isLast);
    EXPECT_EQ(firstCard.linkedFrom, std::nullopt);
    EXPECT_EQ(asked, 0);
    const WebSceneCardInputs last = webSceneCardInputs(scenes, scenes.back(), QStringLiteral("first_last_frame"), source);
    EXPECT_TRUE(last.isLast);
    EXPECT_EQ(last.linkedFrom, scenes.front());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(webSceneCardInputs({}, first, QStringLiteral("video"), source).isFirst);
}

TEST(ToolbarButtons, FollowTheFilmsStep)
{
    using Kind = ToolbarBatch::Kind;
    // Frames missing: the frames button is full size; redraw compact and enabled with its count; voice waits for
    // every frame; animate compact.
    {
        const FilmSceneCounts counts = countsOf(4, 4, 2, 2, 0);
        const auto batches = toolbarButtons(counts, QStringLiteral("video_voiceover"), filmNextStep(counts));
        const ToolbarBatch &frames = batchOf(batches, Kind::frames);
        EXPECT_TRUE(frames.shown);
        EXPECT_FALSE(frames.compact);
        EXPECT_FALSE(frames.disabled);
        EXPECT_EQ(frames.title, QStringLiteral("Generate First Frames"));
        EXPECT_EQ(frames.generateType, QStringLiteral("images"));
        EXPECT_EQ(frames.colors, (QList<QColor>{StoryboardPalette::coral(), StoryboardPalette::coralDeep()}));
        EXPECT_TRUE(frames.followsRequest);
        const ToolbarBatch &redraw = batchOf(batches, Kind::redrawAll);
        EXPECT_TRUE(redraw.shown);
        EXPECT_TRUE(redraw.compact);
        EXPECT_FALSE(redraw.disabled);
        EXPECT_TRUE(redraw.force);
        EXPECT_FALSE(redraw.followsRequest);
        EXPECT_EQ(redraw.confirmMessage,
            QStringLiteral("This will regenerate 2 completed images. Credits will be charged again for each image."));
        const ToolbarBatch &voice = batchOf(batches, Kind::voice);
        EXPECT_TRUE(voice.shown);
        EXPECT_FALSE(voice.compact);
        EXPECT_TRUE(voice.disabled);
        const ToolbarBatch &animate = batchOf(batches, Kind::animate);
        EXPECT_TRUE(animate.shown);
        EXPECT_TRUE(animate.compact);
        EXPECT_FALSE(animate.disabled);
    }
    // Every scene framed, no clip: frames compact and disabled, animate full size, voice enabled.
    {
        const FilmSceneCounts counts = countsOf(3, 3, 3, 3, 0);
        const auto batches = toolbarButtons(counts, QStringLiteral("video_voiceover"), filmNextStep(counts));
        EXPECT_TRUE(batchOf(batches, Kind::frames).compact);
        EXPECT_TRUE(batchOf(batches, Kind::frames).disabled);
        EXPECT_FALSE(batchOf(batches, Kind::animate).compact);
        EXPECT_FALSE(batchOf(batches, Kind::animate).disabled);
        EXPECT_FALSE(batchOf(batches, Kind::voice).disabled);
        EXPECT_EQ(batchOf(batches, Kind::redrawAll).confirmMessage.left(27), QStringLiteral("This will regenerate 3 comp"));
    }
    // An empty film: no frames or redraw button; animate compact and disabled; voice enabled (0 of 0).
    {
        const FilmSceneCounts counts;
        const auto batches = toolbarButtons(counts, QStringLiteral("video_voiceover"), filmNextStep(counts));
        EXPECT_FALSE(batchOf(batches, Kind::frames).shown);
        EXPECT_FALSE(batchOf(batches, Kind::redrawAll).shown);
        EXPECT_TRUE(batchOf(batches, Kind::animate).compact);
        EXPECT_TRUE(batchOf(batches, Kind::animate).disabled);
        EXPECT_FALSE(batchOf(batches, Kind::voice).disabled);
    }
    // Stills only: nothing to animate.
    {
        const FilmSceneCounts counts = countsOf(2, 0, 2, 2, 0);
        const auto batches = toolbarButtons(counts, QStringLiteral("video"), filmNextStep(counts));
        EXPECT_TRUE(batchOf(batches, Kind::animate).disabled);
        EXPECT_FALSE(batchOf(batches, Kind::voice).shown);
    }
    // The modes: voiceover has a voice button and no animate one; first_last_frame draws all frames in pink.
    {
        const FilmSceneCounts counts = countsOf(1, 1, 0, 0, 0);
        const auto voiceover = toolbarButtons(counts, QStringLiteral("voiceover"), filmNextStep(counts));
        EXPECT_TRUE(batchOf(voiceover, Kind::voice).shown);
        EXPECT_FALSE(batchOf(voiceover, Kind::animate).shown);
        const auto frames = batchOf(toolbarButtons(counts, QStringLiteral("first_last_frame"), filmNextStep(counts)), Kind::frames);
        EXPECT_EQ(frames.title, QStringLiteral("Generate All Frames"));
        EXPECT_EQ(frames.generateType, QStringLiteral("frames"));
        EXPECT_EQ(frames.colors, (QList<QColor>{StoryboardPalette::pink(), QColor(217, 70, 239)}));
    }
}

TEST(ToolbarExport, ProminentAtTheExportStepCompactAndWaitingBefore)
{
    struct Case {
        const char *name;
        FilmSceneCounts counts;
        bool film;
        ToolbarExport expected;
    };
    const std::vector<Case> cases{
        // Empty film: the export step, no film yet.
        {"empty", {}, false, {true, QStringLiteral("Export Final Video"), false, false, 0, 0}},
        // Everything shot: prominent; once a film exists it reads "Re-export" with a download beside it.
        {"done", countsOf(2, 2, 2, 2, 2), false, {true, QStringLiteral("Export Final Video"), false, false, 2, 2}},
        {"done with film", countsOf(2, 2, 2, 2, 2), true, {true, QStringLiteral("Re-export"), true, false, 2, 2}},
        // Clips missing: compact and disabled while done < needed.
        {"clips missing", countsOf(3, 3, 3, 3, 1), false, {false, QStringLiteral("Export Final Video"), false, true, 1, 3}},
        // No video scene: export waits for frames instead of clips.
        {"stills", countsOf(2, 0, 1, 2, 0), true, {true, QStringLiteral("Re-export"), true, false, 1, 2}},
        {"stills unframed", countsOf(2, 0, 1, 1, 0), false, {false, QStringLiteral("Export Final Video"), false, true, 1, 2}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(toolbarExport(testCase.counts, filmNextStep(testCase.counts), testCase.film), testCase.expected);
    }
}
