#include "Tessary/storychat/ChatSocket.h"

namespace tessary {

namespace {

bool hostEndsWith(const QString &host, const QString &domain)
{
    const QString lower = host.toLower();
    const QString suffix = domain.toLower();
    return !suffix.isEmpty() && (lower == suffix || lower.endsWith(QLatin1Char('.') + suffix));
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("::1") || lower == QLatin1String("localhost");
}

QUrl chatStreamEndpoint(const QUrl &endpoint, const SiteDomain::Domains &domains)
{
    QUrl socket;
    if (isLoopbackHost(endpoint.host())) {
        socket.setScheme(endpoint.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("wss")
                : QStringLiteral("ws"));
        socket.setHost(endpoint.host());
        socket.setPort(endpoint.port());
    } else {
        const QString &domain = hostEndsWith(endpoint.host(), domains.regional) ? domains.regional : domains.international;
        socket.setScheme(QStringLiteral("wss"));
        socket.setHost(QStringLiteral("ws.") + domain);
    }
    socket.setPath(QStringLiteral("/cable"));
    return socket;
}

QString chatSocketOrigin(const QUrl &endpoint, const SiteDomain::Domains &domains)
{
    return QStringLiteral("https://")
        + (hostEndsWith(endpoint.host(), domains.regional) ? domains.regional : domains.international);
}

QNetworkRequest chatSocketRequest(const QUrl &endpoint, const SiteDomain::Domains &domains,
    const std::map<QString, QString> &credentialHeaders)
{
    const QUrl socket = chatStreamEndpoint(endpoint, domains);
    QNetworkRequest request(socket);
    request.setTransferTimeout(kChatSocketTimeoutMs);
    // The credential travels only to the service's own socket host (or the loopback stand-in), never elsewhere.
    const bool ownHost = isLoopbackHost(socket.host()) || hostEndsWith(socket.host(), domains.regional)
        || hostEndsWith(socket.host(), domains.international);
    if (ownHost) {
        for (const auto &[name, value] : credentialHeaders)
            request.setRawHeader(name.toLatin1(), value.toUtf8());
    }
    // Set after the credential headers, so they replace any of the same name (raw headers compare without case).
    request.setRawHeader("Origin", chatSocketOrigin(endpoint, domains).toUtf8());
    request.setRawHeader("User-Agent", kChatSocketUserAgent);
    return request;
}

} // namespace tessary
