// Quitting while remote media reads wait on a silent server: an executable of its own, since the quit it runs
// reaches every part of the process that listens for it.
#include "Tessary/media/FinalCut.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/ImagePipeline.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessary;
using tessary::mediacache::FrameGrabber;
using tessary::test::QAService;

namespace {

// The server takes the request and says nothing for a minute, far beyond the readers' own time limit.
QUrl silentClip(const QAService &service, const QString &key)
{
    QFile clip(QDir(QAService::fixtureStateDir()).filePath(QStringLiteral("media/clip.mp4")));
    EXPECT_TRUE(clip.open(QIODevice::ReadOnly));
    service.controlRequest("PUT", QStringLiteral("/__media/objects/") + key, clip.readAll());
    const QString path = QStringLiteral("/media/") + key;
    service.controlRequest("POST", QStringLiteral("/__media/rules"),
                           QJsonDocument(QJsonObject{{"path", path}, {"delayMs", 60'000}}).toJson(QJsonDocument::Compact));
    return service.httpBase().resolved(QUrl(path));
}

ImagePipeline::Settings posterSettings(const QString &folder)
{
    ImagePipeline::Settings settings;
    settings.cache = {folder, ContentStorage::service(), [] { return QStringLiteral("en"); }};
    settings.posterFrame = &FrameGrabber::grab;
    return settings;
}

bool requested(const QAService &service, const QUrl &url)
{
    return service.log(0, url.path()).size() == 1;
}

// What the readers would wait for on their own: the grabber's time limit for a read that gets no answer.
const std::chrono::milliseconds kReadLimit = FrameGrabber::Options().ioTimeout;

} // namespace

TEST(MediaQuitService, ClosingThePipelineStopsAStalledPosterRead)
{
    const QAService service;
    service.reset();
    QTemporaryDir folder;
    const QUrl clip = silentClip(service, QStringLiteral("u/closing.mp4"));
    std::optional<QCoro::Task<std::optional<QImage>>> pending;
    QElapsedTimer closing;
    {
        ImagePipeline pipeline(posterSettings(folder.path()));
        pending.emplace(pipeline.image(clip, 320));
        ASSERT_TRUE(test::waitUntil([&] { return requested(service, clip); }));
        closing.start();
    }
    EXPECT_LT(closing.elapsed(), kReadLimit.count()) << "the read was cancelled, not left to its own time limit";
    pending.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    // Cancelling the loads (what the program's quit does) stops a read on a pipeline that stays.
    ImagePipeline pipeline(posterSettings(folder.path()));
    const QUrl other = silentClip(service, QStringLiteral("u/cancelled.mp4"));
    std::optional<std::optional<QImage>> poster;
    auto reading = [](ImagePipeline &pipeline, QUrl url, std::optional<std::optional<QImage>> &out) -> QCoro::Task<> {
        out = co_await pipeline.image(url, 320);
    }(pipeline, other, poster);
    ASSERT_TRUE(test::waitUntil([&] { return requested(service, other); }));
    QElapsedTimer cancelling;
    cancelling.start();
    pipeline.cancelLoads();
    ASSERT_TRUE(test::waitUntil([&] { return poster.has_value(); }, kReadLimit * 2));
    EXPECT_LT(cancelling.elapsed(), kReadLimit.count());
    EXPECT_EQ(*poster, std::nullopt);
}

// The quit itself: a poster read of the program's pipeline and a kept cut made from a stream both wait on a silent
// server; the event loop's end stops them, and the cut leaves no partial file.
TEST(MediaQuitService, QuittingStopsStalledPosterReadsAndCuts)
{
    const QAService service;
    service.reset();
    QTemporaryDir folder;
    const QUrl posterClip = silentClip(service, QStringLiteral("u/poster.mp4"));
    const QUrl cutClip = silentClip(service, QStringLiteral("u/cut.mp4"));
    // Owned by the application, like the program's own pipeline.
    auto *pipeline = new ImagePipeline(posterSettings(folder.filePath(QStringLiteral("images"))), qApp);

    std::optional<std::optional<QImage>> poster;
    auto reading = [](ImagePipeline *pipeline, QUrl url, std::optional<std::optional<QImage>> &out) -> QCoro::Task<> {
        out = co_await pipeline->image(url, 320);
    }(pipeline, posterClip, poster);
    const QString cuts = folder.filePath(QStringLiteral("cuts"));
    std::optional<bool> cutCancelled;
    auto cutting = [](QUrl url, QString cuts, std::optional<bool> &cancelled) -> QCoro::Task<> {
        try {
            QList<StoryboardCut> windows;
            windows.append(StoryboardCut{0.2, 0.8});
            FinalCut::Settings settings;
            settings.folder = cuts;
            co_await FinalCut::make(url, windows, settings);
            cancelled = false;
        } catch (const CancellationError &) {
            cancelled = true;
        } catch (const std::exception &) {
            cancelled = false;
        }
    }(cutClip, cuts, cutCancelled);
    ASSERT_TRUE(test::waitUntil([&] { return requested(service, posterClip) && requested(service, cutClip); }));

    QElapsedTimer quitting;
    quitting.start();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    ASSERT_TRUE(test::waitUntil([&] { return poster.has_value() && cutCancelled.has_value(); }, kReadLimit * 2));
    EXPECT_LT(quitting.elapsed(), kReadLimit.count()) << "the reads ended with the quit, not at their own limit";
    EXPECT_EQ(*poster, std::nullopt);
    EXPECT_TRUE(*cutCancelled);
    EXPECT_TRUE(QDir(cuts).entryList(QDir::Files | QDir::Hidden).isEmpty());
    delete pipeline;
}
