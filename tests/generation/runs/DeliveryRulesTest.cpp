// Delivery without a provider: the completion's order and announcements, the queue's saves, jobs from the general
// chat, and a library that could not be written.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace tessary;
using namespace tessary::test;

namespace {

// Records which assets were announced, in order, in place of real notifications. A test can switch
// off the ready setting through readyOn and then check that the list stays empty.
struct CountingNotices final : GenerationNotices {
    // Settings other than notify.ready count as enabled, so a test that turns readyOn off changes
    // that one answer and nothing else.
    bool notificationSettingEnabled(const QString &key) const override { return key != QLatin1String("notify.ready") || readyOn; }
    void notifyAssetReady(const GeneratedAsset &asset) override { ready.push_back(asset.id); }
    bool readyOn = true;
    std::vector<QUuid> ready;
};

// Adds delivery to the storyboard fixture: the badge and the runs are attached to its model, and
// notices and events are captured for the tests to read. The fixture holds the badge and the runs
// as plain pointers and doesn't delete them.
struct DeliveryFixture : StoryboardFixture {
    DeliveryFixture()
        : badge(DockBadge::attach(*model))
        , runs(GenerationRuns::attach(*model))
        , notices(std::make_shared<CountingNotices>())
    {
        runs->setNotices(notices);
        // The callback keeps a pointer to this fixture, so the fixture must not be copied or moved
        // once built. Events are kept in the order they arrive, which lets a test pick one by
        // index.
        runs->recordEvent = [this](const QString &event, const JSONValue::Object &properties) {
            events.emplace_back(event, properties);
        };
    }

    // Every call makes a new id, so two assets with the same name are still two assets; what ties
    // deliveries together is the generation id. The kind is video even for names ending in .png,
    // and the title is left unset, which shows in the messages that begin with it.
    GeneratedAsset asset(const char *name, std::optional<QUuid> generation = std::nullopt) const
    {
        GeneratedAsset made;
        made.id = QUuid::createUuid();
        made.kind = MediaKind::video;
        made.providerName = QStringLiteral("Boards");
        made.generationID = generation;
        made.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/") + QString::fromLatin1(name));
        return made;
    }

    // Runs the completion coroutine to its end before returning, so a test can check the model on
    // the next line. Without a generation id the result counts as immediate rather than tracked.
    // The job id "job-1" given here is the external_generation_id that the attachment calls carry.
    void deliver(std::vector<GeneratedAsset> assets, std::optional<QUuid> generation,
        std::optional<StoryboardAttachmentTarget> target = std::nullopt)
    {
        run(runs->completeGeneration(std::move(assets), QStringLiteral("Done."), generation, std::move(target),
            QStringLiteral("Boards"), QStringLiteral("veo-3"), QStringLiteral("job-1")));
    }

    // Keeps the library's own order, so comparing the list checks positions as well as membership.
    std::vector<QUuid> libraryIDs() const
    {
        std::vector<QUuid> ids;
        for (const auto &item : model->library().assets())
            ids.push_back(item.id);
        return ids;
    }

    DockBadge *badge;
    GenerationRuns *runs;
    std::shared_ptr<CountingNotices> notices;
    std::vector<std::pair<QString, JSONValue::Object>> events;
};

} // namespace

// A second delivery for the same generation takes the place of the first one's results instead of
// adding to them. Memory, the stores on disk, the badge and the events are each checked, because
// they count different things.
TEST(DeliveryRules, ARepeatedDeliveryReplacesTheFirstAndLeavesTheQueue)
{
    DeliveryFixture fixture;
    auto pending = pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards"), CreationKind::video);
    fixture.runs->addPendingGeneration(pending);
    fixture.runs->addPendingGeneration(pending);
    EXPECT_EQ(fixture.model->savedWork().pendingGenerations().size(), 1u) << "an id already queued keeps its entry";
    // Carries no generation id, so the replacement below must leave it alone.
    const auto older = fixture.asset("older.mp4");
    fixture.deliver({older}, std::nullopt);

    const auto first = fixture.asset("a.mp4", pending.id);
    fixture.deliver({first}, pending.id);
    // Both share the generation of the first asset. Delivering them removes that one and puts the
    // two in front in the given order, so the library reads second, third, older.
    const auto second = fixture.asset("b.mp4", pending.id);
    const auto third = fixture.asset("c.mp4", pending.id);
    fixture.deliver({second, third}, pending.id);

    EXPECT_EQ(fixture.libraryIDs(), (std::vector<QUuid>{second.id, third.id, older.id}));
    // The first asset of the latest batch becomes the selected one, and the ready notice below
    // names the same asset.
    EXPECT_EQ(fixture.model->library().selectedAssetID(), second.id);
    EXPECT_EQ(fixture.model->library().assetStore().load().size(), 3u);
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());
    // The saved queue is read back as well: an entry left on disk would bring a finished job back
    // at the next start.
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerationStore().load().empty());
    EXPECT_EQ(fixture.model->generationState(), GenerationState::completed());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Done."));
    // The badge counts what was delivered, not what is kept: 1 + 1 + 2 = 4, although the library
    // holds three.
    EXPECT_EQ(fixture.badge->unseen(), 4);
    ASSERT_TRUE(fixture.runs->readyNotice());
    EXPECT_EQ(fixture.runs->readyNotice()->id, second.id);
    // One event for each delivery, not for each asset. The last one covers two assets, so its
    // count is 2, held as a floating-point number.
    ASSERT_EQ(fixture.events.size(), 3u);
    EXPECT_EQ(fixture.events[2].first, QStringLiteral("generation_completed"));
    EXPECT_EQ(fixture.events[2].second.at(QStringLiteral("kind")), JSONValue(QStringLiteral("video")));
    EXPECT_EQ(fixture.events[2].second.at(QStringLiteral("count")), JSONValue(2.0));
}

TEST(DeliveryRules, StoryboardResultsAndTheReadySettingAnnounceDifferently)
{
    {
        SCOPED_TRACE("bound to a storyboard");
        DeliveryFixture fixture;
        // A state that belongs to other work. If the delivery set its own completed state, this
        // text would be gone and the check below would fail.
        fixture.model->setGenerationState(GenerationState::running(QStringLiteral("elsewhere")));
        const auto pending = pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards"), CreationKind::video,
            sceneTarget("sb-1", "scene-1", StoryboardMediaType::video));
        fixture.runs->addPendingGeneration(pending);
        int attached = 0;
        // The hook receives the attachment, so no server tool has to answer here. The co_return
        // makes the lambda a coroutine, which its return type requires.
        fixture.runs->attachToStoryboard = [&](GeneratedAsset, StoryboardAttachmentTarget, QString, QString,
                                              std::optional<QString>) -> QCoro::Task<> {
            ++attached;
            co_return;
        };
        fixture.deliver({fixture.asset("a.mp4", pending.id)}, pending.id, pending.storyboardTarget);
        EXPECT_EQ(attached, 1);
        EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());
        EXPECT_EQ(fixture.model->generationState(), GenerationState::running(QStringLiteral("elsewhere")))
            << "a tracked storyboard result leaves the state alone";
        // A result made for a storyboard leaves the queue but stays quiet everywhere else: no
        // badge, event, notification or in-app notice.
        EXPECT_EQ(fixture.badge->unseen(), 0);
        EXPECT_TRUE(fixture.events.empty());
        EXPECT_TRUE(fixture.notices->ready.empty());
        EXPECT_FALSE(fixture.runs->readyNotice());
    }
    {
        SCOPED_TRACE("notify.ready off");
        DeliveryFixture fixture;
        // The setting silences the notification alone; the in-app notice, the badge and the event
        // still come.
        fixture.notices->readyOn = false;
        fixture.deliver({fixture.asset("a.mp4")}, std::nullopt);
        EXPECT_TRUE(fixture.notices->ready.empty());
        EXPECT_TRUE(fixture.runs->readyNotice()) << "the in-app notice stays";
        EXPECT_EQ(fixture.badge->unseen(), 1);
        EXPECT_EQ(fixture.events.size(), 1u);
    }
}

// Twenty jobs are finished one after another, and the queue on disk is read after each one. This
// catches saves that are late, merged or out of order, which a look at the final queue would miss.
TEST(DeliveryRules, ABurstOfCompletionsSavesTheQueueOnceEachInOrder)
{
    DeliveryFixture fixture;
    std::vector<PendingGeneration> queued;
    for (int index = 0; index < 20; ++index) {
        queued.push_back(pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards"), CreationKind::video));
        fixture.runs->addPendingGeneration(queued.back());
    }
    // Queuing the jobs may have saved the queue too, so the count is taken as a difference from
    // this point.
    const qint64 before = fixture.runs->recoveryQueueSaves();
    for (int index = 0; index < 20; ++index) {
        fixture.deliver({fixture.asset("a.mp4", queued[size_t(index)].id)}, queued[size_t(index)].id);
        const auto saved = fixture.model->savedWork().pendingGenerationStore().load();
        // After the first delivery (index 0) 19 entries are left and the front is the job at index
        // 1. After the last one none are left, so the front is read only when the list isn't
        // empty.
        ASSERT_EQ(saved.size(), size_t(19 - index));
        if (!saved.empty()) {
            EXPECT_EQ(saved.front().id, queued[size_t(index + 1)].id);
        }
    }
    // Exactly one save for each delivery: a lower number would mean merged saves, a higher one
    // needless writes.
    EXPECT_EQ(fixture.runs->recoveryQueueSaves() - before, 20);
}

// A chat job is put in the queue only if its tool is a configured status tool and its arguments
// carry neither the confirm nor the operation id field. The refused calls come first, so the empty
// queue after them shows that a refusal leaves nothing behind.
TEST(DeliveryRules, ChatJobsAreTrackedOnlyOnStatusToolsThatConfirmNothing)
{
    DeliveryFixture fixture; // the workspace's provider is not connected: the job waits in the queue
    // The configuration is copied, changed and set back as a whole; editing the copy alone would
    // not reach the model.
    TessaryRemoteConfiguration document = fixture.model->configuration();
    document.routing.results.statusToolNames[QStringLiteral("Video")] = {QStringLiteral("get_generation_status")};
    // These names are what make the "confirm" and "op_id" arguments below count as confirmation.
    // The job's own arguments contain neither.
    document.routing.confirmation.confirmField = QStringLiteral("confirm");
    document.routing.confirmation.costField = QStringLiteral("expected_cost");
    document.routing.confirmation.operationIDField = QStringLiteral("op_id");
    fixture.model->setConfiguration(document);
    const JSONValue::Object job{{QStringLiteral("job_id"), JSONValue(QStringLiteral("j-1"))}};
    // Copies the job's arguments before adding one, so the plain job stays unchanged for the calls
    // that must be accepted.
    const auto with = [&](const char *name, JSONValue value) {
        JSONValue::Object arguments = job;
        arguments[QString::fromLatin1(name)] = std::move(value);
        return arguments;
    };

    EXPECT_FALSE(fixture.runs->trackChatGeneration({QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("generate_video"), job}, {}))
        << "a tool that is not a status tool";
    // Tool and job are acceptable here; the added confirm argument alone turns the call away. The
    // next call does the same with the operation id.
    EXPECT_FALSE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("get_generation_status"), with("confirm", JSONValue(true))}, {}));
    EXPECT_FALSE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("get_generation_status"), with("op_id", JSONValue(QStringLiteral("x")))}, {}));
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());

    // The same job id was refused three times above and is still accepted now, so a refusal
    // doesn't mark a job as seen.
    EXPECT_TRUE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("music"), QStringLiteral("get_generation_status"), job}, QStringLiteral("a song")));
    // The kind differs from the accepted call (video against music) and the job still counts as
    // the same, so the kind doesn't tell jobs apart.
    EXPECT_FALSE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("get_generation_status"), job}, {}))
        << "the same job once";
    const auto &pending = fixture.model->savedWork().pendingGenerations();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, CreationKind::image) << "any kind but video is kept as a picture";
    EXPECT_EQ(pending[0].keepsStatusTool, true);
    EXPECT_EQ(pending[0].statusArguments, job);
    EXPECT_EQ(pending[0].providerName, QStringLiteral("Vemaris"));
    EXPECT_EQ(pending[0].prompt, QStringLiteral("a song"));
    // A later status check repeats the chat's own tool and arguments instead of building a call
    // from the provider's routing.
    EXPECT_EQ(fixture.runs->statusCall(pending[0]), std::make_pair(QStringLiteral("get_generation_status"), job));
}

// Saving fails, then works again by two ways: through the next change of the library, and through
// a retry that needs no change. The message to the user and the published failure are checked
// separately, since the first is shown once and the second lasts until a write succeeds.
TEST(DeliveryRules, AFailedLibraryWriteIsSaidOnceAndMadeAgain)
{
    DeliveryFixture fixture;
    // The store may give its location as a file URL or as a plain path. toLocalFile is empty for a
    // plain path, and the text is then used as it stands.
    const QString file = QUrl(fixture.model->library().assetStore().metadataURL()).toLocalFile().isEmpty()
        ? fixture.model->library().assetStore().metadataURL()
        : QUrl(fixture.model->library().assetStore().metadataURL()).toLocalFile();
    // A folder where the file should be: every write fails.
    ASSERT_TRUE(QDir().mkpath(file));
    // The delivery still runs to its end with the write failing; the failure takes the place of
    // the "Done." text.
    fixture.deliver({fixture.asset("a.mp4")}, std::nullopt);
    EXPECT_TRUE(fixture.model->activityText().startsWith(QStringLiteral("Vemaris could not save the library: ")))
        << fixture.model->activityText().toStdString();
    // Overwrites the failure message, so the next check can tell whether the delivery wrote it a
    // second time.
    fixture.model->setActivityText(QStringLiteral("later"));
    fixture.deliver({fixture.asset("b.mp4")}, std::nullopt);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Done.")) << "said once";
    ASSERT_TRUE(fixture.runs->libraryWriteFailure().has_value()) << "the result is not kept yet, and why is published";

    // Removes the folder that blocked the path, so a file can be written there again.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // This is a copy, so its front stays valid while the library is replaced. The library holds
    // two assets by now, and keeping one is a change that triggers a write; one asset on disk
    // proves that the write happened.
    auto assets = fixture.model->library().assets();
    fixture.model->library().setAssets({assets.front()});
    EXPECT_EQ(fixture.model->library().assetStore().load().size(), 1u) << "written again with the next change";
    EXPECT_FALSE(fixture.runs->libraryWriteFailure().has_value());

    // Full again, then room comes back: the retry writes the library without waiting for a change of it.
    ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));
    // The library held one asset, so this makes two in memory while the disk has none. That is
    // where the final count of 2 comes from.
    fixture.deliver({fixture.asset("c.mp4")}, std::nullopt);
    ASSERT_TRUE(fixture.runs->libraryWriteFailure().has_value());
    ASSERT_TRUE(QDir(file).removeRecursively());
    // The retry happens later, not inside the removal, so the test has to wait for the failure to
    // clear. Nothing touches the library in the meantime.
    EXPECT_TRUE(waitUntil([&] { return !fixture.runs->libraryWriteFailure(); }));
    EXPECT_EQ(fixture.model->library().assetStore().load().size(), 2u);
}

namespace {

using Destination = StoryboardAttachmentDestination;

// The arguments of the calls of one tool, in order.
std::vector<JSONValue::Object> callsOf(const ScriptedStoryboardServer &server, const char *name)
{
    std::vector<JSONValue::Object> found;
    for (const auto &call : server.calls) {
        if (call.name == QLatin1String(name))
            found.push_back(call.arguments);
    }
    return found;
}

} // namespace

// Each row finishes one render for a target and states which tool must be called, with what, and
// what the user reads afterwards. The destination and its details pick the tool; the server's
// answer picks the text.
TEST(DeliveryRules, AttachmentRoads)
{
    const struct {
        const char *name;
        // Changes a target that begins as a video for scene-1 of sb-1, so a row that does nothing
        // tests the plain scene.
        std::function<void(StoryboardAttachmentTarget &)> target;
        // Null means that no tool may be needed to reach the outcome, and the checks on the call
        // are skipped.
        const char *tool;
        // A JSON answer that counts as success. Null makes the tool return an error whose text is
        // the refusal below.
        const char *answer;
        JSONValue::Object expected; // members the call must carry (op_id aside)
        // Empty stands for media saved at once, where the test looks for a fresh reading of the
        // storyboards instead of a text.
        QString activity;
        const char *refusal = "refused"; // the error result's text where `answer` is none
    } cases[] = {
        {"a scene without destination or packet", [](StoryboardAttachmentTarget &) {}, "attach_scene_media",
            R"({"import_id":42})",
            {{QStringLiteral("media_type"), JSONValue(QStringLiteral("video"))}, {QStringLiteral("external_generation_id"), JSONValue(QStringLiteral("job-1"))},
                {QStringLiteral("scene"), JSONValue::object({{"uid", "scene-1"}})}, {QStringLiteral("provider_name"), JSONValue(QStringLiteral("Boards"))}},
            QStringLiteral("Harbour is ready. Vemaris is saving it into scene 1.")},
        {"a scene saved at once", [](StoryboardAttachmentTarget &t) { t.renderPacketID = QStringLiteral("rp-1"); }, "attach_scene_media",
            R"({"status":"completed"})", {{QStringLiteral("render_packet_id"), JSONValue(QStringLiteral("rp-1"))}}, QString()},
        {"a scene without an import id", [](StoryboardAttachmentTarget &) {}, "attach_scene_media", R"({"status":"queued"})", {},
            QStringLiteral("The render finished, but it could not be attached to the storyboard: "
                           "Vemaris accepted the media without returning an import id.")},
        {"a portrait into image_url", [](StoryboardAttachmentTarget &t) {
             t.destination = Destination::characterPortrait;
             t.characterUID = QStringLiteral("c-1");
             // The field name becomes the key inside the patch, so the address is sent as
             // {"image_url": ...}.
             t.characterImageField = QStringLiteral("image_url");
         }, "edit_character", R"({"ok":true})",
            {{QStringLiteral("patch"), JSONValue::object({{"image_url", "https://media.vemaris.com/harbour.mp4"}})}},
            QStringLiteral("The portrait is ready and attached to the character.")},
        {"a portrait without a character", [](StoryboardAttachmentTarget &t) { t.destination = Destination::characterPortrait; },
            nullptr, nullptr, {},
            QStringLiteral("The render finished, but it could not be attached to the storyboard: "
                           "The portrait finished without a character destination.")},
        {"an extra view", [](StoryboardAttachmentTarget &t) {
             t.destination = Destination::characterAngle;
             t.characterUID = QStringLiteral("c-1");
             // The name ends the message: "attached to Ann".
             t.characterName = QStringLiteral("Ann");
         }, "set_character_angles", R"({"ok":true})", {{QStringLiteral("mode"), JSONValue(QStringLiteral("add"))}},
            QStringLiteral("The extra view is attached to Ann")},
        {"a board reference with a blank label", [](StoryboardAttachmentTarget &t) {
             t.destination = Destination::boardReference;
             // Blanks count as no label: three spaces give "Generated reference" as both label and
             // description, and the same words open the message.
             t.referenceLabel = QStringLiteral("   ");
         }, "add_board_reference", R"({"ok":true})",
            {{QStringLiteral("label"), JSONValue(QStringLiteral("Generated reference"))},
                {QStringLiteral("description"), JSONValue(QStringLiteral("Generated reference"))}, {QStringLiteral("asset_type"), JSONValue(QStringLiteral("general"))}},
            QStringLiteral("Generated reference is now on the reference board.")},
        {"a proposed slot", [](StoryboardAttachmentTarget &t) {
             t.destination = Destination::boardReference;
             // A slot sends a board reference to fill_reference_slot instead of
             // add_board_reference. The message stays the delivery's own "Done.".
             t.referenceSlot = StoryboardReferenceSlot{QStringLiteral("Harbour"), QStringLiteral("a harbour"), QStringLiteral("location"), {1}};
         }, "fill_reference_slot", R"({"ok":true})", {{QStringLiteral("image_url"), JSONValue(QStringLiteral("https://media.vemaris.com/harbour.mp4"))}},
            QStringLiteral("Done.")},
        {"an error answer", [](StoryboardAttachmentTarget &t) { t.destination = Destination::boardReference; },
            "add_board_reference", nullptr, {},
            QStringLiteral("The render finished, but it could not be attached to the storyboard: refused")},
        {"an extra view refused in an answer of no sentence", [](StoryboardAttachmentTarget &t) {
             t.destination = Destination::characterAngle;
             // The refusal is JSON without a readable sentence, so a general one is shown in its
             // place. The plain word "refused" in the row before is passed on as it is.
             t.characterUID = QStringLiteral("c-1");
         }, "set_character_angles", nullptr, {},
            QStringLiteral("The render finished, but it could not be attached to the storyboard: "
                           "Could not attach the character view: Vemaris refused the request."),
            R"({"accepted":false})"},
        {"a board reference refused for credits", [](StoryboardAttachmentTarget &t) { t.destination = Destination::boardReference; },
            "add_board_reference", nullptr, {},
            QStringLiteral("The render finished, but it could not be attached to the storyboard: Not enough credits"),
            R"({"error":"INSUFFICIENT_CREDITS"})"},
        {"a character's portrait refused", [](StoryboardAttachmentTarget &t) {
             t.destination = Destination::characterPortrait;
             // With a known character the refusal also says that the portrait is kept and can be
             // offered again. The earlier row without a character gets no such sentence.
             t.characterUID = QStringLiteral("c-1");
         }, "edit_character", nullptr, {},
            QStringLiteral("The render finished, but it could not be attached to the storyboard: refused. It is kept in "
                           "My work, and the character offers it again at no new charge.")},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new fixture for each row, so calls and queued imports from one row can't be counted in
        // the next.
        DeliveryFixture fixture;
        // All five tools are offered in every row, so the choice of tool depends on the target and
        // not on what happens to be available.
        fixture.connectWorkspace({"attach_scene_media", "edit_character", "set_character_angles", "add_board_reference", "fill_reference_slot"});
        for (const char *tool : {"attach_scene_media", "edit_character", "set_character_angles", "add_board_reference", "fill_reference_slot"}) {
            // The handler refers to the row itself, which is valid because the fixture and its
            // server end within the same pass of the loop.
            fixture.server.handlers[QString::fromLatin1(tool)] = [&](const StoryboardToolCall &) {
                return testCase.answer ? jsonResult(testCase.answer) : textResult(QString::fromUtf8(testCase.refusal), true);
            };
        }
        auto target = sceneTarget("sb-1", "scene-1", StoryboardMediaType::video);
        testCase.target(target);
        auto made = fixture.asset("harbour.mp4");
        // The scene message starts with this title: "Harbour is ready."
        made.title = QStringLiteral("Harbour");
        fixture.deliver({made}, std::nullopt, target);
        // The attachment may still be running when the delivery returns. Reading the text before
        // the import tasks are done could find an earlier message.
        ASSERT_TRUE(waitUntil([&] { return fixture.model->savedWork().storyboardImportTasks().empty(); }));
        if (testCase.activity.isEmpty())
            EXPECT_EQ(callsOf(fixture.server, "list_films").size(), 1u) << "saved at once: the storyboards are read again";
        else
            EXPECT_EQ(fixture.model->activityText(), testCase.activity);
        if (!testCase.tool)
            continue;
        const auto calls = callsOf(fixture.server, testCase.tool);
        ASSERT_EQ(calls.size(), 1u);
        // Only the members named in the row are compared, so the call may carry others as well.
        for (const auto &[name, value] : testCase.expected)
            EXPECT_EQ(calls[0].at(name), value) << name.toStdString();
        // The packet id is sent exactly when the target has one; no empty member is sent in its
        // place.
        EXPECT_EQ(calls[0].count(QStringLiteral("render_packet_id")), target.renderPacketID ? 1u : 0u);
        // The id differs from run to run, so its form is checked, not its value: it must read as a
        // valid, non-null UUID.
        EXPECT_FALSE(QUuid::fromString(*calls[0].at(QStringLiteral("op_id")).asString()).isNull());
        // Selects the row whose answer holds an import id; the fallback to an empty text covers
        // rows without an answer. The id arrives as the number 42 and is kept as the text "42", in
        // memory and on disk alike.
        if (QByteArray(testCase.answer ? testCase.answer : "").contains("import_id")) {
            const auto &imports = fixture.model->savedWork().pendingStoryboardImports();
            ASSERT_EQ(imports.size(), 1u);
            EXPECT_EQ(imports[0].importID, QStringLiteral("42"));
            EXPECT_EQ(fixture.model->savedWork().pendingStoryboardImportStore().load(), imports);
        }
    }
}

// The operation id is what lets a server recognise a repeated request. It must stay the same for a
// tracked generation on one road, and differ between roads and between immediate results.
TEST(DeliveryRules, ARepeatedDeliveryAttachesUnderTheSameOperation)
{
    DeliveryFixture fixture;
    fixture.connectWorkspace({"add_board_reference", "attach_scene_media"});
    fixture.server.handlers[QStringLiteral("add_board_reference")] = [](const StoryboardToolCall &) { return jsonResult(R"({"ok":true})"); };
    fixture.server.handlers[QStringLiteral("attach_scene_media")] = [](const StoryboardToolCall &) { return jsonResult(R"({"import_id":"imp-1"})"); };
    auto target = sceneTarget("sb-1", "scene-1");
    target.destination = StoryboardAttachmentDestination::boardReference;
    // Shared by the tracked deliveries below, while each asset has a new id of its own. Equal
    // operation ids therefore can't come from the asset.
    const QUuid generation = QUuid::createUuid();

    // A tracked job delivered, then delivered again after a quit: one operation on the server.
    fixture.deliver({fixture.asset("a.png", generation)}, generation, target);
    fixture.deliver({fixture.asset("a.png", generation)}, generation, target);
    // Two immediate results are two operations.
    fixture.deliver({fixture.asset("b.png")}, std::nullopt, target);
    fixture.deliver({fixture.asset("b.png")}, std::nullopt, target);
    const auto calls = callsOf(fixture.server, "add_board_reference");
    ASSERT_EQ(calls.size(), 4u);
    // Reads the operation id of one call: 0 and 1 are the tracked deliveries, 2 and 3 the
    // immediate ones.
    const auto opID = [&](size_t index) { return *calls[index].at(QStringLiteral("op_id")).asString(); };
    EXPECT_EQ(opID(0), opID(1));
    // The id is sent in capitals; this compares it with its own upper-case form.
    EXPECT_EQ(opID(0), opID(0).toUpper());
    // With no generation to derive from, each immediate delivery gets a new id, even for the same
    // file name and target.
    EXPECT_NE(opID(2), opID(3));
    EXPECT_NE(opID(0), opID(2));

    // The same import id delivered twice keeps one queued import and says so both times.
    auto scene = sceneTarget("sb-1", "scene-2");
    // Positions count from zero, so 1 appears as "scene 2" in the message.
    scene.scenePosition = 1;
    // Uses the same generation as the board reference above, so the last check shows that the road
    // itself changes the operation id.
    fixture.deliver({fixture.asset("c.mp4", generation)}, generation, scene);
    // Clears the first message away; finding it again below proves that the second delivery wrote
    // it too.
    fixture.model->setActivityText(QStringLiteral("between"));
    fixture.deliver({fixture.asset("c.mp4", generation)}, generation, scene);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->savedWork().storyboardImportTasks().empty(); }));
    EXPECT_EQ(fixture.model->savedWork().pendingStoryboardImports().size(), 1u);
    // The leading space is there because the asset has no title to put in front of "is ready".
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral(" is ready. Vemaris is saving it into scene 2."));
    const auto scenes = callsOf(fixture.server, "attach_scene_media");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].at(QStringLiteral("op_id")), scenes[1].at(QStringLiteral("op_id")));
    EXPECT_NE(scenes[0].at(QStringLiteral("op_id")), calls[0].at(QStringLiteral("op_id"))) << "another road, another operation";
}

// While a result is awaited, the first asset that wasn't in the library at the start becomes the
// create result. It then stays put until a new start clears it.
TEST(DeliveryRules, CreateResultIsTheFirstNewAsset)
{
    DeliveryFixture fixture;
    const auto a = fixture.asset("a.png");
    const auto b = fixture.asset("b.png");
    fixture.model->library().setAssets({a, b});
    fixture.runs->beginAwaitingCreateResult();
    // Sets the same two assets again: a change of the library alone must not be taken for a
    // result.
    fixture.model->library().setAssets({a, b});
    EXPECT_EQ(fixture.runs->createResultID(), std::nullopt) << "nothing new yet";
    const auto c = fixture.asset("c.png");
    fixture.deliver({c}, std::nullopt);
    EXPECT_EQ(fixture.runs->createResultID(), c.id);
    EXPECT_FALSE(fixture.runs->createAwaiting());
    // The wait ended with c, so a later delivery must not replace it.
    fixture.deliver({fixture.asset("d.png")}, std::nullopt);
    EXPECT_EQ(fixture.runs->createResultID(), c.id) << "kept until the next start";

    // Starts from an empty library: with nothing to compare against, the next asset must still
    // count as new. Starting again also drops c as the result.
    fixture.model->library().setAssets({});
    fixture.runs->beginAwaitingCreateResult();
    EXPECT_EQ(fixture.runs->createResultID(), std::nullopt);
    const auto e = fixture.asset("e.png");
    fixture.deliver({e}, std::nullopt);
    EXPECT_EQ(fixture.runs->createResultID(), e.id);
}

// A connected profile is stored for any provider, but the library moves to the profile's account
// only when that provider is the selected one.
TEST(DeliveryRules, TheLibraryFollowsTheSelectedProvidersAccount)
{
    DeliveryFixture fixture;
    const QUuid selected = fixture.workspaceProvider();
    fixture.model->setSelectedProviderID(selected);
    // The account's library on disk.
    AssetStore(fixture.model->folders().accountFolder(QStringLiteral("acct-1")), fixture.model->storeClock())
        .save({fixture.asset("saved.png")});

    ConnectedAccountProfile other;
    other.providerID = QUuid::createUuid();
    other.accountID = QStringLiteral("acct-2");
    // Comes from a provider that isn't selected: the profile is recorded, and the library stays
    // without an account.
    fixture.runs->updateConnectedProfile(other, other.providerID);
    EXPECT_EQ(fixture.model->library().connectedAccounts().at(other.providerID), other);
    EXPECT_EQ(fixture.model->library().libraryAccountID(), std::nullopt) << "not the selected provider";

    ConnectedAccountProfile mine;
    mine.providerID = selected;
    mine.accountID = QStringLiteral("acct-1");
    int switches = 0;
    // Connected after the other provider's profile was stored, so that change isn't in the count.
    QObject::connect(&fixture.model->library(), &LibraryState::changed, [&] { ++switches; });
    fixture.runs->updateConnectedProfile(mine, selected);
    // The same profile again must change nothing. The first call gives two signals, one for the
    // profile and one for the switch, and this one adds none.
    fixture.runs->updateConnectedProfile(mine, selected);
    EXPECT_EQ(fixture.model->library().libraryAccountID(), QStringLiteral("acct-1"));
    // The asset saved to the account's folder at the start, loaded by the switch.
    EXPECT_EQ(fixture.model->library().assets().size(), 1u);
    EXPECT_EQ(switches, 2) << "the profile stored once and the library switched once";

    // Selects an asset first, so the switch has a selection to clear; otherwise the last check
    // would hold without it. Leaving the account empties the library as well.
    fixture.model->library().setSelectedAssetID(fixture.model->library().assets().front().id);
    fixture.runs->switchLibraryAccount(std::nullopt);
    EXPECT_TRUE(fixture.model->library().assets().empty());
    EXPECT_EQ(fixture.model->library().selectedAssetID(), std::nullopt);
}
