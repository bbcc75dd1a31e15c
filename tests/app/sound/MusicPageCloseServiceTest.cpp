// A page with a playing track goes at any moment: the program's music player over the real platform player, on an
// http track of the stand-in, its page closed while it starts, while it plays and right after a seek, 200 times.
// The player reads the track through the clip cache and never streams http itself; its page's end stops and
// releases it in order. Run under the sanitizers, a read of freed memory or a crash fails it.
#include "Tessary/app/Program.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

using namespace tessary;
using namespace tessary::test;

namespace {

void processEventsFor(std::chrono::milliseconds time)
{
    (void)waitUntil([] { return false; }, time);
}

} // namespace

TEST(MusicPageClose, APageWithAPlayingTrackGoesSafelyWhileItStartsPlaysAndSeeks)
{
    QMediaPlayer probe;
    if (!probe.isAvailable())
        GTEST_SKIP() << "no media backend is usable here";
    QAService qa;
    qa.reset();
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);

    GeneratedAsset track;
    track.id = QUuid::createUuid();
    track.kind = MediaKind::audio;
    track.title = QStringLiteral("Tone");
    track.duration = 2;
    track.sourceURL = QUrl(qa.httpBase().toString() + QStringLiteral("/media/audio.mp3"));

    MusicPlayer::Services playback = MusicPlayer::Services::program(model);
    playback.sleeper.reset();
    int played = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        SCOPED_TRACE(cycle);
        auto *page = new QWidget;
        auto *player = new MusicPlayer(playback, page);
        page->show();
        player->play(track);
        switch (cycle % 4) {
        case 0:
            break; // gone while it starts
        case 1:
            processEventsFor(std::chrono::milliseconds(20));
            break;
        case 2:
            // Gone while it plays.
            waitUntil([&] { return !player->fetching() && player->time() > 0; }, std::chrono::milliseconds(1500));
            break;
        default:
            // Gone right after a seek.
            waitUntil([&] { return !player->fetching(); }, std::chrono::milliseconds(1500));
            player->seek(1.0);
            processEventsFor(std::chrono::milliseconds(5));
            break;
        }
        if (!player->fetching() && player->backend()) {
            // What plays is a local file: the platform player never reads the http address itself.
            EXPECT_TRUE(player->backend()->source().isLocalFile()) << player->backend()->source().toString().toStdString();
            played += player->time() > 0 ? 1 : 0;
        }
        const QPointer<MusicPlayer> watched(player);
        delete page;
        EXPECT_TRUE(watched.isNull());
        processEventsFor(std::chrono::milliseconds(1));
    }
    EXPECT_GT(played, 0) << "some cycles heard the track";
    // The copy was fetched at most once (an earlier test may have left it in the cache) and then read from there.
    EXPECT_LE(qa.log(0, QStringLiteral("/media/audio.mp3")).size(), 1);
}
