// The idea state of a film: its keys and identity, what a load reads and shows (settings, a pending save's target,
// creativity, model preference, scene count, project and scenes), late replies dropped after a reset, and the
// values derived for the views.
#include "Tessary/platform/DefaultsKey.h"
#include "tests/storychat/ideas/IdeaTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryChatIdeaSettings settingsOf(const char *aspect, const char *language, const char *style, const char *model,
    const char *effort)
{
    return StoryChatIdeaSettings{QString::fromUtf8(aspect), QString::fromUtf8(language), QString::fromUtf8(style),
        QString::fromUtf8(model), QString::fromUtf8(effort)};
}

StoryChatIdeaState::Save recordTargeting(StoryChatIdeaSettings target)
{
    StoryChatIdeaState::Save record = StoryChatIdeaState::Save::made(target, StoryChatIdeaSettings());
    record.turns.emplace(QStringLiteral("update_project_settings"), QStringLiteral("t7"));
    return record;
}

} // namespace

TEST(StoryChatIdeaState, KeysNameTheScopeAndThreadAndServerTextNeverReshapesThem)
{
    EXPECT_EQ(StoryChatIdeaState::settingsKey(QStringLiteral("a1"), QStringLiteral("t9")), u"storychat.settings.a1.t9");
    EXPECT_EQ(StoryChatIdeaState::creativityKey(QStringLiteral("a1"), QStringLiteral("t9")),
        u"storychat.creativity.a1.t9");
    const QString odd = QStringLiteral("../t/9");
    EXPECT_EQ(StoryChatIdeaState::settingsKey(QStringLiteral("a1"), odd),
        QStringLiteral("storychat.settings.a1.") + defaultsKeyPart(odd));
    EXPECT_FALSE(StoryChatIdeaState::settingsKey(QStringLiteral("a1"), odd).contains(u'/'));
}

TEST(StoryChatIdeaState, CreativityIsKeptPerThreadAndOnlyOnceAThreadIsLoaded)
{
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    EXPECT_TRUE(state.identity().isEmpty());
    state.setCreativity(QStringLiteral("max"));
    state.storeCreativity();
    state.reset();
    EXPECT_EQ(state.identity().size(), 36);
    EXPECT_EQ(state.identity(), state.identity().toUpper());
    state.storeCreativity();
    EXPECT_TRUE(fixture.defaults.keys().isEmpty());

    // A reset keeps the creativity; a load replaces it with the thread's own or "balanced".
    EXPECT_EQ(state.creativity(), u"max");
    fixture.load();
    EXPECT_EQ(state.identity(), u"a1.t9");
    EXPECT_EQ(state.creativity(), u"balanced");
    state.setCreativity(QStringLiteral("creative"));
    state.storeCreativity();
    EXPECT_EQ(fixture.defaults.string(QStringLiteral("storychat.creativity.a1.t9")), u"creative");

    state.reset();
    state.setCreativity(QStringLiteral("follow"));
    fixture.load();
    EXPECT_EQ(state.creativity(), u"creative");
}

TEST(StoryChatIdeaState, LoadShowsTheServiceSettingsModelPreferenceAndProject)
{
    IdeaStateFixture fixture;
    fixture.service.settings = objectOf(R"({"aspect_ratio": "16:9", "language": "en", "metadata": {"style": "noir",
        "scenario_model": "deep", "ai_effort": "high"}, "counts": {"scenes": 2}})");
    StoryChatIdeaState &state = *fixture.state;
    state.reset();
    QSignalSpy flags(&state, &StoryChatIdeaState::flagsChanged);

    fixture.load();

    const StoryChatIdeaSettings expected = settingsOf("16:9", "en", "noir", "deep", "high");
    EXPECT_EQ(state.saved(), expected);
    EXPECT_EQ(state.settings(), expected);
    EXPECT_FALSE(state.hasUnsavedChanges());
    EXPECT_EQ(state.modelPreference(), QStringLiteral("director-fast"));
    EXPECT_EQ(state.sceneCountHint(), 2);
    EXPECT_EQ(state.project().at(QStringLiteral("title")), JSONValue(QStringLiteral("Harbour")));
    EXPECT_EQ(state.scenes().size(), 2u);
    EXPECT_FALSE(state.loading());
    EXPECT_FALSE(state.scriptLoading());
    EXPECT_FALSE(state.error());
    EXPECT_TRUE(state.isReady());
    EXPECT_FALSE(state.pending());
    // Without a film id the scenes come with the project document: no scene list read.
    EXPECT_EQ(fixture.service.names(), (std::vector<QString>{QStringLiteral("storychat_read_production"),
                                           QStringLiteral("storychat_read_production"),
                                           QStringLiteral("storychat_read_production")}));
    // loading rose, the settings showed (scriptLoading up, loading down), then the script arrived.
    EXPECT_GE(flags.count(), 4);
}

TEST(StoryChatIdeaState, WithAFilmIdTheScenesComeFromTheSceneListAndAFailedListFallsBackToTheProject)
{
    IdeaStateFixture fixture;
    fixture.load(QStringLiteral("f1"));
    StoryChatIdeaState &state = *fixture.state;
    ASSERT_EQ(state.scenes().size(), 2u);
    EXPECT_EQ(state.scenes()[0]["scene_text"], JSONValue(QStringLiteral("Rain on the harbour.")));
    // The scenes joined the project settings; the project document was not read.
    EXPECT_FALSE(state.project().contains(QStringLiteral("title")));
    EXPECT_EQ(fixture.service.count(QStringLiteral("read_scenes")), 1);
    EXPECT_EQ(fixture.service.callsOf(QStringLiteral("storychat_read_production")).size(), 2u);

    fixture.service.calls.clear();
    fixture.service.failing.insert(QStringLiteral("read_scenes"));
    state.reset();
    fixture.load(QStringLiteral("f1"));
    EXPECT_EQ(state.project().at(QStringLiteral("title")), JSONValue(QStringLiteral("Harbour")));
    EXPECT_EQ(state.scenes().size(), 2u);
    EXPECT_FALSE(state.scriptLoading());
    EXPECT_FALSE(state.loading());
    EXPECT_FALSE(state.error());
}

TEST(StoryChatIdeaState, ModelPreferenceAndSceneCountAsTheServiceWritesThem)
{
    struct Case {
        const char *preference;
        std::optional<QString> expected;
    };
    const std::vector<Case> preferences{
        {"\"deep\"", QStringLiteral("deep")},
        {"2", QStringLiteral("2")},
        {"123456", QStringLiteral("123456")},
        {"true", QStringLiteral("true")},
        {R"({"model": "deep"})", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case &c : preferences) {
        SCOPED_TRACE(c.preference);
        IdeaStateFixture fixture;
        fixture.service.modelPreference = JSONValue::parse(QByteArray(c.preference));
        fixture.load();
        EXPECT_EQ(fixture.state->modelPreference(), c.expected);
    }

    struct Count {
        const char *counts;
        qint64 expected;
    };
    const std::vector<Count> counts{
        {R"({"scenes": 12.9})", 12},
        {R"({"scenes": "12"})", 12},
        {R"({"scenes": " 12"})", 0},
        {R"({"scenes": "abc"})", 0},
        {R"({"characters": 3})", 0},
        {"[12]", 0},
        // Beyond what an integer holds, or not finite: no count.
        {R"({"scenes": 1e300})", 0},
        {R"({"scenes": "1e400"})", 0},
        {R"({"scenes": "nan"})", 0},
    };
    for (const Count &c : counts) {
        SCOPED_TRACE(c.counts);
        IdeaStateFixture fixture;
        fixture.service.settings.insert_or_assign(QStringLiteral("counts"), JSONValue::parse(QByteArray(c.counts)));
        fixture.load();
        EXPECT_EQ(fixture.state->sceneCountHint(), c.expected);
        EXPECT_TRUE(fixture.state->isReady());
    }
}

TEST(StoryChatIdeaState, APendingSaveShowsItsTargetAsUnsavedChanges)
{
    IdeaStateFixture fixture;
    const StoryChatIdeaState::Save record = recordTargeting(settingsOf("1:1", "ru", "", "", "low"));
    fixture.storeRecord(record);

    fixture.load();

    StoryChatIdeaState &state = *fixture.state;
    EXPECT_EQ(state.pending(), record);
    EXPECT_EQ(state.saved().aspect, u"9:16");
    EXPECT_EQ(state.settings().aspect, u"1:1");
    EXPECT_TRUE(state.hasUnsavedChanges());
    EXPECT_FALSE(state.isReady());
}

TEST(StoryChatIdeaState, AStoredRecordThatCannotBeReadIsMovedAsideAndCountsAsNone)
{
    const StoryChatIdeaState::Save record = recordTargeting(settingsOf("1:1", "ru", "", "", "low"));
    JSONValue::Object withoutTurns = *record.toJSON().asObject();
    withoutTurns.erase(QStringLiteral("turns"));
    JSONValue::Object numberTurn = *record.toJSON().asObject();
    numberTurn.insert_or_assign(QStringLiteral("turns"), JSONValue::object({{QStringLiteral("set_effort"), 41}}));
    const std::vector<QByteArray> unreadable{"not json", "[]", JSONValue(withoutTurns).serialized(),
        JSONValue(numberTurn).serialized()};
    for (const QByteArray &data : unreadable) {
        SCOPED_TRACE(data.toStdString());
        IdeaStateFixture fixture;
        fixture.defaults.setValue(fixture.recordKey(), data);

        fixture.load();

        EXPECT_FALSE(fixture.state->pending());
        EXPECT_FALSE(fixture.state->hasUnsavedChanges());
        EXPECT_EQ(fixture.state->settings(), fixture.state->saved());
        EXPECT_FALSE(fixture.defaults.contains(fixture.recordKey()));
        EXPECT_EQ(fixture.defaults.data(fixture.recordKey() + QStringLiteral(".unreadable")), data);
    }
}

TEST(StoryChatIdeaState, TheSaveRecordReadsBackAsWritten)
{
    StoryChatIdeaState::Save record = recordTargeting(settingsOf("16:9", "en", "noir", "deep", "max"));
    record.completed.append(QStringLiteral("update_project_settings"));
    record.turns.emplace(QStringLiteral("set_effort"), QStringLiteral("42"));
    const JSONValue stored = record.toJSON();
    EXPECT_EQ(StoryChatIdeaState::Save::fromJSON(JSONValue::parse(stored.serialized())), record);
    for (const char *member : {"id", "target", "parameters", "changeEffort", "completed", "turns"}) {
        SCOPED_TRACE(member);
        JSONValue::Object missing = *stored.asObject();
        missing.erase(QString::fromLatin1(member));
        EXPECT_FALSE(StoryChatIdeaState::Save::fromJSON(JSONValue(missing)));
    }
}

TEST(StoryChatIdeaState, ALoadOvertakenByAResetChangesNothing)
{
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    state.setCreativity(QStringLiteral("max"));
    fixture.service.hold(QStringLiteral("storychat_read_production:project_settings"));
    auto loading = state.load(IdeaStateFixture::scope(), IdeaStateFixture::thread(), std::nullopt, false,
        fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return fixture.service.calls.size() == 2; }));
    EXPECT_TRUE(state.loading());

    state.reset();
    fixture.service.release(QStringLiteral("storychat_read_production:project_settings"));
    ASSERT_TRUE(waitUntil([&] { return loading.isReady(); }));

    EXPECT_TRUE(state.project().empty());
    EXPECT_EQ(state.sceneCountHint(), 0);
    EXPECT_FALSE(state.loading());
    EXPECT_FALSE(state.scriptLoading());
    EXPECT_EQ(state.settings(), StoryChatIdeaSettings());
    EXPECT_EQ(state.creativity(), u"balanced");
    // The overtaken load asked for nothing more.
    EXPECT_EQ(fixture.service.calls.size(), 2u);
}

TEST(StoryChatIdeaState, AQuietLoadKeepsTheProjectOnScreenAndAFailedProjectReadSaysWhy)
{
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    fixture.load();
    const JSONValue::Object shown = state.project();

    fixture.service.hold(QStringLiteral("storychat_read_production:project"));
    fixture.service.settings.insert_or_assign(QStringLiteral("aspect_ratio"), JSONValue(QStringLiteral("1:1")));
    auto refreshing = state.load(IdeaStateFixture::scope(), IdeaStateFixture::thread(), std::nullopt, true,
        fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return state.scriptLoading(); }));
    EXPECT_FALSE(state.loading());
    EXPECT_EQ(state.settings().aspect, u"1:1");
    fixture.service.release(QStringLiteral("storychat_read_production:project"));
    ASSERT_TRUE(waitUntil([&] { return refreshing.isReady(); }));
    EXPECT_NE(state.project(), shown);

    // A project that is not an object: the load ends with the reason, keeping the settings it showed.
    fixture.service.documents[QStringLiteral("project")] = JSONValue(QStringLiteral("Harbour"));
    state.reset();
    fixture.load();
    EXPECT_EQ(state.error(), QStringLiteral("The server's answer could not be read."));
    EXPECT_FALSE(state.loading());
    EXPECT_FALSE(state.scriptLoading());
    EXPECT_EQ(state.settings().aspect, u"1:1");

    // Neither settings nor project: nothing on screen, the failure's text.
    fixture.service.failing = {QStringLiteral("storychat_read_production")};
    state.reset();
    fixture.load();
    EXPECT_TRUE(state.project().empty());
    EXPECT_EQ(state.error(), QStringLiteral("The service failed."));
    EXPECT_FALSE(state.isReady());
}

TEST(StoryChatIdeaState, APresetAspectCountsOnlyBeforeAProjectAndIsNoUnsavedChange)
{
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    state.reset();
    state.presetAspect(QStringLiteral("4:3"));
    EXPECT_EQ(state.settings().aspect, u"9:16");
    state.presetAspect(QStringLiteral("16:9"));
    EXPECT_EQ(state.settings().aspect, u"16:9");
    EXPECT_EQ(state.saved().aspect, u"16:9");
    EXPECT_FALSE(state.hasUnsavedChanges());

    fixture.load();
    state.presetAspect(QStringLiteral("1:1"));
    EXPECT_EQ(state.settings().aspect, u"9:16");
    EXPECT_EQ(state.saved().aspect, u"9:16");
}

TEST(StoryChatIdeaState, UnsavedChangesFramesAndScenesAsTheViewsSeeThem)
{
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    struct Case {
        const char *scenes;
        bool frames;
        size_t count;
    };
    const std::vector<Case> cases{
        {R"([{"uid": "s1"}, {"image_url": ""}, {"video_url": null}])", false, 3},
        {R"([{}, "x", {"uid": "s2", "video_url": "https://cdn.example/v.mp4"}])", true, 3},
        {R"([{"image_url": true}])", true, 1},
        {R"({"image_url": "https://cdn.example/a.png"})", false, 0},
        {R"("scenes")", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenes);
        fixture.service.documents[QStringLiteral("project")] = JSONValue::object(
            {{QStringLiteral("aspect_ratio"), JSONValue(QStringLiteral("9:16"))},
                {QStringLiteral("scenes"), JSONValue::parse(QByteArray(c.scenes))}});
        state.reset();
        fixture.load();
        EXPECT_EQ(state.hasFrames(), c.frames);
        EXPECT_EQ(state.scenes().size(), c.count);
    }

    EXPECT_FALSE(state.hasUnsavedChanges());
    for (const StoryChatIdeaSettings &edited : {settingsOf("16:9", "ru", "", "", "low"),
             settingsOf("9:16", "en", "", "", "low"), settingsOf("9:16", "ru", "noir", "", "low"),
             settingsOf("9:16", "ru", "", "deep", "low"), settingsOf("9:16", "ru", "", "", "max")}) {
        state.setSettings(edited);
        EXPECT_TRUE(state.hasUnsavedChanges());
        EXPECT_TRUE(state.isReady());
    }
    state.setSettings(state.saved());
    EXPECT_FALSE(state.hasUnsavedChanges());
}
