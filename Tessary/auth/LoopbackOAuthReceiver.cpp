#include "Tessary/auth/LoopbackOAuthReceiver.h"

#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/OAuthAuthorizationRequest.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tessary {

namespace {

constexpr char kStatusOK[] = "200 OK";
constexpr char kStatusNotFound[] = "404 Not Found";
constexpr char kStatusBadRequest[] = "400 Bad Request";

constexpr char kConnectedMessage[] = "Connected to Vemaris. You can close this page and return to the app.";
constexpr char kUnknownPathMessage[] = "Unknown callback path.";
constexpr char kUnreadableMessage[] = "The callback could not be read.";

const QString kCallbackPath = QStringLiteral("/callback");

// Where the request line ends in what has arrived: the first line with any content (blank lines before it are
// skipped). None while that line is not complete.
std::optional<QByteArray> completeRequestLine(const QByteArray &received)
{
    qsizetype start = 0;
    while (start < received.size() && received.at(start) == '\n')
        ++start;
    if (start == received.size())
        return std::nullopt;
    const auto end = received.indexOf('\n', start);
    if (end < 0)
        return std::nullopt;
    return received.sliced(start, end - start);
}

// The first line with content of whatever has arrived, complete or not.
QByteArray firstLine(const QByteArray &received)
{
    if (auto line = completeRequestLine(received))
        return *line;
    qsizetype start = 0;
    while (start < received.size() && received.at(start) == '\n')
        ++start;
    return received.sliced(start);
}

QString htmlEscaped(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

} // namespace

LoopbackOAuthReceiver::LoopbackOAuthReceiver(QString expectedState)
    : m_server(new QTcpServer(this))
    , m_redirectURL(QStringLiteral("http://127.0.0.1/callback"))
    , m_expectedState(std::move(expectedState))
{
}

LoopbackOAuthReceiver::~LoopbackOAuthReceiver()
{
    stop();
}

std::unique_ptr<LoopbackOAuthReceiver> LoopbackOAuthReceiver::start(QString expectedState)
{
    std::unique_ptr<LoopbackOAuthReceiver> receiver(new LoopbackOAuthReceiver(std::move(expectedState)));
    // The loopback address only: the sign-in must not be reachable from another computer.
    if (!receiver->m_server->listen(QHostAddress(QHostAddress::LocalHost), 0) || receiver->m_server->serverPort() == 0)
        throw MCPAuthorizationError::oauthCallbackListenerFailed();
    receiver->m_redirectURL =
        QUrl(QStringLiteral("http://127.0.0.1:%1/callback").arg(receiver->m_server->serverPort()));
    connect(receiver->m_server, &QTcpServer::newConnection, receiver.get(), &LoopbackOAuthReceiver::accept);
    return receiver;
}

bool LoopbackOAuthReceiver::isListening() const
{
    return m_server->isListening();
}

void LoopbackOAuthReceiver::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request line may arrive in several pieces: read until it is complete, the limit is reached, the
        // peer stops sending or the time is up, whichever comes first.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [this, socket] { respond(socket, socket->property("received").toByteArray()); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket] {
            readFrom(socket);
            respond(socket, socket->property("received").toByteArray());
        });
        timer->start(kRequestTimeLimitMilliseconds);
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LoopbackOAuthReceiver::readFrom(QTcpSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    QByteArray received = socket->property("received").toByteArray();
    received += socket->read(kMaximumRequestBytes - received.size());
    socket->setProperty("received", received);
    if (completeRequestLine(received) || received.size() >= kMaximumRequestBytes)
        respond(socket, received);
}

void LoopbackOAuthReceiver::respond(QTcpSocket *socket, const QByteArray &received)
{
    if (socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    Answer answer = answerFor(received);
    // Known from the first moment the port is open: a receiver without a state would take anything.
    if (answer.delivered
        && (m_expectedState.isEmpty()
            || queryValue(QStringLiteral("state"), queryItems(*answer.delivered)) != m_expectedState)) {
        answer = {page(kStatusBadRequest, QString::fromLatin1(kUnreadableMessage)), std::nullopt};
    }
    socket->write(answer.bytes);
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
    if (answer.delivered)
        deliver(*answer.delivered);
}

LoopbackOAuthReceiver::Answer LoopbackOAuthReceiver::answerFor(const QByteArray &received)
{
    const Answer badRequest{page(kStatusBadRequest, QString::fromLatin1(kUnreadableMessage)), std::nullopt};
    const Answer notFound{page(kStatusNotFound, QString::fromLatin1(kUnknownPathMessage)), std::nullopt};

    const QByteArray lineBytes = firstLine(received);
    if (lineBytes.isEmpty())
        return badRequest;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString line = decoder.decode(lineBytes);
    if (decoder.hasError())
        return badRequest;
    const QString requestLine = line.trimmed();
    const QStringList parts = requestLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return notFound;
    // The method is not looked at: the target alone says whether this is the callback.
    const QUrl url(QStringLiteral("http://127.0.0.1") + parts.at(1), QUrl::StrictMode);
    if (!url.isValid() || url.path(QUrl::FullyDecoded) != kCallbackPath)
        return notFound;
    QUrl delivered(QStringLiteral("http://127.0.0.1/callback"));
    if (url.hasQuery())
        delivered.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return {page(kStatusOK, QString::fromLatin1(kConnectedMessage)), delivered};
}

QByteArray LoopbackOAuthReceiver::page(const QByteArray &statusText, const QString &message)
{
    // A system font stack: the page is read in whatever browser the person uses.
    const QByteArray body =
        (QStringLiteral("<!doctype html><meta charset=utf-8><title>Vemaris</title><style>body{background:#111;"
                        "color:#eee;font:17px system-ui,Cantarell,\"Noto Sans\","
                        "\"DejaVu Sans\",sans-serif;padding:64px;max-width:560px;margin:auto}h1{font-size:30px}"
                        "</style><h1>Vemaris</h1><p>")
         + htmlEscaped(message) + QStringLiteral("</p>"))
            .toUtf8();
    return "HTTP/1.1 " + statusText + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackOAuthReceiver::deliver(const QUrl &callback)
{
    // The first callback wins; later ones were answered but change nothing.
    if (m_received)
        return;
    m_received = callback;
    m_callback.complete(callback);
}

QCoro::Task<QUrl> LoopbackOAuthReceiver::waitForCallback(CancellationToken token)
{
    token.throwIfCancelled();
    if (m_received) {
        // A copy: QCoro's co_return moves from any non-const lvalue, which would empty the stored callback.
        const QUrl received = *m_received;
        co_return received;
    }
    if (m_stopped)
        throw CancellationError();
    m_waitSource = CancellationSource(token);
    co_return co_await m_callback.wait(m_waitSource.token());
}

void LoopbackOAuthReceiver::cancelWaiting()
{
    m_waitSource.cancel();
}

void LoopbackOAuthReceiver::stop()
{
    m_stopped = true;
    m_server->close();
    for (auto *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        socket->abort();
    cancelWaiting();
}

} // namespace tessary
