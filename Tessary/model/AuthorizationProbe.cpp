#include "Tessary/model/AuthorizationProbe.h"

#include "Tessary/platform/async/Completion.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace tessary {

QByteArray authorizationProbeBody()
{
    return QByteArrayLiteral(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                             R"("capabilities":{},"clientInfo":{"name":"Vemaris","version":"1"}}})");
}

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

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network.post(request, authorizationProbeBody()),
        [](QNetworkReply *finished) {
            finished->abort();
            finished->deleteLater();
        });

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
    if (code >= 200 && code <= 299)
        co_return false;
    co_return std::nullopt;
}

} // namespace tessary
