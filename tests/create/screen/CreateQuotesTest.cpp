// The price quotes per settings key on a manual test sleeper: the pause before asking, one call per key, answers
// filed under their own key, the lifetime of a price and what drops prices.
#include "Tessary/create/screen/CreateQuotes.h"

#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

using namespace tessary;

namespace {

using namespace std::chrono_literals;

// Completions and sleeps resume their waiters on later turns of the event loop.
void drain()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// A quote service whose calls wait until the test answers them, oldest first.
struct ScriptedQuotes {
    struct Call {
        Completion<std::optional<double>> answer;
        bool fails = false;
    };
    int calls = 0;
    std::deque<std::shared_ptr<Call>> waiting;
    // The drafts priced, in order.
    std::vector<GenerationDraft> priced;

    std::function<QCoro::Task<std::optional<double>>(GenerationDraft)> service()
    {
        return [this](GenerationDraft draft) -> QCoro::Task<std::optional<double>> {
            ++calls;
            priced.push_back(std::move(draft));
            auto call = std::make_shared<Call>();
            waiting.push_back(call);
            const std::optional<double> price = co_await call->answer.wait();
            if (call->fails)
                throw std::runtime_error("the engine is busy");
            co_return price;
        };
    }
    void answer(std::optional<double> price, bool fails = false)
    {
        ASSERT_FALSE(waiting.empty());
        auto call = waiting.front();
        waiting.pop_front();
        call->fails = fails;
        call->answer.complete(price);
        drain();
    }
};

struct QuotesFixture {
    QuotesFixture()
        : clock(std::make_shared<TestClock>())
        , sleeper(std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual))
        , owned(std::make_unique<CreateQuotes>(
              CreateQuotes::Services{scripted.service(), sleeper, clock, [this] { return refused; }, [this] { return draft; }}))
        , quotes(*owned)
    {
    }
    // Cancelled sleeps and calls end on later turns of the event loop.
    ~QuotesFixture()
    {
        owned.reset();
        while (!scripted.waiting.empty())
            scripted.answer(std::nullopt);
        drain();
    }
    void pass(std::chrono::milliseconds time)
    {
        sleeper->advance(time);
        drain();
    }

    ScriptedQuotes scripted;
    // Why the draft is refused before any price now.
    std::optional<QString> refused;
    // The draft shown now.
    GenerationDraft draft;
    std::shared_ptr<TestClock> clock;
    std::shared_ptr<TestSleeper> sleeper;
    std::unique_ptr<CreateQuotes> owned;
    CreateQuotes &quotes;
};

} // namespace

TEST(CreateQuotes, OnlyTheSettledKeyOfABurstIsAsked)
{
    // Three keys within the pause, and a slider dragged through ten values: one call for where it settled.
    for (const int changes : {3, 10}) {
        SCOPED_TRACE(changes);
        QuotesFixture fixture;
        for (int value = 1; value <= changes; ++value) {
            fixture.quotes.request(QStringLiteral("length-%1").arg(value));
            fixture.pass(100ms);
        }
        EXPECT_EQ(fixture.scripted.calls, 0);
        fixture.pass(200ms);
        EXPECT_EQ(fixture.scripted.calls, 1);
        const QString last = QStringLiteral("length-%1").arg(changes);
        EXPECT_TRUE(fixture.quotes.isAsking(last));
        fixture.scripted.answer(14);
        EXPECT_EQ(fixture.quotes.status(last), PriceStatus::priced(14));
        EXPECT_EQ(fixture.quotes.status(QStringLiteral("length-1")), PriceStatus::asking()) << "never asked";

        // Back to a priced key: nothing is asked.
        fixture.quotes.request(QStringLiteral("length-1"));
        fixture.quotes.request(last);
        fixture.pass(1s);
        EXPECT_EQ(fixture.scripted.calls, 1);
    }

    // The same key asked again while it waits keeps its pause from the first request.
    QuotesFixture fixture;
    fixture.quotes.request(QStringLiteral("same"));
    fixture.pass(200ms);
    fixture.quotes.request(QStringLiteral("same"));
    fixture.pass(100ms);
    EXPECT_EQ(fixture.scripted.calls, 1);
}

TEST(CreateQuotes, AnAnswerAfterAChangeIsFiledUnderItsOwnKey)
{
    QuotesFixture fixture;
    fixture.quotes.request(QStringLiteral("a"));
    fixture.pass(300ms);
    ASSERT_EQ(fixture.scripted.calls, 1);
    // The settings change while the call for "a" is out; "a" is not asked twice while it is.
    fixture.quotes.request(QStringLiteral("b"));
    fixture.quotes.request(QStringLiteral("a"));
    fixture.pass(300ms);
    EXPECT_EQ(fixture.scripted.calls, 1);
    fixture.quotes.request(QStringLiteral("b"));
    fixture.pass(300ms);
    ASSERT_EQ(fixture.scripted.calls, 2);

    fixture.scripted.answer(std::nullopt, true);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::failed());
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("b")), PriceStatus::asking());
    fixture.scripted.answer(7);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("b")), PriceStatus::priced(7));

    // A failed key stays failed until "Try again", which asks after the pause.
    fixture.quotes.request(QStringLiteral("a"));
    fixture.pass(1s);
    EXPECT_EQ(fixture.scripted.calls, 2);
    fixture.quotes.retry(QStringLiteral("a"));
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::asking());
    fixture.pass(300ms);
    EXPECT_EQ(fixture.scripted.calls, 3);
    fixture.scripted.answer(std::nullopt);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::failed()) << "no price is no price, never 0";
}

// A key is priced for the draft it was made of when it was requested, whatever draft is in place once the pause is
// over (another page's, after Back or a Go menu shortcut) and when the prices go and the shown key is asked again.
TEST(CreateQuotes, AKeyIsPricedForTheDraftItWasMadeOf)
{
    QuotesFixture fixture;
    fixture.draft.kind = CreationKind::image;
    fixture.draft.model = QStringLiteral("flux-pro");
    fixture.quotes.request(QStringLiteral("Image|flux-pro"));
    fixture.draft = GenerationDraft();
    fixture.draft.kind = CreationKind::music;
    fixture.pass(300ms);
    ASSERT_EQ(fixture.scripted.priced.size(), 1u);
    EXPECT_EQ(fixture.scripted.priced[0].kind, CreationKind::image);
    EXPECT_EQ(fixture.scripted.priced[0].model, QStringLiteral("flux-pro"));
    fixture.scripted.answer(6);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("Image|flux-pro")), PriceStatus::priced(6));

    // The balance changed: the shown key is asked again, for its own draft still.
    fixture.quotes.expirePrices(fixture.quotes.currentKey());
    fixture.pass(300ms);
    ASSERT_EQ(fixture.scripted.priced.size(), 2u);
    EXPECT_EQ(fixture.scripted.priced[1].kind, CreationKind::image);
    EXPECT_EQ(fixture.scripted.priced[1].model, QStringLiteral("flux-pro"));
    fixture.scripted.answer(6);
}

// A quote put while the draft was refused before any price (words to avoid an engine has no place for) failed
// because of the refusal: once the draft is no longer refused so, the same key is asked again without "Try again".
// Any other failure, and any price, stays as it was.
TEST(CreateQuotes, AFailureMetWhileTheDraftWasRefusedIsAskedAgainOnceTheRefusalIsGone)
{
    const QString avoid = QStringLiteral("This engine takes no “Avoid” words: remove them or choose another engine.");
    const QString shots = QStringLiteral("This engine makes one shot at a time.");
    const struct {
        const char *name;
        std::optional<QString> refusedWhenAsked;
        bool fails;
        std::optional<double> price;
        std::optional<QString> refusedAfter;
        bool askedAgain;
    } cases[] = {
        {"failed while refused, refusal removed", avoid, true, std::nullopt, std::nullopt, true},
        {"no price while refused, refusal removed", avoid, false, std::nullopt, std::nullopt, true},
        {"failed while refused, another refusal now", avoid, true, std::nullopt, shots, true},
        {"failed while refused, still refused so", avoid, true, std::nullopt, avoid, false},
        {"failed on a draft not refused, refused now", std::nullopt, true, std::nullopt, avoid, false},
        {"priced while refused, refusal removed", avoid, false, 9.0, std::nullopt, false},
    };
    for (const auto &given : cases) {
        SCOPED_TRACE(given.name);
        QuotesFixture fixture;
        const QString key = QStringLiteral("veo-3|8 s");
        fixture.refused = given.refusedWhenAsked;
        fixture.quotes.request(key);
        fixture.pass(300ms);
        ASSERT_EQ(fixture.scripted.calls, 1);
        // The draft changes while the call is out: its answer is still of the draft it was put for.
        fixture.refused = given.refusedAfter;
        fixture.scripted.answer(given.price, given.fails);
        EXPECT_EQ(fixture.quotes.status(key), given.price ? PriceStatus::priced(*given.price) : PriceStatus::failed());

        fixture.quotes.request(key);
        fixture.pass(300ms);
        EXPECT_EQ(fixture.scripted.calls, given.askedAgain ? 2 : 1);
        if (!given.askedAgain)
            continue;
        EXPECT_TRUE(fixture.quotes.isAsking(key));
        fixture.scripted.answer(8);
        EXPECT_EQ(fixture.quotes.status(key), PriceStatus::priced(8));
        // Asked once: the key does not go on being asked.
        fixture.quotes.request(key);
        fixture.pass(1s);
        EXPECT_EQ(fixture.scripted.calls, 2);
    }
}

TEST(CreateQuotes, PricesAgeOutAndGoOnDrops)
{
    QuotesFixture fixture;
    fixture.quotes.request(QStringLiteral("a"));
    fixture.pass(300ms);
    fixture.scripted.answer(10);
    ASSERT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::priced(10));

    fixture.pass(299s);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::priced(10));
    fixture.pass(1s);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::asking()) << "older than 300 s";
    fixture.quotes.request(QStringLiteral("a"));
    fixture.pass(300ms);
    EXPECT_EQ(fixture.scripted.calls, 2);
    fixture.scripted.answer(11);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::priced(11));

    // A balance change (or providers, or configuration) drops every price and asks again for the key in use.
    fixture.quotes.expirePrices(QStringLiteral("a"));
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::asking());
    fixture.pass(300ms);
    EXPECT_EQ(fixture.scripted.calls, 3);
    fixture.scripted.answer(12);
    EXPECT_EQ(fixture.quotes.status(QStringLiteral("a")), PriceStatus::priced(12));
}
