#include "Tessary/billing/PlanPurchase.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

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
    const bool whole = std::floor(amount) == amount;
    QString written = locale.toString(amount, 'f', whole ? 0 : 2);
    if (currency && !currency->isEmpty())
        written += u' ' + currency->toUpper();
    return written;
}

} // namespace

std::vector<PlanPaymentChoice> planPaymentChoices(const SubscriptionPlan &plan, bool yearly, const QString &language)
{
    std::vector<PlanPaymentChoice> choices;
    choices.push_back({mcp::fillFormat(text("Russian card or SBP · %@ a month", language),
                           {yearly ? plan.yearlyPerMonth : plan.monthly}),
        QStringLiteral("tbank")});
    if (const auto &card = yearly ? plan.cardYearlyPerMonth : plan.cardMonthly)
        choices.push_back({mcp::fillFormat(text("International card · %@ a month", language), {*card}),
            QStringLiteral("card")});
    choices.push_back({text("Cancel", language), std::nullopt});
    return choices;
}

QString planChangeTitle(const SubscriptionPlan &plan, const QString &language)
{
    return mcp::fillFormat(text(isDowngrade(plan) ? "Switch to %@?" : "Upgrade to %@?", language),
        {shownName(plan, language)});
}

QString planChangeMessage(const SubscriptionPlan &plan, const std::optional<PlanChangeTerms> &terms,
    const QString &language)
{
    QString message = isDowngrade(plan)
        ? text("Your plan changes at the next renewal; nothing is charged now.", language)
        : text("Your card on file is charged now for the rest of this period, and the extra credits arrive at once.",
              language);
    if (!terms)
        return message;
    // The person sees what the service itself said, and what it will charge, before agreeing to it.
    if (!terms->note.trimmed().isEmpty())
        message += QStringLiteral("\n\n") + terms->note;
    if (terms->amount && std::isfinite(*terms->amount))
        message += QStringLiteral("\n\n")
            + mcp::fillFormat(text("Charged now: %@", language), {moneyText(*terms->amount, terms->currency, language)});
    return message;
}

QString planChangeConfirmTitle(const SubscriptionPlan &plan, const QString &language)
{
    return text(isDowngrade(plan) ? "Switch at renewal" : "Upgrade now", language);
}

QString changeOutcomeText(const SubscriptionPlan &plan, const QString &action, std::optional<double> creditsAdded,
    const QString &language)
{
    const QString name = shownName(plan, language);
    if (action == QLatin1String("downgrade"))
        return mcp::fillFormat(text("%@ starts at your next renewal", language), {name});
    if (creditsAdded && *creditsAdded > 0)
        return mcp::fillFormat(text("Upgraded to %@ · +%@ credits", language),
            {name, formatCredits(*creditsAdded, language)});
    return mcp::fillFormat(text("Upgraded to %@", language), {name});
}

// --- PlanPurchase

PlanPurchase::PlanPurchase(AppModel &model, QObject *parent)
    : WebCheckoutFlow(model, true, parent)
{
}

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

bool PlanPurchase::canAct(const SubscriptionPlan &plan) const
{
    if (plan.action == QLatin1String("current") || plan.action == QLatin1String("apple"))
        return false;
    return !m_working && !m_checking && !m_waitingSince && !m_closed;
}

void PlanPurchase::planAction(const SubscriptionPlan &plan)
{
    // A second press while a request or a wait runs does nothing, nor does a plan that cannot be bought here.
    if (!canAct(plan))
        return;
    m_failure.reset();
    m_cardPage.reset();
    m_changeTerms.reset();
    if (plan.action == QLatin1String("upgrade") || plan.action == QLatin1String("downgrade")) {
        m_confirmingChange = plan;
        emit changed();
        return;
    }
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

void PlanPurchase::answerChange(bool confirmed)
{
    if (!m_confirmingChange)
        return;
    const SubscriptionPlan plan = *m_confirmingChange;
    m_confirmingChange.reset();
    m_changeTerms.reset();
    emit changed();
    if (!confirmed || m_working || m_closed)
        return;
    QPointer<PlanPurchase> self(this);
    m_requestSlot.start([self, plan](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->confirmChange(plan);
    });
}

QCoro::Task<> PlanPurchase::loadOffer()
{
    QPointer<PlanPurchase> self(this);
    m_loading = true;
    m_failure.reset();
    emit changed();
    try {
        if (!m_credits)
            throw std::runtime_error("The credits feature is not attached.");
        SubscriptionOffer offer = co_await m_credits->loadSubscriptionOffer();
        if (!self || self->m_closed)
            co_return;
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
    if (!page || page->scheme() != QLatin1String("https") || !credits || !credits->openURL)
        co_return;
    (void)credits->openURL(*page);
}

QCoro::Task<> PlanPurchase::purchase(SubscriptionPlan plan, std::optional<QString> method)
{
    if (m_working || m_closed || !m_credits)
        co_return;
    QPointer<PlanPurchase> self(this);
    m_working = plan.id;
    emit changed();
    QPointer<Credits> credits = m_credits;
    try {
        const SubscriptionPurchase answer = co_await credits->buySubscription(plan.id, m_yearly, method, false);
        if (self)
            self->takeAnswer(plan, answer, false);
    } catch (...) {
        if (self)
            self->takeError(std::current_exception());
    }
}

QCoro::Task<> PlanPurchase::confirmChange(SubscriptionPlan plan)
{
    if (m_working || m_closed || !m_credits)
        co_return;
    QPointer<PlanPurchase> self(this);
    m_working = plan.id;
    emit changed();
    QPointer<Credits> credits = m_credits;
    bool applied = false;
    bool lost = false;
    try {
        // A method chosen earlier is not sent again: the confirmed change is charged to the card on file.
        const SubscriptionPurchase answer = co_await credits->buySubscription(plan.id, m_yearly, std::nullopt, true);
        if (!self)
            co_return;
        self->takeAnswer(plan, answer, true);
        applied = answer.which == SubscriptionPurchase::Case::changed && !self->m_closed;
    } catch (...) {
        lost = true;
    }
    if (lost) {
        if (!self || self->m_closed)
            co_return;
        // The request may have reached the service and charged the card on file: before anything can be pressed
        // again the account says whether the change went through.
        self->m_working.reset();
        self->m_checking = text("We could not hear back from the service. The change may have gone through; checking…",
            self->m_language);
        emit self->changed();
        co_await self->checkAfterLostChange();
        co_return;
    }
    if (applied && credits)
        co_await credits->loadAccountSubscription();
}

QCoro::Task<> PlanPurchase::checkAfterLostChange()
{
    QPointer<PlanPurchase> self(this);
    QPointer<Credits> credits = m_credits;
    if (credits) {
        try {
            (void)co_await credits->loadAccountSubscription();
        } catch (...) {
            // The offer read below says what it can; its failure shows in place.
        }
    }
    if (!self || self->m_closed)
        co_return;
    co_await self->loadOffer();
    if (!self || self->m_closed)
        co_return;
    self->m_checking.reset();
    emit self->changed();
}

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
        if (confirmed) {
            m_failure = answer.message;
        } else {
            m_confirmingChange = plan;
            m_changeTerms = PlanChangeTerms{answer.message, answer.amountCharged, answer.currency};
        }
        break;
    case Case::changed:
        m_done = changeOutcomeText(plan, answer.action, answer.creditsAdded, m_language);
        break;
    case Case::needsCard:
        m_cardPage = answer.url;
        break;
    case Case::failed:
        m_failure = answer.message.isEmpty() ? text("The plan could not be changed. Nothing was charged.", m_language)
                                             : answer.message;
        break;
    }
    m_working.reset();
    emit changed();
}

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
    m_waitingSince = now();
    restartWait();
}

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

QCoro::Task<> PlanPurchase::awaitPlanChange(CancellationToken token)
{
    if (!m_waitingSince || !m_model)
        co_return;
    QPointer<PlanPurchase> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    QPointer<Credits> credits = m_credits;
    for (int check = 1; check <= kWaitChecks; ++check) {
        try {
            co_await (sleeper ? *sleeper : systemSleeper()).sleepFor(kWaitInterval, token);
        } catch (const CancellationError &) {
            co_return;
        }
        if (!self || !credits || token.isCancelled())
            co_return;
        // Also refreshes the balance, which lets the model resume a paused step whose credits are now covered.
        const std::optional<AccountSubscription> subscription = co_await credits->loadAccountSubscription();
        if (!self || !credits || token.isCancelled() || self->m_closed)
            co_return;
        std::optional<SubscriptionOffer> fresh;
        if (subscription && subscription->status == QLatin1String("active")) {
            try {
                fresh = co_await credits->loadSubscriptionOffer();
            } catch (...) {
                // A failed read counts as a check without a new plan.
            }
            if (!self || token.isCancelled() || self->m_closed)
                co_return;
        }
        if (fresh && fresh->currentPlanKey && fresh->currentPlanKey != self->m_planBefore) {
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
    self->m_waitingSince.reset();
    emit self->changed();
}

} // namespace tessary
