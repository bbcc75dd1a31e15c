#pragma once

#include "Tessary/billing/WebCheckoutFlow.h"
#include "Tessary/billing/WebPurchases.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <vector>

// The web credits sheet's state and work: the packs in the checkout currency, a pack's checkout page handed to the
// browser, the wait for the balance to rise, and the currency switch. Nothing is charged here: payment happens on
// the service's page.
namespace tessary {

class AppModel;
class Credits;

// The Grok line of a pack: its own seconds, else its credits at the known Grok rate; none without either.
[[nodiscard]] std::optional<QString> webPackGrokLine(const WebCreditPack &pack, std::optional<double> grokRate,
    const QString &language);
// The Seedance line of a pack with approxVideoSeconds; none without.
[[nodiscard]] std::optional<QString> webPackSeedanceLine(const WebCreditPack &pack, const QString &language);
// The currency switch's title for the currency it offers.
[[nodiscard]] QString currencySwitchTitle(const QString &currency, const QString &language);

// The state of one web credits sheet, made anew for each presentation and owned by it. Requests go through the
// credits feature; their answers reach the state only while the sheet is open (a checkout page that arrives after it
// closed is not opened). Main thread only.
class WebCreditsPurchase final : public WebCheckoutFlow {
    Q_OBJECT

public:
    // Checks of the balance after a checkout page opened: one every 5 s, at most 360 (about 30 minutes).
    static constexpr std::chrono::seconds kWaitInterval{5};
    static constexpr int kWaitChecks = 360;

    // `embedded`: the plans sheet's "Credit packs" tab, which leaves the paused step to the plans sheet.
    // open(): the sheet came on screen, reads the packs and the Grok rate, and runs the wait while one is due;
    // close(): the sheet left the screen, its work stops, and the standalone form drops the paused step's need and
    // follow-up.
    WebCreditsPurchase(AppModel &model, bool embedded, QObject *parent = nullptr);
    // Closed while its own state is still whole: what closing sets off may read it.
    ~WebCreditsPurchase() override { close(); }

    [[nodiscard]] bool embedded() const { return m_embedded; }

    [[nodiscard]] const std::vector<WebCreditPack> &packs() const { return m_packs; }
    [[nodiscard]] const std::optional<QUrl> &pricing() const { return m_pricing; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &opening() const { return m_opening; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] const std::optional<double> &startBalance() const { return m_startBalance; }
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] bool credited() const { return m_credited; }
    // How many balance checks the current wait has made.
    [[nodiscard]] int checksMade() const { return m_checks; }
    // The pack to outline for the credits a started step still lacks.
    [[nodiscard]] std::optional<QString> recommendedPackID() const;
    // An empty list with a pricing page: the sheet offers a button to that page instead of the rows.
    [[nodiscard]] bool offersPricingPage() const { return !m_loading && m_packs.empty() && m_pricing.has_value(); }

    // A pack row: asks for its checkout page (ignored while another is asked for or after closing).
    void buy(const QString &packID);
    // Stores the person's checkout currency and reads the packs again in it.
    void switchCurrency(const QString &currency);
    // Opens the pricing page in the browser (https only).
    void openPricingPage();

    // The requests themselves (open, buy and switchCurrency start them as tasks of their own).
    QCoro::Task<> loadPacks();
    QCoro::Task<> requestCheckout(QString packID);
    QCoro::Task<> awaitCredits(CancellationToken token);

protected:
    QCoro::Task<> load() override { return loadPacks(); }
    void restartWait() override;

private:
    bool m_embedded;

    std::vector<WebCreditPack> m_packs;
    std::optional<QUrl> m_pricing;
    bool m_loading = true;
    std::optional<QString> m_opening;
    std::optional<QString> m_failure;
    std::optional<double> m_startBalance;
    bool m_startBalanceRead = false;
    bool m_waiting = false;
    bool m_credited = false;
    int m_checks = 0;
    quint64 m_reads = 0;
};

} // namespace tessary
