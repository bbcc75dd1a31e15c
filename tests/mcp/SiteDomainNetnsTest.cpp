// The site domains under their real names on port 443, inside the stand-in's private network namespace (where
// those names resolve to the stand-in). Skipped anywhere else.
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"

#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSslConfiguration>

using namespace tessary;
using tessary::test::QAService;

// Probes the domains first, then posts through a client to show that the rewrite takes effect on
// the wire: the last check is on the host the service logged, not on a URL.
TEST(SiteDomainNetworkNamespace, ProbesAndRewritesReachTheSiteHosts)
{
    const QString stateDir = QAService::networkNamespaceStateDir();
    if (stateDir.isEmpty())
        GTEST_SKIP() << "runs only inside qaservice/scripts/in-netns.sh";
    const QAService service(stateDir);
    service.reset();
    // Process-wide, and set before the first request: connections without a configuration of their
    // own take this default, and without the test CA the TLS handshake would fail.
    QSslConfiguration::setDefaultConfiguration(service.sslConfigurationTrustingTestCa());

    MemoryDefaults defaults;
    SiteDomain site(defaults, SiteDomain::builtInDomains());
    QNetworkAccessManager session;
    EXPECT_TRUE(test::run(SiteDomain::probe(site.domains().international, &session)));
    EXPECT_TRUE(test::run(SiteDomain::probe(site.domains().regional, &session)));
    // The probe of this name must fail and leave no entry in the log, which is why two HEAD
    // requests are expected below and not three.
    EXPECT_FALSE(test::run(SiteDomain::probe(QStringLiteral("unmapped.") + site.domains().international, &session)));
    const auto heads = service.log(0, QStringLiteral("/robots.txt"));
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(heads[0].method, QStringLiteral("HEAD"));
    EXPECT_EQ(heads[0].header(QStringLiteral("User-Agent")), QStringLiteral("Vemaris/0.1.0"));

    // An endpoint on the "www." host of the international domain is posted to the regional domain in use.
    site.set(site.domains().regional);
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("Stand-in");
    provider.endpoint = QUrl(u"https://www." + site.domains().international + u"/mcp");
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer);
    MCPCredentialServices services;
    const QString key = service.key();
    // The header is made from the captured key and both arguments are ignored, so the client can
    // do without a stored credential.
    services.credentialHeaders = [key](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("Authorization"), u"Bearer " + key}};
    };
    MCPClient client(provider, std::nullopt, services);
    // Must come before initializeSession, whose request is the one to be rewritten. The client
    // gets a pointer; site is declared earlier and so outlives it.
    client.setSiteDomain(&site);
    const MCPServerInfo info = test::run(client.initializeSession());
    EXPECT_FALSE(info.tools.empty());
    const auto posts = service.log(0, QStringLiteral("/mcp"));
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts[0].host, site.domains().regional);
}
