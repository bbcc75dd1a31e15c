// The narration state against scripted replies through the workspace tool hub: reads bound to the film they were
// started for, one call per busy key, the receipt of a completed call taken away and a failed one kept, the refusal
// before any film was read, a stored receipt of other parameters replaced, and the pending switch.
#include "tests/narration/NarrationFixture.h"

#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;
using namespace tessary::test;

// Each row reloads a new state and checks two things: which thread id the settings were asked for,
// and what the film holds after an odd reply.
TEST(NarrationState, AReloadReadsTheFilmsSettingsThroughItsThread)
{
    struct Case {
        const char *what;
        std::optional<QString> threadAnswer;
        std::optional<QByteArray> document;
        QString thread;
        bool enabled;
    };
    // A numeric thread id must reach the next call as the text "1234567". The last three rows give
    // documents without a usable metadata object; the reload still binds the film and leaves
    // narration off at the default density of 3.
    const Case cases[] = {
        {"a text id", std::nullopt, std::nullopt, QStringLiteral("th-film-1"), true},
        {"a number id in plain form", QStringLiteral(R"({"thread_id": 1234567})"), std::nullopt,
            QStringLiteral("1234567"), true},
        {"no metadata", std::nullopt, QByteArray(R"({"storyboard_id": "film-1"})"), QStringLiteral("th-film-1"), false},
        {"metadata that is a text", std::nullopt, QByteArray(R"({"metadata": "tts"})"), QStringLiteral("th-film-1"),
            false},
        {"a document that is no object", std::nullopt, QByteArray(R"(["tts"])"), QStringLiteral("th-film-1"), false},
    };
    // German formatting groups digits, so a locale-aware conversion would turn 1234567 into
    // "1.234.567" and ask for a thread that does not exist. The default locale belongs to the
    // whole process, hence the copy kept for restoring it after the loop.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        NarrationFixture f;
        f.threadAnswer = each.threadAnswer;
        f.settingsDocument = each.document;
        f.metadata[each.thread] = R"({"narration_mode": "tts", "narration_density": 5})";
        NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
        run(state.reload(QStringLiteral("film-1")));
        EXPECT_EQ(state.storyboardID(), QStringLiteral("film-1"));
        EXPECT_EQ(state.film().enabled, each.enabled);
        // The metadata above says 5 and the default is 3, so the density shows whether the
        // document was really used.
        EXPECT_EQ(state.film().density, each.enabled ? 5 : 3);
        const auto reads = f.argumentsOf("storychat_read_production");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0]["thread_id"], JSONValue(each.thread));
        EXPECT_EQ(reads[0]["resource"], JSONValue("project_settings"));
    }
    QLocale::setDefault(before);
}

// Two reloads overlap on one state, and their answers arrive in the opposite order to their start.
TEST(NarrationState, AReadForAnEarlierFilmIsDroppedOnceAnotherFilmIsLoaded)
{
    NarrationFixture f;
    f.metadata[QStringLiteral("th-film-a")] = R"({"narration_mode": "tts", "narrator_voice_name": "A"})";
    f.metadata[QStringLiteral("th-film-b")] = R"({"narration_mode": "off", "narrator_voice_name": "B"})";
    // Held replies wait in `releases` in the order their calls arrived. Waiting for each read to
    // be in flight before going on makes index 0 the read for A and index 1 the read for B.
    f.held = {QStringLiteral("storychat_read_production")};
    NarrationState state(*f.model);
    auto readingA = state.reload(QStringLiteral("film-a"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    auto readingB = state.reload(QStringLiteral("film-b"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 2; }));
    // B answers first, A last: the state stays on B.
    f.releases[1].complete();
    run(std::move(readingB));
    EXPECT_EQ(state.film().voiceName, QStringLiteral("B"));
    f.releases[0].complete();
    run(std::move(readingA));
    // Had the late answer been applied, the voice would be "A" and narration on, since only A's
    // settings say "tts".
    EXPECT_EQ(state.storyboardID(), QStringLiteral("film-b"));
    EXPECT_EQ(state.film().voiceName, QStringLiteral("B"));
    EXPECT_FALSE(state.film().enabled);
}

// Follows two calls with different busy keys from start to end, with a repeat of the first key
// tried while it is still running.
TEST(NarrationState, OneCallPerBusyKeyItsReceiptGoneOnceItCompletes)
{
    NarrationFixture f;
    NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
    run(state.reload(QStringLiteral("film-1")));
    // Changed only after the first reload, so the film can turn out enabled below only if the
    // settings are read again after a call.
    f.metadata[QStringLiteral("th-film-1")] = R"({"narration_mode": "tts"})";
    f.held = {QStringLiteral("storychat_production_action")};
    const JSONValue::Object on{{QStringLiteral("enabled"), JSONValue(true)}};
    auto first = state.saveSettings(on, QStringLiteral("enabled"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(state.isBusy(QStringLiteral("settings.enabled")));
    // The receipt is already stored while the reply is outstanding, so a call that gets
    // interrupted can be resumed. Its key joins the thread and the busy key, which saveSettings
    // builds by putting "settings." before the name it is given.
    EXPECT_EQ(f.receiptKeys(), QStringList{f.receiptKey(QStringLiteral("th-film-1"), QStringLiteral("settings.enabled"))});

    // The same key sends nothing, but the switch still refreshes the open film; another key runs beside it.
    const std::size_t loadsBefore = f.loads.size() + f.server.sent("list_films");
    // Calling runAction directly shows the refusal as false; saveSettings below meets the same
    // busy key but goes on to refresh.
    EXPECT_FALSE(run(state.runAction(JSONValue::Object{{QStringLiteral("action"), JSONValue("settings")}},
        QStringLiteral("settings.enabled"))));
    run(state.saveSettings(on, QStringLiteral("enabled")));
    EXPECT_EQ(f.inFlight, 1);
    // The one schema request belongs to the first call, so the refused ones stopped before asking
    // for anything.
    EXPECT_EQ(f.argumentsOf("storychat_action_schema").size(), 1u);
    // The refresh may show up as a film load or as a list request, so the two are added together.
    EXPECT_GT(f.loads.size() + f.server.sent("list_films"), loadsBefore);
    auto track = state.filmAction(QStringLiteral("track"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 2; }));
    EXPECT_EQ(state.busyKeys(), (std::set<QString>{QStringLiteral("film.track"), QStringLiteral("settings.enabled")}));

    // Both calls are finished before the checks, as busy keys and receipts are cleared only when a
    // call ends.
    f.releases[0].complete();
    run(std::move(first));
    f.releases[1].complete();
    run(std::move(track));
    EXPECT_TRUE(state.busyKeys().empty());
    EXPECT_EQ(state.error(), std::nullopt);
    EXPECT_TRUE(state.film().enabled);
    EXPECT_TRUE(f.receiptKeys().isEmpty());
    const auto sent = f.argumentsOf("storychat_production_action");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["action"], JSONValue("narration"));
    EXPECT_EQ(sent[0]["thread_id"], JSONValue("th-film-1"));
    EXPECT_EQ(sent[0]["parameters"], JSONValue::parse(R"({"action": "settings", "enabled": true})"));
    EXPECT_EQ(sent[1]["parameters"], JSONValue::parse(R"({"action": "track"})"));
    // Each call was followed by a read of the settings.
    EXPECT_EQ(f.argumentsOf("storychat_read_production").size(), 3u);
}

// A failed turn has to leave a receipt and a message behind, but neither a busy key nor a switch
// that still looks on.
TEST(NarrationState, AFailedCallKeepsItsReceiptShowsTheTextAndDropsThePendingSwitch)
{
    NarrationFixture f;
    NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
    run(state.reload(QStringLiteral("film-1")));
    f.turnStatus = QStringLiteral(R"({"status": "failed", "error": "The narrator is busy."})");
    // The pending choice overrides the stored value, so the switch reads as on before the service
    // has agreed.
    state.setPendingEnabled(true);
    EXPECT_TRUE(state.isEnabled());
    EXPECT_FALSE(run(state.runAction(JSONValue::Object{{QStringLiteral("action"), JSONValue("settings")},
                                         {QStringLiteral("enabled"), JSONValue(true)}},
        QStringLiteral("settings.enabled"))));
    EXPECT_EQ(state.error(), QStringLiteral("The narrator is busy."));
    EXPECT_EQ(state.pendingEnabled(), std::nullopt);
    // With the pending choice gone, the stored film decides again, and it is off.
    EXPECT_FALSE(state.isEnabled());
    EXPECT_EQ(f.receiptKeys(), QStringList{f.receiptKey(QStringLiteral("th-film-1"), QStringLiteral("settings.enabled"))});
    EXPECT_TRUE(state.busyKeys().empty());
    // One read comes from the reload and one from after the failed call: a failure refreshes the
    // settings as well.
    EXPECT_EQ(f.argumentsOf("storychat_read_production").size(), 2u);

    // The failure text stays until the next call starts; a call that fails before its thread is known says so.
    f.threadAnswer = QStringLiteral(R"({"thread": "th-film-1"})");
    // The reply above lacks "thread_id", so the thread lookup itself fails. A new state is used so
    // that nothing known about the first film can help the call along.
    NarrationState other(*f.model);
    run(other.reload(QStringLiteral("film-2")));
    run(other.filmAction(QStringLiteral("repair")));
    EXPECT_EQ(other.error(), actionFailureMessage(std::make_exception_ptr(MCPClientError::invalidResponse())));
}

// A state that was never reloaded has no film to send for, so the action is refused locally with
// its own text.
TEST(NarrationState, NothingIsSentBeforeAFilmWasRead)
{
    NarrationFixture f;
    NarrationState state(*f.model);
    state.setPendingEnabled(true);
    EXPECT_FALSE(run(state.runAction(JSONValue::Object{{QStringLiteral("action"), JSONValue("repair")}},
        QStringLiteral("film.repair"))));
    EXPECT_EQ(state.error(), NarrationState::unboundText());
    // The pending choice is dropped with the refusal; otherwise the switch would stay on for a
    // change that was never sent.
    EXPECT_EQ(state.pendingEnabled(), std::nullopt);
    EXPECT_TRUE(state.busyKeys().empty());
    // Not even a thread lookup or a schema request went out.
    EXPECT_TRUE(f.server.calls.empty());
}

TEST(NarrationState, ASettingsCallCannotBeTurnedIntoAnotherAction)
{
    NarrationFixture f;
    NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
    run(state.reload(QStringLiteral("film-1")));
    // The caller's "action" is overwritten with "settings" while its other fields pass through.
    // Without that, a stray field in a level change could start a write of the narration.
    run(state.saveSettings(JSONValue::Object{{QStringLiteral("action"), JSONValue("write")},
                               {QStringLiteral("narration_volume"), JSONValue(1.5)}},
        QStringLiteral("volume")));
    const auto sent = f.argumentsOf("storychat_production_action");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"], JSONValue::parse(R"({"action": "settings", "narration_volume": 1.5})"));
}

// Plants a receipt as an earlier, unfinished call would have left it, then runs an action under
// the same key.
TEST(NarrationState, AStoredRequestIsResumedOnlyForTheSameParameters)
{
    struct Case {
        const char *what;
        const char *stored;
        bool sameID;
    };
    const Case cases[] = {
        {"the same offset is the same request", R"({"action": "offset", "scene_index": 2, "offset": 1.5})", true},
        {"a new offset is a new request", R"({"action": "offset", "scene_index": 2, "offset": 0.5})", false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        NarrationFixture f;
        NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
        run(state.reload(QStringLiteral("film-1")));
        // The key names the scene and not the offset, so both rows find the stored receipt and
        // only its parameters can tell them apart.
        const QString key = QStringLiteral("offset.scene-3");
        const ActionReceipt stored = ActionReceipt::fresh(*JSONValue::parse(each.stored).asObject());
        f.environment.defaults->setValue(f.receiptKey(QStringLiteral("th-film-1"), key), stored.encoded());
        const JSONValue::Object arguments
            = *JSONValue::parse(R"({"action": "offset", "scene_index": 2, "offset": 1.5})").asObject();
        EXPECT_TRUE(run(state.runAction(arguments, key)));
        const auto sent = f.argumentsOf("storychat_production_action");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["parameters"], JSONValue(arguments));
        // Sending the old id again resumes the old request. With a stored offset of 0.5 and a new
        // one of 1.5, reusing it could bring back the earlier result, so a new id is expected
        // there.
        EXPECT_EQ(sent[0]["op_id"] == JSONValue(stored.id), each.sameID);
        // Holds for both rows: a receipt that was replaced is not left behind either.
        EXPECT_TRUE(f.receiptKeys().isEmpty());
    }
}

// Covers when a reload may overrule a choice the user has just made.
TEST(NarrationState, APendingSwitchWaitsForTheServiceUnlessTheSettingsSpeakOfNarration)
{
    NarrationFixture f;
    NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
    state.setPendingEnabled(true);
    // Still off and nothing said of narration: the choice stays.
    f.metadata[QStringLiteral("th-film-1")] = R"({"narration_density": 4})";
    run(state.reload(QStringLiteral("film-1")));
    EXPECT_EQ(state.pendingEnabled(), true);
    EXPECT_TRUE(state.isEnabled());
    // Settings that speak of narration decide, even when they say off.
    f.metadata[QStringLiteral("th-film-1")] = R"({"narration_mode": null})";
    run(state.reload(QStringLiteral("film-1")));
    EXPECT_EQ(state.pendingEnabled(), std::nullopt);
    EXPECT_FALSE(state.isEnabled());
}

TEST(FilmNarrations, OneStatePerFilmAndASendReportsOnlyWhatCompleted)
{
    NarrationFixture f;
    NarrationState &first = f.narrations->state(QStringLiteral("film-1"));
    // The addresses are compared because callers share the state by reference; a second object for
    // the same film would have its own busy keys.
    EXPECT_EQ(&f.narrations->state(QStringLiteral("film-1")), &first);
    EXPECT_NE(&f.narrations->state(QStringLiteral("film-2")), &first);
    // existingState only looks a film up and does not create a state for it.
    EXPECT_EQ(f.narrations->existingState(QStringLiteral("film-3")), nullptr);

    f.metadata[QStringLiteral("th-film-1")] = R"({"narration_mode": "tts", "narration_duck": 0.5})";
    const FilmNarration read = run(f.narrations->read(QStringLiteral("film-1")));
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.duck, 0.5);

    // An unbound film is read first, then sent to.
    const JSONValue::Object offset
        = *JSONValue::parse(R"({"action": "offset", "scene_index": 0, "offset": 2.25})").asObject();
    // film-2 got its state from the lookup above but was never loaded, so sending directly would
    // be refused. No value means the call completed; otherwise the result is the text to show.
    EXPECT_EQ(run(f.narrations->send(QStringLiteral("film-2"), offset, QStringLiteral("offset.s1"))), std::nullopt);
    EXPECT_EQ(f.narrations->state(QStringLiteral("film-2")).storyboardID(), QStringLiteral("film-2"));
    EXPECT_EQ(f.argumentsOf("storychat_production_action").back()["thread_id"], JSONValue("th-film-2"));

    // A failed call and a call that could not go out are both reported.
    f.turnStatus = QStringLiteral(R"({"status": "failed", "error": "No take."})");
    EXPECT_EQ(run(f.narrations->send(QStringLiteral("film-2"), offset, QStringLiteral("offset.s1"))),
        QStringLiteral("No take."));
    // (The failed request is resumed under its receipt: its turn is asked again.)
    f.held = {QStringLiteral("storychat_turn_status")};
    f.turnStatus = QStringLiteral(R"({"status": "completed"})");
    auto running = f.narrations->send(QStringLiteral("film-2"), offset, QStringLiteral("offset.s1"));
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    // The second send must not return an empty result, which its caller would take for success.
    EXPECT_EQ(run(f.narrations->send(QStringLiteral("film-2"), offset, QStringLiteral("offset.s1"))),
        NarrationState::notSentText());
    f.releases.back().complete();
    // The refusal leaves the running call alone, and it still reports its own completion.
    EXPECT_EQ(run(std::move(running)), std::nullopt);
}
