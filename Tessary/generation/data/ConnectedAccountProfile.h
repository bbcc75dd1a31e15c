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

    // The name, else the e-mail address (each trimmed, when not empty), else the provider's name.
    [[nodiscard]] QString displayName() const;
    // The round badge's letters: the first characters of the display name's first two words in upper case, else
    // the provider name's first character.
    [[nodiscard]] QString initials() const;

    // Throws JSONDecodeError naming the member at fault.
    static ConnectedAccountProfile fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
