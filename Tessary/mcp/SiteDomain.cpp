/*
 * Keeps which of two domains the program uses, and moves that choice when a caller asks, when a
 * host fails or when probes say so. Reads go through `current()`, which fills a cache from the
 * stored value once; changes end in `set()`, which updates the cache under the lock, then stores
 * and signals outside it. The two checks, `chooseReachable()` and `noteTimeout()`, run both probes
 * through `probeBoth()` and differ in how they weigh the answers. Neither touches the object after
 * its probes until it has seen that it still exists.
 */
#include "Tessary/mcp/SiteDomain.h"

#include "Tessary/mcp/MCPWireConstants.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TestRun.h"
#include "Tessary/platform/async/NetworkAwait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace tessary {

namespace {

constexpr char kSiteDomainKey[] = "site.domain";
constexpr char kWwwPrefix[] = "www.";
constexpr int kProbeTimeoutMilliseconds = 2500;
constexpr int kTimeoutsBeforeCheck = 3;

#ifdef TESSARY_TEST_HOOKS
SiteDomain *g_sharedForTesting = nullptr;
#endif

// Which of the two domains answered a probe.
struct Answers {
    bool international = false;
    bool regional = false;
};

// Both domains probed at once; the answer waits for both.
QCoro::Task<Answers> probeBoth(SiteDomain::Probe probe, SiteDomain::Domains domains)
{
    // A QCoro task starts running when it is called, so both probes are under way before the first
    // `co_await`, and the wait is that of the slower one, not the sum.
    auto international = probe(domains.international);
    auto regional = probe(domains.regional);
    Answers answers;
    answers.international = co_await international;
    answers.regional = co_await regional;
    co_return answers;
}

} // namespace

SiteDomain::Domains SiteDomain::builtInDomains()
{
    return {QString::fromLatin1(mcp::kInternationalSiteDomain), QString::fromLatin1(mcp::kRegionalSiteDomain)};
}

SiteDomain::SiteDomain(Defaults &defaults, Domains domains, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_domains(std::move(domains))
{
}

SiteDomain &SiteDomain::shared()
{
#ifdef TESSARY_TEST_HOOKS
    if (g_sharedForTesting)
        return *g_sharedForTesting;
#endif
    // Built once, on first use, and kept for the life of the process.
    static Defaults *const defaults = isTestRun() ? static_cast<Defaults *>(new MemoryDefaults)
                                                  : static_cast<Defaults *>(new SettingsDefaults);
    // Never deleted, so it stays valid for code that still runs while the process exits.
    static SiteDomain *const instance = new SiteDomain(*defaults, builtInDomains());
    return *instance;
}

#ifdef TESSARY_TEST_HOOKS
void SiteDomain::setSharedForTesting(SiteDomain *instance)
{
    g_sharedForTesting = instance;
}
#endif

bool SiteDomain::isSiteHost(const QString &host) const
{
    // Whole names are compared, so another subdomain of either domain is no site host.
    const QString lower = host.toLower();
    const QString www = QString::fromLatin1(kWwwPrefix);
    return lower == m_domains.international || lower == www + m_domains.international
        || lower == m_domains.regional || lower == www + m_domains.regional;
}

bool SiteDomain::isInternationalHost(const QString &lowerHost) const
{
    return lowerHost.endsWith(m_domains.international);
}

QString SiteDomain::storedChoice() const
{
    const QString stored = m_defaults.string(QString::fromLatin1(kSiteDomainKey));
    return stored == m_domains.regional ? m_domains.regional : m_domains.international;
}

QString SiteDomain::current()
{
    // `storedChoice()` runs with the lock held, so it must not take `m_lock` itself: the mutex is
    // not recursive.
    std::lock_guard guard(m_lock);
    if (!m_cached)
        m_cached = storedChoice();
    return *m_cached;
}

void SiteDomain::set(const QString &domain)
{
    if (domain != m_domains.international && domain != m_domains.regional)
        return;
    bool unchanged = false;
    {
        // The block ends the lock before the write and the signal: a slot on this thread that
        // calls `current()` would otherwise deadlock.
        std::lock_guard guard(m_lock);
        unchanged = m_cached && *m_cached == domain;
        m_cached = domain;
    }
    // Written even when the cache already held the domain, so a choice that came from the fallback
    // gets stored as well.
    m_defaults.setValue(QString::fromLatin1(kSiteDomainKey), domain);
    if (!unchanged)
        Q_EMIT changed();
}

std::optional<QString> SiteDomain::switchAway(const std::optional<QString> &host)
{
    if (!host || !isSiteHost(*host))
        return std::nullopt;
    // The failed host decides, not the domain in use: two requests failing on the international
    // host both end on the regional one instead of switching there and back.
    const QString other = host->toLower().endsWith(m_domains.regional) ? m_domains.international
                                                                        : m_domains.regional;
    set(other);
    return other;
}

QUrl SiteDomain::rewrite(const QUrl &url, const std::optional<QString> &domain)
{
    const QString host = url.host();
    if (host.isEmpty() || !isSiteHost(host))
        return url;
    QUrl moved = url;
    moved.setHost(domain ? *domain : current());
    if (!moved.isValid())
        return url;
    return moved;
}

QUrl SiteDomain::url(const QString &path)
{
    // "docs" becomes "/docs" and an empty path "/", since the domain is joined without a slash.
    const QString rooted = path.startsWith(u'/') ? path : u'/' + path;
    return QUrl(u"https://" + current() + rooted);
}

QCoro::Task<bool> SiteDomain::probe(QString domain, QNetworkAccessManager *session)
{
    if (!session)
        co_return false;
    QNetworkRequest request(QUrl(u"https://" + domain + u"/robots.txt"));
    // A redirect is itself an answer from this domain; following it could test another host
    // instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(mcp::kUserAgent));
    request.setTransferTimeout(kProbeTimeoutMilliseconds);
    QPointer<QNetworkReply> reply = session->head(request);
    // The whole probe is bounded, not only the idle time.
    QTimer::singleShot(kProbeTimeoutMilliseconds, reply, [reply] {
        if (reply && reply->isRunning())
            reply->abort();
    });
    try {
        co_await awaitReply(reply.data());
    } catch (const CancellationError &) {
        co_return false;
    }
    if (!reply)
        co_return false;
    // The status is there once an HTTP response has come in, so a 404 counts as an answer, while a
    // failed lookup or an aborted request leaves it invalid.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    reply->deleteLater();
    co_return answered;
}

QCoro::Task<void> SiteDomain::chooseReachable(Probe probe)
{
    // The pointer and the copied domains live in the coroutine, so nothing is read through `this`
    // after the wait until `self` is checked.
    const QPointer<SiteDomain> self(this);
    const Domains domains = m_domains;
    auto probing = probeBoth(std::move(probe), domains);
    const Answers answers = co_await probing;
    // Torn down while the probes ran: nothing is left to move.
    if (!self)
        co_return;
    if (answers.international)
        set(domains.international);
    else if (answers.regional)
        set(domains.regional);
}

QCoro::Task<bool> SiteDomain::noteTimeout(std::optional<QString> host, QNetworkAccessManager *session)
{
    // If the session is deleted before the lambda runs, `probe()` gets null and answers false.
    QPointer<QNetworkAccessManager> guarded(session);
    // A named function object: GCC 12 mishandles temporaries inside co_await expressions.
    Probe probeThroughSession = [guarded](QString domain) { return probe(std::move(domain), guarded.data()); };
    const bool switched = co_await noteTimeout(std::move(host), std::move(probeThroughSession));
    co_return switched;
}

QCoro::Task<bool> SiteDomain::noteTimeout(std::optional<QString> host, Probe probe)
{
    if (!host || !isSiteHost(*host) || !isInternationalHost(host->toLower()))
        co_return false;
    {
        std::lock_guard guard(m_lock);
        ++m_timeoutCount;
        if (m_timeoutCount < kTimeoutsBeforeCheck)
            co_return false;
        // Counts 1 and 2 return above; the third gets here and starts the count anew before the
        // probes, so timeouts during them count towards the next check. Counting and resetting
        // under one lock lets a single caller take the third.
        m_timeoutCount = 0;
    }
    const QPointer<SiteDomain> self(this);
    const Domains domains = m_domains;
    auto probing = probeBoth(std::move(probe), domains);
    const Answers answers = co_await probing;
    if (!self)
        co_return false;
    // Silence from both domains looks like a lost connection and moves nothing, and neither does
    // an answer from the international one.
    if (!answers.international && answers.regional) {
        set(domains.regional);
        co_return true;
    }
    co_return false;
}

void SiteDomain::resetTimeoutCount()
{
    std::lock_guard guard(m_lock);
    m_timeoutCount = 0;
}

int SiteDomain::timeoutCount() const
{
    std::lock_guard guard(m_lock);
    return m_timeoutCount;
}

} // namespace tessary
