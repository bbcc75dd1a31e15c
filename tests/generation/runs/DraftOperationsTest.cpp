// Draft operations that keep the draft within the engine: trims, references, elements, voices, the library list.
#include "tests/generation/runs/RunsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A video engine known only from the configured defaults (no tool connected).
RunsFixture &withDefaultVideoEngine(RunsFixture &fixture)
{
    // Whatever is not set here keeps the struct's default, and the tests below rely on that: with
    // this engine, reference videos, Kling elements and shots are refused, while frames, two
    // pictures and one voice sample are taken.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        VideoCapabilityConfiguration engine;
        engine.firstFrame = true;
        engine.lastFrame = true;
        engine.referenceImages = true;
        engine.maximumReferenceImages = 2;
        engine.voiceReferences = true;
        engine.maximumVoiceReferences = 1;
        document.ui.videoDefaultCapabilities = engine;
    });
    // The prompt is not blank because a run with neither text nor a shot is refused for its text
    // before anything else is looked at.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.prompt = QStringLiteral("p");
    });
    return fixture;
}

std::vector<ReferenceRole> rolesOf(const std::vector<ReferenceAsset> &references)
{
    // One role per reference, in draft order and with repeats kept, so comparing two lists checks
    // number and order as well as kind.
    std::vector<ReferenceRole> roles;
    for (const auto &reference : references)
        roles.push_back(reference.role);
    return roles;
}

} // namespace

// An engine change keeps every file and shot the person gave, whatever the engine takes; what it cannot take is
// named before the price, one thing after another as the person removes them, until the draft runs.
TEST(DraftOperations, ApplySourceSelectionKeepsThePersonsFilesAndNamesWhatTheEngineCannotTake)
{
    RunsFixture fixture;
    withDefaultVideoEngine(fixture);
    // The positions matter, because later steps remove files by their index here: 0 is the video,
    // 1 and 3 are first frames, 2, 4 and 5 are pictures. That makes three pictures against a limit
    // of 2, two first frames against 1 and, below, two voice samples against 1.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.references = {runsReference(ReferenceRole::referenceVideo), runsReference(ReferenceRole::firstFrame),
            runsReference(ReferenceRole::referenceImage), runsReference(ReferenceRole::firstFrame),
            runsReference(ReferenceRole::referenceImage), runsReference(ReferenceRole::referenceImage)};
        draft.klingElements.push_back({QUuid::createUuid(), QStringLiteral("Element 1"), {runsReference(ReferenceRole::klingElementImage)}});
        draft.klingVoices = {runsReference(ReferenceRole::klingVoice), runsReference(ReferenceRole::klingVoice)};
        // A single shot is enough to be refused by this engine; it does not take two.
        draft.videoShots.push_back({QUuid::createUuid(), QStringLiteral("a"), 3});
        draft.videoRelaxed = true;
        draft.videoGenerateAudio = true;
    });
    // A copy, not a reference: the comparisons need the state from before the call, and the
    // removals further down still look up ids in it after the draft itself has shrunk.
    const auto before = fixture.model->draft();
    fixture.runs->applySourceSelection();
    const auto &draft = fixture.model->draft();
    EXPECT_EQ(draft.references, before.references) << "every file stays, in its order";
    EXPECT_EQ(draft.klingElements, before.klingElements);
    EXPECT_EQ(draft.klingVoices, before.klingVoices);
    EXPECT_EQ(draft.videoShots, before.videoShots);
    EXPECT_FALSE(draft.videoRelaxed) << "a setting the engine lacks is still fitted";

    // Each removal, as the person's remove control makes it, brings the next thing the engine cannot take.
    const auto removing = [&fixture](std::function<void(GenerationDraft &)> change) {
        // The edits add up from call to call, as all of them act on the same draft. The
        // expectations below therefore depend on their order, and moving one changes which message
        // comes next.
        fixture.editDraft(std::move(change));
        return fixture.runs->validateDraft();
    };
    // The inner lambda holds the id by value because it runs after this outer call has returned.
    // Matching by id rather than by index is needed since positions shift: once the video is gone,
    // the file that was at 5 sits at 4.
    const auto withoutReference = [](QUuid id) {
        return [id](GenerationDraft &edited) {
            std::erase_if(edited.references, [&id](const ReferenceAsset &each) { return each.id == id; });
        };
    };
    EXPECT_EQ(fixture.runs->validateDraft(), QStringLiteral("This engine makes one shot at a time."));
    // With the shot gone, kinds of input the engine lacks altogether are named together in one
    // sentence, ahead of kinds it takes but in a smaller number.
    EXPECT_EQ(removing([](GenerationDraft &edited) { edited.videoShots.clear(); }),
        QStringLiteral("This engine takes no reference videos or Kling elements: remove them or choose another engine."));
    // While inputs are what stands in the way, both calls give the same text; at the end both give
    // no value.
    EXPECT_EQ(fixture.runs->untakenInputs(), fixture.runs->validateDraft());
    EXPECT_EQ(removing(withoutReference(before.references[0].id)),
        QStringLiteral("This engine takes no Kling elements: remove them or choose another engine."));
    // Three pictures remain, at the old positions 2, 4 and 5, against the limit of 2. The first
    // frames are not part of that count, or it would be 5.
    EXPECT_EQ(removing([](GenerationDraft &edited) { edited.klingElements.clear(); }),
        QStringLiteral("This engine takes up to 2 reference files, but 3 were attached."));
    // Dropping the last picture leaves two, which fit, so the next excess is named: first frames
    // at the old positions 1 and 3, where one is allowed.
    EXPECT_EQ(removing(withoutReference(before.references[5].id)),
        QStringLiteral("This engine takes up to 1 reference file, but 2 were attached.")) << "two first frames";
    // One first frame is left now, so the same sentence comes from the voice samples, 2 against a
    // limit of 1. The text alone cannot tell the two cases apart, hence the notes on the
    // expectations.
    EXPECT_EQ(removing(withoutReference(before.references[3].id)),
        QStringLiteral("This engine takes up to 1 reference file, but 2 were attached.")) << "two voice samples";
    EXPECT_EQ(removing([](GenerationDraft &edited) { edited.klingVoices.clear(); }), std::nullopt);
    EXPECT_EQ(fixture.runs->untakenInputs(), std::nullopt);
}

TEST(DraftOperations, AttachReferencesHoldsFramesAndGroups)
{
    RunsFixture fixture;
    withDefaultVideoEngine(fixture);
    const QUrl first(QStringLiteral("https://media.example/1.png"));
    const QUrl second(QStringLiteral("https://media.example/2.png"));

    // A last frame needs a first frame already in the draft. The refusal leaves the draft
    // untouched and reaches the person through the activity text.
    fixture.runs->attachReferences({first}, ReferenceRole::lastFrame);
    EXPECT_TRUE(fixture.model->draft().references.empty());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Add the first frame before the last frame."));

    // A frame role has a single place, so even two addresses in one call cannot leave two first
    // frames, and a later call puts its file in place of the earlier one.
    fixture.runs->attachReferences({first, second}, ReferenceRole::firstFrame);
    fixture.runs->attachReferences({second}, ReferenceRole::firstFrame);
    // An assertion rather than an expectation, because the next line indexes the first element and
    // must not run on an empty list.
    ASSERT_EQ(fixture.model->draft().references.size(), 1u);
    EXPECT_EQ(fixture.model->draft().references[0].url, second) << "a new frame replaces the old one";

    // Three pictures are offered and two are added, which is the engine's limit. The first frame
    // does not use up a place: the draft ends with three references, one frame and two pictures.
    fixture.runs->attachReferences({first, second, first}, ReferenceRole::referenceImage);
    EXPECT_EQ(rolesOf(fixture.model->draft().references), (std::vector<ReferenceRole>{ReferenceRole::firstFrame,
        ReferenceRole::referenceImage, ReferenceRole::referenceImage})) << "two pictures fit";

    // The capabilities are reached through an optional value that the helper above has already
    // filled, so this change must come after it. The two groups exclude each other: frames on one
    // side, reference pictures on the other.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        document.ui.videoDefaultCapabilities->exclusiveReferenceGroups =
            std::vector<QStringList>{{QStringLiteral("firstFrame"), QStringLiteral("lastFrame")}, {QStringLiteral("referenceImages")}};
    });
    // Keeps the first frame at index 0 and drops both pictures, so the draft starts out with files
    // of the frame group alone.
    fixture.editDraft([](GenerationDraft &draft) { draft.references.resize(1); });
    fixture.runs->attachReferences({first}, ReferenceRole::referenceImage);
    EXPECT_EQ(fixture.model->draft().references.size(), 1u);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("This model keeps frame animation and multimodal "
                                                            "references in separate modes. Remove the other inputs first."));
    // Passes both rules at once: a first frame is present, and first and last frame belong to one
    // group, so the count goes from 1 to 2.
    fixture.runs->attachReferences({first}, ReferenceRole::lastFrame);
    EXPECT_EQ(fixture.model->draft().references.size(), 2u) << "the same group is accepted";
}

TEST(DraftOperations, VoiceSampleTurnsSoundOnAndElementsNeedSupport)
{
    RunsFixture fixture;
    withDefaultVideoEngine(fixture);
    // Marks the sound setting as already chosen, to show that a voice sample still turns sound on
    // and leaves this mark as it was.
    fixture.editDraft([](GenerationDraft &draft) { draft.videoSoundChosen = true; });
    fixture.runs->addKlingElement({QUrl(QStringLiteral("https://media.example/e.png"))}, false);
    EXPECT_TRUE(fixture.model->draft().klingElements.empty()) << "the engine takes no elements";
    // Two addresses against a limit of one voice sample: one is stored and the call still takes
    // effect, instead of the whole request being refused.
    fixture.runs->addVoiceSample({QUrl(QStringLiteral("https://media.example/v.mp3")), QUrl(QStringLiteral("https://media.example/w.mp3"))});
    EXPECT_EQ(fixture.model->draft().klingVoices.size(), 1u);
    EXPECT_TRUE(fixture.model->draft().videoGenerateAudio);
    EXPECT_TRUE(fixture.model->draft().videoSoundChosen);
}

TEST(DraftOperations, LibraryAssetsOnceEach)
{
    RunsFixture fixture;
    const auto asset = [](const char *provider, std::optional<QString> remoteID, const char *source) {
        GeneratedAsset made;
        // A fresh id for each piece, even for those meant as duplicates, so the result shows
        // exactly which entry of a pair was kept.
        made.id = QUuid::createUuid();
        made.providerName = QString::fromLatin1(provider);
        made.remoteID = std::move(remoteID);
        // A null source leaves the address unset, which gives pieces that have no address to be
        // compared by.
        if (source)
            made.sourceURL = QUrl(QString::fromLatin1(source));
        return made;
    };
    // Entry 1 repeats entry 0 through service and remote id, with the service's letter case
    // ignored, although the addresses differ. Entry 2 has the same remote id under another service
    // and stays. Entry 3 comes from another service than entry 0, and there letter case, query and
    // fragment do not make the address a different one, so it is dropped.
    const std::vector<GeneratedAsset> remote{
        asset("Vemaris", QStringLiteral("r1"), "https://cdn.example/a.mp4?token=1"),
        asset("vemaris", QStringLiteral("r1"), "https://cdn.example/b.mp4"),
        asset("Other", QStringLiteral("r1"), "https://cdn.example/c.mp4"),
        asset("Other", QStringLiteral("r2"), "https://CDN.example/A.mp4?token=2#t"),
        asset("Other", std::nullopt, nullptr),
        asset("Other", std::nullopt, nullptr),
        asset("Other", QStringLiteral("r3"), "file:///tmp/x/../clip.mp4"),
        asset("Other", QStringLiteral("r4"), "file:///tmp/clip.mp4"),
        // One service's pieces told apart by nothing but their query: each is a piece of its own, also when a piece
        // of the same address without its query was listed before.
        asset("Vemaris", QStringLiteral("r5"), "https://cdn.example/a.mp4?id=5"),
        asset("Vemaris", QStringLiteral("r6"), "https://cdn.example/a.mp4?id=6"),
        // The same whole address under another id of that service, or by another service: one piece listed twice.
        asset("Vemaris", QStringLiteral("r7"), "https://cdn.example/a.mp4?id=6"),
        asset("Other", QStringLiteral("r8"), "https://cdn.example/a.mp4?id=7"),
        // A piece no service names by an id, at such an address: the piece listed above.
        asset("Vemaris", std::nullopt, "https://cdn.example/a.mp4?id=8"),
    };
    fixture.model->library().setRemoteLibraryAssets(remote);
    const auto listed = fixture.runs->libraryAssets();
    std::vector<QUuid> ids;
    for (const auto &item : listed)
        ids.push_back(item.id);
    // Thirteen pieces go in and seven come out, in their listed order, the earlier of each pair
    // being kept. Entries 4 and 5 both stay, since having neither id nor address does not make
    // them equal. Entry 7 goes because the path of entry 6 becomes /tmp/clip.mp4 once its ".." is
    // resolved.
    EXPECT_EQ(ids, (std::vector<QUuid>{remote[0].id, remote[2].id, remote[4].id, remote[5].id, remote[6].id,
                       remote[8].id, remote[9].id}));

    // Forty pieces of one service and one model whose addresses differ only by their query, of each kind: all of them.
    std::vector<GeneratedAsset> many;
    for (const MediaKind kind : {MediaKind::image, MediaKind::video, MediaKind::audio}) {
        for (int index = 0; index < 40; ++index) {
            // Kind and index together make the remote id, so no id repeats across the three kinds.
            // The address passed here merely fills the parameter and is replaced just below.
            GeneratedAsset piece = asset("Vemaris", QStringLiteral("%1-%2").arg(int(kind)).arg(index),
                "https://media.example/v1/media?id=0");
            piece.sourceURL = QUrl(QStringLiteral("https://media.example/v1/media?kind=%1&id=%2").arg(int(kind)).arg(index));
            piece.kind = kind;
            piece.modelName = QStringLiteral("Seedream 4");
            many.push_back(std::move(piece));
        }
    }
    fixture.model->library().setRemoteLibraryAssets(many);
    // 3 kinds of 40 pieces make 120, and the equal count also shows that the second list took the
    // place of the first instead of being added to it.
    EXPECT_EQ(fixture.runs->libraryAssets().size(), many.size());
}

TEST(DraftOperations, SoundtrackKeepsOneVideoInspiration)
{
    RunsFixture fixture;
    // Starts in the advanced mode so that the change to the simple mode, checked below, is the
    // work of the soundtrack call.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::music;
        draft.musicMode = MusicMode::advanced;
    });
    fixture.runs->makeSoundtrack(QUrl(QStringLiteral("https://media.example/one.mp4")), QStringLiteral("One"), std::nullopt);
    fixture.runs->makeSoundtrack(QUrl(QStringLiteral("https://media.example/two.mp4")), QStringLiteral("Two"), std::nullopt);
    const auto &draft = fixture.model->draft();
    EXPECT_EQ(draft.musicMode, MusicMode::simple);
    // The second video replaces the first as inspiration; they do not pile up.
    ASSERT_EQ(draft.musicInspo.size(), 1u);
    EXPECT_EQ(draft.musicInspo[0].title, QStringLiteral("Two"));
    EXPECT_EQ(fixture.runs->toolRequest(), QStringLiteral("music"));
    // The serial goes up with each call, here to 2, although the requested tool is "music" both
    // times. The name alone would not show that a second request was made.
    EXPECT_EQ(fixture.runs->toolRequestSerial(), 2);
}

TEST(DraftOperations, ARunChecksItsTextAndItsProviderFirst)
{
    const struct {
        const char *name;
        std::function<void(GenerationDraft &)> edit;
        QString failure;
        // Tells the two stages apart: a text failure leaves the connection view closed, while a
        // draft that passes the text check fails on the unconnected provider and opens it. A draft
        // with both problems gets the text message, as in the first case.
        bool opensConnection;
    } cases[] = {
        {"blank prompt", [](GenerationDraft &d) { d.prompt = QStringLiteral(" \n\t "); },
            QStringLiteral("Describe what you want to create first."), false},
        {"blank prompt with a shot", [](GenerationDraft &d) {
             // The shot's own text stands in for the blank prompt, so this draft gets past the
             // text check and stops at the provider.
             d.kind = CreationKind::video;
             d.prompt = QStringLiteral("  ");
             d.videoShots.push_back({QUuid::createUuid(), QStringLiteral("a"), 5});
         }, QStringLiteral("Connect Own before creating."), true},
        {"sounds are checked on the sound prompt", [](GenerationDraft &d) {
             // In the sounds mode the ordinary prompt does not count: "a song" is filled in, yet
             // the run is refused as having no description.
             d.kind = CreationKind::music;
             d.musicMode = MusicMode::sounds;
             d.prompt = QStringLiteral("a song");
         }, QStringLiteral("Describe what you want to create first."), false},
        {"a described sound", [](GenerationDraft &d) {
             d.kind = CreationKind::music;
             d.musicMode = MusicMode::sounds;
             d.soundPrompt = QStringLiteral("rain");
         }, QStringLiteral("Connect Own before creating."), true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new fixture for each case, so that a failed state or an opened connection view cannot
        // carry over into the next one.
        RunsFixture fixture;
        fixture.editDraft(testCase.edit);
        // Queued before a run that is bound to fail, to show that the target is used up even when
        // nothing gets created.
        fixture.runs->setQueuedStoryboardTarget(sceneTarget("sb-1", "scene-1"));
        // A marker text: the failure must show up in the generation state and leave the activity
        // text alone.
        fixture.model->setActivityText(QStringLiteral("before"));
        run(fixture.runs->generate());
        EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(testCase.failure));
        EXPECT_EQ(fixture.model->showingConnection(), testCase.opensConnection);
        EXPECT_EQ(fixture.runs->queuedStoryboardTarget(), std::nullopt) << "a target is used by one run only";
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("before"));
    }
}

TEST(DraftOperations, TrackingWithoutPollsSaysItIsStillRendering)
{
    RunsFixture fixture;
    // With no attempts allowed, tracking reaches its "still rendering" ending at once, without
    // having to wait through any polls.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) { document.routing.polling.maxAttempts = 0; });
    const auto pending = pendingGeneration(fixture.provider.id, QStringLiteral("Own"), CreationKind::video);
    fixture.runs->addPendingGeneration(pending);
    try {
        run(fixture.runs->track(pending, fakeClient(), false));
        // Reached if tracking returns normally. Without this line a missing exception would go
        // unnoticed, as the check of the message sits in the handler.
        ADD_FAILURE() << "tracking without polls cannot deliver";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Own is still rendering. The generation remains saved and Vemaris will check it again."));
    }
    // Running out of polls is not the end of the job: the saved entry has to stay, or there would
    // be nothing left to check again later.
    EXPECT_EQ(fixture.model->savedWork().pendingGenerations().size(), 1u);
}

TEST(DraftOperations, SavedJobsArePolledWithTheConfiguredStatusToolUnlessTheyKeepTheirOwn)
{
    RunsFixture fixture;
    // The tool names are listed under the kind's name, "Video", and the id fields say under which
    // argument the job's id is sent.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        document.routing.results.statusToolNames[QStringLiteral("Video")] = {QStringLiteral("poll_video")};
        document.routing.results.statusIDFields = {QStringLiteral("task_id")};
    });
    auto pending = pendingGeneration(fixture.provider.id, QStringLiteral("Own"), CreationKind::video);
    pending.statusToolName = QStringLiteral("saved_poll");
    pending.statusArguments = {{QStringLiteral("id"), JSONValue(QStringLiteral("job-1"))}};
    // Copies of the saved name and arguments, so the later comparisons do not depend on the
    // pending entry, which is changed further down.
    const auto saved = std::make_pair(pending.statusToolName, pending.statusArguments);

    EXPECT_EQ(fixture.runs->statusCall(pending), saved) << "the server lists no configured status tool";
    // Now the configured tool is listed and its schema has a task_id property, so the call moves
    // from saved_poll with id to poll_video with task_id, both carrying job-1.
    fixture.connectTools({runsTool("make_video"), runsTool("poll_video", R"({"type":"object","properties":{"task_id":{"type":"string"}}})")});
    EXPECT_EQ(fixture.runs->statusCall(pending),
        std::make_pair(QStringLiteral("poll_video"), JSONValue::Object{{QStringLiteral("task_id"), JSONValue(QStringLiteral("job-1"))}}));
    // The job's own flag outranks the configuration: poll_video is still listed, yet the saved
    // call comes back.
    pending.keepsStatusTool = true;
    EXPECT_EQ(fixture.runs->statusCall(pending), saved);
}

TEST(DraftOperations, TryingAShowcaseExampleSetsTheOfferedEngineTheShapePictureAndPromptAndAsksForFocus)
{
    const auto example = [](const char *model) {
        ShowcaseItem item;
        item.id = QStringLiteral("x");
        item.kind = ShowcaseItem::Kind::image;
        item.prompt = QStringLiteral("A lighthouse at dusk");
        item.model = QString::fromLatin1(model);
        item.aspect = QStringLiteral("1:1");
        item.reference = QUrl(QStringLiteral("https://media.example/in.png"));
        return item;
    };
    RunsFixture fixture;
    // Attached before any example is applied, because the request for focus is read from this
    // object afterwards.
    auto *shell = ShellRequests::attach(*fixture.model);
    // The model list in the schema is what makes a model count as offered: "studio-v3" and
    // "sketch" are, "elsewhere-v9" further down is not.
    fixture.connectTools({runsTool("generate_image",
        R"({"type":"object","properties":{"prompt":{"type":"string"},"model":{"type":"string","enum":["studio-v3","sketch"]}}})")});
    // A reference of the person's own is in place first, so the check below can tell replacing
    // from adding: one file must remain, the example's.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.references = {runsReference(ReferenceRole::reference, "https://media.example/mine.png")};
    });

    // A model the connected service offers: its tool and model are chosen.
    fixture.runs->applyShowcaseItem(example("sketch"), CreationKind::image);
    // A copy, which does not follow later changes; it has to be fetched again after the next
    // example is applied.
    GenerationDraft draft = fixture.model->draft();
    EXPECT_EQ(draft.toolName, QStringLiteral("generate_image"));
    EXPECT_EQ(draft.model, QStringLiteral("sketch"));
    EXPECT_EQ(draft.prompt, QStringLiteral("A lighthouse at dusk"));
    EXPECT_EQ(draft.aspectRatio, QStringLiteral("1:1"));
    ASSERT_EQ(draft.references.size(), 1u);
    EXPECT_EQ(draft.references[0].url, QUrl(QStringLiteral("https://media.example/in.png")));
    EXPECT_EQ(draft.references[0].role, ReferenceRole::reference);
    EXPECT_TRUE(shell->composerFocusRequested);
    EXPECT_EQ(fixture.runs->createPrompts, (std::map<CreationKind, QString>{{CreationKind::image, QStringLiteral("A lighthouse at dusk")}}));

    // A model nobody offers leaves the engine; an aspect the engine does not offer leaves the shape; no picture
    // leaves the person's references.
    shell->composerFocusRequested = false;
    // Sets the model to the offered one that the first example did not choose, so a leftover
    // "sketch" cannot pass for an engine left alone.
    fixture.editDraft([](GenerationDraft &changed) {
        changed.model = QStringLiteral("studio-v3");
        changed.references = {runsReference(ReferenceRole::reference, "https://media.example/mine.png")};
    });
    ShowcaseItem other = example("elsewhere-v9");
    other.aspect = QStringLiteral("7:3");
    other.reference.reset();
    other.prompt.clear();
    // Read right before the call, so the check compares with whatever shape is in force then and
    // not with a fixed value.
    const QString shapeBefore = fixture.model->draft().aspectRatio;
    fixture.runs->applyShowcaseItem(other, CreationKind::image);
    draft = fixture.model->draft();
    EXPECT_EQ(draft.model, QStringLiteral("studio-v3"));
    EXPECT_EQ(draft.aspectRatio, shapeBefore);
    // An empty prompt is treated differently from a missing picture: it overwrites the text, while
    // the person's reference stays.
    EXPECT_TRUE(draft.prompt.isEmpty());
    EXPECT_EQ(fixture.runs->createPrompts.at(CreationKind::image), QString()) << "an empty prompt is remembered too";
    ASSERT_EQ(draft.references.size(), 1u);
    EXPECT_EQ(draft.references[0].url, QUrl(QStringLiteral("https://media.example/mine.png")));
    EXPECT_TRUE(shell->composerFocusRequested);

    // Music: the simple mode, and "instrumental" only as a JSON boolean.
    ShowcaseItem song = example("none");
    song.kind = ShowcaseItem::Kind::audio;
    song.model.reset();
    song.settings = {{QStringLiteral("instrumental"), JSONValue(false)}};
    fixture.runs->applyShowcaseItem(song, CreationKind::music);
    EXPECT_EQ(fixture.model->draft().kind, CreationKind::music);
    EXPECT_EQ(fixture.model->draft().musicMode, MusicMode::simple);
    EXPECT_FALSE(fixture.model->draft().instrumental);
    // The string "true" must not count as yes; reading the setting loosely as text would turn the
    // flag on here.
    song.settings = {{QStringLiteral("instrumental"), JSONValue(QStringLiteral("true"))}};
    fixture.runs->applyShowcaseItem(song, CreationKind::music);
    EXPECT_FALSE(fixture.model->draft().instrumental);
    // Each kind keeps its own prompt: the music example's is kept under music, the picture's stays.
    EXPECT_EQ(fixture.runs->createPrompts,
        (std::map<CreationKind, QString>{{CreationKind::image, QString()}, {CreationKind::music, song.prompt}}));
}

// Each kind's page keeps its own files: a switch sets those of the kind left aside and brings back those of the kind
// chosen, whatever came in between; a switch to the kind the draft already is changes none.
TEST(DraftOperations, EachKindKeepsItsOwnFilesAcrossSwitches)
{
    RunsFixture fixture;
    // The files are made once and kept outside the draft, so what comes back after a switch is
    // compared with the very same values, ids included.
    const ReferenceAsset frame = runsReference(ReferenceRole::firstFrame);
    const KlingElementDraft element{QUuid::createUuid(), QStringLiteral("Hero"), {runsReference(ReferenceRole::klingElementVideo)}};
    const ReferenceAsset sample = runsReference(ReferenceRole::klingVoice);
    const ReferenceAsset attachment = runsReference(ReferenceRole::reference);
    // The kind is chosen before the files are set, so that they belong to the video page when the
    // first step leaves it.
    fixture.runs->selectCreationKind(CreationKind::video);
    fixture.editDraft([&](GenerationDraft &draft) {
        draft.references = {frame};
        draft.klingElements = {element};
        draft.klingVoices = {sample};
    });
    // Each step gives the kind to switch to, the references expected then, whether the Kling
    // element and voice sample are back, and an optional edit made after the checks. The video
    // files return in the fifth step, after music, image and speech have come in between.
    const struct {
        CreationKind kind;
        std::vector<ReferenceAsset> references;
        bool klingParts;
        std::function<void(GenerationDraft &)> then;
    } steps[] = {
        {CreationKind::music, {}, false, {}},
        {CreationKind::image, {}, false, [&](GenerationDraft &draft) { draft.references = {attachment}; }},
        {CreationKind::image, {attachment}, false, {}},
        {CreationKind::speech, {}, false, {}},
        {CreationKind::video, {frame}, true, {}},
        {CreationKind::image, {attachment}, false, {}},
    };
    // Unlike separate cases, the steps share one fixture and build on each other: the attachment
    // added in the second is expected in the third and again in the last. Reordering them changes
    // what is expected.
    for (const auto &step : steps) {
        SCOPED_TRACE(rawValue(step.kind).toStdString());
        fixture.runs->selectCreationKind(step.kind);
        const GenerationDraft &draft = fixture.model->draft();
        EXPECT_EQ(draft.kind, step.kind);
        EXPECT_EQ(draft.references, step.references);
        EXPECT_EQ(draft.klingElements, step.klingParts ? std::vector<KlingElementDraft>{element} : std::vector<KlingElementDraft>{});
        EXPECT_EQ(draft.klingVoices, step.klingParts ? std::vector<ReferenceAsset>{sample} : std::vector<ReferenceAsset>{});
        // An empty function would throw when called, so steps without an edit are skipped here.
        if (step.then)
            fixture.editDraft(step.then);
    }
}
