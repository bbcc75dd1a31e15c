/*
 * Builds the sign-in error value and its texts. The constructor, or one of the two factories, sets
 * the case and its payload; message() then derives the user-facing text, and a UTF-8 copy of it is
 * stored because what() must return a pointer that outlives the call. That copy has to be renewed
 * whenever a payload field is set after construction.
 */
#include "Tessary/auth/ProviderAuthenticationError.h"

namespace tessary {

namespace {

QString fixedMessage(ProviderAuthenticationError::Case errorCase)
{
    using Case = ProviderAuthenticationError::Case;
    switch (errorCase) {
    // These two take their text from the payload in message(), so here they only leave the switch
    // and yield a null QString.
    case Case::transport:
    case Case::provider:
        break;
    case Case::invalidConfiguration:
        return QStringLiteral("The provider authentication configuration is invalid.");
    case Case::authorizationStateTooLarge:
        return QStringLiteral("The provider authentication configuration produced an OAuth state that is too large.");
    case Case::invalidCallback:
        return QStringLiteral("The sign-in callback could not be verified.");
    case Case::missingAuthorizationCode:
        return QStringLiteral("Sign-in finished, but the provider did not return a one-time authorization code.");
    case Case::missingCredential:
        return QStringLiteral("Sign-in finished, but the provider did not return an authorization token to Vemaris.");
    case Case::couldNotStart:
        return QStringLiteral("The secure browser sign-in could not be started.");
    case Case::invalidResponse:
        return QStringLiteral("The provider returned an unreadable authentication response.");
    case Case::cancelled:
        return QStringLiteral("Sign-in was cancelled.");
    }
    return {};
}

} // namespace

ProviderAuthenticationError::ProviderAuthenticationError(Case errorCase)
    : m_case(errorCase)
{
    m_what = message().toUtf8();
}

ProviderAuthenticationError ProviderAuthenticationError::transport(int statusCode)
{
    ProviderAuthenticationError error(Case::transport);
    error.m_statusCode = statusCode;
    // The constructor has already stored the text for status 0. Without this second conversion,
    // transport(503) would say HTTP 503 in message() but still HTTP 0 in what().
    error.m_what = error.message().toUtf8();
    return error;
}

ProviderAuthenticationError ProviderAuthenticationError::provider(QString text)
{
    ProviderAuthenticationError error(Case::provider);
    error.m_text = std::move(text);
    error.m_what = error.message().toUtf8();
    return error;
}

QString ProviderAuthenticationError::message() const
{
    switch (m_case) {
    case Case::transport:
        return QStringLiteral("Authentication server returned HTTP %1.").arg(m_statusCode);
    case Case::provider:
        return m_text;
    default:
        return fixedMessage(m_case);
    }
}

const char *ProviderAuthenticationError::what() const noexcept
{
    // The pointer belongs to m_what and is valid until this object is destroyed or assigned to.
    return m_what.constData();
}

} // namespace tessary
