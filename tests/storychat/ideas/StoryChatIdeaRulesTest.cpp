// The rules of the film-settings panel and the scenario panel: what takes input, the status line and the save
// button's title, the script's state above the cards, and the values read from a film's project, hostile ones
// included. Dropping a pending save.
#include "Tessary/storychat/ideas/StoryChatIdeaRules.h"
#include "tests/storychat/ideas/IdeaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// The default flags describe a panel without a project, as the "not loaded" row below expects.
// This baseline clears projectEmpty and leaves every other flag at its default, so a test adds
// just the flag it is about.
IdeaPanelFlags loaded()
{
    IdeaPanelFlags flags;
    flags.projectEmpty = false;
    return flags;
}

} // namespace

TEST(StoryChatIdeaRules, WhatTakesInputTheStatusLineAndTheSaveButtonFollowTheFlags)
{
    struct Case {
        const char *name;
        IdeaPanelFlags flags;
        // Two separate answers about input: the row where a save waits expects enabled true and
        // pendingControls false, so some controls stay usable while a record waits and others
        // lock.
        bool enabled;
        bool pendingControls;
        const char *status;
        // No value means the button has no title, which is expected wherever unsavedChanges is
        // off. It is independent of saveEnabled: the "not loaded" row has no title and still
        // expects true there.
        std::optional<QString> save;
        bool saveEnabled;
        bool discard;
    };
    // Hands each row a fresh copy of loaded() with its changes applied, so a flag set for one row
    // can't leak into the next.
    const auto with = [](auto change) {
        IdeaPanelFlags flags = loaded();
        change(flags);
        return flags;
    };
    // Several rows set two or more flags to fix which one wins. Loading beats an empty project in
    // the status line, saving beats unsaved changes, and a waiting save turns "Save settings" into
    // "Resume saving" even while it runs. Dropping the record is offered while it waits and
    // withdrawn once saving starts.
    const Case cases[] = {
        {"loaded and saved", loaded(), true, true, "Settings loaded from the server", std::nullopt, true, false},
        {"loading wins over an empty project", IdeaPanelFlags{.loading = true}, false, false, "Loading settings…",
            std::nullopt, false, false},
        {"not loaded", IdeaPanelFlags{}, false, false, "Settings not loaded", std::nullopt, true, false},
        {"saving", with([](IdeaPanelFlags &f) { f.saving = true; f.unsavedChanges = true; }), false, false, "Saving…",
            QStringLiteral("Save settings"), false, false},
        {"unsaved", with([](IdeaPanelFlags &f) { f.unsavedChanges = true; }), true, true, "You have unsaved settings",
            QStringLiteral("Save settings"), true, false},
        {"a save waits", with([](IdeaPanelFlags &f) { f.pending = true; f.unsavedChanges = true; }), true, false,
            "You have unsaved settings", QStringLiteral("Resume saving"), true, true},
        {"a waiting save runs", with([](IdeaPanelFlags &f) { f.pending = f.saving = f.unsavedChanges = true; }), false,
            false, "Saving…", QStringLiteral("Resume saving"), false, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ideaControlsEnabled(each.flags), each.enabled);
        EXPECT_EQ(ideaPendingControlsEnabled(each.flags), each.pendingControls);
        EXPECT_EQ(ideaStatusText(each.flags), QString::fromUtf8(each.status));
        EXPECT_EQ(ideaSaveButtonTitle(each.flags), each.save);
        EXPECT_EQ(ideaSaveButtonEnabled(each.flags), each.saveEnabled);
        EXPECT_EQ(ideaDiscardOffered(each.flags), each.discard);
    }
}

TEST(StoryChatIdeaRules, TheScriptStateTakesTheFirstThatApplies)
{
    struct Case {
        const char *name;
        IdeaPanelFlags flags;
        qsizetype scenes;
        ScriptState state;
    };
    // Both flags are set, and the row using them passes 6 scenes, because the order of the checks
    // shows only when several states apply at once: loading must win over the error and over the
    // scenes.
    IdeaPanelFlags scriptLoadingWithError = loaded();
    scriptLoadingWithError.scriptLoading = true;
    scriptLoadingWithError.hasError = true;
    IdeaPanelFlags error = loaded();
    error.hasError = true;
    const Case cases[] = {
        {"loading the script over an error, with scenes", scriptLoadingWithError, 6, ScriptState::loading},
        {"loading the settings", IdeaPanelFlags{.loading = true}, 0, ScriptState::loading},
        {"an error over no scenes", error, 0, ScriptState::error},
        {"no script", loaded(), 0, ScriptState::noScript},
        {"scenes", loaded(), 6, ScriptState::none},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(scriptStateMessage(each.flags, each.scenes), each.state);
    }
}

TEST(StoryChatIdeaRules, ProjectValuesReadAsTextOrFallBackAndHostileDurationsShowNone)
{
    struct TitleCase {
        const char *project;
        const char *title;
    };
    // Numbers and booleans are turned into text, while an object, null or a missing key falls back
    // to "Film script". An empty string is a title in its own right and stays empty, so the
    // fallback must not test for emptiness.
    const TitleCase titles[] = {
        {R"({"title": "Harbour"})", "Harbour"},
        {R"({"title": 3})", "3"},
        {R"({"title": true})", "true"},
        {R"({"title": {}})", "Film script"},
        {R"({"title": null})", "Film script"},
        {R"({"title": ""})", ""},
        {R"({})", "Film script"},
    };
    for (const TitleCase &each : titles) {
        SCOPED_TRACE(each.project);
        EXPECT_EQ(scenarioFilmTitle(objectOf(each.project)), QString::fromUtf8(each.title));
    }
    EXPECT_EQ(scenarioIdea(objectOf(R"({"topic": "A keeper waits."})")), u"A keeper waits.");
    EXPECT_EQ(scenarioIdea(objectOf(R"({"topic": ["no"]})")), QString());

    struct DurationCase {
        const char *project;
        std::optional<qint64> seconds;
    };
    // Fractions are cut, not rounded: 59.9 gives 59. Text counts if the whole of it is a number,
    // so "90" gives 90 while a leading space or a unit gives none. 1e300 is finite but far above
    // the qint64 maximum of about 9.2e18, so the range must be checked before the conversion.
    const DurationCase durations[] = {
        {R"({"target_duration": 90})", 90},
        {R"({"target_duration": 90.7})", 90},
        {R"({"target_duration": 59.9})", 59},
        {R"({"target_duration": "90"})", 90},
        {R"({"target_duration": " 90"})", std::nullopt},
        {R"({"target_duration": "90 s"})", std::nullopt},
        {R"({"target_duration": "ninety"})", std::nullopt},
        {R"({"target_duration": {}})", std::nullopt},
        {R"({"target_duration": 1e300})", std::nullopt},
        {R"({"target_duration": "nan"})", std::nullopt},
        {R"({"target_duration": "-inf"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const DurationCase &each : durations) {
        SCOPED_TRACE(each.project);
        EXPECT_EQ(scenarioTargetSeconds(objectOf(each.project)), each.seconds);
    }
    // JSON has no literal for NaN, so this value is put into the object directly instead of going
    // through objectOf.
    JSONValue::Object notFinite{{QStringLiteral("target_duration"), JSONValue(std::numeric_limits<double>::quiet_NaN())}};
    EXPECT_EQ(scenarioTargetSeconds(notFinite), std::nullopt);

    const JSONValue::Object project = objectOf(R"({"target_duration": 59.9})");
    // With the last argument true the scene count is left out but the separator stays in front of
    // the duration. Without a duration the separator goes too, as the empty project shows.
    EXPECT_EQ(scenarioFactsText(project, 6, false), u"Scenes: 6 · 59 s");
    EXPECT_EQ(scenarioFactsText(project, 6, true), u"· 59 s");
    EXPECT_EQ(scenarioFactsText({}, 0, false), u"Scenes: 0");

    EXPECT_EQ(scenarioSceneTitle(JSONValue(objectOf(R"({"title": "Dusk"})"))), u"Dusk");
    // An empty title is still a title, so the result holds an empty string. No value is kept for a
    // scene that isn't an object or whose title isn't text.
    EXPECT_EQ(scenarioSceneTitle(JSONValue(objectOf(R"({"title": ""})"))), QString());
    EXPECT_EQ(scenarioSceneTitle(JSONValue(QStringLiteral("Dusk"))), std::nullopt);
    EXPECT_EQ(scenarioSceneTitle(JSONValue(objectOf(R"({"title": []})"))), std::nullopt);
}

TEST(StoryChatIdeaRules, RegenerateWaitsForAReadyAndSavedFilmAndRefreshOnlyForLoadingOrSaving)
{
    // The first call is the one enabled combination; each of the next three flips a single
    // argument, showing that any one of them is enough to disable the button.
    EXPECT_TRUE(scenarioRegenerateEnabled(false, true, false));
    EXPECT_FALSE(scenarioRegenerateEnabled(true, true, false));
    EXPECT_FALSE(scenarioRegenerateEnabled(false, false, false));
    EXPECT_FALSE(scenarioRegenerateEnabled(false, true, true));
    EXPECT_TRUE(scenarioRefreshEnabled(loaded()));
    EXPECT_FALSE(scenarioRefreshEnabled(IdeaPanelFlags{.loading = true}));
    IdeaPanelFlags saving = loaded();
    saving.saving = true;
    EXPECT_FALSE(scenarioRefreshEnabled(saving));
}

TEST(StoryChatIdeaRules, DiscardingAPendingSaveDropsItsRecordAndShowsTheSavedSettings)
{
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    fixture.load();
    // The record is built from a target that differs from the loaded settings in the aspect alone,
    // as if an earlier save had been interrupted.
    StoryChatIdeaState::Save record = StoryChatIdeaState::Save::made(
        [&] {
            StoryChatIdeaSettings target = state.saved();
            target.aspect = QStringLiteral("1:1");
            return target;
        }(),
        state.saved());
    fixture.storeRecord(record);
    // The record was stored after the first load, so a second load is needed for the state to pick
    // it up. The settings then show the record's target, while saved() keeps the service's values,
    // hence the unsaved changes.
    fixture.load();
    ASSERT_TRUE(state.pending());
    EXPECT_EQ(state.settings().aspect, u"1:1");
    EXPECT_TRUE(state.hasUnsavedChanges());
    EXPECT_EQ(IdeaPanelFlags::of(state).pending, true);

    EXPECT_TRUE(state.discardPending());
    EXPECT_FALSE(state.pending());
    EXPECT_FALSE(fixture.storedRecord());
    EXPECT_EQ(state.settings(), state.saved());
    EXPECT_FALSE(state.hasUnsavedChanges());
    // The return value tells whether something was dropped, so a second call with nothing waiting
    // gives false.
    EXPECT_FALSE(state.discardPending());

    // While a save runs nothing is dropped.
    StoryChatIdeaSettings edited = state.settings();
    edited.aspect = QStringLiteral("16:9");
    state.setSettings(edited);
    // Holding the status request keeps the save unfinished while its record exists. Without the
    // hold it could complete before discardPending is tried.
    fixture.service.hold(QStringLiteral("storychat_turn_status"));
    auto saving = state.saveSettings(IdeaStateFixture::thread(), fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return state.pending().has_value(); }));
    EXPECT_FALSE(state.discardPending());
    EXPECT_TRUE(state.pending());
    fixture.service.release(QStringLiteral("storychat_turn_status"));
    run(std::move(saving));
    EXPECT_FALSE(state.pending());
    EXPECT_EQ(state.saved().aspect, u"16:9");
}
