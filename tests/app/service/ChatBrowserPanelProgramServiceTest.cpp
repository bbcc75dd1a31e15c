// The browser beside the chat screen of a signed-in program on the stand-in: the globe of the chat's title bar opens
// the panel, its new-tab button opens a person's tab with the address field focused, the menu's Back steps the
// selected tab and not the window, the menu's browser commands act on it, and closing the panel keeps the tabs.
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowserPanel.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/browser/FakeTabs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace tessary::test;
using namespace std::chrono_literals;

TEST(ChatBrowserPanelProgramService, TheChatScreensBrowserOpensBesideTheChatAndItsTabsTakeTheMenusBack)
{
    ProgramOnStandIn standIn;
    AppModel &model = *standIn.program->model();
    ChatBrowsers *browsers = ChatBrowsers::of(model);
    ASSERT_NE(browsers, nullptr);
    // Tabs without a web page: the panel's own parts are what is looked at.
    auto tabs = std::make_shared<FakeTabFactory>();
    browsers->setTabFactory(tabs);
    MainWindow &window = standIn.program->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RootView &root = window.root();
    root.navigator().open(AppTool::chat);
    GeneralChatView *view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = root.detail() ? root.detail()->findChild<GeneralChatView *>() : nullptr); }, 30s));
    auto *panel = view->findChild<ChatBrowserPanel *>();
    auto *toggle = view->findChild<BrowserToggle *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(toggle, nullptr);
    ChatBrowser *browser = panel->browser();
    EXPECT_FALSE(panel->isVisible());
    // The panel shows the browser the chat model's tools use, so its tab and its questions are the ones seen here.
    GeneralChatController *chat = GeneralChatController::of(model);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(ModelBrowsers::of(model)->browsingFor(chat), browser);

    // The globe opens the browser beside the chat with a first blank tab, its field ready for typing.
    toggle->button()->click();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }, 10s));
    EXPECT_TRUE(toggle->button()->isOn());
    EXPECT_TRUE(browser->isOnScreen());
    ASSERT_EQ(browser->tabs().size(), 1u);
    EXPECT_TRUE(panel->startPage()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return panel->addressField()->hasFocus(); }, 10s));

    // A typed address loads in that tab; "+" opens another person's tab, focused again.
    panel->openAddressText(QStringLiteral("harbour.example"));
    BrowserTab *first = browser->tabs().front();
    EXPECT_EQ(first->url(), QUrl(QStringLiteral("https://harbour.example")));
    first->load(QUrl(QStringLiteral("https://harbour.example/next")));
    panel->findChild<ToolbarGlyphButton *>(QStringLiteral("ChatBrowserPanel.newTab"))->click();
    ASSERT_EQ(browser->tabs().size(), 2u);
    EXPECT_FALSE(browser->selectedTab()->forModel());
    EXPECT_TRUE(waitUntil([&] { return panel->addressField()->hasFocus(); }, 10s));

    // A tab chosen from the keyboard: its chip is a button named by the tab's title and place; Return selects it, and so does
    // a screen reader's press.
    const auto chipOf = [&](BrowserTab *tab) -> QAbstractButton * {
        QString title = tab->title().isEmpty() ? tab->url().host() : tab->title();
        if (title.isEmpty())
            title = QStringLiteral("New tab");
        for (QAbstractButton *chip : panel->findChildren<QAbstractButton *>(QStringLiteral("ChatBrowserPanel.tab"))) {
            if (chip->isVisible() && chip->accessibleName().contains(title + QStringLiteral(", tab ")))
                return chip;
        }
        return nullptr;
    };
    QAbstractButton *firstChip = chipOf(first);
    ASSERT_NE(firstChip, nullptr);
    EXPECT_TRUE(firstChip->focusPolicy() & Qt::TabFocus);
    firstChip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(firstChip, Qt::Key_Return);
    EXPECT_EQ(browser->selectedTab(), first);
    BrowserTab *blank = browser->tabs().back();
    ASSERT_NE(blank, first);
    QAbstractButton *blankChip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (blankChip = chipOf(blank)) != nullptr; }, 10s));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(blankChip);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    ASSERT_NE(node->actionInterface(), nullptr);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return browser->selectedTab() == blank; }, 10s));

    // Back on the chat screen steps the selected tab, not the window.
    browser->select(first->id());
    const size_t history = root.navigator().backStack().size();
    QAction *back = standIn.program->controller().commands().action(QStringLiteral("go.back"));
    ASSERT_NE(back, nullptr);
    back->trigger();
    EXPECT_EQ(first->url(), QUrl(QStringLiteral("https://harbour.example")));
    EXPECT_EQ(root.detailID(), QStringLiteral("chat"));
    EXPECT_EQ(root.navigator().backStack().size(), history);

    // The menu's browser commands act on this window's chat screen, and their items follow the browser: Hide while
    // it is open, Close Tab present with a tab on screen, Reload Page only for a tab with an address.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CommandRegistry &commands = standIn.program->controller().commands();
    EXPECT_EQ(commands.action(QStringLiteral("view.toggleBrowser"))->text(), QStringLiteral("Hide Browser"));
    EXPECT_TRUE(commands.action(QStringLiteral("file.newTab"))->isEnabled());
    EXPECT_TRUE(commands.action(QStringLiteral("file.closeTab"))->isVisible());
    EXPECT_TRUE(commands.action(QStringLiteral("file.reloadPage"))->isEnabled());
    // New Tab selects the idle blank tab again rather than adding another.
    commands.action(QStringLiteral("file.newTab"))->trigger();
    EXPECT_EQ(browser->tabs().size(), 2u);
    EXPECT_NE(browser->selectedTab(), first);
    EXPECT_TRUE(browser->selectedTab()->url().isEmpty());
    EXPECT_FALSE(ShellRequests::of(model)->menuCommand().has_value());
    EXPECT_FALSE(commands.action(QStringLiteral("file.reloadPage"))->isEnabled()) << "the start page has no address";
    // Close Tab takes the selected blank tab away.
    commands.action(QStringLiteral("file.closeTab"))->trigger();
    ASSERT_EQ(browser->tabs().size(), 1u);
    EXPECT_EQ(browser->selectedTab(), first);
    commands.action(QStringLiteral("view.toggleBrowser"))->trigger();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(commands.action(QStringLiteral("view.toggleBrowser"))->text(), QStringLiteral("Show Browser"));
    EXPECT_FALSE(commands.action(QStringLiteral("file.newTab"))->isEnabled());
    EXPECT_FALSE(commands.action(QStringLiteral("file.closeTab"))->isVisible());
    EXPECT_FALSE(commands.action(QStringLiteral("file.reloadPage"))->isEnabled());
    commands.action(QStringLiteral("file.openLocation"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && panel->addressField()->hasFocus(); }, 10s));

    // Closed from the strip: the tabs stay, the panel goes, the chat's Back is the window's again.
    panel->findChild<ToolbarGlyphButton *>(QStringLiteral("ChatBrowserPanel.close"))->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(browser->isOnScreen());
    EXPECT_EQ(browser->tabs().size(), 1u);
    EXPECT_FALSE(toggle->button()->isOn());

    // From another screen one press brings the chat forward and opens its browser.
    root.navigator().open(AppTool::home);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("home"); }, 10s));
    commands.action(QStringLiteral("view.toggleBrowser"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat") && browser->isOpen(); }, 10s));
    EXPECT_FALSE(ShellRequests::of(model)->menuCommand().has_value());
}
