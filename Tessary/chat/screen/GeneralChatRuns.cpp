// The runs the thread's cards make on the service: a chat generation made again and a proposal run, each priced
// first and then sent as its message's paid call, and a film made of a chat's script.
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/screen/ChatCardRules.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/ProposalQuote.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/ChatServices.h"

namespace tessary::GeneralChat {

namespace {

constexpr double kReadTimeout = ChatToolTimeouts::standard;
// The paid road of a proposal's or a generation's run, one call per message.
const char kProposalRoad[] = "chat.proposal";

} // namespace

// --- Making a chat generation again ---

void GeneralChatController::cancelRetry()
{
    if (!m_retrying)
        return;
    m_retrying.reset();
    emit retryingChanged();
}

void GeneralChatController::requestRetryQuote(const QString &messageID, JSONValue::Object arguments)
{
    m_changes.start(QStringLiteral("retry:") + messageID, [this, messageID, arguments](CancellationToken) {
        return quoteRetry(messageID, arguments);
    });
}

QCoro::Task<> GeneralChatController::quoteRetry(QString messageID, JSONValue::Object arguments)
{
    const QPointer<GeneralChatController> self(this);
    m_retryFailures.erase(messageID);
    emit threadChanged();
    // A run whose answer was lost is asked for again as it was sent: a new quote would start (and charge) it twice.
    if (paidRun(messageID).isLost()) {
        co_await runConfirmedRetry(RetryRun{QUuid::createUuid(), messageID, {}, 0});
        co_return;
    }
    JSONValue::Object reply;
    try {
        reply = co_await m_services.callTool(QStringLiteral("chat_run_proposal"), arguments, kReadTimeout);
    } catch (...) {
        if (self && !isCancellation(std::current_exception())) {
            m_retryFailures[messageID] = classifyFailure(std::current_exception()).message;
            emit threadChanged();
        }
        co_return;
    }
    if (!self)
        co_return;
    const std::optional<double> price = quotedPrice(reply);
    if (!price) {
        // Never taken as free: nothing is asked and nothing made.
        m_retryFailures[messageID] = applicationText(QStringLiteral("The server did not name a price for this"));
        emit threadChanged();
        co_return;
    }
    m_retrying = RetryRun{QUuid::createUuid(), messageID, std::move(arguments), *price, quotedOperationID(reply)};
    emit retryingChanged();
}

void GeneralChatController::confirmRetry()
{
    if (!m_retrying)
        return;
    const RetryRun run = *std::exchange(m_retrying, std::nullopt);
    emit retryingChanged();
    m_changes.start(QStringLiteral("retry:") + run.messageID, [this, run](CancellationToken) { return runConfirmedRetry(run); });
}

QCoro::Task<> GeneralChatController::runConfirmedRetry(RetryRun run)
{
    const QPointer<GeneralChatController> self(this);
    const std::optional<QString> failure = co_await sendConfirmedRun(run);
    if (self && failure) {
        m_retryFailures[run.messageID] = *failure;
        emit threadChanged();
    }
}

PaidCall &GeneralChatController::paidRun(const QString &messageID)
{
    std::unique_ptr<PaidCall> &paid = m_paidRuns[messageID];
    if (!paid) {
        paid = std::make_unique<PaidCall>(m_services.savedWork.data(), QString::fromLatin1(kProposalRoad), messageID);
        // A run of this message whose answer was lost before (also before a quit) is the one sent again.
        paid->pickUpKept();
    }
    return *paid;
}

bool GeneralChatController::hasUnansweredRun(const QString &messageID) const
{
    if (const auto found = m_paidRuns.find(messageID); found != m_paidRuns.end())
        return found->second->isLost();
    return m_services.savedWork && m_services.savedWork->keptReceipt(QString::fromLatin1(kProposalRoad), messageID);
}

QCoro::Task<std::optional<QString>> GeneralChatController::sendConfirmedRun(RetryRun run)
{
    const QPointer<GeneralChatController> self(this);
    // The paid road: the receipt is written before the call goes out; a lost answer keeps it, and the next run of
    // the message sends exactly that call again.
    PaidCall &paid = paidRun(run.messageID);
    const CallTool call = m_services.callTool;
    const PaidCall::Sender sender = [call](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        const JSONValue::Object answer = co_await call(receipt.toolName, receipt.arguments, ChatToolTimeouts::confirmed);
        // An answer for another request or cost is no answer to this one; any other is read by the road's one
        // rule, as Activity reads it: only one naming its started run took it, one naming nothing stays held.
        endUnlessTaken(readPaidAnswer(receipt, answer));
    };
    PaidCallEnd end = PaidCallEnd::answered;
    if (paid.isLost()) {
        end = co_await paid.checkAgain(sender);
    } else {
        paid.setQuote({run.cost, run.opID});
        PaidCallRequest request;
        request.toolName = QStringLiteral("chat_run_proposal");
        request.arguments = std::move(run.arguments);
        request.details.prompt = m_selected ? m_selected->title : QString();
        end = co_await paid.send(std::move(request), sender);
    }
    if (!self)
        co_return std::nullopt;
    switch (end) {
    case PaidCallEnd::answered:
        break;
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched:
        co_return paid.lostText();
    case PaidCallEnd::onItsWay:
        co_return paidCallOnItsWayText();
    case PaidCallEnd::refused:
        if (!paid.lastFailure() || isCancellation(paid.lastFailure()))
            co_return std::nullopt;
        co_return classifyFailure(paid.lastFailure()).message;
    }
    (void)co_await loadThread(CancellationToken());
    if (self && m_sending)
        co_await m_sending->followTurn();
    co_return std::nullopt;
}

// --- Running a proposal from its card ---

void GeneralChatController::askRunProposal(ProposalRunRequest request)
{
    m_askingProposal = std::move(request);
    emit askingProposalChanged();
}

void GeneralChatController::confirmProposal()
{
    if (!m_askingProposal)
        return;
    const ProposalRunRequest request = *std::exchange(m_askingProposal, std::nullopt);
    emit askingProposalChanged();
    requestRunProposal(request.messageID, request.provider, request.aspect, request.resolution, request.price);
}

void GeneralChatController::cancelProposal()
{
    if (!m_askingProposal)
        return;
    m_askingProposal.reset();
    emit askingProposalChanged();
}

std::optional<QString> GeneralChatController::proposalFailure(const QString &messageID) const
{
    const auto found = m_proposalFailures.find(messageID);
    if (found != m_proposalFailures.end())
        return found->second;
    // A run lost before this launch: its receipt says so until it is checked again.
    if (hasUnansweredRun(messageID))
        return paidCallLostText();
    return std::nullopt;
}

void GeneralChatController::requestRunProposal(const QString &messageID, const QString &provider,
    const QString &aspect, const QString &resolution, std::optional<double> shownPrice)
{
    if (m_runningProposals.contains(messageID))
        return;
    m_changes.start(QStringLiteral("proposal:") + messageID,
        [this, messageID, provider, aspect, resolution, shownPrice](CancellationToken) -> QCoro::Task<> {
            const QPointer<GeneralChatController> self(this);
            const std::optional<QString> failure = co_await runProposal(messageID, provider, aspect, resolution, shownPrice);
            if (!self)
                co_return;
            if (failure)
                m_proposalFailures[messageID] = *failure;
            emit threadChanged();
        });
}

QCoro::Task<std::optional<QString>> GeneralChatController::runProposal(QString messageID, QString provider,
    QString aspect, QString resolution, std::optional<double> shownPrice)
{
    if (!m_selected)
        co_return std::nullopt;
    const QPointer<GeneralChatController> self(this);
    m_runningProposals.insert(messageID);
    m_proposalFailures.erase(messageID);
    emit threadChanged();
    const auto finish = [this, self, messageID](std::optional<QString> failure) {
        if (self)
            m_runningProposals.erase(messageID);
        return failure;
    };
    if (paidRun(messageID).isLost()) {
        std::optional<QString> failure = co_await sendConfirmedRun(RetryRun{QUuid::createUuid(), messageID, {}, 0});
        co_return finish(std::move(failure));
    }
    JSONValue::Object arguments{{QStringLiteral("chat_id"), JSONValue(m_selected->id)},
        {QStringLiteral("message_id"), JSONValue(messageID)}, {QStringLiteral("provider"), JSONValue(provider)},
        {QStringLiteral("aspect_ratio"), JSONValue(aspect)}, {QStringLiteral("resolution"), JSONValue(resolution)}};
    JSONValue::Object reply;
    try {
        reply = co_await m_services.callTool(QStringLiteral("chat_run_proposal"), arguments, kReadTimeout);
    } catch (...) {
        if (!self || isCancellation(std::current_exception()))
            co_return finish(std::nullopt);
        co_return finish(classifyFailure(std::current_exception()).message);
    }
    if (!self)
        co_return std::nullopt;
    const std::optional<double> price = quotedPrice(reply);
    if (!price)
        co_return finish(applicationText(QStringLiteral("The server did not name a price for this")));
    // The person agreed to the price the card showed: a dearer quote is not confirmed for them but asked about again
    // with the new price.
    if (!quoteWithinShownPrice(*price, shownPrice)) {
        askRunProposal(ProposalRunRequest{messageID, provider, aspect, resolution, *price});
        co_return finish(std::nullopt);
    }
    std::optional<QString> failure = co_await sendConfirmedRun(
        RetryRun{QUuid::createUuid(), messageID, std::move(arguments), *price, quotedOperationID(reply)});
    co_return finish(std::move(failure));
}

// --- Making a film of a script ---

std::optional<QString> GeneralChatController::filmFailure(const QString &messageID) const
{
    const auto found = m_filmFailures.find(messageID);
    return found == m_filmFailures.end() ? std::nullopt : std::optional<QString>(found->second);
}

void GeneralChatController::requestMakeFilm(const QString &messageID, const Script &script, FilmOpening opening)
{
    if (m_makingFilm || !m_selected)
        return;
    m_changes.start(QStringLiteral("film:") + messageID, [this, messageID, script, opening](CancellationToken) {
        return makeFilm(messageID, script, opening);
    });
}

QCoro::Task<> GeneralChatController::makeFilm(QString messageID, Script script, FilmOpening opening)
{
    if (!m_selected)
        co_return;
    if (script.storyboardID) {
        if (opening.openFilm)
            opening.openFilm(*script.storyboardID);
        co_return;
    }
    const QPointer<GeneralChatController> self(this);
    m_makingFilm = messageID;
    m_filmFailures.erase(messageID);
    emit threadChanged();
    JSONValue::Object arguments{{QStringLiteral("chat_id"), JSONValue(m_selected->id)},
        {QStringLiteral("message_id"), JSONValue(messageID)}};
    if (script.aspectRatio && filmAspectRatios().contains(*script.aspectRatio))
        arguments.emplace(QStringLiteral("aspect_ratio"), JSONValue(*script.aspectRatio));
    std::optional<QString> storyboardID;
    try {
        const JSONValue::Object reply = co_await m_services.callTool(QStringLiteral("chat_make_film"), arguments,
            ChatToolTimeouts::filmFromChat);
        storyboardID = madeStoryboardID(reply);
        if (self && !storyboardID)
            m_filmFailures[messageID] = QStringLiteral("The film was not made. Try again.");
    } catch (...) {
        if (self && !isCancellation(std::current_exception()))
            m_filmFailures[messageID] = classifyFailure(std::current_exception()).message;
    }
    if (!self)
        co_return;
    if (storyboardID) {
        if (opening.refreshFilms) {
            try {
                co_await opening.refreshFilms();
            } catch (...) {
            }
        }
        if (!self)
            co_return;
        (void)co_await loadThread(CancellationToken());
        if (!self)
            co_return;
        if (opening.openFilm)
            opening.openFilm(*storyboardID);
    }
    m_makingFilm.reset();
    emit threadChanged();
}

} // namespace tessary::GeneralChat
