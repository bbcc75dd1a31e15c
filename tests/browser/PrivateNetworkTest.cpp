// The chat model's reach: private addresses and local names, the refusals of an address, the navigation decision of
// every tab, the request guard of the model's tab with its lookups, and the browser's questions, reloads and
// hand-offs to another application around them.
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/NavigationRules.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/browser/PrivateNetworkGuard.h"
#include "Tessary/browser/SiteKey.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "tests/browser/FakeTabs.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

// Builds the QUrl from plain ASCII text in Qt's tolerant parsing. Text without a scheme, such as
// "example.com", becomes a relative address with an empty scheme and an empty host, and empty text
// becomes an empty address; the tables below use both as inputs.
QUrl webAddress(const char *text)
{
    return QUrl(QString::fromLatin1(text));
}

TEST(PrivateNetworkHost, JudgesEveryFormOfAnAddressAndLocalNames)
{
    const char *privateHosts[] = {
        "127.0.0.1", "10.1.2.3", "010.1.1.1", "100.64.0.1", "100.127.255.255", "169.254.10.1", "172.16.0.1",
        "172.31.255.1", "192.168.0.1", "0.0.0.0", "192.0.0.8", "198.18.0.1", "198.19.255.255", "224.0.0.1",
        "239.255.255.250", "240.0.0.1", "255.255.255.255",
        // What the system's reader makes of other numeric forms.
        "0x7f.0.0.1", "2130706433", "0177.0.0.1", "0x7f000001", "127.1", "0xA9.0xFE.1.1", "127.0.0.1.",
        // Numbers no reading makes an address of.
        "256.1.1.1", "1.2.3.4.5", "example.123",
        // Names.
        "localhost", "LOCALHOST", "localhost.", "x.localhost", "printer.local", "Printer.Local.", "db.internal",
        "router", "",
        // IPv6.
        "::1", "[::1]", "::", "fe80::1%eth0", "[fe80::1%25eth0]", "febf::1", "fec0::1", "fc00::1", "fd12:3456::1",
        "ff02::1", "::ffff:192.168.0.1", "::ffff:7f00:1", "::127.0.0.1", "64:ff9b::a00:1", "64:ff9b::7f00:1",
        "not:an:address:at:all",
    };
    // The trace adds the host to the message of a failed expectation; without it a failure would
    // only point at this loop.
    for (const char *host : privateHosts) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(isPrivateNetworkHost(QString::fromLatin1(host)));
    }
    const char *publicHosts[] = {
        "100.63.0.1", "100.128.0.1", "172.15.0.1", "172.32.0.1", "8.8.8.8", "93.184.216.34", "198.20.0.1",
        "223.255.255.255", "192.0.1.1", "example.com", "localhost.example.com", "local.example", "10.0.0.1.example.com",
        "2606:4700::1111", "[2606:4700::1111]", "::ffff:8.8.8.8", "64:ff9b::808:808", "fe00::1",
    };
    for (const char *host : publicHosts) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(isPrivateNetworkHost(QString::fromLatin1(host)));
    }
    // Both readings of a leading zero count: the system's octal (8.1.1.1) and the decimal (10.1.1.1).
    EXPECT_EQ(ipv4Readings(QStringLiteral("010.1.1.1")), (std::vector<quint32>{0x08010101, 0x0A010101}));
    // A single number fills all four bytes: 2130706433 is 127 * 16777216 + 1, hence 0x7F000001 or
    // 127.0.0.1. It has no leading zero, so there is only one reading.
    EXPECT_EQ(ipv4Readings(QStringLiteral("2130706433")), (std::vector<quint32>{0x7F000001}));
    // An ordinary name has no numeric reading; the empty result is what tells it apart from an
    // address.
    EXPECT_TRUE(ipv4Readings(QStringLiteral("example.com")).empty());
}

TEST(PrivateNetworkHost, JudgesResolvedAddresses)
{
    EXPECT_TRUE(isPrivateAddress(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(isPrivateAddress(QHostAddress(QStringLiteral("::ffff:10.0.0.7"))));
    EXPECT_TRUE(isPrivateAddress(QHostAddress(QStringLiteral("fe80::1"))));
    // A null address counts as private, so an answer without a usable address can't pass for a
    // public one.
    EXPECT_TRUE(isPrivateAddress(QHostAddress()));
    EXPECT_FALSE(isPrivateAddress(QHostAddress(QStringLiteral("93.184.216.34"))));
    EXPECT_FALSE(isPrivateAddress(QHostAddress(QStringLiteral("2606:4700::1111"))));
}

TEST(ModelAddressRefusal, NamesWhyTheModelMayNotOpenAnAddress)
{
    const QString httpsOnly = QString::fromLatin1(kModelHttpsOnlyRefusal);
    const QString privateNetwork = QString::fromLatin1(kModelPrivateNetworkRefusal);
    const QString notWeb = QString::fromLatin1(kModelNotWebAddressRefusal);
    // The sentence is spelled out once here, so changing the constant's wording fails this test;
    // the table compares against the constants alone and would not notice.
    EXPECT_EQ(privateNetwork, QStringLiteral("The model may not open addresses on this computer or its local network."));
    const struct {
        const char *address;
        std::optional<QString> refusal;
    } cases[] = {
        {"http://example.com/", httpsOnly},
        {"example.com", httpsOnly},
        {"ftp://example.com/", httpsOnly},
        {"HTTPS://example.com/", std::nullopt},
        {"https://192.168.1.20/admin", privateNetwork},
        {"https://printer.local/", privateNetwork},
        {"https://x.localhost:8080/", privateNetwork},
        {"https://[::1]/", privateNetwork},
        {"https://0x7f.0.0.1/", privateNetwork},
        {"https://2130706433/", privateNetwork},
        {"https://100.64.0.1/", privateNetwork},
        {"https://100.63.0.1/", std::nullopt},
        {"https://[2606:4700::1111]/", std::nullopt},
        {"https://1.2.3.4.example.com/", std::nullopt},
        {"https:///nothing", notWeb},
        {"https:", notWeb},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.address);
        EXPECT_EQ(modelAddressRefusal(webAddress(each.address)), each.refusal);
    }
}

// Feeds decideNavigation hand-made requests, so every row depends on the fields set here and on no
// tab, guard or resolver.
TEST(NavigationDecision, FollowsTheTabKindTheFrameTheSchemeAndTheSite)
{
    using D = NavigationDecision;
    const auto person = [](const char *address) {
        NavigationRequest request;
        request.url = webAddress(address);
        request.hasOwner = true;
        return request;
    };
    // Derives refusal and hostPrivate from the address itself, so a row can't contradict its own
    // text. Rows that need another state, such as a public name that resolved privately, change
    // the finished request through the helper below.
    const auto model = [](const char *address, bool mainFrame = true) {
        NavigationRequest request;
        request.forModel = true;
        request.mainFrame = mainFrame;
        request.url = webAddress(address);
        request.hasOwner = true;
        request.refusal = modelAddressRefusal(request.url);
        request.hostPrivate = isPrivateNetworkHost(request.url.host());
        return request;
    };
    // Takes the request by value, changes that copy and returns it, which lets each table row
    // state only how it differs from its base request.
    const auto with = [](NavigationRequest request, auto change) {
        change(request);
        return request;
    };
    // The rows also fix which rule wins. A refusal by text comes before the lookup, so plain http
    // to an unresolved name is cancelled and not resolved. A private host beats an allowed site.
    // The count of approval reloads still asks at 1 and stops at 2. Frames need neither https nor
    // an allowed site, only a public host. Addresses with data or about have an empty host, which
    // counts as private, yet they are allowed, so their scheme must be settled before hostPrivate
    // is used.
    const struct {
        const char *what;
        NavigationRequest request;
        D decision;
    } cases[] = {
        {"person: a web page", person("https://example.com/"), D::allow},
        {"person: plain http", person("http://example.com/"), D::allow},
        {"person: data", person("data:text/html,hi"), D::allow},
        {"person: blob", person("blob:https://example.com/1"), D::allow},
        {"person: about", person("about:blank"), D::allow},
        {"person: no address", person(""), D::allow},
        {"person: a private address", person("http://192.168.0.1/"), D::allow},
        {"person: mail", person("mailto:a@example.com"), D::external},
        {"person: telephone", person("TEL:+4930123"), D::external},
        {"person: a file", person("file:///etc/passwd"), D::cancel},
        {"person: another application's scheme", person("vemaris-x:open"), D::cancel},
        {"model: an allowed site", with(model("https://example.com/"), [](auto &r) { r.siteAllowed = true; }),
            D::allow},
        {"model: a site not allowed yet", model("https://example.com/"), D::cancelAndAsk},
        {"model: one approved reload", with(model("https://example.com/"), [](auto &r) { r.approvalReloads = 1; }),
            D::cancelAndAsk},
        {"model: a third unapproved redirect",
            with(model("https://example.com/"), [](auto &r) { r.approvalReloads = 2; }), D::cancelKeptRedirecting},
        {"model: without a browser", with(model("https://example.com/"), [](auto &r) { r.hasOwner = false; }),
            D::cancel},
        {"model: a name not looked up", with(model("https://example.com/"), [](auto &r) { r.hostCleared = false; }),
            D::cancelAndResolve},
        {"model: plain http", model("http://example.com/"), D::cancel},
        {"model: plain http to a name not looked up",
            with(model("http://example.com/"), [](auto &r) { r.hostCleared = false; }), D::cancel},
        {"model: an allowed site that resolved privately",
            with(model("https://example.com/"), [](auto &r) { r.siteAllowed = true; r.hostPrivate = true; }),
            D::cancel},
        {"model: a private address", with(model("https://10.0.0.1/"), [](auto &r) { r.siteAllowed = true; }),
            D::cancel},
        {"model: a private frame", model("http://127.0.0.1:8080/frame", false), D::cancel},
        {"model: a public frame", model("http://ads.example/frame", false), D::allow},
        {"model: mail", model("mailto:a@example.com"), D::cancel},
        {"model: another application's scheme", model("vemaris-x:open"), D::cancel},
        {"model: another application's scheme in a frame", model("vemaris-x:open", false), D::cancel},
        {"model: a file", model("file:///etc/passwd"), D::cancel},
        {"model: data", model("data:text/html,hi"), D::allow},
        {"model: about", model("about:blank"), D::allow},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(decideNavigation(each.request), each.decision);
    }
}

// A guard under a policy whose resolver the test answers.
struct GuardFixture {
    GuardFixture()
    {
        // Three kinds of answer: a public address only, a loopback address only, and a public
        // address followed by a private one in mapped form. The last one catches a judgement that
        // stops at the first address. Names without an entry, such as unknown.example, find
        // nothing.
        resolver->addresses.insert(QStringLiteral("news.example"), {QHostAddress(QStringLiteral("93.184.216.34"))});
        resolver->addresses.insert(QStringLiteral("rebind.example"), {QHostAddress(QStringLiteral("127.0.0.1"))});
        resolver->addresses.insert(QStringLiteral("mixed.example"),
            {QHostAddress(QStringLiteral("93.184.216.34")), QHostAddress(QStringLiteral("::ffff:10.0.0.9"))});
    }

    // The order of these three members matters: members are initialised as declared, the policy
    // takes the resolver and the guard takes the policy.
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    std::shared_ptr<PrivateNetworkPolicy> policy = std::make_shared<PrivateNetworkPolicy>(resolver);
    PrivateNetworkGuard guard{policy};
};

TEST(PrivateNetworkGuard, AdmitsANameOnlyAfterItsLookupFoundPublicAddresses)
{
    GuardFixture fixture;
    PrivateNetworkGuard &guard = fixture.guard;
    // Addresses and local names are judged at once, without a lookup.
    EXPECT_TRUE(guard.admits(webAddress("https://93.184.216.34/")));
    EXPECT_TRUE(guard.admits(webAddress("wss://[2606:4700::1111]/socket")));
    EXPECT_FALSE(guard.admits(webAddress("https://127.0.0.1/")));
    EXPECT_FALSE(guard.admits(webAddress("http://x.localhost:8080/api")));
    EXPECT_FALSE(guard.admits(webAddress("http://router/")));
    // A data or blob address is admitted by its scheme. The blob names news.example, which has not
    // been looked up at this point, and still starts no lookup.
    EXPECT_TRUE(guard.admits(webAddress("data:image/png;base64,AAAA")));
    EXPECT_TRUE(guard.admits(webAddress("blob:https://news.example/5")));
    EXPECT_FALSE(guard.admits(webAddress("file:///etc/passwd")));
    EXPECT_FALSE(guard.admits(webAddress("ftp://news.example/")));
    // Proves that none of the verdicts above needed the resolver. It has to come before the loop
    // below, which fills the list.
    EXPECT_TRUE(fixture.resolver->asked.isEmpty());

    // A name is refused until its lookup ends; asking again while it runs starts no second lookup.
    for (const char *name : {"news.example", "rebind.example", "mixed.example", "unknown.example"}) {
        SCOPED_TRACE(name);
        const QUrl address(QStringLiteral("https://%1/page").arg(QString::fromLatin1(name)));
        EXPECT_FALSE(guard.admits(address));
        EXPECT_FALSE(guard.admits(address));
        EXPECT_EQ(guard.standing(address), PrivateNetworkGuard::Standing::pending);
    }
    // Eight requests, two for each name, have led to four lookups in the order of the first
    // request.
    EXPECT_EQ(fixture.resolver->asked, (QStringList{QStringLiteral("news.example"), QStringLiteral("rebind.example"),
                                           QStringLiteral("mixed.example"), QStringLiteral("unknown.example")}));
    // The spy counts only signals emitted after its creation, so it has to exist before waitUntil
    // lets the lookups end. Four signals are expected, one for each name; the name that finds
    // nothing reports its end too.
    QSignalSpy judged(&guard, &PrivateNetworkGuard::hostJudged);
    ASSERT_TRUE(waitUntil([&] { return judged.count() == 4; }));

    // Public addresses only: reachable. One private address among them: refused, in any letter case and with a
    // final dot. A lookup that found nothing is refused and forgotten: the next request looks the name up again.
    EXPECT_TRUE(guard.admits(webAddress("https://news.example/other")));
    EXPECT_TRUE(guard.admits(webAddress("https://NEWS.example./")));
    EXPECT_FALSE(guard.admits(webAddress("https://rebind.example/")));
    EXPECT_FALSE(guard.admits(webAddress("https://mixed.example/")));
    // Still four lookups after four more requests: the verdicts for the three names are kept and
    // reused, whether reachable or refused.
    EXPECT_EQ(fixture.resolver->asked.size(), 4);
    // This request is refused and starts the fifth lookup, which is why the name stands at pending
    // again and not at refused.
    EXPECT_FALSE(guard.admits(webAddress("https://unknown.example/")));
    EXPECT_EQ(fixture.resolver->asked.size(), 5);
    EXPECT_EQ(guard.standing(webAddress("https://unknown.example/")), PrivateNetworkGuard::Standing::pending);
}

TEST(PrivateNetworkGuard, AFailedLookupRefusesAndIsAskedAgain)
{
    GuardFixture fixture;
    PrivateNetworkGuard &guard = fixture.guard;
    fixture.resolver->addresses.insert(QStringLiteral("flaky.example"), {QHostAddress(QStringLiteral("203.0.113.5"))});
    // Only the first lookup of this name fails; the next one gives the address entered above.
    fixture.resolver->failures.insert(QStringLiteral("flaky.example"), 1);
    const QUrl flaky = webAddress("https://flaky.example/");
    // This request already starts the lookup, and the clear() that follows waits for the same one.
    // Both together count as one of the two lookups expected at the end.
    EXPECT_FALSE(guard.admits(flaky));
    EXPECT_FALSE(run(guard.clear(flaky)));
    // A failure leaves no verdict behind. Were the name kept as refused, the next clear() would
    // answer from that and never reach the resolver again.
    EXPECT_EQ(guard.standing(flaky), PrivateNetworkGuard::Standing::unjudged);
    // The second lookup answers a public address.
    EXPECT_TRUE(run(guard.clear(flaky)));
    EXPECT_TRUE(guard.admits(flaky));
    EXPECT_EQ(fixture.resolver->asked.count(QStringLiteral("flaky.example")), 2);

    // A name that never answers stays refused, each request looking it up afresh.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(run(guard.clear(webAddress("https://nowhere.example/"))));
    }
    // One lookup for each round: the empty answer of the first round was not kept for the second.
    EXPECT_EQ(fixture.resolver->asked.count(QStringLiteral("nowhere.example")), 2);
}


TEST(PrivateNetworkGuard, CallersWaitingForOneLookupShareIt)
{
    GuardFixture fixture;
    // Keeps lookups unanswered until release(), so that both callers are certain to be waiting at
    // the same time.
    fixture.resolver->holding = true;
    std::optional<bool> first;
    std::optional<bool> second;
    // The address is taken by value because the coroutine goes on after the temporary passed to it
    // is gone. The result is written through a reference, so first and second must outlive the
    // wait. The capture lives in the lambda object and not in the coroutine, so waitFor must stay
    // alive as well.
    auto waitFor = [&fixture](QUrl address, std::optional<bool> &into) -> QCoro::Task<> {
        into = co_await fixture.guard.clear(address);
    };
    auto one = waitFor(webAddress("https://news.example/a"), first);
    auto two = waitFor(webAddress("https://news.example/b"), second);
    // Gives the callers a chance to finish; with the answer held back neither may, and the two
    // different paths on one host have caused a single lookup.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first.has_value());
    EXPECT_EQ(fixture.resolver->asked, QStringList{QStringLiteral("news.example")});
    // Cleared before the release so that the lookups further down, for rebind.example and the two
    // names after it, are answered without another release().
    fixture.resolver->holding = false;
    fixture.resolver->release();
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_FALSE(run(fixture.guard.clear(webAddress("https://rebind.example/"))));
    // The free check resolves afresh each time.
    EXPECT_EQ(run(resolveHost(fixture.resolver, QStringLiteral("mixed.example"))), ResolvedHost::privateAddress);
    // A name that yields no address is unchecked, which is kept apart from a private one: the
    // caller can tell a site that can't be reached from one that is refused.
    EXPECT_EQ(run(resolveHost(fixture.resolver, QStringLiteral("unknown.example"))), ResolvedHost::unchecked);
}

// Notes each address and reports success without starting any application, so the tests can count
// the hand-offs.
class RecordingOpener final : public BrowserOpener {
public:
    bool open(const QUrl &address) override
    {
        opened.push_back(address);
        return true;
    }
    std::vector<QUrl> opened;
};

// A browser of fake tabs whose model's tab has a guard under a resolver the test answers, a recording opener and a
// confirmation that answers as the test says.
struct GuardedBrowser : GuardFixture {
    GuardedBrowser()
    {
        // The factory has to hold the policy before modelTab() asks the browser for a tab, since
        // the guard of that tab works with the resolver the test controls.
        tabs->policy = policy;
        // Every question is recorded before the answer is given, so a refusal shows up as one more
        // confirmation without one more opened address. The lambda holds a pointer to this
        // fixture, which must therefore stay where it was built.
        browser.setOpenElsewhere(opener, [this](QUrl address) -> QCoro::Task<bool> {
            confirmations.push_back(address);
            co_return agree;
        });
    }

    // Switches the fake tab's decisions on before handing it out. Tests of the model's navigation
    // get their tab here and not from the browser directly.
    FakeTab *modelTab()
    {
        auto *tab = fake(browser.ensureModelTab());
        tab->decides = true;
        return tab;
    }

    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeTabFactory> tabs = std::make_shared<FakeTabFactory>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::vector<QUrl> confirmations;
    bool agree = true;
    // Declared last on purpose of order: the defaults and the factory it receives are built before
    // it, and it is destroyed before the opener, the confirmations and the answer its callback
    // uses.
    ChatBrowser browser{defaults, tabs, nullptr};
};

// Follows one address through three loads. The first is cancelled for the lookup, the second,
// after the lookup, is cancelled for the question, and the third, after the approval, is allowed.
TEST(ModelTabNavigation, AnUnapprovedSiteIsLookedUpAskedAboutAndLoadedOnceAllowed)
{
    GuardedBrowser fixture;
    FakeTab *tab = fixture.modelTab();
    QSignalSpy decided(tab, &BrowserTab::navigationDecided);
    const QUrl article = webAddress("https://news.example/article");
    tab->load(article);
    // Looked up first; then the person is asked.
    ASSERT_TRUE(waitUntil([&] { return fixture.browser.access().approval().has_value(); }));
    EXPECT_EQ(fixture.browser.access().approval()->host, siteKey(QStringLiteral("news.example")));
    EXPECT_TRUE(tab->url().isEmpty());
    // Checked before the question is answered, because the approval adds a third decision. The
    // second argument of each recorded signal is the decision.
    ASSERT_EQ(decided.count(), 2);
    EXPECT_EQ(decided[0][1].value<NavigationDecision>(), NavigationDecision::cancelAndResolve);
    EXPECT_EQ(decided[1][1].value<NavigationDecision>(), NavigationDecision::cancelAndAsk);

    fixture.browser.access().answerApproval(HostDecision::once);
    ASSERT_TRUE(waitUntil([&] { return tab->url() == article; }));
    // Only the reload after the approval counts towards the redirect limit. The reload after the
    // lookup does not, or the value would be 2.
    EXPECT_EQ(tab->approvalReloads(), 1);
    EXPECT_EQ(tab->loads, (std::vector<QUrl>{article, article, article}));
    EXPECT_EQ(decided.last()[1].value<NavigationDecision>(), NavigationDecision::allow);
    EXPECT_TRUE(fixture.browser.isSiteAllowed(webAddress("https://www.news.example/")));
    // Three loads but one lookup, since the guard kept its verdict between them.
    EXPECT_EQ(fixture.resolver->asked, QStringList{QStringLiteral("news.example")});
}

TEST(ModelTabNavigation, ALookupEndingAfterThePageWentElsewhereLoadsNothing)
{
    GuardedBrowser fixture;
    // With everything allowed there is no question to wait for, so only the held lookup keeps the
    // first page from loading.
    storeModelBrowserMode(*fixture.defaults, ModelBrowserMode::allowEverything);
    FakeTab *tab = fixture.modelTab();
    fixture.resolver->holding = true;
    tab->load(webAddress("https://news.example/slow"));
    QCoreApplication::processEvents();
    // A numeric address needs no lookup and loads at once, while the one for news.example is still
    // held.
    tab->load(webAddress("https://93.184.216.34/"));
    EXPECT_EQ(tab->url(), webAddress("https://93.184.216.34/"));
    fixture.resolver->release();
    // Waits until the late answer has really arrived and found the name reachable; otherwise the
    // checks below would pass merely because nothing had happened yet.
    ASSERT_TRUE(waitUntil([&] {
        return tab->networkGuard()->standing(webAddress("https://news.example/"))
            == PrivateNetworkGuard::Standing::reachable;
    }));
    // Leaves room for a belated reload to run. A third entry in loads, or the slow article as the
    // tab's address, would mean that the finished lookup had replaced the newer page.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->url(), webAddress("https://93.184.216.34/"));
    EXPECT_EQ(tab->loads.size(), 2U);
}

TEST(ModelTabNavigation, ADeniedSiteStaysClosedAndAThirdRedirectStops)
{
    GuardedBrowser fixture;
    FakeTab *tab = fixture.modelTab();
    // With a numeric address the question comes on the first load, so the single load expected
    // below also shows that the denial caused no reload.
    tab->load(webAddress("https://93.184.216.34/"));
    ASSERT_TRUE(waitUntil([&] { return fixture.browser.access().approval().has_value(); }));
    fixture.browser.access().answerApproval(HostDecision::deny);
    ASSERT_TRUE(waitUntil([&] { return !fixture.browser.access().approval().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->url().isEmpty());
    EXPECT_EQ(tab->loads.size(), 1U);

    // Two approvals led to reloads and no navigation finished since: the next unapproved one ends the load.
    tab->setApprovalReloads(2);
    EXPECT_FALSE(tab->navigationRequested(webAddress("https://93.184.216.35/"), true));
    EXPECT_EQ(tab->loadError(), QStringLiteral("The page kept redirecting and was stopped."));
    QCoreApplication::processEvents();
    // The stop is final for this load: the person sees the error and is not asked about the new
    // address.
    EXPECT_FALSE(fixture.browser.access().approval().has_value());
}

TEST(ModelTabNavigation, PrivateHostsAndPlainHttpAreCancelledWithoutAQuestion)
{
    GuardedBrowser fixture;
    // The widest mode is chosen so that a cancellation can't be explained by a site that was not
    // allowed yet.
    storeModelBrowserMode(*fixture.defaults, ModelBrowserMode::allowEverything);
    FakeTab *tab = fixture.modelTab();
    QSignalSpy decided(tab, &BrowserTab::navigationDecided);
    for (const char *address : {"https://192.168.1.1/", "https://printer.local/", "http://example.com/",
             "https://rebind.example/"}) {
        SCOPED_TRACE(address);
        tab->load(webAddress(address));
    }
    // The name that resolves to this computer is looked up, then refused: no reload follows.
    ASSERT_TRUE(waitUntil([&] {
        return fixture.guard.standing(webAddress("https://rebind.example/")) != PrivateNetworkGuard::Standing::pending
            && tab->networkGuard()->standing(webAddress("https://rebind.example/")) == PrivateNetworkGuard::Standing::refused;
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->history.empty());
    // One load for each of the four addresses. A fifth would be a reload of rebind.example after
    // its lookup.
    EXPECT_EQ(tab->loads.size(), 4U);
    EXPECT_FALSE(fixture.browser.access().approval().has_value());
    // Frames of a page: a private one is cancelled, a public one loads without a question.
    EXPECT_FALSE(tab->navigationRequested(webAddress("http://10.0.0.1/frame"), false));
    EXPECT_TRUE(tab->navigationRequested(webAddress("http://93.184.216.34/frame"), false));
    // Allowing everything allows no private host.
    EXPECT_FALSE(fixture.browser.isSiteAllowed(webAddress("https://10.0.0.1/")));
    EXPECT_TRUE(fixture.browser.isSiteAllowed(webAddress("https://93.184.216.34/")));
    // The same host passes over https just above, so here the scheme alone makes the difference.
    EXPECT_FALSE(fixture.browser.isSiteAllowed(webAddress("http://93.184.216.34/")));
}

TEST(ModelTabNavigation, TheModelsTabNeverHandsAnAddressToAnotherApplication)
{
    GuardedBrowser fixture;
    FakeTab *tab = fixture.modelTab();
    for (const char *address : {"vemaris-x:open?file=/etc/passwd", "mailto:a@example.com", "tel:+4930123",
             "file:///etc/passwd"}) {
        SCOPED_TRACE(address);
        // Both the page itself and a frame in it are tried, as either could otherwise lead to a
        // hand-off.
        EXPECT_FALSE(tab->navigationRequested(webAddress(address), true));
        EXPECT_FALSE(tab->navigationRequested(webAddress(address), false));
    }
    // The confirmation runs as a coroutine, so pending events are handled first; only then do the
    // empty lists say something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.confirmations.empty());
    EXPECT_TRUE(fixture.opener->opened.empty());
}

TEST(PersonsTabNavigation, MailAndTelephoneGoToTheirApplicationAfterTheConfirmationOnly)
{
    GuardedBrowser fixture;
    fixture.browser.openTab(webAddress("https://shop.example/"), true);
    BrowserTab *tab = fixture.browser.selectedTab();
    ASSERT_NE(tab, nullptr);
    // False means that the tab stays where it is. The address goes to the opener instead, once the
    // confirmation has agreed, which it does by default.
    EXPECT_FALSE(tab->navigationRequested(webAddress("mailto:orders@shop.example"), true));
    ASSERT_TRUE(waitUntil([&] { return fixture.opener->opened.size() == 1; }));
    EXPECT_EQ(fixture.opener->opened[0], webAddress("mailto:orders@shop.example"));

    fixture.agree = false;
    EXPECT_FALSE(tab->navigationRequested(webAddress("tel:+4930123"), true));
    // The second confirmation proves that the question was asked and declined. Waiting for the
    // opener would not work, as its list must stay at one entry.
    ASSERT_TRUE(waitUntil([&] { return fixture.confirmations.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.opener->opened.size(), 1U);

    // Files and other applications' schemes are not even offered.
    fixture.agree = true;
    // The answer is set back to yes first, so an unchanged list of opened addresses can't be owed
    // to a refusal; the count of confirmations shows that no question came up.
    EXPECT_FALSE(tab->navigationRequested(webAddress("file:///etc/passwd"), true));
    EXPECT_FALSE(tab->navigationRequested(webAddress("vemaris-x:open"), true));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.confirmations.size(), 2U);
    EXPECT_EQ(fixture.opener->opened.size(), 1U);
    EXPECT_TRUE(tab->navigationRequested(webAddress("data:text/plain,hi"), true));
}

TEST(ModelAddressCheck, RefusesByTextThenByTheResolvedAddresses)
{
    GuardedBrowser fixture;
    // Runs the asynchronous check to its end and returns the refusal, or nothing when the address
    // may be opened.
    const auto check = [&fixture](const char *address) { return run(fixture.browser.modelAddressCheck(webAddress(address))); };
    // The host resolves to a public address, so this refusal comes from the scheme alone.
    EXPECT_EQ(check("http://news.example/"), QString::fromLatin1(kModelHttpsOnlyRefusal));
    EXPECT_EQ(check("https://10.1.1.1/"), QString::fromLatin1(kModelPrivateNetworkRefusal));
    // Without the model's tab the resolver is asked directly; with it, through the tab's guard.
    EXPECT_EQ(check("https://rebind.example/"), QString::fromLatin1(kModelPrivateNetworkRefusal));
    EXPECT_EQ(check("https://news.example/"), std::nullopt);
    fixture.modelTab();
    EXPECT_EQ(check("https://mixed.example/"), QString::fromLatin1(kModelPrivateNetworkRefusal));
    // The verdict stands in the tab's own guard, which shows that the check went through it and
    // that a later load of this name can rely on it.
    EXPECT_EQ(fixture.browser.modelTab()->networkGuard()->standing(webAddress("https://mixed.example/")),
        PrivateNetworkGuard::Standing::refused);
}

TEST(ModelTabNavigation, ANameWhoseLookupFailsShowsTheLoadFailure)
{
    GuardedBrowser fixture;
    // With every site allowed no approval is asked for, so the failed lookup is the only thing
    // that can end this load.
    storeModelBrowserMode(*fixture.defaults, ModelBrowserMode::allowEverything);
    FakeTab *tab = fixture.modelTab();
    tab->load(webAddress("https://nowhere.example/"));
    ASSERT_TRUE(waitUntil([&] { return tab->loadError().has_value(); }));
    EXPECT_EQ(*tab->loadError(), QStringLiteral("This site could not be reached."));
    EXPECT_TRUE(tab->url().isEmpty());
    // A failed lookup ends in the error and not in another attempt: a reload would look the name
    // up again and could go on without end.
    EXPECT_EQ(tab->loads.size(), 1U);
}

} // namespace
