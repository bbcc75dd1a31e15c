// The scene card's model: the context built from what the model publishes, the clip engine and shoot readiness
// rules, the refusal reasons' messages, the guard of a cut save, and a setting patch that answers with its own
// failure however the status line changed meanwhile.
#include "tests/storyboard/editing/StoryboardEditingTestSupport.h"

#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

// The text must hold a JSON object: the result of `asObject` is dereferenced without a check, so
// an array or a plain value must not be passed.
JSONValue::Object cardObject(const char *text)
{
    return *json(text).asObject();
}

// `tools` maps a role such as `editScene` to the name of the tool that fills it on this server.
// Left empty, the default tool names apply.
WorkspaceConfiguration workspaceOn(const QUuid &provider, std::map<QString, QString> tools = {})
{
    WorkspaceConfiguration workspace;
    workspace.providerId = provider;
    workspace.tools = std::move(tools);
    return workspace;
}

// The properties under `patch` are the settings the server accepts. A key that is not listed here,
// such as `asmr` in a later test, is refused before any call is made.
const char *const kEditSchema = R"({"type": "object", "properties": {"scene": {}, "patch": {"type": "object",
    "properties": {"cuts": {}, "in_film": {"type": "boolean"}, "video_ref_mode": {"type": "string"}}}}})";

// Uses the same text for `uid` and `id`, so a lookup by either finds the scene.
StoryboardScene cardScene(const char *uid, qint64 position = 0)
{
    StoryboardScene scene;
    scene.uid = QString::fromLatin1(uid);
    scene.id = scene.uid;
    scene.position = position;
    return scene;
}

} // namespace

// --- The context

TEST(SceneCardContext, WithoutAWorkspaceEverythingServerBasedIsEmpty)
{
    // No workspace is set, while the tools are filled in on purpose: their presence alone must not
    // turn on any ability or yield a schema.
    SceneCardModelSnapshot snapshot;
    snapshot.workspaceTools = std::vector<MCPTool>{tool("edit_scene", json(kEditSchema)), tool("set_project_settings")};
    snapshot.projectVideo.engine = QStringLiteral("seedance2");
    snapshot.characters = {StoryboardCharacter{}};
    const SceneCardContext context = sceneCardContext(QStringLiteral("videos"), QStringLiteral("sb-1"), snapshot);
    EXPECT_EQ(context.stage, QStringLiteral("videos"));
    EXPECT_EQ(context.storyboardID, QStringLiteral("sb-1"));
    EXPECT_TRUE(context.patchSchema.empty());
    EXPECT_TRUE(context.settingsEnums.empty());
    // Joined with "or", so a single flag that is set makes the check fail.
    EXPECT_FALSE(context.canEditScene || context.canSetCast || context.canAttachReferences || context.canInsertScene
        || context.canDeleteScene);
    // 16:9 and the side-by-side layout are the values a context has when nothing in the snapshot
    // says otherwise.
    EXPECT_DOUBLE_EQ(context.aspectRatio, 16.0 / 9.0);
    EXPECT_TRUE(context.sideBySide);
    EXPECT_FALSE(context.showsInspector || context.hasImageSource || context.hasVideoSource);
    // What the model publishes is copied as it is.
    EXPECT_EQ(context.projectVideo, snapshot.projectVideo);
    EXPECT_EQ(context.characters.size(), 1u);
}

TEST(SceneCardContext, TheEditToolGivesThePatchSchemaAndTheServerTheFlags)
{
    const QUuid provider = QUuid::createUuid();
    SceneCardModelSnapshot snapshot;
    // Two roles get names of their own. The cast and delete roles are left out of the map, so they
    // are matched by the default names `set_scene_cast` and `delete_scene`.
    snapshot.workspace = workspaceOn(provider, {{QStringLiteral("editScene"), QStringLiteral("change_scene")},
                                                   {QStringLiteral("insertScene"), QStringLiteral("add_scene")}});
    // The enum mixes types deliberately: the number 2 comes out as the text "2" and the null is
    // dropped, so `image_provider` ends with two choices.
    const JSONValue settings = json(R"({"properties": {"image_provider": {"enum": ["lumen", 2, null]},
        "video_resolution": {"enum": ["720p", "1080p"]}}})");
    snapshot.workspaceTools = std::vector<MCPTool>{tool("change_scene", json(kEditSchema)), tool("add_scene"),
        tool("insert_scene"), tool("set_scene_cast"), tool("delete_scene"), tool("set_project_settings", settings)};
    const SceneCardContext context = sceneCardContext(QStringLiteral("frames"), QStringLiteral("sb-1"), snapshot);
    // The patch schema is the object found at properties, patch, properties of the edit tool's
    // input schema, passed on unchanged.
    EXPECT_EQ(context.patchSchema, cardObject(R"({"cuts": {}, "in_film": {"type": "boolean"},
        "video_ref_mode": {"type": "string"}})"));
    EXPECT_EQ(context.settingsEnums,
        (std::map<QString, QStringList>{{QStringLiteral("image_provider"), {QStringLiteral("lumen"), QStringLiteral("2")}},
            {QStringLiteral("video_resolution"), {QStringLiteral("720p"), QStringLiteral("1080p")}}}));
    EXPECT_TRUE(context.canEditScene);
    EXPECT_TRUE(context.canInsertScene);
    EXPECT_TRUE(context.canSetCast);
    EXPECT_TRUE(context.canDeleteScene);
    // None of the tools listed above serves references, so this flag stays off although the others
    // are on.
    EXPECT_FALSE(context.canAttachReferences);

    // The role's own name only: a tool under the default name does not count once the workspace names another.
    snapshot.workspaceTools = std::vector<MCPTool>{tool("edit_scene", json(kEditSchema))};
    EXPECT_TRUE(sceneCardContext(QString(), QString(), snapshot).patchSchema.empty());

    struct Case {
        const char *name;
        const char *schema;
    };
    // Each schema breaks the path to the patch properties at a different step. The result is an
    // empty schema, while the scene still counts as editable, because that flag depends on the
    // tool being there and not on its schema.
    const Case withoutSchema[] = {
        {"patch without properties", R"({"properties": {"patch": {"type": "object"}}})"},
        {"properties of patch not an object", R"({"properties": {"patch": {"properties": [1]}}})"},
        {"no patch", R"({"properties": {"scene": {}}})"},
        {"schema not an object", R"([])"},
    };
    for (const Case &c : withoutSchema) {
        SCOPED_TRACE(c.name);
        snapshot.workspaceTools = std::vector<MCPTool>{tool("change_scene", json(c.schema))};
        const SceneCardContext plain = sceneCardContext(QString(), QString(), snapshot);
        EXPECT_TRUE(plain.patchSchema.empty());
        EXPECT_TRUE(plain.canEditScene);
        // The list in this loop holds just the edit tool, so there is no settings tool to read
        // choices from.
        EXPECT_TRUE(plain.settingsEnums.empty());
    }

    // A provider without server information offers nothing.
    snapshot.workspaceTools.reset();
    const SceneCardContext unknown = sceneCardContext(QString(), QString(), snapshot);
    EXPECT_TRUE(unknown.patchSchema.empty());
    EXPECT_FALSE(unknown.canEditScene);
}

TEST(SceneCardContext, PricingIsNeverLoadingWhileAnErrorShows)
{
    struct Case {
        std::optional<QString> error;
        bool running;
        std::optional<QStringList> resolutions;
        bool loading;
    };
    const QStringList resolutions{QStringLiteral("720p")};
    // The rule behind the table: an error ends loading, even during a run. Without an error,
    // prices are loading while a run goes on, even if older resolutions are known, and also before
    // the first resolutions arrive.
    const Case cases[] = {
        {QStringLiteral("Prices failed."), true, std::nullopt, false},
        {QStringLiteral("Prices failed."), false, std::nullopt, false},
        {std::nullopt, true, resolutions, true},
        {std::nullopt, false, std::nullopt, true},
        {std::nullopt, false, resolutions, false},
    };
    for (const Case &c : cases) {
        SceneCardModelSnapshot snapshot;
        snapshot.pricingError = c.error;
        snapshot.pricingRunning = c.running;
        snapshot.pricingResolutions = c.resolutions;
        const SceneCardContext context = sceneCardContext(QString(), QString(), snapshot);
        EXPECT_EQ(context.pricingLoading, c.loading) << c.error.value_or(QString()).toStdString() << c.running;
        // Resolutions that are not known yet reach the context as an empty list, so a reader needs
        // `pricingLoading` to tell "not yet" from "none".
        EXPECT_EQ(context.pricingResolutions, c.resolutions.value_or(QStringList()));
    }
}

// --- Rules

TEST(SceneCardRules, TheClipEngineIsTheScenesThenTheFilmsThenGrok)
{
    struct Case {
        const char *name;
        const char *card;
        std::optional<QString> film;
        const char *engine;
    };
    // Both sources are trimmed before the blank check: " kling_omni " is used as kling_omni, while
    // "   " counts as no provider and passes the choice on. The number shows that an id need not
    // be stored as text.
    const Case cases[] = {
        {"the scene's own, trimmed", R"({"video_provider": " kling_omni "})", QStringLiteral("seedance2"), "kling_omni"},
        {"a blank provider falls back to the film", R"({"video_provider": "   "})", QStringLiteral(" seedance2 "), "seedance2"},
        {"a null provider falls back to the film", R"({"video_provider": null})", QStringLiteral("seedance2"), "seedance2"},
        {"a number is an id in its plain form", R"({"video_provider": 12345})", std::nullopt, "12345"},
        {"no provider and a blank film engine", R"({})", QStringLiteral("  "), "grok"},
        {"no provider and no film engine", R"({})", std::nullopt, "grok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardScene scene = cardScene("s");
        scene.cardFields = cardObject(c.card);
        EXPECT_EQ(clipEngine(scene, c.film), QString::fromLatin1(c.engine));
    }
}

// The checks have an order. An existing frame is enough by itself; next come the engine's ways to
// shoot without one, by continuing the previous clip or from references. After that, a frame being
// drawn outranks both "needs frame" answers, and an existing clip picks between those two.
TEST(SceneCardRules, ShootReadinessAsksForTheFirstFrameOnlyWhereTheEngineNeedsIt)
{
    struct Case {
        const char *name;
        const char *provider;
        const char *mode;
        std::optional<QString> requested;
        qint64 position;
        bool hasImage;
        bool hasVideo;
        bool frameBusy;
        bool seam;
        SceneShootGate gate;
    };
    // The requested mode is separate from the mode in effect: the rows that use this value still
    // carry `first_frame` or `auto` as the scene's own mode.
    const auto continuation = std::optional<QString>(QStringLiteral("continuation"));
    // Neighbouring rows mostly differ in one input, so a failing row points at one condition. For
    // example, the continuing scene is ready at position 2 with a seam, but at position 0 there is
    // no earlier clip to continue, so `first_frame` decides and a frame is needed.
    const Case cases[] = {
        {"a frame is always enough", "grok", "first_frame", {}, 0, true, false, false, false, SceneShootGate::ready},
        {"seedance2 from references", "seedance2", "references", {}, 0, false, false, false, false, SceneShootGate::ready},
        {"seedance2 on first_frame without clip", "seedance2", "first_frame", {}, 0, false, false, false, false,
            SceneShootGate::needsFrame},
        {"seedance2 on first_frame with a clip", "seedance2", "first_frame", {}, 0, false, true, false, false,
            SceneShootGate::needsFrameToRedo},
        {"seedance2 on first_frame while drawing", "seedance2", "first_frame", {}, 0, false, true, true, false,
            SceneShootGate::drawingFrame},
        {"KLING_OFFICIAL continuing with a seam", "KLING_OFFICIAL", "first_frame", continuation, 2, false, false, false,
            true, SceneShootGate::ready},
        {"at position 0 it falls through to the mode", "KLING_OFFICIAL", "first_frame", continuation, 0, false, false,
            false, true, SceneShootGate::needsFrame},
        {"without a seam it falls through to the mode", "KLING_OFFICIAL", "auto", continuation, 2, false, false, false,
            false, SceneShootGate::ready},
        {"continuation on another engine", "kling_omni", "first_frame", continuation, 2, false, false, false, true,
            SceneShootGate::needsFrame},
        {"no provider and no film engine is grok", "", "references", {}, 0, false, false, false, false,
            SceneShootGate::needsFrame},
        {"grok while the frame is drawn", "grok", "references", {}, 0, false, false, true, false,
            SceneShootGate::drawingFrame},
        {"the mode is compared exactly", "minimax_h3", "FIRST_FRAME", {}, 0, false, false, false, false,
            SceneShootGate::ready},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardScene scene = cardScene("s", c.position);
        // An empty provider in the table leaves the field out entirely. With no film engine passed
        // below, the scene then falls back to grok, which needs a frame even in references mode.
        if (*c.provider)
            scene.cardFields[QStringLiteral("video_provider")] = JSONValue(QString::fromLatin1(c.provider));
        scene.referenceMode = QString::fromLatin1(c.mode);
        scene.referenceModeRequested = c.requested;
        scene.hasImage = c.hasImage;
        scene.hasVideo = c.hasVideo;
        EXPECT_EQ(shootReadiness(scene, std::nullopt, c.frameBusy, c.seam), c.gate);
    }
    // A blank provider takes the film's engine.
    StoryboardScene blank = cardScene("s");
    blank.cardFields[QStringLiteral("video_provider")] = JSONValue(QStringLiteral("  "));
    blank.referenceMode = QStringLiteral("references");
    // The same scene gives two answers with different film engines: seedance2 can build from
    // references, so it is ready, while veo still needs the frame.
    EXPECT_EQ(shootReadiness(blank, QStringLiteral("seedance2"), false, false), SceneShootGate::ready);
    EXPECT_EQ(shootReadiness(blank, QStringLiteral("veo"), false, false), SceneShootGate::needsFrame);
}

TEST(SceneCardRules, OnlyTheExactReasonCodesHaveMessages)
{
    EXPECT_EQ(shootReadinessMessage(QStringLiteral("no_first_frame")),
        QStringLiteral("This engine animates the scene from its first frame, and the scene has no frame yet. Draw the "
                       "frame first, or switch to an engine that builds from references. Nothing was charged."));
    EXPECT_EQ(shootReadinessMessage(QStringLiteral("continuation_no_prev")),
        QStringLiteral("This scene continues the previous clip, and the previous scene is not shot yet. Shoot it first."));
    EXPECT_EQ(shootReadinessMessage(QStringLiteral("handoff_no_frame")),
        QStringLiteral("This scene starts from the last frame of the previous scene, and that frame is not drawn yet. "
                       "Draw it first, or switch the scene to references."));
    // Covers other letter cases, a leading space, the empty string and an unknown code: the codes
    // are compared as they come, with no trimming or case folding.
    for (const char *other : {"No_First_Frame", "NO_FIRST_FRAME", " no_first_frame", "", "unknown"})
        EXPECT_FALSE(shootReadinessMessage(QString::fromLatin1(other))) << other;
    EXPECT_FALSE(shootReadinessMessage(std::nullopt));
}

// --- Model operations

namespace {

// The editing fixture with the edit tool taking cuts and settings, scenes A and B loaded (B with a clip and one
// saved window), and every edit answered ok.
struct CardFixture : EditingFixture {
    CardFixture()
        : EditingFixture({tool("edit_scene", json(kEditSchema)), tool("insert_scene")})
    {
        // Scene B carries everything a cut save is checked against: its uid, its clip URL and the
        // stored window 0.5-4, which the save tests use as their base.
        StoryboardScene withClip = cardScene("B", 1);
        withClip.videoURL = QUrl(QStringLiteral("https://media.example.com/b.mp4"));
        withClip.hasVideo = true;
        withClip.cuts = {{0.5, 4}};
        withClip.cardFields = cardObject(R"({"in_film": true})");
        projects->setStoryboardScenes({cardScene("A", 0), withClip});
        // The default answer for every test; a test that needs a failure replaces the handler
        // afterwards.
        answer("edit_scene", QStringLiteral(R"({"ok": true})"));
        // Replaced by a coroutine that ends at once, so an edit that triggers a price refresh does
        // not wait on anything.
        editing->refreshStoryboardPricing = [](StoryboardMediaType) -> QCoro::Task<> { co_return; };
    }

    // Returns a copy, so a test can change the card it holds while the scene in the project stays
    // as loaded. The cut save tests rely on this gap between the two.
    [[nodiscard]] StoryboardScene scene(const char *uid) const
    {
        for (const StoryboardScene &each : projects->storyboardScenes()) {
            if (each.uid == QLatin1String(uid))
                return each;
        }
        // An unknown uid gives a bare card that is not part of the project, not an error.
        return cardScene(uid);
    }

    // Filters the recorded calls by tool name, so calls to other tools do not disturb the counts
    // in the tests. The list is built anew on each call.
    [[nodiscard]] std::vector<StoryboardToolCall> edits() const
    {
        std::vector<StoryboardToolCall> found;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String("edit_scene"))
                found.push_back(call);
        }
        return found;
    }
};

} // namespace

TEST(SceneCardModel, TheContextReadsTheModel)
{
    CardFixture f;
    const SceneCardContext context
        = sceneCardContext(QStringLiteral("videos"), QStringLiteral("sb-1"), sceneCardModelSnapshot(*f.model));
    EXPECT_EQ(context.patchSchema.count(QStringLiteral("cuts")), 1u);
    EXPECT_TRUE(context.canEditScene);
    EXPECT_TRUE(context.canInsertScene);
    // The fixture offers just an edit and an insert tool, so deleting is off.
    EXPECT_FALSE(context.canDeleteScene);
    EXPECT_TRUE(context.supportsSceneCuts);
    // The rendering feature is not attached here: no pricing pass has finished.
    EXPECT_TRUE(context.pricingLoading);
}

TEST(SceneCardModel, ACutSaveOverAChangedSceneIsRefusedAndSendsNothing)
{
    // Equal to the window stored on scene B, so the save is allowed unless a case below changes
    // something.
    const std::vector<StoryboardCut> base{{0.5, 4}};
    struct Case {
        const char *name;
        // Gets both the card and the base list, because a save can be out of date on either side:
        // another clip or scene on the card, or other windows at the start of the editing.
        std::function<void(StoryboardScene &card, std::vector<StoryboardCut> &base)> change;
    };
    const Case cases[] = {
        {"the scene is gone", [](StoryboardScene &card, auto &) { card.uid = QStringLiteral("Z"); }},
        {"the clip changed",
            [](StoryboardScene &card, auto &) { card.videoURL = QUrl(QStringLiteral("https://media.example.com/c.mp4")); }},
        {"the card had no clip", [](StoryboardScene &card, auto &) { card.videoURL.reset(); }},
        {"the stored cuts changed", [](StoryboardScene &, auto &cuts) { cuts = {{0.5, 4.25}}; }},
        {"the clip was whole when editing began", [](StoryboardScene &, auto &cuts) { cuts.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the recorded calls apart, so the empty list below
        // speaks for this case alone.
        CardFixture f;
        StoryboardScene card = f.scene("B");
        std::vector<StoryboardCut> from = base;
        c.change(card, from);
        // Built after the change, so the actions work with the altered card while the project
        // still holds the original scene B.
        const SceneCardActions actions = sceneCardModelActions(*f.model, card, QStringLiteral("sb-1"));
        EXPECT_EQ(run(actions.saveCuts(from, {{1, 2}})),
            std::optional<QString>(QStringLiteral("The clip changed. Reopen the scene before saving cuts.")));
        EXPECT_TRUE(f.edits().empty());
    }

    // Unchanged: the windows go as plain numbers, with those no save may carry left out.
    CardFixture f;
    const SceneCardActions actions = sceneCardModelActions(*f.model, f.scene("B"), QStringLiteral("sb-1"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Of the four windows two are dropped: the one with a NaN start and the one that ends before
    // it starts, 6 to 5.5. The last window checks that 12345.5 is written out in full and not in
    // exponent form.
    EXPECT_EQ(run(actions.saveCuts(base, {{1.25, 3.5}, {nan, 5}, {6, 5.5}, {7, 12345.5}})), std::nullopt);
    ASSERT_EQ(f.edits().size(), 1u);
    // Copied out, because `edits()` returns a temporary vector that is gone at the end of this
    // statement; a reference into it would dangle.
    const JSONValue::Object arguments = f.edits()[0].arguments;
    EXPECT_EQ(JSONValue(arguments.at(QStringLiteral("patch"))).serialized(),
        QByteArray(R"({"cuts":[[1.25,3.5],[7,12345.5]]})"));
    // The scene is addressed by its uid, not by its position, so the edit still reaches the right
    // scene if the order has changed.
    EXPECT_EQ(arguments.at(QStringLiteral("scene")), json(R"({"uid": "B"})"));
}

TEST(SceneCardModel, APatchFailureAnswersWithItsOwnTextWhateverTheStatusLineSaysByThen)
{
    CardFixture f;
    // The second argument marks the result as an error, so its text is the failure the patch has
    // to pass on.
    f.server.handlers[QStringLiteral("edit_scene")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Scene B is locked by the director."), true);
    };
    // Another operation reports as soon as this one has written its failure.
    bool reported = false;
    QObject::connect(f.model.get(), &AppModel::activityTextChanged, f.model.get(), [&] {
        // Setting the text below emits this same signal again. The flag is raised before that
        // happens, so the nested call returns at once instead of recursing.
        if (std::exchange(reported, true))
            return;
        f.model->setActivityText(QStringLiteral("Scene 4 trim was saved."));
    });
    const SceneCardActions actions = sceneCardModelActions(*f.model, f.scene("B"), QStringLiteral("sb-1"));
    EXPECT_EQ(run(actions.patch(cardObject(R"({"in_film": false})"))),
        std::optional<QString>(QStringLiteral("Scene B is locked by the director.")));
    // Shows that the status line really was overwritten in between. Without this check, the test
    // could pass even if the answer were read from the status line.
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene 4 trim was saved."));
    ASSERT_EQ(f.edits().size(), 1u);

    // A setting the server cannot take is refused with its own text before anything is sent.
    EXPECT_EQ(run(actions.patch(cardObject(R"({"asmr": true})"))),
        std::optional<QString>(QStringLiteral("This scene setting is unavailable on the server.")));
    // Still one call: `asmr` is not among the patch properties of the edit schema, so the refusal
    // came before the server was asked.
    EXPECT_EQ(f.edits().size(), 1u);

    // Success answers nothing.
    f.answer("edit_scene", QStringLiteral(R"({"ok": true})"));
    // `video_ref_mode` is listed in the schema, so this patch is sent and becomes the second
    // recorded call.
    EXPECT_EQ(run(actions.patch(cardObject(R"({"video_ref_mode": "references"})"))), std::nullopt);
    EXPECT_EQ(f.edits().size(), 2u);
}

TEST(SceneCardModelCuts, StoredCutsOutOfOrderStillCountAsUnchanged)
{
    StoryboardScene stored;
    stored.uid = QStringLiteral("s1");
    stored.videoURL = QUrl(QStringLiteral("https://media.example/s1.mp4"));
    // Stored with the later window first, on purpose. Compared entry by entry without sorting, the
    // list would look changed against 1-2, 4-5 and a valid save would be refused.
    stored.cuts = {{4, 5}, {1, 2}};
    const std::vector<StoryboardScene> scenes{stored};
    // The cutter took them in time order; the save's check compares in that order too.
    EXPECT_TRUE(tessary::sceneCutsUnchanged(scenes, stored, {{1, 2}, {4, 5}}));
    // Sorting forgives the order alone; a base that lacks one of the stored windows still counts
    // as changed.
    EXPECT_FALSE(tessary::sceneCutsUnchanged(scenes, stored, {{1, 2}}));
    StoryboardScene otherClip = stored;
    // Same uid and same cuts, but another clip. Times measured on one clip mean nothing on
    // another, so the URL has to match as well.
    otherClip.videoURL = QUrl(QStringLiteral("https://media.example/other.mp4"));
    EXPECT_FALSE(tessary::sceneCutsUnchanged(scenes, otherClip, {{1, 2}, {4, 5}}));
}
