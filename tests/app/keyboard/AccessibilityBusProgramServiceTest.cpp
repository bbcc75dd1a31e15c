// The program as a screen reader meets it: the program runs in a child process on a virtual display, signed in to
// the seeded stand-in, with its accessibility bridge on a private accessibility bus (a session bus of the test's
// own, whose at-spi bus launcher starts the accessibility bus and its registry as on a desktop). The test reads the
// program's tree over that bus, as a screen reader does, and presses the sidebar's Films by its accessible name:
// below the window nothing is a window of its own, every field a person types in has a text role, every button and
// sheet on show has a name, and the Films page's idea field is a text field. In Settings › Connections it fills the
// add-service form through the fields' text interface, as a screen reader or dictation does, and "Test and add"
// follows.
#include "Tessary/app/MainWindow.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ChildCase.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

constexpr char kChildVariable[] = "TESSARY_TEST_ACCESSIBILITY_BUS_CHILD";
constexpr char kChildReady[] = "program on the accessibility bus";

// The accessibility bus's roles and states the checks read (their numbers are the bus protocol's).
enum Role : uint {
    dialogRole = 16,
    frameRole = 23,
    passwordTextRole = 40,
    pushButtonRole = 43,
    spinButtonRole = 52,
    textRole = 61,
    windowRole = 69,
    entryRole = 79,
    comboBoxRole = 11,
};
constexpr uint kEditableState = 7;
constexpr uint kEnabledState = 8;
constexpr uint kShowingState = 25;

constexpr char kAccessible[] = "org.a11y.atspi.Accessible";

struct BusNode {
    QString service;
    QString path;
};

// One object on the tree as the bus gives it, with the chain of roles above it.
struct ReadNode {
    BusNode node;
    uint role = 0;
    QString roleName;
    QString name;
    QString description;
    bool showing = false;
    bool editable = false;
    bool enabled = false;
    QList<uint> above;
};

class AccessibilityBus {
public:
    explicit AccessibilityBus(QDBusConnection connection) : m_connection(std::move(connection)) {}

    [[nodiscard]] bool connected() const { return m_connection.isConnected(); }

    [[nodiscard]] QDBusMessage call(const BusNode &node, const char *interface, const char *method,
                                    const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, QString::fromLatin1(interface),
                                                              QString::fromLatin1(method));
        message.setArguments(arguments);
        return m_connection.call(message, QDBus::Block, 30'000);
    }

    [[nodiscard]] std::vector<BusNode> children(const BusNode &node) const
    {
        const QDBusMessage reply = call(node, kAccessible, "GetChildren");
        std::vector<BusNode> found;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        const auto list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            found.push_back(BusNode{service, path.path()});
        }
        list.endArray();
        return found;
    }

    [[nodiscard]] QString text(const BusNode &node, const char *property) const
    {
        const QDBusMessage reply = call(node, "org.freedesktop.DBus.Properties", "Get",
                                        {QString::fromLatin1(kAccessible), QString::fromLatin1(property)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    [[nodiscard]] ReadNode read(const BusNode &node, QList<uint> above) const
    {
        ReadNode read{node, 0, {}, text(node, "Name"), text(node, "Description"), false, false, false, std::move(above)};
        const QDBusMessage role = call(node, kAccessible, "GetRole");
        if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
            read.role = role.arguments().constFirst().toUInt();
        const QDBusMessage roleName = call(node, kAccessible, "GetRoleName");
        if (roleName.type() == QDBusMessage::ReplyMessage && !roleName.arguments().isEmpty())
            read.roleName = roleName.arguments().constFirst().toString();
        const QDBusMessage state = call(node, kAccessible, "GetState");
        if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
            QList<uint> words;
            const auto list = state.arguments().constFirst().value<QDBusArgument>();
            list >> words;
            const auto has = [&](uint bit) { return words.size() > int(bit / 32) && (words[bit / 32] >> (bit % 32)) & 1u; };
            read.showing = has(kShowingState);
            read.editable = has(kEditableState);
            read.enabled = has(kEnabledState);
        }
        return read;
    }

    // Every object on show below `root` (a part not on show is not walked into: a screen reader does not read it).
    [[nodiscard]] std::vector<ReadNode> walk(const BusNode &root) const
    {
        std::vector<ReadNode> found;
        std::function<void(const BusNode &, const QList<uint> &, int)> visit = [&](const BusNode &node,
                                                                                  const QList<uint> &above, int depth) {
            if (depth > 100)
                return;
            ReadNode read = this->read(node, above);
            const bool walkOn = read.showing || depth == 0;
            QList<uint> chain = above;
            chain << read.role;
            found.push_back(std::move(read));
            if (!walkOn)
                return;
            for (const BusNode &child : children(node))
                visit(child, chain, depth + 1);
        };
        visit(root, {}, 0);
        return found;
    }

    // The applications the registry lists.
    [[nodiscard]] std::vector<BusNode> applications() const
    {
        return children(BusNode{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
    }

    // Puts `text` into the field `node` through its editable text interface, as a screen reader or dictation does;
    // what went wrong otherwise.
    [[nodiscard]] QString setText(const BusNode &node, const QString &text) const
    {
        const QDBusMessage reply = call(node, "org.a11y.atspi.EditableText", "SetTextContents", {text});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool())
            return {};
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QStringLiteral("the text was refused");
    }

    // Presses `node` as a screen reader does, by its first action; what went wrong otherwise.
    [[nodiscard]] QString press(const BusNode &node) const
    {
        const QDBusMessage reply = call(node, "org.a11y.atspi.Action", "DoAction", {QVariant::fromValue(0)});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool())
            return {};
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QStringLiteral("the press was refused");
    }

private:
    QDBusConnection m_connection;
};

QString describe(const ReadNode &node)
{
    return QStringLiteral("%1 \"%2\"%3 (%4)").arg(node.roleName, node.name,
        node.enabled ? QString() : QStringLiteral(" dimmed"), node.node.path);
}

// What a screen reader would misread on the tree: a window inside a window, a field read as something else than a
// field, a button or a sheet without a name.
QStringList faultsOf(const std::vector<ReadNode> &tree)
{
    QStringList faults;
    for (const ReadNode &node : tree) {
        if (!node.showing)
            continue;
        const bool belowAWindow = std::any_of(node.above.begin(), node.above.end(),
            [](uint role) { return role == frameRole || role == windowRole || role == dialogRole; });
        if (belowAWindow && (node.role == frameRole || node.role == windowRole))
            faults << describe(node) + QStringLiteral(" is a window inside a window");
        if (node.editable && node.role != textRole && node.role != entryRole && node.role != passwordTextRole
            && node.role != spinButtonRole && node.role != comboBoxRole)
            faults << describe(node) + QStringLiteral(" takes typing but is not read as a field");
        if (node.role == pushButtonRole && node.name.trimmed().isEmpty() && node.description.trimmed().isEmpty())
            faults << describe(node) + QStringLiteral(" is a button without a name");
        if (node.role == dialogRole && node.name.trimmed().isEmpty())
            faults << describe(node) + QStringLiteral(" is a sheet without a name");
    }
    return faults;
}

const ReadNode *named(const std::vector<ReadNode> &tree, const QString &name, const std::function<bool(const ReadNode &)> &also = {})
{
    for (const ReadNode &node : tree) {
        if (node.showing && node.name == name && (!also || also(node)))
            return &node;
    }
    return nullptr;
}

QString namesOf(const std::vector<ReadNode> &tree)
{
    QStringList names;
    for (const ReadNode &node : tree) {
        if (node.showing && (!node.name.isEmpty() || node.role == frameRole))
            names << describe(node);
    }
    return names.join(QStringLiteral("\n"));
}

// A private session bus: the dbus daemon of the system, on an address of its own, ended with the test.
struct SessionBus {
    SessionBus()
    {
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted())
            return;
        QByteArray said;
        (void)QTest::qWaitFor([&] {
            said += daemon.readAllStandardOutput();
            return said.contains('\n') || daemon.state() == QProcess::NotRunning;
        }, 30'000);
        address = QString::fromUtf8(said.trimmed());
    }
    ~SessionBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("tessary-test-accessibility"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tessary-test-session"));
        daemon.terminate();
        if (!daemon.waitForFinished(10'000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }
    QProcess daemon;
    QString address;
};

// The program in a child process on a virtual display (the child case `child` of this file), its accessibility bridge
// on the accessibility bus of a private session bus, and the test on that bus as a screen reader.
struct ProgramOnTheBus {
    // Starts it and returns once the program is on the registry (a fatal failure otherwise, a listed need missing
    // included, or a skip when no virtual display could start: call it in ASSERT_NO_FATAL_FAILURE and return when
    // IsSkipped()).
    void start(const char *child)
    {
        ASSERT_LISTED_INSTALLED("dbus-daemon", "Xvfb", "xauth", "/usr/libexec/at-spi-bus-launcher");
        ASSERT_FALSE(session.address.isEmpty()) << "a private session bus";
        QDBusConnection sessionConnection = QDBusConnection::connectToBus(session.address, QStringLiteral("tessary-test-session"));
        ASSERT_TRUE(sessionConnection.isConnected()) << sessionConnection.lastError().message().toStdString();

        QProcessEnvironment environment = childCaseEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(child));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address);
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("bash"),
                      {qEnvironmentVariable("TESSARY_SOURCE_DIR") + QStringLiteral("/tests/support/in-xvfb.sh"),
                       QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=AccessibilityBusProgramService.ChildProgramOnTheBus")});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray said;
        const bool ready = QTest::qWaitFor([&] {
            said += process.readAllStandardOutput();
            return said.contains(kChildReady) || process.state() == QProcess::NotRunning;
        }, 300'000);
        if (process.state() == QProcess::NotRunning && process.exitCode() == 77)
            GTEST_SKIP() << "no virtual display could be started: " << said.toStdString();
        ASSERT_TRUE(ready && said.contains(kChildReady)) << said.toStdString();

        // The accessibility bus, as a screen reader finds it.
        const QDBusMessage addressReply = sessionConnection.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        ASSERT_EQ(addressReply.type(), QDBusMessage::ReplyMessage) << addressReply.errorMessage().toStdString();
        bus.emplace(QDBusConnection::connectToBus(addressReply.arguments().constFirst().toString(),
                                                  QStringLiteral("tessary-test-accessibility")));
        ASSERT_TRUE(bus->connected());
        std::vector<BusNode> applications;
        ASSERT_TRUE(waitUntil([&] { return !(applications = bus->applications()).empty(); }, 60s))
            << "the program is on the registry";
        ASSERT_EQ(applications.size(), 1u) << "only the program is on this bus";
        program = applications.front();
    }

    // The child ends when its input closes (a signal would reach the display's script, not the program).
    ~ProgramOnTheBus()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            // The event loop runs meanwhile: the buses may ask this process something while the program leaves them.
            if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120'000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }

    SessionBus session;
    QProcess process;
    std::optional<AccessibilityBus> bus;
    BusNode program;
};

} // namespace

TEST(AccessibilityBusProgramService, AScreenReaderReadsTrueRolesAndNamesAndPressesItsWayToTheFilmsPage)
{
    ProgramOnTheBus onBus;
    ASSERT_NO_FATAL_FAILURE(onBus.start("home"));
    if (IsSkipped())
        return;
    const AccessibilityBus &bus = *onBus.bus;
    const BusNode program = onBus.program;

    // Home, as the program opens.
    std::vector<ReadNode> tree;
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(program);
        return named(tree, QStringLiteral("Message"), [](const ReadNode &node) { return node.editable; }) != nullptr;
    }, 60s)) << namesOf(tree).toStdString();
    EXPECT_EQ(faultsOf(tree).join(u'\n').toStdString(), "") << "on Home";

    // A new person is asked first whether to share usage statistics; the question is answered by its button's name.
    const ReadNode *dontShare = named(tree, QStringLiteral("Don't share"), [](const ReadNode &node) { return node.role == pushButtonRole; });
    ASSERT_NE(dontShare, nullptr) << namesOf(tree).toStdString();
    const QString answered = bus.press(dontShare->node);
    ASSERT_TRUE(answered.isEmpty()) << describe(*dontShare).toStdString() << ": " << answered.toStdString();

    // The sidebar's Film, under its CREATE heading as the tree reads, pressed by its name once the question is gone.
    const auto sidebarFilm = [&]() -> const ReadNode * {
        bool underCreate = false;
        for (const ReadNode &node : tree) {
            if (node.showing && node.name == QStringLiteral("CREATE"))
                underCreate = true;
            else if (underCreate && node.showing && node.enabled && node.role == pushButtonRole && node.name == QStringLiteral("Film"))
                return &node;
        }
        return nullptr;
    };
    const ReadNode *film = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(program);
        return (film = sidebarFilm()) != nullptr;
    }, 60s)) << namesOf(tree).toStdString();
    const QString pressed = bus.press(film->node);
    ASSERT_TRUE(pressed.isEmpty()) << describe(*film).toStdString() << ": " << pressed.toStdString();
    const ReadNode *idea = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(program);
        return (idea = named(tree, QStringLiteral("Your idea in one line"))) != nullptr;
    }, 60s)) << namesOf(tree).toStdString();
    EXPECT_TRUE(idea->role == textRole || idea->role == entryRole) << describe(*idea).toStdString();
    EXPECT_TRUE(idea->editable) << describe(*idea).toStdString();
    EXPECT_EQ(faultsOf(tree).join(u'\n').toStdString(), "") << "on the Films page\n" << namesOf(tree).toStdString();
}

// Settings › Connections read over the bus: "Connect manually with a key…" and "Add service" pressed by their names,
// the add-service form's Name and Web address filled through their text interface (as a screen reader or dictation
// fills a field), and "Test and add" is enabled, as it is for the same words typed.
TEST(AccessibilityBusProgramService, TheAddServiceFormFollowsFieldsFilledThroughTheirTextInterface)
{
    ProgramOnTheBus onBus;
    ASSERT_NO_FATAL_FAILURE(onBus.start("settings"));
    if (IsSkipped())
        return;
    const AccessibilityBus &bus = *onBus.bus;
    std::vector<ReadNode> tree;
    const auto pressNamed = [&](const QString &name) {
        const ReadNode *found = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(onBus.program);
            return (found = named(tree, name, [](const ReadNode &node) { return node.enabled; })) != nullptr;
        }, 60s)) << name.toStdString() << "\n" << namesOf(tree).toStdString();
        const QString pressed = bus.press(found->node);
        ASSERT_TRUE(pressed.isEmpty()) << describe(*found).toStdString() << ": " << pressed.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(pressNamed(QStringLiteral("Connect manually with a key…")));
    ASSERT_NO_FATAL_FAILURE(pressNamed(QStringLiteral("Add service")));
    const auto field = [&](const QString &name) {
        return named(tree, name, [](const ReadNode &node) { return node.editable; });
    };
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(onBus.program);
        return field(QStringLiteral("Name")) && field(QStringLiteral("Web address"));
    }, 60s)) << namesOf(tree).toStdString();
    const ReadNode *testAndAdd = named(tree, QStringLiteral("Test and add"));
    ASSERT_NE(testAndAdd, nullptr) << namesOf(tree).toStdString();
    EXPECT_FALSE(testAndAdd->enabled) << "nothing to test yet";
    const struct {
        const char *name;
        const char *text;
    } fills[] = {{"Name", "Sketch service"}, {"Web address", "https://sketch.example/mcp"}};
    for (const auto &fill : fills) {
        const ReadNode *into = field(QString::fromUtf8(fill.name));
        ASSERT_NE(into, nullptr) << fill.name;
        const QString refused = bus.setText(into->node, QString::fromUtf8(fill.text));
        EXPECT_TRUE(refused.isEmpty()) << fill.name << ": " << refused.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(onBus.program);
        testAndAdd = named(tree, QStringLiteral("Test and add"));
        return testAndAdd && testAndAdd->enabled;
    }, 30s)) << namesOf(tree).toStdString();
    EXPECT_EQ(bus.text(field(QStringLiteral("Web address"))->node, "Name"), QStringLiteral("Web address"));
}

// The child of the cases above (skipped in any other run): the program as main() starts it, signed in to the seeded
// stand-in, its window on the virtual display (for "settings", Settings open on Connections, as its menu command
// opens it); it says when Home lists the account's films and runs the event loop until its input closes.
TEST(AccessibilityBusProgramService, ChildProgramOnTheBus)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run by the cases above";
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    started.window().resize(1280, 800);
    started.window().activateWindow();
    if (qEnvironmentVariable(kChildVariable) == u"settings") {
        if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
            consent->escapeButton()->click();
        started.model().openSettingsWindow(QStringLiteral("connections"));
    }
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&input] {
        char byte = 0;
        if (::read(0, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::fprintf(stdout, "%s\n", kChildReady);
    std::fflush(stdout);
    QApplication::exec();
    started.program.reset();
}
