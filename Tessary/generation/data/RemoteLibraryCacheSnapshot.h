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
    // "assets", "accounts" and "totals" are required, "syncedAt" (seconds since 2001) is optional. The two maps
    // are flat arrays alternating provider id text and value ([id, profile, id, profile, ...]); a file of an
    // earlier build, which wrote both as objects keyed by id text, reads too. A document mixing the two forms is
    // refused. Throws JSONDecodeError.
    static RemoteLibraryCacheSnapshot fromJSON(const JSONValue &json);
    // Writes the alternating arrays, pairs in id order.
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
