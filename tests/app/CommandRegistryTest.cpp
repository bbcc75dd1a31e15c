// The menu bar of the main windows, offscreen: what each item posts or asks for, the Go menu's order, the enabled
// states that follow the film, the trim sheet and the updater, and the Help pages on the site domain in use.
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Stands in for the real updater so a test can switch its availability and count the checks asked
// of it. It starts unable to check, so a fixture begins with the updates item disabled.
class RecordingUpdater final : public AppUpdater {
public:
    [[nodiscard]] bool canCheck() const override { return able; }
    void checkForUpdates() override { ++checks; }
    void setAble(bool value)
    {
        // The new value is stored before the signal goes out, because a slot that answers by
        // calling canCheck() must read the new state and not the old one.
        able = value;
        Q_EMIT canCheckChanged();
    }
    bool able = false;
    int checks = 0;
};

// Builds a model, its requests and a controller whose outside effects are recorded here. The
// member order matters: services() runs while controller is being initialised and hands out the
// updater's address and a lambda that writes to opened, so both are declared before controller.
// Destruction runs in reverse, so the controller goes before everything it was given.
struct MenuFixture {
    MenuFixture()
        : model(fixture.makeModel())
        , requests(ShellRequests::attach(*model))
        // Connected before the windows' roots, which take the commands they act on: this sees every post first.
        , postWatch(QObject::connect(requests, &ShellRequests::menuCommandChanged, [this] {
            // Clearing the pending command changes it too, and is not a post. Without this test
            // the dereference would read an empty optional.
            if (requests->menuCommand())
                posted.push_back(*requests->menuCommand());
        }))
        , controller(model.get(), services())
    {
    }
    ShellServices services()
    {
        ShellServices shell{fixture.environment.sleeper, {}, {}, [] {}};
        shell.commands.updater = &updater;
        shell.commands.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        return shell;
    }
    QAction *action(const char *name) const { return controller.commands().action(QString::fromLatin1(name)); }
    QMenu *menu(MainWindow &window, const char *name) const
    {
        // The menus are found by object name, so "go" looks for "menu.go" among the descendants of
        // the bar. The result is null when that window has no such menu.
        return window.menuBar()->findChild<QMenu *>(QStringLiteral("menu.") + QString::fromLatin1(name));
    }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    ShellRequests *requests;
    std::vector<AppCommand> posted;
    // Held as a member so that the connection is made in the initialiser list, after requests and
    // posted exist and before the controller builds anything.
    QMetaObject::Connection postWatch;
    RecordingUpdater updater;
    QList<QUrl> opened;
    AppController controller;
};

} // namespace

TEST(CommandRegistry, GoMenuListsTheDestinationsByDigitThenStudioActivityBackForward)
{
    MenuFixture menus;
    QMenu *go = menus.menu(menus.controller.primaryWindow(), "go");
    ASSERT_NE(go, nullptr);
    QStringList items;
    // Each entry becomes its text, a space and its shortcut, as in "Home Ctrl+1". An item with no
    // shortcut keeps the trailing space, which is why "Activity " is expected with one.
    for (QAction *action : go->actions())
        items << (action->isSeparator() ? QStringLiteral("—") : action->text() + QLatin1Char(' ') + action->shortcut().toString(QKeySequence::NativeText));
    EXPECT_EQ(items,
        (QStringList{QStringLiteral("Home Ctrl+1"), QStringLiteral("Film Ctrl+2"), QStringLiteral("Storyboard Ctrl+3"),
            QStringLiteral("Chat Ctrl+4"), QStringLiteral("Image Ctrl+5"), QStringLiteral("Video Ctrl+6"),
            QStringLiteral("Music Ctrl+7"), QStringLiteral("Voice Ctrl+8"), QStringLiteral("My work Ctrl+9"),
            QStringLiteral("Studio · video editor Ctrl+0"), QStringLiteral("—"), QStringLiteral("Activity "),
            QStringLiteral("—"), QStringLiteral("Back Ctrl+["), QStringLiteral("Forward Ctrl+]")}));

    // Every main window has the seven menus.
    QStringList titles;
    for (QAction *menu : menus.controller.primaryWindow().menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                          QStringLiteral("Go"), QStringLiteral("Film"), QStringLiteral("Clip"), QStringLiteral("Help")}));
    // Quit is the window's own Ctrl+Q, at the foot of File; Settings is Ctrl+,.
    QMenu *file = menus.menu(menus.controller.primaryWindow(), "file");
    ASSERT_NE(file, nullptr);
    // This compares the action itself, so another item that merely reads the same would not pass.
    EXPECT_EQ(file->actions().last(), menus.controller.primaryWindow().quitAction());
    EXPECT_EQ(menus.action("file.settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

TEST(CommandRegistry, EveryItemPostsItsCommandOrAsksForItsDestination)
{
    MenuFixture menus;
    // The clip rows need this: a disabled action ignores trigger(), and the loop expects each row
    // to be enabled.
    menus.requests->setClipEditing(true);
    struct Row {
        const char *action;
        const char *shortcut;
        // Each row fills exactly one of command and tool, and the loop takes the empty one to mean
        // that nothing of that kind may happen.
        std::optional<AppCommand> command;
        std::optional<AppTool> tool;
    };
    using enum AppCommand;
    // The Film menu repeats some entries of File and Go with an empty shortcut. Qt treats one key
    // on two enabled actions of a window as ambiguous and triggers neither, so only one of each
    // pair may carry it.
    const Row rows[] = {
        {"file.new", "Ctrl+N", newChat, {}},
        {"file.newFilm", "Ctrl+Shift+N", newFilm, {}},
        {"file.openFilm", "Ctrl+O", openFilm, {}},
        {"edit.find", "Ctrl+F", find, {}},
        {"view.findAnything", "Ctrl+K", commandPalette, {}},
        {"view.toggleInspector", "Ctrl+Alt+I", toggleInspector, {}},
        {"go.back", "Ctrl+[", back, {}},
        {"go.forward", "Ctrl+]", forward, {}},
        {"film.newFilm", "", newFilm, {}},
        {"film.openFilm", "", openFilm, {}},
        {"clip.split", "Ctrl+B", splitClip, {}},
        {"clip.markIn", "Ctrl+Shift+I", markIn, {}},
        {"clip.markOut", "Ctrl+Shift+O", markOut, {}},
        {"clip.removePiece", "Ctrl+Backspace", removePiece, {}},
        {"go.home", "Ctrl+1", {}, AppTool::home},
        {"go.films", "Ctrl+2", {}, AppTool::films},
        {"go.storyboards", "Ctrl+3", {}, AppTool::storyboards},
        {"go.chat", "Ctrl+4", {}, AppTool::chat},
        {"go.image", "Ctrl+5", {}, AppTool::image},
        {"go.video", "Ctrl+6", {}, AppTool::video},
        {"go.music", "Ctrl+7", {}, AppTool::music},
        {"go.speech", "Ctrl+8", {}, AppTool::speech},
        {"go.library", "Ctrl+9", {}, AppTool::library},
        {"go.activity", "", {}, AppTool::activity},
        {"film.chat", "", {}, AppTool::chat},
        {"film.storyboard", "", {}, AppTool::storyboards},
        {"film.activity", "", {}, AppTool::activity},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.action);
        QAction *action = menus.action(row.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText), QString::fromUtf8(row.shortcut));
        EXPECT_TRUE(action->isEnabled());
        // The pending command is cleared first and the record emptied second, so a row starts with
        // nothing pending and counts only what its own trigger posts.
        menus.requests->setMenuCommand(std::nullopt);
        menus.posted.clear();
        // Taken before the trigger because the serial keeps growing across rows. The requested
        // tool alone could be left over from an earlier row, while a serial one higher shows that
        // this item asked, and asked once.
        const int serial = menus.requests->toolRequestSerial();
        action->trigger();
        EXPECT_EQ(menus.posted, row.command ? std::vector<AppCommand>{*row.command} : std::vector<AppCommand>{});
        if (row.tool) {
            EXPECT_EQ(menus.requests->toolRequest(), row.tool);
            EXPECT_EQ(menus.requests->toolRequestSerial(), serial + 1);
        } else {
            // A command item must not navigate as well, so the serial stays where it was.
            EXPECT_EQ(menus.requests->toolRequestSerial(), serial);
        }
    }

    // The Studio item asks for the Edit Studio.
    QSignalSpy studio(menus.requests, &ShellRequests::editStudioOpenRequested);
    menus.action("go.studio")->trigger();
    EXPECT_EQ(studio.count(), 1);
    // Settings opens the settings window.
    menus.action("file.settings")->trigger();
    EXPECT_NE(menus.controller.settingsWindow(), nullptr);
}

TEST(CommandRegistry, ReloadFilmFollowsTheOpenFilmAndAlwaysReloads)
{
    MenuFixture menus;
    QAction *reload = menus.action("film.reload");
    EXPECT_FALSE(reload->isEnabled());
    EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    menus.requests->setCurrentFilmID(QStringLiteral("film-1"));
    EXPECT_TRUE(reload->isEnabled());
    // A moment after the last reload it still reloads.
    reload->trigger();
    reload->trigger();
    // Two triggers with no wait between them must both count, so a reload that was dropped or
    // merged for coming too soon would leave 1 here.
    EXPECT_EQ(menus.requests->filmReloadSerial(), 2);
    menus.requests->setCurrentFilmID(std::nullopt);
    EXPECT_FALSE(reload->isEnabled());
}

TEST(CommandRegistry, ClipItemsAndTheirShortcutsOnlyWhileTheTrimSheetIsOpen)
{
    MenuFixture menus;
    MainWindow &window = menus.controller.primaryWindow();
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt delivers shortcuts to the active window. In an inactive one the keys below would do
    // nothing, and the first half of the test would pass for the wrong reason, so the test stops
    // here instead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char *name : {"clip.split", "clip.markIn", "clip.markOut", "clip.removePiece"})
        EXPECT_FALSE(menus.action(name)->isEnabled()) << name;

    const std::pair<QKeyCombination, AppCommand> keys[] = {{Qt::CTRL | Qt::Key_B, AppCommand::splitClip},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_I, AppCommand::markIn}, {Qt::CTRL | Qt::SHIFT | Qt::Key_O, AppCommand::markOut},
        {Qt::CTRL | Qt::Key_Backspace, AppCommand::removePiece}};
    // The spy is created before the keys are pressed, so a command that was posted and taken again
    // at once would still be counted.
    QSignalSpy commands(menus.requests, &ShellRequests::menuCommandChanged);
    for (const auto &[key, command] : keys)
        QTest::keyClick(&window, key.key(), key.keyboardModifiers());
    EXPECT_EQ(commands.count(), 0);
    EXPECT_EQ(menus.requests->menuCommand(), std::nullopt);

    // From here the window and the keys are the same as before; only this flag differs, so it
    // alone accounts for the commands now arriving.
    menus.requests->setClipEditing(true);
    for (const auto &[key, command] : keys) {
        QTest::keyClick(&window, key.key(), key.keyboardModifiers());
        // Reads the command still pending, not the fixture's record, so this also requires that no
        // window has taken the clip command.
        EXPECT_EQ(menus.requests->menuCommand(), command) << rawValue(command).toStdString();
    }
    // The window-wide Go shortcuts reach the model the same way.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(menus.requests->toolRequest(), AppTool::storyboards);
}

TEST(CommandRegistry, CheckForUpdatesFollowsTheUpdater)
{
    MenuFixture menus;
    QAction *check = menus.action("help.checkForUpdates");
    EXPECT_FALSE(check->isEnabled());
    // The item is fetched once and never refreshed by the test, so its state can change only
    // through the updater's signal.
    menus.updater.setAble(true);
    EXPECT_TRUE(check->isEnabled());
    check->trigger();
    EXPECT_EQ(menus.updater.checks, 1);
    menus.updater.setAble(false);
    EXPECT_FALSE(check->isEnabled());

    // Without an updater at all it stays disabled.
    ModelFixture fixture;
    // Declared before the registry that receives its pointer, so the registry is destroyed first.
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ShellRequests::attach(*model);
    CommandRegistry bare(model.get(), RootActions{}, CommandServices{});
    EXPECT_FALSE(bare.action(QStringLiteral("help.checkForUpdates"))->isEnabled());
    // The other items still work in this bare registry, so the disabled item above is due to the
    // absent updater and not to a registry that disables everything.
    EXPECT_TRUE(bare.action(QStringLiteral("go.home"))->isEnabled());
}

TEST(CommandRegistry, NewWindowOpensAnotherMainWindowWithItsMenuBar)
{
    MenuFixture menus;
    menus.controller.start();
    // The starting count is pinned so that the 2 below means one window was added; the later
    // indexing into the list relies on that size as well.
    ASSERT_EQ(menus.controller.mainWindows().size(), 1);
    menus.action("file.newWindow")->trigger();
    const QList<MainWindow *> windows = menus.controller.mainWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows[1], windows[0]);
    EXPECT_NE(menus.menu(*windows[1], "go"), nullptr);
    // The expected Quit belongs to the second window. A File menu that reused the first window's
    // action would fail here.
    EXPECT_EQ(menus.menu(*windows[1], "file")->actions().last(), windows[1]->quitAction());
    windows[1]->close();
}

#ifdef TESSARY_TEST_HOOKS
TEST(CommandRegistry, HelpPagesFollowTheSiteDomainAndOnlyWebAddressesOpen)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, {QStringLiteral("vemaris.test"), QStringLiteral("vemaris-eu.test")});
    // Installed before the fixture is built, so the menus never see another shared domain.
    SiteDomain::setSharedForTesting(&site);
    MenuFixture menus;
    const char *items[] = {"help.support", "help.whatsNew", "help.terms", "help.privacy"};
    for (const char *item : items)
        menus.action(item)->trigger();
    // The menus already exist when the domain changes, so the second support address proves that
    // the domain is read when the item is triggered, not when it is made.
    site.set(QStringLiteral("vemaris-eu.test"));
    menus.action("help.support")->trigger();
    // The shared pointer refers to a local object, so it is reset while that object still exists;
    // later tests would otherwise reach a destroyed one.
    SiteDomain::setSharedForTesting(nullptr);
    EXPECT_EQ(menus.opened,
        (QList<QUrl>{QUrl(QStringLiteral("https://vemaris.test/support")), QUrl(QStringLiteral("https://vemaris.test/linux")),
            QUrl(QStringLiteral("https://vemaris.test/terms")), QUrl(QStringLiteral("https://vemaris.test/policy")),
            QUrl(QStringLiteral("https://vemaris-eu.test/support"))}));

    // An address from elsewhere (a configuration's page) opens only when it is a web address.
    QList<QUrl> opened;
    auto open = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "vemaris://open", "https:///nohost", ""})
        EXPECT_FALSE(CommandRegistry::openExternalPage(QUrl(QString::fromLatin1(address)), open)) << address;
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(CommandRegistry::openExternalPage(QUrl(QStringLiteral("http://vemaris.test/pricing")), open));
    EXPECT_EQ(opened.size(), 1);
}
#endif

TEST(CommandRegistry, TheCataloguesScreensAreTheDestinations)
{
    // The main window's places and the destinations' table describe the same eleven screens.
    const std::vector<const ViewSlot *> screens = viewSlots(ViewKind::screen);
    // The loop walks the screens only, so a destination without a screen would go unnoticed there;
    // comparing the counts catches it.
    ASSERT_EQ(screens.size(), kAllAppTools.size());
    for (const ViewSlot *slot : screens) {
        SCOPED_TRACE(slot->id.toStdString());
        const std::optional<AppTool> tool = appToolFromRawValue(slot->id);
        // The lines below dereference the tool, so an id that names no destination has to end the
        // test here.
        ASSERT_TRUE(tool.has_value());
        EXPECT_EQ(slot->symbol, appToolSymbol(*tool));
        EXPECT_EQ(slot->title, appToolTitle(*tool, nullptr));
        EXPECT_EQ(slot->subtitle, appToolSubtitle(*tool, nullptr));
    }
}
