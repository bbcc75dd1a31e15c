// The settings save of a film's idea state against an in-process service: the record stored before the first
// request, the steps and their op_ids, each way a save ends with its message and what becomes of the record,
// resumes that skip finished actions and follow recorded turns, and a save overtaken by a reset.
#include "tests/storychat/ideas/IdeaTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The first two are actions: they travel in the "action" argument and serve as keys of schemas,
// turns and completed. The other three are tool names, the ones that calls are counted, held or
// failed by.
const QString kUpdate = QStringLiteral("update_project_settings");
const QString kEffort = QStringLiteral("set_effort");
const QString kAction = QStringLiteral("storychat_production_action");
const QString kStatus = QStringLiteral("storychat_turn_status");
const QString kSchema = QStringLiteral("storychat_action_schema");

// A loaded state with one edit made.
struct SaveFixture : IdeaStateFixture {
    // The default edit changes the aspect to 16:9, which makes one update_project_settings action.
    // Passing an edit that does nothing gives a loaded state without changes to save.
    explicit SaveFixture(const std::function<void(StoryChatIdeaSettings &)> &edit = [](StoryChatIdeaSettings &settings) {
        settings.aspect = QStringLiteral("16:9");
    })
    {
        load();
        StoryChatIdeaSettings edited = state->settings();
        edit(edited);
        state->setSettings(edited);
        // Forgets the requests made by load(), so the counts and call lists in the tests cover the
        // save alone.
        service.calls.clear();
    }
};

} // namespace

TEST(StoryChatIdeaSave, AnAspectChangeIsStoredFirstThenSentOnceFollowedCheckedAndReadBack)
{
    SaveFixture fixture;
    // Three answers mean three status requests with two pauses between them: queued, one second,
    // running, one second, completed. The sleeper's log is checked against this below.
    fixture.service.statusScript = {objectOf(R"({"status": "queued"})"), objectOf(R"({"status": "running"})"),
        objectOf(R"({"status": "completed"})")};
    // What the defaults held when the service saw its first request.
    std::optional<StoryChatIdeaState::Save> storedAtFirstRequest;
    // Replacing the answer also replaces what it does to the service's settings, so the function
    // applies the parameters itself. Otherwise the read-back would return the old aspect and the
    // save would end as a mismatch.
    fixture.service.productionAnswer = [&](const FakeIdeaService::Call &call) {
        fixture.service.apply(call["action"].asString().value_or(QString()), *call["parameters"].asObject());
        return objectOf(R"({"turn_id": "t1"})");
    };
    // The schema request is the first one a save makes. Holding it freezes the save at that point,
    // so the stored record can be inspected before anything has been sent to change the film.
    fixture.service.hold(kSchema);
    auto saving = fixture.state->saveSettings(IdeaStateFixture::thread(), fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return fixture.service.count(kSchema) == 1; }));
    storedAtFirstRequest = fixture.storedRecord();
    EXPECT_TRUE(fixture.state->saving());
    fixture.service.release(kSchema);
    ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }));

    ASSERT_TRUE(storedAtFirstRequest);
    EXPECT_EQ(storedAtFirstRequest->target.aspect, u"16:9");
    // The parameters carry just the changed field, while the target holds the full settings that
    // the read-back is compared with.
    EXPECT_EQ(JSONValue(storedAtFirstRequest->parameters), JSONValue::parse(R"({"aspect_ratio": "16:9"})"));
    EXPECT_FALSE(storedAtFirstRequest->changeEffort);
    EXPECT_TRUE(storedAtFirstRequest->turns.empty());

    const auto sent = fixture.service.callsOf(kAction);
    ASSERT_EQ(sent.size(), 1u);
    // The op_id is the record's id, a dot and the action's name. Since it derives from the stored
    // record, a resume after a restart can send the same one again.
    EXPECT_EQ(sent[0]["op_id"], JSONValue(storedAtFirstRequest->id + QStringLiteral(".update_project_settings")));
    EXPECT_EQ(sent[0]["confirm"], JSONValue(false));
    EXPECT_EQ(sent[0]["thread_id"], JSONValue(QStringLiteral("t9")));
    EXPECT_EQ(sent[0]["parameters"], JSONValue::parse(R"({"aspect_ratio": "16:9"})"));
    EXPECT_EQ(fixture.service.count(kStatus), 3);
    EXPECT_EQ(fixture.sleeper.requested(), (std::vector<std::chrono::milliseconds>(2, std::chrono::seconds(1))));
    EXPECT_EQ(fixture.service.names().back(), QStringLiteral("storychat_read_production"));

    StoryChatIdeaState &state = *fixture.state;
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(state.saving());
    EXPECT_FALSE(state.pending());
    // Checks the key itself, since a record left behind in the defaults would be taken up as a
    // waiting save by the next load.
    EXPECT_FALSE(fixture.defaults.contains(fixture.recordKey()));
    EXPECT_EQ(state.saved().aspect, u"16:9");
    EXPECT_EQ(state.settings(), state.saved());
    EXPECT_FALSE(state.hasUnsavedChanges());
    // The read-back merged the settings into the project; the scenes and counts stayed.
    EXPECT_EQ(state.project().at(QStringLiteral("aspect_ratio")), JSONValue(QStringLiteral("16:9")));
    EXPECT_EQ(state.scenes().size(), 2u);
    EXPECT_EQ(state.sceneCountHint(), 2);
}

TEST(StoryChatIdeaSave, EachChangeGoesInItsOwnStep)
{
    {
        SCOPED_TRACE("effort only");
        // Effort isn't among the parameters of update_project_settings: it has an action of its
        // own, so a change of effort alone must not send an empty settings update.
        SaveFixture fixture([](StoryChatIdeaSettings &settings) { settings.effort = QStringLiteral("high"); });
        fixture.save();
        const auto sent = fixture.service.callsOf(kAction);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["action"], JSONValue(kEffort));
        EXPECT_EQ(sent[0]["parameters"], JSONValue::parse(R"({"effort": "high"})"));
        EXPECT_TRUE(sent[0]["op_id"].asString()->endsWith(QStringLiteral(".set_effort")));
        EXPECT_FALSE(fixture.state->error());
        EXPECT_EQ(fixture.state->saved().effort, u"high");
    }
    {
        SCOPED_TRACE("both");
        SaveFixture fixture([](StoryChatIdeaSettings &settings) {
            settings.language = QStringLiteral("en");
            settings.effort = QStringLiteral("max");
        });
        fixture.save();
        const auto sent = fixture.service.callsOf(kAction);
        // The settings update goes first and the effort second; both are followed to their end
        // within one save.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0]["action"], JSONValue(kUpdate));
        EXPECT_EQ(sent[1]["action"], JSONValue(kEffort));
        // One op_id per action, from the same record.
        const QString first = *sent[0]["op_id"].asString();
        const QString second = *sent[1]["op_id"].asString();
        // The part before the first dot is the record's id, so equal parts show that both actions
        // belong to one record. The full values must differ, or the service could take the second
        // action for a repeat of the first.
        EXPECT_EQ(first.section(u'.', 0, 0), second.section(u'.', 0, 0));
        EXPECT_NE(first, second);
        EXPECT_FALSE(fixture.state->error());
        EXPECT_FALSE(fixture.defaults.contains(fixture.recordKey()));
    }
    {
        SCOPED_TRACE("model emptied: nothing to send, the read-back shows the service kept its model");
        SaveFixture fixture([](StoryChatIdeaSettings &) {});
        fixture.service.settings = objectOf(R"({"aspect_ratio": "9:16", "language": "ru",
            "metadata": {"style": "", "scenario_model": "deep", "ai_effort": "low"}})");
        // The constructor has already loaded the service's earlier settings, so the state is reset
        // and loaded again to start from a film whose model is "deep".
        fixture.state->reset();
        fixture.load();
        StoryChatIdeaSettings edited = fixture.state->settings();
        edited.model.clear();
        fixture.state->setSettings(edited);
        fixture.service.calls.clear();
        fixture.save();
        // Clearing the model counts as a change, so the save runs, but there is no action that
        // carries an empty model. It goes straight to the read-back, finds "deep" where the target
        // is empty, reports the difference and shows the service's value. The record is dropped,
        // as a resume would have nothing to send.
        EXPECT_EQ(fixture.service.count(kSchema), 0);
        EXPECT_EQ(fixture.service.count(kAction), 0);
        EXPECT_EQ(fixture.state->error(), StoryChatIdeaState::savedDifferentText());
        EXPECT_EQ(fixture.state->settings().model, u"deep");
        EXPECT_FALSE(fixture.state->pending());
    }
}

TEST(StoryChatIdeaSave, EveryEndingHasItsMessageAndLeavesTheRecordAsItShould)
{
    struct Case {
        const char *situation;
        std::function<void(FakeIdeaService &)> arrange;
        QString message;
        // Whether the record must survive, both in the defaults and as pending(), so that the next
        // save resumes it.
        bool recordKept;
        int statusRequests;
    };
    // The helpers capture the bare pointer, which stays valid after they return because each row
    // passes a string literal. A pointer into a temporary would dangle by the time arrange runs.
    const auto schema = [](const char *json) {
        return [json](FakeIdeaService &service) { service.schemas[kUpdate] = objectOf(json); };
    };
    const auto statuses = [](const char *json) {
        return [json](FakeIdeaService &service) { service.statusScript = {objectOf(json)}; };
    };
    const auto result = [](const char *json) {
        return [json](FakeIdeaService &service) { service.result = objectOf(json); };
    };
    const auto answer = [](const char *json) {
        return [json](FakeIdeaService &service) {
            service.productionAnswer = [json](const FakeIdeaService::Call &) { return objectOf(json); };
        };
    };
    // The rows follow one rule: a definite ending drops the record, an open one keeps it. A
    // refused schema, a payment question, a failed turn, a rejected result and a differing
    // read-back are definite. A reply without a usable turn id, a failed status request and a turn
    // still running after 60 requests leave the outcome unknown.
    const std::vector<Case> cases{
        {"schema unavailable", schema(R"({"available": false, "input_schema": {"type": "object"}})"),
            StoryChatIdeaState::unsupportedText(), false, 0},
        {"schema empty", schema("{}"), StoryChatIdeaState::unsupportedText(), false, 0},
        {"schema without input_schema", schema(R"({"available": true})"), StoryChatIdeaState::unsupportedText(),
            false, 0},
        {"parameters do not fit", schema(R"({"input_schema": {"type": "object", "properties": {"language": {}}}})"),
            StoryChatIdeaState::unsupportedText(), false, 0},
        {"confirm required",
            [](FakeIdeaService &service) {
                // The request goes out with confirm false, so an action that costs credits comes
                // back as a question instead of a turn. The save stops there and asks for no
                // status.
                service.productionAnswer = [](const FakeIdeaService::Call &) {
                    return objectOf(R"({"confirm_required": true, "estimated_credits": 3})");
                };
            },
            StoryChatIdeaState::paymentText(), false, 0},
        // The service may have taken the action: the record stays for a resume with the same op_id.
        {"no turn id", answer("{}"), MCPClientError::invalidResponse().message(), true, 0},
        {"turn id an object", answer(R"({"turn_id": {}})"), MCPClientError::invalidResponse().message(), true, 0},
        {"turn id neither text nor number", answer(R"({"turn_id": true})"),
            MCPClientError::invalidResponse().message(), true, 0},
        {"status failed with the service's reason", statuses(R"({"status": "failed", "error": "Engine offline."})"),
            QStringLiteral("Engine offline."), false, 1},
        {"status stopped without a reason", statuses(R"({"status": "stopped", "error": {"code": 3}})"),
            StoryChatIdeaState::stoppedText(), false, 1},
        {"no status", statuses(R"({"state": "completed"})"), StoryChatIdeaState::stoppedText(), false, 1},
        {"still running after 60 requests", statuses(R"({"status": "running"})"),
            StoryChatIdeaState::stillSavingText(), true, 60},
        {"a failed status request is no verdict",
            [](FakeIdeaService &service) { service.failing.insert(kStatus); }, QStringLiteral("The service failed."),
            true, 1},
        {"result success false", result(R"({"success": false})"), StoryChatIdeaState::rejectedText(), false, 1},
        {"result errors", result(R"({"success": true, "errors": ["aspect"]})"), StoryChatIdeaState::rejectedText(),
            false, 1},
        {"result empty error text", result(R"({"error": ""})"), StoryChatIdeaState::rejectedText(), false, 1},
        {"read-back differs", [](FakeIdeaService &service) { service.applySettings = false; },
            StoryChatIdeaState::savedDifferentText(), false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.situation);
        SaveFixture fixture;
        // The arrangement is made after the fixture has loaded, so it affects the save and not the
        // load before it.
        c.arrange(fixture.service);

        fixture.save();

        StoryChatIdeaState &state = *fixture.state;
        EXPECT_EQ(state.error(), c.message);
        EXPECT_FALSE(state.saving());
        EXPECT_EQ(fixture.service.count(kStatus), c.statusRequests);
        EXPECT_EQ(fixture.defaults.contains(fixture.recordKey()), c.recordKept);
        EXPECT_EQ(state.pending().has_value(), c.recordKept);
        if (c.recordKept)
            EXPECT_EQ(fixture.storedRecord(), state.pending());
        // Sixty requests are each followed by a one-second pause, the last included, so the clock
        // shows 60 seconds. The turn stays in the record, which lets the next save go on following
        // t1 instead of sending the action again.
        if (c.statusRequests == 60) {
            EXPECT_EQ(fixture.sleeper.sleepCount(), 60);
            EXPECT_EQ(fixture.clock->elapsed(), std::chrono::seconds(60));
            EXPECT_EQ(state.pending()->turns.at(kUpdate), QStringLiteral("t1"));
        }
    }
}

TEST(StoryChatIdeaSave, AcceptedResultsAndTurnIdsAsTheServiceWritesThem)
{
    {
        SCOPED_TRACE("errors empty and error null are a success");
        SaveFixture fixture;
        // An empty list and a null count as no error. Compare the row above with an empty error
        // text, which is a rejection: the presence of text decides, not its length.
        fixture.service.result = objectOf(R"({"errors": [], "error": null})");
        fixture.save();
        EXPECT_FALSE(fixture.state->error());
        EXPECT_FALSE(fixture.state->pending());
    }
    {
        SCOPED_TRACE("a schema whose available is text counts as available; a number turn id is followed as text");
        SaveFixture fixture;
        // The text "yes" isn't a boolean false and so doesn't block the save. The schema must
        // still list aspect_ratio, as a parameter it doesn't know ends the save as unsupported.
        fixture.service.schemas[kUpdate] = objectOf(R"({"available": "yes", "input_schema": {"type": "object",
            "properties": {"aspect_ratio": {"type": "string"}}}})");
        fixture.service.productionAnswer = [&](const FakeIdeaService::Call &call) {
            fixture.service.apply(kUpdate, *call["parameters"].asObject());
            // A numeric id is accepted and sent on as plain digits, "123456789", with no exponent
            // or decimal part. A boolean or an object in the same place is an invalid response.
            return objectOf(R"({"turn_id": 123456789})");
        };
        fixture.save();
        EXPECT_FALSE(fixture.state->error());
        ASSERT_EQ(fixture.service.count(kStatus), 1);
        EXPECT_EQ(fixture.service.callsOf(kStatus)[0]["turn_id"], JSONValue(QStringLiteral("123456789")));
    }
    {
        SCOPED_TRACE("an op_id the service already took: its turn is followed");
        SaveFixture fixture;
        // The return type is spelled out because the body ends in a throw and has no return
        // statement, so it would be deduced as void. The settings are applied first: the service
        // has taken the action, and the error names its turn.
        fixture.service.productionAnswer = [&](const FakeIdeaService::Call &call) -> JSONValue::Object {
            fixture.service.apply(kUpdate, *call["parameters"].asObject());
            throw StoryChatRemoteError(QStringLiteral("DUPLICATE"), QStringLiteral("Already accepted."),
                QStringLiteral("t5"));
        };
        fixture.save();
        EXPECT_FALSE(fixture.state->error());
        ASSERT_EQ(fixture.service.count(kStatus), 1);
        // The turn id comes from the error, t5, and is followed just like one from a normal
        // answer, so a repeated op_id ends as a success.
        EXPECT_EQ(fixture.service.callsOf(kStatus)[0]["turn_id"], JSONValue(QStringLiteral("t5")));
    }
}

TEST(StoryChatIdeaSave, AResumeSendsTheRecordsOwnValuesSkipsFinishedActionsAndFollowsRecordedTurns)
{
    SaveFixture fixture([](StoryChatIdeaSettings &) {});
    // An earlier save: the settings done, the effort's turn started.
    StoryChatIdeaState::Save record;
    record.id = QStringLiteral("0D5E3B6C-6C3A-4C33-9A47-9A1E22C0F00D");
    record.target = StoryChatIdeaSettings{QStringLiteral("1:1"), QStringLiteral("ru"), QString(), QString(),
        QStringLiteral("high")};
    record.parameters = objectOf(R"({"aspect_ratio": "1:1"})");
    record.changeEffort = true;
    record.completed = {kUpdate};
    record.turns = {{kUpdate, QStringLiteral("t1")}, {kEffort, QStringLiteral("t2")}};
    fixture.storeRecord(record);
    // Brings the service to the state both actions would have left, so the closing read-back
    // matches the record's target.
    fixture.service.apply(kUpdate, record.parameters);
    fixture.service.apply(kEffort, objectOf(R"({"effort": "high"})"));
    fixture.state->reset();
    fixture.load();
    ASSERT_EQ(fixture.state->pending(), record);
    // Edits made meanwhile do not change what the resume sends.
    StoryChatIdeaSettings edited = fixture.state->settings();
    // This edit is in neither the record nor the request. When the resume ends the settings equal
    // the record's target, whose language is "ru", so the edit to "en" is gone.
    edited.language = QStringLiteral("en");
    fixture.state->setSettings(edited);
    fixture.service.calls.clear();

    fixture.save();

    EXPECT_EQ(fixture.service.count(kAction), 0);
    // The effort's turn was recorded, so it was sent: no schema is asked for it.
    EXPECT_EQ(fixture.service.count(kSchema), 0);
    ASSERT_EQ(fixture.service.count(kStatus), 1);
    EXPECT_EQ(fixture.service.callsOf(kStatus)[0]["turn_id"], JSONValue(QStringLiteral("t2")));
    EXPECT_FALSE(fixture.state->error());
    EXPECT_FALSE(fixture.state->pending());
    EXPECT_EQ(fixture.state->settings(), record.target);
}

TEST(StoryChatIdeaSave, AnUnsentActionGoesWithTheSameOpIdAndAFailedReadBackIsAllThatIsRepeated)
{
    SaveFixture fixture;
    // A failing call is still logged, which is why its op_id can be read below. No turn came back,
    // so the record waits with the action unsent as far as the state knows.
    fixture.service.failing.insert(kAction);
    fixture.save();
    ASSERT_TRUE(fixture.state->pending());
    const QString opID = *fixture.service.callsOf(kAction)[0]["op_id"].asString();

    // Assigning the set lets the action through again and makes the reading of the project fail
    // instead, which moves the break to the last step of the save.
    fixture.service.failing = {QStringLiteral("storychat_read_production")};
    fixture.save();
    // The repeat must carry the first op_id: the service may have taken the earlier request
    // although its answer was lost, and a new id would start the action twice.
    EXPECT_EQ(fixture.service.callsOf(kAction).back()["op_id"], JSONValue(opID));
    // Saved on the service, but neither the settings nor the project could be read back: the record stays.
    EXPECT_EQ(fixture.state->error(), QStringLiteral("The service failed."));
    ASSERT_TRUE(fixture.state->pending());
    // The action is marked completed in the record before the read-back is tried, so the failure
    // there can't cause it to be sent again.
    EXPECT_EQ(fixture.state->pending()->completed, QStringList{kUpdate});

    fixture.service.failing.clear();
    fixture.service.calls.clear();
    fixture.save();
    // With its one action completed, the third save consists of a single read, with no schema,
    // action or status request.
    EXPECT_EQ(fixture.service.names(), std::vector<QString>{QStringLiteral("storychat_read_production")});
    EXPECT_FALSE(fixture.state->error());
    EXPECT_FALSE(fixture.state->pending());
    EXPECT_EQ(fixture.state->saved().aspect, u"16:9");
}

TEST(StoryChatIdeaSave, ARecordedTurnIsFollowedWhateverTheSchemaSaysNowAndAnUnsentActionIsStillChecked)
{
    {
        SCOPED_TRACE("the turn was recorded before the schema became unavailable");
        SaveFixture fixture;
        // The last entry of the script keeps being served, so this one answer lasts for all 60
        // requests and the save gives up with t1 recorded.
        fixture.service.statusScript = {objectOf(R"({"status": "running"})")};
        fixture.save();
        ASSERT_EQ(fixture.state->error(), StoryChatIdeaState::stillSavingText());
        ASSERT_TRUE(fixture.state->hasUnsavedChanges());

        fixture.service.schemas[kUpdate] = objectOf(R"({"available": false})");
        fixture.service.statusScript = {objectOf(R"({"status": "completed"})")};
        fixture.service.calls.clear();
        fixture.save();

        // The schema is a check before sending. A recorded turn proves that the action was
        // accepted, so checking again could only abandon a save that is already running on the
        // service.
        EXPECT_EQ(fixture.service.count(kSchema), 0);
        EXPECT_EQ(fixture.service.count(kAction), 0);
        ASSERT_EQ(fixture.service.count(kStatus), 1);
        EXPECT_EQ(fixture.service.callsOf(kStatus)[0]["turn_id"], JSONValue(QStringLiteral("t1")));
        EXPECT_EQ(fixture.service.count(QStringLiteral("storychat_action_result")), 1);
        EXPECT_EQ(fixture.service.names().back(), QStringLiteral("storychat_read_production"));
        EXPECT_FALSE(fixture.state->error());
        EXPECT_FALSE(fixture.state->pending());
        EXPECT_FALSE(fixture.defaults.contains(fixture.recordKey()));
        EXPECT_EQ(fixture.state->saved().aspect, u"16:9");
        EXPECT_FALSE(fixture.state->hasUnsavedChanges());
    }
    {
        SCOPED_TRACE("the same record without a turn");
        SaveFixture fixture;
        fixture.service.failing.insert(kAction);
        fixture.save();
        ASSERT_TRUE(fixture.state->pending());
        // An empty turns map is what separates this case from the one above: with no turn to
        // follow, the action has to be sent, and so it is checked first.
        ASSERT_TRUE(fixture.state->pending()->turns.empty());

        fixture.service.failing.clear();
        fixture.service.schemas[kUpdate] = objectOf(R"({"available": false})");
        fixture.service.calls.clear();
        fixture.save();

        EXPECT_EQ(fixture.service.count(kSchema), 1);
        EXPECT_EQ(fixture.service.count(kAction), 0);
        EXPECT_EQ(fixture.state->error(), StoryChatIdeaState::unsupportedText());
        // The refusal is a definite ending, so the record goes even though it had survived the
        // earlier failure.
        EXPECT_FALSE(fixture.state->pending());
        EXPECT_FALSE(fixture.defaults.contains(fixture.recordKey()));
    }
}

TEST(StoryChatIdeaSave, NothingHappensWithoutALoadedThreadProjectOrChangeOrWhileBusy)
{
    {
        SaveFixture fixture([](StoryChatIdeaSettings &) {});
        fixture.save();
        SCOPED_TRACE("no change");
        EXPECT_TRUE(fixture.service.calls.empty());
    }
    {
        SaveFixture fixture;
        // The fixture's film belongs to thread t9. The save must refuse before it stores anything,
        // which the search of the defaults' keys confirms, or a record would wait for a save that
        // never began.
        run(fixture.state->saveSettings(QStringLiteral("t8"), fixture.service.caller()));
        SCOPED_TRACE("another thread");
        EXPECT_TRUE(fixture.service.calls.empty());
        EXPECT_TRUE(fixture.defaults.keys().filter(QStringLiteral("storychat.settings")).isEmpty());
    }
    {
        // Uses the plain fixture because the load itself has to fail here. The edit that follows
        // makes sure the save is stopped by the missing project and not by the lack of a change.
        IdeaStateFixture fixture;
        fixture.service.failing = {QStringLiteral("storychat_read_production")};
        fixture.load();
        fixture.state->setSettings(StoryChatIdeaSettings{QStringLiteral("1:1")});
        fixture.service.calls.clear();
        fixture.save();
        SCOPED_TRACE("no project");
        EXPECT_TRUE(fixture.service.calls.empty());
    }
    {
        SaveFixture fixture;
        fixture.service.hold(kSchema);
        auto first = fixture.state->saveSettings(IdeaStateFixture::thread(), fixture.service.caller());
        ASSERT_TRUE(waitUntil([&] { return fixture.service.count(kSchema) == 1; }));
        // The second save runs to its end while the first is held, and adds no request. After the
        // release the count of one action shows that it wasn't queued for later either.
        run(fixture.state->saveSettings(IdeaStateFixture::thread(), fixture.service.caller()));
        SCOPED_TRACE("while saving");
        EXPECT_EQ(fixture.service.calls.size(), 1u);
        fixture.service.release(kSchema);
        ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
        EXPECT_EQ(fixture.service.count(kAction), 1);
    }
    {
        SaveFixture fixture;
        fixture.service.hold(QStringLiteral("storychat_read_production:project_settings"));
        auto loading = fixture.state->load(IdeaStateFixture::scope(), IdeaStateFixture::thread(), std::nullopt, false,
            fixture.service.caller());
        ASSERT_TRUE(fixture.state->loading());
        // The edit gives the save something to do, so the running load is what stops it. The count
        // is taken again after the load has finished, to show that the refused save doesn't start
        // then.
        fixture.state->setSettings(StoryChatIdeaSettings{QStringLiteral("1:1")});
        fixture.save();
        SCOPED_TRACE("while loading");
        EXPECT_EQ(fixture.service.count(kSchema), 0);
        fixture.service.release(QStringLiteral("storychat_read_production:project_settings"));
        ASSERT_TRUE(waitUntil([&] { return loading.isReady(); }));
        EXPECT_EQ(fixture.service.count(kSchema), 0);
    }
}

TEST(StoryChatIdeaSave, ASaveOvertakenByAResetChangesNothingAndKeepsItsRecordForItsOwnResume)
{
    SaveFixture fixture;
    fixture.service.hold(kStatus);
    auto saving = fixture.state->saveSettings(IdeaStateFixture::thread(), fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return fixture.service.count(kStatus) == 1; }));
    const std::optional<StoryChatIdeaState::Save> recorded = fixture.storedRecord();
    // The turn is already stored when the first status request goes out. If it were stored later,
    // a save cut off at this point would have to send its action again.
    ASSERT_TRUE(recorded && recorded->turns.contains(kUpdate));

    StoryChatIdeaState &state = *fixture.state;
    // Clears the state in memory and leaves the stored record alone. The save is still suspended
    // at its status request and will continue into a state that is no longer its own.
    state.reset();
    // The late status says the save failed: it would remove the record, were it still current.
    fixture.service.statusScript = {objectOf(R"({"status": "failed", "error": "Engine offline."})")};
    fixture.service.release(kStatus);
    ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }));

    EXPECT_FALSE(state.saving());
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(state.pending());
    EXPECT_EQ(state.settings(), StoryChatIdeaSettings());
    EXPECT_TRUE(state.project().empty());
    // The late failure must neither remove nor alter the record, since it belongs to the film that
    // was left and is resumed when that film is loaded again.
    EXPECT_EQ(fixture.storedRecord(), recorded);
    // The overtaken save stops at the answer it was waiting for: no further status request and no
    // request for the result.
    EXPECT_EQ(fixture.service.count(kStatus), 1);
    EXPECT_EQ(fixture.service.count(QStringLiteral("storychat_action_result")), 0);
}

TEST(StoryChatIdeaSave, AStateDestroyedWhileASaveWaitsLeavesTheRecordForTheNextState)
{
    SaveFixture fixture;
    fixture.service.hold(kStatus);
    auto saving = fixture.state->saveSettings(IdeaStateFixture::thread(), fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return fixture.service.count(kStatus) == 1; }));
    // This resets the unique_ptr and so destroys the state, unlike the reset() call on the state
    // in the test above. The suspended save outlives its object and, once released, has to notice
    // that before it touches any member.
    fixture.state.reset();
    fixture.service.release(kStatus);
    ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }));
    ASSERT_TRUE(fixture.storedRecord());

    // The new state shares the defaults with the old one, and the stored record is all that passes
    // between them.
    fixture.state = std::make_unique<StoryChatIdeaState>(fixture.defaults, fixture.clock, fixture.sleeper);
    fixture.load();
    fixture.service.calls.clear();
    fixture.save();

    // The record brought the turn along, so the new state asks for its status once and finishes
    // the save without sending the action a second time.
    EXPECT_EQ(fixture.service.count(kAction), 0);
    EXPECT_EQ(fixture.service.count(kStatus), 1);
    EXPECT_FALSE(fixture.state->error());
    EXPECT_FALSE(fixture.storedRecord());
    EXPECT_EQ(fixture.state->saved().aspect, u"16:9");
}
