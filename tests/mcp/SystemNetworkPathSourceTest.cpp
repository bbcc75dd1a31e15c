// The system's network path: NetworkManager's state decides where it tells (connected beyond the local link or
// not), the interfaces where it does not or NetworkManager is missing; the state is read when the source starts and
// followed through NetworkManager's property changes until it stops. Against a NetworkManager of the test's own on
// a private bus.
#include "Tessary/mcp/SiteDomainNetworkWatch.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kPath[] = "/org/freedesktop/NetworkManager";

// NetworkManager's overall state, read through the properties interface.
class FakeNetworkManager final : public QDBusVirtualObject {
public:
    uint state = 20;
    int reads = 0;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")
            || message.member() != QLatin1String("Get") || message.arguments().size() != 2)
            return false;
        ++reads;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(state)))));
        return true;
    }

    QString introspect(const QString &) const override { return {}; }

    void announce(const QDBusConnection &connection, const QString &interface, uint newState)
    {
        state = newState;
        QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(kPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        changed << interface << QVariantMap{{QStringLiteral("State"), QVariant::fromValue(newState)}} << QStringList{};
        connection.send(changed);
    }
};

struct Reports {
    std::vector<NetworkPath::Status> statuses;
    explicit Reports(SystemNetworkPathSource &source)
    {
        QObject::connect(&source, &NetworkPathSource::pathChanged, &source,
            [this](const NetworkPath &path) { statuses.push_back(path.status); });
    }
};

} // namespace

TEST(NetworkPathStatus, NetworkManagersStateDecidesWhereItTellsTheInterfacesOtherwise)
{
    using Status = NetworkPath::Status;
    struct Case {
        std::optional<uint> state;
        bool anyInterfaceUp;
        Status expected;
    };
    const Case cases[] = {
        {70, false, Status::satisfied},   // connected globally
        {60, false, Status::satisfied},   // to the site
        {50, true, Status::unsatisfied},  // to the local link only
        {30, true, Status::unsatisfied},  // disconnecting
        {20, true, Status::unsatisfied},  // disconnected
        {40, true, Status::satisfied},    // connecting: the interfaces decide
        {40, false, Status::unsatisfied},
        {10, true, Status::satisfied},    // asleep
        {0, false, Status::unsatisfied},  // unknown
        {std::nullopt, true, Status::satisfied},
        {std::nullopt, false, Status::unsatisfied},
        {65, true, Status::satisfied},    // a state of a later NetworkManager: the interfaces decide
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state ? int(*c.state) : -1);
        EXPECT_EQ(networkPathStatus(c.state, c.anyInterfaceUp), c.expected);
    }
}

TEST(SystemNetworkPathSource, ReadsNetworkManagersStateOnStartAndFollowsItUntilItStops)
{
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection manager = bus.connect(QStringLiteral("fake-network-manager"));
    FakeNetworkManager networkManager;
    ASSERT_TRUE(manager.registerVirtualObject(QString::fromLatin1(kPath), &networkManager));
    ASSERT_TRUE(manager.registerService(QString::fromLatin1(kService)));

    SystemNetworkPathSource source(bus.connect(QStringLiteral("path-source")));
    Reports reports(source);
    source.start();
    // The first path comes at once; the state read follows it: disconnected, whatever the interfaces say.
    ASSERT_FALSE(reports.statuses.empty());
    ASSERT_TRUE(test::waitUntil([&] { return reports.statuses.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(networkManager.reads, 1);
    EXPECT_EQ(reports.statuses.back(), NetworkPath::Status::unsatisfied);

    networkManager.announce(manager, QString::fromLatin1(kService), 70);
    ASSERT_TRUE(test::waitUntil([&] { return reports.statuses.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(reports.statuses.back(), NetworkPath::Status::satisfied);
    EXPECT_EQ(source.currentPath().status, NetworkPath::Status::satisfied);

    // Another interface's properties and an unchanged state are no new path.
    networkManager.announce(manager, QStringLiteral("org.freedesktop.NetworkManager.Device"), 20);
    networkManager.announce(manager, QString::fromLatin1(kService), 70);
    networkManager.announce(manager, QString::fromLatin1(kService), 50);
    ASSERT_TRUE(test::waitUntil([&] { return reports.statuses.size() == 4; }, std::chrono::seconds(5)));
    EXPECT_EQ(reports.statuses.back(), NetworkPath::Status::unsatisfied);

    source.stop();
    networkManager.announce(manager, QString::fromLatin1(kService), 70);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(reports.statuses.size(), 4u);
}

TEST(SystemNetworkPathSource, WithoutNetworkManagerTheInterfacesDecide)
{
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    SystemNetworkPathSource source(bus.connect(QStringLiteral("path-source")));
    Reports reports(source);
    source.start();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(reports.statuses.size(), 1u);
    EXPECT_EQ(reports.statuses.front(), source.currentPath().interfaces.isEmpty() ? NetworkPath::Status::unsatisfied
                                                                                  : NetworkPath::Status::satisfied);
    source.stop();
}
