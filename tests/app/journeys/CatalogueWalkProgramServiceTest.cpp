// Every place of the view catalogue, reached the way a person reaches it in the program as main() puts it together
// on the seeded stand-in, in real time: the sidebar's rows, the Go menu and its shortcuts for the destinations, a
// film's row for the film workspace, the Studio's row, Settings… for the settings tabs, the top bar's balance,
// Find Anything… for the palette; and every menu command once. Each place shows its own view with the seeded
// account's work and no failure, in the dark and the light appearance.
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/journeys/ProgramInRealTime.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace catalogue_walk {

struct Destination {
    const char *id;
    const char *className;
    const char *seeded;
};

// Each destination with its view and a text of the seeded account's work it shows.
const Destination kDestinations[] = {
    {"home", "tessary::HomeView", "Continue: The Lighthouse Keeper"},
    {"films", "tessary::CreateHomeView", "Continue: The Lighthouse Keeper"},
    {"storyboards", "tessary::StoryboardWorkspaceView", "Rainy Street"},
    {"chat", "tessary::GeneralChat::ChatHome", "Harbour ideas"},
    {"image", "tessary::CreateHomeView", "Effect 1"},
    {"video", "tessary::CreateHomeView", "Continue: The Lighthouse Keeper"},
    {"music", "tessary::CreateHomeView", "Harbour Lights"},
    {"speech", "tessary::CreateHomeView", "Voice 1"},
    {"library", "tessary::LibraryScreen", "Works: 8"},
    {"tools", "tessary::AllToolsView", "Upscale"},
    {"activity", "tessary::ActivityView", "connected with"},
};

} // namespace catalogue_walk

using namespace catalogue_walk;
using namespace tessary::test::journeys;

TEST(CatalogueWalk, EveryDestinationShowsItsOwnViewWithTheAccountsWorkInBothAppearances)
{
    SchemeGuard guard;
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();

    // The catalogue names exactly these destinations.
    QStringList ids;
    for (const ViewSlot *slot : viewSlots(ViewKind::screen))
        ids.append(slot->id);
    QStringList walked;
    for (const Destination &destination : kDestinations)
        walked.append(QString::fromLatin1(destination.id));
    ASSERT_EQ(ids, walked);

    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        for (const Destination &destination : kDestinations) {
            const QString id = QString::fromLatin1(destination.id);
            SCOPED_TRACE(id.toStdString() + (scheme == ColorScheme::dark ? " dark" : " light"));
            QAction *go = menuAction(window, QStringLiteral("go.") + id);
            auto *row = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.") + id);
            if (scheme == ColorScheme::light && go && !go->shortcut().isEmpty()) {
                // In the light appearance by the Go menu's shortcut, where it has one.
                press(window, go->shortcut());

            } else if (row && row->isVisible()) {
                QTest::mouseClick(row, Qt::LeftButton);
            } else {
                // Activity has no row: the Go menu's item.
                ASSERT_NE(go, nullptr);
                ASSERT_TRUE(go->isEnabled());
                go->trigger();
            }
            ASSERT_TRUE(waitUntil([&] { return root.detailID() == id; }, std::chrono::seconds(5)));
            ASSERT_NO_FATAL_FAILURE(
                expectOwnView(root.detail(), destination.className, QString::fromUtf8(destination.seeded)));
        }
    }
}

TEST(CatalogueWalk, AFilmTheStudioSettingsThePaletteAndTheBalanceOpenWhereAPersonOpensThem)
{
    SchemeGuard guard;
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();

    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");

        // A film's row in the sidebar opens the film workspace on that film.
        auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(panel->filmsSection()->rows().empty());
        FilmRowButton *film = panel->filmsSection()->rows().front();
        const QString title = film->title();
        QTest::mouseClick(film, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(5)));
        for (const PlaceUnavailableView *notice : root.findChildren<PlaceUnavailableView *>())
            EXPECT_FALSE(notice->isVisible()) << notice->title().toStdString();
        EXPECT_TRUE(waitUntil([&] { return root.topBar()->filmTitleButton()->text().startsWith(title); },
            std::chrono::seconds(10)));

        // The Studio's row fills the window with the Studio; Escape gives the window back.
        auto *studio = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.studio"));
        QTest::mouseClick(root.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.home")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return root.detailID() == u"home"; }, std::chrono::seconds(5)));
        ASSERT_NE(studio, nullptr);
        QTest::mouseClick(studio, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return root.face() == RootView::Face::studio; }, std::chrono::seconds(5)));
        for (const PlaceUnavailableView *notice : root.findChildren<PlaceUnavailableView *>())
            EXPECT_FALSE(notice->isVisible()) << notice->title().toStdString();
        press(window, menuAction(window, QStringLiteral("go.home"))->shortcut());
        ASSERT_TRUE(waitUntil([&] { return root.face() == RootView::Face::main && root.detailID() == u"home"; },
            std::chrono::seconds(5)));

        // Find Anything… shows the palette; Escape hides it.
        press(window, QKeySequence(Qt::CTRL | Qt::Key_K));
        ASSERT_TRUE(waitUntil([&] { return root.palettePanel().isShown(); }, std::chrono::seconds(5)));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !root.palettePanel().isShown(); }, std::chrono::seconds(5)));

        // The balance in the top bar opens its popover over the account's credits.
        auto *balance = root.topBar()->findChild<QAbstractButton *>(QStringLiteral("topBar.balance"));
        ASSERT_NE(balance, nullptr);
        ASSERT_TRUE(waitUntil([&] { return balance->isVisible(); }, std::chrono::seconds(10)));
        QTest::mouseClick(balance, Qt::LeftButton);
        Popover *popover = root.topBar()->balancePopover();
        ASSERT_NE(popover, nullptr);
        ASSERT_NE(popover->content(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return failures(*popover->content()).isEmpty(); }, std::chrono::seconds(10)))
            << failures(*popover->content()).join(QStringLiteral(" | ")).toStdString();
        popover->dismiss();
        EXPECT_TRUE(waitUntil([&] { return root.topBar()->balancePopover() == nullptr; }, std::chrono::seconds(5)));
        // The desktop gives the window its focus back once the popover is gone.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Settings… opens the settings window; each of its tabs shows its own page, none the notice of a place
        // that cannot open.
        press(window, QKeySequence(Qt::CTRL | Qt::Key_Comma));
        SettingsWindow *settings = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            settings = started.program->controller().settingsWindow();
            return settings && settings->isVisible();
        }, std::chrono::seconds(5)));
        QTabWidget &tabs = settings->tabs();
        const std::vector<const ViewSlot *> tabSlots = viewSlots(ViewKind::settingsTab);
        ASSERT_EQ(tabs.count(), int(tabSlots.size()));
        for (int index = 0; index < tabs.count(); ++index) {
            SCOPED_TRACE(tabSlots[std::size_t(index)]->id.toStdString());
            tabs.setCurrentIndex(index);
            QWidget *page = tabs.widget(index);
            EXPECT_EQ(tabs.tabText(index), tabSlots[std::size_t(index)]->title);
            EXPECT_EQ(qobject_cast<PlaceUnavailableView *>(page), nullptr);
            EXPECT_TRUE(waitUntil([&] { return failures(*page).isEmpty() && !shownTexts(*page).isEmpty(); },
                std::chrono::seconds(10)))
                << failures(*page).join(QStringLiteral(" | ")).toStdString() << " / " << shownTexts(*page).mid(0, 20).join(QStringLiteral(" | ")).toStdString();
        }
        settings->close();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
}

// Every command of the menu bar, once: each that may run now does what its name says; each that may not is off.
TEST(CatalogueWalk, EveryMenuCommandDoesWhatItsNameSaysOrIsOff)
{
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();
    RootNavigator &navigator = root.navigator();
    AppController &controller = started.program->controller();
    QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.home")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == u"home"; }, std::chrono::seconds(5)));

    QStringList walked;
    const auto run = [&](const char *name) -> QAction * {
        QAction *action = menuAction(window, QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        if (!action)
            return nullptr;
        walked.append(action->objectName());
        if (action->isEnabled())
            action->trigger();
        return action;
    };
    const auto goesTo = [&](const char *name, const char *detail) {
        SCOPED_TRACE(name);
        QAction *action = run(name);
        ASSERT_TRUE(action && action->isEnabled());
        EXPECT_TRUE(waitUntil([&] { return root.face() == RootView::Face::main && root.detailID() == QLatin1String(detail); },
            std::chrono::seconds(5)))
            << root.detailID().toStdString();
    };
    const auto isOff = [&](const char *name) {
        QAction *action = menuAction(window, QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        walked.append(action->objectName());
        EXPECT_FALSE(action->isEnabled()) << name;
    };

    // Go: each destination, the Studio, Activity, Back and Forward.
    for (const AppTool tool : appToolsByShortcut()) {
        const QByteArray name = ("go." + rawValue(tool)).toLatin1();
        goesTo(name.constData(), rawValue(tool).toLatin1().constData());
    }
    run("go.studio");
    EXPECT_TRUE(waitUntil([&] { return root.face() == RootView::Face::studio; }, std::chrono::seconds(5)));
    goesTo("go.activity", "activity");
    goesTo("go.back", rawValue(appToolsByShortcut().back()).toLatin1().constData());
    goesTo("go.forward", "activity");
    // Film's destinations.
    goesTo("film.chat", "chat");
    goesTo("film.storyboard", "storyboards");
    goesTo("film.activity", "activity");

    // New (a new creation away from the chat), New Film, Open Film….
    goesTo("file.new", "image");
    run("file.newFilm");
    EXPECT_TRUE(waitUntil([&] { return root.detailID() == u"films" || navigator.screen() == RootScreen::film(); },
        std::chrono::seconds(5)));
    run("file.openFilm");
    EXPECT_TRUE(waitUntil([&] { return navigator.filmPickerShown(); }, std::chrono::seconds(5)));
    navigator.setFilmPickerShown(false);
    run("film.newFilm");
    EXPECT_TRUE(waitUntil([&] { return root.detailID() == u"films" || navigator.screen() == RootScreen::film(); },
        std::chrono::seconds(5)));
    run("film.openFilm");
    EXPECT_TRUE(waitUntil([&] { return navigator.filmPickerShown(); }, std::chrono::seconds(5)));
    navigator.setFilmPickerShown(false);

    // Find Anything… and Find away from the library and the chat show the palette.
    goesTo("go.home", "home");
    run("view.findAnything");
    EXPECT_TRUE(waitUntil([&] { return navigator.paletteShown(); }, std::chrono::seconds(5)));
    navigator.setPaletteShown(false);
    run("edit.find");
    EXPECT_TRUE(waitUntil([&] { return navigator.paletteShown(); }, std::chrono::seconds(5)));
    navigator.setPaletteShown(false);

    // Show or Hide Inspector on a film.
    run("file.openFilm");
    navigator.setFilmPickerShown(false);
    auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->filmsSection()->rows().front(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator.screen() == RootScreen::film(); }, std::chrono::seconds(5)));
    ShellRequests &shell = *ShellRequests::of(started.model());
    const bool inspector = shell.inspectorVisible();
    run("view.toggleInspector");
    EXPECT_TRUE(waitUntil([&] { return shell.inspectorVisible() != inspector; }, std::chrono::seconds(5)));
    run("view.toggleInspector");
    EXPECT_TRUE(waitUntil([&] { return shell.inspectorVisible() == inspector; }, std::chrono::seconds(5)));
    // Reload Film only while a film is open.
    EXPECT_TRUE(waitUntil([&] { return menuAction(window, QStringLiteral("film.reload"))->isEnabled(); },
        std::chrono::seconds(5)));
    run("film.reload");

    // Compact Create Screen turns the creation pages into the studio screen and back.
    goesTo("go.image", "image");
    const QByteArray createClass = root.detail()->metaObject()->className();
    QAction *compact = run("view.compactCreate");
    ASSERT_NE(compact, nullptr);
    EXPECT_TRUE(waitUntil([&] { return compact->isChecked() && root.detail()->metaObject()->className() != createClass; },
        std::chrono::seconds(5)));
    compact->trigger();
    EXPECT_TRUE(waitUntil([&] { return !compact->isChecked() && root.detail()->metaObject()->className() == createClass; },
        std::chrono::seconds(5)));

    // New Window opens a second main window.
    const qsizetype windows = controller.mainWindows().size();
    run("file.newWindow");
    EXPECT_TRUE(waitUntil([&] { return controller.mainWindows().size() == windows + 1; }, std::chrono::seconds(5)));
    for (MainWindow *other : controller.mainWindows()) {
        if (other != &window)
            other->close();
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Settings….
    run("file.settings");
    EXPECT_TRUE(waitUntil([&] { return controller.settingsWindow() && controller.settingsWindow()->isVisible(); },
        std::chrono::seconds(5)));
    controller.settingsWindow()->close();

    // Off here: the browser's tab commands without an open browser, the clip commands outside the clip cutter,
    // Undo and Redo with nothing done, updates in a build that checks none.
    goesTo("go.home", "home");
    for (const char *name : {"file.newTab", "file.closeTab", "file.reloadPage", "clip.split",
             "clip.markIn", "clip.markOut", "clip.removePiece", "edit.undo", "edit.redo", "help.checkForUpdates"})
        isOff(name);
    // Open Location… and the browser's toggle bring the chat with its browser.
    run("file.openLocation");
    EXPECT_TRUE(waitUntil([&] { return root.detailID() == u"chat"; }, std::chrono::seconds(5)));
    goesTo("go.home", "home");
    run("view.toggleBrowser");
    EXPECT_TRUE(waitUntil([&] { return root.detailID() == u"chat"; }, std::chrono::seconds(5)));
    // The site's pages open in the desktop's browser: offered, not opened here.
    for (const char *name : {"help.support", "help.whatsNew", "help.terms", "help.privacy"}) {
        QAction *action = menuAction(window, QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        walked.append(action->objectName());
        EXPECT_TRUE(action->isEnabled()) << name;
    }

    // Every command of the menu bar was met.
    for (QAction *menu : window.menuBar()->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            if (!action->isSeparator() && action != window.quitAction())
                EXPECT_TRUE(walked.contains(action->objectName())) << action->objectName().toStdString();
        }
    }
}
