/*
 * Connects provider sign-in to its helpers: builds the callbacks that make credential headers,
 * refresh OAuth credentials and save to the keychain, and can install that set as the standard
 * one.
 */
#include "Tessary/auth/MCPSignInServices.h"

#include "Tessary/auth/CredentialHeaders.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/mcp/MCPStoredCredential.h"

namespace tessary {

MCPCredentialServices signInCredentialServices(KeychainStore keychain, const Clock &clock)
{
    MCPCredentialServices services;
    services.credentialHeaders = [](const MCPProvider::Authentication &authentication,
                                    const std::optional<MCPStoredCredential> &credential) {
        QList<std::pair<QString, QString>> fields;
        for (const auto &[name, value] : credentialHeaders(authentication, credential))
            fields.append({name, value});
        return fields;
    };
    // The clock is captured by reference, so it must outlive every copy of this callback.
    services.refresh = [&clock](MCPOAuthCredential credential, QNetworkAccessManager *session) {
        return StandardMCPOAuthClient::refresh(std::move(credential), session, clock);
    };
    // The callback owns its store; a KeychainError from a refused save passes through to whoever
    // calls it.
    services.save = [keychain = std::move(keychain)](const QString &keychainValue, const QString &account) {
        keychain.save(keychainValue, account);
    };
    return services;
}

void installSignInCredentialServices(KeychainStore keychain)
{
    setStandardMCPCredentialServices(signInCredentialServices(std::move(keychain)));
}

} // namespace tessary
