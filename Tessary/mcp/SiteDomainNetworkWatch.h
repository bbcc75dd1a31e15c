#pragma once

#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QTimer>

#include <optional>

namespace tessary {

class Sleeper;

// One state of the network path: whether it can be used, and the names of the interfaces available.
struct NetworkPath {
    enum class Status { satisfied, unsatisfied, requiresConnection };
    Status status = Status::unsatisfied;
    QStringList interfaces;

    // The status, "|", and the sorted interface names: equal signatures are the same path.
    [[nodiscard]] QString signature() const;
    bool operator==(const NetworkPath &) const = default;
};

// Where network path changes come from; tests feed their own.
class NetworkPathSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts reporting; the current path is reported first.
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void pathChanged(const tessary::NetworkPath &path);
};

// NetworkManager's overall state as it gives it on the system bus (the "State" property of
// org.freedesktop.NetworkManager): 0 unknown, 10 asleep, 20 disconnected, 30 disconnecting, 40 connecting,
// 50 connected to the local link only, 60 to the site, 70 globally. The path's status from it and from whether any
// interface is up: connected beyond the local link is usable, disconnected, disconnecting or local only is not;
// without a state that tells (none known, asleep, connecting), any interface that is up and running is.
[[nodiscard]] NetworkPath::Status networkPathStatus(std::optional<uint> networkManagerState, bool anyInterfaceUp);

// The system's path: NetworkManager's state over the system bus (read when it starts, then followed) and the
// interfaces that are up and running, looked at every 30 s as well (not every network announces them). Without
// NetworkManager (as in containers) the interfaces alone decide.
class SystemNetworkPathSource final : public NetworkPathSource {
    Q_OBJECT

public:
    explicit SystemNetworkPathSource(QObject *parent = nullptr);
    // NetworkManager asked on `bus` instead of the system bus (tests hand in a bus of their own).
    explicit SystemNetworkPathSource(const QDBusConnection &bus, QObject *parent = nullptr);
    void start() override;
    void stop() override;

    [[nodiscard]] NetworkPath currentPath() const;

private Q_SLOTS:
    void networkManagerPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                         const QStringList &invalidated);

private:
    void readNetworkManagerState();
    void report();

    std::optional<QDBusConnection> m_bus;
    QTimer m_poll;
    bool m_running = false;
    bool m_following = false;
    std::optional<uint> m_networkManagerState;
};

// Follows the network path and, when it changes to a usable one, checks which site domain answers (the
// international one first). The first path only records its signature; a repeated path and a change to an unusable
// one cause no check.
class SiteDomainNetworkWatch final : public QObject {
    Q_OBJECT

public:
    SiteDomainNetworkWatch(SiteDomain &siteDomain, NetworkPathSource &source, SiteDomain::Probe probe,
                           QObject *parent = nullptr);

    // Runs until `token` is cancelled, handling one path at a time.
    QCoro::Task<void> run(CancellationToken token);

    [[nodiscard]] const std::optional<QString> &last() const { return m_last; }

private:
    SiteDomain &m_siteDomain;
    NetworkPathSource &m_source;
    SiteDomain::Probe m_probe;
    std::optional<QString> m_last;
};

// The periodic check of the application shell: chooses a reachable domain once, then every 600 s moves back to
// the international domain when the regional one is in use and the international one answers again. Runs until
// `token` is cancelled.
QCoro::Task<void> runSiteDomainPeriodicCheck(SiteDomain &siteDomain, SiteDomain::Probe probe, Sleeper &sleeper,
                                             CancellationToken token);

} // namespace tessary
