#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// The single-instance hand-off of sign-in callbacks. The browser opens the callback address through the desktop
// entry of its scheme, which starts this program again with the address as its argument. That second launch
// sends the address to the running instance over a per-user local socket and exits; the running instance hands
// it to the waiting sign-in, which alone decides whether to take it.
namespace tessary {

// The folder when it is a private runtime folder: an absolute path to a directory of this user that nobody else
// may enter (no access bits for group or others). None otherwise.
[[nodiscard]] std::optional<QString> privateRuntimeFolder(const QString &folder);

// The local socket of this user's running program, in the desktop's runtime folder (XDG_RUNTIME_DIR, or
// `runtimeFolder` when given) and only when that folder is private. None without one: a socket in a shared folder
// could be replaced or reached by another user, so the hand-off is then not offered at all.
[[nodiscard]] std::optional<QString> callbackHandoffServerName(const QString &bundleId,
                                                               std::optional<QString> runtimeFolder = std::nullopt);

// The line a launch without callback addresses sends to the running instance: bring your main window forward.
inline constexpr char kActivateLine[] = "activate";

// The arguments of a launch that are callback addresses: absolute URLs whose scheme a sign-in could register
// (options, paths and web or file addresses are left for the program).
[[nodiscard]] QList<QUrl> callbackURLArguments(const QStringList &arguments);

// Sends the addresses to the running instance listening at `serverName`; true when it took them.
[[nodiscard]] bool forwardCallbackURLs(const QList<QUrl> &urls, const QString &serverName, int timeoutMs = 3000);

// Asks the running instance listening at `serverName` to come forward; true when it took the request.
[[nodiscard]] bool sendActivation(const QString &serverName, int timeoutMs = 3000);

// What a launch did with the callback addresses among its arguments.
enum class CallbackForwarding {
    none,        // no instance listens (or, with addresses, none took them): the launch goes on as usual
    forwarded,   // the running instance took the addresses: the launch exits at once
    activated,   // the launch carries no addresses and the running instance comes forward instead: exit at once
    unreachable, // there is no private runtime folder, so no running instance can be reached: report and exit
};
// The text a launch reports when the hand-off cannot be made.
[[nodiscard]] QString callbackUnreachableMessage();

// Hands the callback addresses among `arguments` to the instance listening at `serverName`; without any, asks
// that instance to come forward (one instance per person). Without a private runtime folder a launch carrying no
// addresses simply runs.
[[nodiscard]] CallbackForwarding forwardCallbackURLArguments(const QStringList &arguments,
                                                             const std::optional<QString> &serverName);

// For the program's main(), right after the application object is made and before any window: the same with
// the launch's arguments and callbackHandoffServerName(<bundle id>). The program then makes its
// CallbackHandoffReceiver at that name and listens.
[[nodiscard]] CallbackForwarding forwardCallbackURLsToRunningInstance(int argc, char **argv);

// The name a program that is quitting listens at instead of `serverName` while it quits: it takes nothing there,
// and a later launch that reaches it knows the data folder is let go soon.
[[nodiscard]] QString closingServerName(const QString &serverName);
// Whether a program listening at `serverName` is quitting (it answers at closingServerName).
[[nodiscard]] bool isClosing(const QString &serverName, int timeoutMs = 500);

// How a launch's wait for the running instance ended.
enum class InstanceWait {
    handedOver, // the running instance took the launch over
    folderFree, // the running instance ended and let go of the data folder, which this launch now holds
    none,       // none listened within the bound, and none was quitting
    closing,    // the running instance was quitting still at the longer bound
    toldToStop, // this process was told to stop meanwhile
};
// What a launch that finds the data folder held waits on.
struct InstanceWaitServices {
    // The running instance's socket; none without a private runtime folder.
    std::optional<QString> serverName;
    // Hands this launch to the running instance; true when it took it.
    std::function<bool()> handOver;
    // Tries to take the data folder; true once it is held (the running instance ended).
    std::function<bool()> takeFolder;
    // Said once, when the running instance is found quitting: this launch waits for its end.
    std::function<void()> waitsForClosing;
    // The longest wait for a program that is still starting, and for one that is quitting.
    std::chrono::milliseconds longest{};
    std::chrono::milliseconds closingLongest{};
};
// Waits for a program that holds the data folder: one still starting begins listening at the server name (the
// socket appears in its folder only once it listens), and this launch is handed to it; one that is quitting ends
// and lets go of the folder, which this launch then takes. The hand-over is tried at once and whenever the socket's
// folder changes, the folder every tenth of a second; the wait ends as soon as either succeeds, at the bound
// (the longer one while the program is found quitting), or when this process is told to stop (`stoppedBy` is then
// the signal). Runs an event loop of its own; for main(), before any window.
[[nodiscard]] InstanceWait awaitRunningInstance(const InstanceWaitServices &services, int *stoppedBy = nullptr);

// The running instance's end: listens at the per-user socket and announces every address a later launch sends,
// and every request of a later launch to come forward.
// It listens only in a private folder, and takes connections only from a peer of its own user id (SO_PEERCRED);
// reads are bounded (size and time), so a local client cannot hold or fill it. Main thread only.
class CallbackHandoffReceiver final : public QObject {
    Q_OBJECT

public:
    // Longest text one connection may send.
    static constexpr qint64 kMaximumBytes = 64 * 1024;

    // An empty name never listens. `peerUser` is the user id whose connections are taken (this process's own
    // unless a test says otherwise).
    explicit CallbackHandoffReceiver(QString serverName, QObject *parent = nullptr);
    CallbackHandoffReceiver(QString serverName, uid_t peerUser, QObject *parent = nullptr);
    ~CallbackHandoffReceiver() override;

    // Starts listening. A socket left behind by a program that ended is replaced; one that answers belongs to
    // another running instance, and then this one does not listen (false). Nor does it in a folder that is not
    // private.
    bool listen();
    // Stops listening and frees the name, so that a fresh instance of the program can take it.
    void close();
    // The program is quitting (true): it takes no more hand-overs, and answers at the closing name instead, so that
    // a later launch waits for its end rather than hand itself to a program that goes. False: the quit is over, and
    // it listens again where it listened before.
    void setClosing(bool closing);
    [[nodiscard]] bool isClosing() const { return m_closing; }
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] const QString &serverName() const { return m_serverName; }

Q_SIGNALS:
    void urlReceived(const QUrl &url);
    void activationRequested();

private:
    void accept();
    void finish(QLocalSocket *socket);

    QString m_serverName;
    uid_t m_peerUser;
    QLocalServer *m_server;
    QLocalServer *m_closingServer;
    bool m_closing = false;
    bool m_listenedBeforeClosing = false;
};

} // namespace tessary
