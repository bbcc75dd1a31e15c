// The film screen's director check: who directs the open film or the brief's new film, the unavailable-director
// text, the outage on a lost connection, a check overtaken by another film or account, and when the check runs.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The parsed value is dereferenced with no check, so the text passed in must be a JSON object; an
// array or a bare value has no object to give. Returning by value copies the object out before the
// parsed temporary is destroyed.
JSONValue::Object object(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// The rows below lean on the gaps in this reply. The task "cartoon" belongs to agent-kid but is
// not under "available", "music_video" is available but no director here has it, and "horror" is
// in neither list. One id is a number and one entry has no name. Adding a name or a task here can
// turn a refused case into an accepted one.
const char kDirectors[] = R"({
    "agents": [
        {"id": 12, "name": "Twelve"},
        {"id": "agent-noir", "name": "Noir", "task": "ad"},
        {"id": "agent-kid", "name": "Kid", "task": "cartoon"},
        {"id": "agent-nameless"}
    ],
    "available": [
        {"task": "ad", "name": "Ads"},
        {"task": "music_video", "name": "Music"}
    ]
})";

// Sets the three fields that decide the director, plus a fixed idea that must survive untouched.
// The scope is the account the brief belongs to; nullopt makes a brief of no account.
DirectorBriefDraft brief(std::optional<QString> agentID, std::optional<QString> task, std::optional<QString> scope)
{
    DirectorBriefDraft draft;
    draft.idea = QStringLiteral("Rain over the harbour");
    draft.agentID = std::move(agentID);
    draft.agentTask = std::move(task);
    draft.agentScope = std::move(scope);
    return draft;
}

// Turns "nobody" into nullopt, so a row can compare the outcome in one expectation without
// dereferencing an absent agent.
std::optional<QString> agentID(const DirectorResolution &resolution)
{
    return resolution.agent ? std::optional<QString>(resolution.agent->id) : std::nullopt;
}

} // namespace

// Calls resolveDirector directly, with no screen or server, so each rule is seen apart from the
// timing of the check. The one case that also rewrites the brief stands after the table.
TEST(StoryChatDirectorCheck, TheDirectorIsTheFilmsAssignedOneOrTheBriefsInItsAccount)
{
    const QString scope = QStringLiteral("scope-1");
    const QString unavailable = unavailableDirectorText();
    // The wording is pinned here once; the rows compare against the function's own text.
    EXPECT_EQ(unavailable, u"The assigned agent is unavailable. Choose another director.");
    struct Case {
        const char *name;
        const char *directors;
        std::optional<const char *> film; // the read_agent_complexity reply; none: no film open
        std::optional<DirectorBriefDraft> draft;
        std::optional<QString> agent;
        // False expects no error at all, not merely another text.
        bool unavailableText;
    };
    // An error needs a director or task that was named but cannot be found; naming none leaves
    // both agent and error empty. The number 12 matches as the text "12". For the task "ad" the
    // offered entry wins and gets the id "task:ad", although agent-noir has that task too. The
    // brief of scope-2 names a missing director and a missing task, yet gives no error, because a
    // foreign brief is not looked at.
    const Case cases[] = {
        {"the film's director", kDirectors, R"({"agent_id": "agent-kid"})", std::nullopt, QStringLiteral("agent-kid"),
            false},
        {"a numeric id on both sides", kDirectors, R"({"agent_id": 12})", std::nullopt, QStringLiteral("12"), false},
        {"the film's director is not the account's", kDirectors, R"({"agent_id": "agent-gone"})", std::nullopt,
            std::nullopt, true},
        {"the film names no director", kDirectors, R"({"complexity": "medium"})", std::nullopt, std::nullopt, false},
        {"an entry without a name does not count", kDirectors, R"({"agent_id": "agent-nameless"})", std::nullopt,
            std::nullopt, true},
        {"with a film the brief says nothing", kDirectors, R"({"complexity": "medium"})",
            brief(QStringLiteral("agent-noir"), std::nullopt, scope), std::nullopt, false},
        {"no film, no brief", kDirectors, std::nullopt, std::nullopt, std::nullopt, false},
        {"the brief's own director", kDirectors, std::nullopt,
            brief(QStringLiteral("agent-noir"), std::nullopt, scope), QStringLiteral("agent-noir"), false},
        {"the brief's own director is gone", kDirectors, std::nullopt,
            brief(QStringLiteral("agent-gone"), std::nullopt, scope), std::nullopt, true},
        {"the brief's task is offered", kDirectors, std::nullopt, brief(std::nullopt, QStringLiteral("ad"), scope),
            QStringLiteral("task:ad"), false},
        {"the brief's task is offered by nobody", kDirectors, std::nullopt,
            brief(std::nullopt, QStringLiteral("horror"), scope), std::nullopt, true},
        {"a brief of another account", kDirectors, std::nullopt,
            brief(QStringLiteral("agent-gone"), QStringLiteral("horror"), QStringLiteral("scope-2")), std::nullopt,
            false},
        {"a brief of no account", kDirectors, std::nullopt,
            brief(QStringLiteral("agent-noir"), std::nullopt, std::nullopt), std::nullopt, false},
        {"a reply without lists", "{}", R"({"agent_id": "agent-noir"})", std::nullopt, std::nullopt, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Keeps two cases apart: nullopt means no film is open and the brief may speak, while an
        // object without "agent_id" is an open film that names nobody and still silences the
        // brief.
        const std::optional<JSONValue::Object> film =
            each.film ? std::optional(object(*each.film)) : std::nullopt;
        const DirectorResolution resolution = resolveDirector(object(each.directors), film, each.draft, scope);
        EXPECT_EQ(agentID(resolution), each.agent);
        EXPECT_EQ(resolution.error, each.unavailableText ? std::optional(unavailable) : std::nullopt);
        // None of these rows may change the brief; a returned draft is an instruction to replace
        // the stored one.
        EXPECT_FALSE(resolution.draft);
    }

    // A task no longer offered but made into an own director: that director, and the brief now points at it.
    const DirectorBriefDraft cartoon = brief(std::nullopt, QStringLiteral("cartoon"), scope);
    // "cartoon" is missing from "available", so the search goes on to the account's own directors
    // and finds agent-kid by its task. Without that second step this brief would get the
    // unavailable text, as "horror" does.
    const DirectorResolution own = resolveDirector(object(kDirectors), std::nullopt, cartoon, scope);
    EXPECT_EQ(agentID(own), QStringLiteral("agent-kid"));
    EXPECT_FALSE(own.error);
    ASSERT_TRUE(own.draft);
    // The expected draft starts as a copy of the original and changes two fields, so the
    // comparison also proves that the idea and the scope are carried over. The task has to be
    // cleared along with setting the id.
    DirectorBriefDraft pointed = cartoon;
    pointed.agentID = QStringLiteral("agent-kid");
    pointed.agentTask.reset();
    EXPECT_EQ(*own.draft, pointed);
}

// One state goes through five checks in a row: no film, a film, a lost connection, a refused call
// and a good call. Each step starts from what the one before left behind, so their order matters.
TEST(StoryChatDirectorCheck, TheCheckAsksForTheFilmsDirectorOnlyWithAFilmAndShowsFailuresInTheirPlace)
{
    WorkspaceStepsFixture fixture;
    fixture.reply("list_agents", QString::fromUtf8(kDirectors));
    fixture.reply("read_agent_complexity", QStringLiteral(R"({"agent_id": "agent-kid"})"));
    fixture.makeState();
    StoryChatWorkspaceState &state = *fixture.state;

    // No film and no brief: the list only, and nobody to name.
    run(fixture.check->loadAgent());
    EXPECT_EQ(fixture.sent("list_agents"), 1);
    // A reply for this tool is already registered, so a needless call would succeed unnoticed;
    // only the count reveals it.
    EXPECT_EQ(fixture.sent("read_agent_complexity"), 0);
    EXPECT_FALSE(state.agent());
    EXPECT_FALSE(state.agentError());
    EXPECT_FALSE(state.agentLoading());

    // The film has a thread id and a storyboard id. The check must ask with the second, which the
    // loop over the calls confirms.
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    run(fixture.check->loadAgent());
    // Counts run on from the start of the test: one list call from the check without a film and
    // one from this check.
    EXPECT_EQ(fixture.sent("list_agents"), 2);
    ASSERT_EQ(fixture.sent("read_agent_complexity"), 1);
    ASSERT_TRUE(state.agent());
    EXPECT_EQ(state.agent()->name, u"Kid");
    EXPECT_FALSE(state.agentLoading());
    // Goes over the calls of both checks, so the language is also verified for the one made
    // without a film.
    for (const StoryboardToolCall &call : fixture.server.calls) {
        const JSONValue arguments(call.arguments);
        if (call.name == u"read_agent_complexity") {
            // Compares the whole argument object, so an extra argument fails as well as a wrong
            // id.
            EXPECT_EQ(arguments, JSONValue::object({{"storyboard_id", "sb-a"}}));
        } else if (call.name == u"list_agents") {
            // The directors come in the interface language.
            EXPECT_TRUE(arguments.find("lang") && arguments.find("lang")->asString());
        }
    }

    // A lost connection raises the outage, never a text; the earlier director is gone.
    fixture.server.handlers[QStringLiteral("list_agents")] = [](const StoryboardToolCall &) -> MCPCallResult {
        // The lambda spells out its return type because a body that only throws would be deduced
        // as void and would not fit the handler.
        throw MCPClientError::connectionLost(QStringLiteral("reset by peer"));
    };
    run(fixture.check->loadAgent());
    EXPECT_TRUE(state.outage());
    EXPECT_TRUE(state.sawOutage());
    EXPECT_FALSE(state.agent());
    EXPECT_FALSE(state.agentError());
    EXPECT_FALSE(state.agentLoading());

    // Any other failure is shown as the director's error; the outage is not touched.
    state.setOutage(false);
    fixture.server.handlers[QStringLiteral("list_agents")] = [](const StoryboardToolCall &) {
        // Here the tool does answer, but with a reply flagged as an error. That is the difference
        // from the thrown connection loss above, and it decides between the error text and the
        // outage.
        return textResult(QStringLiteral("agents are resting"), true);
    };
    run(fixture.check->loadAgent());
    // Means something only because the outage was switched off by hand just before; a check that
    // raised it again would show here.
    EXPECT_FALSE(state.outage());
    ASSERT_TRUE(state.agentError());
    // Looks for the server's words inside the error, which leaves room for text around them.
    EXPECT_TRUE(state.agentError()->contains(u"agents are resting"));
    EXPECT_FALSE(state.agent());

    // The next good check clears the error.
    fixture.reply("list_agents", QString::fromUtf8(kDirectors));
    run(fixture.check->loadAgent());
    EXPECT_FALSE(state.agentError());
    ASSERT_TRUE(state.agent());
    EXPECT_EQ(state.agent()->id, u"agent-kid");
}

// Both halves park a check at its second call, change what the screen is about, and only then let
// the answer in. The check therefore has to compare film and account again after waiting, not just
// before it asks.
TEST(StoryChatDirectorCheck, ACheckOvertakenByAnotherFilmOrAccountChangesNothing)
{
    WorkspaceStepsFixture fixture;
    fixture.reply("list_agents", QString::fromUtf8(kDirectors));
    // The answer depends on the storyboard: sb-a gives agent-kid and any other gives agent-noir.
    // The id left in the state thus tells whose answer was applied.
    fixture.server.handlers[QStringLiteral("read_agent_complexity")] = [](const StoryboardToolCall &call) {
        const bool first = JSONValue(call.arguments) == JSONValue::object({{"storyboard_id", "sb-a"}});
        return textResult(first ? QStringLiteral(R"({"agent_id": "agent-kid"})")
                                : QStringLiteral(R"({"agent_id": "agent-noir"})"));
    };
    fixture.makeState();
    StoryChatWorkspaceState &state = *fixture.state;

    // Another film selected while the first film's check waits, and the first answer coming last: the second
    // film's director stays.
    std::shared_ptr<Completion<>> held = fixture.hold("read_agent_complexity");
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    bool firstDone = false;
    // Started without waiting for its end, so the test can go on while the check is suspended at
    // the gate.
    QCoro::connect(fixture.check->loadAgent(), &state, [&firstDone] { firstDone = true; });
    ASSERT_TRUE(waitUntil([&] { return fixture.sent("list_agents") == 1; }));
    EXPECT_TRUE(state.agentLoading());
    // Later calls now pass freely, while the test's own pointer keeps the first gate alive and
    // closed. The second check can then finish before the first.
    fixture.gates.clear();
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-b"), QStringLiteral("sb-b")));
    run(fixture.check->loadAgent());
    ASSERT_TRUE(state.agent());
    EXPECT_EQ(state.agent()->id, u"agent-noir");
    // Confirms the order the test depends on: the second film is done while the first check still
    // waits. If the first had ended already, nothing would be arriving late.
    EXPECT_FALSE(firstDone);
    held->complete();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    ASSERT_TRUE(state.agent());
    // Had the late answer been applied, this would be agent-kid.
    EXPECT_EQ(state.agent()->id, u"agent-noir");
    EXPECT_FALSE(state.agentError());
    EXPECT_FALSE(state.agentLoading());

    // The account changes while a check waits: its answer is dropped and the loading mark goes.
    held = fixture.hold("read_agent_complexity");
    bool thirdDone = false;
    QCoro::connect(fixture.check->loadAgent(), &state, [&thirdDone] { thirdDone = true; });
    // Read straight after the start, without waiting, so the mark has to be set before the check
    // first suspends.
    EXPECT_TRUE(state.agentLoading());
    fixture.signIn("acct-2");
    held->complete();
    ASSERT_TRUE(waitUntil([&] { return thirdDone; }));
    // Two things must hold: agent-noir from the earlier check is no longer shown, and the answer
    // released after the sign-in has not put a director back.
    EXPECT_FALSE(state.agent());
    EXPECT_FALSE(state.agentError());
    EXPECT_FALSE(state.outage());
    // The overtaken check has no successor here to end the loading, so dropping its answer must
    // not leave the mark standing.
    EXPECT_FALSE(state.agentLoading());
}

TEST(StoryChatDirectorCheck, TheCheckRunsForEachSelectedFilmAndWhenTheDirectorsChange)
{
    WorkspaceStepsFixture fixture;
    fixture.reply("list_agents", QString::fromUtf8(kDirectors));
    fixture.reply("read_agent_complexity", QStringLiteral(R"({"agent_id": "agent-noir"})"));
    // A reader of the selected film's messages put in before the check: its messages still come through.
    std::vector<QString> messageLoads;
    fixture.makeState({}, [&messageLoads](StoryChatWorkspaceState &state) {
        state.steps().loadSelectedFilm = [&messageLoads](StoryChatConversation film, CancellationToken)
            -> QCoro::Task<std::vector<StoryChatMessage>> {
            // The film is a by-value parameter, so it lives in the coroutine's own frame and not
            // in the caller's.
            messageLoads.push_back(film.id);
            StoryChatMessage message;
            // The message id is built from the film's id, so th-a gives "m-th-a" and the message
            // seen at the end can be traced to this reader.
            message.id = QStringLiteral("m-") + film.id;
            co_return std::vector<StoryChatMessage>{message};
        };
    });
    StoryChatWorkspaceState &state = *fixture.state;
    int pickers = 0;
    state.steps().chooseDirector = [&pickers] { ++pickers; };
    // The screen shows: the hand-over checks the director of no film once.
    state.start();
    // The call is counted before its answer has been worked in, so the end of the loading is
    // awaited as well.
    ASSERT_TRUE(waitUntil([&] { return fixture.sent("list_agents") == 1 && !state.agentLoading(); }));
    const int listsAtStart = fixture.sent("list_agents");

    // A film is selected: its refreshes run side by side, each named while it runs.
    std::shared_ptr<Completion<>> held = fixture.hold("list_agents");
    // With list_agents held, the "agent" entry stays in the loading set until released; without
    // the gate it could come and go between two looks.
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    ASSERT_TRUE(waitUntil([&] { return state.navigationState()->loading().contains(QStringLiteral("agent")); }));
    EXPECT_TRUE(state.agentLoading());
    held->complete();
    fixture.gates.clear();
    // Waits for every refresh of the selection to end, not only the director's, since the messages
    // are examined next.
    ASSERT_TRUE(waitUntil([&] { return state.agent() && state.navigationState()->loading().isEmpty(); }));
    EXPECT_EQ(state.agent()->id, u"agent-noir");
    EXPECT_EQ(fixture.sent("list_agents"), listsAtStart + 1);
    // Only a lower bound, while the list call above and the message load below are counted
    // exactly.
    EXPECT_GE(fixture.sent("agent_run"), 1);
    EXPECT_EQ(messageLoads, std::vector<QString>{QStringLiteral("th-a")});
    ASSERT_EQ(state.messages().size(), 1u);
    EXPECT_EQ(state.messages().front().id, u"m-th-a");

    // The account's directors changed: the check and the run again.
    const int runs = fixture.sent("agent_run");
    fixture.directors->noteDirectorSaved();
    // Two more than at the start: one for the selected film and one for the changed directors. The
    // run count is taken just before the change, so the runs of the selection cannot satisfy this.
    ASSERT_TRUE(waitUntil([&] { return fixture.sent("list_agents") == listsAtStart + 2 && fixture.sent("agent_run") > runs; }));

    // Another screen asks for the picker: it opens, but not while a request is pending.
    fixture.requests->requestDirectorPicker();
    // Checked without waiting, so the picker must open within the request itself.
    EXPECT_EQ(pickers, 1);
    StoryChatIntent intent;
    intent.scope = *fixture.scope();
    intent.content = QStringLiteral("More rain");
    intent.threadID = QStringLiteral("th-a");
    // The session gets the same account as the request before the submit, so that the request
    // becomes pending and the next picker call is ignored.
    state.session()->setScope(fixture.scope());
    state.session()->submit(intent);
    fixture.requests->requestDirectorPicker();
    EXPECT_EQ(pickers, 1);
}
