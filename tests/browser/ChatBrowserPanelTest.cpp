// The browser panel beside the chat, offscreen on tabs without a page: its width beside the chat and its edge,
// the address field's select-all, an address typed into the model's tab opening in a person's tab, Stop, the
// start page's recent sites and the newest download's row.
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowserPanel.h"
#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/browser/FakeTabs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QUrlQuery>

using namespace tessary;
using namespace tessary::test;

namespace {

struct PanelFixture {
    PanelFixture()
    {
        installApplicationUi(false);
        host.resize(1200, 700);
        auto *row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QWidget(&host), 1);
        panel = new ChatBrowserPanel(browser, &host);
        row->addWidget(panel);
        host.show();
    }

    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeTabFactory> tabs = std::make_shared<FakeTabFactory>();
    ChatBrowser browser{defaults, tabs, nullptr};
    QWidget host;
    ChatBrowserPanel *panel;
};

} // namespace

TEST(ChatBrowserPanel, ItsWidthLeavesTheChatRoomAndItsEdgeDragsWithinLimits)
{
    const struct {
        double total;
        double stored;
        double shown;
    } widths[] = {{1000, 520, 520}, {1000, 900, 640}, {1000, 100, 320}, {600, 520, 320}, {600, 100, 320}};
    for (const auto &each : widths)
        EXPECT_EQ(browserPanelWidth(each.total, each.stored), each.shown) << each.total << " " << each.stored;
    EXPECT_EQ(draggedBrowserPanelWidth(520, -400, 1200), 840);
    EXPECT_EQ(draggedBrowserPanelWidth(520, 300, 1200), 320);
    EXPECT_EQ(draggedBrowserPanelWidth(520, -100, 600), 320);

    PanelFixture f;
    EXPECT_FALSE(f.panel->isVisible()) << "hidden while the browser is closed";
    f.browser.toggle();
    ASSERT_TRUE(f.panel->isVisible());
    EXPECT_TRUE(f.browser.isOnScreen());
    EXPECT_EQ(f.panel->width(), 520);

    // Dragged 400 to the left within a 1200 wide chat: 840, stored; a double-click gives the usual 520.
    BrowserPanelEdge *edge = f.panel->edge();
    QTest::mousePress(edge, Qt::LeftButton, {}, QPoint(3, 100));
    QTest::mouseMove(edge, QPoint(-197, 100));
    QTest::mouseMove(edge, QPoint(-397, 100));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, QPoint(-397, 100));
    EXPECT_EQ(f.browser.panelWidth(), 840);
    EXPECT_EQ(f.defaults->value(QString::fromLatin1(kChatBrowserWidthKey)).toDouble(), 840);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.panel->width(), 840);
    QTest::mouseDClick(edge, Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_EQ(f.browser.panelWidth(), 520);

    // Expanded, the chat gives way; back beside it, it returns.
    QWidget *chat = f.host.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).front();
    f.browser.setExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chat->isVisible());
    EXPECT_FALSE(edge->isVisible());
    f.browser.setExpanded(false);
    EXPECT_TRUE(chat->isVisible());

    // Closing from the strip keeps the tabs.
    const size_t tabs = f.browser.tabs().size();
    f.panel->findChild<ToolbarGlyphButton *>(QStringLiteral("ChatBrowserPanel.close"))->click();
    EXPECT_FALSE(f.panel->isVisible());
    EXPECT_FALSE(f.browser.isOnScreen());
    EXPECT_EQ(f.browser.tabs().size(), tabs);
}

// Open Location… never drops what it is given without a word: the line under the field says what the typed text
// opens (a page, a search, or that other kinds of address do not open here) and Return opens it, words and other
// addresses as a search; a load that fails on a tab that shows nothing says why under the field.
TEST(ChatBrowserPanel, TheLineUnderTheFieldSaysWhatOpensThereAndWhyALoadFailed)
{
    PanelFixture f;
    f.browser.openTab(std::nullopt, true);
    BrowserAddressField *field = f.panel->addressField();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    QLabel *line = f.panel->addressLine();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible()) << "nothing typed";
    FakeTab *tab = fake(f.browser.selectedTab());
    const struct {
        const char *typed;
        const char *line;
        const char *searched; // nullptr: `loaded` is the address loaded as typed
        const char *loaded;
    } cases[] = {
        {"file:///etc/passwd", "Only web pages open here. Searches duckduckgo.com for “file:///etc/passwd”", "file:///etc/passwd", nullptr},
        {"javascript:alert(1)", "Only web pages open here. Searches duckduckgo.com for “javascript:alert(1)”", "javascript:alert(1)", nullptr},
        {"about:blank", "Only web pages open here. Searches duckduckgo.com for “about:blank”", "about:blank", nullptr},
        {"192.168.1.20", "Opens 192.168.1.20 on this computer or its local network", nullptr, "http://192.168.1.20"},
        {"rain at sea", "Searches duckduckgo.com for “rain at sea”", "rain at sea", nullptr},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.typed);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(each.typed));
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), QString::fromUtf8(each.line));
        const size_t loads = tab->loads.size();
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(tab->loads.size(), loads + 1) << "opened, not dropped";
        if (each.searched) {
            EXPECT_EQ(tab->loads.back().host(), QStringLiteral("duckduckgo.com"));
            EXPECT_EQ(QUrlQuery(tab->loads.back()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                QString::fromUtf8(each.searched));
        } else {
            EXPECT_EQ(tab->loads.back(), QUrl(QString::fromUtf8(each.loaded)));
        }
        EXPECT_FALSE(line->isVisible()) << "opened: the line goes";
    }

    // The tab could not reach what was opened: the line says why.
    tab->setLoadError(QStringLiteral("This site could not be reached."));
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("This site could not be reached."));
}

TEST(ChatBrowserPanel, TheStartPageOffersTheRecentSitesAndTheFieldSelectsItsAddress)
{
    PanelFixture f;
    for (const char *site : {"https://tides.example/a", "https://news.example/b"})
        f.browser.remember(QUrl(QString::fromLatin1(site)));
    // A blank person's tab: the start page, and the field takes the focus by itself.
    f.browser.openTab(std::nullopt, true);
    ASSERT_TRUE(f.panel->startPage()->isVisible());
    const QList<TessaryButton *> rows = f.panel->startPage()->findChildren<TessaryButton *>(QStringLiteral("BrowserStartPage.recent"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("news.example"));
    ASSERT_TRUE(waitUntil([&] { return f.panel->addressField()->hasFocus(); }, std::chrono::seconds(5)));

    // A recent site loads in the tab; the page replaces the start page and the field shows its address.
    rows[1]->click();
    FakeTab *tab = fake(f.browser.selectedTab());
    ASSERT_EQ(tab->loads.size(), 1u);
    EXPECT_EQ(tab->loads[0], QUrl(QStringLiteral("https://tides.example/a")));
    EXPECT_FALSE(f.panel->startPage()->isVisible());
    BrowserAddressField *field = f.panel->addressField();
    EXPECT_EQ(field->text(), QStringLiteral("https://tides.example/a"));

    // The first click into the unfocused field selects the whole address.
    field->clearFocus();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->selectedText(), field->text());

    // Typing and Return loads what was typed (a bare name becomes an https address).
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("lighthouses.example"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tab->loads.back(), QUrl(QStringLiteral("https://lighthouses.example")));
}

TEST(ChatBrowserPanel, TheModelsTabSendsTypedAddressesToAPersonsTabAndStopEndsItsWork)
{
    PanelFixture f;
    auto resolver = std::make_shared<FakeResolver>();
    resolver->addresses.insert(QStringLiteral("b.example"), {QHostAddress(QStringLiteral("203.0.113.9"))});
    f.tabs->policy = std::make_shared<PrivateNetworkPolicy>(resolver);
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::ask);
    // The model waits for the person's answer: the notice shows.
    std::optional<bool> allowed;
    [](ChatBrowser &browser, std::optional<bool> &allowed) -> QCoro::Task<> {
        allowed = co_await browser.access().mayOpen(QStringLiteral("a.example"));
    }(f.browser, allowed);
    FakeTab *model = fake(f.browser.ensureModelTab());
    f.browser.select(model->id());
    model->load(QUrl(QStringLiteral("https://a.example/")));
    std::optional<LocalToolResult> busy;
    [](ChatBrowser &browser, std::optional<LocalToolResult> &busy) -> QCoro::Task<> {
        busy = co_await browser.runToolCall(QStringLiteral("c1"), QStringLiteral("local_browser_open"),
            JSONValue::Object{{QStringLiteral("url"), JSONValue(QStringLiteral("https://b.example/"))}});
    }(f.browser, busy);
    ASSERT_TRUE(waitUntil([&] { return f.browser.modelBusy(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(f.panel->modelNotice()->isVisible());

    // An address typed into the model's tab opens in a tab of the person's.
    f.panel->openAddressText(QStringLiteral("https://news.example/"));
    EXPECT_EQ(model->loads.size(), 1u);
    BrowserTab *persons = f.browser.selectedTab();
    ASSERT_NE(persons, model);
    EXPECT_FALSE(persons->forModel());
    EXPECT_EQ(persons->url(), QUrl(QStringLiteral("https://news.example/")));

    // Stop refuses every question, stops the model's tab and ends its call.
    f.panel->stopButton()->click();
    EXPECT_TRUE(f.browser.modelStopped());
    EXPECT_EQ(model->stops, 1);
    EXPECT_FALSE(f.browser.access().approval().has_value());
    ASSERT_TRUE(waitUntil([&] { return allowed.has_value() && busy.has_value(); }));
    EXPECT_FALSE(*allowed);
    EXPECT_TRUE(busy->isError);
    EXPECT_FALSE(f.panel->modelNotice()->isVisible());

    // Text that makes no address loads nothing.
    const size_t loads = fake(persons)->loads.size();
    f.panel->openAddressText(QStringLiteral("   "));
    EXPECT_EQ(fake(persons)->loads.size(), loads);
}
