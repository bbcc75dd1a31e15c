// Storyboard batches against recording seams and a real batch file: which characters, scenes and slots get an
// item (and with which prompt and voice), the empty messages, the queue replaced and written before the first
// start, a vanished target dropped for the next item, a failed save said once and made good, and a restart.
#include "RenderingTestSupport.h"

#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/rendering/StoryboardBatches.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The fixture registers its provider under this same id, so a source made by batchSource()
// resolves to a connected service.
constexpr char kBatchProvider[] = "{77777777-7777-7777-7777-777777777777}";

// The default tool makes pictures. A caller that wants videos or speech passes another name, which
// has to be among the tools the fixture connects for this provider.
GenerationSourceOption batchSource(const char *tool = "make_image")
{
    return GenerationSourceOption{QUuid::fromString(QString::fromLatin1(kBatchProvider)), QStringLiteral("Batch Studio"),
        QString::fromLatin1(tool), QStringLiteral("batch-1"), QStringLiteral("Batch 1")};
}

// The project engine is no connected provider: its id is null and its model empty, so the tool
// name is what tells this source from another. Items queued for it take the scene price route
// instead of runGeneration.
GenerationSourceOption projectEngineSource()
{
    return GenerationSourceOption{QUuid(), QStringLiteral("Vemaris"), QString::fromLatin1(kProjectEngineToolName),
        QString(), QStringLiteral("project engine")};
}

// Pictures, appearance, description and voice stay unset, so an unchanged character counts as
// lacking a portrait and its prompt falls back to the name.
StoryboardCharacter batchCharacter(const char *id, qint64 index, const char *name = "Mara")
{
    StoryboardCharacter character;
    character.id = QString::fromLatin1(id);
    character.index = index;
    character.name = QString::fromLatin1(name);
    return character;
}

// Each line gets a fresh id, and the field between id and text stays empty. Tests that care who
// speaks set the scene's speakers list instead.
StoryboardDialogueLine spokenLine(const char *text)
{
    return StoryboardDialogueLine{QUuid::createUuid(), QString(), QString::fromLatin1(text)};
}

// Adds one connected provider and an open storyboard to the rendering fixture, then swaps the
// generation run for a recorder. The recorder returns at once and completes nothing, so a started
// item stays first in the queue with the marker on it until a test completes or drops it. That is
// why a batch of three normally shows a single run here.
struct BatchFixture : RenderingFixture {
    BatchFixture()
        : batches(StoryboardBatches::attach(*model))
    {
        // The provider list is read, extended and set back whole, so the providers the base
        // fixture set up stay in it.
        auto providers = model->providers();
        MCPProvider studio = ownProvider("Batch Studio", "https://batch.example.com/mcp");
        // The id has to be replaced before the provider is stored and connected; otherwise the
        // sources made by batchSource() would name a provider the model does not have.
        studio.id = batchSource().providerID;
        providers.push_back(studio);
        model->setProviders(providers);
        connect(studio.id, {"make_image", "make_video", "make_speech"});
        // The reply must be in place before the projects are loaded: it supplies the storyboard
        // "sb-1" that the queued items name.
        answer("list_films", R"({"films": [{"storyboard_id": "sb-1", "title": "Harbour", "aspect_ratio": "16:9"}]})");
        run(projects->loadStoryboardProjects());
        // Forgets the calls made while setting up, so the call counts in the tests start from
        // zero.
        server.calls.clear();
        // The file is read before the run is recorded. A test that waits for runs to fill can
        // therefore read fileAtStart at once, and what it finds there is the file as it stood when
        // the start arrived.
        rendering->runGeneration = [this](GenerationDraft draft, QUuid, StoryboardAttachmentTarget target,
                                       CancellationToken) -> QCoro::Task<> {
            fileAtStart.push_back(batchFile());
            runs.push_back({std::move(draft), std::move(target)});
            co_return;
        };
    }

    [[nodiscard]] QString batchPath() const
    {
        return QDir(model->folders().accountFolder()).filePath(QString::fromLatin1(kStoryboardBatchFileName));
    }

    // A file that is absent or cannot be opened reads as empty bytes, so a start that came before
    // any save still adds an entry, but an empty one.
    [[nodiscard]] QByteArray batchFile() const
    {
        QFile file(batchPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    [[nodiscard]] const std::vector<StoryboardBatchItem> &queue() const { return model->savedWork().storyboardBatchItems(); }

    [[nodiscard]] std::vector<QString> queuedTargets() const
    {
        std::vector<QString> targets;
        for (const auto &item : queue())
            targets.push_back(item.targetUID);
        return targets;
    }

    // Makes an item by hand, past the selection rules, so it may name a target that does not exist
    // or belong to a storyboard that is not open. Position, voice and the storyboard-picture
    // choice keep their defaults.
    StoryboardBatchItem queued(StoryboardBatchTargetKind kind, const char *uid, const char *storyboard = "sb-1") const
    {
        StoryboardBatchItem item;
        item.id = QUuid::createUuid();
        item.createdAt = model->now();
        item.storyboardID = QString::fromLatin1(storyboard);
        item.targetKind = kind;
        item.targetUID = QString::fromLatin1(uid);
        const auto source = batchSource();
        item.sourceProviderID = source.providerID;
        item.sourceProviderName = source.providerName;
        item.sourceToolName = source.toolName;
        item.sourceModel = source.model;
        item.prompt = QStringLiteral("queued");
        return item;
    }

    // What one start was given. The provider id and the cancellation token are not kept.
    struct Run {
        GenerationDraft draft;
        StoryboardAttachmentTarget target;
    };
    StoryboardBatches *batches;
    std::vector<Run> runs;
    // Runs parallel to runs: entry n is the batch file as start n found it.
    std::vector<QByteArray> fileAtStart;
};

} // namespace

// Two rules decide who gets a portrait. With the storyboard picture asked for, a turnaround or
// angles do not count as one, so only c3 is left out; without it, any of the three kinds of
// picture set here leaves a character out, and c1 and c5 remain. The prompt is the trimmed
// appearance or description, while a character with neither is drawn from its name exactly as
// written, spaces included.
TEST(StoryboardBatchSelection, PortraitsForTheCastWithoutAPicture)
{
    const QUrl picture(QStringLiteral("https://cdn.example.com/p.png"));
    StoryboardCharacter bare = batchCharacter("c1", 0);
    bare.appearance = QStringLiteral("  Tall, grey coat \n");
    StoryboardCharacter turnaround = batchCharacter("c2", 1);
    turnaround.turnaroundURL = picture;
    turnaround.description = QStringLiteral(" A keeper ");
    StoryboardCharacter pictured = batchCharacter("c3", 2);
    pictured.imageURL = picture;
    StoryboardCharacter angled = batchCharacter("c4", 3, " Jon ");
    angled.angles = {picture};
    StoryboardCharacter unnamed = batchCharacter("c5", 4, " Ada ");

    struct Case {
        bool storyboardPicture;
        std::vector<QString> targets;
        std::vector<QString> prompts;
    } cases[] = {
        {true, {"c1", "c2", "c4", "c5"}, {"Tall, grey coat", "A keeper", " Jon ", " Ada "}},
        {false, {"c1", "c5"}, {"Tall, grey coat", " Ada "}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.storyboardPicture);
        BatchFixture fixture;
        fixture.projects->setStoryboardCharacters({bare, turnaround, pictured, angled, unnamed});
        fixture.batches->startPortraitBatch(batchSource(), each.storyboardPicture);
        EXPECT_EQ(fixture.queuedTargets(), each.targets);
        std::vector<QString> prompts;
        for (const auto &item : fixture.queue()) {
            prompts.push_back(item.prompt);
            EXPECT_EQ(item.targetKind, StoryboardBatchTargetKind::characterPortrait);
            EXPECT_EQ(item.storyboardID, QStringLiteral("sb-1"));
            EXPECT_EQ(item.sourceToolName, QStringLiteral("make_image"));
            EXPECT_EQ(item.sourceModel, QStringLiteral("batch-1"));
            // The choice is stored as true or not at all; a batch without it leaves the field
            // absent rather than false.
            EXPECT_EQ(item.storyboardPicture, each.storyboardPicture ? std::optional(true) : std::nullopt);
            EXPECT_FALSE(item.voiceID);
        }
        EXPECT_EQ(prompts, each.prompts);
        // The position is the character's own index, not its place in the queue. The second item
        // is c2 with index 1 in the first case and c5 with index 4 in the second.
        EXPECT_EQ(fixture.queue()[1].targetPosition, each.storyboardPicture ? 1 : 4);
        // The runner starts the first portrait with the item's storyboard-picture choice and no starting picture.
        ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
        EXPECT_EQ(fixture.runs[0].target.characterUID, QStringLiteral("c1"));
        EXPECT_EQ(fixture.runs[0].target.characterImageField,
            each.storyboardPicture ? std::optional(QStringLiteral("image_url")) : std::nullopt);
        EXPECT_TRUE(fixture.runs[0].draft.references.empty());
    }
}

// Each scene carries one reason to be taken or left. For frames s2 drops out because it already
// has a clip, s3 because it has a frame, s4 because it is cut from the film and s7 because its
// frame is under way. For videos s2 and s4 drop out again, and the project engine also leaves out
// the voice-over scene s6.
TEST(StoryboardBatchSelection, FramesAndVideos)
{
    // The spaces around both texts show which is trimmed: the image prompt comes out as "frame of
    // s1", while the preview is passed on as " preview ".
    const auto scene = [](const char *uid, qint64 position) {
        StoryboardScene made = renderScene(uid, position, "");
        made.imagePrompt = QStringLiteral("  frame of ") + made.uid + QStringLiteral(" ");
        made.promptPreview = QStringLiteral(" preview ");
        return made;
    };
    StoryboardScene plain = scene("s1", 0);
    StoryboardScene clipOnly = scene("s2", 1);
    clipOnly.hasVideo = true;
    StoryboardScene frameOnly = scene("s3", 2);
    frameOnly.hasImage = true;
    // A video prompt of nothing but spaces counts as none, so the clip of s3 is made from its
    // preview.
    frameOnly.videoPrompt = QStringLiteral("  ");
    StoryboardScene cut = scene("s4", 3);
    // Only the boolean false cuts a scene. The text "false" on s5 does not, so that scene is in
    // all three queues; its cleared image prompt makes its frame fall back to the preview.
    cut.cardFields[QStringLiteral("in_film")] = JSONValue(false);
    StoryboardScene keptAsText = scene("s5", 4);
    keptAsText.cardFields[QStringLiteral("in_film")] = JSONValue(QStringLiteral("false"));
    keptAsText.imagePrompt.clear();
    StoryboardScene voiceOver = scene("s6", 5);
    voiceOver.sceneType = QStringLiteral("image_voiceover");
    StoryboardScene busy = scene("s7", 6);

    struct Case {
        const char *name;
        StoryboardMediaType kind;
        GenerationSourceOption source;
        std::vector<QString> targets;
        std::vector<QString> prompts;
    } cases[] = {
        {"frames", StoryboardMediaType::image, batchSource(), {"s1", "s5", "s6"}, {"frame of s1", " preview ", "frame of s6"}},
        {"videos elsewhere", StoryboardMediaType::video, batchSource("make_video"), {"s1", "s3", "s5", "s6", "s7"},
            {" preview ", " preview ", " preview ", " preview ", " preview "}},
        {"videos on the project engine", StoryboardMediaType::video, projectEngineSource(), {"s1", "s3", "s5", "s7"},
            {" preview ", " preview ", " preview ", " preview "}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        BatchFixture fixture;
        fixture.projects->setStoryboardScenes({plain, clipOnly, frameOnly, cut, keptAsText, voiceOver, busy});
        // A frame of s7 is being made for the storyboard: busy for frames only.
        PendingGeneration pending;
        pending.id = QUuid::createUuid();
        // The target names a frame, which is why s7 is missing from the frames case and present in
        // the video case elsewhere and on the project engine.
        pending.storyboardTarget = fixture.target(busy, StoryboardMediaType::image);
        fixture.model->savedWork().setPendingGenerations({pending});
        fixture.batches->startSceneBatch(each.kind, each.source);
        EXPECT_EQ(fixture.queuedTargets(), each.targets);
        std::vector<QString> prompts;
        for (const auto &item : fixture.queue()) {
            prompts.push_back(item.prompt);
            EXPECT_EQ(item.targetKind,
                each.kind == StoryboardMediaType::image ? StoryboardBatchTargetKind::sceneImage : StoryboardBatchTargetKind::sceneVideo);
            EXPECT_EQ(item.sourceToolName, each.source.toolName);
        }
        EXPECT_EQ(prompts, each.prompts);
        EXPECT_EQ(fixture.queue().front().targetPosition, 0);
        // Positions are the scenes' own, gaps included: the second frame item is s5 at position 4,
        // the second video item s3 at position 2.
        EXPECT_EQ(fixture.queue()[1].targetPosition, each.kind == StoryboardMediaType::image ? 4 : 2);
    }
}

// The voice is looked up by speaker first, ignoring case, then among those in frame by exact name.
// Scenes that have a voice track, or whose lines are all blank, get no item. Being cut from the
// film does not matter here: s5 is cut and is still queued, unlike for frames and videos.
TEST(StoryboardBatchSelection, VoicesByTheFirstSpeakerThenTheCastInFrame)
{
    StoryboardCharacter mara = batchCharacter("c1", 0, "Mara");
    mara.voiceID = QStringLiteral("v-mara");
    StoryboardCharacter jon = batchCharacter("c2", 1, "Jon");
    StoryboardCharacter ada = batchCharacter("c3", 2, "Ada");
    ada.voiceID = QStringLiteral("v-ada");

    StoryboardScene byCase = renderScene("s1", 0);
    // Both speakers have a voice, so the order decides: "MARA" matches Mara and gives v-mara, and
    // Ada is not reached.
    byCase.speakers = {QStringLiteral("MARA"), QStringLiteral("Ada")};
    byCase.dialogue = {spokenLine(" Hello "), spokenLine(""), spokenLine("there.  ")};
    StoryboardScene silentSpeaker = renderScene("s2", 1);
    // Jon is in the cast but has no voice, so the search goes on to the people in frame, where
    // "Ada" gives v-ada.
    silentSpeaker.speakers = {QStringLiteral("Jon")};
    silentSpeaker.inFrame = {QStringLiteral("ada"), QStringLiteral("Ada")};
    silentSpeaker.dialogue = {spokenLine("Look.")};
    StoryboardScene voiced = renderScene("s3", 2);
    voiced.hasAudio = true;
    voiced.dialogue = {spokenLine("Again.")};
    StoryboardScene blank = renderScene("s4", 3);
    blank.dialogue = {spokenLine(""), spokenLine("   ")};
    StoryboardScene nobodyExact = renderScene("s5", 4);
    // In lower case the name matches nobody in frame, so the item is queued without a voice rather
    // than left out.
    nobodyExact.inFrame = {QStringLiteral("ada")};
    nobodyExact.dialogue = {spokenLine("Quiet.")};
    nobodyExact.cardFields[QStringLiteral("in_film")] = JSONValue(false);

    BatchFixture fixture;
    fixture.projects->setStoryboardCharacters({mara, jon, ada});
    fixture.projects->setStoryboardScenes({byCase, silentSpeaker, voiced, blank, nobodyExact});
    fixture.batches->startSceneBatch(StoryboardMediaType::audio, batchSource("make_speech"));
    ASSERT_EQ(fixture.queuedTargets(), (std::vector<QString>{"s1", "s2", "s5"}));
    // Empty lines are dropped, the rest joined by one space and the result trimmed at its ends
    // only. " Hello " and "there.  " give "Hello  there." with two spaces inside; had the empty
    // line been kept there would be three.
    EXPECT_EQ(fixture.queue()[0].prompt, QStringLiteral("Hello  there."));
    EXPECT_EQ(fixture.queue()[0].voiceID, QStringLiteral("v-mara"));
    EXPECT_EQ(fixture.queue()[1].voiceID, QStringLiteral("v-ada"));
    EXPECT_EQ(fixture.queue()[2].voiceID, std::nullopt);
    EXPECT_EQ(fixture.queue()[2].targetPosition, 4);
    for (const auto &item : fixture.queue()) {
        EXPECT_EQ(item.targetKind, StoryboardBatchTargetKind::sceneAudio);
        EXPECT_FALSE(item.storyboardPicture);
    }
    // The runner's start: a voice track of the item's text with its voice, on the scene's own length.
    ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
    EXPECT_EQ(fixture.runs[0].draft.kind, CreationKind::speech);
    EXPECT_EQ(fixture.runs[0].draft.prompt, QStringLiteral("Hello  there."));
    EXPECT_EQ(fixture.runs[0].draft.voiceID, QStringLiteral("v-mara"));
    EXPECT_EQ(fixture.runs[0].target.mediaType, StoryboardMediaType::audio);
}

// A slot has no id of its own, so its item is keyed by label and prompt with a null character
// between them. That key must survive the JSON file unchanged, because the runner uses it to find
// the slot on the board again.
TEST(StoryboardBatchSelection, ReferenceSlotsKeepTheirKeyInTheFile)
{
    BatchFixture fixture;
    const StoryboardReferenceSlot slot{QStringLiteral("Lighthouse"), QStringLiteral("A white tower"),
        QStringLiteral("location"), {1}};
    // The slot has to be on the board as well as in the call: the runner looks it up there before
    // starting and drops an item whose slot it cannot find.
    StoryboardReferenceBoard board;
    board.referenceSlots = {slot};
    fixture.projects->setStoryboardReferenceBoard(board);
    fixture.batches->startReferenceBatch({slot, slot}, batchSource());
    const QString key = QStringLiteral("Lighthouse") + QChar(u'\0') + QStringLiteral("A white tower");
    // The same slot given twice makes two items with equal keys; a reference batch does not merge
    // duplicates.
    EXPECT_EQ(fixture.queuedTargets(), (std::vector<QString>{key, key}));
    EXPECT_EQ(fixture.queue()[0].prompt, QStringLiteral("A white tower"));
    EXPECT_EQ(fixture.queue()[0].targetPosition, 0);
    ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
    // The file was written before the first start, with the escape in the key, and reads back the same.
    ASSERT_EQ(fixture.fileAtStart.size(), 1u);
    EXPECT_TRUE(fixture.fileAtStart[0].contains("Lighthouse\\u0000A white tower"));
    // A second store on the same folder reads from disk, so the comparison does not rest on what
    // the first one holds in memory.
    EXPECT_EQ(StoryboardBatchStore(fixture.model->folders().accountFolder(), {}).load(), fixture.queue());
    EXPECT_EQ(fixture.runs[0].target.referenceSlot, slot);
    EXPECT_EQ(fixture.runs[0].target.referenceLabel, QStringLiteral("Lighthouse"));
    EXPECT_EQ(fixture.runs[0].draft.prompt, QStringLiteral("A white tower"));
}

// A start that finds no work changes the status line and nothing else: another storyboard's queue,
// its marker and the disk stay as they were.
TEST(StoryboardBatchSelection, NothingToMakeSaysSoAndKeepsTheQueue)
{
    StoryboardCharacter pictured = batchCharacter("c1", 0);
    pictured.portraitURL = QUrl(QStringLiteral("https://cdn.example.com/p.png"));
    StoryboardScene done = renderScene("s1", 0);
    done.hasImage = done.hasVideo = done.hasAudio = true;
    done.dialogue = {spokenLine("Hi.")};
    struct Case {
        const char *message;
        std::function<void(StoryboardBatches &)> start;
    } cases[] = {
        {"Every character already has a portrait.", [](StoryboardBatches &b) { b.startPortraitBatch(batchSource(), false); }},
        {"Every scene already has a frame.", [](StoryboardBatches &b) { b.startSceneBatch(StoryboardMediaType::image, batchSource()); }},
        {"Every scene already has a video.", [](StoryboardBatches &b) { b.startSceneBatch(StoryboardMediaType::video, batchSource()); }},
        {"Every scene with dialogue already has a voice track.", [](StoryboardBatches &b) { b.startVoiceBatch(batchSource()); }},
        {"Choose at least one suggested reference.", [](StoryboardBatches &b) { b.startReferenceBatch({}, batchSource()); }},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.message);
        BatchFixture fixture;
        fixture.projects->setStoryboardCharacters({pictured});
        fixture.projects->setStoryboardScenes({done});
        const auto kept = fixture.queued(StoryboardBatchTargetKind::sceneImage, "elsewhere", "sb-0");
        fixture.model->savedWork().setStoryboardBatchItems({kept});
        const QUuid active = kept.id;
        // With the marker set, the check below can tell a start that leaves the running item alone
        // from one that clears the marker before it knows whether there is anything to queue.
        fixture.model->savedWork().setActiveStoryboardBatchItemID(active);
        each.start(*fixture.batches);
        settle();
        EXPECT_EQ(fixture.model->activityText(), QString::fromLatin1(each.message));
        EXPECT_EQ(fixture.queue(), std::vector{kept});
        EXPECT_EQ(fixture.model->savedWork().activeStoryboardBatchItemID(), active);
        // Putting the item into the queue directly writes no file, so a file found here could only
        // come from the start that had nothing to make.
        EXPECT_FALSE(QFile::exists(fixture.batchPath()));
    }
    // Without an open storyboard nothing happens at all.
    BatchFixture closed;
    // The open storyboard is checked before the selection: even the empty reference batch, which
    // otherwise asks for a choice, stays silent.
    closed.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    closed.batches->startPortraitBatch(batchSource(), false);
    closed.batches->startReferenceBatch({}, batchSource());
    EXPECT_TRUE(closed.model->activityText().isEmpty());
    EXPECT_TRUE(closed.queue().empty());
}

// The credits a person confirmed go with the queue they were confirmed for: a confirmed start that finds nothing to
// queue (its scenes busy, its characters drawn meanwhile) leaves no approval behind, a start that approves nothing
// clears an earlier one, and a start that queues nothing beside a queue still running leaves that queue's own.
TEST(StoryboardBatchQueue, AnApprovalIsWrittenOnlyWithAQueueThatHoldsItems)
{
    StoryboardCharacter pictured = batchCharacter("c1", 0);
    pictured.portraitURL = QUrl(QStringLiteral("https://cdn.example.com/p.png"));
    struct Case {
        const char *name;
        // Chooses scenes that are "generating" or "queued", for which a frames batch finds nothing
        // to do; otherwise the fixture's own three scenes are used.
        bool scenesBusy;
        bool castDrawn;
        // Puts one unrelated video item in the queue beforehand, as a batch still running would
        // have.
        bool otherQueue;
        std::function<void(StoryboardBatches &)> start;
        // Size of the queue after the start, counting an item that was there before: the last case
        // ends with 1, which is the other queue's item.
        std::size_t queued;
        // Every case begins with an approval of 30. It becomes 12 when confirmed frames are
        // queued, and is cleared when the queue ends up empty or the new batch approves nothing.
        // It stays 30 when nothing is queued beside the other batch, whose amount the unused 12
        // must not replace.
        std::optional<double> approvalAfter;
    } cases[] = {
        {"confirmed frames, every scene being drawn", true, false, false,
            [](StoryboardBatches &b) { b.startSceneBatch(StoryboardMediaType::image, batchSource(), 12); }, 0,
            std::nullopt},
        {"confirmed portraits, every character drawn meanwhile", false, true, false,
            [](StoryboardBatches &b) { b.startPortraitBatch(batchSource(), true, 12); }, 0, std::nullopt},
        {"confirmed frames queued", false, false, false,
            [](StoryboardBatches &b) { b.startSceneBatch(StoryboardMediaType::image, batchSource(), 12); }, 3, 12.0},
        {"unconfirmed portraits after a stale approval", false, false, false,
            [](StoryboardBatches &b) { b.startPortraitBatch(batchSource(), false); }, 1, std::nullopt},
        {"nothing queued beside a running queue", true, false, true,
            [](StoryboardBatches &b) { b.startSceneBatch(StoryboardMediaType::image, batchSource(), 12); }, 1, 30.0},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        BatchFixture fixture;
        fixture.projects->setStoryboardCharacters({each.castDrawn ? pictured : batchCharacter("c1", 0)});
        if (each.scenesBusy)
            fixture.projects->setStoryboardScenes({renderScene("s1", 0, "generating"), renderScene("s2", 1, "queued")});
        if (each.otherQueue)
            fixture.model->savedWork().setStoryboardBatchItems({fixture.queued(StoryboardBatchTargetKind::sceneVideo, "s9")});
        // Left by an earlier batch that never ran out.
        fixture.projects->setBatchApprovedCredits(30);
        each.start(*fixture.batches);
        // Checked without waiting: the queue and its approval are settled within the call that
        // starts the batch, before the runner takes the first item.
        EXPECT_EQ(fixture.queue().size(), each.queued);
        EXPECT_EQ(fixture.projects->batchApprovedCredits(), each.approvalAfter);
        // Lets the work the runner has scheduled finish while this case's fixture still exists.
        settle();
    }
}

// The old item is a video of s3 and is marked as running, so both the queue and the marker have to
// be replaced. If the marker stayed, it would name an item that is no longer queued.
TEST(StoryboardBatchQueue, ANewBatchReplacesTheQueueAndIsWrittenBeforeItsFirstStart)
{
    BatchFixture fixture;
    auto &saved = fixture.model->savedWork();
    const auto old = fixture.queued(StoryboardBatchTargetKind::sceneVideo, "s3");
    saved.setStoryboardBatchItems({old});
    saved.setActiveStoryboardBatchItemID(old.id);
    fixture.batches->startSceneBatch(StoryboardMediaType::image, batchSource());
    EXPECT_EQ(fixture.queuedTargets(), (std::vector<QString>{"s1", "s2", "s3"}));
    // The marker is already clear here but not yet on the new first item; the runner sets it when
    // it starts that item, as checked further down.
    EXPECT_FALSE(saved.activeStoryboardBatchItemID());
    ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
    ASSERT_EQ(fixture.fileAtStart.size(), 1u);
    const JSONValue written = JSONValue::parse(fixture.fileAtStart[0]);
    ASSERT_TRUE(written.asArray());
    ASSERT_EQ(written.asArray()->size(), 3u);
    EXPECT_EQ(*StoryboardBatchItem::fromJSON(written.asArray()->front()), fixture.queue().front());
    EXPECT_EQ(saved.activeStoryboardBatchItemID(), fixture.queue().front().id);
    EXPECT_EQ(fixture.runs[0].target.sceneUID, QStringLiteral("s1"));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Batch item 1 of 3 is being prepared."));
    // Time for a second start to show itself. None may come, since the first item has not been
    // completed and the queue runs one item at a time.
    settle();
    EXPECT_EQ(fixture.runs.size(), 1u);
}

// The portrait of "c-gone" has no character behind it. The runner must take that item out and go
// straight on, or one deleted character would hold up the rest of the batch.
TEST(StoryboardBatchQueue, AnItemWhoseTargetIsGoneIsDroppedAndTheNextStarts)
{
    BatchFixture fixture;
    fixture.projects->setStoryboardCharacters({batchCharacter("c1", 0)});
    auto &saved = fixture.model->savedWork();
    const auto gone = fixture.queued(StoryboardBatchTargetKind::characterPortrait, "c-gone");
    const auto next = fixture.queued(StoryboardBatchTargetKind::characterPortrait, "c1");
    saved.setStoryboardBatchItems({gone, next});
    saved.resumeStoryboardBatch();
    ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
    EXPECT_EQ(fixture.runs.size(), 1u);
    EXPECT_EQ(fixture.runs[0].target.characterUID, QStringLiteral("c1"));
    EXPECT_EQ(fixture.queue(), std::vector{next});
    EXPECT_EQ(saved.activeStoryboardBatchItemID(), next.id);
    // The drop reaches the disk too, so a restart does not bring the vanished item back.
    EXPECT_EQ(StoryboardBatchStore(fixture.model->folders().accountFolder(), {}).load(), std::vector{next});
}

TEST(StoryboardBatchQueue, AFailedSaveIsSaidOnceKeptInMemoryAndWrittenAtTheNextChange)
{
    BatchFixture fixture;
    // A folder where the file belongs: no file can replace it.
    ASSERT_TRUE(QDir().mkpath(fixture.batchPath()));
    fixture.batches->startSceneBatch(StoryboardMediaType::image, batchSource());
    ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
    // The batch went on: its first item started although the file could not be written.
    EXPECT_EQ(fixture.queue().size(), 3u);
    // With the folder gone a file can be written again, but nothing is retried on its own account
    // here; the change that follows triggers the save.
    ASSERT_TRUE(QDir(fixture.batchPath()).removeRecursively());
    // The next change writes the whole queue.
    fixture.batches->dropStoryboardBatchItem(fixture.queue().back().id);
    // The save follows the change with a delay, so the file is waited for. It then holds the two
    // items left of three, though no earlier save had succeeded.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(fixture.batchPath()); }));
    EXPECT_EQ(StoryboardBatchStore(fixture.model->folders().accountFolder(), {}).load(), fixture.queue());
    EXPECT_EQ(fixture.queue().size(), 2u);
}

TEST(StoryboardBatchQueue, AFailedSaveIsNotedOnTheStatusLine)
{
    BatchFixture fixture;
    // Blocks the save as in the case above. Here no item may start, because the next start's
    // progress message would overwrite the note.
    ASSERT_TRUE(QDir().mkpath(fixture.batchPath()));
    // The slot is not on the board: the runner drops it and starts nothing, so the status line keeps the note.
    fixture.batches->startReferenceBatch({StoryboardReferenceSlot{QStringLiteral("Gone"), QStringLiteral("p"), QStringLiteral("general"), {}}},
        batchSource());
    // Only the beginning is compared; what follows the colon is the reason for the failure.
    ASSERT_TRUE(waitUntil([&] { return fixture.model->activityText().startsWith(QStringLiteral("Vemaris could not save its storyboard batch: ")); }));
    EXPECT_TRUE(fixture.runs.empty());
}

// A restart keeps the queue but not the marker, so the runner cannot tell from the marker whether
// the first item was already started. It looks at the tracked generations instead: a pending one
// for the same target means the item must not be started, and paid for, a second time.
TEST(StoryboardBatchQueue, ARestartStartsTheFirstItemAgainUnlessItsGenerationIsStillTracked)
{
    for (const bool tracked : {false, true}) {
        SCOPED_TRACE(tracked);
        BatchFixture fixture;
        auto &saved = fixture.model->savedWork();
        const auto first = fixture.queued(StoryboardBatchTargetKind::sceneImage, "s2");
        const auto second = fixture.queued(StoryboardBatchTargetKind::sceneImage, "s3");
        // Saving straight to the store and then restoring stands for the restart: the queue in
        // memory comes from the file, with no marker set.
        saved.storyboardBatchStore().save({first, second});
        saved.restoreQueues();
        ASSERT_EQ(fixture.queue(), (std::vector{first, second}));
        if (tracked) {
            PendingGeneration pending;
            pending.id = QUuid::createUuid();
            // The pending generation has an id unrelated to the queued item, so it is the target,
            // the frame of s2, that links the two.
            pending.storyboardTarget = fixture.target(renderScene("s2", 1), StoryboardMediaType::image);
            saved.setPendingGenerations({pending});
        }
        saved.resumeStoryboardBatch();
        // A fixed wait rather than a condition, because in the tracked case the expected result is
        // that nothing happens.
        settle();
        if (tracked) {
            EXPECT_TRUE(fixture.runs.empty());
            EXPECT_FALSE(saved.activeStoryboardBatchItemID());
        } else {
            ASSERT_EQ(fixture.runs.size(), 1u);
            EXPECT_EQ(fixture.runs[0].target.sceneUID, QStringLiteral("s2"));
            EXPECT_EQ(saved.activeStoryboardBatchItemID(), first.id);
        }
    }
}

// An engine item needs two calls before it can be quoted: quote_generation for its label, then
// start_scene_generation for its price. Wherever this breaks off, the marker must be released and
// the item kept first, or the batch would be stuck or skip a scene. The second half resumes the
// queue and runs both items through.
TEST(StoryboardBatchQueue, AProjectEngineItemThatCannotBePricedIsFreedTriedAgainAndTheNextRuns)
{
    struct Case {
        const char *name;
        const char *labelReply; // nullptr: an error result
        const char *priceReply; // nullptr: an error result
        bool cancelled;         // the run is stopped while its label call is under way
        GenerationState state;
        // Shows how far the pass got: 1 when the price was asked and the answer was an error or
        // unusable, 0 when the label call failed or the run was cancelled before the price was
        // asked.
        std::size_t priceCalls; // of the failed pass
    } cases[] = {
        {"the price call fails", "{}", nullptr, false, GenerationState::failed(QStringLiteral("Engine offline.")), 1},
        {"no price", "{}", R"({"confirm_required":true,"cost_credits":-3})", false,
            GenerationState::failed(QStringLiteral("Vemaris did not return the scene price.")), 1},
        {"the label call fails", nullptr, "{}", false, GenerationState::failed(QStringLiteral("Engine offline.")), 0},
        {"cancelled", "{}", "{}", true, GenerationState::idle(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BatchFixture fixture;
        // A null pointer becomes a null string, which the handler answers with an error result;
        // "{}" is an ordinary reply. The text is captured by value because the handler is called
        // long after this lambda has returned.
        const auto reply = [](const char *json) {
            return [text = json ? QString::fromUtf8(json) : QString()](const auto &) {
                return text.isNull() ? textResult(QStringLiteral("Engine offline."), true) : textResult(text);
            };
        };
        fixture.server.handlers[QStringLiteral("quote_generation")] = [&, label = reply(c.labelReply)](const auto &call) {
            // The cancel comes from inside the label call, so the run is certainly waiting on it.
            // The call still answers normally, and the run has to notice the cancellation itself
            // and not go on to the price.
            if (c.cancelled) {
                if (auto task = fixture.model->generationTask())
                    task->cancel();
            }
            return label(call);
        };
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = reply(c.priceReply);
        auto &saved = fixture.model->savedWork();
        std::vector<StoryboardBatchItem> items;
        for (const char *uid : {"s1", "s2"}) {
            StoryboardBatchItem item = fixture.queued(StoryboardBatchTargetKind::sceneVideo, uid);
            const auto engine = projectEngineSource();
            item.sourceProviderID = engine.providerID;
            item.sourceProviderName = engine.providerName;
            item.sourceToolName = engine.toolName;
            item.sourceModel = engine.model;
            items.push_back(item);
        }
        saved.setStoryboardBatchItems(items);
        saved.resumeStoryboardBatch();
        ASSERT_TRUE(waitUntil([&] { return !saved.activeStoryboardBatchItemID(); }));
        // Shows that the runner does not try again by itself: a second attempt would raise the
        // number of price calls checked below.
        settle();
        // The item is free again and stays first; nothing was quoted.
        EXPECT_EQ(fixture.queue(), items);
        EXPECT_TRUE(fixture.quotes.empty());
        // A cancelled run ends idle, not failed, so no error is shown for it.
        EXPECT_EQ(fixture.model->generationState(), c.state);
        EXPECT_EQ(fixture.callsOf("start_scene_generation").size(), c.priceCalls);

        // The runner's next step tries the same item again; once its quote is taken (a confirmed start completes
        // the item), the next item is priced.
        fixture.server.handlers[QStringLiteral("quote_generation")] = reply("{}");
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = reply(R"({"confirm_required":true,"cost_credits":4})");
        // Stands for the person accepting the quote. The item is completed from a zero timer,
        // after this callback has returned, so the queue does not change under the run that is
        // still presenting the quote. The target is copied because the quote is gone by then.
        fixture.rendering->presentQuote = [&](GenerationQuote quote) {
            fixture.quotes.push_back(quote);
            QTimer::singleShot(0, fixture.projects, [&fixture, target = *quote.storyboardTarget] {
                (void)fixture.projects->completeStoryboardBatchItem(target);
            });
        };
        saved.resumeStoryboardBatch();
        // Both conditions are needed: the second quote is recorded before its timer empties the
        // queue.
        ASSERT_TRUE(waitUntil([&] { return fixture.quotes.size() == 2 && fixture.queue().empty(); }));
        EXPECT_EQ(fixture.quotes[0].storyboardTarget->sceneUID, QStringLiteral("s1"));
        EXPECT_EQ(fixture.quotes[1].storyboardTarget->sceneUID, QStringLiteral("s2"));
        // One price call per item on top of the failed pass. When the price call failed that makes
        // 1 + 2 = 3; after a cancelled pass it is 0 + 2 = 2.
        EXPECT_EQ(fixture.callsOf("start_scene_generation").size(), c.priceCalls + 2);
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("The storyboard batch is complete."));
    }
}
