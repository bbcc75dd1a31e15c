#pragma once

#include <QString>

#include <stdexcept>

namespace tessary {

// The error of the remote configuration; its message is the user-facing text.
class RemoteConfigurationError : public std::runtime_error {
public:
    enum class Case {
        unsupportedSchema,
        transport,
        missingBundledConfiguration,
        invalidPayload,
        insecureProviderEndpoint,
        foreignCallbackScheme,
    };

    [[nodiscard]] static RemoteConfigurationError unsupportedSchema(qint64 schemaVersion);
    [[nodiscard]] static RemoteConfigurationError transport(int statusCode);
    [[nodiscard]] static RemoteConfigurationError missingBundledConfiguration();
    [[nodiscard]] static RemoteConfigurationError invalidPayload();
    [[nodiscard]] static RemoteConfigurationError insecureProviderEndpoint();
    // A sign-in callback scheme that is not one of this program's own, which the program would otherwise register
    // itself to handle.
    [[nodiscard]] static RemoteConfigurationError foreignCallbackScheme();

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The schema version of `unsupportedSchema`, or the status code of `transport`; 0 otherwise.
    [[nodiscard]] qint64 payload() const { return m_payload; }
    [[nodiscard]] QString message() const;

    bool operator==(const RemoteConfigurationError &other) const
    {
        return m_case == other.m_case && m_payload == other.m_payload;
    }

private:
    RemoteConfigurationError(Case errorCase, qint64 payload);

    Case m_case;
    qint64 m_payload;
};

} // namespace tessary
