/*
 * Loads the settings and script of one story-chat thread, keeps the edited settings beside the
 * saved ones, and carries a save through so that it can be resumed after an interruption. load()
 * sets the identity token and the storage key; the coroutines compare that token after their
 * awaits and leave a state that was reset or turned to another thread alone. A save is a record
 * written to the defaults before each step that depends on it, then sent, followed to the end of
 * its turn and checked against what the service reads back. The private setters emit their signal
 * only on a real change.
 */
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcIdeas, "tessary.storychat.ideas")

constexpr char kSettingsPrefix[] = "storychat.settings.";
constexpr char kCreativityPrefix[] = "storychat.creativity.";
// Appended to the full settings key, so the set-aside copy lies beside the place of the live
// record and is not found by the next restore.
constexpr char kUnreadableSuffix[] = ".unreadable";
constexpr char kDefaultCreativity[] = "balanced";

// These action names are also written into stored records, as the keys of turns and the entries of
// completed, and they form part of each op_id. Changing one would keep an already stored record
// from matching its steps.
constexpr char kUpdateSettings[] = "update_project_settings";
constexpr char kSetEffort[] = "set_effort";

constexpr char kUnsupported[] = "The server does not support these settings. No changes were sent.";
constexpr char kPayment[] =
    "The server requires payment to change settings. The request was not confirmed; no credits were spent.";
constexpr char kStopped[] = "The server stopped saving. Refresh the project before retrying.";
constexpr char kRejected[] = "The server rejected the settings. Refresh the project and check the values.";
constexpr char kStillSaving[] = "Saving is still in progress. Resume checking; the request will not be sent again.";
constexpr char kSavedDifferent[] =
    "The server saved different values. The settings shown were reloaded from the server.";
constexpr char kNotRecorded[] = "The save could not be recorded on this computer. Nothing more was sent.";

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The pointer leads into the given object and is valid only while that object lives unchanged.
// Null means that the member is missing; a member holding JSON null still gives a pointer.
const JSONValue *member(const JSONValue::Object &object, const char *name)
{
    const auto found = object.find(key(name));
    return found == object.end() ? nullptr : &found->second;
}

// Ends a save with a text for the user: the exception leaves runSave, and saveSettings passes it
// through actionFailureMessage into the error line.
[[noreturn]] void failWith(QString text)
{
    throw MCPClientError::transport(0, std::move(text));
}

// The number of scenes a project's settings name ("counts" → "scenes", a number or a string that is wholly one),
// truncated; 0 when it is missing, unreadable, not finite or beyond what an integer holds exactly.
qint64 sceneCountOf(const JSONValue::Object &settings)
{
    const JSONValue *counts = member(settings, "counts");
    const JSONValue::Object *countsObject = counts ? counts->asObject() : nullptr;
    const JSONValue *scenes = countsObject ? member(*countsObject, "scenes") : nullptr;
    if (!scenes || !(scenes->isNumber() || scenes->isString()))
        return 0;
    const std::optional<double> number = scenes->doubleValue();
    return number ? truncatedInteger(*number).value_or(0) : 0;
}

QString logged(const std::exception_ptr &failure)
{
    return actionFailureMessage(failure);
}

} // namespace

// The save record.

StoryChatIdeaState::Save StoryChatIdeaState::Save::made(const StoryChatIdeaSettings &settings,
    const StoryChatIdeaSettings &saved)
{
    // The record fixes the id, the target and the differences at this moment. A resume after a
    // restart thus sends the same values under the same id, even if the saved settings have been
    // read anew since.
    Save record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.target = settings;
    record.parameters = settings.parameters(saved);
    record.changeEffort = settings.effort != saved.effort;
    return record;
}

// Built from stored fields only, so a resumed record gives the same steps in the same order. A new
// style and a new effort give two steps, the settings update and then the effort; a new effort
// alone gives one.
std::vector<StoryChatIdeaState::Save::Step> StoryChatIdeaState::Save::steps() const
{
    std::vector<Step> steps;
    if (!parameters.empty())
        steps.push_back({key(kUpdateSettings), parameters});
    if (changeEffort)
        steps.push_back({key(kSetEffort), JSONValue::Object{{QStringLiteral("effort"), JSONValue(target.effort)}}});
    return steps;
}

// The same record and action give the same id on every attempt, which lets the service recognise a
// repeated request. The action is part of it because both steps of one record share the id.
QString StoryChatIdeaState::Save::operationID(const QString &action) const
{
    return id + u'.' + action;
}

// Keeps the finished actions and the known turns along with the request, since a resume needs them
// to decide what to skip, what to follow and what to send.
JSONValue StoryChatIdeaState::Save::toJSON() const
{
    JSONValue::Array completedList;
    for (const QString &action : completed)
        completedList.emplace_back(action);
    JSONValue::Object turnObject;
    for (const auto &[action, turn] : turns)
        turnObject.insert_or_assign(action, JSONValue(turn));
    return JSONValue::object({{QStringLiteral("id"), JSONValue(id)}, {QStringLiteral("target"), target.toJSON()},
        {QStringLiteral("parameters"), JSONValue(parameters)}, {QStringLiteral("changeEffort"), JSONValue(changeEffort)},
        {QStringLiteral("completed"), JSONValue(std::move(completedList))},
        {QStringLiteral("turns"), JSONValue(std::move(turnObject))}});
}

// Strict on purpose of resuming: one missing or wrongly typed member fails the whole record, as a
// half-read one could lose a turn and send its action again. restoredRecord then moves such data
// aside.
StoryChatIdeaState::Save StoryChatIdeaState::Save::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "StoryChatIdeaState.Save");
    Save record;
    record.id = reader.string("id");
    record.target = StoryChatIdeaSettings::decode(reader.required("target"));
    const JSONValue::Object *parameters = reader.required("parameters").asObject();
    if (!parameters)
        reader.fail("parameters", "is not an object");
    record.parameters = *parameters;
    record.changeEffort = reader.boolean("changeEffort");
    const JSONValue::Array *completed = reader.required("completed").asArray();
    if (!completed)
        reader.fail("completed", "is not an array");
    for (const JSONValue &action : *completed) {
        if (!action.isString())
            reader.fail("completed", "holds an element that is not a string");
        record.completed.append(*action.asString());
    }
    const JSONValue::Object *turns = reader.required("turns").asObject();
    if (!turns)
        reader.fail("turns", "is not an object");
    for (const auto &[action, turn] : *turns) {
        if (!turn.isString())
            reader.fail("turns", "holds a member that is not a string");
        record.turns.emplace(action, *turn.asString());
    }
    return record;
}

std::optional<StoryChatIdeaState::Save> StoryChatIdeaState::Save::fromJSON(const JSONValue &value)
{
    return decodedOrNone<Save>(value);
}

// The state.

StoryChatIdeaState::StoryChatIdeaState(Defaults &defaults, std::shared_ptr<const Clock> bootClock, Sleeper &sleeper,
    QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_bootClock(std::move(bootClock))
    , m_sleeper(sleeper)
{
}

// Must build the same key as load() does with m_keySuffix, or callers would look for the record in
// another place than the one it is stored in.
QString StoryChatIdeaState::settingsKey(const QString &scope, const QString &threadID)
{
    return key(kSettingsPrefix) + defaultsKeyPart(scope) + u'.' + defaultsKeyPart(threadID);
}

QString StoryChatIdeaState::creativityKey(const QString &scope, const QString &threadID)
{
    return key(kCreativityPrefix) + defaultsKeyPart(scope) + u'.' + defaultsKeyPart(threadID);
}

// Changes only the edited side. The saved side stays, and the difference between the two is what
// hasUnsavedChanges() reports and what Save::made later sends.
void StoryChatIdeaState::setSettings(StoryChatIdeaSettings settings)
{
    if (m_settings == settings)
        return;
    m_settings = std::move(settings);
    emit settingsChanged();
}

// Creativity is not part of the settings and does not count as an unsaved change. It is kept only
// in memory until storeCreativity() writes it.
void StoryChatIdeaState::setCreativity(QString creativity)
{
    if (m_creativity == creativity)
        return;
    m_creativity = std::move(creativity);
    emit settingsChanged();
}

void StoryChatIdeaState::reset()
{
    // A fresh random identity matches no running load or save, so their later results are dropped.
    // It is set before the setters below emit their signals.
    m_identity = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // With no suffix, dropRecord and storeCreativity leave the defaults alone and storePending
    // refuses. A stored save record therefore outlives the reset and is found again by the next
    // load of its thread.
    m_keySuffix.clear();
    m_threadID.reset();
    setProject({});
    setPending(std::nullopt);
    setLoading(false);
    setSaving(false);
    setError(std::nullopt);
    setScriptLoading(false);
    setSceneCountHint(0);
    setModelPreference(std::nullopt);
    setEditedAndSaved(StoryChatIdeaSettings(), StoryChatIdeaSettings());
}

std::optional<StoryChatIdeaState::Save> StoryChatIdeaState::restoredRecord()
{
    const QString storedKey = key(kSettingsPrefix) + m_keySuffix;
    if (!m_defaults.contains(storedKey))
        return std::nullopt;
    const QByteArray data = m_defaults.data(storedKey);
    // Text that is not JSON and JSON that is not a valid record end the same way: both are moved
    // aside below.
    const std::optional<JSONValue> value = JSONValue::tryParse(data);
    std::optional<Save> record = value ? Save::fromJSON(*value) : std::nullopt;
    if (record)
        return record;
    // Kept aside rather than lost, and out of the way of the next save.
    qCWarning(lcIdeas) << "an unreadable settings save record was moved aside";
    // The copy is written before the original is removed. There is one such place for each thread,
    // so a later unreadable record replaces an earlier copy.
    m_defaults.setValue(storedKey + key(kUnreadableSuffix), data);
    m_defaults.remove(storedKey);
    m_defaults.sync();
    return std::nullopt;
}

void StoryChatIdeaState::applyServiceSettings(const JSONValue::Object &project)
{
    StoryChatIdeaSettings saved = StoryChatIdeaSettings::fromProject(project);
    // While a save waits, the form shows what the user wanted to save, and the service's own
    // values go to the saved side. m_pending must therefore be restored before this is called.
    StoryChatIdeaSettings shown = m_pending ? m_pending->target : saved;
    setEditedAndSaved(std::move(shown), std::move(saved));
}

QCoro::Task<> StoryChatIdeaState::load(QString scope, QString threadID, std::optional<QString> projectID, bool quiet,
    WorkspaceToolCaller call)
{
    // The token names the scope and the thread. Once the state is reset or loads another thread,
    // it no longer equals m_identity, and this load stops at its next check.
    const QString token = scope + u'.' + threadID;
    QPointer<StoryChatIdeaState> self(this);
    // Tests the guarded pointer first, since the state may have been destroyed during an await.
    // The captured references lead to locals of this coroutine, which live as long as its frame.
    const auto current = [&self, &token] { return self && self->m_identity == token; };

    m_threadID = threadID;
    m_identity = token;
    m_keySuffix = defaultsKeyPart(scope) + u'.' + defaultsKeyPart(threadID);
    // A save of the thread shown before finds its token outdated and returns without clearing the
    // flag, so it is cleared here.
    setSaving(false);
    setError(std::nullopt);
    // A quiet load keeps the present project on show until new values arrive; any other load
    // empties it, which also keeps the controls disabled until the settings are read.
    if (!quiet) {
        setLoading(true);
        setProject({});
    }
    // Restored before the first request, because applyServiceSettings needs the record to choose
    // between its target and the service's values.
    setPending(restoredRecord());
    const QString creativityStored = key(kCreativityPrefix) + m_keySuffix;
    setCreativity(m_defaults.contains(creativityStored) ? m_defaults.string(creativityStored) : key(kDefaultCreativity));

    const ProductionReader reader(call, m_bootClock);

    // The preference is optional: a failure is only logged, and the load goes on with the
    // settings.
    try {
        auto reading = reader.read(QStringLiteral("model_preference"), threadID);
        const JSONValue preference = co_await reading;
        if (current()) {
            if (const std::optional<QString> text = preference.plainText())
                setModelPreference(*text);
        }
    } catch (...) {
        qCInfo(lcIdeas) << "the model preference could not be read:" << logged(std::current_exception());
    }
    if (!current())
        co_return;

    // The settings are read first and alone, so the form can be used while the script is still on
    // its way. A failure here is no error yet, because the whole project is tried further down.
    try {
        auto reading = reader.read(QStringLiteral("project_settings"), threadID);
        const JSONValue settings = co_await reading;
        if (current() && settings.isObject()) {
            const JSONValue::Object &object = *settings.asObject();
            setSceneCountHint(sceneCountOf(object));
            setProject(object);
            applyServiceSettings(object);
            // Raised before loading is cleared. In the other order a listener could see neither
            // flag set and take the project, which has no scenes yet, for a film without a script.
            setScriptLoading(true);
            setLoading(false);
        }
    } catch (...) {
        qCInfo(lcIdeas) << "the project settings could not be read:" << logged(std::current_exception());
    }
    if (!current())
        co_return;

    // With the settings in place only the scenes are missing, and the project id allows them to be
    // read without the whole project.
    if (m_scriptLoading && projectID) {
        bool listed = false;
        try {
            auto reading = reader.readScenes(*projectID);
            JSONValue::Array scenes = co_await reading;
            if (current()) {
                // Works on a copy, so that setProject can compare it with the old project and
                // emits once, with the scenes already in it.
                JSONValue::Object project = m_project;
                project.insert_or_assign(QStringLiteral("scenes"), JSONValue(std::move(scenes)));
                setProject(std::move(project));
                setScriptLoading(false);
                setLoading(false);
            }
            listed = true;
        } catch (...) {
            qCInfo(lcIdeas) << "the scene list could not be read:" << logged(std::current_exception());
        }
        // A listed script completes the load. If the listing failed, the flag is still false and
        // the whole project is read instead.
        if (listed || !current())
            co_return;
    }

    // The last way, taken when the settings could not be read, no project id is known or the scene
    // list failed. Only a failure of this read is shown to the user.
    std::exception_ptr failure;
    try {
        auto reading = reader.readProject(threadID);
        JSONValue::Object project = co_await reading;
        if (current()) {
            // Settings applied earlier may have been edited since, as the form was already
            // enabled. Applying them a second time would overwrite those edits.
            const bool settingsApplied = m_scriptLoading;
            setProject(project);
            if (!settingsApplied)
                applyServiceSettings(project);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    setScriptLoading(false);
    // A cancelled read shows no error, but the loading flags are cleared all the same.
    if (failure && !isCancellation(failure))
        setError(actionFailureMessage(failure));
    setLoading(false);
}

QCoro::Task<> StoryChatIdeaState::saveSettings(QString threadID, WorkspaceToolCaller call)
{
    // Nothing is reported when a condition fails. The saving flag is raised below before the first
    // await, so a second press during a save ends here instead of starting another one.
    if (!m_threadID || *m_threadID != threadID || m_saving || m_loading || m_project.empty() || !hasUnsavedChanges())
        co_return;
    const QString token = m_identity;
    QPointer<StoryChatIdeaState> self(this);
    setSaving(true);
    setError(std::nullopt);

    std::exception_ptr failure;
    try {
        auto saving = runSave(token, std::move(threadID), std::move(call));
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    // If the state has moved on, the flag and the error belong to another thread, and the load or
    // reset that moved it has already cleared them.
    if (!self || self->m_identity != token)
        co_return;
    // The error is set before the saving flag falls, so whoever reacts to the end of the save
    // already finds its outcome.
    if (failure && !isCancellation(failure))
        setError(actionFailureMessage(failure));
    setSaving(false);
}

// Every member access after an await goes through `self` and the token: the state may have been destroyed, reset
// or turned to another thread meanwhile. What a save needs beyond that (the record, the caller, the reader) lives in
// this frame.
QCoro::Task<> StoryChatIdeaState::runSave(QString token, QString threadID, WorkspaceToolCaller call)
{
    QPointer<StoryChatIdeaState> self(this);
    const auto current = [&self, &token] { return self && self->m_identity == token; };
    // Throws when the state is gone, which ends the save before its next request. With the state
    // alive, storePending makes the same check against the token.
    const auto store = [&self, &token](const Save &record) {
        if (!self)
            throw CancellationError();
        self->storePending(record, token);
    };
    // A drop happens only for the identity it belongs to; a save overtaken by another thread leaves its record for
    // its own resume.
    const auto drop = [&self, &current] {
        if (current())
            self->dropRecord();
    };

    // A waiting record is continued with its own id, values and turns, and the settings now in the
    // form are not looked at. Only without one is a new record made from the edits.
    Save record = m_pending ? *m_pending : Save::made(m_settings, m_saved);
    const ProductionReader reader(call, m_bootClock);
    // Stored before anything is asked of the service; if this fails, no request is made at all.
    store(record);

    // The list is built once, before the loop, and the loop changes only turns and completed, so
    // the steps stay the same throughout.
    for (const Save::Step &step : record.steps()) {
        // If the settings update was finished before an interruption, a resume passes over it here
        // and goes straight on to the effort.
        if (record.completed.contains(step.action))
            continue;
        // An action whose turn is recorded was already sent: it is followed whatever the schema says now. Only an
        // action not yet sent is checked against the service's schema.
        const auto recorded = record.turns.find(step.action);
        if (recorded == record.turns.end()) {
            auto asking = call(QStringLiteral("storychat_action_schema"),
                JSONValue::Object{{QStringLiteral("action"), JSONValue(step.action)}});
            const JSONValue::Object schema = co_await asking;
            // Nothing of this step was sent, so there is nothing to resume and the record goes.
            // The edited settings stay in the form as unsaved changes, and a later save gets a new
            // id.
            if (!actionSchemaAccepts(schema, step.parameters)) {
                drop();
                failWith(unsupportedText());
            }
        }

        QString turn;
        if (recorded != record.turns.end()) {
            turn = recorded->second;
        } else {
            JSONValue::Object reply;
            std::optional<QString> adopted;
            // A failure other than an already accepted op_id leaves the function with the record
            // still stored, so a resume repeats the request under the same op_id.
            try {
                auto sending = call(QStringLiteral("storychat_production_action"),
                    JSONValue::Object{{QStringLiteral("thread_id"), JSONValue(threadID)},
                        {QStringLiteral("action"), JSONValue(step.action)},
                        {QStringLiteral("parameters"), JSONValue(step.parameters)},
                        {QStringLiteral("confirm"), JSONValue(false)},
                        {QStringLiteral("op_id"), JSONValue(record.operationID(step.action))}});
                reply = co_await sending;
            } catch (const StoryChatRemoteError &error) {
                // The service already accepted this op_id (its reply was lost on the way): follow the turn it names.
                if (!paidCallTakenBefore(error.code()) || !error.turnID())
                    throw;
                adopted = error.turnID();
            }
            if (!adopted) {
                const JSONValue *confirmRequired = member(reply, "confirm_required");
                // Only a true bool counts; a missing member or one of another type does not. This
                // code never sends a confirmation, so the save ends here and leaves no record.
                if (confirmRequired && confirmRequired->asBool() == true) {
                    drop();
                    failWith(paymentText());
                }
                // The turn id goes back to the service exactly as it came: a string, or a number in plain form.
                // Without one the service may still have taken the action: the record stays for a resume, which
                // sends the same op_id.
                const JSONValue *turnID = member(reply, "turn_id");
                if (!turnID || !(turnID->isString() || turnID->isNumber()))
                    throw MCPClientError::invalidResponse();
                adopted = turnID->plainText();
                if (!adopted)
                    throw MCPClientError::invalidResponse();
            }
            turn = *adopted;
            // The turn is stored before it is followed. After a crash from here on, a resume finds
            // it and only asks for its status instead of sending the action again.
            record.turns.insert_or_assign(step.action, turn);
            store(record);
        }

        auto following = followTurn(turn, token, call);
        co_await following;

        auto reading = actionResult(turn, call);
        const JSONValue::Object result = co_await reading;
        // A turn can complete and still carry a failed result. The record is dropped then, because
        // a resume would only follow the same turn to the same result.
        if (actionResultFailed(result)) {
            if (!current())
                throw CancellationError();
            drop();
            failWith(rejectedText());
        }
        // Marked only after the result was accepted. If the state has moved on and storing throws,
        // the older record still names the turn, and a resume merely reads its result again.
        record.completed.append(step.action);
        store(record);
    }

    if (!current())
        throw CancellationError();
    const JSONValue::Object before = m_project;
    std::optional<JSONValue::Object> answer;
    try {
        auto reading = reader.read(QStringLiteral("project_settings"), threadID);
        const JSONValue settings = co_await reading;
        if (const JSONValue::Object *object = settings.asObject())
            answer = *object;
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        qCInfo(lcIdeas) << "the saved settings could not be read; reading the project:" << logged(std::current_exception());
    }
    JSONValue::Object project;
    if (answer) {
        // The counts stay as the load read them.
        project = before;
        for (const auto &[name, value] : *answer) {
            if (name != QLatin1String("counts"))
                project.insert_or_assign(name, value);
        }
    } else {
        // Also used when the answer was not an object. If this fails too, the record stays with
        // its steps completed, so a resume sends nothing and only reads again.
        auto readingProject = reader.readProject(threadID);
        project = co_await readingProject;
    }
    if (!current())
        throw CancellationError();
    setProject(project);
    // Both sides take the values just read, so the form shows what the service holds and not what
    // was asked for.
    setEditedAndSaved(StoryChatIdeaSettings::fromProject(project), StoryChatIdeaSettings::fromProject(project));
    dropRecord();
    // Compared after the record is gone, since its steps are done and there is nothing left to
    // resume. If 16:9 was requested and 9:16 comes back, the form shows 9:16 and the user is told
    // of the difference.
    if (m_saved != record.target)
        failWith(savedDifferentText());
}

// Returns only when the turn completed; any other end is an exception. The waiting record survives
// a timeout, a failed request and a cancellation, and is dropped when the service reports another
// end.
QCoro::Task<> StoryChatIdeaState::followTurn(QString turnID, QString token, WorkspaceToolCaller call)
{
    QPointer<StoryChatIdeaState> self(this);
    const auto current = [&self, &token] { return self && self->m_identity == token; };
    // Taken before the first await, so that the loop does not reach for a member of a state
    // destroyed meanwhile. The sleeper itself has to outlive this coroutine.
    Sleeper &sleeper = m_sleeper;
    for (int requests = 0;;) {
        if (!current())
            throw CancellationError();
        auto asking = call(QStringLiteral("storychat_turn_status"),
            JSONValue::Object{{QStringLiteral("turn_id"), JSONValue(turnID)}});
        const JSONValue::Object answer = co_await asking;
        const JSONValue *statusMember = member(answer, "status");
        const std::optional<QString> status = statusMember ? statusMember->plainText() : std::nullopt;
        // No check of the identity is needed here, as nothing of the state is touched; runSave
        // checks before it does so.
        if (status == QLatin1String("completed"))
            co_return;
        if (status == QLatin1String("queued") || status == QLatin1String("running")) {
            auto waiting = sleeper.sleepFor(kStatusInterval);
            co_await waiting;
            // Counted after the wait. A limit of 3 would mean three requests, each followed by a
            // wait, and then the failure. The record is kept, so a resume goes on following the
            // same turn.
            if (++requests >= kMaximumStatusRequests)
                failWith(stillSavingText());
            continue;
        }
        // The turn ended without completing: the service's own words when it gives them.
        if (!current())
            throw CancellationError();
        self->dropRecord();
        const JSONValue *errorMember = member(answer, "error");
        const std::optional<QString> reason = errorMember ? errorMember->plainText() : std::nullopt;
        // Trimming serves only to recognise a blank reason; a reason with content is shown as it
        // came.
        failWith(reason && !reason->trimmed().isEmpty() ? *reason : stoppedText());
    }
}

// Does not check whose record it is, so a coroutine must compare its token first or it would
// remove the record of another thread. Without a key suffix only the one in memory is cleared.
void StoryChatIdeaState::dropRecord()
{
    if (!m_keySuffix.isEmpty()) {
        m_defaults.remove(key(kSettingsPrefix) + m_keySuffix);
        m_defaults.sync();
    }
    setPending(std::nullopt);
}

// Refused during a save, which still works from the record. Otherwise the form goes back to the
// saved values last read; reading the service again is left to the caller.
bool StoryChatIdeaState::discardPending()
{
    if (m_saving || !m_pending)
        return false;
    dropRecord();
    setEditedAndSaved(m_saved, m_saved);
    return true;
}

void StoryChatIdeaState::storePending(const Save &record, const QString &token)
{
    // The key suffix belongs to the thread now loaded, so an outdated save must stop here or it
    // would write its record under another thread's key.
    if (m_identity != token || m_keySuffix.isEmpty())
        throw CancellationError();
    const QByteArray data = record.toJSON().serialized();
    m_defaults.setValue(key(kSettingsPrefix) + m_keySuffix, data);
    // The record must be on disk before the service sees its op_id, or a crash after sending would send it anew.
    if (!m_defaults.sync())
        failWith(notRecordedText());
    // Reached only once the record is written, so m_pending does not show a record that the
    // defaults failed to keep.
    setPending(record);
}

void StoryChatIdeaState::storeCreativity()
{
    // Without a loaded thread there is no key to store under, and the choice stays in memory.
    if (m_keySuffix.isEmpty())
        return;
    m_defaults.setValue(key(kCreativityPrefix) + m_keySuffix, m_creativity);
    m_defaults.sync();
}

bool StoryChatIdeaState::hasUnsavedChanges() const
{
    // A waiting record counts even when both sides are equal, for example when the service had
    // already taken the values before an interruption. The save button must still appear then, so
    // that the record can be resumed.
    return m_settings != m_saved || m_pending.has_value();
}

bool StoryChatIdeaState::isReady() const
{
    // Edits not yet saved do not matter here; scenarioRegenerateEnabled takes them as a separate
    // argument.
    return !m_project.empty() && !m_loading && !m_saving && !m_pending;
}

// Returns a copy, empty when the project has no scene list or the member is not an array. A script
// still loading therefore looks the same as an empty one.
JSONValue::Array StoryChatIdeaState::scenes() const
{
    const JSONValue *scenes = member(m_project, "scenes");
    const JSONValue::Array *list = scenes ? scenes->asArray() : nullptr;
    return list ? *list : JSONValue::Array();
}

// One scene with an image or a video is enough. An address that is present but empty does not
// count, and elements that are not objects are passed over.
bool StoryChatIdeaState::hasFrames() const
{
    const auto named = [](const JSONValue &scene, const char *name) {
        const JSONValue *value = scene.find(name);
        const std::optional<QString> text = value ? value->plainText() : std::nullopt;
        return text && !text->isEmpty();
    };
    for (const JSONValue &scene : scenes()) {
        const JSONValue::Object *object = scene.asObject();
        if (object && !object->empty() && (named(scene, "image_url") || named(scene, "video_url")))
            return true;
    }
    return false;
}

void StoryChatIdeaState::presetAspect(const QString &aspect)
{
    // Once a project was read, the service's ratio holds and a preset must not replace it.
    if (!m_project.empty())
        return;
    if (aspect != QLatin1String("9:16") && aspect != QLatin1String("16:9") && aspect != QLatin1String("1:1"))
        return;
    StoryChatIdeaSettings settings = m_settings;
    StoryChatIdeaSettings saved = m_saved;
    // Set on both sides, so the preset does not show up as an unsaved change. The values of the
    // service replace it when the load applies them.
    settings.aspect = aspect;
    saved.aspect = aspect;
    setEditedAndSaved(std::move(settings), std::move(saved));
}

QString StoryChatIdeaState::unsupportedText() { return mcp::clientText(kUnsupported); }
QString StoryChatIdeaState::paymentText() { return mcp::clientText(kPayment); }
QString StoryChatIdeaState::stoppedText() { return mcp::clientText(kStopped); }
QString StoryChatIdeaState::rejectedText() { return mcp::clientText(kRejected); }
QString StoryChatIdeaState::stillSavingText() { return mcp::clientText(kStillSaving); }
QString StoryChatIdeaState::savedDifferentText() { return mcp::clientText(kSavedDifferent); }
QString StoryChatIdeaState::notRecordedText() { return mcp::clientText(kNotRecorded); }

// Replaces both sides before the single signal, so a listener does not compare new edits with old
// saved values and see a change that is not there.
void StoryChatIdeaState::setEditedAndSaved(StoryChatIdeaSettings settings, StoryChatIdeaSettings saved)
{
    if (m_settings == settings && m_saved == saved)
        return;
    m_settings = std::move(settings);
    m_saved = std::move(saved);
    emit settingsChanged();
}

void StoryChatIdeaState::setProject(JSONValue::Object project)
{
    if (m_project == project)
        return;
    // Assigned before the signal, since directly connected listeners run inside the emit and read
    // the new project.
    m_project = std::move(project);
    emit projectChanged();
}

// Has no signal of its own: like the scene count hint, it is announced through projectChanged, so
// listeners to that signal must expect it without a new project.
void StoryChatIdeaState::setModelPreference(std::optional<QString> preference)
{
    if (m_modelPreference == preference)
        return;
    m_modelPreference = std::move(preference);
    emit projectChanged();
}

void StoryChatIdeaState::setSceneCountHint(qint64 hint)
{
    if (m_sceneCountHint == hint)
        return;
    m_sceneCountHint = hint;
    emit projectChanged();
}

// The loading, script and saving flags share flagsChanged, so a listener has to read all three
// again. Two setters in a row give two signals, with the state in between visible.
void StoryChatIdeaState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit flagsChanged();
}

void StoryChatIdeaState::setScriptLoading(bool scriptLoading)
{
    if (m_scriptLoading == scriptLoading)
        return;
    m_scriptLoading = scriptLoading;
    emit flagsChanged();
}

void StoryChatIdeaState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit flagsChanged();
}

void StoryChatIdeaState::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

// Compares the whole record, so each newly stored turn or completed action is announced, not just
// the coming and going of a record.
void StoryChatIdeaState::setPending(std::optional<Save> pending)
{
    if (m_pending == pending)
        return;
    m_pending = std::move(pending);
    emit pendingChanged();
}

} // namespace tessary
