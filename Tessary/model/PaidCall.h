#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

// The program's one road for a paid call: the quote (the price shown is the expected cost sent, the operation id the
// quote's), the confirmation, a receipt written before sending (the call exactly as sent, kept across a quit), the
// call, and how it ended. Every paid button of the program sends its confirmed call through a PaidCall; the Create
// screen's kept receipts are the same receipts (`SavedWork`).
namespace tessary {

class SavedWork;
enum class HeldCallButton;

// How a confirmed paid call ended.
enum class PaidCallEnd {
    // An answer was read and taken: the receipt goes, the road takes the answer in.
    answered,
    // Refused for sure (an error result, a refused request, "not enough credits"): nothing was charged, the
    // receipt goes, the road prices anew.
    refused,
    // No answer was read (a time-out, a lost connection, an answer that could not be read): the work may have
    // started and been charged. The receipt stays; the road offers Check again.
    lost,
    // An answer was read that cannot be the call's success (another operation id, another cost): the receipt stays
    // and the road says what was wrong.
    mismatched,
    // The call is still on its way: nothing was sent a second time.
    onItsWay,
};

// Thrown by a road's sender when the answer it read is no success of the call it sent: the receipt stays.
class PaidAnswerMismatch final : public std::runtime_error {
public:
    explicit PaidAnswerMismatch(const QString &message);
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Thrown by a road's sender for an answer that refuses the call for sure (an error result): the receipt goes.
// `saysAll`: the message is the whole sentence of what came of the call (nothing started, a moved price, the work
// failed), said as it is wherever the call's end is told.
class PaidCallRefusal final : public std::runtime_error {
public:
    explicit PaidCallRefusal(const QString &message, bool saysAll = false);
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool saysAll() const { return m_saysAll; }

private:
    QString m_message;
    bool m_saysAll = false;
};

// The end of a sender that returned (none) or threw `failure`: a mismatch, a refusal, an answer of the service
// (its error status, a JSON-RPC error, a sign-in asked for), or lost (anything else).
[[nodiscard]] PaidCallEnd paidCallEnd(const std::exception_ptr &failure);

// The message of a PaidCallRefusal; none for another failure or none.
[[nodiscard]] std::optional<QString> paidCallRefusalText(const std::exception_ptr &failure);

// Whether a service's error code says the call's operation id was taken before ("DUPLICATE"): the kept call went
// through then, and what it started is followed, never priced or sent anew. Every road that reads the answer to a
// kept call reads the code through this; a road that needs the work the answer names (a turn) and finds none says so.
[[nodiscard]] bool paidCallTakenBefore(QStringView errorCode);
// The same read from an error result's payload ({"error": "DUPLICATE", "detail": ...}).
[[nodiscard]] bool paidCallTakenBefore(const JSONValue::Object &errorPayload);

// Checks an answer against the call: throws PaidAnswerMismatch when it names another operation id ("op_id") or
// reports a charge ("charged_credits", "credits_charged") other than the confirmed one. Members it does not
// name are not checked.
void checkPaidAnswer(const JSONValue::Object &answer, const std::optional<QString> &opID,
    const std::optional<double> &expectedCost);

// Whether an answer to a confirmed call says in so many words that the service did not take it: "accepted" or
// "started" false, and no new price asked for. Nothing was started, so nothing was charged: the call is settled.
[[nodiscard]] bool paidAnswerDeclined(const JSONValue::Object &answer);
// What is said of a confirmed call the service answered without starting it.
[[nodiscard]] QString paidCallNotStartedText();

// The texts of a lost and of a travelling call, and of a held call that another account sent.
[[nodiscard]] QString paidCallLostText();
// The text of a lost call that carries no operation id: the service could not tell it from a second one, so it is
// never sent again (what came of it is read where it was made).
[[nodiscard]] QString paidCallUnrepeatableText();
[[nodiscard]] QString paidCallOnItsWayText();
[[nodiscard]] QString paidCallOfAnotherAccountText();
// Why a held call is not sent now: while no account is signed in (the program not connected yet), that it waits for
// the sign-in; under another account, paidCallOfAnotherAccountText().
[[nodiscard]] QString paidCallNotSentHereText(const SavedWork *savedWork);
// The text of a paid call that was not sent because no account is signed in.
[[nodiscard]] QString paidCallSignedOutText();

// The price a road showed and confirmed: what it sends as the expected cost, and the operation id the quote of that
// very request named (never one of another request's quote: a road that has none gives none). A
// variable price (the service names what the work is admitted for and what it may come to) keeps its ceiling: the
// question names it as such, and the admission is what is sent.
struct PaidCallQuote {
    double cost = 0;
    std::optional<QString> opID;
    std::optional<double> upTo;
    bool operator==(const PaidCallQuote &) const = default;
};

// A quote's figure as every button and question writes it, from the value that is sent: "12.5" or, for a variable
// price, "from 40, up to 120" (no unit, the interface language's form).
[[nodiscard]] QString paidPriceText(const PaidCallQuote &quote, const QString &language);
// The same with the unit: "12.5 cr", "from 40 cr, up to 120 cr".
[[nodiscard]] QString paidPriceCreditsText(const PaidCallQuote &quote, const QString &language);
// Whether a price may go on without a question under a figure the person agreed to: the price on the button they
// pressed, the credits a batch's question approved (or what is left of them), a spend rule's ceiling. Only at most
// that figure as prices are written (12.344 under a button that read 12.35); a price above it by any fraction (12.9
// for "Create · 12.4 cr") is asked about with its own figure. Never one that is not a finite price of 0 or more.
[[nodiscard]] bool paidPriceWithinAgreed(double price, double agreed);

// Where a paid call's work lives: the film or project, the scene and the slot it makes (each none where the work has
// none: a plan is the account's own).
struct PaidWorkPlace {
    std::optional<QString> film;
    std::optional<QString> scene;
    std::optional<QString> slot;
    bool operator==(const PaidWorkPlace &) const = default;
};

// The account a paid call is sent under and the work it makes. Made only with both: a receipt always names the
// account it may be sent again under and the work its road finds it by.
class PaidWork {
public:
    // None without an account or a key.
    [[nodiscard]] static std::optional<PaidWork> of(QString account, QString key, PaidWorkPlace place = {});
    [[nodiscard]] const QString &account() const { return m_account; }
    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] const PaidWorkPlace &place() const { return m_place; }
    bool operator==(const PaidWork &) const = default;

private:
    PaidWork(QString account, QString key, PaidWorkPlace place);
    QString m_account;
    QString m_key;
    PaidWorkPlace m_place;
};

// The work under the account signed in now; none while no account is signed in (nothing may be sent then).
[[nodiscard]] std::optional<PaidWork> currentPaidWork(const SavedWork *savedWork, QString key, PaidWorkPlace place = {});

// What a road gives for one confirmed paid call: the tool, its own arguments, which of the paid members the tool
// takes, and what describes the work in the receipt. The road of paid calls adds "confirm", "expected_cost" and
// "op_id" itself (any of them in `arguments` is replaced).
struct PaidCallRequest {
    QString toolName;
    JSONValue::Object arguments;
    // The tool takes "expected_cost" (a changed price is then refused, never charged).
    bool sendsExpectedCost = true;
    // The tool takes "op_id": a quote that names none gets a new one, so that a repeat is recognised.
    bool takesOperationID = true;
    // The names the service gives the three members (the remote configuration may name others); an empty name is a
    // member the tool does not take.
    QString confirmField = QStringLiteral("confirm");
    QString costField = QStringLiteral("expected_cost");
    QString operationIDField = QStringLiteral("op_id");
    // What the receipt shows and what the road takes the answer in with (kind, prompt, model, context, provider);
    // its id, times, tool, arguments, cost, operation id, account and work are the paid road's own.
    ConfirmedCallReceipt details;
};

// Whether a kept call may be sent again: it carries the operation id by which the service recognises work it
// already took. One without is never sent again, by a button or by the program itself: it is settled by reading what
// came of it.
[[nodiscard]] bool paidCallRepeatable(const ConfirmedCallReceipt &receipt);
// What a road shows of its held call: the lost text, or for a call without an operation id the text that it is not
// sent again.
[[nodiscard]] QString paidCallHeldText(const ConfirmedCallReceipt &receipt);

// The cost a kept call confirmed: its expected cost where the call as sent carries one under `costField` (receipts of
// earlier versions name a cost they did not send); none otherwise.
[[nodiscard]] std::optional<double> paidCallSentCost(const ConfirmedCallReceipt &receipt,
    const QString &costField = QStringLiteral("expected_cost"));

// The names of the members the road of paid calls writes into a confirmed call.
[[nodiscard]] const QStringList &paidCallMemberNames();

// The one builder of a confirmed paid call: the request's arguments with "confirm" true, "expected_cost" the quoted
// cost (when the tool takes it) and "op_id" the quote's operation id (a new one when it names none and the tool
// takes one), each under the name the request gives it, in a new receipt naming the account and the work. With
// `sentBefore`, a quote's operation id that a confirmed call of another request went out under is not used where the
// tool takes one: the call gets a new one (the service would take it for that request's repeat).
[[nodiscard]] ConfirmedCallReceipt confirmedCallReceipt(PaidCallRequest request, const PaidCallQuote &quote,
    const PaidWork &work, const QDateTime &now, const SavedWork *sentBefore = nullptr);

// Whether the receipt's operation id names another request: a confirmed call of other arguments went out under it in
// this run, or another kept receipt carries it. Such a call is never sent (sendPaidReceipt refuses it unsent).
[[nodiscard]] bool paidOperationIDNamesAnother(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt);
// What is said of a call that was not sent because its quote named another request's operation id.
[[nodiscard]] QString paidCallQuoteOfAnotherRequestText();

// Thrown by a road's sender for an answer that cannot be read after a confirmed call (neither a result nor a job):
// the call may have been taken and charged, so it is held as lost.
class PaidAnswerUnreadable final : public std::runtime_error {
public:
    explicit PaidAnswerUnreadable(const QString &message);
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One paid button's call. The road prices (setQuote), the person confirms, the road sends through send() with the
// receipt of the call it makes; a lost or mismatched call stays held here (and on disk) until Check again reads an
// answer, or the person chooses "Make another" (the receipt stays kept in Activity, the road prices anew). A road
// that opens again finds its lost call with pickUpKept(). Main thread only; the call's answer is read even when the
// PaidCall is gone meanwhile (the receipt then stays for the next opening).
//
// A held call belongs to the work it makes, not to the button that sent it: every PaidCall of the same road and key
// (the key names the piece of work) follows the kept receipts, so a call held by one is held by all (picked up as
// lost, or on its way while another sends it), and checking it from one settles it everywhere (followedElsewhere).
// Receipts name the account they were sent under; only that account's are picked up.
class PaidCall final : public QObject {
    Q_OBJECT

public:
    enum class State { unpriced, quoted, sending, lost };

    // `savedWork` keeps the receipts across a quit; none: they live only here (tests of a road's logic).
    PaidCall(SavedWork *savedWork, QString road, QString roadKey, QObject *parent = nullptr);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] const QString &road() const { return m_road; }
    [[nodiscard]] const QString &roadKey() const { return m_roadKey; }
    // Another key (a form's values changed): a held lost call stays held under its own key.
    void setRoadKey(QString roadKey);
    [[nodiscard]] const std::optional<PaidCallQuote> &quote() const { return m_quote; }
    // The held call of a lost or travelling call.
    [[nodiscard]] const std::optional<ConfirmedCallReceipt> &receipt() const { return m_receipt; }
    [[nodiscard]] bool isLost() const { return m_state == State::lost; }
    [[nodiscard]] bool isSending() const { return m_state == State::sending; }
    // The paid button may be pressed: a quote, and nothing lost or on its way.
    [[nodiscard]] bool canSend() const { return m_state == State::quoted; }
    // Lost: what the road shows (the lost text, or what was wrong with the answer).
    [[nodiscard]] const QString &lostText() const { return m_lostText; }
    // What the last send threw (refused, lost, mismatched); none after an answer.
    [[nodiscard]] const std::exception_ptr &lastFailure() const { return m_lastFailure; }

    // A new price; ignored while a call is lost or on its way (its price stays the one sent).
    void setQuote(PaidCallQuote quote);
    // The price is gone (a change of the form); ignored while a call is lost or on its way.
    void clearQuote();
    // Holds the kept receipt of this road and key, when there is one: the state becomes lost. True when held.
    bool pickUpKept();

    // The sender of one call: sends the receipt's arguments as they are and takes the answer in; throws the call's
    // failure, PaidCallRefusal or PaidAnswerMismatch.
    using Sender = std::function<QCoro::Task<>(const ConfirmedCallReceipt &receipt)>;

    // Sends the road's request confirmed at the quote held now, under the account signed in now, for this road's
    // work (its key, and `place`): the one road of a confirmed call. Ends refused, sending nothing, without a quote or
    // while no account is signed in.
    QCoro::Task<PaidCallEnd> send(PaidCallRequest request, Sender sender, PaidWorkPlace place = {});
    // Sends the held lost call again: the same arguments, operation id and expected cost. A held call that another
    // account sent is let go unsent (it stays kept for that account) and ends refused with
    // paidCallOfAnotherAccountText(); one without an operation id is never sent: it stays held (lost, with
    // paidCallUnrepeatableText()) until the road settles it by reading.
    QCoro::Task<PaidCallEnd> checkAgain(Sender sender);
    // Lets the held lost call go so that a new, charged call can be priced; its receipt stays kept (Activity), set
    // aside. Only once that is on disk: when the disk refuses, the call stays held, its text says so
    // (paidCallNotSetAsideText) and false is returned; the road sends nothing new.
    [[nodiscard]] bool makeAnother();
    // The held lost call was settled another way (a read of the account shows what came of it): its receipt goes.
    void settle();
    // The button the road shows over its held lost call, by the rule of kept calls (heldCallButton); none while
    // nothing is held lost here.
    [[nodiscard]] HeldCallButton heldButton() const;
    // "Put away" of a held call that is never sent again, once the person looked for what it made: its receipt goes
    // and the road prices anew (followedElsewhere). False, nothing changed, for a call that may still be checked.
    bool putAway();

signals:
    void changed();
    // The held call changed by another road's doing (after changed()): picked up as lost or on its way, sent again,
    // settled or set aside there. A road that shows the call reads it again; one whose call was settled prices anew.
    void followedElsewhere();

private:
    // Sends the confirmed call: the receipt is written first (a receipt that cannot be written sends nothing and
    // ends refused), then the sender runs. Only while quoted; a press while the call is on its way ends onItsWay
    // at once and sends nothing.
    QCoro::Task<PaidCallEnd> send(ConfirmedCallReceipt receipt, Sender sender);
    QCoro::Task<PaidCallEnd> sendHeld(Sender sender);
    void setState(State state);
    // Follows the kept receipts while nothing is on its way from here.
    void followKept();
    void release();

    QPointer<SavedWork> m_savedWork;
    QString m_road;
    QString m_roadKey;
    State m_state = State::unpriced;
    std::optional<PaidCallQuote> m_quote;
    std::optional<ConfirmedCallReceipt> m_receipt;
    QString m_lostText;
    std::exception_ptr m_lastFailure;
    // A send, a settling or a setting aside of this PaidCall is under way: the receipt's changes are its own.
    bool m_changingHere = false;
    // The quote the road held when another road's call was picked up over it: back once that call is settled.
    std::optional<PaidCallQuote> m_quoteBeforePickUp;
};

// The pieces of the paid call that a road holding many calls at once uses as they are (the Create screen, whose
// calls are keyed by the work they make and whose receipts carry no road, so that every launch sends them again):
// confirmedCallReceipt() above, SavedWork::keepReceipt() and sendPaidReceipt() below. PaidCall is made of the same
// pieces.

// The operation id a confirmed call is sent under: the quote's, else a new one when the tool takes one, else none.
[[nodiscard]] std::optional<QString> paidCallOperationID(const std::optional<QString> &quoted, bool toolTakesOne);

// How one sending of a receipt ended, and what its sender threw (none after an answer).
struct PaidCallOutcome {
    PaidCallEnd end = PaidCallEnd::answered;
    std::exception_ptr failure;
};

// Sends a receipt that is on disk: marked on its way while the sender runs, ended by paidCallEnd, forgotten once
// answered or refused (kept when lost or mismatched), and the account's balance read again whatever came of it.
// The receipt is settled even when the road that sent it is gone meanwhile. Never throws.
[[nodiscard]] QCoro::Task<PaidCallOutcome> sendPaidReceipt(QPointer<SavedWork> savedWork, ConfirmedCallReceipt receipt,
    PaidCall::Sender sender);

// The kept receipt's call is on its way now (sent again elsewhere): its answer settles it there.
[[nodiscard]] bool paidReceiptOnItsWay(const SavedWork *savedWork, const QUuid &receiptID);

// "Make another": the kept receipt stays (Activity lists it, to be looked for in My work and put away), but under a
// key of its own, so that its road no longer finds it as the call that holds the next one; it is never sent again.
// Only once the file is written: when the disk refuses (logged) nothing changes, the call still holds its work, and
// false is returned: the road says paidCallNotSetAsideText() and sends nothing new.
[[nodiscard]] bool setAsidePaidReceipt(SavedWork *savedWork, const ConfirmedCallReceipt &receipt);
// How a held call goes on when nothing more is pressed: it waits for Check again at its road, or the program asks
// for it again by itself under its operation id (the Create screen's calls once Vemaris starts again and connects, a
// film's story chat message when that film's chat opens again).
enum class HeldCallGoesOn { atCheckAgain, atNextConnection, whenItsChatOpens };
// How a kept receipt's call goes on: a call of the Create screen (no road) is asked for by the launch.
[[nodiscard]] HeldCallGoesOn heldCallGoesOn(const ConfirmedCallReceipt &receipt);
// What is said when "Make another" could not set the held call aside: nothing new was sent, and what comes of the
// held call (asked for again by itself where it goes on so, so the person is not told it only waits).
[[nodiscard]] QString paidCallNotSetAsideText(HeldCallGoesOn goesOn = HeldCallGoesOn::atCheckAgain);
// Whether the receipt was set aside by "Make another".
[[nodiscard]] bool isSetAsidePaidReceipt(const ConfirmedCallReceipt &receipt);
// A kept call that the service took but whose answer named nothing to follow (no result, no job): it may have started
// and been charged, and sent again it would be answered the same, so it is never sent again, by any button or by the
// program itself (keptCallBar reads it as one without an operation id); its road says where to look. False when the
// receipt could not be written so (logged): it stays as it was.
bool holdPaidReceiptWithNothingToFollow(SavedWork *savedWork, const ConfirmedCallReceipt &receipt);
[[nodiscard]] bool paidReceiptHasNothingToFollow(const ConfirmedCallReceipt &receipt);
// A kept call whose last answer named no work (read by its road's rule): it may have been charged and is asked for
// again; wherever it is shown again it is said to have been answered without naming its work, not lost.
[[nodiscard]] bool paidReceiptNamedNothing(const ConfirmedCallReceipt &receipt);

// What keeps a kept call from being sent again, by any button or by the program itself (a launch, a sign-in, a batch,
// a later Check again): nothing, or that its receipt is gone (answered or put away), that another account sent it,
// that the person set it aside with "Make another", or that it carries no operation id (the service would take it
// as new work). A call on its way is a passing state, asked of paidReceiptOnItsWay. Every road that sends a kept
// receipt again asks this first; sendPaidReceipt refuses what it bars once the receipt was sent.
enum class KeptCallBar { none, gone, anotherAccount, setAside, withoutOperationID };
// Read from the receipt as kept now (by its id; without a store, from the receipt itself).
[[nodiscard]] KeptCallBar keptCallBar(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt);
// Whether a kept receipt holds its work for the account signed in now: its road shows it (Check again, or for one
// without an operation id where to look) and sends no new call of that work meanwhile. One set aside, of another
// account, or gone holds nothing.
[[nodiscard]] bool paidReceiptHolds(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt);
// The text of a kept call set aside (by "Make another", or a message discarded or sent another way): it is not sent
// again.
[[nodiscard]] QString paidCallSetAsideText();
// "Put away": the person looked for what a kept call that is never sent again made (one set aside, or one without
// an operation id), and its receipt goes. A call that may still be checked, or another account's, stays. True when it
// went.
// When the disk refuses to forget it, it stays kept and listed (the next launch would find it again) and
// `refusal`, when given, is paidCallNotPutAwayText().
bool putAwayPaidReceipt(SavedWork *savedWork, const QUuid &receiptID, QString *refusal = nullptr);
// What is said when the disk refused to forget a kept call: it stays where it is listed.
[[nodiscard]] QString paidCallNotPutAwayText();

// The button every screen shows over a kept call, read from the rule of kept calls: "Check again" over one that may
// be sent again (it asks for that call as it was sent); over one that never is (it carries no operation id, or the
// person set it aside) "Look in My work", which opens My work and sends nothing, with "Put away" beside it; none over
// a call that holds nothing here (gone, another account's). No screen names a button Check again by itself.
enum class HeldCallButton { none, checkAgain, lookInMyWork };
[[nodiscard]] HeldCallButton heldCallButton(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt);
// The button's title, a key of the text tables: "Check again", "Look in My work"; empty for none.
[[nodiscard]] QString heldCallButtonTitle(HeldCallButton button);
// What the button says of itself (its tooltip, which is its accessible description), a key of the text tables: never a
// purchase, for neither button spends; empty for none.
[[nodiscard]] QString heldCallButtonHelpText(HeldCallButton button);
// What "Put away" says of itself (its tooltip), a key of the text tables.
[[nodiscard]] QString putAwayHelpText();

} // namespace tessary
