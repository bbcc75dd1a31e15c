// Cast, board and voice renders against recording seams: what each start hands to the generation run (target and
// draft), the refusals without an open storyboard, a second start cancelling the first, and the reference slot
// upload with its storyboard checks.
#include "RenderingTestSupport.h"

#include "Tessary/model/SavedWork.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Replaces the steps that would generate, download or upload with coroutines that record their
// input and return at once. A start on StoryboardRendering returns before its work is done, so
// tests wait until a run is recorded, or let pending work settle when nothing should happen. The
// recorded draft, target and token are then compared with what the start was given. The slot tests
// build on the same fixture but await the upload directly, and check the order of storyboard
// check, upload, fill and reload.
constexpr char kCastProvider[] = "{66666666-6666-6666-6666-666666666666}";

QUuid castProviderID()
{
    return QUuid::fromString(QString::fromLatin1(kCastProvider));
}

// Provider and model stay the same throughout; the tool name alone tells a picture source from a
// speech source.
GenerationSourceOption castSource(const char *tool = "make_image")
{
    return GenerationSourceOption{castProviderID(), QStringLiteral("Cast Studio"), QString::fromLatin1(tool),
        QStringLiteral("cast-1"), QStringLiteral("Cast 1")};
}

// Starts without any picture, so each test adds exactly the ones whose choice it checks.
StoryboardCharacter castMember(const char *id, qint64 index)
{
    StoryboardCharacter character;
    character.id = QString::fromLatin1(id);
    character.index = index;
    character.name = QStringLiteral("Mara");
    return character;
}

struct CastFixture : RenderingFixture {
    // With `openProject` the list holds "sb-1" (portrait 9:16), so it is the open project.
    explicit CastFixture(bool openProject = true)
    {
        // This is a copy of the list, so the added provider takes effect only through
        // setProviders, and that has to happen before the provider is connected.
        auto providers = model->providers();
        MCPProvider cast = ownProvider("Cast Studio", "https://cast.example.com/mcp");
        // The fixed id replaces the one ownProvider gave, so that castSource refers to this
        // provider.
        cast.id = castProviderID();
        providers.push_back(cast);
        model->setProviders(providers);
        connect(castProviderID(), {"make_image", "make_speech"});
        if (openProject) {
            answer("list_films", R"({"films": [{"storyboard_id": "sb-1", "title": "Harbour", "aspect_ratio": "9:16"}]})");
            run(projects->loadStoryboardProjects());
            // Drops the calls made by loading the list, so that later checks see just those a
            // start makes.
            server.calls.clear();
        }
        rendering->runGeneration = [this](GenerationDraft draft, QUuid, StoryboardAttachmentTarget target,
                                       CancellationToken token) -> QCoro::Task<> {
            // The token is kept beside the draft, so a test can still see a cancellation that
            // comes after this coroutine has returned.
            runs.push_back({std::move(draft), std::move(target), token});
            co_return;
        };
        rendering->downloadStoryboardFrame = [this](QUrl url) -> QCoro::Task<std::optional<QString>> {
            fetched.push_back(url);
            // No such file has to exist: the tests check that a reference is added to the draft,
            // not what it contains.
            co_return QStringLiteral("/nonexistent/vemaris-storyboard-frame.png");
        };
    }

    struct Run {
        GenerationDraft draft;
        StoryboardAttachmentTarget target;
        CancellationToken token;
    };
    std::vector<Run> runs;
    std::vector<QUrl> fetched;
};

// Fills in what all expected targets share and matches the "sb-1" project of the fixture. The
// workspace id is not known here; the comparing test copies it from the recorded run.
StoryboardAttachmentTarget castTarget(const char *uid, qint64 position, StoryboardMediaType media,
    StoryboardAttachmentDestination destination)
{
    StoryboardAttachmentTarget target;
    target.workspaceID = QStringLiteral("");
    target.workspaceProviderID = QUuid::fromString(QString::fromLatin1(kWorkspaceProvider));
    target.storyboardID = QStringLiteral("sb-1");
    target.storyboardTitle = QStringLiteral("Harbour");
    target.sceneUID = QString::fromLatin1(uid);
    target.scenePosition = position;
    target.mediaType = media;
    target.destination = destination;
    return target;
}

// Returns the client error, or nothing when the task succeeds. A CancellationError passes through,
// so it cannot be mistaken for a refusal.
template<typename T>
std::optional<MCPClientError> castFailure(QCoro::Task<T> &&task)
{
    try {
        run(std::move(task));
    } catch (const MCPClientError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(CastRenders, EachStartHandsItsTargetAndInputsToTheRun)
{
    const QUrl portrait(QStringLiteral("https://cdn.example.com/portrait.png"));
    const QUrl image(QStringLiteral("https://cdn.example.com/image.png"));
    const QUrl turnaround(QStringLiteral("https://cdn.example.com/turnaround.png"));
    // Has a portrait and an image but no turnaround, so a test can tell which of the two a start
    // prefers.
    StoryboardCharacter pictured = castMember("c1", 2);
    pictured.portraitURL = portrait;
    pictured.imageURL = image;
    // Has neither portrait nor image, which shows when the turnaround is accepted as a substitute.
    StoryboardCharacter turnaroundOnly = castMember("c2", 3);
    turnaroundOnly.turnaroundURL = turnaround;
    const StoryboardReferenceSlot slot{QStringLiteral("Lighthouse"), QStringLiteral("A white tower"),
        QStringLiteral("location"), {1, 2}};
    StoryboardScene spoken = renderScene("s2", 1);
    // Differs from the 5 seconds expected of the picture drafts, so a 7 in the speech draft can
    // only come from the scene.
    spoken.duration = 7;

    // One start with the target and draft values it should produce; an empty picture means that
    // nothing may be fetched or referenced.
    struct Case {
        const char *name;
        std::function<void(StoryboardRendering &)> start;
        StoryboardAttachmentTarget target;
        CreationKind kind;
        QString aspectRatio;
        qint64 duration;
        QString voiceID;
        std::optional<QUrl> picture; // the starting picture fetched and sent as a reference
    };

    StoryboardAttachmentTarget plainPortrait = castTarget("c1", 2, StoryboardMediaType::image,
        StoryboardAttachmentDestination::characterPortrait);
    // The character's id and index appear twice in a portrait's target: as scene id and position,
    // and in the fields for the character.
    plainPortrait.characterUID = QStringLiteral("c1");
    plainPortrait.characterIndex = 2;
    // A portrait's target names its character (Activity's "Portrait · Mara").
    plainPortrait.characterName = pictured.name;
    StoryboardAttachmentTarget storyboardPortrait = plainPortrait;
    // Sets the storyboard portrait apart from the plain one: it names the character's field the
    // picture is meant for. The rest of the target is equal.
    storyboardPortrait.characterImageField = QStringLiteral("image_url");
    StoryboardAttachmentTarget bareTarget = castTarget("c2", 3, StoryboardMediaType::image,
        StoryboardAttachmentDestination::characterPortrait);
    bareTarget.characterUID = QStringLiteral("c2");
    bareTarget.characterIndex = 3;
    bareTarget.characterName = turnaroundOnly.name;
    // The id carries a prefix, so a view of "c1" is not confused with the portrait of "c1", whose
    // scene id is the bare "c1".
    StoryboardAttachmentTarget view = castTarget("character-angle-c1", 2, StoryboardMediaType::image,
        StoryboardAttachmentDestination::characterAngle);
    view.characterUID = QStringLiteral("c1");
    view.characterIndex = 2;
    view.characterName = QStringLiteral("Mara");
    // A reference belongs to the board and not to a scene, so it uses a fixed id and position 0.
    StoryboardAttachmentTarget card = castTarget("board-reference", 0, StoryboardMediaType::image,
        StoryboardAttachmentDestination::boardReference);
    card.referenceLabel = QStringLiteral("Coat");
    card.referenceDescription = QStringLiteral("The keeper's coat");
    card.referenceAssetType = QStringLiteral("costume");
    StoryboardAttachmentTarget filled = castTarget("board-reference", 0, StoryboardMediaType::image,
        StoryboardAttachmentDestination::boardReference);
    filled.referenceLabel = slot.name;
    filled.referenceDescription = slot.prompt;
    filled.referenceAssetType = slot.assetType;
    // The whole slot travels with the target, besides the three texts taken from it; the plain
    // card above has no slot.
    filled.referenceSlot = slot;
    // Speech is attached to the scene itself, so it carries the scene's own id and position and no
    // character fields.
    const StoryboardAttachmentTarget voice = castTarget("s2", 1, StoryboardMediaType::audio,
        StoryboardAttachmentDestination::scene);

    // The first flag of generatePortrait asks for a starting picture, the second makes it a
    // storyboard portrait. With both set, "c1" starts from its image, while "c2", which has just a
    // turnaround, starts from nothing. With the first alone, "c1" uses its portrait and "c2" its
    // turnaround. Portraits are 4:5 whatever the project says; views and references take the
    // project's 9:16.
    const std::vector<Case> cases{
        {"portrait without its picture", [&](StoryboardRendering &r) { r.generatePortrait(pictured, "Mara, older", castSource(), false, false); },
            plainPortrait, CreationKind::image, "4:5", 5, "", std::nullopt},
        {"portrait from any picture", [&](StoryboardRendering &r) { r.generatePortrait(pictured, "Mara, older", castSource(), true, false); },
            plainPortrait, CreationKind::image, "4:5", 5, "", portrait},
        {"portrait from the storyboard picture", [&](StoryboardRendering &r) { r.generatePortrait(pictured, "Mara, older", castSource(), true, true); },
            storyboardPortrait, CreationKind::image, "4:5", 5, "", image},
        {"portrait with only a turnaround", [&](StoryboardRendering &r) { r.generatePortrait(turnaroundOnly, "Mara, older", castSource(), true, false); },
            bareTarget, CreationKind::image, "4:5", 5, "", turnaround},
        {"storyboard portrait with only a turnaround", [&](StoryboardRendering &r) { r.generatePortrait(turnaroundOnly, "Mara, older", castSource(), true, true); },
            [&] { auto t = bareTarget; t.characterImageField = QStringLiteral("image_url"); return t; }(),
            CreationKind::image, "4:5", 5, "", std::nullopt},
        {"character view", [&](StoryboardRendering &r) { r.generateCharacterAngle(pictured, "Mara, older", castSource()); },
            view, CreationKind::image, "9:16", 5, "", portrait},
        {"board card", [&](StoryboardRendering &r) {
             r.generateReference("Coat", "The keeper's coat", "costume", "Mara, older", castSource(), std::nullopt);
         }, card, CreationKind::image, "9:16", 5, "", std::nullopt},
        {"board slot", [&](StoryboardRendering &r) {
             r.generateReference(slot.name, slot.prompt, slot.assetType, "Mara, older", castSource(), slot);
         }, filled, CreationKind::image, "9:16", 5, "", std::nullopt},
        {"voice track", [&](StoryboardRendering &r) { r.generateSpeech(spoken, "Mara, older", "v-7", castSource("make_speech")); },
            voice, CreationKind::speech, "", 7, "v-7", std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // A new fixture for each case, so runs and downloads of an earlier start cannot satisfy a
        // later one.
        CastFixture fixture;
        each.start(*fixture.rendering);
        // The start has returned by now, but the run may still be waiting for its picture.
        ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
        ASSERT_EQ(fixture.runs.size(), 1u);
        const CastFixture::Run &made = fixture.runs[0];
        auto expected = each.target;
        // Taken from the run itself, which leaves this field out of the comparison below while all
        // others still count.
        expected.workspaceID = made.target.workspaceID;
        EXPECT_EQ(made.target, expected);
        EXPECT_FALSE(made.target.renderPacketID);
        EXPECT_EQ(made.draft.kind, each.kind);
        EXPECT_EQ(made.draft.prompt, QStringLiteral("Mara, older"));
        EXPECT_EQ(made.draft.aspectRatio, each.aspectRatio);
        EXPECT_EQ(made.draft.durationSeconds, each.duration);
        EXPECT_EQ(made.draft.voiceID, each.voiceID);
        // The tool must be the one of the chosen source: make_speech for the voice track,
        // make_image for all other cases.
        EXPECT_EQ(made.draft.toolName, castSource(each.kind == CreationKind::speech ? "make_speech" : "make_image").toolName);
        EXPECT_FALSE(made.draft.videoGenerateAudio);
        EXPECT_TRUE(made.draft.klingElements.empty());
        if (each.picture) {
            EXPECT_EQ(fixture.fetched, std::vector<QUrl>{*each.picture});
            // The fetched picture arrives as a single reference with the general role.
            ASSERT_EQ(made.draft.references.size(), 1u);
            EXPECT_EQ(made.draft.references[0].role, ReferenceRole::reference);
        } else {
            EXPECT_TRUE(fixture.fetched.empty());
            EXPECT_TRUE(made.draft.references.empty());
        }
        // Nothing of these goes through the scene's render packet.
        EXPECT_TRUE(fixture.callsOf("prepare_scene_render").empty());
    }
}

TEST(CastRenders, WithoutAnOpenStoryboardEachStartIsRefusedInItsOwnWords)
{
    const StoryboardCharacter character = castMember("c1", 0);
    struct Case {
        const char *message;
        std::function<void(StoryboardRendering &)> start;
    } cases[] = {
        {"Open a storyboard before generating a portrait.",
            [&](StoryboardRendering &r) { r.generatePortrait(character, "p", castSource(), true, true); }},
        {"Open a storyboard before generating a character view.",
            [&](StoryboardRendering &r) { r.generateCharacterAngle(character, "p", castSource()); }},
        {"Open a storyboard before generating a reference.",
            [&](StoryboardRendering &r) { r.generateReference("l", "d", "general", "p", castSource(), std::nullopt); }},
        {"Open a storyboard before generating speech.",
            [&](StoryboardRendering &r) { r.generateSpeech(renderScene("s1", 0), "p", "", castSource()); }},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.message);
        // No project list is loaded, so no storyboard is open.
        CastFixture fixture(false);
        // Stands for a generation already under way. A refused start must leave it running, so the
        // check for an open storyboard has to come before the step that cancels the previous task.
        CancellationSource running;
        fixture.model->setGenerationTask(running);
        each.start(*fixture.rendering);
        // Gives work that was started by mistake the chance to run; without it the empty lists
        // below would prove little.
        settle();
        // The refusal is not thrown: it shows up as the failed state of the workspace, with a text
        // that depends on the start.
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QString::fromLatin1(each.message)));
        EXPECT_FALSE(running.token().isCancelled());
        ASSERT_TRUE(fixture.model->generationTask());
        EXPECT_FALSE(fixture.model->generationTask()->token().isCancelled());
        EXPECT_TRUE(fixture.runs.empty());
        EXPECT_TRUE(fixture.server.calls.empty());
    }
}

TEST(CastRenders, ASecondStartCancelsTheFirst)
{
    CastFixture fixture;
    const StoryboardCharacter character = castMember("c1", 0);
    fixture.rendering->generatePortrait(character, "first", castSource(), false, false);
    // The first run must be recorded before the second start, so that its token is there to be
    // checked.
    ASSERT_TRUE(waitUntil([&] { return fixture.runs.size() == 1; }));
    fixture.rendering->generatePortrait(character, "second", castSource(), false, false);
    ASSERT_TRUE(waitUntil([&] { return fixture.runs.size() == 2; }));
    // The recorded run returned long ago, but its token still shows that the second start
    // cancelled the task it belonged to.
    EXPECT_TRUE(fixture.runs[0].token.isCancelled());
    EXPECT_FALSE(fixture.runs[1].token.isCancelled());
    EXPECT_EQ(fixture.runs[1].draft.prompt, QStringLiteral("second"));
}

namespace {

struct SlotFixture : CastFixture {
    SlotFixture()
    {
        rendering->uploadPicture = [this](QString path) -> QCoro::Task<QUrl> {
            uploads.push_back(path);
            // The hook runs after the upload has begun and before its address is returned, the
            // moment at which another storyboard may be opened.
            if (duringUpload)
                duringUpload();
            co_return QUrl(QStringLiteral("https://media.vemaris.com/uploads/lighthouse.png"));
        };
        answer("fill_reference_slot", R"({"ok":true})");
        // The reload after a fill is expected to keep this scene selected.
        projects->setSelectedStoryboardSceneID(QStringLiteral("s2"));
        // Forgets loads from the setup, so the tests count those caused by a fill.
        loads.clear();
    }

    const StoryboardReferenceSlot slot{QStringLiteral("Lighthouse"), QStringLiteral("A white tower"),
        QStringLiteral("location"), {1, 2}};
    std::vector<QString> uploads;
    std::function<void()> duringUpload;
};

} // namespace

TEST(ReferenceSlotUpload, FillsTheSlotAndReloadsQuietly)
{
    SlotFixture fixture;
    run(fixture.rendering->fillReferenceSlot(fixture.slot, QStringLiteral("/home/me/lighthouse.png"), QStringLiteral("sb-1")));
    EXPECT_EQ(fixture.uploads, std::vector<QString>{QStringLiteral("/home/me/lighthouse.png")});
    const auto calls = fixture.callsOf("fill_reference_slot");
    ASSERT_EQ(calls.size(), 1u);
    // A copy, because the operation id is taken out below before the rest is compared.
    JSONValue::Object arguments = calls[0].arguments;
    // The id is new for each operation and cannot be compared with a fixed text, so its form is
    // checked instead: a valid UUID in upper case.
    const QString operationID = arguments[QStringLiteral("op_id")].stringValue().value_or(QString());
    EXPECT_TRUE(QUuid::fromString(operationID).isNull() == false);
    EXPECT_EQ(operationID, operationID.toUpper());
    arguments.erase(QStringLiteral("op_id"));
    // The image address is the one the upload returned; the local path does not appear in the
    // request.
    EXPECT_EQ(JSONValue(arguments), renderingJSON(R"({"storyboard_id":"sb-1",
        "slot":{"name":"Lighthouse","prompt":"A white tower","asset_type":"location","scene_indices":[1,2]},
        "image_url":"https://media.vemaris.com/uploads/lighthouse.png"})"));
    EXPECT_FALSE(calls[0].timeout);
    // One load of the same storyboard with scene "s2" still selected; the final true marks it as
    // quiet.
    EXPECT_EQ(fixture.loads, (std::vector<StoryboardFixture::Load>{{QStringLiteral("sb-1"), QStringLiteral("s2"), true}}));
}

TEST(ReferenceSlotUpload, AnotherStoryboardIsRefusedBeforeTheUpload)
{
    SlotFixture fixture;
    // "sb-1" is open, so a fill meant for "sb-2" fails at the first check and the picture is not
    // uploaded in vain.
    EXPECT_EQ(castFailure(fixture.rendering->fillReferenceSlot(fixture.slot, QStringLiteral("/p.png"), QStringLiteral("sb-2"))),
        MCPClientError::invalidResponse());
    EXPECT_TRUE(fixture.uploads.empty());
    EXPECT_TRUE(fixture.server.calls.empty());
}

TEST(ReferenceSlotUpload, AStoryboardOpenedDuringTheUploadCancelsTheFill)
{
    SlotFixture fixture;
    // The storyboard matched when the fill began, so a second check after the upload has to notice
    // the change.
    fixture.duringUpload = [&] { fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-9")); };
    EXPECT_THROW(run(fixture.rendering->fillReferenceSlot(fixture.slot, QStringLiteral("/p.png"), QStringLiteral("sb-1"))),
        CancellationError);
    // The upload did take place; the cancellation stops the step after it, so the slot stays
    // unfilled and nothing is reloaded.
    EXPECT_EQ(fixture.uploads.size(), 1u);
    EXPECT_TRUE(fixture.callsOf("fill_reference_slot").empty());
    EXPECT_TRUE(fixture.loads.empty());
}

TEST(ReferenceSlotUpload, AnErrorAnswerIsThrownWithItsText)
{
    SlotFixture fixture;
    fixture.server.handlers[QStringLiteral("fill_reference_slot")] = [](const auto &) {
        return textResult(QStringLiteral("The slot was already filled."), true);
    };
    // The service's own text is kept, with 0 as the status because the answer was a tool error and
    // not an HTTP one.
    EXPECT_EQ(castFailure(fixture.rendering->fillReferenceSlot(fixture.slot, QStringLiteral("/p.png"), QStringLiteral("sb-1"))),
        MCPClientError::transport(0, QStringLiteral("The slot was already filled.")));
    // A refused fill changed nothing, so there is nothing to reload.
    EXPECT_TRUE(fixture.loads.empty());
}

TEST(ReferenceSlotUpload, ARetryOfTheSameFileAfterALostReplySendsTheSameOperation)
{
    SlotFixture fixture;
    int answered = 0;
    fixture.server.handlers[QStringLiteral("fill_reference_slot")] = [&answered](const auto &) -> MCPCallResult {
        // The first request reaches the service, its reply is lost on the way back.
        if (answered++ == 0)
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        return textResult(QStringLiteral(R"({"ok":true})"));
    };
    const QString file = QStringLiteral("/home/me/lighthouse.png");
    // To the caller the fill has failed, although the service may have carried it out. The
    // operation id therefore has to outlive this failure.
    EXPECT_THROW(run(fixture.rendering->fillReferenceSlot(fixture.slot, file, QStringLiteral("sb-1"))), MCPClientError);
    run(fixture.rendering->fillReferenceSlot(fixture.slot, file, QStringLiteral("sb-1")));
    // Once filled, the next fill of the slot is a request of its own; so is another file.
    run(fixture.rendering->fillReferenceSlot(fixture.slot, file, QStringLiteral("sb-1")));
    run(fixture.rendering->fillReferenceSlot(fixture.slot, QStringLiteral("/home/me/other.png"), QStringLiteral("sb-1")));

    const auto calls = fixture.callsOf("fill_reference_slot");
    ASSERT_EQ(calls.size(), 4u);
    const auto operation = [&calls](std::size_t index) {
        return calls[index].arguments.at(QStringLiteral("op_id")).stringValue().value_or(QString());
    };
    // The repeat carries the id of the lost request, so the service can recognise it as the same
    // operation.
    EXPECT_EQ(operation(0), operation(1));
    // The successful retry ended that operation; the same slot and file now get a new id. If the
    // old one were kept, a deliberate second fill would look like a repeat.
    EXPECT_NE(operation(1), operation(2));
    EXPECT_NE(operation(2), operation(3));
    // The retry uploads the file again: what is kept between attempts is the operation id, not the
    // uploaded address.
    EXPECT_EQ(fixture.uploads.size(), 4u);
    // Four fills, of which the first failed, so three reloads.
    EXPECT_EQ(fixture.loads.size(), 3u);
}
