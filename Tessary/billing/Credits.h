#pragma once

#include "Tessary/billing/AccountDeletion.h"
#include "Tessary/billing/AccountReading.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/billing/SpendingHistory.h"
#include "Tessary/billing/WebPurchases.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace tessary {

class AppModel;
class StoryboardProjects;
struct StoryboardToolCall;
class WorkspaceToolHub;

// The service provider: the first built-in provider, else the selected one.
[[nodiscard]] QUuid serviceProviderID(const AppModel &model);

// What the program knows of the signed-in service account's money: the balance, plan, relaxed mode, rates and key
// budget, read through the account tools of the storyboard workspace's provider; the person's spend rules for that
// account; the notice of a step a rule let through; the way to buy credits and the follow-up that resumes a paused
// step once the balance covers it. A feature object attached after the workspace tool hub. Main thread only.
class Credits final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when the tool hub is not attached).
    static Credits *attach(AppModel &model);
    [[nodiscard]] static Credits *of(const AppModel &model);

    // --- Account tools and the balance
    // Calls an account or billing tool on the workspace's provider: 60 s, no second attempt, never shared.
    // Throws MCPClientError::invalidResponse without a workspace, the client's and the call's errors as they are,
    // MCPClientError::transport(0, text) for an error answer, and the unreadable-answer error of the payload.
    QCoro::Task<JSONValue::Object> callAccountTool(QString name, JSONValue::Object arguments);
    // Sets the cap of the account's key (none for either: no cap of that kind), takes the account the service
    // answers with and reads the balance again. The call's errors pass through and leave the budget as it was.
    QCoro::Task<> setKeyBudget(std::optional<double> total, std::optional<double> daily);
    // --- The account itself: deletion and content reports (tools of the service provider)
    [[nodiscard]] bool canDeleteAccount() const;
    [[nodiscard]] bool canReportContent() const;
    // The first call of delete_account: only the terms, nothing is deleted.
    QCoro::Task<AccountDeletionTerms> loadDeletionTerms();
    // Deletes the account on the service; only an answer of deleted = true records "sign_out" (once) and signs the
    // service provider out. Anything else throws MCPClientError::invalidResponse and changes nothing here.
    QCoro::Task<> deleteAccount(QString confirmation);
    QCoro::Task<> reportContent(ReportTarget target, QString reason, QString details);

    // Whether the workspace provider lists spending_history.
    [[nodiscard]] bool supportsSpendingHistory() const;
    // One page of the account's credit movements from `offset` (50 a page). Throws as callAccountTool does.
    QCoro::Task<SpendingHistoryPage> loadSpendingHistory(qint64 offset);
    // Reads the balance when it is due: at most one read at a time, none while a known balance is under 60 s old.
    // A change of account clears the balance first. Never throws.
    QCoro::Task<> refreshStoryChatBalance();
    // The read itself (refreshStoryChatBalance runs it). Never throws; every failure leaves everything as it was.
    QCoro::Task<> fetchStoryChatBalance();
    // Takes the key budget, relaxed mode and film rate an account object carries; absent ones stay.
    void applyRates(const JSONValue::Object &account);
    // Takes the balance and rates of a profile another part read for the current account.
    void applyBalance(const std::optional<JSONValue> &profile);
    // Takes the balance a price reply of the current account carried; none clears it.
    void setStoryChatBalance(std::optional<double> balance);
    // The profile call the library refresh made for the workspace provider; the balance read takes its answer
    // instead of asking again. The library refresh replaces it at each refresh.
    void setStoryChatProfileTask(SharedTask<MCPCallResult> task) { m_profileTask = std::move(task); }
    // Reads the plan (and the balance under credits.balance). Never throws: on failure, or when the account
    // changed meanwhile, the plan it had.
    QCoro::Task<std::optional<AccountSubscription>> loadAccountSubscription();
    // The same read, throwing its failure instead of giving the plan known before (a check that must tell a read
    // from no read).
    QCoro::Task<std::optional<AccountSubscription>> readAccountSubscription();

    [[nodiscard]] const std::optional<double> &storyChatBalance() const { return m_balance; }
    [[nodiscard]] const std::optional<QString> &storyChatBalanceScope() const { return m_balanceScope; }
    [[nodiscard]] std::optional<QDateTime> storyChatBalanceFetchedAt() const;
    // The service whose account the balance, the plan and the spend rules are (the storyboard workspace's); none
    // without a workspace.
    [[nodiscard]] std::optional<QUuid> accountProviderID() const;
    [[nodiscard]] const std::optional<AccountSubscription> &accountSubscription() const { return m_subscription; }
    [[nodiscard]] bool relaxedAllowed() const { return m_relaxedAllowed; }
    [[nodiscard]] const std::optional<double> &filmCreditsPerSecond() const { return m_filmCreditsPerSecond; }
    [[nodiscard]] const std::optional<KeyBudget> &keyBudget() const { return m_keyBudget; }

    // --- Video rates
    // Learns the Grok rate once per run from a price probe of generate_video; a failed probe allows another.
    QCoro::Task<> loadVideoRate();
    [[nodiscard]] const std::optional<double> &grokCreditsPerSecond() const { return m_grokCreditsPerSecond; }
    [[nodiscard]] bool grokRateAsked() const { return m_grokRateAsked; }
    [[nodiscard]] std::optional<QString> grokDurationEstimate(double credits) const;
    [[nodiscard]] std::optional<QString> seedanceDurationEstimate(double credits) const;

    // --- Spend rules and the notice
    // The rules of the signed-in account; they follow the hub's account scope.
    [[nodiscard]] SpendRules &spendRules() { return *m_spendRules; }
    [[nodiscard]] const SpendRules &spendRules() const { return *m_spendRules; }
    // Loads the rules of the current account scope (the shell calls it when the scope may have changed).
    void followAccountScope();
    // The decision of a priced step against the current account's rules and balance: true when it goes on
    // without asking, and then the notice is posted. Nothing is recorded or added up.
    [[nodiscard]] bool goesOnWithoutAsking(SpendKind kind, std::optional<double> cost);
    void postSpendNotice(SpendKind kind, double credits);
    [[nodiscard]] const std::optional<SpendNotice> &spendNotice() const { return m_spendNotice; }
    void clearSpendNotice();

    // --- Buying credits and the follow-up
    [[nodiscard]] const std::optional<double> &purchaseNeed() const { return m_purchaseNeed; }
    void setPurchaseNeed(std::optional<double> need);
    // What resumes the paused step. It must only bring a confirmation back, never start a charge by itself.
    void setAfterPurchase(std::function<void()> action) { m_afterPurchase = std::move(action); }
    [[nodiscard]] bool hasAfterPurchase() const { return bool(m_afterPurchase); }
    // A purchase sheet went away: the paused step it was waiting on no longer resumes (its need and follow-up are
    // dropped; an absent need is left as it is).
    void dropPausedStep();
    // Which paused step is current: a new number for each need set, 0 while there is none. A sheet keeps the one
    // it was opened for and drops only that one, never a need raised after it opened.
    [[nodiscard]] quint64 pausedStep() const { return m_purchaseNeed ? m_pausedStep : 0; }
    void dropPausedStep(quint64 step);
    [[nodiscard]] bool showingWebCredits() const { return m_showingWebCredits; }
    void setShowingWebCredits(bool showing);
    [[nodiscard]] bool showingCreditStore() const { return m_showingCreditStore; }
    void setShowingCreditStore(bool showing);
    [[nodiscard]] const std::optional<QDateTime> &balanceWatchUntil() const { return m_balanceWatchUntil; }
    void showBuyCredits();
    // Runs the paused step once, 0.4 s after a balance that covers its need arrived.
    void resumeAfterPurchase();
    [[nodiscard]] std::optional<double> creditShortfall() const;
    void noteImagePrice(double credits);
    [[nodiscard]] const std::optional<double> &cheapestImagePrice() const { return m_cheapestImagePrice; }
    [[nodiscard]] bool isOutOfCredits() const;
    // On each activation while a payment page is less than 30 minutes old: the balance is read again.
    void checkBalanceWatch();

    // --- The platform store (none on Linux) and the interface language its texts use
    [[nodiscard]] class CreditStore &creditStore() { return *m_creditStore; }
    [[nodiscard]] QString interfaceLanguage() const { return language(); }

    // --- Web purchases (the service's checkout in the browser)
    [[nodiscard]] bool supportsBuyCredits() const;
    [[nodiscard]] bool supportsBuySubscription() const;
    // The currencies buy_credits' schema allows; empty when the tool is not listed.
    [[nodiscard]] QStringList buyCreditsCurrencies() const;
    [[nodiscard]] QString checkoutCurrency() const;
    [[nodiscard]] std::optional<QString> otherCheckoutCurrency() const;
    [[nodiscard]] QString subscriptionCurrency() const;
    [[nodiscard]] const std::optional<QString> &webCheckoutCurrencyChoice() const { return m_checkoutChoice; }
    void setWebCheckoutCurrencyChoice(std::optional<QString> choice);
    // Each throws MCPClientError::invalidResponse when its tool is not listed or its answer has no usable address;
    // the account tool's errors pass through.
    QCoro::Task<WebCreditCatalogue> loadWebCreditPacks();
    // The checkout address (https only); starts the 30-minute balance watch.
    QCoro::Task<QUrl> buyCreditPack(QString packID);
    QCoro::Task<SubscriptionOffer> loadSubscriptionOffer();
    // checkout and finishInBrowser start the balance watch; changed re-reads the balance in the background.
    QCoro::Task<SubscriptionPurchase> buySubscription(QString plan, bool yearly, std::optional<QString> method,
        bool confirm);
    // The arguments of a plan's request as buySubscription sends them without confirm: the plan, the period, the
    // currency and, when given, the payment method.
    [[nodiscard]] JSONValue::Object subscriptionArguments(const QString &plan, bool yearly,
        const std::optional<QString> &method) const;
    // A plan's request sent with exactly these arguments (a confirmed change's receipt, as the paid road built it);
    // its answer read and followed as buySubscription's.
    QCoro::Task<SubscriptionPurchase> sendSubscriptionRequest(JSONValue::Object arguments);
    QCoro::Task<QUrl> manageSubscription();
    // Reads the balance now (the freshness rule skipped) and returns it. Never throws.
    QCoro::Task<std::optional<double>> refreshBalance();
    // Re-read the balance on each activation for the next 30 minutes (a payment page was opened).
    void startBalanceWatch();

    // --- Seams (later parts and tests replace them)
    // Opens a page in the person's browser (the environment's opener unless replaced); false when it could not.
    std::function<bool(const QUrl &url)> openURL;
    // The web pricing page of the service; empty or none: there is none.
    std::function<std::optional<QUrl>()> pricingPageURL;
    // Records a usage event; empty: nothing is recorded.
    std::function<void(const QString &event)> recordEvent;
    // Signs a provider out locally once its account is gone (the keychain item, client and state; the welcome
    // screen for the service provider) unless replaced.
    std::function<void(const QUuid &providerID)> signOutProvider;
    // What a price probe that started work hands on: the answer, what the probe asked for (kind, prompt and model)
    // and the provider it ran on, for the runs to take in (media imported, a job queued and followed). The program
    // installs the runs' take-in; empty: only logged.
    std::function<void(const MCPCallResult &result, const GenerationDraft &asked, const QUuid &providerID)>
        handleStartedOutput;

signals:
    void balanceChanged();
    void accountChanged();
    void ratesChanged();
    void spendNoticeChanged();
    void purchaseChanged();
    // Asks the shell to bring the settings window to the front.
    void openSettingsWindow();

private:
    Credits(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);

    void publishBalance(double balance);
    void publishSubscription(std::optional<AccountSubscription> subscription);
    void clearBalance();
    [[nodiscard]] QString language() const;
    [[nodiscard]] QDateTime now() const;
    // Whether the workspace provider's generate_video declares a "confirm" argument.
    [[nodiscard]] bool probeDeclaresConfirm() const;
    // The call behind callAccountTool, its payload unread.
    QCoro::Task<MCPCallResult> callAccountToolResult(StoryboardToolCall call);
    QCoro::Task<> askQuoteForBalance(std::shared_ptr<class MCPClient> client, QString scope);

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;
    SpendRules *m_spendRules;

    std::optional<double> m_balance;
    std::optional<QString> m_balanceScope;
    InFlight<> m_balanceFetch;
    SharedTask<MCPCallResult> m_profileTask;
    std::optional<AccountSubscription> m_subscription;
    bool m_relaxedAllowed = false;
    std::optional<double> m_filmCreditsPerSecond;
    std::optional<KeyBudget> m_keyBudget;
    std::optional<double> m_grokCreditsPerSecond;
    bool m_grokRateAsked = false;

    std::optional<SpendNotice> m_spendNotice;
    std::optional<double> m_purchaseNeed;
    quint64 m_pausedStep = 0;
    std::function<void()> m_afterPurchase;
    bool m_showingWebCredits = false;
    bool m_showingCreditStore = false;
    std::optional<QDateTime> m_balanceWatchUntil;
    std::optional<double> m_cheapestImagePrice;
    std::optional<QString> m_checkoutChoice;
    class CreditStore *m_creditStore;
    // The account whose unfinished store purchases were last sent again.
    std::optional<QString> m_resentScope;
    TaskSlot m_resendSlot;
    TaskSlot m_resumeSlot;
    TaskSlot m_watchSlot;
};

} // namespace tessary
