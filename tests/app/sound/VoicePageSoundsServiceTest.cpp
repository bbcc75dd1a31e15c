// The voice page of the program as main() starts it on the seeded stand-in: beside the voice tool, the account's
// sounds from the library, newest first; a row plays its piece's audio through the real platform player, a second
// row takes the one player over, and leaving the page stops it.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/library/ui/SoundFeed.h"
#include "Tessary/media/QtPlayerEngine.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

SoundFeedRow *rowOf(SoundFeed &feed, const char *remoteID)
{
    for (SoundFeedRow *row : feed.rows()) {
        if (row->asset().remoteID == QLatin1String(remoteID))
            return row;
    }
    return nullptr;
}

} // namespace

TEST(VoicePageSoundsService, ASoundRowPlaysItsPieceAndASecondRowTakesTheOnePlayerOver)
{
    QMediaPlayer probe;
    if (!probe.isAvailable())
        GTEST_SKIP() << "no media backend is usable here";
    StartedProgramOnStandIn stand;
    // The seed's media on the plain listener: the platform player trusts no test CA.
    ASSERT_NO_FATAL_FAILURE(stand.start([](QAService &qa) {
        const QJsonObject base{{QStringLiteral("mediaBase"), qa.httpBase().toString(QUrl::StripTrailingSlash)}};
        (void)qa.controlRequest("POST", QStringLiteral("/__seed"), QJsonDocument(base).toJson(QJsonDocument::Compact));
    }));
    RootView &root = stand.window().root();
    root.navigator().open(AppTool::speech);
    SoundFeed *feed = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The voice place is the Create screen's voice page.
        auto *create = qobject_cast<CreateHomeView *>(root.detail());
        feed = create ? create->soundFeed() : nullptr;
        return feed && feed->isVisible();
    }, std::chrono::seconds(10))) << "the voice page shows the list of sounds";

    // The seeded voice line and songs, read from the library.
    SoundFeedRow *voice = nullptr;
    SoundFeedRow *song = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        voice = rowOf(*feed, "gen-seed-6");
        song = rowOf(*feed, "gen-seed-5");
        return voice && song;
    }, std::chrono::seconds(30)));
    EXPECT_EQ(feed->shows(), soundfeed::Shows::rows);
    EXPECT_EQ(voice->titleText(), QStringLiteral("Keeper\u2019s line"));
    EXPECT_EQ(voice->lengthText(), QStringLiteral("0:03"));
    for (SoundFeedRow *row : feed->rows())
        EXPECT_EQ(row->asset().kind, MediaKind::audio) << row->titleText().toStdString();

    voice->playButton()->click();
    auto *engine = dynamic_cast<QtPlayerEngine *>(feed->player().backend());
    ASSERT_NE(engine, nullptr) << "the platform player";
    // The sound stays quiet: the list plays into a muted engine.
    engine->setMuted(true);
    EXPECT_TRUE(feed->player().loadedURL().path().endsWith(QLatin1String("voice.mp3")))
        << feed->player().loadedURL().toString().toStdString();
    // The platform player reads the clip cache's copy of it, never the http address itself.
    ASSERT_TRUE(waitUntil([&] { return engine->source().isLocalFile(); }, std::chrono::seconds(20)))
        << engine->source().toString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine->isPlaying(); }, std::chrono::seconds(20)))
        << "the voice line plays; status " << int(engine->mediaPlayer().mediaStatus()) << " error "
        << engine->mediaPlayer().errorString().toStdString();
    EXPECT_TRUE(voice->isPlaying());

    // The second row takes the one player over.
    song->playButton()->click();
    EXPECT_EQ(feed->player().backend(), engine) << "one player for the list";
    EXPECT_TRUE(feed->player().loadedURL().path().endsWith(QLatin1String("music.mp3")))
        << feed->player().loadedURL().toString().toStdString();
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_TRUE(song->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return engine->isPlaying(); }, std::chrono::seconds(20))) << "the song plays";
    EXPECT_FALSE(feed->failedID().has_value());

    // Leaving the page stops it (a page let go takes its player with it).
    const QPointer<SoundFeed> held(feed);
    const QPointer<QtPlayerEngine> heldEngine(engine);
    root.navigator().open(AppTool::image);
    ASSERT_TRUE(waitUntil([&] { return !held || !held->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(!heldEngine || !heldEngine->isPlayRequested());
    EXPECT_TRUE(!held || !held->playingID().has_value());
}
