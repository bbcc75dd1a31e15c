#pragma once

#include "Tessary/directors/DirectorTools.h"
#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/AgentPassportDraft.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace tessary {

// The state behind the passport editor of one director: read_agent into a draft, edit_agent with the draft's patch.
// A save sets `mustReload` before anything is sent and only a successful read clears it, so new rules are never
// sent twice after an unconfirmed save; a shared director's first saved edit moves the editor to the personal copy.
// Entries are addressed by id, so an edit aimed at an entry that a reload removed does nothing. Main thread only.
class AgentPassportEditor final : public QObject {
    Q_OBJECT

public:
    using ToolCall = ScopedToolCall;

    // `noteSaved` is called once per save answer with a readable director (the director change counter).
    AgentPassportEditor(AccountDirector agent, std::function<std::optional<QString>()> currentScope, ToolCall call,
        QString language, std::function<void()> noteSaved, QObject *parent = nullptr);

    [[nodiscard]] const AccountDirector &agent() const { return m_agent; }
    [[nodiscard]] const QString &currentID() const { return m_currentID; }
    // The name as last read, else the agent's.
    [[nodiscard]] QString displayName() const { return m_name.isEmpty() ? m_agent.name : m_name; }
    [[nodiscard]] bool locked() const { return m_locked; }
    [[nodiscard]] const std::optional<AgentPassportDraft> &draft() const { return m_draft; }
    [[nodiscard]] const JSONValue::Object &details() const { return m_details; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool savedCopy() const { return m_savedCopy; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool mustReload() const { return m_mustReload; }
    // Successful reads so far: a view rebuilds its cards when a read replaced the draft.
    [[nodiscard]] int readCount() const { return m_readCount; }

    [[nodiscard]] bool hasChanges() const { return m_draft && m_draft->hasChanges(); }
    [[nodiscard]] bool isValid() const { return m_draft && m_draft->isValid(); }
    [[nodiscard]] bool canSave() const { return !m_busy && !m_mustReload && hasChanges() && isValid(); }
    [[nodiscard]] bool canTeach() const { return !m_busy && !m_mustReload && !hasChanges(); }
    [[nodiscard]] bool canEdit() const { return m_draft && !m_busy && !m_mustReload; }
    // Closing asks first when there are changes; it is refused while busy.
    [[nodiscard]] bool closeNeedsConfirmation() const { return hasChanges(); }
    [[nodiscard]] QString saveConfirmationText() const;
    // A details value as shown in the Settings section ("—" when missing).
    [[nodiscard]] QString detailText(const char *key) const;

    // Edits, by entry id; inert while editing is not possible or when the entry is gone.
    void setEntryText(bool lesson, const QString &id, const QString &text);
    void setEntryScope(const QString &id, const QString &scope);
    void setEntryEnabled(const QString &id, bool enabled);
    void toggleEntryRemoved(bool lesson, const QString &id);
    void addRule();
    void setBudget(const QString &budget);

    QCoro::Task<> load();
    QCoro::Task<> save();

signals:
    void changed();

private:
    AgentPassportEntry *entry(bool lesson, const QString &id);

    AccountDirector m_agent;
    std::function<std::optional<QString>()> m_currentScope;
    ToolCall m_call;
    QString m_language;
    std::function<void()> m_noteSaved;
    QString m_currentID;
    QString m_name;
    bool m_locked = false;
    std::optional<AgentPassportDraft> m_draft;
    JSONValue::Object m_details;
    std::optional<QString> m_failure;
    bool m_savedCopy = false;
    bool m_busy = false;
    bool m_mustReload = false;
    int m_readCount = 0;
};

} // namespace tessary
