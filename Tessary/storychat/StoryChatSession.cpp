/*
 * Carries one story-chat request at a time from submission to the director's answer, over a chain
 * of remote tool calls that can stop on the way and be resumed. submit stores the request, perform
 * runs runRoad over it, and progress is written back through updatePending so that a later perform
 * skips what is done. The paid message goes through deliverMessage, which holds its receipt when
 * the answer is lost, and followTurn polls a turn until it ends. A change of account or the
 * session's destruction during a wait ends the road as a cancellation.
 */
#include "Tessary/storychat/StoryChatSession.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/ActionSchemaCheck.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>

namespace tessary {

namespace {

constexpr char kCreateAction[] = "create_storychat_project";
constexpr char kSendTool[] = "storychat_send_message";

// The message's answer was not taken: lost on the way, or naming another request. Its receipt stays held.
class HeldMessage final : public std::runtime_error {
public:
    explicit HeldMessage(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

QString text(const char *english)
{
    return mcp::clientText(english);
}

// An id, code or text of an answer: strings as they are, numbers in plain form (a turn id goes back to the server
// exactly as it came), booleans as "true"/"false"; none otherwise.
std::optional<QString> memberText(const JSONValue::Object &answer, const char *key)
{
    const auto found = answer.find(QString::fromLatin1(key));
    if (found == answer.end())
        return std::nullopt;
    return found->second.plainText();
}

// A required id of an answer; MCPClientError::invalidResponse when missing.
QString requiredText(const JSONValue::Object &answer, const char *key)
{
    // An id of another kind (true, an object) or a blank one names nothing.
    auto value = paidAnswerID(answer, QString::fromLatin1(key));
    if (!value)
        throw MCPClientError::invalidResponse();
    return std::move(*value);
}

// A missing member reads as false, so a flag counts only when the answer states it.
bool flag(const JSONValue::Object &answer, const char *key)
{
    const auto found = answer.find(QString::fromLatin1(key));
    return found != answer.end() && found->second.asBool() == true;
}

JSONValue::Object arguments(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    return JSONValue::Object(members.begin(), members.end());
}

// Known codes come before the server's own words: THREAD_BUSY shows the fixed wording even when
// the answer also carries an error text. The general line is left for an answer with neither.
QString endedTurnMessage(const std::optional<QString> &errorCode, const std::optional<QString> &errorText)
{
    if (errorCode == QLatin1String("THREAD_BUSY"))
        return text("The director is busy with another request in this chat. Wait for it to finish; this request has "
                    "not started.");
    if (errorCode == QLatin1String("NEVER_STARTED"))
        return text("The server did not start this request. You can close it and send a new one with confirmation.");
    if (errorCode == QLatin1String("MCP_SPEND_DENIED"))
        return text("Work stopped because of the key budget or permissions. Check history and connection settings.");
    if (errorCode == QLatin1String("INTERRUPTED") || errorCode == QLatin1String("INTERNAL"))
        return text("The connection to the worker was interrupted. Some work may have completed and been charged. "
                    "Review the chat and project before a new request.");
    if (errorText)
        return *errorText;
    return text("Request stopped. Review history before starting again.");
}

// Covers LF, VT, FF and CR (0x0A to 0x0D), NEL (0x85) and the Unicode line and paragraph
// separators. A CR LF pair counts as two breaks, which answerLine passes over as an empty line.
bool isLineBreak(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// Tab is named by itself because Unicode files it under control characters; a no-break space does
// fall in Separator_Space.
bool isHorizontalSpace(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

} // namespace

StoryChatSession::StoryChatSession(Defaults &defaults, Sleeper &sleeper, QObject *parent)
    : StoryChatSession(defaults, sleeper, Records::perAccount, parent)
{
}

StoryChatSession::StoryChatSession(Defaults &defaults, Sleeper &sleeper, Records records, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
    , m_records(records)
{
}

QString StoryChatSession::storageKey(const QString &scope)
{
    return QStringLiteral("storychat.intent.") + defaultsKeyPart(scope);
}

// The length of the scope part stands before it so that two pairs cannot run together into one
// key: parts "a.b" and "c" end in 3.a.b.c, while "a" and "b.c" end in 1.a.b.c.
QString StoryChatSession::threadStorageKey(const QString &scope, const QString &threadID)
{
    const QString scopePart = defaultsKeyPart(scope);
    return QStringLiteral("storychat.threadIntent.") + QString::number(scopePart.size()) + QLatin1Char('.') + scopePart
        + QLatin1Char('.') + defaultsKeyPart(threadID);
}

// With per-thread records the key follows the request's own thread and not the one shown, so a
// request still saves to its own record after the chat has moved on.
QString StoryChatSession::recordKey(const StoryChatIntent &intent) const
{
    if (m_records == Records::perThread)
        return threadStorageKey(intent.scope, intent.threadID.value_or(QString()));
    return storageKey(intent.scope);
}

// MARK: - The paid message

void StoryChatSession::setSavedWork(SavedWork *savedWork)
{
    if (m_savedWork == savedWork)
        return;
    // Connections to the earlier object are cut first; left in place they would keep calling
    // noteKeptMessage for receipts this session no longer reads.
    if (m_savedWork) {
        disconnect(m_savedWork, nullptr, this, nullptr);
        if (PaidFollowers *followers = PaidFollowers::of(m_savedWork))
            disconnect(followers, nullptr, this, nullptr);
    }
    m_savedWork = savedWork;
    if (m_savedWork)
        connect(m_savedWork, &SavedWork::changed, this, &StoryChatSession::noteKeptMessage);
    // The held message answered with its turn wherever it was checked (the message road's follower): the pending
    // request takes the turn, and its owner follows it as after its own delivery.
    if (PaidFollowers *followers = PaidFollowers::of(m_savedWork)) {
        connect(followers, &PaidFollowers::handedOver, this,
            [this](const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer) {
                // An answer is taken only outside a run, since a run records the turn itself, and
                // only for a pending request without a message turn whose id is the receipt's road
                // key. Receipts of other requests or roads are ignored.
                if (m_running || !m_pending || m_pending->messageTurnID || sent.road != QLatin1String(kMessageRoad)
                    || sent.roadKey != m_pending->id || !answer)
                    return;
                const std::optional<QString> turn = memberText(*answer, "turn_id");
                if (!turn)
                    return;
                StoryChatIntent progress = *m_pending;
                progress.messageTurnID = turn;
                // updatePending throws when the request belongs to an account that is no longer
                // current. A slot has no caller to pass that to, so it ends here with nothing
                // announced.
                try {
                    updatePending(progress);
                } catch (const CancellationError &) {
                    return;
                }
                // Everything is cleared before deliveredElsewhere goes out, so a listener that
                // answers it with perform finds the turn recorded and only follows it.
                m_heldMessage.reset();
                setError(std::nullopt);
                emit lostMessageChanged();
                emit deliveredElsewhere();
            });
    }
    noteKeptMessage();
}

std::optional<ConfirmedCallReceipt> StoryChatSession::lostMessage() const
{
    // Nothing is called lost during a run, which may be delivering this very message; code inside
    // the run asks keptMessage, which lacks this condition.
    return m_running ? std::nullopt : keptMessage();
}

// Finds the unanswered receipt of the pending message by the request's id. With saved work
// attached that is the only source; m_heldMessage serves a session without it. Once a message turn
// is known, nothing is held.
std::optional<ConfirmedCallReceipt> StoryChatSession::keptMessage() const
{
    if (!m_pending || m_pending->messageTurnID)
        return std::nullopt;
    std::optional<ConfirmedCallReceipt> held;
    if (m_savedWork)
        held = m_savedWork->keptReceipt(QString::fromLatin1(kMessageRoad), m_pending->id);
    else if (m_heldMessage && m_heldMessage->roadKey == m_pending->id)
        held = m_heldMessage;
    // A receipt reported as on its way is withheld, so that it is not sent a second time beside
    // the call already carrying it.
    if (!held || paidReceiptOnItsWay(m_savedWork, held->id))
        return std::nullopt;
    return held;
}

bool StoryChatSession::messageOnItsWay() const
{
    // m_running alone does not tell, because a run also creates films, renames them and follows
    // turns. The message counts as on its way once deliverMessage has set the held receipt for
    // this request.
    return m_running && m_heldMessage && m_pending && m_heldMessage->roadKey == m_pending->id;
}

// The lost text is set only when no error stands, so a more exact failure is not written over. The
// signal goes out on every call, changed or not.
void StoryChatSession::noteKeptMessage()
{
    // A request restored before the saved work was read shows its lost message once the receipts are there.
    if (!m_running && !m_error && lostMessage())
        setError(paidCallLostText());
    emit lostMessageChanged();
}

// Returns the turn id of the delivered message. A kept receipt is sent again unchanged, otherwise
// a new paid call is built; both use the same sender, which leaves the turn id or the exception in
// shared slots. The outcome then becomes the return value, the refusal as it was first thrown, or
// a HeldMessage that leaves the request pending.
QCoro::Task<QString> StoryChatSession::deliverMessage(StoryChatIntent asked, QString thread, std::optional<QString> project,
    WorkspaceToolCaller toolCaller)
{
    QPointer<StoryChatSession> self(this);
    // The sender captures these pointers by value, so it owns what it writes to and needs neither
    // the session nor a reference into this coroutine.
    const auto answer = std::make_shared<std::optional<QString>>();
    const auto thrown = std::make_shared<std::exception_ptr>();
    const PaidCall::Sender sender = [toolCaller, answer, thrown](const ConfirmedCallReceipt &sent) -> QCoro::Task<> {
        JSONValue::Object delivered;
        try {
            delivered = co_await toolCaller(sent.toolName, sent.arguments);
        } catch (const StoryChatRemoteError &remote) {
            // The service took this op_id before: its turn is this message's.
            if (paidCallTakenBefore(remote.code()) && remote.turnID()) {
                *answer = remote.turnID();
                co_return;
            }
            *thrown = std::current_exception();
            // The paid road is given a refusal, while the first exception stays in thrown; it is
            // rethrown later because perform still needs its error code.
            throw PaidCallRefusal(actionFailureMessage(*thrown));
        } catch (...) {
            *thrown = std::current_exception();
            // Other failures go on as they are, and the paid road decides from them how the call
            // ended.
            throw;
        }
        // Another request's answer is not this one's delivery. Its charge is not checked: a reply is charged from
        // the estimate on, the work it does may cost more.
        ConfirmedCallReceipt read = sent;
        read.expectedCost.reset();
        // Read by the road's one rule, as Activity reads it: a message not taken, a moved price or a failure is said
        // as it is; one naming no turn stays held (below).
        const PaidAnswerReading reading = readPaidAnswer(read, delivered);
        if (reading.said != PaidAnswerReading::Said::unreadable)
            endUnlessTaken(reading);
        std::optional<QString> turn = memberText(delivered, "turn_id");
        if (!turn)
            throw MCPClientError::invalidResponse();
        *answer = std::move(turn);
    };
    // Check again: the held call exactly as it went. Otherwise a new call through the paid road, its receipt on disk
    // before anything is sent.
    PaidCallOutcome outcome;
    if (std::optional<ConfirmedCallReceipt> kept = keptMessage()) {
        // Setting the held copy makes messageOnItsWay true for this second sending, so another
        // press meanwhile says so instead of sending.
        m_heldMessage = kept;
        emit lostMessageChanged();
        // One without an operation id (kept by an earlier version) would be a second message to the service: it is
        // never sent again.
        if (!paidCallRepeatable(*kept))
            throw HeldMessage(paidCallHeldText(*kept));
        auto sending = sendPaidReceipt(m_savedWork, *kept, sender);
        outcome = co_await std::move(sending);
    } else {
        JSONValue::Object sendArguments = arguments({{QStringLiteral("thread_id"), JSONValue(thread)},
            {QStringLiteral("content"), JSONValue(asked.content)}});
        // A missing or empty model and an empty picture list are left out of the arguments, while
        // creativity is sent whenever it is set.
        if (asked.model && !asked.model->isEmpty())
            sendArguments.emplace(QStringLiteral("model"), JSONValue(*asked.model));
        if (asked.creativity)
            sendArguments.emplace(QStringLiteral("creativity"), JSONValue(*asked.creativity));
        if (asked.imageIDs && !asked.imageIDs->isEmpty()) {
            JSONValue::Array ids;
            for (const QString &imageID : *asked.imageIDs)
                ids.emplace_back(imageID);
            sendArguments.emplace(QStringLiteral("uploaded_image_ids"), JSONValue(std::move(ids)));
        }
        // For a request with id r1 the message's operation id is r1.message, beside r1.thread,
        // r1.project and r1.title for other steps. They derive from the saved id alone, so a
        // repeated step carries the same one.
        PaidCall paid(m_savedWork, QString::fromLatin1(kMessageRoad), asked.id);
        // The message's own operation id; the estimate the person saw (or the rule allowed) as its expected cost,
        // when the service takes one.
        paid.setQuote({asked.messageCost.value_or(0), asked.id + QStringLiteral(".message")});
        PaidCallRequest request;
        request.toolName = QString::fromLatin1(kSendTool);
        request.arguments = std::move(sendArguments);
        // Tells a missing estimate from a real price of 0, since the quote above holds 0 in both
        // cases.
        request.sendsExpectedCost = asked.messageCost.has_value();
        request.details.prompt = asked.content;
        // The call on its way is this session's held message.
        connect(&paid, &PaidCall::changed, this, [this, held = &paid] {
            // The receipt is compared as well, so that repeated change signals during one sending
            // announce it once.
            if (held->isSending() && held->receipt() && m_heldMessage != held->receipt()) {
                m_heldMessage = held->receipt();
                emit lostMessageChanged();
            }
        });
        // The receipt names the film the message is about.
        auto sending = paid.send(std::move(request), sender, PaidWorkPlace{std::move(project), {}, {}});
        const PaidCallEnd end = co_await std::move(sending);
        // The session may have been destroyed during the wait; no member may be touched before
        // this check.
        if (!self)
            throw CancellationError();
        outcome = PaidCallOutcome{end, paid.lastFailure()};
        // A lost or mismatched answer leaves the receipt held, which lets a session without saved
        // work find it through keptMessage and send it again.
        if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched)
            m_heldMessage = paid.receipt();
    }
    if (!self)
        throw CancellationError();
    // An answer and a refusal both settle the receipt, so the held copy goes. The other ends leave
    // the switch and throw HeldMessage, which does not mark the message refused, so
    // withdrawRefused has no refusal to act on.
    switch (outcome.end) {
    case PaidCallEnd::answered:
        m_heldMessage.reset();
        emit lostMessageChanged();
        co_return **answer;
    case PaidCallEnd::refused:
        m_heldMessage.reset();
        m_messageRefused = true;
        emit lostMessageChanged();
        // The sender's own exception is preferred because it can be a StoryChatRemoteError, whose
        // code perform hands to setFailure; the paid road's failure is used when the sender
        // recorded none.
        std::rethrow_exception(*thrown ? *thrown : outcome.failure);
    case PaidCallEnd::lost:
    case PaidCallEnd::onItsWay:
        break;
    case PaidCallEnd::mismatched:
        // Rethrowing is how the stored exception's type is found out: a PaidAnswerMismatch
        // supplies its own message, and another type falls through to the general lost text.
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const PaidAnswerMismatch &mismatch) {
            throw HeldMessage(mismatch.message());
        } catch (...) {
        }
        break;
    }
    throw HeldMessage(paidCallLostText());
}

// Gives up a lost message and hands back its request, to be asked as a new one. The receipt is set
// aside first, and the saved request is removed only once that succeeded, so a refusal by the disk
// leaves both in place.
std::optional<StoryChatIntent> StoryChatSession::makeAnother()
{
    if (m_running)
        return std::nullopt;
    const std::optional<ConfirmedCallReceipt> held = lostMessage();
    if (!held)
        return std::nullopt;
    if (!setAsidePaidReceipt(m_savedWork, *held)) {
        // Still held: the disk refused to set it aside, and nothing new is asked for; the film's chat carries it on
        // by itself when it opens again, and the person is told so.
        setError(paidCallNotSetAsideText(HeldCallGoesOn::whenItsChatOpens));
        return std::nullopt;
    }
    m_heldMessage.reset();
    // The record is removed while m_pending still has the old id, because removeRecord compares
    // ids. The copy then gets a fresh id, and with it new operation ids, and loses the cost quoted
    // for the earlier message.
    StoryChatIntent another = *m_pending;
    removeRecord(*m_pending);
    another.id = StoryChatIntent::freshID();
    another.messageCost.reset();
    setPending(std::nullopt);
    setError(std::nullopt);
    setStatus(QString());
    setPartialText(QString());
    setFailure(false, false, std::nullopt);
    emit lostMessageChanged();
    return another;
}

// MARK: - Storage

void StoryChatSession::savePending()
{
    if (!m_pending)
        return;
    QByteArray data;
    try {
        data = m_pending->encoded();
    } catch (const JSONEncodeError &) {
        return; // what was saved before stays
    }
    // Written and synced before the next remote step, so that a program that ends in the middle of
    // that step can resume from here.
    m_defaults.setValue(recordKey(*m_pending), data);
    m_defaults.sync();
}

std::optional<QByteArray> StoryChatSession::savedIntentData(const QString &scope) const
{
    // Without a shown thread there is no per-thread key to build, and the account-wide record is
    // not read in its place.
    if (m_records == Records::perThread && !m_shownThread)
        return std::nullopt;
    const QString key = m_records == Records::perThread ? threadStorageKey(scope, *m_shownThread) : storageKey(scope);
    if (!m_defaults.contains(key))
        return std::nullopt;
    return m_defaults.data(key);
}

std::optional<StoryChatIntent> StoryChatSession::savedIntent(const QString &key) const
{
    if (!m_defaults.contains(key))
        return std::nullopt;
    return StoryChatIntent::decoded(m_defaults.data(key));
}

// Deletes the record only when it decodes and carries this request's id, so a newer request saved
// under the same key survives the end of an older one.
void StoryChatSession::removeRecord(const StoryChatIntent &intent)
{
    const QString key = recordKey(intent);
    const std::optional<StoryChatIntent> saved = savedIntent(key);
    if (!saved || saved->id != intent.id)
        return;
    m_defaults.remove(key);
    m_defaults.sync();
}

// Publishes and saves progress together. The scope is checked before either, so a step that
// finishes after the account changed does not put its request back on screen.
void StoryChatSession::updatePending(StoryChatIntent intent)
{
    if (!hasScope(intent.scope))
        throw CancellationError();
    setPending(std::move(intent));
    savePending();
}

// MARK: - Requests

void StoryChatSession::setScope(std::optional<QString> scope)
{
    // An unchanged scope must not reach restoreSaved, which would wipe the error, status and
    // partial text. A run of the earlier scope is not stopped here; it ends at its next scope
    // check.
    if (scope == m_scope)
        return;
    m_scope = std::move(scope);
    restoreSaved();
}

void StoryChatSession::showThread(std::optional<QString> threadID)
{
    if (m_records != Records::perThread || threadID == m_shownThread)
        return;
    // Stored even during a run: perform compares it with the thread it ran for and restores the
    // shown thread's request at the end.
    m_shownThread = std::move(threadID);
    // A request under way, or the shown thread's own, stays as it is.
    if (m_running || (m_pending && m_pending->threadID == m_shownThread))
        return;
    restoreSaved();
}

// Takes the pending request from the stored record of the current scope, or none, and clears the
// error, partial text, completed thread and failure left by the one before. noteKeptMessage comes
// last, because it shows the lost text only once no error stands.
void StoryChatSession::restoreSaved()
{
    std::optional<StoryChatIntent> restored;
    if (m_scope) {
        if (const auto data = savedIntentData(*m_scope))
            restored = StoryChatIntent::decoded(*data);
    }
    // A director chat carries on only the request of the thread it shows.
    if (restored && m_records == Records::perThread && restored->threadID != m_shownThread)
        restored.reset();
    const bool wasRestored = restored.has_value();
    setPending(std::move(restored));
    setError(std::nullopt);
    setPartialText(QString());
    if (m_completedThreadID) {
        m_completedThreadID.reset();
        emit completionChanged();
    }
    setFailure(false, false, std::nullopt);
    m_messageRefused = false;
    m_errorRead.reset();
    setStatus(wasRestored ? text("Request saved. Resume checking its status.") : QString());
    noteKeptMessage();
}

// Stores a request without sending it; perform does that. It throws while another one is pending
// or running, or when the request's scope is not the current one, and the earlier request then
// stays untouched.
void StoryChatSession::submit(StoryChatIntent intent)
{
    if (m_running || m_pending || !hasScope(intent.scope))
        throw MCPClientError::invalidResponse();
    setPending(std::move(intent));
    setWarning(std::nullopt);
    savePending();
}

void StoryChatSession::dismissAnswered()
{
    if (!m_answered)
        return;
    // Only the answer is cleared; the completed thread's id stays, though both are announced by
    // completionChanged.
    m_answered.reset();
    emit completionChanged();
}

void StoryChatSession::dismissPending(bool force)
{
    // A request can be closed only after its turn has ended, and one that needs review only with
    // force. After a mere connection error it stays, since its turn may still be running.
    if (!m_terminalFailure || m_running || (m_requiresReview && !force) || !m_pending)
        return;
    removeRecord(*m_pending);
    setPending(std::nullopt);
    setError(std::nullopt);
    setStatus(QString());
    setPartialText(QString());
    setFailure(false, false, std::nullopt);
}

// Hands back a request whose message was refused, together with the failure shown for it. A
// message turn means it was accepted, and a lost message may have been, so neither counts as
// refused; the latter is left to makeAnother.
std::optional<StoryChatSession::Refused> StoryChatSession::withdrawRefused()
{
    if (m_running || !m_pending || m_pending->messageTurnID || !m_error || lostMessage())
        return std::nullopt;
    // The failure as it was read when shown, unless another error was shown since.
    GenerationFailure failure =
        m_errorRead && m_errorRead->first == *m_error ? m_errorRead->second : classifyFailureMessage(*m_error);
    // A lack of credits qualifies without m_messageRefused too, for example when an earlier step
    // than the message reported it.
    if (!m_messageRefused && failure.kind != GenerationFailure::Kind::credits)
        return std::nullopt;
    m_messageRefused = false;
    m_errorRead.reset();
    // The request is copied before setPending clears it, and its record is removed while the copy
    // still has the id stored there.
    std::optional<Refused> withdrawn = Refused{*m_pending, std::move(failure)};
    removeRecord(withdrawn->intent);
    // The operation id of the refused message was spent on it: asked again, it goes as a new request.
    withdrawn->intent.id = StoryChatIntent::freshID();
    withdrawn->intent.messageCost.reset();
    setPending(std::nullopt);
    setError(std::nullopt);
    setStatus(QString());
    setPartialText(QString());
    setFailure(false, false, std::nullopt);
    return withdrawn;
}

// Runs the pending request and turns what stops it into published state instead of letting the
// road's exceptions out. Called again after a failure, it goes on from the saved progress.
QCoro::Task<> StoryChatSession::perform(WorkspaceToolCaller toolCaller)
{
    // A second press while the message is on its way sends nothing; it says so.
    if (messageOnItsWay())
        setStatus(paidCallOnItsWayText());
    if (m_running || !m_pending || !hasScope(m_pending->scope))
        co_return;
    // A copy, because updatePending replaces m_pending on the way while the checks after the run
    // need the scope and thread it started with.
    const StoryChatIntent intent = *m_pending;
    QPointer<StoryChatSession> self(this);
    setRunning(true);
    setError(std::nullopt);
    m_messageRefused = false;
    m_errorRead.reset();

    std::exception_ptr failure;
    try {
        auto road = runRoad(intent, std::move(toolCaller));
        co_await road;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A cancellation shows nothing, and neither does a failure of a request whose account is no
    // longer current, as its error would stand in the other account's chat.
    if (failure && !isCancellation(failure) && hasScope(intent.scope)) {
        // Nothing is on its way any more: the step it was at ("Sending to director…") is not said over what came of it.
        setStatus(QString());
        // Read from the failure itself: the amount a credits refusal names is not part of the words shown.
        const QString shown = actionFailureMessage(failure);
        // The words are kept beside the classification so that withdrawRefused can tell whether
        // the error on screen is still this one.
        m_errorRead = std::pair{shown, classifyFailure(failure)};
        setError(shown);
        try {
            // followTurn may already have set the two flags, so they are passed on unchanged and
            // only the remote code is new. A failure of another type leaves all three alone.
            std::rethrow_exception(failure);
        } catch (const StoryChatRemoteError &remote) {
            setFailure(m_terminalFailure, m_requiresReview, remote.code());
        } catch (...) {
        }
    }
    // m_running falls before lostMessageChanged, because lostMessage answers none while a run goes
    // on.
    setRunning(false);
    emit lostMessageChanged();
    // A director chat that moved to another thread while this one ran takes up that thread's saved request now.
    if (m_records == Records::perThread && !m_pending && m_shownThread && m_shownThread != intent.threadID)
        restoreSaved();
}

// Walks the request through film creation, title, director, board pictures and message. asked
// stays as it was at the start and decides which steps are skipped; progress gathers their results
// and is saved as they come. After a wait the session is checked before a member is touched, since
// it may have been deleted meanwhile.
QCoro::Task<> StoryChatSession::runRoad(StoryChatIntent intent, WorkspaceToolCaller toolCaller)
{
    QPointer<StoryChatSession> self(this);
    const auto alive = [&self] {
        if (!self)
            throw CancellationError();
    };
    const StoryChatIntent &asked = intent;
    StoryChatIntent progress = intent;
    std::optional<QString> thread = asked.threadID;
    std::optional<QString> project = asked.projectID;

    // Parameters mark a film still to be made. They are cleared only once the finished film's
    // conversation thread is known, so until then a resumed request enters this block again and
    // picks up at the first missing id.
    if (asked.parameters) {
        setStatus(text("Creating your film…"));
        auto askingSchema = toolCaller(QStringLiteral("storychat_action_schema"),
            arguments({{QStringLiteral("action"), JSONValue(kCreateAction)}}));
        const JSONValue::Object schemaAnswer = co_await askingSchema;
        alive();
        // The schema is asked for and checked on every entry, before anything is created. Only an
        // explicit false in available refuses; without that member the parameters alone decide.
        const auto schema = schemaAnswer.find(QStringLiteral("input_schema"));
        const auto available = schemaAnswer.find(QStringLiteral("available"));
        const bool refused = available != schemaAnswer.end() && available->second.asBool() == false;
        if (schema == schemaAnswer.end() || refused || !parametersMatch(*asked.parameters, schema->second))
            throw MCPClientError::transport(0,
                text("Project parameters do not match the current server schema. Refresh the connection."));

        if (!thread) {
            auto creatingThread = toolCaller(QStringLiteral("storychat_create_thread"),
                arguments({{QStringLiteral("op_id"), JSONValue(asked.id + QStringLiteral(".thread"))}}));
            const JSONValue::Object threadAnswer = co_await creatingThread;
            alive();
            thread = requiredText(threadAnswer, "thread_id");
            // Saved before the film is asked for, so that a resumed run does not create another
            // thread.
            progress.threadID = thread;
            updatePending(progress);
        }

        std::optional<QString> creationTurn = asked.creationTurnID;
        if (!creationTurn) {
            std::optional<JSONValue::Object> creationAnswer;
            try {
                auto creating = toolCaller(QStringLiteral("storychat_production_action"),
                    arguments({{QStringLiteral("thread_id"), JSONValue(*thread)},
                        {QStringLiteral("action"), JSONValue(kCreateAction)},
                        {QStringLiteral("parameters"), JSONValue(*asked.parameters)},
                        {QStringLiteral("confirm"), JSONValue(true)},
                        {QStringLiteral("op_id"), JSONValue(asked.id + QStringLiteral(".project"))}}));
                creationAnswer = co_await creating;
            } catch (const StoryChatRemoteError &remote) {
                // The service already accepted this creation under the same op_id: follow that turn.
                if (!paidCallTakenBefore(remote.code()) || !remote.turnID())
                    throw;
                creationTurn = remote.turnID();
            }
            alive();
            if (creationAnswer)
                creationTurn = requiredText(*creationAnswer, "turn_id");
            // The turn is saved before it is followed: an interruption of the wait then resumes
            // polling instead of ordering the film again.
            progress.creationTurnID = creationTurn;
            updatePending(progress);
        }

        // followTurn returns only for a completed turn, so its result can be read right after. A
        // result that names no storyboard stops the road, and the next run follows the same saved
        // turn.
        if (!project) {
            auto following = followTurn(*creationTurn, asked.scope, toolCaller);
            co_await following;
            alive();
            auto reading = actionResult(*creationTurn, toolCaller);
            const JSONValue::Object result = co_await reading;
            alive();
            project = requiredText(result, "storyboard_id");
            progress.projectID = project;
            updatePending(progress);
        }

        auto ensuring = toolCaller(QStringLiteral("storychat_ensure_thread"),
            arguments({{QStringLiteral("storyboard_id"), JSONValue(*project)},
                {QStringLiteral("purpose"), JSONValue("conversation")}}));
        const JSONValue::Object ensured = co_await ensuring;
        alive();
        // This may be another thread than the one the film was created through, so it replaces
        // that one for the remaining steps and the message.
        thread = requiredText(ensured, "thread_id");
        progress.threadID = thread;
        progress.parameters.reset();
        updatePending(progress);
    }

    const QString title = asked.title.value_or(QString()).trimmed();
    // titled is optional, and comparing with true makes an unset one count as still to do;
    // agentBound and boardPinned below are read the same way.
    if (!title.isEmpty() && project && asked.titled != true) {
        if (!thread)
            throw MCPClientError::invalidResponse();
        // A failed rename is not retried: the film keeps its default title rather than blocking the message. A
        // cancellation is no failure of the rename, though: it ends the road with the title still to set.
        std::exception_ptr renameFailure;
        try {
            auto renaming = toolCaller(QStringLiteral("storychat_production_action"),
                arguments({{QStringLiteral("thread_id"), JSONValue(*thread)},
                    {QStringLiteral("action"), JSONValue("rename_project")},
                    {QStringLiteral("parameters"),
                        JSONValue::object({{QStringLiteral("title"), graphemePrefix(title, kTitleLimit)}})},
                    {QStringLiteral("confirm"), JSONValue(true)},
                    {QStringLiteral("op_id"), JSONValue(asked.id + QStringLiteral(".title"))}}));
            const JSONValue::Object renamed = co_await renaming;
            alive();
            // A rename that answers with a turn is waited for, so the message goes out after it;
            // without a turn it counts as done.
            if (const auto renameTurn = memberText(renamed, "turn_id")) {
                auto followingRename = followTurn(*renameTurn, asked.scope, toolCaller);
                co_await followingRename;
            }
        } catch (...) {
            renameFailure = std::current_exception();
        }
        alive();
        if (renameFailure && isCancellation(renameFailure))
            std::rethrow_exception(renameFailure);
        progress.titled = true;
        updatePending(progress);
    }

    // A request without film parameters has to bring its thread with it, as nothing above would
    // have filled it in.
    if (!thread)
        throw MCPClientError::invalidResponse();

    if ((asked.agentID || asked.agentTask) && asked.agentBound != true) {
        if (!project)
            throw MCPClientError::invalidResponse();
        setStatus(text("Connecting your chosen director…"));
        JSONValue::Object bindArguments{{QStringLiteral("storyboard_id"), JSONValue(*project)}};
        // A task takes precedence: when both are set, agent_id is not sent.
        if (asked.agentTask)
            bindArguments.emplace(QStringLiteral("task"), JSONValue(*asked.agentTask));
        else
            bindArguments.emplace(QStringLiteral("agent_id"), JSONValue(*asked.agentID));
        auto binding = toolCaller(QStringLiteral("set_film_agent"), std::move(bindArguments));
        const JSONValue::Object bound = co_await binding;
        alive();
        const auto agent = bound.find(QStringLiteral("agent"));
        const JSONValue::Object *agentObject = agent == bound.end() ? nullptr : agent->second.asObject();
        const std::optional<QString> agentID = agentObject ? memberText(*agentObject, "id") : std::nullopt;
        if (!agentID || agentID->isEmpty())
            throw MCPClientError::invalidResponse();
        // The answer must match what was asked. For a task the returned agent has to carry the
        // same task and may have any id that is not empty; otherwise the very id asked for must
        // come back. A mismatch stops the road before the message is sent.
        if (asked.agentTask) {
            const auto task = agentObject->find(QStringLiteral("task"));
            if (task == agentObject->end() || task->second.asString() != asked.agentTask)
                throw MCPClientError::invalidResponse();
        } else if (agentID != asked.agentID) {
            throw MCPClientError::invalidResponse();
        }
        progress.agentID = agentID;
        progress.agentBound = true;
        updatePending(progress);
    }

    // A picture that fails leaves a warning and the next one is tried; boardPinned is then set all
    // the same, so it is not tried again. A cancellation leaves before that, and a resumed run
    // goes through all pictures with the same operation ids, such as r1.product.0 and
    // r1.product.1.
    if (asked.boardPictures && !asked.boardPictures->empty() && project && asked.boardPinned != true) {
        setStatus(text("Adding your product to the film board…"));
        for (size_t index = 0; index < asked.boardPictures->size(); ++index) {
            const StoryChatIntent::BoardPicture &picture = (*asked.boardPictures)[index];
            std::exception_ptr pinFailure;
            try {
                auto pinning = toolCaller(QStringLiteral("add_board_reference"),
                    arguments({{QStringLiteral("storyboard_id"), JSONValue(*project)},
                        {QStringLiteral("image_url"), JSONValue(picture.url)},
                        {QStringLiteral("label"), JSONValue(picture.label)},
                        {QStringLiteral("asset_type"), JSONValue("prop")},
                        {QStringLiteral("op_id"),
                            JSONValue(asked.id + QStringLiteral(".product.") + QString::number(index))}}));
                co_await pinning;
            } catch (...) {
                pinFailure = std::current_exception();
            }
            alive();
            if (pinFailure && isCancellation(pinFailure))
                std::rethrow_exception(pinFailure);
            if (pinFailure)
                setWarning(text("Couldn't add the product picture to the film board"));
        }
        progress.boardPinned = true;
        updatePending(progress);
    }

    // A turn recorded by an earlier run, or handed over by the message road's follower, skips the
    // delivery, so resuming does not send the message again.
    std::optional<QString> messageTurn = asked.messageTurnID;
    if (!messageTurn) {
        setStatus(text("Sending to director…"));
        auto delivering = deliverMessage(asked, *thread, project, toolCaller);
        messageTurn = co_await delivering;
        alive();
        progress.messageTurnID = messageTurn;
        updatePending(progress);
    }

    auto followingMessage = followTurn(*messageTurn, asked.scope, toolCaller);
    co_await followingMessage;
    alive();
    // The scope is checked once more before the answer is published, so that it does not appear as
    // completed under another account.
    throwUnlessScope(asked.scope);
    m_completedThreadID = thread;
    // m_partialText still holds the text of the last status answer here; it has to be read before
    // it is cleared below.
    m_answered = Answered{*thread, answerLine(m_partialText)};
    emit completionChanged();
    // progress and not asked, because a per-thread key depends on the thread, which may have
    // changed on the way.
    removeRecord(progress);
    setPending(std::nullopt);
    setStatus(QString());
    setPartialText(QString());
}

// MARK: - Turns

QCoro::Task<> StoryChatSession::followTurn(QString turnID, QString scope, WorkspaceToolCaller toolCaller)
{
    QPointer<StoryChatSession> self(this);
    // Polls until the turn is completed, the only way to return normally. A turn that ended
    // otherwise or needs attention, an unknown status, a changed account and too many polls all
    // leave by an exception.
    for (int polls = 0;;) {
        throwUnlessScope(scope);
        auto asking = toolCaller(QStringLiteral("storychat_turn_status"),
            arguments({{QStringLiteral("turn_id"), JSONValue(turnID)}}));
        const JSONValue::Object answer = co_await asking;
        if (!self)
            throw CancellationError();
        // Checked again because the account may have changed during the call, and this answer's
        // text must not reach the new one's screen.
        throwUnlessScope(scope);

        // Only a turn of kind "message" shows its text; for another kind, such as a film's
        // creation, the partial text is emptied.
        const bool message = memberText(answer, "kind") == QLatin1String("message");
        setPartialText(message ? memberText(answer, "partial_text").value_or(QString()) : QString());
        const QString status = memberText(answer, "status").value_or(QString());
        // Tested before needs_attention, so a completed turn returns even with that flag set.
        if (status == QLatin1String("completed"))
            co_return;
        const bool ended = status == QLatin1String("failed") || status == QLatin1String("cancelled")
            || status == QLatin1String("interrupted");
        const bool needsAttention = flag(answer, "needs_attention");
        if (ended || needsAttention) {
            const auto errorCode = memberText(answer, "error_code");
            // Ending and review are separate. A running turn that needs attention gives review
            // without a terminal failure, and dismissPending then keeps the request even with
            // force; an interrupted turn gives both and can be closed with force.
            const bool review = status == QLatin1String("interrupted") || errorCode == QLatin1String("INTERRUPTED")
                || errorCode == QLatin1String("INTERNAL") || needsAttention;
            setFailure(ended, review, errorCode);
            throw MCPClientError::transport(0, endedTurnMessage(errorCode, memberText(answer, "error")));
        }
        // A missing or unfamiliar status stops the polling at once instead of using up the
        // remaining polls.
        if (status != QLatin1String("queued") && status != QLatin1String("running"))
            throw MCPClientError::invalidResponse();

        setStatus(flag(answer, "cancel_requested") ? text("Stopping…") : text("Director is working…"));
        auto waiting = m_sleeper.sleepFor(kTurnPollInterval);
        co_await waiting;
        if (!self)
            throw CancellationError();
        // Counted after the pause: a limit of 3 would allow three status calls and three pauses.
        // Creation and message turns are saved by then, so another perform goes on polling the
        // same turn.
        if (++polls >= kMaxTurnPolls)
            throw MCPClientError::transport(0, text("No response yet. Resume checking; generation will not run again."));
    }
}

// Asks the service to stop the turn and leaves the pending request as it is; the run following the
// turn learns the end from its status. It does not test m_running, so it can be used while perform
// waits.
QCoro::Task<> StoryChatSession::cancel(WorkspaceToolCaller toolCaller)
{
    if (!m_pending)
        co_return;
    // The message turn is the later of the two, so it is the one to stop when both are known.
    // Before either exists there is nothing to cancel.
    const std::optional<QString> turn = m_pending->messageTurnID ? m_pending->messageTurnID
                                                                 : m_pending->creationTurnID;
    if (!turn)
        co_return;
    QPointer<StoryChatSession> self(this);
    std::exception_ptr failure;
    try {
        auto stopping = toolCaller(QStringLiteral("storychat_cancel_turn"),
            arguments({{QStringLiteral("turn_id"), JSONValue(*turn)}}));
        co_await stopping;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || (failure && isCancellation(failure)))
        co_return;
    if (failure)
        setError(actionFailureMessage(failure));
    else
        setStatus(text("Stop requested. Work already completed is charged."));
}

// Returns the first line with more than spaces and tabs, trimmed and cut to kAnswerLineLimit
// graphemes, or an empty string. In two spaces, a line break and " Hi there " the first line trims
// to nothing, start moves to 3 and the second gives "Hi there".
QString StoryChatSession::answerLine(const QString &text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        qsizetype first = start;
        qsizetype last = end;
        while (first < last && isHorizontalSpace(text[first]))
            ++first;
        while (last > first && isHorizontalSpace(text[last - 1]))
            --last;
        if (last > first)
            return graphemePrefix(QStringView(text).mid(first, last - first), kAnswerLineLimit);
        // Steps over the break. On the last line end equals the size, so start passes it and the
        // loop stops.
        start = end + 1;
    }
    return QString();
}

// MARK: - Published state

void StoryChatSession::throwUnlessScope(const QString &scope) const
{
    // Reported as a cancellation because perform ends on one without showing an error.
    if (!hasScope(scope))
        throw CancellationError();
}

// Like the setters below, it emits only on a real change and after storing the value, so a slot
// reads the new one and polls with equal values stay silent.
void StoryChatSession::setPending(std::optional<StoryChatIntent> pending)
{
    if (m_pending == pending)
        return;
    m_pending = std::move(pending);
    emit pendingChanged();
}

void StoryChatSession::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void StoryChatSession::setStatus(QString status)
{
    if (m_status == status)
        return;
    m_status = std::move(status);
    emit statusChanged();
}

void StoryChatSession::setPartialText(QString text)
{
    if (m_partialText == text)
        return;
    m_partialText = std::move(text);
    emit partialTextChanged();
}

void StoryChatSession::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

// The three values share one signal, sent after all are stored, so a listener does not see a new
// code beside old flags.
void StoryChatSession::setFailure(bool terminalFailure, bool requiresReview, std::optional<QString> lastErrorCode)
{
    if (m_terminalFailure == terminalFailure && m_requiresReview == requiresReview && m_lastErrorCode == lastErrorCode)
        return;
    m_terminalFailure = terminalFailure;
    m_requiresReview = requiresReview;
    m_lastErrorCode = std::move(lastErrorCode);
    emit failureChanged();
}

void StoryChatSession::setWarning(std::optional<QString> warning)
{
    if (m_warning == warning)
        return;
    m_warning = std::move(warning);
    emit warningChanged();
}

} // namespace tessary
