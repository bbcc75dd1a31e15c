#pragma once

#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace tessary {

// The start of the fatal message when no local copy is usable at launch; the error's message follows.
inline constexpr char kConfigurationLoadFailurePrefix[] = "Tessary configuration could not be loaded: ";

// Compares two revisions: runs of decimal digits by their numeric value, every other character one by one
// (case-sensitive, no locale). Negative, zero or positive like a three-way comparison.
[[nodiscard]] int compareRevisions(QStringView left, QStringView right);

// The fetched document could not be written to the cache.
class ConfigurationCacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How this build presents itself to the configuration server.
struct ConfigurationClientIdentity {
    QString appVersion;
    QString build;
    QString platform;
    qint64 schemaVersion = 1;

    bool operator==(const ConfigurationClientIdentity &) const = default;

    // Empty version or build become "0"; a missing schema version becomes 1, and it is clamped to 1..32.
    [[nodiscard]] static ConfigurationClientIdentity make(const QString &appVersion, const QString &build,
        std::optional<qint64> schemaVersion);
    [[nodiscard]] static ConfigurationClientIdentity current(const AppInfo &info = AppInfo::current());

    // "Vemaris/<version> (<platform>; build <build>; config-v<N>)".
    [[nodiscard]] QString userAgent() const;
};

// Where the configuration copies of a build are: the identity, the folder of the built-in copy, the
// application-support folder of the cache, and the configuration server.
class ConfigurationBundle {
public:
    // The program's own: built-in copies from the resources, the cache in the per-user data folder, the
    // server this build was made with.
    [[nodiscard]] static ConfigurationBundle main();

    ConfigurationBundle(ConfigurationClientIdentity identity, QString resourceDirectory, QString supportDirectory);

    [[nodiscard]] const ConfigurationClientIdentity &identity() const { return m_identity; }
    [[nodiscard]] const QString &resourceDirectory() const { return m_resourceDirectory; }
    [[nodiscard]] const QString &supportDirectory() const { return m_supportDirectory; }
    [[nodiscard]] const std::optional<QUrl> &remoteURL() const { return m_remoteURL; }

    // "tessary-config-v<N>.json" in the resource folder.
    [[nodiscard]] QString bundledFilePath() const;
    // "remote-config-v<N>.json" in the application-support folder.
    [[nodiscard]] QString cacheFilePath() const;

#ifdef TESSARY_TEST_HOOKS
    // Test builds only: another configuration server (or none), and the TLS settings (a test CA) to reach it.
    void setRemoteURLForTesting(std::optional<QUrl> url) { m_remoteURL = std::move(url); }
    void setTLSConfigurationForTesting(std::optional<QSslConfiguration> tls) { m_tlsForTesting = std::move(tls); }
    [[nodiscard]] const std::optional<QSslConfiguration> &tlsConfigurationForTesting() const { return m_tlsForTesting; }
#endif

private:
    ConfigurationClientIdentity m_identity;
    QString m_resourceDirectory;
    QString m_supportDirectory;
    std::optional<QUrl> m_remoteURL;
#ifdef TESSARY_TEST_HOOKS
    std::optional<QSslConfiguration> m_tlsForTesting;
#endif
};

// Where configuration documents come from: the built-in copy, the cached copy of the last good fetch, and
// the configuration server. Every copy is decoded and validated before it is handed out; the cache holds
// the server's bytes verbatim. Operations run on the owning thread and interleave only while a fetch waits.
class RemoteConfigurationStore final : public QObject {
    Q_OBJECT

public:
    // Local copies and fetched bodies above this size are refused.
    static constexpr qint64 kMaximumDocumentBytes = 2 * 1024 * 1024;

    struct Snapshot {
        enum class Source { bundled, cache, remote };

        TessaryRemoteConfiguration configuration;
        Source source = Source::bundled;
        QDateTime loadedAt;

        bool operator==(const Snapshot &) const = default;
    };

    // `session` (kept, not owned) carries the fetches; when none is given the store makes its own, with no
    // disk cache and cookies in memory only.
    explicit RemoteConfigurationStore(ConfigurationBundle bundle = ConfigurationBundle::main(),
        QNetworkAccessManager *session = nullptr, QObject *parent = nullptr);
    ~RemoteConfigurationStore() override;

    // The cached copy when it is usable and not older (by revision) than a usable built-in copy, otherwise
    // the built-in copy; throws `missingBundledConfiguration` when neither is usable. Unusable copies are
    // passed over silently.
    [[nodiscard]] static Snapshot loadLocal(const ConfigurationBundle &bundle = ConfigurationBundle::main());
    // The validated built-in copy; read, decoding and validation errors pass through.
    [[nodiscard]] static TessaryRemoteConfiguration bundledConfiguration(
        const ConfigurationBundle &bundle = ConfigurationBundle::main());
    // The GET request of a fetch with its identifying headers.
    [[nodiscard]] static QNetworkRequest makeRequest(const QUrl &url, const ConfigurationClientIdentity &identity);

    // Fetches, decodes and validates the server's copy and stores its bytes as the cache. Throws
    // RemoteConfigurationError (`invalidPayload` for a missing or non-https server address, with nothing
    // sent, or a body above 2 MiB; `transport` for a status outside 2xx; validation errors),
    // ConfigurationDecodingError, URLError (no HTTP answer: no connection, time-out, TLS failure) or
    // ConfigurationCacheError. On failure the cache
    // is left as it was.
    // Cancelling `token` aborts the transfer at once and ends in CancellationError; the cache is then left
    // as it was.
    [[nodiscard]] QCoro::Task<Snapshot> fetchRemote(CancellationToken token = {});

    [[nodiscard]] const ConfigurationBundle &bundle() const { return m_bundle; }
    [[nodiscard]] const ConfigurationClientIdentity &clientIdentity() const { return m_bundle.identity(); }

private:
    ConfigurationBundle m_bundle;
    QPointer<QNetworkAccessManager> m_session;
};

} // namespace tessary
