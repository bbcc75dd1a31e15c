#pragma once

#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QObject>
#include <QStringList>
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

// The system's path: reachability from QNetworkInformation and the interfaces that are up and running. Without a
// network information backend (no NetworkManager, as in containers) it looks at the interfaces every 30 s.
class SystemNetworkPathSource final : public NetworkPathSource {
    Q_OBJECT

public:
    explicit SystemNetworkPathSource(QObject *parent = nullptr);
    void start() override;
    void stop() override;

    [[nodiscard]] static NetworkPath currentPath();

private:
    void report();

    QTimer m_poll;
    bool m_running = false;
    QMetaObject::Connection m_reachability;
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
