// Who directs the film on the film screen: the picker's choice for the open film (confirmed by set_film_agent's
// reply, or made while the film was switched) and for the brief of a film not made yet, the picker refused while a
// request is pending, the decision cards read for the "agent_stop" messages whenever the messages change, and the
// director card's titles and buttons in each state. The card is pictured to TESSARY_UI_SCREENSHOTS.
#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/directors/DirectorBriefRules.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCard.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Makes the state with only the director assignment installed. It selects no film and does not
// start the state, so each test decides whether a film is open and whether changes of the messages
// are followed.
struct AssignmentFixture : WorkspaceStepsFixture {
    AssignmentFixture()
    {
        installApplicationUi(false);
        makeState({}, [this](StoryChatWorkspaceState &made) { assignment = StoryChatDirectorAssignment::install(made); });
        // The default reply names "agent-noir", so picking Noir is confirmed unless a test
        // replaces it; picking another director for an open film needs a reply with that
        // director's id.
        reply("set_film_agent", QStringLiteral(R"({"agent": {"id": "agent-noir", "name": "Noir", "task": "ad"}})"));
    }

    // `available` separates two kinds of director: false stands for one of the account's own, true
    // for one offered for a task, such as "task:ad", for which the card shows no Assign button. Id
    // and name are read as Latin-1.
    static AccountDirector director(const char *id, const char *name, bool available = false)
    {
        AccountDirector made;
        made.id = QString::fromLatin1(id);
        made.name = QString::fromLatin1(name);
        made.isAvailable = available;
        return made;
    }

    // The film's run state as film_status tells it: `assigned` true, false or unsaid.
    void readRunState(std::optional<bool> assigned)
    {
        // A refresh of the run state needs both replies, so they are set before it. With nullopt,
        // film_status answers an empty object, and agentAssigned() then stays empty instead of
        // turning into false.
        reply("agent_run", QStringLiteral(R"({"status": "idle", "pending_scenes": 0})"));
        reply("film_status", assigned ? QStringLiteral(R"({"agent": {"assigned": %1}})").arg(*assigned ? "true" : "false")
                                      : QStringLiteral("{}"));
        const QString scopeNow = *scope();
        WorkspaceToolHub *workspace = hub;
        // The hub pointer and the scope are captured by value, so the callback does not depend on
        // this function's locals. Each call is bound to the scope read before the refresh began.
        run(state->agentRun()->refresh(QStringLiteral("sb-a"), [workspace, scopeNow](QString name, JSONValue::Object arguments) {
            return workspace->callWorkspaceTool(std::move(name), std::move(arguments), scopeNow);
        }));
    }

    // A request of the open film waits in the session.
    void makeRequestPending() const
    {
        // The scope comes first: the session refuses a request whose scope is not its own, and
        // nothing would be pending. The thread id is that of the film "th-a", which the tests
        // select.
        state->session()->setScope(scope());
        StoryChatIntent intent;
        intent.scope = *scope();
        intent.content = QStringLiteral("More rain");
        intent.threadID = QStringLiteral("th-a");
        state->session()->submit(intent);
    }

    // Runs a choice and returns the error it threw, if any.
    std::optional<QString> choose(const AccountDirector &picked)
    {
        // run() passes on what the coroutine throws. Only MCPClientError becomes a return value;
        // another exception leaves this function and fails the test, so an empty result means that
        // the choice ended without an error.
        try {
            run(assignment->applyPickedDirector(picked));
        } catch (const MCPClientError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    StoryChatDirectorAssignment *assignment = nullptr;
};

} // namespace

TEST(StoryChatDirectorAssignment, APickedDirectorIsTheFilmsOnlyWhenTheReplyNamesIt)
{
    {
        SCOPED_TRACE("the reply confirms");
        AssignmentFixture fixture;
        fixture.state->setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
        // An old error is put in place first, so that finding none afterwards shows that a
        // confirmed choice clears it.
        fixture.state->setAgentError(QStringLiteral("The assigned agent is unavailable. Choose another director."));
        EXPECT_FALSE(fixture.choose(AssignmentFixture::director("agent-noir", "Noir")));
        ASSERT_TRUE(fixture.state->agent());
        EXPECT_EQ(fixture.state->agent()->name, u"Noir");
        EXPECT_FALSE(fixture.state->agentError());
        ASSERT_EQ(fixture.sent("set_film_agent"), 1);
        // Reads the last call made, so this relies on set_film_agent not being followed by another
        // call within the choice.
        const JSONValue sent(fixture.server.calls.back().arguments);
        EXPECT_EQ(sent["storyboard_id"], JSONValue(QStringLiteral("sb-a")));
        EXPECT_EQ(sent["agent_id"], JSONValue(QStringLiteral("agent-noir")));
    }
    {
        SCOPED_TRACE("an id given as a number confirms the director of that id");
        AssignmentFixture fixture;
        fixture.reply("set_film_agent", QStringLiteral(R"({"agent": {"id": 12, "name": "Twelve"}})"));
        fixture.state->setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
        // The picked id is the text "12" while the reply has the number 12. They are compared as
        // text, and the state keeps the text form.
        EXPECT_FALSE(fixture.choose(AssignmentFixture::director("12", "Twelve")));
        EXPECT_EQ(fixture.state->agent()->id, u"12");
    }
    // Four replies that do not confirm Noir: another director's id, the agent as bare text instead
    // of an object, an agent with a name but no id, and no agent at all. The matching name in the
    // third is not enough.
    for (const char *replyText : {R"({"agent": {"id": "agent-other", "name": "Other"}})", R"({"agent": "agent-noir"})",
             R"({"agent": {"name": "Noir"}})", R"({})"}) {
        SCOPED_TRACE(replyText);
        AssignmentFixture fixture;
        fixture.reply("set_film_agent", QString::fromUtf8(replyText));
        fixture.state->setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
        const AccountDirector before = AssignmentFixture::director("agent-kid", "Kid");
        // A different director is set beforehand, so the last check can tell a state left as it
        // was from one that was cleared or given the new director.
        fixture.state->setAgent(before);
        EXPECT_EQ(fixture.choose(AssignmentFixture::director("agent-noir", "Noir")),
            MCPClientError::invalidResponse().message());
        EXPECT_EQ(fixture.state->agent(), before);
    }
    {
        SCOPED_TRACE("the film switched while the call ran: the service assigned it, no error, nothing changed here");
        AssignmentFixture fixture;
        fixture.state->setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
        const auto gate = fixture.hold("set_film_agent");
        bool threw = false;
        // The lambda captures nothing and takes what it needs as parameters, because these are
        // kept in the coroutine's frame. Captures would belong to the temporary lambda object,
        // which is gone after this statement while the coroutine is still waiting at the gate.
        auto choosing = [](StoryChatDirectorAssignment *assignment, bool &threw) -> QCoro::Task<> {
            try {
                co_await assignment->applyPickedDirector(AssignmentFixture::director("agent-noir", "Noir"));
            } catch (...) {
                threw = true;
            }
        }(fixture.assignment, threw);
        // QCoro tasks start running at once, so the call for "sb-a" is already waiting at the gate
        // when the film changes. Its reply names Noir correctly, yet must not make Noir the
        // director shown for "th-b".
        fixture.state->setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-b"), QStringLiteral("sb-b")));
        gate->complete();
        ASSERT_TRUE(waitUntil([&] { return choosing.isReady(); }));
        EXPECT_FALSE(threw);
        EXPECT_FALSE(fixture.state->agent());
        EXPECT_EQ(fixture.sent("set_film_agent"), 1);
    }
}

TEST(StoryChatDirectorAssignment, WithoutAFilmTheChoiceGoesIntoTheBriefKeptForTheAccount)
{
    AssignmentFixture fixture;
    // The draft starts with a task and no director, so the test can see both changes: the picked
    // id is filled in and the task is removed, as a brief goes either to a named director or to a
    // task.
    DirectorBriefDraft draft;
    draft.idea = QStringLiteral("A lighthouse in a storm");
    draft.agentTask = QStringLiteral("ad");
    fixture.state->setDraft(draft);

    EXPECT_FALSE(fixture.choose(AssignmentFixture::director("agent-kid", "Kid")));
    EXPECT_EQ(fixture.sent("set_film_agent"), 0);
    ASSERT_TRUE(fixture.state->draft());
    EXPECT_EQ(fixture.state->draft()->agentID, u"agent-kid");
    EXPECT_FALSE(fixture.state->draft()->agentTask);
    // The choice also writes the account's scope into the brief, which ties the director's id to
    // the account it belongs to.
    EXPECT_EQ(fixture.state->draft()->agentScope, fixture.scope());
    EXPECT_EQ(fixture.state->agent()->id, u"agent-kid");
    // Read back as the hand-over reads it.
    const SavedBrief saved = savedBrief(*fixture.environment.defaults, fixture.scope());
    ASSERT_TRUE(saved.draft);
    // Comparing the whole draft covers the idea as well: storing the choice must not lose what was
    // already written.
    EXPECT_EQ(*saved.draft, *fixture.state->draft());

    // Without a brief only the director shown changes; nothing is kept.
    AssignmentFixture bare;
    // A fresh fixture, so no brief from the first half can be stored under the key checked below.
    EXPECT_FALSE(bare.choose(AssignmentFixture::director("agent-kid", "Kid")));
    EXPECT_EQ(bare.state->agent()->id, u"agent-kid");
    EXPECT_FALSE(bare.environment.defaults->contains(storyChatBriefKey(*bare.scope())));
    // A choice without an id does nothing.
    EXPECT_FALSE(bare.choose(AssignmentFixture::director("", "Nobody")));
    EXPECT_EQ(bare.state->agent()->id, u"agent-kid");
}

TEST(StoryChatDirectorAssignment, TheDecisionCardsAreReadForTheStopMessagesWhenTheMessagesChange)
{
    AssignmentFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    // The content is empty because this test counts which messages are read; what a card holds is
    // not needed here.
    fixture.reply("storychat_read_message", QStringLiteral(R"({"content": ""})"));
    const auto messageOf = [](const char *id, std::optional<QString> card) {
        StoryChatMessage message;
        message.id = QString::fromLatin1(id);
        message.role = QStringLiteral("assistant");
        message.cardType = std::move(card);
        return message;
    };
    // Goes through the recorded calls each time it is called, so it always gives the present list
    // of message ids, in the order of the calls and with repeats.
    const auto readMessages = [&] {
        QStringList ids;
        for (const StoryboardToolCall &call : fixture.server.calls) {
            if (call.name == u"storychat_read_message")
                ids << JSONValue(call.arguments)["message_id"].plainText().value_or(QString());
        }
        return ids;
    };
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    state.start();
    // Only "m1" and "m3" are stops. "m2" has no card type and lies between them, so reading every
    // message of the thread would show up as a third id.
    state.setMessages({messageOf("m1", QStringLiteral("agent_stop")), messageOf("m2", std::nullopt),
        messageOf("m3", QStringLiteral("agent_stop"))});
    ASSERT_TRUE(waitUntil([&] { return readMessages().size() >= 2; }));
    // Waiting for two reads would end before a wrong third one; the extra passes of the event loop
    // give it time to appear. The comparison uses sets because the order of the two reads doesn't
    // matter.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    const QStringList read = readMessages();
    EXPECT_EQ(QSet<QString>(read.begin(), read.end()), (QSet<QString>{QStringLiteral("m1"), QStringLiteral("m3")}));
    const qsizetype reads = readMessages().size();
    // The same messages again start nothing.
    state.setMessages(state.messages());
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(readMessages().size(), reads);
    // Without a film the cards are cleared and nothing is read.
    state.setSelected(std::nullopt);
    // The refresh is called directly and awaited, so the unchanged count is checked after it has
    // ended and not merely before it began.
    run(fixture.assignment->refreshDecisions({}));
    EXPECT_TRUE(state.decisions()->open().empty());
    EXPECT_EQ(readMessages().size(), reads);
}

TEST(StoryChatDirectorAssignment, TheCardShowsWhoDirectsAndOffersWhatFitsEachState)
{
    // `assigned` has three values: true, false, and empty when the service did not say. The empty
    // one is shown like true, under "Your director", so a missing answer does not claim that the
    // film has none.
    struct Case {
        const char *name;
        std::optional<bool> assigned;
        std::optional<AccountDirector> agent;
        std::optional<QString> error;
        bool loading;
        bool pending;
        StoryChatDirectorCardContent expected;
    };
    // Two kinds of director, since the card treats them differently on a film without one: Noir,
    // an own director, gets an "Assign Noir" button, while Ads, offered for a task, is only named
    // as the one who will direct.
    const AccountDirector own = AssignmentFixture::director("agent-noir", "Noir");
    const AccountDirector offered = AssignmentFixture::director("task:ad", "Ads", true);
    const QString unavailable = QStringLiteral("The assigned agent is unavailable. Choose another director.");
    // In each expected value the last flag is true only for the row with an error, where Retry is
    // offered. The flag before it is false while a request is pending or the director is loading,
    // when the choice is closed.
    const std::vector<Case> cases{
        {"no director, none chosen", false, std::nullopt, std::nullopt, false, false,
            {QStringLiteral("No director yet"), std::nullopt, true, std::nullopt, false, false,
                QStringLiteral("Choose director"), true, false}},
        {"no director, an own one chosen", false, own, std::nullopt, false, false,
            {QStringLiteral("No director yet"), QStringLiteral("Noir will direct this film"), true,
                QStringLiteral("Assign Noir"), true, true, QStringLiteral("Choose director"), true, false}},
        {"no director, a task director chosen", false, offered, std::nullopt, false, false,
            {QStringLiteral("No director yet"), QStringLiteral("Ads will direct this film"), true, std::nullopt, false,
                true, QStringLiteral("Choose director"), true, false}},
        {"own director", true, own, std::nullopt, false, false,
            {QStringLiteral("Your director"), QStringLiteral("Noir"), false, std::nullopt, false, true,
                QStringLiteral("Change agent"), true, false}},
        {"unknown assignment, a request pending", std::nullopt, own, std::nullopt, false, true,
            {QStringLiteral("Your director"), QStringLiteral("Noir"), false, std::nullopt, false, true,
                QStringLiteral("Change agent"), false, false}},
        {"loading", true, std::nullopt, std::nullopt, true, false,
            {QStringLiteral("Your director"), QStringLiteral("Loading director…"), false, std::nullopt, false, false,
                QStringLiteral("Change agent"), false, false}},
        {"failed", true, std::nullopt, unavailable, false, false,
            {QStringLiteral("Your director"), QStringLiteral("No agent selected"), false, std::nullopt, false, false,
                QStringLiteral("Change agent"), true, true}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        AssignmentFixture fixture;
        StoryChatWorkspaceState &state = *fixture.state;
        state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
        fixture.readRunState(each.assigned);
        // Checks the arrangement first and stops there if the run state was not read as meant;
        // otherwise a wrong card would be blamed on the card's own rules.
        ASSERT_EQ(state.agentRun()->agentAssigned(), each.assigned);
        state.setAgent(each.agent);
        state.setAgentError(each.error);
        state.setAgentLoading(each.loading);
        if (each.pending)
            fixture.makeRequestPending();
        EXPECT_EQ(directorCardContent(state), each.expected);
        // On a film known to have no director, a chosen one is not yet the current one, so the
        // second row gives no id although Noir is set. An empty `assigned` does not equal false,
        // so the row with the unknown assignment still gives "agent-noir".
        EXPECT_EQ(pickerCurrentDirector(state),
            each.assigned == false || !each.agent ? std::nullopt : std::optional(each.agent->id));
    }
}

TEST(StoryChatDirectorAssignment, TheCardsChangeOpensThePickerUnlessARequestIsPending)
{
    AssignmentFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    // The replies are all set before the view is made, since showing it starts the check that
    // finds the director.
    fixture.reply("list_agents", QStringLiteral(R"({"agents": [{"id": "agent-noir", "name": "Noir", "task": "ad"}]})"));
    fixture.reply("read_agent_complexity", QStringLiteral(R"({"agent_id": "agent-noir"})"));
    fixture.reply("agent_run", QStringLiteral(R"({"status": "idle", "pending_scenes": 0})"));
    fixture.reply("film_status", QStringLiteral(R"({"agent": {"assigned": true}})"));
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    // release() ends the fixture's ownership of the object and hands the bare pointer to the view.
    // `state` was bound before that and is used until the end of the test, so the view has to live
    // as long as those uses.
    StoryChatWorkspaceView view(fixture.owner.release());
    view.resize(900, 600);
    view.show();
    // The screen's director check finds the film's director.
    ASSERT_TRUE(waitUntil([&] { return state.agent() && !state.agentLoading() && state.agentRun()->agentAssigned(); }));
    auto *card = view.findChild<StoryChatDirectorCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->detailLabel()->text(), u"Noir");
    EXPECT_EQ(card->avatar()->initials(), u"N");
    EXPECT_FALSE(card->retryButton()->isVisible());
    saveUiScreenshot(view, QStringLiteral("StoryChatDirectorCard"));

    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    ASSERT_NE(view.directorPicker(), nullptr);
    // The picker opens with the film's present director marked, because the run state says that
    // one is assigned.
    EXPECT_EQ(view.directorPicker()->state().currentID(), u"agent-noir");
    // One picker at a time.
    AccountDirectorPicker *first = view.directorPicker();
    view.openDirectorPicker();
    EXPECT_EQ(view.directorPicker(), first);
    // The view lets go of the picker only some time after close(), so the test waits for the null
    // pointer. Without that, the next checks could meet the old picker and not a newly opened one.
    first->close();
    ASSERT_TRUE(waitUntil([&] { return view.directorPicker() == nullptr; }));

    // While a request is pending the picker does not open, from the card or from the shell.
    fixture.makeRequestPending();
    EXPECT_FALSE(card->chooseButton()->isEnabled());
    // The disabled button covers the card only. The view's own method and the shell's request
    // reach the picker by other ways, so the refusal has to sit behind them all.
    view.openDirectorPicker();
    fixture.requests->requestDirectorPicker();
    EXPECT_EQ(view.directorPicker(), nullptr);

    // An error shows in coral with its Retry.
    state.setAgentError(QStringLiteral("The assigned agent is unavailable. Choose another director."));
    // The request is still pending here, and the error and its Retry are shown all the same.
    EXPECT_TRUE(card->errorLabel()->isVisible());
    EXPECT_TRUE(card->retryButton()->isVisible());
    saveUiScreenshot(view, QStringLiteral("StoryChatDirectorCardError"));
}
