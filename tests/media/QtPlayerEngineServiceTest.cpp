#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/media/VideoSurface.h"
#include "Tessary/media/TessaryVideoPlayerController.h"
#include "Tessary/media/VideoFrameImage.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAudioOutput>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

using namespace tessary;
using tessary::test::QAService;

namespace {

// The red level of a picture of the stand-in's red-time fixture tells its time: 20 + 100·t.
double redLevelSeconds(const QImage &image)
{
    if (image.isNull())
        return std::nan("");
    return (qRed(image.pixel(image.width() / 2, image.height() / 2)) - 20) / 100.0;
}

double redLevelSeconds(const QVideoFrame &frame)
{
    return redLevelSeconds(videoFrameImage(frame).value_or(QImage()));
}

} // namespace

class QtPlayerEngineService : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_service.reset();
        QMediaPlayer probe;
        if (!probe.isAvailable())
            GTEST_SKIP() << "no media backend is usable here";
        QObject::connect(m_engine.videoSink(), &QVideoSink::videoFrameChanged, &m_engine,
                         [this](const QVideoFrame &frame) {
                             if (!frame.isValid())
                                 return;
                             ++m_frames;
                             m_lastSeconds = redLevelSeconds(frame);
                         });
    }

    [[nodiscard]] QUrl fixture(const QString &name) const
    {
        return m_service.httpBase().resolved(QUrl(QStringLiteral("/media/") + name));
    }
    // The same fixture as a local file.
    [[nodiscard]] static QUrl localFixture(const QString &name)
    {
        return QUrl::fromLocalFile(QDir(QAService::fixtureStateDir()).filePath(QStringLiteral("media/") + name));
    }

    QAService m_service;
    QtPlayerEngine m_engine;
    int m_frames = 0;
    double m_lastSeconds = std::nan("");
};

TEST_F(QtPlayerEngineService, PlaysOverHTTPToTheEndAndTheControllerRewinds)
{
    TessaryVideoPlayerController::Services services;
    services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    const QUrl clip = fixture(QStringLiteral("red-time.mp4"));
    // Counted by the engine's connections, so they outlive the controller: its sink hands over a last frame as it
    // stops.
    int frames = 0;
    bool ended = false;
    TessaryVideoPlayerController controller(clip, true, {}, services);
    auto *engine = static_cast<QtPlayerEngine *>(controller.player());
    QObject::connect(engine->videoSink(), &QVideoSink::videoFrameChanged, engine,
                     [&frames](const QVideoFrame &frame) { frames += frame.isValid() ? 1 : 0; });
    ASSERT_TRUE(test::waitUntil([&] { return controller.isPlaying() && controller.duration() > 0; },
                                std::chrono::seconds(15)));
    EXPECT_NEAR(controller.duration(), 2.0, 0.1);
    QObject::connect(engine, &PlayerEngine::ended, engine, [&ended] { ended = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ended; }, std::chrono::seconds(15)));
    QCoreApplication::processEvents();
    EXPECT_GT(frames, 10) << "frames reached the sink";
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_EQ(controller.currentTime(), 0);
    EXPECT_FALSE(engine->isPlayRequested());
    EXPECT_FALSE(engine->hasAudioOutput() && engine->isMuted());
}

TEST_F(QtPlayerEngineService, PausedSeeksShowTheFrameOfTheTime)
{
    m_engine.setSource(fixture(QStringLiteral("red-time.mp4")));
    m_engine.pause();
    ASSERT_TRUE(test::waitUntil([&] { return m_engine.duration() > 0 && m_frames > 0; }, std::chrono::seconds(15)));
    for (const double seconds : {1.0, 0.4, 1.6}) {
        m_engine.setPosition(seconds);
        const bool shown = test::waitUntil([&] { return std::abs(m_lastSeconds - seconds) < 0.06; },
                                           std::chrono::seconds(10));
        EXPECT_TRUE(shown) << seconds << " showed " << m_lastSeconds;
    }
    EXPECT_FALSE(m_engine.isPlaying());

    // The seeks were made in the local copy: the media stack read nothing over the network, not a range of it.
    EXPECT_TRUE(m_engine.mediaPlayer().source().isLocalFile()) << m_engine.mediaPlayer().source().toString().toStdString();
    for (const auto &entry : m_service.log(0, QStringLiteral("/media/red-time.mp4")))
        EXPECT_FALSE(entry.header(QStringLiteral("Range")).has_value()) << "a whole copy, never a stream";
}

TEST_F(QtPlayerEngineService, MissingClipFailsOnce)
{
    int failures = 0;
    QObject::connect(&m_engine, &PlayerEngine::failed, &m_engine, [&failures] { ++failures; });
    m_engine.setSource(fixture(QStringLiteral("no-such-clip.mp4")));
    m_engine.play();
    ASSERT_TRUE(test::waitUntil([&] { return failures > 0; }, std::chrono::seconds(15)));
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(m_engine.isPlaying());
}

// Tracks started, moved and let go while they still load, as a list of tracks does when its rows are pressed
// quickly and its page closes: the program never stops answering, and a track replaced while it loads plays
// through its own sound output at the level and mute it was given.
TEST_F(QtPlayerEngineService, SoundTracksStartedWhileTheyLoadPlayAtTheirLevel)
{
    const QUrl track = localFixture(QStringLiteral("audio.mp3"));
    const auto startMuted = [&track](QtPlayerEngine &engine) {
        engine.setMuted(true);
        engine.setVolume(0.25);
        engine.setSource(track);
        engine.play();
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        QtPlayerEngine engine(nullptr, QtPlayerEngine::Content::soundOnly);
        startMuted(engine);
        if (round % 2 == 1)
            engine.setPosition(0.5);
        QCoreApplication::processEvents();
    }

    QtPlayerEngine engine(nullptr, QtPlayerEngine::Content::soundOnly);
    QAudioOutput *const output = engine.mediaPlayer().audioOutput();
    ASSERT_NE(output, nullptr);
    int failures = 0;
    QObject::connect(&engine, &PlayerEngine::failed, &engine, [&failures] { ++failures; });
    startMuted(engine);
    engine.setSource(QUrl());
    engine.setSource(track);
    engine.play();
    ASSERT_TRUE(test::waitUntil([&] { return engine.isPlaying() && engine.position() > 0.3; },
                                std::chrono::seconds(15)))
        << "at " << engine.position() << " s";
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(engine.mediaPlayer().hasAudio());
    EXPECT_EQ(engine.mediaPlayer().audioOutput(), output) << "the same output, linked again";
    EXPECT_TRUE(output->isMuted());
    EXPECT_FLOAT_EQ(output->volume(), 0.25F);
    EXPECT_TRUE(engine.isMuted());
    EXPECT_DOUBLE_EQ(engine.volume(), 0.25);
}

TEST_F(QtPlayerEngineService, FullPlayerShowsItsPosterUntilPlaybackRuns)
{
    TessaryVideoPlayer::Services services;
    services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    TessaryVideoPlayer player(fixture(QStringLiteral("clip.mp4")), TessaryVideoPlayerStyle::full, false, {},
                              fixture(QStringLiteral("photo.jpg")), nullptr, services);
    player.resize(320, 240);
    player.show();
    EXPECT_TRUE(player.posterShown());
    player.controller().togglePlayPause();
    ASSERT_TRUE(test::waitUntil([&] { return player.started(); }, std::chrono::seconds(15)));
    EXPECT_FALSE(player.posterShown());
    ASSERT_TRUE(test::waitUntil([&] { return player.surface()->hasFrame(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(test::waitUntil([&] { return !player.controller().isPlaying(); }, std::chrono::seconds(15)));
    EXPECT_FALSE(player.posterShown()) << "the poster never comes back";
    EXPECT_EQ(player.controller().currentTime(), 0);
}

TEST_F(QtPlayerEngineService, LoopPlayerRestartsMutedAndShowsNothingBeforeItsFirstFrame)
{
    StyleLoopPlayer loop(fixture(QStringLiteral("red-time.mp4")), false, nullptr,
                         [] { return std::make_unique<QtPlayerEngine>(); });
    loop.resize(160, 120);
    loop.show();
    EXPECT_FALSE(loop.surfaceShown());
    ASSERT_TRUE(loop.engine()->isMuted());
    double latest = std::nan("");
    bool reachedLate = false;
    bool wrapped = false;
    QObject::connect(loop.engine()->videoSink(), &QVideoSink::videoFrameChanged, &loop,
                     [&](const QVideoFrame &frame) {
                         if (!frame.isValid())
                             return;
                         latest = redLevelSeconds(frame);
                         reachedLate = reachedLate || latest > 1.6;
                         wrapped = wrapped || (reachedLate && latest < 0.4);
                     });
    loop.setPlaying(true);
    ASSERT_TRUE(test::waitUntil([&] { return loop.surfaceShown(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(test::waitUntil([&] { return wrapped; }, std::chrono::seconds(15))) << "last frame at " << latest;
    EXPECT_TRUE(loop.engine()->isMuted());
    EXPECT_TRUE(loop.engine()->isPlayRequested());
    loop.setPlaying(false);
    EXPECT_FALSE(loop.engine()->isPlayRequested());

    // A new address builds a new player, hidden again until its own first frame.
    loop.setURL(fixture(QStringLiteral("clip.mp4")));
    EXPECT_FALSE(loop.surfaceShown());
}

TEST_F(QtPlayerEngineService, KeptWindowsPlayAsTheirCut)
{
    QTemporaryDir folder;
    TessaryVideoPlayerController::Services services;
    services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    services.makeCut = [cuts = folder.filePath(QStringLiteral("cuts"))](QUrl url, QList<StoryboardCut> windows) {
        return FinalCut::make(std::move(url), std::move(windows), FinalCut::Settings{cuts, {}, {}});
    };
    // The clip streams from the stand-in; the cut is made from the stream.
    TessaryVideoPlayerController controller(fixture(QStringLiteral("red-time.mp4")), true, {{0.5, 1.0}, {1.5, 2.0}},
                                            services);
    auto *engine = static_cast<QtPlayerEngine *>(controller.player());
    QList<double> shown;
    QObject::connect(engine->videoSink(), &QVideoSink::videoFrameChanged, engine, [&shown](const QVideoFrame &frame) {
        if (frame.isValid())
            shown << redLevelSeconds(frame);
    });
    ASSERT_TRUE(test::waitUntil([&] { return controller.showsFinalCut(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(test::waitUntil([&] { return controller.isPlaying(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(controller.duration() - 1.0) < 0.1; }, std::chrono::seconds(15)));
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isPlaying(); }, std::chrono::seconds(15)));
    ASSERT_FALSE(shown.isEmpty());
    for (const double seconds : shown)
        EXPECT_TRUE((seconds > 0.45 && seconds < 1.05) || (seconds > 1.45 && seconds < 2.05)) << seconds;
}

// Runs offscreen and, under in-xvfb.sh, on a real X server with OpenGL: the surface shows the clip running on.
TEST_F(QtPlayerEngineService, LocalClipPlaysPastItsFirstFrame)
{
    SCOPED_TRACE(QGuiApplication::platformName().toStdString());
    TessaryVideoPlayer::Services services;
    services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    TessaryVideoPlayer player(localFixture(QStringLiteral("red-time.mp4")), TessaryVideoPlayerStyle::full, false, {},
                              std::nullopt, nullptr, services);
    player.resize(320, 240);
    player.show();
    QList<double> shown;
    QObject::connect(player.surface(), &VideoSurface::firstFrame, &player, [&] {
        shown << redLevelSeconds(player.surface()->currentFrame());
    });
    player.controller().togglePlayPause();
    ASSERT_TRUE(test::waitUntil([&] { return player.surface()->hasFrame(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            shown << redLevelSeconds(player.surface()->currentFrame());
            return player.controller().currentTime() >= 1.0 && shown.last() >= 1.0;
        },
        std::chrono::seconds(15)))
        << "position " << player.controller().currentTime() << ", surface at " << shown.last() << " s after "
        << player.surface()->shownFrameCount() << " frames";
    EXPECT_LT(shown.first(), 0.2) << "the first frame is the clip's start";
    EXPECT_GE(player.surface()->shownFrameCount(), 10);
    EXPECT_FALSE(player.failureShown());
    ASSERT_TRUE(test::waitUntil([&] { return !player.controller().isPlaying(); }, std::chrono::seconds(15)));
    EXPECT_EQ(player.controller().currentTime(), 0) << "it played to the end and rewound";
    EXPECT_FALSE(player.failureShown());
}

TEST_F(QtPlayerEngineService, BrokenClipShowsTheFailure)
{
    TessaryVideoPlayer::Services services;
    services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    TessaryVideoPlayer player(localFixture(QStringLiteral("corrupt.mp4")), TessaryVideoPlayerStyle::full, false, {},
                              std::nullopt, nullptr, services);
    player.resize(320, 240);
    player.show();
    player.controller().togglePlayPause();
    ASSERT_TRUE(test::waitUntil([&] { return player.failureShown(); }, std::chrono::seconds(15)));
    EXPECT_EQ(player.failureText(), QStringLiteral("This video can't be played."));
    EXPECT_FALSE(player.controller().isPlaying());
}

// A local clip whose decoder never reports its end of loading: the watch armed at play() gives it up as failed,
// its pipeline let go, and the same clip set again plays. The watch is run by hand while the item is still loading
// (the backend reports "loading" inside setSource, and nothing changes that before the event loop runs).
TEST_F(QtPlayerEngineService, ALocalClipStillLoadingLongAfterPlayFailsOnce)
{
    int failures = 0;
    QObject::connect(&m_engine, &PlayerEngine::failed, &m_engine, [&failures] { ++failures; });
    const QUrl clip = localFixture(QStringLiteral("red-time.mp4"));
    m_engine.setSource(clip);
    EXPECT_FALSE(m_engine.loadWatch().isActive()) << "not asked to play yet";
    m_engine.play();
    ASSERT_EQ(m_engine.mediaPlayer().mediaStatus(), QMediaPlayer::LoadingMedia);
    ASSERT_TRUE(m_engine.loadWatch().isActive());
    EXPECT_EQ(m_engine.loadWatch().intervalAsDuration(), QtPlayerEngine::kLongestLocalLoad);

    m_engine.giveUpStuckLoad();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(m_engine.loadWatch().isActive());
    EXPECT_EQ(m_engine.mediaPlayer().source(), QUrl()) << "the pipeline is let go";
    EXPECT_EQ(m_engine.mediaPlayer().mediaStatus(), QMediaPlayer::NoMedia);
    EXPECT_EQ(m_engine.source(), clip) << "the failed item is still the engine's";
    EXPECT_FALSE(m_engine.isPlaying());
    m_engine.giveUpStuckLoad();
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1) << "once per item";

    // Set again, it loads: the watch stands down and running it changes nothing.
    m_engine.setSource(clip);
    m_engine.play();
    ASSERT_TRUE(test::waitUntil([&] { return m_engine.isPlaying(); }, std::chrono::seconds(15)));
    EXPECT_FALSE(m_engine.loadWatch().isActive());
    m_engine.giveUpStuckLoad();
    EXPECT_TRUE(m_engine.isPlaying());
    EXPECT_EQ(failures, 1);
}

// A clip at a remote address plays from its local copy, and the media player is never given the address: until the
// copy is there nothing plays and play and a seek wait for it; a copy that cannot be had fails the item once; the
// copy of an item replaced meanwhile plays nowhere.
TEST_F(QtPlayerEngineService, ARemoteClipPlaysFromItsLocalCopyOnly)
{
    auto copies = std::make_shared<std::vector<std::pair<QUrl, std::shared_ptr<Completion<std::optional<QUrl>>>>>>();
    m_engine.setLocalCopy([copies](QUrl url) -> QCoro::Task<std::optional<QUrl>> {
        auto answer = std::make_shared<Completion<std::optional<QUrl>>>();
        copies->emplace_back(url, answer);
        co_return co_await answer->wait();
    });
    int failures = 0;
    QObject::connect(&m_engine, &PlayerEngine::failed, &m_engine, [&failures] { ++failures; });
    const QUrl remote = fixture(QStringLiteral("red-time.mp4"));
    m_engine.setSource(remote);
    m_engine.setPosition(1.0);
    m_engine.play();
    m_engine.pause();
    m_engine.play();
    m_engine.pause();
    ASSERT_EQ(copies->size(), 1u);
    EXPECT_EQ(copies->front().first, remote);
    EXPECT_TRUE(m_engine.isFetchingCopy());
    EXPECT_EQ(m_engine.source(), remote) << "the item is still the one set";
    EXPECT_TRUE(m_engine.mediaPlayer().source().isEmpty());
    EXPECT_FALSE(m_engine.isPlaying());
    EXPECT_FALSE(m_engine.isPlayRequested());
    EXPECT_EQ(m_engine.position(), 1.0);

    copies->front().second->complete(localFixture(QStringLiteral("red-time.mp4")));
    ASSERT_TRUE(test::waitUntil([&] { return !m_engine.isFetchingCopy(); }));
    EXPECT_EQ(m_engine.mediaPlayer().source(), localFixture(QStringLiteral("red-time.mp4")));
    // Paused where the seek made while the copy came put it; then it plays.
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(m_lastSeconds - 1.0) < 0.06; }, std::chrono::seconds(15)))
        << "showed " << m_lastSeconds;
    EXPECT_FALSE(m_engine.isPlaying());
    m_engine.play();
    ASSERT_TRUE(test::waitUntil([&] { return m_engine.isPlaying(); }, std::chrono::seconds(15)));
    EXPECT_EQ(failures, 0);

    // Replaced while its copy comes: the earlier item's copy is dropped, the later one's missing copy fails once.
    m_engine.setSource(fixture(QStringLiteral("clip.mp4")));
    m_engine.setSource(fixture(QStringLiteral("no-such-clip.mp4")));
    m_engine.play();
    ASSERT_EQ(copies->size(), 3u);
    (*copies)[1].second->complete(localFixture(QStringLiteral("clip.mp4")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_engine.mediaPlayer().source().isEmpty());
    EXPECT_TRUE(m_engine.isFetchingCopy());
    (*copies)[2].second->complete(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return failures > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(m_engine.isPlaying());
    EXPECT_TRUE(m_engine.mediaPlayer().source().isEmpty()) << "never the address";
}

// The roads' own players, as the program makes them, given a clip at the stand-in's http address that no cache holds
// yet: the loop of the directors' showcase and the Home reels, and a video player's controller (its fallback when
// nothing is cached, also for another service's media) play it from a file, never from the address.
TEST_F(QtPlayerEngineService, TheProgramsPlayersAreGivenOnlyFiles)
{
    const auto fresh = [this](const char *name) {
        return fixture(QString::fromLatin1(name) + QStringLiteral("?fresh=") + QUuid::createUuid().toString(QUuid::Id128));
    };
    const auto mediaSource = [](PlayerEngine *engine) {
        auto *player = qobject_cast<QtPlayerEngine *>(engine);
        return player ? player->mediaPlayer().source() : QUrl(QStringLiteral("about:not-the-program's-player"));
    };
    StyleLoopPlayer loop(fresh("red-time.mp4"), true);
    loop.resize(160, 120);
    loop.show();
    EXPECT_FALSE(mediaSource(loop.engine()).isValid() && !mediaSource(loop.engine()).isLocalFile());
    ASSERT_TRUE(test::waitUntil([&] { return loop.surfaceShown(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(mediaSource(loop.engine()).isLocalFile()) << mediaSource(loop.engine()).toString().toStdString();

    TessaryVideoPlayerController controller(fresh("clip.mp4"), true, {});
    ASSERT_TRUE(test::waitUntil([&] { return controller.isPlaying(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(mediaSource(controller.player()).isLocalFile()) << mediaSource(controller.player()).toString().toStdString();
}
