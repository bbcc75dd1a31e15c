// The music page of the program as main() starts it on the seeded stand-in: the form with its Create button beside
// the person's songs, the seeded song's two variants in one row, its cover playing into the player bar, a row's
// action raising the music action sheet with its price, and a Create press on a priced form asking before anything
// is charged.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/music/tracks/MusicTrackRules.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <QAbstractButton>

using namespace tessary;
using namespace tessary::test;

namespace music_page_service {

// The program on the stand-in with its raw generation tools priced at 30 credits, showing the music place (the
// create screen's music page). `routedForTools`: routed by the configuration the stand-in serves for those tools
// (which follows no music job); else by the program's own.
void openPricedMusicPage(StartedProgramOnStandIn &stand, MusicPage *&page, bool routedForTools)
{
    ASSERT_NO_FATAL_FAILURE(stand.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true},
            {QStringLiteral("generationPrice"), 30}, {QStringLiteral("musicToolSchema"), QStringLiteral("full")}});
    }));
    AppModel &model = stand.model();
    if (routedForTools) {
        useServedGenerationRouting(model, stand.qa);
    }

    RootView &root = stand.window().root();
    root.navigator().open(AppTool::music);
    ASSERT_TRUE(waitUntil([&] {
        page = root.detail() ? root.detail()->findChild<MusicPage *>() : nullptr;
        return page != nullptr && page->isVisible();
    }, std::chrono::seconds(10))) << "the music place shows the music page";
}

// The last shown view of its kind within `window`, once one shows; nullptr when none does in time.
template <typename View>
View *shownView(const QWidget &window, std::chrono::milliseconds limit)
{
    View *shown = nullptr;
    (void)waitUntil([&] {
        for (View *view : window.findChildren<View *>()) {
            if (view->isVisible())
                shown = view;
        }
        return shown != nullptr;
    }, limit);
    return shown;
}

// The song described in the draft; Create pressed once its button names the price.
void describeAndCreate(AppModel &model, MusicPage &page, const QString &description)
{
    GenerationDraft draft = model.draft();
    draft.prompt = description;
    model.setDraft(draft);
    auto *create = page.controls()->createButton();
    ASSERT_TRUE(waitUntil([&] { return create->isEnabled() && create->text().contains(QStringLiteral("30")); },
        std::chrono::seconds(20))) << create->text().toStdString();
    create->click();
}

bool listed(const MusicTrackList &list, const QUuid &id)
{
    const std::vector<GeneratedAsset> tracks = list.tracks();
    return std::any_of(tracks.begin(), tracks.end(), [&](const GeneratedAsset &track) { return track.id == id; });
}

} // namespace music_page_service

using namespace music_page_service;

TEST(MusicPageProgramService, TheMusicPageListsPlaysActsAndAsksBeforeCharging)
{
    StartedProgramOnStandIn stand;
    MusicPage *page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPricedMusicPage(stand, page, true));
    AppModel &model = stand.model();
    EXPECT_TRUE(page->form()->isVisible());
    EXPECT_TRUE(page->controls()->isVisible());
    EXPECT_FALSE(page->controls()->promptField()->isVisible()) << "the form edits the prompt itself";
    // The sound stays quiet: the page's player plays into a muted engine.
    if (auto *engine = dynamic_cast<QtPlayerEngine *>(page->player()->backend()))
        engine->setMuted(true);

    // The seeded song: its two variants in one row.
    QWidget *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = page->trackList()->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8"));
        return row != nullptr;
    }, std::chrono::seconds(30)));
    QStringList songs;
    for (const GeneratedAsset &track : page->trackList()->tracks())
        songs << track.remoteID.value_or(QString());
    EXPECT_TRUE(songs.contains(QStringLiteral("gen-seed-7")));
    EXPECT_TRUE(songs.contains(QStringLiteral("gen-seed-8")));

    // Its cover plays it: the bar shows.
    EXPECT_FALSE(page->playerBar()->isVisible());
    auto *cover = row->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover"));
    ASSERT_NE(cover, nullptr);
    cover->click();
    ASSERT_TRUE(waitUntil([&] { return page->playerBar()->isVisible(); }, std::chrono::seconds(10)));
    page->playerBar()->closeButton()->click();

    // An action of the row raises the music action sheet; asked, it shows the service's price.
    const std::vector<GeneratedAsset> listed = page->trackList()->tracks();
    const auto found = std::find_if(listed.begin(), listed.end(),
        [](const GeneratedAsset &track) { return track.remoteID == QLatin1String("gen-seed-8"); });
    ASSERT_NE(found, listed.end());
    const GeneratedAsset song = *found;
    ASSERT_TRUE(waitUntil([&] {
        for (const PopoverMenuItem &item : page->trackList()->trackMenuItems(song)) {
            if (item.action && !item.disabled && !item.divider && item.section)
                return true;
        }
        return false;
    }, std::chrono::seconds(20))) << "the service's actions are priced";
    for (const PopoverMenuItem &item : page->trackList()->trackMenuItems(song)) {
        if (item.action && !item.disabled && !item.divider && item.section) {
            item.action();
            break;
        }
    }
    MusicOperations *music = MusicOperations::of(model);
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->showingAction().has_value());
    MusicActionSheet *sheet = shownView<MusicActionSheet>(stand.window(), std::chrono::seconds(10));
    ASSERT_NE(sheet, nullptr) << "the music action sheet is over the main window";
    // A cover needs its direction.
    MusicActionFormValues values = sheet->values();
    values.prompt = QStringLiteral("The same song, slower, with a piano");
    values.style = QStringLiteral("piano ballad");
    values.title = QStringLiteral("Harbour Lights, slow");
    sheet->setValues(values);
    ASSERT_FALSE(sheet->missingField().has_value()) << sheet->missingField()->toStdString();
    ASSERT_TRUE(sheet->priceButton()->isEnabled());
    sheet->priceButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return sheet->run() && sheet->run()->stage().which != MusicActionRun::Stage::Case::editing
            && sheet->run()->stage().which != MusicActionRun::Stage::Case::checking;
    }, std::chrono::seconds(20))) << "missing " << sheet->missingField().value_or(QString()).toStdString() << " stage "
                                  << int(sheet->run()->stage().which) << " price "
                                  << sheet->priceButton()->isVisible() << sheet->priceButton()->isEnabled()
                                  << sheet->priceButton()->text().toStdString();
    EXPECT_EQ(sheet->run()->stage().which, MusicActionRun::Stage::Case::quoted) << sheet->run()->stage().text.toStdString();
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !music->showingAction().has_value(); }, std::chrono::seconds(10)));

    // A Create press on the priced form: the confirmation comes first, nothing is charged.
    const int chargesBefore = stand.qa.toolCalls(QLatin1String("generate_music"));
    ASSERT_NO_FATAL_FAILURE(describeAndCreate(model, *page, QStringLiteral("A slow folk song about the harbour lights")));
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(20)));
    const QJsonObject generation = QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__generation"))).object();
    EXPECT_EQ(generation.value(QStringLiteral("totalCharges")).toInt(-1), 0);
    EXPECT_GE(stand.qa.toolCalls(QLatin1String("generate_music")), chargesBefore + 1);
    model.setShowingQuote(false);
}

TEST(MusicPageProgramService, ASongMadeOnThePageIsListedUnderSongs)
{
    StartedProgramOnStandIn stand;
    MusicPage *page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPricedMusicPage(stand, page, false));
    AppModel &model = stand.model();
    const QString description = QStringLiteral("A sea shanty about the harbour lights");
    ASSERT_NO_FATAL_FAILURE(describeAndCreate(model, *page, description));
    QuoteConfirmationView *sheet = shownView<QuoteConfirmationView>(stand.window(), std::chrono::seconds(20));
    ASSERT_NE(sheet, nullptr) << "the price is asked first";
    sheet->primaryButton()->click();

    // The finished song in the library, with the engine the service named.
    std::optional<GeneratedAsset> made;
    ASSERT_TRUE(waitUntil([&] {
        for (const GeneratedAsset &asset : model.library().assets()) {
            if (asset.kind == MediaKind::audio && asset.prompt == description)
                made = asset;
        }
        return made.has_value();
    }, std::chrono::seconds(30))) << [&] {
        std::string seen = model.generationState().text.toStdString() + " | " + model.activityText().toStdString();
        for (const GeneratedAsset &asset : model.library().assets())
            seen += "\n" + asset.title.toStdString() + " / " + asset.prompt.toStdString();
        return seen;
    }();
    EXPECT_TRUE(isSong(*made)) << made->modelName.value_or(QStringLiteral("(no engine)")).toStdString();

    // Announced over the window as a song, and tagged as one on its card in My work (the library's kind is audio).
    ReadyBanner *banner = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (banner = qobject_cast<ReadyBanner *>(stand.window().root().readyBanner())) != nullptr; },
        std::chrono::seconds(10)));
    EXPECT_EQ(banner->title(), QStringLiteral("Song ready"));
    EXPECT_EQ(made->kind, MediaKind::audio);
    EXPECT_EQ(made->duration, std::nullopt) << "the card names the kind until the length is known";
    EXPECT_EQ(libraryBadgeText(*made), QStringLiteral("Song"));

    // Songs lists it; Sounds does not.
    auto *songs = page->trackList()->findChild<QPushButton *>(QStringLiteral("MusicTrackList.songs"));
    auto *sounds = page->trackList()->findChild<QPushButton *>(QStringLiteral("MusicTrackList.sounds"));
    ASSERT_NE(songs, nullptr);
    ASSERT_NE(sounds, nullptr);
    songs->click();
    EXPECT_TRUE(waitUntil([&] { return listed(*page->trackList(), made->id); }, std::chrono::seconds(10)))
        << "the new song under Songs";
    sounds->click();
    ASSERT_EQ(page->trackList()->filter(), MusicTrackFilter::sounds);
    EXPECT_FALSE(listed(*page->trackList(), made->id));
}
