#include "Tessary/model/AuthorizationProbe.h"

#include "Tessary/platform/async/NetworkAwait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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
        [](QNetworkReply *finished) { finished->deleteLater(); });
    try {
        co_await awaitReply(reply.get(), token);
    } catch (const CancellationError &) {
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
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
