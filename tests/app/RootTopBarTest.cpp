// The top bar offscreen: the film switcher's subtitle, the navigation buttons' states, the balance texts, the
// account menu's destinations and avatar, the drag area's double click against a recording window, and the film
// picker's popover.
#include "Tessary/app/RootTopBar.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <tuple>

using namespace tessary;
using namespace tessary::test;

namespace {

struct TopBarShell : StoryboardFixture {
    TopBarShell()
    {
        DockBadge::attach(*model);
        WorkspaceToolHub::attach(*model);
        GenerationRuns::attach(*model);
        Credits::attach(*model);
        StoryChatLists::attach(*model);
        ShellRequests::attach(*model);
        model->setRequiresWelcome(false);
        model->setShowsFirstFilmIntro(false);
        root = std::make_unique<RootView>(model.get(), actions);
    }
    RootTopBar &bar() const { return *root->topBar(); }

    RootActions actions;
    std::unique_ptr<RootView> root;
};

struct RecordingWindow final : WindowActions {
    void startMove() override { calls << QStringLiteral("move"); }
    void toggleMaximize() override { calls << QStringLiteral("maximize"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    QStringList calls;
};

StoryboardProject filmProject(const char *id, qint64 scenes, const char *ratio)
{
    StoryboardProject project;
    project.id = QString::fromLatin1(id);
    project.title = QStringLiteral("Harbour");
    project.sceneCount = scenes;
    project.aspectRatio = QString::fromLatin1(ratio);
    return project;
}

} // namespace

TEST(RootTopBar, FilmSubtitleTable)
{
    const StoryboardProject film = filmProject("p1", 7, "16:9");
    struct Case {
        std::optional<QString> selected;
        qsizetype loaded;
        std::optional<qint64> duration;
        std::optional<QString> subtitle;
    };
    const Case cases[] = {
        {QStringLiteral("p1"), 12, 75, QStringLiteral("12 scenes · 16:9 · 1:15")},
        // Nothing loaded yet, or another storyboard open: the stored count, and no duration for another one.
        {QStringLiteral("p1"), 0, 75, QStringLiteral("7 scenes · 16:9 · 1:15")},
        {QStringLiteral("p2"), 12, 75, QStringLiteral("7 scenes · 16:9")},
        {std::nullopt, 0, std::nullopt, QStringLiteral("7 scenes · 16:9")},
        {QStringLiteral("p1"), 3, 59, QStringLiteral("3 scenes · 16:9 · 0:59")},
        {QStringLiteral("p1"), 3, 600, QStringLiteral("3 scenes · 16:9 · 10:00")},
        {QStringLiteral("p1"), 3, 0, QStringLiteral("3 scenes · 16:9")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filmSubtitle(film, c.selected, c.loaded, c.duration, nullptr), c.subtitle) << c.subtitle->toStdString();
    EXPECT_EQ(filmSubtitle(std::nullopt, QStringLiteral("p1"), 3, 75, nullptr), std::nullopt);
    // A film whose list entry names no format (a new film of a brief): the open film's status names it; no doubled
    // separator when neither does.
    const StoryboardProject brief = filmProject("p1", 3, "");
    EXPECT_EQ(filmSubtitle(brief, QStringLiteral("p1"), 3, 60, nullptr, QStringLiteral("9:16")),
        QStringLiteral("3 scenes · 9:16 · 1:00"));
    EXPECT_EQ(filmSubtitle(brief, QStringLiteral("p1"), 3, 60, nullptr), QStringLiteral("3 scenes · 1:00"));
    EXPECT_EQ(filmSubtitle(film, QStringLiteral("p2"), 3, 60, nullptr, QStringLiteral("9:16")), QStringLiteral("7 scenes · 16:9"));
}

TEST(RootTopBar, ButtonsFollowTheNavigator)
{
    TopBarShell shell;
    RootTopBar &bar = shell.bar();
    RootNavigator &navigator = shell.root->navigator();
    EXPECT_EQ(shell.root->topStrip()->height(), RootView::kTopStripHeight);
    EXPECT_FALSE(bar.backButton()->isEnabled());
    EXPECT_FALSE(bar.forwardButton()->isEnabled());
    EXPECT_EQ(bar.backButton()->toolTip(), QStringLiteral("Back · Ctrl+["));
    navigator.open(AppTool::library);
    EXPECT_TRUE(bar.backButton()->isEnabled());
    EXPECT_FALSE(bar.forwardButton()->isEnabled());
    navigator.goBack();
    EXPECT_TRUE(bar.forwardButton()->isEnabled());

    // The sidebar toggle hides and shows the sidebar, and rests on the film screen.
    EXPECT_TRUE(bar.sidebarToggle()->isEnabled());
    bar.sidebarToggle()->click();
    EXPECT_FALSE(navigator.sidebarVisible());
    bar.sidebarToggle()->click();
    EXPECT_TRUE(navigator.sidebarVisible());
    bar.searchButton()->click();
    EXPECT_TRUE(navigator.paletteShown());
    EXPECT_TRUE(bar.searchButton()->isOn());
    navigator.setPaletteShown(false);

    EXPECT_FALSE(bar.brandButton()->isHidden());
    EXPECT_TRUE(bar.filmSwitcher()->isHidden());
    navigator.show(RootScreen::film());
    EXPECT_FALSE(bar.sidebarToggle()->isEnabled());
    EXPECT_TRUE(bar.brandButton()->isHidden());
    EXPECT_FALSE(bar.filmSwitcher()->isHidden());
    // No film open: "New film", no rename, no subtitle; the film actions show.
    EXPECT_EQ(bar.filmTitleButton()->text(), QStringLiteral("New film"));
    EXPECT_TRUE(bar.renameButton()->isHidden());
    EXPECT_TRUE(bar.filmSubtitleLabel()->isHidden());
    EXPECT_FALSE(bar.filmActions()->isHidden());
    auto *newFilm = bar.filmActions()->findChild<ToolbarGlyphButton *>(QStringLiteral("topBar.newFilm"));
    EXPECT_EQ(newFilm->toolTip(), QStringLiteral("Start a new film (Ctrl+Shift+N)"));
    // The inspector's toggle says whether the inspector is on, as drawn and as a screen reader hears it, and a click
    // leaves that to the request it makes.
    auto *inspector = bar.filmActions()->findChild<ToolbarGlyphButton *>(QStringLiteral("topBar.inspector"));
    ASSERT_NE(inspector, nullptr);
    ShellRequests *requests = ShellRequests::of(*shell.model);
    const auto said = [&] {
        const QAccessible::State state = QAccessible::queryAccessibleInterface(inspector)->state();
        return std::tuple{bool(state.checkable), bool(state.checked), inspector->isOn()};
    };
    ASSERT_TRUE(requests->inspectorVisible());
    EXPECT_EQ(said(), std::tuple(true, true, true));
    inspector->click();
    EXPECT_FALSE(requests->inspectorVisible());
    EXPECT_EQ(said(), std::tuple(true, false, false));
    requests->setInspectorVisible(true);
    EXPECT_EQ(said(), std::tuple(true, true, true));
    newFilm->click();
    EXPECT_EQ(shell.root->detailID(), QStringLiteral("films"));
    EXPECT_LE(bar.filmSwitcher()->maximumWidth(), RootTopBar::kFilmSwitcherMaximumWidth);
    // The running-work slot holds the generation runs' button, hidden while nothing runs or just finished.
    auto *running = bar.runningWorkSlot()->findChild<RunningWorkButton *>();
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->isHidden());
}

TEST(RootTopBar, BalanceTexts)
{
    const QString en = QStringLiteral("en");
    EXPECT_EQ(balanceLabel(std::nullopt, en, nullptr), QStringLiteral("—"));
    EXPECT_EQ(balanceHelp(std::nullopt, 2, en, nullptr),
        QStringLiteral("Credit balance from the server — spent only on confirmed work"));
    EXPECT_EQ(balanceLabel(12500, en, nullptr), QStringLiteral("12.5K credits"));
    EXPECT_TRUE(balanceHelp(12500, std::nullopt, en, nullptr).startsWith(QStringLiteral("12,500 credits on the balance")));
    EXPECT_FALSE(balanceHelp(12500, std::nullopt, en, nullptr).contains(QStringLiteral(" · ")));
    EXPECT_TRUE(balanceHelp(12500, 5, en, nullptr).contains(QStringLiteral(" · ")));
    EXPECT_EQ(balanceLabel(0, en, nullptr), QStringLiteral("0 credits"));
    EXPECT_EQ(balanceLabel(1, en, nullptr), QStringLiteral("1 credit"));
    EXPECT_TRUE(offersGetCredits(0, true));
    EXPECT_FALSE(offersGetCredits(0, false));
    EXPECT_FALSE(offersGetCredits(std::nullopt, true));
    EXPECT_FALSE(offersGetCredits(3, true));

    TopBarShell shell;
    EXPECT_EQ(shell.bar().balanceButton()->text(), QStringLiteral("—"));
    EXPECT_TRUE(shell.bar().getCreditsButton()->isHidden());
    // An unknown balance still opens its popover; a second click closes it.
    shell.root->show();
    shell.bar().balanceButton()->click();
    ASSERT_NE(shell.bar().balancePopover(), nullptr);
    EXPECT_NE(shell.bar().balancePopover()->content(), nullptr);
    shell.bar().balanceButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.bar().balancePopover() == nullptr; }, 1000));
}

TEST(RootTopBar, AccountMenuAndAvatar)
{
    EXPECT_EQ(accountMenuDestinations({CreationKind::image, CreationKind::video}).size(), 9u);
    TopBarShell shell;
    TessaryRemoteConfiguration configuration = storyboardConfiguration();
    configuration.ui.enabledCreationKinds = {CreationKind::image, CreationKind::video};
    shell.model->setConfiguration(configuration);
    RootTopBar &bar = shell.bar();
    QStringList goItems;
    for (QAction *action : bar.accountMenu()->actions()) {
        if (action->objectName().startsWith(QStringLiteral("account.go.")))
            goItems << action->objectName().mid(11);
    }
    EXPECT_EQ(goItems, (QStringList{"home", "image", "video", "library", "films", "chat", "tools", "storyboards",
                           "activity"}));
    EXPECT_EQ(bar.avatar()->text(), QStringLiteral("V"));
    EXPECT_EQ(bar.accountMenu()->findChild<QAction *>(QStringLiteral("account.name")), nullptr);

    // An account without name or e-mail goes by its provider's name.
    ConnectedAccountProfile profile;
    profile.providerID = shell.model->selectedProviderID();
    profile.providerName = QStringLiteral("Boards");
    profile.accountID = QStringLiteral("acct-1");
    shell.model->library().setConnectedAccount(shell.model->selectedProviderID(), profile);
    EXPECT_EQ(bar.accountButton()->toolTip(), QStringLiteral("Boards"));
    EXPECT_EQ(bar.avatar()->text(), profile.initials());
    bool named = false;
    for (QAction *action : bar.accountMenu()->actions())
        named = named || action->text() == QStringLiteral("Boards");
    EXPECT_TRUE(named);
    // The open menu, which the gallery of screens cannot show, on its contact sheet.
    saveUiScreenshot(*bar.accountMenu(), QStringLiteral("RootTopBar-accountMenu"));

    // To a screen reader: a menu button named after the account, its menu its child while open, the items named.
    QAccessibleInterface *account = QAccessible::queryAccessibleInterface(bar.accountButton());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(account->text(QAccessible::Name), QStringLiteral("Account: Boards"));
    const int closedChildren = account->childCount();
    bar.accountMenu()->popup(bar.accountButton()->mapToGlobal(QPoint(0, bar.accountButton()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.accountMenu()));
    EXPECT_TRUE(account->state().expanded);
    ASSERT_EQ(account->childCount(), closedChildren + 1);
    QAccessibleInterface *menu = account->child(closedChildren);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->object(), bar.accountMenu());
    QStringList items;
    for (int index = 0; index < menu->childCount(); ++index) {
        if (menu->child(index)->role() == QAccessible::MenuItem)
            items << menu->child(index)->text(QAccessible::Name);
    }
    EXPECT_TRUE(items.contains(QStringLiteral("Boards"))) << items.join(u',').toStdString();
    EXPECT_FALSE(items.contains(QString()));
    bar.accountMenu()->close();
    EXPECT_EQ(account->childCount(), closedChildren);

    // The balance opens its popover, listed under it while open.
    QAccessibleInterface *balance = QAccessible::queryAccessibleInterface(bar.balanceButton());
    ASSERT_NE(balance, nullptr);
    const int balanceChildren = balance->childCount();
    // (Qt's own press of a button is a short animated click.)
    balance->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Popover *popover = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (popover = bar.balanceButton()->findChild<Popover *>()) && popover->isVisible(); }));
    balance = QAccessible::queryAccessibleInterface(bar.balanceButton());
    EXPECT_EQ(balance->role(), QAccessible::ButtonMenu);
    EXPECT_FALSE(balance->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(balance->state().expanded);
    ASSERT_EQ(balance->childCount(), balanceChildren + 1);
    EXPECT_EQ(balance->child(balanceChildren)->object(), popover);
    EXPECT_EQ(balance->child(balanceChildren)->parent(), balance);
    popover->dismiss();
    EXPECT_EQ(balance->childCount(), balanceChildren);

    // A destination of the menu opens it.
    for (QAction *action : bar.accountMenu()->actions()) {
        if (action->objectName() == QLatin1String("account.go.tools"))
            action->trigger();
    }
    EXPECT_EQ(shell.root->detailID(), QStringLiteral("tools"));
}

TEST(RootTopBar, DragAreaDoubleClickFollowsTheDesktop)
{
    const std::pair<std::optional<QString>, QStringList> cases[] = {
        {std::nullopt, {"move", "maximize", "move"}},
        {QStringLiteral("toggle-maximize"), {"move", "maximize", "move"}},
        {QStringLiteral("minimize"), {"move", "minimize", "move"}},
        {QStringLiteral("none"), {"move", "move"}},
        {QStringLiteral("lower"), {"move", "maximize", "move"}},
    };
    for (const auto &[setting, expected] : cases) {
        WindowDragArea area;
        auto window = std::make_shared<RecordingWindow>();
        area.setWindowActions(window);
        area.setDoubleClickSetting(setting);
        area.resize(200, 40);
        QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(&area, Qt::LeftButton, {}, QPoint(20, 20));
        // A third click in a row moves the window.
        QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(window->calls, expected) << setting.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(RootTopBar, FilmPickerShowsInAPopoverWhileTheNavigatorAsksAndItsCloseLowersTheFlag)
{
    TopBarShell shell;
    shell.root->resize(1440, 900);
    shell.root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.root.get()));
    RootNavigator &navigator = shell.root->navigator();
    EXPECT_EQ(shell.bar().filmPickerPopover(), nullptr);

    // Asked for away from a film ("All films…", the menu's Open Film): under the brand, with the picker's place.
    navigator.setFilmPickerShown(true);
    Popover *popover = shell.bar().filmPickerPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->anchor(), shell.bar().brandButton());
    ASSERT_NE(popover->content(), nullptr);
    EXPECT_EQ(popover->content()->objectName(), QStringLiteral("FilmPicker"));

    // Escape closes it and lowers the flag; lowering the flag closes an open one.
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(navigator.filmPickerShown());
    EXPECT_EQ(shell.bar().filmPickerPopover(), nullptr);
    navigator.setFilmPickerShown(true);
    QPointer<Popover> second = shell.bar().filmPickerPopover();
    ASSERT_TRUE(second);
    navigator.setFilmPickerShown(false);
    EXPECT_FALSE(second->isVisible());

    // On the film screen the switcher's title toggles it, under the title.
    navigator.show(RootScreen::film());
    shell.bar().filmTitleButton()->click();
    ASSERT_NE(shell.bar().filmPickerPopover(), nullptr);
    EXPECT_EQ(shell.bar().filmPickerPopover()->anchor(), shell.bar().filmTitleButton());
    shell.bar().filmPickerPopover()->dismiss();
    EXPECT_FALSE(navigator.filmPickerShown());
}
