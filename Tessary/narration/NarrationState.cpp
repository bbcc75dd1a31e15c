/*
 * Keeps a film's narration settings as last read and sends changes to them. reload names the film
 * and must come first, since runAction sends nothing without one. runAction finds the film's
 * thread, runs one SceneFreeAction for its busy key and reloads; saveSettings and filmAction only
 * prepare its arguments. Voicing goes through NarrationVoiceBatch instead, followed by a balance
 * note and a reload. These are coroutines, so after a wait they check weak pointers before using
 * the state again.
 */
#include "Tessary/narration/NarrationState.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/narration/NarrationVoiceBatch.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

#include <QLoggingCategory>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcNarration, "tessary.narration")

const QString kStoryboardIDKey = QStringLiteral("storyboard_id");

// One workspace call of the state, for the account scope read when its operation began. Once the state is gone the
// remaining calls are not sent: a call's receipt stays for the next run under its key to resume.
QCoro::Task<JSONValue::Object> callForState(QPointer<WorkspaceToolHub> hub, QPointer<QObject> state, QString scope,
    QString name, JSONValue::Object arguments)
{
    // Thrown as a cancellation, which reload and runAction drop without a message, rather than as
    // a failure the user would see.
    if (!state || !hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

// The returned caller holds weak pointers and its own copy of the scope, so it may be kept longer
// than the state; a call made then throws.
WorkspaceToolCaller callerFor(QPointer<WorkspaceToolHub> hub, QPointer<QObject> state, QString scope)
{
    return [hub, state, scope](QString name, JSONValue::Object arguments) {
        return callForState(hub, state, scope, std::move(name), std::move(arguments));
    };
}

} // namespace

// Takes the environment's boot clock, or its ordinary clock where there is none.
NarrationState::NarrationState(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_hub(WorkspaceToolHub::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
    , m_bootClock(model.environment().bootClock ? model.environment().bootClock : model.environment().clock)
    , m_voiceBatch(new NarrationVoiceBatch(model, this))
{
    // The batch's changes are passed on as the state's own, so a listener needs only one signal.
    connect(m_voiceBatch, &NarrationVoiceBatch::changed, this, &NarrationState::changed);
}

NarrationState::~NarrationState()
{
    // The runners refer to the defaults and the sleeper held here: they go first.
    for (auto &[key, runner] : m_runners)
        delete runner;
}

// For example, "settings.setup" becomes "narration.settings.setup". Run and acknowledge have to
// use the same part, or the finished receipt would not be found.
QString NarrationState::receiptPart(const QString &busyKey)
{
    return QStringLiteral("narration.") + busyKey;
}

QString NarrationState::unboundText()
{
    return mcp::clientText("The film's narration has not been read yet. Open the film again and retry.");
}

QString NarrationState::notSentText()
{
    return mcp::clientText("The narration change was not sent. Retry in a moment.");
}

// Looks up without creating: null means that no action has run under this key yet.
SceneFreeAction *NarrationState::runner(const QString &busyKey) const
{
    const auto found = m_runners.find(busyKey);
    return found == m_runners.end() ? nullptr : found->second;
}

// Makes the key's runner on first use and keeps it until the destructor, so later actions under
// the key share it. Defaults and sleeper must exist; runAction checks them before it comes here.
SceneFreeAction &NarrationState::runnerFor(const QString &busyKey)
{
    SceneFreeAction *&runner = m_runners[busyKey];
    if (!runner)
        runner = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    return *runner;
}

std::optional<QString> NarrationState::accountScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

// Emits only on a real change, so setting the same value again causes no redraw. nullopt means
// that no switch is waiting.
void NarrationState::setPendingEnabled(std::optional<bool> enabled)
{
    if (m_pendingEnabled == enabled)
        return;
    m_pendingEnabled = enabled;
    Q_EMIT changed();
}

void NarrationState::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

// A missing hub is reported by throwing; both callers await this inside their try blocks.
QCoro::Task<QString> NarrationState::ensureThread(QString storyboardID, QString scope)
{
    if (!m_hub)
        throw MCPClientError::invalidResponse();
    co_return co_await askFilmThread(*m_hub, std::move(storyboardID), std::move(scope));
}

QCoro::Task<> NarrationState::reload(QString storyboardID)
{
    // Set before any wait and even without an account scope, so it names the latest film asked
    // for. If A is still being read when B is requested, A's answer finds B here and is dropped.
    m_storyboardID = storyboardID;
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_bootClock)
        co_return;
    QPointer<NarrationState> self(this);
    JSONValue settings;
    try {
        auto ensuring = ensureThread(storyboardID, *scope);
        const QString threadID = co_await ensuring;
        if (!self)
            co_return;
        // The voicing's held requests are found on this thread from now on, before any pricing.
        if (m_storyboardID == storyboardID && m_voiceBatch)
            m_voiceBatch->learnThread(threadID);
        const ProductionReader reader(callerFor(m_hub, this, *scope), m_bootClock);
        auto reading = reader.read(QStringLiteral("project_settings"), threadID);
        settings = co_await reading;
    } catch (...) {
        // A failed read is only logged: the settings read before stay in place, and the user gets
        // no error from it.
        if (!isCancellation(std::current_exception()))
            qCInfo(lcNarration) << "the narration settings could not be read:"
                                << actionFailureMessage(std::current_exception());
        co_return;
    }
    // Another film was loaded meanwhile: this answer is not its.
    if (!self || self->m_storyboardID != storyboardID)
        co_return;
    // Missing metadata, or metadata that is not an object, is read as an empty object.
    const JSONValue::Object *metadata = settings["metadata"].asObject();
    m_film = FilmNarration::fromMetadata(metadata ? *metadata : JSONValue::Object());
    // The waiting switch ends when the film agrees with it, or when the film's setting is known at
    // all. With true waiting, a known "off" clears it; an unknown "off" leaves it waiting.
    if (m_pendingEnabled && (*m_pendingEnabled == m_film.enabled || m_film.known))
        m_pendingEnabled.reset();
    Q_EMIT changed();
}

// Answers true only when the action completed without an error. One key runs once at a time, while
// actions under different keys may overlap.
QCoro::Task<bool> NarrationState::runAction(JSONValue::Object arguments, QString busyKey)
{
    const std::optional<QString> scope = accountScope();
    if (!scope || m_busyKeys.contains(busyKey))
        co_return false;
    if (m_storyboardID.isEmpty()) {
        // Nothing to address yet: a call now would ask for the thread of no film.
        m_pendingEnabled.reset();
        m_error = unboundText();
        Q_EMIT changed();
        co_return false;
    }
    QPointer<NarrationState> self(this);
    // The key stays taken until the reload further down has ended, so the controls remain busy
    // until the film has been read again.
    m_busyKeys.insert(busyKey);
    m_error.reset();
    Q_EMIT changed();

    std::optional<QString> failure;
    bool completed = false;
    try {
        // Thrown inside the try so that a missing service takes the same way to m_error as a
        // failed call.
        if (!m_defaults || !m_sleeper)
            throw MCPClientError::invalidResponse();
        auto ensuring = ensureThread(m_storyboardID, *scope);
        const QString threadID = co_await ensuring;
        if (!self)
            co_return false;
        const QString action = QString::fromLatin1(kAction);
        const QString receipt = receiptPart(busyKey);
        SceneFreeAction &operation = runnerFor(busyKey);
        QPointer<SceneFreeAction> watched(&operation);
        co_await operation.run(action, std::move(arguments), threadID, *scope, receipt, callerFor(m_hub, this, *scope));
        if (!self || !watched)
            co_return false;
        // An action that ends with neither an error nor completion sets no message, and the method
        // answers false.
        if (operation.error()) {
            failure = operation.error();
        } else if (operation.complete()) {
            // A receipt left behind would make the next call under this key follow the finished turn.
            operation.acknowledge(action, threadID, *scope, receipt);
            completed = true;
        }
    } catch (...) {
        if (!isCancellation(std::current_exception()))
            failure = actionFailureMessage(std::current_exception());
    }
    if (!self)
        co_return false;
    if (failure) {
        m_error = std::move(failure);
        // The switch was shown ahead of the answer; after a failure the film's last read setting
        // counts again.
        m_pendingEnabled.reset();
        Q_EMIT changed();
    }
    // Runs after success, failure and cancellation alike. It reads the film named now, which may
    // no longer be the one the action was sent for.
    co_await reload(m_storyboardID);
    if (!self)
        co_return false;
    m_busyKeys.erase(busyKey);
    Q_EMIT changed();
    co_return completed;
}

QCoro::Task<> NarrationState::saveSettings(JSONValue::Object values, QString name)
{
    // Read before the values are moved into the action; afterwards the map can no longer be asked.
    const bool switches = values.contains(QStringLiteral("enabled"));
    QPointer<NarrationState> self(this);
    // The action goes in last: a value of that name cannot turn the call into another action.
    values.insert_or_assign(QStringLiteral("action"), JSONValue(QStringLiteral("settings")));
    const QString busyKey = QStringLiteral("settings.") + name;
    co_await runAction(std::move(values), busyKey);
    // The scenes change with the switch.
    if (self && switches)
        co_await refreshStoryboardsAfterNarration(m_projects);
}

// Refreshes the scenes whether or not the action completed, unlike saveSettings, which does so
// only when the switch was among the values.
QCoro::Task<bool> NarrationState::filmAction(QString name)
{
    QPointer<NarrationState> self(this);
    JSONValue::Object arguments{{QStringLiteral("action"), JSONValue(name)}};
    const QString busyKey = QStringLiteral("film.") + name;
    const bool completed = co_await runAction(std::move(arguments), busyKey);
    if (self)
        co_await refreshStoryboardsAfterNarration(m_projects);
    co_return completed;
}

// Prepares the batch, then either runs it or leaves the question to the caller. A failed
// preparation gives notReady. New requests give asking when there are no credits to consult or
// their rule does not let the total through; the batch then stays prepared for voiceConfirmed.
QCoro::Task<NarrationState::Voicing> NarrationState::startVoicing(std::vector<StoryboardScene> scenes)
{
    QPointer<NarrationState> self(this);
    QPointer<NarrationVoiceBatch> batch(m_voiceBatch);
    const bool ready = co_await batch->prepare(std::move(scenes), m_storyboardID);
    if (!self || !batch || !ready)
        co_return Voicing::notReady;
    Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    // Held requests only: Check again sends them as they were confirmed, nothing new to ask. Otherwise the rule
    // decides on the known balance, and posts its notice when it lets the total through.
    if (!batch->checksAgainOnly()
        && (!credits || !credits->goesOnWithoutAsking(SpendKind::narrationVoice, batch->total())))
        co_return Voicing::asking;
    co_await batch->run();
    // The run has already taken place, so the answer is started even when the state is gone; only
    // the follow-up is left out.
    if (!self)
        co_return Voicing::started;
    noteCharge();
    co_await reload(m_storyboardID);
    co_return Voicing::started;
}

// Second half of startVoicing after it answered asking: runs the batch prepared there, without
// preparing it again.
QCoro::Task<> NarrationState::voiceConfirmed(bool remember)
{
    QPointer<NarrationState> self(this);
    QPointer<NarrationVoiceBatch> batch(m_voiceBatch);
    // Read before the run, while the batch still has the total the user was asked about.
    const double total = batch->total();
    // Remembering sets a ceiling suggested from this total, for narration voices alone, which
    // later voicings are measured against. A total of zero sets none.
    if (remember && total > 0 && m_model) {
        if (Credits *credits = Credits::of(*m_model))
            credits->spendRules().setLimit(SpendRules::suggestedCeiling(total), SpendKind::narrationVoice);
    }
    co_await batch->run();
    if (!self)
        co_return;
    noteCharge();
    co_await reload(m_storyboardID);
}

void NarrationState::noteCharge()
{
    // The confirmed voicing charged the account: the balance is read again like after any paid call.
    if (m_model)
        m_model->savedWork().noteConfirmedCharge();
}

} // namespace tessary
