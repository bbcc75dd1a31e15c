#pragma once

#include <QString>

#include <exception>

namespace tessary {

// The one error of managed-account sign-in: the browser sign-in, the e-mail and password calls and the MCP key
// request. Every case has a fixed message shown to the person as it is (never looked up in the language
// tables); `provider` carries the service's own text.
class ProviderAuthenticationError : public std::exception {
public:
    // In declaration order; `transport` carries an HTTP status, `provider` a text.
    enum class Case {
        transport,
        provider,
        invalidConfiguration,
        authorizationStateTooLarge,
        invalidCallback,
        missingAuthorizationCode,
        missingCredential,
        couldNotStart,
        invalidResponse,
        cancelled,
    };

    explicit ProviderAuthenticationError(Case errorCase);

    [[nodiscard]] static ProviderAuthenticationError transport(int statusCode);
    [[nodiscard]] static ProviderAuthenticationError provider(QString text);

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The status of `transport`; 0 for the other cases.
    [[nodiscard]] int statusCode() const { return m_statusCode; }
    // The service's text of `provider`; empty for the other cases.
    [[nodiscard]] const QString &text() const { return m_text; }
    // The user-facing message.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    bool operator==(const ProviderAuthenticationError &other) const
    {
        return m_case == other.m_case && m_statusCode == other.m_statusCode && m_text == other.m_text;
    }

private:
    Case m_case;
    int m_statusCode = 0;
    QString m_text;
    QByteArray m_what;
};

} // namespace tessary
