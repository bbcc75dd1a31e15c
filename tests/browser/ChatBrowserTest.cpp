// The browser object of a chat screen: tabs and selection, opening, closing and toggling, the panel's width,
// recent sites, Ctrl+W, the shell's back and forward, and the chat model's stop, message and thread resets.
#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/model/AppModel.h"
#include "tests/browser/FakeTabs.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

struct BrowserFixture {
    BrowserFixture() : browser(defaults, tabs, nullptr) {}

    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeTabFactory> tabs = std::make_shared<FakeTabFactory>();
    ChatBrowser browser;
};

QUrl url(const char *text)
{
    return QUrl(QString::fromLatin1(text));
}

LocalToolResult runCall(ChatBrowser &browser, const QString &name)
{
    // Each call has an id of its own: a repeated id would get the first call's answer.
    static int calls = 0;
    return run(browser.runToolCall(QStringLiteral("call-%1").arg(++calls), name, {}));
}

} // namespace

TEST(ChatBrowser, PanelWidthIsReadOnceAndStoredAtEveryChange)
{
    const QString key = QString::fromLatin1(kChatBrowserWidthKey);
    const std::pair<QVariant, double> stored[] = {{QVariant(), 520}, {0.0, 520}, {-40.0, 520},
        {QStringLiteral("wide"), 520}, {610.0, 610}, {QStringLiteral("610"), 610}};
    for (const auto &[value, width] : stored) {
        auto defaults = std::make_shared<MemoryDefaults>();
        if (value.isValid())
            defaults->setValue(key, value);
        ChatBrowser browser(defaults, nullptr, nullptr);
        EXPECT_EQ(browser.panelWidth(), width) << value.toString().toStdString();
    }
    auto defaults = std::make_shared<MemoryDefaults>();
    ChatBrowser browser(defaults, nullptr, nullptr);
    QSignalSpy changes(&browser, &ChatBrowser::panelWidthChanged);
    browser.setPanelWidth(700);
    EXPECT_EQ(browser.panelWidth(), 700);
    EXPECT_EQ(defaults->value(key).toDouble(), 700);
    EXPECT_EQ(changes.size(), 1);
}

TEST(ChatBrowser, OpeningMakesOrReusesTabsAndLoadsInTheSelectedOne)
{
    BrowserFixture fixture;
    ChatBrowser &browser = fixture.browser;

    // Toggling a closed panel without tabs makes one blank tab and selects it.
    browser.toggle();
    EXPECT_TRUE(browser.isOpen());
    ASSERT_EQ(browser.tabs().size(), 1U);
    BrowserTab *blank = browser.tabs()[0];
    EXPECT_EQ(browser.selectedID(), blank->id());
    EXPECT_FALSE(blank->forModel());

    // A new tab without an address while that blank tab idles: no tab is made, it is selected and the address
    // field asked for focus.
    browser.select(QUuid::createUuid());
    browser.openTab(std::nullopt, true);
    EXPECT_EQ(browser.tabs().size(), 1U);
    EXPECT_EQ(browser.selectedID(), blank->id());
    EXPECT_EQ(browser.addressFocusRequest(), 1);
    // While it loads, a new tab is made instead.
    fake(blank)->setLoading(true);
    browser.openTab(std::nullopt, true);
    ASSERT_EQ(browser.tabs().size(), 2U);
    EXPECT_EQ(browser.selectedID(), browser.tabs()[1]->id());
    EXPECT_EQ(browser.addressFocusRequest(), 1);
    fake(blank)->setLoading(false);

    // Without newTab an address loads in the selected tab, whichever it is; its error and reloads start afresh.
    browser.select(blank->id());
    blank->setLoadError(QStringLiteral("The server stopped answering."));
    blank->setApprovalReloads(2);
    browser.openTab(url("https://a.example/"), false);
    EXPECT_EQ(browser.tabs().size(), 2U);
    EXPECT_EQ(fake(blank)->loads, std::vector<QUrl>{url("https://a.example/")});
    EXPECT_EQ(blank->loadError(), std::nullopt);
    EXPECT_EQ(blank->approvalReloads(), 0);

    // With newTab an address gets a tab of its own, selected.
    browser.openTab(url("https://b.example/"), true);
    ASSERT_EQ(browser.tabs().size(), 3U);
    EXPECT_EQ(browser.selectedTab(), browser.tabs()[2]);
    EXPECT_EQ(fake(browser.tabs()[2])->loads, std::vector<QUrl>{url("https://b.example/")});

    // Toggling an open panel only closes it; the tabs and the selection stay.
    browser.setExpanded(true);
    browser.toggle();
    EXPECT_FALSE(browser.isOpen());
    EXPECT_FALSE(browser.isExpanded());
    EXPECT_EQ(browser.tabs().size(), 3U);
    EXPECT_EQ(browser.selectedTab(), browser.tabs()[2]);

    // A closed panel with tabs: a link without newTab opens the panel and loads in the selected tab.
    browser.openTab(url("https://c.example/"), false);
    EXPECT_TRUE(browser.isOpen());
    EXPECT_EQ(browser.tabs().size(), 3U);
    EXPECT_EQ(fake(browser.tabs()[2])->loads.back(), url("https://c.example/"));
}

TEST(ChatBrowser, SelectionFallsBackToTheLastTabAndClosingSelectsTheLastRemaining)
{
    BrowserFixture fixture;
    ChatBrowser &browser = fixture.browser;
    EXPECT_EQ(browser.selectedTab(), nullptr);
    browser.openTab(url("https://a.example/"), true);
    browser.openTab(url("https://b.example/"), true);
    browser.openTab(url("https://c.example/"), true);
    BrowserTab *model = browser.ensureModelTab();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->forModel());
    EXPECT_EQ(browser.modelTabID(), model->id());
    EXPECT_EQ(browser.ensureModelTab(), model);
    ASSERT_EQ(browser.tabs().size(), 4U);
    BrowserTab *first = browser.tabs()[0];
    BrowserTab *third = browser.tabs()[2];
    // The model's tab does not take the selection.
    EXPECT_EQ(browser.selectedTab(), third);

    // A selection that names no tab falls back to the last, which may be the model's.
    browser.select(QUuid::createUuid());
    EXPECT_EQ(browser.selectedTab(), model);

    // Closing the selected tab while the model's tab is last selects the model's tab.
    browser.select(first->id());
    browser.close(first);
    EXPECT_EQ(fake(first)->stops, 1);
    EXPECT_EQ(browser.tabs().size(), 3U);
    EXPECT_EQ(browser.selectedID(), model->id());

    // Closing another tab keeps the selection; closing the model's tab ends it.
    browser.close(third);
    EXPECT_EQ(browser.selectedID(), model->id());
    browser.close(model);
    EXPECT_EQ(browser.modelTabID(), std::nullopt);
    EXPECT_EQ(browser.modelTab(), nullptr);
    ASSERT_EQ(browser.tabs().size(), 1U);
    EXPECT_EQ(browser.selectedID(), browser.tabs()[0]->id());
    EXPECT_TRUE(browser.isOpen());

    // The last tab: no selection, the panel closes and leaves its expanded layout.
    browser.setExpanded(true);
    browser.close(browser.tabs()[0]);
    EXPECT_TRUE(browser.tabs().empty());
    EXPECT_EQ(browser.selectedID(), std::nullopt);
    EXPECT_FALSE(browser.isOpen());
    EXPECT_FALSE(browser.isExpanded());
    // Closed tabs go on the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<BrowserTab> &tab : fixture.tabs->made)
        EXPECT_TRUE(tab.isNull());
}

TEST(ChatBrowser, WithoutATabFactoryNoTabIsMade)
{
    ChatBrowser browser(std::make_shared<MemoryDefaults>(), nullptr, nullptr);
    browser.openTab(url("https://a.example/"), true);
    browser.toggle();
    EXPECT_TRUE(browser.tabs().empty());
    EXPECT_EQ(browser.ensureModelTab(), nullptr);
    EXPECT_FALSE(browser.hasSelectedTab());
}

TEST(ChatBrowser, RecentSitesAreLoadedAndStoredWithEveryChange)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->setValue(QString::fromLatin1(kChatBrowserRecentKey),
        QStringList{QStringLiteral("https://b.example/"), QStringLiteral("file:///etc/passwd")});
    ChatBrowser browser(defaults, nullptr, nullptr);
    EXPECT_EQ(browser.recent(), QList<QUrl>{url("https://b.example/")});
    QSignalSpy changes(&browser, &ChatBrowser::recentChanged);
    browser.remember(url("https://a.example/x"));
    browser.remember(url("about:blank"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(defaults->value(QString::fromLatin1(kChatBrowserRecentKey)).toStringList(),
        (QStringList{QStringLiteral("https://a.example/x"), QStringLiteral("https://b.example/")}));

    // The address field's text goes through the stored search page.
    defaults->setValue(QString::fromLatin1(kChatBrowserSearchAddressKey), QStringLiteral("https://search.example/"));
    EXPECT_EQ(browser.addressFor(QStringLiteral("example.com")), url("https://example.com"));
    EXPECT_EQ(browser.addressFor(QStringLiteral("two words"))->host(), QStringLiteral("search.example"));
    EXPECT_EQ(browser.addressFor(QStringLiteral("  ")), std::nullopt);
}

TEST(ChatBrowser, CtrlWClosesTheSelectedTabOnlyWhileThePanelIsOpenAndOnScreen)
{
    struct Case {
        const char *name;
        bool open;
        bool onScreen;
        bool hasTab;
        Qt::KeyboardModifiers modifiers;
        int key;
        bool closes;
    };
    const Case cases[] = {
        {"Ctrl+W", true, true, true, Qt::ControlModifier, Qt::Key_W, true},
        {"panel closed", false, true, true, Qt::ControlModifier, Qt::Key_W, false},
        {"panel not on screen", true, false, true, Qt::ControlModifier, Qt::Key_W, false},
        {"no tab", true, true, false, Qt::ControlModifier, Qt::Key_W, false},
        {"Ctrl+Shift+W", true, true, true, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W, false},
        {"Ctrl+Alt+W", true, true, true, Qt::ControlModifier | Qt::AltModifier, Qt::Key_W, false},
        {"Ctrl+Meta+W", true, true, true, Qt::ControlModifier | Qt::MetaModifier, Qt::Key_W, false},
        {"Ctrl+W on the keypad", true, true, true, Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_W, false},
        {"W alone", true, true, true, Qt::NoModifier, Qt::Key_W, false},
        {"Ctrl+Q", true, true, true, Qt::ControlModifier, Qt::Key_Q, false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(closesSelectedTab(test.open, test.onScreen, test.hasTab, test.modifiers, test.key), test.closes)
            << test.name;

    // Through the keyboard: the key reaches the browser before the focused window, which sees nothing of it.
    BrowserFixture fixture;
    ChatBrowser &browser = fixture.browser;
    browser.openTab(url("https://a.example/"), true);
    browser.openTab(url("https://b.example/"), true);
    QLineEdit field;
    QSignalSpy edits(&field, &QLineEdit::textEdited);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    field.setFocus();

    QTest::keyClick(&field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(browser.tabs().size(), 2U) << "not on screen: the key passes on";
    browser.setOnScreen(true);
    QTest::keyClick(&field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(browser.tabs().size(), 2U);
    QTest::keyClick(&field, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(browser.tabs().size(), 1U);
    EXPECT_EQ(browser.tabs()[0]->url(), url("https://a.example/"));
    QTest::keyClick(&field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(browser.tabs().empty());
    EXPECT_FALSE(browser.isOpen());
    QTest::keyClick(&field, Qt::Key_W);
    EXPECT_EQ(field.text(), QStringLiteral("w"));
    EXPECT_EQ(edits.size(), 1);
}

TEST(ChatBrowser, TakesTheShellsPlaceWhenOpenedAndLeavesItBeforeItGoes)
{
    ModelFixture modelFixture;
    const std::unique_ptr<AppModel> model = modelFixture.makeModel();
    ShellRequests &shell = *ShellRequests::attach(*model);
    auto tabs = std::make_shared<FakeTabFactory>();
    auto first = std::make_unique<ChatBrowser>(std::make_shared<MemoryDefaults>(), tabs, &shell);
    ChatBrowser second(std::make_shared<MemoryDefaults>(), tabs, &shell);
    EXPECT_EQ(shell.chatBrowser(), nullptr);

    first->openTab(url("https://a.example/"), true);
    first->openTab(url("https://b.example/"), true);
    EXPECT_EQ(shell.chatBrowser(), static_cast<ChatBrowserHistory *>(first.get()));
    // Back and forward move the selected tab's page history.
    BrowserTab *selected = first->selectedTab();
    fake(selected)->load(url("https://b.example/next"));
    shell.chatBrowser()->goBack();
    EXPECT_EQ(selected->url(), url("https://b.example/"));
    EXPECT_TRUE(selected->canGoForward());
    shell.chatBrowser()->goForward();
    EXPECT_EQ(selected->url(), url("https://b.example/next"));

    // The panel of another screen coming on screen takes the place; the one that goes gives up only its own.
    second.setOnScreen(true);
    EXPECT_EQ(shell.chatBrowser(), static_cast<ChatBrowserHistory *>(&second));
    first.reset();
    EXPECT_EQ(shell.chatBrowser(), static_cast<ChatBrowserHistory *>(&second));
    first = std::make_unique<ChatBrowser>(std::make_shared<MemoryDefaults>(), tabs, &shell);
    first->toggle();
    first.reset();
    EXPECT_EQ(shell.chatBrowser(), nullptr);
}

TEST(ChatBrowser, StopRefusesTheModelUntilTheNextMessageAndAnotherThreadEndsTheModelsTab)
{
    BrowserFixture fixture;
    ChatBrowser &browser = fixture.browser;
    storeModelBrowserMode(*fixture.defaults, ModelBrowserMode::ask);
    EXPECT_EQ(browser.mode(), ModelBrowserMode::ask);
    EXPECT_EQ(browser.toolDefinitions().size(), 6u);

    // A question of the model opens the panel.
    std::optional<bool> opened;
    [](ChatBrowser &browser, std::optional<bool> &opened) -> QCoro::Task<> {
        opened = co_await browser.access().mayOpen(QStringLiteral("a.example"));
    }(browser, opened);
    EXPECT_TRUE(browser.isOpen());
    ASSERT_TRUE(browser.access().approval().has_value());
    FakeTab *model = fake(browser.ensureModelTab());
    ASSERT_NE(model, nullptr);

    browser.stop();
    EXPECT_TRUE(browser.modelStopped());
    EXPECT_EQ(model->stops, 1);
    EXPECT_FALSE(browser.access().approval().has_value());
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_FALSE(*opened);
    EXPECT_EQ(runCall(browser, QStringLiteral("local_browser_open")),
        LocalToolResult::failure(QStringLiteral("The person stopped the model's browsing.")));

    // The next message ends the stop and forgets the sites allowed once.
    [](ChatBrowser &browser) -> QCoro::Task<> {
        co_await browser.access().mayOpen(QStringLiteral("b.example"));
    }(browser);
    browser.access().answerApproval(HostDecision::once);
    EXPECT_FALSE(browser.access().onceSites().isEmpty());
    browser.beginMessage();
    EXPECT_FALSE(browser.modelStopped());
    EXPECT_TRUE(browser.access().onceSites().isEmpty());
    EXPECT_EQ(runCall(browser, QStringLiteral("local_browser_nothing")),
        LocalToolResult::failure(QStringLiteral("This app has no tool named local_browser_nothing.")));
    EXPECT_FALSE(browser.modelBusy());

    // Off refuses before anything else.
    storeModelBrowserMode(*fixture.defaults, ModelBrowserMode::off);
    EXPECT_EQ(runCall(browser, QStringLiteral("anything")),
        LocalToolResult::failure(QStringLiteral("The person has turned off the chat model's browser in Settings.")));

    // The model's tab lives within one thread: showing another thread closes it, the same thread keeps it.
    browser.showThread(QStringLiteral("thread-1"));
    EXPECT_EQ(browser.modelTab(), nullptr);
    BrowserTab *fresh = browser.ensureModelTab();
    browser.showThread(QStringLiteral("thread-1"));
    EXPECT_EQ(browser.modelTab(), fresh);
    browser.showThread(QStringLiteral("thread-2"));
    EXPECT_EQ(browser.modelTab(), nullptr);
    EXPECT_EQ(browser.modelTabID(), std::nullopt);
}
