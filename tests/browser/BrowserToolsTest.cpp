// The chat model's browser tools on tabs without a page: the six definitions, every refusal with its text, opening
// in the model's tab, reading and picturing (capped), the person's pages only with consent, the tab list, the
// bookkeeping of calls (an id answered once), and the JPEG steps of a picture.
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ModelBrowserTools.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/media/JpegData.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/browser/FakeTabs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the real ChatBrowser over in-memory settings, fake tabs and a fake resolver, so that no
// test touches the network or a web engine. A test changes the mode, the tabs or the lookups
// through the shared pointers after construction; the browser sees the change because it holds the
// same objects.
struct ToolsFixture {
    ToolsFixture()
    {
        // The members, browser included, are already built when this body runs, so the policy
        // reaches the browser through the factory they share. It must be in place before a test
        // opens a page.
        tabs->policy = std::make_shared<PrivateNetworkPolicy>(resolver);
        // Two names answer with public addresses and lan.example with one on a local network. A
        // name left out of this table, such as gone.example further down, has a lookup that finds
        // no address.
        resolver->addresses.insert(QStringLiteral("a.example"), {QHostAddress(QStringLiteral("203.0.113.5"))});
        resolver->addresses.insert(QStringLiteral("shop.example.co.uk"), {QHostAddress(QStringLiteral("198.51.100.7"))});
        resolver->addresses.insert(QStringLiteral("lan.example"), {QHostAddress(QStringLiteral("192.168.1.20"))});
        browser.setSleeper(sleeper);
        // The widest mode is the starting point, so that a plain call ends without a question.
        // Tests about consent store a narrower mode afterwards.
        storeModelBrowserMode(*defaults, ModelBrowserMode::allowEverything);
    }

    // Runs one tool call to its end and returns its result. It cannot be used for a call that
    // waits for the person unless a handler is already connected to answer, since the test gets
    // control back only with the result.
    LocalToolResult call(const char *name, JSONValue::Object arguments = {}, QString id = {})
    {
        // A repeated id gets the recorded answer of its first call instead of a new run, so calls
        // without an id of their own are numbered call-1, call-2 and so on. Tests of the
        // bookkeeping pass the id themselves.
        if (id.isEmpty())
            id = QStringLiteral("call-%1").arg(++calls);
        return run(browser.runToolCall(id, QString::fromLatin1(name), std::move(arguments)));
    }

    // A person's tab showing `address`, selected.
    FakeTab *personsPage(const char *address, QString text = QStringLiteral("A page"))
    {
        // The new tab is opened selected, which is what lets the next line fetch it as the
        // selected tab and lets the "current" tools find it without a tab id.
        browser.openTab(QUrl(QString::fromLatin1(address)), true);
        FakeTab *tab = fake(browser.selectedTab());
        tab->pageText = std::move(text);
        return tab;
    }

    // Members are initialised from top to bottom: defaults and tabs must stand above browser,
    // which is built from them, and clock above sleeper, which is built on it.
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeTabFactory> tabs = std::make_shared<FakeTabFactory>();
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock);
    ChatBrowser browser{defaults, tabs, nullptr};
    int calls = 0;
};

// Takes any JSON value rather than a string, so that the refusal cases can also pass an object or
// a number as the url.
JSONValue::Object urlArgument(JSONValue value)
{
    return JSONValue::Object{{QStringLiteral("url"), std::move(value)}};
}

JSONValue::Object tabArgument(JSONValue value)
{
    return JSONValue::Object{{QStringLiteral("tab_id"), std::move(value)}};
}

} // namespace

TEST(BrowserTools, TheSixDefinitionsAndTheTabListNameTheirParts)
{
    std::vector<QString> names;
    // A definition without a name gives an empty string here, so it shows up as a difference in
    // the comparison below. The order of the tools is compared too.
    for (const JSONValue &each : modelBrowserToolDefinitions())
        names.push_back(each["name"].asString().value_or(QString()));
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("local_browser_open"), QStringLiteral("local_browser_read"),
                         QStringLiteral("local_browser_screenshot"), QStringLiteral("local_browser_read_current"),
                         QStringLiteral("local_browser_screenshot_current"), QStringLiteral("local_browser_tabs")}));
    const JSONValue open = modelBrowserToolDefinitions().front();
    EXPECT_EQ(open["input_schema"]["required"], JSONValue::parse(R"(["url"])"));
    EXPECT_EQ(open["input_schema"]["properties"]["url"]["type"].asString(), QStringLiteral("string"));
    // Index 3 is local_browser_read_current in the order checked above. Its empty list of required
    // arguments means that tab_id may be left out, and then the selected tab is meant.
    EXPECT_EQ(modelBrowserToolDefinitions()[3]["input_schema"]["required"], JSONValue::parse("[]"));

    ToolsFixture f;
    // Having no tabs is an ordinary answer, not an error, so the model can ask before anything is
    // open.
    EXPECT_EQ(f.call("local_browser_tabs"), LocalToolResult::success(QStringLiteral("No tabs are open.")));
    FakeTab *page = f.personsPage("https://news.example/today");
    const QString id = shortTabID(page->id());
    EXPECT_EQ(id.size(), 8);
    // The title of a fake tab is its host, so both sides of the dash read the same. The text goes
    // through fromUtf8 because the dash is not Latin-1.
    EXPECT_EQ(f.browser.tabList(), QString::fromUtf8("Open tabs:\n- %1 (person's tab, selected): news.example — news.example").arg(id));
    // A tab without an address becomes the selected one, so in the next list the word "selected"
    // has moved from the news page to it.
    f.browser.openTab(std::nullopt, true);
    BrowserTab *blank = f.browser.selectedTab();
    EXPECT_EQ(f.browser.tabList(), QString::fromUtf8("Open tabs:\n- %1 (person's tab): news.example — news.example\n"
                                                     "- %2 (person's tab, selected): empty (New tab)")
                                       .arg(id, shortTabID(blank->id())));
    // A tab by its short id in any case, or by its whole id; the selected one without an id.
    EXPECT_EQ(f.browser.tab(id.toUpper()), page);
    EXPECT_EQ(f.browser.tab(page->id().toString(QUuid::WithoutBraces).toUpper()), page);
    EXPECT_EQ(f.browser.tab(std::nullopt), blank);
    // An id that matches no tab gives null. It does not fall back to the selected tab, which would
    // hand the model a page it did not name.
    EXPECT_EQ(f.browser.tab(QStringLiteral("nothing")), nullptr);
}

TEST(BrowserTools, EachRefusalSaysWhyAndLeavesTheModelIdle)
{
    const QString lanPage = QStringLiteral("The model may not read pages on this computer or its local network.");
    // One row for each refusal: an optional change to a new fixture, the call, and the exact text
    // the model gets. An empty text marks the row whose answer contains the tab list and so cannot
    // be written down beforehand.
    const struct {
        const char *name;
        std::function<void(ToolsFixture &)> setUp;
        const char *tool;
        JSONValue::Object arguments;
        QString text;
    } cases[] = {
        {"off", [](ToolsFixture &f) { storeModelBrowserMode(*f.defaults, ModelBrowserMode::off); }, "local_browser_tabs", {},
            QStringLiteral("The person has turned off the chat model's browser in Settings.")},
        {"stopped", [](ToolsFixture &f) { f.browser.stop(); }, "local_browser_tabs", {},
            QStringLiteral("The person stopped the model's browsing.")},
        {"unknown tool", {}, "local_shell_run", {}, QStringLiteral("This app has no tool named local_shell_run.")},
        {"no url", {}, "local_browser_open", {}, QStringLiteral("That is not a web address.")},
        {"url an object", {}, "local_browser_open", urlArgument(JSONValue(JSONValue::Object{})),
            QStringLiteral("That is not a web address.")},
        {"url a number", {}, "local_browser_open", urlArgument(JSONValue(42)), QStringLiteral("That is not a web address.")},
        {"http", {}, "local_browser_open", urlArgument(JSONValue(QStringLiteral("http://a.example/"))),
            QStringLiteral("The model may open https addresses only.")},
        {"file", {}, "local_browser_open", urlArgument(JSONValue(QStringLiteral("file:///etc/passwd"))),
            QStringLiteral("That is not a web address.")},
        {"private address", {}, "local_browser_open", urlArgument(JSONValue(QStringLiteral("https://192.168.1.1/"))),
            QStringLiteral("The model may not open addresses on this computer or its local network.")},
        {"name resolving privately", {}, "local_browser_open",
            urlArgument(JSONValue(QStringLiteral("https://lan.example/"))),
            QStringLiteral("The model may not open addresses on this computer or its local network.")},
        {"denied",
            [](ToolsFixture &f) {
                // The answer has to come from a handler connected before the call, because f.call
                // returns only when the call is over. The signal tells of a change, not of a
                // question, so the handler looks for a waiting approval before it denies. The url
                // in this row has blanks around it, and the refusal still names the bare host.
                storeModelBrowserMode(*f.defaults, ModelBrowserMode::ask);
                QObject::connect(&f.browser.access(), &ModelAccessGate::approvalChanged, &f.browser, [&f] {
                    if (f.browser.access().approval())
                        f.browser.access().answerApproval(HostDecision::deny);
                });
            },
            "local_browser_open", urlArgument(JSONValue(QStringLiteral("  https://a.example/x\t"))),
            QStringLiteral("The person did not allow opening a.example.")},
        {"empty model tab", {}, "local_browser_read", {},
            QStringLiteral("The model's own tab is empty. Open a page with local_browser_open, or to see the page the "
                           "person has open use local_browser_read_current.")},
        {"no tab selected", {}, "local_browser_screenshot_current", {},
            QStringLiteral("The selected tab is empty; no page is open in it.\nNo tabs are open.")},
        {"unknown tab id", [](ToolsFixture &f) { f.personsPage("https://a.example/"); }, "local_browser_read_current",
            tabArgument(JSONValue(QStringLiteral("zzzz"))), QString()},
        {"person's LAN page by name", [](ToolsFixture &f) { f.personsPage("https://lan.example/router"); },
            "local_browser_read_current", {}, lanPage},
        {"person's LAN page by address", [](ToolsFixture &f) { f.personsPage("https://10.0.0.1/"); },
            "local_browser_read_current", {}, lanPage},
        {"own tab only",
            [](ToolsFixture &f) {
                // The page is at a public address, so the local network rule does not apply and
                // the mode alone causes the refusal.
                f.personsPage("https://a.example/");
                storeModelBrowserMode(*f.defaults, ModelBrowserMode::ownTabOnly);
            },
            "local_browser_read_current", {},
            QStringLiteral("The person lets the model use only its own tab; it may not read their page.")},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ToolsFixture f;
        // Calling an empty std::function throws, and many rows have no setUp.
        if (each.setUp)
            each.setUp(f);
        const LocalToolResult result = f.call(each.tool, each.arguments);
        EXPECT_TRUE(result.isError);
        // The expected text is put together after the call, since the list names the tab by an id
        // that exists only once the tab has been opened.
        if (each.text.isEmpty())
            EXPECT_EQ(result.text, QStringLiteral("There is no tab zzzz with a page in it.\n") + f.browser.tabList());
        else
            EXPECT_EQ(result.text, each.text);
        // A refused call must leave nothing behind: a busy flag left on would show the model at
        // work for good, and a silent read would claim that a page had been read.
        EXPECT_FALSE(f.browser.modelBusy());
        EXPECT_TRUE(f.browser.silentReads().empty());
    }
}

TEST(BrowserTools, OpeningWaitsForALoadThatBeginsLate)
{
    ToolsFixture f;
    // The model's tab, made by a first open, then asked for a page its engine starts loading only after the first look.
    f.call("local_browser_open", urlArgument(JSONValue(QStringLiteral("https://a.example/first"))));
    TestClock clock;
    // From here on time moves only when the test advances it. The first open above still ran on
    // the fixture's own sleeper, so it ended without help.
    auto manual = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    f.browser.setSleeper(manual);
    FakeTab *own = fake(f.browser.modelTab());
    ASSERT_NE(own, nullptr);
    own->beginsLate = true;
    // The call starts at once and runs up to its first sleep. The task is kept so that the test
    // can change the tab between the looks and collect the result at the end.
    QCoro::Task<LocalToolResult> opening = f.browser.runToolCall(QStringLiteral("call-late"),
        QStringLiteral("local_browser_open"), urlArgument(JSONValue(QStringLiteral("https://a.example/late"))));
    // The open must be asleep before time is advanced, since advancing earlier would wake nobody.
    // The ten seconds are real time and matter only if the call never gets to its sleep.
    ASSERT_TRUE(waitUntil([&] { return manual->pendingCount() == 1; }, std::chrono::seconds(10)));
    // The first look: the page has not moved; the open goes on waiting rather than reading the old page as loaded.
    manual->advance(std::chrono::milliseconds(300));
    // Being asleep again shows that the open did not take the idle tab for a finished load. Had it
    // done so, it would have returned by now with the old page.
    ASSERT_TRUE(waitUntil([&] { return manual->pendingCount() == 1; }, std::chrono::seconds(10)));
    own->begin();
    manual->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitUntil([&] { return manual->pendingCount() == 1; }, std::chrono::seconds(10)));
    // Loading ends before the last advance, so that the next look finds the page done.
    own->setLoading(false);
    manual->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(run(std::move(opening)),
        LocalToolResult::success(QStringLiteral("Opened https://a.example/late\nTitle: a.example")));
}

TEST(BrowserTools, OpeningShowsTheModelsTabAndItsTextAndPictureAreCapped)
{
    ToolsFixture f;
    const LocalToolResult opened = f.call("local_browser_open", urlArgument(JSONValue(QStringLiteral("https://a.example/news"))));
    EXPECT_EQ(opened, LocalToolResult::success(QStringLiteral("Opened https://a.example/news\nTitle: a.example")));
    ASSERT_NE(f.browser.modelTab(), nullptr);
    // Nobody opened the panel here: the model's open did it and selected the model's tab, so the
    // person sees what the model is doing.
    EXPECT_TRUE(f.browser.isOpen());
    EXPECT_EQ(f.browser.selectedID(), f.browser.modelTab()->id());
    FakeTab *own = fake(f.browser.modelTab());

    // The text is read with the page script, cut to 40,000 characters as a person counts them.
    QString text;
    // Each round adds one visible character made of two UTF-16 units, 80,020 units in all for
    // 40,010 characters. A cut at 40,000 units would leave 20,000 characters and fail the count
    // below.
    for (int each = 0; each < 40010; ++each)
        text += QStringLiteral("e\u0301");
    own->pageText = text;
    const LocalToolResult read = f.call("local_browser_read");
    EXPECT_FALSE(read.isError);
    EXPECT_EQ(graphemeCount(read.text), kMostPageTextCharacters);
    // The list holds exactly one entry: one read runs the page script once and runs nothing else
    // in the page.
    EXPECT_EQ(own->scripts, QStringList{QString::fromLatin1(kPageTextScript)});
    // A page that cannot run the script.
    own->pageText.reset();
    EXPECT_TRUE(f.call("local_browser_read").isError);

    // A picture of the tab; none when the tab has nothing on screen.
    EXPECT_EQ(f.call("local_browser_screenshot"), LocalToolResult::failure(QStringLiteral("The picture could not be made.")));
    own->picture = QImage(320, 200, QImage::Format_RGB32);
    own->picture.fill(Qt::darkCyan);
    const LocalToolResult picture = f.call("local_browser_screenshot");
    ASSERT_FALSE(picture.isError) << picture.text.toStdString();
    EXPECT_EQ(picture.text, QStringLiteral("Screenshot of https://a.example/news"));
    ASSERT_TRUE(picture.image);
    EXPECT_EQ(picture.image->mime, QStringLiteral("image/jpeg"));
    // The picture is decoded again from its base64 text, which checks that it is a real JPEG and
    // that one this small keeps its size.
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(picture.image->base64.toLatin1()), "JPEG").size(), QSize(320, 200));

    // Opening again reuses the model's tab; the model's tab read as the "current" one asks nothing.
    f.call("local_browser_open", urlArgument(JSONValue(QStringLiteral("https://a.example/more"))));
    // Still one tab made in the whole test, so the second open loaded into the tab that was there.
    EXPECT_EQ(f.tabs->made.size(), 1u);
    own->pageText = QStringLiteral("More");
    // The strictest asking mode is set on purpose: if the model's own tab needed consent, the next
    // call would wait for an answer that nobody gives.
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::ask);
    EXPECT_EQ(f.call("local_browser_read_current"), LocalToolResult::success(QStringLiteral("More")));
    EXPECT_FALSE(f.browser.access().pageConsent().has_value());
}

TEST(BrowserTools, APersonsPageIsReadOnlyWithConsentAndASilentReadIsRecorded)
{
    ToolsFixture f;
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::ask);
    f.personsPage("https://shop.example.co.uk/cart", QStringLiteral("Cart"));
    std::optional<LocalToolResult> asked;
    // The call has to wait for the person while the test goes on, so it runs in a coroutine of its
    // own. The lambda takes its variables as parameters, not captures: captures live in the lambda
    // object, which is gone after this statement, while the coroutine is still suspended. Both
    // referenced variables are locals that outlive the call.
    [](ToolsFixture &f, std::optional<LocalToolResult> &asked) -> QCoro::Task<> {
        asked = co_await f.browser.runToolCall(QStringLiteral("asked"), QStringLiteral("local_browser_read_current"), {});
    }(f, asked);
    // The question must be up before it is answered. The model counts as busy for as long as it
    // waits.
    ASSERT_TRUE(waitUntil([&] { return f.browser.access().pageConsent().has_value(); }));
    EXPECT_TRUE(f.browser.modelBusy());
    // "Once" covers this one read: the same page is asked about again further down, when the mode
    // is back to asking.
    f.browser.access().answerPageConsent(HostDecision::once);
    ASSERT_TRUE(waitUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(*asked, LocalToolResult::success(QStringLiteral("Cart")));
    EXPECT_TRUE(f.browser.silentReads().empty()) << "an answered question is no silent read";

    // Allowed without a question: the row can say which standing permission served.
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::allowEverything);
    // The id is given because silent reads are recorded under the id of their call.
    const LocalToolResult silent = f.call("local_browser_read_current", {}, QStringLiteral("silent"));
    EXPECT_EQ(silent, LocalToolResult::success(QStringLiteral("Cart"))) << silent.text.toStdString();
    // The record holds the site, not the host: shop.example.co.uk becomes example.co.uk. Taking
    // the last two labels would give co.uk, which is no site. The call named "asked" is absent, as
    // the person answered for it.
    EXPECT_EQ(f.browser.silentReads(), (std::map<QString, QString>{{QStringLiteral("silent"), QStringLiteral("example.co.uk")}}));

    // A stop refuses the waiting question and ends the call with its refusal.
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::ask);
    std::optional<LocalToolResult> stopped;
    [](ToolsFixture &f, std::optional<LocalToolResult> &stopped) -> QCoro::Task<> {
        stopped = co_await f.browser.runToolCall(QStringLiteral("stopped"), QStringLiteral("local_browser_read_current"), {});
    }(f, stopped);
    ASSERT_TRUE(waitUntil([&] { return f.browser.access().pageConsent().has_value(); }));
    // Stopping must also settle the question that is open; otherwise the suspended call would
    // never return and the model would stay busy.
    f.browser.stop();
    ASSERT_TRUE(waitUntil([&] { return stopped.has_value(); }));
    EXPECT_TRUE(stopped->isError);
    EXPECT_FALSE(f.browser.modelBusy());
}

TEST(BrowserTools, TheEndOfAnAnswerEndsOnlyItsOwnCalls)
{
    ToolsFixture f;
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::ask);
    f.personsPage("https://shop.example.co.uk/cart", QStringLiteral("Cart"));
    std::optional<LocalToolResult> ended;
    [](ToolsFixture &f, std::optional<LocalToolResult> &ended) -> QCoro::Task<> {
        ended = co_await f.browser.runToolCall(QStringLiteral("old"), QStringLiteral("local_browser_read_current"), {});
    }(f, ended);
    ASSERT_TRUE(waitUntil([&] { return f.browser.access().pageConsent().has_value(); }));
    // Ends the calls now running without setting the stopped state, which is what separates it
    // from stop(). The checks below cover both halves: the waiting call fails with a text of its
    // own, and modelStopped stays false.
    f.browser.endAnswer();
    // The ended answer's call is refused, with the reason its own.
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(*ended, LocalToolResult::failure(QStringLiteral("The chat's answer ended before this call was done.")));
    EXPECT_FALSE(f.browser.modelStopped());
    EXPECT_FALSE(f.browser.modelBusy());

    // A call met later (another answer, with no message of the person between) is asked and runs.
    std::optional<LocalToolResult> later;
    // A new id is needed here, because "old" already has its answer and would get that refusal
    // again.
    [](ToolsFixture &f, std::optional<LocalToolResult> &later) -> QCoro::Task<> {
        later = co_await f.browser.runToolCall(QStringLiteral("new"), QStringLiteral("local_browser_read_current"), {});
    }(f, later);
    ASSERT_TRUE(waitUntil([&] { return f.browser.access().pageConsent().has_value(); }));
    f.browser.access().answerPageConsent(HostDecision::once);
    ASSERT_TRUE(waitUntil([&] { return later.has_value(); }));
    EXPECT_EQ(*later, LocalToolResult::success(QStringLiteral("Cart")));

    // The person's own stop still refuses every call until the next message.
    f.browser.stop();
    // Even the tab list, which reads no page, is refused after a stop.
    EXPECT_EQ(f.call("local_browser_tabs"), LocalToolResult::failure(QStringLiteral("The person stopped the model's browsing.")));
    // The person's next message lifts the stop. The call after it gets a new number from the
    // fixture, so its success is a new run and not a recorded answer.
    f.browser.beginMessage();
    EXPECT_FALSE(f.call("local_browser_tabs").isError);
}

TEST(BrowserTools, ACallIDIsAnsweredOnceAndItsEndIsRecorded)
{
    ToolsFixture f;
    // With no tab open the first answer is "No tabs are open." A second run after the page is
    // opened would list that page, so equal answers prove that the record was used.
    const LocalToolResult first = f.call("local_browser_tabs", {}, QStringLiteral("same"));
    f.personsPage("https://a.example/");
    // The repeat is not run again: it gets the first answer, although the tabs changed.
    EXPECT_EQ(f.call("local_browser_tabs", {}, QStringLiteral("same")), first);
    EXPECT_EQ(f.call("local_shell_run", {}, QStringLiteral("bad")).isError, true);
    EXPECT_EQ(f.browser.answeredCallIDs(), (QSet<QString>{QStringLiteral("same"), QStringLiteral("bad")}));
    // A refused call counts as answered and done just like a successful one. What sets it apart is
    // its entry in failedCalls, which keeps the text the model was given.
    EXPECT_EQ(f.browser.doneCalls(), (QSet<QString>{QStringLiteral("same"), QStringLiteral("bad")}));
    EXPECT_EQ(f.browser.failedCalls(),
        (std::map<QString, QString>{{QStringLiteral("bad"), QStringLiteral("This app has no tool named local_shell_run.")}}));
    // Off, the model is offered no tools.
    EXPECT_EQ(f.browser.toolDefinitions().size(), 6u);
    // The mode is read whenever the definitions are asked for, so switching it off takes effect on
    // a browser that already exists.
    storeModelBrowserMode(*f.defaults, ModelBrowserMode::off);
    EXPECT_TRUE(f.browser.toolDefinitions().empty());
}

TEST(ModelPictureJPEG, ShrinksBySeventyPercentStepsUntilItFitsOrGivesUp)
{
    // Noise does not compress: at full size it is far over the limit.
    QImage noise(1600, 1200, QImage::Format_RGB32);
    // A fixed seed gives the same noise in each run, and with it the same number of shrinking
    // steps.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        // Pixels are written row by row through scanLine, as 32-bit values. RGB32 expects its
        // unused top byte to be 0xff, hence the mask on the random number.
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    const std::optional<QByteArray> fitted = jpegData(noise, 300000);
    ASSERT_TRUE(fitted);
    EXPECT_LE(fitted->size(), 300000);
    const QSize size = QImage::fromData(*fitted, "JPEG").size();
    // A full-width result would mean that the limit was never put to the test.
    EXPECT_LT(size.width(), 1600);
    // One of the scales 0.7^n, each side to the nearest pixel.
    bool onAStep = false;
    // The widths allowed are 1120, 784, 549, 384 and 269, for one to five steps. Step 0, the full
    // width, is left out because the noise has to be shrunk.
    for (int step = 1; step < 6; ++step)
        onAStep = onAStep || size.width() == int(std::lround(1600 * std::pow(0.7, step)));
    EXPECT_TRUE(onAStep) << size.width();
    // Nothing fits in a hundred bytes; an empty picture gives nothing.
    EXPECT_FALSE(jpegData(noise, 100).has_value());
    // The limit is generous here, so the missing result comes from the empty picture and not from
    // its size.
    EXPECT_FALSE(jpegData(QImage(), 1000000).has_value());
}

// The person's page by a name: what its lookup says decides before any question. A lookup that fails or finds no
// address proves nothing, so the page stays closed in every mode with its own text; nothing is asked or stored, and
// the next call looks the name up again.
TEST(BrowserTools, APersonsPageWhoseNameCannotBeCheckedIsNeverRead)
{
    const QString unchecked = QStringLiteral("The model may not read this page: its address could not be checked.");
    const QString lanPage = QStringLiteral("The model may not read pages on this computer or its local network.");
    // Each row is a page of the person's and what its lookup yields. For empty.example the
    // resolver has no entry, which is how "no address" comes about; a host of nothing but dots is
    // refused with the local network text.
    const struct {
        const char *name;
        const char *address;
        std::function<void(ToolsFixture &)> setUp;
        QString refusal; // empty: read as the mode allows
    } pages[] = {
        {"failing lookup", "https://down.example/a", [](ToolsFixture &f) { f.resolver->failures.insert(QStringLiteral("down.example"), 5); },
            unchecked},
        {"no address", "https://empty.example/a", {}, unchecked},
        {"LAN answer", "https://lan.example/a", {}, lanPage},
        {"public answer", "https://a.example/a", {}, QString()},
        {"only dots", "https://.../a", {}, lanPage},
    };
    // Fifteen runs, three modes by five pages, each on a fixture of its own so that no answer or
    // stored site carries over. Off and own tab only are left out, since they refuse a person's
    // page whatever its address.
    for (const ModelBrowserMode mode : {ModelBrowserMode::ask, ModelBrowserMode::rememberSites, ModelBrowserMode::allowEverything}) {
        for (const auto &page : pages) {
            SCOPED_TRACE(std::string(page.name) + " in mode " + std::to_string(int(mode)));
            ToolsFixture f;
            storeModelBrowserMode(*f.defaults, mode);
            if (page.setUp)
                page.setUp(f);
            f.personsPage(page.address, QStringLiteral("Page text"));
            // Taken after the mode is stored and the page opened, so that a key added later can
            // come only from the call.
            const QStringList keysBefore = f.defaults->keys();
            int questions = 0;
            // Questions are counted apart from the handler that answers them, so that a refusal
            // can be shown to have come without one.
            QObject::connect(&f.browser.access(), &ModelAccessGate::questionAsked, &f.browser, [&questions] { ++questions; });
            // A question is answered "once", so that the public page reads in every mode.
            QObject::connect(&f.browser.access(), &ModelAccessGate::pageConsentChanged, &f.browser, [&f] {
                if (f.browser.access().pageConsent())
                    f.browser.access().answerPageConsent(HostDecision::once);
            });
            const LocalToolResult result = f.call("local_browser_read_current");
            if (page.refusal.isEmpty()) {
                EXPECT_EQ(result, LocalToolResult::success(QStringLiteral("Page text"))) << result.text.toStdString();
                // The public page is the control: one question in the two modes that ask and none
                // when everything is allowed. Without it, a gate that refused every page would
                // pass the other rows.
                EXPECT_EQ(questions, mode == ModelBrowserMode::allowEverything ? 0 : 1);
                continue;
            }
            EXPECT_EQ(result, LocalToolResult::failure(page.refusal));
            EXPECT_EQ(questions, 0);
            EXPECT_EQ(f.defaults->keys(), keysBefore) << "nothing stored in a site list";
            EXPECT_FALSE(f.browser.modelBusy());
        }
    }

    // A name that fails once and then resolves to a public address: refused once, read at the next call.
    ToolsFixture f;
    f.resolver->failures.insert(QStringLiteral("a.example"), 1);
    f.personsPage("https://a.example/news", QStringLiteral("News"));
    EXPECT_EQ(f.call("local_browser_read_current"), LocalToolResult::failure(unchecked));
    EXPECT_EQ(f.call("local_browser_read_current"), LocalToolResult::success(QStringLiteral("News")));
    // Two calls made two lookups: the failure was not kept as an answer, and opening the person's
    // own tab looked nothing up.
    EXPECT_EQ(f.resolver->asked.count(QStringLiteral("a.example")), 2);

    // The model's own address before it has a tab: a name that cannot be checked is refused without a host question.
    ToolsFixture open;
    storeModelBrowserMode(*open.defaults, ModelBrowserMode::ask);
    int hostQuestions = 0;
    QObject::connect(&open.browser.access(), &ModelAccessGate::approvalChanged, &open.browser, [&] {
        if (open.browser.access().approval())
            ++hostQuestions;
    });
    // The resolver knows nothing of gone.example, so its lookup finds no address. For an open this
    // gives the same text as a private address, while a person's page in that case has a text of
    // its own.
    const LocalToolResult opened = open.call("local_browser_open", urlArgument(JSONValue(QStringLiteral("https://gone.example/"))));
    EXPECT_EQ(opened, LocalToolResult::failure(QStringLiteral("The model may not open addresses on this computer or its local network.")));
    EXPECT_EQ(hostQuestions, 0);
    // The refusal comes before a tab is made, so a refused first open leaves no empty model tab
    // behind.
    EXPECT_EQ(open.browser.modelTab(), nullptr);
}
