/*
 * Drives the buying and changing of a subscription plan and builds the texts of its questions and
 * outcomes. A press goes through planAction(), which sends an unconfirmed request, asks for a
 * payment method or asks for a confirmation; the service's reply then lands in takeAnswer() or
 * takeError(). A checkout moves on to a timed wait that polls the account, while a confirmed
 * change goes out through a stored receipt, so that a lost answer can be settled by reading the
 * account. The working, checking, pending and waiting fields together decide in canAct() whether a
 * new press counts. Coroutines here can resume after the object is destroyed or the sheet closed,
 * hence the checks of self and m_closed after an await.
 */
#include "Tessary/billing/PlanPurchase.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

// Keys are read as UTF-8 because several contain characters outside ASCII, such as "·" and "…"; a
// Latin-1 reading would produce a different key and the lookup would miss.
QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

// An exact, case-sensitive match. The question texts word every other action as an upgrade.
bool isDowngrade(const SubscriptionPlan &plan)
{
    return plan.action == QLatin1String("downgrade");
}

QString shownName(const SubscriptionPlan &plan, const QString &language)
{
    return planDisplayName(plan.id, plan.name, language);
}

// An amount of money as the language writes it, with the service's currency code: "12 USD", "12.50 USD".
QString moneyText(double amount, const std::optional<QString> &currency, const QString &language)
{
    const QLocale locale(language);
    // Whole amounts drop the decimals and others get two: 12 gives "12", 12.5 gives "12.50" in
    // English, with the separators following the language.
    const bool whole = std::floor(amount) == amount;
    QString written = locale.toString(amount, 'f', whole ? 0 : 2);
    if (currency && !currency->isEmpty())
        written += u' ' + currency->toUpper();
    return written;
}

} // namespace

// Builds the rows of the payment question. The second member of a row is the method handed to
// choosePaymentMethod().
std::vector<PlanPaymentChoice> planPaymentChoices(const SubscriptionPlan &plan, bool yearly, const QString &language)
{
    std::vector<PlanPaymentChoice> choices;
    choices.push_back({mcp::fillFormat(text("Russian card or SBP · %@ a month", language),
                           {yearly ? plan.yearlyPerMonth : plan.monthly}),
        QStringLiteral("tbank")});
    // The international row appears only when the plan has a card price for the chosen period.
    // With yearly set and just cardMonthly filled in, the result is two rows: the Russian card and
    // Cancel.
    if (const auto &card = yearly ? plan.cardYearlyPerMonth : plan.cardMonthly)
        choices.push_back({mcp::fillFormat(text("International card · %@ a month", language), {*card}),
            QStringLiteral("card")});
    // Cancel carries no method, which choosePaymentMethod() takes as a refusal and sends nothing.
    choices.push_back({text("Cancel", language), std::nullopt});
    return choices;
}

QString planChangeTitle(const SubscriptionPlan &plan, const QString &language)
{
    return mcp::fillFormat(text(isDowngrade(plan) ? "Switch to %@?" : "Upgrade to %@?", language),
        {shownName(plan, language)});
}

// Composes the question's body: a fixed sentence by kind of change, then the service's note and
// amount as separate paragraphs. Terms that are present win over termsUnread; without terms, the
// flag decides whether the text says that the price could not be read.
QString planChangeMessage(const SubscriptionPlan &plan, const std::optional<PlanChangeTerms> &terms,
    const QString &language, bool termsUnread)
{
    QString message = isDowngrade(plan)
        ? text("Your plan changes at the next renewal; nothing is charged now.", language)
        : text("Your card on file is charged now for the rest of this period, and the extra credits arrive at once.",
              language);
    if (!terms && termsUnread)
        return message + QStringLiteral("\n\n")
            + text("The service's price for this change could not be read, so no amount is named here.", language);
    if (!terms)
        return message;
    // The person sees what the service itself said, and what it will charge, before agreeing to it.
    if (!terms->note.trimmed().isEmpty())
        message += QStringLiteral("\n\n") + terms->note;
    // An infinite or NaN amount is left out rather than written as a price. Zero is still shown,
    // so 0 with "usd" reads "Charged now: 0 USD".
    if (terms->amount && std::isfinite(*terms->amount))
        message += QStringLiteral("\n\n")
            + mcp::fillFormat(text("Charged now: %@", language), {moneyText(*terms->amount, terms->currency, language)});
    return message;
}

QString planChangeConfirmTitle(const SubscriptionPlan &plan, const QString &language)
{
    return text(isDowngrade(plan) ? "Switch at renewal" : "Upgrade now", language);
}

// The action is a parameter of its own because the service's answer may name another one than the
// plan card did; takeAnswer() passes the answer's, checkAfterLostChange() the plan's.
QString changeOutcomeText(const SubscriptionPlan &plan, const QString &action, std::optional<double> creditsAdded,
    const QString &language)
{
    const QString name = shownName(plan, language);
    if (action == QLatin1String("downgrade"))
        return mcp::fillFormat(text("%@ starts at your next renewal", language), {name});
    // Missing, zero, negative and NaN credits all fail this test and give the plain "Upgraded to"
    // text.
    if (creditsAdded && *creditsAdded > 0)
        return mcp::fillFormat(text("Upgraded to %@ · +%@ credits", language),
            {name, formatCredits(*creditsAdded, language, CreditFigure::balance)});
    return mcp::fillFormat(text("Upgraded to %@", language), {name});
}

// inForce is the display name of the plan still running, or empty when it could not be determined;
// the sentence then leaves the name out.
QString planChangeNotMadeText(const SubscriptionPlan &plan, const std::optional<QString> &inForce,
    const QString &language)
{
    const QString name = shownName(plan, language);
    if (inForce)
        return mcp::fillFormat(text("The change to %@ did not go through: your plan is still %@, and nothing was "
                                    "charged for the change. You can choose a plan again.", language),
            {name, *inForce});
    return mcp::fillFormat(text("The change to %@ did not go through, and nothing was charged for the change. You can "
                                "choose a plan again.", language),
        {name});
}

// --- PlanPurchase

PlanPurchase::PlanPurchase(AppModel &model, QObject *parent)
    : WebCheckoutFlow(model, true, parent)
    , m_paid(std::make_unique<PaidCall>(&model.savedWork(), QStringLiteral("plan"), QStringLiteral("change")))
{
}

// The watch is cut by hand because its lambda uses m_paid, and members are destroyed before the
// QObject base would drop the connection.
PlanPurchase::~PlanPurchase()
{
    close();
    disconnect(m_pendingWatch);
}

// Entry point when the sheet opens. An unsettled change takes precedence over the normal offer
// read, and checkAfterLostChange() then fetches the offer itself.
QCoro::Task<> PlanPurchase::load()
{
    // A confirmed change whose answer was lost, in this sheet or an earlier opening: nothing can be pressed until a
    // read of the account shows what came of it.
    if (!m_pendingPlan && m_paid->pickUpKept()) {
        const ConfirmedCallReceipt &held = *m_paid->receipt();
        const JSONValue::Object context = held.context.value_or(JSONValue::Object{});
        // A key absent from the kept context gives an empty optional, so a receipt with less in it
        // still restores a usable plan. The keys must match those confirmChange() writes.
        const auto textOf = [&](const char *key) {
            const auto found = context.find(QString::fromLatin1(key));
            return found == context.end() ? std::optional<QString>() : found->second.asString();
        };
        SubscriptionPlan plan;
        plan.id = textOf("plan").value_or(QString());
        plan.name = textOf("name").value_or(QString());
        plan.action = textOf("action").value_or(QStringLiteral("upgrade"));
        m_pendingPlan = plan;
        m_planBefore = textOf("planBefore");
    }
    if (m_pendingPlan) {
        resumePendingChange();
        co_return;
    }
    co_await loadOffer();
}

// Picks up a change with an unknown outcome. The checking text is set first because checkAgain()
// does nothing without it, and it also keeps canAct() false meanwhile.
void PlanPurchase::resumePendingChange()
{
    if (!m_pendingPlan || m_closed || !m_model)
        return;
    m_checking = text("Checking your plan…", m_language);
    emit changed();
    // Drops the watch of an earlier call, so that repeated openings don't stack several handlers
    // on the same signal.
    disconnect(m_pendingWatch);
    if (m_paid->isSending()) {
        // Still on its way from an earlier opening: its own answer may settle it; then the account is read.
        m_pendingWatch = connect(&m_model->savedWork(), &SavedWork::changed, this, [this] {
            // The signal also fires for other saved work, so the handler keeps waiting while this
            // receipt's id is among those being sent. A receipt that is gone counts as finished
            // and leads to the check too.
            const auto &held = m_paid->receipt();
            if (held && m_model->savedWork().sendingReceiptIDs().contains(held->id))
                return;
            disconnect(m_pendingWatch);
            checkAgain();
        });
        return;
    }
    checkAgain();
}

// Starts one account check. It needs a checking text in place, which a failed check leaves set, so
// the person can ask again; a check already running is not doubled.
void PlanPurchase::checkAgain()
{
    if (!m_checking || m_checkRunning || m_closed)
        return;
    QPointer<PlanPurchase> self(this);
    m_requestSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->checkAfterLostChange();
    });
}

// Prefers the model's clock, and falls back to the system's UTC time once the model is gone.
QDateTime PlanPurchase::now() const
{
    return m_model ? m_model->now() : QDateTime::currentDateTimeUtc();
}

void PlanPurchase::setYearly(bool yearly)
{
    if (m_yearly == yearly)
        return;
    m_yearly = yearly;
    emit changed();
}

// The first test concerns the plan itself, the second the state of the flow. m_pendingPlan is
// tested besides m_checking because it can be set while the sheet is closed, when no checking text
// is written.
bool PlanPurchase::canAct(const SubscriptionPlan &plan) const
{
    if (plan.action == QLatin1String("current") || plan.action == QLatin1String("apple"))
        return false;
    return !m_working && !m_checking && !m_pendingPlan && !m_waitingSince && !m_closed;
}

// Chooses the route by the plan's action. "upgrade" asks the service for terms first, "downgrade"
// asks the person straight away, and anything else is a new purchase, which in roubles goes
// through the choice of payment method.
void PlanPurchase::planAction(const SubscriptionPlan &plan)
{
    // A second press while a request or a wait runs does nothing, nor does a plan that cannot be bought here.
    if (!canAct(plan))
        return;
    // Clears what the previous attempt left, so that an old failure, card page or quote is not
    // shown beside the new one.
    m_failure.reset();
    m_cardPage.reset();
    m_changeTerms.reset();
    m_changeTermsUnread = false;
    if (plan.action == QLatin1String("upgrade")) {
        // What the upgrade costs today is the service's to say: the question names the terms it quotes.
        emit changed();
        QPointer<PlanPurchase> self(this);
        // The true argument marks a request made for its terms: if it fails, the question is still
        // asked, without an amount.
        m_requestSlot.start([self, plan](CancellationToken) -> QCoro::Task<> {
            if (self)
                co_await self->sendUnconfirmed(plan, std::nullopt, true);
        });
        return;
    }
    // No request is needed before this question, as its text has no amount to quote: the change
    // comes at the next renewal.
    if (plan.action == QLatin1String("downgrade")) {
        m_confirmingChange = plan;
        emit changed();
        return;
    }
    // Without a loaded offer the currency is unknown, and the purchase goes out with no method
    // named.
    if (m_offer && m_offer->currency == QLatin1String("RUB")) {
        m_choosingCard = plan;
        emit changed();
        return;
    }
    emit changed();
    QPointer<PlanPurchase> self(this);
    m_requestSlot.start([self, plan](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->purchase(plan, std::nullopt);
    });
}

// Takes the row picked in the payment question. The plan is copied out before the reset that would
// destroy it, and the question is closed whatever the answer, so a second answer finds nothing to
// act on.
void PlanPurchase::choosePaymentMethod(std::optional<QString> method)
{
    if (!m_choosingCard)
        return;
    const SubscriptionPlan plan = *m_choosingCard;
    m_choosingCard.reset();
    emit changed();
    if (!method || m_working || m_closed)
        return;
    QPointer<PlanPurchase> self(this);
    m_requestSlot.start([self, plan, method](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->purchase(plan, method);
    });
}

// Takes the answer to the change question, in the same order as choosePaymentMethod(): copy the
// plan, close the question, then act. Only a yes reaches confirmChange(), the path that sends a
// confirmed change.
void PlanPurchase::answerChange(bool confirmed)
{
    if (!m_confirmingChange)
        return;
    const SubscriptionPlan plan = *m_confirmingChange;
    m_confirmingChange.reset();
    m_changeTerms.reset();
    m_changeTermsUnread = false;
    emit changed();
    if (!confirmed || m_working || m_closed)
        return;
    QPointer<PlanPurchase> self(this);
    m_requestSlot.start([self, plan](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->confirmChange(plan);
    });
}

// Reads the plans and the current plan key. On failure the offer read earlier stays in place and
// the failure text is set beside it.
QCoro::Task<> PlanPurchase::loadOffer()
{
    QPointer<PlanPurchase> self(this);
    m_loading = true;
    m_failure.reset();
    emit changed();
    try {
        SubscriptionOffer offer = co_await attachedCredits().loadSubscriptionOffer();
        if (!self || self->m_closed)
            co_return;
        // This key is the baseline that awaitPlanChange() compares with to notice a new plan. It
        // has to be copied before the offer is moved from on the next line.
        m_planBefore = offer.currentPlanKey;
        m_offer = std::move(offer);
    } catch (...) {
        if (!self || self->m_closed)
            co_return;
        m_failure = classifyFailure(std::current_exception()).message;
    }
    m_loading = false;
    emit changed();
}

// Opens the page where the subscription is managed: the stored address, or one requested from the
// service when the subscription is managed in a portal. The argument is taken by value because the
// coroutine may outlive the caller's copy.
QCoro::Task<> PlanPurchase::manageSubscription(AccountSubscription subscription)
{
    QPointer<PlanPurchase> self(this);
    const QPointer<Credits> credits = m_credits;
    if (!credits)
        co_return;
    std::optional<QUrl> page = subscription.manageURL;
    if (subscription.managedInPortal) {
        try {
            page = co_await credits->manageSubscription();
        } catch (...) {
            if (self && !self->m_closed) {
                m_failure = classifyFailure(std::current_exception()).message;
                emit changed();
            }
            co_return;
        }
    }
    // Anything other than an https address is dropped silently. The credits pointer is tested
    // again because the object may have gone during the await above.
    if (!page || page->scheme() != QLatin1String("https") || !credits || !credits->openURL)
        co_return;
    (void)credits->openURL(*page);
}

QCoro::Task<> PlanPurchase::purchase(SubscriptionPlan plan, std::optional<QString> method)
{
    co_await sendUnconfirmed(std::move(plan), std::move(method), false);
}

// Asks the service without confirming. The answer may be a checkout page, a request to confirm or
// a refusal, and takeAnswer() sorts them. With forTerms set, a failure still brings up the change
// question instead of an error.
QCoro::Task<> PlanPurchase::sendUnconfirmed(SubscriptionPlan plan, std::optional<QString> method, bool forTerms)
{
    if (m_working || m_closed || !m_credits)
        co_return;
    QPointer<PlanPurchase> self(this);
    // Set before the first await, so canAct() refuses further presses while the request runs.
    // takeAnswer() and takeError() clear it.
    m_working = plan.id;
    emit changed();
    QPointer<Credits> credits = m_credits;
    std::optional<SubscriptionPurchase> answer;
    std::exception_ptr error;
    try {
        answer = co_await credits->buySubscription(plan.id, m_yearly, method, false);
    } catch (...) {
        // The exception is kept rather than handled here, so that the check of self below covers
        // success and failure alike before a member is touched.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        self->takeAnswer(plan, *answer, false);
    } else if (!forTerms) {
        self->takeError(error);
    } else if (!self->m_closed) {
        // No terms could be read: the question still asks, and says so instead of naming an amount.
        self->m_working.reset();
        self->m_confirmingChange = plan;
        self->m_changeTermsUnread = true;
        emit self->changed();
    }
}

// Sends the change the person agreed to. The receipt kept by m_paid makes this differ from
// sendUnconfirmed(): when no usable answer comes back, the plan becomes pending and the account is
// read instead of the request being repeated.
QCoro::Task<> PlanPurchase::confirmChange(SubscriptionPlan plan)
{
    if (m_working || m_closed || !m_credits || m_pendingPlan || m_paid->isSending())
        co_return;
    QPointer<PlanPurchase> self(this);
    m_working = plan.id;
    emit changed();
    QPointer<Credits> credits = m_credits;
    // The change carries no operation id (the service's tool takes none): its receipt is settled by reading the
    // account, never by sending it again. The call sent is the receipt's own.
    auto answer = std::make_shared<std::optional<SubscriptionPurchase>>();
    const bool yearly = m_yearly;
    const PaidCall::Sender sender = [credits, answer](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        if (!credits)
            throw CancellationError();
        *answer = co_await credits->sendSubscriptionRequest(receipt.arguments);
    };
    m_paid->setQuote({m_changeTerms && m_changeTerms->amount ? *m_changeTerms->amount : 0, std::nullopt});
    PaidCallRequest request;
    request.toolName = QStringLiteral("buy_subscription");
    // A method chosen earlier is not sent again: the confirmed change is charged to the card on file.
    request.arguments = credits->subscriptionArguments(plan.id, yearly, std::nullopt);
    request.sendsExpectedCost = false;
    request.takesOperationID = false;
    request.details.prompt = shownName(plan, m_language);
    // load() rebuilds the pending plan from exactly these names, so a key renamed here must be
    // renamed there as well.
    request.details.context = JSONValue::Object{{QStringLiteral("plan"), JSONValue(plan.id)},
        {QStringLiteral("name"), JSONValue(plan.name)}, {QStringLiteral("action"), JSONValue(plan.action)}};
    // Left out when no current plan was known; load() then restores an empty baseline.
    if (m_planBefore)
        request.details.context->emplace(QStringLiteral("planBefore"), JSONValue(*m_planBefore));
    const PaidCallEnd end = co_await m_paid->send(std::move(request), sender);
    if (!self)
        co_return;
    if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched) {
        m_working.reset();
        // The request may have reached the service and charged the card on file: before anything can be pressed
        // again the account says whether the change went through. Closing the sheet keeps it for the next opening.
        m_pendingPlan = plan;
        if (m_closed)
            co_return;
        m_checking = text("Checking your plan…", m_language);
        emit changed();
        co_await checkAfterLostChange();
        co_return;
    }
    // Also covers a call that ended as answered but left no parsed answer. The generic error
    // serves when no failure was recorded.
    if (end != PaidCallEnd::answered || !*answer) {
        takeError(m_paid->lastFailure() ? m_paid->lastFailure()
                                        : std::make_exception_ptr(std::runtime_error("The plan could not be changed.")));
        co_return;
    }
    takeAnswer(plan, **answer, true);
    // Worked out before the await, so nothing of this object is needed afterwards. The account is
    // read again so that the rest of the application sees the new plan.
    const bool applied = (*answer)->which == SubscriptionPurchase::Case::changed && !m_closed;
    if (applied && credits)
        co_await credits->loadAccountSubscription();
}

// Finds out what became of a change whose answer was lost. It reads the subscription and the
// offer, and settles the receipt only when both reads succeed. For an upgrade from "starter" to
// "creator", a current key of "creator" gives the outcome text, while "starter" gives the text
// that the change did not go through.
QCoro::Task<> PlanPurchase::checkAfterLostChange()
{
    if (!m_pendingPlan || m_checkRunning)
        co_return;
    QPointer<PlanPurchase> self(this);
    QPointer<Credits> credits = m_credits;
    const SubscriptionPlan plan = *m_pendingPlan;
    m_checkRunning = true;
    m_checkFailed = false;
    m_checking = text("Checking your plan…", m_language);
    emit changed();
    std::optional<AccountSubscription> subscription;
    // Kept apart from the optional, since a successful read may return no subscription, and that
    // must not count as a failed read.
    bool accountRead = false;
    if (credits) {
        try {
            subscription = co_await credits->readAccountSubscription();
            accountRead = true;
        } catch (...) {
        }
    }
    if (!self || self->m_closed)
        co_return;
    std::optional<SubscriptionOffer> offer;
    try {
        if (!credits)
            throw std::runtime_error("The credits feature is not attached.");
        offer = co_await credits->loadSubscriptionOffer();
    } catch (...) {
    }
    if (!self || self->m_closed)
        co_return;
    m_checkRunning = false;
    m_loading = false;
    if (offer)
        m_offer = offer;
    // One failed read is enough to stop here. The receipt, m_pendingPlan and the checking text all
    // stay, so presses remain refused and checkAgain() can run again.
    if (!accountRead || !offer) {
        // Nothing is known yet: the old offer stays out of reach until a read shows the old plan still in force.
        m_checkFailed = true;
        m_checking = text("Checking your plan… The answer to the change was lost, so it may have been charged. The plan "
                          "could not be read; Check again reads it once more.", m_language);
        emit changed();
        co_return;
    }
    // Either source is enough. The offer's key must equal the id exactly, while the subscription's
    // plan name may differ in case, so "Creator" matches "creator".
    const bool current = offer->currentPlanKey == plan.id
        || (subscription && subscription->plan && subscription->plan->compare(plan.id, Qt::CaseInsensitive) == 0);
    // Both read: the change is settled either way.
    m_paid->settle();
    m_pendingPlan.reset();
    m_checking.reset();
    // The key just read becomes the baseline for a later purchase's wait.
    m_planBefore = offer->currentPlanKey;
    std::optional<QString> inForce = current ? std::optional(shownName(plan, m_language)) : std::nullopt;
    // Looks up the name of the plan in force when it isn't the requested one. With no current key,
    // or a key not among the offer's plans, inForce stays empty: the failure text names no plan
    // and the activity text is left alone.
    for (const SubscriptionPlan &each : offer->plans) {
        if (!inForce && offer->currentPlanKey && each.id == *offer->currentPlanKey)
            inForce = shownName(each, m_language);
    }
    if (current) {
        m_done = changeOutcomeText(plan, plan.action, std::nullopt, m_language);
    } else {
        // The request never reached the service, or it refused it: the plans are offered again, saying what came of
        // the change (a change is charged only when it is made).
        m_failure = planChangeNotMadeText(plan, inForce, m_language);
    }
    // What the account said, where the check was asked for (Activity's latest update): the plan in force now.
    if (m_model && inForce)
        m_model->setActivityText(mcp::fillFormat(
            text(current ? "Your plan is now %@." : "Your plan is still %@.", m_language), {*inForce}));
    emit changed();
}

// Turns the service's answer into the field the sheet shows. confirmed tells whether the person
// had already agreed, which changes the meaning of a further request to confirm.
void PlanPurchase::takeAnswer(const SubscriptionPlan &plan, const SubscriptionPurchase &answer, bool confirmed)
{
    // The sheet went away meanwhile: nothing was charged yet, and no page opens that the person no longer expects.
    if (m_closed)
        return;
    using Case = SubscriptionPurchase::Case;
    switch (answer.which) {
    case Case::checkout:
    case Case::finishInBrowser:
        if (answer.url)
            handToBrowser(*answer.url);
        break;
    case Case::confirm:
        // A request to confirm after the person has agreed is shown as a failure; asking again
        // here could go round in circles.
        if (confirmed) {
            m_failure = answer.message;
        } else {
            m_confirmingChange = plan;
            m_changeTerms = PlanChangeTerms{answer.message, answer.amountCharged, answer.currency};
        }
        break;
    case Case::changed:
        // The answer's own action is used, so the text follows what the service did rather than
        // what the card offered.
        m_done = changeOutcomeText(plan, answer.action, answer.creditsAdded, m_language);
        break;
    case Case::needsCard:
        // The page is only stored here; unlike a checkout it is not opened and starts no wait.
        m_cardPage = answer.url;
        break;
    case Case::failed:
        m_failure = answer.message.isEmpty() ? text("The plan could not be changed. Nothing was charged.", m_language)
                                             : answer.message;
        break;
    }
    // For a checkout, handToBrowser() has already set m_waitingSince, so canAct() stays false as
    // one state gives way to the other.
    m_working.reset();
    emit changed();
}

// Ends a request that brought no answer: the exception becomes a message, and clearing m_working
// lets the person try again.
void PlanPurchase::takeError(const std::exception_ptr &error)
{
    if (m_closed)
        return;
    m_failure = classifyFailure(error).message;
    m_working.reset();
    emit changed();
}

void PlanPurchase::handToBrowser(const QUrl &url)
{
    // A browser that does not open is not reported: the wait runs all the same.
    if (m_credits && m_credits->openURL)
        (void)m_credits->openURL(url);
    // Must come before restartWait(), which returns at once when no wait has a start time.
    m_waitingSince = now();
    restartWait();
}

// Runs the polling in a slot of its own, apart from m_requestSlot. If the sheet isn't open, the
// start time is kept, so a later call can still begin the wait.
void PlanPurchase::restartWait()
{
    if (!m_open || !m_waitingSince)
        return;
    QPointer<PlanPurchase> self(this);
    m_waitSlot.start([self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->awaitPlanChange(std::move(token));
    });
}

// Polls for the plan paid for in the browser, at most kWaitChecks times with a pause before each
// read. It ends early when cancelled, when the sheet closes or when a new plan key appears.
QCoro::Task<> PlanPurchase::awaitPlanChange(CancellationToken token)
{
    if (!m_waitingSince || !m_model)
        co_return;
    QPointer<PlanPurchase> self(this);
    // Held by shared pointer, so the sleeper stays alive through the pauses even if the model goes
    // away.
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    QPointer<Credits> credits = m_credits;
    for (int check = 1; check <= kWaitChecks; ++check) {
        auto pausing = pauseBeforeCheck(sleeper, kWaitInterval, token);
        if (!co_await pausing)
            co_return;
        if (!self || !credits || token.isCancelled())
            co_return;
        // Also refreshes the balance, which lets the model resume a paused step whose credits are now covered.
        const std::optional<AccountSubscription> subscription = co_await credits->loadAccountSubscription();
        if (!self || !credits || token.isCancelled() || self->m_closed)
            co_return;
        std::optional<SubscriptionOffer> fresh;
        // The offer is read only for an active subscription; other states go straight on to the
        // next pause.
        if (subscription && subscription->status == QLatin1String("active")) {
            try {
                fresh = co_await credits->loadSubscriptionOffer();
            } catch (...) {
                // A failed read counts as a check without a new plan.
            }
            if (!self || token.isCancelled() || self->m_closed)
                co_return;
        }
        // Both sides are optionals, so with no plan before, any current key counts as new. With
        // "starter" before, "starter" keeps the wait going and "creator" ends it.
        if (fresh && fresh->currentPlanKey && fresh->currentPlanKey != self->m_planBefore) {
            // Copied out because the offer is moved from two lines further down, before the key is
            // used in the text.
            const QString key = *fresh->currentPlanKey;
            const QString fallback = subscription && subscription->plan ? *subscription->plan : QString();
            self->m_offer = std::move(fresh);
            self->m_waitingSince.reset();
            self->m_done = mcp::fillFormat(text("Your plan is active: %@", self->m_language),
                {planDisplayName(key, fallback, self->m_language)});
            emit self->changed();
            co_return;
        }
    }
    if (!self)
        co_return;
    // Running out of checks is not reported as a failure, since the payment may still come
    // through. The wait just ends and no longer holds canAct() back.
    self->m_waitingSince.reset();
    emit self->changed();
}

} // namespace tessary
