#pragma once

#include "Tessary/config/ManagedProviderConfiguration.h"
#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

class StrictURLReader;

// One page of a provider's account library.
struct ProviderLibraryPage {
    std::vector<GeneratedAsset> assets;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    std::optional<qint64> totalCount;
    std::optional<ConnectedAccountProfile> profile;
    bool operator==(const ProviderLibraryPage &) const = default;
};

// Reads a provider's library list answer, which comes in the provider's own JSON shape: every field is found
// through the configuration's lists of candidate member names (compared without case; a list's earlier name wins).
// Page fields are searched through the whole answer, depth first; item and account fields only among the members
// of their object. A plain value: no state, no input or output.
struct ProviderLibraryParser {
    QUuid providerID;
    QString providerName;
    ProviderLibraryConfiguration configuration;
    // Lower-case URL schemes a media link may have; links of other schemes are left out (but with https, plain http
    // to a loopback host is taken too).
    QSet<QString> allowedSchemes;

    // The page of a list tool's result. Throws MCPClientError: `transport` (code 0, the result's text) for a result
    // marked as an error, `invalidResponse` when no `items` candidate leads to an array. Unreadable items and
    // unusable values are left out; they never fail the page.
    [[nodiscard]] ProviderLibraryPage parse(const MCPCallResult &result) const;
    // What a result says: its text read as JSON, or the whole payload when the text is not JSON. Throws
    // MCPClientError::transport with code 0 and the result's text for a result marked as an error.
    [[nodiscard]] static JSONValue payload(const MCPCallResult &result);
    // The account the value describes: the object found under an `account` candidate, else the value itself; none
    // when that is not an object or holds none of the account's id, e-mail, name and avatar.
    [[nodiscard]] std::optional<ConnectedAccountProfile> profile(const JSONValue &value) const;
    // One item as an asset; none when it is not an object, has no id, or names a media address that is not a
    // link of the allowed schemes (a thumbnail or download address of another scheme is only left out).
    [[nodiscard]] std::optional<GeneratedAsset> asset(const JSONValue &item) const;

    // The schemes library links may have: the configured media schemes in lower case, never a local or embedded
    // one ("file", "qrc", "data") whatever the configuration says.
    [[nodiscard]] static QSet<QString> linkSchemes(const QStringList &allowedSchemes);

    // The asset id of a provider's item: the first 16 bytes of SHA-256 over the provider's upper-case UUID text,
    // ":" and the item's id, marked as a name-based (version 5) UUID. The same item keeps its id on every fetch.
    [[nodiscard]] static QUuid assetID(const QUuid &providerID, const QString &remoteID);

private:
    // `asset`, its links read by `links` (one reader for the items of a page).
    [[nodiscard]] std::optional<GeneratedAsset> asset(const JSONValue &item, StrictURLReader &links) const;
};

// The engine that made a piece as the library shows it: the provider's and the model's texts (each already
// trimmed; empty ones dropped; the model dropped when it is the provider again, without regard to case) joined by
// " · "; none when nothing remains.
[[nodiscard]] std::optional<QString> joinedModelName(const std::optional<QString> &provider,
    const std::optional<QString> &model);

} // namespace tessary
