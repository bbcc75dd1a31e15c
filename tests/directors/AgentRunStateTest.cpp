// "Shoot all": the run status read, the price request and the start at the confirmed price, with late replies
// dropped and every busy flag cleared by its own operation.
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

#include <deque>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// Scripted agent tools: answers by tool and action ("agent_run:start" for a start or price request), a failure by
// text, and calls held until released.
struct RunTools {
    // One scripted outcome. reply() looks at lost, then failure, then code, and takes json only
    // when none of them is set, so an answer with none of the three must carry json.
    struct Answer {
        std::optional<QString> json;
        std::optional<QString> failure;
        bool lost = false;
        // An error result of the workspace tool, by its code.
        std::optional<QString> code;
    };

    // An "agent_run" call with action "start" becomes "agent_run:start", and "film_status" without
    // an action stays as it is. A price request and a real start share one key, because they
    // differ only in "confirm"; tests tell them apart by the recorded arguments.
    static QString keyOf(const QString &name, const JSONValue::Object &arguments)
    {
        const auto action = arguments.find(QStringLiteral("action"));
        return action == arguments.end() ? name : name + u':' + action->second.asString().value_or(QString());
    }

    // Appends to the queue. To replace what a tool answers, clear or assign the queue first,
    // otherwise the earlier entry is served before the new one.
    void answer(const char *key, const char *json) { answers[QString::fromLatin1(key)].push_back({QString::fromUtf8(json), {}}); }
    void fail(const char *key, const char *text) { answers[QString::fromLatin1(key)].push_back({{}, QString::fromUtf8(text)}); }
    void lose(const char *key) { answers[QString::fromLatin1(key)].push_back({{}, {}, true}); }
    // Unlike fail(), this ends in a StoryChatRemoteError carrying the code, so the state can act
    // on the code and not on the wording.
    void refuse(const char *key, const char *code)
    {
        answers[QString::fromLatin1(key)].push_back({{}, {}, false, QString::fromLatin1(code)});
    }

    // Static with the tools as a parameter, so that what the coroutine needs lies in its own frame
    // across the wait below.
    static QCoro::Task<JSONValue::Object> reply(RunTools *tools, QString name, JSONValue::Object arguments)
    {
        const QString key = keyOf(name, arguments);
        // Recorded before the hold and before any failure, so count() includes calls still waiting
        // and calls that threw.
        tools->calls.emplace_back(key, arguments);
        // Held calls poll until the key is gone from the set, so one clear() releases every call
        // of that key. The answer is picked after the wait: a script changed during the hold is
        // the one that applies.
        while (tools->held.contains(key))
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        auto &queue = tools->answers[key];
        // The key goes into the error text, so a call the test did not foresee names itself in the
        // failed check.
        if (queue.empty())
            throw MCPClientError::transport(0, QStringLiteral("unscripted ") + key);
        // A copy, since the pop below may destroy the entry it came from.
        const Answer next = queue.front();
        // The last answer is kept and repeats, so one scripted entry serves any number of calls.
        if (queue.size() > 1)
            queue.pop_front();
        if (next.lost)
            throw MCPClientError::connectionLost(QStringLiteral("lost"));
        if (next.failure)
            throw MCPClientError::transport(0, *next.failure);
        if (next.code)
            throw StoryChatRemoteError(*next.code, QStringLiteral("This op_id was already accepted."), std::nullopt);
        co_return *JSONValue::parse(next.json->toUtf8()).asObject();
    }

    // The returned function points at this object, which therefore has to outlive every operation
    // started with it, held ones included.
    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) { return reply(this, std::move(name), std::move(arguments)); };
    }
    [[nodiscard]] int count(const char *key) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const auto &call) { return call.first == QLatin1String(key); }));
    }

    // Read when a held call is released, not when it is made.
    std::map<QString, std::deque<Answer>> answers;
    QSet<QString> held;
    // In the order the calls were made, so calls.back() is the latest call of any tool and not
    // necessarily a start.
    std::vector<std::pair<QString, JSONValue::Object>> calls;
};

constexpr char kFilm[] = "sb-1";

JSONValue::Object objectOf(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// Three scenes pending, a director assigned and a price for every "start". Because the last answer
// repeats, a test that wants a start to succeed has to replace the "agent_run:start" queue.
void scriptReadyFilm(RunTools &tools)
{
    tools.answer("agent_run:status", R"({"pending_scenes": 3, "quote_total_credits": 120})");
    tools.answer("film_status", R"({"agent": {"assigned": true}})");
    tools.answer("agent_run:start", R"({"confirm_required": true, "scenes": 3, "quote_total_credits": 120.5})");
}

} // namespace

TEST(AgentRunState, StatusRepliesAndPhases)
{
    // Counts may come as text and are cut to whole numbers: "3" gives 3 and 2.9 gives 2, while
    // 1e30 and "x" give none. A negative price is dropped but a negative count is kept. A hold
    // text means waiting even when the status is "done". Statuses are matched with their case, so
    // "Running" falls through to finished with that word as its text. A run that is not an object
    // is ignored.
    struct Case {
        const char *reply;
        std::optional<qint64> pending;
        std::optional<double> credits;
        AgentRunState::Phase phase;
    } cases[] = {
        {R"({"pending_scenes": "3", "quote_total_credits": 120, "run": {"status": "paused", "hold": "Low balance"}})", 3, 120,
            {AgentRunState::Phase::Kind::waiting, QStringLiteral("Low balance")}},
        {R"({"pending_scenes": 2.9, "run": {"status": "running"}})", 2, {}, {AgentRunState::Phase::Kind::running, {}}},
        {R"({"pending_scenes": -2, "run": {"status": "Running"}})", -2, {}, {AgentRunState::Phase::Kind::finished, QStringLiteral("Running")}},
        {R"({"run": {"status": "done", "hold": "Check scene 2"}})", {}, {}, {AgentRunState::Phase::Kind::waiting, QStringLiteral("Check scene 2")}},
        {R"({"run": {"status": "hold"}, "quote_total_credits": -1})", {}, {}, {AgentRunState::Phase::Kind::waiting, {}}},
        {R"({"run": {"status": null}, "pending_scenes": 1e30})", {}, {}, {}},
        {R"({"run": "running", "pending_scenes": "x", "quote_total_credits": "12.5"})", {}, 12.5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        RunTools tools;
        tools.answer("agent_run:status", c.reply);
        // Saying outright that a director is assigned leaves no need for a price request, which
        // has no answer scripted here.
        tools.answer("film_status", R"({"agent": {"assigned": true}})");
        AgentRunState state;
        // run() drives the operation to its end, so the results can be checked on the next line.
        run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
        EXPECT_EQ(state.pendingScenes(), c.pending);
        EXPECT_EQ(state.remainingCredits(), c.credits);
        EXPECT_EQ(state.phase(), c.phase);
        EXPECT_FALSE(state.loading());
    }
}

TEST(AgentRunState, BlockReasonsAndMessages)
{
    RunTools tools;
    AgentRunState state;
    // A state that was never refreshed has no count, which is a different reason from a count of
    // zero.
    EXPECT_EQ(state.blockReason(), QStringLiteral("The server did not say what is left to shoot."));
    tools.answer("agent_run:status", R"({"pending_scenes": 0})");
    tools.answer("film_status", R"({"agent": {"assigned": false}})");
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    EXPECT_EQ(state.blockReason(), QStringLiteral("Every scripted scene is already shot.")); // the count comes first
    // With the reply stating the assignment, the refresh sends no price request to find it out.
    EXPECT_EQ(tools.count("agent_run:start"), 0);

    // Clears the scripts but not the recorded calls or the state, so each step below also checks
    // that a refresh replaces what the one before it left.
    tools.answers.clear();
    tools.answer("agent_run:status", R"({"pending_scenes": 2})");
    // Without an "agent" entry the reply says nothing about a director, and the refresh finds out
    // by asking for a price.
    tools.answer("film_status", "{}");
    tools.fail("agent_run:start", "This film HAS NO AGENT yet");
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    EXPECT_EQ(state.agentAssigned(), false);
    // The failure of that request is an answer here and must not be shown as an error.
    EXPECT_EQ(state.error(), std::nullopt);
    EXPECT_EQ(state.blockReason(), QStringLiteral("This film has no director assigned yet."));
    // The probe is a price request that says so.
    EXPECT_EQ(tools.calls.back().second, objectOf(R"({"storyboard_id": "sb-1", "action": "start", "confirm": false})"));

    tools.answers.clear();
    tools.answer("agent_run:status", R"({"pending_scenes": 2})");
    tools.answer("film_status", R"({"agent": {}})");
    tools.answer("agent_run:start", R"({"quote_total_credits": 3})");
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    // The "agent" object lacks "assigned" and the start reply lacks "confirm_required", so neither
    // settles the question. The false of the previous refresh must not survive either.
    EXPECT_EQ(state.agentAssigned(), std::nullopt);
    EXPECT_EQ(state.blockReason(), QStringLiteral("Checking what is left to shoot…"));

    tools.answers.clear();
    tools.fail("agent_run:status", "Server error 502: gateway");
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    // When the status read itself fails, its error text is the reason shown.
    EXPECT_EQ(state.blockReason(), QStringLiteral("Server error 502: gateway"));

    tools.answers.clear();
    tools.answer("agent_run:status", R"({"pending_scenes": 1, "run": {"status": "waiting"}})");
    tools.answer("film_status", "{}");
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    EXPECT_TRUE(state.isRunning());
    // No reply mentions a director and no start is scripted: a run under way is proof enough that
    // one is assigned.
    EXPECT_EQ(state.agentAssigned(), true);
    EXPECT_EQ(state.blockReason(), QStringLiteral("The agent is already shooting this film."));

    // The two known phrases are found in any letter case and with other words around them; a text
    // without them is passed on unchanged.
    struct Message {
        const char *description;
        const char *shown;
    } messages[] = {
        {"Film Has No Agent", "This film has no director assigned yet. Choose one with Change agent, then shoot."},
        {"NOTHING TO SHOOT here", "Every scripted scene is already shot."},
        {"Server error 500: boom", "Server error 500: boom"},
    };
    for (const Message &m : messages)
        EXPECT_EQ(AgentRunState::message(QString::fromLatin1(m.description)), QString::fromUtf8(m.shown));
}

TEST(AgentRunState, QuotesAreReadOnlyAsPrices)
{
    // A reply is a price only if "confirm_required" is the boolean true, "started" is not true,
    // the scene count is usable and the total is zero or more. Numbers may come as text, and "4.7"
    // scenes become 4. An unreadable optional value such as an eta of "x" is left out without
    // spoiling the quote, but a missing total or a count of 1e300 rejects it.
    struct Case {
        const char *reply;
        std::optional<AgentRunState::Quote> quote;
    } cases[] = {
        {R"({"confirm_required": true, "scenes": "4.7", "quote_total_credits": "120.25", "ceiling_credits": 500, "share_of_balance_pct": "12", "eta_minutes": "x"})",
            AgentRunState::Quote{4, 120.25, 500, 12, {}}},
        {R"({"confirm_required": true, "scenes": 2, "quote_total_credits": 0})", AgentRunState::Quote{2, 0, {}, {}, {}}},
        {R"({"confirm_required": true, "started": true, "scenes": 2, "quote_total_credits": 10})", {}},
        {R"({"confirm_required": "true", "scenes": 2, "quote_total_credits": 10})", {}},
        {R"({"confirm_required": true, "scenes": 2, "quote_total_credits": -1})", {}},
        {R"({"confirm_required": true, "scenes": 2})", {}},
        {R"({"confirm_required": true, "scenes": 1e300, "quote_total_credits": 10})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(AgentRunState::quoteFrom(objectOf(c.reply)), c.quote);
    }

    RunTools tools;
    AgentRunState state;
    // Same shape as the rejected case above, now through the whole request: no quote is kept and
    // the flag still clears.
    tools.answer("agent_run:start", R"({"confirm_required": true, "started": true, "scenes": 2, "quote_total_credits": 10})");
    run(state.requestQuote(QString::fromLatin1(kFilm), tools.caller()));
    EXPECT_EQ(state.quote(), std::nullopt);
    EXPECT_EQ(state.error(), QStringLiteral("The server did not return a price"));
    EXPECT_FALSE(state.quoting());
    EXPECT_EQ(tools.calls.back().second, objectOf(R"({"storyboard_id": "sb-1", "action": "start", "confirm": false})"));

    tools.answers.clear();
    tools.fail("agent_run:start", "HAS NO AGENT");
    run(state.requestQuote(QString::fromLatin1(kFilm), tools.caller()));
    // Here the missing director is both remembered and shown, because the user asked for the
    // price; the silent request made by a refresh leaves no error.
    EXPECT_EQ(state.agentAssigned(), false);
    EXPECT_EQ(state.error(), QStringLiteral("This film has no director assigned yet. Choose one with Change agent, then shoot."));
}

TEST(AgentRunState, StartSendsTheQuotedTotalOnce)
{
    RunTools tools;
    scriptReadyFilm(tools);
    AgentRunState state;
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    EXPECT_EQ(state.blockReason(), std::nullopt);
    run(state.requestQuote(QString::fromLatin1(kFilm), tools.caller()));
    ASSERT_TRUE(state.quote());
    // Copied because the state drops its own quote after the next start, while the later starts
    // here need the same figures.
    const AgentRunState::Quote quote = *state.quote();

    // A price changed on the way: nothing started, the quote gone.
    tools.answer("agent_run:start", R"({"started": false})");
    // The queue held the repeating price answer, and the new one was appended behind it; popping
    // the front leaves only "started": false.
    tools.answers[QStringLiteral("agent_run:start")].pop_front();
    run(state.start(QString::fromLatin1(kFilm), quote, tools.caller()));
    EXPECT_EQ(state.error(), QStringLiteral("The price changed and nothing was started. Check the new price."));
    EXPECT_EQ(state.quote(), std::nullopt);
    // A start that did not begin leaves the phase as it was, with no run.
    EXPECT_EQ(state.phase(), AgentRunState::Phase{});
    // The total sent is the quoted 120.5, unrounded, which is what lets the server notice a price
    // that changed.
    EXPECT_EQ(tools.calls.back().second,
        objectOf(R"({"storyboard_id": "sb-1", "action": "start", "confirm": true, "expected_cost": 120.5})"));

    tools.answers[QStringLiteral("agent_run:start")] = {{QStringLiteral(R"({"started": true})"), {}}};
    tools.held.insert(QStringLiteral("agent_run:start"));
    // The task runs up to its first wait as soon as it is called, so starting() is already true on
    // the next line.
    auto starting = state.start(QString::fromLatin1(kFilm), quote, tools.caller());
    EXPECT_TRUE(state.starting());
    run(state.requestQuote(QString::fromLatin1(kFilm), tools.caller())); // refused while starting
    run(state.start(QString::fromLatin1(kFilm), quote, tools.caller())); // refused while starting
    // Calls are recorded even while held, so a second start that got through would make this 4.
    EXPECT_EQ(tools.count("agent_run:start"), 3); // the quote, the first start and this one
    tools.held.clear();
    // The task can only be moved, and run() takes it over to wait for its end.
    run(std::move(starting));
    EXPECT_EQ(state.phase().kind, AgentRunState::Phase::Kind::running);
    EXPECT_FALSE(state.starting());
    EXPECT_EQ(state.error(), std::nullopt);
}

TEST(AgentRunState, BusyFlagsClearWhenARefreshOrResetOvertakesThem)
{
    RunTools tools;
    scriptReadyFilm(tools);
    tools.answer("set_film_agent", "{}");
    AgentRunState state;

    // A refresh during a price request: the reply is dropped, the flag still clears.
    tools.held.insert(QStringLiteral("agent_run:start"));
    auto quoting = state.requestQuote(QString::fromLatin1(kFilm), tools.caller());
    // This finishes although "agent_run:start" is held, because film_status names the director and
    // no price request is needed.
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    // The refresh must not clear a flag that belongs to another operation still under way.
    EXPECT_TRUE(state.quoting());
    tools.held.clear();
    run(std::move(quoting));
    EXPECT_FALSE(state.quoting());
    EXPECT_FALSE(state.loading());
    // The price arrives after the refresh and is dropped, since it may describe the film as it was
    // before.
    EXPECT_EQ(state.quote(), std::nullopt);

    // The same for an assignment and a start.
    tools.held.insert(QStringLiteral("set_film_agent"));
    auto assigning = state.assign(QStringLiteral("agent-noir"), QString::fromLatin1(kFilm), tools.caller());
    EXPECT_TRUE(state.assigning());
    run(state.refresh(QString::fromLatin1(kFilm), tools.caller()));
    tools.held.clear();
    run(std::move(assigning));
    EXPECT_FALSE(state.assigning());
    // The two reads are the refreshes this test ran itself; a third would come from the
    // assignment.
    EXPECT_EQ(tools.count("agent_run:status"), 2); // no refresh of its own after its token went stale

    tools.answers[QStringLiteral("agent_run:start")] = {{QStringLiteral(R"({"started": true})"), {}}};
    tools.held.insert(QStringLiteral("agent_run:start"));
    auto starting = state.start(QString::fromLatin1(kFilm), AgentRunState::Quote{3, 120.5, {}, {}, {}}, tools.caller());
    // The first start is still waiting for its reply. The reset clears its flag at once, without
    // waiting for it.
    state.reset();
    EXPECT_FALSE(state.starting());
    // A new start after the reset owns the flag: the old one's end must not clear it.
    auto second = state.start(QString::fromLatin1(kFilm), AgentRunState::Quote{3, 120.5, {}, {}, {}}, tools.caller());
    // Releases both starts together, as they share one key.
    tools.held.clear();
    run(std::move(starting));
    // Both poll on the same event loop, so the second start may or may not have finished by the
    // time the first has; either state is right, but the flag down with no run is not.
    EXPECT_TRUE(state.starting() || state.phase().kind == AgentRunState::Phase::Kind::running);
    run(std::move(second));
    EXPECT_FALSE(state.starting());
    EXPECT_EQ(state.phase().kind, AgentRunState::Phase::Kind::running); // only the second reply applied
}

TEST(AgentRunState, ResetDropsTheReplyOfACallUnderWay)
{
    RunTools tools;
    scriptReadyFilm(tools);
    AgentRunState state;
    // Holding the status read stops the refresh at its first call, before film_status is sent.
    tools.held.insert(QStringLiteral("agent_run:status"));
    auto refreshing = state.refresh(QString::fromLatin1(kFilm), tools.caller());
    EXPECT_TRUE(state.loading());
    state.reset();
    tools.held.clear();
    run(std::move(refreshing));
    EXPECT_EQ(state.pendingScenes(), std::nullopt);
    EXPECT_FALSE(state.loading());
    // After the reset the refresh ends at the dropped status and does not go on to ask about the
    // director.
    EXPECT_EQ(tools.count("film_status"), 0);
}

// A start whose reply was lost is held (its lost text shown, also after a status read that fails) and sent again as
// it was: the same operation id and expected cost, whatever price is passed then. A status that shows the run going
// settles it; an answer naming another operation id is no success and keeps it held.
TEST(AgentRunState, AStartWhoseReplyIsLostIsHeldUntilAnAnswerOrAStatusShowsTheRunGoing)
{
    const QString film = QString::fromLatin1(kFilm);
    const AgentRunState::Quote quote{3, 120, {}, {}, {}};
    // Same scenes at another price, passed on the repeat to show that the held start's own 120 is
    // sent and not this 999.
    const AgentRunState::Quote dearer{3, 999, {}, {}, {}};
    const AgentRunState::StartRepeat repeat{nullptr, QStringLiteral("scope/a"), true};
    // The slash in the scope must not pass into the key.
    EXPECT_FALSE(AgentRunState::opIDKey(QStringLiteral("scope/a"), film).contains(u'/'));
    // Returns a copy of the latest call's arguments whatever the tool, so it is used right after a
    // start.
    const auto lastStart = [](const RunTools &tools) { return tools.calls.back().second; };
    // A missing id gives an empty string, which the ASSERT below relies on.
    const auto opIDOf = [](const JSONValue::Object &arguments) {
        const auto found = arguments.find(QStringLiteral("op_id"));
        return found == arguments.end() ? QString() : found->second.asString().value_or(QString());
    };

    enum class Then { checkAgain, checkAgainAnsweredDuplicate, statusShowsTheRunGoing, answerNamesAnotherRequest };
    // Every ending begins from the same lost start with fresh tools and a fresh state.
    for (const Then then : {Then::checkAgain, Then::checkAgainAnsweredDuplicate, Then::statusShowsTheRunGoing,
             Then::answerNamesAnotherRequest}) {
        SCOPED_TRACE(int(then));
        RunTools tools;
        AgentRunState state;
        tools.lose("agent_run:start");
        run(state.start(film, quote, tools.caller(), repeat));
        const QString first = opIDOf(lastStart(tools));
        // Without this, an absent id would compare equal to another absent id in the checks below
        // and prove nothing.
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first, first.toUpper());
        EXPECT_TRUE(state.hasLostStart());
        EXPECT_EQ(state.error(), paidCallLostText());
        // A lost reply says nothing about the run, so the phase must not claim that one is going.
        EXPECT_NE(state.phase().kind, AgentRunState::Phase::Kind::running);

        // A status read that fails keeps it held, the lost text shown.
        tools.answers.clear();
        tools.fail("agent_run:status", "The server is not answering.");
        run(state.refresh(film, tools.caller()));
        EXPECT_TRUE(state.hasLostStart());
        EXPECT_EQ(state.error(), paidCallLostText());

        // Removes the failing status, which would otherwise repeat.
        tools.answers.clear();
        switch (then) {
        case Then::checkAgain:
        case Then::checkAgainAnsweredDuplicate:
            // The service took the operation id before: as an answer that it started, or its DUPLICATE error.
            if (then == Then::checkAgain)
                tools.answer("agent_run:start", R"({"started": true, "duplicate": true})");
            else
                tools.refuse("agent_run:start", "DUPLICATE");
            run(state.start(film, dearer, tools.caller(), repeat));
            EXPECT_EQ(opIDOf(lastStart(tools)), first);
            // 120 from the first start, although 999 was passed: the same id with another cost
            // would be a different request.
            EXPECT_EQ(lastStart(tools)[QStringLiteral("expected_cost")], JSONValue(120.0));
            EXPECT_FALSE(state.hasLostStart());
            EXPECT_EQ(state.phase().kind, AgentRunState::Phase::Kind::running);
            EXPECT_EQ(state.error(), std::nullopt);
            break;
        case Then::statusShowsTheRunGoing:
            // No start is scripted in this branch, so the status alone has to settle the held one.
            tools.answer("agent_run:status", R"({"pending_scenes": 3, "run": {"status": "running"}})");
            tools.answer("film_status", R"({"agent": {"assigned": true}})");
            run(state.refresh(film, tools.caller()));
            EXPECT_FALSE(state.hasLostStart());
            EXPECT_EQ(state.error(), std::nullopt);
            EXPECT_EQ(state.phase().kind, AgentRunState::Phase::Kind::running);
            break;
        case Then::answerNamesAnotherRequest:
            // The reply says it started, but for an id that was not sent.
            tools.answer("agent_run:start", R"({"started": true, "op_id": "ANOTHER"})");
            run(state.start(film, quote, tools.caller(), repeat));
            EXPECT_EQ(opIDOf(lastStart(tools)), first);
            EXPECT_TRUE(state.hasLostStart());
            // The text changes from the lost one to another, though the start stays held.
            EXPECT_NE(state.error(), paidCallLostText());
            EXPECT_NE(state.phase().kind, AgentRunState::Phase::Kind::running);
            break;
        }
    }

    // Without op_id in the schema nothing is added.
    RunTools tools;
    AgentRunState state;
    tools.answer("agent_run:start", R"({"started": true})");
    // The last field is false here, the case in which no operation id is sent.
    run(state.start(film, quote, tools.caller(), AgentRunState::StartRepeat{nullptr, QStringLiteral("s"), false}));
    EXPECT_FALSE(lastStart(tools).contains(QStringLiteral("op_id")));
}

// A held start sent without an operation id is never sent again blind: Check again reads the run first. A run going or
// ended settles it, no run with scenes still pending starts it once more, a read that fails (or names no scenes)
// keeps it held; each case sends at most one start.
TEST(AgentRunState, CheckAgainOnAStartWithoutOperationIDReadsTheRunFirst)
{
    const QString film = QString::fromLatin1(kFilm);
    const AgentRunState::Quote quote{3, 120, {}, {}, {}};
    // The last field is false, so a repeat could not be recognised by its id and might start a
    // second paid run.
    const AgentRunState::StartRepeat repeat{nullptr, QStringLiteral("s"), false};
    // startsAfter counts the starts sent by Check again alone, without the lost one. A case ends
    // either held with no new start or settled.
    struct Case {
        const char *name;
        std::optional<const char *> status; // none: the read fails
        int startsAfter;
        bool held;
        AgentRunState::Phase::Kind phase;
    };
    const Case cases[] = {
        {"a run going", R"({"pending_scenes": 3, "run": {"status": "running"}})", 0, false, AgentRunState::Phase::Kind::running},
        {"a run ended", R"({"pending_scenes": 0, "run": {"status": "completed"}})", 0, false, AgentRunState::Phase::Kind::finished},
        {"no run, scenes pending", R"({"pending_scenes": 3})", 1, false, AgentRunState::Phase::Kind::running},
        {"no run, nothing left", R"({"pending_scenes": 0})", 0, false, AgentRunState::Phase::Kind::none},
        {"a status naming no scenes", R"({"quote_total_credits": 120})", 0, true, AgentRunState::Phase::Kind::none},
        {"a read that fails", std::nullopt, 0, true, AgentRunState::Phase::Kind::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunTools tools;
        AgentRunState state;
        // The lost start is the one call counted before Check again.
        tools.lose("agent_run:start");
        run(state.start(film, quote, tools.caller(), repeat));
        ASSERT_TRUE(state.hasLostStart());
        ASSERT_EQ(tools.count("agent_run:start"), 1);
        EXPECT_EQ(state.blockReason(), std::nullopt) << "Check again is offered";

        // Drops the lost outcome, which as the last entry would repeat for the next start.
        tools.answers.clear();
        if (c.status)
            tools.answer("agent_run:status", *c.status);
        else
            tools.fail("agent_run:status", "The server is not answering.");
        // Scripted in every case, so an unwanted start would succeed and show up in the count and
        // the phase.
        tools.answer("agent_run:start", R"({"started": true})");
        // The same call as the first start; the held one makes it act as Check again.
        run(state.start(film, quote, tools.caller(), repeat));
        // One read decides; it is neither skipped nor repeated after the new start.
        EXPECT_EQ(tools.count("agent_run:status"), 1);
        // Minus the lost start: with scenes pending and no run there are two in all, 2 - 1 = 1,
        // and otherwise 1 - 1 = 0.
        EXPECT_EQ(tools.count("agent_run:start") - 1, c.startsAfter);
        EXPECT_EQ(state.hasLostStart(), c.held);
        EXPECT_EQ(state.phase().kind, c.phase);
        // The lost text stays exactly as long as the start is held.
        EXPECT_EQ(state.error(), c.held ? std::optional(paidCallLostText()) : std::nullopt);
        if (c.startsAfter) {
            // Valid only in the case that started again, where the start comes after the status
            // read and so is the latest call.
            EXPECT_FALSE(tools.calls.back().second.contains(QStringLiteral("op_id")));
            EXPECT_EQ(tools.calls.back().second.at(QStringLiteral("expected_cost")), JSONValue(120.0));
        }
    }
}
