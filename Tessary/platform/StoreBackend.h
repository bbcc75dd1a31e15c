#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// A store price: whole minor units at a decimal scale (1999 at scale 2 is 19.99). Compared exactly, never through a
// floating-point number.
struct StorePrice {
    qint64 units = 0;
    int scale = 2;

    [[nodiscard]] bool operator<(const StorePrice &other) const;
    bool operator==(const StorePrice &) const = default;
};

struct StoreProduct {
    enum class Type { consumable, autoRenewable, other };
    enum class PeriodUnit { day, week, month, year };

    QString id;
    Type type = Type::other;
    StorePrice price;
    QString displayName;
    QString description;
    QString displayPrice; // formatted by the store in the person's currency
    std::optional<PeriodUnit> periodUnit;

    bool operator==(const StoreProduct &) const = default;
};

struct StoreTransaction {
    QString productID;
    quint64 id = 0;
    quint64 originalID = 0;
    std::optional<QDateTime> revocationDate;

    bool operator==(const StoreTransaction &) const = default;
};

// A transaction with the store's check of its signature.
struct StoreVerification {
    bool verified = false;
    StoreTransaction transaction;

    bool operator==(const StoreVerification &) const = default;
};

struct StorePurchaseResult {
    enum class Case { success, userCancelled, pending };
    Case which = Case::userCancelled;
    std::optional<StoreVerification> verification; // success only

    bool operator==(const StorePurchaseResult &) const = default;
};

// A failure of the store itself, with the text it gives for people.
class StoreError : public std::exception {
public:
    explicit StoreError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    {
    }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A platform store that sells credits and plans for the signed-in account. Every operation may throw StoreError.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;

    // The products the store knows among `ids` (unknown ids are absent).
    virtual QCoro::Task<std::vector<StoreProduct>> products(QStringList ids) = 0;
    // Buys a product, tied to the account by `accountToken` when given.
    virtual QCoro::Task<StorePurchaseResult> purchase(StoreProduct product, std::optional<QUuid> accountToken) = 0;
    // Brings the account's transactions up to date with the store.
    virtual QCoro::Task<> sync() = 0;
    // One entry per transaction that currently entitles the account.
    virtual QCoro::Task<std::vector<StoreVerification>> currentEntitlements() = 0;
    // Verified transactions that were bought but not finished yet (kept by the store across runs).
    virtual QCoro::Task<std::vector<StoreTransaction>> unfinishedTransactions() = 0;
    // Tells the store the transaction was delivered; it is no longer unfinished.
    virtual QCoro::Task<> finish(StoreTransaction transaction) = 0;
    // The store's own page for managing subscriptions, when it has one.
    [[nodiscard]] virtual std::optional<QUrl> manageSubscriptionsURL() const = 0;
};

// The store of a system that has none (Linux): no products, no entitlements, nothing unfinished.
class NullStore final : public StoreBackend {
public:
    QCoro::Task<std::vector<StoreProduct>> products(QStringList ids) override;
    QCoro::Task<StorePurchaseResult> purchase(StoreProduct product, std::optional<QUuid> accountToken) override;
    QCoro::Task<> sync() override;
    QCoro::Task<std::vector<StoreVerification>> currentEntitlements() override;
    QCoro::Task<std::vector<StoreTransaction>> unfinishedTransactions() override;
    QCoro::Task<> finish(StoreTransaction transaction) override;
    [[nodiscard]] std::optional<QUrl> manageSubscriptionsURL() const override { return std::nullopt; }
};

} // namespace tessary
