/*
 * Decides whether a request's host may be reached and remembers the verdicts by name. admits()
 * answers at once: a web address whose name is still unjudged starts a lookup and is refused for
 * now, and hostJudged tells when the lookup has ended. clear() instead waits for that outcome in
 * m_waiting. Both share the verdicts in m_names, where a pending entry keeps a second lookup of
 * the same name from starting.
 */
#include "Tessary/browser/PrivateNetworkGuard.h"

#include <QHostAddress>
#include <QPointer>

#include <algorithm>

namespace tessary {

namespace {

// The host as looked up and remembered: its ASCII form, lower case, no final dot.
QString nameKey(const QUrl &url)
{
    QString host = url.host(QUrl::FullyEncoded).toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https" || scheme == u"ws" || scheme == u"wss";
}

} // namespace

PrivateNetworkGuard::PrivateNetworkGuard(std::shared_ptr<const PrivateNetworkPolicy> policy, QObject *parent)
    : QObject(parent)
    , m_policy(policy ? std::move(policy) : PrivateNetworkPolicy::standard())
{
}

PrivateNetworkGuard::Standing PrivateNetworkGuard::standing(const QUrl &url) const
{
    const QString host = nameKey(url);
    if (host.isEmpty() || m_policy->isPrivate(url))
        return Standing::refused;
    QString literal = host;
    literal.remove(u'[').remove(u']');
    // An address literal needs no lookup, and the policy has already found it not private above.
    if (QHostAddress(literal).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return Standing::reachable;
    return m_names.value(host, Standing::unjudged);
}

bool PrivateNetworkGuard::admits(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data" || scheme == u"blob" || scheme == u"about")
        return url.host().isEmpty();
    if (!isWebScheme(scheme))
        return false;
    switch (standing(url)) {
    case Standing::reachable:
        return true;
    case Standing::refused:
    case Standing::pending:
        return false;
    case Standing::unjudged:
        lookUp(nameKey(url));
        return false;
    }
    return false;
}

QCoro::Task<bool> PrivateNetworkGuard::clear(QUrl url)
{
    const Standing now = standing(url);
    if (now == Standing::reachable || now == Standing::refused)
        co_return now == Standing::reachable;
    const QString host = nameKey(url);
    Completion<bool> judged;
    // Queued before the lookup starts, so a resolver that answers within the call still finds this
    // waiter. When the name is pending, the running lookup answers it.
    m_waiting[host].push_back(judged);
    if (now == Standing::unjudged)
        lookUp(host);
    co_return co_await judged.take();
}

void PrivateNetworkGuard::lookUp(const QString &host)
{
    // Set before the call, or an immediate answer would be overwritten with pending and the name
    // would stay refused.
    m_names.insert(host, Standing::pending);
    const QPointer<PrivateNetworkGuard> self(this);
    m_policy->resolver()->lookUp(host, this, [self, host](const QList<QHostAddress> &addresses) {
        if (!self)
            return;
        // A failed or empty lookup proves nothing: the engine may find loopback or local addresses for the same
        // name a moment later. It refuses this request and is forgotten, so the next request looks up again.
        const bool answered = !addresses.isEmpty();
        // none_of is true for an empty list, hence the answered test.
        const bool reachable = answered && std::none_of(addresses.begin(), addresses.end(),
            [](const QHostAddress &address) { return isPrivateAddress(address); });
        if (answered)
            self->m_names.insert(host, reachable ? Standing::reachable : Standing::refused);
        else
            self->m_names.remove(host);
        // Taken out of the map first, so that a resumed waiter calling clear() again queues in a
        // fresh list.
        const std::vector<Completion<bool>> waiting = self->m_waiting.take(host);
        for (Completion<bool> each : waiting)
            each.complete(reachable);
        Q_EMIT self->hostJudged(host, reachable);
    });
}

PrivateNetworkGuard::~PrivateNetworkGuard()
{
    // A waiter left uncompleted would stay suspended, so each gets a no.
    for (auto &waiting : m_waiting) {
        for (Completion<bool> &each : waiting)
            each.complete(false);
    }
}

} // namespace tessary
