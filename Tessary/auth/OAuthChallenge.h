#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessary {

// What an MCP server's WWW-Authenticate answer says about its protection: where its protected-resource
// metadata lies and which scopes it wants.
struct OAuthChallenge {
    std::optional<QUrl> resourceMetadataURL;
    QStringList scopes;
    // Whether the answer asked for a Bearer token at all (its scheme): the server said it wants a sign-in.
    bool asksForBearer = false;

    bool operator==(const OAuthChallenge &) const = default;

    // Reads a WWW-Authenticate value (none: an empty challenge); never fails. Only double-quoted,
    // non-empty parameter values are recognised; the scheme in front only says whether a Bearer token is asked for.
    [[nodiscard]] static OAuthChallenge fromHeader(const std::optional<QString> &header);
};

// The double-quoted value of the auth parameter `name` (any letter case) in a WWW-Authenticate value,
// standing at the start or after commas or blanks; none when it is missing, unquoted or empty.
[[nodiscard]] std::optional<QString> authParameter(const QString &name, const QString &header);

} // namespace tessary
