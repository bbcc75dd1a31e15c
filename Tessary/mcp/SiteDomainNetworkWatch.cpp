/*
 * Rechecks the choice of domain when the network changes and at a fixed interval.
 * `SystemNetworkPathSource` joins NetworkManager's state, read over D-Bus, with the list of
 * interfaces and signals a path at the start, on a state change and on each poll.
 * `SiteDomainNetworkWatch::run()` queues these paths, drops repeats by their signature and has the
 * `SiteDomain` probe both domains when a changed path is satisfied. The periodic check works apart
 * from it and, after one full check, looks just for a way back to the international domain.
 */
#include "Tessary/mcp/SiteDomainNetworkWatch.h"

#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QNetworkInterface>

#include <deque>

namespace tessary {

namespace {

// Changes of interfaces bring no signal of their own here, so one that leaves NetworkManager's
// state as it was shows up at the next poll.
constexpr int kInterfacePollMilliseconds = 30'000;
constexpr std::chrono::seconds kPeriodicCheckInterval{600};

constexpr char kNetworkManagerService[] = "org.freedesktop.NetworkManager";
constexpr char kNetworkManagerPath[] = "/org/freedesktop/NetworkManager";
constexpr char kNetworkManagerInterface[] = "org.freedesktop.NetworkManager";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
// NetworkManager's states that tell (NMState).
constexpr uint kNetworkManagerDisconnected = 20;
constexpr uint kNetworkManagerDisconnecting = 30;
constexpr uint kNetworkManagerConnectedLocal = 50;
constexpr uint kNetworkManagerConnectedSite = 60;
constexpr uint kNetworkManagerConnectedGlobal = 70;

QString statusText(NetworkPath::Status status)
{
    switch (status) {
    case NetworkPath::Status::satisfied: return QStringLiteral("satisfied");
    case NetworkPath::Status::unsatisfied: return QStringLiteral("unsatisfied");
    case NetworkPath::Status::requiresConnection: return QStringLiteral("requiresConnection");
    }
    return QStringLiteral("unsatisfied");
}

} // namespace

QString NetworkPath::signature() const
{
    // Sorted in a copy, so the order in which interfaces are listed makes no difference: wlan0 and
    // eth0, satisfied, give "satisfied|eth0,wlan0" either way.
    QStringList sorted = interfaces;
    sorted.sort();
    return statusText(status) + u'|' + sorted.join(u',');
}

NetworkPath::Status networkPathStatus(std::optional<uint> networkManagerState, bool anyInterfaceUp)
{
    // A state named here overrules the interfaces: 50 is unsatisfied even with one up, 70
    // satisfied even with none. Other values, and no state at all, leave it to the interfaces.
    if (networkManagerState) {
        switch (*networkManagerState) {
        case kNetworkManagerConnectedSite:
        case kNetworkManagerConnectedGlobal:
            return NetworkPath::Status::satisfied;
        case kNetworkManagerDisconnected:
        case kNetworkManagerDisconnecting:
        case kNetworkManagerConnectedLocal:
            return NetworkPath::Status::unsatisfied;
        default:
            break;
        }
    }
    return anyInterfaceUp ? NetworkPath::Status::satisfied : NetworkPath::Status::unsatisfied;
}

SystemNetworkPathSource::SystemNetworkPathSource(QObject *parent)
    : NetworkPathSource(parent)
{
    m_poll.setInterval(kInterfacePollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &SystemNetworkPathSource::report);
}

SystemNetworkPathSource::SystemNetworkPathSource(const QDBusConnection &bus, QObject *parent)
    : SystemNetworkPathSource(parent)
{
    // With a bus set beforehand, `start()` does not open the system bus.
    m_bus = bus;
}

NetworkPath SystemNetworkPathSource::currentPath() const
{
    NetworkPath path;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // Loopback is left out because it is up without any network and would make each path
        // satisfied.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            path.interfaces.append(interface.name());
    }
    path.status = networkPathStatus(m_networkManagerState, !path.interfaces.isEmpty());
    return path;
}

void SystemNetworkPathSource::start()
{
    // A second start would connect the D-Bus signal twice.
    if (m_running)
        return;
    m_running = true;
    // The system bus when the watch starts, not before: the first window does not wait for it.
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    if (m_bus->isConnected()) {
        m_following = m_bus->connect(QString::fromLatin1(kNetworkManagerService), QString::fromLatin1(kNetworkManagerPath),
            QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"), this,
            SLOT(networkManagerPropertiesChanged(QString, QVariantMap, QStringList)));
        // Asked after subscribing, so a change between the two still arrives as a signal.
        readNetworkManagerState();
    }
    m_poll.start();
    // The reply to the state query is still pending here, so on a first start the interfaces alone
    // decide this path.
    report();
}

void SystemNetworkPathSource::stop()
{
    // Cleared first: a state reply that arrives after the stop is then dropped, and `report()`
    // stays silent.
    m_running = false;
    m_poll.stop();
    if (m_following) {
        m_bus->disconnect(QString::fromLatin1(kNetworkManagerService), QString::fromLatin1(kNetworkManagerPath),
            QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"), this,
            SLOT(networkManagerPropertiesChanged(QString, QVariantMap, QStringList)));
        m_following = false;
    }
}

void SystemNetworkPathSource::readNetworkManagerState()
{
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kNetworkManagerService),
        QString::fromLatin1(kNetworkManagerPath), QString::fromLatin1(kPropertiesInterface), QStringLiteral("Get"));
    get << QString::fromLatin1(kNetworkManagerInterface) << QStringLiteral("State");
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // No NetworkManager on the bus: the interfaces alone decide, as before the answer.
        if (reply.isError() || !m_running)
            return;
        bool isNumber = false;
        const uint state = reply.value().variant().toUInt(&isNumber);
        if (!isNumber)
            return;
        m_networkManagerState = state;
        report();
    });
}

void SystemNetworkPathSource::networkManagerPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                              const QStringList &)
{
    // The signal comes for other interfaces of the same object too, and lists just the properties
    // that changed.
    if (interface != QLatin1String(kNetworkManagerInterface) || !changed.contains(QStringLiteral("State")))
        return;
    bool isNumber = false;
    const uint state = changed.value(QStringLiteral("State")).toUInt(&isNumber);
    // An empty `m_networkManagerState` equals no number, so the first state known is always
    // reported.
    if (!isNumber || state == m_networkManagerState)
        return;
    m_networkManagerState = state;
    report();
}

void SystemNetworkPathSource::report()
{
    // Polls report unchanged paths as well; the receiver has to tell repeats apart.
    if (m_running)
        Q_EMIT pathChanged(currentPath());
}

SiteDomainNetworkWatch::SiteDomainNetworkWatch(SiteDomain &siteDomain, NetworkPathSource &source, SiteDomain::Probe probe,
                                               QObject *parent)
    : QObject(parent)
    , m_siteDomain(siteDomain)
    , m_source(source)
    , m_probe(std::move(probe))
{
}

QCoro::Task<void> SiteDomainNetworkWatch::run(CancellationToken token)
{
    // Paths can arrive while `run()` waits for the probes; the queue keeps them in order until it
    // comes back.
    std::deque<NetworkPath> paths;
    auto wake = std::make_shared<Completion<>>();
    // Declared after `paths`, so it is destroyed first and ends the connection before the queue
    // its lambda refers to is gone.
    QObject receiver;
    connect(&m_source, &NetworkPathSource::pathChanged, &receiver, [&paths, wake](const NetworkPath &path) {
        paths.push_back(path);
        wake->complete();
    });
    // Started after connecting, because a source may report its first path from within `start()`.
    m_source.start();
    try {
        for (;;) {
            // The completion is renewed while the queue is empty, and the loop looks at the queue
            // again after each wake, so a wake without a path does no harm.
            while (paths.empty()) {
                *wake = Completion<>();
                const Completion<> next = *wake;
                co_await next.wait(token);
            }
            const NetworkPath path = paths.front();
            paths.pop_front();
            const QString signature = path.signature();
            // The first path ever seen sets the baseline without a probe. Unsatisfied paths are
            // remembered too: "satisfied|eth0", "unsatisfied|", "satisfied|eth0" probes on the
            // third, though it equals the first. `m_last` outlives a run, so a later run compares
            // with the path seen last.
            if (m_last && *m_last != signature && path.status == NetworkPath::Status::satisfied)
                co_await m_siteDomain.chooseReachable(m_probe);
            m_last = signature;
        }
    } catch (const CancellationError &) {
    }
    m_source.stop();
}

QCoro::Task<void> runSiteDomainPeriodicCheck(SiteDomain &siteDomain, SiteDomain::Probe probe, Sleeper &sleeper,
                                             CancellationToken token)
{
    // Both domains are checked at once at the start; the loop sleeps before each further look.
    co_await siteDomain.chooseReachable(probe);
    try {
        for (;;) {
            auto sleep = sleeper.sleepFor(kPeriodicCheckInterval, token);
            co_await sleep;
            const SiteDomain::Domains domains = siteDomain.domains();
            // Read anew after each sleep, since the domain may have been changed elsewhere. On the
            // international domain there is nothing to return to, and no probe is sent.
            if (siteDomain.current() != domains.regional)
                continue;
            auto answers = probe(domains.international);
            if (co_await answers)
                siteDomain.set(domains.international);
        }
    } catch (const CancellationError &) {
    }
}

} // namespace tessary
