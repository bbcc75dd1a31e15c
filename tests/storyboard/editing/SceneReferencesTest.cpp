// Scene references against scripted replies: the prefetch's chunks, remaining scenes, limits and late answers,
// the ids read, the writes and the cache's validity.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

using namespace tessary;
using namespace tessary::test;

namespace {

// Uids run from `s-<from>` upwards, so `sceneUIDs(2, 10)` gives s-10 and s-11. Different ranges
// give the tests scenes that don't overlap.
QStringList sceneUIDs(int count, int from = 0)
{
    QStringList uids;
    for (int index = from; index < from + count; ++index)
        uids.append(QStringLiteral("s-%1").arg(index));
    return uids;
}

// Both lookups are dereferenced unchecked, so the call must carry a `scenes` list whose entries
// each have a string uid. A single-scene read sends `scene` instead and must not be passed here.
QStringList askedUIDs(const StoryboardToolCall &call)
{
    QStringList uids;
    for (const JSONValue &scene : *JSONValue(call.arguments)["scenes"].asArray())
        uids.append(*scene["uid"].asString());
    return uids;
}

// An answer with one reference card for each of these scenes and the others listed as remaining.
QString chunkAnswer(const QStringList &answered, const QStringList &remaining)
{
    // `arg` fills both places of `%1`, so s-3 becomes a scene with the one reference `ref-s-3`.
    // Ids therefore differ from scene to scene.
    QStringList scenes;
    for (const QString &uid : answered)
        scenes.append(QStringLiteral(R"({"uid": "%1", "references": [{"id": "ref-%1"}]})").arg(uid));
    QStringList rest;
    for (const QString &uid : remaining)
        rest.append(QStringLiteral(R"({"uid": "%1"})").arg(uid));
    // Both lists go into one `arg` call, which replaces the two places in a single pass. Empty
    // lists leave `[]`, still valid JSON.
    return QStringLiteral(R"({"scenes": [%1], "remaining": [%2]})").arg(scenes.join(u','), rest.join(u','));
}

// Replaces the tool call with a coroutine that counts itself, pauses, and only then lets the
// scripted server answer. Tests change `gate`, `single` or a handler to steer the replies.
struct ReferencesFixture : StoryboardFixture {
    ReferencesFixture()
        : references(SceneReferences::attach(*model))
    {
        connectWorkspace({"read_scene_references", "attach_scene_references", "set_scene_cast"});
        // Prefetched answers are kept only while their project is the selected one, so sb-1 has to
        // be open before a test asks for it.
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
        // Calls wait a moment, so that several are under way together; every chunk is answered in full.
        projects->callTool = [this](std::shared_ptr<MCPClient>, StoryboardToolCall call, CancellationToken)
            -> QCoro::Task<MCPCallResult> {
            // Counted before the first suspension, so `maxInFlight` sees calls that overlap while
            // they wait. The count drops again just before the answer is made.
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            auto pausing = QCoro::sleepFor(std::chrono::milliseconds(2));
            co_await pausing;
            if (gate) {
                // The local copy keeps the completion alive while this coroutine is suspended,
                // even if the test gives `gate` another value meanwhile.
                const std::shared_ptr<Completion<>> held = gate;
                co_await held->wait();
            }
            --inFlight;
            co_return server.answer(call);
        };
        // The same tool is called in two forms: with `scene` for one scene, answered from
        // `single`, and with `scenes` for a chunk. `single` is read at each call, so a test can
        // change the reply halfway through.
        server.handlers[QStringLiteral("read_scene_references")] = [this](const StoryboardToolCall &call) {
            if (call.arguments.count(QStringLiteral("scene")))
                return textResult(single);
            return textResult(chunkAnswer(askedUIDs(call), {}));
        };
    }

    // `position` counts from zero, while the activity text counts from one: position 3 is reported
    // as "Scene 4".
    static StoryboardScene scene(const char *uid, qint64 position = 0)
    {
        StoryboardScene made;
        made.uid = QString::fromLatin1(uid);
        made.position = position;
        return made;
    }

    SceneReferences *references;
    int inFlight = 0;
    int maxInFlight = 0;
    std::shared_ptr<Completion<>> gate;
    // Four kinds of entry: a numeric `id`, a `reference_id`, an object with neither, and a bare
    // number. Reading ids yields two of them, "7" and "r-2"; loading cards yields three.
    QString single = QStringLiteral(R"({"references": [{"id": 7, "title": "Dock"}, {"reference_id": "r-2"}, {"title": "none"}, 4]})");
};

} // namespace

TEST(SceneReferences, PrefetchAsksInChunksOfFiftyWithAtMostFourUnderWay)
{
    struct Case {
        int scenes;
        std::vector<int> chunks;
    };
    // 120 leaves a short last chunk, 50 sits exactly on the boundary and must not cause an empty
    // second call, and 300 makes six chunks, more than may be under way together.
    for (const Case &row : {Case{120, {50, 50, 20}}, Case{50, {50}}, Case{300, {50, 50, 50, 50, 50, 50}}}) {
        ReferencesFixture fixture;
        run(fixture.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(row.scenes)));
        std::vector<int> sizes;
        for (const auto &call : fixture.server.calls) {
            EXPECT_EQ(call.timeout, 20.0);
            EXPECT_TRUE(call.retryOnLostConnection);
            EXPECT_EQ(JSONValue(call.arguments)["storyboard_id"], JSONValue("sb-1"));
            sizes.push_back(int(askedUIDs(call).size()));
        }
        // The vectors are compared in order, so 50, 50, 20 passes and 20, 50, 50 does not.
        EXPECT_EQ(sizes, row.chunks) << row.scenes;
        // Equality checks both sides: 120 scenes must reach three calls at once, 300 must reach
        // four and no more. A prefetch that asked one chunk after another would fail as well.
        EXPECT_EQ(fixture.maxInFlight, std::min<int>(4, int(row.chunks.size()))) << row.scenes;
        EXPECT_EQ(fixture.references->sceneReferences().size(), size_t(row.scenes));
        EXPECT_EQ(fixture.references->sceneReferencesProject(), QStringLiteral("sb-1"));
        EXPECT_FALSE(fixture.references->sceneReferencesLoading());
    }
}

TEST(SceneReferences, RemainingScenesAreAskedAgainUntilNoProgress)
{
    // 30 answered, 20 remaining (one of them answered already): a second call with exactly the 19 others.
    ReferencesFixture partial;
    const QStringList uids = sceneUIDs(50);
    partial.server.handlers[QStringLiteral("read_scene_references")] = [&uids](const StoryboardToolCall &call) {
        const QStringList asked = askedUIDs(call);
        // The first answer covers s-0 to s-29 and lists s-29 to s-49 as remaining. As s-29 is in
        // both, the next call has to leave it out and ask for the 20 from s-30 on.
        if (asked.size() == 50)
            return textResult(chunkAnswer(uids.mid(0, 30), uids.mid(29, 21)));
        // The follow-up asks for fewer than 50 scenes and gets them all with nothing remaining,
        // which ends the rounds.
        return textResult(chunkAnswer(asked, {}));
    };
    run(partial.references->prefetchSceneReferences(QStringLiteral("sb-1"), uids));
    ASSERT_EQ(partial.server.calls.size(), 2u);
    EXPECT_EQ(askedUIDs(partial.server.calls[1]), uids.mid(30, 20));
    EXPECT_EQ(partial.references->sceneReferences().size(), 50u);

    // No progress: one call. Remaining as plain strings: counts as none.
    for (const char *answer : {"none", "strings"}) {
        ReferencesFixture stuck;
        stuck.server.handlers[QStringLiteral("read_scene_references")] = [answer](const StoryboardToolCall &call) {
            if (QLatin1String(answer) == QLatin1String("none"))
                return textResult(chunkAnswer({}, askedUIDs(call)));
            // These uids were among those asked, but as bare strings rather than objects with a
            // `uid` they don't lead to another call.
            return textResult(QStringLiteral(R"({"scenes": [], "remaining": ["s-1", "s-2"]})"));
        };
        run(stuck.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(50)));
        EXPECT_EQ(stuck.server.calls.size(), 1u) << answer;
        EXPECT_TRUE(stuck.references->sceneReferences().empty());
        EXPECT_FALSE(stuck.references->sceneReferencesLoading());
    }

    // One scene a call, always progressing: 20 calls at most.
    ReferencesFixture slow;
    slow.server.handlers[QStringLiteral("read_scene_references")] = [](const StoryboardToolCall &call) {
        const QStringList asked = askedUIDs(call);
        // Each answer settles the first scene and returns the rest: 50 asked, then 49, then 48.
        // Progress never stops, so only the cap on calls can end this.
        return textResult(chunkAnswer(asked.mid(0, 1), asked.mid(1)));
    };
    run(slow.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(50)));
    EXPECT_EQ(slow.server.calls.size(), 20u);
    // Reaching the cap keeps what has arrived: 20 scenes are cached and the other 30 are simply
    // absent.
    EXPECT_EQ(slow.references->sceneReferences().size(), 20u);
}

TEST(SceneReferences, LateAnswersForAnotherProjectAreDropped)
{
    ReferencesFixture fixture;
    // The gate must be in place before the prefetch starts, or the calls would be answered after
    // their short pause, before the project changes.
    fixture.gate = std::make_shared<Completion<>>();
    QStringList loading;
    QObject::connect(fixture.references, &SceneReferences::loadingChanged, [&] {
        // The flag is read inside the signal, so it must already have its new value when
        // `loadingChanged` is emitted.
        loading.append(fixture.references->sceneReferencesLoading() ? QStringLiteral("on") : QStringLiteral("off"));
    });
    auto prefetching = fixture.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(120));
    // 120 scenes make three chunks, below the limit of four, so all three are held at the gate
    // together. Waiting for this makes sure that the project changes while every answer is still
    // outstanding.
    ASSERT_TRUE(waitUntil([&] { return fixture.inFlight == 3; }));
    EXPECT_TRUE(fixture.references->sceneReferencesLoading());
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
    fixture.gate->complete();
    run(std::move(prefetching));
    EXPECT_TRUE(fixture.references->sceneReferences().empty());
    EXPECT_FALSE(fixture.references->sceneReferencesLoading());
    // One "on" and one "off" for the whole prefetch: neither the three chunks nor the change of
    // project adds a signal.
    EXPECT_EQ(loading, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));

    // A prefetch for the same project keeps entries the new answers do not mention.
    ReferencesFixture again;
    run(again.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(3)));
    // The second range is s-10 and s-11, apart from the first three scenes, so a merged cache
    // holds 3 + 2 = 5 entries.
    run(again.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(2, 10)));
    EXPECT_EQ(again.references->sceneReferences().size(), 5u);
    // Another project's prefetch starts the cache afresh.
    again.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
    run(again.references->prefetchSceneReferences(QStringLiteral("sb-2"), sceneUIDs(1)));
    EXPECT_EQ(again.references->sceneReferences().size(), 1u);
    EXPECT_EQ(again.references->sceneReferencesProject(), QStringLiteral("sb-2"));
}

TEST(SceneReferences, ReadIdsAndLoadThroughTheCache)
{
    ReferencesFixture fixture;
    EXPECT_EQ(run(fixture.references->readSceneReferences(ReferencesFixture::scene("s-1"))),
        (QSet<QString>{QStringLiteral("7"), QStringLiteral("r-2")}));
    // Unlike a prefetch chunk, which sets 20 seconds, a single read leaves the timeout unset.
    EXPECT_EQ(fixture.server.calls.back().timeout, std::nullopt);

    // Until a prefetch binds the cache to the open project, every load asks.
    (void)run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-1")));
    (void)run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-1")));
    // One call from reading the ids and one from each of the two loads; neither load was kept for
    // the next.
    EXPECT_EQ(fixture.server.calls.size(), 3u);
    // Prefetching only s-0 binds the cache to sb-1 while s-1 stays uncached, which the next load
    // depends on.
    run(fixture.references->prefetchSceneReferences(QStringLiteral("sb-1"), sceneUIDs(1)));

    // Not cached yet: fetched and kept; then answered from the cache, also an empty entry.
    const auto cards = run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-1")));
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].id, QStringLiteral("7"));
    EXPECT_EQ(cards[2].position, 2);
    const size_t calls = fixture.server.calls.size();
    EXPECT_EQ(run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-1"))), cards);
    // Answering from the cache leaves the entry in place for the next caller.
    EXPECT_EQ(run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-1"))), cards);
    // From here a new request would return an empty list, so the earlier comparisons with `cards`
    // had to come first.
    fixture.single = QStringLiteral(R"({"references": []})");
    EXPECT_TRUE(run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-9"))).empty());
    EXPECT_TRUE(run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-9"))).empty());
    // Only the first load of s-9 asked. If an empty entry were taken for a missing one, the second
    // would have asked too, giving `calls + 2`.
    EXPECT_EQ(fixture.server.calls.size(), calls + 1);

    // A cache bound to another project is not used.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
    (void)run(fixture.references->loadSceneReferences(ReferencesFixture::scene("s-0")));
    // s-0 was prefetched for sb-1, yet its load under sb-2 goes to the server with the new project
    // id instead of returning the old entry.
    EXPECT_EQ(JSONValue(fixture.server.calls.back().arguments)["storyboard_id"], JSONValue("sb-2"));

    // Replies without a list: no ids, and the fetch refuses.
    fixture.single = QStringLiteral(R"({"references": {"id": 1}})");
    EXPECT_TRUE(run(fixture.references->readSceneReferences(ReferencesFixture::scene("s-1"))).isEmpty());
    // The same reply is treated in two ways: reading ids gives an empty set, while fetching cards
    // throws, so callers of the fetch must handle the exception.
    EXPECT_THROW(run(fixture.references->fetchSceneReferenceCards(ReferencesFixture::scene("s-1"))), MCPClientError);
    fixture.server.handlers[QStringLiteral("read_scene_references")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("No such scene."), true);
    };
    EXPECT_TRUE(run(fixture.references->readSceneReferences(ReferencesFixture::scene("s-1"))).isEmpty());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Could not read scene references: No such scene."));
}

TEST(SceneReferences, WritesSendTheirArgumentsAndRefreshTheScene)
{
    ReferencesFixture fixture;
    for (const char *tool : {"attach_scene_references", "set_scene_cast", "read_scenes"}) {
        fixture.server.handlers[QString::fromLatin1(tool)] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"ok": true, "scene": {"uid": "s-1"}})");
        };
    }
    EXPECT_TRUE(run(fixture.references->setSceneReferences(ReferencesFixture::scene("s-1"),
        {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")})));
    JSONValue::Object sent = fixture.server.calls.front().arguments;
    // `op_id` is removed so that the remaining arguments can be compared exactly; the check also
    // proves it was sent. The ids were given as b, a, c and are expected sorted.
    EXPECT_TRUE(sent.erase(QStringLiteral("op_id")));
    EXPECT_EQ(JSONValue(sent),
        JSONValue::parse(R"({"mode":"replace","reference_ids":["a","b","c"],"scene":{"uid":"s-1"},"storyboard_id":"sb-1"})"));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Scene 1 now has 3 references."));
    EXPECT_EQ(fixture.references->sceneReferences().at(QStringLiteral("s-1")).size(), 3u);
    EXPECT_TRUE(run(fixture.references->setSceneReferences(ReferencesFixture::scene("s-4", 3), {QStringLiteral("a")})));
    // The number in the text follows the ids passed in, here one, although the scripted read would
    // return three cards.
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Scene 4 now has 1 reference."));

    fixture.server.calls.clear();
    // The first flag picks the tool: true sends the value as a character name to `set_scene_cast`,
    // false sends it as a reference id to `attach_scene_references`. The second picks the mode,
    // `add` or `remove`.
    run(fixture.references->assignSceneReferences(ReferencesFixture::scene("s-1"), QStringLiteral("Mira"), true, true));
    sent = fixture.server.calls.front().arguments;
    EXPECT_EQ(fixture.server.calls.front().name, QStringLiteral("set_scene_cast"));
    EXPECT_TRUE(sent.erase(QStringLiteral("op_id")));
    EXPECT_EQ(JSONValue(sent), JSONValue::parse(R"({"characters":[{"name":"Mira"}],"mode":"add","scene":{"uid":"s-1"},"storyboard_id":"sb-1"})"));
    // Then the cards and the scene are read again.
    EXPECT_EQ(fixture.server.names(), (std::vector<QString>{QStringLiteral("set_scene_cast"),
                                          QStringLiteral("read_scene_references"), QStringLiteral("read_scenes")}));

    fixture.server.calls.clear();
    run(fixture.references->assignSceneReferences(ReferencesFixture::scene("s-1"), QStringLiteral("r-2"), false, false));
    sent = fixture.server.calls.front().arguments;
    EXPECT_EQ(fixture.server.calls.front().name, QStringLiteral("attach_scene_references"));
    EXPECT_TRUE(sent.erase(QStringLiteral("op_id")));
    EXPECT_EQ(JSONValue(sent), JSONValue::parse(R"({"mode":"remove","reference_ids":["r-2"],"scene":{"uid":"s-1"},"storyboard_id":"sb-1"})"));

    // Another project opened meanwhile: nothing is read again.
    fixture.server.calls.clear();
    fixture.server.handlers[QStringLiteral("set_scene_cast")] = [&fixture](const StoryboardToolCall &) {
        // The project changes while the write is being answered, so the check on the open project
        // has to come after the write returns. Without it, the two follow-up reads would appear in
        // the names below.
        fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
        return jsonResult(R"({"ok": true})");
    };
    run(fixture.references->assignSceneReferences(ReferencesFixture::scene("s-1"), QStringLiteral("Mira"), true, false));
    EXPECT_EQ(fixture.server.names(), std::vector<QString>{QStringLiteral("set_scene_cast")});

    // Failures: set says so and returns false; assign throws.
    fixture.server.handlers[QStringLiteral("attach_scene_references")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Locked."), true);
    };
    // An empty set of ids is still sent as a write; the false comes from the refused call, whose
    // text ends up in the activity message.
    EXPECT_FALSE(run(fixture.references->setSceneReferences(ReferencesFixture::scene("s-1"), {})));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Could not update scene references: Locked."));
    EXPECT_THROW(run(fixture.references->assignSceneReferences(ReferencesFixture::scene("s-1"), QStringLiteral("x"), false, true)),
        MCPClientError);
    // With no project selected, `assignSceneReferences` reports failure by the same exception type
    // as for a refused call.
    fixture.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    EXPECT_THROW(run(fixture.references->assignSceneReferences(ReferencesFixture::scene("s-1"), QStringLiteral("x"), false, true)),
        MCPClientError);
}
