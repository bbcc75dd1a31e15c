/*
 * Drives the editing of one director's passport: load() reads it into m_draft, the setters alter
 * that draft, and save() sends its patch and then reads the passport again through load(). Changes
 * to the draft, the busy flag and the failure text are announced by changed(). The flag
 * m_mustReload ties the two coroutines together: save() sets it before its request and a
 * successful load() clears it, so after a failed save the next one has to wait for a fresh read.
 */
#include "Tessary/directors/AgentPassportEditor.h"

#include "Tessary/directors/DirectorValues.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QPointer>

namespace tessary {

AgentPassportEditor::AgentPassportEditor(AccountDirector agent, std::function<std::optional<QString>()> currentScope,
    ToolCall call, QString language, std::function<void()> noteSaved, QObject *parent)
    : QObject(parent)
    , m_agent(std::move(agent))
    , m_currentScope(std::move(currentScope))
    , m_call(std::move(call))
    , m_language(std::move(language))
    , m_noteSaved(std::move(noteSaved))
    , m_currentID(m_agent.id)
{
}

QString AgentPassportEditor::saveConfirmationText() const
{
    if (m_locked)
        return mcp::clientText("Your changes will create a personal copy. Rules and lessons marked for removal will be "
                               "deleted from that copy.");
    return mcp::clientText("Rules and lessons marked for removal will be deleted when you save.");
}

// A missing key and a value without a plain text both give the dash.
QString AgentPassportEditor::detailText(const char *key) const
{
    const auto found = m_details.find(QString::fromLatin1(key));
    const auto text = found == m_details.end() ? std::nullopt : found->second.plainText();
    return text.value_or(QStringLiteral("—"));
}

// Returns null when editing is barred or the id is unknown. m_draft is used on the word of
// canEdit() alone, so canEdit() must stay false while there is no draft. The pointer leads into a
// vector that addRule() may reallocate, so use it at once and do not keep it.
AgentPassportEntry *AgentPassportEditor::entry(bool lesson, const QString &id)
{
    if (!canEdit())
        return nullptr;
    auto &entries = lesson ? m_draft->lessons : m_draft->rules;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const AgentPassportEntry &candidate) {
        return candidate.id == id;
    });
    return found == entries.end() ? nullptr : &*found;
}

void AgentPassportEditor::setEntryText(bool lesson, const QString &id, const QString &text)
{
    if (AgentPassportEntry *target = entry(lesson, id); target && target->text != text) {
        target->text = text;
        emit changed();
    }
}

// For rules only: the patch of a lesson carries no scope.
void AgentPassportEditor::setEntryScope(const QString &id, const QString &scope)
{
    if (AgentPassportEntry *target = entry(false, id); target && target->scope != scope) {
        target->scope = scope;
        emit changed();
    }
}

void AgentPassportEditor::setEntryEnabled(const QString &id, bool enabled)
{
    if (AgentPassportEntry *target = entry(false, id); target && target->enabled != enabled) {
        target->enabled = enabled;
        emit changed();
    }
}

void AgentPassportEditor::toggleEntryRemoved(bool lesson, const QString &id)
{
    if (AgentPassportEntry *target = entry(lesson, id)) {
        target->removed = !target->removed;
        emit changed();
    }
}

void AgentPassportEditor::addRule()
{
    if (!canEdit())
        return;
    m_draft->addRule();
    emit changed();
}

void AgentPassportEditor::setBudget(const QString &budget)
{
    if (canEdit() && m_draft->budget != budget) {
        m_draft->budget = budget;
        emit changed();
    }
}

QCoro::Task<> AgentPassportEditor::load()
{
    const auto scope = m_currentScope();
    if (!scope)
        co_return;
    QPointer<AgentPassportEditor> self(this);
    m_busy = true;
    m_failure.reset();
    emit changed();
    try {
        auto reading = m_call(QStringLiteral("read_agent"),
            {{QStringLiteral("agent_id"), JSONValue(m_currentID)}, {QStringLiteral("lang"), JSONValue(m_language)}}, *scope);
        JSONValue::Object answer = co_await reading;
        if (!self)
            co_return;
        const JSONValue value(answer);
        // An answer about another director is turned away before anything is overwritten. The
        // throw is caught below and becomes m_failure, so the old draft stays.
        if (directorvalues::memberText(value, "id") != m_currentID)
            throw MCPClientError::invalidResponse();
        m_draft = AgentPassportDraft::parse(answer);
        m_locked = value["locked"].asBool().value_or(false);
        m_name = directorvalues::memberText(value, "name").value_or(m_agent.name);
        // Moved last, because the draft above is parsed from answer.
        m_details = std::move(answer);
        m_mustReload = false;
        ++m_readCount;
    } catch (...) {
        if (self)
            m_failure = actionFailureMessage(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    emit changed();
}

QCoro::Task<> AgentPassportEditor::save()
{
    const auto scope = m_currentScope();
    // Refused, not only disabled, while an earlier save is unconfirmed: its new rules may already be on the service.
    if (!scope || !m_draft || !m_draft->isValid() || m_busy || m_mustReload)
        co_return;
    const JSONValue::Object patch = m_draft->patch();
    if (patch.empty())
        co_return;
    QPointer<AgentPassportEditor> self(this);
    m_busy = true;
    m_failure.reset();
    // Set before the request leaves: an unconfirmed outcome locks editing until the passport is read again, so the
    // same new rules are never sent twice.
    m_mustReload = true;
    emit changed();
    std::optional<AccountDirector> saved;
    bool forked = false;
    try {
        auto saving = m_call(QStringLiteral("edit_agent"),
            {{QStringLiteral("agent_id"), JSONValue(m_currentID)}, {QStringLiteral("patch"), JSONValue(patch)}}, *scope);
        auto savingAnswer = co_await saving;
        const JSONValue answer(std::move(savingAnswer));
        if (!self)
            co_return;
        // A reply without a usable director counts as a failed save. m_mustReload then stays set
        // although m_busy is cleared, so another save is refused until a read succeeds.
        saved = AccountDirector::fromJSON(answer["agent"], false);
        if (!saved)
            throw MCPClientError::invalidResponse();
        const JSONValue &forkedFrom = answer["forked_from"];
        // A string, number or boolean here marks a personal copy; null or an object does not.
        forked = forkedFrom.isString() || forkedFrom.isNumber() || forkedFrom.isBool();
    } catch (...) {
        if (!self)
            co_return;
        m_failure = actionFailureMessage(std::current_exception());
        m_busy = false;
        emit changed();
        co_return;
    }
    // Once true it stays true, even if later saves report no fork.
    m_savedCopy = m_savedCopy || forked;
    // Set before load(), which asks for m_currentID and compares the answer with it. If saving
    // "a1" made the copy "a2", the reread and later saves go to "a2".
    m_currentID = saved->id;
    m_name = saved->name;
    m_locked = saved->locked;
    // Called before the reread, so the save is noted even if that read fails.
    if (m_noteSaved)
        m_noteSaved();
    auto reading = load();
    co_await reading;
}

} // namespace tessary
