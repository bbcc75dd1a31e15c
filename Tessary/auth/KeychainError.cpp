/*
 * Builds the exception for a refused keychain save or delete, encoding its text once so that
 * what() can hand out a pointer.
 */
#include "Tessary/auth/KeychainError.h"

namespace tessary {

KeychainError::KeychainError(qint32 code, QString description)
    : m_code(code)
    , m_description(std::move(description))
    , m_what(message().toUtf8())
{
}

KeychainError KeychainError::status(qint32 code, QString description)
{
    return KeychainError(code, std::move(description));
}

QString KeychainError::message() const
{
    // A description of only whitespace counts as none: code 5 with " " gives "Keyring error 5".
    if (!m_description.trimmed().isEmpty())
        return m_description;
    return QStringLiteral("Keyring error ") + QString::number(m_code);
}

const char *KeychainError::what() const noexcept
{
    return m_what.constData();
}

} // namespace tessary
