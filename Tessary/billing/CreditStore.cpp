/*
 * Carries out store operations as coroutines over a StoreBackend and has the account service
 * confirm a transaction before it is finished with the store. A purchase or a restored entitlement
 * passes through handle, which calls verifyPurchase, then finish, then a balance refresh;
 * resendUnfinished repeats the first two steps without notes. Progress lives in a few flags and
 * one note, and changed() tells the views to read them again. The coroutines may outlive the
 * object, so they look at a QPointer to it after a suspension before touching members.
 */
#include "Tessary/billing/CreditStore.h"

#include "Tessary/billing/AccountReading.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Logging.h"

#include <algorithm>

namespace tessary {

namespace {

// Products of another type are dropped. The sort is stable, so two products at the same price keep
// the order the backend gave them.
std::vector<StoreProduct> sortedOfType(const std::vector<StoreProduct> &all, StoreProduct::Type type)
{
    std::vector<StoreProduct> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
        [type](const StoreProduct &product) { return product.type == type; });
    std::stable_sort(kept.begin(), kept.end(),
        [](const StoreProduct &a, const StoreProduct &b) { return a.price < b.price; });
    return kept;
}

// The token's text: a string, a number or a Boolean as text; none for objects, arrays, null and absence.
std::optional<QString> tokenText(const JSONValue *value)
{
    return value ? value->plainText() : std::nullopt;
}

} // namespace

const QStringList &creditStoreProductIDs()
{
    static const QStringList ids{
        QStringLiteral("com.vemaris.tessary.credits.500"),
        QStringLiteral("com.vemaris.tessary.credits.2000"),
        QStringLiteral("com.vemaris.tessary.credits.6000"),
        QStringLiteral("com.vemaris.tessary.plan.creator.monthly"),
        QStringLiteral("com.vemaris.tessary.plan.creator.yearly"),
        QStringLiteral("com.vemaris.tessary.plan.studio.monthly"),
        QStringLiteral("com.vemaris.tessary.plan.studio.yearly"),
        QStringLiteral("com.vemaris.tessary.plan.team.monthly"),
        QStringLiteral("com.vemaris.tessary.plan.team.yearly"),
    };
    return ids;
}

// The checks run from the strongest evidence down. A transaction the service had already processed
// counts as credited, which lets a repeated send succeed. Next, a "credited" that reads as an
// amount decides alone: 500 passes, 0 fails whatever "added_now" says.
bool appStorePurchaseCredited(const JSONValue::Object &answer)
{
    if (const JSONValue *already = accountMember(answer, "already_processed"); already && already->asBool() == true)
        return true;
    const JSONValue *credited = accountMember(answer, "credited");
    if (const auto amount = credited ? accountAmount(*credited) : std::nullopt)
        return *amount > 0;
    const JSONValue *addedNow = accountMember(answer, "added_now");
    const auto added = addedNow ? accountAmount(*addedNow) : std::nullopt;
    // A bare true counts as one credit when "added_now" gives no amount, so {credited: true}
    // passes, while {credited: true, added_now: 0} does not.
    if (credited && credited->asBool() == true)
        return added.value_or(1) > 0;
    return added && *added > 0;
}

std::optional<QUuid> appleAccountTokenOf(const JSONValue::Object &profile)
{
    std::optional<QString> text = tokenText(accountMember(profile, "apple_account_token"));
    if (!text) {
        if (const JSONValue *account = accountMember(profile, "account"); account && account->asObject())
            text = tokenText(accountMember(*account->asObject(), "apple_account_token"));
    }
    if (!text)
        return std::nullopt;
    const QUuid token = QUuid::fromString(*text);
    // QUuid::fromString reports text it cannot read as a null UUID and does not throw, so this
    // test is what rejects malformed text.
    if (token.isNull())
        return std::nullopt;
    return token;
}

QString storePeriodSuffix(const StoreProduct &product, const QString &language)
{
    if (!product.periodUnit)
        return {};
    switch (*product.periodUnit) {
    case StoreProduct::PeriodUnit::week: return applicationText(QStringLiteral(" / week"), language);
    case StoreProduct::PeriodUnit::month: return applicationText(QStringLiteral(" / month"), language);
    case StoreProduct::PeriodUnit::year: return applicationText(QStringLiteral(" / year"), language);
    case StoreProduct::PeriodUnit::day: return {};
    }
    return {};
}

// A missing backend becomes a NullStore, so m_backend is never null and the methods below use it
// unchecked. Credits is held by QPointer because it can go away while an operation is suspended.
CreditStore::CreditStore(Credits &credits, std::shared_ptr<StoreBackend> backend, QObject *parent)
    : QObject(parent)
    , m_credits(&credits)
    , m_backend(backend ? std::move(backend) : std::make_shared<NullStore>())
{
}

std::optional<QUrl> CreditStore::manageSubscriptionsURL() const
{
    return m_backend->manageSubscriptionsURL();
}

// The English sentence is itself the lookup key. Once Credits is gone the language falls back to
// "en".
QString CreditStore::text(const char *key) const
{
    return applicationText(QString::fromUtf8(key), m_credits ? m_credits->interfaceLanguage() : QStringLiteral("en"));
}

// Emits even when the note stays the same. Callers therefore set their flags first and call this
// last, so that one signal shows both changes.
void CreditStore::setNote(std::optional<QString> note)
{
    m_note = std::move(note);
    emit changed();
}

QCoro::Task<> CreditStore::loadProducts()
{
    // Only loaded packs end the work early. After a failure or an empty answer the next call asks
    // the store again.
    if (!m_products.empty())
        co_return;
    QPointer<CreditStore> self(this);
    m_loading = true;
    emit changed();
    // The local shared_ptr keeps the backend alive through the await even if this object is
    // destroyed meanwhile.
    std::shared_ptr<StoreBackend> backend = m_backend;
    std::vector<StoreProduct> found;
    try {
        found = co_await backend->products(creditStoreProductIDs());
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        setNote(text("The store could not be reached. Try again in a moment."));
        co_return;
    }
    if (!self)
        co_return;
    m_products = sortedOfType(found, StoreProduct::Type::consumable);
    m_subscriptions = sortedOfType(found, StoreProduct::Type::autoRenewable);
    // Written directly and not through setNote, since the changed() below announces the lists, the
    // note and the end of loading together.
    if (m_products.empty() && m_subscriptions.empty())
        m_note = text("The store has no credit packs for this app yet.");
    m_loading = false;
    emit changed();
}

// The product is taken by value because the coroutine frame must own it across the awaits.
// m_buying marks the purchase as running, and each handled way out clears it before the views are
// told.
QCoro::Task<> CreditStore::purchase(StoreProduct product)
{
    QPointer<CreditStore> self(this);
    m_buying = product.id;
    setNote(std::nullopt);
    std::optional<QUuid> token;
    if (m_credits) {
        // A token that could not be read comes back as none, and the purchase goes ahead without
        // it.
        token = co_await appleAccountToken();
        if (!self)
            co_return;
    }
    std::shared_ptr<StoreBackend> backend = m_backend;
    StorePurchaseResult result;
    try {
        result = co_await backend->purchase(product, token);
    } catch (const StoreError &error) {
        if (self) {
            m_buying.reset();
            setNote(error.message());
        }
        co_return;
    } catch (const std::exception &error) {
        if (self) {
            m_buying.reset();
            setNote(QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self)
        co_return;
    // Only a success that carries a verification is handed on. A pending purchase gets a note and
    // nothing is finished; other outcomes just end the busy state.
    if (result.which == StorePurchaseResult::Case::success && result.verification) {
        co_await handle(*result.verification);
        if (!self)
            co_return;
    } else if (result.which == StorePurchaseResult::Case::pending) {
        m_note = text("The purchase is waiting for approval. The credits come when it is approved.");
    }
    m_buying.reset();
    emit changed();
}

QCoro::Task<> CreditStore::handle(StoreVerification verification)
{
    if (!verification.verified) {
        setNote(text("The store could not confirm this purchase."));
        co_return;
    }
    if (!m_credits)
        co_return;
    QPointer<CreditStore> self(this);
    try {
        co_await verifyPurchase(verification.transaction);
    } catch (...) {
        // The transaction stays unfinished, so it is sent again later; the service's own text is not shown.
        if (self)
            setNote(text("The purchase went through; the credits will be added shortly."));
        co_return;
    }
    if (!self)
        co_return;
    std::shared_ptr<StoreBackend> backend = m_backend;
    try {
        co_await backend->finish(verification.transaction);
    } catch (const std::exception &error) {
        // The credits are already confirmed here, so a failed finish is only logged. If the
        // transaction is sent again, an "already_processed" answer counts as confirmation.
        qCWarning(lcModel) << "finishing a store transaction failed:" << error.what();
    }
    if (!self)
        co_return;
    setNote(text("Thank you. The credits are on your balance."));
    if (QPointer<Credits> credits = m_credits)
        (void)co_await credits->refreshBalance();
}

QCoro::Task<> CreditStore::restore()
{
    QPointer<CreditStore> self(this);
    m_restoring = true;
    setNote(std::nullopt);
    std::shared_ptr<StoreBackend> backend = m_backend;
    std::vector<StoreVerification> entitlements;
    try {
        co_await backend->sync();
        entitlements = co_await backend->currentEntitlements();
    } catch (...) {
        if (!self)
            co_return;
        m_restoring = false;
        setNote(text("The store could not be reached. Try again in a moment."));
        co_return;
    }
    if (!self)
        co_return;
    int counted = 0;
    for (const StoreVerification &entitlement : entitlements) {
        // Unverified and revoked entitlements are neither sent nor counted. An account that holds
        // nothing else gets the note that there is no subscription to restore.
        if (!entitlement.verified || entitlement.transaction.revocationDate)
            continue;
        ++counted;
        co_await handle(entitlement);
        if (!self)
            co_return;
    }
    m_restoring = false;
    setNote(counted > 0 ? text("Your purchases are restored.") : text("No subscription to restore for this account."));
}

QCoro::Task<> CreditStore::resendUnfinished()
{
    // Without this guard two overlapping runs would send the same transactions twice.
    if (m_resending || !m_credits)
        co_return;
    QPointer<CreditStore> self(this);
    m_resending = true;
    std::shared_ptr<StoreBackend> backend = m_backend;
    std::vector<StoreTransaction> unfinished;
    try {
        // If the list cannot be read it stays empty, the loop is skipped and the flag is still
        // cleared below.
        unfinished = co_await backend->unfinishedTransactions();
    } catch (...) {
    }
    for (const StoreTransaction &transaction : unfinished) {
        if (!self)
            co_return;
        // The try sits inside the loop so that one refused transaction does not keep the following
        // ones from being sent.
        try {
            co_await verifyPurchase(transaction);
            co_await backend->finish(transaction);
        } catch (...) {
            // Still not confirmed: it waits for the next launch or sign-in.
        }
    }
    if (self)
        m_resending = false;
}

QCoro::Task<std::optional<QUuid>> CreditStore::appleAccountToken()
{
    QPointer<Credits> credits = m_credits;
    if (!credits)
        co_return std::nullopt;
    try {
        const JSONValue::Object profile = co_await credits->callAccountTool(QStringLiteral("account_profile"), {});
        co_return appleAccountTokenOf(profile);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> CreditStore::verifyPurchase(StoreTransaction transaction)
{
    QPointer<Credits> credits = m_credits;
    if (!credits)
        throw MCPClientError::invalidResponse();
    // The ids travel as decimal text, which keeps every digit; a JSON number read as a double is
    // inexact above 2^53.
    const JSONValue::Object arguments{{QStringLiteral("product_id"), JSONValue(transaction.productID)},
        {QStringLiteral("transaction_id"), JSONValue(QString::number(transaction.id))},
        {QStringLiteral("original_transaction_id"), JSONValue(QString::number(transaction.originalID))}};
    const JSONValue::Object answer = co_await credits->callAccountTool(QStringLiteral("apple_iap_verify"), arguments);
    // An answer that arrives but shows no credits is thrown like a failed call, so callers skip
    // finish in both cases.
    if (!appStorePurchaseCredited(answer))
        throw MCPClientError::invalidResponse();
}

} // namespace tessary
