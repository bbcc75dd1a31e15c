#include "Tessary/model/AuthorizationProbe.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tessary {

QByteArray authorizationProbeBody()
{
    return QByteArrayLiteral(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                             R"("capabilities":{},"clientInfo":{"name":"Vemaris","version":"1"}}})");
}

namespace {

// A server that opened a session for the probe keeps it until told: it is ended at once (DELETE with its id), without
// waiting for the answer. An id that could split a header is left alone.
void endProbeSession(QNetworkAccessManager &network, const QUrl &endpoint, const QByteArray &session)
{
    if (session.isEmpty() || session.size() > 256
        || std::any_of(session.begin(), session.end(), [](char each) { return each < 0x21 || each > 0x7e; }))
        return;
    QNetworkRequest request(endpoint);
    request.setRawHeader(QByteArrayLiteral("Mcp-Session-Id"), session);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(5000);
    QNetworkReply *ending = network.sendCustomRequest(request, QByteArrayLiteral("DELETE"));
    QObject::connect(ending, &QNetworkReply::finished, ending, &QObject::deleteLater);
}

// How the probe lets its reply go once its status is read. A refusal other than an event stream (a whole body, or
// one in chunks from a gateway) ends on its own, and the error the network stack files it under is on its way by
// then: aborting it as well would end it twice. One that keeps coming is stopped once the probe's limit has passed
// again (its error is filed only when its body ends). Anything else (a stream that may never end) is stopped at once.
struct LetGo {
    std::chrono::milliseconds bound;

    void operator()(QNetworkReply *finished) const
    {
        const QVariant status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray type = finished->header(QNetworkRequest::ContentTypeHeader).toByteArray().trimmed().toLower();
        const bool endsOnItsOwn = status.isValid() && status.toInt() >= 400 && !type.startsWith("text/event-stream");
        if (finished->isRunning() && endsOnItsOwn) {
            QObject::connect(finished, &QNetworkReply::finished, finished, &QObject::deleteLater);
            QTimer::singleShot(bound, finished, [finished] {
                if (finished->isRunning())
                    finished->abort();
            });
            return;
        }
        finished->abort();
        finished->deleteLater();
    }
};

} // namespace

QCoro::Task<std::optional<bool>> probeRequiresAuthorization(QNetworkAccessManager &network, const QUrl &endpoint,
    std::chrono::milliseconds timeout, CancellationToken token)
{
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json, text/event-stream"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(int(timeout.count()));

    std::unique_ptr<QNetworkReply, LetGo> reply(network.post(request, authorizationProbeBody()), LetGo{timeout});

    // The answer is its status line: decided as soon as the headers are in, whatever follows them (a server may
    // keep a stream open for ever), and within one overall limit (a trickle of bytes never trips the idle one).
    Completion<> decided;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [decided, raw = reply.get()]() mutable {
        if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            decided.complete();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [decided]() mutable { decided.complete(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [decided]() mutable { decided.complete(); });
    deadline.start(timeout);
    if (reply->isFinished())
        decided.complete();
    try {
        co_await decided.wait(token);
    } catch (const CancellationError &) {
        co_return std::nullopt;
    }
    deadline.stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QObject::disconnect(reply.get(), nullptr, reply.get(), nullptr);
    if (!status.isValid())
        co_return std::nullopt;
    const int code = status.toInt();
    if (code == 401 || code == 403)
        co_return true;
    // A path that is not found or takes no POST, or a web page where the answer to initialize belongs: whatever
    // the sign-in, there is no MCP server of this transport here (an older event-stream address among them).
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().trimmed().toLower();
    const bool webPage = type.startsWith("text/html") || type.startsWith("application/xhtml");
    if (code == 404 || code == 405 || (code >= 200 && code <= 299 && webPage))
        throw MCPClientError::notMCPServer(code);
    // A redirection is never followed (nothing travels to another host): the address is not where the service
    // answers, whatever its sign-in.
    if (code >= 300 && code <= 399)
        throw MCPClientError::redirected(code, QString::fromUtf8(reply->rawHeader(QByteArrayLiteral("Location"))).trimmed());
    if (code >= 200 && code <= 299) {
        endProbeSession(network, endpoint, reply->rawHeader(QByteArrayLiteral("Mcp-Session-Id")));
        co_return false;
    }
    // Any other answer is the server's own error (one failing on its side, a refusal of the request): it asked for
    // no sign-in, and the connection says what it is in the server's words.
    co_return false;
}

} // namespace tessary
