// The engine queries, the draft choices and the draft checks of the Create screen over a fixture of tools.
#include "tests/generation/runs/RunsTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Most tests connect tools whose schemas carry rules per model, edit the draft and compare what
// fixture.runs answers with the expected value. The answers depend on the draft, the connected
// tools, the configuration, the selected service and the credits, so each test changes one of
// these and asks again. The last test guards results kept between calls: it compares them with
// freshly worked out ones after each of a chain of changes, using a snapshot of several queries.
constexpr char kMultiShotSchema[] = R"({"type":"object","properties":{"prompt":{"type":"string"},
  "relaxed":{"type":"boolean"},"multi_prompt":{"type":"array"},
  "model":{"type":"string","enum":["kling_v2-pro","kling_v2-std"],
    "x-model-inputs":{"kling_v2-pro":{"multi_prompt":4,"relaxed":8},"kling_v2-std":{"multi_prompt":1,"relaxed":true}}}}})";

// Grants the relaxed queue whatever the account holds, which leaves the engine's own rules to
// decide the status. Until a test hands it to setCredits, the fixture reports no relaxed status at
// all.
struct AlwaysRelaxed final : GenerationCreditsAccess {
    bool relaxedAllowed() const override { return true; }
};

} // namespace

TEST(EngineQueries, UserServerInheritsPoliciesThroughSharedToolNames)
{
    // The fixture's own provider is the user's server and has no policies of its own. Of the two
    // managed providers only the second names make_video, so that shared name is the link by which
    // its policies can be found.
    auto first = managedProvider("{11111111-1111-1111-1111-111111111111}", "first");
    MCPToolPolicy unrelated;
    unrelated.name = QStringLiteral("other_tool");
    first.toolPolicies = {unrelated};
    auto second = managedProvider("{22222222-2222-2222-2222-222222222222}", "second");
    MCPToolPolicy shared;
    shared.name = QStringLiteral("make_video");
    MCPToolPolicy more;
    more.name = QStringLiteral("poll");
    second.toolPolicies = {shared, more};
    RunsFixture fixture(runsConfiguration({first, second}));

    // The match goes by the names of connected tools. Before the connection there are none to
    // compare, so the list is empty even though the configuration already holds the policies.
    EXPECT_TRUE(fixture.runs->generationRouter(fixture.provider.id).toolPolicies().empty()) << "not connected";
    fixture.connectTools({runsTool("make_video")});
    // One shared name brings the whole list of the second provider, including the policy for
    // "poll", a tool the user's server does not have.
    EXPECT_EQ(fixture.runs->generationRouter(fixture.provider.id).toolPolicies(), second.toolPolicies);
    // A managed provider uses its own list.
    EXPECT_EQ(fixture.runs->generationRouter(first.id).toolPolicies(), first.toolPolicies);
}

TEST(EngineQueries, MultiShotAndRelaxedLimitsFromModelInputs)
{
    // For kling_v2-pro the schema allows 4 entries of multi_prompt and gives relaxed the number 8,
    // a longest length in seconds. For kling_v2-std relaxed is plain true, which sets no length.
    RunsFixture fixture;
    fixture.connectTools({runsTool("make_video", kMultiShotSchema)});
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.model = QStringLiteral("kling_v2-pro");
        draft.durationSeconds = 8;
    });
    EXPECT_EQ(fixture.runs->multiShotLimit(), 4);
    EXPECT_EQ(fixture.runs->relaxedQueueStatus(), std::nullopt) << "closed until the credits allow it";

    fixture.runs->setCredits(std::make_shared<AlwaysRelaxed>());
    // The limit includes its own value: 8 seconds against 8 is still allowed, and 9 in the next
    // step is not. The refused status keeps the 8, so the limit can still be shown.
    EXPECT_EQ(fixture.runs->relaxedQueueStatus(), (RelaxedQueueStatus{true, 8}));
    fixture.editDraft([](GenerationDraft &draft) { draft.durationSeconds = 9; });
    EXPECT_EQ(fixture.runs->relaxedQueueStatus(), (RelaxedQueueStatus{false, 8}));
    // Five seconds are well inside the limit, so the refusal here comes from the voice sample
    // alone.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.durationSeconds = 5;
        draft.klingVoices.push_back(runsReference(ReferenceRole::klingVoice));
    });
    EXPECT_EQ(fixture.runs->relaxedQueueStatus(), (RelaxedQueueStatus{false, 8}));

    // The voices are cleared so that the previous refusal does not carry over. Sixty seconds then
    // pass because this model's rule has no maximum, which the status shows as an absent limit.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.model = QStringLiteral("kling_v2-std");
        draft.klingVoices.clear();
        draft.durationSeconds = 60;
    });
    EXPECT_EQ(fixture.runs->multiShotLimit(), std::nullopt) << "a maximum of 1 is one shot at a time";
    EXPECT_EQ(fixture.runs->relaxedQueueStatus(), (RelaxedQueueStatus{true, std::nullopt}));

    // Tool and model stay as they were; changing the kind alone takes the multi-shot limit away.
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
    EXPECT_EQ(fixture.runs->multiShotLimit(), std::nullopt);
}

TEST(EngineQueries, ModelFamiliesAreReadableWithoutPresentation)
{
    RunsFixture fixture;
    fixture.connectTools({runsTool("make_video", kMultiShotSchema)});
    const auto families = fixture.runs->videoModelFamilies();
    // No policy gives these values a family, so each of the two kling values becomes a family with
    // itself as the single variant, and family and variant share one label.
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[0].toolName, QStringLiteral("make_video"));
    EXPECT_EQ(families[0].providerID, fixture.provider.id);
    EXPECT_EQ(families[0].label, QStringLiteral("Kling V2 Pro"));
    ASSERT_EQ(families[0].variants.size(), 1u);
    EXPECT_EQ(families[0].variants[0].label, QStringLiteral("Kling V2 Pro"));
    // Underscores and hyphens become spaces, and each word gets a capital first letter with the
    // rest in lower case, so THREE turns into Three.
    EXPECT_EQ(readableModelValue(QStringLiteral("veo_THREE-fast")), QStringLiteral("Veo Three Fast"));
}

TEST(EngineQueries, AspectRatioChoicesEngineThenConfigurationThenBuiltIn)
{
    RunsFixture fixture;
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
    EXPECT_EQ(fixture.runs->aspectRatioChoices().size(), 9) << "built-in list without a configured one";
    // An empty list that was configured differs from a list that is absent: the first gives no
    // choices, the second the nine built-in ones.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) { document.ui.imageAspectRatios = QStringList(); });
    EXPECT_TRUE(fixture.runs->aspectRatioChoices().isEmpty()) << "a configured empty list stays empty";

    // The draft names no model, so the schema's default m1 supplies the rules. The configured list
    // is still empty at this point, so the two shapes below can come only from the engine, which
    // goes before the configuration.
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{"type":"string"},
      "model":{"type":"string","default":"m1","x-model-inputs":{"m1":{"aspect_ratio":["1:1","16:9"],"reference_image_urls":3}}}}})")});
    EXPECT_EQ(fixture.runs->aspectRatioChoices(), (QStringList{QStringLiteral("1:1"), QStringLiteral("16:9")}))
        << "the default model's rules serve an empty model";
    EXPECT_EQ(fixture.runs->referenceImageLimit(), 3);

    // A kind other than image reads aspectRatios and not imageAspectRatios. The picture limit
    // disappears as well, since it belonged to the image tool's model.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) { document.ui.aspectRatios = {QStringLiteral("4:3")}; });
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::music; });
    EXPECT_EQ(fixture.runs->aspectRatioChoices(), QStringList{QStringLiteral("4:3")});
    EXPECT_EQ(fixture.runs->referenceImageLimit(), std::nullopt);
    EXPECT_EQ(fixture.runs->createHeadline(), QStringLiteral("Music"));
}

// A shape chosen before the engine's tools were known (a fresh draft's 4:5 from the built-in list) becomes one the
// engine offers once the selected service connects with them: the shape chip never shows a value its menu lacks.
TEST(EngineQueries, AShapeChosenBeforeTheToolsArriveBecomesOneTheEngineOffers)
{
    RunsFixture fixture;
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.aspectRatio = QStringLiteral("4:5");
    });
    // Makes sure that 4:5 was a valid choice before the tools arrived, so the change seen at the
    // end is the engine's doing.
    ASSERT_TRUE(fixture.runs->aspectRatioChoices().contains(QStringLiteral("4:5")));
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{"type":"string"},
      "model":{"type":"string","default":"m1","x-model-inputs":{"m1":{"aspect_ratio":["1:1","16:9"]}}}}})")});
    // The hook has to be filled in before it can be called. It is the way by which the connections
    // have the draft fitted again once tools are known; 4:5 is not among the engine's shapes, so
    // the first one, 1:1, takes its place.
    ASSERT_TRUE(fixture.connections->applySourceSelection);
    fixture.connections->applySourceSelection();
    EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("1:1"));
}

TEST(EngineQueries, ValidateDraftChecksInOrder)
{
    // The first check that fails gives the message, so each row fills in what the earlier checks
    // ask for and leaves one thing amiss. No tool is connected in any row, which is why a single
    // shot and a relaxed request are both refused.
    const struct {
        const char *name;
        std::function<void(GenerationDraft &)> edit;
        std::optional<QString> message;
    } cases[] = {
        {"sounds without a sound tool", [](GenerationDraft &d) { d.kind = CreationKind::music; d.musicMode = MusicMode::sounds; },
            QStringLiteral("Sounds are coming soon.")},
        {"inspo in advanced mode", [](GenerationDraft &d) {
             // This entry has also failed, yet the answer is about the mode: the check on advanced
             // mode comes before the state of the files.
             d.kind = CreationKind::music; d.musicMode = MusicMode::advanced;
             d.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::image, std::nullopt, {}, std::nullopt, QStringLiteral("failed")});
         }, QStringLiteral("Inspo uses the description only.")},
        {"a failed inspo before an uploading one", [](GenerationDraft &d) {
             d.kind = CreationKind::music; d.prompt = QStringLiteral("song");
             // The first entry carries a failure text and the second has neither a file nor a
             // failure, so it counts as still uploading. The answer asks to wait, although the
             // failed entry stands first in the list.
             d.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::image, std::nullopt, {}, std::nullopt, QStringLiteral("failed")});
             d.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::image, std::nullopt, {}, std::nullopt, std::nullopt});
         }, QStringLiteral("Wait until the Inspo file is uploaded.")},
        {"advanced music with only a title", [](GenerationDraft &d) {
             d.kind = CreationKind::music; d.musicMode = MusicMode::advanced; d.musicTitle = QStringLiteral("Night");
         }, std::nullopt},
        {"advanced music with only section markers", [](GenerationDraft &d) {
             // Section markers in brackets do not count as lyrics, even when indented, so this
             // draft is as good as empty. A title alone, as in the row before, is enough.
             d.kind = CreationKind::music; d.musicMode = MusicMode::advanced; d.lyrics = QStringLiteral("[Verse]\n  [Chorus]");
         }, QStringLiteral("Add lyrics or styles first.")},
        {"simple music without a prompt", [](GenerationDraft &d) { d.kind = CreationKind::music; d.prompt = QStringLiteral("  "); },
            QStringLiteral("Enter a prompt")},
        {"one shot on a one-shot engine", [](GenerationDraft &d) {
             d.kind = CreationKind::video; d.videoShots.push_back({QUuid::createUuid(), QStringLiteral("a"), 5});
         }, QStringLiteral("This engine makes one shot at a time.")},
        {"relaxed without a relaxed queue", [](GenerationDraft &d) {
             d.kind = CreationKind::video; d.prompt = QStringLiteral("p"); d.videoRelaxed = true;
         }, QStringLiteral("This engine has no relaxed queue.")},
        {"elements without a first frame", [](GenerationDraft &d) {
             d.kind = CreationKind::video; d.prompt = QStringLiteral("p");
             d.klingElements.push_back({QUuid::createUuid(), QStringLiteral("Element 1"), {runsReference(ReferenceRole::klingElementVideo)}});
         }, QStringLiteral("Add a first frame when using Kling elements.")},
        {"an element of one picture", [](GenerationDraft &d) {
             d.kind = CreationKind::video; d.prompt = QStringLiteral("p");
             // The first frame gets the draft past the check of the previous row, so the number of
             // pictures in the element is what remains: one is below the least of 2.
             d.references.push_back(runsReference(ReferenceRole::firstFrame));
             d.klingElements.push_back({QUuid::createUuid(), QStringLiteral("Element 1"), {runsReference(ReferenceRole::klingElementImage)}});
         }, QStringLiteral("Element 1 needs 2–4 image angles.")},
        {"a voice sample without sound", [](GenerationDraft &d) {
             d.kind = CreationKind::video; d.prompt = QStringLiteral("p"); d.klingVoices.push_back(runsReference(ReferenceRole::klingVoice));
         }, QStringLiteral("Turn Sound on when using a voice sample.")},
        {"an image with references", [](GenerationDraft &d) {
             d.prompt = QStringLiteral("p"); d.references.push_back(runsReference(ReferenceRole::lastFrame));
         }, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsFixture fixture;
        // Starts from a default draft instead of the fixture's, and setDraft replaces the whole of
        // it, so a row depends only on its own edit. The last row sets no kind and relies on the
        // default being an image.
        GenerationDraft draft;
        testCase.edit(draft);
        fixture.model->setDraft(draft);
        EXPECT_EQ(fixture.runs->validateDraft(), testCase.message);
    }
}

TEST(EngineQueries, ValidateMultiShotAgainstTheEngineLimit)
{
    RunsFixture fixture;
    fixture.connectTools({runsTool("make_video", kMultiShotSchema)});
    // Only number and length of the shots vary; each one has a text, so an empty shot cannot be
    // the reason for a refusal.
    const auto shots = [](std::vector<qint64> seconds) {
        std::vector<VideoShot> list;
        for (qint64 length : seconds)
            list.push_back({QUuid::createUuid(), QStringLiteral("shot"), length});
        return list;
    };
    fixture.editDraft([&](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.model = QStringLiteral("kling_v2-pro");
        draft.videoShots = shots({5});
    });
    // The upper number in the message is the model's limit of 4 from the schema and the lower one
    // is 2, so a single shot is refused although the engine takes several.
    EXPECT_EQ(fixture.runs->validateDraft(), QStringLiteral("Multi-shot needs 2 to 4 shots."));
    fixture.editDraft([&](GenerationDraft &draft) { draft.videoShots = shots({5, 5, 5}); });
    EXPECT_EQ(fixture.runs->validateDraft(), std::nullopt) << "15 s pass without a main prompt";
    // 5 + 5 + 6 is 16, one second over. The 15 of the step before passes, so the total may reach
    // the limit but not exceed it.
    fixture.editDraft([&](GenerationDraft &draft) { draft.videoShots = shots({5, 5, 6}); });
    EXPECT_EQ(fixture.runs->validateDraft(), QStringLiteral("The shots add up to more than 15 s."));
}

namespace {

// Everything a redraw asks of the engine, as plain values.
struct QuerySnapshot {
    std::optional<QString> tool;
    std::optional<VideoToolCapabilities> capabilities;
    std::vector<VideoModelFamilyOption> families;
    QStringList aspects;
    std::vector<QString> ranked;
    std::optional<QString> problem;
    std::vector<ModelChoice> models;

    // Compares member by member. A query added to the snapshot needs a field of its own, with a
    // type that can be compared, or a stale result from it would go unnoticed.
    bool operator==(const QuerySnapshot &) const = default;
};

QuerySnapshot querySnapshot(const GenerationRuns &runs)
{
    QuerySnapshot snapshot;
    // Only the tool's name is kept, and an absent tool leaves the field empty, so having no tool
    // is a state that can be compared too.
    if (const auto tool = runs.selectedTool())
        snapshot.tool = tool->name;
    snapshot.capabilities = runs.selectedToolCapabilities();
    snapshot.families = runs.videoModelFamilies();
    snapshot.aspects = runs.aspectRatioChoices();
    // The names are stored in the order given, so a change of ranking counts as a difference even
    // when the same tools are present.
    for (const auto &tool : runs.selectedProviderTools())
        snapshot.ranked.push_back(tool.name);
    snapshot.problem = runs.validateDraft();
    snapshot.models = runs.modelChoices(CreationKind::video);
    return snapshot;
}

} // namespace

TEST(EngineQueries, KeptResultsEqualFreshOnesAfterEveryChange)
{
    auto managed = managedProvider("{44444444-4444-4444-4444-444444444444}", "managed");
    MCPToolPolicy policy;
    policy.name = QStringLiteral("late_video");
    // The policy concerns late_video, which is connected two steps before the policy itself
    // arrives, no, one step before it: the configuration change then alters how tools already
    // known are ranked.
    policy.priority = 900;
    policy.kind = CreationKind::video;
    managed.toolPolicies = {policy};
    RunsFixture fixture;
    // The steps run on one fixture and build on each other, so their order matters: the draft
    // becomes a clip before its model is set, and the managed policies come after the tool they
    // name. Between them they touch the tools, the draft, the configuration, the selected service
    // and the server information.
    const std::function<void()> changes[] = {
        [&] { fixture.connectTools({runsTool("make_video", kMultiShotSchema), runsTool("make_image")}); },
        [&] { fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::video; }); },
        [&] { fixture.editDraft([](GenerationDraft &draft) { draft.model = QStringLiteral("kling_v2-std"); }); },
        [&] { fixture.setConfiguration([](TessaryRemoteConfiguration &document) { document.ui.aspectRatios = {QStringLiteral("21:9")}; }); },
        [&] { fixture.connectTools({runsTool("make_video", kMultiShotSchema), runsTool("late_video")}); },
        [&] { fixture.setConfiguration([&](TessaryRemoteConfiguration &document) { document.providers = {managed}; }); },
        [&] { fixture.model->setSelectedProviderID(QUuid::createUuid()); },
        [&] { fixture.model->setSelectedProviderID(fixture.provider.id); },
        [&] { fixture.connections->setServerInfo(fixture.provider.id, std::nullopt); },
    };
    int step = 0;
    for (const auto &change : changes) {
        SCOPED_TRACE(++step);
        (void)querySnapshot(*fixture.runs); // fills what is kept
        // Runs between two snapshots: the one before fills what is kept, so a change that fails to
        // discard it would leave old answers for the next one to pick up.
        change();
        const QuerySnapshot kept = querySnapshot(*fixture.runs);
        // Dropping everything kept makes the second snapshot a fresh calculation from the same
        // state. It is the measure for `kept`, so no expected values have to be written down for
        // each step.
        fixture.runs->forgetQueries();
        EXPECT_EQ(kept, querySnapshot(*fixture.runs));
    }
    EXPECT_EQ(querySnapshot(*fixture.runs).tool, std::nullopt) << "the last step took the tools away";
}
