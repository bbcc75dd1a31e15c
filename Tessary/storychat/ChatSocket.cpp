/*
 * Builds the handshake request for the chat stream's WebSocket and starts opening the socket under
 * a time limit. The address, the Origin header and the choice to send the credential headers all
 * come from the same provider endpoint and pair of site domains, so the three stay in step. The
 * caller gets the socket while it is still connecting. A coroutine that nobody awaits watches it
 * meanwhile, and a cancellation token shared with the socket's signals ends that watch.
 */
#include "Tessary/storychat/ChatSocket.h"

#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QPointer>
#include <QWebSocket>

namespace tessary {

namespace {

// Matches whole host labels only: with the domain "example.com", "WS.Example.com" passes and
// "badexample.com" does not. The empty test is needed because the suffix would otherwise shrink to
// a lone dot.
bool hostEndsWith(const QString &host, const QString &domain)
{
    const QString lower = host.toLower();
    const QString suffix = domain.toLower();
    return !suffix.isEmpty() && (lower == suffix || lower.endsWith(QLatin1Char('.') + suffix));
}

} // namespace

QUrl chatStreamEndpoint(const QUrl &endpoint, const SiteDomain::Domains &domains)
{
    QUrl socket;
    if (isLoopbackHost(endpoint.host())) {
        socket.setScheme(endpoint.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("wss")
                : QStringLiteral("ws"));
        socket.setHost(endpoint.host());
        // port() is -1 when the endpoint names no port, and setPort reads -1 as none, so the
        // scheme's default port then applies.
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

bool chatSocketMayCarryCredential(const QUrl &endpoint, const SiteDomain::Domains &domains)
{
    const QString host = endpoint.host();
    return isLoopbackHost(host) || hostEndsWith(host, domains.regional) || hostEndsWith(host, domains.international);
}

QNetworkRequest chatSocketRequest(const QUrl &endpoint, const SiteDomain::Domains &domains,
    const std::map<QString, QString> &credentialHeaders)
{
    QNetworkRequest request(chatStreamEndpoint(endpoint, domains));
    if (chatSocketMayCarryCredential(endpoint, domains)) {
        for (const auto &[name, value] : credentialHeaders)
            request.setRawHeader(name.toLatin1(), value.toUtf8());
    }
    // Set after the credential headers, so they replace any of the same name (raw headers compare without case).
    request.setRawHeader("Origin", chatSocketOrigin(endpoint, domains).toUtf8());
    request.setRawHeader("User-Agent", kChatSocketUserAgent);
    return request;
}

namespace {

// Sleeps out the handshake's limit unless the socket settles first, then aborts a socket still opening.
QCoro::Task<> abortUnfinishedHandshake(QPointer<QWebSocket> socket, std::shared_ptr<Sleeper> sleeper,
    std::chrono::milliseconds limit, CancellationToken settled)
{
    try {
        auto waiting = sleeper->sleepFor(limit, std::move(settled));
        co_await waiting;
    } catch (const CancellationError &) {
        co_return;
    }
    // The socket may have been deleted during the sleep, which leaves the QPointer null. An
    // unconnected socket has already failed or closed, so only one in between, such as one looking
    // up its host, is aborted.
    if (socket && socket->state() != QAbstractSocket::ConnectedState
        && socket->state() != QAbstractSocket::UnconnectedState) {
        qCInfo(lcChatStream) << "The chat socket's handshake did not finish in time.";
        socket->abort();
    }
}

} // namespace

std::unique_ptr<QWebSocket> openChatStreamSocket(const QNetworkRequest &request, std::shared_ptr<Sleeper> sleeper,
    std::chrono::milliseconds handshakeLimit)
{
    auto socket = std::make_unique<QWebSocket>();
    socket->setMaxAllowedIncomingMessageSize(kChatSocketLargestMessage);
    socket->setMaxAllowedIncomingFrameSize(kChatSocketLargestMessage);
    if (sleeper) {
        // Each connected lambda holds a share of the source, so it outlives this function for as
        // long as the socket can still signal.
        auto settled = std::make_shared<CancellationSource>();
        const auto settle = [settled] { settled->cancel(); };
        QObject::connect(socket.get(), &QWebSocket::connected, settle);
        QObject::connect(socket.get(), &QWebSocket::disconnected, settle);
        QObject::connect(socket.get(), &QObject::destroyed, settle);
        // QCoro starts the coroutine at once and lets it run on after the returned task is
        // dropped. It therefore takes its arguments by value and holds the socket weakly.
        abortUnfinishedHandshake(QPointer<QWebSocket>(socket.get()), std::move(sleeper), handshakeLimit,
            settled->token());
    }
    // Opening comes after the connections, so no signal of the handshake can be missed.
    socket->open(request);
    return socket;
}

} // namespace tessary
