#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

namespace tessary {

// The kinds of connection failure of one HTTP exchange. The eleven first ones count as a lost connection
// (the session is replaced and the MCP client reports `connectionLost`); the others pass through as they are.
enum class URLFailure {
    timedOut,
    networkConnectionLost,
    notConnectedToInternet,
    cannotConnectToHost,
    cannotFindHost,
    dnsLookupFailed,
    secureConnectionFailed,
    resourceUnavailable,
    internationalRoamingOff,
    dataNotAllowed,
    badServerResponse,
    // Not connection failures:
    cancelled,
    unsupportedURL,
    unknown,
};

// True for the failures after which the exchange counts the connection as lost.
[[nodiscard]] bool isConnectionFailure(URLFailure failure);
// True for the failures after which a site host is given up for the other site domain.
[[nodiscard]] bool isSiteUnreachableFailure(URLFailure failure);
// A short description of the failure (diagnostics, never shown as a message of its own).
[[nodiscard]] QString describe(URLFailure failure);
// The kind of a Qt reply error. Only for replies without an HTTP status: a reply that has one is an answer.
[[nodiscard]] URLFailure urlFailureFromReplyError(QNetworkReply::NetworkError error);

// A failed exchange that got no HTTP answer.
class URLError : public std::runtime_error {
public:
    URLError(URLFailure failure, QString description);
    [[nodiscard]] URLFailure failure() const { return m_failure; }
    // What went wrong, for the log: it may carry the network stack's own words (a TLS library's reason, Qt's).
    [[nodiscard]] const QString &description() const { return m_description; }
    // What a person is told: this program's sentence for the failure, never the stack's words.
    [[nodiscard]] QString message() const;

private:
    URLFailure m_failure;
    QString m_description;
};

// One HTTP answer.
struct HTTPResponse {
    int statusCode = 0;
    QUrl url;
    // Header names as the server wrote them, in order.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The body passed the size limit: the transfer was stopped there and `body` holds only its start.
    bool bodyTooLarge = false;
    // The answer ended before its whole body arrived (the connection closed with fewer bytes than announced or
    // inside a chunked body, or an HTTP/2 stream was reset or given up with GOAWAY): `body` holds what came. Only handed back when the exchange was asked to; otherwise it is a lost
    // connection.
    bool cutShort = false;

    // The value of a header, names matched without regard to case; none when absent.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
};

// The limits of one exchange.
struct HTTPExchangeLimits {
    // Longest wait for more data (the request timeout, at most the session's idle limit).
    std::chrono::milliseconds idleTimeout{60'000};
    // Longest life of the whole exchange, redirects included (the caller's deadline or the session's limit,
    // whichever is shorter).
    std::chrono::milliseconds totalTimeout{185'000};
    // Bodies longer than this stop the transfer at once.
    qint64 maxBodyBytes = 33'554'432;
    // Same-origin redirects followed before the redirect reply is handed back as the answer.
    int maxRedirects = 10;
};

// How one exchange is made, beyond its request and limits.
struct HTTPExchangeOptions {
    // "POST" sends the body; any other method is sent without one.
    QByteArray method = "POST";
    // Cancelling aborts the transfer at once; the exchange then throws CancellationError.
    CancellationToken cancellation;
    // Hand back a reply cut short (HTTPResponse::cutShort) instead of failing with a lost connection.
    bool returnCutReplies = false;
    // Called with the body received so far and the reply's content type whenever more arrives; answering true
    // ends the transfer there and the exchange returns what came (for streams that stay open after the part the
    // caller needs).
    std::function<bool(const QByteArray &received, const QByteArray &contentType)> isComplete;
};

// Whether a redirect from `from` to `to` may be followed: same scheme and host (both compared lower-cased)
// and the same port, an absent port differing from an explicit one.
[[nodiscard]] bool isSameOriginRedirect(const QUrl &from, const QUrl &to);

// Whether a value a server hands out may go back out as a header value: visible ASCII only (anything else could
// split or forge headers).
[[nodiscard]] bool isVisibleASCII(QByteArrayView value);

// The standard English reason phrase of an HTTP status ("Not Found"), for bodies that are not text.
[[nodiscard]] QString httpReasonPhrase(int statusCode);

// Makes `session` read plain http replies through a buffered socket. Without a proxy, Qt's HTTP/1.1 stack reads
// plain sockets unbuffered and takes a reply's status and header lines a byte per read() call (a few hundred system
// calls an answer); when the proxy chosen for a request is the one "resolved by the socket itself", it opens the
// socket buffered instead, with the same connections, requests and replies. The session keeps the application's
// proxies: only where they say "no proxy" is the choice handed to the socket, which asks them again and finds none.
// https is left as it is (its socket reads through the TLS layer's buffer).
void readPlainHTTPBuffered(QNetworkAccessManager &session);

// Posts `body` (or sends the options' other method) on `session`, following only same-origin redirects by hand
// so that credential headers never reach another origin; a refused redirect is handed back as the 3xx answer.
// A request goes out once: when its connection drops before an answer, the network stack does not send it
// again by itself, and the exchange fails as a lost connection. Throws URLError when no whole HTTP answer
// arrives (time limits end as timedOut, a reply cut short as networkConnectionLost) and CancellationError when
// the options' token is cancelled.
QCoro::Task<HTTPResponse> performHTTPExchange(QNetworkAccessManager *session, QNetworkRequest request,
                                              QByteArray body, HTTPExchangeLimits limits, HTTPExchangeOptions options);
// A POST with the default options. (Not a default argument: GCC 12 destroys a coroutine's default arguments twice.)
QCoro::Task<HTTPResponse> performHTTPExchange(QNetworkAccessManager *session, QNetworkRequest request,
                                              QByteArray body, HTTPExchangeLimits limits);

} // namespace tessary
