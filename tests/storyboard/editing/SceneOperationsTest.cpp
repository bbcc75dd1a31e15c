// The scene operations against scripted replies: what each sends as the server's schemas allow, the reload that
// follows and the status line, and partly applied writes reloaded before their failure shows.
#include "StoryboardEditingTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/editing/SceneOperationRules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

JSONValue sceneJSON(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

// Positions count from 0 and messages from 1, so position 1 is reported as "Scene 2". Fields not
// set here keep their defaults; the cast tests rely on the default duration being 5.
StoryboardScene opScene(const char *uid, qint64 position)
{
    StoryboardScene scene;
    scene.uid = QString::fromLatin1(uid);
    scene.id = scene.uid;
    scene.position = position;
    return scene;
}

// Each line gets a new id, so two lines with equal words are still different objects. The edit
// tests depend on lines being compared by speaker and text.
StoryboardDialogueLine opLine(const char *speaker, const char *text)
{
    return {QUuid::createUuid(), QString::fromLatin1(speaker), QString::fromLatin1(text)};
}

StoryboardCharacter opCharacter(const char *id, const char *name)
{
    StoryboardCharacter character;
    character.id = QString::fromLatin1(id);
    character.name = QString::fromLatin1(name);
    return character;
}

// Arguments without the fresh op_id, which every call must carry.
JSONValue withoutOperation(const StoryboardToolCall &call)
{
    // The id differs from call to call and would spoil a comparison with fixed JSON. The count is
    // checked before the erase, which would pass silently over a call without one. `call` is
    // const, so the work is done on a copy.
    JSONValue::Object arguments = call.arguments;
    EXPECT_EQ(arguments.count(QStringLiteral("op_id")), 1u) << call.name.toStdString();
    arguments.erase(QStringLiteral("op_id"));
    return JSONValue(std::move(arguments));
}

// "characters", "dialogue" and "scene_type" are optional arguments, sent when the schema lists
// them. The prompts and the duration are not listed here and are sent all the same.
const char *const kInsertSchema = R"({"type": "object", "properties": {"storyboard_id": {}, "after": {},
    "characters": {"type": "array"}, "dialogue": {"type": "array"}, "scene_type": {"type": "string"}}})";
// The fields that can be changed sit one level down, under the properties of "patch"; that is
// where the trimming probe and the settings check look.
const char *const kEditSchema = R"({"type": "object", "properties": {"scene": {}, "patch": {"type": "object",
    "properties": {"cuts": {}, "in_film": {}, "image_provider": {}, "video_provider": {}, "video_resolution": {},
    "asmr": {}, "background_music": {}, "voice_hints": {}, "video_ref_mode": {}}}}})";

// Every scene tool listed with its full schema, scenes A-D loaded with B selected, and every write answered ok.
struct SceneOpsFixture : EditingFixture {
    // A test that needs a server lacking a tool passes its own list. The answers below are set for
    // all names regardless, so what keeps a call from being sent is the tool list and not a
    // missing answer.
    explicit SceneOpsFixture(std::vector<MCPTool> tools = fullTools())
        : EditingFixture(std::move(tools))
    {
        // B is selected so that a reload which keeps the selection can be told from one that names
        // no scene or the scene just written.
        projects->setStoryboardScenes({opScene("A", 0), opScene("B", 1), opScene("C", 2), opScene("D", 3)});
        projects->setSelectedStoryboardSceneID(QStringLiteral("B"));
        for (const char *name :
            {"insert_scene", "edit_scene", "set_scene_cast", "move_scene", "delete_scene", "edit_scenes"})
            answer(name, QStringLiteral(R"({"ok": true})"));
    }

    static std::vector<MCPTool> fullTools()
    {
        // Only insertion and editing carry a schema of their own, since their optional features
        // are read from it. The other tools are listed with whatever schema tool() gives by
        // default.
        return {tool("insert_scene", sceneJSON(kInsertSchema)), tool("edit_scene", sceneJSON(kEditSchema)),
            tool("set_scene_cast"), tool("move_scene"), tool("delete_scene"), tool("edit_scenes")};
    }

    [[nodiscard]] std::vector<StoryboardToolCall> sent() const
    {
        // The list is built anew on each call, so a reference into sent() must not outlive the
        // expression it is used in. Calls to list_films are left out, and the counts in the tests
        // are then counts of scene writes.
        std::vector<StoryboardToolCall> calls;
        for (const auto &call : server.calls) {
            if (call.name != QLatin1String("list_films"))
                calls.push_back(call);
        }
        return calls;
    }
};

} // namespace

// --- Probes and insertion

TEST(SceneOperationRules, InsertArgumentsFollowTheSchema)
{
    const auto full = sceneJSON(kInsertSchema);
    // Here "scene_type" appears only inside another property and must not count as supported.
    // "characters" is missing altogether.
    const auto noCast = sceneJSON(R"({"properties": {"dialogue": {}, "nested": {"properties": {"scene_type": {}}}}})");
    // Ben's line is nothing but white space and is dropped. The line without a speaker has text
    // and is kept with an empty speaker.
    const std::vector<StoryboardDialogueLine> lines{opLine("Ana", "Hello."), opLine("Ben", " \n\t"), opLine("", "Who?")};
    struct Case {
        const char *name;
        std::optional<StoryboardScene> after;
        const char *imagePrompt;
        const JSONValue *schema;
        std::vector<StoryboardDialogueLine> dialogue;
        std::optional<QString> sceneType;
        const char *expected;
    };
    // An empty prompt loses its key, but an empty scene type is sent as "", because only nullopt
    // means no type. No preceding scene becomes the word "start" instead of a reference. When
    // every line is blank, "dialogue" is left out rather than sent as an empty list.
    const Case cases[] = {
        {"at the start, empty prompt dropped", std::nullopt, "", &full, {}, std::nullopt,
            R"({"storyboard_id": "sb-1", "after": "start", "video_prompt": "Pan.", "duration": 6,
                "characters": [{"uid": "c1"}, {"uid": "c2"}]})"},
        {"after a scene with lines and a type", opScene("B", 1), "Dusk.", &full, lines, QStringLiteral("dialogue"),
            R"({"storyboard_id": "sb-1", "after": {"uid": "B"}, "image_prompt": "Dusk.", "video_prompt": "Pan.",
                "duration": 6, "characters": [{"uid": "c1"}, {"uid": "c2"}],
                "dialogue": [{"speaker": "Ana", "text": "Hello."}, {"speaker": "", "text": "Who?"}],
                "scene_type": "dialogue"})"},
        {"blank lines only, empty type kept", std::nullopt, "Dusk.", &full, {opLine("Ana", "  ")}, QString(),
            R"({"storyboard_id": "sb-1", "after": "start", "image_prompt": "Dusk.", "video_prompt": "Pan.",
                "duration": 6, "characters": [{"uid": "c1"}, {"uid": "c2"}], "scene_type": ""})"},
        {"dialogue but no cast or type on the server", std::nullopt, "Dusk.", &noCast, lines, QStringLiteral("x"),
            R"({"storyboard_id": "sb-1", "after": "start", "image_prompt": "Dusk.", "video_prompt": "Pan.",
                "duration": 6, "dialogue": [{"speaker": "Ana", "text": "Hello."}, {"speaker": "", "text": "Who?"}]})"},
        {"no schema", std::nullopt, "Dusk.", nullptr, lines, QStringLiteral("x"),
            R"({"storyboard_id": "sb-1", "after": "start", "image_prompt": "Dusk.", "video_prompt": "Pan.",
                "duration": 6})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Points into the case's schema, which therefore has to live until the arguments are
        // built. A null pointer stands for a tool without a schema, and the optional arguments are
        // then held back even if the caller gave them.
        const JSONValue::Object *properties = c.schema ? schemaProperties(*c.schema) : nullptr;
        const auto arguments = insertSceneArguments(QStringLiteral("sb-1"), c.after, QString::fromLatin1(c.imagePrompt),
            QStringLiteral("Pan."), 6, {QStringLiteral("c1"), QStringLiteral("c2")}, c.dialogue, c.sceneType, properties);
        EXPECT_EQ(JSONValue(arguments), sceneJSON(c.expected));
    }
}

TEST(SceneOperations, ProbesReadTheListedSchemas)
{
    struct Case {
        const char *name;
        const char *insertSchema;
        const char *editSchema;
        bool sceneTypes;
        bool trimming;
    };
    // Scene types are looked up directly under the insert tool's properties, trimming under the
    // properties of the edit tool's "patch". A key of the right name at a deeper level does not
    // count, and a schema of the wrong shape answers no instead of failing.
    const Case cases[] = {
        {"both", kInsertSchema, kEditSchema, true, true},
        {"nested deeper", R"({"properties": {"extra": {"properties": {"scene_type": {}}}}})",
            R"({"properties": {"patch": {"properties": {"other": {"properties": {"cuts": {}}}}}}})", false, false},
        {"patch not an object", R"({"properties": []})", R"({"properties": {"patch": true}})", false, false},
        {"patch without properties", R"("text")", R"({"properties": {"patch": {"type": "object"}}})", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f({tool("insert_scene", sceneJSON(c.insertSchema)), tool("edit_scene", sceneJSON(c.editSchema))});
        EXPECT_EQ(f.editing->supportsSceneTypes(), c.sceneTypes);
        EXPECT_EQ(f.editing->supportsClipTrimming(), c.trimming);
    }
    // The first of two tools of one name counts.
    EditingFixture twice({tool("insert_scene", sceneJSON(R"({"properties": {}})")), tool("insert_scene", sceneJSON(kInsertSchema))});
    // The first schema has no properties and the second lists "scene_type", so a yes could only
    // come from the wrong one.
    EXPECT_FALSE(twice.editing->supportsSceneTypes());
}

TEST(SceneOperations, InsertCallsOnceAndReloadsKeepingTheSelection)
{
    SceneOpsFixture f;
    EXPECT_TRUE(run(f.editing->insertScene(opScene("C", 2), QStringLiteral("Rain."), QString(), 4, {}, {}, std::nullopt)));
    ASSERT_EQ(f.sent().size(), 1u);
    // The schema allows cast and dialogue, yet empty lists leave no key behind, and neither does
    // the empty video prompt.
    EXPECT_EQ(withoutOperation(f.sent()[0]),
        sceneJSON(R"({"storyboard_id": "sb-1", "after": {"uid": "C"}, "image_prompt": "Rain.", "duration": 4})"));
    ASSERT_EQ(f.loads.size(), 1u);
    // A load records the storyboard, the scene to select and whether it is quiet. The new scene
    // goes after C, but B stays the selected one.
    EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("B"), false}));
    // A successful insertion leaves the status line alone, unlike an edit or a removal.
    EXPECT_EQ(f.model->activityText(), QString());

    f.server.handlers[QStringLiteral("insert_scene")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Too many scenes."), true);
    };
    EXPECT_FALSE(run(f.editing->insertScene(std::nullopt, QStringLiteral("Rain."), QString(), 4, {}, {}, std::nullopt)));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not add scene: Too many scenes."));
    // Still the one load from the first insertion: a refused insertion changed nothing, so nothing
    // is reloaded.
    EXPECT_EQ(f.loads.size(), 1u);
    // Two calls, two operation ids.
    EXPECT_NE(f.sent()[0].arguments.at(QStringLiteral("op_id")), f.sent()[1].arguments.at(QStringLiteral("op_id")));
}

// --- Editing

TEST(SceneOperations, EditSendsOnlyTheChangedFields)
{
    StoryboardScene base = opScene("B", 1);
    base.imagePrompt = QStringLiteral("Harbour at dawn.");
    base.videoPrompt = QStringLiteral("Slow pan.");
    base.duration = 5;
    base.dialogue = {opLine("Ana", "Hello."), opLine("Ben", "Hi.")};
    base.referenceMode = QStringLiteral("auto");
    base.inFrame = {QStringLiteral("Ana"), QStringLiteral("Ben")};
    // The same two people as in `base`, in another order and with Ana twice. The cast is compared
    // as a set of names, so no case here may lead to a cast call.
    const std::vector<StoryboardCharacter> sameCast{opCharacter("c2", "Ben"), opCharacter("c1", "Ana"), opCharacter("c1", "Ana")};

    struct Case {
        const char *name;
        qint64 duration;
        std::vector<StoryboardDialogueLine> dialogue;
        QString mode;
        const char *patch; // nullptr: nothing sent
    };
    // An empty mode means "leave it as it is", so the "auto" of `base` is not overwritten.
    // Dialogue is sent as a complete list: swapping two lines sends both again, and clearing them
    // sends an empty list, which differs from leaving the key out.
    const Case cases[] = {
        {"no change", 5, {opLine("Ana", "Hello."), opLine("Ben", "Hi.")}, QString(), nullptr},
        {"duration only", 8, {opLine("Ana", "Hello."), opLine("Ben", "Hi.")}, QString(), R"({"duration": 8})"},
        {"dialogue cleared", 5, {}, QString(), R"({"dialogue": []})"},
        {"lines reordered", 5, {opLine("Ben", "Hi."), opLine("Ana", "Hello.")}, QString(),
            R"({"dialogue": [{"speaker": "Ben", "text": "Hi."}, {"speaker": "Ana", "text": "Hello."}]})"},
        {"empty mode ignored, new mode sent", 5, {opLine("Ana", "Hello."), opLine("Ben", "Hi.")},
            QStringLiteral("frames"), R"({"video_ref_mode": "frames"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneOpsFixture f;
        f.projects->setStoryboardScenes({opScene("A", 0), base});
        // The scene passed in has no prompts or lines, while the loaded B has them. The comparison
        // must use the loaded scene: measured against the argument, the unchanged prompts would
        // count as changes and every patch would carry them.
        EXPECT_TRUE(run(f.editing->editScene(opScene("B", 1), base.imagePrompt, base.videoPrompt, c.duration, c.dialogue,
            c.mode, false, sameCast)));
        // An edit without changes still succeeds, but does without the call, the reload and the
        // message.
        if (!c.patch) {
            EXPECT_TRUE(f.sent().empty());
            EXPECT_TRUE(f.loads.empty());
            EXPECT_EQ(f.model->activityText(), QString());
            continue;
        }
        ASSERT_EQ(f.sent().size(), 1u);
        EXPECT_EQ(withoutOperation(f.sent()[0]),
            JSONValue(JSONValue::Object{{QStringLiteral("storyboard_id"), QStringLiteral("sb-1")},
                {QStringLiteral("scene"), sceneReference(QStringLiteral("B"))}, {QStringLiteral("patch"), sceneJSON(c.patch)}}));
        ASSERT_EQ(f.loads.size(), 1u);
        EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("B"), false}));
        EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene 2 was updated."));
    }
}

TEST(SceneOperations, APartlyLoadedPromptIsNotOverwritten)
{
    // The partial flags say that the loaded text is only part of the real prompt.
    StoryboardScene base = opScene("B", 1);
    base.imagePrompt = QStringLiteral("Harbour at");
    base.imagePromptPartial = true;
    base.videoPrompt = QStringLiteral("Pan");
    base.videoPromptPartial = true;
    SceneOpsFixture f;
    f.projects->setStoryboardScenes({base});
    // The duration changes too, from 5 to 9, but the refused prompt holds back the entire edit
    // instead of letting the rest through.
    EXPECT_FALSE(run(f.editing->editScene(base, QStringLiteral("Harbour at dusk."), base.videoPrompt, 9, {}, QString(),
        false, {})));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not update the scene: The image prompt was only partially "
                                                      "loaded. Reopen the scene before editing it."));
    // The image prompt is unchanged this time, so its partial flag does not matter and the refusal
    // names the video prompt.
    EXPECT_FALSE(run(f.editing->editScene(base, base.imagePrompt, QStringLiteral("Pan left."), 5, {}, QString(), false, {})));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not update the scene: The video prompt was only partially "
                                                      "loaded. Reopen the scene before editing it."));
    EXPECT_TRUE(f.sent().empty());
    // An unchanged partial prompt is no obstacle.
    EXPECT_TRUE(run(f.editing->editScene(base, base.imagePrompt, base.videoPrompt, 9, {}, QString(), false, {})));
    ASSERT_EQ(f.sent().size(), 1u);
    // The partial prompts must not appear in the patch, or the shortened text would replace the
    // full one on the server.
    EXPECT_EQ(f.sent()[0].arguments.at(QStringLiteral("patch")), sceneJSON(R"({"duration": 9})"));
}

TEST(SceneOperations, CastChangesAndTheirFailures)
{
    // Position 4 gives the "Scene 5" of the message below. Ana is already in the frame, so the new
    // cast differs by Ben alone.
    StoryboardScene base = opScene("B", 4);
    base.inFrame = {QStringLiteral("Ana")};
    const std::vector<StoryboardCharacter> cast{opCharacter("c1", "Ana"), opCharacter("c2", "Ben")};

    // Cast only, with the cast tool: one replace call, then the reload and the message.
    {
        SceneOpsFixture f;
        f.projects->setStoryboardScenes({base});
        // The duration 5 equals the default of the loaded scene, so there is no patch to send and
        // edit_scene is not called.
        EXPECT_TRUE(run(f.editing->editScene(base, QString(), QString(), 5, {}, QString(), false, cast)));
        ASSERT_EQ(f.sent().size(), 1u);
        EXPECT_EQ(f.sent()[0].name, QStringLiteral("set_scene_cast"));
        // The call replaces the cast, so it has to list Ana again and not just the added Ben.
        EXPECT_EQ(withoutOperation(f.sent()[0]), sceneJSON(R"({"storyboard_id": "sb-1", "scene": {"uid": "B"},
            "characters": [{"uid": "c1"}, {"uid": "c2"}], "mode": "replace"})"));
        EXPECT_EQ(f.loads.size(), 1u);
        EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene 5 was updated."));
    }
    // The same tools without the one for the cast; both blocks that follow start from this list.
    std::vector<MCPTool> withoutCast = SceneOpsFixture::fullTools();
    std::erase_if(withoutCast, [](const MCPTool &tool) { return tool.name == QLatin1String("set_scene_cast"); });
    const QString cannot = QStringLiteral("Could not update the scene: This server cannot change a scene's cast.");
    // Cast only, no cast tool: nothing sent, no reload, and it is not reported as updated.
    {
        SceneOpsFixture f(withoutCast);
        f.projects->setStoryboardScenes({base});
        EXPECT_FALSE(run(f.editing->editScene(base, QString(), QString(), 5, {}, QString(), false, cast)));
        EXPECT_TRUE(f.sent().empty());
        EXPECT_TRUE(f.loads.empty());
        EXPECT_EQ(f.model->activityText(), cannot);
    }
    // With a patch saved and no cast tool: a quiet reload shows the patch, then the same text.
    {
        SceneOpsFixture f(withoutCast);
        f.projects->setStoryboardScenes({base});
        // Filled in by the load hook, so it tells what the status line held at the moment of the
        // reload. The starting text would remain if no reload came.
        QString textAtReload = QStringLiteral("(no reload)");
        f.onLoad = [&](const QString &) { textAtReload = f.model->activityText(); };
        // The change from 5 to 7 makes a patch, which can be saved although the cast cannot. The
        // result is still false, because a part of the edit was lost.
        EXPECT_FALSE(run(f.editing->editScene(base, QString(), QString(), 7, {}, QString(), false, cast)));
        EXPECT_EQ(f.sent().size(), 1u);
        ASSERT_EQ(f.loads.size(), 1u);
        EXPECT_TRUE(f.loads[0].quietly);
        // The line is still empty during the reload: the failure text is set afterwards, so the
        // reload cannot wipe it out.
        EXPECT_EQ(textAtReload, QString());
        EXPECT_EQ(f.model->activityText(), cannot);
    }
    // The cast call fails after the patch was saved: quiet reload, then the server's reason.
    {
        SceneOpsFixture f;
        f.projects->setStoryboardScenes({base});
        f.server.handlers[QStringLiteral("set_scene_cast")] = [](const StoryboardToolCall &) {
            return textResult(QStringLiteral("Unknown character."), true);
        };
        EXPECT_FALSE(run(f.editing->editScene(base, QString(), QString(), 7, {}, QString(), false, cast)));
        // The patch goes first and the cast second. The saved patch is not taken back when the
        // cast fails, which is why the screen has to be reloaded.
        EXPECT_EQ(f.sent().size(), 2u);
        ASSERT_EQ(f.loads.size(), 1u);
        EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("B"), true}));
        EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not update the scene: Unknown character."));
    }
    // Without the edit tool not even the cast is saved.
    {
        std::vector<MCPTool> withoutEdit = SceneOpsFixture::fullTools();
        std::erase_if(withoutEdit, [](const MCPTool &tool) { return tool.name == QLatin1String("edit_scene"); });
        SceneOpsFixture f(withoutEdit);
        // The missing edit tool stops the operation before the cast is looked at, although
        // set_scene_cast is on offer. The status line stays empty as well.
        EXPECT_FALSE(run(f.editing->editScene(base, QString(), QString(), 5, {}, QString(), false, cast)));
        EXPECT_TRUE(f.sent().empty());
        EXPECT_EQ(f.model->activityText(), QString());
    }
}

// --- Order and deletion

TEST(SceneOperations, MovesNameTheSceneTheyFollow)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(StoryboardEditing &)> move;
        const char *after; // nullptr: nothing sent
        std::optional<QString> selecting;
    };
    // The server is told which scene to follow, so the direction matters. Dragged down, A lands
    // behind its target C. Dragged up, D takes the place of B and has to follow the scene before
    // it, A. With no scene before the target the answer is "start". The one-step forms work alike:
    // B one place later follows C.
    const Case cases[] = {
        {"A onto C", [](StoryboardEditing &e) { return e.moveScene(QStringLiteral("A"), QStringLiteral("C")); },
            R"({"uid": "C"})", std::nullopt},
        {"D onto B", [](StoryboardEditing &e) { return e.moveScene(QStringLiteral("D"), QStringLiteral("B")); },
            R"({"uid": "A"})", std::nullopt},
        {"C onto A", [](StoryboardEditing &e) { return e.moveScene(QStringLiteral("C"), QStringLiteral("A")); },
            R"("start")", std::nullopt},
        {"onto itself", [](StoryboardEditing &e) { return e.moveScene(QStringLiteral("B"), QStringLiteral("B")); },
            nullptr, std::nullopt},
        {"second earlier", [](StoryboardEditing &e) { return e.moveScene(opScene("B", 1), true); }, R"("start")",
            QStringLiteral("B")},
        {"third earlier", [](StoryboardEditing &e) { return e.moveScene(opScene("C", 2), true); }, R"({"uid": "A"})",
            QStringLiteral("C")},
        {"second later", [](StoryboardEditing &e) { return e.moveScene(opScene("B", 1), false); }, R"({"uid": "C"})",
            QStringLiteral("B")},
        {"first earlier", [](StoryboardEditing &e) { return e.moveScene(opScene("A", 0), true); }, nullptr, std::nullopt},
        {"last later", [](StoryboardEditing &e) { return e.moveScene(opScene("D", 3), false); }, nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneOpsFixture f;
        // A move that would leave the order as it is returns false and sends nothing: a scene
        // dropped onto itself, the first moved earlier, the last moved later.
        EXPECT_EQ(run(c.move(*f.editing)), c.after != nullptr);
        if (!c.after) {
            EXPECT_TRUE(f.sent().empty());
            continue;
        }
        ASSERT_EQ(f.sent().size(), 1u);
        EXPECT_EQ(f.sent()[0].name, QStringLiteral("move_scene"));
        EXPECT_EQ(f.sent()[0].arguments.at(QStringLiteral("after")), sceneJSON(c.after));
        ASSERT_EQ(f.loads.size(), 1u);
        // A drop names no scene to select, while a one-step move asks for the moved scene. Both
        // reload quietly.
        EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), c.selecting, true}));
    }
}

TEST(SceneOperations, MovesNeedTheLiteralToolAndReloadOnlyTheSameStoryboard)
{
    // A configuration mapping a role to another name does not make it the move tool.
    std::vector<MCPTool> renamed = SceneOpsFixture::fullTools();
    std::erase_if(renamed, [](const MCPTool &tool) { return tool.name == QLatin1String("move_scene"); });
    renamed.push_back(tool("reorder_scene"));
    SceneOpsFixture without(renamed);
    // Offering "reorder_scene" is no help: the move looks for the exact name "move_scene" and
    // gives up without a call.
    EXPECT_FALSE(run(without.editing->moveScene(QStringLiteral("A"), QStringLiteral("C"))));
    EXPECT_TRUE(without.sent().empty());

    SceneOpsFixture f;
    // The answer arrives after the user has gone on to another storyboard. The move itself
    // succeeded, so the result is true, but reloading sb-1 would act on a storyboard that is no
    // longer open.
    f.server.handlers[QStringLiteral("move_scene")] = [&f](const StoryboardToolCall &) {
        f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
        return jsonResult(R"({"ok": true})");
    };
    EXPECT_TRUE(run(f.editing->moveScene(QStringLiteral("A"), QStringLiteral("C"))));
    EXPECT_TRUE(f.loads.empty());

    // Back to the first storyboard, so that the missing reload below is due to the refused move
    // and not to the switch.
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
    f.server.handlers[QStringLiteral("move_scene")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Scene is locked."), true);
    };
    EXPECT_FALSE(run(f.editing->moveScene(opScene("B", 1), true)));
    // The server's reason appears as it is, without the "Could not" opening that a failed
    // insertion, edit or removal puts before it.
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene is locked."));
    EXPECT_TRUE(f.loads.empty());
}

TEST(SceneOperations, DeletionConfirmsAndNamesTheScene)
{
    SceneOpsFixture f;
    EXPECT_TRUE(run(f.editing->deleteScene(opScene("A", 0))));
    ASSERT_EQ(f.sent().size(), 1u);
    // "confirm" is added by the operation itself; deleteScene takes nothing but the scene.
    EXPECT_EQ(withoutOperation(f.sent()[0]),
        sceneJSON(R"({"storyboard_id": "sb-1", "scene": {"uid": "A"}, "confirm": true})"));
    ASSERT_EQ(f.loads.size(), 1u);
    // Although B is selected and still exists, the reload after a removal names no scene to
    // select.
    EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), std::nullopt, false}));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene 1 was removed."));

    f.server.handlers[QStringLiteral("delete_scene")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Not found."), true);
    };
    EXPECT_FALSE(run(f.editing->deleteScene(opScene("C", 2))));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not remove the scene: Not found."));
    // The count stays at 1, the load of the first removal: a refused one does not reload.
    EXPECT_EQ(f.loads.size(), 1u);
}

// --- Settings, batch edits and trims

TEST(SceneOperationRules, SettingsNeedTheSchemaAndTheCardFields)
{
    const auto schema = sceneJSON(kEditSchema);
    struct Case {
        const char *name;
        const char *patch;
        const char *card;
        bool allowed;
    };
    // Each key of a patch needs two things: a place in the schema and, for most keys, a fitting
    // field on the scene's card. Switches want a bool there; text or the number 1 will not do. A
    // provider may be text or null, or absent if the card has a bool "in_film". "video_ref_mode"
    // needs the schema alone. One unfit key refuses the whole patch, as "tempo" does beside a
    // valid "asmr".
    const Case cases[] = {
        {"mode by schema alone", R"({"video_ref_mode": "frames"})", R"({})", true},
        {"in_film without it on the card", R"({"in_film": false})", R"({})", false},
        {"in_film as text on the card", R"({"in_film": false})", R"({"in_film": "yes"})", false},
        {"in_film as bool", R"({"in_film": false})", R"({"in_film": true})", true},
        {"provider as text", R"({"image_provider": "lumen"})", R"({"image_provider": "north"})", true},
        {"provider as null", R"({"image_provider": "lumen"})", R"({"image_provider": null})", true},
        {"provider absent, in_film bool", R"({"image_provider": "lumen"})", R"({"in_film": false})", true},
        {"provider absent, no in_film", R"({"image_provider": "lumen"})", R"({"asmr": true})", false},
        {"asmr as number", R"({"asmr": true})", R"({"asmr": 1})", false},
        {"voice hints absent", R"({"voice_hints": true})", R"({"in_film": true})", false},
        {"one key the schema lacks", R"({"asmr": true, "tempo": 3})", R"({"asmr": false})", false},
        {"empty patch", R"({})", R"({})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The card and patch objects belong to temporaries that live until this statement ends,
        // long enough for the call but no longer.
        EXPECT_EQ(sceneSettingsAllowed(schema, *sceneJSON(c.card).asObject(), *sceneJSON(c.patch).asObject()), c.allowed);
    }
    // An empty patch passed in the table above, but not here: without properties under "patch" the
    // schema offers no settings at all.
    EXPECT_FALSE(sceneSettingsAllowed(sceneJSON(R"({"properties": {"patch": {"type": "object"}}})"), {}, {}));
}

TEST(SceneOperations, SettingsAreCheckedReloadedAndPriced)
{
    SceneOpsFixture f;
    std::vector<QString> order;
    // Both hooks write into one list, which shows the order of reload and price refresh as well as
    // their number.
    f.onLoad = [&order](const QString &) { order.push_back(QStringLiteral("load")); };
    // This lambda is a coroutine, so its captures live in the lambda object and not in the
    // coroutine's frame. The object must stay in place until a running refresh has finished.
    f.editing->refreshStoryboardPricing = [&order](StoryboardMediaType kind) -> QCoro::Task<> {
        order.push_back(QStringLiteral("prices ") + storyboardMediaTypeText(kind));
        co_return;
    };
    StoryboardScene scene = opScene("B", 1);
    // The scene has no card fields yet, so the setting is refused before any call.
    EXPECT_FALSE(run(f.editing->applySceneSettings(scene, *sceneJSON(R"({"in_film": false})").asObject())));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("This scene setting is unavailable on the server."));
    EXPECT_TRUE(f.sent().empty());

    // The fields are set on the scene passed in while the loaded B has none, so the check goes by
    // the argument. editScene differs: it compares with the loaded scene.
    scene.cardFields = *sceneJSON(R"({"in_film": true})").asObject();
    EXPECT_TRUE(run(f.editing->applySceneSettings(scene, *sceneJSON(R"({"in_film": false})").asObject())));
    ASSERT_EQ(f.sent().size(), 1u);
    EXPECT_EQ(withoutOperation(f.sent()[0]),
        sceneJSON(R"({"storyboard_id": "sb-1", "scene": {"uid": "B"}, "patch": {"in_film": false}})"));
    // The reload comes first and then the prices, and a change of "in_film" refreshes those for
    // video alone.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("load"), QStringLiteral("prices video")}));
    EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("B"), false}));

    // Without the price refresh the screen would keep the old setting's prices: nothing is sent.
    f.editing->refreshStoryboardPricing = {};
    EXPECT_FALSE(run(f.editing->applySceneSettings(scene, *sceneJSON(R"({"in_film": true})").asObject())));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("This scene setting is unavailable: storyboard prices cannot be refreshed."));
    EXPECT_EQ(f.sent().size(), 1u);
    // Both counts are unchanged since the successful call, so the missing hook was noticed before
    // the setting was sent.
    EXPECT_EQ(f.loads.size(), 1u);
}

TEST(SceneOperations, BatchEditsGoFiftyAtATime)
{
    // The uids "0", "1" and so on are not among the loaded scenes A to D; editScenes sends the
    // edits it is given without looking them up there.
    const auto edits = [](int count) {
        std::vector<std::pair<StoryboardScene, JSONValue::Object>> list;
        for (int index = 0; index < count; ++index)
            list.emplace_back(opScene(QByteArray::number(index).constData(), index), *sceneJSON(R"({"in_film": true})").asObject());
        return list;
    };
    struct Case {
        int count;
        std::vector<size_t> batches;
    };
    // The counts lie around the limit of 50: 51 leaves a batch of one, exactly 50 must not bring
    // an empty second batch, and 0 sends nothing.
    for (const Case &c : {Case{120, {50, 50, 20}}, Case{51, {50, 1}}, Case{50, {50}}, Case{0, {}}}) {
        SCOPED_TRACE(c.count);
        SceneOpsFixture f;
        run(f.editing->editScenes(edits(c.count)));
        const auto sent = f.sent();
        ASSERT_EQ(sent.size(), c.batches.size());
        // Equal ids would fall together in the set, so its size shows that each batch has an id of
        // its own.
        QSet<QString> operations;
        for (size_t index = 0; index < sent.size(); ++index) {
            EXPECT_EQ(sent[index].arguments.at(QStringLiteral("edits")).asArray()->size(), c.batches[index]);
            EXPECT_EQ(sent[index].arguments.at(QStringLiteral("storyboard_id")), JSONValue("sb-1"));
            operations.insert(*sent[index].arguments.at(QStringLiteral("op_id")).asString());
        }
        EXPECT_EQ(operations.size(), qsizetype(c.batches.size()));
        // One reload serves all batches together, and none follows when there was nothing to edit.
        EXPECT_EQ(f.loads.size(), c.count > 0 ? 1u : 0u);
    }

    // The second of three batches fails: no third, a quiet reload of what the first changed, then the error.
    SceneOpsFixture f;
    int batch = 0;
    // The counter picks the call that fails: the first 50 edits are accepted, the next 50 refused,
    // and the last 20 must not be sent.
    f.server.handlers[QStringLiteral("edit_scenes")] = [&batch](const StoryboardToolCall &) {
        return ++batch == 2 ? textResult(QStringLiteral("Batch refused."), true) : jsonResult(R"({"ok": true})");
    };
    QString failure;
    try {
        run(f.editing->editScenes(edits(120)));
    } catch (const MCPClientError &error) {
        failure = error.message();
    }
    // The exception carries the server's text unchanged, and a caller has to catch it: unlike the
    // other operations, this one does not report through a bool.
    EXPECT_EQ(failure, QStringLiteral("Batch refused."));
    EXPECT_EQ(f.sent().size(), 2u);
    ASSERT_EQ(f.loads.size(), 1u);
    EXPECT_EQ(f.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("B"), true}));

    // Without an open storyboard the batch is refused at once.
    f.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    EXPECT_THROW(run(f.editing->editScenes(edits(1))), MCPClientError);
}

TEST(SceneOperations, TrimsAreSentUnroundedAndNamed)
{
    SceneOpsFixture f;
    EXPECT_TRUE(run(f.editing->saveSceneCuts(opScene("C", 2), {{1.25, 3.5}, {4, 6.125}})));
    ASSERT_EQ(f.sent().size(), 1u);
    // Each cut travels as a pair of start and end, with its fractions intact.
    EXPECT_EQ(withoutOperation(f.sent()[0]),
        sceneJSON(R"({"storyboard_id": "sb-1", "scene": {"uid": "C"}, "patch": {"cuts": [[1.25, 3.5], [4, 6.125]]}})"));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene 3 trim was saved."));
    // An empty list is a real change that removes the trim, so it is sent as an empty "cuts"
    // instead of being skipped. The message differs to match.
    EXPECT_TRUE(run(f.editing->saveSceneCuts(opScene("C", 2), {})));
    EXPECT_EQ(f.sent()[1].arguments.at(QStringLiteral("patch")), sceneJSON(R"({"cuts": []})"));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Scene 3 now uses the full clip."));
    EXPECT_EQ(f.loads.size(), 2u);

    // This patch schema lists "in_film" but not "cuts", so the edit tool is there and trimming is
    // not.
    EditingFixture plain({tool("edit_scene", sceneJSON(R"({"properties": {"patch": {"properties": {"in_film": {}}}}})"))});
    EXPECT_FALSE(run(plain.editing->saveSceneCuts(opScene("C", 2), {})));
    EXPECT_EQ(plain.model->activityText(), QStringLiteral("This storyboard server does not support clip trimming."));
    // Looks at the raw list of calls instead of sent(), so not even a list_films call may have
    // been made.
    EXPECT_TRUE(plain.server.calls.empty());
}

TEST(SceneOperations, TrimsAndSettingsCanAnswerWithTheirOwnFailure)
{
    SceneOpsFixture f;
    // Does nothing, but has to be set: without a refresh the settings would be refused before the
    // call, and the server's failure would not be seen.
    f.editing->refreshStoryboardPricing = [](StoryboardMediaType) -> QCoro::Task<> { co_return; };
    f.server.handlers[QStringLiteral("edit_scene")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("The scene is locked."), true);
    };
    // The returned text is the full sentence for display, opening included. The settings form
    // below gives the server's reason alone.
    EXPECT_EQ(run(f.editing->saveSceneCutsOrFailure(opScene("C", 2), {{1, 2}})),
        std::optional<QString>(QStringLiteral("Could not save the trim: The scene is locked.")));
    StoryboardScene scene = opScene("B", 1);
    scene.cardFields = *sceneJSON(R"({"in_film": true})").asObject();
    EXPECT_EQ(run(f.editing->applySceneSettingsOrFailure(scene, *sceneJSON(R"({"in_film": false})").asObject())),
        std::optional<QString>(QStringLiteral("The scene is locked.")));
    // The status line says the same; the bool forms report only that it failed.
    EXPECT_EQ(f.model->activityText(), QStringLiteral("The scene is locked."));
    // Clearing a trim meets the same refusal, and this form turns the text into a plain false.
    EXPECT_FALSE(run(f.editing->saveSceneCuts(opScene("C", 2), {})));
    // Neither the failed trims nor the failed setting reloaded anything, as no change was saved.
    EXPECT_TRUE(f.loads.empty());

    // Replaces the failing handler. On success the same two forms answer nullopt, so a value from
    // them means failure.
    f.answer("edit_scene", QStringLiteral(R"({"ok": true})"));
    EXPECT_EQ(run(f.editing->saveSceneCutsOrFailure(opScene("C", 2), {})), std::nullopt);
    EXPECT_EQ(run(f.editing->applySceneSettingsOrFailure(scene, *sceneJSON(R"({"in_film": false})").asObject())),
        std::nullopt);
}
