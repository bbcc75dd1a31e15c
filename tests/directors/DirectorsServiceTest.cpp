// Directors against the local stand-in: the catalogue with its cache and a lost connection that heals, a priced
// decision resolved once across a restart, a director trained in its own conversation, and passport saves.
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/AgentPassportEditor.h"
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "tests/storychat/StoryChatServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// The base is constructed first, so `hub` exists when the scope is read. The dereference needs the
// hub to have an account scope already.
struct DirectorsServiceFixture : StoryChatServiceFixture {
    QString scope = *hub->accountScope();
};

} // namespace

// Two catalogues share one settings store. The first fills the cache from a working service, and
// the second starts from that cache while the service is failing.
TEST(DirectorsService, TheCatalogueCachesItsListAndRidesOutALostConnection)
{
    DirectorsServiceFixture fixture;
    fixture.steer("/__directors", {{QStringLiteral("mismatchID"), QStringLiteral("agent-mirel")}});
    Defaults &defaults = *fixture.environment.defaults;
    AccountAgentCatalogue catalogue(defaults, systemSleeper());
    // These delays run on the system sleeper, in real time, so they are kept tiny.
    catalogue.retryDelays = {0.05, 0.05, 0.05};
    run(catalogue.load(QStringLiteral("en"), fixture.scope, {}, fixture.toolCaller()));

    QStringList ids;
    for (const AccountDirector &director : catalogue.agents())
        ids << director.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("agent-noir"), QStringLiteral("agent-kid"), QStringLiteral("agent-mirel"),
                       QStringLiteral("task:music_video")}));
    EXPECT_EQ(catalogue.agents().back().showcase->defaults, (AgentShowcase::Defaults{30, QStringLiteral("9:16")}));
    EXPECT_EQ(catalogue.manners().at(QStringLiteral("agent-noir")), QStringLiteral("Hook first, logo last."));
    EXPECT_EQ(catalogue.manners().at(QStringLiteral("agent-kid")), QStringLiteral("Warm and bright."));
    // A failed detail read costs only the details: "agent-mirel" is still in the list above, and
    // its id is recorded here. That failed read is one of the two counted below, the other being
    // for "agent-noir".
    EXPECT_EQ(catalogue.detailErrors(), QSet<QString>{QStringLiteral("agent-mirel")});
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("read_agent")), 2); // the kid's manner came with the list
    EXPECT_TRUE(defaults.contains(AccountAgentCatalogue::cacheKey(fixture.scope, QStringLiteral("en"))));

    // The service fails at the gateway until the second reconnect: the cached list stays up meanwhile. (Another
    // language, so that the client's few seconds of shared answers do not answer for the service.)
    defaults.setValue(AccountAgentCatalogue::cacheKey(fixture.scope, QStringLiteral("de")),
        defaults.data(AccountAgentCatalogue::cacheKey(fixture.scope, QStringLiteral("en"))));
    fixture.service.setScenario({{QStringLiteral("mcpStatus"), 502}});
    int reconnects = 0;
    bool cachedWhileWaiting = false;
    AccountAgentCatalogue second(defaults, systemSleeper());
    second.retryDelays = {0.05, 0.05, 0.05};
    // The waiting state exists only while `load` runs, so it has to be caught from the signal.
    // Four agents at that moment can only be the cached list, since the fresh one has three.
    QObject::connect(&second, &AccountAgentCatalogue::progressChanged, &second, [&] {
        if (second.reconnecting() && second.agents().size() == 4)
            cachedWhileWaiting = true;
    });
    // The first call leaves the 502 in place and the second sets the status back to 0, after which
    // the load gets through. The `co_return` is needed to make the lambda a coroutine even though
    // it awaits nothing.
    const AccountAgentCatalogue::Reconnect reconnect = [&]() -> QCoro::Task<> {
        if (++reconnects == 2)
            fixture.service.setScenario({{QStringLiteral("mcpStatus"), 0}});
        co_return;
    };
    // The service's list now differs from the cached one, so finding "agent-new" at the front
    // proves that the final list was fetched and is not the cache.
    fixture.steer("/__directors", {{QStringLiteral("agents"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("agent-new")}, {QStringLiteral("name"), QStringLiteral("New")},
            {QStringLiteral("manner"), QStringLiteral("Fresh")}}}}});
    run(second.load(QStringLiteral("de"), fixture.scope, reconnect, fixture.toolCaller()));
    EXPECT_TRUE(cachedWhileWaiting);
    EXPECT_EQ(reconnects, 2);
    ASSERT_EQ(second.agents().size(), 3u); // the new own director and the two offered by task
    EXPECT_EQ(second.agents().front().id, QStringLiteral("agent-new"));
    EXPECT_FALSE(second.outage());
    EXPECT_FALSE(second.error());
}

// Two decision objects resolve the same choice one after the other. They share the saved work,
// where the receipt lives, and the service's totals at the end cover both of them.
TEST(DirectorsService, APricedDecisionIsChargedOnceAcrossARestart)
{
    DirectorsServiceFixture fixture;
    fixture.steer("/__workspace", {{QStringLiteral("seedChatThreads"), 1}});
    // An open card with two options. The first has a price and a command, and it is the one chosen
    // below by index 0; the second has only a label.
    const QJsonObject card{{QStringLiteral("card_type"), QStringLiteral("agent_stop")},
        {QStringLiteral("metadata"),
            QJsonObject{{QStringLiteral("status"), QStringLiteral("open")}, {QStringLiteral("title"), QStringLiteral("Scene 2 is too dark")},
                {QStringLiteral("options"),
                    QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("Reshoot")}, {QStringLiteral("cost_credits"), 12.5},
                                   {QStringLiteral("command"), QStringLiteral("Reshoot scene 2")}},
                        QJsonObject{{QStringLiteral("label"), QStringLiteral("Keep it")}}}}}}};
    fixture.steer("/__directors", {{QStringLiteral("cards"), QJsonObject{{QStringLiteral("m-7"), card}}}, {QStringLiteral("version"), 4}});
    // The turn first answers with a status nobody knows: the receipt and its turn must survive that.
    fixture.steer("/__storychat-actions", {{QStringLiteral("finalStatus"), QStringLiteral("paused")}});

    Defaults &defaults = *fixture.environment.defaults;
    TestClock clock;
    // Declared outside the inner block because both decision objects use it and it has to outlive
    // them.
    TestSleeper sleeper(clock);
    const QString thread = QStringLiteral("ct-1");
    {
        // The block ends this object's life before the second one is made, which plays the part of
        // the restart. What survives is the settings, the saved work and the service.
        DirectorDecisions decisions(defaults, sleeper);
        decisions.setSavedWork(&fixture.model->savedWork());
        // The hub's tools are looked up when the question is asked, not when the callback is set,
        // so a later change in the tools is seen.
        decisions.acceptsExpectedCost = [&] { return productionActionAcceptsExpectedCost(fixture.hub->workspaceTools()); };
        run(decisions.load(thread, {QStringLiteral("m-7")}, fixture.toolCaller()));
        ASSERT_EQ(decisions.open().size(), 1u);
        // A copy, so that `resolve` is not handed a reference into the object's own list of open
        // cards.
        const DirectorDecisions::Card loaded = decisions.open()[0];
        EXPECT_EQ(loaded.options[0].credits, 12.5);
        EXPECT_GT(fixture.service.toolCalls(QLatin1String("storychat_read_message")), 1); // paged
        // The null result means that the choice is not settled yet, not that nothing was charged:
        // the one production action counted at the end is sent here.
        EXPECT_EQ(run(decisions.resolve(loaded, 0, thread, fixture.scope, fixture.toolCaller())), std::nullopt);
        EXPECT_EQ(decisions.error(), QStringLiteral("The server's answer could not be read."));
    }
    // Kept with its turn among the paid calls' receipts (Activity lists it), none in the settings.
    ASSERT_EQ(fixture.model->savedWork().confirmedCallReceipts().size(), 1u);
    EXPECT_EQ(fixture.model->savedWork().confirmedCallReceipts().front().road, QStringLiteral("director.stop"));
    // The key is made of account scope, thread and message. Its absence shows that the receipt has
    // a single home, the saved work.
    EXPECT_FALSE(defaults.contains(DirectorDecisions::receiptKey(fixture.scope, thread, QStringLiteral("m-7"))));

    // After a restart the same choice only follows the saved turn.
    fixture.steer("/__storychat-actions", {{QStringLiteral("finalStatus"), QStringLiteral("completed")}});
    // It must get the same saved work as the first object, since that is where it finds the
    // receipt. `load` is not called, so it knows nothing of the card but what is passed in.
    DirectorDecisions restarted(defaults, sleeper);
    restarted.setSavedWork(&fixture.model->savedWork());
    restarted.acceptsExpectedCost = [&] { return productionActionAcceptsExpectedCost(fixture.hub->workspaceTools()); };
    DirectorDecisions::Card card7;
    card7.id = QStringLiteral("m-7");
    // Label, command and price repeat those of the card served above, so this is the same choice
    // and not a new one.
    card7.options = {{QStringLiteral("Reshoot"), QStringLiteral("Reshoot scene 2"), 12.5, false}};
    // The result is the command of the chosen option, returned now that the saved turn has reached
    // a status that is understood.
    EXPECT_EQ(run(restarted.resolve(card7, 0, thread, fixture.scope, fixture.toolCaller())), QStringLiteral("Reshoot scene 2"));
    EXPECT_FALSE(restarted.error());

    // This total spans both `resolve` calls. A second action here, or a second entry in the
    // charges below, would mean that the restart had paid the 12.5 credits again.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("storychat_production_action")), 1);
    const QJsonObject state = fixture.shown("/__directors");
    EXPECT_EQ(state.value(QStringLiteral("charges")).toArray().size(), 1);
    EXPECT_EQ(state.value(QStringLiteral("charges")).toArray()[0].toObject().value(QStringLiteral("credits")).toDouble(), 12.5);
    // The receipt is kept only while the outcome is open; once the turn is completed it is
    // removed.
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
}

// The steps build on one another: opening gives the thread, `requestSend` gets the price for the
// text, and only then does `send` pass the message on.
TEST(DirectorsService, TrainingADirectorSendsTheMessageOnce)
{
    DirectorsServiceFixture fixture;
    TestClock clock;
    TestSleeper sleeper(clock);
    // The callbacks below copy this pointer, so the hub has to outlive the conversation. It does,
    // because the fixture is declared first and therefore destroyed last.
    WorkspaceToolHub *hub = fixture.hub;
    StoryChatLists *lists = StoryChatLists::attach(*fixture.model);
    AgentTrainingConversation conversation(QStringLiteral("agent-noir"), QStringLiteral("Noir"), *fixture.environment.defaults,
        sleeper, [hub] { return hub->accountScope(); },
        [hub](QString name, JSONValue::Object arguments, QString scope) {
            return hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
        },
        [lists](QString threadID, QString content, QString opID) {
            // The operation id is handed through unchanged, so the estimate belongs to the same
            // operation that the conversation started.
            return lists->estimateMessageAdmission(threadID, content, std::nullopt, std::nullopt, {}, opID);
        });
    run(conversation.openTrainingThread());
    ASSERT_TRUE(conversation.threadID());
    ASSERT_EQ(conversation.messages().size(), 2u);
    // This takes the thread from two messages to four. The last of them is the long one whose
    // remaining text is read next.
    run(conversation.loadThread(true));
    EXPECT_EQ(conversation.messages().size(), 4u);
    const QString longMessage = conversation.messages().back().id;
    // A message with more text to read carries a next offset. One call reads the rest here, which
    // leaves the offset empty.
    run(conversation.readMore(longMessage));
    EXPECT_FALSE(conversation.messages().back().nextOffset);

    conversation.setText(QStringLiteral("Use colder light at night."));
    // This only asks for the estimate. The message itself goes out with `send` below.
    run(conversation.requestSend());
    EXPECT_EQ(conversation.estimate(), 4.0); // the stand-in's estimate
    run(conversation.send());
    EXPECT_FALSE(conversation.failure());
    EXPECT_FALSE(conversation.session().pending());
    ASSERT_TRUE(conversation.session().answered());
    EXPECT_EQ(conversation.session().answered()->line, QStringLiteral("Here is the plan."));

    const QJsonObject messages = fixture.shown("/__storychat-session").value(QStringLiteral("messages")).toObject();
    // The size must be exactly 1 before `front` and `begin` are used. The service keeps a record
    // for each message operation, and a call count of 1 shows that the message was not sent twice.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.keys().front().endsWith(QStringLiteral(".message")));
    EXPECT_EQ(messages.begin()->toObject().value(QStringLiteral("calls")).toInt(), 1);
    EXPECT_EQ(messages.begin()->toObject().value(QStringLiteral("thread")).toString(), *conversation.threadID());

    // Steered only now, after the first conversation is done, so that it affects just the second
    // one.
    fixture.steer("/__directors", {{QStringLiteral("trainingMode"), QStringLiteral("wrongKind")}});
    AgentTrainingConversation refused(QStringLiteral("agent-kid"), QStringLiteral("Kid"), *fixture.environment.defaults,
        sleeper, [hub] { return hub->accountScope(); },
        [hub](QString name, JSONValue::Object arguments, QString scope) {
            return hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
        },
        {});
    // The estimate callback is empty because opening fails before a price is needed. A refused
    // answer leaves no thread id, only the failure text.
    run(refused.openTrainingThread());
    EXPECT_FALSE(refused.threadID());
    EXPECT_EQ(refused.failure(), QStringLiteral("The server's answer could not be read."));
}

// Both saves feed one `DirectorChanges`, and the service's list of edits covers both editors, so
// the counts at the end are totals for the whole test.
TEST(DirectorsService, APassportSaveOfASharedDirectorForksAndALostReplyLocksUntilReload)
{
    DirectorsServiceFixture fixture;
    DirectorChanges *changes = DirectorChanges::attach(*fixture.model);
    WorkspaceToolHub *hub = fixture.hub;
    // The inner callbacks copy the hub and `changes` pointers, so the editors do not depend on
    // this lambda's own variables. The last callback is the editor's notice of a confirmed save,
    // and it raises the revision.
    const auto makeEditor = [&](const char *id, const char *name) {
        AccountDirector agent;
        agent.id = QString::fromLatin1(id);
        agent.name = QString::fromLatin1(name);
        return std::make_unique<AgentPassportEditor>(
            agent, [hub] { return hub->accountScope(); },
            [hub](QString tool, JSONValue::Object arguments, QString scope) {
                return hub->callWorkspaceTool(std::move(tool), std::move(arguments), std::move(scope));
            },
            QStringLiteral("en"), [changes] { changes->noteDirectorSaved(); });
    };

    auto shared = makeEditor("agent-mirel", "Mirel");
    run(shared->load());
    ASSERT_TRUE(shared->draft());
    // Locked does not mean that editing is refused: the draft takes a rule below, and saving it
    // moves the editor to a copy that is no longer locked.
    EXPECT_TRUE(shared->locked());
    shared->addRule();
    // `addRule` puts the new entry at the back, which is how its id is found.
    shared->setEntryText(false, shared->draft()->rules.back().id, QStringLiteral("Faces stay the same"));
    run(shared->save());
    EXPECT_EQ(shared->currentID(), QStringLiteral("agent-mirel-copy"));
    EXPECT_TRUE(shared->savedCopy());
    EXPECT_FALSE(shared->locked());
    EXPECT_EQ(shared->draft()->rules.size(), 2u); // read back from the copy
    EXPECT_EQ(changes->agentRevision(), 1);

    // A reply lost after the service applied the patch: nothing more is sent until the passport is read again.
    auto own = makeEditor("agent-kid", "Kid");
    run(own->load());
    EXPECT_EQ(own->draft()->budget, QStringLiteral("40")); // sent as text by the service
    own->addRule();
    own->setEntryText(false, own->draft()->rules.back().id, QStringLiteral("Bright colours"));
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__storychat-session"), R"({"lostReplies": {"edit_agent": 1}})");
    // The service has applied the rule, but the editor cannot know that, so it demands a reload
    // instead of reporting the save as done.
    run(own->save());
    EXPECT_TRUE(own->mustReload());
    // Called on purpose while a reload is due. It must send nothing, as a repeat could apply the
    // rule a second time.
    run(own->save());
    // Reading the passport again replaces the draft with the service's state and lifts the block.
    // As the rule is already there, no changes are left to save.
    run(own->load());
    EXPECT_FALSE(own->mustReload());
    EXPECT_EQ(own->draft()->rules.size(), 1u); // the rule the lost reply applied, once
    EXPECT_FALSE(own->hasChanges());
    const QJsonArray edits = fixture.shown("/__directors").value(QStringLiteral("edits")).toArray();
    // A third edit would mean that the save made while a reload was due had gone out.
    EXPECT_EQ(edits.size(), 2); // the fork and the one lost save
    // Still 1 from the fork: the save whose reply was lost raises no notice, even though the
    // service applied it.
    EXPECT_EQ(changes->agentRevision(), 1);
}
