// Music and narration as a person makes them, in the program's own window on the seeded stand-in: the Music row, a
// song described, the price on the Create button, Create, Confirm; the new song shows on the page under Songs and
// plays in the player bar. Then the seeded narrated film's narration: the film's row, its Video step, the narrated
// scene's lane; the take is voiced for the price the lane shows once confirmed, and "Play" previews it over the main
// window.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/create/screen/MusicRunPanel.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/music/tracks/MusicTrackRules.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/ProgramInRealTime.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;

namespace music_narration_journey {

// The stand-in's ledger behind `route`: how many paid starts it charged, and for how many credits in all.
std::pair<int, double> charges(const QAService &qa, const char *route)
{
    const QJsonObject shown = QJsonDocument::fromJson(qa.controlRequest("GET", QString::fromLatin1(route))).object();
    double cost = 0;
    for (const QJsonValue &entry : shown.value(QStringLiteral("charges")).toObject())
        cost += entry.toObject().value(QStringLiteral("cost")).toDouble() * entry.toObject().value(QStringLiteral("charges")).toDouble();
    return {shown.value(QStringLiteral("totalCharges")).toInt(-1), cost};
}

// The credits at the end of a button's title ("Create · 8 cr" → 8); -1 without.
double shownCredits(const QString &title)
{
    static const QRegularExpression price(QStringLiteral("([0-9]+(?:\\.[0-9]+)?) cr$"));
    const QRegularExpressionMatch match = price.match(title);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

template <typename View>
View *shownView(const QWidget &within, std::chrono::milliseconds limit)
{
    View *shown = nullptr;
    (void)waitUntil([&] {
        for (View *view : within.findChildren<View *>()) {
            if (view->isVisible())
                shown = view;
        }
        return shown != nullptr;
    }, limit);
    return shown;
}

} // namespace music_narration_journey

using namespace music_narration_journey;

TEST(MusicNarrationJourney, ATrackMadeOnTheMusicPageForOneChargePlaysInThePlayerBar)
{
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();
    auto *row = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.music"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    MusicPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = root.detail() ? root.detail()->findChild<MusicPage *>() : nullptr;
        return page && page->isVisible();
    }, std::chrono::seconds(10)));

    // The song described in the form's own field; the button names the price before anything is charged.
    auto *description = page->form()->findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.songDescription"));
    ASSERT_NE(description, nullptr);
    QTest::mouseClick(description->viewport(), Qt::LeftButton);
    QTest::keyClicks(description, QStringLiteral("A sea shanty about the harbour lights"));
    auto *create = page->controls()->createButton();
    ASSERT_TRUE(waitUntil([&] { return shownCredits(create->text()) > 0 && create->isEnabled(); },
        std::chrono::seconds(20))) << create->text().toStdString();
    const double shownPrice = shownCredits(create->text());
    EXPECT_EQ(charges(started.qa, "/__generation").first, 0);
    const std::vector<GeneratedAsset> before = started.model().library().assets();

    // Create asks first; Confirm starts it.
    QTest::mouseClick(create, Qt::LeftButton);
    QuoteConfirmationView *sheet = shownView<QuoteConfirmationView>(window, std::chrono::seconds(20));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(charges(started.qa, "/__generation").first, 0);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);

    // The run panel shows the finished track; the page's list holds it.
    MusicRunPanel *panel = page->runPanel();
    ASSERT_TRUE(waitUntil([&] { return panel->resultPanel()->isVisible() && panel->result().has_value(); },
        std::chrono::seconds(60)));
    const GeneratedAsset made = *panel->result();
    EXPECT_EQ(made.kind, MediaKind::audio);
    EXPECT_TRUE(std::none_of(before.begin(), before.end(), [&](const GeneratedAsset &old) { return old.id == made.id; }));
    EXPECT_EQ(charges(started.qa, "/__generation"), (std::pair<int, double>{1, shownPrice}));

    // The service's song engine made it: it is under Songs.
    auto *songs = page->trackList()->findChild<QPushButton *>(QStringLiteral("MusicTrackList.songs"));
    ASSERT_NE(songs, nullptr);
    QTest::mouseClick(songs, Qt::LeftButton);
    ASSERT_EQ(page->trackList()->filter(), MusicTrackFilter::songs);
    // The new track's row: the row of its variant group (named by the group's first track).
    QWidget *trackRow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (const std::vector<GeneratedAsset> &group : musicVariantGroups(page->trackList()->tracks())) {
            if (std::none_of(group.begin(), group.end(), [&](const GeneratedAsset &track) { return track.id == made.id; }))
                continue;
            trackRow = page->trackList()->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.") + ratingKey(group.front()));
        }
        return trackRow && trackRow->isVisible() && trackRow->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover"));
    }, std::chrono::seconds(20))) << "the new track's row";

    // Its cover plays it: the bar shows the track playing; nothing more was charged.
    EXPECT_FALSE(page->playerBar()->isVisible());
    QTest::mouseClick(trackRow->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover")), Qt::LeftButton);
    MusicPlayer *player = page->player();
    ASSERT_TRUE(waitUntil([&] { return page->playerBar()->isVisible() && player->current().has_value(); },
        std::chrono::seconds(10)));
    if (auto *engine = dynamic_cast<QtPlayerEngine *>(player->backend()))
        engine->setMuted(true);
    EXPECT_EQ(player->current()->id, made.id);
    EXPECT_TRUE(player->playing());
    EXPECT_TRUE(player->loadedURL().isValid());
    EXPECT_EQ(charges(started.qa, "/__generation"), (std::pair<int, double>{1, shownPrice}));
    EXPECT_EQ(charges(started.qa, "/__music").first, 0);

    // The bar's close button stops it.
    QTest::mouseClick(page->playerBar()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !page->playerBar()->isVisible() && !player->playing(); }, std::chrono::seconds(5)));
}

TEST(MusicNarrationJourney, AFilmsNarrationIsVoicedOnceConfirmedAndPreviewedWithTheShot)
{
    RealTimeProgram started;
    // The seeded summer film is narrated: its first scene, shot, holds the narrator's line, its take not voiced yet.
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    const QString filmID = QStringLiteral("6789a1c0f1e2d3c4b5a69789");
    MainWindow &window = started.window();
    RootView &root = window.root();

    // The film's row in the sidebar opens its workspace; the rail's Video row its Video step.
    auto *side = qobject_cast<StartSidePanel *>(root.sidebar());
    ASSERT_NE(side, nullptr);
    FilmRowButton *filmRow = nullptr;
    for (FilmRowButton *each : side->filmsSection()->rows()) {
        if (each->title().contains(QStringLiteral("Marseille")))
            filmRow = each;
    }
    ASSERT_NE(filmRow, nullptr);
    QTest::mouseClick(filmRow, Qt::LeftButton);
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = root.findChild<StoryChatWorkspaceView *>();
        return root.navigator().screen() == RootScreen::film() && workspace && workspace->isVisible();
    }, std::chrono::seconds(20)));
    // The person waits for the film's conversation to come in before going on.
    ASSERT_TRUE(waitUntil([&] { return !workspace->state().messages().empty() && !workspace->state().busy(); },
        std::chrono::seconds(30)));
    StoryChatStageRow *videoRow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (StoryChatStageRow *each : workspace->stageRail()->rows()) {
            if (each->stage() == StoryChatStage::video && each->isVisible())
                videoRow = each;
        }
        return videoRow != nullptr;
    }, std::chrono::seconds(20)));
    QTest::mouseClick(videoRow, Qt::LeftButton);
    StoryChatStagePane *pane = workspace->stagePane();
    // The narrated scene's lane under its card, as shown now (a reload of the film may draw it again).
    const auto sceneLane = [&]() -> NarrationLane * {
        StoryboardProductionView *production = pane->productionView();
        if (!production || !production->isVisible() || production->options().embeddedStage != u"videos"
            || !production->sceneList())
            return nullptr;
        for (CompactSceneCard *each : production->sceneList()->cards()) {
            if (each->data().scene.uid == u"th-seed-marseille-scene-1")
                return qobject_cast<NarrationLane *>(each->narrationLane());
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return sceneLane() != nullptr; }, std::chrono::seconds(30)))
        << "the narrated scene's lane under its card; " << [&] {
        StoryboardProductionView *production = pane->productionView();
        QStringList seen;
        seen << (production ? production->options().embeddedStage.value_or(QStringLiteral("-")) : QStringLiteral("no production"));
        if (production && production->sceneList()) {
            for (CompactSceneCard *each : production->sceneList()->cards())
                seen << each->data().scene.uid + (each->data().narrationLane ? QStringLiteral("+lane") : QString())
                        + QStringLiteral(" lines:") + narratorLines(each->data().scene);
        }
        seen << QStringLiteral("enabled %1").arg(FilmNarrations::of(started.model())->state(filmID).isEnabled());
        return seen.join(QStringLiteral(" | ")).toStdString();
    }();
    NarrationLane *lane = sceneLane();
    // The lines are cut to the label's width once the card is laid out.
    EXPECT_TRUE(waitUntil([&] { return lane->linesLabel()->text().startsWith(QStringLiteral("Every morning")); }))
        << lane->linesLabel()->text().toStdString();
    EXPECT_FALSE(lane->previewButton()->isVisible()) << "nothing to preview before the take";

    // The lane's paid button names the take's price; nothing is charged until the person confirms.
    const auto paidShown = [&] {
        const QJsonObject shown =
            QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__paid-actions"))).object();
        return std::pair{shown.value(QStringLiteral("ledger")).toObject(), shown.value(QStringLiteral("voiceRequests")).toArray()};
    };
    ASSERT_TRUE(waitUntil([&] {
        lane = sceneLane();
        return lane && lane->voiceButton() && lane->voiceButton()->isVisible() && lane->voiceButton()->button()->isEnabled()
            && shownCredits(lane->voiceButton()->button()->text()) > 0;
    }, std::chrono::seconds(30))) << (lane && lane->voiceButton() ? lane->voiceButton()->button()->text().toStdString() : "no button");
    QPointer<PaidProductionButton> voice = lane->voiceButton();
    const double shownPrice = shownCredits(voice->button()->text());
    QTest::mouseClick(voice->button(), Qt::LeftButton);
    QAbstractButton *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return voice && (confirm = voice->dialogButton(QStringLiteral("Confirm · %1 cr").arg(shownPrice))) != nullptr;
    }, std::chrono::seconds(20)));
    EXPECT_TRUE(paidShown().first.isEmpty());
    EXPECT_TRUE(paidShown().second.isEmpty());
    QTest::mouseClick(confirm, Qt::LeftButton);

    // The take is voiced and comes back with the film: the lane offers the preview.
    ASSERT_TRUE(waitUntil([&] {
        lane = sceneLane();
        return lane && lane->scene().narration.url.has_value() && lane->previewButton()->isVisible();
    }, std::chrono::seconds(30))) << (lane ? QString(lane->statusLabel()->text() + QStringLiteral(" | ") + lane->errorLabel()->text()).toStdString() : "no lane");
    const auto [ledger, requests] = paidShown();
    ASSERT_EQ(ledger.size(), 1);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_DOUBLE_EQ(ledger.begin()->toObject().value(QStringLiteral("credits")).toDouble(), shownPrice);
    window.activateWindow();

    // "Play" plays the take over the scene's clip.
    QTest::mouseClick(lane->previewButton(), Qt::LeftButton);
    NarrationPreviewSheet *preview = shownView<NarrationPreviewSheet>(window, std::chrono::seconds(10));
    if (!preview) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!preview && top->isVisible())
                preview = shownView<NarrationPreviewSheet>(*top, std::chrono::milliseconds(0));
        }
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(waitUntil([&] { return preview->started(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(preview->caption()->text().startsWith(QStringLiteral("Voice 100%"))) << preview->caption()->text().toStdString();
    EXPECT_EQ(paidShown().first.size(), 1) << "previewing charges nothing";
}
