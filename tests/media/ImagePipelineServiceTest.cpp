/*
 * Runs ImagePipeline and FrameGrabber against a QAService that answers real HTTP and HTTPS
 * requests. A test resets the service, stores a body under a key, may add a rule that delays,
 * fails or distorts the answer for a path, and then asks for the picture or frame. The service's
 * request log shows how many transfers were made, and the listing of the temporary cache folder
 * shows what they left on disk. Rules have to be in place before the request they are meant for.
 */
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/MediaFetch.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/media/support/MediaHostsNetworkNamespace.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <thread>

using namespace tessary;
using tessary::mediacache::FrameGrabber;
using tessary::mediacache::FrameGrabError;
using tessary::test::MediaHostsNetworkNamespace;
using tessary::test::QAService;

namespace {

// Encodes a plain opaque picture in memory. The size is the caller's choice, since the tests work
// out the scaled size from it.
QByteArray pipelinePNG(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(0xff806040);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    return bytes;
}

// A body stored under key is then served at /media/ followed by the same key.
void putPipelineObject(const QAService &service, const QString &key, const QByteArray &body)
{
    service.controlRequest("PUT", QStringLiteral("/__media/objects/") + key, body);
}

void addPipelineRule(const QAService &service, const QJsonObject &rule)
{
    service.controlRequest("POST", QStringLiteral("/__media/rules"), QJsonDocument(rule).toJson(QJsonDocument::Compact));
}

// The rest of the settings keep their defaults; the cache goes to the test's own folder, so its
// files can be counted.
ImagePipeline::Settings pipelineSettings(const QString &folder)
{
    ImagePipeline::Settings settings;
    settings.cache = {folder, ContentStorage::service(), [] { return QStringLiteral("en"); }};
    return settings;
}

// A QCoro task starts running when it is called, so both requests are under way before the first
// co_await. Awaiting the first before making the second would test the cache instead of the
// sharing. The address is taken by value to live in the coroutine's frame; the pipeline is a
// reference and must outlive the task.
QCoro::Task<std::pair<std::optional<QImage>, std::optional<QImage>>> twoRequests(ImagePipeline &pipeline, QUrl url)
{
    auto first = pipeline.image(url, 320);
    auto second = pipeline.image(url, 320);
    std::optional<QImage> a = co_await first;
    std::optional<QImage> b = co_await second;
    co_return std::pair(std::move(a), std::move(b));
}

} // namespace

TEST(ImagePipelineService, ConcurrentRequestsShareOneTransfer)
{
    const QAService service;
    service.reset();
    QTemporaryDir folder;
    putPipelineObject(service, QStringLiteral("u/shared.png"), pipelinePNG(1280, 640));
    // The 150 ms delay keeps the first transfer open while the second request arrives.
    addPipelineRule(service, {{"path", "/media/u/shared.png"}, {"delayMs", 150}});
    ImagePipeline pipeline(pipelineSettings(folder.path()));
    const QUrl url = service.httpBase().resolved(QUrl(QStringLiteral("/media/u/shared.png")));

    const auto [first, second] = test::run(twoRequests(pipeline, url));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), QSize(320, 160));
    EXPECT_EQ(*first, *second);
    // One log entry for two answers: the second request joined the first transfer.
    EXPECT_EQ(service.log(0, QStringLiteral("/media/u/shared.png")).size(), 1);
    EXPECT_EQ(pipeline.inFlightCount(), 0);
    // Only the disk copy is left: the transfer's scratch file is gone.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A failed answer leaves nothing, and the next request asks again.
    addPipelineRule(service, {{"path", "/media/u/gone.png"}, {"status", 500}});
    const QUrl gone = service.httpBase().resolved(QUrl(QStringLiteral("/media/u/gone.png")));
    EXPECT_FALSE(test::run(pipeline.image(gone, 320)));
    EXPECT_FALSE(test::run(pipeline.image(gone, 320)));
    // Two requests, two log entries: the failure was not remembered.
    EXPECT_EQ(service.log(0, QStringLiteral("/media/u/gone.png")).size(), 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Closing the pipeline while a transfer is on the wire: the manager takes its replies down with it, and the fetch
// that was waiting on one unwinds without touching it again (the sanitizer build reports any such use).
TEST(ImagePipelineService, ClosingMidTransferUnwindsTheWaitingFetch)
{
    const QAService service;
    service.reset();
    QTemporaryDir folder;
    putPipelineObject(service, QStringLiteral("u/slow.png"), pipelinePNG(64, 64));
    addPipelineRule(service, {{"path", "/media/u/slow.png"}, {"delayMs", 3000}});
    const QUrl url = service.httpBase().resolved(QUrl(QStringLiteral("/media/u/slow.png")));

    // Declared outside the block so that the task outlives the pipeline it was started on.
    std::optional<QCoro::Task<std::optional<QImage>>> pending;
    {
        ImagePipeline pipeline(pipelineSettings(folder.path()));
        pending.emplace(pipeline.image(url, 64));
        // The block may end only once the service has seen the request; otherwise the pipeline
        // could close before anything was on the wire.
        ASSERT_TRUE(test::waitUntil([&] { return service.log(0, QStringLiteral("/media/u/slow.png")).size() == 1; }));
    }
    // The condition never holds, so this is a plain wait of 300 ms, well short of the 3000 ms
    // after which the answer would come.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    pending.reset();
    // Objects given to deleteLater are destroyed here, inside the test, so a late use of them
    // shows up now. Deferred deletes are asked for by type because processEvents alone need not
    // deliver them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A picture's body is capped: one without end, or one announced larger than a picture can be, gives nothing and
// leaves no file behind.
TEST(ImagePipelineService, PictureBodiesPastTheCapGiveNothing)
{
    const QAService service;
    service.reset();
    QTemporaryDir folder;
    addPipelineRule(service, {{"path", "/media/u/endless.png"}, {"endless", true}});
    // One byte past the cap is the smallest announced size that has to be refused. JSON numbers
    // are doubles, hence the cast.
    addPipelineRule(service, {{"path", "/media/u/announced.png"}, {"declaredBytes", double(kMaxPictureBodyBytes + 1)}});
    ImagePipeline pipeline(pipelineSettings(folder.path()));
    for (const QString &key : {QStringLiteral("u/endless.png"), QStringLiteral("u/announced.png")}) {
        const QUrl url = service.httpBase().resolved(QUrl(QStringLiteral("/media/") + key));
        EXPECT_FALSE(test::run(pipeline.image(url, 320))) << key.toStdString();
        // The service may note the closed connection a little after the pipeline has answered, so
        // the log is polled. Exactly one entry also rules out a second try.
        EXPECT_TRUE(test::waitUntil([&] {
            const auto requests = service.log(0, url.path());
            return requests.size() == 1 && requests.first().closedEarly;
        })) << key.toStdString();
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The real host names: media.vemaris.com reaches the stand-in on port 443.
TEST_F(MediaHostsNetworkNamespace, ImagePipelineTriesTheResizedVariantAndTheFirstDataDecides)
{
    QTemporaryDir folder;
    ImagePipeline pipeline(pipelineSettings(folder.path()));

    putPipelineObject(service(), QStringLiteral("u/shot.png"), pipelinePNG(800, 400));
    // The rule covers the original path only, so the resized path still finds the stored object.
    addPipelineRule(service(), {{"path", "/u/shot.png"}, {"host", "media.vemaris.com"}, {"status", 404}});
    const auto picture = test::run(pipeline.image(QUrl(QStringLiteral("https://media.vemaris.com/u/shot.png")), 640));
    ASSERT_TRUE(picture);
    // 800 × 400 fitted into 640 gives 640 × 320.
    EXPECT_EQ(picture->size(), QSize(640, 320));
    auto requests = service().log();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).path, QStringLiteral("/u/shot.png"));
    EXPECT_EQ(requests.at(1).path, QStringLiteral("/resized/640/u/shot.png"));

    // The first answer is a page, not a picture: the resized variant is not tried.
    putPipelineObject(service(), QStringLiteral("u/page.png"), "<html>not a picture</html>");
    // The log still holds the two requests from above, so the new ones are counted from here.
    const qint64 before = service().log().size();
    EXPECT_FALSE(test::run(pipeline.image(QUrl(QStringLiteral("https://media.vemaris.com/u/page.png")), 640)));
    EXPECT_EQ(service().log().size(), before + 1);
}

TEST(FrameGrabberService, RemoteClipOpensAndCancellingStopsASlowOpen)
{
    const QAService service;
    service.reset();
    QTemporaryDir folder;
    const QString clip = testmedia::codedFrames(10, 1, false);
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    putPipelineObject(service, QStringLiteral("u/remote.mp4"), file.readAll());
    const QUrl remote = service.httpBase().resolved(QUrl(QStringLiteral("/media/u/remote.mp4")));
    const auto frame = FrameGrabber::grab(remote, 0.5, 640);
    ASSERT_TRUE(frame);
    // At 10 frames a second, 0.5 s is the start of frame 5.
    EXPECT_EQ(testmedia::frameIndexOf(*frame), 5);

    // The answer would come after a minute; the token ends the open instead.
    addPipelineRule(service, {{"path", "/media/u/remote.mp4"}, {"delayMs", 60'000}});
    CancellationSource cancel;
    // Written by the thread and read after join, which orders the two accesses without a lock.
    std::optional<FrameGrabError> failure;
    // The constructor blocks while it opens the clip, so it needs a thread of its own for the test
    // to cancel it from outside.
    std::thread opening([&] {
        try {
            // The limit of 120 s is longer than the 60 s delay, so a timeout cannot pass for the
            // cancellation.
            FrameGrabber grabber(remote, {FrameGrabber::systemCAFile(), std::chrono::milliseconds(120'000), cancel.token()});
        } catch (const FrameGrabError &error) {
            failure = error;
        }
    });
    // Gives the thread time to get into the open before the token is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel.cancel();
    opening.join();
    ASSERT_TRUE(failure);
    // Tells a cancelled open from one that failed for another reason.
    EXPECT_TRUE(failure->cancelled());
}

TEST(FrameGrabberService, HttpsIsVerifiedAgainstTheCAFile)
{
    const QAService service;
    service.reset();
    QFile file(testmedia::codedFrames(10, 1, false));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    putPipelineObject(service, QStringLiteral("u/secure.mp4"), file.readAll());
    const QUrl secure = service.httpsBase().resolved(QUrl(QStringLiteral("/media/u/secure.mp4")));

    // The stand-in's certificate is signed by the test CA only: the system's bundle refuses it.
    EXPECT_THROW(FrameGrabber(secure, {FrameGrabber::systemCAFile(), std::chrono::milliseconds(15'000), {}}),
        FrameGrabError);
    // grab takes no CA file and falls back on the system's, so it fails too, with an empty result
    // in place of the exception.
    EXPECT_FALSE(FrameGrabber::grab(secure, 0.5, 640));
    FrameGrabber trusting(secure, {service.caFile(), std::chrono::milliseconds(15'000), {}});
    EXPECT_TRUE(trusting.frameAt(0.5, 640));

    // This setting is static and would outlive the test. It is put back before the assertion
    // below, because a failing ASSERT returns at once and would leave the test CA in place for
    // later tests.
    FrameGrabber::setSystemCAFileForTesting(service.caFile());
    const auto frame = FrameGrabber::grab(secure, 0.5, 640);
    FrameGrabber::setSystemCAFileForTesting({});
    ASSERT_TRUE(frame);
    EXPECT_EQ(testmedia::frameIndexOf(*frame), 5);
}
