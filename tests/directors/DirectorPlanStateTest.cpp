// The Director's plan reads: director, assignment, estimate and ceiling written only while the film is still
// open, and the preparation reads four at a time.
#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives DirectorPlanState against an in-memory server, so a test can change the open film, the
// account or an answer in the middle of a load. The plan's callbacks read the world's fields at
// the moment they are called, and replies are looked up by tool name. A test sets the answers,
// starts a load, may hold a reply and change something meanwhile, then compares the plan with the
// recorded calls. The world has to outlive the plan and its unfinished tasks, because the
// callbacks and replies keep its address.
struct PlanWorld {
    DirectorPlanState::Inputs inputs()
    {
        // raiseAgentRevision stays unset here; the test that counts revisions adds its own.
        DirectorPlanState::Inputs made;
        made.call = [this](QString name, JSONValue::Object arguments, QString scope) { return reply(this, name, arguments, scope); };
        // Read afresh at each call, like the film and the scenes below, so the plan's checks after
        // a reply see what changed while it was pending.
        made.accountScope = [this] { return scope; };
        made.selectedStoryboardID = [this] { return selected; };
        made.storyboardScenes = [this] { return scenes; };
        made.language = [] { return QStringLiteral("de"); };
        made.defaults = &defaults;
        return made;
    }

    // A static coroutine with its arguments by value: they live in the coroutine's own frame and
    // last across the wait, while the captures of a lambda coroutine would go with the lambda
    // object.
    static QCoro::Task<JSONValue::Object> reply(PlanWorld *world, QString name, JSONValue::Object arguments, QString scope)
    {
        // Recorded before any wait, so count() includes calls that are still held. Tests use this
        // to tell how far a load has come.
        world->calls.emplace_back(name, arguments);
        EXPECT_EQ(scope, QStringLiteral("scope-1"));
        ++world->outstanding;
        // Taken before the coroutine can suspend, so the peak shows how many calls overlapped.
        world->mostOutstanding = std::max(world->mostOutstanding, world->outstanding);
        // Looks again each millisecond; taking the name out of held releases every call waiting
        // under it.
        while (world->held.contains(name))
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --world->outstanding;
        // Runs before the answer goes back, so a film switched here is already the open one when
        // the plan resumes.
        if (world->onReply)
            world->onReply(name);
        // Looked up after the wait and the hook, so an answer changed in the meantime counts and
        // no iterator is kept across a suspension. A name without an answer fails with a text that
        // tests compare word for word.
        const auto found = world->answers.find(name);
        if (found == world->answers.end())
            throw MCPClientError::transport(0, QStringLiteral("No ") + name);
        // The entry in answers only has to exist for this tool; the reply itself comes from
        // prepByUID, and a uid not listed there fails.
        if (name == QLatin1String("read_scenes")) {
            const QString uid = arguments[QStringLiteral("scene")]["uid"].asString().value_or(QString());
            const auto status = world->prepByUID.find(uid);
            if (status == world->prepByUID.end())
                throw MCPClientError::transport(0, QStringLiteral("gone"));
            co_return *JSONValue::parse(status->second.toUtf8()).asObject();
        }
        co_return *JSONValue::parse(found->second.toUtf8()).asObject();
    }

    void answer(const char *name, const char *json) { answers[QString::fromLatin1(name)] = QString::fromUtf8(json); }
    [[nodiscard]] int count(const char *name) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const auto &call) { return call.first == QLatin1String(name); }));
    }

    std::optional<QString> scope = QStringLiteral("scope-1");
    std::optional<QString> selected = QStringLiteral("sb-1");
    std::vector<StoryboardScene> scenes;
    MemoryDefaults defaults;
    std::map<QString, QString> answers;
    std::map<QString, QString> prepByUID;
    // Tool names whose replies wait until the test takes them out.
    QSet<QString> held;
    std::function<void(const QString &)> onReply;
    // In the order the calls began, with their arguments, so tests can check both the sequence and
    // what was sent.
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    int outstanding = 0;
    int mostOutstanding = 0;
};

StoryboardScene planScene(const char *id, const char *cardJSON = "{}", bool hasVideo = false)
{
    StoryboardScene scene;
    scene.id = scene.uid = QString::fromLatin1(id);
    scene.hasVideo = hasVideo;
    scene.cardFields = *JSONValue::parse(QByteArray(cardJSON)).asObject();
    return scene;
}

// Sets the four answers that a full load reads. The id is a number in one and a text in another,
// and the ceiling is a text, so the plan has to read both forms. eta goes in as raw JSON, which
// lets a caller pass a quoted value.
void answerDirector(PlanWorld &world, const char *eta = "12.5")
{
    world.answer("film_status", R"({"agent": {"assigned": true}})");
    world.answers[QStringLiteral("agent_run")] = QStringLiteral(R"({"eta_minutes": %1})").arg(QString::fromLatin1(eta));
    world.answer("read_agent_complexity", R"({"agent_id": 12345})");
    world.answer("read_agent", R"({"id": "12345", "name": "Noir", "budget_credits": "0"})");
}

} // namespace

TEST(DirectorPlanState, LoadReadsTheDirectorInOrder)
{
    PlanWorld world;
    answerDirector(world);
    DirectorPlanState plan(world.inputs(), QStringLiteral("sb-1"));
    run(plan.load());
    EXPECT_EQ(plan.assigned(), true);
    EXPECT_EQ(plan.eta(), 13);
    ASSERT_TRUE(plan.agent());
    EXPECT_EQ(plan.agent()->name, QStringLiteral("Noir"));
    EXPECT_EQ(plan.budget(), 0.0); // no ceiling, not unknown
    EXPECT_FALSE(plan.loading());
    EXPECT_EQ(plan.failure(), std::nullopt);
    // Stops on a wrong count, since calls[3] and calls[1] are read next. The director's id comes
    // out of read_agent_complexity, so that answer has to arrive before read_agent can ask for the
    // details.
    ASSERT_EQ(world.calls.size(), 4u);
    // The id goes back in plain text, not grouped for the locale.
    EXPECT_EQ(world.calls[3].second, (JSONValue::Object{{QStringLiteral("agent_id"), JSONValue("12345")}, {QStringLiteral("lang"), JSONValue("de")}}));
    EXPECT_EQ(world.calls[1].second, (JSONValue::Object{{QStringLiteral("storyboard_id"), JSONValue("sb-1")}, {QStringLiteral("action"), JSONValue("status")}}));

    // Without an id the answer is unreadable; the estimate and assignment stay as read.
    world.answer("read_agent_complexity", R"({"complexity": 1})");
    // An agent object without "assigned" makes the assignment unknown, not false, and replaces the
    // true from the first load.
    world.answer("film_status", R"({"agent": {}})");
    run(plan.load());
    EXPECT_EQ(plan.failure(), QStringLiteral("The server's answer could not be read."));
    EXPECT_EQ(plan.assigned(), std::nullopt);
    // The director of the first load does not stay behind when the new answer is unreadable.
    EXPECT_EQ(plan.agent(), std::nullopt);

    // The value must be above zero and is then rounded to the nearest minute: 0.4 passes and
    // becomes 0, while 0 itself gives no estimate. A number in quotes is read as one; 1e300 is
    // more than a qint64 holds and gives none.
    struct Eta {
        const char *json;
        std::optional<qint64> eta;
    } etas[] = {{"12.5", 13}, {"0.4", 0}, {"0", {}}, {"-3", {}}, {"\"7\"", 7}, {"1e300", {}}, {"\"x\"", {}}};
    for (const Eta &e : etas) {
        SCOPED_TRACE(e.json);
        answerDirector(world, e.json);
        // The same plan loads again for each row, so a row without an estimate also has to clear
        // the one before it.
        run(plan.load());
        EXPECT_EQ(plan.eta(), e.eta);
    }
}

TEST(DirectorPlanState, RepliesForAnotherFilmOrWithoutAnAccountAreNotWritten)
{
    PlanWorld world;
    answerDirector(world);
    world.scope.reset();
    DirectorPlanState plan(world.inputs(), QStringLiteral("sb-1"));
    run(plan.load());
    run(plan.loadPreparations());
    // Without an account scope both loads end before their first call.
    EXPECT_TRUE(world.calls.empty());

    world.scope = QStringLiteral("scope-1");
    // The film changes while the first reply is on its way. The plan belongs to sb-1, so nothing
    // of this load may be written, yet loading() still has to fall back to false.
    world.onReply = [&](const QString &name) {
        if (name == QLatin1String("film_status"))
            world.selected = QStringLiteral("sb-2");
    };
    run(plan.load());
    EXPECT_EQ(plan.assigned(), std::nullopt);
    EXPECT_EQ(plan.eta(), std::nullopt);
    EXPECT_EQ(plan.agent(), std::nullopt);
    EXPECT_EQ(plan.budget(), std::nullopt);
    EXPECT_FALSE(plan.loading());

    // A cancelled load writes no failure either.
    world.selected = QStringLiteral("sb-1");
    world.onReply = nullptr;
    // Without its answer read_agent throws once released, so this load would report a failure if
    // the cancellation did not keep it quiet.
    world.answers.erase(QStringLiteral("read_agent"));
    CancellationSource source;
    world.held.insert(QStringLiteral("read_agent"));
    auto loading = plan.load(source.token());
    // The load for the switched film made this read as well and merely kept its results out of the
    // plan, so the call waited for here is the second.
    ASSERT_TRUE(waitUntil([&] { return world.count("read_agent") == 2; }));
    // Cancelled while read_agent is suspended. The reply knows nothing of the token and goes on
    // waiting until held is cleared.
    source.cancel();
    world.held.clear();
    run(std::move(loading));
    EXPECT_EQ(plan.failure(), std::nullopt);
    EXPECT_FALSE(plan.loading());
}

TEST(DirectorPlanState, PreparationsReadOnlyWhatIsMissingFourAtATime)
{
    PlanWorld world;
    world.answer("read_scenes", "{}");
    // Not asked about are b, which has a status of its own, d, where keyframe_as_reference is
    // present beside the null status, e with its video, and f, out of the film. A null status
    // alone, as in c, still needs a read, and g stays in the film because its "false" is a text.
    world.scenes = {planScene("a"), planScene("b", R"({"prep_status": false})"), planScene("c", R"({"prep_status": null})"),
        planScene("d", R"({"prep_status": null, "keyframe_as_reference": null})"), planScene("e", "{}", true),
        planScene("f", R"({"in_film": false})"), planScene("g", R"({"in_film": "false"})"), planScene("h"), planScene("i"),
        planScene("j")};
    for (const char *uid : {"a", "c", "g", "h", "i"})
        world.prepByUID[QString::fromLatin1(uid)] = QStringLiteral(R"({"scene": {"agent_prep": {"status": "running"}}})");
    // A number as status is kept as its text, so j ends up with "3".
    world.prepByUID[QStringLiteral("j")] = QStringLiteral(R"({"scene": {"agent_prep": {"status": 3}}})");
    DirectorPlanState plan(world.inputs(), QStringLiteral("sb-1"));
    // Ten scenes less f; the one already shot still belongs to the film.
    EXPECT_EQ(plan.filmScenes().size(), 9u);

    // With the replies held no read can end, so the limit shows as a standstill at four calls.
    world.held.insert(QStringLiteral("read_scenes"));
    auto loading = plan.loadPreparations();
    ASSERT_TRUE(waitUntil([&] { return world.count("read_scenes") == 4; }));
    // Gives a fifth read the chance to start too early before the calls are counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(world.count("read_scenes"), 4); // the fifth waits for one of these
    world.held.clear();
    run(std::move(loading));
    EXPECT_EQ(world.count("read_scenes"), 6); // a, c, g, h, i, j
    EXPECT_EQ(world.mostOutstanding, 4);
    EXPECT_EQ(plan.preparations().size(), 6u);
    EXPECT_EQ(plan.preparations().at(QStringLiteral("j")), QStringLiteral("3"));
    EXPECT_EQ(world.calls.front().second,
        (JSONValue::Object{{QStringLiteral("storyboard_id"), JSONValue("sb-1")}, {QStringLiteral("detail"), JSONValue("full")},
            {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue("a")}})}}));

    // Nothing left to read: cleared without a call.
    world.scenes = {planScene("e", "{}", true), planScene("f", R"({"in_film": false})")};
    run(plan.loadPreparations());
    EXPECT_TRUE(plan.preparations().empty());
    EXPECT_EQ(world.count("read_scenes"), 6);
}

TEST(DirectorPlanState, TaskKeysAndTheDetailsSwitch)
{
    PlanWorld world;
    // Stored before the plan is built, because the plan takes the switch's first position from the
    // defaults.
    world.defaults.setValue(DirectorPlanState::kDetailsOpenKey, true);
    world.scenes = {planScene("a"), planScene("b", "{}", true)};
    world.scenes[0].videoStatus = QStringLiteral("queued");
    DirectorPlanState plan(world.inputs(), QStringLiteral("sb-1"));
    EXPECT_TRUE(plan.detailsOpen());
    plan.setDetailsOpen(false);
    // With true as the fallback, a false can only come from the value just stored.
    EXPECT_FALSE(world.defaults.boolean(DirectorPlanState::kDetailsOpenKey, true));
    // The argument is part of the key, so raising it gives a new key for the same account and
    // film.
    EXPECT_EQ(plan.loadKey(7), QStringLiteral("scope-1/sb-1/7"));
    // Each scene adds its uid, video status and whether it has a video, so a change in one of
    // these changes the key. An empty status leaves two colons side by side.
    EXPECT_EQ(plan.preparationsKey(), QStringLiteral("sb-1/a:queued:false,b::true"));
    world.scope.reset();
    EXPECT_EQ(plan.loadKey(0), QStringLiteral("/sb-1/0"));
}

TEST(DirectorPlanState, CeilingSavesAndAssignmentsSendOnlyWhenTheyMay)
{
    PlanWorld world;
    answerDirector(world);
    int revisions = 0;
    DirectorPlanState::Inputs inputs = world.inputs();
    // Goes up for accepted changes alone: two saves and one assignment make the 3 expected near
    // the end.
    inputs.raiseAgentRevision = [&] { ++revisions; };
    DirectorPlanState plan(std::move(inputs), QStringLiteral("sb-1"));
    run(plan.saveBudget(QStringLiteral("100"))); // no director yet
    EXPECT_EQ(world.count("edit_agent"), 0);
    run(plan.load());

    // Another film opened after the confirmation, or a text that stopped being a ceiling: nothing is sent.
    world.selected = QStringLiteral("sb-2");
    run(plan.saveBudget(QStringLiteral("100")));
    world.selected = QStringLiteral("sb-1");
    run(plan.saveBudget(QStringLiteral("100.5")));
    EXPECT_EQ(world.count("edit_agent"), 0);

    // An answer without the director's id is unreadable; nothing is raised and the flag clears.
    world.answer("edit_agent", R"({"ok": true})");
    run(plan.saveBudget(QStringLiteral("-0")));
    ASSERT_EQ(world.count("edit_agent"), 1);
    EXPECT_EQ(world.calls.back().second[QStringLiteral("patch")][QStringLiteral("budget_credits")].asNumber(), 0.0);
    // 0.0 and -0.0 compare equal, so the line above cannot tell them apart; the sign bit shows
    // that "-0" went out as plain zero.
    EXPECT_FALSE(std::signbit(*world.calls.back().second[QStringLiteral("patch")][QStringLiteral("budget_credits")].asNumber()));
    EXPECT_EQ(plan.failure(), QStringLiteral("The server's answer could not be read."));
    EXPECT_EQ(revisions, 0);
    EXPECT_FALSE(plan.savingBudget());

    // A director named under forked_from marks the result as a personal copy, and null in the next
    // answer takes the mark away. The id may again be a number or a text.
    world.answer("edit_agent", R"({"agent": {"id": 7}, "forked_from": "agent-mirel"})");
    run(plan.saveBudget(QStringLiteral("1e3")));
    EXPECT_EQ(world.calls.back().second[QStringLiteral("patch")][QStringLiteral("budget_credits")].asNumber(), 1000.0);
    EXPECT_TRUE(plan.personalCopy());
    EXPECT_EQ(revisions, 1);
    world.answer("edit_agent", R"({"agent": {"id": "7"}, "forked_from": null})");
    run(plan.saveBudget(QStringLiteral("5")));
    EXPECT_FALSE(plan.personalCopy());

    // Assigning: a failure is shown as it is; without an account nothing happens.
    run(plan.assign(*plan.agent()));
    // No answer is set for this tool yet, so the call throws, and its text reaches failure()
    // unchanged.
    EXPECT_EQ(plan.failure(), QStringLiteral("No set_film_agent"));
    EXPECT_FALSE(plan.assigning());
    world.answer("set_film_agent", "{}");
    run(plan.assign(*plan.agent()));
    EXPECT_EQ(revisions, 3);
    // A successful assignment also clears the failure left by the attempt before.
    EXPECT_EQ(plan.failure(), std::nullopt);
    world.scope.reset();
    run(plan.assign(*plan.agent()));
    // These are the two attempts above, one failed and one done; without a scope assign() ends
    // before the call.
    EXPECT_EQ(world.count("set_film_agent"), 2);
}
