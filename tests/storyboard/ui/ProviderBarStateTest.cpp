// The provider bar's state over scripted services: the settings metadata read through the film's thread and kept
// by project, silent failures that keep the last dictionary, the write road (write, reload, reprice) with the
// bar's controls disabled all along it, the engine switch with its shorten question, the engine modes and the
// values that wait for the bar's dialogs.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

// The service as the state sees it: every call noted in `log` ("ensure <film>", "read <thread>", "write <key>",
// "reprice"); "project_settings" of each thread from `documents` (a read of a thread without one fails); calls of
// the tools in `held` wait until released.
struct ScriptedBar {
    // The lambdas capture `this` and are handed to the state, so a ScriptedBar has to stay at the
    // address where it was built. The state is created last, once every service is in place to be
    // moved into it.
    ScriptedBar()
    {
        ProviderBarServices services;
        // The scope is read at each call, so a test can take the account away halfway by resetting
        // `scope`.
        services.accountScope = [this] { return scope; };
        // The parameters are taken by value because the coroutine may be suspended while held and
        // must still own them when it resumes.
        services.callTool = [this](QString name, JSONValue::Object arguments, QString) -> QCoro::Task<JSONValue::Object> {
            // Tested once, on entry and before anything is logged. A held call therefore appears
            // in `log` after its release, and clearing `held` lets later calls through without
            // waking those already waiting.
            if (held.contains(name)) {
                // The copy kept in `releases` shares its state with this one, so completing it
                // from the test wakes the wait below.
                Completion<> release;
                releases.push_back(release);
                co_await release.wait();
            }
            if (name == u"set_project_settings") {
                const QString engine = arguments.at(QStringLiteral("engine")).plainText().value_or(QString());
                // The presence of the key is what counts here, not its value; a plain switch is
                // expected to leave it out altogether.
                const bool clamp = arguments.contains(QStringLiteral("clamp_durations"));
                log << QStringLiteral("switch ") + engine + (clamp ? QStringLiteral(" clamp") : QString());
                switchArguments.push_back(JSONValue(arguments));
                // Thrown after the call is logged and its arguments are kept, so tests can count
                // attempts that failed.
                if (switchFailure)
                    std::rethrow_exception(switchFailure);
                co_return JSONValue::Object{{QStringLiteral("ok"), JSONValue(true)}};
            }
            if (name == u"storychat_ensure_thread") {
                const QString film = arguments.at(QStringLiteral("storyboard_id")).plainText().value_or(QString());
                log << QStringLiteral("ensure ") + film;
                // Replaces the whole answer, which lets a test give thread ids of other JSON
                // types. The default answer is "th-" plus the film id, matching the keys of
                // `documents`.
                if (threadAnswer)
                    co_return *JSONValue::parse(threadAnswer->toUtf8()).asObject();
                co_return JSONValue::Object{{QStringLiteral("thread_id"), JSONValue(QStringLiteral("th-") + film)}};
            }
            // Every tool name not handled above lands here and is treated as a read of a thread's
            // document.
            const QString thread = arguments.at(QStringLiteral("thread_id")).plainText().value_or(QString());
            log << QStringLiteral("read ") + thread;
            const auto document = documents.find(thread);
            if (document == documents.end())
                throw MCPClientError::transport(0, QStringLiteral("The read failed."));
            // The content goes out as a string holding JSON text, not as a nested object, so the
            // state has to parse it a second time.
            co_return JSONValue::Object{
                {QStringLiteral("content"), JSONValue(document->second)}, {QStringLiteral("version"), JSONValue("1")}};
        };
        services.clock = std::make_shared<SystemClock>();
        services.write = [this](QString key, JSONValue, QString film) -> QCoro::Task<> {
            // A writer busy with another setting: it ignores the call and sends nothing.
            log << QStringLiteral("write ") + key + u' ' + film;
            // Sampled inside the call, since by the time the test can look again the flag has
            // already gone back to false.
            writingDuringWrite = state->writing();
            co_return;
        };
        // Logs the settings as serialized JSON, so the tests check value types too: true and
        // "true" give different lines. It shares `writingDuringWrite` with the writer above.
        services.setSettings = [this](JSONValue::Object settings, QString key, QString film) -> QCoro::Task<> {
            log << QStringLiteral("set ") + QString::fromUtf8(JSONValue(settings).serialized()) + u' ' + key + u' ' + film;
            writingDuringWrite = state->writing();
            co_return;
        };
        services.reloadProject = [this](QString film) -> QCoro::Task<> {
            log << QStringLiteral("reload ") + film;
            co_return;
        };
        services.reprice = [this]() -> QCoro::Task<> {
            log << QStringLiteral("reprice");
            writingDuringReprice = state->writing();
            co_return;
        };
        // Keeps each published dictionary with its film id, so a test can tell both how often and
        // for which film it was published.
        services.publishMetadata = [this](QString film, JSONValue::Object metadata) {
            published.emplace_back(film, JSONValue(std::move(metadata)));
        };
        state = std::make_unique<ProviderBarState>(QStringLiteral("film-a"), std::move(services));
    }

    // Wrapped as a JSONValue so that it compares directly with the result of JSONValue::parse.
    [[nodiscard]] JSONValue metadata() const { return JSONValue(state->metadata()); }

    std::optional<QString> scope = QStringLiteral("scope-1");
    std::optional<QString> threadAnswer;
    // Keyed by thread id. The two films hold different settings, so a dictionary shown for the
    // wrong film is noticed.
    std::map<QString, QString> documents{
        {QStringLiteral("th-film-a"), QStringLiteral(R"({"storyboard_id": "film-a", "metadata": {"background_music": true}})")},
        {QStringLiteral("th-film-b"), QStringLiteral(R"({"metadata": {"default_lighting": "neon"}})")}};
    QStringList held;
    // While set, every engine switch fails with this exception.
    std::exception_ptr switchFailure;
    std::vector<JSONValue> switchArguments;
    // One entry for each held call, in the order the calls arrived.
    std::vector<Completion<>> releases;
    QStringList log;
    std::vector<std::pair<QString, JSONValue>> published;
    bool writingDuringWrite = false;
    bool writingDuringReprice = false;
    // Declared last so that it is destroyed first, while the members its services reach through
    // `this` still exist.
    std::unique_ptr<ProviderBarState> state;
};

} // namespace

TEST(ProviderBarState, MetadataIsReadThroughTheFilmsThreadAndPublished)
{
    ScriptedBar bar;
    QSignalSpy changed(bar.state.get(), &ProviderBarState::metadataChanged);
    run(bar.state->loadMetadata());
    // The thread has to be ensured first, because the read is addressed by the thread id that this
    // answer brings.
    EXPECT_EQ(bar.log, (QStringList{"ensure film-a", "read th-film-a"}));
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"background_music": true})"));
    ASSERT_EQ(bar.published.size(), 1u);
    EXPECT_EQ(bar.published[0].first, QStringLiteral("film-a"));
    EXPECT_EQ(bar.published[0].second, bar.metadata());
    EXPECT_EQ(changed.size(), 1);

    // A thread id given as a number is used in its plain form.
    bar.threadAnswer = QStringLiteral(R"({"thread_id": 12})");
    // Valid JSON that is not an object. The read itself succeeds, so the dictionary becomes empty,
    // unlike a failed read, which keeps the old one.
    bar.documents[QStringLiteral("12")] = QStringLiteral(R"("not an object")");
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.last(), QStringLiteral("read 12"));
    EXPECT_TRUE(bar.state->metadata().empty());
}

TEST(ProviderBarState, FailuresKeepTheLastDictionarySilently)
{
    ScriptedBar bar;
    run(bar.state->loadMetadata());
    // A successful load first, so that there is a dictionary to lose; starting empty, the checks
    // below would prove nothing.
    const JSONValue kept = bar.metadata();
    ASSERT_FALSE(bar.state->metadata().empty());
    QSignalSpy changed(bar.state.get(), &ProviderBarState::metadataChanged);
    QSignalSpy writing(bar.state.get(), &ProviderBarState::writingChanged);

    // A failing read, an unusable thread id, no account: nothing changes and nothing is said.
    bar.documents.clear();
    run(bar.state->loadMetadata());
    // The last log entry shows how far each attempt got. Here the read was sent and failed; with
    // an object as thread id the road stops after "ensure", and without an account no call is made
    // at all.
    EXPECT_EQ(bar.log.last(), QStringLiteral("read th-film-a"));
    bar.threadAnswer = QStringLiteral(R"({"thread_id": {"id": 1}})");
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.last(), QStringLiteral("ensure film-a"));
    bar.scope.reset();
    const qsizetype calls = bar.log.size();
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.size(), calls);

    EXPECT_EQ(bar.metadata(), kept);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(writing.size(), 0);
    // The one publication is from the first, successful load; the three failures add none.
    EXPECT_EQ(bar.published.size(), 1u);
    EXPECT_EQ(bar.state->writeError(), std::nullopt);
}

TEST(ProviderBarState, AnAnswerForAProjectNoLongerShownIsDropped)
{
    ScriptedBar bar;
    // Only the read is held, so the load gets past "ensure" and stops with the first film's
    // document still to come.
    bar.held = {QStringLiteral("storychat_read_production")};
    bar.state->setOpen(true);
    auto reading = bar.state->loadMetadata();
    // The load must really be suspended in the read before the project changes, otherwise the late
    // answer would not be tested.
    ASSERT_TRUE(waitUntil([&] { return bar.releases.size() == 1; }));

    // The bar moves to another film while the first film's document is on its way.
    bar.state->setProjectID(QStringLiteral("film-b"));
    // Changing the project also closes the bar that was opened above.
    EXPECT_FALSE(bar.state->isOpen());
    bar.releases[0].complete();
    run(std::move(reading));
    // The late answer is neither shown under the new film nor published for the old one.
    EXPECT_TRUE(bar.state->metadata().empty());
    EXPECT_TRUE(bar.published.empty());

    bar.held.clear();
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"default_lighting": "neon"})"));
    ASSERT_EQ(bar.published.size(), 1u);
    EXPECT_EQ(bar.published[0].first, QStringLiteral("film-b"));

    // Back to the first film: its dictionary is not shown for the second one meanwhile.
    bar.state->setProjectID(QStringLiteral("film-a"));
    // Film-a's one read was dropped, so there is nothing kept for it, and film-b's lighting must
    // not show through.
    EXPECT_TRUE(bar.state->metadata().empty());
}

TEST(ProviderBarState, WriteThenReloadThenRepriceWhateverTheWriter)
{
    ScriptedBar bar;
    // Holding the read stops the road between the write and the reprice, where the state can be
    // looked at.
    bar.held = {QStringLiteral("storychat_read_production")};
    QSignalSpy writing(bar.state.get(), &ProviderBarState::writingChanged);
    auto road = bar.state->writeSetting(QStringLiteral("background_music"), JSONValue(false));
    ASSERT_TRUE(waitUntil([&] { return bar.releases.size() == 1; }));
    // Still writing while the metadata is read again.
    EXPECT_TRUE(bar.state->writing());
    // The busy key names the setting being written and stays set during the reload, not just
    // during the write itself.
    EXPECT_EQ(bar.state->busyKey(), QStringLiteral("background_music"));
    bar.releases[0].complete();
    run(std::move(road));

    // The scripted writer does nothing, yet the reload and the reprice still follow: the road does
    // not depend on what the writer did.
    EXPECT_EQ(bar.log, (QStringList{"write background_music film-a", "ensure film-a", "read th-film-a", "reprice"}));
    EXPECT_TRUE(bar.writingDuringWrite);
    EXPECT_TRUE(bar.writingDuringReprice);
    EXPECT_FALSE(bar.state->writing());
    // One change to on and one to off. More would mean that the controls flicker between the
    // write, the reload and the reprice.
    EXPECT_EQ(writing.size(), 2);
    // False was written, but the scripted document still says true. The dictionary comes from what
    // is read back, not from the value that was sent.
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"background_music": true})"));

    // A failed reload still reprices; the dictionary stays.
    bar.held.clear();
    // With no documents the read fails after it is logged, so the log has the same shape as in the
    // successful case.
    bar.documents.clear();
    bar.log.clear();
    run(bar.state->writeSetting(QStringLiteral("default_lighting"), JSONValue("neon")));
    EXPECT_EQ(bar.log, (QStringList{"write default_lighting film-a", "ensure film-a", "read th-film-a", "reprice"}));
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"background_music": true})"));
    EXPECT_FALSE(bar.state->writing());
}

TEST(ProviderBarState, RefreshClosesTakesTheStyleReadsThenPrices)
{
    ScriptedBar bar;
    bar.state->setOpen(true);
    // Opened beforehand so that the closing can be seen. The given style goes into the field at
    // once, without a write in the log.
    run(bar.state->refreshSettings(QStringLiteral("noir")));
    EXPECT_FALSE(bar.state->isOpen());
    EXPECT_EQ(bar.state->style(), QStringLiteral("noir"));
    EXPECT_EQ(bar.log, (QStringList{"ensure film-a", "read th-film-a", "reprice"}));

    // The film's style follows into the field only while the person is not typing there.
    bar.state->syncStyle(QStringLiteral("pastel"), true);
    // The second argument says that the person is typing, and then the incoming style is ignored
    // rather than stored for later.
    EXPECT_EQ(bar.state->style(), QStringLiteral("noir"));
    bar.state->syncStyle(QStringLiteral("pastel"), false);
    EXPECT_EQ(bar.state->style(), QStringLiteral("pastel"));
}

TEST(ProviderBarState, ASwitchGoesOutOnceThenFollowsTheEngineAndReadsAgain)
{
    ScriptedBar bar;
    run(bar.state->switchEngine(engineSwitchRequest(QStringLiteral("veo31"), QStringLiteral("Veo"), false, {})));
    // The project is reloaded before the settings are read again and the prices come last, so both
    // follow the new engine.
    EXPECT_EQ(bar.log, (QStringList{"switch veo31", "reload film-a", "ensure film-a", "read th-film-a", "reprice"}));
    // The arguments are compared as a whole: a switch that does not shorten carries no clamp key
    // at all, not even a false one.
    EXPECT_EQ(bar.switchArguments.back(), JSONValue::parse(R"({"storyboard_id": "film-a", "engine": "veo31"})"));
    EXPECT_FALSE(bar.state->engineSwitcher().busy());
    EXPECT_EQ(bar.state->switchError(), std::nullopt);

    // Grok shoots from first frames: its mode is written (the writer reloads the film itself).
    bar.log.clear();
    run(bar.state->switchEngine(engineSwitchRequest(QStringLiteral("grok"), QStringLiteral("Grok"), false, {})));
    // No "reload film-a" here: the mode write stands in its place. Logging both would mean that
    // the film is loaded twice.
    EXPECT_EQ(bar.log, (QStringList{"switch grok", "write video_ref_mode film-a", "ensure film-a", "read th-film-a", "reprice"}));

    // Without an account nothing is sent, and the settings and prices are read again all the same.
    bar.log.clear();
    bar.scope.reset();
    run(bar.state->switchEngine(engineSwitchRequest(QStringLiteral("veo31"), QStringLiteral("Veo"), false, {})));
    // The metadata load also needs an account and returns without a call, which leaves the reprice
    // as the sole entry.
    EXPECT_EQ(bar.log, (QStringList{"reprice"}));
}

TEST(ProviderBarState, ALengthRefusalAsksToShortenUnlessTheSwitchAlreadyShortens)
{
    // Builds the failure as an exception_ptr, so it can sit in the table and be thrown later from
    // inside the scripted tool.
    const auto refusal = [](const char *detail) {
        return std::make_exception_ptr(
            StoryChatRemoteError(QStringLiteral("DURATION_OUT_OF_RANGE"), QString::fromUtf8(detail), std::nullopt));
    };
    // The question is built from the refusal's text: "2 scene(s)" gives the count 2 and "4..15 s"
    // gives the longest length 15. Without a count there is no question to ask, so the refusal is
    // shown as an error. A switch that already shortens also gets the error, since asking again
    // would lead round in a circle.
    const struct {
        const char *name;
        std::exception_ptr failure;
        bool clamp;
        std::optional<EngineSwitcher::Clamp> expectedClamp;
        bool expectError;
    } cases[] = {
        {"refusal, not shortening", refusal("2 scene(s) sit outside the 4..15 s range of Veo."), false,
            EngineSwitcher::Clamp{QStringLiteral("veo31"), QStringLiteral("Veo"), 2, 15}, false},
        {"refusal while shortening", refusal("2 scene(s) sit outside the 4..15 s range of Veo."), true, std::nullopt, true},
        {"refusal without the count", refusal("Some scenes sit outside the 4..15 s range."), false, std::nullopt, true},
        {"another failure", std::make_exception_ptr(MCPClientError::transport(500, QStringLiteral("Boom"))), false,
            std::nullopt, true},
    };
    for (const auto &each : cases) {
        // A new bar for each row, so that no pending question, error or log entry carries over.
        ScriptedBar bar;
        bar.switchFailure = each.failure;
        QSignalSpy pending(bar.state.get(), &ProviderBarState::pendingChanged);
        // The request is built directly here so that the table can set its shorten flag.
        run(bar.state->switchEngine(EngineSwitchRequest{QStringLiteral("veo31"), QStringLiteral("Veo"), each.clamp, {}}));
        EXPECT_EQ(bar.state->pendingClamp(), each.expectedClamp) << each.name;
        EXPECT_EQ(bar.state->switchError().has_value(), each.expectError) << each.name;
        // One signal when a question appears and none when the failure becomes an error.
        EXPECT_EQ(pending.size(), each.expectedClamp ? 1 : 0) << each.name;
        EXPECT_FALSE(bar.state->engineSwitcher().busy()) << each.name;
        // One call, no reload of the project, the settings and prices read again.
        EXPECT_EQ(bar.log.count(QStringLiteral("switch veo31") + (each.clamp ? QStringLiteral(" clamp") : QString())), 1)
            << each.name;
        EXPECT_FALSE(bar.log.contains(QStringLiteral("reload film-a"))) << each.name;
        EXPECT_EQ(bar.log.last(), QStringLiteral("reprice")) << each.name;
        if (each.expectedClamp) {
            // Leaves the question unanswered: it is cleared and no second switch is sent from
            // here.
            bar.state->clearPendingClamp();
            EXPECT_EQ(bar.state->pendingClamp(), std::nullopt);
        }
    }
}

TEST(ProviderBarState, ASwitchWhileAnotherRunsSendsNothingButReadsAgain)
{
    ScriptedBar bar;
    // Keeps the first switch suspended in its tool call, so the switcher stays busy while the
    // second one is tried.
    bar.held = {QStringLiteral("set_project_settings")};
    auto first = bar.state->switchEngine(engineSwitchRequest(QStringLiteral("veo31"), QStringLiteral("Veo"), false, {}));
    ASSERT_TRUE(waitUntil([&] { return bar.releases.size() == 1; }));
    EXPECT_TRUE(bar.state->engineSwitcher().busy());
    // From here a second switch would go straight through and be logged as "switch grok", so its
    // absence shows that it was refused, not merely held.
    bar.held.clear();
    run(bar.state->switchEngine(engineSwitchRequest(QStringLiteral("grok"), QStringLiteral("Grok"), false, {})));
    // The first switch is missing as well, because a held call is logged after its release. What
    // remains is the second call's own reading and pricing.
    EXPECT_EQ(bar.log, (QStringList{"ensure film-a", "read th-film-a", "reprice"}));
    bar.releases[0].complete();
    run(std::move(first));
    // The remaining entries come from the first switch finishing its own road, so the log is
    // filtered down to the switches.
    EXPECT_EQ(bar.log.filter(QStringLiteral("switch ")), (QStringList{"switch veo31"}));
    EXPECT_EQ(bar.switchArguments.size(), 1u);
}

TEST(ProviderBarState, EachModeChoiceWritesItsKeyOnceThenReadsAndReprices)
{
    // Most values are sent as the text picked, but seedance2_fast is stored as a bool: "fast"
    // becomes true and "standard" becomes false.
    const struct {
        const char *key;
        const char *value;
        const char *expected;
    } cases[] = {
        {"veo_mode", "fast", R"(set {"veo_mode":"fast"} veo_mode film-a)"},
        {"kling_mode", "pro", R"(set {"kling_mode":"pro"} kling_mode film-a)"},
        {"seedance2_fast", "fast", R"(set {"seedance2_fast":true} seedance2_fast film-a)"},
        {"seedance2_fast", "standard", R"(set {"seedance2_fast":false} seedance2_fast film-a)"},
        // The Seedance mode is project metadata: it goes through the story-chat settings write.
        {"seedance2_mode", "references", "write seedance2_mode film-a"},
    };
    for (const auto &each : cases) {
        ScriptedBar bar;
        run(bar.state->chooseMode(QString::fromLatin1(each.key), QString::fromLatin1(each.value)));
        EXPECT_EQ(bar.log, (QStringList{QString::fromUtf8(each.expected), "ensure film-a", "read th-film-a", "reprice"}))
            << each.key;
        // Both write roads set this flag, so the check holds for the metadata write as well as for
        // the settings write.
        EXPECT_TRUE(bar.writingDuringWrite) << each.key;
        EXPECT_FALSE(bar.state->writing()) << each.key;
    }
    ScriptedBar bar;
    run(bar.state->setAudio(true));
    EXPECT_EQ(bar.log.front(), QStringLiteral(R"(set {"audio":true} audio film-a)"));
    // The audio toggle takes the same road as the modes: one write, then ensure, read and reprice.
    EXPECT_EQ(bar.log.size(), 4);
}

TEST(ProviderBarState, PicksWaitForTheirDialogsAndAClosedDialogClearsItsValue)
{
    ScriptedBar bar;
    QSignalSpy pending(bar.state.get(), &ProviderBarState::pendingChanged);
    // Speech is Russian for all three picks below, so what differs between them is the engine
    // picked and the one in use.
    ProjectVideoSettings russian;
    russian.speechLanguage = QStringLiteral("ru");
    russian.engines = {VideoEngineChoice{QStringLiteral("veo31"), QStringLiteral("Veo"), std::nullopt, {}},
        VideoEngineChoice{QStringLiteral("grok"), QStringLiteral("Grok"), std::nullopt, {}}};

    // The second argument is the engine in use. With Russian speech, picking veo31 waits for a
    // dialog of its own and leaves the ordinary engine question unset.
    bar.state->chooseEngine(russian.engines[0], QStringLiteral("grok"), russian);
    ASSERT_TRUE(bar.state->pendingRussianEngine());
    EXPECT_EQ(bar.state->pendingRussianEngine()->value, QStringLiteral("veo31"));
    EXPECT_FALSE(bar.state->pendingEngine());
    bar.state->clearPendingRussianEngine();
    // Grok with the same Russian speech takes the ordinary question, so the language alone does
    // not decide which dialog opens.
    bar.state->chooseEngine(russian.engines[1], QStringLiteral("veo31"), russian);
    ASSERT_TRUE(bar.state->pendingEngine());
    EXPECT_EQ(bar.state->pendingEngine()->value, QStringLiteral("grok"));
    bar.state->clearPendingEngine();
    // The current engine picked: nothing waits.
    bar.state->chooseEngine(russian.engines[1], QStringLiteral("grok"), russian);
    EXPECT_FALSE(bar.state->pendingEngine() || bar.state->pendingRussianEngine());
    // Two picks that wait and two clears make four signals; picking the current engine adds none.
    EXPECT_EQ(pending.size(), 4);

    // An aspect ratio waits while the film has media; without media it is written at once.
    bar.state->chooseAspect(QStringLiteral("9:16"), true);
    EXPECT_EQ(bar.state->pendingAspect(), QStringLiteral("9:16"));
    bar.state->clearPendingAspect();
    EXPECT_EQ(bar.state->pendingAspect(), std::nullopt);
    // Nothing has been sent so far: picks wait for an answer, and clearing one drops it without a
    // write.
    EXPECT_TRUE(bar.log.isEmpty());
    bar.state->chooseAspect(QStringLiteral("1:1"), false);
    // The choice hands back no task to run, so the test waits for the reprice, the last step of
    // the write road, before it looks at the log.
    ASSERT_TRUE(waitUntil([&] { return bar.log.contains(QStringLiteral("reprice")); }));
    EXPECT_EQ(bar.log.front(), QStringLiteral("write aspect_ratio film-a"));
    EXPECT_EQ(bar.state->pendingAspect(), std::nullopt);
}
