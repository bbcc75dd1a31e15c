// The chat's generation frame: which content and backdrop each state shows, the box's size for each shape, the
// elapsed time, the shown asset, and the actions (download with its saved line and failure, copy link with its
// notice, show in folder, animate, make another, retry).
#include "Tessary/chat/ui/ChatGenerationFrame.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/MagicBackdrop.h"
#include "Tessary/ui/TessaryButton.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;

namespace {

// A fixed moment in UTC, so the elapsed times and creation dates below do not depend on when or
// where the tests run.
const QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

// By default a picture without an error. Fields not set here keep the defaults of Generation.
Generation generation(const char *state, const char *kind = "image", std::optional<QString> error = std::nullopt)
{
    Generation made;
    made.state = QString::fromLatin1(state);
    made.kind = QString::fromLatin1(kind);
    made.error = std::move(error);
    return made;
}

QUrl url(const char *text)
{
    return QUrl(QString::fromLatin1(text));
}

// The frames' pictures are fetched by the program's shared pipeline (their host does not answer). The run waits for
// those fetches to end, so that none is still on the wire when the application goes.
class SharedPipelineQuiet final : public ::testing::Environment {
public:
    // Runs once, after the last test. Without an application object the wait is skipped, and it
    // gives up after 60 seconds rather than hang the run.
    void TearDown() override
    {
        if (QCoreApplication::instance())
            waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(60));
    }
};
// The constant exists for its initializer: the environment is registered before main starts, as it
// must be before the tests run. GoogleTest takes ownership of the object and deletes it, so
// nothing here may.
[[maybe_unused]] ::testing::Environment *const kSharedPipelineQuiet =
    ::testing::AddGlobalTestEnvironment(new SharedPipelineQuiet);

// Records what the frame hands to its services. The lambdas hold it by reference, so it is
// declared before the frames that may call them.
struct Calls {
    std::vector<GeneratedAsset> opened;
    std::vector<GeneratedAsset> animated;
    int retried = 0;
    std::vector<QUrl> copied;
    QStringList reported;
    QStringList revealed;
};

} // namespace

TEST(ChatGenerationFrame, LookBoxSizeAndElapsedTimeRules)
{
    using enum GenerationFrameContent;
    // One combination of state, a showable asset and media that cannot be shown, with the look it
    // must give.
    struct LookCase {
        const char *state;
        bool asset;
        bool unusable;
        GenerationFrameLook look;
    };
    // An asset decides the content whatever the state: failed with an asset is still a result.
    // Without one, unusable media count as a failure even while generating, and completed or
    // queued stay on creating. The first flag is true just for generating with neither asset nor
    // unusable media; the second is true for the failed state or unusable media.
    const LookCase looks[] = {
        {"generating", false, false, {creating, true, false}},
        {"failed", false, false, {failure, false, true}},
        {"completed", false, false, {creating, false, false}},
        {"queued", false, false, {creating, false, false}},
        {"failed", true, false, {result, false, true}},
        {"generating", true, false, {result, false, false}},
        {"generating", false, true, {failure, false, true}},
    };
    for (const LookCase &test : looks)
        EXPECT_EQ(generationFrameLook(QString::fromLatin1(test.state), test.asset, test.unusable), test.look) << test.state;

    // The box is 420 wide unless that makes it higher than 520; then the height is 520 and the
    // width follows. 16:9 gives 420 * 9 / 16 = 236.25, so 236. 4:5 would be 525 high, so it
    // becomes 520 high and 520 * 4 / 5 = 416 wide. 9:16 gives 292.5, rounded up to 293. A shape
    // that cannot be read, or one with zeros, falls back to the square.
    const std::pair<const char *, QSize> sizes[] = {
        {"16:9", QSize(420, 236)}, {"4:3", QSize(420, 315)}, {"1:1", QSize(420, 420)}, {"4:5", QSize(416, 520)},
        {"3:4", QSize(390, 520)}, {"2:3", QSize(347, 520)}, {"9:16", QSize(293, 520)}, {"420:520", QSize(420, 520)},
        {"0:0", QSize(420, 420)}, {"abc", QSize(420, 420)}, {"", QSize(420, 420)},
    };
    for (const auto &[aspect, size] : sizes)
        EXPECT_EQ(generationBoxSize(QString::fromLatin1(aspect)), size) << aspect;

    // Part seconds are cut, not rounded: 59990 ms is still 0:59. Minutes run on past the hour, so
    // 3725000 ms, which is 3725 s, reads 62:05. A start later than the clock counts as zero
    // instead of going negative.
    const std::pair<qint64, const char *> elapsed[] = {
        {900, "0:00"}, {59990, "0:59"}, {60000, "1:00"}, {75900, "1:15"}, {3725000, "62:05"}, {-5000, "0:00"},
    };
    for (const auto &[milliseconds, text] : elapsed)
        EXPECT_EQ(generationElapsedText(start, start.addMSecs(milliseconds)), QString::fromLatin1(text)) << text;

    // A missing provider takes its separator with it, while an empty aspect, in the next line,
    // leaves the separator at the end.
    EXPECT_EQ(generationCaption(std::nullopt, QStringLiteral("16:9")), QStringLiteral("Creating… · 16:9"));
    EXPECT_EQ(generationCaption(QStringLiteral("Studio"), QString()), QStringLiteral("Creating… · Studio · "));
    EXPECT_EQ(generationFailureText(generation("failed")), QStringLiteral("It did not work this time."));
    // The expected text is taken from the classifier, so a change of its wording does not break
    // this test; only a frame that bypasses it does.
    EXPECT_EQ(generationFailureText(generation("failed", "image", QStringLiteral("The model was busy"))),
        classifyFailureMessage(QStringLiteral("The model was busy")).message);
}

TEST(ChatGenerationFrame, TheShownAssetIsTheFirstClipElseTheFirstPicture)
{
    GenerationFrameInputs inputs;
    inputs.images = {url("https://media.example/a/abc123.png"), url("https://media.example/b.png")};
    // The first clip is plain http to a remote host and is passed over, so the second one is the
    // clip shown, ahead of both pictures.
    inputs.videos = {url("http://media.example/insecure.mp4"), url("https://media.example/clip.mp4")};
    // Ids are looked up by the media's address. Only the clip has one, which is why the picture
    // further down has no remoteID.
    inputs.mediaIDs.insert(url("https://media.example/clip.mp4"), QStringLiteral("m42"));
    inputs.prompt = QStringLiteral("a harbour");
    inputs.aspect = QStringLiteral("16:9");
    const std::optional<GeneratedAsset> clip = generationFrameAsset(inputs, start);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->kind, MediaKind::video);
    EXPECT_EQ(clip->sourceURL, url("https://media.example/clip.mp4"));
    EXPECT_EQ(clip->remoteID, QStringLiteral("m42"));
    // The title is the last part of the address without its extension: clip.mp4 gives clip.
    EXPECT_EQ(clip->title, QStringLiteral("clip"));
    // No provider name was given, so a fixed default stands in. The picture below, with a provider
    // set, carries that name instead.
    EXPECT_EQ(clip->providerName, QStringLiteral("Vemaris"));
    EXPECT_EQ(clip->prompt, QStringLiteral("a harbour"));
    EXPECT_EQ(clip->aspectRatio, QStringLiteral("16:9"));
    EXPECT_EQ(clip->createdAt, start);

    // With no clip left the choice falls to the pictures, and the first in the list wins.
    inputs.videos.clear();
    inputs.providerName = QStringLiteral("Studio");
    const std::optional<GeneratedAsset> picture = generationFrameAsset(inputs, start);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, MediaKind::image);
    EXPECT_EQ(picture->title, QStringLiteral("abc123"));
    EXPECT_EQ(picture->providerName, QStringLiteral("Studio"));
    EXPECT_EQ(picture->remoteID, std::nullopt);
    // The same address gives the same id wherever it is shown.
    EXPECT_EQ(picture->id, generationAsset(GenerationFrameInputs{}, url("https://media.example/a/abc123.png"),
                               MediaKind::image, start.addDays(1)).id);
    // A picture read from the disk by address is not accepted, and with no other media there is no
    // asset at all.
    inputs.images = {url("file:///etc/passwd")};
    EXPECT_EQ(generationFrameAsset(inputs, start), std::nullopt);
    // A completed picture served from this computer (plain http to a loopback host) is the picture.
    inputs.images = {url("http://127.0.0.1:5173/media/seed/still-1.png")};
    const std::optional<GeneratedAsset> local = generationFrameAsset(inputs, start);
    ASSERT_TRUE(local);
    ASSERT_TRUE(local->sourceURL);
    EXPECT_EQ(local->sourceURL->url(), url("http://127.0.0.1:5173/media/seed/still-1.png"));
    // This host starts with the loopback address but is an ordinary domain name, so a test of the
    // first characters alone would wrongly accept it.
    inputs.images = {url("http://127.0.0.1.example.org/still-1.png")};
    EXPECT_EQ(generationFrameAsset(inputs, start), std::nullopt) << "a name that only looks local is not";
}

TEST(ChatGenerationFrame, ContentsOfEachLook)
{
    Calls calls;
    // Services are optional, and the blocks below use that: some frames get these, others an empty
    // set, to show which buttons depend on a service.
    ChatGenerationFrameServices services;
    services.retry = [&] { ++calls.retried; };
    services.animate = [&](const GeneratedAsset &asset) { calls.animated.push_back(asset); };
    services.saveToDownloads = [](GeneratedAsset) -> QCoro::Task<GenerationDownload> { co_return GenerationDownload{}; };

    {
        SCOPED_TRACE("creating a sound, no provider, no start");
        GenerationFrameInputs inputs{generation("generating", "audio")};
        inputs.aspect = QStringLiteral("16:9");
        ChatGenerationFrame frame(inputs, {});
        // The box follows the aspect for a sound as well: 16:9 gives the same 420 by 236 as in the
        // size table.
        EXPECT_EQ(frame.mediaBox()->size(), QSize(420, 236));
        EXPECT_TRUE(frame.backdrop()->working());
        EXPECT_NE(frame.findChild<QLabel *>(QStringLiteral("waveform")), nullptr);
        EXPECT_EQ(frame.captionLabel()->text(), QStringLiteral("Creating… · 16:9"));
        // Without startedAt there is nothing to count from, so the label is not made at all rather
        // than shown as 0:00.
        EXPECT_EQ(frame.elapsedLabel(), nullptr);
        EXPECT_EQ(frame.downloadButton(), nullptr);
    }
    {
        SCOPED_TRACE("failed without a reason and without retry");
        ChatGenerationFrame frame(GenerationFrameInputs{generation("failed")}, {});
        EXPECT_TRUE(frame.backdrop()->dimmed());
        EXPECT_FALSE(frame.backdrop()->working());
        EXPECT_EQ(frame.failureLabel()->text(), QStringLiteral("It did not work this time."));
        // The frame has no retry service, so the button is absent, not merely disabled. The next
        // block gives the same state a service and gets the button.
        EXPECT_EQ(frame.retryButton(), nullptr);
    }
    {
        SCOPED_TRACE("failed with retry");
        ChatGenerationFrame frame(GenerationFrameInputs{generation("failed")}, services);
        ASSERT_NE(frame.retryButton(), nullptr);
        EXPECT_EQ(frame.retryButton()->text(), QStringLiteral("Retry"));
        frame.retryButton()->click();
        EXPECT_EQ(calls.retried, 1);
    }
    {
        SCOPED_TRACE("three pictures: the first, with Animate");
        GenerationFrameInputs inputs{generation("completed")};
        inputs.images = {url("https://media.example/1.png"), url("https://media.example/2.png"), url("https://media.example/3.png")};
        ChatGenerationFrame frame(inputs, services);
        EXPECT_EQ(frame.look().content, GenerationFrameContent::result);
        EXPECT_EQ(frame.asset()->sourceURL, url("https://media.example/1.png"));
        ASSERT_NE(frame.animateButton(), nullptr);
        frame.animateButton()->click();
        // The size must hold before the element is read, as indexing an empty vector is undefined.
        ASSERT_EQ(calls.animated.size(), 1u);
        EXPECT_EQ(calls.animated[0], *frame.asset());
        ASSERT_NE(frame.makeAnotherButton(), nullptr);
        frame.makeAnotherButton()->click();
        // Make another goes through the same retry service as Retry. The count was already 1 from
        // the block before, so this click makes it 2.
        EXPECT_EQ(calls.retried, 2);
        EXPECT_EQ(frame.downloadButton()->text(), QStringLiteral("Download"));
    }
    {
        SCOPED_TRACE("a clip and two pictures: the clip, no Animate; a failed state still shows its media");
        GenerationFrameInputs inputs{generation("failed", "video")};
        inputs.images = {url("https://media.example/1.png"), url("https://media.example/2.png")};
        inputs.videos = {url("https://media.example/clip.mp4")};
        ChatGenerationFrame frame(inputs, services);
        // Media win over the failed state: the content is the result, and the failure survives
        // only in the second flag.
        EXPECT_EQ(frame.look(), (GenerationFrameLook{GenerationFrameContent::result, false, true}));
        EXPECT_NE(frame.findChild<TessaryVideoPlayer *>(), nullptr);
        // Animate turns a picture into a clip, so it is left out when the shown asset is already a
        // clip, even with pictures in the inputs.
        EXPECT_EQ(frame.animateButton(), nullptr);
        EXPECT_EQ(frame.failureLabel(), nullptr);
    }
    {
        SCOPED_TRACE("media that are not https: the failure look");
        GenerationFrameInputs inputs{generation("completed")};
        inputs.images = {url("http://media.example/1.png")};
        ChatGenerationFrame frame(inputs, services);
        // Having media of which none can be shown is a failure. A completed generation with no
        // media whatever would give the creating look instead.
        EXPECT_EQ(frame.look().content, GenerationFrameContent::failure);
        EXPECT_EQ(frame.downloadButton(), nullptr);
    }
}

TEST(ChatGenerationFrame, TheElapsedTimeFollowsTheClockEverySecond)
{
    // The clock stands 59.5 s after the start, so the label begins at 0:59. One second more makes
    // 60.5 s, which reads 1:00. The lambda refers to this variable, so it is declared before the
    // frame and outlives it.
    QDateTime now = start.addMSecs(59500);
    ChatGenerationFrameServices services;
    services.now = [&now] { return now; };
    GenerationFrameInputs inputs{generation("generating")};
    inputs.startedAt = start;
    ChatGenerationFrame frame(inputs, services);
    frame.show();
    ASSERT_NE(frame.elapsedLabel(), nullptr);
    EXPECT_EQ(frame.elapsedLabel()->text(), QStringLiteral("0:59"));
    now = now.addSecs(1);
    // Only the clock was moved; nothing tells the frame to refresh. The wait therefore passes only
    // if the frame reads the clock again by itself.
    EXPECT_TRUE(waitUntil([&] { return frame.elapsedLabel()->text() == QStringLiteral("1:00"); }));
}

TEST(ChatGenerationFrame, DownloadShowsTheSavedLineThenFreesTheButtonAndShowsFailures)
{
    TestClock clock;
    // In manual mode time passes only through advance, so the saved line stays as long as the test
    // needs it.
    auto sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    Calls calls;
    // The completion of the latest save. Copies share one result: completing this one resumes the
    // coroutine that waits on its own copy.
    std::optional<Completion<GenerationDownload>> pending;
    int saves = 0;
    ChatGenerationFrameServices services;
    services.sleeper = sleeper;
    services.saveToDownloads = [&](GeneratedAsset) -> QCoro::Task<GenerationDownload> {
        ++saves;
        Completion<GenerationDownload> waiting;
        // Stored before the coroutine suspends, so the test has something to complete as soon as
        // the click returns.
        pending = waiting;
        co_return co_await waiting.take();
    };
    services.showInFolder = [&](const QString &path) { calls.revealed << path; };
    GenerationFrameInputs inputs{generation("completed")};
    inputs.images = {url("https://media.example/x.png")};
    ChatGenerationFrame frame(inputs, services);
    frame.show();

    frame.downloadButton()->click();
    EXPECT_TRUE(frame.saving());
    EXPECT_FALSE(frame.downloadButton()->isEnabled());
    EXPECT_EQ(frame.downloadButton()->text(), QStringLiteral("Saving…"));
    frame.download(); // ignored while one runs
    EXPECT_EQ(saves, 1);
    const QString saved = QStringLiteral("/home/person/Downloads/x.png");
    pending->complete(GenerationDownload{saved, {}});
    // The result travels back through a coroutine, so the test waits for it to arrive instead of
    // reading it straight after complete.
    ASSERT_TRUE(waitUntil([&] { return frame.saved().has_value(); }));
    EXPECT_TRUE(frame.savedLine()->isVisible());
    EXPECT_EQ(frame.savedLabel()->text(), QStringLiteral("Saved to Downloads"));
    // The button stays blocked while the saved line is up, not just during the transfer; saving()
    // covers both stages.
    EXPECT_FALSE(frame.downloadButton()->isEnabled());
    frame.showInFolderButton()->click();
    EXPECT_EQ(calls.revealed, QStringList{saved});
    // The frame must have begun its sleep before time moves. Advancing earlier would wake nobody,
    // and the line would then stay.
    ASSERT_TRUE(waitUntil([&] { return sleeper->pendingCount() == 1; }));
    EXPECT_EQ(sleeper->requested().back(), ChatGenerationFrame::kSavedLineTime);
    sleeper->advance(ChatGenerationFrame::kSavedLineTime);
    // The end of the sleep ends the save as a whole: the line goes, the stored path is cleared and
    // the button is free again.
    ASSERT_TRUE(waitUntil([&] { return !frame.saving(); }));
    EXPECT_FALSE(frame.saved());
    EXPECT_FALSE(frame.savedLine()->isVisible());
    EXPECT_TRUE(frame.downloadButton()->isEnabled());
    EXPECT_EQ(frame.downloadButton()->text(), QStringLiteral("Download"));

    frame.downloadButton()->click();
    // Completed without a wait, which relies on the click having reached the service before it
    // returns. Otherwise pending would still be the finished completion of the first save.
    pending->complete(GenerationDownload{std::nullopt, QStringLiteral("The server answered 404.")});
    // A failure has no saved line to show, so saving ends without the sleeper being advanced.
    ASSERT_TRUE(waitUntil([&] { return !frame.saving(); }));
    EXPECT_EQ(frame.downloadFailure(), QStringLiteral("The server answered 404."));
    EXPECT_TRUE(frame.downloadFailureLabel()->isVisible());
    EXPECT_EQ(frame.downloadFailureLabel()->text(), QStringLiteral("The server answered 404."));
    EXPECT_TRUE(frame.downloadButton()->isEnabled());
    // A new attempt clears the failure before it runs.
    frame.downloadButton()->click();
    EXPECT_EQ(frame.downloadFailure(), std::nullopt);
    EXPECT_FALSE(frame.downloadFailureLabel()->isVisible());
    // The first save, the failed one and this one. The download() call made during the first is
    // not among them.
    EXPECT_EQ(saves, 3);
    // Ends the third save as well, so that no coroutine is left suspended when the locals it
    // refers to go out of scope.
    pending->complete(GenerationDownload{std::nullopt, QStringLiteral("again")});
    ASSERT_TRUE(waitUntil([&] { return !frame.saving(); }));
}

TEST(ChatGenerationFrame, CopyLinkCopiesThePageAndReportsEachCopyOrCopiesTheMediaAddress)
{
    Calls calls;
    ChatGenerationFrameServices services;
    // Only an asset with a remote id has a page. An empty answer makes the frame copy the media's
    // own address and report nothing, as the second half shows.
    services.pageURL = [](const GeneratedAsset &asset) -> std::optional<QUrl> {
        if (!asset.remoteID)
            return std::nullopt;
        return QUrl(QStringLiteral("https://site.example/p/") + *asset.remoteID);
    };
    services.reportShare = [&](const QString &id) { calls.reported << id; };
    services.copyLink = [&](const QUrl &link) { calls.copied.push_back(link); };
    GenerationFrameInputs inputs{generation("completed")};
    inputs.images = {url("https://media.example/x.png")};
    inputs.mediaIDs.insert(url("https://media.example/x.png"), QStringLiteral("abc42"));
    {
        ChatGenerationFrame frame(inputs, services);
        EXPECT_EQ(frame.copyLinkButton()->text(), QStringLiteral("Copy link"));
        // The tooltip is there only when a page will be copied; without an id it is empty.
        EXPECT_FALSE(frame.copyLinkButton()->toolTip().isEmpty());
        frame.copyLinkButton()->click();
        EXPECT_EQ(calls.copied, std::vector<QUrl>{url("https://site.example/p/abc42")});
        EXPECT_EQ(calls.reported, QStringList{QStringLiteral("abc42")});
        frame.copyLinkButton()->click();
        // Each click is a share of its own: the second click on the same frame is reported again,
        // not merged with the first.
        EXPECT_EQ(calls.reported.size(), 2);
    }
    inputs.mediaIDs.clear();
    // Assigned in place, so the lambdas keep referring to the same object while its lists start
    // empty.
    calls = {};
    ChatGenerationFrame frame(inputs, services);
    EXPECT_TRUE(frame.copyLinkButton()->toolTip().isEmpty());
    frame.copyLinkButton()->click();
    EXPECT_EQ(calls.copied, std::vector<QUrl>{url("https://media.example/x.png")});
    EXPECT_TRUE(calls.reported.isEmpty());
}

TEST(ChatGenerationFrame, PicturesOfAFrameBeingMadeAndAFinishedPicture)
{
    // The finished picture comes from a pipeline whose disk copy already holds it.
    QTemporaryDir cache;
    // Only the cache folder differs from the program's settings. The copy goes to a temporary
    // folder, which is declared before the pipeline and so removed after the pipeline is gone.
    ImagePipeline::Settings settings = ImagePipeline::programSettings();
    settings.cache.folder = cache.path();
    ImagePipeline pipeline(settings);
    const QUrl pictureURL = url("https://media.example/harbour.png");
    // Twice the 420 by 236 box that 16:9 gives, so the picture fills the frame without bars.
    QImage picture(840, 472, QImage::Format_RGB32);
    {
        // The painter has its own block because it must be finished before the image is read and
        // encoded below.
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 472);
        sky.setColorAt(0, QColor(40, 60, 120));
        sky.setColorAt(0.6, QColor(240, 150, 90));
        sky.setColorAt(1, QColor(30, 40, 60));
        painter.fillRect(picture.rect(), sky);
    }
    // The path is asked from the pipeline itself. The number is part of the key, so it has to
    // match what the frame asks for; otherwise the copy is not found and the view would turn to
    // the host, which does not answer.
    const QString copy = pipeline.diskCopyPath(ImagePipeline::keyFor(pictureURL, 1000));
    // Opening a file for writing does not create its folder, so the folder comes first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ImagePipeline::encodeForDisk(picture));
    // Closed before any view looks for it, so that buffered bytes are on the disk.
    file.close();

    // The appearance is shared by the whole program; it is kept here and put back at the end for
    // the tests that follow.
    const ColorScheme before = Appearance::instance().colorScheme();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        // Fixed at 75.9 s after the start, so the frame being made reads 1:15 in every screenshot.
        QDateTime now = start.addMSecs(75900);
        ChatGenerationFrameServices services;
        services.now = [&now] { return now; };
        services.imagePipeline = &pipeline;
        services.retry = [] {};
        services.saveToDownloads = [](GeneratedAsset) -> QCoro::Task<GenerationDownload> { co_return GenerationDownload{}; };
        // Owns both frames as their parent. It is declared after the clock and the services, so it
        // goes first and takes the frames with it while those still exist.
        QWidget host;
        host.setPalette(paletteFor(scheme));
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(24);
        GenerationFrameInputs making{generation("generating")};
        making.aspect = QStringLiteral("16:9");
        making.providerName = QStringLiteral("Studio");
        making.startedAt = start;
        column->addWidget(new ChatGenerationFrame(making, services, &host));
        GenerationFrameInputs finished{generation("completed")};
        finished.aspect = QStringLiteral("16:9");
        finished.images = {pictureURL};
        auto *done = new ChatGenerationFrame(finished, services, &host);
        column->addWidget(done);
        host.show();
        auto *view = done->findChild<CachedImageView *>();
        ASSERT_NE(view, nullptr);
        // The picture is loaded from the disk copy after the frame is shown; a screenshot taken
        // earlier would show the box without it.
        ASSERT_TRUE(waitUntil([view] { return view->hasImage(); }));
        test::saveUiScreenshot(host, QStringLiteral("ChatGenerationFrame-making-and-finished.")
                + (scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    Appearance::instance().setColorScheme(before);
}

TEST(ChatGenerationFrame, TheMediaMenuOpensClipsAndHoldsTheFileActions)
{
    Calls calls;
    ChatGenerationFrameServices services;
    services.open = [&](const GeneratedAsset &asset) { calls.opened.push_back(asset); };
    // Fills in the menu entries that belong to the file; the frame passes its menu and the asset,
    // so the title "clip" becomes "Save clip".
    services.fileActions = [](QMenu *menu, const GeneratedAsset &asset) {
        menu->addAction(QStringLiteral("Save ") + asset.title);
    };
    GenerationFrameInputs inputs{generation("completed", "video")};
    inputs.videos = {url("https://media.example/clip.mp4")};
    {
        ChatGenerationFrame frame(inputs, services);
        // Made without a parent, so nothing else deletes the menu and the pointer here owns it.
        std::unique_ptr<QMenu> menu(frame.makeMediaMenu(nullptr));
        QStringList texts;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Open"), QStringLiteral("Save clip")}));
        menu->actions().first()->trigger();
        ASSERT_EQ(calls.opened.size(), 1u);
        EXPECT_EQ(calls.opened[0].kind, MediaKind::video);
        ASSERT_NE(frame.openButton(), nullptr);
        EXPECT_EQ(frame.openButton()->toolTip(), QStringLiteral("Open"));
    }
    // A picture gets no Open entry: its menu holds the one file action, and opening is left to the
    // button tested below.
    inputs = GenerationFrameInputs{generation("completed")};
    inputs.images = {url("https://media.example/still.png")};
    ChatGenerationFrame frame(inputs, services);
    std::unique_ptr<QMenu> menu(frame.makeMediaMenu(nullptr));
    // Checked with ASSERT because first() on an empty list is not allowed.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Save still"));
    frame.show();
    QTest::mouseClick(frame.openButton(), Qt::LeftButton);
    // The first call came from the clip's menu above, the second from this click.
    EXPECT_EQ(calls.opened.size(), 2u);
}
