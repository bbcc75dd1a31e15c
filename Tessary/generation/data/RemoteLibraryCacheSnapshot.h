#pragma once

#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/GeneratedAsset.h"

#include <QDateTime>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The cached copy of the account's remote library ("account-library-v1.json").
struct RemoteLibraryCacheSnapshot {
    std::vector<GeneratedAsset> assets;
    std::map<QUuid, ConnectedAccountProfile> accounts;
    std::map<QUuid, qint64> totals;
    std::optional<QDateTime> syncedAt;

    bool operator==(const RemoteLibraryCacheSnapshot &) const = default;
    // "assets", "accounts" and "totals" are required; the two maps are objects keyed by provider id text.
    // Throws JSONDecodeError.
    static RemoteLibraryCacheSnapshot fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
