/*
 * Reads the packs on offer, asks for a pack's checkout page, hands that page to the browser and
 * polls the balance until it rises. buy() and switchCurrency() start coroutines in task slots, and
 * each coroutine tests a QPointer after a suspension, because the object may be gone by then.
 * requestCheckout() notes the balance before it asks for the page; awaitCredits() later compares
 * with that figure, so this order matters. New state is announced through changed(), and the view
 * reads it back through the getters.
 */
#include "Tessary/billing/WebCreditsPurchase.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/async/Sleeper.h"

namespace tessary {

// A negative grokSeconds counts as 0, so -5 gives the line for zero seconds rather than no line.
// The rate matters only to a pack without seconds of its own.
std::optional<QString> webPackGrokLine(const WebCreditPack &pack, std::optional<double> grokRate,
    const QString &language)
{
    const QString minutes = QStringLiteral("≈ %@ min of video on Grok");
    const QString seconds = QStringLiteral("≈ %@ s of video on Grok");
    if (pack.grokSeconds)
        return videoLengthText(std::max<qint64>(*pack.grokSeconds, 0), minutes, seconds, language);
    if (!pack.credits)
        return std::nullopt;
    const auto estimate = videoSecondsForCredits(grokRate, *pack.credits);
    if (!estimate)
        return std::nullopt;
    return videoLengthText(*estimate, minutes, seconds, language);
}

std::optional<QString> webPackSeedanceLine(const WebCreditPack &pack, const QString &language)
{
    if (!pack.approxVideoSeconds)
        return std::nullopt;
    return videoLengthText(std::max<qint64>(*pack.approxVideoSeconds, 0), QStringLiteral("≈ %@ min on Seedance 2.5"),
        QStringLiteral("≈ %@ s on Seedance 2.5"), language);
}

// The match is exact: "rub" gives the Russian card title, and any other value, "RUB" included,
// gives the international one.
QString currencySwitchTitle(const QString &currency, const QString &language)
{
    return applicationText(currency == QLatin1String("rub") ? QStringLiteral("Pay with a Russian card or SBP")
                                                            : QStringLiteral("Pay with an international card"),
        language);
}

// --- WebCreditsPurchase

WebCreditsPurchase::WebCreditsPurchase(AppModel &model, bool embedded, QObject *parent)
    : WebCheckoutFlow(model, !embedded, parent)
    , m_embedded(embedded)
{
}

std::optional<QString> WebCreditsPurchase::recommendedPackID() const
{
    return recommendedCreditPackID(m_packs, m_credits ? m_credits->creditShortfall() : std::nullopt);
}

void WebCreditsPurchase::buy(const QString &packID)
{
    if (m_opening || m_closed || !m_credits)
        return;
    // Set before the request starts, so that a second press meets the guard above until
    // requestCheckout() clears it.
    m_opening = packID;
    m_failure.reset();
    emit changed();
    QPointer<WebCreditsPurchase> self(this);
    // close() does not cancel this slot; the m_closed tests in requestCheckout() are what stop a
    // late answer.
    m_requestSlot.start([self, packID](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->requestCheckout(packID);
    });
}

void WebCreditsPurchase::switchCurrency(const QString &currency)
{
    if (m_closed || !m_credits)
        return;
    // Stored before reload(), so that the new read starts with the new choice in place.
    m_credits->setWebCheckoutCurrencyChoice(currency);
    reload();
}

void WebCreditsPurchase::openPricingPage()
{
    if (!m_pricing || m_pricing->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    if (m_credits && m_credits->openURL)
        (void)m_credits->openURL(*m_pricing);
}

QCoro::Task<> WebCreditsPurchase::loadPacks()
{
    QPointer<WebCreditsPurchase> self(this);
    // A read started later (a currency switch meanwhile) has the last word.
    const quint64 read = ++m_reads;
    m_loading = true;
    m_failure.reset();
    emit changed();
    // attachedCredits() throws when the feature is missing; called inside the try, that too ends
    // as a failure text.
    try {
        WebCreditCatalogue catalogue = co_await attachedCredits().loadWebCreditPacks();
        // With read 1 under way, a currency switch makes m_reads 2. Answer 1 then finds 1 != 2 and
        // leaves the packs and m_loading to read 2.
        if (!self || self->m_closed || self->m_reads != read)
            co_return;
        self->m_packs = std::move(catalogue.packs);
        self->m_pricing = std::move(catalogue.pricingURL);
    } catch (...) {
        if (!self || self->m_closed || self->m_reads != read)
            co_return;
        self->m_failure = classifyFailure(std::current_exception()).message;
    }
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<> WebCreditsPurchase::requestCheckout(QString packID)
{
    // After a co_await the members are reached through self only, since the object can be deleted
    // while the coroutine is suspended. packID is a by-value parameter, so the coroutine keeps its
    // own copy.
    QPointer<WebCreditsPurchase> self(this);
    QPointer<Credits> credits = m_credits;
    if (!credits || m_closed)
        co_return;
    try {
        // The balance before the first checkout of this sheet; later ones compare with the same figure.
        if (!m_startBalanceRead) {
            m_startBalanceRead = true;
            const std::optional<double> balance = co_await credits->refreshBalance();
            if (!self || !credits)
                co_return;
            self->m_startBalance = balance;
        }
        const QUrl checkout = co_await credits->buyCreditPack(packID);
        // The sheet went away meanwhile: nothing was charged, and no page opens that the person no longer expects.
        if (!self || self->m_closed)
            co_return;
        if (credits && credits->openURL)
            (void)credits->openURL(checkout);
        self->m_opening.reset();
        // Taken before m_waiting is raised, or it would be false every time. A second page opened
        // while m_waiting is set leaves the wait and its check count alone.
        const bool restart = !self->m_waiting;
        self->m_waiting = true;
        emit self->changed();
        if (restart)
            self->restartWait();
    } catch (...) {
        if (!self || self->m_closed)
            co_return;
        self->m_failure = classifyFailure(std::current_exception()).message;
        // buy() refuses while m_opening is set, so a failed request has to clear it before a pack
        // can be tried again.
        self->m_opening.reset();
        emit self->changed();
    }
}

void WebCreditsPurchase::restartWait()
{
    // open() calls this each time it takes effect, so without a checkout behind it m_waiting is
    // false and nothing starts.
    if (!m_open || !m_waiting)
        return;
    QPointer<WebCreditsPurchase> self(this);
    m_waitSlot.start([self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->awaitCredits(std::move(token));
    });
}

QCoro::Task<> WebCreditsPurchase::awaitCredits(CancellationToken token)
{
    if (!m_waiting || !m_model)
        co_return;
    QPointer<WebCreditsPurchase> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    QPointer<Credits> credits = m_credits;
    m_checks = 0;
    for (int check = 1; check <= kWaitChecks; ++check) {
        // The pause comes first, so the earliest check falls one interval after the wait begins.
        auto pausing = pauseBeforeCheck(sleeper, kWaitInterval, token);
        if (!co_await pausing)
            co_return;
        if (!self || !credits || token.isCancelled() || self->m_closed)
            co_return;
        self->m_checks = check;
        // Each read publishes the balance, which also lets the model resume a paused step it now covers.
        const std::optional<double> balance = co_await credits->refreshBalance();
        if (!self || !credits || token.isCancelled() || self->m_closed)
            co_return;
        // Only a strict rise counts: from a start of 120, a reading of 120 keeps waiting and 620
        // ends the wait. A failed comparison for lack of either figure also goes on to the next
        // check.
        if (balance && self->m_startBalance && *balance > *self->m_startBalance) {
            // Both flags change before the signal, so a view that redraws on it sees the finished
            // state.
            self->m_credited = true;
            self->m_waiting = false;
            emit self->changed();
            credits->resumeAfterPurchase();
            co_return;
        }
    }
    // Thirty minutes without new credits: the waiting line stays until the sheet closes.
}

} // namespace tessary
