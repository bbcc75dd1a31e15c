// A film's idea settings saved through the workspace tool hub and the defaults of the program put together as
// main() puts it together, signed in to the stand-in: a save interrupted once its turn is recorded resumes in a new
// state without sending its action again; a lost reply still gives one action; the service's payment question and
// other stored values end the save as they should.
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

const QLatin1String kProductionAction("storychat_production_action");

// A film and its thread on the stand-in, and idea states over the program's defaults, sleeper and boot clock.
struct IdeaSaveOnStandIn : ProgramOnStandIn {
    IdeaSaveOnStandIn()
    {
        steer("/__storyboard", {{QStringLiteral("films"), QJsonArray{QJsonObject{
            {QStringLiteral("storyboard_id"), QStringLiteral("f1")}, {QStringLiteral("title"), QStringLiteral("Harbour")},
            {QStringLiteral("aspect_ratio"), QStringLiteral("9:16")}, {QStringLiteral("language"), QStringLiteral("en")},
            {QStringLiteral("scenes"), QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("s1")},
                {QStringLiteral("scene_text"), QStringLiteral("Rain on the harbour.")}}}}}}}});
        thread = threadOf("f1");
        scope = hub->accountScope().value_or(QString());
    }

    [[nodiscard]] std::unique_ptr<StoryChatIdeaState> newState() const
    {
        const AppEnvironment &environment = program->environment();
        return std::make_unique<StoryChatIdeaState>(*environment.defaults, environment.bootClock, *environment.sleeper);
    }

    void load(StoryChatIdeaState &state) const
    {
        state.reset();
        run(state.load(scope, thread, QStringLiteral("f1"), false, toolCaller()));
    }

    // A loaded state with the aspect and effort changed.
    [[nodiscard]] std::unique_ptr<StoryChatIdeaState> editedState() const
    {
        auto state = newState();
        load(*state);
        StoryChatIdeaSettings edited = state->settings();
        edited.aspect = QStringLiteral("16:9");
        edited.effort = QStringLiteral("high");
        state->setSettings(edited);
        return state;
    }

    [[nodiscard]] std::optional<StoryChatIdeaState::Save> storedRecord() const
    {
        const Defaults &defaults = *program->environment().defaults;
        const QString key = StoryChatIdeaState::settingsKey(scope, thread);
        if (!defaults.contains(key))
            return std::nullopt;
        return StoryChatIdeaState::Save::fromJSON(JSONValue::parse(defaults.data(key)));
    }

    // The op_ids of every production action the stand-in was sent, in order.
    [[nodiscard]] std::vector<QString> sentOperations() const
    {
        std::vector<QString> operations;
        for (const QJsonObject &arguments : service.toolArguments(kProductionAction))
            operations.push_back(arguments[QStringLiteral("op_id")].toString());
        return operations;
    }

    QString thread;
    QString scope;
};

} // namespace

TEST(IdeaSaveService, ASaveInterruptedAfterItsTurnIsRecordedResumesInANewStateWithoutSendingAgain)
{
    IdeaSaveOnStandIn stand;
    ASSERT_FALSE(stand.thread.isEmpty());
    ASSERT_FALSE(stand.scope.isEmpty());
    // The first turn stays queued and running long enough to be interrupted.
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1000}});
    auto state = stand.editedState();
    ASSERT_EQ(state->saved().aspect, u"9:16");
    ASSERT_EQ(state->saved().language, u"en");

    auto saving = state->saveSettings(stand.thread, stand.toolCaller());
    ASSERT_TRUE(waitUntil([&] {
        const auto record = stand.storedRecord();
        return record && record->turns.contains(QStringLiteral("update_project_settings"));
    }, std::chrono::seconds(20)));
    // Killed while it follows the turn.
    ASSERT_TRUE(state->saving());
    state.reset();
    ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }, std::chrono::seconds(20)));
    const StoryChatIdeaState::Save interrupted = *stand.storedRecord();
    EXPECT_TRUE(interrupted.completed.isEmpty());
    EXPECT_EQ(stand.sentOperations(), std::vector<QString>{interrupted.id + QStringLiteral(".update_project_settings")});

    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 2}});
    auto resumed = stand.newState();
    stand.load(*resumed);
    ASSERT_EQ(resumed->pending(), interrupted);
    EXPECT_EQ(resumed->settings().aspect, u"16:9");
    EXPECT_TRUE(resumed->hasUnsavedChanges());
    run(resumed->saveSettings(stand.thread, stand.toolCaller()));

    EXPECT_FALSE(resumed->error()) << resumed->error()->toStdString();
    EXPECT_FALSE(resumed->pending());
    EXPECT_FALSE(stand.storedRecord());
    EXPECT_EQ(resumed->saved(), (StoryChatIdeaSettings{QStringLiteral("16:9"), QStringLiteral("en"), QString(),
                                    QString(), QStringLiteral("high")}));
    EXPECT_EQ(resumed->settings(), resumed->saved());
    // Each action went to the service once, under the record's own op_id.
    EXPECT_EQ(stand.sentOperations(), (std::vector<QString>{interrupted.id + QStringLiteral(".update_project_settings"),
                                          interrupted.id + QStringLiteral(".set_effort")}));
    for (const QJsonObject &arguments : stand.service.toolArguments(kProductionAction))
        EXPECT_EQ(arguments[QStringLiteral("confirm")], QJsonValue(false));
}

TEST(IdeaSaveService, AReplyLostAfterTheWriteStillGivesOneAction)
{
    IdeaSaveOnStandIn stand;
    stand.steer("/__storychat-session", {{QStringLiteral("lostReplies"), QJsonObject{{kProductionAction, 1}}}});
    auto state = stand.editedState();

    run(state->saveSettings(stand.thread, stand.toolCaller()));
    ASSERT_TRUE(state->error());
    const std::optional<StoryChatIdeaState::Save> record = stand.storedRecord();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->turns.empty());

    run(state->saveSettings(stand.thread, stand.toolCaller()));

    EXPECT_FALSE(state->error()) << state->error()->toStdString();
    EXPECT_FALSE(stand.storedRecord());
    EXPECT_EQ(state->saved().aspect, u"16:9");
    EXPECT_EQ(state->saved().effort, u"high");
    // The settings action went twice under one op_id; the service ran it once.
    const std::vector<QString> sent = stand.sentOperations();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], sent[1]);
    const QJsonObject runs = stand.shown("/__storychat-actions")[QStringLiteral("runs")].toObject();
    EXPECT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs.contains(sent[0]));
    EXPECT_TRUE(runs.contains(sent[2]));
}

TEST(IdeaSaveService, APaymentQuestionAndOtherStoredValuesEndTheSaveWithoutARecord)
{
    IdeaSaveOnStandIn stand;
    stand.steer("/__storychat-actions", {{QStringLiteral("confirmRequired"), true}});
    auto state = stand.editedState();
    run(state->saveSettings(stand.thread, stand.toolCaller()));
    EXPECT_EQ(state->error(), StoryChatIdeaState::paymentText());
    EXPECT_FALSE(stand.storedRecord());
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("storychat_turn_status")), 0);

    stand.steer("/__storychat-actions", {{QStringLiteral("confirmRequired"), false},
        {QStringLiteral("storedDifferently"), QJsonObject{{QStringLiteral("language"), QStringLiteral("fr")}}}});
    run(state->saveSettings(stand.thread, stand.toolCaller()));
    EXPECT_EQ(state->error(), StoryChatIdeaState::savedDifferentText());
    EXPECT_FALSE(stand.storedRecord());
    EXPECT_EQ(state->settings().language, u"fr");
    EXPECT_EQ(state->settings().aspect, u"16:9");
    EXPECT_FALSE(state->hasUnsavedChanges());
}
