#include "Tessary/auth/CallbackHandoff.h"

#include "Tessary/auth/CallbackSchemeRegistrar.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/StopSignals.h"

#include <QDir>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <optional>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The user id of the process at the other end of a local socket; none when the system does not say.
std::optional<uid_t> peerUserID(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

std::optional<QString> privateRuntimeFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return std::nullopt;
    // Looked at without following a link: a link would let the folder be somewhere else than it says.
    if (!isOwnerOnlyFolder(folder))
        return std::nullopt;
    return QDir::cleanPath(folder);
}

QString callbackUnreachableMessage()
{
    return QStringLiteral("Tessary could not reach the running program to finish the sign-in: there is no private "
                          "runtime folder (XDG_RUNTIME_DIR) for it to listen in.");
}

std::optional<QString> callbackHandoffServerName(const QString &bundleId, std::optional<QString> runtimeFolder)
{
    // Never the shared temporary folder, nor a folder Qt makes up: only the desktop's private one.
    const auto folder = privateRuntimeFolder(runtimeFolder.value_or(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    if (!folder)
        return std::nullopt;
    return QDir(*folder).filePath(bundleId + QStringLiteral(".signin"));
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

namespace {

// Sends the text as one connection's whole message; true once it was written and the connection closed.
bool sendHandoffText(const QByteArray &text, const QString &serverName, int timeoutMs)
{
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

} // namespace

bool forwardCallbackURLs(const QList<QUrl> &urls, const QString &serverName, int timeoutMs)
{
    if (urls.isEmpty())
        return false;
    QByteArray text;
    for (const QUrl &url : urls)
        text += url.toEncoded() + '\n';
    return sendHandoffText(text, serverName, timeoutMs);
}

bool sendActivation(const QString &serverName, int timeoutMs)
{
    return sendHandoffText(QByteArray(kActivateLine) + '\n', serverName, timeoutMs);
}

CallbackForwarding forwardCallbackURLArguments(const QStringList &arguments, const std::optional<QString> &serverName)
{
    const QList<QUrl> urls = callbackURLArguments(arguments);
    if (urls.isEmpty()) {
        // Nobody answering means this launch is the first one.
        return serverName && sendActivation(*serverName) ? CallbackForwarding::activated : CallbackForwarding::none;
    }
    if (!serverName)
        return CallbackForwarding::unreachable;
    return forwardCallbackURLs(urls, *serverName) ? CallbackForwarding::forwarded : CallbackForwarding::none;
}

CallbackForwarding forwardCallbackURLsToRunningInstance(int argc, char **argv)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return forwardCallbackURLArguments(arguments, callbackHandoffServerName(AppInfo::current().bundleId));
}

QString closingServerName(const QString &serverName)
{
    return serverName + QStringLiteral(".closing");
}

bool isClosing(const QString &serverName, int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(closingServerName(serverName));
    const bool answered = probe.waitForConnected(timeoutMs);
    probe.abort();
    return answered;
}

InstanceWait awaitRunningInstance(const InstanceWaitServices &services, int *stoppedBy)
{
    const auto handOver = [&services] { return services.handOver && services.handOver(); };
    const auto takeFolder = [&services] { return services.takeFolder && services.takeFolder(); };
    if (handOver())
        return InstanceWait::handedOver;
    if (takeFolder())
        return InstanceWait::folderFree;
    QEventLoop loop;
    InstanceWait outcome = InstanceWait::none;
    bool closingSeen = false;
    const auto end = [&](InstanceWait how) {
        if (outcome == InstanceWait::none) {
            outcome = how;
            loop.quit();
        }
    };
    const auto lookForClosing = [&] {
        if (closingSeen || !services.serverName || !isClosing(*services.serverName, 100))
            return;
        closingSeen = true;
        if (services.waitsForClosing)
            services.waitsForClosing();
    };
    // The listening program renames its socket into place: a change of the folder, never of a file that was there.
    std::optional<QFileSystemWatcher> folder;
    if (services.serverName) {
        folder.emplace(QStringList{QFileInfo(*services.serverName).absolutePath()});
        QObject::connect(&*folder, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (QFileInfo::exists(*services.serverName) && handOver())
                end(InstanceWait::handedOver);
            else
                lookForClosing();
        });
    }
    // A lock gives no word when it is let go: the folder is tried again and again.
    QTimer folderTry;
    QObject::connect(&folderTry, &QTimer::timeout, &loop, [&] {
        if (takeFolder())
            end(InstanceWait::folderFree);
    });
    folderTry.start(100);
    QTimer bound;
    bound.setSingleShot(true);
    bool extended = false;
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        if (closingSeen && !extended && services.closingLongest > services.longest) {
            // Still quitting: it ends within its own bound, so the wait goes on to the longer one.
            extended = true;
            bound.start(services.closingLongest - services.longest);
            return;
        }
        end(closingSeen ? InstanceWait::closing : InstanceWait::none);
    });
    bound.start(services.longest);
    const StopSignalWatch stop([&] { end(InstanceWait::toldToStop); });
    // What changed between the first tries and the watches.
    lookForClosing();
    if (handOver())
        return InstanceWait::handedOver;
    if (takeFolder())
        return InstanceWait::folderFree;
    loop.exec();
    if (stoppedBy)
        *stoppedBy = stop.firstSignal();
    return outcome;
}

CallbackHandoffReceiver::CallbackHandoffReceiver(QString serverName, QObject *parent)
    : CallbackHandoffReceiver(std::move(serverName), getuid(), parent)
{
}

CallbackHandoffReceiver::CallbackHandoffReceiver(QString serverName, uid_t peerUser, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
    , m_peerUser(peerUser)
    , m_server(new QLocalServer(this))
    , m_closingServer(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CallbackHandoffReceiver::accept);
    // What reaches the closing name is answered by the connection alone: nothing is read.
    m_closingServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_closingServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_closingServer->nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
}

CallbackHandoffReceiver::~CallbackHandoffReceiver() = default;

bool CallbackHandoffReceiver::listen()
{
    if (m_server->isListening())
        return true;
    // A program that quits takes no more hand-overs.
    if (m_closing)
        return false;
    if (m_serverName.isEmpty() || !privateRuntimeFolder(QFileInfo(m_serverName).absolutePath())) {
        qCInfo(lcAuth) << "No private folder for the sign-in hand-off; it is not offered.";
        return false;
    }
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

void CallbackHandoffReceiver::close()
{
    m_server->close();
}

void CallbackHandoffReceiver::setClosing(bool closing)
{
    if (m_closing == closing)
        return;
    m_closing = closing;
    if (closing) {
        m_listenedBeforeClosing = m_server->isListening();
        m_server->close();
        if (m_listenedBeforeClosing) {
            const QString name = closingServerName(m_serverName);
            QLocalServer::removeServer(name);
            if (!m_closingServer->listen(name))
                qCInfo(lcAuth) << "The quit's closing name could not be listened at:" << m_closingServer->errorString();
        }
        return;
    }
    m_closingServer->close();
    if (std::exchange(m_listenedBeforeClosing, false))
        (void)listen();
}

bool CallbackHandoffReceiver::isListening() const
{
    return m_server->isListening();
}

void CallbackHandoffReceiver::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Only this user's own launches may hand over a callback.
        if (peerUserID(socket->socketDescriptor()) != m_peerUser) {
            qCWarning(lcAuth) << "A sign-in hand-off from another user was dropped.";
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
        if (trimmed == kActivateLine) {
            Q_EMIT activationRequested();
            continue;
        }
        const QUrl url = QUrl::fromEncoded(trimmed, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            Q_EMIT urlReceived(url);
    }
}

} // namespace tessary
