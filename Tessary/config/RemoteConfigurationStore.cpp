#include "Tessary/config/RemoteConfigurationStore.h"

#include "Tessary/config/ConfigurationResources.h"

#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/PlatformConstants.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTimer>

namespace tessary {

namespace {

// The session's limits: no data for 15 s, or 30 s for the whole transfer, ends a fetch.
constexpr int kIdleTimeoutMilliseconds = 15'000;
constexpr int kTotalTimeoutMilliseconds = 30'000;
// The request's own time-out.
constexpr int kRequestTimeoutMilliseconds = 60'000;

// The earliest date a snapshot can carry: a cache whose file has no modification time.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

// The whole file when it exists, is readable and within the size limit (when one is given).
std::optional<QByteArray> readFile(const QString &path, std::optional<qint64> limit)
{
    // The cache on disk is read as every kept file is: a regular file only, without waiting, never past the limit.
    // Something else in its place reads as no cache, and the next fetch's write replaces it.
    if (limit && !path.startsWith(u':')) {
        keptfiles::ReadResult read = keptfiles::read(path, *limit);
        if (read.outcome != keptfiles::ReadResult::Outcome::read)
            return std::nullopt;
        return std::move(read.bytes);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (limit && file.size() > *limit)
        return std::nullopt;
    QByteArray bytes = limit ? file.read(*limit + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError || (limit && bytes.size() > *limit))
        return std::nullopt;
    return bytes;
}

// A local copy that reads, decodes and validates, or none (the reason is dropped).
std::optional<TessaryRemoteConfiguration> usableLocalCopy(const QString &path, qint64 schemaVersion)
{
    const auto bytes = readFile(path, RemoteConfigurationStore::kMaximumDocumentBytes);
    if (!bytes)
        return std::nullopt;
    try {
        auto configuration = TessaryRemoteConfiguration::decode(*bytes);
        configuration.validate(schemaVersion);
        return configuration;
    } catch (const ConfigurationDecodingError &error) {
        qCDebug(lcConfig) << "local copy does not decode:" << path << error.what();
    } catch (const RemoteConfigurationError &error) {
        qCDebug(lcConfig) << "local copy is not valid:" << path << error.what();
    }
    return std::nullopt;
}

int digitValue(QChar c)
{
    return c.isDigit() ? c.digitValue() : -1;
}

} // namespace

int compareRevisions(QStringView left, QStringView right)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        if (digitValue(left[i]) >= 0 && digitValue(right[j]) >= 0) {
            // Compare the two digit runs by value: skip leading zeros, then the longer run is larger, then
            // the first differing digit decides.
            qsizetype leftEnd = i;
            while (leftEnd < left.size() && digitValue(left[leftEnd]) >= 0)
                ++leftEnd;
            qsizetype rightEnd = j;
            while (rightEnd < right.size() && digitValue(right[rightEnd]) >= 0)
                ++rightEnd;
            qsizetype a = i;
            while (a + 1 < leftEnd && digitValue(left[a]) == 0)
                ++a;
            qsizetype b = j;
            while (b + 1 < rightEnd && digitValue(right[b]) == 0)
                ++b;
            if (leftEnd - a != rightEnd - b)
                return leftEnd - a < rightEnd - b ? -1 : 1;
            for (; a < leftEnd; ++a, ++b) {
                const int difference = digitValue(left[a]) - digitValue(right[b]);
                if (difference != 0)
                    return difference < 0 ? -1 : 1;
            }
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        if (left[i] != right[j])
            return left[i].unicode() < right[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < left.size())
        return 1;
    if (j < right.size())
        return -1;
    return 0;
}

ConfigurationClientIdentity ConfigurationClientIdentity::make(const QString &appVersion, const QString &build,
    std::optional<qint64> schemaVersion)
{
    return {appVersion.isEmpty() ? QStringLiteral("0") : appVersion, build.isEmpty() ? QStringLiteral("0") : build,
        QString::fromLatin1(platform::kPlatformName), std::clamp<qint64>(schemaVersion.value_or(1), 1, 32)};
}

ConfigurationClientIdentity ConfigurationClientIdentity::current(const AppInfo &info)
{
    return make(info.version, info.build, info.configurationSchemaVersion);
}

QString ConfigurationClientIdentity::userAgent() const
{
    return QStringLiteral("Vemaris/") + appVersion + QStringLiteral(" (") + platform + QStringLiteral("; build ") + build
        + QStringLiteral("; config-v") + QString::number(schemaVersion) + QStringLiteral(")");
}

ConfigurationBundle ConfigurationBundle::main()
{
    ensureConfigurationResources();
    const AppInfo &info = AppInfo::current();
    ConfigurationBundle bundle(ConfigurationClientIdentity::current(info), QStringLiteral(":/config"), info.dataDirectory());
    if (info.configurationURL.isValid() && !info.configurationURL.isEmpty())
        bundle.m_remoteURL = info.configurationURL;
    return bundle;
}

ConfigurationBundle::ConfigurationBundle(ConfigurationClientIdentity identity, QString resourceDirectory, QString supportDirectory)
    : m_identity(std::move(identity))
    , m_resourceDirectory(std::move(resourceDirectory))
    , m_supportDirectory(std::move(supportDirectory))
{
}

QString ConfigurationBundle::bundledFilePath() const
{
    return QDir(m_resourceDirectory).filePath(QStringLiteral("tessary-config-v%1.json").arg(m_identity.schemaVersion));
}

QString ConfigurationBundle::cacheFilePath() const
{
    return QDir(m_supportDirectory).filePath(QStringLiteral("remote-config-v%1.json").arg(m_identity.schemaVersion));
}

RemoteConfigurationStore::RemoteConfigurationStore(ConfigurationBundle bundle, QNetworkAccessManager *session, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_session(session)
{
    if (!m_session) {
        // A session of its own: QNetworkAccessManager keeps no disk cache unless given one, and its cookie
        // jar lives in memory.
        m_session = new QNetworkAccessManager(this);
    }
}

RemoteConfigurationStore::~RemoteConfigurationStore() = default;

RemoteConfigurationStore::Snapshot RemoteConfigurationStore::loadLocal(const ConfigurationBundle &bundle)
{
    const qint64 schemaVersion = bundle.identity().schemaVersion;
    const QString cachePath = bundle.cacheFilePath();
    auto cached = usableLocalCopy(cachePath, schemaVersion);
    auto bundled = usableLocalCopy(bundle.bundledFilePath(), schemaVersion);

    if (cached && (!bundled || compareRevisions(cached->revision, bundled->revision) >= 0)) {
        QDateTime modified = QFileInfo(cachePath).lastModified();
        return {std::move(*cached), Snapshot::Source::cache, modified.isValid() ? modified.toUTC() : distantPast()};
    }
    if (bundled)
        return {std::move(*bundled), Snapshot::Source::bundled, QDateTime::currentDateTimeUtc()};
    throw RemoteConfigurationError::missingBundledConfiguration();
}

TessaryRemoteConfiguration RemoteConfigurationStore::bundledConfiguration(const ConfigurationBundle &bundle)
{
    const QString path = bundle.bundledFilePath();
    if (!QFileInfo::exists(path))
        throw RemoteConfigurationError::missingBundledConfiguration();
    auto bytes = readFile(path, std::nullopt);
    if (!bytes)
        throw ConfigurationCacheError("The bundled configuration could not be read.");
    auto configuration = TessaryRemoteConfiguration::decode(*bytes);
    configuration.validate(bundle.identity().schemaVersion);
    return configuration;
}

QNetworkRequest RemoteConfigurationStore::makeRequest(const QUrl &url, const ConfigurationClientIdentity &identity)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kRequestTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // Credentials never go with this request, and a redirect may not leave the server's origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", identity.userAgent().toUtf8());
    request.setRawHeader("X-Tessary-App-Version", identity.appVersion.toUtf8());
    request.setRawHeader("X-Tessary-App-Build", identity.build.toUtf8());
    request.setRawHeader("X-Tessary-Platform", identity.platform.toUtf8());
    request.setRawHeader("X-Tessary-Config-Schema", QByteArray::number(identity.schemaVersion));
    return request;
}

QCoro::Task<RemoteConfigurationStore::Snapshot> RemoteConfigurationStore::fetchRemote(CancellationToken token)
{
    token.throwIfCancelled();
    const std::optional<QUrl> remoteURL = m_bundle.remoteURL();
    if (!remoteURL || remoteURL->scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        throw RemoteConfigurationError::invalidPayload();
    if (!m_session)
        throw URLError(URLFailure::cancelled, QStringLiteral("The configuration session is gone."));

    // Copies: the store may be asked again while this fetch waits.
    const ConfigurationClientIdentity identity = m_bundle.identity();
    const QString cachePath = m_bundle.cacheFilePath();

    QNetworkRequest request = makeRequest(*remoteURL, identity);
    request.setTransferTimeout(std::min(kIdleTimeoutMilliseconds, kRequestTimeoutMilliseconds));
#ifdef TESSARY_TEST_HOOKS
    if (const auto &tls = m_bundle.tlsConfigurationForTesting())
        request.setSslConfiguration(*tls);
#endif
    QNetworkReply *reply = m_session->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    // Read as the body arrives so that an oversized body stops the transfer at once.
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&body, &tooLarge, reply] {
        body += reply->readAll();
        if (body.size() > kMaximumDocumentBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer wholeTransfer;
    wholeTransfer.setSingleShot(true);
    QObject::connect(&wholeTransfer, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    wholeTransfer.start(kTotalTimeoutMilliseconds);
    bool cancelled = false;
    const CancellationRegistration onCancel = token.onCancel([&cancelled, reply] {
        cancelled = true;
        reply->abort();
    });

    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    wholeTransfer.stop();
    if (cancelled || token.isCancelled())
        throw CancellationError();
    if (!tooLarge)
        body += reply->readAll();
    QObject::disconnect(reply, nullptr, reply, nullptr);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (timedOut)
            throw URLError(URLFailure::timedOut, QStringLiteral("The configuration server did not answer in time."));
        throw URLError(urlFailureFromReplyError(reply->error()), reply->errorString());
    }
    const int statusCode = status.toInt();
    if (statusCode < 200 || statusCode > 299)
        throw RemoteConfigurationError::transport(statusCode);
    if (tooLarge || body.size() > kMaximumDocumentBytes)
        throw RemoteConfigurationError::invalidPayload();
    if (reply->error() != QNetworkReply::NoError) {
        // A 2xx whose transfer broke off: the body is incomplete.
        throw URLError(timedOut ? URLFailure::timedOut : urlFailureFromReplyError(reply->error()), reply->errorString());
    }

    auto configuration = TessaryRemoteConfiguration::decode(body);
    configuration.validate(identity.schemaVersion);

    // The cache keeps the server's bytes exactly as received, replaced atomically; never after a cancel (the
    // model that asked may be gone).
    token.throwIfCancelled();
    // Its folder is made owner-only by the write when missing.
    if (const std::optional<QString> failure = keptfiles::replace(cachePath, body)) {
        throw ConfigurationCacheError(
            QStringLiteral("The configuration cache could not be written: %1").arg(*failure).toStdString());
    }
    qCInfo(lcConfig) << "fetched configuration revision" << configuration.revision;
    co_return Snapshot{std::move(configuration), Snapshot::Source::remote, QDateTime::currentDateTimeUtc()};
}

} // namespace tessary
