#include "Tessary/mcp/SiteDomainNetworkWatch.h"

#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <deque>

namespace tessary {

namespace {

constexpr int kInterfacePollMilliseconds = 30'000;
constexpr std::chrono::seconds kPeriodicCheckInterval{600};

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
    QStringList sorted = interfaces;
    sorted.sort();
    return statusText(status) + u'|' + sorted.join(u',');
}

SystemNetworkPathSource::SystemNetworkPathSource(QObject *parent)
    : NetworkPathSource(parent)
{
    m_poll.setInterval(kInterfacePollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &SystemNetworkPathSource::report);
}

NetworkPath SystemNetworkPathSource::currentPath()
{
    NetworkPath path;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            path.interfaces.append(interface.name());
    }
    const QNetworkInformation *information = QNetworkInformation::instance();
    if (information && information->reachability() != QNetworkInformation::Reachability::Unknown) {
        const auto reachability = information->reachability();
        path.status = reachability == QNetworkInformation::Reachability::Online
                || reachability == QNetworkInformation::Reachability::Site
            ? NetworkPath::Status::satisfied
            : NetworkPath::Status::unsatisfied;
    } else {
        path.status = path.interfaces.isEmpty() ? NetworkPath::Status::unsatisfied : NetworkPath::Status::satisfied;
    }
    return path;
}

void SystemNetworkPathSource::start()
{
    if (m_running)
        return;
    m_running = true;
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        m_reachability = connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                                 &SystemNetworkPathSource::report);
    }
    // Interface changes are not announced by every backend: look at them now and then in any case.
    m_poll.start();
    report();
}

void SystemNetworkPathSource::stop()
{
    m_running = false;
    m_poll.stop();
    disconnect(m_reachability);
}

void SystemNetworkPathSource::report()
{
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
    std::deque<NetworkPath> paths;
    auto wake = std::make_shared<Completion<>>();
    QObject receiver;
    connect(&m_source, &NetworkPathSource::pathChanged, &receiver, [&paths, wake](const NetworkPath &path) {
        paths.push_back(path);
        wake->complete();
    });
    m_source.start();
    try {
        for (;;) {
            while (paths.empty()) {
                *wake = Completion<>();
                const Completion<> next = *wake;
                co_await next.wait(token);
            }
            const NetworkPath path = paths.front();
            paths.pop_front();
            const QString signature = path.signature();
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
    co_await siteDomain.chooseReachable(probe);
    try {
        for (;;) {
            auto sleep = sleeper.sleepFor(kPeriodicCheckInterval, token);
            co_await sleep;
            const SiteDomain::Domains domains = siteDomain.domains();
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
