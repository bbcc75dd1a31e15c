#pragma once

#include "Tessary/auth/KeychainBackend.h"
#include "Tessary/auth/KeychainError.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace tessary {

// A keychain that lives in this object alone, for tests: it counts the calls it answers and can be told
// to refuse them, the way a locked or missing keychain does.
class InMemoryKeychainBackend : public KeychainBackend {
public:
    struct Calls {
        int reads = 0;
        int writes = 0;
        int removes = 0;
        bool operator==(const Calls &) const = default;
    };

    std::optional<QByteArray> read(const QString &service, const QString &account) override;
    void write(const QString &service, const QString &account, const QByteArray &data) override;
    void remove(const QString &service, const QString &account) override;
    bool isSystemKeychain() const override { return false; }

    [[nodiscard]] Calls calls() const;
    // The item's data as the keychain holds it, without counting a read.
    [[nodiscard]] std::optional<QByteArray> item(const QString &service, const QString &account) const;
    [[nodiscard]] int itemCount() const;
    // Puts an item in place without counting a write (for data the program could not have written).
    void setItem(const QString &service, const QString &account, const QByteArray &data);

    // Makes every later call of that kind fail with `error`, until called again with nothing.
    void failReads(std::optional<KeychainError> error);
    void failWrites(std::optional<KeychainError> error);
    void failRemoves(std::optional<KeychainError> error);

private:
    using Key = std::pair<QString, QString>;

    mutable QMutex m_lock;
    QHash<Key, QByteArray> m_items;
    Calls m_calls;
    std::optional<KeychainError> m_readFailure;
    std::optional<KeychainError> m_writeFailure;
    std::optional<KeychainError> m_removeFailure;
};

} // namespace tessary
