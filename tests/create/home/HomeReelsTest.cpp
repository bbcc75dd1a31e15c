// The home screen's reel wall: reading reels from the configuration or the built-in file, which loops may decode at
// once, and the wall offscreen with fake players (loops only for cards in view, at most four, paused where they are
// while nobody sees the window and going on from there; "Make one like this" hands the reel to the directors home).
#include "Tessary/create/home/HomeReels.h"

#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/model/ModelTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Hands back the parsed value whatever its shape, because the tests also pass arrays and objects
// that lack fields to the readers.
JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

} // namespace

// A reel needs a usable id and at least one https poster or loop; a film alone is not enough.
// Wrong optional fields do not cost the reel: unreadable seconds are dropped and a missing
// director becomes "default".
TEST(HomeReels, EntriesAreReadOrSkippedByTheirFields)
{
    const QUrl poster(QStringLiteral("https://cdn.example.com/p.jpg"));
    // The seconds are read strictly from text but cut down from numbers: "20" gives 20, " 20" with
    // its blank gives none, and 12.9 gives 12. An id may be a number or a Boolean and is then kept
    // as text.
    const struct {
        const char *name;
        const char *entry;
        std::optional<QString> id; // none: skipped
        std::optional<qint64> seconds;
        QString director;
    } cases[] = {
        {"complete", R"({"id":"ferry","poster":"https://cdn.example.com/p.jpg","seconds":12.9,"director":"noir"})",
            QStringLiteral("ferry"), 12, QStringLiteral("noir")},
        {"a number id, seconds in a text", R"({"id":7,"poster":"https://cdn.example.com/p.jpg","seconds":"20"})",
            QStringLiteral("7"), 20, QStringLiteral("default")},
        {"a bool id, seconds with a blank", R"({"id":true,"poster":"https://cdn.example.com/p.jpg","seconds":" 20"})",
            QStringLiteral("true"), std::nullopt, QStringLiteral("default")},
        {"seconds of letters or a bool", R"({"id":"a","loop":"https://cdn.example.com/l.mp4","seconds":true})",
            QStringLiteral("a"), std::nullopt, QStringLiteral("default")},
        {"an empty director stays empty", R"({"id":"a","poster":"https://cdn.example.com/p.jpg","director":""})",
            QStringLiteral("a"), std::nullopt, QString()},
        {"no id", R"({"poster":"https://cdn.example.com/p.jpg"})", std::nullopt, std::nullopt, {}},
        {"an empty id", R"({"id":"","poster":"https://cdn.example.com/p.jpg"})", std::nullopt, std::nullopt, {}},
        {"an object id", R"({"id":{},"poster":"https://cdn.example.com/p.jpg"})", std::nullopt, std::nullopt, {}},
        {"a null id", R"({"id":null,"poster":"https://cdn.example.com/p.jpg"})", std::nullopt, std::nullopt, {}},
        {"plain http poster and loop", R"({"id":"a","poster":"http://cdn.example.com/p.jpg","loop":"http://x.example/l.mp4"})",
            std::nullopt, std::nullopt, {}},
        {"only a film", R"({"id":"a","video":"https://cdn.example.com/v.mp4"})", std::nullopt, std::nullopt, {}},
        {"not an object", R"(["a"])", std::nullopt, std::nullopt, {}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto reel = HomeReel::fromJSON(json(testCase.entry));
        ASSERT_EQ(reel.has_value(), testCase.id.has_value());
        // The assertion above has shown that both sides agree on skipping, so there are no fields
        // left to compare.
        if (!reel)
            continue;
        EXPECT_EQ(reel->id, *testCase.id);
        EXPECT_EQ(reel->seconds, testCase.seconds);
        EXPECT_EQ(reel->director, testCase.director);
    }
    // The poster is valid, so the reel itself stays; only the film link with plain http is lost.
    const auto reel = HomeReel::fromJSON(json(R"({"id":"b","poster":"https://cdn.example.com/p.jpg","video":"http://x/v.mp4"})"));
    ASSERT_TRUE(reel);
    EXPECT_EQ(reel->poster, poster);
    EXPECT_FALSE(reel->video) << "a clear-text film link is dropped";
}

// The two lists are never mixed: one valid configured reel is enough to drop the whole built-in
// list, and without any valid one the built-in list is used whole.
TEST(HomeReels, OneValidConfiguredReelReplacesTheBuiltInListWhole)
{
    const std::vector<HomeReel> builtIn = HomeReel::builtIn();
    EXPECT_EQ(HomeReel::list(std::nullopt), builtIn);
    EXPECT_EQ(HomeReel::list(json(R"({"id":"a"})")), builtIn) << "not an array";
    // Each entry fails for a different reason: the first has no media, the second has no id.
    EXPECT_EQ(HomeReel::list(json(R"([{"id":"a"},{"poster":"https://x.example/p.jpg"}])")), builtIn) << "no valid reel";
    // The invalid first entry is left out without spoiling the valid second one, so the list is
    // just "b".
    const auto configured = HomeReel::list(json(R"([{"id":"a"},{"id":"b","poster":"https://x.example/p.jpg"}])"));
    ASSERT_EQ(configured.size(), 1u);
    EXPECT_EQ(configured[0].id, QStringLiteral("b"));

    // The file's own shape: an object with "reels"; anything else reads as none.
    EXPECT_EQ(HomeReel::fromFile(R"({"reels":[{"id":"c","loop":"https://x.example/l.mp4"}],"other":1})").size(), 1u);
    // The same bare array would do for HomeReel::list, but the file's reader insists on the object
    // around it.
    EXPECT_TRUE(HomeReel::fromFile(R"([{"id":"c","loop":"https://x.example/l.mp4"}])").empty());
    EXPECT_TRUE(HomeReel::fromFile(R"({"reels":{}})").empty());
    // Text cut off in the middle reads as an empty list, just like a wrong shape.
    EXPECT_TRUE(HomeReel::fromFile("{\"reels\":[").empty());
}

TEST(HomeReels, AtMostFourLoopsOfTheCardsInViewPlayAndNoneInAnInactiveWindow)
{
    // Card 1 is out of view and takes none of the four places, so cards 0, 2, 3 and 4 play. Cards
    // 5 and 6 are in view but come after the fourth.
    const std::vector<bool> inView{true, false, true, true, true, true, true};
    EXPECT_EQ(playingReelLoops(inView, true), (std::vector<bool>{true, false, true, true, true, false, false}));
    // The answer keeps one entry for each card even when nothing may play.
    EXPECT_EQ(playingReelLoops(inView, false), std::vector<bool>(inView.size(), false));
    EXPECT_EQ(playingReelLoops({}, true), std::vector<bool>{});
}

// Leaving the home screen stops the loops, whatever the window does. On the home screen, any other
// reason for not being seen only holds them, so that they can go on later.
TEST(HomeReels, TheLoopsPlayOnlyWhileTheWallIsWatchedHoldWhileNobodySeesItAndStopOffHome)
{
    // The flags are positional. As the cases below show, they are in order: home screen open,
    // window visible, minimised, exposed, active, a reel's sheet open. Playing needs the first,
    // second, fourth and fifth set and the other two clear.
    const ReelWallSight watched{true, true, false, true, true, false};
    EXPECT_EQ(reelWallMotion(watched), ReelWallMotion::play);
    struct Case {
        const char *what;
        ReelWallSight sight;
        ReelWallMotion motion;
    };
    // Most cases change as little as possible from the watched state, so a failure points to one
    // flag. The fifth case keeps exposed and active set, so being minimised has to be enough by
    // itself.
    const Case cases[] = {
        {"another screen open", {false, true, false, true, true, false}, ReelWallMotion::stop},
        {"another screen, window hidden", {false, false, false, false, false, false}, ReelWallMotion::stop},
        {"window hidden", {true, false, false, false, false, false}, ReelWallMotion::hold},
        {"minimised", {true, true, true, false, false, false}, ReelWallMotion::hold},
        {"minimised, still said exposed", {true, true, true, true, true, false}, ReelWallMotion::hold},
        {"fully covered", {true, true, false, false, true, false}, ReelWallMotion::hold},
        {"in the background", {true, true, false, true, false, false}, ReelWallMotion::hold},
        {"a reel's sheet open", {true, true, false, true, true, true}, ReelWallMotion::hold},
    };
    for (const Case &each : cases)
        EXPECT_EQ(reelWallMotion(each.sight), each.motion) << each.what;
}

TEST(HomeReelWall, LoopsPlayOnlyInViewAndPauseWithTheWindowAndMakeOneLikeThisHandsTheReelOver)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    // Attached to the same model as the wall, so the reel handed over by the button can be read
    // back from here at the end.
    DirectorsHome &home = *DirectorsHome::attach(*model);
    int filmsOpened = 0;
    QWidget window;
    window.resize(1400, 500);
    auto *wall = new HomeReelWall(*model, [&] { ++filmsOpened; }, &window);
    wall->setGeometry(0, 0, 1400, 500);
    int engines = 0;
    // Set before any reels are given, so that loops get fake players from the start; the counter
    // shows how many decoders were asked for.
    wall->setLoopEngineMaker([&engines] {
        ++engines;
        return std::make_unique<FakePlayerEngine>();
    });
    std::vector<HomeReel> reels;
    // Twelve cards are more than fit into the window and more than the four that may play, so both
    // limits come into effect.
    for (int index = 0; index < 12; ++index) {
        HomeReel reel;
        reel.id = QString::number(index);
        reel.title = QStringLiteral("Reel %1").arg(index);
        reel.idea = QStringLiteral("A lighthouse keeper's last night");
        reel.director = QStringLiteral("noir");
        reel.seconds = 40;
        reel.loop = QUrl(QStringLiteral("https://cdn.example.com/%1.mp4").arg(index));
        reels.push_back(reel);
    }
    wall->setReels(reels);
    window.show();
    // The loops hold in a window that is not active, so showing it is not enough.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Counts a loop only if it is playing and has an engine. Cards without a player give null and
    // are passed over.
    const auto playing = [&] {
        int count = 0;
        for (int index = 0; index < 12; ++index) {
            StyleLoopPlayer *loop = wall->loopPlayer(index);
            count += loop && loop->isPlaying() && loop->engine() ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return playing() == 4; }));
    // Seven cards fit in 1400 px; only four decode, and a card out of view has no player at all.
    EXPECT_EQ(wall->loopPlayer(11), nullptr);
    // Exactly four engines were made: the cards in view beyond the fourth did not get one that
    // sits idle.
    EXPECT_EQ(engines, 4);

    // Another window in front: every loop stops decoding; back in front, they play again.
    {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        // Called directly, so the check does not depend on when the wall notices the change of
        // window by itself.
        wall->refreshPlaying();
        EXPECT_EQ(playing(), 0);
    }
    // The other window is gone with its block. Pending events are handled first, and only then is
    // the wall's window made active again.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&window);
    wall->refreshPlaying();
    EXPECT_EQ(playing(), 4);

    // Scrolled to the end: the first four cards now in view play, the fifth one in view and those scrolled away
    // show their posters, without a decoder.
    auto *row = wall->findChild<QScrollArea *>(QStringLiteral("HomeReelWall.row"));
    ASSERT_NE(row, nullptr);
    // Moves the view to the last cards, so the four places have to pass from the first cards to
    // later ones.
    row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    wall->refreshPlaying();
    EXPECT_EQ(playing(), 4);
    // Makes sure that card 9 really can be seen. Otherwise its missing player below would only
    // show that it is out of view, not that it is over the limit.
    ASSERT_FALSE(wall->cards()[9]->visibleRegion().isEmpty());
    ASSERT_NE(wall->loopPlayer(5), nullptr);
    EXPECT_TRUE(wall->loopPlayer(5)->isPlaying());
    EXPECT_EQ(wall->loopPlayer(9), nullptr) << "a fifth card in view keeps its poster";
    // Card 0 played before the scroll. Its player object is still there, as the call on it
    // requires, but it has given up its engine.
    EXPECT_FALSE(wall->loopPlayer(0)->engine()) << "out of view: no decoder";

    // One click does two things: it stores the reel's director, idea and seconds in the directors
    // home and calls the wall's callback once.
    wall->makeButton(3)->click();
    EXPECT_EQ(filmsOpened, 1);
    EXPECT_EQ(home.directorRequest(), QStringLiteral("noir"));
    EXPECT_EQ(home.directorIdea(), QStringLiteral("A lighthouse keeper's last night"));
    EXPECT_EQ(home.directorSeconds(), 40);
}

TEST(HomeReelWall, WithoutReelsTheWallIsNotShown)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    QWidget window;
    auto *wall = new HomeReelWall(*model, {}, &window);
    // Given before the window is shown. Qt shows child widgets along with their parent unless they
    // were hidden explicitly, so an empty wall has to be hidden by then to stay out of sight.
    wall->setReels({});
    window.show();
    EXPECT_FALSE(wall->isVisible());
}

// Hidden or minimised, the window's loops pause where they are with their decoders; shown again, each goes on from
// its own place (no new player, no seek, no source set again).
TEST(HomeReelWall, HiddenOrMinimisedTheLoopsPauseWhereTheyAreAndGoOnFromThere)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    QWidget window;
    window.resize(1400, 500);
    auto *wall = new HomeReelWall(*model, {}, &window);
    wall->setGeometry(0, 0, 1400, 500);
    // A QPointer turns null when its object is destroyed, so the test can tell a paused engine
    // from one that was thrown away.
    std::vector<QPointer<FakePlayerEngine>> engines;
    wall->setLoopEngineMaker([&engines] {
        auto engine = std::make_unique<FakePlayerEngine>();
        // The plain pointer is noted before the ownership passes to the caller with the return.
        engines.emplace_back(engine.get());
        return engine;
    });
    std::vector<HomeReel> reels;
    for (int index = 0; index < 6; ++index) {
        HomeReel reel;
        reel.id = QString::number(index);
        reel.title = QStringLiteral("Reel %1").arg(index);
        reel.loop = QUrl(QStringLiteral("https://cdn.example.com/%1.mp4").arg(index));
        reels.push_back(reel);
    }
    wall->setReels(reels);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Asks the engines themselves, not the wall's players, and skips those already destroyed.
    const auto playing = [&] {
        int count = 0;
        for (const QPointer<FakePlayerEngine> &engine : engines)
            count += engine && engine->isPlayRequested() ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return playing() == 4; }));
    ASSERT_EQ(engines.size(), 4u);
    // Each engine gets its own position, 1.5, 2.5, 3.5 and 4.5, so a swapped or restarted loop
    // would show. The calls made while starting are cleared, which leaves only those of the pause
    // and the return to be recorded.
    for (std::size_t index = 0; index < engines.size(); ++index) {
        engines[index]->reportPosition(1.5 + double(index));
        engines[index]->calls.clear();
    }
    // Paused in place means three things: no fifth engine was made, each player still holds the
    // engine it had, and the positions have not moved. An ASSERT that fails in here leaves only
    // this lambda, not the whole test.
    const auto pausedInPlace = [&](const char *when) {
        EXPECT_EQ(playing(), 0) << when;
        ASSERT_EQ(engines.size(), 4u) << when;
        for (std::size_t index = 0; index < engines.size(); ++index) {
            ASSERT_TRUE(engines[index]) << when;
            EXPECT_EQ(wall->loopPlayer(int(index))->engine(), engines[index].data()) << when;
            EXPECT_EQ(engines[index]->position(), 1.5 + double(index)) << when;
        }
    };
    // The record must be exactly one pause and one play; a seek or a newly set source would make
    // the list longer. It is cleared afterwards so that the next round starts empty.
    const auto wentOn = [&](const char *when) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return playing() == 4; })) << when;
        ASSERT_EQ(engines.size(), 4u) << when;
        for (std::size_t index = 0; index < engines.size(); ++index) {
            EXPECT_EQ(engines[index]->position(), 1.5 + double(index)) << when;
            EXPECT_EQ(engines[index]->calls, (QStringList{QStringLiteral("pause"), QStringLiteral("play")})) << when;
            engines[index]->calls.clear();
        }
    };

    window.hide();
    QCoreApplication::processEvents();
    pausedInPlace("hidden");
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    wentOn("shown again");

    // The same engines go through a second round, so minimising is checked on loops that have
    // already been paused and resumed once.
    window.showMinimized();
    QCoreApplication::processEvents();
    pausedInPlace("minimised");
    window.showNormal();
    QApplication::setActiveWindow(&window);
    wentOn("restored");
}
