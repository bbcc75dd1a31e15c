// Director runs against the local stand-in: refresh, price and start make exactly one run, also when the start's
// reply is lost and the start repeated; a price request never starts anything; the Director's plan reads its film.
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/model/PaidCall.h"
#include "tests/storychat/StoryChatServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the client's director code against a local service that keeps its own record of runs and
// calls. A test first steers the service, then runs the client's tasks to their end, and compares
// what the client believes with what the service recorded. The film sb-run is seeded with one
// scene whose preparation is done, and prices, assignments and lost replies are set by each test
// that needs them. Steering has to come before the request it is meant to affect.
struct DirectorRunsFixture : StoryChatServiceFixture {
    DirectorRunsFixture()
    {
        const QJsonObject scene{{QStringLiteral("uid"), QStringLiteral("s1")},
            {QStringLiteral("agent_prep"), QJsonObject{{QStringLiteral("status"), QStringLiteral("done")}}}};
        steer("/__storyboard", {{QStringLiteral("films"),
            QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("sb-run")}, {QStringLiteral("scenes"), QJsonArray{scene}}}}}});
    }
    [[nodiscard]] QJsonObject runs() const { return shown("/__director-runs"); }

    // Initialised after the base fixture is complete, so the hub exists by then. It must have an
    // account scope, as the value is dereferenced unchecked.
    QString scope = *hub->accountScope();
};

} // namespace

TEST(DirectorRunsService, RefreshPriceAndStartMakeOneRunEvenWhenTheReplyIsLost)
{
    DirectorRunsFixture fixture;
    // The pending count comes as a text and the assignment as null, so refresh has to read the one
    // as a number and learn the other from elsewhere.
    fixture.steer("/__director-runs", {{QStringLiteral("legacyStarts"), true},
        {QStringLiteral("films"), QJsonObject{{QStringLiteral("sb-run"), QJsonObject{{QStringLiteral("pendingAsText"), true},
            {QStringLiteral("assigned"), QJsonValue::Null}}}}}});
    const QString film = QStringLiteral("sb-run");
    AgentRunState state;
    run(state.refresh(film, fixture.toolCaller()));
    EXPECT_EQ(state.pendingScenes(), 3);
    EXPECT_EQ(state.agentAssigned(), true); // from the probe's price
    EXPECT_EQ(state.blockReason(), std::nullopt);

    run(state.requestQuote(film, fixture.toolCaller()));
    ASSERT_TRUE(state.quote());
    // The second figure, 120, is the price that a confirmed start sends back as expected_cost.
    EXPECT_EQ(*state.quote(), (AgentRunState::Quote{3, 120, 250, 100, 18}));

    // Read from the workspace's list of tools and handed on with the scope, so that start() knows
    // whether the tool takes an operation id.
    const bool declares = AgentRunState::agentRunDeclaresOpID(fixture.hub->workspaceTools());
    EXPECT_TRUE(declares);
    const AgentRunState::StartRepeat repeat{nullptr, fixture.scope, declares};
    // The start is carried out and charged, its answer lost on the way (the connection closed before any of it).
    fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    // A copy, so both starts send the same terms whatever start() does with the state's own quote.
    const AgentRunState::Quote quote = *state.quote();
    run(state.start(film, quote, fixture.toolCaller(), repeat));
    // The client cannot tell a lost answer from a lost request. It therefore reports the loss and
    // remembers the start, but does not claim that a run is under way.
    EXPECT_EQ(state.error(), paidCallLostText());
    EXPECT_TRUE(state.hasLostStart());
    EXPECT_NE(state.phase().kind, AgentRunState::Phase::Kind::running);
    // Check again: the same start.
    run(state.start(film, quote, fixture.toolCaller(), repeat));
    // Just one reply was set to be dropped, so this answer arrives, and the error of the first
    // attempt has to be gone.
    EXPECT_EQ(state.phase().kind, AgentRunState::Phase::Kind::running);
    EXPECT_EQ(state.error(), std::nullopt);

    const QJsonObject shown = fixture.runs();
    // One run although two confirmed starts reached the service; this is its own record, not the
    // client's view.
    EXPECT_EQ(shown[QStringLiteral("started")].toArray().size(), 1);
    EXPECT_EQ(shown[QStringLiteral("violations")].toArray().size(), 0);
    int confirmed = 0;
    QSet<QString> opIDs;
    for (const QJsonValue call : shown[QStringLiteral("calls")].toArray()) {
        const QJsonObject arguments = call.toObject();
        // Calls with other actions do not matter here. A start has to state confirm one way or the
        // other, and those with true must carry the agreed price and an operation id.
        if (arguments[QStringLiteral("action")] != QStringLiteral("start"))
            continue;
        EXPECT_TRUE(arguments.contains(QStringLiteral("confirm")));
        if (arguments[QStringLiteral("confirm")].toBool()) {
            ++confirmed;
            EXPECT_EQ(arguments[QStringLiteral("expected_cost")].toDouble(), 120);
            opIDs.insert(arguments[QStringLiteral("op_id")].toString());
        }
    }
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(opIDs.size(), 1) << "Check again sends the same operation id";
    // Two starts without an id would both read as an empty text and also give a set of one, so
    // that case is ruled out separately.
    EXPECT_FALSE(opIDs.contains(QString()));
}

TEST(DirectorRunsService, APriceThatChangedStartsNothingAndAssignmentRefreshes)
{
    DirectorRunsFixture fixture;
    const QString film = QStringLiteral("sb-run");
    // A plain false is a definite answer, unlike the null in the test above.
    fixture.steer("/__director-runs", {{QStringLiteral("films"),
        QJsonObject{{film, QJsonObject{{QStringLiteral("assigned"), false}}}}}});
    AgentRunState state;
    run(state.refresh(film, fixture.toolCaller()));
    EXPECT_EQ(state.agentAssigned(), false);
    run(state.assign(QStringLiteral("agent-noir"), film, fixture.toolCaller()));
    // No refresh is called in between: assign() brings the assignment up to date itself.
    EXPECT_EQ(state.agentAssigned(), true);
    EXPECT_FALSE(state.assigning());

    run(state.requestQuote(film, fixture.toolCaller()));
    ASSERT_TRUE(state.quote());
    // The price moves to 140 after the quote was taken, so the start below still carries the old
    // one and has to be turned down before a run exists.
    fixture.steer("/__director-runs", {{QStringLiteral("films"), QJsonObject{{film, QJsonObject{{QStringLiteral("price"), 140}}}}}});
    run(state.start(film, *state.quote(), fixture.toolCaller()));
    EXPECT_EQ(state.error(), QStringLiteral("The price changed and nothing was started. Check the new price."));
    EXPECT_EQ(fixture.runs()[QStringLiteral("started")].toArray().size(), 0);
}

TEST(DirectorRunsService, ThePlanReadsItsFilm)
{
    DirectorRunsFixture fixture;
    // Made before the film is selected. This works because the inputs ask the model at each call
    // instead of keeping what it held here.
    DirectorPlanState::Inputs inputs = DirectorPlanState::modelInputs(*fixture.model);
    const QString film = QStringLiteral("sb-run");
    fixture.model->openStoryboard().setSelectedStoryboardID(film);
    StoryboardScene scene;
    // The uid has to match the seeded scene. This scene carries no preparation of its own, so the
    // "done" below can only come from a read.
    scene.id = scene.uid = QStringLiteral("s1");
    fixture.model->openStoryboard().setStoryboardContent({scene}, {}, {});
    DirectorPlanState plan(std::move(inputs), film);
    run(plan.load());
    EXPECT_EQ(plan.failure(), std::nullopt);
    EXPECT_EQ(plan.assigned(), true);
    EXPECT_EQ(plan.eta(), 18);
    ASSERT_TRUE(plan.agent());
    EXPECT_EQ(plan.agent()->id, QStringLiteral("agent-noir"));
    EXPECT_EQ(plan.budget(), 250.0);
    run(plan.loadPreparations());
    EXPECT_EQ(plan.preparations(), (std::map<QString, QString>{{QStringLiteral("s1"), QStringLiteral("done")}}));
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("read_scenes")), 1);
}

TEST(DirectorRunsService, PreparationReadsGoFourAtATime)
{
    DirectorRunsFixture fixture;
    const QString film = QStringLiteral("sb-six");
    QJsonArray seeded;
    std::vector<StoryboardScene> open;
    // The same six uids go to the service and to the open film. None of the scenes has a video or
    // a status, so each needs a read: four at first, and two more as others end.
    for (int position = 0; position < 6; ++position) {
        const QString uid = QStringLiteral("q%1").arg(position);
        seeded.append(QJsonObject{{QStringLiteral("uid"), uid},
            {QStringLiteral("agent_prep"), QJsonObject{{QStringLiteral("status"), QStringLiteral("running")}}}});
        StoryboardScene scene;
        scene.id = scene.uid = uid;
        open.push_back(scene);
    }
    fixture.steer("/__storyboard", {{QStringLiteral("films"),
        QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), film}, {QStringLiteral("scenes"), seeded}}}},
        // The first four reads are held until all four are under way, so that a loaded machine spreading the
        // requests out cannot end one before the fourth comes; each then takes a while, so a fifth sent too early
        // would still find them running.
        {QStringLiteral("faults"), QJsonObject{{QStringLiteral("read_scenes"),
            QJsonObject{{QStringLiteral("gather"), 4}, {QStringLiteral("delayMs"), 150}}}}}});
    fixture.model->openStoryboard().setSelectedStoryboardID(film);
    fixture.model->openStoryboard().setStoryboardContent(open, {}, {});
    DirectorPlanState plan(DirectorPlanState::modelInputs(*fixture.model), film);
    run(plan.loadPreparations());
    EXPECT_EQ(plan.preparations().size(), 6u);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("read_scenes")), 6);
    // The service's own peak of reads under way at once. Fewer than four would mean that the reads
    // do not overlap as they should, more that the limit does not hold.
    EXPECT_EQ(fixture.shown("/__storyboard")[QStringLiteral("mostRunning")].toObject()[QStringLiteral("read_scenes")].toInt(), 4);
}
