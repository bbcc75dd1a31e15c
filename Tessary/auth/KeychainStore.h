#pragma once

#include "Tessary/auth/KeychainBackend.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tessary {

// The only place where the program keeps secrets: provider credentials and local-server tokens, as short
// texts under one keychain service. A process-wide memo stands in front of the keychain so that each
// account costs one keychain query per run; it also remembers accounts known to have no item. Under a
// test run the person's keychain is never touched and items live in the memo alone.
//
// Synchronous; any thread may call it. A first read of an account may block while the desktop asks the
// person to unlock the keyring.
class KeychainStore {
public:
    // The person's keychain.
    explicit KeychainStore(QString service);
    // Another backend (tests). A backend that is not the person's keychain is used under a test run too.
    KeychainStore(QString service, std::shared_ptr<KeychainBackend> backend);

    // `<bundle id>.credentials`, the service of every item of the application.
    [[nodiscard]] static QString credentialsService();
    // The same for a given bundle identifier; an empty one stands for "com.vemaris.tessary".
    [[nodiscard]] static QString credentialsService(const QString &bundleId);

    // The account of a provider's credential: "mcp:" and the id as upper-case text.
    [[nodiscard]] static QString providerAccount(const QUuid &providerID);
    // The account of a local server's port and token: "local-server." and the template id.
    [[nodiscard]] static QString localServerAccount(const QString &templateID);

    [[nodiscard]] const QString &service() const { return m_service; }

    // The stored text, or nothing for an account without an item. Never fails: a locked keychain, a
    // refused access or data that is not UTF-8 all read as nothing (and are remembered as nothing).
    [[nodiscard]] std::optional<QString> read(const QString &account) const;
    // Stores `value` under `account`, replacing its item in place. Throws `KeychainError`; the memo then
    // keeps the value known before.
    void save(const QString &value, const QString &account) const;
    // Deletes the account's item (`delete` in other words); no item counts as deleted. Throws
    // `KeychainError`; the memo then keeps the value known before.
    void remove(const QString &account) const;

    bool operator==(const KeychainStore &) const = default;

private:
    [[nodiscard]] bool keepsItemsInMemoryOnly() const;
    [[nodiscard]] KeychainBackend &backend() const;

    QString m_service;
    // Empty for the person's keychain, which is looked up only when a call really needs it.
    std::shared_ptr<KeychainBackend> m_backend;
};

} // namespace tessary
