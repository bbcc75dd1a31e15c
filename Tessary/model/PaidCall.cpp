/*
 * Turns a quoted price into a confirmed call, sends it, and keeps its receipt for as long as the
 * answer is in doubt, so that it can be asked for again without a second charge. A request and its
 * quote become a receipt, the receipt is written to SavedWork before the sender runs, and
 * paidCallEnd sorts the sender's outcome into ends that drop the receipt and ends that hold it.
 * PaidCall is the state machine of one road (unpriced, quoted, sending, lost); the free functions
 * judge a kept receipt without one. SavedWork is the shared state: a PaidCall follows its changes,
 * except while m_changingHere marks them as its own.
 */
#include "Tessary/model/PaidCall.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/CallAnswered.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"

#include <cmath>

namespace tessary {

// The text is held twice: as bytes for what(), which std::runtime_error needs, and as the QString
// the interface shows without converting it back.
PaidAnswerMismatch::PaidAnswerMismatch(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

PaidCallRefusal::PaidCallRefusal(const QString &message, bool saysAll)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_saysAll(saysAll)
{
}

PaidAnswerUnreadable::PaidAnswerUnreadable(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString paidPriceText(const PaidCallQuote &quote, const QString &language)
{
    const QString cost = formatCredits(quote.cost, language);
    // A range is shown when the upper bound is really higher: cost 5 with upTo 5 gives the single
    // figure, cost 5 with upTo 8 gives both. Written as !(a > b), so a NaN bound also falls back
    // to the single figure.
    if (!quote.upTo || !(*quote.upTo > quote.cost))
        return cost;
    return applicationText(QStringLiteral("from %1, up to %2"), language).arg(cost, formatCredits(*quote.upTo, language));
}

// Follows the same range rule as paidPriceText. The unit is part of the translated sentence, so a
// translation can place it where its language wants it.
QString paidPriceCreditsText(const PaidCallQuote &quote, const QString &language)
{
    const QString cost = formatCredits(quote.cost, language);
    if (!quote.upTo || !(*quote.upTo > quote.cost))
        return applicationText(QStringLiteral("%1 cr"), language).arg(cost);
    return applicationText(QStringLiteral("from %1 cr, up to %2 cr"), language)
        .arg(cost, formatCredits(*quote.upTo, language));
}

bool paidPriceWithinAgreed(double price, double agreed)
{
    // An infinite agreed price would let any price through, and NaN compares as false whichever
    // way it is asked, so such figures are turned down before the comparison. Zero is a valid
    // price.
    if (!std::isfinite(price) || price < 0 || !std::isfinite(agreed) || agreed < 0)
        return false;
    // Compared as both are written, so that a figure a rounding error from its hundredth counts as that hundredth.
    return shownCredits(price, CreditFigure::price) <= shownCredits(agreed, CreditFigure::price) + 1e-9;
}

PaidWork::PaidWork(QString account, QString key, PaidWorkPlace place)
    : m_account(std::move(account))
    , m_key(std::move(key))
    , m_place(std::move(place))
{
}

// Gives none instead of a work without an account or key: both go into the receipt, where they
// decide who may send the call again and which road finds it.
std::optional<PaidWork> PaidWork::of(QString account, QString key, PaidWorkPlace place)
{
    if (account.isEmpty() || key.isEmpty())
        return std::nullopt;
    return PaidWork(std::move(account), std::move(key), std::move(place));
}

std::optional<PaidWork> currentPaidWork(const SavedWork *savedWork, QString key, PaidWorkPlace place)
{
    // Without a store there is nobody to sign in, so the account is the fixed word "local". A
    // store with no account signed in gives none, which PaidCall::send reports as a refusal to
    // sign in first.
    const std::optional<QString> account = savedWork ? savedWork->paidCallAccount() : QStringLiteral("local");
    if (!account)
        return std::nullopt;
    return PaidWork::of(*account, std::move(key), std::move(place));
}

// Whether a cost went out is read from the arguments as sent, not from expectedCost alone: a
// receipt that carries a cost but has no such member in its arguments gives none.
std::optional<double> paidCallSentCost(const ConfirmedCallReceipt &receipt, const QString &costField)
{
    if (costField.isEmpty() || !receipt.arguments.count(costField))
        return std::nullopt;
    return receipt.expectedCost;
}

// These names are stripped both when a call is built and when its digest is taken. Adding one
// changes the digest of requests that carry it, so a digest noted before would no longer match the
// same request.
const QStringList &paidCallMemberNames()
{
    static const QStringList names{QStringLiteral("confirm"), QStringLiteral("expected_cost"), QStringLiteral("op_id")};
    return names;
}

namespace {

// What a confirmed call asks for: its arguments without the members the road of paid calls writes.
JSONValue::Object requestOf(const ConfirmedCallReceipt &receipt)
{
    // Works on a copy, as the receipt must keep its arguments exactly as they were sent. Without
    // the cost and operation id, one request quoted at 3 and later at 4 still counts as the same
    // request.
    JSONValue::Object request = receipt.arguments;
    for (const QString &name : paidCallMemberNames())
        request.erase(name);
    return request;
}

// The digest an operation id is noted with: the tool and what the call asks for.
QString requestDigestOf(const ConfirmedCallReceipt &receipt)
{
    return sentRequestDigest(receipt.toolName, requestOf(receipt));
}

} // namespace

// Looks in two places: the digests noted when operation ids went out, and the receipts still kept.
// For example, an id noted for a prompt "cat" and now carried by a prompt "dog" gives true; the
// same id with "cat" again is a repeat and gives false.
bool paidOperationIDNamesAnother(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    // Without a store or an operation id there is nothing to compare with, so no conflict is
    // reported.
    if (!savedWork || !receipt.operationID || receipt.operationID->isEmpty())
        return false;
    const QString asked = requestDigestOf(receipt);
    if (const std::optional<QString> sent = savedWork->sentOperationDigest(*receipt.operationID); sent && *sent != asked)
        return true;
    for (const ConfirmedCallReceipt &kept : savedWork->confirmedCallReceipts()) {
        // The receipt itself may already be in the store, so its own id is skipped. Another
        // receipt with the same operation id is a conflict only when it asks for something else.
        if (kept.id != receipt.id && kept.operationID == receipt.operationID && requestDigestOf(kept) != asked)
            return true;
    }
    return false;
}

QString paidCallQuoteOfAnotherRequestText()
{
    return applicationText(QStringLiteral("The price Vemaris named belongs to another request, so it was not used: "
                                          "nothing was sent or charged. Ask for a new price to go on."));
}

// Builds the receipt in which the quote, the arguments to send and the place of the work come
// together. Nothing is written or sent here; `sentBefore` may be null, and then the quote's
// operation id is taken without a check.
ConfirmedCallReceipt confirmedCallReceipt(PaidCallRequest request, const PaidCallQuote &quote, const PaidWork &work,
    const QDateTime &now, const SavedWork *sentBefore)
{
    // Stays empty when the tool takes no operation id, which also switches off the exchange of ids
    // at the end.
    const QString operationField = request.takesOperationID ? request.operationIDField : QString();
    JSONValue::Object arguments = std::move(request.arguments);
    // Members left over from the caller must go first: emplace does not overwrite, so an old cost
    // or operation id would win over the one confirmed now.
    for (const QString &name : paidCallMemberNames())
        arguments.erase(name);
    // The request may use its own names for these members, so those are cleared as well as the
    // usual ones.
    for (const QString &name : {request.confirmField, request.costField, request.operationIDField})
        arguments.erase(name);
    if (!request.confirmField.isEmpty())
        arguments.emplace(request.confirmField, JSONValue(true));
    if (request.sendsExpectedCost && !request.costField.isEmpty())
        arguments.emplace(request.costField, JSONValue(quote.cost));
    // An id named by the quote is used even when the tool is not marked as taking one. A new id is
    // made only when the quote has none and the tool has a member for it.
    std::optional<QString> operationID =
        paidCallOperationID(quote.opID, request.takesOperationID && !request.operationIDField.isEmpty());
    if (operationID && !request.operationIDField.isEmpty())
        arguments.emplace(request.operationIDField, JSONValue(*operationID));
    // The caller's details are the starting point, and the fields set below overwrite whatever
    // they held. The receipt id is new for each call and is not the operation id, which is what
    // the service sees.
    ConfirmedCallReceipt receipt = std::move(request.details);
    receipt.id = QUuid::createUuid();
    receipt.createdAt = now;
    receipt.toolName = std::move(request.toolName);
    receipt.arguments = std::move(arguments);
    receipt.operationID = std::move(operationID);
    // A cost that is not sent is not confirmed: the answer's charge is not checked against one.
    receipt.expectedCost = request.sendsExpectedCost && !request.costField.isEmpty() ? std::optional(quote.cost) : std::nullopt;
    if (receipt.providerName.isEmpty())
        receipt.providerName = QStringLiteral("Vemaris");
    receipt.account = work.account();
    receipt.roadKey = work.key();
    receipt.film = work.place().film;
    receipt.scene = work.place().scene;
    receipt.slot = work.place().slot;
    // An operation id names one request: where the quote's went out with another, the tool's own member gets a new one.
    if (!operationField.isEmpty() && paidOperationIDNamesAnother(sentBefore, receipt)) {
        qCWarning(lcGeneration) << "a quote named the operation id of another request; the call goes under a new one";
        receipt.operationID = paidCallOperationID(std::nullopt, true);
        // The member already holds the quote's id, so it has to be replaced; emplace would leave
        // the old one. The receipt and its arguments must name the same id, since a repeat sends
        // these arguments.
        receipt.arguments.insert_or_assign(operationField, JSONValue(*receipt.operationID));
    }
    return receipt;
}

QString paidCallSignedOutText()
{
    return applicationText(QStringLiteral("Nothing was sent: no account is signed in yet. Sign in to Vemaris, then "
                                          "try again."));
}

// Decides whether the receipt lives on: answered and refused let sendPaidReceipt forget it,
// mismatched and lost keep it. Reading a lost answer as refused would drop the operation id, and
// the next try could be charged as new work.
PaidCallEnd paidCallEnd(const std::exception_ptr &failure)
{
    // A sender reports success by returning without an exception.
    if (!failure)
        return PaidCallEnd::answered;
    try {
        std::rethrow_exception(failure);
    } catch (const PaidAnswerMismatch &) {
        return PaidCallEnd::mismatched;
    } catch (const PaidCallRefusal &) {
        return PaidCallEnd::refused;
    } catch (const PaidAnswerUnreadable &) {
        return PaidCallEnd::lost;
    } catch (...) {
    }
    // Any other exception is judged by whether the service answered at all. An error it gave
    // settles the call; a failure without an answer leaves open whether the work was started.
    return serviceAnswered(failure) ? PaidCallEnd::refused : PaidCallEnd::lost;
}

// Gives the sentence of a PaidCallRefusal and none for other failures, so the caller can tell a
// refusal worded for the person from an error that still needs wording.
std::optional<QString> paidCallRefusalText(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const PaidCallRefusal &refusal) {
        return refusal.message();
    } catch (...) {
    }
    return std::nullopt;
}

bool paidCallTakenBefore(QStringView errorCode)
{
    return errorCode == QLatin1String("DUPLICATE");
}

// Reads the code from the payload's "error" member when that is text. A missing member, or one of
// another kind, does not count as a duplicate.
bool paidCallTakenBefore(const JSONValue::Object &errorPayload)
{
    const auto code = errorPayload.find(QStringLiteral("error"));
    if (code == errorPayload.end())
        return false;
    const std::optional<QString> text = code->second.asString();
    return text && paidCallTakenBefore(*text);
}

// Throws when the answer contradicts what was confirmed and passes when it is silent: a missing or
// null member is no contradiction. The exception is a PaidAnswerMismatch, so the call stays held
// instead of being settled on a doubtful answer.
void checkPaidAnswer(const JSONValue::Object &answer, const std::optional<QString> &opID,
    const std::optional<double> &expectedCost)
{
    if (opID) {
        const auto named = answer.find(QStringLiteral("op_id"));
        // Compared in plain text form, so an id that comes back as a number still matches the same
        // id sent as text.
        if (named != answer.end() && !named->second.isNull() && named->second.plainText() != *opID)
            throw PaidAnswerMismatch(applicationText(QStringLiteral(
                "The answer names another request than the one sent. Check again asks for the one sent.")));
    }
    if (expectedCost) {
        // The charge can come under either name. Both are looked at, so a matching first one does
        // not hide a different second one.
        for (const char *key : {"charged_credits", "credits_charged"}) {
            const auto reported = answer.find(QString::fromLatin1(key));
            if (reported == answer.end() || reported->second.isNull())
                continue;
            const std::optional<double> cost = reported->second.doubleValue();
            // A charge that cannot be read as a finite number is treated like a wrong one. With 4
            // confirmed, a reported 4.0 passes and 4.5 throws; the margin of 1e-9 only absorbs
            // rounding.
            if (!cost || !std::isfinite(*cost) || std::abs(*cost - *expectedCost) > 1e-9)
                throw PaidAnswerMismatch(applicationText(QStringLiteral(
                    "The answer reports another cost than the one confirmed. Check again asks for it once more.")));
        }
    }
}

bool paidAnswerDeclined(const JSONValue::Object &answer)
{
    const auto isFalse = [&answer](const char *key) {
        const auto found = answer.find(QString::fromLatin1(key));
        return found != answer.end() && found->second.asBool() == false;
    };
    // A request to confirm again comes first, even when "accepted" or "started" is false as well:
    // it means the price has moved, which is a different outcome from being declined.
    const auto asked = answer.find(QStringLiteral("confirm_required"));
    if (asked != answer.end() && asked->second.asBool() == true)
        return false;
    return isFalse("accepted") || isFalse("started");
}

QString paidCallNotStartedText()
{
    return applicationText(QStringLiteral("Vemaris did not start it; nothing was charged."));
}

QString paidCallLostText()
{
    return applicationText(QStringLiteral("The answer was lost on the way. It may have started and been charged; "
                                          "Check again asks for it without paying twice."));
}

QString paidCallUnrepeatableText()
{
    return applicationText(QStringLiteral("The answer was lost on the way. It may have started and been charged, and "
                                          "sent again it could be charged twice, so it is not sent again: look for "
                                          "what it made, and at your balance, before making another."));
}

// Only an operation id lets the service recognise a repeat, so a call without one must not go out
// twice. An empty id counts as none.
bool paidCallRepeatable(const ConfirmedCallReceipt &receipt)
{
    if (receipt.operationID && !receipt.operationID->isEmpty())
        return true;
    // A receipt of an earlier version may name its operation id only in the call as sent.
    const auto sent = receipt.arguments.find(QStringLiteral("op_id"));
    const std::optional<QString> named = sent == receipt.arguments.end() ? std::nullopt : sent->second.asString();
    return named && !named->isEmpty();
}

// The order matters: a call that cannot be repeated must not be given a text that promises Check
// again, even if its last answer was one that named no work.
QString paidCallHeldText(const ConfirmedCallReceipt &receipt)
{
    if (!paidCallRepeatable(receipt))
        return paidCallUnrepeatableText();
    return paidReceiptNamedNothing(receipt) ? paidAnswerNamesNothingText() : paidCallLostText();
}

QString paidCallOfAnotherAccountText()
{
    return applicationText(QStringLiteral("This paid request was sent under another account. Sign in to that account "
                                          "again to check it without paying twice."));
}

QString paidCallNotSentHereText(const SavedWork *savedWork)
{
    // A store without an account means nobody is signed in at the moment, so the text speaks of
    // waiting. With an account signed in, or with no store, it names another account as the
    // reason.
    if (savedWork && !savedWork->paidCallAccount())
        return applicationText(QStringLiteral("This paid request waits until Vemaris is connected and signed in "
                                              "again; then Check again asks for it without paying twice."));
    return paidCallOfAnotherAccountText();
}

QString paidCallOnItsWayText()
{
    return applicationText(QStringLiteral("The paid request is on its way. Its answer shows here."));
}

namespace {

// Writes a new call's receipt before anything is sent: none when it is on disk (or there is no store), else the
// store's LocalStoreError (logged), or a PaidCallRefusal while no account is signed in or when the receipt names
// another account. A call whose receipt could not be written is not sent: nothing is charged.
std::exception_ptr keepPaidReceipt(SavedWork *savedWork, ConfirmedCallReceipt &receipt)
{
    // A null result means "go on and send", and without a store there is nothing to write.
    // Failures are returned, not thrown, so the caller can keep them as its last failure.
    if (!savedWork)
        return nullptr;
    // A call goes only under the account signed in now, and its receipt names it.
    const std::optional<QString> account = savedWork->paidCallAccount();
    if (!account) {
        qCWarning(lcGeneration) << "a paid request was not sent: no account is signed in";
        return std::make_exception_ptr(PaidCallRefusal(paidCallSignedOutText()));
    }
    // A receipt that names no account yet passes this check and takes the current one below.
    if (receipt.account && receipt.account != account) {
        qCWarning(lcGeneration) << "a paid request was not sent: it was made under another account";
        return std::make_exception_ptr(PaidCallRefusal(paidCallOfAnotherAccountText()));
    }
    receipt.account = account;
    // The receipt is changed through the reference, so the caller sends and holds the same version
    // that is written to disk, with its account and film title.
    receipt = savedWork->withFilmTitle(std::move(receipt));
    // On disk before anything is sent.
    try {
        savedWork->keepReceipt(receipt);
    } catch (const LocalStoreError &error) {
        qCWarning(lcGeneration) << "a paid request was not sent: its receipt could not be written:" << error.message();
        // Said in the person's words where the road shows it.
        return std::make_exception_ptr(LocalStoreError(error.which(), error.personMessage()));
    }
    return nullptr;
}

} // namespace

PaidCall::PaidCall(SavedWork *savedWork, QString road, QString roadKey, QObject *parent)
    : QObject(parent)
    , m_savedWork(savedWork)
    , m_road(std::move(road))
    , m_roadKey(std::move(roadKey))
{
    // From here on, any change of the store can make this call take up, update or let go of a
    // receipt, even when no method of it was called.
    if (m_savedWork)
        connect(m_savedWork, &SavedWork::changed, this, &PaidCall::followKept);
}

void PaidCall::setState(State state)
{
    // Emits even when the state stays the same, because the receipt or the held text may have
    // changed. Directly connected listeners run before this returns, and one of them may delete
    // this object.
    m_state = state;
    emit changed();
}

void PaidCall::setRoadKey(QString roadKey)
{
    // Changes the key alone: a receipt already held stays held, and one kept under the new key is
    // looked for at the next pickUpKept or change of the store.
    m_roadKey = std::move(roadKey);
}

void PaidCall::setQuote(PaidCallQuote quote)
{
    // A held call keeps its own price and operation id. A new quote here would open the way to a
    // second paid call while the first may still have been charged.
    if (m_state == State::sending || m_state == State::lost)
        return;
    m_quote = std::move(quote);
    setState(State::quoted);
}

void PaidCall::clearQuote()
{
    // The same guard as in setQuote: losing the price must not lose a call that is still in doubt.
    if (m_state == State::sending || m_state == State::lost)
        return;
    m_quote.reset();
    setState(State::unpriced);
}

// Takes over a receipt kept for this road and key, for example after the page was opened anew.
// Returns true only when one was taken up, and does nothing while a call is already held.
bool PaidCall::pickUpKept()
{
    if (m_state == State::sending || m_state == State::lost || !m_savedWork)
        return false;
    std::optional<ConfirmedCallReceipt> kept = m_savedWork->keptReceipt(m_road, m_roadKey);
    if (!kept)
        return false;
    // Set aside so that release() can bring the road's own price back if the kept call is settled
    // elsewhere.
    m_quoteBeforePickUp = m_state == State::quoted ? m_quote : std::nullopt;
    m_receipt = std::move(kept);
    // The quote is rebuilt from the receipt so that price and id match the call held; a receipt
    // without a confirmed cost gives 0.
    m_quote = PaidCallQuote{m_receipt->expectedCost.value_or(0), m_receipt->operationID};
    m_lostText = paidCallHeldText(*m_receipt);
    // The same receipt may be under way from another place. Then this call shows as sending
    // without a sender of its own, and followKept moves it on when the store changes.
    setState(paidReceiptOnItsWay(m_savedWork, m_receipt->id) ? State::sending : State::lost);
    return true;
}

// Sends a new call whose receipt the caller has built. It needs the quoted state, so a second
// press while the first is under way returns onItsWay and sends nothing.
QCoro::Task<PaidCallEnd> PaidCall::send(ConfirmedCallReceipt receipt, Sender sender)
{
    if (m_state == State::sending)
        co_return PaidCallEnd::onItsWay;
    if (m_state != State::quoted)
        co_return PaidCallEnd::refused;
    // Road and key are set here whatever the receipt said, as pickUpKept finds it again by exactly
    // these two.
    receipt.road = m_road;
    receipt.roadKey = m_roadKey;
    // The receipt written next is this call's own: nothing here follows it as another road's.
    m_changingHere = true;
    // An unwritten receipt ends the call before anything goes out. The quote is dropped with it,
    // so the road has to ask for a price again.
    if (std::exception_ptr unwritten = keepPaidReceipt(m_savedWork, receipt)) {
        m_changingHere = false;
        m_lastFailure = std::move(unwritten);
        m_quote.reset();
        setState(State::unpriced);
        co_return PaidCallEnd::refused;
    }
    m_receipt = std::move(receipt);
    // m_changingHere stays set from the write above into sendHeld, which clears it once the
    // sending is over.
    co_return co_await sendHeld(std::move(sender));
}

QCoro::Task<PaidCallEnd> PaidCall::send(PaidCallRequest request, Sender sender, PaidWorkPlace place)
{
    if (m_state == State::sending)
        co_return PaidCallEnd::onItsWay;
    if (m_state != State::quoted || !m_quote)
        co_return PaidCallEnd::refused;
    const std::optional<PaidWork> work = currentPaidWork(m_savedWork, m_roadKey, std::move(place));
    // The quote and the quoted state are left as they are, so the call can be confirmed again
    // after signing in.
    if (!work) {
        m_lastFailure = std::make_exception_ptr(PaidCallRefusal(paidCallSignedOutText()));
        emit changed();
        co_return PaidCallEnd::refused;
    }
    // The store is passed along so that a quote whose operation id already went out with another
    // request gets a new id before the receipt is written.
    ConfirmedCallReceipt receipt =
        confirmedCallReceipt(std::move(request), *m_quote, *work, QDateTime::currentDateTimeUtc(), m_savedWork);
    co_return co_await send(std::move(receipt), std::move(sender));
}

// Sends the held receipt again with the same arguments and operation id, which is what lets the
// service give back the first work. It works from the lost state only.
QCoro::Task<PaidCallEnd> PaidCall::checkAgain(Sender sender)
{
    if (m_state == State::sending)
        co_return PaidCallEnd::onItsWay;
    if (m_state != State::lost || !m_receipt)
        co_return PaidCallEnd::refused;
    // The bar is asked for afresh at each press, since the account or the receipt may have changed
    // while the call was held.
    const KeptCallBar bar = keptCallBar(m_savedWork, *m_receipt);
    if (bar == KeptCallBar::anotherAccount || bar == KeptCallBar::setAside || bar == KeptCallBar::gone) {
        // Sent under another account (it stays kept, Activity lists it, for that account's next sign-in), set aside
        // by "Make another" or settled elsewhere: never sent from here. Nothing is sent, the road prices anew.
        const QPointer<PaidCall> self(this);
        m_lastFailure = std::make_exception_ptr(PaidCallRefusal(bar == KeptCallBar::anotherAccount
                ? paidCallNotSentHereText(m_savedWork)
                : bar == KeptCallBar::setAside ? paidCallSetAsideText()
                                               : applicationText(QStringLiteral("Nothing of that request is kept any more."))));
        // release() emits changed(), and a listener may delete this call, which is why `self` is
        // tested before the next signal.
        release();
        if (self)
            emit followedElsewhere();
        co_return PaidCallEnd::refused;
    }
    if (bar == KeptCallBar::withoutOperationID) {
        // Without an operation id the service would take it as new work and charge it again: it stays held, unsent.
        m_lastFailure = nullptr;
        // The state stays lost and the receipt stays kept; only the text changes, to say why
        // nothing is sent.
        m_lostText = paidCallUnrepeatableText();
        emit changed();
        co_return PaidCallEnd::lost;
    }
    co_return co_await sendHeld(std::move(sender));
}

// The shared end of send and checkAgain: m_receipt must be set. It runs the sending and then turns
// its end into the next state.
QCoro::Task<PaidCallEnd> PaidCall::sendHeld(Sender sender)
{
    QPointer<PaidCall> self(this);
    // A copy is needed because the object, and m_receipt with it, may be gone by the time the
    // answer arrives.
    const ConfirmedCallReceipt receipt = *m_receipt;
    m_lastFailure = nullptr;
    m_changingHere = true;
    // Once this call sends for itself, an earlier quote is out of date; a later release() then
    // ends in unpriced and not at the old price.
    m_quoteBeforePickUp.reset();
    setState(State::sending);
    // The store goes along as a QPointer and the receipt by value, so the bookkeeping in
    // sendPaidReceipt does not depend on this object's members.
    auto sending = sendPaidReceipt(m_savedWork, receipt, std::move(sender));
    const auto [end, failure] = co_await std::move(sending);
    // After the wait this object may have been deleted with its page. The end is still returned,
    // but no member may be touched.
    if (!self)
        co_return end;
    // Cleared only after sendPaidReceipt has forgotten or noted the receipt; cleared earlier, that
    // change would look like one made elsewhere and would release the call.
    m_changingHere = false;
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
        // The text is made from the local copy of the receipt, as it was when it was sent.
        m_lostText = paidCallHeldText(receipt);
        setState(State::lost);
        break;
    case PaidCallEnd::mismatched:
        try {
            // Rethrown to get at the mismatch's own message, which says what did not fit: another
            // request, another cost, or no work named.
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

// Keeps this call in step with its receipt when something else sends, settles or sets it aside. A
// call that holds nothing uses the same signal to pick up a receipt that has appeared for its
// road.
void PaidCall::followKept()
{
    // Changes made by this call's own methods are skipped: they set the state themselves when they
    // are done.
    if (m_changingHere || !m_savedWork)
        return;
    // A road may let its call go when it hears of the change.
    const QPointer<PaidCall> self(this);
    if (m_state == State::lost || m_state == State::sending) {
        // Looked up by receipt id and not by road and key, because setting a receipt aside changes
        // its key.
        const ConfirmedCallReceipt *kept = m_receipt ? m_savedWork->receiptWithID(m_receipt->id) : nullptr;
        if (!kept || isSetAsidePaidReceipt(*kept) || !m_savedWork->isOfCurrentAccount(*kept)) {
            // Answered, settled or set aside elsewhere (or its account signed out): nothing is held here now.
            release();
            if (self)
                emit followedElsewhere();
            return;
        }
        const State now = paidReceiptOnItsWay(m_savedWork, kept->id) ? State::sending : State::lost;
        // The store reports changes of any receipt. Without this comparison, each of them would
        // make the road react although its own call is the same.
        const bool changedThere = now != m_state || *kept != *m_receipt;
        if (!changedThere)
            return;
        // What the other sending learnt (an answered turn) goes with the call held here.
        m_receipt = *kept;
        // A text already shown is kept, since it may be more exact, such as the message of a
        // mismatch.
        if (now == State::lost && m_lostText.isEmpty())
            m_lostText = paidCallHeldText(*m_receipt);
        setState(now);
        if (self)
            emit followedElsewhere();
        return;
    }
    // Here the call is unpriced or quoted. pickUpKept emits changed(), so `self` is tested after
    // it and not before.
    if (pickUpKept() && self)
        emit followedElsewhere();
}

// Lets the held call go without touching the store. The receipt may well stay kept there, for
// example for another account.
void PaidCall::release()
{
    m_receipt.reset();
    m_lostText.clear();
    // Takes the earlier quote and clears it in one step, so it is restored once. A road quoted at
    // 3 that picked up a kept call returns to quoted at 3; one without a quote becomes unpriced.
    m_quote = std::exchange(m_quoteBeforePickUp, std::nullopt);
    setState(m_quote ? State::quoted : State::unpriced);
}

// Gives up a lost call so that the road can price a new one. True means the way is free; false
// means the call was not lost or could not be set aside.
bool PaidCall::makeAnother()
{
    if (m_state != State::lost)
        return false;
    if (m_receipt) {
        m_changingHere = true;
        // Setting aside must succeed on disk before the members are cleared. The flag around it
        // keeps followKept from treating the change as someone else's.
        const bool setAside = setAsidePaidReceipt(m_savedWork, *m_receipt);
        m_changingHere = false;
        if (!setAside) {
            // Still held: Check again asks for it, and nothing new goes out.
            m_lostText = paidCallNotSetAsideText(heldCallGoesOn(*m_receipt));
            emit changed();
            return false;
        }
    }
    m_quoteBeforePickUp.reset();
    m_receipt.reset();
    m_quote.reset();
    m_lostText.clear();
    setState(State::unpriced);
    return true;
}

// Ends a lost call as settled without sending anything: its receipt is forgotten and the road
// starts unpriced. In other states it does nothing, so a call under way keeps its receipt.
void PaidCall::settle()
{
    if (m_state != State::lost)
        return;
    m_quoteBeforePickUp.reset();
    if (m_savedWork && m_receipt) {
        m_changingHere = true;
        m_savedWork->forgetReceipt(m_receipt->id);
        m_changingHere = false;
    }
    m_receipt.reset();
    m_quote.reset();
    m_lostText.clear();
    setState(State::unpriced);
}

// Offers a button only in the lost state; while sending there is an answer to wait for.
HeldCallButton PaidCall::heldButton() const
{
    if (m_state != State::lost || !m_receipt)
        return HeldCallButton::none;
    return heldCallButton(m_savedWork, *m_receipt);
}

bool PaidCall::putAway()
{
    // A call that Check again can still ask for may not be put away, as its receipt is the way to
    // work that may have been paid for.
    if (heldButton() != HeldCallButton::lookInMyWork)
        return false;
    if (m_savedWork) {
        // The receipt goes; following it, this call lets it go and the road hears of it as of a change elsewhere.
        // While the disk refuses, it stays held here, and its line says so.
        QString refusal;
        // m_changingHere is left unset here, unlike in makeAnother and settle, because followKept
        // does the releasing. A listener may delete this object during the call, so success
        // returns without touching a member.
        if (putAwayPaidReceipt(m_savedWork, m_receipt->id, &refusal))
            return true;
        // An empty refusal means the rules did not let it go, for instance because it is on its
        // way by now; the text shown then stays.
        if (!refusal.isEmpty()) {
            m_lostText = refusal;
            emit changed();
        }
        return false;
    }
    const QPointer<PaidCall> self(this);
    // Without a store the receipt lives only in this object, so it is let go directly. Clearing
    // the earlier quote makes release() end in unpriced.
    m_quoteBeforePickUp.reset();
    release();
    if (self)
        emit followedElsewhere();
    return true;
}

// A quoted id is returned as it is, even for a tool that takes none. Where this gives none, a lost
// answer cannot be asked for again.
std::optional<QString> paidCallOperationID(const std::optional<QString> &quoted, bool toolTakesOne)
{
    if (quoted || !toolTakesOne)
        return quoted;
    return uuidText(QUuid::createUuid());
}

namespace {

const QString &namedNothingMember()
{
    // The name is written into the context of kept receipts; if it changed, marks already stored
    // under it would no longer be found.
    static const QString name = QStringLiteral("namedNothing");
    return name;
}

// Whether a sender's failure is an answer that named no work.
bool namedNothing(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const PaidAnswerMismatch &mismatch) {
        // Told apart by its text: a mismatch over the operation id or the cost is the same
        // exception with another sentence and gives false here.
        return mismatch.message() == paidAnswerNamesNothingText();
    } catch (...) {
    }
    return false;
}

// Notes on the kept receipt whether its last answer named no work; logged when the disk refuses (it is then said as
// lost, which it may also be).
void noteNamedNothing(SavedWork *savedWork, const QUuid &receiptID, bool named)
{
    const ConfirmedCallReceipt *kept = savedWork->receiptWithID(receiptID);
    // Nothing is written when the receipt is gone or already carries the right mark, which saves a
    // disk write and a change signal.
    if (!kept || paidReceiptNamedNothing(*kept) == named)
        return;
    ConfirmedCallReceipt noted = *kept;
    JSONValue::Object context = noted.context.value_or(JSONValue::Object());
    // The mark follows the latest answer. If the first answer named no work, it is set; if Check
    // again then gets no answer, it is erased and the call is described as lost.
    if (named)
        context[namedNothingMember()] = JSONValue(true);
    else
        context.erase(namedNothingMember());
    noted.context = std::move(context);
    try {
        savedWork->keepReceipt(noted);
    } catch (const LocalStoreError &error) {
        qCWarning(lcGeneration) << "how a held paid request was answered could not be noted:" << error.message();
    }
}

} // namespace

bool paidReceiptNamedNothing(const ConfirmedCallReceipt &receipt)
{
    // A receipt without a context, or without the mark in it, counts as not answered this way.
    if (!receipt.context)
        return false;
    const auto found = receipt.context->find(namedNothingMember());
    return found != receipt.context->end() && found->second.asBool() == true;
}

// The one path a receipt takes to its sender, for a new call and for a repeat; the store's wasSent
// tells the two apart. A sender's exception does not leave this function: it is returned in the
// outcome together with the end it stands for.
QCoro::Task<PaidCallOutcome> sendPaidReceipt(QPointer<SavedWork> savedWork, ConfirmedCallReceipt receipt,
    PaidCall::Sender sender)
{
    // A receipt that went out before goes again only where the rule of kept calls lets it: a call set aside, of
    // another account or no longer kept is not sent (the road lets it go), one without an operation id stays held.
    if (savedWork && savedWork->wasSent(receipt.id)) {
        switch (keptCallBar(savedWork, receipt)) {
        case KeptCallBar::none:
            break;
        case KeptCallBar::withoutOperationID:
            qCWarning(lcGeneration) << "a kept paid request without an operation id was not sent again";
            // Lost without a failure: nothing went wrong just now, but the earlier sending is
            // still in doubt, so the receipt must stay.
            co_return PaidCallOutcome{PaidCallEnd::lost, nullptr};
        case KeptCallBar::gone:
            co_return PaidCallOutcome{PaidCallEnd::refused, std::make_exception_ptr(PaidCallRefusal(
                applicationText(QStringLiteral("Nothing of that request is kept any more."))))};
        case KeptCallBar::anotherAccount:
            co_return PaidCallOutcome{PaidCallEnd::refused,
                std::make_exception_ptr(PaidCallRefusal(paidCallOfAnotherAccountText()))};
        case KeptCallBar::setAside:
            qCWarning(lcGeneration) << "a paid request set aside by Make another was not sent again";
            co_return PaidCallOutcome{PaidCallEnd::refused, std::make_exception_ptr(PaidCallRefusal(paidCallSetAsideText()))};
        }
    }
    // A new call whose operation id names another request would be taken for that one's repeat (its work handed
    // back, this one never made): it is not sent, and its receipt goes.
    if (savedWork && !savedWork->wasSent(receipt.id) && paidOperationIDNamesAnother(savedWork, receipt)) {
        qCWarning(lcGeneration) << "a paid request was not sent: its operation id names another request";
        // This call itself was not sent, so its receipt protects nothing and would only block the
        // road.
        savedWork->forgetReceipt(receipt.id);
        co_return PaidCallOutcome{PaidCallEnd::refused,
            std::make_exception_ptr(PaidCallRefusal(paidCallQuoteOfAnotherRequestText()))};
    }
    if (savedWork) {
        // Noted before the sender runs, so that the id is on record with its request even if the
        // answer is lost or the receipt is dropped later.
        if (receipt.operationID && !receipt.operationID->isEmpty())
            savedWork->noteSentOperation(*receipt.operationID, requestDigestOf(receipt));
        // Shows other holders of the same receipt that it is under way, so they display it as
        // sending. The mark is taken back below whatever the sender did.
        savedWork->markSending(receipt.id, true);
    }
    PaidCallOutcome outcome;
    try {
        // The sender gets the receipt as kept and reports by returning or throwing; catching
        // everything here makes sure the sending mark is removed.
        co_await sender(receipt);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    outcome.end = paidCallEnd(outcome.failure);
    // The QPointer is tested again because the store may have been destroyed during the wait.
    if (savedWork) {
        savedWork->markSending(receipt.id, false);
        // Both ends settle the call. For the other two the receipt stays, as it holds the
        // operation id a repeat needs.
        if (outcome.end == PaidCallEnd::answered || outcome.end == PaidCallEnd::refused)
            savedWork->forgetReceipt(receipt.id);
        // Held: whether it was answered without naming its work or not answered at all, as it is said again wherever
        // the call is shown (its page opened anew, Activity).
        if (outcome.end == PaidCallEnd::mismatched || outcome.end == PaidCallEnd::lost)
            noteNamedNothing(savedWork, receipt.id, outcome.end == PaidCallEnd::mismatched && namedNothing(outcome.failure));
        // Whatever came of it, what it may have charged is read again.
        savedWork->noteConfirmedCharge();
    }
    co_return outcome;
}

bool paidReceiptOnItsWay(const SavedWork *savedWork, const QUuid &receiptID)
{
    return savedWork && savedWork->sendingReceiptIDs().contains(receiptID);
}

namespace {

QString setAsideSuffix(const ConfirmedCallReceipt &receipt)
{
    // The suffix holds the receipt's own id, so two calls of one road that are both set aside get
    // different keys.
    return QStringLiteral("#") + receipt.id.toString(QUuid::WithoutBraces);
}

} // namespace

// Moves a receipt away from its road by changing its key, and keeps it on record: a key "scene-4"
// becomes "scene-4#" and the receipt's id. False means the disk refused and the call is still
// held.
bool setAsidePaidReceipt(SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    // True also when there is no store to write to. A receipt already set aside is left alone, so
    // it does not get the suffix twice.
    if (!savedWork || isSetAsidePaidReceipt(receipt))
        return true;
    ConfirmedCallReceipt setAside = receipt;
    setAside.roadKey = receipt.roadKey.value_or(QString()) + setAsideSuffix(receipt);
    try {
        savedWork->keepReceipt(setAside);
    } catch (const LocalStoreError &error) {
        // Set aside in memory only, the next launch would find it as its road's call again and send it: it stays
        // held, and the person is told.
        qCWarning(lcGeneration) << "a lost paid request could not be set aside on disk; it stays held:" << error.message();
        return false;
    }
    return true;
}

HeldCallGoesOn heldCallGoesOn(const ConfirmedCallReceipt &receipt)
{
    // A call with a road has a button to ask again; one without a road has none, so it is
    // described as going on at the next connection.
    return receipt.road ? HeldCallGoesOn::atCheckAgain : HeldCallGoesOn::atNextConnection;
}

QString paidCallNotSetAsideText(HeldCallGoesOn goesOn)
{
    // whenItsChatOpens does not come from heldCallGoesOn, so a caller that knows the call belongs
    // to a chat passes it itself. atCheckAgain leaves the switch for the shorter text, which
    // promises no sending by itself.
    switch (goesOn) {
    case HeldCallGoesOn::atCheckAgain:
        break;
    case HeldCallGoesOn::atNextConnection:
        return applicationText(QStringLiteral("It could not be set aside: the disk refused the save. Nothing new was sent. "
                                              "It stays held: Vemaris asks for it again, as it was sent, when it next starts "
                                              "and connects; it is charged once if it was never made."));
    case HeldCallGoesOn::whenItsChatOpens:
        return applicationText(QStringLiteral("It could not be set aside: the disk refused the save. Nothing new was sent. "
                                              "It stays held: Vemaris asks for it again, as it was sent, when this film's "
                                              "chat next opens; it is charged once if it was never made."));
    }
    return applicationText(QStringLiteral("It could not be set aside: the disk refused the save. Nothing new was sent."));
}

bool isSetAsidePaidReceipt(const ConfirmedCallReceipt &receipt)
{
    // Tested against this receipt's own id, so a road key that merely contains a "#" is not taken
    // for a set-aside one.
    return receipt.roadKey && receipt.roadKey->endsWith(setAsideSuffix(receipt));
}

namespace {

const QString &nothingToFollowMember()
{
    static const QString name = QStringLiteral("nothingToFollow");
    return name;
}

} // namespace

// Marks a receipt whose answer left nothing to follow. keptCallBar then treats it like one without
// an operation id: it stays held and is not sent again, even if it has an id.
bool holdPaidReceiptWithNothingToFollow(SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    // Already marked, or no store to write to: there is nothing to do, and that counts as success.
    // False is left for a refused write.
    if (!savedWork || paidReceiptHasNothingToFollow(receipt))
        return true;
    ConfirmedCallReceipt held = receipt;
    JSONValue::Object context = held.context.value_or(JSONValue::Object());
    context[nothingToFollowMember()] = JSONValue(true);
    held.context = std::move(context);
    try {
        savedWork->keepReceipt(held);
    } catch (const LocalStoreError &error) {
        qCWarning(lcGeneration) << "a paid request answered with nothing to follow could not be kept so:" << error.message();
        return false;
    }
    return true;
}

bool paidReceiptHasNothingToFollow(const ConfirmedCallReceipt &receipt)
{
    if (!receipt.context)
        return false;
    const auto found = receipt.context->find(nothingToFollowMember());
    return found != receipt.context->end() && found->second.asBool() == true;
}

// Says what stands in the way of sending a kept call again. The first reason found wins: a receipt
// of another account that was also set aside gives anotherAccount, so it cannot be put away from
// this account.
KeptCallBar keptCallBar(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    const ConfirmedCallReceipt *kept = &receipt;
    if (savedWork) {
        // The store's copy is judged, not the caller's, which may be older and not yet show that
        // the call was set aside or marked. Without a store, the caller's copy is all there is.
        kept = savedWork->receiptWithID(receipt.id);
        if (!kept)
            return KeptCallBar::gone;
        if (!savedWork->isOfCurrentAccount(*kept))
            return KeptCallBar::anotherAccount;
    }
    if (isSetAsidePaidReceipt(*kept))
        return KeptCallBar::setAside;
    // Two cases share this bar: no operation id to repeat with, or an answer that left nothing to
    // follow. Both stay held but must not go out again.
    if (!paidCallRepeatable(*kept) || paidReceiptHasNothingToFollow(*kept))
        return KeptCallBar::withoutOperationID;
    return KeptCallBar::none;
}

// A call without an operation id still holds its road although it cannot be repeated, since it may
// have been charged. One that is set aside, gone or of another account leaves the road free.
bool paidReceiptHolds(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    const KeptCallBar bar = keptCallBar(savedWork, receipt);
    return bar == KeptCallBar::none || bar == KeptCallBar::withoutOperationID;
}

// Removes a receipt for good once it can no longer be sent. `refusal` may be null and is filled
// only when the disk refuses, so a false with an empty refusal means the rules did not allow it.
bool putAwayPaidReceipt(SavedWork *savedWork, const QUuid &receiptID, QString *refusal)
{
    const ConfirmedCallReceipt *kept = savedWork ? savedWork->receiptWithID(receiptID) : nullptr;
    // While a receipt is being sent its answer is still to come, and that answer decides what
    // becomes of it.
    if (!kept || paidReceiptOnItsWay(savedWork, receiptID))
        return false;
    const KeptCallBar bar = keptCallBar(savedWork, *kept);
    if (bar != KeptCallBar::setAside && bar != KeptCallBar::withoutOperationID)
        return false;
    try {
        savedWork->dropReceipt(receiptID);
    } catch (const LocalStoreError &error) {
        // Gone from the list only, it would be back at the next launch: it stays, and the person is told.
        qCWarning(lcGeneration) << "a kept paid request could not be put away on disk; it stays:" << error.message();
        if (refusal)
            *refusal = paidCallNotPutAwayText();
        return false;
    }
    return true;
}

QString paidCallNotPutAwayText()
{
    return applicationText(QStringLiteral("It could not be put away: the disk refused the save. It stays listed."));
}

// Turns the bar into the one action left: ask again where a repeat is allowed, look for the result
// where it is not, and no button where the receipt is gone or belongs to another account.
HeldCallButton heldCallButton(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    switch (keptCallBar(savedWork, receipt)) {
    case KeptCallBar::none:
        return HeldCallButton::checkAgain;
    case KeptCallBar::setAside:
    case KeptCallBar::withoutOperationID:
        return HeldCallButton::lookInMyWork;
    case KeptCallBar::gone:
    case KeptCallBar::anotherAccount:
        break;
    }
    return HeldCallButton::none;
}

QString heldCallButtonTitle(HeldCallButton button)
{
    switch (button) {
    case HeldCallButton::checkAgain:
        return QStringLiteral("Check again");
    case HeldCallButton::lookInMyWork:
        return QStringLiteral("Look in My work");
    case HeldCallButton::none:
        break;
    }
    // No button has an empty title, so a caller has to test for HeldCallButton::none before
    // showing one.
    return {};
}

QString heldCallButtonHelpText(HeldCallButton button)
{
    switch (button) {
    case HeldCallButton::checkAgain:
        return QStringLiteral("Asks for the request that was sent before, as it was sent: nothing new is charged");
    case HeldCallButton::lookInMyWork:
        return QStringLiteral("Opens My work to look for what the request made: nothing is sent");
    case HeldCallButton::none:
        break;
    }
    return {};
}

QString putAwayHelpText()
{
    return QStringLiteral("Forgets this request once you have looked: it is never sent again");
}

QString paidCallSetAsideText()
{
    // Said the same whatever set it aside (Make another, a message discarded or sent another way).
    return applicationText(QStringLiteral("Set aside: it is not sent again. It may have been charged: look for what it "
                                          "made in My work, and at your balance."));
}

} // namespace tessary
