// The chat model's access gate: the mode, the two allowed lists, and the questions to the person with their
// suspended callers.
#include "Tessary/browser/ModelAccessGate.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// A caller of the gate, run until it suspends; its answer arrives later.
template<typename T>
struct Caller {
    // Shared with the coroutine that call() starts. That coroutine may still be suspended when the
    // Caller is copied or dropped, and its own pointer keeps the place for the answer alive until
    // it writes there.
    std::shared_ptr<std::optional<T>> outcome = std::make_shared<std::optional<T>>();
    [[nodiscard]] bool answered() const { return outcome->has_value(); }
    // Needs answered() to be true: the first star follows the pointer, the second reads the
    // optional, which holds nothing before the answer comes.
    [[nodiscard]] T value() const { return **outcome; }
};

// Awaits the task in a small coroutine of its own and returns at once. A QCoro task starts running
// when it is created, so an answer that needs no question is already in the Caller on return;
// otherwise it arrives once the gate has been answered and the event loop has run. With an order
// vector, the name is noted as the caller resumes, which lets a test compare the order of
// resumption with that of the calls.
template<typename T>
Caller<T> call(QCoro::Task<T> task, std::vector<QString> *order = nullptr, QString name = {})
{
    Caller<T> caller;
    // Everything is passed as a parameter and nothing is captured. Parameters are kept in the
    // coroutine's frame, whereas the lambda object is gone at the end of this statement, so a
    // capture would dangle after the first suspension.
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> outcome, std::vector<QString> *order,
        QString name) -> QCoro::Task<> {
        *outcome = co_await std::move(task);
        if (order)
            order->push_back(name);
    }(std::move(task), caller.outcome, order, std::move(name));
    return caller;
}

// Lets every scheduled resumption run.
void settle()
{
    // Several turns, since what runs in one turn can schedule work for another. processEvents()
    // does not wait for new events, so with nothing pending the loop ends at once.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// The tests compare whole lists, so the order and any duplicate count as well as the members.
QStringList sites(const Defaults &defaults, const char *key)
{
    return storedBrowserSites(defaults, key);
}

// Writes the mode even when it is ask, so a test starts from a stored mode and not from the
// fallback for an empty store.
std::shared_ptr<MemoryDefaults> defaultsWithMode(ModelBrowserMode mode)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    storeModelBrowserMode(*defaults, mode);
    return defaults;
}

} // namespace

TEST(ModelBrowserMode, StoredModeWinsAndTheOlderSwitchDecidesOnlyWithoutOne)
{
    const QString modeKey = QString::fromLatin1(kModelBrowserModeKey);
    const QString legacyKey = QString::fromLatin1(kLegacyModelBrowserKey);
    struct Case {
        const char *name;
        // An invalid QVariant stands for a key that is not written at all. That differs from a
        // stored false, which is a valid value.
        QVariant mode;
        QVariant legacy;
        ModelBrowserMode expected;
    };
    // A stored text that is a mode's raw value wins over the older switch. Anything else leaves
    // the decision to the switch, and without a switch the result is ask. Raw values are compared
    // with their case, so "Ask" is not one; the number 3 with the switch at false gives off. The
    // switch also counts as off when it is kept as the text "false".
    const Case cases[] = {
        {"stored mode, older switch off", QStringLiteral("rememberSites"), false, ModelBrowserMode::rememberSites},
        {"every raw value", QStringLiteral("ownTabOnly"), QVariant(), ModelBrowserMode::ownTabOnly},
        {"off", QStringLiteral("off"), true, ModelBrowserMode::off},
        {"allow everything", QStringLiteral("allowEverything"), QVariant(), ModelBrowserMode::allowEverything},
        {"nothing stored", QVariant(), QVariant(), ModelBrowserMode::ask},
        {"only the older switch, off", QVariant(), false, ModelBrowserMode::off},
        {"only the older switch, on", QVariant(), true, ModelBrowserMode::ask},
        {"the older switch as the settings file keeps it", QVariant(), QStringLiteral("false"), ModelBrowserMode::off},
        {"no raw value: the older switch decides", QStringLiteral("remember"), false, ModelBrowserMode::off},
        {"no raw value, no switch", QStringLiteral("Ask"), QVariant(), ModelBrowserMode::ask},
        {"not a text", 3, false, ModelBrowserMode::off},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        MemoryDefaults defaults;
        if (test.mode.isValid())
            defaults.setValue(modeKey, test.mode);
        if (test.legacy.isValid())
            defaults.setValue(legacyKey, test.legacy);
        EXPECT_EQ(currentModelBrowserMode(defaults), test.expected);
    }

    // Through the settings file, a Bool written by an earlier build.
    QTemporaryDir folder;
    SettingsDefaults file(folder.filePath(QStringLiteral("defaults.ini")));
    file.setValue(legacyKey, false);
    // Written out before a second SettingsDefaults is opened on the same path below, so that the
    // value is in the file for it.
    file.sync();
    EXPECT_EQ(currentModelBrowserMode(SettingsDefaults(folder.filePath(QStringLiteral("defaults.ini")))),
        ModelBrowserMode::off);
}

TEST(ModelAccessGate, EachModeDecidesWhichQuestionsArePutAndOpeningNeverGrantsReading)
{
    // How a read is expected to end: with a question and a suspended caller, or at once with the
    // access given or refused.
    enum class Read { asks, allowedSilently, refusedSilently };
    struct Case {
        ModelBrowserMode mode;
        // Whether opening new.example, which is on neither list, puts a question; if not, it is
        // allowed at once.
        bool newSiteAsks;
        Read newPage;
        // opened.example is on the list for opening alone, so this column matches newPage in each
        // mode: being allowed to open a site gives no right to read the person's page there.
        Read pageOfOpenedSite;
        // read.example is on the reading list and is asked for as mail.read.example, which shows
        // that an entry covers the site's subdomains.
        Read pageOfReadSite;
    };
    // The reading list makes a difference under ask and rememberSites. With ownTabOnly and off a
    // read is refused even for a listed site, and with allowEverything it is allowed even for an
    // unlisted one.
    const Case cases[] = {
        {ModelBrowserMode::ask, true, Read::asks, Read::asks, Read::allowedSilently},
        {ModelBrowserMode::rememberSites, true, Read::asks, Read::asks, Read::allowedSilently},
        {ModelBrowserMode::ownTabOnly, true, Read::refusedSilently, Read::refusedSilently, Read::refusedSilently},
        {ModelBrowserMode::allowEverything, false, Read::allowedSilently, Read::allowedSilently, Read::allowedSilently},
        {ModelBrowserMode::off, true, Read::refusedSilently, Read::refusedSilently, Read::refusedSilently},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(rawValue(test.mode).toStdString());
        // A new store and a new gate for each mode, so that no answer from one row can decide a
        // question in the next.
        auto defaults = defaultsWithMode(test.mode);
        defaults->setValue(QString::fromLatin1(kModelBrowserSitesKey), QStringList{QStringLiteral("opened.example")});
        defaults->setValue(QString::fromLatin1(kModelBrowserReadSitesKey), QStringList{QStringLiteral("read.example")});
        ModelAccessGate gate(defaults);
        int questions = 0;
        QObject::connect(&gate, &ModelAccessGate::questionAsked, [&questions] { ++questions; });

        // A site allowed for opening opens without a question in every mode.
        const auto opened = call(gate.mayOpen(QStringLiteral("www.opened.example")));
        // No settle() comes before this: a caller that needs no question has its answer when
        // mayOpen returns. The assertion also guards value() in the next line.
        ASSERT_TRUE(opened.answered());
        EXPECT_TRUE(opened.value());

        const auto fresh = call(gate.mayOpen(QStringLiteral("www.new.example")));
        EXPECT_EQ(gate.approval().has_value(), test.newSiteAsks);
        EXPECT_EQ(fresh.answered(), !test.newSiteAsks);
        if (test.newSiteAsks) {
            EXPECT_EQ(gate.approval()->host, QStringLiteral("new.example"));
            // Denied, so that this answer leaves no permission behind that could affect the page
            // reads that follow.
            gate.answerApproval(HostDecision::deny);
            settle();
            ASSERT_TRUE(fresh.answered());
            EXPECT_FALSE(fresh.value());
        } else {
            EXPECT_TRUE(fresh.value());
        }

        const std::pair<const char *, Read> pages[] = {{"www.new.example", test.newPage},
            {"www.opened.example", test.pageOfOpenedSite}, {"mail.read.example", test.pageOfReadSite}};
        for (const auto &[host, expected] : pages) {
            SCOPED_TRACE(host);
            const auto read = call(gate.mayReadPersonsPage(QString::fromLatin1(host), false));
            switch (expected) {
            case Read::asks:
                ASSERT_TRUE(gate.pageConsent().has_value());
                EXPECT_EQ(gate.pageConsent()->host, QString::fromLatin1(host));
                EXPECT_FALSE(read.answered());
                gate.answerPageConsent(HostDecision::deny);
                settle();
                // The first field says whether reading is allowed, the second whether that was
                // decided without asking. A refusal by the person is therefore {false, false}, a
                // refusal by the mode {false, true}.
                EXPECT_EQ(read.value(), (PageAccess{false, false}));
                break;
            case Read::allowedSilently:
                EXPECT_FALSE(gate.pageConsent().has_value());
                EXPECT_EQ(read.value(), (PageAccess{true, true}));
                break;
            case Read::refusedSilently:
                EXPECT_FALSE(gate.pageConsent().has_value());
                EXPECT_EQ(read.value(), (PageAccess{false, true}));
                break;
            }
        }
        // Both kinds of question raise the same signal. For ask this gives 1 + 1 + 1 + 0 = 3, for
        // ownTabOnly 1 and for allowEverything 0.
        const int expectedQuestions = (test.newSiteAsks ? 1 : 0) + int(test.newPage == Read::asks)
            + int(test.pageOfOpenedSite == Read::asks) + int(test.pageOfReadSite == Read::asks);
        EXPECT_EQ(questions, expectedQuestions);
    }
}

TEST(ModelAccessGate, HostQuestionsComeOneAtATimeInOrderAndOneAnswerServesEveryCallerOfASite)
{
    auto defaults = defaultsWithMode(ModelBrowserMode::ask);
    ModelAccessGate gate(defaults);
    int changes = 0;
    QObject::connect(&gate, &ModelAccessGate::approvalChanged, [&changes] { ++changes; });
    std::vector<QString> order;

    // Four callers for three sites, with the two for shop.example kept apart by a different site,
    // so that grouping by site and plain order of arrival give different results.
    const auto other = call(gate.mayOpen(QStringLiteral("other.example")), &order, QStringLiteral("other"));
    const auto first = call(gate.mayOpen(QStringLiteral("a.shop.example")), &order, QStringLiteral("a.shop"));
    const auto third = call(gate.mayOpen(QStringLiteral("news.example.org")), &order, QStringLiteral("news"));
    // The host is lowercased and reduced to shop.example, so this caller joins the question
    // already waiting and does not add a fourth.
    const auto second = call(gate.mayOpen(QStringLiteral("B.Shop.example")), &order, QStringLiteral("b.shop"));
    // Only the first site is on screen; the others wait in the order they were first asked for, each once.
    ASSERT_TRUE(gate.approval().has_value());
    EXPECT_EQ(gate.approval()->host, QStringLiteral("other.example"));
    // The list includes the site on screen, at its front.
    EXPECT_EQ(gate.sitesToAsk(),
        (QStringList{QStringLiteral("other.example"), QStringLiteral("shop.example"), QStringLiteral("example.org")}));
    const QUuid firstQuestion = gate.approval()->id;

    gate.answerApproval(HostDecision::deny);
    // The next question is up before any event has run; it is the resumption of the callers that
    // waits for settle(). Code that reads approval() right after an answer already sees the next
    // site.
    ASSERT_TRUE(gate.approval().has_value());
    EXPECT_EQ(gate.approval()->host, QStringLiteral("shop.example"));
    // Each question has its own id, so an answer or a view can be tied to one question even where
    // the host alone would not tell two apart.
    EXPECT_NE(gate.approval()->id, firstQuestion);
    settle();
    EXPECT_FALSE(other.value());
    EXPECT_FALSE(first.answered());
    EXPECT_FALSE(second.answered());

    // One answer resumes both callers of the site, in the order they came.
    gate.answerApproval(HostDecision::always);
    settle();
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(second.value());
    EXPECT_FALSE(third.answered());
    // Two callers were served, but the site is stored once, and the denied other.example has left
    // no entry.
    EXPECT_EQ(sites(*defaults, kModelBrowserSitesKey), QStringList{QStringLiteral("shop.example")});
    EXPECT_EQ(gate.approval()->host, QStringLiteral("example.org"));

    gate.answerApproval(HostDecision::once);
    settle();
    EXPECT_TRUE(third.value());
    EXPECT_FALSE(gate.approval().has_value());
    EXPECT_TRUE(gate.sitesToAsk().isEmpty());
    // b.shop comes before news although it called later, because it was resumed with the first
    // caller of its site.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("other"), QStringLiteral("a.shop"), QStringLiteral("b.shop"),
                         QStringLiteral("news")}));
    // Shown, then replaced by the next question (twice), then cleared.
    EXPECT_EQ(changes, 6);
    // An answer with no question waiting does nothing.
    gate.answerApproval(HostDecision::always);
    EXPECT_EQ(sites(*defaults, kModelBrowserSitesKey), QStringList{QStringLiteral("shop.example")});
}

TEST(ModelAccessGate, EverythingResumesEveryWaitingCallerAndStoresTheMode)
{
    auto defaults = defaultsWithMode(ModelBrowserMode::rememberSites);
    ModelAccessGate gate(defaults);
    std::vector<QString> order;
    // The third caller belongs to the first one's site, so the order of resumption below, a, a2,
    // b, shows that the gate goes site by site even when one answer covers them all.
    const auto a = call(gate.mayOpen(QStringLiteral("a.example")), &order, QStringLiteral("a"));
    const auto b = call(gate.mayOpen(QStringLiteral("b.example")), &order, QStringLiteral("b"));
    const auto a2 = call(gate.mayOpen(QStringLiteral("www.a.example")), &order, QStringLiteral("a2"));

    gate.answerApproval(HostDecision::everything);
    EXPECT_FALSE(gate.approval().has_value());
    EXPECT_TRUE(gate.sitesToAsk().isEmpty());
    settle();
    EXPECT_TRUE(a.value());
    EXPECT_TRUE(b.value());
    EXPECT_TRUE(a2.value());
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("a2"), QStringLiteral("b")}));
    EXPECT_EQ(currentModelBrowserMode(*defaults), ModelBrowserMode::allowEverything);
    // Nothing is added to the lists; the mode itself allows.
    EXPECT_TRUE(sites(*defaults, kModelBrowserSitesKey).isEmpty());
    // Read without settle(): with the new mode stored, mayOpen finds its answer at once.
    const auto later = call(gate.mayOpen(QStringLiteral("c.example")));
    EXPECT_FALSE(gate.approval().has_value());
    EXPECT_TRUE(later.value());
}

TEST(ModelAccessGate, ANewerPageQuestionRefusesTheOlderAndEverythingThereLeavesHostQuestions)
{
    auto defaults = defaultsWithMode(ModelBrowserMode::ask);
    ModelAccessGate gate(defaults);
    // A host question and a page question are held separately, so both can be open at the same
    // time. Host questions queue up, whereas there is room for one page question.
    const auto host = call(gate.mayOpen(QStringLiteral("open.example")));
    const auto older = call(gate.mayReadPersonsPage(QStringLiteral("mail.example.com"), false));
    const QUuid olderQuestion = gate.pageConsent()->id;
    const auto newer = call(gate.mayReadPersonsPage(QStringLiteral("docs.example.net"), true));
    settle();
    ASSERT_TRUE(older.answered());
    // The second field is false because the older caller had been asked, even though it was a
    // newer question and not the person that ended it.
    EXPECT_EQ(older.value(), (PageAccess{false, false}));
    ASSERT_TRUE(gate.pageConsent().has_value());
    EXPECT_NE(gate.pageConsent()->id, olderQuestion);
    EXPECT_EQ(gate.pageConsent()->host, QStringLiteral("docs.example.net"));
    // The flag passed to mayReadPersonsPage comes back in the question, so the two reads can be
    // told apart by it.
    EXPECT_TRUE(gate.pageConsent()->picture);

    gate.answerPageConsent(HostDecision::everything);
    settle();
    EXPECT_EQ(newer.value(), (PageAccess{true, false}));
    EXPECT_FALSE(gate.pageConsent().has_value());
    EXPECT_EQ(currentModelBrowserMode(*defaults), ModelBrowserMode::allowEverything);
    // The host question on screen is not answered by it.
    EXPECT_FALSE(host.answered());
    ASSERT_TRUE(gate.approval().has_value());
    gate.answerApproval(HostDecision::deny);
    settle();
    EXPECT_FALSE(host.value());
}

TEST(ModelAccessGate, OnceAdmitsOpeningUntilTheNextMessageButEveryPageReadAsksAgain)
{
    auto defaults = defaultsWithMode(ModelBrowserMode::ask);
    ModelAccessGate gate(defaults);
    const auto open = call(gate.mayOpen(QStringLiteral("www.news.example")));
    gate.answerApproval(HostDecision::once);
    settle();
    EXPECT_TRUE(open.value());
    // The permission is kept in the gate, by site, and not in the stored lists, so it does not
    // outlast this gate.
    EXPECT_EQ(gate.onceSites(), QSet<QString>{QStringLiteral("news.example")});
    EXPECT_TRUE(sites(*defaults, kModelBrowserSitesKey).isEmpty());

    // Another page of the site opens without a question...
    EXPECT_TRUE(call(gate.mayOpen(QStringLiteral("m.news.example"))).value());
    // ...but reading the person's page there asks, each time.
    for (int read = 0; read < 2; ++read) {
        const auto page = call(gate.mayReadPersonsPage(QStringLiteral("www.news.example"), false));
        ASSERT_TRUE(gate.pageConsent().has_value());
        gate.answerPageConsent(HostDecision::once);
        settle();
        EXPECT_EQ(page.value(), (PageAccess{true, false}));
    }
    EXPECT_TRUE(sites(*defaults, kModelBrowserReadSitesKey).isEmpty());

    // The next message: opening asks again.
    gate.forgetOnceSites();
    const auto again = call(gate.mayOpen(QStringLiteral("www.news.example")));
    // Had the earlier permission survived, mayOpen would have answered at once and there would be
    // no question here.
    EXPECT_TRUE(gate.approval().has_value());
    gate.answerApproval(HostDecision::deny);
    settle();
    EXPECT_FALSE(again.value());
}

TEST(ModelAccessGate, AlwaysFillsOnlyTheListOfItsQuestionAndRememberSitesKeepsOnce)
{
    {
        SCOPED_TRACE("ask");
        auto defaults = defaultsWithMode(ModelBrowserMode::ask);
        ModelAccessGate gate(defaults);
        const auto open = call(gate.mayOpen(QStringLiteral("bank.example")));
        gate.answerApproval(HostDecision::always);
        settle();
        EXPECT_TRUE(open.value());
        EXPECT_EQ(sites(*defaults, kModelBrowserSitesKey), QStringList{QStringLiteral("bank.example")});
        // Allowed to open in the model's own tab, the person's signed-in page there still needs its own answer.
        const auto read = call(gate.mayReadPersonsPage(QStringLiteral("www.bank.example"), false));
        ASSERT_TRUE(gate.pageConsent().has_value());
        gate.answerPageConsent(HostDecision::always);
        settle();
        EXPECT_EQ(read.value(), (PageAccess{true, false}));
        EXPECT_EQ(sites(*defaults, kModelBrowserReadSitesKey), QStringList{QStringLiteral("bank.example")});
        EXPECT_EQ(call(gate.mayReadPersonsPage(QStringLiteral("online.bank.example"), true)).value(),
            (PageAccess{true, true}));
        // Reading does not grant opening either.
        const auto other = call(gate.mayReadPersonsPage(QStringLiteral("shop.example"), false));
        gate.answerPageConsent(HostDecision::always);
        settle();
        EXPECT_TRUE(other.value().allowed);
        const auto openOther = call(gate.mayOpen(QStringLiteral("shop.example")));
        // The reading list now holds shop.example, but opening does not consult it, so a question
        // appears.
        EXPECT_TRUE(gate.approval().has_value());
        gate.answerApproval(HostDecision::deny);
        settle();
        EXPECT_FALSE(openOther.value());
        EXPECT_EQ(sites(*defaults, kModelBrowserSitesKey), QStringList{QStringLiteral("bank.example")});
        EXPECT_EQ(sites(*defaults, kModelBrowserReadSitesKey),
            (QStringList{QStringLiteral("bank.example"), QStringLiteral("shop.example")}));
    }
    {
        SCOPED_TRACE("rememberSites");
        auto defaults = defaultsWithMode(ModelBrowserMode::rememberSites);
        defaults->setValue(QString::fromLatin1(kModelBrowserSitesKey), QStringList{QStringLiteral("z.example")});
        ModelAccessGate gate(defaults);
        // In this mode "once" is stored just like "always", as the two lists below show; under ask
        // it would have left them empty.
        const auto open = call(gate.mayOpen(QStringLiteral("a.example")));
        gate.answerApproval(HostDecision::once);
        settle();
        EXPECT_TRUE(open.value());
        // a.example was added after z.example but comes first, so the list is kept sorted and not
        // in the order of the answers.
        EXPECT_EQ(sites(*defaults, kModelBrowserSitesKey),
            (QStringList{QStringLiteral("a.example"), QStringLiteral("z.example")}));
        // The site is already on the list for opening, and reading still has to be asked for and
        // is then stored in its own list.
        const auto read = call(gate.mayReadPersonsPage(QStringLiteral("a.example"), false));
        gate.answerPageConsent(HostDecision::once);
        settle();
        EXPECT_EQ(read.value(), (PageAccess{true, false}));
        EXPECT_EQ(sites(*defaults, kModelBrowserReadSitesKey), QStringList{QStringLiteral("a.example")});
    }
}

TEST(ModelAccessGate, DenyingAllRefusesEveryWaitingCallerAndAGateThatGoesDoesToo)
{
    auto defaults = defaultsWithMode(ModelBrowserMode::ask);
    // Declared outside the block, so that the callers outlive the gate and can be examined after
    // it has been destroyed.
    std::vector<Caller<bool>> opens;
    Caller<PageAccess> page;
    {
        ModelAccessGate gate(defaults);
        // Three callers for two sites: one waits on the question on screen, one behind it for
        // another site, and one shares the first question. denyAll() has to reach them all.
        for (const char *host : {"a.example", "b.example", "www.a.example"})
            opens.push_back(call(gate.mayOpen(QString::fromLatin1(host))));
        page = call(gate.mayReadPersonsPage(QStringLiteral("c.example"), false));
        gate.denyAll();
        // Both questions and the queue are cleared within denyAll() itself; settle() is needed
        // just for the callers to resume.
        EXPECT_FALSE(gate.approval().has_value());
        EXPECT_TRUE(gate.sitesToAsk().isEmpty());
        EXPECT_FALSE(gate.pageConsent().has_value());
        settle();
        for (const Caller<bool> &open : opens)
            EXPECT_FALSE(open.value());
        EXPECT_EQ(page.value(), (PageAccess{false, false}));
        EXPECT_TRUE(sites(*defaults, kModelBrowserSitesKey).isEmpty());

        // The second round leaves one caller of each kind waiting when the block closes, so this
        // time it is the gate's destructor that has to answer them.
        opens.clear();
        opens.push_back(call(gate.mayOpen(QStringLiteral("d.example"))));
        page = call(gate.mayReadPersonsPage(QStringLiteral("d.example"), true));
    }
    // The callers of a gate that went are resumed with a refusal, not left suspended.
    settle();
    // The gate no longer exists here. The answer can still be read because the outcome belongs to
    // the Caller and its coroutine, not to the gate.
    EXPECT_FALSE(opens.front().value());
    EXPECT_EQ(page.value(), (PageAccess{false, false}));
}
