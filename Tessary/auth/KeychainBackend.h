#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

// Where `KeychainStore` keeps its items: the person's keychain, or a stand-in in tests. Every call is
// synchronous; a backend may be called from any thread.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // The data of the item (service, account); nothing when there is no such item. Any other failure
    // (a locked keychain, access denied, no keychain service) throws `KeychainError`.
    [[nodiscard]] virtual std::optional<QByteArray> read(const QString &service, const QString &account) = 0;
    // Creates the item or replaces its data in place, so one item per service and account remains.
    // Throws `KeychainError`.
    virtual void write(const QString &service, const QString &account, const QByteArray &data) = 0;
    // Deletes the item; an item that does not exist counts as deleted. Throws `KeychainError`.
    virtual void remove(const QString &service, const QString &account) = 0;

    // True for the person's own keychain. Under a test run the store never calls such a backend.
    [[nodiscard]] virtual bool isSystemKeychain() const = 0;
};

// The person's keychain: the desktop's Secret Service through QtKeychain, one per process. Its jobs run on
// a thread of their own while the caller waits, so no caller ever spins a nested event loop.
[[nodiscard]] std::shared_ptr<KeychainBackend> systemKeychainBackend();

// How many keychain jobs this process has started on the person's keychain (tests check that a test
// run started none).
[[nodiscard]] int systemKeychainJobCount();

} // namespace tessary
