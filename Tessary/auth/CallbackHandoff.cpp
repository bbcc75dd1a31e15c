#include "Tessary/auth/CallbackHandoff.h"

#include "Tessary/auth/CallbackSchemeRegistrar.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/Logging.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace tessary {

namespace {

constexpr int kReadTimeoutMs = 5000;
// Longest address taken; a sign-in callback is far shorter.
constexpr qsizetype kMaximumURLBytes = 16 * 1024;
constexpr char kRefusedProperty[] = "tessaryRefused";
constexpr char kFinishedProperty[] = "tessaryFinished";

bool isCallbackArgument(const QString &argument)
{
    if (argument.startsWith(u'-') || argument.startsWith(u'/'))
        return false;
    // Only schemes that a sign-in can register: web and file addresses are the program's own business.
    const QUrl url(argument, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && url.scheme().size() > 1
        && CallbackSchemeRegistrar::isRegistrableScheme(url.scheme());
}

} // namespace

QString callbackHandoffServerName(const QString &bundleId)
{
    // The runtime folder is the user's own (0700); Qt makes a private one when the desktop did not.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(bundleId + QStringLiteral(".signin"));
}

QList<QUrl> callbackURLArguments(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments) {
        if (isCallbackArgument(argument))
            urls.append(QUrl(argument, QUrl::StrictMode));
    }
    return urls;
}

bool forwardCallbackURLs(const QList<QUrl> &urls, const QString &serverName, int timeoutMs)
{
    if (urls.isEmpty())
        return false;
    QByteArray text;
    for (const QUrl &url : urls)
        text += url.toEncoded() + '\n';
    if (text.size() > CallbackHandoffReceiver::kMaximumBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(text);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool forwardCallbackURLsToRunningInstance(int argc, char **argv)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const QList<QUrl> urls = callbackURLArguments(arguments);
    return !urls.isEmpty() && forwardCallbackURLs(urls, callbackHandoffServerName(AppInfo::current().bundleId));
}

CallbackHandoffReceiver::CallbackHandoffReceiver(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CallbackHandoffReceiver::accept);
}

CallbackHandoffReceiver::~CallbackHandoffReceiver() = default;

bool CallbackHandoffReceiver::listen()
{
    if (m_server->isListening())
        return true;
    // Ask first: with owner-only access Qt puts its socket in place by renaming, which would silently take the
    // name from another running instance.
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(500)) {
        probe.disconnectFromServer();
        qCInfo(lcAuth) << "Another instance receives the sign-in callbacks.";
        return false;
    }
    // Nobody answers: whatever lies there was left by a program that ended.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

bool CallbackHandoffReceiver::isListening() const
{
    return m_server->isListening();
}

void CallbackHandoffReceiver::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        // A client that is too slow or sends too much is dropped, and nothing it sent is read.
        const auto refuse = [socket] {
            socket->setProperty(kRefusedProperty, true);
            socket->abort();
        };
        connect(timer, &QTimer::timeout, socket, refuse);
        timer->start(kReadTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [socket, refuse] {
            if (socket->bytesAvailable() > kMaximumBytes)
                refuse();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish(socket);
    }
}

void CallbackHandoffReceiver::finish(QLocalSocket *socket)
{
    if (socket->property(kFinishedProperty).toBool())
        return;
    socket->setProperty(kFinishedProperty, true);
    const bool refused = socket->property(kRefusedProperty).toBool() || socket->bytesAvailable() > kMaximumBytes;
    const QByteArray text = refused ? QByteArray() : socket->readAll();
    socket->deleteLater();
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.size() > kMaximumURLBytes)
            continue;
        const QUrl url = QUrl::fromEncoded(trimmed, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            Q_EMIT urlReceived(url);
    }
}

} // namespace tessary
