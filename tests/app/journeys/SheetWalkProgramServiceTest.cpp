// The catalogue's sheets, the cards of a film, the banners and the top bar's items, each reached the way a person
// reaches it in the program as main() puts it together on the seeded stand-in, in real time: the button, row or
// menu item that opens it. Each shows its own view (never the notice of a place that cannot open) with the seeded
// account's work and no failure.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootBanners.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/films/FilmBoard.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/journeys/SheetWalk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;

namespace sheet_walk {

struct SheetPlace {
    const char *id;
    const char *className;
    // A text of the seeded account's work or of the place's own view that it shows.
    const char *seeded;
    // What the person does to open it.
    std::function<void(Walk &)> open;
    // The sheet's close button, where Escape does not close it.
    const char *closeButton = nullptr;
    // What the person puts back once the sheet is closed.
    std::function<void(Walk &)> after = {};
};

// The rows of the open popover menu `menu` whose title begins with `title`.
PopoverMenuRow *menuRow(PopoverMenu &menu, const QString &title)
{
    for (PopoverMenuRow *row : menu.rows()) {
        if (row->text().startsWith(title))
            return row;
    }
    return nullptr;
}

// The Music page, once the seeded song's row is in its list.
MusicPage *musicPageWithTheSeededSong(Walk &walk, QWidget *&songRow)
{
    walk.go("music");
    MusicPage *page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        page = walk.root().detail() ? walk.root().detail()->findChild<MusicPage *>() : nullptr;
        songRow = page ? page->trackList()->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8")) : nullptr;
        return songRow && songRow->isVisible();
    }, std::chrono::seconds(30)));
    return songRow ? page : nullptr;
}

// A row of the seeded song's menu `menuName` chosen, the row named by its title's beginning.
void chooseFromTheSongsMenu(Walk &walk, const char *menuName, const QString &title)
{
    QWidget *songRow = nullptr;
    ASSERT_NE(musicPageWithTheSeededSong(walk, songRow), nullptr);
    auto *menu = songRow->findChild<PopoverMenu *>(QString::fromLatin1(menuName));
    ASSERT_NE(menu, nullptr) << menuName;
    ASSERT_TRUE(waitUntil([&] { return menu->isEnabled(); }, std::chrono::seconds(20))) << menuName;
    QTest::mouseClick(menu, Qt::LeftButton);
    PopoverMenuRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return menu->isOpen() && (row = menuRow(*menu, title)) != nullptr; }, std::chrono::seconds(5)))
        << [&] {
               QStringList titles;
               for (PopoverMenuRow *each : menu->rows())
                   titles << each->text();
               return titles.join(QStringLiteral(" | ")).toStdString();
           }();
    ASSERT_TRUE(row->isEnabled()) << row->text().toStdString();
    QTest::mouseClick(row, Qt::LeftButton);
}

const std::vector<SheetPlace> &sheetPlaces()
{
    static const std::vector<SheetPlace> places = {
        {"toolRun", "tessary::ToolRunSheet", "Upscale",
            [](Walk &walk) {
                ASSERT_NO_FATAL_FAILURE(walk.go("tools"));
                ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("allTools.tool.image_upscale")));
            }},
        {"generationSettings", "tessary::GenerationSettingsView", "Shape the result",
            [](Walk &walk) {
                // The account item's menu item.
                TopBarAccountItem *account = walk.root().topBar()->accountButton();
                ASSERT_NE(account, nullptr);
                ASSERT_TRUE(waitUntil([&] { return account->isVisible(); }, std::chrono::seconds(10)));
                QAction *settings = nullptr;
                for (QAction *action : account->accountMenu()->actions()) {
                    if (action->objectName() == u"account.generationSettings")
                        settings = action;
                }
                ASSERT_NE(settings, nullptr);
                ASSERT_TRUE(settings->isEnabled());
                settings->trigger();
            }},
        {"renameFilm", "tessary::RenameFilmSheet", "Rename",
            [](Walk &walk) {
                ASSERT_NO_FATAL_FAILURE(walk.openFilm());
                ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("topBar.rename")));
            }},
        {"assetDetail", "tessary::AssetDetailView", "Download",
            [](Walk &walk) {
                // A piece of My work opens in the viewer; its details rail button shows the piece's sheet.
                AssetViewer *viewer = walk.openPictureInViewer();
                ASSERT_NE(viewer, nullptr);
                ASSERT_NE(viewer->railButton(QStringLiteral("details")), nullptr);
                QTest::mouseClick(viewer->railButton(QStringLiteral("details")), Qt::LeftButton);
            },
            "asset.detail.close"},
        {"providerManager", "tessary::ProviderManagerView", "person@example.com",
            [](Walk &walk) { ASSERT_NO_FATAL_FAILURE(walk.openServicesSheet()); }, nullptr,
            [](Walk &walk) { walk.putBackCreateScreen(); }},
        {"trend", "tessary::TrendSheet", "Make it",
            [](Walk &walk) {
                // A trend of Home's shelf.
                ASSERT_NO_FATAL_FAILURE(walk.go("home"));
                HomeView *home = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    home = walk.root().detail() ? walk.root().detail()->findChild<HomeView *>() : nullptr;
                    if (!home)
                        home = qobject_cast<HomeView *>(walk.root().detail());
                    return home && !home->trendCards().empty() && home->trendCards().front()->isVisible();
                }, std::chrono::seconds(20)));
                QTest::mouseClick(home->trendCards().front(), Qt::LeftButton);
            }},
        {"musicAction", "tessary::MusicActionSheet", "Extend",
            [](Walk &walk) { ASSERT_NO_FATAL_FAILURE(chooseFromTheSongsMenu(walk, "MusicTrackRow.remix", QStringLiteral("Extend"))); }},
        {"musicVoice", "tessary::MusicVoiceCreateView", "Harbour Lights",
            [](Walk &walk) { ASSERT_NO_FATAL_FAILURE(chooseFromTheSongsMenu(walk, "MusicTrackRow.more", QStringLiteral("Create"))); }},
    };
    return places;
}

void expectSheet(const RootView &root, const SheetPlace &place)
{
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(root)) != nullptr; }, std::chrono::seconds(10)));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), place.className, QString::fromUtf8(place.seeded)));
    ASSERT_NO_FATAL_FAILURE(closeSheet(root, sheet, place.closeButton));
}

} // namespace sheet_walk

using namespace sheet_walk;

TEST(SheetWalk, EverySheetOpensFromItsButtonOrMenuItemWithItsOwnViewInBothAppearances)
{
    SchemeGuard guard;
    Walk walk;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        for (const SheetPlace &place : sheetPlaces()) {
            SCOPED_TRACE(std::string(place.id) + (scheme == ColorScheme::dark ? " dark" : " light"));
            ASSERT_NO_FATAL_FAILURE(place.open(walk));
            ASSERT_NO_FATAL_FAILURE(expectSheet(walk.root(), place));
            if (place.after)
                ASSERT_NO_FATAL_FAILURE(place.after(walk));
            // The viewer a piece's details lay over closes with Escape too.
            const QPointer<LibraryScreen> library = qobject_cast<LibraryScreen *>(walk.root().detail());
            if (library && library->viewer() && library->viewer()->isVisible()) {
                QTest::keyClick(library->viewer(), Qt::Key_Escape);
                EXPECT_TRUE(waitUntil([&] {
                    return !library || !library->viewer() || !library->viewer()->isVisible();
                }, std::chrono::seconds(5)));
            }
            ASSERT_NO_FATAL_FAILURE(walk.refocus());
        }
    }
}

TEST(SheetWalk, TheTopBarsItemsShowTheAccountAndItsFilms)
{
    SchemeGuard guard;
    Walk walk;
    RootTopBar &bar = *walk.root().topBar();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");

        // The account item offers the destinations, the generation settings and signing out.
        TopBarAccountItem *account = bar.accountButton();
        ASSERT_NE(account, nullptr);
        ASSERT_TRUE(waitUntil([&] { return account->isVisible(); }, std::chrono::seconds(10)));
        QStringList names;
        for (QAction *action : account->accountMenu()->actions())
            names.append(action->objectName());
        EXPECT_TRUE(names.contains(QStringLiteral("account.signOut"))) << names.join(u' ').toStdString();
        EXPECT_TRUE(names.contains(QStringLiteral("account.go.library"))) << names.join(u' ').toStdString();

        // The running work's item is the program's own, in its place in the bar.
        ASSERT_NE(bar.runningWorkSlot(), nullptr);
        EXPECT_NE(bar.runningWorkSlot()->findChild<RunningWorkButton *>(), nullptr);
        EXPECT_EQ(bar.runningWorkSlot()->findChild<PlaceUnavailableView *>(), nullptr);

        // On a film, its title opens the film picker over the account's films.
        ASSERT_NO_FATAL_FAILURE(walk.openFilm());
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("topBar.filmTitle")));
        Popover *picker = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (picker = bar.filmPickerPopover()) != nullptr; }, std::chrono::seconds(5)));
        ASSERT_NE(picker->content(), nullptr);
        EXPECT_EQ(qobject_cast<PlaceUnavailableView *>(picker->content()), nullptr);
        EXPECT_TRUE(waitUntil([&] { return shows(*picker->content(), QStringLiteral("The Lighthouse Keeper"))
                                           && failures(*picker->content()).isEmpty(); },
            std::chrono::seconds(10)))
            << shownTexts(*picker->content()).join(QStringLiteral(" | ")).toStdString();
        picker->dismiss();
        EXPECT_TRUE(waitUntil([&] { return bar.filmPickerPopover() == nullptr; }, std::chrono::seconds(5)));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());
    }
}

// The stages of the seeded film hold its cards: the world board on the board stage, the narration beside the
// director's plan on the video stage, "Edit the cut" on the assembly stage.
TEST(SheetWalk, TheStagesOfTheSeededFilmShowItsCards)
{
    SchemeGuard guard;
    Walk walk;
    ASSERT_NO_FATAL_FAILURE(walk.openFilm());
    const auto shownOne = [&]<typename View>(View *&found) {
        return waitUntil([&] {
            found = nullptr;
            for (View *view : walk.root().template findChildren<View *>()) {
                if (view->isVisible())
                    found = view;
            }
            return found != nullptr;
        }, std::chrono::seconds(30));
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");

        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("stageRow.filmBoard")));
        FilmBoardView *board = nullptr;
        ASSERT_TRUE(shownOne(board));
        EXPECT_TRUE(waitUntil([&] { return board->board().loaded() && failures(*board).isEmpty(); },
            std::chrono::seconds(15))) << failures(*board).join(QStringLiteral(" | ")).toStdString();

        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("stageRow.video")));
        NarrationPanel *narration = nullptr;
        EXPECT_TRUE(shownOne(narration));
        if (narration)
            EXPECT_TRUE(waitUntil([&] { return failures(*narration).isEmpty(); }, std::chrono::seconds(10)))
                << failures(*narration).join(QStringLiteral(" | ")).toStdString();

        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("stageRow.assembly")));
        editstudio::EditTheCutCard *cut = nullptr;
        EXPECT_TRUE(shownOne(cut));
        if (cut)
            EXPECT_TRUE(waitUntil([&] { return failures(*cut).isEmpty() && !shownTexts(*cut).isEmpty(); },
                std::chrono::seconds(10)))
                << failures(*cut).join(QStringLiteral(" | ")).toStdString();
        for (const PlaceUnavailableView *notice : walk.root().findChildren<PlaceUnavailableView *>())
            EXPECT_FALSE(notice->isVisible()) << notice->title().toStdString();
    }
}

// A picture asked for on the Image page: Create asks on the price's own sheet, whose Confirm starts the run; the
// top bar's running work is the program's own item while it is made; the finished piece's banner shows over the
// window and opens the piece.
TEST(SheetWalk, CreateAsksOnThePricesOwnSheetAndTheFinishedPiecesBannerOpensIt)
{
    Walk walk;
    RootView &root = walk.root();
    ASSERT_NO_FATAL_FAILURE(walk.go("image"));
    CreateControls *controls = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        controls = root.detail() ? root.detail()->findChild<CreateControls *>() : nullptr;
        return controls && controls->isVisible();
    }, std::chrono::seconds(10)));
    QTest::mouseClick(controls->promptField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(controls->promptField(), QStringLiteral("A harbour wall in the rain"));
    ASSERT_TRUE(waitUntil([&] { return controls->createButton()->isEnabled() && controls->createButton()->text().endsWith(u" cr"); },
        std::chrono::seconds(20))) << controls->createButton()->text().toStdString();
    const std::size_t before = walk.started.model().library().assets().size();
    QTest::mouseClick(controls->createButton(), Qt::LeftButton);

    SheetDialog *quote = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (quote = shownSheet(root)) != nullptr; }, std::chrono::seconds(20)));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(quote->view(), "tessary::QuoteConfirmationView", QStringLiteral("Confirm")));
    auto *confirmation = qobject_cast<QuoteConfirmationView *>(quote->view());
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(confirmation->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownSheet(root) == nullptr; }, std::chrono::seconds(5)));
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
    EXPECT_NE(root.topBar()->runningWorkSlot()->findChild<RunningWorkButton *>(), nullptr);
    EXPECT_EQ(root.topBar()->runningWorkSlot()->findChild<PlaceUnavailableView *>(), nullptr);
    // The confirmed run brings its picture, and the finished piece's banner over the window; its Open shows the
    // piece in the window's viewer sheet.
    EXPECT_TRUE(waitUntil([&] { return walk.started.model().library().assets().size() > before; },
        std::chrono::seconds(30)));
    ReadyBanner *banner = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        banner = qobject_cast<ReadyBanner *>(root.readyBanner());
        return banner && banner->isVisible();
    }, std::chrono::seconds(10)));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(banner, "tessary::ReadyBanner", QStringLiteral("Open")));
    QTest::mouseClick(banner->openButton(), Qt::LeftButton);
    SheetDialog *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = shownSheet(root)) != nullptr; }, std::chrono::seconds(10)));
    auto *shown = qobject_cast<AssetViewer *>(viewer->view());
    ASSERT_NE(shown, nullptr) << viewer->view()->metaObject()->className();
    ASSERT_TRUE(shown->current().has_value());
    EXPECT_EQ(shown->current()->prompt, QStringLiteral("A harbour wall in the rain"));
    EXPECT_TRUE(failures(*shown).isEmpty()) << failures(*shown).join(QStringLiteral(" | ")).toStdString();
}

// An account short of credits: a storyboard's "generate every portrait" asks first and, the price above the balance,
// offers to buy credits instead; that opens the service's plans and credit packs over the window (the stand-in sells
// both). Nothing is charged.
TEST(SheetWalk, ACreditsShortfallOpensThePlansAndCreditPacks)
{
    SchemeGuard guard;
    Walk walk([](QAService &qa) {
        (void)qa.controlRequest("POST", QStringLiteral("/__billing"), QByteArrayLiteral(R"({"balance":2})"));
    });
    RootView &root = walk.root();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        // "Rainy Street" from the storyboards' recent strip; its cast panel draws the missing portraits.
        ASSERT_NO_FATAL_FAILURE(walk.go("storyboards"));
        StoryboardRecentCard *street = nullptr;
        auto *storyboards = qobject_cast<StoryboardWorkspaceView *>(root.detail());
        ASSERT_NE(storyboards, nullptr);
        if (!storyboards->showsProduction()) {
            ASSERT_TRUE(waitUntil([&] {
                street = nullptr;
                for (StoryboardRecentCard *card : storyboards->home()->cards()) {
                    if (card->project().title == u"Rainy Street" && card->isVisible())
                        street = card;
                }
                return street != nullptr;
            }, std::chrono::seconds(30)));
            QTest::qWait(300);
            QTest::mouseClick(street, Qt::LeftButton);
        }
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("generateAll")));
        QMessageBox *question = nullptr;
        QAbstractButton *buy = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            buy = nullptr;
            for (QAbstractButton *button : question ? question->buttons() : QList<QAbstractButton *>()) {
                if (button->text().startsWith(QStringLiteral("Not enough credits")))
                    buy = button;
            }
            return buy != nullptr;
        }, std::chrono::seconds(20))) << (question ? question->text().toStdString() : "no question");
        QTest::mouseClick(buy, Qt::LeftButton);

        SheetDialog *plans = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (plans = shownSheet(root)) != nullptr; }, std::chrono::seconds(10)));
        ASSERT_NO_FATAL_FAILURE(expectOwnView(plans->view(), "tessary::PlansSheet", QStringLiteral("Credit packs")));
        ASSERT_NO_FATAL_FAILURE(closeSheet(root, plans, nullptr));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());
    }
    const QJsonObject billing = QJsonDocument::fromJson(walk.started.qa.controlRequest("GET", QStringLiteral("/__billing"))).object();
    EXPECT_EQ(billing.value(QStringLiteral("charges")).toInt(), 0);
    EXPECT_EQ(billing.value(QStringLiteral("balance")).toDouble(), 2);
}
