// A scene card's settings pills and keyframe switch: which pills a step shows and whether each may be patched, the
// clip model's rows on a Seedance 2.5 film, the resolution and frame model candidates, the In film switch of a scene
// that does not carry the field; as widgets offscreen, the length stepper's patches, a choice of the current value,
// a failure shown until the next patch, one patch at a time, and the keyframe switch sending one negation.
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardControls.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardSidebar.h"
#include "Tessary/storyboard/ui/scenecard/SceneKeyframeToggle.h"
#include "Tessary/ui/PopoverMenu.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <tuple>

using namespace tessary;
using namespace tessary::test;

namespace {

JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArrayView(text));
}

// The text must be a JSON object, because the parsed result is dereferenced without a check. The
// defaults matter to later tests: position 1 is not the film's first scene, six seconds is where
// the stepper starts, and "references" is the current animation mode.
StoryboardScene sceneWith(const char *cardFields, qint64 position = 1)
{
    StoryboardScene scene;
    scene.uid = scene.id = QStringLiteral("s1");
    scene.position = position;
    scene.duration = 6;
    scene.referenceMode = QStringLiteral("references");
    scene.cardFields = *json(cardFields).asObject();
    return scene;
}

// The schema text must be a JSON object too. Its keys are the fields the server lets a card patch,
// and an empty object allows none.
SceneCardContext contextWith(const char *stage, const char *patchSchema)
{
    SceneCardContext context;
    context.stage = QString::fromLatin1(stage);
    context.patchSchema = *json(patchSchema).asObject();
    return context;
}

// The order of the "video_ref_mode" values is the order in which the animation pill lists them.
// "slow_swirl" stands for a mode without a label of its own, which has to be worded from its wire
// value.
const char *kSchema = R"({"duration": {"type": "number"}, "in_film": {"type": "boolean"},
    "video_ref_mode": {"type": "string", "enum": ["references", "first_frame", "continuation", "last_frame", "slow_swirl"]},
    "video_provider": {"type": "string"}, "video_resolution": {"type": "string"}, "image_provider": {"type": "string"}})";

// Ids are kept in the pill's order, so comparing the list checks sorting as well as content. An
// empty id is the row that leaves the choice to the project.
QStringList ids(const ScenePill &pill)
{
    QStringList found;
    for (const ScenePillOption &option : pill.options)
        found << option.id;
    return found;
}

QStringList names(const ScenePill &pill)
{
    QStringList found;
    for (const ScenePillOption &option : pill.options)
        found << option.name;
    return found;
}

} // namespace

TEST(SceneCardControlsRules, EachKeyIsEditableOnlyWhenTheSchemaAndTheSceneBothCarryIt)
{
    // The engine is treated more leniently than the other keys: it may be null, or absent if the
    // scene carries a Boolean "in_film", but a number is refused. The animation mode gets no such
    // leniency: absent from the scene it cannot be edited, even with "in_film" there. A switch has
    // to be a real Boolean, so the text "true" does not count.
    const struct {
        const char *name;
        const char *schema;
        const char *fields;
        const char *key;
        bool expected;
    } cases[] = {
        {"in schema and scene", kSchema, R"({"in_film": true})", "in_film", true},
        {"schema lacks the key", R"({"duration": {}})", R"({"in_film": true})", "in_film", false},
        {"empty schema", "{}", R"({"in_film": true})", "in_film", false},
        {"a switch that is text", kSchema, R"({"in_film": "true"})", "in_film", false},
        {"an engine the scene lacks, in_film a Boolean", kSchema, R"({"in_film": false})", "video_provider", true},
        {"an engine the scene lacks, no in_film", kSchema, "{}", "video_provider", false},
        {"an engine that is null", kSchema, R"({"video_provider": null})", "video_provider", true},
        {"an engine that is a number", kSchema, R"({"video_provider": 3})", "video_provider", false},
        {"a mode the scene lacks", kSchema, R"({"in_film": true})", "video_ref_mode", false},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(sceneCardCanEdit(sceneWith(each.fields), contextWith("videos", each.schema), QString::fromLatin1(each.key)),
            each.expected)
            << each.name;
    }
    // The optional pills per step, in order.
    EXPECT_EQ(sceneCardStageKeys(QStringLiteral("frames")), QStringList{"image_provider"});
    EXPECT_EQ(sceneCardStageKeys(QStringLiteral("videos")), (QStringList{"video_provider", "video_resolution"}));
    // The export step offers the resolution before the frame model, and the list comparison holds
    // that order.
    EXPECT_EQ(sceneCardStageKeys(QStringLiteral("export")), (QStringList{"video_resolution", "image_provider"}));
}

TEST(SceneCardControlsRules, TheAnimationPillLabelsItsModesAndKeepsTheContinuationOffTheFirstScene)
{
    const SceneCardContext context = contextWith("videos", kSchema);
    // The card fields are empty, so the mode shown comes from the scene's referenceMode, which
    // sceneWith sets to "references".
    const ScenePill later = sceneAnimationPill(sceneWith("{}", 2), context);
    // Every mode in words, one this build does not know as well: never its wire value.
    EXPECT_EQ(names(later), (QStringList{"From references", "First frame", "One continuous take", "Last frame", "Slow Swirl"}));
    EXPECT_EQ(later.shown, QStringLiteral("From references"));
    EXPECT_FALSE(later.options[2].disabled);
    // Positions count from 0, and the scene there has none before it to continue from. Index 2 is
    // the continuation, third in the schema's list.
    EXPECT_TRUE(sceneAnimationPill(sceneWith("{}", 0), context).options[2].disabled);
    // No modes in the schema: nothing to choose.
    EXPECT_TRUE(sceneAnimationPill(sceneWith("{}"), contextWith("videos", R"({"video_ref_mode": {}})")).disabled);
}

TEST(SceneCardControlsRules, TheClipModelPillHidesTheFilmsSeedanceAndNamesAnUnknownEngine)
{
    SceneCardContext context = contextWith("videos", kSchema);
    context.projectVideo.engine = QStringLiteral("seedance25");
    context.projectVideo.engineLabel = QStringLiteral("Seedance 2.5");
    // The film's own engine is listed first on purpose: it must not appear as a separate choice
    // when the scene has not picked it, since the project row already stands for it.
    context.projectVideo.engines = {{QStringLiteral("seedance25"), QStringLiteral("Seedance 2.5"), {}, {}},
        {QStringLiteral("seedance2"), QStringLiteral("Seedance 2"), {}, {}},
        {QStringLiteral("veo31"), QStringLiteral("Veo 3.1"), {}, {}}};
    const ScenePill seedance = sceneClipModelPill(sceneWith(R"({"video_provider": "seedance2"})"), context);
    // The list holds "seedance2" before "veo31", yet the pill puts "seedance2" at the end, because
    // the scene's current engine is the last row.
    EXPECT_EQ(ids(seedance), (QStringList{"", "veo31", "seedance2"}));
    EXPECT_EQ(names(seedance).front(), QStringLiteral("As project (Seedance 2.5)"));
    // On a Seedance 2.5 film the scene's "seedance2" is not shown under its listed name "Seedance
    // 2", but in words that say the film decides the version.
    EXPECT_EQ(seedance.shown, QStringLiteral("Seedance (2.5 from the film)"));
    EXPECT_EQ(names(seedance).back(), QStringLiteral("Seedance (2.5 from the film)"));
    EXPECT_FALSE(seedance.disabled);
    // The film's own engine chosen for the scene: its label, and a row of its own.
    const ScenePill own = sceneClipModelPill(sceneWith(R"({"video_provider": "seedance25"})"), context);
    EXPECT_EQ(own.shown, QStringLiteral("Seedance 2.5"));
    EXPECT_EQ(ids(own).back(), QStringLiteral("seedance25"));
    // No engine of its own and none to choose: nothing to do.
    SceneCardContext bare = contextWith("videos", kSchema);
    // The bare context has no engine label either, so the project row has no name in brackets.
    const ScenePill none = sceneClipModelPill(sceneWith(R"({"in_film": true})"), bare);
    EXPECT_EQ(none.shown, QStringLiteral("As project"));
    EXPECT_TRUE(none.disabled);
}

TEST(SceneCardControlsRules, ResolutionsAreSortedWithTheCurrentLastAndFrameModelsKeepTheServersOrder)
{
    SceneCardContext context = contextWith("videos", kSchema);
    context.projectVideo.engine = QStringLiteral("cinema");
    // The repeated "720p" checks that duplicates are dropped, and the unsorted order that the pill
    // sorts.
    context.projectVideo.engines = {{QStringLiteral("cinema"), QStringLiteral("Cinema"), {}, {"480p", "720p", "1080p", "720p"}}};
    const ScenePill resolution = sceneSettingPill(sceneWith(R"({"video_resolution": "4k"})"), context,
        QStringLiteral("video_resolution"));
    // Sorting is by text, not by number: "1080p" comes before "480p" because "1" sorts before "4".
    // The scene's "4k" is not among the engine's resolutions and is added at the end, so that the
    // current value can still be seen in the list.
    EXPECT_EQ(ids(resolution), (QStringList{"", "1080p", "480p", "720p", "4k"}));
    EXPECT_EQ(resolution.shown, QStringLiteral("4k"));
    // A scene on an engine of its own the film does not list: only the project row and its value.
    const ScenePill foreign = sceneSettingPill(sceneWith(R"({"video_provider": "other", "video_resolution": "720p"})"),
        context, QStringLiteral("video_resolution"));
    EXPECT_EQ(ids(foreign), (QStringList{"", "720p"}));

    // The names are out of alphabetical order, so a pill that sorted them would fail.
    context.sceneImageEngines = {{QStringLiteral("zeta"), QStringLiteral("Zeta")}, {QStringLiteral("alpha"), QStringLiteral("Alpha")}};
    // An enum in the schema must give way to the engines the context lists; "ignored" would show
    // up as a row if it did not.
    context.patchSchema[QStringLiteral("image_provider")] = json(R"({"enum": ["ignored"]})");
    context.projectImageProviderLabel = QStringLiteral("Alpha");
    // The context is still on the video step, whose keys do not include the frame model. The pill
    // is built from the key alone, and whether a step shows it is decided elsewhere.
    const ScenePill frame = sceneSettingPill(sceneWith(R"({"in_film": true})"), context, QStringLiteral("image_provider"));
    EXPECT_EQ(ids(frame), (QStringList{"", "zeta", "alpha"}));
    EXPECT_EQ(names(frame), (QStringList{"Project default (Alpha)", "Zeta", "Alpha"}));
    EXPECT_EQ(frame.shown, QStringLiteral("Project default (Alpha)"));
}

TEST(SceneCardControlsRules, ASceneWithoutInFilmCountsAsInTheFilmAndCannotBeSwitched)
{
    const SceneCardContext context = contextWith("videos", kSchema);
    // The first value says whether the scene is in the film, the second whether that can be
    // switched. A missing field therefore reads as in the film but fixed, and the unavailable note
    // goes with it.
    EXPECT_EQ(sceneInFilm(sceneWith("{}"), context), (SceneInFilm{true, false}));
    EXPECT_TRUE(sceneSettingsUnavailable(sceneWith("{}"), context));
    EXPECT_EQ(sceneInFilm(sceneWith(R"({"in_film": false})"), context), (SceneInFilm{false, true}));
    EXPECT_FALSE(sceneSettingsUnavailable(sceneWith(R"({"in_film": false})"), context));
    // Keyframe: only a JSON Boolean shows the switch.
    EXPECT_EQ(sceneKeyframeAsReference(sceneWith(R"({"keyframe_as_reference": false})")), false);
    EXPECT_EQ(sceneKeyframeAsReference(sceneWith(R"({"keyframe_as_reference": "true"})")), std::nullopt);
    EXPECT_EQ(sceneKeyframeAsReference(sceneWith("{}")), std::nullopt);
}

TEST(SceneCardControls, TheStepperAndChoicesSendOnePatchAtATimeAndAFailureShowsUntilTheNext)
{
    std::vector<JSONValue> sent;
    // While this is empty the patch callback answers at once with success; once filled, the
    // callback waits until the test completes it. The callback looks at it on each call, so the
    // test can change from fast to slow patches midway.
    std::optional<Completion<std::optional<QString>>> held;
    SceneCardControls controls(sceneWith(R"({"in_film": true, "video_provider": ""})", 1), contextWith("videos", kSchema),
        [&](JSONValue::Object fields) -> QCoro::Task<std::optional<QString>> {
            sent.push_back(JSONValue(fields));
            if (held)
                co_return co_await held->wait();
            co_return std::nullopt;
        });
    controls.show();
    EXPECT_EQ(controls.lengthLabel()->text(), QStringLiteral("6s"));
    controls.shorterButton()->click();
    // The count is checked straight after the click, so the patch has to go out within the click
    // itself. The patch carries the new length, 6 - 1 = 5, and not the step.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back(), json(R"({"duration": 5})"));

    // A one-second scene can only be lengthened.
    controls.setValues(sceneWith(R"({"in_film": true})"), contextWith("videos", kSchema));
    StoryboardScene short1 = sceneWith(R"({"in_film": true})");
    short1.duration = 1;
    controls.setValues(short1, contextWith("videos", kSchema));
    EXPECT_FALSE(controls.shorterButton()->isEnabled());
    controls.longerButton()->click();
    // From one second the longer button sends 1 + 1 = 2, so the row works from the values last set
    // and not from the 5 it sent before.
    EXPECT_EQ(sent.back(), json(R"({"duration": 2})"));

    // The current mode sends nothing; the In film switch sends the opposite.
    const ScenePill animation = controls.pills().front();
    controls.choose(animation, QStringLiteral("references"));
    EXPECT_EQ(sent.size(), 2u);
    controls.inFilmButton()->click();
    // This is the third patch. The scene given to the row stays as it was, since a patch does not
    // change it by itself.
    EXPECT_EQ(sent.back(), json(R"({"in_film": false})"));

    // A slow patch: the row takes nothing more; its failure shows until the next patch starts.
    held.emplace();
    controls.choose(animation, QStringLiteral("first_frame"));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(controls.saving());
    EXPECT_FALSE(controls.longerButton()->isEnabled());
    // Both attempts are dropped, not queued: the count stays at 4, and nothing follows when the
    // slow patch ends. The choice goes through the method and not a button, so the method has to
    // refuse it too.
    controls.choose(animation, QStringLiteral("continuation"));
    controls.longerButton()->click();
    EXPECT_EQ(sent.size(), 4u);
    // A text as the answer means failure, and an empty optional means success.
    held->complete(std::optional<QString>(QStringLiteral("This scene setting is unavailable on the server.")));
    ASSERT_TRUE(waitUntil([&] { return !controls.saving(); }));
    EXPECT_FALSE(controls.errorLine()->isHidden());
    EXPECT_EQ(controls.errorLine()->text(), QStringLiteral("This scene setting is unavailable on the server."));
    // Cleared only after the row has stopped saving, since until then the waiting callback still
    // uses the completion. From here on patches answer at once again.
    held.reset();
    controls.longerButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !controls.saving(); }));
    // isHidden() reads the widget's own flag, so the check does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(controls.errorLine()->isHidden());
}

TEST(SceneCardControls, AChoiceFromAPillsListIsSentAsTheOneFieldOfThePatch)
{
    std::vector<JSONValue> sent;
    SceneCardContext context = contextWith("videos", kSchema);
    // One engine and no engine of the film's own give exactly two rows: the project row and Veo
    // 3.1.
    context.projectVideo.engines = {{QStringLiteral("veo31"), QStringLiteral("Veo 3.1"), {}, {}}};
    SceneCardControls controls(sceneWith(R"({"in_film": true})"), context,
        [&](JSONValue::Object fields) -> QCoro::Task<std::optional<QString>> {
            sent.push_back(JSONValue(fields));
            co_return std::nullopt;
        });
    controls.show();
    PopoverMenu *clipModel = controls.pillMenu(QStringLiteral("video_provider"));
    ASSERT_NE(clipModel, nullptr);
    ASSERT_TRUE(clipModel->isEnabled());
    clipModel->setOpen(true);
    const QList<PopoverMenuRow *> rows = clipModel->rows();
    ASSERT_EQ(rows.size(), 2);
    // The scene has no "video_provider", which counts as following the project, so the first row
    // carries the mark.
    EXPECT_EQ(rows[0]->checkMark(), true) << "the film's engine is the current one";
    rows[1]->click();
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }));
    EXPECT_EQ(sent.front(), json(R"({"video_provider": "veo31"})"));
    // The frames step's pill is not on the video step.
    EXPECT_TRUE(controls.pillMenu(QStringLiteral("image_provider"))->isHidden());
}

TEST(SceneKeyframeToggle, ShowsOnlyForABooleanAndADoubleClickSendsOneNegation)
{
    MemoryDefaults defaults;
    TestClock clock;
    TestSleeper sleeper(clock);
    std::vector<bool> applied;
    // Keeps the first change open, so that the second click arrives while it is still running.
    Completion<> release;
    // Declared before the toggle so that it is destroyed after it. In the other order the card, as
    // parent, would delete a child that lives on the stack.
    QWidget card;
    SceneKeyframeToggle toggle(sceneWith(R"({"keyframe_as_reference": "true"})"),
        [&](bool use, SceneFreeAction &) -> QCoro::Task<> {
            applied.push_back(use);
            co_await release.wait();
        },
        defaults, sleeper, &card);
    card.show();
    // The card is shown, so the toggle is hidden by its own rule: the text "true" is not a
    // Boolean.
    EXPECT_TRUE(toggle.isHidden());
    toggle.setScene(sceneWith(R"({"keyframe_as_reference": false})"));
    ASSERT_FALSE(toggle.isHidden());
    EXPECT_EQ(toggle.text(), QStringLiteral("frame — preview only"));
    toggle.click();
    toggle.click();
    // The scene holds false, so the one value sent is true. The second click finds the button
    // disabled and does nothing; otherwise the list would have two entries.
    ASSERT_EQ(applied, std::vector<bool>{true});
    EXPECT_FALSE(toggle.isEnabled());
    release.complete();
    ASSERT_TRUE(waitUntil([&] { return toggle.isEnabled(); }));
    // The value shown follows the scene the owner gives.
    EXPECT_EQ(toggle.text(), QStringLiteral("frame — preview only"));
    // The label changes here because a new scene is set, not because the earlier change succeeded.
    toggle.setScene(sceneWith(R"({"keyframe_as_reference": true})"));
    EXPECT_EQ(toggle.text(), QStringLiteral("frame as video reference"));
}

// --- The card's sidebar

namespace {

// Just the name is filled in, as the cast row matches the names in a scene's frame with those of
// the characters.
StoryboardCharacter character(const char *name)
{
    StoryboardCharacter made;
    made.name = QString::fromUtf8(name);
    return made;
}

StoryboardReferenceCard reference(const char *id)
{
    StoryboardReferenceCard made;
    made.id = QString::fromLatin1(id);
    made.title = made.id;
    return made;
}

} // namespace

TEST(SceneCardSidebarRules, RolesCountsLocksAndSoundSwitchesFollowWhatTheSceneCarries)
{
    StoryboardScene scene = sceneWith(R"({"in_film": true})");
    // Ana is in both lists, so the first check shows that passive wins over speaking. A name in
    // neither list, such as Cy, is acting.
    scene.passive = {QStringLiteral("Ana")};
    scene.speakers = {QStringLiteral("Ana"), QStringLiteral("Ben")};
    EXPECT_EQ(sceneCastRole(scene, QStringLiteral("Ana")), QStringLiteral("passive"));
    EXPECT_EQ(sceneCastRole(scene, QStringLiteral("Ben")), QStringLiteral("speaking"));
    EXPECT_EQ(sceneCastRole(scene, QStringLiteral("Cy")), QStringLiteral("acting"));

    // Three cards are cached, so an expected 3 in the table means that the field was refused and
    // the cached cards were counted instead.
    const std::optional<std::vector<StoryboardReferenceCard>> three = std::vector{reference("a"), reference("b"), reference("c")};
    // A fraction is cut, not rounded: 2.9 gives 2. Text counts if it is a plain number, so "1"
    // gives 1, but a leading space spoils it. 1e300 does not fit into a qint64 and is refused as
    // well. Zero is a real answer even with nothing cached; without field and cache the count is
    // unknown.
    const struct {
        const char *fields;
        std::optional<std::vector<StoryboardReferenceCard>> cached;
        std::optional<qint64> expected;
    } counts[] = {
        {R"({"refs_count": 2.9})", three, 2},
        {R"({"refs_count": "1"})", three, 1},
        {R"({"refs_count": " 1"})", three, 3},
        {R"({"refs_count": "some"})", three, 3},
        {R"({"refs_count": 1e300})", three, 3},
        {R"({"refs_count": 0})", std::nullopt, 0},
        {"{}", std::nullopt, std::nullopt},
    };
    for (const auto &each : counts)
        EXPECT_EQ(sceneReferenceCount(sceneWith(each.fields), each.cached), each.expected) << each.fields;

    // The lock is found anywhere in the array, here in second place. A bare text with the same
    // word is not a list of locks and locks nothing.
    EXPECT_TRUE(scenePromptLocked(sceneWith(R"({"locks": ["image_prompt", "video_prompt"]})")));
    EXPECT_FALSE(scenePromptLocked(sceneWith(R"({"locks": "video_prompt"})")));

    const char *schema = R"({"asmr": {}, "background_music": {}})";
    // The first value says whether the sound is on, the second whether it can be switched. The
    // text "true" is neither on nor editable.
    EXPECT_EQ(sceneSoundSwitch(sceneWith(R"({"background_music": "true"})"), contextWith("videos", schema),
                  QStringLiteral("background_music")),
        (SceneSoundSwitch{false, false}));
    // The scene lacks "asmr", but its Boolean "in_film" is enough to make the switch editable,
    // starting from off.
    EXPECT_EQ(sceneSoundSwitch(sceneWith(R"({"in_film": false})"), contextWith("videos", schema), QStringLiteral("asmr")),
        (SceneSoundSwitch{false, true}));
    EXPECT_EQ(sceneSoundSwitch(sceneWith(R"({"asmr": true})"), contextWith("videos", schema), QStringLiteral("asmr")),
        (SceneSoundSwitch{true, true}));
    // Music not editable: the note only when the scene carries no "in_film" either.
    EXPECT_TRUE(sceneSoundUnavailable(sceneWith("{}"), contextWith("videos", schema)));
    // The presence of "in_film" is what counts here, not its type: the text "x" is enough to keep
    // the note away, although the empty schema allows no switch.
    EXPECT_FALSE(sceneSoundUnavailable(sceneWith(R"({"in_film": "x"})"), contextWith("videos", "{}")));
}

TEST(SceneCardSidebar, TheCastRowOffersTheOthersAndItsChangesGoThroughTheCallbacksOneAtATime)
{
    SceneCardContext context = contextWith("videos", R"({"asmr": {}})");
    context.characters = {character("Mara"), character("Theo")};
    context.canSetCast = true;
    StoryboardScene scene = sceneWith(R"({"in_film": true})");
    // "Stranger" is in the frame but not among the characters, so it gets a chip that can be
    // removed but not opened.
    scene.inFrame = {QStringLiteral("Mara"), QStringLiteral("Stranger")};
    std::vector<std::tuple<QString, bool, bool>> attached;
    std::vector<JSONValue> patched;
    // As in the stepper's test, this holds an answer back once filled, but for attach alone;
    // patches here answer at once.
    std::optional<Completion<std::optional<QString>>> held;
    QStringList opened;
    SceneCardActions actions;
    actions.attach = [&](QString value, bool isCharacter, bool add) -> QCoro::Task<std::optional<QString>> {
        attached.emplace_back(value, isCharacter, add);
        if (held)
            co_return co_await held->wait();
        co_return std::nullopt;
    };
    actions.patch = [&](JSONValue::Object fields) -> QCoro::Task<std::optional<QString>> {
        patched.push_back(JSONValue(fields));
        co_return std::nullopt;
    };
    actions.openCharacter = [&](StoryboardCharacter each) { opened << each.name; };
    actions.loadReferences = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // The references are given as an empty list, which means known to be none. With nullopt they
    // would count as not loaded yet, and the sidebar would load them itself.
    SceneCardSidebar sidebar({scene, context, std::vector<StoryboardReferenceCard>{}, false}, actions);
    sidebar.show();

    // A chip per name; the stranger has no character to open.
    ASSERT_EQ(sidebar.castChips().size(), 2);
    // Chips follow the order of the scene's inFrame list, so index 1 is the stranger.
    auto *strangerOpen = sidebar.castChips()[1]->findChild<QAbstractButton *>(QStringLiteral("sceneCardSidebar.open"));
    EXPECT_FALSE(strangerOpen->isEnabled());
    sidebar.castChips()[0]->findChild<QAbstractButton *>(QStringLiteral("sceneCardSidebar.open"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("Mara")});
    // The menu offers Theo alone.
    ASSERT_TRUE(sidebar.addCharacterMenu()->isEnabled());
    sidebar.addCharacterMenu()->setOpen(true);
    // Mara is already in the frame, which leaves Theo as the single row.
    ASSERT_EQ(sidebar.addCharacterMenu()->rows().size(), 1);
    sidebar.addCharacterMenu()->setOpen(false);

    // A slow removal: the column takes nothing else until it answers; its failure shows.
    held.emplace();
    sidebar.castChips()[1]->findChild<QAbstractButton *>(QStringLiteral("sceneCardSidebar.remove"))->click();
    ASSERT_EQ(attached.size(), 1u);
    // The two flags say that the value is a character and that it is being removed, not added.
    EXPECT_EQ(attached[0], std::make_tuple(QStringLiteral("Stranger"), true, false));
    EXPECT_TRUE(sidebar.busy());
    // Called directly while the removal is pending, to show that one busy state covers cast
    // changes and sound switches alike.
    sidebar.flip(QStringLiteral("asmr"));
    EXPECT_TRUE(patched.empty());
    held->complete(std::optional<QString>(QStringLiteral("The cast could not be changed.")));
    ASSERT_TRUE(waitUntil([&] { return !sidebar.busy(); }));
    EXPECT_EQ(sidebar.errorLine()->text(), QStringLiteral("The cast could not be changed."));
    // Safe to clear only now that the sidebar is no longer busy, because the pending removal was
    // waiting on it.
    held.reset();
    sidebar.soundSwitch(QStringLiteral("asmr"))->click();
    ASSERT_TRUE(waitUntil([&] { return !patched.empty() && !sidebar.busy(); }));
    // The scene has no "asmr" value, so it counts as off and the switch sends true.
    EXPECT_EQ(patched.front(), json(R"({"asmr": true})"));
    // The message came from the cast change, yet a sound patch clears it: both share one error
    // line.
    EXPECT_TRUE(sidebar.errorLine()->isHidden());

    // Everyone in frame, or no cast tool: nothing to add.
    scene.inFrame = {QStringLiteral("Theo"), QStringLiteral("Mara")};
    // The names stand in another order than the characters do, so the menu has to compare by name
    // and not by position.
    sidebar.setValues({scene, context, std::vector<StoryboardReferenceCard>{}, false});
    EXPECT_FALSE(sidebar.addCharacterMenu()->isEnabled());
    // With the frame empty both characters could be offered, so the menu is disabled by the
    // missing cast tool alone.
    scene.inFrame.clear();
    context.canSetCast = false;
    sidebar.setValues({scene, context, std::vector<StoryboardReferenceCard>{}, false});
    EXPECT_TRUE(sidebar.castChips().isEmpty());
    EXPECT_FALSE(sidebar.addCharacterMenu()->isEnabled());
}

TEST(SceneCardSidebar, MissingReferencesWaitForTheBatchThenLoadOnceAndAFailureKeepsTheTiles)
{
    int loads = 0;
    // A text here makes each load fail, and the callback reads it when it runs.
    std::optional<QString> answer = QStringLiteral("The references could not be read.");
    SceneCardActions actions;
    actions.loadReferences = [&]() -> QCoro::Task<std::optional<QString>> {
        ++loads;
        co_return answer;
    };
    const SceneCardContext context = contextWith("videos", "{}");
    const StoryboardScene scene = sceneWith(R"({"refs_count": 2})");
    // nullopt marks the references as unknown, and the last value says that the film's batch load
    // is still running.
    SceneCardSidebar sidebar({scene, context, std::nullopt, true}, actions);
    sidebar.show();
    // Gives a load started through the event loop the chance to run, so that the zero below is not
    // just a matter of timing.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 0) << "the film's batch load is under way";
    EXPECT_FALSE(sidebar.referencesSpinner()->isHidden());
    // With the batch over and the references still unknown, the sidebar has to fetch them itself.
    sidebar.setValues({scene, context, std::nullopt, false});
    ASSERT_TRUE(waitUntil([&] { return sidebar.error().has_value(); }));
    // A failed load is not repeated on its own.
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(sidebar.referencesSpinner()->isHidden());
    EXPECT_EQ(sidebar.errorLine()->text(), QStringLiteral("The references could not be read."));
    for (const char *tile : {"fromLibrary", "generate", "videoRef"})
        EXPECT_NE(sidebar.actionTile(QString::fromLatin1(tile)), nullptr) << tile;
    // The spinner gone, the tiles start the row.
    QCoreApplication::processEvents();
    // The hidden spinner must not leave a gap: the first tile starts at the left edge once the
    // pending layout work is done.
    EXPECT_EQ(sidebar.actionTile(QStringLiteral("fromLibrary"))->x(), 0);
    // The number comes from the scene's "refs_count", as the references themselves could not be
    // loaded.
    EXPECT_TRUE(sidebar.statusLine()->text().contains(QStringLiteral("2 references")));

    // The references arrive from the host: a tile each, nothing loaded again.
    sidebar.setValues({scene, context, std::vector{reference("r1"), reference("r2")}, false});
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar.referenceTiles().size(), 2);
    // A list that is already known gives no reason to load, so the count stays where the failed
    // attempt left it.
    EXPECT_EQ(loads, 1);
}
