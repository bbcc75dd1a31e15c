/*
 * Builds the error values for configuration loading, each made of a case and a number, and turns
 * them into text. The factories are the way in, since the constructor is private; they pick the
 * case and pass a payload, or 0 where the case has none. One helper supplies the text both for the
 * exception base and for the later message call, so the two can't drift apart.
 */
#include "Tessary/config/RemoteConfigurationError.h"

namespace tessary {

namespace {

// Only two cases print the payload: transport with 503 gives "Configuration server returned HTTP
// 503." The switch has no default, which lets compilers warn when a new case has no text.
QString messageFor(RemoteConfigurationError::Case errorCase, qint64 payload)
{
    using Case = RemoteConfigurationError::Case;
    switch (errorCase) {
    case Case::unsupportedSchema:
        return QStringLiteral("Configuration schema v") + QString::number(payload) + QStringLiteral(" is not supported by this app.");
    case Case::transport:
        return QStringLiteral("Configuration server returned HTTP ") + QString::number(payload) + QStringLiteral(".");
    case Case::missingBundledConfiguration:
        return QStringLiteral("The bundled configuration is missing.");
    case Case::invalidPayload:
        return QStringLiteral("The configuration payload is incomplete.");
    case Case::insecureProviderEndpoint:
        return QStringLiteral("The configuration contains a non-HTTPS provider endpoint.");
    case Case::foreignCallbackScheme:
        return QStringLiteral("The configuration names a sign-in callback scheme that is not this app's own.");
    }
    // Reached only by a value outside the enumerators, which gets an empty message.
    return {};
}

} // namespace

// The base class keeps the text as UTF-8, so what() returns UTF-8 bytes.
RemoteConfigurationError::RemoteConfigurationError(Case errorCase, qint64 payload)
    : std::runtime_error(messageFor(errorCase, payload).toStdString())
    , m_case(errorCase)
    , m_payload(payload)
{
}

RemoteConfigurationError RemoteConfigurationError::unsupportedSchema(qint64 schemaVersion)
{
    // The braces call the two-argument constructor implicitly; marking it explicit would break
    // every factory here.
    return {Case::unsupportedSchema, schemaVersion};
}

RemoteConfigurationError RemoteConfigurationError::transport(int statusCode)
{
    return {Case::transport, statusCode};
}

RemoteConfigurationError RemoteConfigurationError::missingBundledConfiguration()
{
    return {Case::missingBundledConfiguration, 0};
}

RemoteConfigurationError RemoteConfigurationError::invalidPayload()
{
    return {Case::invalidPayload, 0};
}

RemoteConfigurationError RemoteConfigurationError::insecureProviderEndpoint()
{
    return {Case::insecureProviderEndpoint, 0};
}

RemoteConfigurationError RemoteConfigurationError::foreignCallbackScheme()
{
    return {Case::foreignCallbackScheme, 0};
}

QString RemoteConfigurationError::message() const
{
    return messageFor(m_case, m_payload);
}

} // namespace tessary
