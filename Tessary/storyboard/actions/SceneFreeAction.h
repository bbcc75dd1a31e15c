#pragma once

#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace tessary {

class Defaults;
class Sleeper;

// One free production action at a time on a film's story-chat thread, with its receipt kept in the defaults so that
// a repeat or a run after a restart sends the same op_id or resumes the started turn. A plain object owned by its
// caller; the defaults and the sleeper must outlive it. Main thread only.
class SceneFreeAction final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

public:
    using Receipt = ActionReceipt;

    SceneFreeAction(Defaults &defaults, Sleeper &sleeper, QObject *parent = nullptr);

    // The 20 actions run accepts, in their table order.
    [[nodiscard]] static const QStringList &knownActions();
    // "scene.free.<scope>.<thread>.<key>.<action>", joined as given.
    [[nodiscard]] static QString receiptKey(const QString &action, const QString &threadID, const QString &scope,
        const QString &key);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] bool complete() const { return m_complete; }
    [[nodiscard]] bool pending() const { return m_pending; }
    [[nodiscard]] const std::optional<JSONValue::Object> &lastResult() const { return m_lastResult; }

    // Runs the action under the receipt stored for these four parts: a started turn is resumed when the
    // parameters are the same; a started turn of other parameters is followed to its end and dropped before the
    // new parameters are sent under a new receipt. Never fails: the outcome is in the properties. An unknown
    // action or a call while busy changes nothing.
    QCoro::Task<> run(QString action, JSONValue::Object parameters, QString threadID, QString scope, QString key,
        WorkspaceToolCaller call);

    // After a success was taken: complete false, pending false, the receipt removed.
    void acknowledge(const QString &action, const QString &threadID, const QString &scope, const QString &key);

    // Stores the receipt and syncs the store (throws with the saving text when either fails), then marks the
    // request pending.
    void saveReceipt(const Receipt &receipt, const QString &key);

Q_SIGNALS:
    void busyChanged();
    void errorChanged();
    void completeChanged();
    void pendingChanged();
    void lastResultChanged();

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void setComplete(bool complete);
    void setPending(bool pending);

    QCoro::Task<JSONValue::Object> perform(QString action, JSONValue::Object parameters, QString threadID,
        QString receiptKey, WorkspaceToolCaller call);

    Defaults &m_defaults;
    Sleeper &m_sleeper;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_complete = false;
    bool m_pending = false;
    std::optional<JSONValue::Object> m_lastResult;
};

// Calls `changed` of `receiver` after each change of the action's busy state, error, pending call or completion: a
// state that shows the action follows it so.
template <typename Receiver>
void followFreeAction(SceneFreeAction *action, Receiver *receiver, void (Receiver::*changed)())
{
    for (const auto signal : {&SceneFreeAction::busyChanged, &SceneFreeAction::errorChanged,
             &SceneFreeAction::pendingChanged, &SceneFreeAction::completeChanged})
        QObject::connect(action, signal, receiver, changed);
}

} // namespace tessary
