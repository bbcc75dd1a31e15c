#include "Tessary/mcp/HTTPExchange.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/async/NetworkAwait.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tessary {

bool isConnectionFailure(URLFailure failure)
{
    switch (failure) {
    case URLFailure::timedOut:
    case URLFailure::networkConnectionLost:
    case URLFailure::notConnectedToInternet:
    case URLFailure::cannotConnectToHost:
    case URLFailure::cannotFindHost:
    case URLFailure::dnsLookupFailed:
    case URLFailure::secureConnectionFailed:
    case URLFailure::resourceUnavailable:
    case URLFailure::internationalRoamingOff:
    case URLFailure::dataNotAllowed:
    case URLFailure::badServerResponse:
        return true;
    case URLFailure::cancelled:
    case URLFailure::unsupportedURL:
    case URLFailure::unknown:
        return false;
    }
    return false;
}

bool isSiteUnreachableFailure(URLFailure failure)
{
    return failure == URLFailure::cannotConnectToHost || failure == URLFailure::cannotFindHost
        || failure == URLFailure::dnsLookupFailed || failure == URLFailure::secureConnectionFailed;
}

QString describe(URLFailure failure)
{
    switch (failure) {
    case URLFailure::timedOut: return QStringLiteral("The request timed out.");
    case URLFailure::networkConnectionLost: return QStringLiteral("The network connection was lost.");
    case URLFailure::notConnectedToInternet: return QStringLiteral("The Internet connection appears to be offline.");
    case URLFailure::cannotConnectToHost: return QStringLiteral("Could not connect to the server.");
    case URLFailure::cannotFindHost: return QStringLiteral("A server with the specified hostname could not be found.");
    case URLFailure::dnsLookupFailed: return QStringLiteral("The host name lookup failed.");
    case URLFailure::secureConnectionFailed:
        return QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made.");
    case URLFailure::resourceUnavailable: return QStringLiteral("The resource is unavailable.");
    case URLFailure::internationalRoamingOff: return QStringLiteral("International roaming is off.");
    case URLFailure::dataNotAllowed: return QStringLiteral("Data transfer is not allowed.");
    case URLFailure::badServerResponse: return QStringLiteral("The server's response could not be understood.");
    case URLFailure::cancelled: return QStringLiteral("cancelled");
    case URLFailure::unsupportedURL: return QStringLiteral("unsupported URL");
    case URLFailure::unknown: return QStringLiteral("An unknown error occurred.");
    }
    return QStringLiteral("An unknown error occurred.");
}

URLFailure urlFailureFromReplyError(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
        return URLFailure::cannotConnectToHost;
    // Qt does not tell a failed name lookup from an unknown name.
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return URLFailure::cannotFindHost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return URLFailure::timedOut;
    case E::RemoteHostClosedError:
        return URLFailure::networkConnectionLost;
    case E::SslHandshakeFailedError:
        return URLFailure::secureConnectionFailed;
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
        return URLFailure::notConnectedToInternet;
    // The connection dropped before an answer and the request could not (must not) be sent again by the stack.
    case E::ContentReSendError:
        return URLFailure::networkConnectionLost;
    case E::ProtocolFailure:
    case E::InsecureRedirectError:
    case E::TooManyRedirectsError:
        return URLFailure::badServerResponse;
    case E::OperationCanceledError:
        return URLFailure::cancelled;
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
        return URLFailure::unsupportedURL;
    default:
        return URLFailure::unknown;
    }
}

URLError::URLError(URLFailure failure, QString description)
    : std::runtime_error(description.toStdString())
    , m_failure(failure)
    , m_description(std::move(description))
{
}

QString URLError::message() const
{
    return mcp::clientText(describe(m_failure).toUtf8().constData());
}

std::optional<QByteArray> HTTPResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool isSameOriginRedirect(const QUrl &from, const QUrl &to)
{
    if (!from.isValid() || !to.isValid())
        return false;
    return from.scheme().toLower() == to.scheme().toLower() && from.host().toLower() == to.host().toLower()
        && from.port() == to.port();
}

bool isVisibleASCII(QByteArrayView value)
{
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

QString httpReasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 300: return QStringLiteral("multiple choices");
    case 301: return QStringLiteral("moved permanently");
    case 302: return QStringLiteral("found");
    case 303: return QStringLiteral("see other");
    case 304: return QStringLiteral("not modified");
    case 307: return QStringLiteral("temporarily redirected");
    case 308: return QStringLiteral("permanent redirect");
    case 400: return QStringLiteral("bad request");
    case 401: return QStringLiteral("unauthorized");
    case 402: return QStringLiteral("payment required");
    case 403: return QStringLiteral("forbidden");
    case 404: return QStringLiteral("not found");
    case 405: return QStringLiteral("method not allowed");
    case 406: return QStringLiteral("unacceptable");
    case 408: return QStringLiteral("request timed out");
    case 409: return QStringLiteral("conflict");
    case 410: return QStringLiteral("no longer exists");
    case 413: return QStringLiteral("request too large");
    case 415: return QStringLiteral("unsupported media type");
    case 422: return QStringLiteral("unprocessable entity");
    case 429: return QStringLiteral("too many requests");
    case 500: return QStringLiteral("internal server error");
    case 501: return QStringLiteral("unimplemented");
    case 502: return QStringLiteral("bad gateway");
    case 503: return QStringLiteral("service unavailable");
    case 504: return QStringLiteral("gateway timed out");
    default: break;
    }
    if (statusCode >= 100 && statusCode < 200)
        return QStringLiteral("informational");
    if (statusCode >= 200 && statusCode < 300)
        return QStringLiteral("success");
    if (statusCode >= 300 && statusCode < 400)
        return QStringLiteral("redirected");
    if (statusCode >= 400 && statusCode < 500)
        return QStringLiteral("client error");
    return QStringLiteral("server error");
}

namespace {

enum class StopReason { none, timedOut, bodyTooLarge, complete };

bool followsAsGet(int status, const QByteArray &method)
{
    // The usual rule of web clients: 303 always, and 301/302 after a POST, continue as GET without a body.
    return status == 303 || ((status == 301 || status == 302) && method == "POST");
}

// A failure of the connection itself (as opposed to an HTTP status Qt files as an error, or our own abort).
bool isConnectionError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError
        && error < QNetworkReply::ProxyConnectionRefusedError;
}

// Whether an HTTP answer ended before its whole body, judged from what arrived rather than from which way the
// network stack happened to notice the end: it reports a connection closed in the middle of a body as an error
// or as a normal end depending on when the close is read, and it ends an HTTP/2 stream reset or GOAWAY "with an
// error" whose code may be no error at all.
bool endedBeforeItsBody(const QNetworkReply &reply, int statusCode, qsizetype bodySize, bool errorSignalled)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (isConnectionError(error))
        return true;
    // A success that ends whole carries no error at all. (A redirect may carry one of the stack's own, when it
    // cannot send the body again; statuses of 400 and up carry their own.)
    if (statusCode >= 200 && statusCode < 300 && (error != QNetworkReply::NoError || errorSignalled))
        return true;
    // Fewer bytes than announced. A body the stack unpacked is counted after unpacking, so its length says nothing;
    // the stack does not read the body of a redirect, whose announced length then says nothing either.
    if (statusCode == 204 || (statusCode >= 300 && statusCode < 400) || reply.hasRawHeader("Content-Encoding"))
        return false;
    bool announced = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&announced);
    return announced && bodySize < length;
}

// Whether a reply that ended without any HTTP head was ended by the server after the request went out: the stack
// ends an HTTP/2 stream the server reset before its head with the reset's code, which it files as no error, a
// protocol error or a server error. Failures to reach the server at all keep their own kinds.
bool endedBeforeItsHead(QNetworkReply::NetworkError error, bool errorSignalled)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::NoError:
        return errorSignalled;
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
    case E::InternalServerError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// A request body that can be read once only. Qt sends a request again by itself when its connection drops
// before an answer, which would run a priced call twice; it cannot rewind this device, so it fails the reply
// instead (ContentReSendError) and the caller decides whether a repeat is safe.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override
    {
        return (m_bytes.size() - m_offset) + QIODevice::bytesAvailable();
    }
    [[nodiscard]] bool atEnd() const override { return m_offset >= m_bytes.size() && QIODevice::atEnd(); }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_offset);
        if (count <= 0)
            return m_offset >= m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

// Deletes a reply (later, as Qt asks) however the exchange ends, unless its manager took it down already.
struct ReplyOwner {
    QPointer<QNetworkReply> reply;
    ~ReplyOwner()
    {
        if (reply)
            reply->deleteLater();
    }
};

HTTPResponse responseOf(QNetworkReply *reply, int statusCode, QByteArray body)
{
    HTTPResponse response;
    response.statusCode = statusCode;
    response.url = reply->url();
    response.headers = reply->rawHeaderPairs();
    response.body = std::move(body);
    return response;
}

// The application's proxies, with "no proxy" for plain http replaced by "the socket's own choice" (see
// readPlainHTTPBuffered).
class BufferedPlainHTTPProxies final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(query);
        const bool plainHTTP = query.queryType() == QNetworkProxyQuery::UrlRequest
            && query.url().scheme().compare(u"http", Qt::CaseInsensitive) == 0;
        if (plainHTTP && !proxies.isEmpty() && proxies.front().type() == QNetworkProxy::NoProxy)
            proxies.front() = QNetworkProxy(QNetworkProxy::DefaultProxy);
        return proxies;
    }
};

} // namespace

void readPlainHTTPBuffered(QNetworkAccessManager &session)
{
    session.setProxyFactory(new BufferedPlainHTTPProxies);
}

QCoro::Task<HTTPResponse> performHTTPExchange(QNetworkAccessManager *session, QNetworkRequest request,
                                              QByteArray body, HTTPExchangeLimits limits)
{
    return performHTTPExchange(session, std::move(request), std::move(body), limits, HTTPExchangeOptions());
}

QCoro::Task<HTTPResponse> performHTTPExchange(QNetworkAccessManager *session, QNetworkRequest request,
                                              QByteArray body, HTTPExchangeLimits limits, HTTPExchangeOptions options)
{
    if (!session)
        throw URLError(URLFailure::unknown, describe(URLFailure::unknown));
    options.cancellation.throwIfCancelled();
    QPointer<QNetworkAccessManager> guardedSession(session);
    // Qt's own redirect handling would carry our headers, credentials included, to wherever the server points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The body device is read as it goes out; it is never buffered, so the stack has nothing to send again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setTransferTimeout(0);

    QByteArray method = options.method.isEmpty() ? QByteArray("POST") : options.method;
    if (method != "POST")
        body.clear();
    auto stopReason = std::make_shared<StopReason>(StopReason::none);
    // One timer for the whole exchange, redirects included; a fresh idle timer per reply.
    QObject timers;
    QTimer total(&timers);
    total.setSingleShot(true);
    QPointer<QNetworkReply> current;
    QObject::connect(&total, &QTimer::timeout, &timers, [&current, stopReason] {
        if (current && current->isRunning()) {
            *stopReason = StopReason::timedOut;
            current->abort();
        }
    });
    total.start(std::max<qint64>(0, limits.totalTimeout.count()));

    for (int redirects = 0;; ++redirects) {
        if (!guardedSession)
            throw URLError(URLFailure::cancelled, describe(URLFailure::cancelled));
        QNetworkReply *reply = nullptr;
        if (method == "POST") {
            request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
            auto *device = new OneShotBody(body);
            reply = guardedSession->post(request, device);
            device->setParent(reply);
        } else {
            request.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
            reply = guardedSession->sendCustomRequest(request, method);
        }
        const ReplyOwner owner{reply};
        current = reply;
        auto received = std::make_shared<QByteArray>();
        auto tooLarge = std::make_shared<bool>(false);

        QTimer idle;
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, reply, [reply, stopReason] {
            if (reply->isRunning()) {
                *stopReason = StopReason::timedOut;
                reply->abort();
            }
        });
        idle.start(std::max<qint64>(0, limits.idleTimeout.count()));
        auto restartIdle = [&idle] { idle.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, restartIdle);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, restartIdle);
        // Any error the stack reports, even "no error": that is how it ends an HTTP/2 stream the server reset.
        auto errorSignalled = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [errorSignalled] { *errorSignalled = true; });
        // Bounded memory: the body is collected as it comes and the transfer stops as soon as it passes the limit.
        const auto isComplete = options.isComplete;
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [reply, received, tooLarge, stopReason, limits, isComplete] {
            if (*tooLarge || *stopReason != StopReason::none)
                return;
            received->append(reply->readAll());
            if (received->size() > limits.maxBodyBytes) {
                *tooLarge = true;
                *stopReason = StopReason::bodyTooLarge;
                received->truncate(limits.maxBodyBytes);
                reply->abort();
                return;
            }
            if (isComplete && isComplete(*received, reply->rawHeader("Content-Type"))) {
                *stopReason = StopReason::complete;
                reply->abort();
            }
        });

        auto finished = awaitReply(reply, options.cancellation);
        co_await finished;
        idle.stop();
        current = nullptr;

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int statusCode = status.isValid() ? status.toInt() : 0;
        if (*tooLarge || (*stopReason == StopReason::bodyTooLarge)) {
            HTTPResponse response = responseOf(reply, statusCode, std::move(*received));
            response.bodyTooLarge = true;
            co_return response;
        }
        if (*stopReason == StopReason::complete)
            co_return responseOf(reply, statusCode, std::move(*received));
        if (*stopReason == StopReason::timedOut)
            throw URLError(URLFailure::timedOut, describe(URLFailure::timedOut));
        if (!status.isValid()) {
            const URLFailure failure = endedBeforeItsHead(reply->error(), *errorSignalled)
                ? URLFailure::networkConnectionLost
                : urlFailureFromReplyError(reply->error());
            throw URLError(failure, describe(failure) + u" (" + reply->errorString() + u')');
        }

        // An HTTP answer, whatever Qt thinks of its status; unless the connection ended in the middle of it.
        received->append(reply->readAll());
        if (endedBeforeItsBody(*reply, statusCode, received->size(), *errorSignalled)) {
            if (!options.returnCutReplies) {
                throw URLError(URLFailure::networkConnectionLost,
                               describe(URLFailure::networkConnectionLost) + u" (" + reply->errorString() + u')');
            }
            HTTPResponse response = responseOf(reply, statusCode, std::move(*received));
            response.cutShort = true;
            co_return response;
        }
        HTTPResponse response = responseOf(reply, statusCode, std::move(*received));
        if (response.body.size() > limits.maxBodyBytes) {
            response.body.truncate(limits.maxBodyBytes);
            response.bodyTooLarge = true;
        }

        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const bool isRedirect = response.statusCode >= 300 && response.statusCode < 400 && location.isValid()
            && !location.isEmpty();
        if (!isRedirect || response.bodyTooLarge || redirects >= limits.maxRedirects)
            co_return response;
        const QUrl target = reply->url().resolved(location);
        if (!isSameOriginRedirect(reply->url(), target))
            co_return response;
        if (followsAsGet(response.statusCode, method)) {
            method = "GET";
            body.clear();
            request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        request.setUrl(target);
    }
}

} // namespace tessary
