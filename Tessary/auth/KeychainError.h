#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tessary {

// A save or delete that the keychain refused. Reads never fail: they give nothing instead.
class KeychainError : public std::exception {
public:
    enum class Case { status };

    // `code` is the keychain's status; `description` its own explanation of it, when it gave one.
    [[nodiscard]] static KeychainError status(qint32 code, QString description = {});

    [[nodiscard]] Case errorCase() const { return Case::status; }
    [[nodiscard]] qint32 code() const { return m_code; }
    [[nodiscard]] const QString &description() const { return m_description; }
    // The keychain's own description, or "Keyring error <code>" when it has none.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    bool operator==(const KeychainError &other) const
    {
        return m_code == other.m_code && m_description == other.m_description;
    }

private:
    KeychainError(qint32 code, QString description);

    qint32 m_code;
    QString m_description;
    QByteArray m_what;
};

} // namespace tessary
