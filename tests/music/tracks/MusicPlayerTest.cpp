// The music player over a scripted platform player and a manual sleeper: play and toggle, another track, the end,
// the storage-host retry, close; and its bar, whose slider follows the 250 ms readings.
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// A platform player that does what it is told and reports what the test says.
class ScriptedBackend final : public PlayerEngine {
public:
    [[nodiscard]] QUrl source() const override { return m_source; }
    void setSource(const QUrl &source) override
    {
        m_source = source;
        sources.push_back(source);
        // Loading drops the play request, so after each load the player has to call play() again
        // to be heard. This is what makes the play counts in the tests below meaningful. The
        // position and the length are left alone, and a test sets them itself.
        requested = false;
    }
    void play() override
    {
        ++plays;
        requested = true;
    }
    void pause() override
    {
        ++pauses;
        requested = false;
    }
    [[nodiscard]] bool isPlayRequested() const override { return requested; }
    // There is no buffering state here: wanting to play and playing are the same flag.
    [[nodiscard]] bool isPlaying() const override { return requested; }
    [[nodiscard]] double position() const override { return positionNow; }
    void setPosition(double seconds) override
    {
        // Each seek is recorded as well as applied, so a test can tell a seek by the player from a
        // position it wrote into positionNow itself.
        seeks.push_back(seconds);
        positionNow = seconds;
    }
    [[nodiscard]] double duration() const override { return durationNow; }
    [[nodiscard]] bool isMuted() const override { return false; }
    void setMuted(bool) override {}
    void setLooping(bool) override {}

    // The signals are raised without touching requested or positionNow. Whatever changes after the
    // end or a failure is therefore the player's own doing.
    void finish() { Q_EMIT ended(); }
    void fail() { Q_EMIT failed(); }

    std::vector<QUrl> sources;
    std::vector<double> seeks;
    int plays = 0;
    int pauses = 0;
    bool requested = false;
    double positionNow = 0;
    double durationNow = 0;

private:
    QUrl m_source;
};

// The two hosts hold the same files under different paths: /music/a.mp3 on the content host is
// /vemaris/music/a.mp3 on the storage host. The cases of the storage-host test are built on this
// pair.
ContentStorage storage()
{
    ContentStorage hosts;
    hosts.contentHosts = {QStringLiteral("media.vemaris.com")};
    hosts.storageHost = QStringLiteral("storage.vemaris.com");
    hosts.bucketPrefix = QStringLiteral("/vemaris");
    return hosts;
}

// Every call creates a new id, so a test that plays a track twice keeps the asset in a variable
// instead of building it again. A null url leaves the source address unset, and a missing duration
// means the length is not known.
GeneratedAsset playedTrack(const char *title, const char *url, std::optional<double> duration = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::audio;
    asset.title = QString::fromUtf8(title);
    if (url)
        asset.sourceURL = QUrl(QString::fromUtf8(url));
    asset.duration = duration;
    return asset;
}

// Holds a player together with the handles a test needs to steer it. No localCopy service is set,
// so addresses go straight to the backend. The services capture this, so the fixture must stay
// where it was constructed.
struct PlayerFixture {
    PlayerFixture()
    {
        MusicPlayer::Services services;
        services.makeBackend = [this] {
            // The count goes to the member, because the local variable of the same name is
            // declared only on the next line.
            ++made;
            auto made = std::make_unique<ScriptedBackend>();
            // The player owns the backend; this raw pointer merely observes it. It is null until
            // the player first asks for a backend and must not be used after the player is gone.
            backend = made.get();
            return made;
        };
        services.sleeper = sleeper;
        // The language is read through the callable, so a test may still change it after the
        // fixture is built, as long as it does so before play().
        services.interfaceLanguage = [this] { return language; };
        services.storage = storage();
        player = std::make_unique<MusicPlayer>(services);
    }

    // One 250 ms reading (the sleep ends on a later turn of the event loop).
    void tick()
    {
        sleeper->advance(MusicPlayer::kTick);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // The order of these members matters. The sleeper is built on the clock, so the clock comes
    // first, and the player comes last so that it is destroyed before the things its services
    // refer to.
    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    QString language = QStringLiteral("en");
    ScriptedBackend *backend = nullptr;
    int made = 0;
    std::unique_ptr<MusicPlayer> player;
};

} // namespace

TEST(MusicPlayer, PlayingTheCurrentTrackPausesAndResumesIt)
{
    PlayerFixture fixture;
    MusicPlayer &player = *fixture.player;
    const GeneratedAsset song = playedTrack("Tide", "https://media.vemaris.com/tide.mp3", 90);
    EXPECT_EQ(fixture.made, 0) << "the platform player waits for the first play";
    player.toggle();
    EXPECT_FALSE(player.playing()) << "nothing to toggle without a track";

    player.play(song);
    // This has to be an ASSERT, since the lines below go through the backend pointer, which stays
    // null if none was made.
    ASSERT_EQ(fixture.made, 1);
    EXPECT_TRUE(player.isCurrent(song));
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(fixture.backend->sources, (std::vector<QUrl>{QUrl(QStringLiteral("https://media.vemaris.com/tide.mp3"))}));
    fixture.backend->positionNow = 12;
    fixture.tick();
    EXPECT_EQ(player.time(), 12);

    player.play(song);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(fixture.backend->pauses, 1);
    fixture.backend->positionNow = 30;
    fixture.tick();
    // The backend now says 30, but the last reading before the pause was 12 and it must stand. No
    // sleep may be left pending either, or the reading loop would still be running.
    EXPECT_EQ(player.time(), 12) << "no readings while paused";
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0);

    player.play(song);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(fixture.backend->plays, 2);
    EXPECT_EQ(fixture.backend->sources.size(), 1u) << "resumed, not loaded again";
    EXPECT_EQ(fixture.made, 1);
}

TEST(MusicPlayer, AnotherTrackStartsAtZeroWithItsStoredLengthUntilThePlayerKnowsItsOwn)
{
    PlayerFixture fixture;
    MusicPlayer &player = *fixture.player;
    player.play(playedTrack("First", "https://media.vemaris.com/a.mp3", 100));
    fixture.backend->positionNow = 40;
    fixture.backend->durationNow = 101;
    fixture.tick();
    EXPECT_EQ(player.time(), 40);
    EXPECT_EQ(player.duration(), 101);

    const GeneratedAsset second = playedTrack("Second", "https://media.vemaris.com/b.mp3", 42);
    player.play(second);
    EXPECT_TRUE(player.isCurrent(second));
    // The backend still reports 40 and 101 from the first track, and no tick has run since. The 0
    // and the 42 must therefore come from the player and the asset, not from a stale reading.
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(player.duration(), 42);
    EXPECT_EQ(fixture.backend->sources.back(), QUrl(QStringLiteral("https://media.vemaris.com/b.mp3")));

    // A length not known yet, and a position that is no number, publish nothing that is not finite.
    fixture.backend->durationNow = std::numeric_limits<double>::quiet_NaN();
    fixture.backend->positionNow = std::numeric_limits<double>::infinity();
    fixture.tick();
    // Both readings are dropped, so the values set when the track was chosen remain. The next tick
    // brings finite numbers, and 43.5 then replaces the stored 42.
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(player.duration(), 42);
    fixture.backend->durationNow = 43.5;
    fixture.backend->positionNow = 1.25;
    fixture.tick();
    EXPECT_EQ(player.time(), 1.25);
    EXPECT_EQ(player.duration(), 43.5);

    // Without a stored length it starts from 0; a track without any address changes nothing.
    player.play(playedTrack("Third", "https://media.vemaris.com/c.mp3"));
    // The backend's 43.5 belongs to the previous track and must not leak into this one.
    EXPECT_EQ(player.duration(), 0);
    const GeneratedAsset nowhere = playedTrack("Nowhere", nullptr, 5);
    player.play(nowhere);
    EXPECT_FALSE(player.isCurrent(nowhere));
    // The three loads are a, b and c; the track without an address never reached the backend.
    EXPECT_EQ(fixture.backend->sources.size(), 3u);
}

TEST(MusicPlayer, TheEndKeepsTheTrackCurrentPausedAtItsStart)
{
    PlayerFixture fixture;
    MusicPlayer &player = *fixture.player;
    const GeneratedAsset song = playedTrack("Tide", "https://media.vemaris.com/tide.mp3", 6);
    player.play(song);
    fixture.backend->positionNow = 5.9;
    fixture.tick();
    fixture.backend->finish();
    EXPECT_TRUE(player.isCurrent(song));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.time(), 0);
    // One seek takes the backend from 5.9 back to 0. The player's own time is 0 at once, without
    // waiting for another reading.
    EXPECT_EQ(fixture.backend->seeks, (std::vector<double>{0}));
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0) << "the readings stop with the sound";

    player.play(song);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(fixture.backend->sources.size(), 1u) << "the next play starts the same item again";
}

TEST(MusicPlayer, AStorageHostFileIsTriedOnceFromTheContentHost)
{
    // One address under one interface language, with the load it should cause first and the load a
    // failure should cause. The fallback runs from the storage host to the content host and not
    // the other way, so the last two cases have nothing left to try.
    struct Case {
        const char *language;
        const char *address;
        const char *first;       // what is loaded first
        const char *afterFailure; // what is loaded after one failure; none: nothing changes
    };
    const Case cases[] = {
        {"en", "https://storage.vemaris.com/vemaris/music/a.mp3", "https://storage.vemaris.com/vemaris/music/a.mp3",
            "https://media.vemaris.com/music/a.mp3"},
        // A Russian interface plays content-host files from the storage host first.
        {"ru", "https://media.vemaris.com/music/a.mp3", "https://storage.vemaris.com/vemaris/music/a.mp3",
            "https://media.vemaris.com/music/a.mp3"},
        {"en", "https://media.vemaris.com/music/a.mp3", "https://media.vemaris.com/music/a.mp3", nullptr},
        {"en", "https://cdn.example.org/a.mp3", "https://cdn.example.org/a.mp3", nullptr},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.address);
        // A new fixture per case keeps the counts and the recorded loads of one case out of the
        // next.
        PlayerFixture fixture;
        fixture.language = QString::fromLatin1(each.language);
        MusicPlayer &player = *fixture.player;
        const GeneratedAsset song = playedTrack("Tide", each.address, 6);
        int unplayable = 0;
        QObject::connect(&player, &MusicPlayer::unplayable, [&unplayable] { ++unplayable; });
        player.play(song);
        EXPECT_EQ(fixture.backend->sources, (std::vector<QUrl>{QUrl(QString::fromLatin1(each.first))}));
        fixture.backend->fail();
        EXPECT_EQ(unplayable, each.afterFailure ? 0 : 1) << "unplayable once no copy is left to try";
        std::vector<QUrl> expected{QUrl(QString::fromLatin1(each.first))};
        if (each.afterFailure)
            expected.emplace_back(QString::fromLatin1(each.afterFailure));
        EXPECT_EQ(fixture.backend->sources, expected);
        // The second play() is needed because loading the copy cleared the request. Without it the
        // copy would be loaded but silent.
        EXPECT_EQ(fixture.backend->plays, each.afterFailure ? 2 : 1) << "playing on from the copy";
        // The copy failing as well changes nothing more.
        fixture.backend->fail();
        EXPECT_EQ(fixture.backend->sources, expected);
        // Each failure with no copy left is announced again: a case with a copy counts 0 and then
        // 1, a case without one counts 1 and then 2.
        EXPECT_EQ(unplayable, each.afterFailure ? 1 : 2);
        // Being unplayable neither clears the track nor the wish to play it.
        EXPECT_TRUE(player.isCurrent(song));
        EXPECT_TRUE(player.playing());
    }
}

TEST(MusicPlayer, ClosingStopsTheSoundAndForgetsTheTrack)
{
    PlayerFixture fixture;
    MusicPlayer &player = *fixture.player;
    const GeneratedAsset song = playedTrack("Tide", "https://media.vemaris.com/tide.mp3", 6);
    player.play(song);
    fixture.backend->positionNow = 2;
    fixture.tick();
    player.close();
    EXPECT_FALSE(player.current().has_value());
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(fixture.backend->pauses, 1);
    // Closing unloads the source by setting an empty address, which the backend records as one
    // more load.
    EXPECT_TRUE(fixture.backend->source().isEmpty());
    EXPECT_EQ(player.time(), 2) << "the last time stays";
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0);
    player.toggle();
    EXPECT_FALSE(player.playing());
}

TEST(MusicPlayer, ARemoteTrackPlaysFromItsLocalCopyOnceTheCacheHasIt)
{
    // The copies asked for, answered by the test.
    std::vector<std::pair<QUrl, Completion<std::optional<QUrl>>>> asked;
    TestClock clock;
    MusicPlayer::Services services;
    ScriptedBackend *backend = nullptr;
    services.makeBackend = [&backend] {
        auto made = std::make_unique<ScriptedBackend>();
        backend = made.get();
        return made;
    };
    services.sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    services.interfaceLanguage = [] { return QStringLiteral("en"); };
    // Stands in for the cache: it notes the request and then waits until the test completes it.
    // The stored Completion and the awaited one share their state, so completing the element in
    // asked resumes this coroutine. After the wait it touches nothing captured.
    services.localCopy = [&asked](QUrl url) -> QCoro::Task<std::optional<QUrl>> {
        Completion<std::optional<QUrl>> copy;
        asked.emplace_back(url, copy);
        co_return co_await copy;
    };
    const auto settle = [] {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    };
    MusicPlayer player(services);
    const QUrl remote(QStringLiteral("https://media.vemaris.com/tide.mp3"));
    const GeneratedAsset song = playedTrack("Tide", "https://media.vemaris.com/tide.mp3", 6);
    player.play(song);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, remote);
    EXPECT_TRUE(player.fetching());
    EXPECT_TRUE(player.playing()) << "the wish to play shows at once";
    EXPECT_TRUE(backend->source().isEmpty()) << "nothing streams while the copy comes";
    EXPECT_EQ(backend->plays, 0);
    player.seek(2.5);
    asked[0].second.complete(std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/cache/clips/tide.mp3"))));
    settle();
    EXPECT_FALSE(player.fetching());
    EXPECT_EQ(backend->source(), QUrl::fromLocalFile(QStringLiteral("/cache/clips/tide.mp3")));
    EXPECT_EQ(backend->plays, 1);
    // The first 2.5 is passed on at once, while nothing is loaded. The second follows the load, so
    // that the new source starts there too.
    EXPECT_EQ(backend->seeks, (std::vector<double>{2.5, 2.5})) << "the seek made meanwhile applies to the copy";
    // The player goes on naming the track's own address, although the backend holds a local file.
    EXPECT_EQ(player.loadedURL(), remote);

    // No copy: the track cannot be played, and its address is never streamed.
    int unplayable = 0;
    QObject::connect(&player, &MusicPlayer::unplayable, [&unplayable] { ++unplayable; });
    const GeneratedAsset other = playedTrack("Other", "https://media.vemaris.com/other.mp3", 6);
    player.play(other);
    ASSERT_EQ(asked.size(), 2u);
    asked[1].second.complete(std::optional<QUrl>());
    settle();
    EXPECT_TRUE(backend->source().isEmpty());
    EXPECT_EQ(unplayable, 1);
    // Empty addresses are allowed because unloading records one. Any other entry has to be a local
    // file.
    for (const QUrl &source : backend->sources)
        EXPECT_TRUE(source.isEmpty() || source.isLocalFile()) << source.toString().toStdString();

    // Closed (or another track chosen) before the copy came: the late copy loads nothing.
    const GeneratedAsset third = playedTrack("Third", "https://media.vemaris.com/third.mp3", 6);
    player.play(third);
    ASSERT_EQ(asked.size(), 3u);
    player.close();
    // Counted after close(), which itself records an empty load, so any further entry could only
    // come from the late copy.
    const std::size_t loads = backend->sources.size();
    asked[2].second.complete(std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/cache/clips/third.mp3"))));
    settle();
    EXPECT_EQ(backend->sources.size(), loads);
    EXPECT_TRUE(backend->source().isEmpty());
}

TEST(MusicPlayerBar, FollowsTheReadingsAndHidesWhenClosed)
{
    PlayerFixture fixture;
    MusicPlayer &player = *fixture.player;
    // Declared after the fixture, so the screen and the bar it owns are destroyed before the
    // player the bar refers to.
    QWidget screen;
    auto *barInScreen = new MusicPlayerBar(player, &screen);
    MusicPlayerBar &bar = *barInScreen;
    screen.resize(720, 60);
    bar.resize(720, 60);
    screen.show();
    // A child is visible only when its parent is shown, so the screen is shown first; otherwise
    // this check would pass for the wrong reason.
    EXPECT_FALSE(bar.isVisible()) << "nothing to show without a track";

    GeneratedAsset song = playedTrack("Harbour Lights", "https://media.vemaris.com/lights.mp3", 6);
    song.modelName = QStringLiteral("kie \u00B7 kie-music-v4_5");
    player.play(song);
    ASSERT_TRUE(bar.isVisible());
    auto *slider = bar.findChild<QSlider *>(QStringLiteral("MusicPlayerBar.slider"));
    auto *elapsed = bar.findChild<QLabel *>(QStringLiteral("MusicPlayerBar.elapsed"));
    auto *total = bar.findChild<QLabel *>(QStringLiteral("MusicPlayerBar.total"));
    auto *title = bar.findChild<QLabel *>(QStringLiteral("MusicPlayerBar.title"));
    // The widgets are found by object name, and a renamed one comes back null. Stopping here keeps
    // the lines below from using it.
    ASSERT_TRUE(slider && elapsed && total && title);
    EXPECT_EQ(title->text(), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(bar.playPauseButton()->toolTip(), QStringLiteral("Pause"));
    // The slider counts in milliseconds: 6 s gives a maximum of 6000, and a position of 3.5 s
    // gives 3500.
    EXPECT_EQ(slider->maximum(), 6000);
    EXPECT_EQ(total->text(), QStringLiteral("0:06"));

    fixture.backend->positionNow = 2;
    fixture.tick();
    EXPECT_EQ(slider->value(), 2000);
    EXPECT_EQ(elapsed->text(), QStringLiteral("0:02"));
    fixture.tick();
    fixture.backend->positionNow = 3.5;
    fixture.tick();
    EXPECT_EQ(slider->value(), 3500);

    // Moving the slider moves the sound.
    slider->setValue(1000);
    // QSlider reports a value set from code just as it does a moved handle, so no mouse is needed:
    // 1000 ms becomes a seek to 1 s. The player's time follows without a tick.
    EXPECT_EQ(fixture.backend->seeks.back(), 1);
    EXPECT_EQ(player.time(), 1);

    bar.playPauseButton()->click();
    EXPECT_FALSE(player.playing());
    // The tooltip names what the next click will do, not the present state.
    EXPECT_EQ(bar.playPauseButton()->toolTip(), QStringLiteral("Play"));

    // A length not known gives the slider 0 to 1 s.
    player.play(playedTrack("Unknown", "https://media.vemaris.com/u.mp3"));
    EXPECT_EQ(slider->maximum(), 1000);

    bar.closeButton()->click();
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(player.current().has_value());
    // The close button has to reach the backend too; hiding the bar alone would leave the sound
    // running.
    EXPECT_FALSE(fixture.backend->requested);
}
