/*
 * Runs a keychain store over an in-memory backend that counts the calls reaching it, so a test can
 * tell an answer given from the store's memo from one fetched from the backend. Saves and deletes
 * go through the store, while items and failures are planted directly in the backend behind its
 * back. The memo is shared by the whole process, so tests stay apart only through their random
 * service names. Further tests cover a store during a test run, where a system keychain must get
 * no calls, and the exact text of names and errors.
 */
#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/platform/AppInfo.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace tessary {
namespace {

using Calls = InMemoryKeychainBackend::Calls;

// The memo is one per process: every test works under a service of its own.
QString freshService()
{
    return QStringLiteral("test.") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".credentials");
}

// A stand-in that says it is the person's keychain: under a test run the store must never call it.
class PretendSystemKeychain : public InMemoryKeychainBackend {
public:
    // This answer alone makes the store treat the backend as the system keychain; storage and call
    // counting stay those of the base class, so a call that slips through shows up in the counts.
    bool isSystemKeychain() const override { return true; }
};

// Lifts the test-run marker for one scope, to show what a store does outside a test run.
class OutsideTestRun {
public:
    OutsideTestRun() { qunsetenv("TESSARY_TEST_RUN"); }
    // Sets the marker to 1 whatever it held before, so tests that run later in this process are
    // under a test run again.
    ~OutsideTestRun() { qputenv("TESSARY_TEST_RUN", "1"); }
};

// GoogleTest builds a new fixture for each test, so the call counts start at zero and the service
// name has no entries in the shared memo.
class KeychainMemoTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeychainBackend> keychain = std::make_shared<InMemoryKeychainBackend>();
    // Members are initialised in the order they are declared, so the backend must stay above the
    // store that receives it. Both share one object, which lets a test change items without the
    // store noticing.
    KeychainStore store{freshService(), keychain};
    const QString account = QStringLiteral("mcp:6F9619FF-8B86-D011-B42D-00C04FC964FF");
};

TEST_F(KeychainMemoTest, AbsenceIsRememberedUntilTheProgramSavesTheAccount)
{
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_EQ(store.read(account), std::nullopt);
    // The three counts are reads, writes and removes. Two reads of a missing item made one backend
    // read, so the absence itself was remembered.
    EXPECT_EQ(keychain->calls(), (Calls{1, 0, 0}));

    // Another process writing the item is not seen: the memo answers.
    keychain->setItem(store.service(), account, "written elsewhere");
    EXPECT_EQ(store.read(account), std::nullopt);

    store.save(QStringLiteral("sk-1"), account);
    EXPECT_EQ(store.read(account), QStringLiteral("sk-1"));
    // The read count is still 1 after the save: saving put the new value in the memo, replacing
    // the remembered absence, and the last read was answered from there.
    EXPECT_EQ(keychain->calls(), (Calls{1, 1, 0}));
}

TEST_F(KeychainMemoTest, FirstReadOfAStoredItemQueriesOnceAndKeepsTheText)
{
    keychain->setItem(store.service(), account, QStringLiteral("clé ✓").toUtf8());
    EXPECT_EQ(store.read(account), QStringLiteral("clé ✓"));
    EXPECT_EQ(store.read(account), QStringLiteral("clé ✓"));
    EXPECT_EQ(keychain->calls().reads, 1);
}

TEST_F(KeychainMemoTest, SaveReplacesTheItemInPlace)
{
    store.save(QStringLiteral("first"), account);
    store.save(QStringLiteral("second"), account);
    EXPECT_EQ(keychain->itemCount(), 1);
    // Asks the backend directly, because a read through the store would return the memo's text
    // even if the stored item had stayed at the first value.
    EXPECT_EQ(keychain->item(store.service(), account), QByteArray("second"));
    EXPECT_EQ(store.read(account), QStringLiteral("second"));
}

TEST_F(KeychainMemoTest, DeleteSucceedsWithoutAnItemAndLaterReadsAskNothing)
{
    EXPECT_NO_THROW(store.remove(account));

    store.save(QStringLiteral("sk-1"), account);
    store.remove(account);
    EXPECT_EQ(keychain->itemCount(), 0);
    EXPECT_EQ(store.read(account), std::nullopt);
    // Both removes reach the backend, also the first one, which had nothing to delete. There are
    // no reads, because a successful delete leaves a remembered absence.
    EXPECT_EQ(keychain->calls(), (Calls{0, 1, 2}));
}

TEST_F(KeychainMemoTest, FailedSaveOrDeleteLeavesTheValueKnownBefore)
{
    store.save(QStringLiteral("old"), account);

    keychain->failWrites(KeychainError::status(-25308));
    try {
        store.save(QStringLiteral("new"), account);
        // A plain try block is used so that the error code can be checked too. FAIL also returns
        // from the test, so the checks below do not run after an unexpected success.
        FAIL() << "the save should have failed";
    } catch (const KeychainError &error) {
        EXPECT_EQ(error.code(), -25308);
    }
    EXPECT_EQ(store.read(account), QStringLiteral("old"));

    keychain->failRemoves(KeychainError::status(4, QStringLiteral("Access denied")));
    EXPECT_THROW(store.remove(account), KeychainError);
    EXPECT_EQ(store.read(account), QStringLiteral("old"));
    // Zero reads show that both "old" answers came from the memo. The memo may change only after
    // the backend has accepted a save or delete; changing it earlier would give "new" or nothing
    // here.
    EXPECT_EQ(keychain->calls().reads, 0);
}

TEST_F(KeychainMemoTest, FailedSaveOfAnUnreadAccountLeavesItUnknown)
{
    keychain->setItem(store.service(), account, "kept");
    keychain->failWrites(KeychainError::status(7));
    EXPECT_THROW(store.save(QStringLiteral("new"), account), KeychainError);
    // Unknown is different from absent: the failed save may leave neither "new" nor an absence in
    // the memo, so this read has to go to the backend and finds "kept".
    EXPECT_EQ(store.read(account), QStringLiteral("kept"));
    EXPECT_EQ(keychain->calls().reads, 1);
}

TEST_F(KeychainMemoTest, FailedReadGivesNothingAndIsRemembered)
{
    keychain->setItem(store.service(), account, "locked away");
    keychain->failReads(KeychainError::status(4, QStringLiteral("The collection is locked.")));
    EXPECT_EQ(store.read(account), std::nullopt);

    // With the failure lifted, a second backend read would return "locked away". Getting nothing,
    // with the count still at 1, shows that the failed read was remembered like an absence.
    keychain->failReads(std::nullopt);
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_EQ(keychain->calls().reads, 1);
}

TEST(KeychainStoreData, ItemsThatAreNotUTF8ReadAsNothing)
{
    struct Case {
        const char *label;
        QByteArray data;
        std::optional<QString> expected;
    };
    // Malformed UTF-8 must give no value rather than text with replacement characters. An empty
    // item is valid and gives an empty string, which is not the same as std::nullopt.
    const Case cases[] = {
        {"lone continuation byte", QByteArray("\x80"), std::nullopt},
        {"invalid lead byte", QByteArray("key\xff"), std::nullopt},
        {"truncated sequence", QByteArray("\xc3"), std::nullopt},
        {"overlong slash", QByteArray("\xc0\xaf"), std::nullopt},
        {"encoded surrogate", QByteArray("\xed\xa0\x80"), std::nullopt},
        {"empty", QByteArray(""), QString()},
        {"two-byte letter", QByteArray("caf\xc3\xa9"), QStringLiteral("café")},
        {"initial byte-order mark kept", QByteArray("\xef\xbb\xbfk"), QStringLiteral("\uFEFFk")},
    };
    auto keychain = std::make_shared<InMemoryKeychainBackend>();
    const KeychainStore store(freshService(), keychain);
    for (const Case &c : cases) {
        // All cases share one store, and its memo remembers by account, so each label must be
        // unique; a repeated one would get the earlier case's answer.
        const QString account = QString::fromLatin1(c.label);
        keychain->setItem(store.service(), account, c.data);
        EXPECT_EQ(store.read(account), c.expected) << c.label;
    }
}

TEST(KeychainStoreTestRun, ThePersonsKeychainIsNeverCalled)
{
    auto keychain = std::make_shared<PretendSystemKeychain>();
    const KeychainStore store(freshService(), keychain);
    const QString account = QStringLiteral("local-server.image-tools");

    EXPECT_EQ(store.read(account), std::nullopt);
    store.save(QStringLiteral("8188 abcdef"), account);
    EXPECT_EQ(store.read(account), QStringLiteral("8188 abcdef"));
    store.remove(account);
    EXPECT_EQ(store.read(account), std::nullopt);

    // The saved value was read back while all counts stayed at zero, so during a test run the
    // store keeps such values without its backend.
    EXPECT_EQ(keychain->calls(), (Calls{0, 0, 0}));
    EXPECT_EQ(keychain->itemCount(), 0);
}

TEST(KeychainStoreTestRun, ReadOfANeverSavedAccountLeavesTheMemoAlone)
{
    auto keychain = std::make_shared<PretendSystemKeychain>();
    const KeychainStore store(freshService(), keychain);
    const QString account = QStringLiteral("mcp:00000000-0000-0000-0000-000000000001");
    keychain->setItem(store.service(), account, "stored before");

    EXPECT_EQ(store.read(account), std::nullopt);

    // Had the test-run read remembered an absence, this read would not reach the keychain.
    const OutsideTestRun outside;
    EXPECT_EQ(store.read(account), QStringLiteral("stored before"));
    // The one read counted is the one made after the marker was lifted; the read before it added
    // none.
    EXPECT_EQ(keychain->calls().reads, 1);
}

TEST(KeychainStoreTestRun, DefaultStoreKeepsItemsInMemoryAndStartsNoKeychainJob)
{
    const KeychainStore store(freshService());
    const QString account = KeychainStore::providerAccount(QUuid::createUuid());

    store.save(QStringLiteral("tessary-credential-v2:e30="), account);
    EXPECT_EQ(store.read(account), QStringLiteral("tessary-credential-v2:e30="));
    store.remove(account);
    EXPECT_EQ(store.read(account), std::nullopt);
    EXPECT_EQ(store.read(QStringLiteral("never saved")), std::nullopt);

    // The count covers the process and is compared with zero, not with a starting value, so a
    // system keychain job started by an earlier test here would also fail this check.
    EXPECT_EQ(systemKeychainJobCount(), 0);
}

TEST(KeychainStoreNames, ServiceAndAccounts)
{
    // An empty identifier falls back to a built-in one, a given identifier gets the suffix, and a
    // call without an argument uses the running application's identifier.
    EXPECT_EQ(KeychainStore::credentialsService(QString()), QStringLiteral("com.vemaris.tessary.credentials"));
    EXPECT_EQ(KeychainStore::credentialsService(QStringLiteral("org.example.app")),
              QStringLiteral("org.example.app.credentials"));
    EXPECT_EQ(KeychainStore::credentialsService(), AppInfo::current().bundleId + QStringLiteral(".credentials"));

    const QUuid id(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    // The lower-case UUID comes out in upper case and without braces, so one UUID has one account
    // name however it was typed.
    EXPECT_EQ(KeychainStore::providerAccount(id), QStringLiteral("mcp:6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(KeychainStore::localServerAccount(QStringLiteral("image-tools")), QStringLiteral("local-server.image-tools"));
}

TEST(KeychainErrorMessage, SystemDescriptionOrTheStatusInDecimal)
{
    struct Case {
        qint32 code;
        QString description;
        QString expected;
    };
    // A description made only of blanks counts as missing, so code 0 with two spaces gives
    // "Keyring error 0".
    const Case cases[] = {
        {-25300, QString(), QStringLiteral("Keyring error -25300")},
        {7, QString(), QStringLiteral("Keyring error 7")},
        {0, QStringLiteral("  "), QStringLiteral("Keyring error 0")},
        {4, QStringLiteral("Cannot create an item in a locked collection"),
         QStringLiteral("Cannot create an item in a locked collection")},
    };
    for (const Case &c : cases) {
        const KeychainError error = KeychainError::status(c.code, c.description);
        EXPECT_EQ(error.message(), c.expected) << c.code;
        // The text from what() must be the same message in UTF-8, for callers that catch it as a
        // standard exception.
        EXPECT_EQ(QString::fromUtf8(error.what()), c.expected) << c.code;
    }
}

} // namespace
} // namespace tessary
