/*
 * Answers store requests from plain public fields that a test fills in beforehand. A product
 * request filters the catalogue by the ids asked for. A purchase takes the next scripted outcome
 * and, when that is a verified one, leaves its transaction in the unfinished list until it is
 * finished. Two switches make the product request or the sync fail, while ids, purchase tokens and
 * finishes are recorded for the test to check.
 */
#pragma once

// A scripted platform store for tests (there is none on Linux): products, purchase outcomes taken in order,
// entitlements, a failing sync, recorded finishes and purchase tokens, and transactions left unfinished until
// finished, which outlive any one model that uses the store.
#include "Tessary/platform/StoreBackend.h"

#include <deque>
#include <stdexcept>

namespace tessary::test {

class FakeStore final : public StoreBackend {
public:
    struct Outcome {
        enum class Kind { verified, unverified, pending, cancelled, thrown };
        Kind kind = Kind::verified;
        QString errorText; // thrown
    };

    QCoro::Task<std::vector<StoreProduct>> products(QStringList ids) override
    {
        // Counted and recorded ahead of the failure switch, so a request that fails is visible to
        // the test as well.
        ++productRequests;
        requestedIDs = ids;
        if (productsFail)
            throw StoreError(QStringLiteral("offline"));
        std::vector<StoreProduct> known;
        // The result follows the order of the catalogue, not that of the ids, and an id the
        // catalogue lacks is left out without an error. Code under test that wants an order has to
        // sort for itself.
        for (const StoreProduct &product : catalogue) {
            if (ids.contains(product.id))
                known.push_back(product);
        }
        co_return known;
    }

    QCoro::Task<StorePurchaseResult> purchase(StoreProduct product, std::optional<QUuid> accountToken) override
    {
        // Noted before the outcome is looked at, so cancelled, pending and failing purchases leave
        // their token too.
        purchaseTokens.push_back(accountToken);
        // With nothing scripted the purchase succeeds as verified, the default kind. The outcome
        // is copied because pop_front destroys the entry it came from.
        const Outcome outcome = outcomes.empty() ? Outcome{} : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        switch (outcome.kind) {
        case Outcome::Kind::thrown: throw StoreError(outcome.errorText);
        case Outcome::Kind::pending: co_return StorePurchaseResult{StorePurchaseResult::Case::pending, std::nullopt};
        case Outcome::Kind::cancelled:
            co_return StorePurchaseResult{StorePurchaseResult::Case::userCancelled, std::nullopt};
        case Outcome::Kind::verified:
        case Outcome::Kind::unverified: break;
        }
        StoreTransaction transaction{product.id, nextTransaction, nextTransaction, std::nullopt};
        ++nextTransaction;
        const bool verified = outcome.kind == Outcome::Kind::verified;
        // An unverified purchase is also reported as a success, with the flag false, and uses up a
        // transaction number, but it does not join the unfinished ones.
        if (verified)
            unfinished.push_back(transaction);
        co_return StorePurchaseResult{StorePurchaseResult::Case::success, StoreVerification{verified, transaction}};
    }

    QCoro::Task<> sync() override
    {
        if (syncFails)
            throw StoreError(QStringLiteral("offline"));
        co_return;
    }

    QCoro::Task<std::vector<StoreVerification>> currentEntitlements() override { co_return entitlements; }

    QCoro::Task<std::vector<StoreTransaction>> unfinishedTransactions() override { co_return unfinished; }

    QCoro::Task<> finish(StoreTransaction transaction) override
    {
        finished.push_back(transaction);
        // Nothing happens here if no entry matches, so finishing the same transaction twice is
        // recorded twice without an error.
        std::erase(unfinished, transaction);
        co_return;
    }

    [[nodiscard]] std::optional<QUrl> manageSubscriptionsURL() const override { return manageURL; }

    // Three packs and six plans, out of price order, plus one product of another type.
    static std::vector<StoreProduct> standardCatalogue(const QStringList &ids)
    {
        using Type = StoreProduct::Type;
        using Unit = StoreProduct::PeriodUnit;
        // The list needs at least nine ids: the first three are the packs, the other six the
        // plans. A price is a whole number and its count of decimal places, so {4999, 2} is 49.99,
        // {399, 1} is 39.9 and {99, 0} is 99. Comparing the whole numbers alone would put 39.9
        // below 49.99 by luck and 99 far below both.
        return {
            {ids[2], Type::consumable, {4999, 2}, QStringLiteral("6000 credits"), QString(), QStringLiteral("$49.99"), {}},
            {ids[0], Type::consumable, {499, 2}, QStringLiteral("500 credits"), QStringLiteral("A start"), QStringLiteral("$4.99"), {}},
            {ids[1], Type::consumable, {1799, 2}, QStringLiteral("2000 credits"), QString(), QStringLiteral("$17.99"), {}},
            {ids[4], Type::autoRenewable, {19999, 2}, QStringLiteral("Creator yearly"), QString(), QStringLiteral("$199.99"), Unit::year},
            {ids[3], Type::autoRenewable, {1999, 2}, QStringLiteral("Creator monthly"), QString(), QStringLiteral("$19.99"), Unit::month},
            {ids[5], Type::autoRenewable, {399, 1}, QStringLiteral("Studio monthly"), QString(), QStringLiteral("$39.90"), Unit::month},
            {ids[6], Type::autoRenewable, {39900, 2}, QStringLiteral("Studio yearly"), QString(), QStringLiteral("$399"), Unit::year},
            {ids[7], Type::autoRenewable, {99, 0}, QStringLiteral("Team monthly"), QString(), QStringLiteral("$99"), Unit::week},
            {ids[8], Type::autoRenewable, {990, 0}, QStringLiteral("Team yearly"), QString(), QStringLiteral("$990"), Unit::day},
            {QStringLiteral("com.vemaris.tessary.unlock"), Type::other, {1, 2}, QStringLiteral("Other"), QString(), QStringLiteral("$0.01"), {}},
        };
    }

    std::vector<StoreProduct> catalogue;
    bool productsFail = false;
    bool syncFails = false;
    std::deque<Outcome> outcomes;
    std::vector<StoreVerification> entitlements;
    std::vector<StoreTransaction> unfinished;
    std::vector<StoreTransaction> finished;
    std::vector<std::optional<QUuid>> purchaseTokens;
    std::optional<QUrl> manageURL;
    QStringList requestedIDs;
    int productRequests = 0;
    quint64 nextTransaction = 2000000001;
};

} // namespace tessary::test
