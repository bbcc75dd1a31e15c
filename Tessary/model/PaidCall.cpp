#include "Tessary/model/PaidCall.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/CallAnswered.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"

#include <cmath>

namespace tessary {

PaidAnswerMismatch::PaidAnswerMismatch(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

PaidCallRefusal::PaidCallRefusal(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

PaidCallEnd paidCallEnd(const std::exception_ptr &failure)
{
    if (!failure)
        return PaidCallEnd::answered;
    try {
        std::rethrow_exception(failure);
    } catch (const PaidAnswerMismatch &) {
        return PaidCallEnd::mismatched;
    } catch (const PaidCallRefusal &) {
        return PaidCallEnd::refused;
    } catch (...) {
    }
    return serviceAnswered(failure) ? PaidCallEnd::refused : PaidCallEnd::lost;
}

void checkPaidAnswer(const JSONValue::Object &answer, const std::optional<QString> &opID,
    const std::optional<double> &expectedCost)
{
    if (opID) {
        const auto named = answer.find(QStringLiteral("op_id"));
        if (named != answer.end() && !named->second.isNull() && named->second.plainText() != *opID)
            throw PaidAnswerMismatch(applicationText(QStringLiteral(
                "The answer names another request than the one sent. Check again asks for the one sent.")));
    }
    if (expectedCost) {
        for (const char *key : {"charged_credits", "credits_charged"}) {
            const auto reported = answer.find(QString::fromLatin1(key));
            if (reported == answer.end() || reported->second.isNull())
                continue;
            const std::optional<double> cost = reported->second.doubleValue();
            if (!cost || !std::isfinite(*cost) || std::abs(*cost - *expectedCost) > 1e-9)
                throw PaidAnswerMismatch(applicationText(QStringLiteral(
                    "The answer reports another cost than the one confirmed. Check again asks for it once more.")));
        }
    }
}

QString paidCallLostText()
{
    return applicationText(QStringLiteral("The answer was lost on the way. It may have started and been charged; "
                                          "Check again asks for it without paying twice."));
}

QString paidCallOnItsWayText()
{
    return applicationText(QStringLiteral("The paid request is on its way. Its answer shows here."));
}

PaidCall::PaidCall(SavedWork *savedWork, QString road, QString roadKey, QObject *parent)
    : QObject(parent)
    , m_savedWork(savedWork)
    , m_road(std::move(road))
    , m_roadKey(std::move(roadKey))
{
}

void PaidCall::setState(State state)
{
    m_state = state;
    emit changed();
}

void PaidCall::setRoadKey(QString roadKey)
{
    m_roadKey = std::move(roadKey);
}

void PaidCall::setQuote(PaidCallQuote quote)
{
    if (m_state == State::sending || m_state == State::lost)
        return;
    m_quote = std::move(quote);
    setState(State::quoted);
}

void PaidCall::clearQuote()
{
    if (m_state == State::sending || m_state == State::lost)
        return;
    m_quote.reset();
    setState(State::unpriced);
}

bool PaidCall::pickUpKept()
{
    if (m_state == State::sending || m_state == State::lost || !m_savedWork)
        return false;
    std::optional<ConfirmedCallReceipt> kept = m_savedWork->keptReceipt(m_road, m_roadKey);
    if (!kept)
        return false;
    m_receipt = std::move(kept);
    m_quote = PaidCallQuote{m_receipt->expectedCost.value_or(0), m_receipt->operationID};
    m_lostText = paidCallLostText();
    // Already on its way (sent again elsewhere): its answer settles it there.
    setState(m_savedWork->sendingReceiptIDs().contains(m_receipt->id) ? State::sending : State::lost);
    return true;
}

QCoro::Task<PaidCallEnd> PaidCall::send(ConfirmedCallReceipt receipt, Sender sender)
{
    if (m_state == State::sending)
        co_return PaidCallEnd::onItsWay;
    if (m_state != State::quoted)
        co_return PaidCallEnd::refused;
    receipt.road = m_road;
    receipt.roadKey = m_roadKey;
    // On disk before anything is sent.
    if (m_savedWork) {
        try {
            m_savedWork->keepReceipt(receipt);
        } catch (const LocalStoreError &error) {
            qCWarning(lcGeneration) << "a paid request was not sent: its receipt could not be written:" << error.message();
            m_lastFailure = std::current_exception();
            m_quote.reset();
            setState(State::unpriced);
            co_return PaidCallEnd::refused;
        }
    }
    m_receipt = std::move(receipt);
    co_return co_await sendHeld(std::move(sender));
}

QCoro::Task<PaidCallEnd> PaidCall::checkAgain(Sender sender)
{
    if (m_state == State::sending)
        co_return PaidCallEnd::onItsWay;
    if (m_state != State::lost || !m_receipt)
        co_return PaidCallEnd::refused;
    co_return co_await sendHeld(std::move(sender));
}

QCoro::Task<PaidCallEnd> PaidCall::sendHeld(Sender sender)
{
    QPointer<PaidCall> self(this);
    // Kept in locals: the answer is read and the receipt settled even when the road is gone meanwhile.
    const QPointer<SavedWork> savedWork = m_savedWork;
    const ConfirmedCallReceipt receipt = *m_receipt;
    m_lastFailure = nullptr;
    setState(State::sending);
    if (savedWork)
        savedWork->markSending(receipt.id, true);
    std::exception_ptr failure;
    try {
        co_await sender(receipt);
    } catch (...) {
        failure = std::current_exception();
    }
    const PaidCallEnd end = paidCallEnd(failure);
    if (savedWork) {
        savedWork->markSending(receipt.id, false);
        if (end == PaidCallEnd::answered || end == PaidCallEnd::refused)
            savedWork->forgetReceipt(receipt.id);
        // Whatever came of it, what it may have charged is read again.
        savedWork->noteConfirmedCharge();
    }
    if (!self)
        co_return end;
    m_lastFailure = failure;
    switch (end) {
    case PaidCallEnd::answered:
    case PaidCallEnd::refused:
    case PaidCallEnd::onItsWay:
        // The operation id belonged to the call that was sent: the next call is priced anew.
        m_receipt.reset();
        m_quote.reset();
        m_lostText.clear();
        setState(State::unpriced);
        break;
    case PaidCallEnd::lost:
        qCWarning(lcGeneration) << "the answer to a paid" << receipt.toolName << "request was lost; its receipt is kept";
        m_lostText = paidCallLostText();
        setState(State::lost);
        break;
    case PaidCallEnd::mismatched:
        try {
            std::rethrow_exception(failure);
        } catch (const PaidAnswerMismatch &mismatch) {
            m_lostText = mismatch.message();
        } catch (...) {
        }
        setState(State::lost);
        break;
    }
    co_return end;
}

void PaidCall::makeAnother()
{
    if (m_state != State::lost)
        return;
    // The kept receipt stays (Activity offers it); this road no longer finds it as its own call.
    if (m_savedWork && m_receipt) {
        ConfirmedCallReceipt setAside = *m_receipt;
        setAside.roadKey = m_roadKey + QStringLiteral("#") + setAside.id.toString(QUuid::WithoutBraces);
        try {
            m_savedWork->keepReceipt(setAside);
        } catch (const LocalStoreError &error) {
            qCWarning(lcGeneration) << "a lost paid request could not be set aside:" << error.message();
        }
    }
    m_receipt.reset();
    m_quote.reset();
    m_lostText.clear();
    setState(State::unpriced);
}

void PaidCall::settle()
{
    if (m_state != State::lost)
        return;
    if (m_savedWork && m_receipt)
        m_savedWork->forgetReceipt(m_receipt->id);
    m_receipt.reset();
    m_quote.reset();
    m_lostText.clear();
    setState(State::unpriced);
}

ConfirmedCallReceipt paidCallReceipt(const PaidCall &call, QString toolName, JSONValue::Object arguments,
    const QDateTime &now)
{
    ConfirmedCallReceipt receipt;
    receipt.id = QUuid::createUuid();
    receipt.createdAt = now;
    receipt.providerName = QStringLiteral("Vemaris");
    receipt.toolName = std::move(toolName);
    receipt.arguments = std::move(arguments);
    if (call.quote()) {
        receipt.operationID = call.quote()->opID;
        receipt.expectedCost = call.quote()->cost;
    }
    receipt.road = call.road();
    receipt.roadKey = call.roadKey();
    return receipt;
}

} // namespace tessary
