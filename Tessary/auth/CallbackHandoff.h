#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

// The single-instance hand-off of sign-in callbacks. The browser opens the callback address through the desktop
// entry of its scheme, which starts this program again with the address as its argument. That second launch
// sends the address to the running instance over a per-user local socket and exits; the running instance hands
// it to the waiting sign-in, which alone decides whether to take it.
namespace tessary {

// The local socket of this user's running program: in the per-user runtime folder (only the user may enter it).
[[nodiscard]] QString callbackHandoffServerName(const QString &bundleId);

// The arguments of a launch that are callback addresses: absolute URLs whose scheme a sign-in could register
// (options, paths and web or file addresses are left for the program).
[[nodiscard]] QList<QUrl> callbackURLArguments(const QStringList &arguments);

// Sends the addresses to the running instance listening at `serverName`; true when it took them.
[[nodiscard]] bool forwardCallbackURLs(const QList<QUrl> &urls, const QString &serverName, int timeoutMs = 3000);

// For the program's main(), right after the application object is made and before any window: when the launch
// carries callback addresses and another instance of this program runs, hands them over and returns true (the
// launch should then exit at once). Otherwise returns false and the launch goes on as usual; the program then
// makes its CallbackHandoffReceiver at callbackHandoffServerName(<bundle id>) and listens.
[[nodiscard]] bool forwardCallbackURLsToRunningInstance(int argc, char **argv);

// The running instance's end: listens at the per-user socket and announces every address a later launch sends.
// Reads are bounded (size and time), so a local client cannot hold or fill it. Main thread only.
class CallbackHandoffReceiver final : public QObject {
    Q_OBJECT

public:
    // Longest text one connection may send.
    static constexpr qint64 kMaximumBytes = 64 * 1024;

    explicit CallbackHandoffReceiver(QString serverName, QObject *parent = nullptr);
    ~CallbackHandoffReceiver() override;

    // Starts listening. A socket left behind by a program that ended is replaced; one that answers belongs to
    // another running instance, and then this one does not listen (false).
    bool listen();
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] const QString &serverName() const { return m_serverName; }

Q_SIGNALS:
    void urlReceived(const QUrl &url);

private:
    void accept();
    void finish(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server;
};

} // namespace tessary
