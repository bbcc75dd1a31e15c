// The story-chat request road against the local stand-in: a new film from the schema check to the director's
// answer, interrupted after every write by a lost reply and resumed by a new session over the same defaults, with
// each write performed once on the service.
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storychat/StoryChatServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// The base constructor has started the service and signed in before these two members exist.
// turnClock is declared first because turnSleeper is built from it.
struct SessionServiceFixture : StoryChatServiceFixture {
    TestClock turnClock;
    TestSleeper turnSleeper{turnClock};
};

} // namespace

// The four tools in lostReplies lose one reply each, so the runs end at the thread, the creation,
// the director and the message in turn, and the fifth completes. Nothing but the defaults carries
// the request from one session to the next.
TEST(StoryChatSessionService, ANewFilmResumedAfterEveryLostReplyWritesEachStepOnce)
{
    SessionServiceFixture fixture;
    const QString scope = *fixture.hub->accountScope();
    Defaults &defaults = *fixture.environment.defaults;
    fixture.steer("/__storychat-session",
        {{QStringLiteral("lostReplies"),
            QJsonObject{{QStringLiteral("storychat_create_thread"), 1}, {QStringLiteral("storychat_production_action"), 1},
                {QStringLiteral("set_film_agent"), 1}, {QStringLiteral("storychat_send_message"), 1}}},
            {QStringLiteral("failingPictureLabel"), QStringLiteral("Broken")}});

    // No id is set: the intent's own one is read back after the runs as the prefix of the expected
    // op ids, such as id + ".thread".
    StoryChatIntent request;
    request.scope = scope;
    request.content = QStringLiteral("A rainy harbour at dawn.");
    request.parameters = JSONValue::Object{{QStringLiteral("idea"), JSONValue("Rain over the harbour")},
        {QStringLiteral("seconds"), 30}};
    request.agentTask = QStringLiteral("ad");
    request.title = QStringLiteral("Harbour");
    // The second label equals failingPictureLabel, so pinning that picture fails. This leaves one
    // board reference, ".product.0", and a warning instead of an error.
    request.boardPictures = std::vector<StoryChatIntent::BoardPicture>{
        {QStringLiteral("https://example.com/watch.png"), QStringLiteral("Watch")},
        {QStringLiteral("https://example.com/broken.png"), QStringLiteral("Broken")}};
    {
        StoryChatSession first(defaults, fixture.turnSleeper);
        first.setScope(scope);
        first.submit(request);
        run(first.perform(fixture.toolCaller()));
        EXPECT_TRUE(first.error());
    }

    // Each run ends at the next lost reply; a new session (as after a restart) resumes from what was saved.
    int runs = 1;
    // Both are kept outside the loop because each session is gone at the end of its pass. The
    // pictures are pinned in the fourth run and the answer comes in the fifth, so the last session
    // alone can't supply both.
    std::optional<StoryChatSession::Answered> answered;
    std::optional<QString> warning;
    // The bound of 8 ends the loop if no run gets an answer; the check for 5 runs then fails
    // instead of the test hanging.
    while (!answered && runs < 8) {
        // runs counts finished runs, so the key is stored again after the fourth lost reply and
        // before the run that completes.
        if (runs == 4) {
            // The credential is stored again (as a refresh does): the account scope and so the saved request stay.
            run(fixture.connections->connect(fixture.standInID, fixture.key(), true));
            ASSERT_EQ(fixture.hub->accountScope(), scope);
        }
        StoryChatSession resumed(defaults, fixture.turnSleeper);
        resumed.setScope(scope);
        ASSERT_TRUE(resumed.pending());
        EXPECT_EQ(resumed.status(), QStringLiteral("Request saved. Resume checking its status."));
        run(resumed.perform(fixture.toolCaller()));
        ++runs;
        answered = resumed.answered();
        if (resumed.warning())
            warning = resumed.warning();
    }
    EXPECT_EQ(runs, 5); // four lost replies, then the run that completes
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->line, QStringLiteral("Here is the plan."));
    EXPECT_EQ(warning, QStringLiteral("Couldn't add the product picture to the film board"));
    EXPECT_FALSE(defaults.contains(StoryChatSession::storageKey(scope)));

    const QString id = request.id;
    // One thread, one creation and one rename on the service, whatever the repeats.
    const QJsonObject workspace = fixture.shown("/__workspace");
    // Two entries with one op id: the call whose reply was lost and its repeat, which the resumed
    // session sent under the same id.
    EXPECT_EQ(workspace.value(QStringLiteral("createdOps")).toArray(),
        (QJsonArray{QJsonValue(id + QStringLiteral(".thread")), QJsonValue(id + QStringLiteral(".thread"))}));
    const QJsonObject runsByOp = fixture.shown("/__storychat-actions").value(QStringLiteral("runs")).toObject();
    EXPECT_EQ(runsByOp.keys(), (QStringList{id + QStringLiteral(".project"), id + QStringLiteral(".title")}));
    const QJsonObject session = fixture.shown("/__storychat-session");
    const QJsonObject messages = session.value(QStringLiteral("messages")).toObject();
    ASSERT_EQ(messages.keys(), QStringList{id + QStringLiteral(".message")});
    EXPECT_EQ(messages.value(id + QStringLiteral(".message")).toObject().value(QStringLiteral("calls")).toInt(), 2);
    EXPECT_EQ(session.value(QStringLiteral("boardReferences")).toObject().keys(),
        QStringList{id + QStringLiteral(".product.0")});
    EXPECT_EQ(session.value(QStringLiteral("filmAgents")).toArray().size(), 2);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("storychat_send_message")), 2);
    // Three calls: the creation, its repeat after the lost reply, and the rename. Counted by op id
    // they are still two runs.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("storychat_production_action")), 3);
}

TEST(StoryChatSessionService, AStopEndsTheMessageTurnAsATerminalFailure)
{
    SessionServiceFixture fixture;
    const QString scope = *fixture.hub->accountScope();
    fixture.steer("/__workspace", {{QStringLiteral("seedChatThreads"), 1}});
    fixture.steer("/__storychat-session",
        {{QStringLiteral("messageScript"), QJsonArray{QJsonObject{{QStringLiteral("status"), QStringLiteral("running")}}}}});
    StoryChatSession session(*fixture.environment.defaults, fixture.turnSleeper);
    session.setScope(scope);
    StoryChatIntent request;
    request.scope = scope;
    request.content = QStringLiteral("Stop me.");
    request.threadID = QStringLiteral("ct-1");
    session.submit(request);
    // The stop starts inside perform, from the status signal, and its task is kept here so that
    // its end can be awaited afterwards. A filled optional also keeps a later signal from sending
    // a second stop.
    std::optional<QCoro::Task<>> stopping;
    QObject::connect(&session, &StoryChatSession::statusChanged, &session, [&] {
        if (!stopping && session.status() == QStringLiteral("Director is working…"))
            stopping.emplace(session.cancel(fixture.toolCaller()));
    });
    run(session.perform(fixture.toolCaller()));
    ASSERT_TRUE(stopping);
    run(std::move(*stopping));
    EXPECT_TRUE(session.terminalFailure());
    EXPECT_EQ(session.error(), QStringLiteral("Request stopped. Review history before starting again."));
    EXPECT_EQ(fixture.shown("/__storychat-session").value(QStringLiteral("cancelled")).toArray().size(), 1);
    // An unforced dismissal is enough here: the failure is terminal and doesn't ask for a review.
    session.dismissPending(false);
    EXPECT_FALSE(session.pending());
}
