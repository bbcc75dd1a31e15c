#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tessary {

// The one error of OAuth for MCP servers, of the loopback sign-in receiver and of the credential-header
// rules. Every case has a fixed message that is shown to the person as it is.
class MCPAuthorizationError : public std::exception {
public:
    // In declaration order; only `invalidHeader` and `oauthDenied` carry a text.
    enum class Case {
        invalidHeader,
        oauthDenied,
        missingCredential,
        oauthDiscoveryFailed,
        oauthPKCEUnsupported,
        oauthClientRegistrationRequired,
        oauthBrowserFailed,
        oauthCallbackListenerFailed,
        oauthCallbackInvalid,
        oauthStateMismatch,
        oauthTokenResponseInvalid,
        oauthRefreshFailed,
        oauthTimedOut,
        oauthSignInPlaceUnsaid,
    };

    explicit MCPAuthorizationError(Case errorCase, QString text = {});

    [[nodiscard]] static MCPAuthorizationError invalidHeader(QString reason);
    [[nodiscard]] static MCPAuthorizationError oauthDenied(QString serverText);
    [[nodiscard]] static MCPAuthorizationError missingCredential();
    [[nodiscard]] static MCPAuthorizationError oauthDiscoveryFailed();
    [[nodiscard]] static MCPAuthorizationError oauthPKCEUnsupported();
    [[nodiscard]] static MCPAuthorizationError oauthClientRegistrationRequired();
    [[nodiscard]] static MCPAuthorizationError oauthBrowserFailed();
    [[nodiscard]] static MCPAuthorizationError oauthCallbackListenerFailed();
    [[nodiscard]] static MCPAuthorizationError oauthCallbackInvalid();
    [[nodiscard]] static MCPAuthorizationError oauthStateMismatch();
    [[nodiscard]] static MCPAuthorizationError oauthTokenResponseInvalid();
    [[nodiscard]] static MCPAuthorizationError oauthRefreshFailed();
    [[nodiscard]] static MCPAuthorizationError oauthTimedOut();
    // The server asked for a Bearer sign-in but its sign-in could not be found (discovery failed after a challenge).
    [[nodiscard]] static MCPAuthorizationError oauthSignInPlaceUnsaid();

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The reason of `invalidHeader`, the server's text of `oauthDenied`; empty for the other cases.
    [[nodiscard]] const QString &text() const { return m_text; }
    // The user-facing message.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    // Equal when the case and the carried text are equal.
    bool operator==(const MCPAuthorizationError &other) const
    {
        return m_case == other.m_case && m_text == other.m_text;
    }

private:
    Case m_case;
    QString m_text;
    QByteArray m_what;
};

} // namespace tessary
