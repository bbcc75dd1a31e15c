#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tessary {

// The account behind a provider's library. Stored like GeneratedAsset: member names are the field names,
// absent optionals left out.
struct ConnectedAccountProfile {
    QUuid providerID;
    QString providerName;
    std::optional<QString> accountID;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QUrl> avatarURL;

    bool operator==(const ConnectedAccountProfile &) const = default;

    // Throws JSONDecodeError naming the member at fault.
    static ConnectedAccountProfile fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
