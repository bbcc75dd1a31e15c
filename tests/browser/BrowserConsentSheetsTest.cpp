// The chat model's two questions about the browser, answered in their sheets: the words and buttons of each, the
// keyboard (Return allows once, Escape refuses), "Always" filling only its own list (the page question naming the
// site key), and "Allow everything…" waiting for its second confirmation.
#include "Tessary/browser/BrowserConsentSheets.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives the two consent sheets against a real AppModel and its ChatBrowsers, with a bare QObject
// in the place of a screen. The coroutines below put a question to a browser and write the reply
// into an optional, which stays empty while the question waits. A test asks first, then builds the
// sheet, presses a key or button, and lets waitUntil run until the optional is filled. What an
// answer leaves behind is read back from the same defaults that the model's environment holds.
struct SheetsFixture {
    SheetsFixture()
    {
        installApplicationUi(false);
        browsers = ChatBrowsers::attach(*model);
        browser = browsers->browserFor(&screen);
        // With the mode set to ask, questions wait for a sheet, which is what these tests need.
        storeModelBrowserMode(defaults(), ModelBrowserMode::ask);
    }

    Defaults &defaults() const { return *fixture.environment.standardDefaults; }
    QStringList stored(const char *key) const { return defaults().value(QString::fromLatin1(key)).toStringList(); }

    // Declaration order matters: the model is made from the fixture, and the screen is destroyed
    // before the model.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ChatBrowsers *browsers;
    QObject screen;
    ChatBrowser *browser;
};

// The host is taken by value so the suspended coroutine keeps its own copy. The browser and the
// optional are references, so both must outlive the wait; callers drop the returned task and watch
// the optional instead.
QCoro::Task<> ask(ChatBrowser &browser, QString host, std::optional<bool> &answer)
{
    answer = co_await browser.access().mayOpen(std::move(host));
}

QCoro::Task<> askPage(ChatBrowser &browser, QString host, std::optional<PageAccess> &answer)
{
    answer = co_await browser.access().mayReadPersonsPage(std::move(host), false);
}

} // namespace

TEST(BrowserConsentSheets, TheWordsNameTheSiteAndThePageSheetsAlwaysNamesItsSiteKey)
{
    EXPECT_EQ(hostApprovalTitle(QStringLiteral("example.com")), QStringLiteral("Allow Vemaris's model to open example.com?"));
    EXPECT_EQ(pageConsentTitle(QStringLiteral("shop.example.co.uk"), false),
        QStringLiteral("Allow Vemaris's model to read the page you're viewing: shop.example.co.uk?"));
    EXPECT_EQ(pageConsentTitle(QStringLiteral("a.example"), true),
        QStringLiteral("Allow Vemaris's model to look at the page you're viewing: a.example?"));
    // The titles carry the full host, but this button carries the site key: shop.example.co.uk
    // becomes example.co.uk, the entry that would be stored.
    EXPECT_EQ(pageConsentAlwaysText(QStringLiteral("shop.example.co.uk")), QStringLiteral("Always allow on example.co.uk"));
}

TEST(BrowserConsentSheets, TheHostQuestionIsAnsweredByKeyboardAndAlwaysStoresOnlyItsSite)
{
    SheetsFixture f;
    std::optional<bool> first;
    std::optional<bool> second;
    ask(*f.browser, QStringLiteral("news.example"), first);
    ask(*f.browser, QStringLiteral("tides.example"), second);
    // Both questions are waiting now, and the one asked first is shown first.
    ASSERT_EQ(f.browsers->hostQuestionBrowser(), f.browser);
    HostApprovalSheet sheet(*f.browsers);
    sheet.show();
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Allow Vemaris's model to open news.example?"));
    EXPECT_EQ(sheet.alwaysButton()->text(), QStringLiteral("Always allow on news.example"));

    // Return allows once; the sheet then asks about the next site.
    QTest::keyClick(&sheet, Qt::Key_Return);
    // The reply arrives when the coroutine resumes, so the optional may be read only after this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Allow Vemaris's model to open tides.example?"));
    sheet.alwaysButton()->click();
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(*second);
    // The exact comparison also proves that news.example, allowed once by Return, was not stored.
    EXPECT_EQ(f.stored(kModelBrowserSitesKey), QStringList{QStringLiteral("tides.example")});
    EXPECT_TRUE(f.stored(kModelBrowserReadSitesKey).isEmpty());
    EXPECT_EQ(f.browsers->hostQuestionBrowser(), nullptr);

    // Escape refuses.
    std::optional<bool> third;
    // The same sheet takes up a question that arrives after the earlier ones have all been
    // answered.
    ask(*f.browser, QStringLiteral("harbour.example"), third);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return third.has_value(); }));
    EXPECT_FALSE(*third);
}

TEST(BrowserConsentSheets, AllowEverythingWaitsForItsConfirmationAndTheAlwaysOfAPageFillsTheReadList)
{
    SheetsFixture f;
    std::optional<PageAccess> read;
    askPage(*f.browser, QStringLiteral("shop.example.co.uk"), read);
    ASSERT_EQ(f.browsers->pageQuestionBrowser(), f.browser);
    PageConsentSheet sheet(*f.browsers);
    sheet.show();
    EXPECT_EQ(sheet.alwaysButton()->text(), QStringLiteral("Always allow on example.co.uk"));

    // "Allow everything…" asks again; Cancel leaves the question unanswered.
    sheet.everythingButton()->button()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.everythingButton()->isConfirming(); }, std::chrono::seconds(5)));
    QMessageBox *confirmation = sheet.everythingButton()->confirmation();
    ASSERT_NE(confirmation, nullptr);
    // Cancel is found by its role, so the test does not depend on the button's wording.
    for (QAbstractButton *each : confirmation->buttons()) {
        if (confirmation->buttonRole(each) == QMessageBox::RejectRole)
            each->click();
    }
    ASSERT_TRUE(waitUntil([&] { return !sheet.everythingButton()->isConfirming(); }, std::chrono::seconds(5)));
    // Gives a wrongly queued answer the chance to arrive; otherwise the check for no answer could
    // pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(f.browser->access().mode(), ModelBrowserMode::ask);

    // "Always" keeps the site key for reading only.
    sheet.alwaysButton()->click();
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(read->allowed);
    EXPECT_EQ(f.stored(kModelBrowserReadSitesKey), QStringList{QStringLiteral("example.co.uk")});
    EXPECT_TRUE(f.stored(kModelBrowserSitesKey).isEmpty());
}

TEST(BrowserConsentSheets, ABrowserThatGoesRefusesItsWaitingQuestionAndNobodyAsksAnyMore)
{
    SheetsFixture f;
    // This screen is separate from the fixture's, so it can be destroyed while the ChatBrowsers
    // lives on.
    auto screen = std::make_unique<QObject>();
    ChatBrowser *going = f.browsers->browserFor(screen.get());
    std::optional<bool> opened;
    ask(*going, QStringLiteral("a.example"), opened);
    ASSERT_EQ(f.browsers->hostQuestionBrowser(), going);
    screen.reset();
    // The question is gone as soon as the screen is, whereas the refusal is waited for. The test
    // does not use the browser pointer again.
    EXPECT_EQ(f.browsers->hostQuestionBrowser(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_FALSE(*opened);
}
