#pragma once

#include "Tessary/billing/WebCheckoutFlow.h"
#include "Tessary/billing/WebPurchases.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// The plans sheet's purchase and plan-change flow: the offer, the period, the payment-method question for rouble
// offers, the confirmation of an upgrade or downgrade, the request to buy_subscription and what each answer does, and
// the wait for a payment made in the browser. Nothing is charged here: the service decides and answers.
namespace tessary {

class AppModel;
class Credits;
class PaidCall;

// One button of the payment-method question; no method: the cancel button.
struct PlanPaymentChoice {
    QString title;
    std::optional<QString> method; // "tbank" or "card"
    bool operator==(const PlanPaymentChoice &) const = default;
};

// What the service said of a change it wants confirmed: its note, and the amount it will charge when it names one.
struct PlanChangeTerms {
    QString note;
    std::optional<double> amount;
    std::optional<QString> currency;
    bool operator==(const PlanChangeTerms &) const = default;
};

// The payment-method question's buttons for a plan: the rouble price (of the chosen period, per month), the
// international card price when the plan has one for that period, then Cancel.
[[nodiscard]] std::vector<PlanPaymentChoice> planPaymentChoices(const SubscriptionPlan &plan, bool yearly,
    const QString &language);
// The change confirmation: "Switch to %@?" for a downgrade, "Upgrade to %@?" otherwise.
[[nodiscard]] QString planChangeTitle(const SubscriptionPlan &plan, const QString &language);
// Its message; with the terms of a confirm answer, also the service's note and the amount charged now; `termsUnread`:
// the terms were asked and could not be read, which it says (naming no amount).
[[nodiscard]] QString planChangeMessage(const SubscriptionPlan &plan, const std::optional<PlanChangeTerms> &terms,
    const QString &language, bool termsUnread = false);
// The confirming button: "Switch at renewal" for a downgrade, "Upgrade now" otherwise.
[[nodiscard]] QString planChangeConfirmTitle(const SubscriptionPlan &plan, const QString &language);
// The text after an applied change: the renewal wording for a downgrade, else "Upgraded to %@", with the credits
// added only when there are more than none.
[[nodiscard]] QString changeOutcomeText(const SubscriptionPlan &plan, const QString &action,
    std::optional<double> creditsAdded, const QString &language);

// What the sheet says once a confirmed change whose answer was lost is read as not made (the account still shows
// the plan in force, named when the offer names it): it did not go through, nothing was charged for it, and the plans
// can be chosen again.
[[nodiscard]] QString planChangeNotMadeText(const SubscriptionPlan &plan, const std::optional<QString> &inForce,
    const QString &language);

// The state of one plans sheet, made anew for each presentation and owned by it. Requests go through the credits
// feature; their answers reach the state only while the sheet is open (a checkout page that arrives after it closed
// is not opened). Main thread only.
class PlanPurchase final : public WebCheckoutFlow {
    Q_OBJECT

public:
    // Checks of the browser wait: one every 5 s, at most 360 (about 30 minutes).
    static constexpr std::chrono::seconds kWaitInterval{5};
    static constexpr int kWaitChecks = 360;

    // open(): the sheet came on screen, reads the offer and the video rate, and runs the wait while one is due;
    // close(): the sheet left the screen, the wait stops, the paused step's need and follow-up are dropped, and later
    // answers change nothing and open no page.
    explicit PlanPurchase(AppModel &model, QObject *parent = nullptr);
    // Closed while its own state is still whole: what closing sets off may read it.
    ~PlanPurchase() override;

    [[nodiscard]] const std::optional<SubscriptionOffer> &offer() const { return m_offer; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool yearly() const { return m_yearly; }
    void setYearly(bool yearly);
    [[nodiscard]] const std::optional<QString> &working() const { return m_working; }
    [[nodiscard]] const std::optional<SubscriptionPlan> &choosingCard() const { return m_choosingCard; }
    [[nodiscard]] const std::optional<SubscriptionPlan> &confirmingChange() const { return m_confirmingChange; }
    // The service's terms when it asked for the confirmation (an upgrade's are always asked first); none when the
    // plan's own action opened it (a downgrade) or the terms could not be read (changeTermsUnread).
    [[nodiscard]] const std::optional<PlanChangeTerms> &changeTerms() const { return m_changeTerms; }
    [[nodiscard]] bool changeTermsUnread() const { return m_changeTermsUnread; }
    [[nodiscard]] const std::optional<QDateTime> &waitingSince() const { return m_waitingSince; }
    [[nodiscard]] const std::optional<QString> &planBefore() const { return m_planBefore; }
    [[nodiscard]] const std::optional<QUrl> &cardPage() const { return m_cardPage; }
    [[nodiscard]] const std::optional<QString> &done() const { return m_done; }
    // Said while the account is read again after a confirmed change whose answer was lost: the change may have gone
    // through, so no plan can be pressed until the plan and the offer are read afresh.
    [[nodiscard]] const std::optional<QString> &checking() const { return m_checking; }
    // The check could not read the plan or the offer: "Check again" reads both again. No plan can be pressed until
    // a read shows what came of the change.
    [[nodiscard]] bool canCheckAgain() const { return m_checking && m_checkFailed && !m_checkRunning; }
    void checkAgain();
    // Whether a plan's button can be pressed: not for "current" or "apple", nor while a request, a check or a wait
    // runs.
    [[nodiscard]] bool canAct(const SubscriptionPlan &plan) const;

    // A plan card's button: clears the failure and the card page; an upgrade asks the service for its terms (an
    // unconfirmed request: nothing is charged) and its answer decides (a confirmation naming them, most often; a read
    // that fails still asks, saying the terms could not be read); a downgrade asks for confirmation, a rouble offer
    // for the payment method, any other offer buys at once. "current", "apple" and a press while busy do nothing.
    void planAction(const SubscriptionPlan &plan);
    // The payment-method question's answer: a method buys the plan with it; none (Cancel, or the question closed)
    // only closes the question.
    void choosePaymentMethod(std::optional<QString> method);
    // The change confirmation's answer: true sends the confirmed change; false only closes the confirmation.
    void answerChange(bool confirmed);

    // The requests themselves (the buttons start them as tasks of their own).
    QCoro::Task<> loadOffer();
    QCoro::Task<> purchase(SubscriptionPlan plan, std::optional<QString> method);
    QCoro::Task<> confirmChange(SubscriptionPlan plan);
    // The wait for a payment in the browser, while waitingSince is set; a new waitingSince starts it afresh.
    QCoro::Task<> awaitPlanChange(CancellationToken token);
    // "Manage" of the current plan: a subscription managed in the payment provider's portal asks the service for the
    // portal page (its failure becomes the failure text); any other opens its own page. Only an https page opens.
    QCoro::Task<> manageSubscription(AccountSubscription subscription);

protected:
    // Reads the offer, or first settles a change still pending from an earlier opening.
    QCoro::Task<> load() override;
    void restartWait() override;

private:
    // A plan's request without confirm: a purchase, or (forTerms) an upgrade's terms asked before its question, whose
    // failure still opens the question, saying the terms could not be read.
    QCoro::Task<> sendUnconfirmed(SubscriptionPlan plan, std::optional<QString> method, bool forTerms);
    // What both requests do with an answer or an error; nothing once the sheet has closed.
    void takeAnswer(const SubscriptionPlan &plan, const SubscriptionPurchase &answer, bool confirmed);
    void takeError(const std::exception_ptr &error);
    // After a confirmed change whose answer never came: reads the account's plan and the offer again. Settled when
    // both read: the plan asked for is current (done), or it is not (the offer can be pressed again). A read that
    // fails leaves it checking, with Check again.
    QCoro::Task<> checkAfterLostChange();
    // A change still pending from an earlier opening of the sheet (its receipt kept): checked as soon as it is no
    // longer on its way.
    void resumePendingChange();
    void handToBrowser(const QUrl &url);
    [[nodiscard]] QDateTime now() const;

    std::optional<SubscriptionOffer> m_offer;
    bool m_loading = true;
    std::optional<QString> m_failure;
    bool m_yearly = false;
    std::optional<QString> m_working;
    std::optional<SubscriptionPlan> m_choosingCard;
    std::optional<SubscriptionPlan> m_confirmingChange;
    std::optional<PlanChangeTerms> m_changeTerms;
    bool m_changeTermsUnread = false;
    std::optional<QDateTime> m_waitingSince;
    std::optional<QString> m_planBefore;
    std::optional<QUrl> m_cardPage;
    std::optional<QString> m_done;
    std::optional<QString> m_checking;
    bool m_checkFailed = false;
    bool m_checkRunning = false;
    // The confirmed change whose answer was lost, kept as a receipt until a read settles it.
    std::unique_ptr<PaidCall> m_paid;
    std::optional<SubscriptionPlan> m_pendingPlan;
    QMetaObject::Connection m_pendingWatch;
};

} // namespace tessary
