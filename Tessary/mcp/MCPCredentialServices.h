#pragma once

#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace tessary {

class OAuthRenewals;
struct MCPOAuthCredential;
struct MCPStoredCredential;

// What the MCP client needs from sign-in and the keychain, which are built on top of it: the sign-in code
// plugs its implementations in here (at start-up with setStandardMCPCredentialServices, or per client).
struct MCPCredentialServices {
    // The credential headers of a request, in order; throws when the credential lacks what the strategy needs
    // or a header may not be sent.
    using CredentialHeaders = std::function<QList<std::pair<QString, QString>>(
        const MCPProvider::Authentication &authentication, const std::optional<MCPStoredCredential> &credential)>;
    // Renews an OAuth token set through its token endpoint, over the client's HTTP session. Throws the
    // refresh failure of the sign-in code, also at once when the set has no refresh token or an empty one.
    using OAuthRefresh = std::function<QCoro::Task<MCPOAuthCredential>(MCPOAuthCredential credential,
                                                                       QNetworkAccessManager *session)>;
    // Stores a credential's keychain text under an account; throws when the keychain refuses.
    using SaveCredential = std::function<void(const QString &keychainValue, const QString &account)>;

    // Signs the person in to an OAuth provider again, asking for `scopes` (a server refused a call for lack of
    // them), and returns the new token set; throws the sign-in's failure, or CancellationError. Absent where no
    // new sign-in can be asked for.
    using AuthorizeScopes = std::function<QCoro::Task<MCPOAuthCredential>(MCPProvider provider, QStringList scopes,
                                                                          CancellationToken cancellation)>;

    CredentialHeaders credentialHeaders;
    OAuthRefresh refresh;
    SaveCredential save;
    AuthorizeScopes authorizeScopes;
    // Where clients share the renewals of their stored credentials (every client of the program gets the same);
    // a client given none keeps renewals of its own.
    std::shared_ptr<OAuthRenewals> renewals;
};

// The services every client gets unless it is given others. Set once at start-up by the sign-in code.
void setStandardMCPCredentialServices(MCPCredentialServices services);
[[nodiscard]] const MCPCredentialServices &standardMCPCredentialServices();

} // namespace tessary
