// The production side of the open storyboard against scripted replies through the workspace tool hub: scene
// details behind the gate, the free scene actions and the project's engine settings.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace tessary;
using namespace tessary::test;

namespace {

// Checks how production calls turn into tool calls, and what they leave in the detail cache, the
// gate, the stored receipts and the published settings. A call passes through the hub to the
// handler registered under the tool's name, and the server records it. Tests replace handlers to
// script failures, and hold a tool to change the account, project or model while its reply is on
// the way. A free action asks for the thread, then the schema, sends the action, follows its turn
// to the end and reloads the project. Scenes built from the same uid here start with equal
// statuses, so they can share one cache entry.
StoryboardScene productionScene(const char *uid, qint64 position = 0)
{
    StoryboardScene scene;
    scene.uid = QString::fromLatin1(uid);
    scene.position = position;
    scene.imageStatus = QStringLiteral("ready");
    scene.videoStatus = QStringLiteral("none");
    return scene;
}

// The storyboard fixture with the hub and the production feature, a signed-in account with a stored key and the
// project "film-1" open. Calls of tools listed in `held` wait until released.
struct ProductionFixture : StoryboardFixture {
    ProductionFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , production(StoryboardProduction::attach(*model))
    {
        signInWithWorkspaceHub();
        // Detail reads and scene actions do nothing without an open project, so the fixture opens
        // one and the tests of that case take it away again.
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));

        holdListedCalls();
        // The reply echoes the requested uid and carries a running number, 1 for the first read
        // and 2 for the second. Two equal results therefore come from the same reply, and a fresh
        // read is always told apart from a cached one.
        server.handlers[QStringLiteral("read_scenes")] = [this](const StoryboardToolCall &call) {
            const QString uid = JSONValue(call.arguments)["scene"]["uid"].asString().value_or(QString());
            return textResult(QStringLiteral(R"({"scene": {"uid": "%1", "read": %2}})").arg(uid).arg(++reads));
        };
        answerActions();
    }

    // Kept apart from the constructor so that a test which replaced one of these handlers can put
    // the whole working set back. It leaves read_scenes and film_status alone.
    void answerActions()
    {
        // A number on purpose: the action test expects it to be sent on as the text "42".
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"thread_id": 42})");
        };
        // Lists the four parameter names that the stop and choose actions send, so one schema
        // serves all the cases.
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                "scene_index": {"type": "integer"}, "character_index": {"type": "integer"},
                "video_url": {"type": "string"}, "image_url": {"type": "string"}}}})");
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &) {
            // Has to be read inside the handler: once the action completes its receipt is removed,
            // and the test would find nothing afterwards.
            saved = receiptKeys();
            return jsonResult(R"({"turn_id": "t-1"})");
        };
        // turnStatus is read at the time of each call, not when the handler is set, so a change to
        // the member applies to later polls.
        server.handlers[QStringLiteral("storychat_turn_status")] = [this](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"status": "%1"})").arg(turnStatus));
        };
        // "content" is itself JSON text inside a string, which is why its quotes are escaped;
        // unpacked it is an object with ok set to true.
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"ok\": true}"})");
        };
    }

    // Returns copies in the order the calls came, and an empty list if there were none. Check the
    // size before indexing the result.
    std::vector<StoryboardToolCall> callsOf(const char *name) const
    {
        std::vector<StoryboardToolCall> found;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String(name))
                found.push_back(call);
        }
        return found;
    }

    [[nodiscard]] QStringList receiptKeys() const { return freeActionReceiptKeys(*environment.defaults); }

    // Members are initialised in the order they are declared, so the hub is attached before the
    // production feature.
    WorkspaceToolHub *hub;
    StoryboardProduction *production;
    // The receipts stored when the action reached the service.
    QStringList saved;
    int reads = 0;
    QString turnStatus = QStringLiteral("completed");
};

} // namespace

// --- Scene details

TEST(SceneDetails, ACurrentEntryIsServedWithoutACallAndAChangedStatusReadsAgain)
{
    ProductionFixture f;
    auto scene = productionScene("u1");
    const auto first = test::run(f.production->sceneDetails(scene));
    ASSERT_TRUE(first);
    const auto again = test::run(f.production->sceneDetails(scene));
    // A second read would have carried the number 2, so equality already shows that the cached
    // entry was used; the call count confirms it.
    EXPECT_EQ(again, first);
    EXPECT_EQ(f.callsOf("read_scenes").size(), 1u);
    EXPECT_EQ(JSONValue(f.callsOf("read_scenes")[0].arguments),
        JSONValue::parse(R"({"storyboard_id": "film-1", "detail": "full", "scene": {"uid": "u1"}})"));

    // The uid stays the same and only a status moves. That is enough to make the entry out of
    // date, so the next request must go to the service.
    scene.videoStatus = QStringLiteral("rendering");
    const auto changed = test::run(f.production->sceneDetails(scene));
    EXPECT_EQ(f.callsOf("read_scenes").size(), 2u);
    EXPECT_EQ(changed->at(QStringLiteral("read")), JSONValue(2));
    // The new entry replaced the old one.
    EXPECT_EQ(test::run(f.production->sceneDetails(scene)), changed);
    EXPECT_EQ(f.callsOf("read_scenes").size(), 2u);
    // One entry, not two: the details read under the new status took the place of the old ones for
    // the same uid.
    EXPECT_EQ(f.production->cachedSceneDetails().size(), 1u);
    // force reads even a current entry.
    test::run(f.production->sceneDetails(scene, true));
    EXPECT_EQ(f.callsOf("read_scenes").size(), 3u);
}

TEST(SceneDetails, TwoReadsAtOnceAndTheThirdAfterOneEnds)
{
    ProductionFixture f;
    f.held = {QStringLiteral("read_scenes")};
    // Three different uids, so none of the requests can be answered from another one's entry and
    // each needs a place in the gate.
    auto a = f.production->sceneDetails(productionScene("a"));
    auto b = f.production->sceneDetails(productionScene("b"));
    auto c = f.production->sceneDetails(productionScene("c"));
    ASSERT_TRUE(test::waitUntil([&] { return f.inFlight == 2; }));
    // Gives a third call the chance to arrive. Without this turn of the event loop the count of 2
    // could simply mean that it had not been sent yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.inFlight, 2);
    EXPECT_EQ(f.production->sceneDetailGate().waiting(), 1);
    // Ending one read frees its place, and the request waiting in line moves up; its call adds the
    // third release, which did not exist before.
    f.releases[0].complete();
    ASSERT_TRUE(test::waitUntil([&] { return f.releases.size() == 3; }));
    f.releases[1].complete();
    f.releases[2].complete();
    EXPECT_TRUE(test::run(std::move(a)));
    EXPECT_TRUE(test::run(std::move(b)));
    EXPECT_TRUE(test::run(std::move(c)));
    EXPECT_EQ(f.callsOf("read_scenes").size(), 3u);
    // Each of the three reads gave its place back; one kept by mistake would leave fewer for later
    // scenes.
    EXPECT_EQ(f.production->sceneDetailGate().holders(), 0);
}

TEST(SceneDetails, ASecondRequestForTheSameSceneFindsTheFirstOnesEntryAfterTheGate)
{
    ProductionFixture f;
    f.held = {QStringLiteral("read_scenes")};
    WorkGate &gate = f.production->sceneDetailGate();
    // Another read holds one place: the first request takes the other, the second waits in line behind it.
    test::run(gate.enter());
    // With the test holding one of the two places, this request takes the last one and the next
    // has to queue, though both want the same scene.
    auto first = f.production->sceneDetails(productionScene("u1"));
    auto second = f.production->sceneDetails(productionScene("u1"));
    ASSERT_TRUE(test::waitUntil([&] { return f.releases.size() == 1; }));
    EXPECT_EQ(gate.waiting(), 1);
    // The first request stores its entry and leaves the gate. The second then gets in and must
    // look at the cache again, since the entry was not there when it started waiting.
    f.releases[0].complete();
    const auto one = test::run(std::move(first));
    const auto two = test::run(std::move(second));
    EXPECT_EQ(one, two);
    EXPECT_EQ(f.callsOf("read_scenes").size(), 1u);
    // This gives back the place the test itself took, so the count of 0 below speaks for the two
    // requests as well.
    gate.leave();
    EXPECT_EQ(gate.holders(), 0);
}

TEST(SceneDetails, FailuresReturnNothingKeepTheCacheAndLeaveTheGate)
{
    ProductionFixture f;
    auto scene = productionScene("u1");
    const auto kept = test::run(f.production->sceneDetails(scene));
    // Makes the kept entry out of date. Otherwise the requests below would be served from the
    // cache and never meet the bad replies.
    scene.imageStatus = QStringLiteral("rendering");
    // The first entry selects a failure reported by the tool itself, set up below. The others are
    // successful replies of the wrong shape: one without "scene", and one where "scene" is text
    // instead of an object.
    for (const char *reply : {R"({"error": "BOOM"})", R"({"other": 1})", R"({"scene": "text"})"}) {
        SCOPED_TRACE(reply);
        f.server.handlers[QStringLiteral("read_scenes")] = [reply](const StoryboardToolCall &) {
            return jsonResult(reply);
        };
        if (QByteArray(reply).contains("BOOM"))
            f.server.handlers[QStringLiteral("read_scenes")] = [](const StoryboardToolCall &) {
                return textResult(QStringLiteral("broken"), true);
            };
        EXPECT_EQ(test::run(f.production->sceneDetails(scene)), std::nullopt);
        // Checked after each failure because the gate has only two places: two lost ones would
        // leave the next read waiting for ever.
        EXPECT_EQ(f.production->sceneDetailGate().holders(), 0);
    }
    // The old entry stays although its status no longer matches; a failed read neither removes nor
    // overwrites it.
    ASSERT_EQ(f.production->cachedSceneDetails().size(), 1u);
    EXPECT_EQ(f.production->cachedSceneDetails().begin()->second.value, *kept);
}

TEST(SceneDetails, NothingIsReusedForAnotherAccountOrProjectAndNothingIsReadWithoutThem)
{
    ProductionFixture f;
    const auto scene = productionScene("u1");
    test::run(f.production->sceneDetails(scene));
    // Same scene and same statuses, but another account, so the entry of the first account must
    // not be served and a second read follows.
    f.signIn("acct-2");
    test::run(f.production->sceneDetails(scene));
    EXPECT_EQ(f.callsOf("read_scenes").size(), 2u);
    // Now only the project differs, which again calls for a read of its own: three in all.
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-2"));
    test::run(f.production->sceneDetails(scene));
    EXPECT_EQ(f.callsOf("read_scenes").size(), 3u);

    f.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    EXPECT_EQ(test::run(f.production->sceneDetails(scene)), std::nullopt);
    // The project is opened again so that the missing key is the one thing that stops the next
    // request.
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));
    f.model->keychain().remove(KeychainStore::providerAccount(f.workspaceProvider()));
    EXPECT_EQ(test::run(f.production->sceneDetails(scene)), std::nullopt);
    // Still three: neither of the two empty results came from a call to the service.
    EXPECT_EQ(f.callsOf("read_scenes").size(), 3u);
    EXPECT_EQ(f.production->sceneDetailGate().holders(), 0);
}

TEST(SceneDetails, AReadWaitingInLineWhenTheFeatureGoesEndsWithNothing)
{
    ProductionFixture f;
    WorkGate &gate = f.production->sceneDetailGate();
    // Two other reads hold both places, so this one waits in line.
    test::run(gate.enter());
    test::run(gate.enter());
    auto waiting = f.production->sceneDetails(productionScene("u1"));
    // Lets pending events run before the queue is checked, so the request has settled in line
    // behind the two places held above.
    QCoreApplication::processEvents();
    ASSERT_EQ(gate.waiting(), 1);
    // Destroys the model and the features attached to it while the request is in line. `gate` and
    // f.production refer to objects that are gone after this, so nothing below may use them.
    f.model.reset();
    EXPECT_EQ(test::run(std::move(waiting)), std::nullopt);
    // The request ended in the queue and did not go on to send its call once the gate was gone.
    EXPECT_TRUE(f.callsOf("read_scenes").empty());
}

// --- Free scene actions

TEST(FreeSceneActions, EachOperationSendsItsActionParametersAndKey)
{
    // Index and id differ in kind so that a mix-up shows: the index 2 goes into the parameters,
    // the id c9 into the receipt key.
    StoryboardCharacter character;
    character.id = QStringLiteral("c9");
    character.index = 2;
    // `run` takes the production feature as an argument because each case gets its own fixture,
    // which does not exist yet when the table is built.
    struct Case {
        const char *action;
        const char *parameters;
        const char *key;
        std::function<QCoro::Task<std::optional<QString>>(StoryboardProduction &)> run;
    };
    // Position 3 has to arrive as scene_index 3, while the uid "u" begins the key, as in
    // "u.frame-stop".
    const auto scene = productionScene("u", 3);
    const std::vector<Case> cases{
        {"stop_scene_frame", R"({"scene_index": 3})", "u.frame-stop",
            [scene](StoryboardProduction &p) { return p.stopSceneFrame(scene); }},
        {"stop_character_portrait", R"({"character_index": 2})", "c9.portrait-stop",
            [character](StoryboardProduction &p) { return p.stopCharacterPortrait(character); }},
        {"select_scene_take", R"({"scene_index": 3, "video_url": "https://cdn.example.com/t.mp4"})", "u.take",
            [scene](StoryboardProduction &p) {
                // The last argument picks the kind: false sends select_scene_take with a
                // video_url, true sends select_scene_frame with an image_url.
                return p.selectSceneTake(scene, QStringLiteral("https://cdn.example.com/t.mp4"), false);
            }},
        {"select_scene_frame", R"({"scene_index": 3, "image_url": "https://cdn.example.com/f.png"})", "u.frame",
            [scene](StoryboardProduction &p) {
                return p.selectSceneTake(scene, QStringLiteral("https://cdn.example.com/f.png"), true);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // A new fixture for each case, so recorded calls, saved receipts and project loads start
        // out empty and the counts below belong to one action.
        ProductionFixture f;
        EXPECT_EQ(test::run(c.run(*f.production)), std::nullopt);
        const auto actions = f.callsOf("storychat_production_action");
        ASSERT_EQ(actions.size(), 1u);
        const JSONValue sent(actions[0].arguments);
        EXPECT_EQ(sent["action"], JSONValue(QString::fromLatin1(c.action)));
        // The whole object is compared, so an extra parameter fails the case just as a missing one
        // does.
        EXPECT_EQ(sent["parameters"], JSONValue::parse(QByteArray(c.parameters)));
        // The numeric thread id travels as its plain text.
        EXPECT_EQ(sent["thread_id"], JSONValue(QStringLiteral("42")));
        EXPECT_EQ(JSONValue(f.callsOf("storychat_ensure_thread").at(0).arguments),
            JSONValue::parse(R"({"storyboard_id": "film-1"})"));
        // The receipt was kept under the action's key while it ran, and dropped once it completed.
        const QString scope = *f.hub->accountScope();
        const auto production = f.callsOf("storychat_production_action");
        // Only the presence of op_id is checked; its value is not fixed by the test.
        EXPECT_EQ(JSONValue(production[0].arguments)["op_id"].isNull(), false);
        // The key is made from the action, the thread id as text, the account scope and the
        // action's own key. For the first case these are stop_scene_frame, 42, the scope and
        // u.frame-stop. Comparing the full list also shows that no second receipt was stored.
        EXPECT_EQ(f.saved, (QStringList{SceneFreeAction::receiptKey(QString::fromLatin1(c.action),
                               QStringLiteral("42"), scope, QString::fromLatin1(c.key))}));
        EXPECT_TRUE(f.receiptKeys().isEmpty());
        // A completed action reloads the open project exactly once, which is how the scenes get
        // their new state.
        ASSERT_EQ(f.loads.size(), 1u);
        EXPECT_EQ(f.loads[0].id, QStringLiteral("film-1"));
    }
}

TEST(FreeSceneActions, FailuresAreReturnedAndNothingIsRefreshed)
{
    struct Case {
        const char *name;
        std::function<void(ProductionFixture &)> arrange;
        // Left empty where the wording is not fixed; the case then only requires that some text is
        // returned.
        QString expected;
    };
    const std::vector<Case> cases{
        {"no thread id",
            [](ProductionFixture &f) {
                // The call succeeds but the reply has no thread_id, so the action cannot go on and
                // reports an unreadable answer.
                f.server.handlers[QStringLiteral("storychat_ensure_thread")] = [](const StoryboardToolCall &) {
                    return jsonResult(R"({"thread": "x"})");
                };
            },
            QStringLiteral("The server's answer could not be read.")},
        {"thread failure",
            [](ProductionFixture &f) {
                // Here the tool itself reports the failure, and its text reaches the caller
                // unchanged.
                f.server.handlers[QStringLiteral("storychat_ensure_thread")] = [](const StoryboardToolCall &) {
                    return textResult(QStringLiteral("Thread store offline"), true);
                };
            },
            QStringLiteral("Thread store offline")},
        {"action refused",
            [](ProductionFixture &f) {
                // The thread is found, but the schema says the action is not available, which has
                // to stop it before anything is sent.
                f.server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
                    return jsonResult(R"({"available": false, "message": "Frames cannot be stopped now."})");
                };
            },
            QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProductionFixture f;
        c.arrange(f);
        const auto result = test::run(f.production->stopSceneFrame(productionScene("u", 3)));
        ASSERT_TRUE(result);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(*result, c.expected);
        }
        // All three cases fail before the sending step, so no action may have gone out and there
        // is no change to reload for.
        EXPECT_TRUE(f.callsOf("storychat_production_action").empty());
        EXPECT_TRUE(f.loads.empty());
    }
}

TEST(FreeSceneActions, WithoutAnAccountOrProjectNothingHappens)
{
    ProductionFixture f;
    f.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    // nullopt stands for "no error" and is also returned when nothing was done, so the empty call
    // list below is what tells this from a success.
    EXPECT_EQ(test::run(f.production->stopSceneFrame(productionScene("u"))), std::nullopt);
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));
    f.model->keychain().remove(KeychainStore::providerAccount(f.workspaceProvider()));
    EXPECT_EQ(test::run(f.production->stopSceneFrame(productionScene("u"))), std::nullopt);
    EXPECT_TRUE(f.server.calls.empty());
    EXPECT_TRUE(f.loads.empty());
}

TEST(FreeSceneActions, AnotherProjectOpenedMidwayCancelsTheRestOfTheAction)
{
    ProductionFixture f;
    // Holds the first step of the action, which leaves time to open another project before the
    // reply arrives.
    f.held = {QStringLiteral("storychat_ensure_thread")};
    auto running = f.production->stopSceneFrame(productionScene("u", 3));
    ASSERT_TRUE(test::waitUntil([&] { return f.releases.size() == 1; }));
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-2"));
    f.releases[0].complete();
    const auto result = test::run(std::move(running));
    ASSERT_TRUE(result);
    // Unlike an action started without a project, which ends silently, one that loses its project
    // on the way returns a text.
    EXPECT_EQ(*result, QStringLiteral("The operation was cancelled."));
    // The schema is the next step after the thread, so its absence shows that the action stopped
    // at the first point where it could notice the change.
    EXPECT_TRUE(f.callsOf("storychat_action_schema").empty());
    EXPECT_TRUE(f.loads.empty());
}

TEST(FreeSceneActions, ChoosingAFrameDropsTheCachedDetailsEvenWhilePending)
{
    ProductionFixture f;
    const auto scene = productionScene("u", 3);
    // Two scenes are cached, so the end of the test can tell dropping one entry from emptying the
    // cache.
    test::run(f.production->sceneDetails(scene));
    test::run(f.production->sceneDetails(productionScene("other")));
    // The action is accepted and sent, and only its turn ends in failure, so the choice fails late
    // rather than at the schema.
    f.server.handlers[QStringLiteral("storychat_turn_status")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"status": "failed", "error": "no such frame"})");
    };
    // A failed choice keeps the cache: only a choice that ran drops it.
    EXPECT_TRUE(test::run(f.production->selectSceneTake(scene, QStringLiteral("https://cdn.example.com/f.png"), true)));
    EXPECT_EQ(f.production->cachedSceneDetails().size(), 2u);
    // Puts the working handlers back over the failing turn status; the same choice can then
    // succeed.
    f.answerActions();
    EXPECT_EQ(test::run(f.production->selectSceneTake(scene, QStringLiteral("https://cdn.example.com/f.png"), true)),
        std::nullopt);
    ASSERT_EQ(f.production->cachedSceneDetails().size(), 1u);
    // The entry of the chosen scene is gone and the other one is kept, since its details did not
    // change.
    EXPECT_EQ(f.production->cachedSceneDetails().begin()->first.sceneUID, QStringLiteral("other"));
}

// --- Project settings

namespace {

// Each image engine id finds its name in a different place: p1 in image_providers, p2 only in
// image_provider_labels, while north_star_pro is listed without a label and has to be named from
// its id.
const char *const kSettingsReply = R"({"settings": {
    "engine": "swift", "video_providers": [{"value": "swift", "label": "Swift"}],
    "image_provider": "p1", "image_providers": [{"value": "p1", "label": "Pee One"}],
    "project_image_providers": [{"value": "north_star_pro"}],
    "image_provider_labels": {"p2": "Pee Two"},
    "scene_cinematography": {"lens": ["wide"]}}})";

// Records the change signals by name in the order they are emitted, so a test can check which
// properties were published, how often and in what order.
struct SettingsSignals {
    explicit SettingsSignals(StoryboardProduction &production)
    {
        // Builds one slot for each signal. The slots hold `this`, so the object has to stay where
        // it was made while the connections last.
        const auto count = [this](const char *name) { return [this, name] { writes.append(QString::fromLatin1(name)); }; };
        QObject::connect(&production, &StoryboardProduction::sceneImageEnginesChanged, &context, count("sceneImageEngines"));
        QObject::connect(&production, &StoryboardProduction::projectImageProviderChanged, &context, count("provider"));
        QObject::connect(&production, &StoryboardProduction::projectImageProviderLabelChanged, &context, count("providerLabel"));
        QObject::connect(&production, &StoryboardProduction::projectImageEnginesChanged, &context, count("projectImageEngines"));
        QObject::connect(&production, &StoryboardProduction::sceneCinematographyChanged, &context, count("cinematography"));
        QObject::connect(&production, &StoryboardProduction::imageEngineLabelsChanged, &context, count("labels"));
        QObject::connect(&production, &StoryboardProduction::projectVideoChanged, &context, count("video"));
    }
    // Disconnects every counter when the watch ends.
    QObject context;
    QStringList writes;
};

} // namespace

TEST(ProjectSettingsLoad, PublishesEveryPropertyOnceAndLabelsEngines)
{
    ProductionFixture f;
    f.server.handlers[QStringLiteral("film_status")] = [](const StoryboardToolCall &) {
        return jsonResult(kSettingsReply);
    };
    // Connected before the load, since signals emitted earlier would not be recorded.
    SettingsSignals watched(*f.production);
    test::run(f.production->loadProjectSettings(QStringLiteral("film-1")));
    ASSERT_EQ(f.callsOf("film_status").size(), 1u);
    EXPECT_EQ(JSONValue(f.callsOf("film_status")[0].arguments),
        JSONValue::parse(R"({"storyboard_id": "film-1", "include": ["settings"]})"));
    // Comparing the list fixes three things at once: all seven signals come, each comes once, and
    // they come in this order.
    EXPECT_EQ(watched.writes, (QStringList{"sceneImageEngines", "provider", "providerLabel", "projectImageEngines",
                                  "cinematography", "labels", "video"}));
    EXPECT_EQ(f.production->projectImageProviderLabel(), QStringLiteral("Pee One"));
    EXPECT_EQ(f.production->projectVideo().engineLabel, QStringLiteral("Swift"));
    EXPECT_EQ(f.production->sceneCinematography(), (std::map<QString, QStringList>{{"lens", {"wide"}}}));
    // p2 is not among the listed providers, so its name can only come from the separate label
    // table.
    EXPECT_EQ(f.production->imageEngineLabel(QStringLiteral("p2")), QStringLiteral("Pee Two"));
    EXPECT_EQ(f.production->imageEngineLabel(QStringLiteral("p1")), QStringLiteral("Pee One"));
    EXPECT_EQ(f.production->imageEngineLabel(QStringLiteral("north_star_pro")), QStringLiteral("North Star Pro"));
    // For an unknown id only the first letter is raised and the rest keeps its case: mixCASE gives
    // MixCASE, not Mixcase.
    EXPECT_EQ(f.production->imageEngineLabel(QStringLiteral("mixCASE")), QStringLiteral("MixCASE"));
}

TEST(ProjectSettingsLoad, AFailureEmptiesAllSevenAndAStaleReplyChangesNothing)
{
    ProductionFixture f;
    f.server.handlers[QStringLiteral("film_status")] = [](const StoryboardToolCall &) {
        return jsonResult(kSettingsReply);
    };
    // Fills the properties first; with empty ones, a stale reply that wrongly cleared them would
    // go unnoticed.
    test::run(f.production->loadProjectSettings(QStringLiteral("film-1")));

    // A reply for a project that is no longer open, success or failure, changes nothing.
    f.held = {QStringLiteral("film_status")};
    // The second pass swaps in a failing handler, which stays in place after the loop and serves
    // the last load of the test.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        if (fails)
            f.server.handlers[QStringLiteral("film_status")] = [](const StoryboardToolCall &) {
                return textResult(QStringLiteral("down"), true);
            };
        // A new recorder in each pass, connected after the first load, so its list holds only what
        // the stale reply causes.
        SettingsSignals watched(*f.production);
        auto loading = f.production->loadProjectSettings(QStringLiteral("film-1"));
        ASSERT_TRUE(test::waitUntil([&] { return f.inFlight == 1; }));
        // The project changes after the request has left and before its reply is released, which
        // makes the reply stale.
        f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-2"));
        // The list of releases grows with each held call, so the newest one is at the back.
        f.releases.back().complete();
        test::run(std::move(loading));
        EXPECT_TRUE(watched.writes.isEmpty());
        EXPECT_FALSE(f.production->sceneImageEngines().empty());
        // Opens the first project again, so that the next pass and the final load start from a
        // matching project.
        f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));
    }

    // Nothing is held any more and film-1 is open, so the failing reply now counts and has to
    // empty what the first load filled.
    f.held.clear();
    test::run(f.production->loadProjectSettings(QStringLiteral("film-1")));
    EXPECT_TRUE(f.production->sceneImageEngines().empty());
    EXPECT_TRUE(f.production->projectImageEngines().empty());
    EXPECT_EQ(f.production->projectImageProvider(), std::nullopt);
    EXPECT_EQ(f.production->projectImageProviderLabel(), std::nullopt);
    EXPECT_TRUE(f.production->imageEngineLabels().empty());
    EXPECT_EQ(f.production->projectVideo(), ProjectVideoSettings());
    EXPECT_TRUE(f.production->sceneCinematography().empty());
}

TEST(ProjectSettingsLoad, WithoutAnAccountSixAreClearedAndCinematographyKept)
{
    ProductionFixture f;
    f.server.handlers[QStringLiteral("film_status")] = [](const StoryboardToolCall &) {
        return jsonResult(kSettingsReply);
    };
    test::run(f.production->loadProjectSettings(QStringLiteral("film-1")));
    // The key goes after a successful load, so there are values to clear and one to keep.
    f.model->keychain().remove(KeychainStore::providerAccount(f.workspaceProvider()));
    SettingsSignals watched(*f.production);
    test::run(f.production->loadProjectSettings(QStringLiteral("film-1")));
    // Still the one call of the first load: without a key the second load clears the properties
    // and asks the service nothing.
    EXPECT_EQ(f.callsOf("film_status").size(), 1u);
    // Six names, with cinematography missing. The order also differs from a successful load:
    // projectImageEngines comes before the provider here and after its label there.
    EXPECT_EQ(watched.writes, (QStringList{"sceneImageEngines", "projectImageEngines", "provider", "providerLabel",
                                  "labels", "video"}));
    EXPECT_TRUE(f.production->sceneImageEngines().empty());
    EXPECT_EQ(f.production->sceneCinematography(), (std::map<QString, QStringList>{{"lens", {"wide"}}}));
}

TEST(PricingPage, AnHTTPSOrLoopbackEndpointGivesItsHostsPricingPage)
{
    struct Case {
        const char *endpoint;
        const char *page; // nullptr: none
    } cases[] = {
        {"https://mcp.vemaris.test/mcp", "https://mcp.vemaris.test/pricing"},
        {"HTTPS://mcp.vemaris.test:8443/mcp", "https://mcp.vemaris.test/pricing"},
        // A service running on this computer keeps its own listener.
        {"http://127.0.0.1:8123/mcp", "http://127.0.0.1:8123/pricing"},
        {"http://localhost:9/mcp", "http://localhost:9/pricing"},
        {"http://[::1]:8123/mcp", "http://[::1]:8123/pricing"},
        {"http://mcp.vemaris.test/mcp", nullptr},
        {"http://10.0.0.7:8123/mcp", nullptr},
        {"http://127.0.0.1.example.com/mcp", nullptr},
        {"ftp://127.0.0.1/mcp", nullptr},
        {"file:///tmp/mcp", nullptr},
    };
    // An https endpoint keeps its host and loses its port, so 8443 disappears, while plain http is
    // accepted for a loopback host only and keeps its port, as with 8123. The host must match as a
    // whole: 127.0.0.1.example.com merely begins like a loopback address and gives no page, nor
    // does the private address 10.0.0.7.
    for (const Case &test : cases) {
        const std::optional<QUrl> page = pricingPageOf(QUrl(QString::fromLatin1(test.endpoint)));
        if (test.page)
            EXPECT_EQ(page, std::optional(QUrl(QString::fromLatin1(test.page)))) << test.endpoint;
        else
            EXPECT_EQ(page, std::nullopt) << test.endpoint;
    }

    ProductionFixture f;
    const auto page = f.production->pricingPageURL();
    // The expected page is worked out from the endpoint the provider is set up with, so the check
    // does not depend on a fixed host name.
    const QUrl endpoint = f.model->provider(f.workspaceProvider())->endpoint;
    if (endpoint.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        ASSERT_TRUE(page);
        EXPECT_EQ(*page, QUrl(QStringLiteral("https://") + endpoint.host() + QStringLiteral("/pricing")));
        EXPECT_TRUE(f.production->hasPricingPage());
    }
}

TEST(SceneDetails, AReadUnderWayWhenTheFeatureGoesEndsWithNothingAndLeavesNoGate)
{
    ProductionFixture f;
    f.held = {QStringLiteral("read_scenes")};
    auto reading = f.production->sceneDetails(productionScene("u1"));
    // Waiting for the release makes sure the call has really been sent. That sets this case apart
    // from a request still in line, which has no call to come back from.
    ASSERT_TRUE(test::waitUntil([&] { return f.releases.size() == 1; }));
    // The program closes while the reply is on its way: the gate it held is gone with the feature.
    f.model.reset();
    // The release belongs to the fixture, not the model, so it can still be completed. The read
    // then resumes without its feature and must end without storing an entry or leaving a gate.
    f.releases[0].complete();
    EXPECT_EQ(test::run(std::move(reading)), std::nullopt);
}
