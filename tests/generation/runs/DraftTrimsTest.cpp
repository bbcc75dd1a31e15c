// Trims that keep a draft's settings within its engine (its pictures stay and are named when the engine cannot take
// them): image settings, video durations, resolutions,
// bitrates and sound, model families shared by several values, the creation-kind switch, the stored default
// source and the names of Kling elements.
#include "tests/generation/runs/RunsTestSupport.h"

#include "Tessary/platform/Defaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Each test builds its own RunsFixture, gives it an engine through the configuration or through
// tools with a JSON schema, writes a draft with editDraft and then calls a step of fixture.runs.
// The step works on the draft held by fixture.model, so its effect is read back from there. The
// engine has to be in place before the step runs, because the step measures the draft against it.
// Choices that outlive a model sit in the defaults of the fixture's environment, which the launch
// and restore tests reach directly.
constexpr char kImageRulesSchema[] = R"({"type":"object","properties":{"prompt":{"type":"string"},
  "reference_image_urls":{"type":"array"},
  "model":{"type":"string","enum":["three","none","free"],"default":"three",
    "x-model-inputs":{"three":{"reference_image_urls":3},"none":{"reference_image_urls":false},"free":{}}}}})";

// None of the three model values carries input rules, and their names alone do not group them: the
// two kling values become one family only where a tool policy gives both the same family key. The
// order of the enum matters as well, since an empty model is expected to become kling_v2-pro, the
// first value.
constexpr char kVideoModelsSchema[] = R"({"type":"object","properties":{"prompt":{"type":"string"},
  "model":{"type":"string","enum":["kling_v2-pro","kling_v2-std","veo-3"]}}})";

// A video engine known only from the configured defaults, changed by the case.
void useVideoEngine(RunsFixture &fixture, const std::function<void(VideoCapabilityConfiguration &)> &change)
{
    // The callback borrows `change` by reference, so it has to run before this helper returns. It
    // starts from a default-constructed engine and replaces the whole default entry, so a field
    // the case does not set keeps its default.
    fixture.setConfiguration([&](TessaryRemoteConfiguration &document) {
        VideoCapabilityConfiguration engine;
        change(engine);
        document.ui.videoDefaultCapabilities = engine;
    });
}

// Gives entries of a single role, so a test can overshoot a limit by count alone, such as five
// pictures against a limit of 3. A count of zero or below gives an empty list.
std::vector<ReferenceAsset> pictures(int count)
{
    std::vector<ReferenceAsset> list;
    for (int index = 0; index < count; ++index)
        list.push_back(runsReference(ReferenceRole::referenceImage));
    return list;
}

} // namespace

// A quality is kept when the list in force holds it and is replaced otherwise: "ultra" is not
// among the built-in ones and becomes "low", while "high" stays.
TEST(DraftTrims, ImageSettingsFitTheirChoices)
{
    // `quality` and `count` are what the draft asks for, the last two columns what it must hold
    // afterwards. The count is held between 1 and the maximum, and the lower bound wins: 0 becomes
    // 1, 9 becomes 4, and with a configured maximum of 0 a request for 3 still gives 1. A
    // configured empty list leaves no quality to choose, so the text is emptied instead of falling
    // back to the built-in list.
    const struct {
        const char *name;
        std::function<void(TessaryRemoteConfiguration &)> configure;
        QString quality;
        qint64 count;
        QString expectedQuality;
        qint64 expectedCount;
    } cases[] = {
        {"built-in qualities, count raised to 1", {}, QStringLiteral("ultra"), 0, QStringLiteral("low"), 1},
        {"count cut to the built-in 4", {}, QStringLiteral("high"), 9, QStringLiteral("high"), 4},
        {"configured empty qualities", [](TessaryRemoteConfiguration &d) { d.ui.imageQualities = std::vector<StudioChoiceConfiguration>{}; },
            QStringLiteral("high"), 2, QString(), 2},
        {"a configured maximum of 0 still allows one", [](TessaryRemoteConfiguration &d) { d.ui.maximumImageCount = 0; },
            QStringLiteral("low"), 3, QStringLiteral("low"), 1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsFixture fixture;
        // An empty `configure` means that the row runs on the built-in lists. Calling an empty
        // std::function would throw, so it is tested first.
        if (testCase.configure)
            fixture.setConfiguration(testCase.configure);
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.kind = CreationKind::image;
            draft.imageQuality = testCase.quality;
            draft.imageCount = testCase.count;
            // 9K has to come out as 1K in each row while the transparent background has to come
            // through unchanged, which shows that conforming replaces unfit values without
            // resetting the others.
            draft.imageResolution = QStringLiteral("9K");
            draft.imageBackground = QStringLiteral("transparent");
        });
        fixture.runs->conformDraftToEngine();
        const auto &draft = fixture.model->draft();
        EXPECT_EQ(draft.imageQuality, testCase.expectedQuality);
        EXPECT_EQ(draft.imageCount, testCase.expectedCount);
        EXPECT_EQ(draft.imageResolution, QStringLiteral("1K"));
        EXPECT_EQ(draft.imageBackground, QStringLiteral("transparent"));
    }
}

// The pictures stay whatever the model's rule says; what it cannot take is named before the price.
TEST(DraftTrims, ImageReferencesStayAndTheModelRuleNamesThoseItCannotTake)
{
    // The rows are the three forms a rule takes in kImageRulesSchema: the number 3 is a maximum,
    // false refuses pictures altogether, and an empty rule sets no limit. Against five pictures
    // the first two give a message and the third gives none.
    const struct {
        const char *model;
        std::optional<QString> named;
    } cases[] = {
        {"three", QStringLiteral("This engine takes up to 3 reference files, but 5 were attached.")},
        {"none", QStringLiteral("This engine takes no reference images: remove them or choose another engine.")},
        {"free", std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.model);
        RunsFixture fixture;
        fixture.connectTools({runsTool("make_image", kImageRulesSchema)});
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.kind = CreationKind::image;
            // The prompt is filled in so that the number of pictures is all validateDraft can have
            // to report.
            draft.prompt = QStringLiteral("a harbour poster");
            draft.model = QString::fromLatin1(testCase.model);
            draft.references = pictures(5);
        });
        // Plain `auto` makes a copy here, so the list from before the call can be compared with
        // the one after it, entry by entry and in order.
        const auto before = fixture.model->draft().references;
        fixture.runs->conformDraftToEngine();
        EXPECT_EQ(fixture.model->draft().references, before) << "all five stay, in their order";
        EXPECT_TRUE(fixture.model->activityText().isEmpty()) << "nothing cut, nothing to say on the side";
        EXPECT_EQ(fixture.runs->validateDraft(), testCase.named);
    }

    // A video draft keeps its pictures and aspect ratio: only image settings are conformed.
    RunsFixture fixture;
    // Image trimming applied by mistake would show on both values: six pictures exceed the limit
    // of 3 used above, and 7:3 is a shape that no test here configures.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.aspectRatio = QStringLiteral("7:3");
        draft.references = pictures(6);
    });
    fixture.runs->conformDraftToEngine();
    EXPECT_EQ(fixture.model->draft().references.size(), 6u);
    EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("7:3"));
}

TEST(DraftTrims, VideoDurationResolutionBitrateAndSound)
{
    // `engine` fills the capabilities, `draft` sets what was asked for, and the last four columns
    // are the state after trimming. The length takes one of three paths: a list gives its first
    // entry when the asked length is missing from it, so 7 against 5 and 10 becomes 5; a range
    // clamps, so 20 against 3 to 12 becomes 12; with neither, 20 stays. Where the engine supports
    // no resolution or bitrate, those texts come out empty.
    const struct {
        const char *name;
        std::function<void(VideoCapabilityConfiguration &)> engine;
        std::function<void(GenerationDraft &)> draft;
        qint64 seconds;
        QString resolution;
        QString bitrate;
        bool audio;
    } cases[] = {
        {"a listed length takes the first", [](VideoCapabilityConfiguration &e) { e.durations = std::vector<qint64>{5, 10}; },
            [](GenerationDraft &d) { d.durationSeconds = 7; }, 5, QString(), QString(), false},
        {"a listed length stays", [](VideoCapabilityConfiguration &e) { e.durations = std::vector<qint64>{5, 10}; },
            [](GenerationDraft &d) { d.durationSeconds = 10; }, 10, QString(), QString(), false},
        {"a range clamps", [](VideoCapabilityConfiguration &e) { e.minimumDuration = 3; e.maximumDuration = 12; },
            [](GenerationDraft &d) { d.durationSeconds = 20; }, 12, QString(), QString(), false},
        {"no duration support leaves the length", [](VideoCapabilityConfiguration &) {},
            [](GenerationDraft &d) { d.durationSeconds = 20; }, 20, QString(), QString(), false},
        {"engine resolutions and built-in bitrates", [](VideoCapabilityConfiguration &e) {
             // A list given by the engine takes the place of the built-in one: 1080p is not in it,
             // so the draft gets its first entry, 480p. The next row gives only supportsResolution
             // and no list, and there 1080p stays.
             e.resolutions = std::vector<StudioChoiceConfiguration>{{QStringLiteral("480p"), QStringLiteral("480p"), std::nullopt},
                 {QStringLiteral("720p"), QStringLiteral("720p"), std::nullopt}};
             // Support without a list of bitrates means the built-in ones apply. "high" is among
             // them and stays, while "max" in the next row is not and becomes "standard".
             e.supportsBitrate = true;
         }, [](GenerationDraft &d) { d.videoResolution = QStringLiteral("1080p"); d.videoBitrate = QStringLiteral("high"); },
            5, QStringLiteral("480p"), QStringLiteral("high"), false},
        {"built-in resolutions, an unknown bitrate", [](VideoCapabilityConfiguration &e) { e.supportsResolution = true; e.supportsBitrate = true; },
            [](GenerationDraft &d) { d.videoResolution = QStringLiteral("1080p"); d.videoBitrate = QStringLiteral("max"); },
            5, QStringLiteral("1080p"), QStringLiteral("standard"), false},
        {"native audio turns sound on when never chosen", [](VideoCapabilityConfiguration &e) { e.nativeAudio = true; },
            [](GenerationDraft &d) { d.videoGenerateAudio = false; d.videoSoundChosen = false; }, 5, QString(), QString(), true},
        {"a chosen silence stays", [](VideoCapabilityConfiguration &e) { e.nativeAudio = true; },
            [](GenerationDraft &d) { d.videoGenerateAudio = false; d.videoSoundChosen = true; }, 5, QString(), QString(), false},
        {"no native audio turns sound off", [](VideoCapabilityConfiguration &) {},
            [](GenerationDraft &d) { d.videoGenerateAudio = true; d.videoSoundChosen = true; }, 5, QString(), QString(), false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsFixture fixture;
        useVideoEngine(fixture, testCase.engine);
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.kind = CreationKind::video;
            // No tool is connected, so nothing offers this model. It must still be there after the
            // call, which keeps the trimming of settings apart from the choice of an engine.
            draft.model = QStringLiteral("kept");
            // Set before the row's own edit so that a row can override it. The rows about
            // resolution, bitrate and sound leave it alone and expect 5 back.
            draft.durationSeconds = 5;
            testCase.draft(draft);
        });
        fixture.runs->applySourceSelection();
        const auto &draft = fixture.model->draft();
        EXPECT_EQ(draft.durationSeconds, testCase.seconds);
        EXPECT_EQ(draft.videoResolution, testCase.resolution);
        EXPECT_EQ(draft.videoBitrate, testCase.bitrate);
        // Native audio turns sound on only while videoSoundChosen is false, so a silence the
        // person chose survives. Without native audio the sound goes off even when it was chosen.
        EXPECT_EQ(draft.videoGenerateAudio, testCase.audio);
        EXPECT_EQ(draft.model, QStringLiteral("kept"));
    }
}

TEST(DraftTrims, ValuesOfOneFamilyShareAnOption)
{
    // Both capability entries carry the family key "kling" but different family labels, which lets
    // the test tell which of the two labels wins. The variant labels stay with their own model
    // value.
    auto managed = managedProvider("{33333333-3333-3333-3333-333333333333}", "managed");
    MCPToolPolicy policy;
    policy.name = QStringLiteral("make_video");
    VideoCapabilityConfiguration pro;
    pro.family = QStringLiteral("kling");
    pro.familyLabel = QStringLiteral("Kling 2");
    pro.variantLabel = QStringLiteral("Pro");
    VideoCapabilityConfiguration standard;
    standard.family = QStringLiteral("kling");
    standard.familyLabel = QStringLiteral("Kling Two");
    standard.variantLabel = QStringLiteral("Standard");
    policy.modelVideoCapabilities = std::map<QString, VideoCapabilityConfiguration>{
        {QStringLiteral("kling_v2-pro"), pro}, {QStringLiteral("kling_v2-std"), standard}};
    managed.toolPolicies = {policy};
    // The policies sit on the managed provider while the tool is connected on the fixture's own
    // one. They reach it because both use the tool name make_video.
    RunsFixture fixture(runsConfiguration({managed}));
    fixture.connectTools({runsTool("make_video", kVideoModelsSchema)});

    const auto families = fixture.runs->videoModelFamilies();
    // Three model values give two families: "kling" with two variants, and "veo-3", which has no
    // capability entry and so stands alone under its own value. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[0].familyID, QStringLiteral("kling"));
    EXPECT_EQ(families[0].label, QStringLiteral("Kling Two")) << "the later value names the family";
    ASSERT_EQ(families[0].variants.size(), 2u);
    EXPECT_EQ(families[0].variants[0].model, QStringLiteral("kling_v2-pro"));
    EXPECT_EQ(families[0].variants[0].label, QStringLiteral("Pro"));
    EXPECT_EQ(families[0].variants[1].label, QStringLiteral("Standard"));
    EXPECT_EQ(families[1].familyID, QStringLiteral("veo-3"));

    // An empty model takes the first family's first variant of the chosen service, which stays chosen.
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::video; });
    // The draft's model is empty here, so the call fills model and tool name together as a pair.
    // Had it filled only the model, the draft would name a value without saying which tool takes
    // it.
    fixture.runs->applySourceSelection();
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("kling_v2-pro"));
    EXPECT_EQ(fixture.model->draft().toolName, QStringLiteral("make_video"));
    EXPECT_EQ(fixture.model->selectedProviderID(), fixture.provider.id);
    ASSERT_TRUE(fixture.runs->selectedVideoModelFamily());
    EXPECT_EQ(fixture.runs->selectedVideoModelFamily()->familyID, QStringLiteral("kling"));
}

// With two services connected, a clip draft without an engine takes the first engine of the service the person chose,
// never another service's: the program's choice of service is the person's alone. A chosen service that makes no clip
// leaves the engine to pick.
TEST(DraftTrims, AClipDraftWithoutAnEngineTakesOneOfTheChosenServiceAndLeavesTheChoiceAlone)
{
    // `otherTool` is the single tool of the chosen service and `model` is what the draft must end
    // with. The first service offers clip models in both rows, beginning with kling_v2-pro, so a
    // selection that ignored the chosen service would show that value instead of veo-3 or the
    // empty text.
    const struct {
        const char *name;
        const char *otherTool;
        const char *model;
    } cases[] = {
        {"the chosen service makes clips", "make_video", "veo-3"},
        {"the chosen service makes only pictures", "make_image", ""},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsFixture fixture;
        fixture.connectTools({runsTool("make_video", kVideoModelsSchema)});
        const MCPProvider other{QUuid::createUuid(), QStringLiteral("Other"), QUrl(QStringLiteral("https://other.example/mcp")),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        auto providers = fixture.model->providers();
        // setProviders takes the whole list, so the new service is added to a copy of the present
        // one. Passing it alone would drop the fixture's own provider.
        providers.push_back(other);
        fixture.model->setProviders(providers);
        // QLatin1String compares the characters. Using == on two `const char *` values would
        // compare their addresses.
        const char *otherSchema = QLatin1String(testCase.otherTool) == QLatin1String("make_video")
            ? R"({"type":"object","properties":{"prompt":{"type":"string"},"model":{"type":"string","enum":["veo-3"]}}})"
            : R"({"type":"object","properties":{"prompt":{"type":"string"}}})";
        // The second service is connected by hand: its server information brings the tool, the
        // status marks it connected, and only then is it selected. applySourceSelection further
        // down relies on all three.
        fixture.connections->setServerInfo(other.id, MCPServerInfo{QStringLiteral("other"), std::nullopt, std::nullopt,
            {runsTool(testCase.otherTool, otherSchema)}});
        fixture.model->setConnectionStatus(other.id, ConnectionStatus::connected(1));
        fixture.model->setSelectedProviderID(other.id);
        // In the second row the chosen service has only make_image, so these families come from
        // the first service. This shows that an engine was there to take, and that the model left
        // empty below is a refusal rather than a lack of engines.
        ASSERT_FALSE(fixture.runs->videoModelFamilies().empty());

        fixture.editDraft([](GenerationDraft &draft) {
            draft.kind = CreationKind::video;
            draft.model.clear();
        });
        fixture.runs->applySourceSelection();
        EXPECT_EQ(fixture.model->selectedProviderID(), other.id);
        EXPECT_EQ(fixture.model->draft().model, QString::fromLatin1(testCase.model));
    }
}

TEST(DraftTrims, CreationKindSwitch)
{
    RunsFixture fixture;
    // The two kinds read different lists: the video page takes its shape from aspectRatios and the
    // picture page from imageAspectRatios. Both hold 1:1, so the draft's shape would be valid on
    // either page and a change of it cannot come from trimming.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        document.ui.aspectRatios = {QStringLiteral("1:1"), QStringLiteral("16:9")};
        document.ui.imageAspectRatios = QStringList{QStringLiteral("4:5"), QStringLiteral("1:1")};
        // The last number is the length a first visit starts with. The draft's 3 seconds lie
        // between 2 and 12, so clamping alone would have left 3 where the test expects 6.
        document.ui.durationRanges[QStringLiteral("Video")] = DurationRangeConfiguration{2, 12, 6};
    });
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.aspectRatio = QStringLiteral("1:1");
        draft.toolName = QStringLiteral("make_image");
        draft.model = QStringLiteral("m1");
        draft.durationSeconds = 3;
    });
    // No tool is connected and no default model has been stored yet, so the video page has no
    // engine of its own to show, and the picture page's make_image and m1 must not come along.
    fixture.runs->selectCreationKind(CreationKind::video);
    EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("16:9")) << "even though 1:1 is offered too";
    EXPECT_EQ(fixture.model->draft().durationSeconds, 6);
    EXPECT_TRUE(fixture.model->draft().toolName.isEmpty());
    EXPECT_TRUE(fixture.model->draft().model.isEmpty());

    // Back on the picture page: its own shape, length and engine, whatever the clip page chose.
    fixture.runs->selectCreationKind(CreationKind::image);
    EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("1:1"));
    EXPECT_EQ(fixture.model->draft().durationSeconds, 3);
    EXPECT_EQ(fixture.model->draft().toolName, QStringLiteral("make_image"));
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("m1"));
    // The page shown asked for again changes nothing of what the person left on it.
    fixture.editDraft([](GenerationDraft &draft) { draft.aspectRatio = QStringLiteral("4:5"); });
    // A full copy, so the comparison below covers the whole draft. The shape was just changed from
    // 1:1 to 4:5, so a repeated call that loaded the page's earlier values again would be noticed.
    const GenerationDraft shown = fixture.model->draft();
    fixture.runs->selectCreationKind(CreationKind::image);
    EXPECT_EQ(fixture.model->draft(), shown);

    // The stored default model of the new kind brings its tool back.
    fixture.connectTools({runsTool("make_image", kImageRulesSchema), runsTool("make_video", kVideoModelsSchema)});
    // The video page was visited before but left without an engine, so the stored default fills it
    // on this visit. veo-3 is the last value of the enum; taking simply the first one would give
    // kling_v2-pro.
    fixture.environment.defaults->setValue(defaultModelKey(CreationKind::video), QStringLiteral("veo-3"));
    fixture.runs->selectCreationKind(CreationKind::video);
    EXPECT_EQ(fixture.model->draft().toolName, QStringLiteral("make_video"));
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("veo-3"));
}

// Each Create page keeps its own shape, engine and words to avoid: set on one page, the others read the same after
// each visit, and every page reads them again after a launch on the same settings. A page first visited starts from
// the kind's defaults, never from the page visited before it.
TEST(DraftTrims, EachPageKeepsItsOwnShapeEngineAndWordsToAvoidAcrossVisitsAndALaunch)
{
    RunsFixture fixture;
    // Kept as a named function because it is applied again to each rebuilt model. The alias ties
    // the aspect ratio setting to the schema property aspect_ratio, whose enum allows a clip only
    // 16:9 and 9:16.
    const auto shapes = [](TessaryRemoteConfiguration &document) {
        document.ui.aspectRatios = {QStringLiteral("1:1"), QStringLiteral("16:9"), QStringLiteral("9:16")};
        document.ui.imageAspectRatios = QStringList{QStringLiteral("4:5"), QStringLiteral("1:1"), QStringLiteral("16:9")};
        document.routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
    };
    fixture.setConfiguration(shapes);
    // The service kept as a launch finds it.
    fixture.connections->saveProviders();
    // Saving the providers and selecting one leave both where a later model can find them. The
    // assertion on selectedProviderID after the rebuild depends on this.
    fixture.connections->selectProvider(fixture.provider.id);
    const std::vector<MCPTool> tools{runsTool("make_image", kImageRulesSchema),
        runsTool("make_video", R"({"type":"object","properties":{"prompt":{"type":"string"},
            "aspect_ratio":{"type":"string","enum":["16:9","9:16"]},"model":{"type":"string","enum":["kling_v2-pro","veo-3"]}}})")};
    fixture.connectTools(tools);

    // The two pages differ in each column, so a value carried from one page to the other shows up
    // whichever field it is in.
    const struct Page {
        CreationKind kind;
        const char *shape;
        const char *tool;
        const char *model;
        const char *avoid;
    } pages[] = {{CreationKind::image, "1:1", "make_image", "free", "blur"},
        {CreationKind::video, "9:16", "make_video", "veo-3", "shaky camera"}};
    for (const Page &page : pages) {
        // The kind is switched first so that the source and the edit land on the page they belong
        // to. Shape and words to avoid are written last and are therefore the state in which the
        // page is left.
        fixture.runs->selectCreationKind(page.kind);
        fixture.runs->selectSource(fixture.provider.id, QString::fromLatin1(page.tool), QString::fromLatin1(page.model));
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.aspectRatio = QString::fromLatin1(page.shape);
            draft.negativePrompt = QString::fromLatin1(page.avoid);
        });
    }
    // The model is passed in because fixture.model becomes another object after each launch.
    // EXPECT rather than ASSERT lets one visit report all the fields that differ.
    const auto reads = [](const AppModel &model, const Page &page) {
        const GenerationDraft &draft = model.draft();
        EXPECT_EQ(draft.kind, page.kind);
        EXPECT_EQ(draft.aspectRatio, QString::fromLatin1(page.shape));
        EXPECT_EQ(draft.toolName, QString::fromLatin1(page.tool));
        EXPECT_EQ(draft.model, QString::fromLatin1(page.model));
        EXPECT_EQ(draft.negativePrompt, QString::fromLatin1(page.avoid));
    };
    // Two rounds: the first reads what the loop above left on each page, the second shows that a
    // visit followed by leaving the page stores the same values again.
    for (const Page &page : {pages[0], pages[1], pages[0], pages[1]}) {
        SCOPED_TRACE(rawValue(page.kind).toStdString());
        fixture.runs->selectCreationKind(page.kind);
        reads(*fixture.model, page);
    }
    // A page visited for the first time takes nothing of the page before it.
    fixture.runs->selectCreationKind(CreationKind::music);
    EXPECT_TRUE(fixture.model->draft().negativePrompt.isEmpty());
    EXPECT_NE(fixture.model->draft().toolName, QStringLiteral("make_video"));
    // The program starts on the page that was shown last, so the picture page is chosen before the
    // model goes away. The check at the launch expects pages[0] for that reason.
    fixture.runs->selectCreationKind(CreationKind::image);

    // A launch on the same settings: the page the program starts on, then each page visited.
    fixture.runs = nullptr;
    fixture.connections = nullptr;
    // Both helpers were attached to this model, so the pointers to them are cleared before it is
    // destroyed. The new model is built on the same environment, and the connections are attached
    // before the runs so that the selected service is known when the starting page is set up.
    fixture.model.reset();
    fixture.model = fixture.makeModel();
    fixture.connections = ProviderConnections::attach(*fixture.model);
    fixture.runs = GenerationRuns::attach(*fixture.model);
    ASSERT_EQ(fixture.model->selectedProviderID(), fixture.provider.id);
    fixture.setConfiguration(shapes);
    fixture.connectTools(tools);
    {
        SCOPED_TRACE("at the launch");
        reads(*fixture.model, pages[0]);
    }
    // Starts with the video page because the picture page is already shown; selecting that one
    // again would change nothing and prove little.
    for (const Page &page : {pages[1], pages[0], pages[1]}) {
        SCOPED_TRACE(rawValue(page.kind).toStdString() + " after the launch");
        fixture.runs->selectCreationKind(page.kind);
        reads(*fixture.model, page);
    }
    fixture.runs->selectCreationKind(CreationKind::image);

    // A launch whose service is chosen only after the page it starts on was set up (a test service given at the
    // start): the engine waits for it, stays stored meanwhile and comes back once the service is chosen.
    fixture.runs = nullptr;
    fixture.connections = nullptr;
    fixture.model.reset();
    fixture.model = fixture.makeModel();
    fixture.connections = ProviderConnections::attach(*fixture.model);
    // A random id names a service that is not in the list. Placed between the two attach calls, it
    // makes the runs set up their page while no tool of the selected service is known.
    fixture.model->setSelectedProviderID(QUuid::createUuid());
    fixture.runs = GenerationRuns::attach(*fixture.model);
    fixture.setConfiguration(shapes);
    // The key is written out in full, so renaming it in the program fails here, just as it would
    // lose the engine people have stored under the old name.
    const QString storedModel = QStringLiteral("create.page.Image.model");
    EXPECT_EQ(fixture.environment.defaults->string(storedModel), QStringLiteral("free")) << "not emptied by the launch";
    fixture.connections->selectProvider(fixture.provider.id);
    fixture.connectTools(tools);
    // Work that the choice of service queued on the event loop runs here, before the draft is
    // read.
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("its service chosen after the launch");
        reads(*fixture.model, pages[0]);
        EXPECT_EQ(fixture.environment.defaults->string(storedModel), QStringLiteral("free"));
    }
}

TEST(DraftTrims, RestoreSourceSelectionNeedsAnOfferedModel)
{
    const struct {
        const char *name;
        const char *stored;
        QString tool;
        QString model;
    } cases[] = {
        {"an offered model", "none", QStringLiteral("make_image"), QStringLiteral("none")},
        {"a model no tool offers", "missing", QString(), QString()},
        {"an empty text", "", QString(), QString()},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsFixture fixture;
        // make_video comes first and make_image second, so the tool has to be found by the stored
        // model value and not by its position: only make_image offers "none".
        fixture.connectTools({runsTool("make_video", kVideoModelsSchema), runsTool("make_image", kImageRulesSchema)});
        fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
        fixture.environment.defaults->setValue(defaultModelKey(CreationKind::image), QString::fromLatin1(testCase.stored));
        fixture.runs->restoreSourceSelection(CreationKind::image);
        // Tool and model are restored together or not at all. For a value that no tool offers, and
        // for an empty text, the draft stays without either, so it cannot name a model no tool
        // takes.
        EXPECT_EQ(fixture.model->draft().toolName, testCase.tool);
        EXPECT_EQ(fixture.model->draft().model, testCase.model);
    }
}

TEST(DraftTrims, ElementsAreNamedAfterThoseThere)
{
    RunsFixture fixture;
    useVideoEngine(fixture, [](VideoCapabilityConfiguration &engine) {
        engine.firstFrame = true;
        engine.elements = true;
        engine.maximumElements = 4;
        engine.maximumElementImages = 3;
    });
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.model = QStringLiteral("kept");
    });
    const QUrl picture(QStringLiteral("https://media.example/e.png"));
    const QUrl clip(QStringLiteral("https://media.example/e.mp4"));
    fixture.runs->addKlingElement({picture, picture}, false);
    fixture.runs->addKlingElement({picture}, false);
    fixture.runs->addKlingElement({clip}, true);
    // A copy of the list as it stands after three additions. The ids below are read from it, so
    // they stay valid while the draft's own list changes.
    const auto elements = fixture.model->draft().klingElements;
    ASSERT_EQ(elements.size(), 3u);
    // The name is the number of elements already there plus one: two were present when the clip
    // was added, which gives 3.
    EXPECT_EQ(elements[2].name, QStringLiteral("Element 3"));

    // The element holds two pictures and is offered three more. One fits under the limit of 3 and
    // the rest are left out, instead of the whole call being refused.
    fixture.runs->addKlingElementReferences({picture, picture, picture}, elements[0].id);
    EXPECT_EQ(fixture.model->draft().klingElements[0].references.size(), 3u) << "filled up to 3 pictures";
    fixture.runs->addKlingElementReferences({picture}, elements[2].id);
    EXPECT_EQ(fixture.model->draft().klingElements[2].references.size(), 1u) << "an element with a clip takes none";

    fixture.runs->removeKlingElementReference(QUuid::createUuid(), elements[1].id);
    EXPECT_EQ(fixture.model->draft().klingElements.size(), 3u) << "an unknown reference changes nothing";
    // The second element has a single picture, so taking it away removes the element itself and
    // three elements become two.
    fixture.runs->removeKlingElementReference(elements[1].references[0].id, elements[1].id);
    ASSERT_EQ(fixture.model->draft().klingElements.size(), 2u);
    // The elements that remain are not renumbered, so the list now reads "Element 1" and "Element
    // 3".
    EXPECT_EQ(fixture.model->draft().klingElements[1].name, QStringLiteral("Element 3"));
    // Two elements are present, so the new one is again called "Element 3" and the name appears
    // twice. Names are therefore no key; the calls above find an element by its id.
    fixture.runs->addKlingElement({picture}, false);
    EXPECT_EQ(fixture.model->draft().klingElements.back().name, QStringLiteral("Element 3"))
        << "named after the two elements then present";
}
