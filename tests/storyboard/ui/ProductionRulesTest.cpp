// The production view's state records and its frame's decisions without a screen: the identities of the nested
// values, the two task keys, the refresh rules, the repair of the source choices and the opening stage.
#include "Tessary/storyboard/ui/production/ProductionRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

// One name serves as both id and uid, so the expected keys below can spell either. The statuses go
// in as raw text and an empty one stays empty; no picture address is set, which is why the opening
// stage test adds its own.
StoryboardScene sceneWith(const char *uid, qint64 duration = 5, const char *image = "", const char *video = "")
{
    StoryboardScene scene;
    scene.id = scene.uid = QString::fromLatin1(uid);
    scene.duration = duration;
    scene.imageStatus = QString::fromLatin1(image);
    scene.videoStatus = QString::fromLatin1(video);
    return scene;
}

// The provider id is the same for each option, so two options differ only by tool and model:
// source("voice") and source("voice", "b") are separate choices.
GenerationSourceOption source(const char *tool, const char *model = "m")
{
    GenerationSourceOption option;
    option.providerID = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    option.toolName = QString::fromLatin1(tool);
    option.model = QString::fromLatin1(model);
    return option;
}

} // namespace

// Two kinds of equality meet here: a shoot request is known by its scene and mode, "s1" with
// "force" giving "s1force", while the one-off requests must never equal one another.
TEST(ProductionState, NestedValuesHaveTheirIdentities)
{
    ShootRequest force{sceneWith("s1"), ShootRequest::Mode::force};
    ShootRequest edit{sceneWith("s1"), ShootRequest::Mode::edit};
    EXPECT_EQ(force.identity(), QStringLiteral("s1force"));
    EXPECT_EQ(edit.identity(), QStringLiteral("s1edit"));
    // A copy keeps the identity, so it depends on the values held and not on the object.
    EXPECT_EQ(ShootRequest(force).identity(), force.identity());

    // Each request is new, even for the same target.
    EXPECT_NE(ScriptSwitch{.target = QStringLiteral("s1")}, ScriptSwitch{.target = QStringLiteral("s1")});
    EXPECT_NE(SceneInsertion{.after = sceneWith("s1")}, SceneInsertion{.after = sceneWith("s1")});
    // The outer parentheses are needed: the commas inside the braces would otherwise split the
    // macro's arguments.
    EXPECT_NE((ReferenceAction{.scene = sceneWith("s1"), .action = QStringLiteral("create_reference")}),
        (ReferenceAction{.scene = sceneWith("s1"), .action = QStringLiteral("create_reference")}));

    // The totals compare by value, and the second one takes fractions: 12 and 12.5 are different.
    EXPECT_EQ((PortraitsTotal{3, 12}), (PortraitsTotal{3, 12}));
    EXPECT_NE((PortraitsTotal{3, 12}), (PortraitsTotal{3, 12.5}));
}

TEST(ProductionState, AGroupIsAnnouncedOnlyWhenItChanged)
{
    ProductionState state;
    std::vector<ProductionState::Aspect> announced;
    // Without a context object the lambda runs directly inside the edit call, so the list is
    // complete without an event loop.
    QObject::connect(&state, &ProductionState::changed, [&](ProductionState::Aspect aspect) { announced.push_back(aspect); });
    // This writes the value the stage group starts with, so nothing is announced and no stage
    // entry is expected below.
    state.editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("characters"); });
    state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingExport = true; });
    // The flag is already true from the edit before, so this second edit stays silent. Two sheet
    // edits give one entry.
    state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingExport = true; });
    state.editSources([](ProductionState::Sources &sources) { sources.imageSourceID = QStringLiteral("k"); });
    EXPECT_EQ(announced, (std::vector{ProductionState::Aspect::sheets, ProductionState::Aspect::sources}));
}

TEST(ProductionRules, TaskKeys)
{
    ProductionInputs inputs;
    inputs.projectID = QStringLiteral("p1");
    // No account: both keys start with "/".
    EXPECT_EQ(projectSettingsKey(inputs), QStringLiteral("/p1/engines"));
    // With no account, sources, snapshot or scenes the fields stay empty but keep their slashes,
    // so a value can't slide into its neighbour's place.
    EXPECT_EQ(pricingRequestKey(inputs, QStringLiteral("frames"), {}), QStringLiteral("/p1/frames////////"));

    inputs.accountScope = QStringLiteral("acct");
    StoryboardProjectSnapshot snapshot;
    snapshot.engine = QStringLiteral("cinema");
    snapshot.imageProvider = QStringLiteral("north");
    snapshot.resolution = QStringLiteral("720p");
    inputs.snapshot = snapshot;
    inputs.projectVideoEngine = QStringLiteral("swift");
    inputs.scenes = {sceneWith("a", 5, "ready", "processing"), sceneWith("b", 12, "pending", "")};
    const ProductionState::Sources sources{QStringLiteral("I|t|m"), QStringLiteral("V|t|m"), QStringLiteral("S")};
    // The order is account, project, stage, picture source, video source, engine, picture
    // provider, resolution, project video engine, an empty field, then the scenes. Each scene is
    // uid:duration:picture:video, joined by "|", and b's missing video status leaves the closing
    // colon. The speech source "S" is absent, so choosing another voice leaves this key as it was.
    const QString key = pricingRequestKey(inputs, QStringLiteral("videos"), sources);
    EXPECT_EQ(key, QStringLiteral("acct/p1/videos/I|t|m/V|t|m/cinema/north/720p/swift//a:5:ready:processing|b:12:pending:"));
    // Only the account and the project count here: the snapshot, sources and scenes filled in
    // since the first check add nothing.
    EXPECT_EQ(projectSettingsKey(inputs), QStringLiteral("acct/p1/engines"));

    // A clip finishing changes the key; so does another stage.
    inputs.scenes[0].videoStatus = QStringLiteral("ready");
    // The first scene's part went from a:5:ready:processing to a:5:ready:ready.
    EXPECT_NE(pricingRequestKey(inputs, QStringLiteral("videos"), sources), key);
    EXPECT_NE(pricingRequestKey(inputs, QStringLiteral("script"), sources), pricingRequestKey(inputs, QStringLiteral("videos"), sources));

    EXPECT_EQ(pricingKind(QStringLiteral("frames")), StoryboardMediaType::image);
    EXPECT_EQ(pricingKind(QStringLiteral("videos")), StoryboardMediaType::video);
    EXPECT_EQ(pricingKind(QStringLiteral("script")), std::nullopt);
    EXPECT_EQ(pricingKind(QStringLiteral("characters")), std::nullopt);
}

TEST(ProductionRules, RefreshRules)
{
    using enum WindowActivity;
    // Both conditions must hold: the flag is set and the window is not inactive.
    EXPECT_TRUE(refreshLoopReloads(true, key));
    EXPECT_TRUE(refreshLoopReloads(true, active));
    EXPECT_FALSE(refreshLoopReloads(true, inactive));
    EXPECT_FALSE(refreshLoopReloads(false, key));

    // A refresh needs a window coming back from inactive and enough time gone by: more than 20
    // seconds with work, more than 60 without. Both limits are strict, so 20s and 60s exactly do
    // nothing while 21s and 60001ms refresh. The two 300s rows show that a long wait doesn't help
    // when the window is leaving or was already active.
    const struct {
        WindowActivity from;
        WindowActivity to;
        std::chrono::milliseconds elapsed;
        bool work;
        bool refreshes;
    } cases[] = {
        {inactive, key, 30s, true, true},
        {inactive, active, 21s, true, true},
        {inactive, key, 20s, true, false},
        {inactive, key, 30s, false, false},
        {inactive, key, 60s, false, false},
        {inactive, key, 60001ms, false, true},
        {key, inactive, 300s, true, false},
        {active, key, 300s, true, false},
    };
    for (const auto &each : cases) {
        // The trace gives milliseconds and work but not the activities, so both 300s rows print
        // the same text.
        SCOPED_TRACE(std::to_string(each.elapsed.count()) + (each.work ? " with work" : " without"));
        EXPECT_EQ(activationRefreshes(each.from, each.to, each.elapsed, each.work), each.refreshes);
    }
}

TEST(ProductionRules, ReconcilingKeepsOfferedSourcesAndRepairsStaleOnes)
{
    ProductionInputs inputs;
    inputs.storyboardVideoSources = {source("engine"), source("clip")};
    inputs.providerImageSources = {source("picture")};
    inputs.providerSpeechSources = {source("voice"), source("voice", "b")};

    // The video and speech choices are the second entries of their lists, so keeping them can't be
    // mistaken for falling back to the first.
    ProductionState::Sources chosen{QStringLiteral("stale"), source("clip").identity(), source("voice", "b").identity()};
    const ProductionState::Sources repaired = reconcileSources(chosen, inputs);
    // No storyboard picture source: the providers' first.
    EXPECT_EQ(repaired.imageSourceID, source("picture").identity());
    EXPECT_EQ(repaired.videoSourceID, source("clip").identity());
    EXPECT_EQ(repaired.speechSourceID, source("voice", "b").identity());

    // Once the storyboard offers a picture source of its own, the stale key is repaired to that
    // one before the providers'.
    inputs.storyboardImageSources = {source("frame")};
    EXPECT_EQ(reconcileSources(chosen, inputs).imageSourceID, source("frame").identity());
    // With nothing offered, all three choices are emptied, the once valid ones too.
    EXPECT_EQ(reconcileSources(chosen, ProductionInputs{}), ProductionState::Sources{});
}

TEST(ProductionRules, ThePictureSourceOfPortraitsAndReferences)
{
    ProductionInputs inputs;
    // The project engine is among the storyboard's sources, so its refusal below is not for want
    // of being offered.
    inputs.storyboardImageSources = {source("project_engine"), source("picture")};
    inputs.providerImageSources = {source("picture"), source("picture", "b")};
    ProductionState::Sources chosen;
    chosen.imageSourceID = source("picture", "b").identity();
    EXPECT_EQ(selectedImageSource(chosen, inputs)->model, QStringLiteral("b"));
    // The project engine draws frames, never these: the providers' first stands in for it, as for a stale key.
    for (const char *key : {"project_engine", "gone"}) {
        chosen.imageSourceID = source(key).identity();
        EXPECT_EQ(selectedImageSource(chosen, inputs), source("picture")) << key;
    }
    // The storyboard still offers "picture", but it isn't used as a substitute: without provider
    // sources there is no answer.
    inputs.providerImageSources.clear();
    EXPECT_EQ(selectedImageSource(chosen, inputs), std::nullopt);
}

TEST(ProductionRules, OpeningStage)
{
    // The character comes by value, so the caller's stays untouched. One angle picture is enough
    // to count as pictured.
    const auto withPictures = [](StoryboardCharacter character, bool angle) {
        if (angle)
            character.angles = {QUrl(QStringLiteral("https://cdn.example.com/a.png"))};
        return character;
    };
    const auto drawn = [&](const char *uid) {
        StoryboardScene scene = sceneWith(uid);
        scene.imageURL = QUrl(QStringLiteral("https://cdn.example.com/f.png"));
        return scene;
    };
    ProductionInputs inputs;
    EXPECT_EQ(initialStage(inputs), QStringLiteral("characters")); // no snapshot
    inputs.snapshot = StoryboardProjectSnapshot{};
    // No characters means none lacks a picture, so the first stage is passed over.
    EXPECT_EQ(initialStage(inputs), QStringLiteral("frames")); // an empty film
    inputs.characters = {withPictures({}, true), withPictures({}, false)};
    EXPECT_EQ(initialStage(inputs), QStringLiteral("characters"));
    inputs.characters = {withPictures({}, true)};
    inputs.scenes = {drawn("a"), drawn("b"), drawn("c"), drawn("d")};
    inputs.snapshot->sceneCount = 4;
    inputs.snapshot->videoCount = 3;
    // All four frames are drawn but only 3 of 4 clips are counted; the fourth clip moves the
    // answer to export.
    EXPECT_EQ(initialStage(inputs), QStringLiteral("videos"));
    inputs.snapshot->videoCount = 4;
    EXPECT_EQ(initialStage(inputs), QStringLiteral("export"));
    inputs.scenes[3].imageURL.reset();
    // A missing frame is looked at before the clips: the count still says 4 of 4, yet the stage
    // goes back to frames.
    EXPECT_EQ(initialStage(inputs), QStringLiteral("frames"));
    inputs.snapshot->finalVideoURL = QUrl(QStringLiteral("https://cdn.example.com/film.mp4"));
    // The finished film outranks all else, even the frame still missing from the fourth scene.
    EXPECT_EQ(initialStage(inputs), QStringLiteral("voice"));
}
