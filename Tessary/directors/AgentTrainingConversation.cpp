/*
 * Runs one agent's paid training chat: it finds the thread, reads its pages, prices a typed
 * message and hands a confirmed one to a StoryChatSession. A send starts in requestSend, which
 * asks the price and raises the confirmation, then goes through send, submitMessage and resume,
 * which performs the pending request and reads the thread again. openTrainingThread has to succeed
 * first, because reading and sending return early without m_threadID. Tool calls go out under the
 * account scope, while the session works under the longer training scope. Coroutines that touch
 * members after a suspension test a QPointer first, since the object may be gone by then.
 */
#include "Tessary/directors/AgentTrainingConversation.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/DirectorValues.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storychat/StoryChatSession.h"

#include <QPointer>

#include <cmath>

namespace tessary {

// The session is a QObject child, so it is destroyed with the conversation and the raw pointer
// needs no delete. currentScope is asked again by each operation rather than stored, so a change
// of account is seen by the next one; it is called without a test and must not be empty.
AgentTrainingConversation::AgentTrainingConversation(QString agentID, QString name, Defaults &defaults,
    Sleeper &sleeper, std::function<std::optional<QString>()> currentScope, ToolCall call, Estimate estimate,
    QObject *parent)
    : QObject(parent)
    , m_agentID(std::move(agentID))
    , m_name(std::move(name))
    , m_currentScope(std::move(currentScope))
    , m_call(std::move(call))
    , m_estimateCall(std::move(estimate))
    , m_session(new StoryChatSession(defaults, sleeper, this))
{
    // The view redraws from one signal; the session's own changes reach it too.
    for (auto signal : {&StoryChatSession::pendingChanged, &StoryChatSession::runningChanged,
             &StoryChatSession::statusChanged, &StoryChatSession::partialTextChanged, &StoryChatSession::errorChanged,
             &StoryChatSession::failureChanged, &StoryChatSession::lostMessageChanged})
        connect(m_session, signal, this, &AgentTrainingConversation::changed);
}

// Account scope "acc1" and agent "a7" give "acc1.training.a7".
std::optional<QString> AgentTrainingConversation::trainingScope() const
{
    const auto scope = m_currentScope();
    if (!scope)
        return std::nullopt;
    return *scope + QStringLiteral(".training.") + m_agentID;
}

// This gates requestSend as well as the Send button, so a call from the Return key or from code
// meets the same conditions.
bool AgentTrainingConversation::canSend() const
{
    return !m_busy && !m_session->pending() && m_threadID && !m_text.trimmed().isEmpty() && textLimit(m_text).holds();
}

SentTextLimit AgentTrainingConversation::textLimit(const QString &text)
{
    return SentTextLimit::of(text, StoryChatSession::kMaxMessageLength);
}

void AgentTrainingConversation::setText(QString text)
{
    // The early return ends a loop: changed makes the view write the text into its field, and the
    // field reports that text back here.
    if (m_text == text)
        return;
    m_text = std::move(text);
    emit changed();
}

QCoro::Task<JSONValue::Object> AgentTrainingConversation::callTool(QString name, JSONValue::Object arguments, QString scope)
{
    return m_call(std::move(name), std::move(arguments), std::move(scope));
}

// Emits even when the flag keeps its value, so callers can set other members first and let this
// one signal show them together.
void AgentTrainingConversation::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

// The message stays until openTrainingThread or requestSend clears it, or a later failure or
// refusal replaces it.
void AgentTrainingConversation::fail(const std::exception_ptr &error)
{
    m_failure = actionFailureMessage(error);
    emit changed();
}

QCoro::Task<> AgentTrainingConversation::openTrainingThread()
{
    const auto scope = m_currentScope();
    if (!scope)
        co_return;
    QPointer<AgentTrainingConversation> self(this);
    m_failure.reset();
    setBusy(true);
    // The session gets the training scope, but the tool call below is made under the plain account
    // scope.
    m_session->setScope(trainingScope());
    std::exception_ptr failure;
    try {
        auto opening = callTool(QStringLiteral("storychat_agent_training_thread"),
            {{QStringLiteral("agent_id"), JSONValue(m_agentID)}}, *scope);
        auto openingAnswer = co_await opening;
        const JSONValue answer(std::move(openingAnswer));
        if (!self)
            co_return;
        // The thread is adopted only when the reply names this agent, has the training kind and
        // carries an id. A reply that fails one of these tests is reported as an error and leaves
        // m_threadID as it was.
        const auto thread = answer["thread_id"].plainText();
        if (answer.asObject()->empty() || answer["agent_id"].plainText() != m_agentID
            || answer["kind"].asString() != QLatin1String("agent_training") || !thread)
            throw MCPClientError::invalidResponse();
        m_threadID = thread;
    } catch (...) {
        failure = std::current_exception();
    }
    // The error was carried out of the handler so that this one test covers both success and
    // failure before members are used.
    if (!self)
        co_return;
    if (failure) {
        fail(failure);
        setBusy(false);
        co_return;
    }
    // loadThread clears the busy flag at its own end, but returns before touching it when the
    // account scope has gone. Clearing it again afterwards keeps that path from leaving the
    // conversation busy.
    auto loading = loadThread(false);
    co_await loading;
    if (self)
        setBusy(false);
}

// With older false the page replaces the transcript, so older pages read before are dropped and
// m_beforeID moves back to the cursor of the newest page. With older true the page goes in front
// of what is loaded. On failure both the transcript and the cursor stay as they were.
QCoro::Task<> AgentTrainingConversation::loadThread(bool older)
{
    const auto scope = m_currentScope();
    if (!scope || !m_threadID)
        co_return;
    QPointer<AgentTrainingConversation> self(this);
    setBusy(true);
    JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(*m_threadID)}};
    if (older && m_beforeID)
        arguments.emplace(QStringLiteral("before_id"), JSONValue(*m_beforeID));
    try {
        auto reading = callTool(QStringLiteral("storychat_read_thread"), std::move(arguments), *scope);
        auto readingAnswer = co_await reading;
        const JSONValue answer(std::move(readingAnswer));
        if (!self)
            co_return;
        std::vector<StoryChatMessage> page;
        // Elements that do not parse as a message are skipped, and a reply without a "messages"
        // array counts as an empty page.
        if (const JSONValue::Array *elements = answer["messages"].asArray()) {
            for (const JSONValue &element : *elements) {
                if (auto message = StoryChatMessage::fromJSON(element))
                    page.push_back(std::move(*message));
            }
        }
        // Pages may overlap, so messages already loaded are dropped by id. With 5, 6, 7 loaded and
        // a page of 3, 4, 5, the result is 3, 4, 5, 6, 7. The loaded copy of 5 wins, which keeps
        // any text readMore has appended to it.
        if (older) {
            std::vector<StoryChatMessage> merged;
            for (StoryChatMessage &message : page) {
                const bool known = std::any_of(m_messages.begin(), m_messages.end(),
                    [&](const StoryChatMessage &loaded) { return loaded.id == message.id; });
                if (!known)
                    merged.push_back(std::move(message));
            }
            merged.insert(merged.end(), m_messages.begin(), m_messages.end());
            m_messages = std::move(merged);
        } else {
            m_messages = std::move(page);
        }
        // No cursor in the reply means no older page, and the view hides its button for it.
        m_beforeID = answer["before_id"].plainText();
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> AgentTrainingConversation::readMore(QString messageID)
{
    const auto scope = m_currentScope();
    const auto found = std::find_if(m_messages.begin(), m_messages.end(),
        [&](const StoryChatMessage &message) { return message.id == messageID; });
    // A message without nextOffset is complete, so there is nothing to ask for. The iterator is
    // used only up to the first suspension; after it the message is looked up again.
    if (!scope || !m_threadID || found == m_messages.end() || !found->nextOffset)
        co_return;
    QPointer<AgentTrainingConversation> self(this);
    setBusy(true);
    try {
        auto reading = callTool(QStringLiteral("storychat_read_message"),
            {{QStringLiteral("thread_id"), JSONValue(*m_threadID)}, {QStringLiteral("message_id"), JSONValue(messageID)},
                {QStringLiteral("offset"), JSONValue(*found->nextOffset)}},
            *scope);
        auto readingAnswer = co_await reading;
        const JSONValue answer(std::move(readingAnswer));
        if (!self)
            co_return;
        // A refresh may have replaced the transcript meanwhile.
        const auto target = std::find_if(m_messages.begin(), m_messages.end(),
            [&](const StoryChatMessage &message) { return message.id == messageID; });
        if (target == m_messages.end() || answer.asObject()->empty() || answer["id"].plainText() != messageID)
            throw MCPClientError::invalidResponse();
        // The new part is appended and the offset moves on with it. Once the reply has no further
        // offset, the message counts as complete and its "Read more" goes away.
        target->content += answer["content"].plainText().value_or(QString());
        target->nextOffset = storyChatOffset(answer.find("next_offset"));
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> AgentTrainingConversation::requestSend()
{
    if (!canSend())
        co_return;
    QPointer<AgentTrainingConversation> self(this);
    // A refusal shown with a text given back is answered by this new question.
    if (m_failure) {
        m_failure.reset();
        emit changed();
    }
    MessageEstimate estimate;
    // The message's own operation id: what the person confirms at this price is delivered under it.
    const QString intentID = newUUIDText();
    try {
        auto pricing = m_estimateCall(*m_threadID, m_text, intentID + QStringLiteral(".message"));
        estimate = co_await pricing;
    } catch (...) {
        // No estimate: the confirmation says only that the server decides the cost.
    }
    // The check stands outside the try block so that it also covers a pricing call that threw.
    if (!self)
        co_return;
    if (estimate.started) {
        // The service took the pricing call as the message itself: sending it again would pay for it twice.
        auto following = followStartedMessage(estimate.turnID);
        co_await following;
        co_return;
    }
    // Stored even when empty, so a price from an earlier request cannot appear beside this text.
    m_estimate = estimate.credits;
    m_pricedIntentID = intentID;
    m_confirming = true;
    emit changed();
}

// The service already has the message here, so no path sends the text as a new one. Without a turn
// to follow, the composer is cleared and the thread is read again; with one, the session is given
// an intent that carries the turn id.
QCoro::Task<> AgentTrainingConversation::followStartedMessage(std::optional<QString> turnID)
{
    const auto scope = trainingScope();
    if (!turnID || !scope || !m_threadID) {
        m_text.clear();
        emit changed();
        auto loading = loadThread(false);
        co_await loading;
        co_return;
    }
    auto submitting = submitMessage(*scope, turnID);
    co_await submitting;
}

void AgentTrainingConversation::setExpectedCostRule(std::function<bool()> takesExpectedCost)
{
    m_takesExpectedCost = std::move(takesExpectedCost);
}

// The text stays in the composer. Dropping the priced id means the next request is priced under a
// new one.
void AgentTrainingConversation::cancelSend()
{
    m_confirming = false;
    m_pricedIntentID.reset();
    emit changed();
}

QCoro::Task<> AgentTrainingConversation::send()
{
    m_confirming = false;
    const auto scope = trainingScope();
    if (!scope || !m_threadID) {
        emit changed();
        co_return;
    }
    auto submitting = submitMessage(*scope, std::nullopt);
    co_await submitting;
}

QCoro::Task<> AgentTrainingConversation::submitMessage(QString scope, std::optional<QString> turnID)
{
    StoryChatIntent intent;
    // A confirmed send goes under the operation id and at the price it was asked for; a started message follows
    // its own turn.
    if (!turnID && m_pricedIntentID) {
        // For a price asked under "U.message", the intent gets the id U. The cost is attached only
        // if an estimate came back and the rule is set and answers true.
        intent.id = *m_pricedIntentID;
        if (m_estimate && m_takesExpectedCost && m_takesExpectedCost())
            intent.messageCost = m_estimate;
    }
    // The id serves one submission. It is dropped before submit can throw, so a failed attempt
    // cannot lend it to a later message.
    m_pricedIntentID.reset();
    intent.scope = scope;
    intent.content = m_text;
    intent.threadID = m_threadID;
    intent.messageTurnID = turnID;
    try {
        m_session->submit(intent);
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    // Cleared only after submit has accepted the intent; when it throws, the text is still there
    // to send again.
    m_text.clear();
    emit changed();
    auto resuming = resume();
    co_await resuming;
}

QCoro::Task<> AgentTrainingConversation::resume()
{
    const auto scope = m_currentScope();
    if (!scope)
        co_return;
    QPointer<AgentTrainingConversation> self(this);
    // The callback owns copies of the call and the account scope and does not capture this. Its
    // tool calls therefore stay with the account that was current at the start, even if another
    // becomes current while the request runs.
    const ToolCall call = m_call;
    const QString accountScope = *scope;
    auto performing = m_session->perform([call, accountScope](QString name, JSONValue::Object arguments) {
        return call(std::move(name), std::move(arguments), accountScope);
    });
    co_await performing;
    if (!self)
        co_return;
    // Taken back before the thread is read, so the refusal and the returned text show without
    // waiting for the page.
    takeBackRefused();
    auto loading = loadThread(false);
    co_await loading;
}

void AgentTrainingConversation::takeBackRefused()
{
    std::optional<StoryChatSession::Refused> refused = m_session->withdrawRefused();
    if (!refused)
        return;
    // Nothing was charged: the text is back in the composer (unless something new was written there meanwhile) with
    // the refusal, and the next Send prices and asks again.
    if (m_text.trimmed().isEmpty())
        m_text = refused->intent.content;
    m_failure = refused->failure.message;
    emit changed();
}

void AgentTrainingConversation::closeReviewedRequest()
{
    m_session->dismissPending(true);
}

QString trainingSendConfirmationText(const std::optional<double> &estimate)
{
    const QString serverDecides =
        mcp::clientText("Training replies spend credits. The final token-based cost is determined by the server, not a "
                        "fixed price.");
    if (!estimate)
        return serverDecides;
    return mcp::fillFormat(mcp::clientText("≈ %@ cr"), {formatCredits(*estimate, AppLanguage::current())}) + u'\n'
        + serverDecides;
}

} // namespace tessary
