// The film's narrator settings without a screen: the settings object (metadata, else the resource, else nothing),
// values as text, the narrator the editor shows, the sheet's fields and the parameters of "update_narrator"; then
// the sheet's state over a scripted service: the settings read through the film's thread, and "Save Voice" blocked
// with its reason when signed out or without a thread.
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/sheets/NarratorSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

JSONValue::Object settingsOf(const char *json)
{
    return narratorSettingsObject(JSONValue::parse(QByteArray(json)));
}

// The service as the sheet sees it: the thread's answer, the "project_settings" document (JSON text), each call
// noted in `log`.
struct ScriptedSettings {
    ScriptedSettings()
    {
        services.accountScope = [this] { return scope; };
        services.callTool = [this](QString name, JSONValue::Object arguments, QString usedScope) -> QCoro::Task<JSONValue::Object> {
            scopes << usedScope;
            if (name == u"storychat_ensure_thread") {
                log << QStringLiteral("ensure ") + arguments.at(QStringLiteral("storyboard_id")).plainText().value_or(QString());
                if (failEnsure)
                    throw std::runtime_error("no thread");
                const JSONValue answer = JSONValue::parse(threadAnswer.toUtf8());
                co_return answer.asObject() ? *answer.asObject() : JSONValue::Object{};
            }
            log << QStringLiteral("read ") + arguments.at(QStringLiteral("resource")).plainText().value_or(QString());
            if (failRead)
                throw std::runtime_error("unreadable");
            co_return JSONValue::Object{{QStringLiteral("content"), JSONValue(document)}, {QStringLiteral("version"), JSONValue("1")}};
        };
        services.clock = std::make_shared<SystemClock>();
        services.defaults = std::make_shared<MemoryDefaults>();
        services.sleeper = std::make_shared<SystemSleeper>();
    }

    NarratorServices services;
    std::optional<QString> scope = QStringLiteral("acct");
    QString threadAnswer = QStringLiteral(R"({"thread_id": 42})");
    QString document;
    bool failEnsure = false;
    bool failRead = false;
    QStringList log;
    QStringList scopes;
};

} // namespace

TEST(NarratorSettings, TheSettingsObjectAndItsValuesAsText)
{
    // The metadata when it is an object; else the resource itself; a resource that is not an object gives nothing.
    EXPECT_EQ(narratorSettingText(settingsOf(R"({"narrator_voice": "top", "metadata": {"narrator_voice": "inner"}})"),
                  QStringLiteral("narrator_voice")),
        QStringLiteral("inner"));
    EXPECT_EQ(narratorSettingText(settingsOf(R"({"narrator_voice": "top", "metadata": "nope"})"), QStringLiteral("narrator_voice")),
        QStringLiteral("top"));
    EXPECT_EQ(narratorSettingText(settingsOf(R"({"narrator_voice": "top"})"), QStringLiteral("narrator_voice")), QStringLiteral("top"));
    EXPECT_TRUE(settingsOf(R"(["narrator_voice"])").empty());
    EXPECT_TRUE(settingsOf(R"("text")").empty());

    // Texts as they are, numbers in their plain form (an id goes back to the service), booleans as words, any
    // other kind empty.
    const JSONValue::Object values = settingsOf(
        R"({"metadata": {"id": 12345, "ratio": 2.5, "on": true, "off": false, "none": null, "list": [1], "text": " a "}})");
    const std::vector<std::pair<const char *, const char *>> expected{{"id", "12345"}, {"ratio", "2.5"}, {"on", "true"},
        {"off", "false"}, {"none", ""}, {"list", ""}, {"text", " a "}, {"missing", ""}};
    for (const auto &[key, text] : expected)
        EXPECT_EQ(narratorSettingText(values, QString::fromLatin1(key)), QString::fromLatin1(text)) << key;
}

TEST(NarratorSettings, TheNarratorShownAndTheSheetsFields)
{
    // A boolean direction reads as its word and sets the narrator; a name alone sets it; an id alone does not.
    EXPECT_EQ(narratorInfo(settingsOf(R"({"metadata": {"narrator_voice": true}})")), (NarratorInfo{true, QStringLiteral("true"), QString()}));
    EXPECT_EQ(narratorInfo(settingsOf(R"({"narrator_voice_name": "Ada"})")), (NarratorInfo{true, QString(), QStringLiteral("Ada")}));
    EXPECT_EQ(narratorInfo(settingsOf(R"({"narrator_voice_id": "v1", "narrator_voice": ""})")), NarratorInfo{});
    EXPECT_EQ(narratorInfo(settingsOf(R"([1, 2])")), NarratorInfo{});

    const VoiceBindings initial{QString::fromLatin1(kNarratorDefaultProvider), {}, {}, {}};
    // A provider of blanks keeps "grok"; one with blanks around it is trimmed; a numeric voice id is its text.
    EXPECT_EQ(narratorBindings(settingsOf(R"({"narrator_voice_provider": "   "})"), initial).providerID, QStringLiteral("grok"));
    const VoiceBindings read = narratorBindings(settingsOf(R"({"metadata": {"narrator_voice_provider": "  elevenlabs ",
        "narrator_voice_id": 9876543, "narrator_voice_name": "Ada", "narrator_voice": "Warm"}})"), initial);
    EXPECT_EQ(read, (VoiceBindings{QStringLiteral("elevenlabs"), QStringLiteral("9876543"), QStringLiteral("Ada"), QStringLiteral("Warm")}));
    EXPECT_EQ(narratorBindings({}, initial), initial);
}

TEST(NarratorSettings, UpdateNarratorSendsTheChosenVoiceOnlyWithAnId)
{
    // No voice chosen: the direction alone, even with a provider and a name filled in.
    EXPECT_EQ(updateNarratorParameters({QStringLiteral("grok"), QString(), QStringLiteral("Eve"), QStringLiteral(" Calm ")}),
        (JSONValue::Object{{QStringLiteral("voice_description"), JSONValue(" Calm ")}}));
    EXPECT_EQ(updateNarratorParameters({QStringLiteral("grok"), QStringLiteral("v-2"), QStringLiteral("Eve"), QString()}),
        (JSONValue::Object{{QStringLiteral("voice_description"), JSONValue("")}, {QStringLiteral("voice_id"), JSONValue("v-2")},
            {QStringLiteral("voice_provider"), JSONValue("grok")}, {QStringLiteral("voice_name"), JSONValue("Eve")}}));
    EXPECT_EQ(narratorReceiptKey(QStringLiteral("acct"), QStringLiteral("th-3")),
        QStringLiteral("scene.free.acct.th-3.narrator.update_narrator"));
    EXPECT_TRUE(SceneFreeAction::knownActions().contains(QString::fromLatin1(kUpdateNarratorAction)));
}

TEST(NarratorSheetState, ReadsTheSettingsThroughTheFilmsThreadForOneScope)
{
    ScriptedSettings service;
    service.document = QStringLiteral(R"({"metadata": {"narrator_voice": "Gravelly", "narrator_voice_id": 77,
        "narrator_voice_name": "Old Tom", "narrator_voice_provider": " catalogue "}})");
    NarratorSheetState state(QStringLiteral("film-1"), service.services);
    EXPECT_FALSE(state.loaded());
    EXPECT_FALSE(state.canSave());
    run(state.load());
    EXPECT_TRUE(state.loaded());
    EXPECT_EQ(service.log, QStringList({QStringLiteral("ensure film-1"), QStringLiteral("read project_settings")}));
    EXPECT_EQ(service.scopes, QStringList({QStringLiteral("acct"), QStringLiteral("acct")}));
    EXPECT_EQ(state.thread(), QStringLiteral("42"));
    EXPECT_EQ(state.bindings(),
        (VoiceBindings{QStringLiteral("catalogue"), QStringLiteral("77"), QStringLiteral("Old Tom"), QStringLiteral("Gravelly")}));
    EXPECT_TRUE(state.canSave());
    EXPECT_EQ(state.savingBlockedReason(), std::nullopt);

    // The production view's narrator from the same document.
    const std::optional<NarratorInfo> info = run(loadNarratorInfo(service.services, QStringLiteral("film-1")));
    EXPECT_EQ(info, (NarratorInfo{true, QStringLiteral("Gravelly"), QStringLiteral("Old Tom")}));
}

TEST(NarratorSheetState, WithoutScopeOrThreadTheEditorOpensWithGrokAndSavingSaysWhyNot)
{
    struct Case {
        const char *name;
        bool signedOut;
        bool failEnsure;
        const char *threadAnswer;
        bool failRead;
        bool canSave;
    };
    const std::vector<Case> cases{
        {"signed out", true, false, R"({"thread_id": "t"})", false, false},
        {"ensure fails", false, true, R"({"thread_id": "t"})", false, false},
        {"no thread id", false, false, R"({"storyboard_id": "f"})", false, false},
        // A failed read alone keeps the defaults, and a save goes through the thread.
        {"read fails", false, false, R"({"thread_id": "t"})", true, true},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedSettings service;
        if (testCase.signedOut)
            service.scope.reset();
        service.failEnsure = testCase.failEnsure;
        service.threadAnswer = QString::fromLatin1(testCase.threadAnswer);
        service.failRead = testCase.failRead;
        service.document = QStringLiteral(R"({"narrator_voice": "never read"})");
        NarratorSheetState state(QStringLiteral("film-1"), service.services);
        run(state.load());
        EXPECT_TRUE(state.loaded());
        EXPECT_EQ(state.bindings(), (VoiceBindings{QStringLiteral("grok"), {}, {}, {}}));
        EXPECT_EQ(state.canSave(), testCase.canSave);
        EXPECT_EQ(state.savingBlockedReason().has_value(), !testCase.canSave);
        if (testCase.signedOut)
            EXPECT_TRUE(service.log.isEmpty());
        // A blocked save sends nothing.
        const qsizetype calls = service.log.size();
        if (!testCase.canSave) {
            run(state.save());
            EXPECT_EQ(service.log.size(), calls);
        }
        // The view's narrator keeps its value after any failed pass.
        EXPECT_EQ(run(loadNarratorInfo(service.services, QStringLiteral("film-1"))), std::nullopt);
    }
}
