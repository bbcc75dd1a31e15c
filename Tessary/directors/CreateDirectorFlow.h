#pragma once

#include "Tessary/directors/DirectorTools.h"
#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class Defaults;

// The state behind the create director sheet: one create_agent call guarded by a pending mark per account
// ("agent.creation.pending.<scope>"), set before the call and cleared only by a confirmed creation or by the
// person's "I checked", so that a creation whose reply was lost is not repeated, across sheets and launches.
// Main thread only.
class CreateDirectorFlow final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kNameLimit = 200;
    static constexpr qsizetype kMannerLimit = 32000;

    using ToolCall = ScopedToolCall;

    // `defaults` must outlive the flow; `currentScope` reads the signed-in account scope.
    CreateDirectorFlow(Defaults &defaults, std::function<std::optional<QString>()> currentScope, ToolCall call,
        QObject *parent = nullptr);

    [[nodiscard]] static QString pendingKey(const QString &scope);
    // created true and an agent object whose id is a string, number or boolean.
    [[nodiscard]] static bool confirmsCreation(const JSONValue::Object &reply);

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QString &manner() const { return m_manner; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool uncertain() const { return m_uncertain; }
    [[nodiscard]] const std::optional<QString> &scope() const { return m_scope; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // Whether "Create director" may be pressed. Lengths count characters as typed.
    [[nodiscard]] bool canCreate() const;

    void setName(QString name);
    void setManner(QString manner);
    // The sheet came on screen: takes the account scope and the mark that stands for it.
    void appear();
    // "I checked: the director was not created".
    void confirmNotCreated();
    // Returns true when the creation was confirmed (the sheet then closes).
    QCoro::Task<bool> create();

signals:
    void changed();

private:
    Defaults &m_defaults;
    std::function<std::optional<QString>()> m_currentScope;
    ToolCall m_call;
    QString m_name;
    QString m_manner;
    bool m_busy = false;
    bool m_uncertain = false;
    std::optional<QString> m_scope;
    std::optional<QString> m_error;
};

} // namespace tessary
