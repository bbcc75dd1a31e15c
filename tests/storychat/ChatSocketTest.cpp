// The chat stream's socket address, origin and request headers.
#include "Tessary/storychat/ChatSocket.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

const SiteDomain::Domains kSites{QStringLiteral("vemaris.com"), QStringLiteral("vemaris.ru")};

} // namespace

TEST(ChatSocket, AddressAndOriginFollowTheEndpointsSiteDomain)
{
    struct Case {
        const char *endpoint;
        const char *socket;
        const char *origin;
    };
    const Case cases[] = {
        {"https://mcp.vemaris.com/mcp", "wss://ws.vemaris.com/cable", "https://vemaris.com"},
        {"https://MCP.Vemaris.RU/mcp", "wss://ws.vemaris.ru/cable", "https://vemaris.ru"},
        {"https://notvemaris.ru/mcp", "wss://ws.vemaris.com/cable", "https://vemaris.com"},
        {"https://other.example/mcp", "wss://ws.vemaris.com/cable", "https://vemaris.com"},
        {"http://127.0.0.1:8123/mcp", "ws://127.0.0.1:8123/cable", "https://vemaris.com"},
        {"https://localhost:8443/mcp", "wss://localhost:8443/cable", "https://vemaris.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.endpoint);
        const QUrl endpoint(QString::fromLatin1(c.endpoint));
        EXPECT_EQ(chatStreamEndpoint(endpoint, kSites), QUrl(QString::fromLatin1(c.socket)));
        EXPECT_EQ(chatSocketOrigin(endpoint, kSites), QString::fromLatin1(c.origin));
    }
}

TEST(ChatSocket, OriginAndUserAgentReplaceCredentialHeadersOfTheSameName)
{
    const std::map<QString, QString> credentials{{QStringLiteral("Authorization"), QStringLiteral("Bearer k")},
        {QStringLiteral("origin"), QStringLiteral("https://evil.example")},
        {QStringLiteral("User-Agent"), QStringLiteral("custom")}};
    const QNetworkRequest request = chatSocketRequest(QUrl(QStringLiteral("https://mcp.vemaris.com/mcp")), kSites, credentials);
    EXPECT_EQ(request.url(), QUrl(QStringLiteral("wss://ws.vemaris.com/cable")));
    EXPECT_EQ(request.rawHeader("Authorization"), QByteArray("Bearer k"));
    EXPECT_EQ(request.rawHeader("Origin"), QByteArray("https://vemaris.com"));
    EXPECT_EQ(request.rawHeader("User-Agent"), QByteArray("Vemaris/0.1.0"));
    EXPECT_EQ(request.rawHeaderList().count("Origin") + request.rawHeaderList().count("origin"), 1);
    EXPECT_EQ(request.transferTimeout(), 60000);
}
