/*
 * Runs one production action at a time and publishes its progress through properties. run guards
 * the entry and turns the ending into a result or an error, while perform picks the receipt to
 * send under and hands the request to runStoryChatAction. That call is given saveReceipt as its
 * way to store receipts in the defaults, under a key built by receiptKey. After a success the
 * receipt stays until acknowledge is called with the same four parts.
 */
#include "Tessary/storyboard/actions/SceneFreeAction.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>

namespace tessary {

SceneFreeAction::SceneFreeAction(Defaults &defaults, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
{
}

const QStringList &SceneFreeAction::knownActions()
{
    static const QStringList actions{
        QStringLiteral("set_scene_reference_videos"), QStringLiteral("grab_video_reference"),
        QStringLiteral("film_board_entity_save"), QStringLiteral("suggest_references"),
        QStringLiteral("import_character"), QStringLiteral("select_scene_take"), QStringLiteral("select_scene_frame"),
        QStringLiteral("stop_scene_frame"), QStringLiteral("stop_character_portrait"),
        QStringLiteral("stop_scene_shoot"), QStringLiteral("update_project_settings"),
        QStringLiteral("film_world_link"), QStringLiteral("film_world_save"), QStringLiteral("rename_project"),
        QStringLiteral("compact_context"), QStringLiteral("set_scene_keyframe_ref"),
        QStringLiteral("duplicate_project"), QStringLiteral("regenerate_scene_text"),
        QStringLiteral("update_narrator"), QStringLiteral("narration"),
    };
    return actions;
}

// The parts are joined in another order than they are passed: action "narration", thread "t1",
// scope "s" and key "3" give "scene.free.s.t1.3.narration".
QString SceneFreeAction::receiptKey(const QString &action, const QString &threadID, const QString &scope,
    const QString &key)
{
    return QStringLiteral("scene.free.") + scope + u'.' + threadID + u'.' + key + u'.' + action;
}

void SceneFreeAction::saveReceipt(const Receipt &receipt, const QString &key)
{
    const QByteArray data = receipt.encoded();
    m_defaults.setValue(key, data);
    // The op_id must be on disk before the service can see it, or a crash after sending would run it twice.
    if (!m_defaults.sync())
        throw std::runtime_error(actiontext::notSaved().toStdString());
    // Reached only after a successful sync, so a failed save leaves the pending flag as it was.
    setPending(true);
}

QCoro::Task<> SceneFreeAction::run(QString action, JSONValue::Object parameters, QString threadID, QString scope,
    QString key, WorkspaceToolCaller call)
{
    if (!knownActions().contains(action) || m_busy)
        co_return;
    const QString storedKey = receiptKey(action, threadID, scope, key);
    // Set before the first co_await, so a second run started meanwhile stops at the check above.
    setBusy(true);
    setError(std::nullopt);

    QPointer<SceneFreeAction> self(this);
    std::optional<JSONValue::Object> result;
    std::optional<QString> failure;
    try {
        auto performing = perform(action, std::move(parameters), threadID, storedKey, std::move(call));
        result = co_await performing;
    } catch (const StoryChatRemoteError &error) {
        // A duplicate the service cannot point to a turn for will never be answered otherwise: start afresh.
        if (self && paidCallTakenBefore(error.code()) && !error.turnID()) {
            self->m_defaults.remove(storedKey);
            self->setPending(false);
        }
        failure = error.message();
    } catch (...) {
        failure = actionFailureMessage(std::current_exception());
    }
    // The object may have been destroyed during the wait; no member may be touched before this
    // test.
    if (!self)
        co_return;
    if (result) {
        // The result is set before completion is announced, so a slot on completeChanged can read
        // it. Completion then stays true until acknowledge.
        m_lastResult = std::move(result);
        Q_EMIT lastResultChanged();
        setComplete(true);
    } else {
        setError(failure);
    }
    setBusy(false);
}

QCoro::Task<JSONValue::Object> SceneFreeAction::perform(QString action, JSONValue::Object parameters,
    QString threadID, QString storedKey, WorkspaceToolCaller call)
{
    QPointer<SceneFreeAction> self(this);
    std::optional<Receipt> stored = Receipt::decoded(m_defaults.data(storedKey));
    if (stored && stored->turn && stored->parameters != parameters) {
        // An earlier request for this item was started and never taken: let it finish before the new one, so that
        // its result is never reported for other parameters.
        auto following = followTurnToEnd(*stored->turn, call, &m_sleeper);
        // If following throws, the old receipt stays and the new parameters are not sent.
        co_await following;
        if (!self)
            throw CancellationError();
        m_defaults.remove(storedKey);
        stored.reset();
    }
    // A receipt without a turn is reused just for equal parameters: with {a: 1} stored, asking {a:
    // 1} repeats its op_id, while asking {a: 2} starts a fresh receipt.
    Receipt receipt = stored && (stored->turn || stored->parameters == parameters) ? *stored
                                                                                   : Receipt::fresh(parameters);
    StoryChatActionRequest request{action, threadID, std::move(call), &m_sleeper,
        [self, storedKey](const Receipt &saving) {
            // With the action gone nothing can be saved, so this throws instead of returning as
            // though the receipt were stored.
            if (!self)
                throw CancellationError();
            self->saveReceipt(saving, storedKey);
        }};
    auto running = runStoryChatAction(std::move(request), std::move(receipt));
    JSONValue::Object result = co_await running;
    if (!self)
        throw CancellationError();
    co_return result;
}

// The parts must equal those given to run, or the receipt stays and a later run with the same
// parameters takes it up again.
void SceneFreeAction::acknowledge(const QString &action, const QString &threadID, const QString &scope,
    const QString &key)
{
    setComplete(false);
    setPending(false);
    m_defaults.remove(receiptKey(action, threadID, scope, key));
    m_defaults.sync();
}

// Like the other setters, it assigns before it emits, so slots read the new value, and it stays
// silent when nothing changed.
void SceneFreeAction::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SceneFreeAction::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void SceneFreeAction::setComplete(bool complete)
{
    if (m_complete == complete)
        return;
    m_complete = complete;
    Q_EMIT completeChanged();
}

void SceneFreeAction::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    Q_EMIT pendingChanged();
}

} // namespace tessary
