#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

class Defaults;

// The service's website and the endpoints on it run under two domains with the same paths. `SiteDomain`
// keeps which one the program uses (stored under "site.domain"), moves addresses on the four site hosts
// (each domain with and without "www.") to it, and switches to the other when the one in use stops
// answering. Every operation may be called from any thread; the lock guards only the cached domain and the
// timeout count and is never held while probing, writing defaults or signalling.
class SiteDomain final : public QObject {
    Q_OBJECT

public:
    struct Domains {
        QString international;
        QString regional;
        bool operator==(const Domains &) const = default;
    };

    // The domains this build ships with.
    [[nodiscard]] static Domains builtInDomains();

    // Asks whether a domain answers (true) or not.
    using Probe = std::function<QCoro::Task<bool>(QString domain)>;

    // The domain choice is read from and written to `defaults`, which must outlive this object.
    SiteDomain(Defaults &defaults, Domains domains, QObject *parent = nullptr);

    // The program's one instance, over the program's user defaults (over memory-only defaults in a test run).
    [[nodiscard]] static SiteDomain &shared();
#ifdef TESSARY_TEST_HOOKS
    // Test builds only: replaces the shared instance (for example one with the test site names); the
    // caller keeps ownership and restores the previous one (nullptr = the program's own) when done.
    static void setSharedForTesting(SiteDomain *instance);
#endif

    [[nodiscard]] const Domains &domains() const { return m_domains; }
    [[nodiscard]] bool isSiteHost(const QString &host) const;

    // The domain in use: the stored choice on first use (the regional domain only when that is stored,
    // otherwise the international one), then the cached value.
    [[nodiscard]] QString current();
    // Makes `domain` the domain in use and stores it; a domain that is neither of the two is ignored.
    // `changed` is emitted (on the caller's thread) when the cached domain was empty or different.
    void set(const QString &domain);
    // After a failure on a site host: moves to the other domain and returns it. None for a host that is not
    // a site host.
    std::optional<QString> switchAway(const std::optional<QString> &host);
    // Moves an address on a site host to `domain` (the domain in use when none is given); the host becomes
    // the bare domain, everything else stays. Other addresses come back unchanged.
    [[nodiscard]] QUrl rewrite(const QUrl &url, const std::optional<QString> &domain = std::nullopt);
    // A page of the website on the domain in use.
    [[nodiscard]] QUrl url(const QString &path);

    // HEAD https://<domain>/robots.txt within 2.5 s: any HTTP reply, whatever its status, is an answer.
    // Never fails; follows no redirect.
    static QCoro::Task<bool> probe(QString domain, QNetworkAccessManager *session);
    // Probes both domains at once; the international one wins when it answers, else the regional one
    // when it answers, else nothing changes.
    QCoro::Task<void> chooseReachable(Probe probe);
    // Counts a timed-out request to an international site host; on the third one since a site host last
    // answered, probes both domains and moves to the regional one when only it answers. True when it moved.
    QCoro::Task<bool> noteTimeout(std::optional<QString> host, QNetworkAccessManager *session);
    QCoro::Task<bool> noteTimeout(std::optional<QString> host, Probe probe);
    // A site host answered.
    void resetTimeoutCount();

    [[nodiscard]] int timeoutCount() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QString storedChoice() const;
    [[nodiscard]] bool isInternationalHost(const QString &lowerHost) const;

    Defaults &m_defaults;
    const Domains m_domains;
    mutable std::mutex m_lock;
    std::optional<QString> m_cached;
    int m_timeoutCount = 0;
};

} // namespace tessary
