/*
 * Sends one create_agent request and keeps a stored mark that it may have gone through. appear()
 * takes the account scope and its mark, the setters hold what is typed, and create() sets the
 * mark, waits for the reply and clears the mark if confirmsCreation() accepts it. Otherwise the
 * flow turns uncertain, which blocks create() until confirmNotCreated(). The changed signal tells
 * the sheet to read the state again.
 */
#include "Tessary/directors/CreateDirectorFlow.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QPointer>

namespace tessary {

CreateDirectorFlow::CreateDirectorFlow(Defaults &defaults, std::function<std::optional<QString>()> currentScope,
    ToolCall call, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_currentScope(std::move(currentScope))
    , m_call(std::move(call))
{
}

QString CreateDirectorFlow::pendingKey(const QString &scope)
{
    return QStringLiteral("agent.creation.pending.") + scope;
}

bool CreateDirectorFlow::confirmsCreation(const JSONValue::Object &reply)
{
    const JSONValue answer(reply);
    const JSONValue *id = answer["agent"].isObject() ? answer["agent"].find("id") : nullptr;
    // An id of 7 or "a1" passes, while an agent without an id, or with a null one, leaves the
    // creation unconfirmed.
    return answer["created"].asBool() == true && id && (id->isString() || id->isNumber() || id->isBool());
}

bool CreateDirectorFlow::canCreate() const
{
    // The name must hold more than spaces, yet its limit counts the untrimmed text in UTF-16
    // units, so an emoji may take two or more of the 200.
    return !m_busy && !m_uncertain && !m_name.trimmed().isEmpty() && m_name.size() <= kNameLimit
        && m_manner.size() <= kMannerLimit && m_scope;
}

void CreateDirectorFlow::setName(QString name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit changed();
}

void CreateDirectorFlow::setManner(QString manner)
{
    if (m_manner == manner)
        return;
    m_manner = std::move(manner);
    emit changed();
}

void CreateDirectorFlow::appear()
{
    m_scope = m_currentScope();
    if (m_scope)
        m_uncertain = m_defaults.boolean(pendingKey(*m_scope));
    emit changed();
}

void CreateDirectorFlow::confirmNotCreated()
{
    if (m_scope) {
        m_defaults.remove(pendingKey(*m_scope));
        m_defaults.sync();
    }
    m_uncertain = false;
    m_error.reset();
    emit changed();
}

QCoro::Task<bool> CreateDirectorFlow::create()
{
    if (m_busy || m_uncertain || !m_scope || m_currentScope() != m_scope)
        co_return false;
    QPointer<CreateDirectorFlow> self(this);
    // A copy, because appear() may replace m_scope during the wait, and the mark to clear is the
    // one set for this request.
    const QString scope = *m_scope;
    m_busy = true;
    m_error.reset();
    emit changed();
    // Set before the request leaves: a reply lost on the way must not lead to a second director.
    m_defaults.setValue(pendingKey(scope), true);
    m_defaults.sync();

    const JSONValue::Object arguments{{QStringLiteral("name"), JSONValue(m_name.trimmed())},
        {QStringLiteral("from"), JSONValue("blank")}, {QStringLiteral("manner"), JSONValue(m_manner)},
        {QStringLiteral("make_default"), JSONValue(false)}};
    std::optional<JSONValue::Object> reply;
    std::exception_ptr failure;
    try {
        auto creating = m_call(QStringLiteral("create_agent"), arguments, scope);
        reply = co_await creating;
    } catch (...) {
        failure = std::current_exception();
    }
    // The flow may be deleted during the wait. Its members are then out of reach, and the mark
    // stays for the next sheet.
    if (!self)
        co_return false;
    const bool confirmed = !failure && confirmsCreation(*reply);
    if (confirmed) {
        m_defaults.remove(pendingKey(scope));
        m_defaults.sync();
    } else {
        m_error = failure ? actionFailureMessage(failure) : MCPClientError::invalidResponse().message();
        // A thrown error and an unusable reply count alike, since neither proves that no director
        // was made.
        m_uncertain = true;
    }
    m_busy = false;
    emit changed();
    co_return confirmed;
}

} // namespace tessary
