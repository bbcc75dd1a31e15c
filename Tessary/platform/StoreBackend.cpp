#include "Tessary/platform/StoreBackend.h"

namespace tessary {

bool StorePrice::operator<(const StorePrice &other) const
{
    // Bring both to the larger scale; store prices are far below the range where this could overflow.
    qint64 left = units;
    qint64 right = other.units;
    for (int s = scale; s < other.scale; ++s)
        left *= 10;
    for (int s = other.scale; s < scale; ++s)
        right *= 10;
    return left < right;
}

QCoro::Task<std::vector<StoreProduct>> NullStore::products(QStringList)
{
    co_return {};
}

QCoro::Task<StorePurchaseResult> NullStore::purchase(StoreProduct, std::optional<QUuid>)
{
    throw StoreError(QStringLiteral("No store is available on this system."));
    co_return {};
}

QCoro::Task<> NullStore::sync()
{
    co_return;
}

QCoro::Task<std::vector<StoreVerification>> NullStore::currentEntitlements()
{
    co_return {};
}

QCoro::Task<std::vector<StoreTransaction>> NullStore::unfinishedTransactions()
{
    co_return {};
}

QCoro::Task<> NullStore::finish(StoreTransaction)
{
    co_return;
}

} // namespace tessary
