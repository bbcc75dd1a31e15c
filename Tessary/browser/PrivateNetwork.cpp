/*
 * Judges whether a host belongs to this computer or its local network, by its text and by the
 * addresses its name resolves to. isPrivateNetworkHost normalises the text with plainHost, tries
 * fixed names, then IPv6, then both IPv4 readings, and counts a host that looks numeric but cannot
 * be read as private. resolveHost awaits a lookup raced against a timer and passes the addresses
 * found to isPrivateAddress. IPv4 verdicts from either route end in one range table.
 * PrivateNetworkPolicy puts the textual judgement and a resolver together for its callers.
 */
#include "Tessary/browser/PrivateNetwork.h"

#include "Tessary/platform/async/Completion.h"

#include <QHostInfo>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>

namespace tessary {

namespace {

struct IPv4Range {
    quint32 start;
    int prefix;
};

constexpr quint32 ipv4(quint32 a, quint32 b, quint32 c, quint32 d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Each start must have zero bits after its prefix, because isPrivateIPv4 compares the masked
// address with it as it stands.
constexpr std::array<IPv4Range, 11> kPrivateIPv4Ranges{{
    {ipv4(0, 0, 0, 0), 8},
    {ipv4(10, 0, 0, 0), 8},
    {ipv4(100, 64, 0, 0), 10},
    {ipv4(127, 0, 0, 0), 8},
    {ipv4(169, 254, 0, 0), 16},
    {ipv4(172, 16, 0, 0), 12},
    {ipv4(192, 0, 0, 0), 24},
    {ipv4(192, 168, 0, 0), 16},
    {ipv4(198, 18, 0, 0), 15},
    {ipv4(224, 0, 0, 0), 4},
    {ipv4(240, 0, 0, 0), 4},
}};

// One part of an inet_aton address: decimal, octal after a leading 0, hexadecimal after 0x.
std::optional<quint64> atonPart(const QString &part)
{
    if (part.isEmpty())
        return std::nullopt;
    int base = 10;
    QString digits = part;
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        base = 16;
        digits = part.mid(2);
        // A bare "0x" counts as 0 instead of failing on an empty digit string.
        if (digits.isEmpty())
            return 0;
    } else if (part.size() >= 2 && part[0] == u'0') {
        base = 8;
        digits = part.mid(1);
    }
    // Long runs of leading zeros change no value; anything else this long is out of range anyway.
    if (digits.size() > 32)
        return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, base);
    if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-'))
        return std::nullopt;
    return value;
}

std::optional<quint32> atonReading(const QStringList &parts)
{
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::vector<quint64> values;
    for (const QString &part : parts) {
        const auto value = atonPart(part);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    quint32 address = 0;
    for (size_t index = 0; index + 1 < values.size(); ++index) {
        if (values[index] > 255)
            return std::nullopt;
        address |= quint32(values[index]) << (24 - 8 * index);
    }
    const int lastBits = 8 * (5 - int(values.size()));
    const quint64 last = values.back();
    if (last >= (quint64(1) << lastBits))
        return std::nullopt;
    return address | quint32(last);
}

std::optional<quint32> decimalReading(const QStringList &parts)
{
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 10 || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= u'0' && c <= u'9';
            }))
            return std::nullopt;
        const uint value = part.toUInt();
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

// The host as judged: no brackets, lower case, no final dots.
QString plainHost(const QString &host)
{
    QString plain = host;
    while (plain.startsWith(u'['))
        plain.remove(0, 1);
    while (plain.endsWith(u']'))
        plain.chop(1);
    plain = plain.toLower();
    while (plain.endsWith(u'.'))
        plain.chop(1);
    return plain;
}

// A host whose last label is a number (or 0x...) is meant as an IPv4 address, whatever else it holds.
bool looksNumeric(const QString &host)
{
    // For "1.2.3.4.5" the last label is "5": neither reading accepts five parts, and this check is
    // what makes isPrivateNetworkHost call such a host private instead of taking it for a dotted
    // name.
    const QString last = host.section(u'.', -1);
    if (last.isEmpty())
        return false;
    if (last.startsWith(QLatin1String("0x")))
        return true;
    return std::all_of(last.begin(), last.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isPrivateIPv6Bytes(const Q_IPV6ADDR &bytes)
{
    const auto b = [&bytes](int index) { return quint8(bytes[index]); };
    if (b(0) == 0xFE && (b(1) & 0xC0) == 0x80)
        return true; // fe80::/10 link-local
    if (b(0) == 0xFE && (b(1) & 0xC0) == 0xC0)
        return true; // fec0::/10 site-local
    if ((b(0) & 0xFE) == 0xFC)
        return true; // fc00::/7 unique local
    if (b(0) == 0xFF)
        return true; // multicast
    const auto zeros = [&b](int from, int to) {
        for (int index = from; index < to; ++index) {
            if (b(index) != 0)
                return false;
        }
        return true;
    };
    const quint32 embedded = ipv4(b(12), b(13), b(14), b(15));
    const bool mapped = zeros(0, 10) && b(10) == 0xFF && b(11) == 0xFF;
    const bool compatible = zeros(0, 12);
    const bool nat64 = b(0) == 0x00 && b(1) == 0x64 && b(2) == 0xFF && b(3) == 0x9B && zeros(4, 12);
    if (mapped || compatible || nat64)
        return isPrivateIPv4(embedded);
    return false;
}

#ifdef TESSARY_TEST_HOOKS
bool isLoopbackLiteral(const QString &host)
{
    const QString plain = plainHost(host);
    return plain == u"127.0.0.1" || plain == u"::1";
}
#endif

// The scheme is judged first, then a missing host, then privacy. isPrivateNetworkHost calls an
// empty host private, so testing for a host first is what gives such an address its own sentence.
std::optional<QString> refusalFor(const QUrl &url, bool hostIsPrivate)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || scheme != u"https")
        return QString::fromLatin1(kModelHttpsOnlyRefusal);
    if (!url.host().isEmpty())
        return hostIsPrivate ? std::optional<QString>(QString::fromLatin1(kModelPrivateNetworkRefusal)) : std::nullopt;
    return QString::fromLatin1(kModelNotWebAddressRefusal);
}

} // namespace

bool isPrivateIPv4(quint32 address)
{
    return std::any_of(kPrivateIPv4Ranges.begin(), kPrivateIPv4Ranges.end(), [address](const IPv4Range &range) {
        const quint32 mask = range.prefix == 0 ? 0 : ~quint32(0) << (32 - range.prefix);
        return (address & mask) == range.start;
    });
}

std::vector<quint32> ipv4Readings(const QString &host)
{
    const QString plain = plainHost(host);
    if (plain.isEmpty() || plain.contains(u':'))
        return {};
    const QStringList parts = plain.split(u'.');
    std::vector<quint32> readings;
    if (const auto aton = atonReading(parts))
        readings.push_back(*aton);
    if (const auto decimal = decimalReading(parts); decimal && (readings.empty() || readings.front() != *decimal))
        readings.push_back(*decimal);
    return readings;
}

bool isPrivateIPv6Literal(const QString &host)
{
    QString text = plainHost(host);
    const qsizetype zone = text.indexOf(u'%');
    if (zone >= 0)
        text.truncate(zone);
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return true;
    return isPrivateIPv6Bytes(address.toIPv6Address());
}

bool isPrivateAddress(const QHostAddress &address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return isPrivateIPv4(address.toIPv4Address());
    case QAbstractSocket::IPv6Protocol:
        return isPrivateIPv6Bytes(address.toIPv6Address());
    default:
        return true;
    }
}

bool isPrivateNetworkHost(const QString &host)
{
    const QString plain = plainHost(host);
    if (plain.isEmpty())
        return true;
    if (plain == u"localhost" || plain.endsWith(QLatin1String(".localhost")) || plain.endsWith(QLatin1String(".local"))
        || plain.endsWith(QLatin1String(".internal")))
        return true;
    // Settled here because an IPv6 host usually has no dot, and the last rule would call a public
    // one private.
    if (plain.contains(u':'))
        return isPrivateIPv6Literal(plain);
    const std::vector<quint32> readings = ipv4Readings(plain);
    if (!readings.empty())
        return std::any_of(readings.begin(), readings.end(), [](quint32 address) { return isPrivateIPv4(address); });
    if (looksNumeric(plain))
        return true;
    return !plain.contains(u'.');
}

std::optional<QString> modelAddressRefusal(const QUrl &url)
{
    return refusalFor(url, isPrivateNetworkHost(url.host()));
}

void SystemHostResolver::lookUp(const QString &host, QObject *context,
    std::function<void(QList<QHostAddress>)> done)
{
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo &info) {
        done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
}

// Both parameters are taken by value so that the coroutine frame owns them across the suspension;
// its shared pointer keeps the resolver alive until the answer.
QCoro::Task<ResolvedHost> resolveHost(std::shared_ptr<HostResolver> resolver, QString host)
{
    if (!resolver)
        co_return ResolvedHost::unchecked;
    // The answer's receiver lives in this frame: a lookup whose caller went is dropped with it, and so is the timer.
    QObject context;
    Completion<QList<QHostAddress>> answer;
    resolver->lookUp(host, &context, [answer](QList<QHostAddress> addresses) mutable {
        answer.complete(std::move(addresses));
    });
    // The timer and the lookup complete the same answer, and the wait ends with whichever comes
    // first. Timing out gives an empty list, the same as a failed lookup.
    QTimer::singleShot(kHostLookupTimeout, &context, [answer]() mutable { answer.complete(QList<QHostAddress>{}); });
    const QList<QHostAddress> addresses = co_await answer.take();
    // any_of over an empty list is false, so without this test a failed lookup would come out as
    // publicAddresses.
    if (addresses.isEmpty())
        co_return ResolvedHost::unchecked;
    const bool anyPrivate = std::any_of(addresses.begin(), addresses.end(),
        [](const QHostAddress &address) { return isPrivateAddress(address); });
    co_return anyPrivate ? ResolvedHost::privateAddress : ResolvedHost::publicAddresses;
}

PrivateNetworkPolicy::PrivateNetworkPolicy(std::shared_ptr<HostResolver> resolver)
    : m_resolver(std::move(resolver))
{
}

std::shared_ptr<const PrivateNetworkPolicy> PrivateNetworkPolicy::standard()
{
    static const auto policy = std::make_shared<const PrivateNetworkPolicy>(std::make_shared<SystemHostResolver>());
    return policy;
}

bool PrivateNetworkPolicy::isPrivate(const QUrl &url) const
{
#ifdef TESSARY_TEST_HOOKS
    // Port 0 switches the exception off. url.port() is -1 when the address names no port, so only
    // an explicit port can match.
    if (m_publicLoopbackPort != 0 && url.port() == m_publicLoopbackPort && isLoopbackLiteral(url.host()))
        return false;
#endif
    return isPrivateNetworkHost(url.host());
}

std::optional<QString> PrivateNetworkPolicy::refusal(const QUrl &url) const
{
    // Goes through isPrivate rather than modelAddressRefusal so that the test hook counts here
    // too; the https rule still applies to that port.
    return refusalFor(url, isPrivate(url));
}

} // namespace tessary
