/*
 * Pins the wording and the equality rule of the authorization errors. A table pairs errors from
 * the factory functions with the text they must show, and a loop reads that text back both as a
 * QString and through the exception interface. The second test compares errors directly, which the
 * other authorization tests depend on when they match a thrown error against an expected one.
 */
#include "Tessary/auth/MCPAuthorizationError.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Error = MCPAuthorizationError;

TEST(MCPAuthorizationErrorMessage, EveryCaseHasItsFixedText)
{
    struct Case {
        Error error;
        QString expected;
    };
    // Two factories take text and use it differently. invalidHeader appends it to a fixed
    // sentence, while oauthDenied shows it as the entire message and falls back to "Authorization
    // was denied." when it is empty.
    const Case cases[] = {
        {Error::invalidHeader(QStringLiteral("control characters are not allowed")),
         QStringLiteral("The authentication header is not safe: control characters are not allowed")},
        {Error::invalidHeader(QStringLiteral("Content-Type")),
         QStringLiteral("The authentication header is not safe: Content-Type")},
        {Error::oauthDenied(QString()), QStringLiteral("Authorization was denied.")},
        {Error::oauthDenied(QStringLiteral("access_denied")), QStringLiteral("access_denied")},
        {Error::oauthDenied(QStringLiteral("The user said no.")), QStringLiteral("The user said no.")},
        {Error::missingCredential(), QStringLiteral("This service needs credentials before it can connect.")},
        {Error::oauthDiscoveryFailed(),
         QStringLiteral("This service didn't say how to sign in. If it needs no sign-in, choose \u201CNo sign-in\u201D; "
                        "if it gave you a key, choose \u201CWith a key\u201D.")},
        {Error::oauthPKCEUnsupported(), QStringLiteral("This authorization server does not advertise PKCE S256 support.")},
        {Error::oauthClientRegistrationRequired(),
         QStringLiteral("This server requires a pre-registered OAuth client and did not offer dynamic registration.")},
        {Error::oauthBrowserFailed(), QStringLiteral("Vemaris could not open the authorization page.")},
        {Error::oauthCallbackListenerFailed(),
         QStringLiteral("Vemaris could not get ready to receive the sign-in on this computer. Try again.")},
        {Error::oauthCallbackInvalid(), QStringLiteral("The authorization callback was incomplete.")},
        {Error::oauthStateMismatch(), QStringLiteral("The authorization callback did not match this sign-in attempt.")},
        {Error::oauthTokenResponseInvalid(),
         QStringLiteral("The authorization server returned an unreadable token response.")},
        {Error::oauthRefreshFailed(),
         QStringLiteral("The sign-in to the service expired and could not be renewed. Connect the service again.")},
        {Error::oauthTimedOut(), QStringLiteral("Authorization timed out. Connect the service again.")},
    };
    for (const Case &c : cases) {
        // The case number is added to a failure so that the broken row can be found.
        EXPECT_EQ(c.error.message(), c.expected) << int(c.error.errorCase());
        // what() has to hold UTF-8: the discovery text contains curly quotes, which a Latin-1
        // conversion would lose.
        EXPECT_EQ(QString::fromUtf8(c.error.what()), c.expected) << int(c.error.errorCase());
    }
}

TEST(MCPAuthorizationErrorEquality, CaseAndCarriedTextDecide)
{
    EXPECT_EQ(Error::oauthTimedOut(), Error::oauthTimedOut());
    EXPECT_EQ(Error::invalidHeader(QStringLiteral("Host")), Error::invalidHeader(QStringLiteral("Host")));
    EXPECT_NE(Error::oauthDenied(QStringLiteral("a")), Error::oauthDenied(QStringLiteral("b")));
    // Both errors carry "x", so only the case tells them apart.
    EXPECT_NE(Error::invalidHeader(QStringLiteral("x")), Error::oauthDenied(QStringLiteral("x")));
    EXPECT_NE(Error::oauthTimedOut(), Error::oauthRefreshFailed());
}

} // namespace
} // namespace tessary
