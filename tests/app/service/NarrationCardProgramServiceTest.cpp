// The narration card of the seeded film in the program on the stand-in: its voiced take and stitched track read
// from the film's settings, the track saved as an MP3 into the Downloads folder under the film's title, and a track
// whose address is not https refused with no file written.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowMetrics.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kSeedFilm[] = "6789a1c0f1e2d3c4b5a69788";

QJsonObject narrationOf(const QString &track, const QString &take)
{
    return QJsonObject{{QString::fromLatin1(kSeedFilm),
        QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")},
            {QStringLiteral("narrator_voice_provider"), QStringLiteral("grok")},
            {QStringLiteral("narrator_voice_name"), QStringLiteral("Ada")},
            {QStringLiteral("narration_track_url"), track},
            {QStringLiteral("scenes"),
                QJsonObject{{QStringLiteral("0"),
                    QJsonObject{{QStringLiteral("narration_url"), take}, {QStringLiteral("narration_status"), QStringLiteral("ready")},
                        {QStringLiteral("narration_duration"), 2}}}}}}}};
}

} // namespace

TEST(NarrationCardProgramService, TheSeededFilmsTrackIsSavedIntoDownloadsAndAPlainAddressIsRefused)
{
    StartedProgramOnStandIn stand;
    QString downloads;
    stand.prepare = [&stand, &downloads](AppEnvironment &environment) {
        downloads = QDir(stand.folder.path()).filePath(QStringLiteral("Downloads"));
        QDir().mkpath(downloads);
        environment.downloadsFolder = downloads;
        const QSslConfiguration tls = stand.qa.sslConfigurationTrustingTestCa();
        environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
    };
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppModel &model = stand.model();
    const QString media = stand.qa.httpsBase().toString() + QStringLiteral("/media/seed/");
    stand.qa.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("filmNarration"),
                          narrationOf(media + QStringLiteral("song-1.mp3"), media + QStringLiteral("song-2.mp3"))}})
            .toJson(QJsonDocument::Compact));

    // The film open, as under its production view, and its card made as the catalogue makes it.
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);
    run(projects->loadStoryboardProjects());
    model.openStoryboard().setSelectedStoryboardID(QString::fromLatin1(kSeedFilm));
    run(projects->loadStoryboard(QString::fromLatin1(kSeedFilm), std::nullopt, false));
    ASSERT_FALSE(projects->storyboardScenes().empty());
    const auto &films = StoryChatLists::of(model)->storyChatFilms();
    const auto film = std::find_if(films.begin(), films.end(),
        [](const StoryChatConversation &each) { return each.project.id == QLatin1String(kSeedFilm); });
    ASSERT_NE(film, films.end());
    FilmCardContext card{*film, std::nullopt};
    WindowMetrics metrics;
    ViewContext context{&model, stand.program->controller().actions(), metrics, film->id, nullptr, &card};
    QWidget window;
    auto *panel = qobject_cast<NarrationPanel *>(makeView(ViewKind::filmCard, QStringLiteral("narration"), context, &window));
    ASSERT_NE(panel, nullptr);
    window.resize(760, 560);
    window.show();

    ASSERT_TRUE(waitUntil([&] { return panel->saveTrackButton()->isVisible(); }, std::chrono::seconds(20)))
        << panel->countLabel()->text().toStdString();
    EXPECT_TRUE(panel->enabledSwitch()->isChecked());
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("Voiced: 1 · waiting: 0"));
    EXPECT_TRUE(panel->voiceFactLabel()->text().contains(QStringLiteral("Ada")));

    panel->saveTrackButton()->click();
    const QString saved = QDir(downloads).filePath(QStringLiteral("The Lighthouse Keeper_narration.mp3"));
    ASSERT_TRUE(waitUntil([&] { return panel->savedTrack() == saved; }, std::chrono::seconds(20)))
        << panel->savedTrack().toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GT(file.size(), 100);
    EXPECT_TRUE(panel->showTrackButton()->isVisible());

    // A track on a plain address of another computer is not taken from the settings, and saving fetches nothing.
    stand.qa.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("filmNarration"),
                          narrationOf(QStringLiteral("http://192.168.0.9/track.mp3"), media + QStringLiteral("song-2.mp3"))}})
            .toJson(QJsonDocument::Compact));
    NarrationState &state = FilmNarrations::of(model)->state(QString::fromLatin1(kSeedFilm));
    // Reads of the same settings a moment apart are shared: read until the new settings arrive.
    for (int round = 0; round < 40 && state.film().trackURL; ++round) {
        QTest::qWait(250);
        run(state.reload(QString::fromLatin1(kSeedFilm)));
    }
    EXPECT_FALSE(state.film().trackURL.has_value());
    EXPECT_FALSE(run(panel->saveTrack()));
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList{QStringLiteral("The Lighthouse Keeper_narration.mp3")});
    EXPECT_TRUE(panel->makeTrackButton()->isVisible());
}
