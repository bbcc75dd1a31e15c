#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/StoreBackend.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Credits;

// The store products asked for: three credit packs, then three plans monthly before yearly.
[[nodiscard]] const QStringList &creditStoreProductIDs();
// Whether an apple_iap_verify answer shows the credits added.
[[nodiscard]] bool appStorePurchaseCredited(const JSONValue::Object &answer);
// The account's store token in an account_profile answer (top level first, "account" only when the top level
// holds no text); none unless the text spells a UUID.
[[nodiscard]] std::optional<QUuid> appleAccountTokenOf(const JSONValue::Object &profile);
// " / week", " / month", " / year"; nothing for a day or a product without a period.
[[nodiscard]] QString storePeriodSuffix(const StoreProduct &product, const QString &language);

// Sells credits and plans through the platform store, when there is one. A transaction is finished only after
// the service confirmed the credits; one it could not confirm stays unfinished and is sent again once an account
// is signed in (at the next launch or sign-in). Owned by the credits feature. Main thread only; no operation throws.
class CreditStore final : public QObject {
    Q_OBJECT

public:
    CreditStore(Credits &credits, std::shared_ptr<StoreBackend> backend, QObject *parent = nullptr);

    [[nodiscard]] const std::vector<StoreProduct> &products() const { return m_products; }
    [[nodiscard]] const std::vector<StoreProduct> &subscriptions() const { return m_subscriptions; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &buying() const { return m_buying; }
    [[nodiscard]] const std::optional<QString> &note() const { return m_note; }
    [[nodiscard]] bool restoring() const { return m_restoring; }
    [[nodiscard]] std::optional<QUrl> manageSubscriptionsURL() const;

    QCoro::Task<> loadProducts();
    QCoro::Task<> purchase(StoreProduct product);
    QCoro::Task<> handle(StoreVerification verification);
    QCoro::Task<> restore();
    // Sends every unfinished transaction to the service again and finishes those it confirms. Writes no note.
    QCoro::Task<> resendUnfinished();

    // The account's token for the store; none on any failure.
    QCoro::Task<std::optional<QUuid>> appleAccountToken();
    // Returns when the service confirms the credits of the transaction; throws otherwise.
    QCoro::Task<> verifyPurchase(StoreTransaction transaction);

signals:
    void changed();

private:
    void setNote(std::optional<QString> note);
    [[nodiscard]] QString text(const char *key) const;

    QPointer<Credits> m_credits;
    std::shared_ptr<StoreBackend> m_backend;
    std::vector<StoreProduct> m_products;
    std::vector<StoreProduct> m_subscriptions;
    bool m_loading = false;
    std::optional<QString> m_buying;
    std::optional<QString> m_note;
    bool m_restoring = false;
    bool m_resending = false;
};

} // namespace tessary
