// The stand-in as the client meets it: MCP over TLS trusted only through the test CA, the request log, the
// scenario knobs; and, inside the private network namespace, the service's own site names on port 443.
#include "tests/qaservice/QAService.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>

using namespace tessary::test;

namespace {

// Twenty seconds without any bytes moving abort a request. The abort makes the reply finish, which
// ends the event loop in send, so a server that falls silent fails the test instead of hanging it.
constexpr int TransferTimeoutMs = 20000;

// Three adjacent literals that the compiler joins into one JSON-RPC message on a single line. Each
// POST in these tests sends it unchanged, so differences between replies come from the TLS
// settings, the key or the knobs.
const QByteArray InitializeBody = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{)"
                                  R"("protocolVersion":"2025-06-18","capabilities":{},)"
                                  R"("clientInfo":{"name":"tessary-tests","version":"1.0"}}})";

// What is kept of a finished reply, copied out so that it outlives the reply and its manager. A
// status of 0 means that no HTTP answer came, as after a failed handshake.
struct Exchange
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Filled while the request runs, in the order Qt reports the errors. It stays empty over plain
    // HTTP and when the certificate verifies.
    QList<QSslError::SslError> sslErrors;
    int status = 0;
    QByteArray contentType;
    QByteArray sessionId;
    QByteArray body;
};

// One request through QNetworkAccessManager with the given TLS configuration; SSL errors are never ignored.
Exchange send(const QByteArray &verb, const QUrl &url, const std::optional<QSslConfiguration> &ssl,
              const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &body = {})
{
    // A manager of its own for each call, so no open connection, cookie or TLS session is carried
    // over. The trusted attempt after an untrusted one therefore makes its own handshake.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    // With no value the request keeps Qt's default configuration; the plain HTTP calls pass none.
    if (ssl)
        request.setSslConfiguration(*ssl);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Whatever is not "POST" goes out as a GET, and body is then dropped.
    QNetworkReply *reply = verb == "POST" ? manager.post(request, body) : manager.get(request);

    Exchange exchange;
    // The handler only notes the errors. Since it does not call ignoreSslErrors, Qt goes on to
    // fail the reply with SslHandshakeFailedError. It writes into exchange by reference, which is
    // sound because the reply is deleted before exchange goes out of scope.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&exchange](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            exchange.sslErrors.append(error.error());
    });
    QEventLoop loop;
    // Connected before the check below: a reply that has already finished sends no second signal,
    // so entering the loop for it would wait forever.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    exchange.error = reply->error();
    // Without an HTTP answer the attribute is an invalid QVariant, which toInt turns into 0.
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.contentType = reply->rawHeader("Content-Type");
    exchange.sessionId = reply->rawHeader("Mcp-Session-Id");
    exchange.body = reply->readAll();
    delete reply;
    return exchange;
}

// The headers of an MCP client over HTTP. The log test reads several of them back by value, so a
// change here must be made there too.
QList<std::pair<QByteArray, QByteArray>> mcpHeaders(const QString &key)
{
    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Content-Type", "application/json"},
        {"Accept", "application/json, text/event-stream"},
        {"User-Agent", "TessaryTests/1.0"},
        {"X-Tessary-Test", "tls-check"},
    };
    // An empty key leaves the Authorization header out altogether instead of sending "Bearer "
    // with nothing after it. The cases without a key depend on this.
    if (!key.isEmpty())
        headers.append({"Authorization", "Bearer " + key.toUtf8()});
    return headers;
}

// One unknown root can be reported under different codes: as a self-signed certificate in the
// chain when the server sends the root along, or as a missing local issuer when it does not. Other
// faults, such as an expired certificate or a wrong host name, give false.
bool isUntrustedIssuer(QSslError::SslError error)
{
    return error == QSslError::UnableToGetLocalIssuerCertificate || error == QSslError::SelfSignedCertificateInChain
        || error == QSslError::UnableToVerifyFirstCertificate || error == QSslError::CertificateUntrusted;
}

} // namespace

class QAServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service.emplace();
        service->reset();
    }

    std::optional<QAService> service;
};

// Sends the same request twice with only the TLS configuration changed, so the added CA alone
// explains why the second succeeds.
TEST_F(QAServiceFixture, InitializeOverHttpsSucceedsOnlyWithTheTestCa)
{
    const Exchange untrusted = send("POST", service->httpsEndpoint(), QSslConfiguration::defaultConfiguration(),
                                    mcpHeaders(service->key()), InitializeBody);
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    ASSERT_FALSE(untrusted.sslErrors.isEmpty());
    EXPECT_TRUE(std::any_of(untrusted.sslErrors.begin(), untrusted.sslErrors.end(), isUntrustedIssuer));
    EXPECT_EQ(untrusted.status, 0);
    // The handshake failed before any HTTP: the stand-in saw nothing.
    EXPECT_TRUE(service->log(0, QStringLiteral("/mcp")).isEmpty());

    const Exchange trusted = send("POST", service->httpsEndpoint(), service->sslConfigurationTrustingTestCa(),
                                  mcpHeaders(service->key()), InitializeBody);
    ASSERT_EQ(trusted.error, QNetworkReply::NoError) << trusted.body.toStdString();
    EXPECT_TRUE(trusted.sslErrors.isEmpty());
    EXPECT_EQ(trusted.status, 200);
    // Compared by its start, which leaves room for parameters such as a charset after the media
    // type.
    EXPECT_TRUE(trusted.contentType.startsWith("text/event-stream"));
    EXPECT_FALSE(trusted.sessionId.isEmpty());
    EXPECT_TRUE(trusted.body.contains(R"("serverInfo")"));

    // Two requests were sent but one entry is expected, since the first never got past the
    // handshake.
    const QList<QAServiceLogEntry> log = service->log(0, QStringLiteral("/mcp"));
    ASSERT_EQ(log.size(), 1);
    const QAServiceLogEntry &entry = log.first();
    EXPECT_EQ(entry.scheme, QStringLiteral("https"));
    EXPECT_EQ(entry.method, QStringLiteral("POST"));
    EXPECT_EQ(entry.status, 200);
    // Asked for in lower case although it was sent as "Authorization", which also checks that the
    // lookup ignores case.
    EXPECT_EQ(entry.header(QStringLiteral("authorization")), QStringLiteral("Bearer ") + service->key());
    EXPECT_EQ(entry.header(QStringLiteral("User-Agent")), QStringLiteral("TessaryTests/1.0"));
    EXPECT_EQ(entry.header(QStringLiteral("x-tessary-test")), QStringLiteral("tls-check"));
    EXPECT_EQ(entry.header(QStringLiteral("Accept")), QStringLiteral("application/json, text/event-stream"));
    // The authority includes the port when the URL names one, as the Host header does for a port
    // that is not the default.
    EXPECT_EQ(entry.header(QStringLiteral("Host")), service->httpsBase().authority());
    EXPECT_EQ(QJsonDocument::fromJson(entry.body).object().value(QStringLiteral("method")).toString(),
              QStringLiteral("initialize"));
}

TEST_F(QAServiceFixture, ScenarioKnobsShapeTheMcpReply)
{
    struct Case
    {
        const char *name;
        QJsonObject knobs;
        bool sendKey;
        int status;
        QByteArray contentType;
    };
    // Each row gives the knobs, whether the key is sent, and the expected status and content type.
    // The second and fourth rows both send no key: with the default knobs that gives 401, with
    // requireAuth off 200.
    const Case cases[] = {
        {"defaults", {}, true, 200, "text/event-stream"},
        {"no key", {}, false, 401, "application/json"},
        {"plain JSON replies", {{"jsonResponse", true}}, true, 200, "application/json"},
        {"key check off", {{"requireAuth", false}}, false, 200, "text/event-stream"},
        {"fault status", {{"mcpStatus", 503}}, true, 503, "application/json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Knobs last until they are reset. Without this, jsonResponse from the third row would
        // still hold in the fourth, which expects an event stream.
        service->reset();
        service->setScenario(c.knobs);
        const Exchange exchange = send("POST", service->httpEndpoint(), std::nullopt,
                                       mcpHeaders(c.sendKey ? service->key() : QString()), InitializeBody);
        EXPECT_EQ(exchange.status, c.status);
        EXPECT_TRUE(exchange.contentType.startsWith(c.contentType)) << exchange.contentType.toStdString();
        // A session id must come with status 200 and must be absent from the 401 and 503 answers.
        EXPECT_EQ(!exchange.sessionId.isEmpty(), c.status == 200);
    }
}

TEST_F(QAServiceFixture, ResetForgetsKnobsAndLogAndRefusedScenariosChangeNothing)
{
    // An accepted knob first, so that there is a state the two refused calls could damage.
    service->setScenario({{"requireAuth", false}});
    // The first knob is valid and the second unknown. Had the valid one been applied before the
    // refusal, the reply below would be application/json.
    EXPECT_THROW(service->setScenario({{"jsonResponse", true}, {"noSuchKnob", 1}}), QAServiceError);
    EXPECT_THROW(service->setScenario({{"mcpDelayMs", QStringLiteral("soon")}}), QAServiceError);

    // No key is sent, so status 200 shows that requireAuth is still off after both refusals.
    Exchange exchange = send("POST", service->httpEndpoint(), std::nullopt, mcpHeaders({}), InitializeBody);
    EXPECT_EQ(exchange.status, 200);
    EXPECT_TRUE(exchange.contentType.startsWith("text/event-stream")) << "the refused scenario was half applied";
    // The setScenario calls before it do not count as recorded requests; only the POST does.
    EXPECT_EQ(service->log().size(), 1);

    service->reset();
    EXPECT_TRUE(service->log().isEmpty());
    exchange = send("POST", service->httpEndpoint(), std::nullopt, mcpHeaders({}), InitializeBody);
    // The same request without a key is refused again, so the reset brought requireAuth back to
    // its default.
    EXPECT_EQ(exchange.status, 401);
}

// Runs only through qaservice/scripts/in-netns.sh (CTest's qaservice_netns), where the service's site names
// resolve to the stand-in on 127.0.0.1:443.
TEST(QAServiceNetworkNamespace, SiteNamesReachTheStandInOverTls)
{
    const QString stateDir = QAService::networkNamespaceStateDir();
    if (stateDir.isEmpty())
        GTEST_SKIP() << "runs only inside qaservice/scripts/in-netns.sh";
    const QAService service(stateDir);
    service.reset();

    const QUrl endpoint(qEnvironmentVariable("VEMARIS_QA_ENDPOINT"));
    ASSERT_EQ(endpoint.port(), -1) << "the endpoint should use the default https port";

    const Exchange untrusted = send("POST", endpoint, QSslConfiguration::defaultConfiguration(),
                                    mcpHeaders(service.key()), InitializeBody);
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);

    const Exchange initialize = send("POST", endpoint, service.sslConfigurationTrustingTestCa(),
                                     mcpHeaders(service.key()), InitializeBody);
    ASSERT_EQ(initialize.error, QNetworkReply::NoError) << initialize.body.toStdString();
    EXPECT_EQ(initialize.status, 200);
    EXPECT_FALSE(initialize.sessionId.isEmpty());

    const QString hosts[] = {QStringLiteral("vemaris.com"), QStringLiteral("www.vemaris.com"),
                             QStringLiteral("vemaris.eu"), QStringLiteral("www.vemaris.eu")};
    for (const QString &host : hosts) {
        SCOPED_TRACE(host.toStdString());
        const Exchange page = send("GET", QUrl(QStringLiteral("https://%1/robots.txt").arg(host)),
                                   service.sslConfigurationTrustingTestCa(), {});
        EXPECT_EQ(page.error, QNetworkReply::NoError);
        EXPECT_EQ(page.status, 200);
    }

    const QList<QAServiceLogEntry> log = service.log();
    // One initialize and four pages make five entries. The untrusted attempt adds none, as no HTTP
    // was sent.
    ASSERT_EQ(log.size(), 1 + std::size(hosts));
    EXPECT_EQ(log.at(0).host, endpoint.host());
    EXPECT_EQ(log.at(0).header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + service.key());
    // Entry 0 is the initialize request, so the page for hosts[0] is entry 1, and so on in the
    // order of the loop above.
    for (qsizetype index = 0; index < qsizetype(std::size(hosts)); ++index)
        EXPECT_EQ(log.at(index + 1).host, hosts[index]);
}
