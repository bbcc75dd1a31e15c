/*
 * Turns each sign-in failure case into the text shown to the person and carries it as an
 * exception. The named factories go through one constructor, which stores the case and optional
 * text and at once encodes message() for what(). message() composes the two cases that carry text
 * and leaves the others to fixedMessage(). Fixed wording passes through authText(), while text
 * supplied with the error is used unchanged.
 */
#include "Tessary/auth/MCPAuthorizationError.h"

#include "Tessary/config/LocalizedText.h"

namespace tessary {

namespace {

// The trailing space belongs to the key and separates the reason, which is appended as given:
// reason "x" ends the message with "not safe: x".
constexpr char kInvalidHeaderPrefix[] = "The authentication header is not safe: ";
constexpr char kDeniedFallback[] = "Authorization was denied.";

constexpr char kDiscoveryFailed[] = "This service didn't say how to sign in. If it needs no sign-in, choose "
                                    "\u201CNo sign-in\u201D; if it gave you a key, choose \u201CWith a key\u201D.";

// Shown in Connections: every fixed text through the language tables, in the interface language.
QString authText(const char *key)
{
    // The English wording is itself the key, so editing a literal changes what is looked up.
    // Decoding as UTF-8 keeps the curly quotes in some texts intact.
    return applicationText(QString::fromUtf8(key));
}

QString fixedMessage(MCPAuthorizationError::Case errorCase)
{
    using Case = MCPAuthorizationError::Case;
    // With no default label, compilers that check enum switches can point out a new case that has
    // no text here.
    switch (errorCase) {
    case Case::missingCredential:
        return authText("This service needs credentials before it can connect.");
    case Case::oauthDiscoveryFailed:
        return authText(kDiscoveryFailed);
    case Case::oauthPKCEUnsupported:
        return authText("This authorization server does not advertise PKCE S256 support.");
    case Case::oauthClientRegistrationRequired:
        return authText("This server requires a pre-registered OAuth client and did not offer dynamic registration.");
    case Case::oauthBrowserFailed:
        return authText("Vemaris could not open the authorization page.");
    case Case::oauthCallbackListenerFailed:
        return authText("Vemaris could not get ready to receive the sign-in on this computer. Try again.");
    case Case::oauthCallbackInvalid:
        return authText("The authorization callback was incomplete.");
    case Case::oauthStateMismatch:
        return authText("The authorization callback did not match this sign-in attempt.");
    case Case::oauthTokenResponseInvalid:
        return authText("The authorization server returned an unreadable token response.");
    case Case::oauthRefreshFailed:
        return authText("The sign-in to the service expired and could not be renewed. Connect the service again.");
    case Case::oauthTimedOut:
        return authText("Authorization timed out. Connect the service again.");
    case Case::oauthSignInPlaceUnsaid:
        return authText("This service asks for a sign-in but didn't say where to sign in. If it gave you a key, choose "
                        "\u201CWith a key\u201D or \u201CWith a key in a header\u201D.");
    // message() handles these two before it would call here, so they only end at the empty string
    // below.
    case Case::invalidHeader:
    case Case::oauthDenied:
        break;
    }
    return {};
}

} // namespace

// m_what is built from message(), which reads m_case and m_text, so it must stay declared after
// both in the class. A text passed with a fixed case is not shown, yet still counts in operator==.
MCPAuthorizationError::MCPAuthorizationError(Case errorCase, QString text)
    : m_case(errorCase)
    , m_text(std::move(text))
    , m_what(message().toUtf8())
{
}

MCPAuthorizationError MCPAuthorizationError::invalidHeader(QString reason)
{
    return MCPAuthorizationError(Case::invalidHeader, std::move(reason));
}

MCPAuthorizationError MCPAuthorizationError::oauthDenied(QString serverText)
{
    return MCPAuthorizationError(Case::oauthDenied, std::move(serverText));
}

MCPAuthorizationError MCPAuthorizationError::missingCredential() { return MCPAuthorizationError(Case::missingCredential); }
MCPAuthorizationError MCPAuthorizationError::oauthDiscoveryFailed() { return MCPAuthorizationError(Case::oauthDiscoveryFailed); }
MCPAuthorizationError MCPAuthorizationError::oauthPKCEUnsupported() { return MCPAuthorizationError(Case::oauthPKCEUnsupported); }
MCPAuthorizationError MCPAuthorizationError::oauthClientRegistrationRequired()
{
    return MCPAuthorizationError(Case::oauthClientRegistrationRequired);
}
MCPAuthorizationError MCPAuthorizationError::oauthBrowserFailed() { return MCPAuthorizationError(Case::oauthBrowserFailed); }
MCPAuthorizationError MCPAuthorizationError::oauthCallbackListenerFailed()
{
    return MCPAuthorizationError(Case::oauthCallbackListenerFailed);
}
MCPAuthorizationError MCPAuthorizationError::oauthCallbackInvalid() { return MCPAuthorizationError(Case::oauthCallbackInvalid); }
MCPAuthorizationError MCPAuthorizationError::oauthStateMismatch() { return MCPAuthorizationError(Case::oauthStateMismatch); }
MCPAuthorizationError MCPAuthorizationError::oauthTokenResponseInvalid()
{
    return MCPAuthorizationError(Case::oauthTokenResponseInvalid);
}
MCPAuthorizationError MCPAuthorizationError::oauthRefreshFailed() { return MCPAuthorizationError(Case::oauthRefreshFailed); }
MCPAuthorizationError MCPAuthorizationError::oauthTimedOut() { return MCPAuthorizationError(Case::oauthTimedOut); }
MCPAuthorizationError MCPAuthorizationError::oauthSignInPlaceUnsaid()
{
    return MCPAuthorizationError(Case::oauthSignInPlaceUnsaid);
}

QString MCPAuthorizationError::message() const
{
    switch (m_case) {
    case Case::invalidHeader:
        return authText(kInvalidHeaderPrefix) + m_text;
    case Case::oauthDenied:
        // A bare OAuth error code ("access_denied") is shown as the server sent it.
        return m_text.isEmpty() ? authText(kDeniedFallback) : m_text;
    // A new case that carries text needs its own label above, since fixedMessage() receives the
    // case alone and the text would be dropped.
    default:
        return fixedMessage(m_case);
    }
}

const char *MCPAuthorizationError::what() const noexcept
{
    // Points into this object's own buffer, so the pointer is valid only while the exception
    // lives. The text was set at construction, whereas message() looks the wording up again on
    // each call.
    return m_what.constData();
}

} // namespace tessary
