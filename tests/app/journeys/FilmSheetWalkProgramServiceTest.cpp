// The sheets and cards of films further on than the seeded ones, each reached the way a person reaches it in the
// program on the stand-in, in real time: a narrated film's take previewed with its shot and its narration set up, its
// finished film's share row, and the export of a storyboard whose clips are all shot. The stand-in's knobs take the
// seeded films that far; everything after is the person's clicks and keys.
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/narration/NarrationSetupSheet.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/SheetWalk.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace sheet_walk;

namespace film_sheet_walk {

constexpr char kLighthouse[] = "6789a1c0f1e2d3c4b5a69788";
constexpr char kRainyStreet[] = "6789a1c0f1e2d3c4b5a6978c";
constexpr int kRainyStreetScenes = 6;

// The lighthouse film narrated, its first scene shot with a voiced take, and its film assembled; every scene of
// "Rainy Street" drawn and shot.
void furtherOn(QAService &qa)
{
    const QString media = qa.httpsBase().toString() + QStringLiteral("/media/seed/");
    // The storyboard's clips on the stand-in's plain-http listener: its players stream them through the media
    // backend, whose own TLS trusts no test CA (an https link of the stand-in fails there with "can't be played").
    const QString seeded = qa.httpBase().toString() + QStringLiteral("/media/seed/");
    const QJsonObject take{{QStringLiteral("video_url"), QString(media + QStringLiteral("scene-4.mp4"))},
        {QStringLiteral("video_status"), QStringLiteral("ready")},
        {QStringLiteral("narration_url"), QString(media + QStringLiteral("voice.mp3"))},
        {QStringLiteral("narration_status"), QStringLiteral("ready")}};
    QJsonObject shot;
    for (int index = 0; index < kRainyStreetScenes; ++index) {
        shot.insert(QString::number(index), QJsonObject{{QStringLiteral("image_url"), QString(seeded + QStringLiteral("scene-3.png"))},
                                                {QStringLiteral("image_status"), QStringLiteral("ready")},
                                                {QStringLiteral("video_url"), QString(seeded + QStringLiteral("scene-4.mp4"))},
                                                {QStringLiteral("video_status"), QStringLiteral("ready")},
                                                {QStringLiteral("has_video"), true}});
    }
    const QJsonObject films{
        {QString::fromLatin1(kLighthouse), QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")},
                                               {QStringLiteral("scenes"), QJsonObject{{QStringLiteral("0"), take}}}}},
        {QString::fromLatin1(kRainyStreet), QJsonObject{{QStringLiteral("scenes"), shot}}}};
    const QJsonObject finals{{QString::fromLatin1(kLighthouse), QString(media + QStringLiteral("scene-4.mp4"))}};
    const QByteArray answer = qa.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("filmNarration"), films}, {QStringLiteral("filmFinalVideo"), finals}})
            .toJson(QJsonDocument::Compact));
    EXPECT_TRUE(answer.contains("\"ok\":true")) << answer.toStdString();
}

// The sheet over the window is the place's own view with `seeded` and no failure; Escape closes it.
void expectSheetClosedByEscape(Walk &walk, const char *className, const QString &seeded)
{
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(10))) << className;
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), className, seeded));
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
}

} // namespace film_sheet_walk

using namespace film_sheet_walk;

TEST(SheetWalk, ANarratedFilmsTakeSetupAndShareRowAndAShotStoryboardsExportOpenWhereAPersonOpensThem)
{
    SchemeGuard guard;
    Walk walk(furtherOn);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");

        // A storyboard whose clips are all shot, opened from the storyboards' recent strip: its toolbar's export
        // opens the export settings.
        ASSERT_NO_FATAL_FAILURE(walk.go("storyboards"));
        StoryboardRecentCard *street = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto *storyboards = qobject_cast<StoryboardWorkspaceView *>(walk.root().detail());
            street = nullptr;
            for (StoryboardRecentCard *card : storyboards && storyboards->home() ? storyboards->home()->cards()
                                                                              : std::vector<StoryboardRecentCard *>{}) {
                if (card->project().title == u"Rainy Street" && card->isVisible())
                    street = card;
            }
            return street != nullptr;
        }, std::chrono::seconds(30))) << [&] {
            auto *storyboards = qobject_cast<StoryboardWorkspaceView *>(walk.root().detail());
            QStringList seen{storyboards ? QStringLiteral("workspace") : QStringLiteral("no workspace")};
            if (storyboards)
                seen << QStringLiteral("production %1 home %2").arg(storyboards->showsProduction()).arg(storyboards->home() != nullptr);
            for (const StoryboardProject &project : StoryboardProjects::of(walk.started.model())->storyboardProjects(ProjectOrigin::storyboard))
                seen << QStringLiteral("listed ") + project.title;
            if (storyboards && storyboards->home()) {
                for (StoryboardRecentCard *card : storyboards->home()->cards())
                    seen << card->project().title + (card->isVisible() ? QStringLiteral(" shown") : QString());
            }
            return seen.join(QStringLiteral(" | ")).toStdString();
        }();
        QTest::qWait(300);
        QTest::mouseClick(street, Qt::LeftButton);
        // Its scene cards' players read their clips: each knows the clip's length, none says it can't be played.
        std::vector<TessaryVideoPlayer *> players;
        EXPECT_TRUE(waitUntil([&] {
            players.clear();
            for (TessaryVideoPlayer *player : walk.window().findChildren<TessaryVideoPlayer *>()) {
                if (player->objectName() == u"webSceneCard.player" && player->isVisible())
                    players.push_back(player);
            }
            return players.size() == std::size_t(kRainyStreetScenes)
                   && std::all_of(players.begin(), players.end(), [](TessaryVideoPlayer *player) {
                          return player->failureShown() || player->controller().duration() > 0;
                      });
        }, std::chrono::seconds(30))) << players.size() << " players";
        for (TessaryVideoPlayer *player : players)
            EXPECT_FALSE(player->failureShown()) << player->controller().player()->source().toString().toStdString();
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("webToolbar.export")));
        ASSERT_NO_FATAL_FAILURE(
            expectSheetClosedByEscape(walk, "tessary::StoryboardExportSheet", QStringLiteral("Export Final Video")));

        // The film's Video step: the narrated scene's lane under its card, whose "Play" previews the take
        // over the window.
        ASSERT_NO_FATAL_FAILURE(walk.openFilmNamed(QStringLiteral("Lighthouse")));
        // The person waits for the film's conversation to come in before going on.
        StoryChatWorkspaceView *workspace = walk.shownView<StoryChatWorkspaceView>();
        ASSERT_NE(workspace, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !workspace->state().messages().empty() && !workspace->state().busy(); },
            std::chrono::seconds(30)));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("stageRow.video")));
        NarrationLane *lane = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            lane = nullptr;
            for (NarrationLane *each : walk.window().findChildren<NarrationLane *>()) {
                if (each->isVisible() && each->previewButton()->isVisible() && each->previewButton()->isEnabled())
                    lane = each;
            }
            return lane != nullptr;
        }, std::chrono::seconds(30))) << "the voiced scene's lane; lanes shown: " << [&] {
            QStringList seen;
            for (NarrationLane *each : walk.window().findChildren<NarrationLane *>())
                seen << QStringLiteral("%1 preview %2 %3").arg(each->isVisible()).arg(each->previewButton()->isVisible())
                            .arg(each->scene().narration.url.has_value());
            return seen.join(QStringLiteral(", ")).toStdString();
        }();
        ASSERT_NO_FATAL_FAILURE(expectOwnView(lane, "tessary::NarrationLane", QStringLiteral("Play")));
        // Its preview, in both appearances: the light pass opens the film in a new film screen, whose scene list is
        // filled again while its first card (the one with the lane) is made, and the lane must still be placed.
        {
            // The film read again may draw its cards again under the person's pointer: a click that met a lane on its
            // way out is given again, as a person would.
            SheetDialog *preview = nullptr;
            for (int attempt = 0; attempt < 3 && !preview; ++attempt) {
                ASSERT_TRUE(waitUntil([&] {
                    lane = nullptr;
                    for (NarrationLane *each : walk.window().findChildren<NarrationLane *>()) {
                        if (each->isVisible() && each->previewButton()->isVisible() && each->previewButton()->isEnabled())
                            lane = each;
                    }
                    return lane != nullptr;
                }, std::chrono::seconds(10)));
                ASSERT_NO_FATAL_FAILURE(walk.refocus());
                QTest::mouseClick(lane->previewButton(), Qt::LeftButton);
                (void)waitUntil([&] { return (preview = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(15));
            }
            ASSERT_NE(preview, nullptr) << "the take's preview over the window; asked for: "
                                        << FilmNarrations::of(walk.started.model())->preview().has_value();
            ASSERT_NO_FATAL_FAILURE(expectSheetClosedByEscape(walk, "tessary::NarrationPreviewSheet", QStringLiteral("Voice 100%")));
        }

        // The narration card's settings open the film's narration set-up.
        NarrationPanel *narration = walk.shownView<NarrationPanel>();
        ASSERT_NE(narration, nullptr);
        auto *settings = narration->findChild<QAbstractButton *>(QStringLiteral("NarrationPanel.settings"));
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(waitUntil([&] { return settings->isVisible() && settings->isEnabled(); }, std::chrono::seconds(10)));
        QTest::mouseClick(settings, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(expectSheetClosedByEscape(walk, "tessary::NarrationSetupSheet", QStringLiteral("Narration")));

        // The assembly stage shows the finished film's share row.
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("stageRow.assembly")));
        FinalFilmShare *share = walk.shownView<FinalFilmShare>(std::chrono::seconds(30));
        ASSERT_NE(share, nullptr) << "the finished film's share row";
        ASSERT_NO_FATAL_FAILURE(expectOwnView(share, "tessary::FinalFilmShare", QStringLiteral("Save a copy…")));
        for (const PlaceUnavailableView *notice : walk.root().findChildren<PlaceUnavailableView *>())
            EXPECT_FALSE(notice->isVisible()) << notice->title().toStdString();

    }
}
