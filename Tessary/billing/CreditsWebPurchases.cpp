// The credits feature's web purchases: buying packs and plans on the service's checkout in the browser.
#include "Tessary/billing/Credits.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QLocale>

namespace tessary {

namespace {

// Null means the tool is not listed. The pointer refers to an element of the list passed in and is
// valid only as long as that list.
const MCPTool *listedTool(const std::vector<MCPTool> &tools, const char *name)
{
    for (const MCPTool &tool : tools) {
        if (tool.name == QLatin1String(name))
            return &tool;
    }
    return nullptr;
}

// The currencies come from the enum in the tool's own input schema. A tool that is not listed
// gives an empty list, so callers need no separate check for it.
QStringList allowedCurrencies(const std::vector<MCPTool> &tools, const char *name)
{
    const MCPTool *tool = listedTool(tools, name);
    return tool ? enumValues(tool->inputSchema, u"currency") : QStringList();
}

} // namespace

bool Credits::supportsBuyCredits() const
{
    return m_hub && listedTool(m_hub->workspaceTools(), "buy_credits");
}

bool Credits::supportsBuySubscription() const
{
    return m_hub && listedTool(m_hub->workspaceTools(), "buy_subscription");
}

QStringList Credits::buyCreditsCurrencies() const
{
    return m_hub ? allowedCurrencies(m_hub->workspaceTools(), "buy_credits") : QStringList();
}

// Gathers everything the currency decision depends on in one place, so that checkoutCurrency and
// otherCheckoutCurrency work from the same inputs and cannot drift apart.
static CheckoutCurrencyInputs currencyInputs(const Credits &credits, const AppModel &model, const QString &language)
{
    CheckoutCurrencyInputs inputs;
    inputs.allowed = credits.buyCreditsCurrencies();
    inputs.choice = credits.webCheckoutCurrencyChoice();
    inputs.language = language;
    inputs.systemRegion = QLocale::territoryToCode(QLocale::system().territory());
    // Without a site domain in the environment the field keeps its default from the struct.
    if (const auto &site = model.environment().siteDomain)
        inputs.regionalSiteDomain = site->current() == site->domains().regional;
    return inputs;
}

QString Credits::checkoutCurrency() const
{
    return tessary::checkoutCurrency(currencyInputs(*this, *m_model, language()));
}

std::optional<QString> Credits::otherCheckoutCurrency() const
{
    return tessary::otherCheckoutCurrency(currencyInputs(*this, *m_model, language()));
}

// Decided from the subscription tool's own currency list and the language alone. The choice made
// with setWebCheckoutCurrencyChoice applies to credit packs and is not consulted here.
QString Credits::subscriptionCurrency() const
{
    const QStringList allowed = m_hub ? allowedCurrencies(m_hub->workspaceTools(), "buy_subscription") : QStringList();
    return tessary::subscriptionCurrency(allowed, language());
}

void Credits::setWebCheckoutCurrencyChoice(std::optional<QString> choice)
{
    // Two empty optionals compare equal too, so the signal goes out only on a real change: going
    // from no choice to "EUR" emits once, and setting "EUR" again emits nothing.
    if (m_checkoutChoice == choice)
        return;
    m_checkoutChoice = std::move(choice);
    emit purchaseChanged();
}

// Sends only a currency, which is what sets this request apart from buyCreditPack: the same tool
// is called there with a pack as well, and the answer is read as a checkout link.
QCoro::Task<WebCreditCatalogue> Credits::loadWebCreditPacks()
{
    // Thrown inside the coroutine, so the error reaches whoever awaits the task.
    if (!supportsBuyCredits())
        throw MCPClientError::invalidResponse();
    const JSONValue::Object arguments{{QStringLiteral("currency"), JSONValue(checkoutCurrency())}};
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("buy_credits"), arguments);
    co_return webCreditCatalogue(answer);
}

QCoro::Task<QUrl> Credits::buyCreditPack(QString packID)
{
    if (!supportsBuyCredits())
        throw MCPClientError::invalidResponse();
    // The object may go away during the request. The link is still returned in that case, and only
    // the balance watch is left out.
    QPointer<Credits> self(this);
    const JSONValue::Object arguments{{QStringLiteral("pack"), JSONValue(packID)},
        {QStringLiteral("currency"), JSONValue(checkoutCurrency())}};
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("buy_credits"), arguments);
    // An answer without a usable link is an error, since the caller would have no page to open.
    // The check comes before the watch so that no watch starts for a purchase that cannot be made.
    const auto checkout = webPageLink(answer, "checkout_url", false);
    if (!checkout)
        throw MCPClientError::invalidResponse();
    if (self)
        startBalanceWatch();
    co_return *checkout;
}

QCoro::Task<SubscriptionOffer> Credits::loadSubscriptionOffer()
{
    if (!supportsBuySubscription())
        throw MCPClientError::invalidResponse();
    const JSONValue::Object arguments{{QStringLiteral("currency"), JSONValue(subscriptionCurrency())}};
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("buy_subscription"), arguments);
    co_return SubscriptionOffer::fromJSON(answer);
}

// Optional keys are left out entirely instead of being sent empty. For example, yearly true with
// no method gives plan, period "yearly" and currency, and no method key.
JSONValue::Object Credits::subscriptionArguments(const QString &plan, bool yearly,
    const std::optional<QString> &method) const
{
    JSONValue::Object arguments{{QStringLiteral("plan"), JSONValue(plan)},
        {QStringLiteral("period"), JSONValue(yearly ? QStringLiteral("yearly") : QStringLiteral("monthly"))},
        {QStringLiteral("currency"), JSONValue(subscriptionCurrency())}};
    if (method)
        arguments.emplace(QStringLiteral("method"), JSONValue(*method));
    return arguments;
}

// With confirm false the key is absent, not sent as false. The listing check and the handling of
// the answer are left to sendSubscriptionRequest.
QCoro::Task<SubscriptionPurchase> Credits::buySubscription(QString plan, bool yearly, std::optional<QString> method,
    bool confirm)
{
    JSONValue::Object arguments = subscriptionArguments(plan, yearly, method);
    if (confirm)
        arguments.emplace(QStringLiteral("confirm"), JSONValue(true));
    co_return co_await sendSubscriptionRequest(std::move(arguments));
}

// Sends the request and sets off the balance update that fits the outcome. An answer that cannot
// be read as a purchase throws before any of that happens.
QCoro::Task<SubscriptionPurchase> Credits::sendSubscriptionRequest(JSONValue::Object arguments)
{
    if (!supportsBuySubscription())
        throw MCPClientError::invalidResponse();
    QPointer<Credits> self(this);
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("buy_subscription"), arguments);
    const auto purchase = SubscriptionPurchase::fromJSON(answer);
    if (!purchase)
        throw MCPClientError::invalidResponse();
    // From here on only members are used, so with the object gone the purchase is handed back as
    // it is.
    if (!self)
        co_return *purchase;
    using Case = SubscriptionPurchase::Case;
    // Here the person still has to finish in the browser, so the balance is watched. For a change
    // that has already been made, a single refresh is started instead. Other outcomes leave the
    // balance alone.
    if (purchase->which == Case::checkout || purchase->which == Case::finishInBrowser) {
        startBalanceWatch();
    } else if (purchase->which == Case::changed) {
        // Cleared before the refresh starts, the same order as in refreshBalance, so that no
        // earlier fetch time is on record when the refresh begins.
        if (m_projects)
            m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
        // Runs in the slot without being awaited, so the caller gets the purchase without waiting
        // for the new balance.
        m_watchSlot.start([self](CancellationToken) -> QCoro::Task<> {
            if (self)
                co_await self->refreshStoryChatBalance();
        });
    }
    co_return *purchase;
}

QCoro::Task<QUrl> Credits::manageSubscription()
{
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("manage_subscription"), {});
    const auto url = webPageLink(answer, "url", false);
    if (!url)
        throw MCPClientError::invalidResponse();
    co_return *url;
}

// The result is read from m_balance after the refresh. An empty result means either that no
// balance is known or that this object was destroyed meanwhile.
QCoro::Task<std::optional<double>> Credits::refreshBalance()
{
    QPointer<Credits> self(this);
    if (m_projects)
        m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
    co_await refreshStoryChatBalance();
    co_return self ? self->m_balance : std::nullopt;
}

} // namespace tessary
