// The Create screen's list of sounds offscreen over a model with the generation runs, its player on a fake engine:
// only the model's sounds are listed, with their lengths; one sound plays at a time and a second press stops it; a
// sound that ends, one that cannot be played and the list leaving the screen reset the row; the keyboard plays,
// opens and moves; a read of the sounds that failed offers "Try again".
#include "Tessary/library/ui/SoundFeed.h"

#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/generation/runs/RunsTestSupport.h"
#include "tests/media/support/FakePlayerEngine.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Without a url the sourceURL stays empty, which is how a sound with nothing to play is made. The
// remoteID repeats the title, so give different titles to sounds that should count as different.
GeneratedAsset makeSound(const QDateTime &now, const char *title, std::optional<const char *> url, int minutesAgo,
    std::optional<double> length, MediaKind kind)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.remoteID = asset.title;
    if (url)
        asset.sourceURL = QUrl(QString::fromUtf8(*url));
    asset.duration = length;
    // Counted back from the given time: 5 minutes ago is 300 seconds before now, so a larger
    // number means an older sound.
    asset.createdAt = now.addSecs(-60 * minutesAgo);
    return asset;
}

// Puts a real SoundFeed over the model of RunsFixture and replaces what it reaches outside with
// hooks that record: engines made, sounds opened, reads asked for. The tests press rows and then
// look at those records.
struct SoundFeedFixture : RunsFixture {
    SoundFeedFixture()
    {
        SoundFeed::Services services;
        // The feed's side owns the engine; the fixture keeps just a plain pointer to drive it and
        // read its calls. That pointer is good only while the feed keeps the engine, and it always
        // names the latest one made.
        services.playback.makeBackend = [this] {
            auto made = std::make_unique<FakePlayerEngine>();
            engine = made.get();
            ++engines;
            return made;
        };
        services.playback.sleeper = sleeper;
        services.openAsset = [this](const GeneratedAsset &asset) { opened.push_back(asset.title); };
        // Only notes the request and loads nothing. Rows appear when a test calls setAssets()
        // itself.
        services.loadLibrary = [this](const QString &kind) { loads.append(kind); };
        feed = std::make_unique<SoundFeed>(*model, services);
        feed->resize(520, 480);
    }
    ~SoundFeedFixture()
    {
        // The feed goes first, while the model, the sleeper and the records its hooks write to are
        // still there. The events it leaves queued are then run before the rest is torn down.
        feed.reset();
        drain();
    }
    static void drain()
    {
        // Several turns, because handling one event can queue another that a single pass might
        // leave waiting.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
    }
    void show()
    {
        feed->show();
        drain();
    }
    // A sound made `minutesAgo` before the model's now.
    GeneratedAsset sound(const char *title, std::optional<const char *> url, int minutesAgo,
        std::optional<double> length = std::nullopt, MediaKind kind = MediaKind::audio) const
    {
        // Ages are measured from the model's own now, so a text such as "1 min ago" does not
        // depend on when the test runs.
        return makeSound(model->now(), title, url, minutesAgo, length, kind);
    }
    // Looked up by id on each call, so a test need not hold a row pointer while the list changes.
    SoundFeedRow *row(const GeneratedAsset &asset) const { return feed->row(asset.id); }
    // The rows shown as playing, by title.
    QStringList playing() const
    {
        // A list rather than a single title: if two rows were marked as playing at once, the
        // comparison would show both.
        QStringList titles;
        for (SoundFeedRow *each : feed->rows()) {
            if (each->isPlaying())
                titles << each->titleText();
        }
        return titles;
    }

    // The sleeper is built from the clock, so the clock has to be declared before it.
    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    std::unique_ptr<SoundFeed> feed;
    // Null until the feed first asks for a backend, so a sound must be started before a test uses
    // it.
    FakePlayerEngine *engine = nullptr;
    int engines = 0;
    QStringList opened;
    QStringList loads;
};

} // namespace

TEST(SoundFeedWidget, ListsTheModelsSoundsNewestFirstWithTheirLengths)
{
    SoundFeedFixture fixture;
    fixture.show();
    EXPECT_EQ(fixture.loads, QStringList{QStringLiteral("audio")}) << "the sounds are read when the list shows";
    EXPECT_EQ(fixture.feed->shows(), soundfeed::Shows::empty);
    EXPECT_TRUE(fixture.feed->emptyState()->isVisible());
    EXPECT_TRUE(fixture.feed->sampleChips().empty()) << "no prompt field to hand samples to";

    // Given out of order on purpose, at 5, 1, 2 and 9 minutes ago. Without the picture at 2
    // minutes, newest first gives Rain, Tide, Gulls.
    fixture.model->library().setAssets({fixture.sound("Tide", "https://media.example/tide.mp3", 5, 65),
        fixture.sound("Rain", "https://media.example/rain.mp3", 1, 0), fixture.sound("Harbour", "https://media.example/harbour.png", 2, 4, MediaKind::image),
        fixture.sound("Gulls", "https://media.example/gulls.mp3", 9)});
    // The list gets its event turns before the rows are read.
    fixture.drain();
    EXPECT_EQ(fixture.feed->shows(), soundfeed::Shows::rows);
    EXPECT_FALSE(fixture.feed->emptyState()->isVisible());
    QStringList titles;
    QStringList lengths;
    for (SoundFeedRow *each : fixture.feed->rows()) {
        titles << each->titleText();
        lengths << each->lengthText();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Rain"), QStringLiteral("Tide"), QStringLiteral("Gulls")})) << "pictures are not sounds";
    // 65 seconds reads as "1:05". Rain has a length of 0 and Gulls has none, and both give an
    // empty text.
    EXPECT_EQ(lengths, (QStringList{QString(), QStringLiteral("1:05"), QString()})) << "a length of 0 or none shows nothing";
    EXPECT_EQ(fixture.feed->rows().front()->lineText(), QStringLiteral("1 min ago"));
    EXPECT_EQ(fixture.engines, 0) << "no engine before the first sound";
}

TEST(SoundFeedWidget, OneSoundPlaysAtATimeAndASecondPressStopsIt)
{
    SoundFeedFixture fixture;
    const GeneratedAsset tide = fixture.sound("Tide", "https://media.example/tide.mp3", 5, 6);
    const GeneratedAsset rain = fixture.sound("Rain", "https://media.example/rain.mp3", 1, 3);
    const GeneratedAsset silent = fixture.sound("Nothing to play", std::nullopt, 2);
    fixture.model->library().setAssets({tide, rain, silent});
    fixture.show();

    fixture.row(tide)->playButton()->click();
    // Stops the test here if no engine was made, since every later step goes through this pointer.
    ASSERT_NE(fixture.engine, nullptr);
    // The order counts: the source has to be set before play is requested.
    EXPECT_EQ(fixture.engine->calls, (QStringList{QStringLiteral("source https://media.example/tide.mp3"), QStringLiteral("play")}));
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Tide")});
    EXPECT_EQ(fixture.row(tide)->playButton()->toolTip(), QStringLiteral("Pause"));

    // The second sound takes the one player over.
    fixture.engine->calls.clear();
    fixture.row(rain)->playButton()->click();
    EXPECT_EQ(fixture.engines, 1) << "one player for the list";
    EXPECT_EQ(fixture.engine->source(), QUrl(QStringLiteral("https://media.example/rain.mp3")));
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Rain")});
    EXPECT_EQ(fixture.row(tide)->playButton()->toolTip(), QStringLiteral("Play"));

    // A sound without a file cannot start: the one playing goes on.
    EXPECT_FALSE(fixture.row(silent)->playButton()->isEnabled());
    // Called directly because a disabled button ignores clicks. The feed itself must also refuse a
    // sound without a file, and do so before it stops Rain.
    fixture.feed->togglePlayback(silent);
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Rain")});

    // Pressed again, the sound playing stops; pressed once more it starts from its beginning.
    fixture.row(rain)->playButton()->click();
    EXPECT_TRUE(fixture.playing().isEmpty());
    EXPECT_FALSE(fixture.engine->isPlayRequested());
    // Emptied so that the first entry below belongs to this press. It has to be a new source call,
    // not a bare play that would resume.
    fixture.engine->calls.clear();
    fixture.row(rain)->playButton()->click();
    EXPECT_EQ(fixture.engine->calls.first(), QStringLiteral("source https://media.example/rain.mp3")) << "loaded anew";
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Rain")});
}

TEST(SoundFeedWidget, TheEndAFailureAndLeavingTheScreenResetTheRow)
{
    SoundFeedFixture fixture;
    const GeneratedAsset tide = fixture.sound("Tide", "https://media.example/tide.mp3", 5, 6);
    fixture.model->library().setAssets({tide});
    fixture.show();
    // Kept now because the failure message takes this line's place; the next start must bring
    // exactly this text back.
    const QString when = fixture.row(tide)->lineText();

    fixture.row(tide)->playButton()->click();
    // The fake reports the end on the spot, and the row is checked without running events, so the
    // reset must happen within that call.
    fixture.engine->reachEnd();
    EXPECT_TRUE(fixture.playing().isEmpty()) << "a sound that ended is no longer marked as playing";

    // A sound no copy of which can be played says so; its next start tries again.
    fixture.row(tide)->playButton()->click();
    fixture.engine->reportFailure();
    EXPECT_TRUE(fixture.playing().isEmpty());
    EXPECT_EQ(fixture.feed->failedID(), tide.id);
    EXPECT_EQ(fixture.row(tide)->lineText(), QStringLiteral("This sound could not be played."));
    // One press clears the failure message and starts the sound, with no separate step to dismiss
    // the error.
    fixture.row(tide)->playButton()->click();
    EXPECT_EQ(fixture.row(tide)->lineText(), when);
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Tide")});

    fixture.feed->hide();
    // The engine is still read after hiding: leaving the screen stops it but must not destroy it.
    EXPECT_FALSE(fixture.engine->isPlayRequested()) << "leaving the screen stops the sound";
    EXPECT_FALSE(fixture.feed->playingID().has_value());
}

TEST(SoundFeedWidget, TheKeyboardPlaysOpensAndMovesBetweenRows)
{
    SoundFeedFixture fixture;
    const GeneratedAsset tide = fixture.sound("Tide", "https://media.example/tide.mp3", 5, 6);
    const GeneratedAsset rain = fixture.sound("Rain", "https://media.example/rain.mp3", 1, 3);
    fixture.model->library().setAssets({tide, rain});
    fixture.show();
    // Qt reports a focus widget only within the active window, so the focus checks below need
    // this.
    fixture.feed->activateWindow();
    // Rows run newest first, so the front one is Rain, made 1 minute ago, and Tide is below it.
    SoundFeedRow *first = fixture.feed->rows().front();
    first->setFocus();
    fixture.drain();

    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Rain")});
    // Down moves the focus and nothing else; Rain plays on until Space is pressed on Tide.
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), fixture.row(tide));
    QTest::keyClick(fixture.row(tide), Qt::Key_Space);
    EXPECT_EQ(fixture.playing(), QStringList{QStringLiteral("Tide")});
    QTest::keyClick(fixture.row(tide), Qt::Key_Space);
    EXPECT_TRUE(fixture.playing().isEmpty());

    // Opening a sound stops the list's: where it opens plays it.
    QTest::keyClick(fixture.row(tide), Qt::Key_Space);
    // Tide is playing at this point, so Return has two results to check: the sound is handed to
    // openAsset and the list falls silent.
    QTest::keyClick(fixture.row(tide), Qt::Key_Return);
    EXPECT_EQ(fixture.opened, QStringList{QStringLiteral("Tide")});
    EXPECT_TRUE(fixture.playing().isEmpty());
    QTest::mouseDClick(fixture.row(rain), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(fixture.opened, (QStringList{QStringLiteral("Tide"), QStringLiteral("Rain")}));
}

TEST(SoundFeedWidget, AReadThatBroughtNothingOffersTryAgain)
{
    SoundFeedFixture fixture;
    // The library feature without any source to read: the read ends at once without a list.
    LibrarySync::attach(*fixture.model);
    // The sync must be attached before this, since showing the feed is what starts the read.
    fixture.show();
    EXPECT_EQ(fixture.feed->shows(), soundfeed::Shows::failed);
    EXPECT_TRUE(fixture.feed->failureState()->isVisible());
    EXPECT_FALSE(fixture.feed->emptyState()->isVisible());
    fixture.feed->retryButton()->click();
    // The first entry comes from showing the list, the second from the button: a retry asks for
    // the same kind again.
    EXPECT_EQ(fixture.loads, (QStringList{QStringLiteral("audio"), QStringLiteral("audio")}));

    // Sounds known from elsewhere show whatever the read did.
    fixture.model->library().setAssets({fixture.sound("Tide", "https://media.example/tide.mp3", 5)});
    fixture.drain();
    // Having rows outranks the failed read, so the failure state gives way without another retry.
    EXPECT_EQ(fixture.feed->shows(), soundfeed::Shows::rows);
    EXPECT_FALSE(fixture.feed->failureState()->isVisible());
}
