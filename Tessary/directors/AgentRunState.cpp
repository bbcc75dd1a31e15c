/*
 * Turns the replies of the service's agent_run, film_status and set_film_agent actions into what
 * the interface shows about shooting one film. Status replies go through applyStatus into the
 * pending count, the credits and the phase; blockReason then weighs these with the director flag,
 * the last error and a held start. Each asynchronous operation notes the identity token before it
 * waits and compares it afterwards, so a reply that comes after a reset or a newer refresh changes
 * nothing on show. A start runs through one PaidCall per film key, and how that call ends decides
 * the phase or the error text.
 */
#include "Tessary/directors/AgentRunState.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

// A missing key and a value that is no number both give none. NaN, infinity and negative numbers
// are not filtered here, so callers that need a usable amount check for them.
std::optional<double> numberIn(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    return found == reply.end() ? std::nullopt : found->second.doubleValue();
}

// A missing key counts as false, so a reply that leaves out "confirm_required" is not taken for a
// price.
bool isTrue(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    return found != reply.end() && found->second.asBool() == true;
}

// Failures are told apart by the service's wording, ignoring case: "Film HAS NO AGENT" matches
// "has no agent". If the service words it otherwise, the text is shown as it came and the director
// flag stays untouched.
bool mentions(const QString &description, const char *words)
{
    return description.contains(QLatin1String(words), Qt::CaseInsensitive);
}

// Shared by the director probe in runRefresh and by requestQuote. start() builds its own
// arguments, so this false never travels with a real start.
JSONValue::Object startArguments(const QString &storyboardID)
{
    // A price request says "confirm": false out loud, so that no change on the service turns it into a run.
    return {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("action"), JSONValue("start")},
        {QStringLiteral("confirm"), JSONValue(false)}};
}

} // namespace

// Truncates toward zero: 2.9 gives 2, -2.9 gives -2 and 0.5 gives 0. A null pointer gives none,
// which lets callers pass a missing member straight in.
std::optional<qint64> truncatedWholeNumber(const JSONValue *value)
{
    const std::optional<double> number = value ? value->doubleValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double whole = std::trunc(*number);
    // 2^63 itself is outside; the lower bound -2^63 is representable.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::nullopt;
    // The checks above must come first: casting a double that is not finite or does not fit in
    // qint64 is undefined behaviour in C++.
    return static_cast<qint64>(whole);
}

AgentRunState::AgentRunState(QObject *parent) : QObject(parent) {}

// PaidCall is only forward-declared in the header, and unique_ptr needs the complete type to
// delete it, so the destructor has to be defined here, where PaidCall.h is included.
AgentRunState::~AgentRunState() = default;

bool AgentRunState::hasLostStart() const
{
    return m_paid && m_paid->isLost();
}

// Keeps at most one PaidCall, for the current scope and film. The same key returns the same
// object, with any held start still in it; another key replaces it. start() and pickUpLostStart()
// both turn back while m_starting is set, so neither replaces a call that is on its way.
PaidCall &AgentRunState::paidCallFor(const QString &storyboardID, const StartRepeat &repeat)
{
    const QString key = opIDKey(repeat.scope, storyboardID);
    if (!m_paid || m_paid->roadKey() != key) {
        m_paid = std::make_unique<PaidCall>(repeat.savedWork, QStringLiteral("agent.run"), key);
        connect(m_paid.get(), &PaidCall::changed, this, &AgentRunState::changed);
        m_paid->pickUpKept();
    }
    return *m_paid;
}

// Does nothing while a start is running, since that start sets the error itself when it ends. With
// nothing held it leaves m_error alone and emits no signal.
void AgentRunState::pickUpLostStart(const QString &storyboardID, const StartRepeat &repeat)
{
    if (m_starting)
        return;
    PaidCall &paid = paidCallFor(storyboardID, repeat);
    if (paid.isLost()) {
        m_error = paid.lostText();
        emit changed();
    }
}

void AgentRunState::reset()
{
    // The new token is what makes operations still waiting drop their results; clearing the fields
    // alone would let a late reply fill them again.
    m_identity = newUUIDText();
    m_pendingScenes.reset();
    m_remainingCredits.reset();
    m_error.reset();
    m_quote.reset();
    m_agentAssigned.reset();
    m_phase = {};
    m_assigning = m_loading = m_quoting = m_starting = false;
    // Owner numbers start at 1, so 0 matches no operation. m_nextOwner is not set back: an
    // operation begun before the reset can then never share a number with a later one and clear
    // its busy flag.
    m_quotingOwner = m_startingOwner = m_assigningOwner = 0;
    // Another film (or account): its start is found again by its own key. A call on its way still settles its
    // receipt when its answer comes.
    m_paid.reset();
    emit changed();
}

bool AgentRunState::isRunning() const
{
    return m_phase.kind == Phase::Kind::running || m_phase.kind == Phase::Kind::waiting;
}

// The order of the checks decides which reason is shown: loading, a run going, a held start, the
// pending count, then the director. With 5 scenes pending and the director flag still empty, the
// result is the last error or, without one, the checking text.
std::optional<QString> AgentRunState::blockReason() const
{
    const QString checking = mcp::clientText("Checking what is left to shoot…");
    if (m_loading)
        return checking;
    if (isRunning())
        return mcp::clientText("The agent is already shooting this film.");
    // A held start is checked again whatever the last read said: Check again reads what came of it first.
    if (hasLostStart())
        return std::nullopt;
    if (!m_pendingScenes)
        return m_error ? *m_error : mcp::clientText("The server did not say what is left to shoot.");
    if (*m_pendingScenes == 0)
        return mcp::clientText("Every scripted scene is already shot.");
    // The flag has three states: an empty optional equals neither false nor true, so an unknown
    // director passes both comparisons and reaches the last line.
    if (m_agentAssigned == false)
        return mcp::clientText("This film has no director assigned yet.");
    if (m_agentAssigned == true)
        return std::nullopt;
    return m_error ? *m_error : checking;
}

QString AgentRunState::message(const QString &description)
{
    if (mentions(description, "has no agent"))
        return mcp::clientText("This film has no director assigned yet. Choose one with Change agent, then shoot.");
    if (mentions(description, "nothing to shoot"))
        return mcp::clientText("Every scripted scene is already shot.");
    return description;
}

// Without a run in the reply the pending count decides: 4 gives startAgain, 0 gives settled, and a
// missing or unreadable count gives unknown. Only startAgain lets start() send the call a second
// time, so a doubtful reply must not end up there.
AgentRunState::LostStartReading AgentRunState::lostStartReading(const JSONValue::Object &status)
{
    // A run going, or one that ended, took the start.
    if (phaseFrom(status).kind != Phase::Kind::none)
        return LostStartReading::settled;
    const auto pending = status.find(QStringLiteral("pending_scenes"));
    const std::optional<qint64> scenes = truncatedWholeNumber(pending == status.end() ? nullptr : &pending->second);
    if (!scenes)
        return LostStartReading::unknown;
    return *scenes > 0 ? LostStartReading::startAgain : LostStartReading::settled;
}

// A missing run, or one without a text status, is Kind::none.
AgentRunState::Phase AgentRunState::phaseFrom(const JSONValue::Object &reply)
{
    const auto run = reply.find(QStringLiteral("run"));
    if (run == reply.end() || !run->second.isObject())
        return {};
    const std::optional<QString> status = run->second["status"].stringValue();
    if (!status)
        return {};
    const std::optional<QString> hold = run->second["hold"].stringValue();
    if (*status == QLatin1String("running"))
        return {Phase::Kind::running, {}};
    if (*status == QLatin1String("paused") || *status == QLatin1String("hold") || *status == QLatin1String("waiting"))
        return {Phase::Kind::waiting, hold.value_or(QString())};
    // Reached by statuses not named above. For example, status "stopped" with hold "credits" is
    // waiting with the text "credits", while "stopped" without a hold is finished with the text
    // "stopped". A "running" status wins over a hold.
    if (hold)
        return {Phase::Kind::waiting, *hold};
    return {Phase::Kind::finished, *status};
}

// A reply counts as a price only when it asks for confirmation, does not say it started, and has a
// finite total of at least 0 and a readable scene count. A total of 0 is a valid price. The other
// three figures are optional and passed on unchecked.
std::optional<AgentRunState::Quote> AgentRunState::quoteFrom(const JSONValue::Object &reply)
{
    if (!isTrue(reply, "confirm_required") || isTrue(reply, "started"))
        return std::nullopt;
    const std::optional<double> total = numberIn(reply, "quote_total_credits");
    if (!total || !std::isfinite(*total) || *total < 0)
        return std::nullopt;
    const auto scenesMember = reply.find(QStringLiteral("scenes"));
    const std::optional<qint64> scenes = truncatedWholeNumber(scenesMember == reply.end() ? nullptr : &scenesMember->second);
    if (!scenes)
        return std::nullopt;
    return Quote{*scenes, *total, numberIn(reply, "ceiling_credits"), numberIn(reply, "share_of_balance_pct"),
        numberIn(reply, "eta_minutes")};
}

// paidCallFor compares this text and gives it to PaidCall as the key of the receipt. Changing its
// form would leave receipts kept under the old form unfound.
QString AgentRunState::opIDKey(const QString &scope, const QString &storyboardID)
{
    return QStringLiteral("agent.run.op.") + defaultsKeyPart(scope) + u'.' + defaultsKeyPart(storyboardID);
}

// The first tool named exactly "agent_run" decides. A missing tool, or a schema without an object
// of properties, counts as not declaring the id.
bool AgentRunState::agentRunDeclaresOpID(const std::vector<MCPTool> &workspaceTools)
{
    for (const MCPTool &tool : workspaceTools) {
        if (tool.name != QLatin1String("agent_run"))
            continue;
        const JSONValue *properties = tool.inputSchema.find("properties");
        return properties && properties->isObject() && properties->find("op_id");
    }
    return false;
}

// Shared by runRefresh, pollStatus and start(). It replaces all three values, so a member missing
// from the reply clears the old one instead of leaving a stale number. It emits nothing; the
// callers emit changed() themselves.
void AgentRunState::applyStatus(const JSONValue::Object &reply)
{
    const auto pending = reply.find(QStringLiteral("pending_scenes"));
    m_pendingScenes = truncatedWholeNumber(pending == reply.end() ? nullptr : &pending->second);
    const std::optional<double> credits = numberIn(reply, "quote_total_credits");
    m_remainingCredits = credits && std::isfinite(*credits) && *credits >= 0 ? credits : std::nullopt;
    m_phase = phaseFrom(reply);
    // A held lost start is settled by a status that shows the run going: the service took it.
    if (m_paid && m_paid->isLost() && isRunning())
        m_paid->settle();
}

void AgentRunState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
}

// Wraps runRefresh with the token, the loading flag and the final error text. Renewing the token
// also keeps the results of a quote, an assignment or a start begun earlier from being shown,
// though their busy flags are still cleared.
QCoro::Task<> AgentRunState::refresh(QString storyboardID, WorkspaceToolCaller callAction)
{
    // The object can be destroyed while the coroutine waits, so members are touched after a
    // co_await only once this pointer has been checked.
    QPointer<AgentRunState> self(this);
    const QString token = newUUIDText();
    m_identity = token;
    m_loading = true;
    m_error.reset();
    emit changed();
    auto refreshing = runRefresh(storyboardID, callAction);
    co_await refreshing;
    // With another token the loading flag belongs to a newer refresh, or reset() has already
    // cleared it, so this one must leave it alone.
    if (self && m_identity == token) {
        m_loading = false;
        // Still held after the read: the lost text stays, with Check again.
        if (hasLostStart())
            m_error = m_paid->lostText();
        emit changed();
    }
}

// Asks up to three questions, each only if the one before left the director unknown: the run's
// status, the film's own director information, then a price request. It works under the token
// refresh() has just set and checks it after every wait.
QCoro::Task<> AgentRunState::runRefresh(QString storyboardID, WorkspaceToolCaller callAction)
{
    QPointer<AgentRunState> self(this);
    const QString token = m_identity;
    const auto current = [&] { return self && m_identity == token; };

    std::optional<JSONValue::Object> status;
    std::exception_ptr failure;
    try {
        auto calling = callAction(QStringLiteral("agent_run"),
            {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("action"), JSONValue("status")}});
        status = co_await calling;
    } catch (...) {
        // The exception is kept and handled after the token check, so that a late failure is
        // dropped just like a late reply.
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        // Without a count, blockReason falls back to the error set on the next line. The phase and
        // the remaining credits keep their last values.
        m_pendingScenes.reset();
        m_error = actionFailureMessage(failure);
        emit changed();
        co_return;
    }
    applyStatus(*status);
    emit changed();

    std::optional<bool> assigned;
    try {
        auto calling = callAction(QStringLiteral("film_status"), {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}});
        const JSONValue::Object film = co_await calling;
        const auto agent = film.find(QStringLiteral("agent"));
        if (agent != film.end() && agent->second.isObject())
            assigned = agent->second["assigned"].asBool();
    } catch (...) {
        // No director information: the probe below decides.
    }
    if (!current())
        co_return;
    if (assigned) {
        m_agentAssigned = *assigned;
        emit changed();
        co_return;
    }
    // The probe is skipped when it has nothing to ask: a run going implies a director, and without
    // scenes to shoot blockReason stops before it needs the director.
    if (isRunning() || !m_pendingScenes || *m_pendingScenes <= 0) {
        if (isRunning()) {
            m_agentAssigned = true;
            emit changed();
        }
        co_return;
    }
    // The probe: a price request whose price is not kept; a director answers with a price.
    std::optional<JSONValue::Object> priced;
    failure = nullptr;
    try {
        auto calling = callAction(QStringLiteral("agent_run"), startArguments(storyboardID));
        priced = co_await calling;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (priced) {
        // A reply that asks for no confirmation proves nothing about the director, so the flag
        // goes back to unknown.
        m_agentAssigned = isTrue(*priced, "confirm_required") ? std::optional<bool>(true) : std::nullopt;
    } else {
        // A missing director is an answer here, not an error: only the flag is set and blockReason
        // supplies the text. Any other failure is shown as the error.
        const QString description = actionFailureMessage(failure);
        if (mentions(description, "has no agent"))
            m_agentAssigned = false;
        else
            m_error = message(description);
    }
    emit changed();
}

// Unlike refresh() it keeps the current token, so a poll does not cancel other operations, while a
// refresh or reset during the wait still makes its reply void. It leaves m_loading and m_error
// alone.
QCoro::Task<bool> AgentRunState::pollStatus(QString storyboardID, WorkspaceToolCaller callAction)
{
    QPointer<AgentRunState> self(this);
    const QString token = m_identity;
    std::optional<JSONValue::Object> status;
    try {
        auto calling = callAction(QStringLiteral("agent_run"),
            {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("action"), JSONValue("status")}});
        status = co_await calling;
    } catch (...) {
    }
    if (!self || m_identity != token || !status)
        co_return false;
    applyStatus(*status);
    emit changed();
    co_return true;
}

QCoro::Task<> AgentRunState::assign(QString agentID, QString storyboardID, WorkspaceToolCaller callAction)
{
    if (m_assigning)
        co_return;
    QPointer<AgentRunState> self(this);
    const QString token = m_identity;
    // The token tells whether the result may still be shown; the owner number tells whether the
    // busy flag is still this operation's to clear. The two are checked separately because a
    // refresh changes the token while the assignment is still running.
    const quint64 owner = ++m_nextOwner;
    m_assigningOwner = owner;
    m_assigning = true;
    m_error.reset();
    emit changed();

    std::exception_ptr failure;
    try {
        auto calling = callAction(QStringLiteral("set_film_agent"),
            {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("agent_id"), JSONValue(agentID)}});
        co_await calling;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_assigningOwner == owner) {
        m_assigning = false;
        emit changed();
    }
    if (m_identity != token)
        co_return;
    if (failure) {
        m_error = message(actionFailureMessage(failure));
        emit changed();
        co_return;
    }
    // The new director can change every answer, so the whole state is read again under a fresh
    // token.
    auto refreshing = refresh(storyboardID, callAction);
    co_await refreshing;
}

// Turns back while a price is being asked for or a start is running, so a new price cannot appear
// in the middle of a start.
QCoro::Task<> AgentRunState::requestQuote(QString storyboardID, WorkspaceToolCaller callAction)
{
    if (m_quoting || m_starting)
        co_return;
    QPointer<AgentRunState> self(this);
    const QString token = m_identity;
    const quint64 owner = ++m_nextOwner;
    m_quotingOwner = owner;
    m_quoting = true;
    m_error.reset();
    emit changed();

    std::optional<Quote> quote;
    std::exception_ptr failure;
    try {
        auto calling = callAction(QStringLiteral("agent_run"), startArguments(storyboardID));
        const JSONValue::Object reply = co_await calling;
        quote = quoteFrom(reply);
        // Thrown inside the try block, so a reply without a usable price takes the same path as a
        // failed call. An earlier quote stays in m_quote in both cases.
        if (!quote)
            throw MCPClientError::transport(0, mcp::clientText("The server did not return a price"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_quotingOwner == owner)
        m_quoting = false;
    if (m_identity == token) {
        if (quote) {
            m_quote = quote;
        } else {
            const QString description = actionFailureMessage(failure);
            if (mentions(description, "has no agent"))
                m_agentAssigned = false;
            m_error = message(description);
        }
    }
    emit changed();
}

// Takes one of three roads: a held start without an operation id is looked up first, another held
// start goes to checkAgain, and otherwise a new request is sent. All of them leave their outcome
// in `end`, which the switch below turns into a phase or an error.
QCoro::Task<> AgentRunState::start(QString storyboardID, Quote expected, WorkspaceToolCaller callAction,
    std::optional<StartRepeat> repeat)
{
    if (m_starting)
        co_return;
    QPointer<AgentRunState> self(this);
    const QString token = m_identity;
    const quint64 owner = ++m_nextOwner;
    m_startingOwner = owner;
    m_starting = true;
    m_error.reset();
    // Cleared before anything is sent, so the used price does not stay on show, however the start
    // ends.
    m_quote.reset();
    const StartRepeat road = repeat.value_or(StartRepeat{});
    // reset() during a wait destroys the PaidCall; the QPointer then turns null, and the code
    // after each wait can tell.
    const QPointer<PaidCall> paid = &paidCallFor(storyboardID, road);
    emit changed();

    // A start the service did not take (another price, an error result of its own) is refused for sure: nothing
    // was charged.
    const PaidCall::Sender sender = [callAction](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        JSONValue::Object reply;
        // Returning normally means the service took the start, and PaidCallRefusal means it surely
        // did not. Only StoryChatRemoteError is caught; any other exception passes to PaidCall
        // unchanged, so a broken connection is not reported as a refusal.
        try {
            auto calling = callAction(receipt.toolName, receipt.arguments);
            reply = co_await std::move(calling);
        } catch (const StoryChatRemoteError &error) {
            // The service took this start's operation id before: the run went through then.
            if (paidCallTakenBefore(error.code()))
                co_return;
            throw PaidCallRefusal(actionFailureMessage(std::current_exception()));
        }
        // Read by the road's one rule, as Activity reads it: a start that did not happen is a changed price here; an
        // answer that says neither that it started nor that it did not stays held.
        const PaidAnswerReading reading = readPaidAnswer(receipt, reply);
        if (reading.said == PaidAnswerReading::Said::notStarted || reading.said == PaidAnswerReading::Said::priceMoved)
            throw PaidCallRefusal(mcp::clientText("The price changed and nothing was started. Check the new price."));
        endUnlessTaken(reading);
    };
    PaidCallEnd end = PaidCallEnd::refused;
    bool settledByStatus = false;
    if (paid->isLost() && paid->receipt() && !paid->receipt()->operationID) {
        // Sent without an operation id, the start cannot tell the service it is the one already taken: what came
        // of it is read first, and it is sent again only when no run took it and scenes are still to shoot.
        std::optional<JSONValue::Object> status;
        try {
            auto reading = callAction(QStringLiteral("agent_run"),
                {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("action"), JSONValue("status")}});
            status = co_await std::move(reading);
        } catch (...) {
            // No answer is no answer: the start stays held.
        }
        if (!self)
            co_return;
        const LostStartReading reading = status ? lostStartReading(*status) : LostStartReading::unknown;
        // A null `paid` means the state was reset during the read. There is nothing left to settle
        // or send, and the check before the switch keeps this end from being shown.
        if (!paid || reading == LostStartReading::unknown) {
            end = PaidCallEnd::lost;
        } else if (reading == LostStartReading::settled) {
            // The status is shown only under the same token, but the held start is settled either
            // way, because what became of it does not depend on what is on show.
            if (m_identity == token)
                applyStatus(*status);
            paid->settle();
            settledByStatus = true;
            end = PaidCallEnd::answered;
        } else {
            // The read shows the held start was never taken: it is settled, and the start goes as a new call at the
            // price it was confirmed at (its arguments as sent, no operation id of its own making).
            const ConfirmedCallReceipt held = *paid->receipt();
            // `held` is a copy, so its tool name, arguments and cost can still be read after the
            // settling.
            paid->settle();
            // If the held start was confirmed at 120 and `expected` now says 150, the call goes at
            // 120; 150 is used only when the receipt has no cost.
            paid->setQuote(PaidCallQuote{held.expectedCost.value_or(expected.total), std::nullopt});
            PaidCallRequest request{held.toolName, held.arguments};
            // The repeated call carries an expected cost only if the held one did.
            request.sendsExpectedCost = paidCallSentCost(held).has_value();
            request.takesOperationID = false;
            auto sending = paid->send(std::move(request), sender, PaidWorkPlace{storyboardID, std::nullopt, std::nullopt});
            end = co_await std::move(sending);
        }
    } else if (paid->isLost()) {
        auto checking = paid->checkAgain(sender);
        end = co_await std::move(checking);
    } else {
        // The run goes at exactly the total the person confirmed, under an operation id where the tool takes one.
        PaidCallRequest request{QStringLiteral("agent_run"),
            {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("action"), JSONValue("start")}}};
        request.takesOperationID = road.declaresOpID;
        paid->setQuote(PaidCallQuote{expected.total, std::nullopt});
        auto sending = paid->send(std::move(request), sender, PaidWorkPlace{storyboardID, std::nullopt, std::nullopt});
        end = co_await std::move(sending);
    }
    if (!self)
        co_return;
    // Comes before the token check, so the flag is cleared even when the outcome itself is no
    // longer to be shown.
    if (m_startingOwner == owner)
        m_starting = false;
    if (m_identity == token && paid) {
        switch (end) {
        case PaidCallEnd::answered:
            // A start settled by the status read shows what the read said.
            if (!settledByStatus)
                m_phase = {Phase::Kind::running, {}};
            break;
        case PaidCallEnd::refused:
            try {
                // Rethrown to sort by type: a PaidCallRefusal brings a text ready to show,
                // anything else is put into words by actionFailureMessage. std::rethrow_exception
                // needs a non-null pointer, so a refused end relies on lastFailure() being set.
                std::rethrow_exception(paid->lastFailure());
            } catch (const PaidCallRefusal &refusal) {
                m_error = refusal.message();
            } catch (...) {
                m_error = actionFailureMessage(paid->lastFailure());
            }
            break;
        case PaidCallEnd::lost:
            // A start without an operation id is not sent blind either: Check again reads the run first.
            m_error = paid->receipt() && !paidCallRepeatable(*paid->receipt()) ? paidCallLostText() : paid->lostText();
            break;
        case PaidCallEnd::mismatched:
            m_error = paid->lostText();
            break;
        case PaidCallEnd::onItsWay:
            m_error = paidCallOnItsWayText();
            break;
        }
    }
    // Emitted even when the token has changed, since the busy flag may have been cleared above.
    emit changed();
}

} // namespace tessary
