#include "Tessary/auth/KeychainStore.h"

#include "Tessary/auth/KeychainError.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TestRun.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace tessary {

namespace {

constexpr char kFallbackBundleId[] = "com.vemaris.tessary";
constexpr char kCredentialsServiceSuffix[] = ".credentials";
constexpr char kProviderAccountPrefix[] = "mcp:";
constexpr char kLocalServerAccountPrefix[] = "local-server.";

// One memo per process, shared by every store. The lock is held for one look-up or one write, never
// during a keychain call: two first reads of one account may both ask the keychain, and the second
// write of the same answer is harmless.
class KeychainMemo {
public:
    static KeychainMemo &shared()
    {
        static KeychainMemo memo;
        return memo;
    }

    // Outer nothing: the account is not in the memo. Inner nothing: it is known to have no item.
    std::optional<std::optional<QString>> lookUp(const QString &key)
    {
        QMutexLocker locker(&m_lock);
        const auto found = m_values.constFind(key);
        if (found == m_values.constEnd())
            return std::nullopt;
        return *found;
    }

    void set(const QString &key, std::optional<QString> value)
    {
        QMutexLocker locker(&m_lock);
        m_values.insert(key, std::move(value));
    }

private:
    QMutex m_lock;
    QHash<QString, std::optional<QString>> m_values;
};

QString memoKey(const QString &service, const QString &account)
{
    return service + QLatin1Char('|') + account;
}

// Strict UTF-8: an item whose data is not valid UTF-8 reads as nothing rather than as mangled text.
std::optional<QString> decodedText(const QByteArray &data)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                        | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

KeychainStore::KeychainStore(QString service, std::shared_ptr<KeychainBackend> backend)
    : m_service(std::move(service))
    , m_backend(std::move(backend))
{
}

QString KeychainStore::credentialsService()
{
    return credentialsService(AppInfo::current().bundleId);
}

QString KeychainStore::credentialsService(const QString &bundleId)
{
    const QString base = bundleId.isEmpty() ? QString::fromLatin1(kFallbackBundleId) : bundleId;
    return base + QLatin1String(kCredentialsServiceSuffix);
}

QString KeychainStore::providerAccount(const QUuid &providerID)
{
    return QLatin1String(kProviderAccountPrefix) + providerID.toString(QUuid::WithoutBraces).toUpper();
}

QString KeychainStore::localServerAccount(const QString &templateID)
{
    return QLatin1String(kLocalServerAccountPrefix) + templateID;
}

bool KeychainStore::keepsItemsInMemoryOnly() const
{
    return isTestRun() && (!m_backend || m_backend->isSystemKeychain());
}

KeychainBackend &KeychainStore::backend() const
{
    if (m_backend)
        return *m_backend;
    // Looked up on demand so that a test run, which never queries it, never starts the keychain thread.
    static const std::shared_ptr<KeychainBackend> system = systemKeychainBackend();
    return *system;
}

std::optional<QString> KeychainStore::read(const QString &account) const
{
    const QString key = memoKey(m_service, account);
    if (auto remembered = KeychainMemo::shared().lookUp(key))
        return *remembered;
    // Under a test run an account never saved has no value, and the memo stays as it was.
    if (keepsItemsInMemoryOnly())
        return std::nullopt;

    std::optional<QString> value;
    try {
        if (const std::optional<QByteArray> data = backend().read(m_service, account)) {
            value = decodedText(*data);
            if (!value)
                qCWarning(lcAuth) << "keychain item" << account << "is not UTF-8 text; reading it as no item";
        }
    } catch (const KeychainError &error) {
        qCWarning(lcAuth) << "keychain read of" << account << "failed with status" << error.code() << error.message();
    }
    KeychainMemo::shared().set(key, value);
    return value;
}

void KeychainStore::save(const QString &value, const QString &account) const
{
    const QString key = memoKey(m_service, account);
    if (keepsItemsInMemoryOnly()) {
        KeychainMemo::shared().set(key, value);
        return;
    }
    try {
        backend().write(m_service, account, value.toUtf8());
    } catch (const KeychainError &error) {
        qCWarning(lcAuth) << "keychain save of" << account << "failed with status" << error.code() << error.message();
        throw;
    }
    KeychainMemo::shared().set(key, value);
}

void KeychainStore::remove(const QString &account) const
{
    const QString key = memoKey(m_service, account);
    if (keepsItemsInMemoryOnly()) {
        KeychainMemo::shared().set(key, std::nullopt);
        return;
    }
    try {
        backend().remove(m_service, account);
    } catch (const KeychainError &error) {
        qCWarning(lcAuth) << "keychain delete of" << account << "failed with status" << error.code() << error.message();
        throw;
    }
    KeychainMemo::shared().set(key, std::nullopt);
}

} // namespace tessary
