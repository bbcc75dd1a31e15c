// The track list over the model of the program as main() puts it together, signed in to the stand-in by the QA
// variables: it lists the account's songs and sounds from list_generations, one plays through the real platform
// player to its end, and its MP3 downloads into a Downloads folder.
#include "Tessary/app/Program.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kStandIn[] = "{5e5e5e5e-0000-4000-8000-00000000005e}";

// The stand-in as the configured service, its library read from list_generations as the built-in configuration
// reads it (the members a track needs).
TessaryRemoteConfiguration musicLibraryConfiguration(const QAService &qa)
{
    auto service = managedProvider(kStandIn, "Stand-in");
    service.endpoint.url = qa.httpEndpoint();
    ProviderLibraryConfiguration library;
    library.enabled = true;
    library.profileTool = QStringLiteral("account_profile");
    library.listTool = QStringLiteral("list_generations");
    library.pageSize = 50;
    library.arguments.limit = QStringLiteral("limit");
    library.arguments.cursor = QStringLiteral("cursor");
    auto &names = library.result;
    names.items = {QStringLiteral("items")};
    names.nextCursor = {QStringLiteral("next_cursor")};
    names.hasMore = {QStringLiteral("has_more")};
    names.totalCount = {QStringLiteral("total_count")};
    names.account = {QStringLiteral("account")};
    names.id = {QStringLiteral("id")};
    names.kind = {QStringLiteral("kind")};
    names.title = {QStringLiteral("title")};
    names.mediaURL = {QStringLiteral("url")};
    names.downloadURL = {QStringLiteral("download_url")};
    names.prompt = {QStringLiteral("prompt")};
    names.provider = {QStringLiteral("provider")};
    names.model = {QStringLiteral("model")};
    names.duration = {QStringLiteral("duration")};
    names.createdAt = {QStringLiteral("created_at")};
    names.accountID = {QStringLiteral("id")};
    names.email = {QStringLiteral("email")};
    service.library = library;
    auto document = configuration("1", {service});
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    return document;
}

} // namespace

TEST(MusicTrackListService, ListsTheAccountsTracksPlaysOneToItsEndAndDownloadsItsMP3)
{
    QMediaPlayer probe;
    if (!probe.isAvailable())
        GTEST_SKIP() << "no media backend is usable here";
    QAService qa;
    qa.reset();
    // A song by the service's engine whose sound is the stand-in's two-second MP3 on its plain listener (the
    // platform player trusts no test CA) and whose download is on its https listener; and a sound.
    const QString http = qa.httpBase().toString();
    const QString https = qa.httpsBase().toString();
    const QString items = QStringLiteral(R"({"items": [
        {"id": "gen-song", "kind": "music", "title": "Harbour/Lights", "url": "%1/media/audio.mp3",
         "download_url": "%2/media/audio.mp3", "prompt": "A short tone [Instrumental]", "provider": "kie",
         "model": "kie-music-v4_5", "duration": 2, "created_at": "2026-02-03T18:00:00Z"},
        {"id": "gen-rain", "kind": "audio", "title": "Rain", "url": "%1/media/seed/music.mp3", "model": "tune-2",
         "created_at": "2026-02-03T17:00:00Z"}]})")
                              .arg(http, https);
    (void)qa.controlRequest("POST", QStringLiteral("/__library"), items.toUtf8());

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(musicLibraryConfiguration(qa));
    const QString downloads = QDir(folder.path()).filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    environment.downloadsFolder = downloads;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->standing = QDir(downloads).filePath(QStringLiteral("Harbour Lights.mp3"));
    environment.fileChooser = chooser;
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();

    MusicPlayer::Services playback = MusicPlayer::Services::program(model);
    // Real time between readings: the test environment's sleeper would read again at every turn of the event loop.
    playback.sleeper.reset();
    MusicPlayer player(playback);
    MusicTrackList::Services services = MusicTrackList::Services::program(model);
    // The download's https listener is the stand-in's, with its test CA.
    QWidget window;
    services.download.network = new TestCATrustingNetwork(qa.sslConfigurationTrustingTestCa(), &window);
    auto *list = new MusicTrackList(model, player, services, &window);
    window.resize(760, 480);
    window.show();

    ASSERT_TRUE(waitUntil([&] { return list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-song")); },
        std::chrono::seconds(30)));
    ASSERT_EQ(list->tracks().size(), 1u);
    const GeneratedAsset song = list->tracks().front();
    EXPECT_EQ(song.remoteID, QStringLiteral("gen-song"));
    EXPECT_TRUE(isServiceTrack(song));
    EXPECT_NE(list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-song")), nullptr);
    list->setFilter(MusicTrackFilter::sounds);
    ASSERT_TRUE(waitUntil([&] { return list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-rain")); },
        std::chrono::seconds(5)));
    EXPECT_EQ(list->tracks().size(), 1u);
    list->setFilter(MusicTrackFilter::songs);
    ASSERT_TRUE(waitUntil([&] { return list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-song")); },
        std::chrono::seconds(5)));

    // Played from its row's cover through Qt Multimedia, until its end: still current, paused at its start.
    list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-song"))
        ->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover"))
        ->click();
    ASSERT_TRUE(player.isCurrent(song));
    EXPECT_TRUE(player.playing());
    ASSERT_NE(player.backend(), nullptr);
    bool ended = false;
    QObject::connect(player.backend(), &PlayerEngine::ended, &window, [&ended] { ended = true; });
    const bool moved = waitUntil([&] { return player.time() > 0.2; }, std::chrono::seconds(15));
    auto *engine = static_cast<QtPlayerEngine *>(player.backend());
    ASSERT_TRUE(moved) << "the readings follow; status " << int(engine->mediaPlayer().mediaStatus()) << " state "
                       << int(engine->mediaPlayer().playbackState()) << " error "
                       << engine->mediaPlayer().errorString().toStdString() << " source "
                       << engine->source().toString().toStdString();
    EXPECT_NEAR(player.duration(), 2.0, 0.15);
    ASSERT_TRUE(waitUntil([&] { return ended; }, std::chrono::seconds(15)));
    EXPECT_TRUE(player.isCurrent(song));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.time(), 0);

    // The MP3 item of its menu saves the https download under the track's cleaned title.
    const QList<PopoverMenuItem> menu = list->trackMenuItems(song);
    const auto mp3 = std::find_if(menu.begin(), menu.end(), [](const PopoverMenuItem &item) { return item.title == u"MP3"; });
    ASSERT_NE(mp3, menu.end());
    mp3->action();
    ASSERT_TRUE(waitUntil([&] { return list->download().saved().has_value() || list->download().error().has_value(); },
        std::chrono::seconds(20)));
    ASSERT_EQ(list->download().error(), std::nullopt);
    EXPECT_EQ(list->download().saved(), QDir(downloads).filePath(QStringLiteral("Harbour Lights.mp3")));
    ASSERT_EQ(chooser->count(ScriptedFileChooser::Panel::save), 1);
    EXPECT_EQ(chooser->requests.front().suggestedName, QStringLiteral("Harbour Lights.mp3"));
    QFile saved(QDir(downloads).filePath(QStringLiteral("Harbour Lights.mp3")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_TRUE(bytes.startsWith("ID3") || (bytes.size() > 1 && quint8(bytes[0]) == 0xff)) << "an MP3";
    EXPECT_TRUE(list->findChild<QWidget *>(QStringLiteral("MusicTrackList.showInFolder"))->isVisible());
    EXPECT_GE(qa.log(0, QStringLiteral("/media/audio.mp3")).size(), 2) << "played over http and downloaded over https";
    player.close();
    EXPECT_EQ(player.backend()->source(), QUrl());
}
