/*
 * Writes a film's project settings one operation at a time and publishes the busy key and the last
 * error. Both public writes wrap their work in a step and pass it to operate, which guards against
 * overlap, runs the step, stores its failure and reloads the film. write goes through a
 * SceneFreeAction kept per key, whose receipt lets an interrupted action resume;
 * setProjectSettings makes a single tool call. The writer may be destroyed during any await, so
 * members are touched afterwards only behind a QPointer check.
 */
#include "Tessary/storyboard/ui/workspace/ProjectSettingWriter.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

namespace {

const QString kStoryboardIDKey = QStringLiteral("storyboard_id");

// The text a person sees for a failed step; none for a cancellation, which is no failure.
std::optional<QString> failureText(const std::exception_ptr &error)
{
    if (isCancellation(error))
        return std::nullopt;
    return actionFailureMessage(error);
}

// One tool call of a running action, for the account scope of the write. Once the writer is gone (the view closed
// or the program quit) the action's remaining calls are not sent: its receipt stays for the next write to resume.
QCoro::Task<JSONValue::Object> callForWriter(QPointer<WorkspaceToolHub> hub, QPointer<QObject> writer, QString scope,
    QString name, JSONValue::Object arguments)
{
    if (!writer || !hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

} // namespace

JSONValue::Object projectSettingsArguments(JSONValue::Object settings, const QString &storyboardID)
{
    // emplace leaves a storyboard_id the caller gave as it is.
    settings.emplace(kStoryboardIDKey, JSONValue(storyboardID));
    return settings;
}

ProjectSettingWriter::ProjectSettingWriter(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_hub(WorkspaceToolHub::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_production(StoryboardProduction::of(model))
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
{
}

// The runners are also children of this object, but QObject deletes children only in its own
// destructor, after the members here are gone.
ProjectSettingWriter::~ProjectSettingWriter()
{
    // The runners refer to the defaults and the sleeper held here: they go first.
    for (auto &[key, runner] : m_operations)
        delete runner;
}

// Null until the first action for the key has made its runner.
SceneFreeAction *ProjectSettingWriter::operation(const QString &key) const
{
    const auto found = m_operations.find(key);
    return found == m_operations.end() ? nullptr : found->second;
}

// The reference is to the map's slot, so the new runner is stored by the assignment. Later writes
// of the same key get the same runner.
SceneFreeAction &ProjectSettingWriter::runner(const QString &key)
{
    SceneFreeAction *&runner = m_operations[key];
    if (!runner)
        runner = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    return *runner;
}

std::optional<QString> ProjectSettingWriter::accountScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

QCoro::Task<> ProjectSettingWriter::write(QString key, JSONValue value, QString storyboardID)
{
    // The step owns copies of its values, because key and storyboardID are moved into operate
    // right after. operate's frame keeps the step alive until it finishes.
    auto step = [this, key, value = std::move(value), storyboardID](QString scope) {
        return runUpdate(key, value, storyboardID, std::move(scope));
    };
    co_await operate(std::move(key), std::move(storyboardID), std::move(step));
}

// Sets the order for every write: busy, old error cleared, step, new error, reload, free. A step
// reports failure by returning text or by throwing; no text means success or cancellation.
QCoro::Task<> ProjectSettingWriter::operate(QString key, QString storyboardID, Step step)
{
    // A write that arrives while another runs is dropped, not queued, whatever its key.
    if (m_busyKey)
        co_return;
    // Read once, so the whole operation stays with one account even if the account changes
    // meanwhile. Without a scope nothing starts, and an earlier error stays as it was.
    const std::optional<QString> scope = accountScope();
    if (!scope)
        co_return;
    QPointer<ProjectSettingWriter> self(this);
    setBusyKey(key);
    setError(std::nullopt);
    std::optional<QString> failure;
    try {
        failure = co_await step(*scope);
    } catch (...) {
        // A handler may not contain co_await, so only the text is taken here and the reload
        // follows outside.
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    setError(std::move(failure));
    // The key stays busy during the reload, so no new write starts before it ends. The error is
    // already visible by then.
    co_await refresh(storyboardID);
    if (self)
        setBusyKey(std::nullopt);
}

QCoro::Task<std::optional<QString>> ProjectSettingWriter::runUpdate(QString key, JSONValue value,
    QString storyboardID, QString scope)
{
    QPointer<ProjectSettingWriter> self(this);
    if (!m_hub || !m_defaults || !m_sleeper)
        co_return MCPClientError::invalidResponse().message();
    // The thread comes first because the action and its receipt are both tied to it. A failure
    // here ends the write before any runner is made.
    QString threadID;
    try {
        threadID = co_await askFilmThread(*m_hub, storyboardID, scope);
    } catch (...) {
        co_return failureText(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;

    const QString action = QString::fromLatin1(kAction);
    // The setting's key is part of the receipt key, so different settings of one film keep
    // separate receipts.
    const QString receiptKey = QStringLiteral("film.") + key;
    SceneFreeAction &operation = runner(key);
    QPointer<SceneFreeAction> watched(&operation);
    const QPointer<WorkspaceToolHub> hub = m_hub;
    const QPointer<QObject> writer(this);
    // Captures guarded pointers and the scope, not this, so a call made after the writer is gone
    // can still be refused in callForWriter.
    WorkspaceToolCaller call = [hub, writer, scope](QString name, JSONValue::Object arguments) {
        return callForWriter(hub, writer, scope, std::move(name), std::move(arguments));
    };
    JSONValue::Object parameters{{key, std::move(value)}};
    co_await operation.run(action, std::move(parameters), threadID, scope, receiptKey, std::move(call));
    // The reference to the runner is valid only while the runner lives, and the writer's
    // destructor deletes it; both are checked before operation is read again.
    if (!self || !watched)
        co_return std::nullopt;
    if (operation.error())
        co_return MCPClientError::transport(0, *operation.error()).message();
    // Acknowledged with the same action, thread, scope and receipt key that run was given. A
    // failed or incomplete action does not get here, so its receipt is left unacknowledged.
    if (operation.complete())
        operation.acknowledge(action, threadID, scope, receiptKey);
    co_return std::nullopt;
}

QCoro::Task<> ProjectSettingWriter::setProjectSettings(JSONValue::Object settings, QString key, QString storyboardID)
{
    auto step = [this, settings = std::move(settings), storyboardID](QString scope) {
        return sendSettings(settings, storyboardID, std::move(scope));
    };
    co_await operate(std::move(key), std::move(storyboardID), std::move(step));
}

QCoro::Task<std::optional<QString>> ProjectSettingWriter::sendSettings(JSONValue::Object settings,
    QString storyboardID, QString scope)
{
    // The refresh after the operation follows storyboardID; a settings object naming another film would write one
    // film and reload another.
    Q_ASSERT_X(!settings.contains(kStoryboardIDKey) || settings.at(kStoryboardIDKey).plainText() == storyboardID,
        "ProjectSettingWriter::setProjectSettings", "the settings name another storyboard");
    // Thrown, not returned as in runUpdate; operate turns it into the same kind of text.
    if (!m_hub)
        throw MCPClientError::invalidResponse();
    const QString tool = QStringLiteral("set_project_settings");
    JSONValue::Object arguments = projectSettingsArguments(std::move(settings), storyboardID);
    // The answer is not read: the reload after the operation shows what the service kept.
    co_await m_hub->callWorkspaceTool(tool, std::move(arguments), scope);
    co_return std::nullopt;
}

// Reloads only if the written film is still the open one. The pointers are copied to locals so
// that nothing after the first await needs this object.
QCoro::Task<> ProjectSettingWriter::refresh(QString storyboardID)
{
    const QPointer<StoryboardProjects> projects = m_projects;
    const QPointer<StoryboardProduction> production = m_production;
    if (!projects || projects->selectedStoryboardID() != storyboardID)
        co_return;
    try {
        co_await projects->refreshStoryboards();
        if (production)
            co_await production->loadProjectSettings(storyboardID);
    } catch (...) {
        // Both reloads report their own failures; nothing of them belongs to the write.
    }
}

// The value is stored before the signal, so a slot reading it sees the new one. Setting an equal
// value emits nothing.
void ProjectSettingWriter::setBusyKey(std::optional<QString> key)
{
    if (m_busyKey == key)
        return;
    m_busyKey = std::move(key);
    Q_EMIT busyKeyChanged();
}

// Same order as setBusyKey. Two failures in a row with the same text still signal twice, because
// operate clears the error in between.
void ProjectSettingWriter::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

} // namespace tessary
