// The agent catalogue on the test clock: the cache first, timed tries, waits on lost connections, the outage, the
// manners filled by read_agent and loads that went stale.
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUuid>

#include <deque>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Serves both as a cached list and as a late answer. Only the first director has a manner, so
// accepting it as an answer would call for a read_agent of b.
constexpr char kTwoDirectors[] = R"({"agents": [{"id": "a", "name": "A", "manner": "Bold"}, {"id": "b", "name": "B"}]})";

// One scripted reply of list_agents or read_agent.
struct Reply {
    // answer returns the JSON, lost throws a lost connection, and hang returns the JSON after 20
    // seconds of test time.
    enum class Kind { answer, lost, hang } kind = Kind::answer;
    const char *json = "{}";
};

struct CatalogueFixture {
    // Members are built in the order of their declaration, not of this list. clock must stay
    // before sleeper, and both sleeper and defaults before catalogue, since each is handed to the
    // one built after it.
    CatalogueFixture()
        : sleeper(clock, TestSleeper::Mode::Manual)
        , catalogue(defaults, sleeper)
        , scope(QUuid::createUuid().toString(QUuid::Id128)) // the memory cache is process-wide
    {
    }

    // A static coroutine with parameters by value: its frame keeps its own copies across the wait.
    // Captures of a coroutine lambda would live in the closure and be gone if that were destroyed
    // first.
    static QCoro::Task<JSONValue::Object> reply(CatalogueFixture *fixture, Reply scripted)
    {
        if (scripted.kind == Reply::Kind::lost)
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        // 20 seconds lie beyond the 10-second deadline of a list call. After the wait the scripted
        // JSON is still returned, which gives the tests a late answer.
        if (scripted.kind == Reply::Kind::hang)
            co_await fixture->sleeper.sleepFor(20s);
        co_return *JSONValue::parse(QByteArray(scripted.json)).asObject();
    }

    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) {
            // Recorded when the call is made, with the test clock's time, so the gaps between
            // tries can be checked.
            calls.push_back({name, arguments, clock.elapsed()});
            auto &queue = name == QLatin1String("list_agents") ? lists : reads;
            // An empty queue means a lost connection, so an outage needs no script at all. A test
            // that scripts too few replies sees lost calls, not a crash.
            Reply next = queue.empty() ? Reply{Reply::Kind::lost} : queue.front();
            if (!queue.empty())
                queue.pop_front();
            return reply(this, next);
        };
    }

    AccountAgentCatalogue::Reconnect reconnect()
    {
        // Only counts and succeeds at once, so it adds no time of its own between the tries.
        return [this]() -> QCoro::Task<> {
            ++reconnects;
            co_return;
        };
    }

    QCoro::Task<> load() { return catalogue.load(QStringLiteral("en"), scope, reconnect(), caller()); }

    void advance(std::chrono::milliseconds by)
    {
        // Moving the clock wakes the waits that are due, and processing events lets the resumed
        // coroutines run on to their next wait. Tests therefore advance by one wait at a time.
        sleeper.advance(by);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QStringList ids() const
    {
        QStringList list;
        for (const AccountDirector &director : catalogue.agents())
            list << director.id;
        return list;
    }

    struct Call {
        QString name;
        JSONValue::Object arguments;
        std::chrono::milliseconds at;
    };

    TestClock clock;
    TestSleeper sleeper;
    MemoryDefaults defaults;
    AccountAgentCatalogue catalogue;
    QString scope;
    std::deque<Reply> lists;
    std::deque<Reply> reads;
    std::vector<Call> calls;
    int reconnects = 0;
};

} // namespace

TEST(AccountAgentCatalogue, ParseListRejectsTheWholeAnswerAndFiltersTasks)
{
    // Each of these has one defect: no agents, agents of the wrong kind, an agent without a name,
    // an id used twice, an available entry without a task. One bad entry is enough to refuse the
    // whole answer.
    const char *rejected[] = {
        R"({})",
        R"({"agents": {}})",
        R"({"agents": [{"id": "a"}]})",
        R"({"agents": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})",
        R"({"agents": [], "available": [{"name": "no task"}]})",
    };
    for (const char *json : rejected) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)AccountAgentCatalogue::parseList(*JSONValue::parse(QByteArray(json)).asObject()), MCPClientError);
    }

    const auto parsed = AccountAgentCatalogue::parseList(*JSONValue::parse(QByteArray(R"({
        "agents": [{"id": "a", "name": "A", "task": "ad"}, {"id": "c", "name": "C", "task": "cartoon"}],
        "available": [{"task": "ad", "name": "Ads"}, {"task": "cartoon", "name": "Cartoons"},
                      {"task": "music_video", "name": "Music"}, {"task": "music_video", "name": "Music again"}]})"))
                                                                     .asObject());
    QStringList shown;
    for (const AccountDirector &director : parsed.shown)
        shown << director.id;
    // The tasks ad and cartoon already have an agent, so their available entries are dropped.
    // music_video has none and gets an entry with an id made from the task; of its two entries the
    // first one's name wins.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("task:music_video")}));
    EXPECT_EQ(parsed.shown.back().name, QStringLiteral("Music"));
    // own holds just the two listed agents, without the entry made from a task.
    EXPECT_EQ(parsed.own.size(), 2u);
    // "available" of another kind counts as empty.
    EXPECT_EQ(AccountAgentCatalogue::parseList(*JSONValue::parse(R"({"agents": [], "available": 3})").asObject()).shown.size(), 0u);
}

TEST(AccountAgentCatalogue, ShowsTheCacheFirstAndKeepsItThroughAnOutage)
{
    CatalogueFixture fixture;
    const QString key = AccountAgentCatalogue::cacheKey(fixture.scope, QStringLiteral("en"));
    // The UUID is written as 32 hex digits, and the key takes the first 24 of them, so its last 8
    // play no part. The language is in the key too, giving each language its own list.
    EXPECT_EQ(key, QStringLiteral("agents.list.") + fixture.scope.left(24) + QStringLiteral(".en"));
    // The cache holds the answer's JSON itself, so a cached list goes in here in the form the
    // server sends.
    fixture.defaults.setValue(key, QByteArray(kTwoDirectors));

    // A QCoro task runs at once up to its first real wait. When load() returns, the cache has been
    // shown and the first call has already failed.
    auto loading = fixture.load();
    // Shown before the first answer, with the manner from the list; the first try already failed.
    EXPECT_EQ(fixture.ids(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(fixture.catalogue.manners().at(QStringLiteral("a")), QStringLiteral("Bold"));
    EXPECT_TRUE(fixture.catalogue.loading());
    EXPECT_TRUE(fixture.catalogue.reconnecting());
    // The waits between tries are 2, 5 and 10 seconds, which puts the four calls at 0, 2, 7 and 17
    // seconds.
    fixture.advance(2s);
    fixture.advance(5s);
    fixture.advance(10s);
    run(std::move(loading));

    std::vector<std::chrono::milliseconds> times;
    for (const auto &call : fixture.calls)
        times.push_back(call.at);
    EXPECT_EQ(times, (std::vector<std::chrono::milliseconds>{0s, 2s, 7s, 17s}));
    EXPECT_EQ(fixture.calls[0].arguments, (JSONValue::Object{{QStringLiteral("lang"), JSONValue("en")}}));
    // A reconnect comes before each repeated try but not before the first: four calls, three
    // reconnects.
    EXPECT_EQ(fixture.reconnects, 3);
    // With a list to show, the outage is only flagged. An error text would take the place of
    // directors that are still usable.
    EXPECT_TRUE(fixture.catalogue.outage());
    EXPECT_FALSE(fixture.catalogue.error());
    EXPECT_FALSE(fixture.catalogue.loading());
    EXPECT_FALSE(fixture.catalogue.reconnecting());
    EXPECT_EQ(fixture.ids().size(), 2);
}

TEST(AccountAgentCatalogue, WithoutACacheAnOutageAndAnUnreadableAnswerShowTheirTexts)
{
    CatalogueFixture outage;
    auto loading = outage.load();
    outage.advance(2s);
    outage.advance(5s);
    outage.advance(10s);
    run(std::move(loading));
    // The same four tries as with a cache; only the outcome differs, as there is nothing to show
    // but the text.
    EXPECT_EQ(outage.calls.size(), 4u);
    EXPECT_EQ(outage.catalogue.error(), QStringLiteral("Vemaris is not answering right now."));
    EXPECT_TRUE(outage.catalogue.outage());

    CatalogueFixture unreadable;
    unreadable.lists.push_back({Reply::Kind::answer, R"({"agents": [{"id": "a"}]})"});
    run(unreadable.load());
    // An answer that cannot be read is no lost connection. It ends the load after one call, is not
    // reported as an outage and is not written to the cache, where it would fail again on the next
    // start.
    EXPECT_EQ(unreadable.calls.size(), 1u);
    EXPECT_EQ(unreadable.catalogue.error(), MCPClientError::invalidResponse().message());
    EXPECT_FALSE(unreadable.catalogue.outage());
    EXPECT_FALSE(unreadable.defaults.contains(AccountAgentCatalogue::cacheKey(unreadable.scope, QStringLiteral("en"))));
}

TEST(AccountAgentCatalogue, ATryOverTheDeadlineIsNotRetried)
{
    CatalogueFixture fixture;
    fixture.lists.push_back({Reply::Kind::hang});
    auto loading = fixture.load();
    // Reaches the deadline at 10 seconds while the reply still needs another 10. The load gives up
    // for good, since running out of time does not count as a lost connection.
    fixture.advance(10s);
    run(std::move(loading));
    EXPECT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.catalogue.error(), QStringLiteral("Vemaris did not answer in 10 seconds."));
    EXPECT_FALSE(fixture.catalogue.outage());
    fixture.advance(10s); // the abandoned call ends; its answer is dropped
    // The late reply is an empty object, which would be refused as unreadable and change this
    // text. The unchanged text shows that it was dropped.
    EXPECT_EQ(fixture.catalogue.error(), QStringLiteral("Vemaris did not answer in 10 seconds."));
}

TEST(AccountAgentCatalogue, AnAcceptedAnswerIsCachedAndMannersAreFilledIn)
{
    CatalogueFixture fixture;
    // Director a brings its manner and needs no read. The other four are read in list order, and
    // the number 4 is taken as the id "4".
    fixture.lists.push_back({Reply::Kind::answer, R"({"agents": [{"id": "a", "name": "A", "manner": "Bold"},
        {"id": "b", "name": "B"}, {"id": "c", "name": "C"}, {"id": 4, "name": "D"}, {"id": "e", "name": "E"}]})"});
    fixture.reads.push_back({Reply::Kind::answer, R"({"id": "b", "manner": "Calm"})"});
    // Answers the read for c with another director's id. It must not be stored under either id, so
    // c ends up among the detail errors.
    fixture.reads.push_back({Reply::Kind::answer, R"({"id": "other", "manner": "Wrong"})"});
    fixture.reads.push_back({Reply::Kind::answer, R"({"id": 4, "manner": "Numbered"})"});
    fixture.reads.push_back({Reply::Kind::lost});
    run(fixture.load());
    // One list call and four reads: the lost read for e is not repeated.
    ASSERT_EQ(fixture.calls.size(), 5u);
    EXPECT_EQ(fixture.calls[1].arguments,
        (JSONValue::Object{{QStringLiteral("agent_id"), JSONValue("b")}, {QStringLiteral("lang"), JSONValue("en")}}));
    const std::map<QString, QString> manners{{QStringLiteral("a"), QStringLiteral("Bold")},
        {QStringLiteral("b"), QStringLiteral("Calm")}, {QStringLiteral("4"), QStringLiteral("Numbered")}};
    EXPECT_EQ(fixture.catalogue.manners(), manners);
    // A failed read only marks its director. The list stays in place and the load reports no
    // error.
    EXPECT_EQ(fixture.catalogue.detailErrors(), (QSet<QString>{QStringLiteral("c"), QStringLiteral("e")}));
    EXPECT_FALSE(fixture.catalogue.loading());
    EXPECT_FALSE(fixture.catalogue.error());
    EXPECT_TRUE(fixture.defaults.contains(AccountAgentCatalogue::cacheKey(fixture.scope, QStringLiteral("en"))));

    // A read_agent answer without a manner records an empty one.
    CatalogueFixture empty;
    empty.lists.push_back({Reply::Kind::answer, R"({"agents": [{"id": "b", "name": "B"}]})"});
    empty.reads.push_back({Reply::Kind::answer, R"({"id": "b"})"});
    run(empty.load());
    // at() throws for a missing key, so this also shows that the empty manner is stored and not
    // just left out.
    EXPECT_EQ(empty.catalogue.manners().at(QStringLiteral("b")), QString());

    // Without a scope nothing is cached, and the list still loads.
    CatalogueFixture unscoped;
    unscoped.lists.push_back({Reply::Kind::answer, R"({"agents": []})"});
    // The empty reconnect is not needed here, because the first try is answered.
    run(unscoped.catalogue.load(QStringLiteral("en"), std::nullopt, {}, unscoped.caller()));
    EXPECT_TRUE(unscoped.defaults.keys().isEmpty());
    EXPECT_FALSE(unscoped.catalogue.error());
}

TEST(AccountAgentCatalogue, AResetOrANewerLoadMakesAnOlderLoadStale)
{
    CatalogueFixture fixture;
    // Raised above the 20 seconds of the hanging reply. With the usual limit the load would end on
    // its deadline and the stale answer would never be tested.
    fixture.catalogue.listDeadline = 30; // the late answer does arrive
    fixture.lists.push_back({Reply::Kind::hang, kTwoDirectors});
    auto first = fixture.load();
    // Resets while the call is still waiting. The reply that comes 20 seconds later is a valid
    // list, so an empty catalogue afterwards means it was discarded for being stale.
    fixture.catalogue.reset();
    fixture.advance(20s);
    run(std::move(first));
    EXPECT_TRUE(fixture.catalogue.agents().empty());
    EXPECT_FALSE(fixture.catalogue.loading());
    EXPECT_FALSE(fixture.catalogue.error());

    fixture.lists.push_back({Reply::Kind::hang, kTwoDirectors});
    fixture.lists.push_back({Reply::Kind::answer, R"({"agents": [{"id": "z", "name": "Z", "manner": "m"}]})"});
    // The order of the two loads matters: each takes its reply from the queue as it starts, so the
    // older one gets the hanging reply and the newer one the immediate answer.
    auto older = fixture.load();
    auto newer = fixture.load();
    run(std::move(newer));
    // Only now does the older load receive a and b. They must not replace z, nor may its end
    // disturb the loading state of the newer load.
    fixture.advance(20s);
    run(std::move(older));
    EXPECT_EQ(fixture.ids(), QStringList{QStringLiteral("z")});
    EXPECT_FALSE(fixture.catalogue.loading());
}
