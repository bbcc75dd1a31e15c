#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace tessary {

// What the chat model is told when it may not open an address (plain sentences in its tool results).
inline constexpr char kModelHttpsOnlyRefusal[] = "The model may open https addresses only.";
inline constexpr char kModelNotWebAddressRefusal[] = "That is not a web address.";
inline constexpr char kModelPrivateNetworkRefusal[] =
    "The model may not open addresses on this computer or its local network.";

// Whether an IPv4 address (host order) belongs to this computer, its local network or a range that is no single
// public host: 0/8, 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12, 192.0.0/24, 192.168/16, 198.18/15, 224/4
// (multicast) and 240/4 (reserved, with the broadcast address).
[[nodiscard]] bool isPrivateIPv4(quint32 address);

// The IPv4 addresses a numeric host text may stand for; empty when it is no IPv4 address. Both readings count:
// the system's (inet_aton: one to four parts, each decimal, octal with a leading 0 or hexadecimal with 0x, the
// last part filling the remaining bytes; "2130706433" and "0x7f.0.0.1" are 127.0.0.1) and four decimal parts
// ("010.1.1.1" is 10.1.1.1, where the system reads 8.1.1.1).
[[nodiscard]] std::vector<quint32> ipv4Readings(const QString &host);

// Whether a host containing ":" is a private IPv6 address: the text before a zone index ("%eth0") is read as an
// IPv6 address (unreadable text is private); link-local fe80::/10, site-local fec0::/10, unique local fc00::/7 and
// multicast ff00::/8 are private, and an IPv4 address embedded as mapped (::ffff:a.b.c.d), compatible (::a.b.c.d,
// which covers :: and ::1) or behind the NAT64 prefix (64:ff9b::/96) is judged as IPv4.
[[nodiscard]] bool isPrivateIPv6Literal(const QString &host);

// Whether a resolved address is private (as the two judgements above).
[[nodiscard]] bool isPrivateAddress(const QHostAddress &address);

// Whether a host names this computer or its local network by its text alone: "localhost" and names ending in
// ".localhost", ".local" or ".internal", single labels (found through the local network's search domains), private
// addresses in any IPv4 or IPv6 form, and numeric hosts no reading makes an address of. Brackets around an IPv6
// address, letter case and a final "." do not matter.
[[nodiscard]] bool isPrivateNetworkHost(const QString &host);

// Why the chat model may not open `url`, judged by its text: not https, a private host, no host; none when the
// address may be tried (its host's resolved addresses are judged apart).
[[nodiscard]] std::optional<QString> modelAddressRefusal(const QUrl &url);

// Looks host names up with the system's resolver, off the main thread.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // Calls `done` on `context`'s thread with the addresses of `host` (empty when the lookup failed); never when
    // `context` went first.
    virtual void lookUp(const QString &host, QObject *context, std::function<void(QList<QHostAddress>)> done) = 0;
};

// The system's resolver (QHostInfo's own threads).
class SystemHostResolver final : public HostResolver {
public:
    void lookUp(const QString &host, QObject *context, std::function<void(QList<QHostAddress>)> done) override;
};

// What the lookup of a name says of it: every address it found is public, one of them is private, or nothing was
// learnt (the lookup failed, found no address or gave no answer within `kHostLookupTimeout`), which proves nothing:
// the browser may find a private address for the same name a moment later.
enum class ResolvedHost { publicAddresses, privateAddress, unchecked };
inline constexpr std::chrono::milliseconds kHostLookupTimeout{10000};
QCoro::Task<ResolvedHost> resolveHost(std::shared_ptr<HostResolver> resolver, QString host);

// How the model's tab judges hosts: the judgements above, names resolved by its resolver. In builds with the test
// hooks one loopback port may count as public (a test's page server); every other address is judged as always.
class PrivateNetworkPolicy {
public:
    explicit PrivateNetworkPolicy(std::shared_ptr<HostResolver> resolver);

    // The program's policy: the system's resolver.
    [[nodiscard]] static std::shared_ptr<const PrivateNetworkPolicy> standard();

    [[nodiscard]] const std::shared_ptr<HostResolver> &resolver() const { return m_resolver; }
    // Whether the host of `url` is private by its text (with its port, for the test hook).
    [[nodiscard]] bool isPrivate(const QUrl &url) const;
    // modelAddressRefusal with this policy's judgement of the host.
    [[nodiscard]] std::optional<QString> refusal(const QUrl &url) const;

#ifdef TESSARY_TEST_HOOKS
    // Addresses of 127.0.0.1 or ::1 with this port count as public (no name does).
    void setPublicLoopbackPortForTesting(quint16 port) { m_publicLoopbackPort = port; }
#endif

private:
    std::shared_ptr<HostResolver> m_resolver;
#ifdef TESSARY_TEST_HOOKS
    quint16 m_publicLoopbackPort = 0;
#endif
};

} // namespace tessary
