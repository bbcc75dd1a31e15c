// Runs the keychain store against a real Secret Service (a private gnome-keyring in a private D-Bus
// session, see run-with-secret-service.sh). Outside the test-run marker on purpose: this is the one test
// whose items reach a keychain daemon.
#include "Tessary/auth/KeychainBackend.h"
#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/KeychainStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUuid>

#include <thread>

namespace tessary {
namespace {

QString freshService()
{
    return QStringLiteral("smoke.") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".credentials");
}

// What the daemon holds, asked past the store's memo.
std::optional<QString> itemInKeychain(const KeychainStore &store, const QString &account)
{
    const std::optional<QByteArray> data = systemKeychainBackend()->read(store.service(), account);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

TEST(KeychainServiceSmoke, SaveReplaceReadAndDeleteReachTheSecretService)
{
    const KeychainStore store(freshService());
    const QString account = KeychainStore::providerAccount(QUuid::createUuid());
    const int jobsBefore = systemKeychainJobCount();

    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_GT(systemKeychainJobCount(), jobsBefore);

    store.save(QStringLiteral("tessary-credential-v2:e30="), account);
    EXPECT_EQ(itemInKeychain(store, account), QStringLiteral("tessary-credential-v2:e30="));

    const QString replacement = QStringLiteral("pässwört ✓ 🔑");
    store.save(replacement, account);
    EXPECT_EQ(itemInKeychain(store, account), replacement);
    EXPECT_EQ(store.read(account), replacement);

    store.remove(account);
    EXPECT_EQ(itemInKeychain(store, account), std::nullopt);
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_NO_THROW(store.remove(account));
}

TEST(KeychainServiceSmoke, AnItemWrittenEarlierIsReadByAFreshAccountLookUp)
{
    const QString service = freshService();
    const QString account = QStringLiteral("local-server.smoke");
    systemKeychainBackend()->write(service, account, QByteArray("8188 0123abcd"));

    const KeychainStore store(service);
    EXPECT_EQ(store.read(account), QStringLiteral("8188 0123abcd"));
    store.remove(account);
    EXPECT_EQ(itemInKeychain(store, account), std::nullopt);
}

TEST(KeychainServiceSmoke, CallsFromAnotherThreadWork)
{
    const KeychainStore store(freshService());
    const QString account = QStringLiteral("mcp:threaded");
    std::optional<QString> readBack;
    QString failure;
    std::thread worker([&] {
        try {
            store.save(QStringLiteral("from a worker"), account);
            readBack = itemInKeychain(store, account);
            store.remove(account);
        } catch (const KeychainError &error) {
            failure = error.message();
        }
    });
    worker.join();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(readBack, QStringLiteral("from a worker"));
    EXPECT_EQ(itemInKeychain(store, account), std::nullopt);
}

} // namespace
} // namespace tessary

int main(int argc, char **argv)
{
    // The Secret Service is the point here: no test-run marker, whatever the environment says.
    qunsetenv("TESSARY_TEST_RUN");
    ::testing::InitGoogleTest(&argc, argv);
    // No event loop runs on this thread while the tests wait for the keychain.
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
