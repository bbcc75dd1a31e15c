// fetchRemote against the local stand-in's configuration route, over TLS with the stand-in's test CA.
#include "Tessary/config/RemoteConfigurationStore.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

using namespace tessary;
using namespace tessary::test;

namespace {

#ifdef TESSARY_TEST_HOOKS

// Used both to build the address and to filter the service's log, so the two have to stay the same
// path.
constexpr char kConfigPath[] = "/config/tessary-config-v1.json";

// The test framework builds a new fixture object for each test, so the temporary support folder
// starts without a cache file. The service is reset as well, because RefusedAddressesSendNothing
// expects an empty log for this route.
class FetchRemote : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_service.reset();
    }

    [[nodiscard]] QUrl url(const QString &query = {}) const
    {
        QUrl url = m_service.httpsBase();
        url.setPath(QString::fromLatin1(kConfigPath));
        if (!query.isEmpty())
            url.setQuery(query);
        return url;
    }

    // An empty remote means a bundle without an address. With trustTestCA false the TLS settings
    // stay as they are, so the service's certificate has no trusted issuer. The support folder is
    // only named here, not created.
    [[nodiscard]] ConfigurationBundle bundle(std::optional<QUrl> remote, bool trustTestCA = true) const
    {
        ConfigurationBundle bundle(ConfigurationClientIdentity::make(QStringLiteral("2.4.1"), QStringLiteral("118"), 1),
            QStringLiteral(":/config"), m_folder.filePath(QStringLiteral("support")));
        bundle.setRemoteURLForTesting(std::move(remote));
        if (trustTestCA)
            bundle.setTLSConfigurationForTesting(m_service.sslConfigurationTrustingTestCa());
        return bundle;
    }

    // The marker text keeps a missing or unreadable file apart from a file that exists but is
    // empty.
    [[nodiscard]] QByteArray cacheBytes(const ConfigurationBundle &b) const
    {
        QFile file(b.cacheFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no cache>");
    }

    void writeCache(const ConfigurationBundle &b, const QByteArray &bytes) const
    {
        // Opening a QFile for writing creates the file but not its folder, so the folder has to
        // come first.
        QDir().mkpath(b.supportDirectory());
        QFile file(b.cacheFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The body the stand-in serves for a query, fetched on a side channel to compare with the cache.
    [[nodiscard]] QByteArray served(const QString &query) const
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(url(query));
        request.setSslConfiguration(m_service.sslConfigurationTrustingTestCa());
        QNetworkReply *reply = manager.get(request);
        waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(10));
        const QByteArray body = reply->readAll();
        // The reply is a child of the manager, so it is deleted here before the local manager goes
        // out of scope; the body has been copied out by then.
        delete reply;
        return body;
    }

    // Runs the task to its end and hands the caught error to the check. A fetch that returns
    // normally counts as a failure, and an exception of another type is not caught here, so it
    // fails the test as well.
    template<typename Check>
    void expectConfigurationError(QCoro::Task<RemoteConfigurationStore::Snapshot> task, Check check)
    {
        try {
            (void)run(std::move(task));
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const RemoteConfigurationError &error) {
            check(error);
        }
    }

    QAService m_service;
    QTemporaryDir m_folder;
};

TEST_F(FetchRemote, ACancelEndsTheFetchAtOnceAndLeavesTheCache)
{
    const auto b = bundle(url(QStringLiteral("delayMs=20000")));
    RemoteConfigurationStore store(b);
    CancellationSource cancel;
    // The timer fires only while events are processed, which happens during the wait in run(). The
    // request is under way by then, with the answer held back for 20000 ms.
    QTimer::singleShot(200, [&cancel] { cancel.cancel(); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW((void)run(store.fetchRemote(cancel.token())), CancellationError);
    // Ended by the cancel, not by the server's answer twenty seconds later.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(cacheBytes(b), QByteArray("<no cache>"));

    // A token cancelled before the fetch sends nothing.
    const int before = int(m_service.log().size());
    // The source stays cancelled after the first fetch, so its token is already cancelled here.
    // The log size is compared before and after because the first fetch may have left an entry of
    // its own.
    EXPECT_THROW((void)run(store.fetchRemote(cancel.token())), CancellationError);
    EXPECT_EQ(int(m_service.log().size()), before);
}

TEST_F(FetchRemote, StoresExactlyTheReceivedBytesAndSendsTheIdentity)
{
    const auto b = bundle(url());
    RemoteConfigurationStore store(b);
    const auto before = QDateTime::currentDateTimeUtc();
    const auto snapshot = run(store.fetchRemote());

    EXPECT_EQ(snapshot.source, RemoteConfigurationStore::Snapshot::Source::remote);
    EXPECT_EQ(snapshot.configuration.revision, QStringLiteral("100"));
    EXPECT_GE(snapshot.loadedAt, before);
    EXPECT_EQ(cacheBytes(b), served(QString()));

    const auto entries = m_service.log(0, QString::fromLatin1(kConfigPath));
    ASSERT_GE(entries.size(), 1);
    // served() has used the same route by now, so the log can hold a second entry. The first one
    // is the store's own request, which is the one that has to carry the identity headers.
    const auto &request = entries.front();
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    EXPECT_EQ(request.header(QStringLiteral("User-Agent")), QStringLiteral("Vemaris/2.4.1 (Linux; build 118; config-v1)"));
    EXPECT_EQ(request.header(QStringLiteral("X-Tessary-App-Version")), QStringLiteral("2.4.1"));
    EXPECT_EQ(request.header(QStringLiteral("X-Tessary-App-Build")), QStringLiteral("118"));
    EXPECT_EQ(request.header(QStringLiteral("X-Tessary-Platform")), QStringLiteral("Linux"));
    EXPECT_EQ(request.header(QStringLiteral("X-Tessary-Config-Schema")), QStringLiteral("1"));
    EXPECT_FALSE(request.header(QStringLiteral("Authorization")));
    EXPECT_FALSE(request.header(QStringLiteral("Cookie")));
    EXPECT_TRUE(request.body.isEmpty());

    // The next launch reads what the fetch stored (here without a built-in copy to compete with).
    const ConfigurationBundle nextLaunch(b.identity(), m_folder.filePath(QStringLiteral("no-resources")), b.supportDirectory());
    EXPECT_EQ(RemoteConfigurationStore::loadLocal(nextLaunch).source, RemoteConfigurationStore::Snapshot::Source::cache);
}

TEST_F(FetchRemote, LowerRevisionIsStillCached)
{
    // No comparison of revisions stands between a fetch and the cache: revision 1 is stored
    // although the service's usual document has revision 100.
    const auto b = bundle(url(QStringLiteral("revision=1")));
    writeCache(b, "previous");
    RemoteConfigurationStore store(b);
    EXPECT_EQ(run(store.fetchRemote()).configuration.revision, QStringLiteral("1"));
    EXPECT_EQ(cacheBytes(b), served(QStringLiteral("revision=1")));
}

TEST_F(FetchRemote, RefusedAddressesSendNothing)
{
    // Host, port and path stay those of the working address, so the refusal rests on the scheme
    // alone. A bundle without an address is refused with the same error case.
    QUrl http = url();
    http.setScheme(QStringLiteral("http"));
    for (const auto &remote : {std::optional<QUrl>(http), std::optional<QUrl>()}) {
        const auto b = bundle(remote);
        RemoteConfigurationStore store(b);
        expectConfigurationError(store.fetchRemote(), [](const RemoteConfigurationError &error) {
            EXPECT_EQ(error.errorCase(), RemoteConfigurationError::Case::invalidPayload);
        });
    }
    EXPECT_TRUE(m_service.log(0, QString::fromLatin1(kConfigPath)).isEmpty());
}

TEST_F(FetchRemote, FailuresLeaveTheCacheAlone)
{
    // The limit is inclusive, so limit + 1 is the smallest body that is refused;
    // BodyOfExactlyTwoMebibytesIsAccepted covers the other side.
    const qint64 limit = RemoteConfigurationStore::kMaximumDocumentBytes;
    const struct {
        const char *name;
        QString query;
        RemoteConfigurationError expected;
        const char *message;
    } cases[] = {
        {"404", QStringLiteral("status=404"), RemoteConfigurationError::transport(404), "Configuration server returned HTTP 404."},
        {"500", QStringLiteral("status=500"), RemoteConfigurationError::transport(500), "Configuration server returned HTTP 500."},
        {"2 MiB and a byte", QStringLiteral("bytes=%1").arg(limit + 1), RemoteConfigurationError::invalidPayload(),
            "The configuration payload is incomplete."},
        {"schema 2", QStringLiteral("schema=2"), RemoteConfigurationError::unsupportedSchema(2),
            "Configuration schema v2 is not supported by this app."},
        {"invalid document", QStringLiteral("invalid=1"), RemoteConfigurationError::insecureProviderEndpoint(),
            "The configuration contains a non-HTTPS provider endpoint."},
    };
    // The cases share one support folder, so the cache is written afresh for each; otherwise a
    // case that replaced it would spoil the check of the next.
    for (const auto &c : cases) {
        const auto b = bundle(url(c.query));
        writeCache(b, "previous");
        RemoteConfigurationStore store(b);
        expectConfigurationError(store.fetchRemote(), [&](const RemoteConfigurationError &error) {
            // Only the case is compared here. The number an error carries, such as 404 or schema
            // 2, is checked through the message, which contains it.
            EXPECT_EQ(error.errorCase(), c.expected.errorCase()) << c.name;
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message)) << c.name;
        });
        EXPECT_EQ(cacheBytes(b), QByteArray("previous")) << c.name;
    }
}

TEST_F(FetchRemote, BodyOfExactlyTwoMebibytesIsAccepted)
{
    const QString query = QStringLiteral("bytes=%1").arg(RemoteConfigurationStore::kMaximumDocumentBytes);
    const auto b = bundle(url(query));
    RemoteConfigurationStore store(b);
    EXPECT_EQ(run(store.fetchRemote()).configuration.revision, QStringLiteral("100"));
    EXPECT_EQ(cacheBytes(b).size(), RemoteConfigurationStore::kMaximumDocumentBytes);
}

TEST_F(FetchRemote, UndecodableBodyPassesTheDecodingErrorOn)
{
    // The raw item carries the very body to be served. It contains braces, quotes and a space, so
    // the query has to be fully encoded to survive inside a URL. The JSON lacks its closing brace
    // and therefore fails in the parser, before any rule about its content applies.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("raw"), QStringLiteral("{\"schemaVersion\": 1"));
    const auto b = bundle(url(query.toString(QUrl::FullyEncoded)));
    writeCache(b, "previous");
    RemoteConfigurationStore store(b);
    EXPECT_THROW((void)run(store.fetchRemote()), ConfigurationDecodingError);
    EXPECT_EQ(cacheBytes(b), QByteArray("previous"));
}

TEST_F(FetchRemote, UntrustedCertificateIsANetworkFailure)
{
    // Without the test CA the handshake fails before any HTTP status exists, so the error is a
    // URLError and not a RemoteConfigurationError.
    const auto b = bundle(url(), false);
    RemoteConfigurationStore store(b);
    try {
        (void)run(store.fetchRemote());
        ADD_FAILURE() << "fetched without trusting the server";
    } catch (const URLError &error) {
        EXPECT_EQ(error.failure(), URLFailure::secureConnectionFailed);
    }
    EXPECT_EQ(cacheBytes(b), QByteArray("<no cache>"));
}

#else

TEST(FetchRemote, NeedsTestHooks)
{
    // A skipped test stays visible in the report, whereas an empty file would hide that fetching
    // was not tested in this build.
    GTEST_SKIP() << "the configuration URL can be replaced only in builds with TESSARY_TEST_HOOKS";
}

#endif

} // namespace
