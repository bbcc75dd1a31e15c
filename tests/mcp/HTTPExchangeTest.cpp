#include "Tessary/mcp/HTTPExchange.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(HTTPExchange, QtReplyErrorsMapToConnectionFailureKinds)
{
    using E = QNetworkReply::NetworkError;
    struct Case {
        E error;
        URLFailure failure;
        bool connectionFailure;
        bool siteUnreachable;
    };
    const Case cases[] = {
        {E::ConnectionRefusedError, URLFailure::cannotConnectToHost, true, true},
        {E::HostNotFoundError, URLFailure::cannotFindHost, true, true},
        {E::SslHandshakeFailedError, URLFailure::secureConnectionFailed, true, true},
        {E::TimeoutError, URLFailure::timedOut, true, false},
        {E::RemoteHostClosedError, URLFailure::networkConnectionLost, true, false},
        {E::TemporaryNetworkFailureError, URLFailure::notConnectedToInternet, true, false},
        {E::UnknownNetworkError, URLFailure::notConnectedToInternet, true, false},
        {E::ProtocolFailure, URLFailure::badServerResponse, true, false},
        {E::OperationCanceledError, URLFailure::cancelled, false, false},
        {E::ProtocolUnknownError, URLFailure::unsupportedURL, false, false},
        {E::ContentNotFoundError, URLFailure::unknown, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(urlFailureFromReplyError(c.error), c.failure);
        EXPECT_EQ(isConnectionFailure(c.failure), c.connectionFailure);
        EXPECT_EQ(isSiteUnreachableFailure(c.failure), c.siteUnreachable);
    }
    EXPECT_TRUE(isSiteUnreachableFailure(URLFailure::dnsLookupFailed));
    for (const URLFailure failure : {URLFailure::resourceUnavailable, URLFailure::internationalRoamingOff,
                                     URLFailure::dataNotAllowed, URLFailure::dnsLookupFailed})
        EXPECT_TRUE(isConnectionFailure(failure));
}

TEST(HTTPExchange, HeadersMatchWithoutCaseAndPhrasesCoverEveryStatus)
{
    HTTPResponse response;
    response.headers = {{"Content-Type", "text/event-stream"}, {"mcp-session-id", "abc"}};
    EXPECT_EQ(response.header("MCP-SESSION-ID"), QByteArray("abc"));
    EXPECT_EQ(response.header("content-type"), QByteArray("text/event-stream"));
    EXPECT_FALSE(response.header("Location"));

    EXPECT_EQ(httpReasonPhrase(404), QStringLiteral("not found"));
    for (const int status : {302, 418, 531, 599})
        EXPECT_FALSE(httpReasonPhrase(status).isEmpty());
}
