// Reuse of finished work and draft price previews against the stand-in's generation tools.
#include "tests/generation/runs/RunsServiceSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Makes a picture whose two addresses the caller chooses, so a test can hand over one that has no
// https address at all. The fixed prompt is what later shows whether a reuse carried the text into
// the draft.
GeneratedAsset reusablePicture(std::optional<QUrl> source, std::optional<QUrl> thumbnail = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::image;
    asset.prompt = QStringLiteral("a red kite over dunes");
    asset.sourceURL = std::move(source);
    asset.thumbnailURL = std::move(thumbnail);
    return asset;
}

} // namespace

TEST(ReuseAndPreviewService, ReuseTakesHttpsAddressesOnlyAndShapesTheDraft)
{
    RunsServiceFixture runs;
    AppModel &model = runs.model();
    const GenerationDraft before = model.draft();
    // The serial is compared as well as the draft: a refused reuse that still asked for a tool
    // would leave the draft equal and show only here.
    const qint64 requestsBefore = runs.runs->toolRequestSerial();

    // Only a local file and a plain-http thumbnail: nothing happens.
    GeneratedAsset unreachable = reusablePicture(QUrl::fromLocalFile(QStringLiteral("/tmp/kite.png")),
        QUrl(QStringLiteral("http://media.example/kite.png")));
    // All three ways of reuse run before the checks, so one comparison of the draft and the serial
    // covers them together.
    runs.runs->moreLikeThis(unreachable);
    runs.runs->animatePicture(unreachable);
    runs.runs->useAsReference(unreachable);
    EXPECT_EQ(model.draft(), before);
    EXPECT_EQ(runs.runs->toolRequestSerial(), requestsBefore);

    const QUrl remote(QStringLiteral("https://media.example/kite.png"));
    // No thumbnail is given here, so the reference in the draft can only have come from the source
    // address.
    runs.runs->moreLikeThis(reusablePicture(remote));
    EXPECT_EQ(model.draft().kind, CreationKind::image);
    EXPECT_EQ(model.draft().prompt, QStringLiteral("a red kite over dunes"));
    ASSERT_EQ(model.draft().references.size(), 1u);
    EXPECT_EQ(model.draft().references.front().url, remote);
    EXPECT_EQ(runs.runs->toolRequest(), std::optional<QString>(QStringLiteral("image")));
    EXPECT_TRUE(runs.runs->promptHandedOver);

    // Animating a 1920 × 1080 picture without a prompt.
    runs.videoDraft();
    GeneratedAsset wide = reusablePicture(remote);
    // With the prompt cleared, the draft has to get the fixed motion sentence expected below
    // instead of the red kite text.
    wide.prompt.clear();
    wide.pixelWidth = 1920;
    wide.pixelHeight = 1080;
    // Both shapes must be on offer for the selected tool. Otherwise the 9:16 set below, or the
    // 16:9 expected after it, would say nothing about the picture's size.
    ASSERT_TRUE(runs.runs->aspectRatioChoices().contains(QStringLiteral("16:9")));
    ASSERT_TRUE(runs.runs->aspectRatioChoices().contains(QStringLiteral("9:16")));
    GenerationDraft tall = model.draft();
    // Starting from the opposite shape makes the change visible: 1920 / 1080 is 1.78, the same as
    // 16:9, so the picture's size has to replace the tall ratio.
    tall.aspectRatio = QStringLiteral("9:16");
    model.setDraft(tall);
    runs.runs->animatePicture(wide);
    EXPECT_EQ(model.draft().kind, CreationKind::video);
    EXPECT_EQ(model.draft().aspectRatio, QStringLiteral("16:9"));
    EXPECT_EQ(model.draft().prompt, QStringLiteral("Gentle natural motion, the camera slowly pushes in"));
    ASSERT_EQ(model.draft().references.size(), 1u);
    const auto capabilities = runs.runs->selectedToolCapabilities();
    // The expected role follows what the tool reports. Without capabilities the list is empty, no
    // first frame is found, and the plain reference image role is expected.
    const auto roles = capabilities ? referenceRoles(*capabilities) : std::vector<ReferenceRole>{};
    const bool takesFirstFrame = std::find(roles.begin(), roles.end(), ReferenceRole::firstFrame) != roles.end();
    EXPECT_EQ(model.draft().references.front().role,
        takesFirstFrame ? ReferenceRole::firstFrame : ReferenceRole::referenceImage);
    EXPECT_EQ(runs.runs->toolRequest(), std::optional<QString>(QStringLiteral("video")));

    // A picture used as a reference on a music draft makes an image draft; the prompt stays.
    runs.runs->handOverPrompt(QString(600, QLatin1Char('m')), CreationKind::music);
    // Of the 600 characters handed over for music, 500 are left, and the draft is in simple mode.
    EXPECT_EQ(model.draft().prompt.size(), 500);
    EXPECT_EQ(model.draft().musicMode, MusicMode::simple);
    runs.runs->useAsReference(reusablePicture(remote));
    EXPECT_EQ(model.draft().kind, CreationKind::image);
    // Turning the music draft into an image draft neither restores the cut characters nor clears
    // the text.
    EXPECT_EQ(model.draft().prompt.size(), 500);
    runs.runs->handOverPrompt(QString(600, QLatin1Char('v')), CreationKind::video);
    // The same length goes through whole for a video, so the cut at 500 depends on the kind and is
    // not a limit on every handed-over prompt.
    EXPECT_EQ(model.draft().prompt.size(), 600);
}

TEST(ReuseAndPreviewService, PreviewsAreKeptFiveMinutesPerDraftAndNeverConfirm)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    AppModel &model = runs.model();
    // The cast gives access to the clock the model itself reads, so the five minutes can pass
    // without waiting.
    auto clock = std::dynamic_pointer_cast<TestClock>(model.environment().clock);
    ASSERT_TRUE(clock);
    const GenerationDraft published = model.draft();
    // The published draft must be of another kind, or building a video draft from it could
    // overwrite it without the next comparison noticing.
    ASSERT_NE(published.kind, CreationKind::video);

    const GenerationDraft standard = runs.runs->standardDraft(CreationKind::video);
    EXPECT_EQ(standard.kind, CreationKind::video);
    EXPECT_EQ(model.draft(), published) << "the published draft is left as it was";

    EXPECT_EQ(run(runs.runs->previewPrice(CreationKind::video)), std::optional<double>(40));
    // The second question gets the same price without reaching the service, as the single logged
    // call below shows.
    EXPECT_EQ(run(runs.runs->previewPrice(CreationKind::video)), std::optional<double>(40));
    auto calls = runs.toolCalls("generate_video");
    ASSERT_EQ(calls.size(), 1u) << "one call within 300 s";
    EXPECT_EQ(calls.front().value(QStringLiteral("confirm")), QJsonValue(false));
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")).toInt(), 0);

    // One second past the 300 makes the kept price too old, so the next preview has to call the
    // tool again.
    clock->advance(std::chrono::seconds(301));
    EXPECT_EQ(run(runs.runs->previewPrice(CreationKind::video)), std::optional<double>(40));
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 2u) << "asked again after 300 s";

    // Any field of the draft makes another key.
    const QString key = runs.runs->previewKey(runs.runs->standardDraft(CreationKind::video));
    GenerationDraft changed = model.draft();
    changed.prompt = QStringLiteral("A lighthouse at dawn");
    // Only the published prompt is edited, yet the key worked out for the video draft must differ.
    // The clock has not moved since the second call, so the third call comes from the new key and
    // not from age.
    model.setDraft(changed);
    EXPECT_NE(runs.runs->previewKey(runs.runs->standardDraft(CreationKind::video)), key);
    EXPECT_EQ(run(runs.runs->previewPrice(CreationKind::video)), std::optional<double>(40));
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 3u);

    // The speech tool takes no confirmation: no price and no call.
    EXPECT_EQ(run(runs.runs->previewPrice(CreationKind::speech)), std::nullopt);
    EXPECT_TRUE(runs.toolCalls("generate_speech").empty());
}

TEST(ReuseAndPreviewService, APreviewThatStartsWorkQueuesTheJobAndStopsPreviewsOfThatTool)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40},
        {QStringLiteral("generationIgnoresConfirmFalse"), true}});
    AppModel &model = runs.model();
    // The queue is empty both before the preview and after the job is done. That is why the wait
    // below also asks for an asset in the library.
    ASSERT_TRUE(model.savedWork().pendingGenerations().empty());

    EXPECT_EQ(run(runs.runs->quoteDraft(runs.runs->standardDraft(CreationKind::video))), std::nullopt);
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 1u);
    // The charged job is not lost: it is queued and followed at once (nothing resumes saved work here), so its
    // media reach the library and it leaves the queue.
    ASSERT_TRUE(waitUntil([&] { return model.library().assets().size() == 1 && model.savedWork().pendingGenerations().empty(); },
        std::chrono::seconds(20)));
    const auto polls = runs.toolCalls("get_generation_status");
    ASSERT_FALSE(polls.empty());
    EXPECT_TRUE(polls[0].value(QStringLiteral("job_id")).toString().startsWith(QStringLiteral("job-")));
    EXPECT_EQ(model.library().assets().front().prompt, QStringLiteral("price check"));

    GenerationDraft changed = model.draft();
    // A new prompt gives a new key, so the missing price cannot be an answer kept from before.
    // With the call count still at one, it is the tool itself that is no longer asked.
    changed.prompt = QStringLiteral("Another key");
    model.setDraft(changed);
    EXPECT_EQ(run(runs.runs->previewPrice(CreationKind::video)), std::nullopt);
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 1u) << "that tool is asked for no more previews";
}
