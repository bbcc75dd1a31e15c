// The program as a screen reader meets it: the program runs in a child process on a virtual display, signed in to
// the seeded stand-in, with its accessibility bridge on a private accessibility bus (a session bus of the test's
// own, whose at-spi bus launcher starts the accessibility bus and its registry as on a desktop). The test reads the
// program's tree over that bus, as a screen reader does, and presses the sidebar's Films by its accessible name:
// below the window nothing is a window of its own, every field a person types in has a text role, every button and
// sheet on show has a name, and the Films page's idea field is a text field. A new person's first clicks on the
// Music, Image and Video pages reach the field and the chips, not the first-run bubble; every menu button opens its
// menu by its action at once, the menu named by it and a choice's chosen row checked. In Settings › Connections
// it fills the add-service form through the fields' text interface, as a screen reader or dictation does, and "Test
// and add" follows.
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/ChildCase.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QDBusArgument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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
constexpr uint checkBoxRole = 7;
constexpr uint menuItemRole = 35;
constexpr uint menuBarRole = 34;
constexpr uint popupMenuRole = 41;
constexpr uint radioButtonRole = 44;
constexpr uint pageTabRole = 37;
constexpr uint kCheckedState = 4;
constexpr uint kExpandedState = 10;
constexpr uint kFocusedState = 12;
constexpr uint kSelectedState = 23;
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
    bool checked = false;
    bool expanded = false;
    bool focused = false;
    bool selected = false;
    // Where it lies on the screen.
    QRect extents;
    // Its place in the walk's list of the node it lies in (none at the root).
    std::optional<std::size_t> parent;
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

    // The object the bus names as `node`'s parent (its Parent property), as a screen reader climbs from it.
    [[nodiscard]] BusNode parentOf(const BusNode &node) const
    {
        const QDBusMessage reply = call(node, "org.freedesktop.DBus.Properties", "Get",
                                        {QString::fromLatin1(kAccessible), QStringLiteral("Parent")});
        BusNode parent;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return parent;
        const auto value = reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
        QDBusObjectPath path;
        value.beginStructure();
        value >> parent.service >> path;
        value.endStructure();
        parent.path = path.path();
        return parent;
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
            read.checked = has(kCheckedState);
            read.expanded = has(kExpandedState);
            read.focused = has(kFocusedState);
            read.selected = has(kSelectedState);
        }
        const QDBusMessage extents = call(node, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(uint(0))});
        if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
            const auto box = extents.arguments().constFirst().value<QDBusArgument>();
            int x = 0, y = 0, width = 0, height = 0;
            box.beginStructure();
            box >> x >> y >> width >> height;
            box.endStructure();
            read.extents = QRect(x, y, width, height);
        }
        return read;
    }

    // Every object on show below `root` (a part not on show is not walked into: a screen reader does not read it).
    [[nodiscard]] std::vector<ReadNode> walk(const BusNode &root) const
    {
        std::vector<ReadNode> found;
        std::function<void(const BusNode &, const QList<uint> &, int, std::optional<std::size_t>)> visit
            = [&](const BusNode &node, const QList<uint> &above, int depth, std::optional<std::size_t> parent) {
            if (depth > 100)
                return;
            ReadNode read = this->read(node, above);
            read.parent = parent;
            const bool walkOn = read.showing || depth == 0;
            QList<uint> chain = above;
            chain << read.role;
            found.push_back(std::move(read));
            const std::size_t here = found.size() - 1;
            if (!walkOn)
                return;
            for (const BusNode &child : children(node))
                visit(child, chain, depth + 1, here);
        };
        visit(root, {}, 0, std::nullopt);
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

    // Does the action named `action` ("ShowMenu", "Press") of `node`; what went wrong otherwise: an action missing,
    // refused, or not answered within `answer` (a menu waiting in an event loop of its own keeps the answer back).
    [[nodiscard]] QString act(const BusNode &node, const QString &action, std::chrono::milliseconds answer = 30s) const
    {
        const QDBusMessage count = call(node, "org.freedesktop.DBus.Properties", "Get",
                                        {QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")});
        const int actions = count.type() == QDBusMessage::ReplyMessage && !count.arguments().isEmpty()
            ? count.arguments().constFirst().value<QDBusVariant>().variant().toInt() : 0;
        QStringList names;
        for (int index = 0; index < actions; ++index) {
            const QDBusMessage name = call(node, "org.a11y.atspi.Action", "GetName", {QVariant::fromValue(index)});
            names << (name.arguments().isEmpty() ? QString() : name.arguments().constFirst().toString());
            if (names.back() != action)
                continue;
            QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path,
                QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
            message.setArguments({QVariant::fromValue(index)});
            const QDBusMessage reply = m_connection.call(message, QDBus::Block, int(answer.count()));
            if (reply.type() == QDBusMessage::ErrorMessage)
                return reply.errorMessage();
            return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool() ? QString() : QStringLiteral("refused");
        }
        return QStringLiteral("no action %1 among [%2]").arg(action, names.join(u',' ));
    }

private:
    QDBusConnection m_connection;
};

QString describe(const ReadNode &node)
{
    const QRect &at = node.extents;
    return QStringLiteral("%1 \"%2\"%3%4 (%5) at %6,%7 %8x%9").arg(node.roleName, node.name,
        node.enabled ? QString() : QStringLiteral(" dimmed"),
        (node.focused ? QStringLiteral(" focused") : QString()) + (node.checked ? QStringLiteral(" checked") : QString()),
        node.node.path)
        .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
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

QString namesOf(const std::vector<ReadNode> &tree);

// Waits for a node of `name` that takes input under `program` (and is `also`, when given) and presses it by its first
// action, as a screen reader does; `tree` is the walk it was found in.
void pressNamed(const AccessibilityBus &bus, const BusNode &program, const QString &name, std::vector<ReadNode> &tree,
    const std::function<bool(const ReadNode &)> &also = {})
{
    const ReadNode *found = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(program);
        return (found = named(tree, name, [&also](const ReadNode &node) { return node.enabled && (!also || also(node)); }))
            != nullptr;
    }, 60s)) << name.toStdString() << "\n" << namesOf(tree).toStdString();
    const QString pressed = bus.press(found->node);
    ASSERT_TRUE(pressed.isEmpty()) << describe(*found).toStdString() << ": " << pressed.toStdString();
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

} // namespace

// The sidebar's entry of that name under its CREATE heading, as the tree reads.
const ReadNode *sidebarEntry(const std::vector<ReadNode> &tree, const QString &name)
{
    bool underCreate = false;
    for (const ReadNode &node : tree) {
        if (node.showing && node.name == QStringLiteral("CREATE"))
            underCreate = true;
        else if (underCreate && node.showing && node.enabled && node.role == pushButtonRole && node.name == name)
            return &node;
    }
    return nullptr;
}

// Whether `node` lies below `ancestor` on the walked tree.
bool liesIn(const std::vector<ReadNode> &tree, const ReadNode &node, const ReadNode &ancestor)
{
    for (std::optional<std::size_t> up = node.parent; up; up = tree[*up].parent) {
        if (tree[*up].node.path == ancestor.node.path)
            return true;
    }
    return false;
}


// The composer's chips: the menu buttons in the card its field lies in (the field's parent's parent).
std::vector<ReadNode> composerChips(const std::vector<ReadNode> &tree, const ReadNode &field)
{
    std::vector<ReadNode> chips;
    std::optional<std::size_t> card = field.parent;
    if (card)
        card = tree[*card].parent;
    for (const ReadNode &node : tree) {
        if (card && node.showing && node.roleName == QStringLiteral("button menu") && liesIn(tree, node, tree[*card]))
            chips.push_back(node);
    }
    return chips;
}

// The program in a child process on a virtual display with its accessibility bridge on the bus of a private session,
// and the accessibility bus as a screen reader finds it. The child takes commands on its input, one a line (a click
// at a point of the screen, Escape to the open menu), and says "done" after each.
struct ProgramOnTheBus {
    SessionBus session;
    QProcess child;
    QByteArray said;
    std::optional<AccessibilityBus> bus;
    BusNode program;
    QString skipped;

    ~ProgramOnTheBus()
    {
        if (child.state() == QProcess::NotRunning)
            return;
        child.closeWriteChannel();
        // The event loop runs meanwhile: the buses may ask this process something while the program leaves them.
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120'000)) {
            child.kill();
            child.waitForFinished();
        }
    }

    // Starts the program and finds it on the bus; `skipped` says why not where no virtual display could be started.
    // `mode` is the child case's ("settings" opens Settings on Connections; "paid" and "menus" run in real time).
    void start(const char *mode = "home")
    {
        ASSERT_LISTED_INSTALLED("dbus-daemon", "Xvfb", "xauth", "/usr/libexec/at-spi-bus-launcher");
        ASSERT_FALSE(session.address.isEmpty()) << "a private session bus";
        QDBusConnection sessionConnection = QDBusConnection::connectToBus(session.address, QStringLiteral("tessary-test-session"));
        ASSERT_TRUE(sessionConnection.isConnected()) << sessionConnection.lastError().message().toStdString();

        QProcessEnvironment environment = childCaseEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(mode));
        // One stand-in for the test and the program: the test reads what the program sent in its log.
        environment.insert(QStringLiteral("TESSARY_QASERVICE_STATE"), QAService::fixtureStateDir());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address);
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral("bash"),
                    {qEnvironmentVariable("TESSARY_SOURCE_DIR") + QStringLiteral("/tests/support/in-xvfb.sh"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=AccessibilityBusProgramService.ChildProgramOnTheBus")});
        ASSERT_TRUE(child.waitForStarted());
        const bool ready = QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains(kChildReady) || child.state() == QProcess::NotRunning;
        }, 300'000);
        if (child.state() == QProcess::NotRunning && child.exitCode() == 77) {
            skipped = QStringLiteral("no virtual display could be started: ") + QString::fromUtf8(said);
            return;
        }
        ASSERT_TRUE(ready && said.contains(kChildReady)) << said.toStdString();
        said.clear();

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

    // Has the child do `command` and waits for its word that it did.
    void tell(const QByteArray &command)
    {
        child.write(command + '\n');
        ASSERT_TRUE(QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains("done\n") || child.state() == QProcess::NotRunning;
        }, 60'000)) << command.toStdString();
        ASSERT_TRUE(said.contains("done\n")) << command.toStdString() << ": " << said.toStdString();
        said.remove(0, said.indexOf("done\n") + 5);
    }

    // Has the child do `command` and gives back what it printed before its word that it did.
    [[nodiscard]] QByteArray ask(const QByteArray &command)
    {
        child.write(command + '\n');
        const bool answered = QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains("done\n") || child.state() == QProcess::NotRunning;
        }, 60'000);
        EXPECT_TRUE(answered && said.contains("done\n")) << command.toStdString() << ": " << said.toStdString();
        const QByteArray answer = said.left(std::max<qsizetype>(said.indexOf("done\n"), 0)).trimmed();
        said.remove(0, said.contains("done\n") ? said.indexOf("done\n") + 5 : said.size());
        return answer;
    }

    // A new person is asked first whether to share usage statistics: answered by its button's name.
    void answerUsageQuestion()
    {
        std::vector<ReadNode> tree;
        const ReadNode *dontShare = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus->walk(program);
            return (dontShare = named(tree, QStringLiteral("Don't share"),
                        [](const ReadNode &node) { return node.role == pushButtonRole; })) != nullptr;
        }, 60s)) << namesOf(tree).toStdString();
        const QString answered = bus->press(dontShare->node);
        ASSERT_TRUE(answered.isEmpty()) << describe(*dontShare).toStdString() << ": " << answered.toStdString();
    }

    // Presses the sidebar's entry `name` by its accessible action once it is there.
    void openFromSidebar(const QString &name)
    {
        std::vector<ReadNode> tree;
        const ReadNode *entry = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus->walk(program);
            return (entry = sidebarEntry(tree, name)) != nullptr;
        }, 60s)) << namesOf(tree).toStdString();
        const QString answered = bus->press(entry->node);
        ASSERT_TRUE(answered.isEmpty()) << describe(*entry).toStdString() << ": " << answered.toStdString();
    }

    // A click at the middle of `area` (screen coordinates), through the window system as a person's.
    void click(const QRect &area)
    {
        tell(QStringLiteral("click %1 %2").arg(area.center().x()).arg(area.center().y()).toUtf8());
    }
};

TEST(AccessibilityBusProgramService, AScreenReaderReadsTrueRolesAndNamesAndPressesItsWayToTheFilmsPage)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start());
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    const BusNode program = running.program;

    // Home, as the program opens.
    std::vector<ReadNode> tree;
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(program);
        return named(tree, QStringLiteral("Message"), [](const ReadNode &node) { return node.editable; }) != nullptr;
    }, 60s)) << namesOf(tree).toStdString();
    EXPECT_EQ(faultsOf(tree).join(u'\n').toStdString(), "") << "on Home";

    // A new person is asked first whether to share usage statistics: with the keyboard in the question (the window
    // manager's part), the one node focused is its default answer, a named button; then the sidebar's Film, under
    // its CREATE heading as the tree reads, is pressed by its name.
    ASSERT_NO_FATAL_FAILURE(running.tell("activate"));
    QStringList focused;
    ASSERT_TRUE(waitUntil([&] {
        focused.clear();
        for (const ReadNode &node : bus.walk(program)) {
            if (node.showing && node.focused && node.role != frameRole && node.roleName != QStringLiteral("alert"))
                focused << describe(node);
        }
        return !focused.isEmpty();
    }, 30s)) << "something has the keyboard";
    ASSERT_EQ(focused.size(), 1) << focused.join(u'\n').toStdString();
    EXPECT_TRUE(focused.front().startsWith(QStringLiteral("push button \"Share\""))) << focused.front().toStdString();
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());
    ASSERT_NO_FATAL_FAILURE(running.openFromSidebar(QStringLiteral("Film")));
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
    if (!onBus.skipped.isEmpty())
        GTEST_SKIP() << onBus.skipped.toStdString();
    const AccessibilityBus &bus = *onBus.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(pressNamed(bus, onBus.program, QStringLiteral("Connect manually with a key…"), tree));
    ASSERT_NO_FATAL_FAILURE(pressNamed(bus, onBus.program, QStringLiteral("Add service"), tree));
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

// Home's "Make the same" and a trend of its picker, "Dance", pressed by their actions as a screen reader presses them:
// the trend's own sheet opens, as it does for a click on the card's picture.
TEST(AccessibilityBusProgramService, MakeTheSameAndATrendOfItsPickerOpenByTheirActions)
{
    ProgramOnTheBus onBus;
    ASSERT_NO_FATAL_FAILURE(onBus.start());
    if (!onBus.skipped.isEmpty())
        GTEST_SKIP() << onBus.skipped.toStdString();
    ASSERT_NO_FATAL_FAILURE(onBus.answerUsageQuestion());
    const AccessibilityBus &bus = *onBus.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(pressNamed(bus, onBus.program, QStringLiteral("Make the same"), tree));
    // The picker's card, in its sheet (Home's shelf behind it has a "Dance" card too).
    ASSERT_NO_FATAL_FAILURE(pressNamed(bus, onBus.program, QStringLiteral("Dance"), tree,
        [](const ReadNode &node) { return node.above.contains(dialogRole); }));
    EXPECT_TRUE(waitUntil([&] {
        tree = bus.walk(onBus.program);
        return named(tree, QStringLiteral("Your photo dances.")) != nullptr;
    }, 60s)) << namesOf(tree).toStdString();
}

// A control that checks does by its accessible action what a click does, by either of its actions ("Toggle", which a
// screen reader offers for a check box, and "Press"), and then says what the screen shows: the top bar's Search
// opens the search and closes it, its Inspector shows the film's inspector and hides it, and a song's take chooser
// "1" / "2" chooses that take (the other then unchecked). Qt's own face of such a button only flipped its state.
TEST(AccessibilityBusProgramService, ACheckingControlsActionDoesWhatItsClickDoesAndItsStateFollowsTheScreen)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start());
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());
    const auto checks = [](const ReadNode &node) { return node.role == checkBoxRole || node.role == radioButtonRole; };
    // The control named `name` that checks, once it is on show (and `also`, when given).
    const auto control = [&](const QString &name, const std::function<bool(const ReadNode &)> &also = {}) {
        std::optional<ReadNode> found;
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            const ReadNode *node = named(tree, name, [&](const ReadNode &each) { return checks(each) && each.enabled && (!also || also(each)); });
            found = node ? std::optional(*node) : std::nullopt;
            return found.has_value();
        }, 60s)) << name.toStdString() << "\n" << namesOf(tree).toStdString();
        return found;
    };
    const QString searchField = QStringLiteral("Find a film, a piece of work or a tool");
    const auto searchOpen = [&] { return named(tree, searchField, [](const ReadNode &node) { return node.editable; }) != nullptr; };

    // Search: opened by Toggle, closed by Press; its state as the search is.
    for (const char *action : {"Toggle", "Press"}) {
        SCOPED_TRACE(action);
        const std::optional<ReadNode> search = control(QStringLiteral("Search"));
        ASSERT_TRUE(search.has_value());
        const bool wasOpen = searchOpen();
        EXPECT_EQ(search->checked, wasOpen) << describe(*search).toStdString();
        const QString refused = bus.act(search->node, QString::fromLatin1(action));
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            return searchOpen() != wasOpen;
        }, 30s)) << (wasOpen ? "the search closes" : "the search opens") << "\n" << namesOf(tree).toStdString();
        EXPECT_EQ(bus.read(search->node, {}).checked, !wasOpen);
    }

    // Inspector, on a film's production step: the inspector shown and hidden as it says.
    ASSERT_NO_FATAL_FAILURE(running.tell("film th-seed-lighthouse"));
    ASSERT_NO_FATAL_FAILURE(pressNamed(bus, running.program, QStringLiteral("Frames"), tree));
    for (const char *action : {"Toggle", "Press", "Toggle"}) {
        SCOPED_TRACE(action);
        const std::optional<ReadNode> inspector = control(QStringLiteral("Inspector"));
        ASSERT_TRUE(inspector.has_value());
        const bool wasShown = running.ask("shown productionInspector") == "shown 1";
        EXPECT_EQ(inspector->checked, wasShown) << describe(*inspector).toStdString();
        const QString refused = bus.act(inspector->node, QString::fromLatin1(action));
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        EXPECT_TRUE(waitUntil([&] { return (running.ask("shown productionInspector") == "shown 1") != wasShown; }, 30s))
            << (wasShown ? "the inspector hides" : "the inspector shows");
        EXPECT_TRUE(waitUntil([&] { return bus.read(inspector->node, {}).checked != wasShown; }, 30s))
            << describe(bus.read(inspector->node, {})).toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(pressNamed(bus, running.program, QStringLiteral("Back to Home"), tree));

    // A song's takes on the Music page ("Harbour Lights", two of one request): the other take chosen by each action.
    ASSERT_NO_FATAL_FAILURE(running.openFromSidebar(QStringLiteral("Music")));
    for (const char *action : {"Toggle", "Press"}) {
        SCOPED_TRACE(action);
        const std::optional<ReadNode> first = control(QStringLiteral("1"));
        const std::optional<ReadNode> second = control(QStringLiteral("2"));
        ASSERT_TRUE(first && second);
        ASSERT_NE(first->checked, second->checked) << describe(*first).toStdString() << " / " << describe(*second).toStdString();
        const QString other = first->checked ? QStringLiteral("2") : QStringLiteral("1");
        const QString refused = bus.act((first->checked ? second : first)->node, QString::fromLatin1(action));
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        // The row is drawn again for the take chosen: its chips are read afresh.
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            const ReadNode *chosen = named(tree, other, checks);
            const ReadNode *left = named(tree, other == u"2" ? QStringLiteral("1") : QStringLiteral("2"), checks);
            return chosen && left && chosen->checked && !left->checked;
        }, 30s)) << "take " << other.toStdString() << " chosen\n" << namesOf(tree).toStdString();
    }
}

namespace {

// One exclusive choice on show, as the program reports it.
struct ShownChoice {
    struct Button {
        QString name;
        QRect place;
        bool checked = false;
    };
    QString id;
    QString kind;
    int chosen = -1;
    int choicesMade = 0;
    int presses = 0;
    std::vector<Button> buttons;
};

std::vector<ShownChoice> shownChoices(const QByteArray &said)
{
    std::vector<ShownChoice> choices;
    for (const QByteArray &line : said.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() < 8 || fields[0] != "choice")
            continue;
        ShownChoice choice{QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]), fields[3].toInt(), fields[4].toInt(),
            fields[5].toInt(), {}};
        for (qsizetype index = 6; index < fields.size(); ++index) {
            const QList<QByteArray> parts = fields[index].split('|');
            const QList<QByteArray> place = parts.value(1).split(',');
            if (parts.size() != 3 || place.size() != 4)
                continue;
            choice.buttons.push_back({QUrl::fromPercentEncoding(parts[0]),
                QRect(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt()), parts[2] == "1"});
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

} // namespace

// Every exclusive choice the program declares, each reached where a person meets it, its chosen button pressed again
// by each way a person or a screen reader presses it (the Toggle action, the Press action, a click through the window
// system): exactly one button reads checked on the tree, a radio button, and it is the one the program shows chosen,
// before and after; the press changes nothing (the choice is the same and no choice was made). A kind declared later
// without a way to reach it here fails the case.
TEST(AccessibilityBusProgramService, EveryExclusiveChoiceKeepsItsChosenOneWhenItIsPressedAgain)
{
    ProgramOnTheBus running;
    // In real time: the chat's stream waits for its answers as the program does.
    ASSERT_NO_FATAL_FAILURE(running.start("menus"));
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());

    const auto isButton = [](const ReadNode &node) { return node.role == pushButtonRole; };
    // Where each kind is met; a place reached once serves the kinds after it that lie there too.
    const auto openChatWithFilmCard = [&] {
        QAService().steer("/__generalchat", QJsonObject{{QStringLiteral("filmHandoff"),
            QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("chat-1")}, {QStringLiteral("message_id"), QStringLiteral("c1-m6")},
                {QStringLiteral("handoff"), QJsonObject{{QStringLiteral("title"), QStringLiteral("The Map in the Nets")},
                    {QStringLiteral("idea"), QStringLiteral("A fisherman's daughter finds a map in the nets.")},
                    {QStringLiteral("duration_seconds"), 45}, {QStringLiteral("aspect_ratio"), QStringLiteral("16:9")}}}}}});
        // The chat opens on its newest one, "Harbour ideas", whose message carries the card.
        running.openFromSidebar(QStringLiteral("Chat"));
    };
    const struct {
        const char *kind;
        std::function<void()> reach;
    } places[] = {
        {"music.mode", [&] { running.openFromSidebar(QStringLiteral("Music")); }},
        {"music.trackFilter", {}},
        {"music.takes", {}},
        {"library.kind", [&] { running.openFromSidebar(QStringLiteral("My work")); }},
        {"film.script", openChatWithFilmCard},
        {"film.place", {}},
        // Back from the chat's own list to the sidebar.
        {"allTools.group", [&] {
            pressNamed(bus, running.program, QStringLiteral("Home"), tree, isButton);
            running.openFromSidebar(QStringLiteral("All tools"));
        }},
        // A trend's sheet from Home's "Make the same": its picker's card, in its sheet.
        {"trend.quality", [&] {
            pressNamed(bus, running.program, QStringLiteral("Home"), tree, isButton);
            pressNamed(bus, running.program, QStringLiteral("Make the same"), tree);
            pressNamed(bus, running.program, QStringLiteral("Dance"), tree,
                [](const ReadNode &node) { return node.above.contains(dialogRole); });
        }},
        // The trend's sheet closed first; an empty project of the Studio.
        {"studio.rail", [&] {
            running.tell("key Escape");
            pressNamed(bus, running.program, QStringLiteral("Home"), tree, isButton);
            running.openFromSidebar(QStringLiteral("Studio"));
            pressNamed(bus, running.program, QStringLiteral("Empty project"), tree);
        }},
        {"plans.tab", [&] { running.tell("buycredits"); }},
        {"plans.period", {}},
        {"connections.tab", [&] { running.tell("settings connections"); }},
    };
    for (const ExclusiveChoice::Kind *kind : ExclusiveChoice::kinds()) {
        EXPECT_TRUE(std::any_of(std::begin(places), std::end(places),
            [&](const auto &place) { return QLatin1String(place.kind) == QLatin1String(kind->name()); }))
            << kind->name() << " (" << kind->where() << ") is reached by this case";
    }

    const auto choiceOf = [&](const QString &kind, const QString &id = {}) {
        std::optional<ShownChoice> found;
        for (const ShownChoice &choice : shownChoices(running.ask("choices"))) {
            if (choice.kind == kind && (id.isEmpty() || choice.id == id)) {
                found = choice;
                break;
            }
        }
        return found;
    };
    // The radio button on the tree that lies where `button` shows.
    const auto nodeOf = [&](const ShownChoice::Button &button) -> std::optional<ReadNode> {
        for (const ReadNode &node : tree) {
            if (node.showing && node.name == button.name && node.extents.contains(button.place.center())
                && (node.role == radioButtonRole || node.role == checkBoxRole || node.role == pushButtonRole))
                return node;
        }
        return std::nullopt;
    };
    // Exactly one of its buttons checked on the tree, a radio button, and the one the program shows chosen.
    const auto readsAsShown = [&](const ShownChoice &choice) {
        tree = bus.walk(running.program);
        int checked = 0;
        for (std::size_t index = 0; index < choice.buttons.size(); ++index) {
            const std::optional<ReadNode> node = nodeOf(choice.buttons[index]);
            if (!node || node->role != radioButtonRole)
                return false;
            if (node->checked) {
                ++checked;
                if (int(index) != choice.chosen)
                    return false;
            }
        }
        return checked == 1;
    };

    for (const auto &place : places) {
        const QString kind = QString::fromLatin1(place.kind);
        SCOPED_TRACE(place.kind);
        if (place.reach)
            ASSERT_NO_FATAL_FAILURE(place.reach());
        std::optional<ShownChoice> choice;
        ASSERT_TRUE(waitUntil([&] { return (choice = choiceOf(kind)).has_value() && choice->chosen >= 0; }, 60s))
            << "on show with one chosen\n" << running.ask("choices").toStdString();
        const QString id = choice->id;
        const int chosen = choice->chosen;
        // Read afresh each time: the page may still move as it settles (a chat scrolls to its end).
        ASSERT_TRUE(waitUntil([&] {
            choice = choiceOf(kind, id);
            return choice && readsAsShown(*choice);
        }, 30s)) << running.ask("choices").toStdString() << "\n" << namesOf(tree).toStdString();
        for (const char *way : {"Toggle", "Press", "click"}) {
            SCOPED_TRACE(way);
            const std::optional<ReadNode> node = nodeOf(choice->buttons[std::size_t(chosen)]);
            ASSERT_TRUE(node.has_value()) << namesOf(tree).toStdString();
            const int pressesBefore = choice->presses;
            if (QByteArray(way) == "click")
                running.click(choice->buttons[std::size_t(chosen)].place);
            else
                ASSERT_EQ(bus.act(node->node, QString::fromLatin1(way)), QString()) << describe(*node).toStdString();
            // The press arrived (a press of the chosen one changes nothing else to wait for).
            ASSERT_TRUE(waitUntil([&] {
                choice = choiceOf(kind, id);
                return choice && choice->presses > pressesBefore;
            }, 30s)) << "the press reached the choice\n" << running.ask("choices").toStdString();
            EXPECT_EQ(choice->chosen, chosen) << "still the one chosen";
            EXPECT_EQ(choice->choicesMade, 0) << "nothing was chosen";
            EXPECT_TRUE(readsAsShown(*choice)) << running.ask("choices").toStdString() << "\n" << namesOf(tree).toStdString();
        }
    }
}

// The child of the cases here (skipped in any other run): the program as main() starts it, signed in to the seeded
// stand-in, its window on the virtual display (for "settings", Settings open on Connections, as its menu command opens
// it); it says when Home lists the account's films, does what the test tells it and runs the event loop until its
// input closes.
TEST(AccessibilityBusProgramService, ChildProgramOnTheBus)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run by the other cases of AccessibilityBusProgramService";
    StartedProgramOnStandIn started;
    // For "paid" and "menus", in real time, as the program runs: a quote, a catalogue read, the chat's stream wait
    // for their answers. For "paid", its music tool takes a model by name, and its video tool offers an engine of
    // several shots.
    const bool paid = qEnvironmentVariable(kChildVariable) == u"paid";
    if (paid || qEnvironmentVariable(kChildVariable) == u"menus") {
        started.prepare = [](AppEnvironment &environment) {
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
        };
    }
    ASSERT_NO_FATAL_FAILURE(started.start([paid](QAService &qa) {
        if (paid)
            qa.setScenario({{QStringLiteral("musicModelNamed"), true}, {QStringLiteral("multiShotEngine"), true}});
    }));
    started.window().resize(1280, 800);
    started.window().activateWindow();
    if (qEnvironmentVariable(kChildVariable) == u"settings") {
        if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
            consent->escapeButton()->click();
        started.model().openSettingsWindow(QStringLiteral("connections"));
    }
    // Commands from the test, one a line: "click X Y" (a point of the screen: a press and a release through the window
    // system, which hands them to whatever lies there), "escape" (the Escape key to the open menu), "open PLACE" (a
    // destination, as its Ctrl digit or the Go menu opens it), "film ID" (a film's workspace, as Home's list opens
    // it), "chatwindow ID" (a director's chat in a window of its own, as its menu opens it; "closechatwindow" closes
    // it), "settings TAB" (Settings on that tab, as Ctrl+Comma and the tab's click open it),
    // "key NAME" (Tab, Down, Up, Return or Escape to what has the keyboard), "shown NAME" (whether the window's part
    // of that object name is on show), "buycredits" ("Plans and credits", as its buttons open it), "choices" (the
    // exclusive choices on show, with their buttons) and "window X Y W H"
    // (the window placed there on the screen, as a person drags and sizes it).
    QSocketNotifier input(0, QSocketNotifier::Read);
    QByteArray heard;
    // The presses of each exclusive choice's buttons seen so far, whether they changed the choice or not.
    auto presses = std::make_shared<std::map<const ExclusiveChoice *, int>>();
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&input, &heard, &started, presses] {
        char byte = 0;
        if (::read(0, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        if (byte != '\n') {
            heard += byte;
            return;
        }
        const QList<QByteArray> words = heard.split(' ');
        heard.clear();
        if (words.value(0) == "click" && words.size() == 3) {
            const QPoint at(words[1].toInt(), words[2].toInt());
            if (QWindow *window = QGuiApplication::topLevelAt(at))
                QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(at));
        } else if (words.value(0) == "escape") {
            if (QWidget *popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
        } else if (words.value(0) == "activate") {
            // The window manager's part: the question that opened over the window gets the keyboard.
            if (QWidget *question = QApplication::activeModalWidget()) {
                question->activateWindow();
                (void)QTest::qWaitForWindowActive(question);
            }
        } else if (words.value(0) == "open" && words.size() == 2) {
            if (const std::optional<AppTool> tool = appToolFromRawValue(QString::fromUtf8(words[1])))
                ShellRequests::of(started.model())->requestTool(*tool);
        } else if (words.value(0) == "film" && words.size() == 2) {
            started.window().root().openFilm(QString::fromUtf8(words[1]));
        } else if (words.value(0) == "chatwindow" && words.size() == 2) {
            AppController &shell = started.program->controller();
            shell.openChatWindow(QString::fromUtf8(words[1]));
            // Over the main window, where the test looks for what it opens.
            if (QWidget *chat = shell.chatWindows().window(QString::fromUtf8(words[1]))) {
                const QRect place = started.window().geometry();
                chat->setGeometry(place);
                (void)QTest::qWaitFor([&] { return chat->geometry() == place; }, 10'000);
            }
        } else if (words.value(0) == "closechatwindow") {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window != &started.window() && window->inherits("tessary::ChatWindow"))
                    window->close();
            }
        } else if (words.value(0) == "key" && words.size() == 2) {
            // A key to whatever has the keyboard, as the window system hands it over.
            const std::map<QByteArray, Qt::Key> keys{{"Tab", Qt::Key_Tab}, {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up},
                {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}};
            if (const auto key = keys.find(words[1]); key != keys.end() && QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), key->second);
        } else if (words.value(0) == "settings" && words.size() == 2) {
            started.model().openSettingsWindow(QString::fromUtf8(words[1]));
        } else if (words.value(0) == "shown" && words.size() == 2) {
            // Whether the window's part of that name is on show ("shown 1" or "shown 0"), as the screen draws it.
            const QWidget *part = started.window().findChild<QWidget *>(QString::fromUtf8(words[1]));
            std::fprintf(stdout, "shown %d\n", part && part->isVisible() ? 1 : 0);
        } else if (words.value(0) == "buycredits") {
            // "Plans and credits", as its buttons open it.
            if (Credits *credits = Credits::of(started.model()))
                credits->showBuyCredits();
        } else if (words.value(0) == "choices") {
            // Every exclusive choice on show, a line each: its id, kind, the index of its chosen button (-1: none),
            // the choices a person made in it, the presses of its buttons, then each button as name (percent-encoded)
            // |x,y,w,h (on the screen)|checked, tab-separated.
            for (ExclusiveChoice *choice : ExclusiveChoice::existing()) {
                const QList<QAbstractButton *> buttons = choice->buttons();
                if (buttons.size() < 2 || !std::all_of(buttons.begin(), buttons.end(), [](QAbstractButton *button) {
                        return button->isVisible() && button->window()->isVisible();
                    }))
                    continue;
                if (!presses->count(choice)) {
                    (*presses)[choice] = 0;
                    QObject::connect(choice, &QButtonGroup::buttonClicked, choice, [presses, choice] { ++(*presses)[choice]; });
                    QObject::connect(choice, &QObject::destroyed, qApp, [presses, choice] { presses->erase(choice); });
                }
                QByteArray line = "choice\t" + QByteArray::number(quintptr(choice), 16) + '\t' + choice->kind().name()
                    + '\t' + QByteArray::number(buttons.indexOf(choice->checkedButton())) + '\t'
                    + QByteArray::number(choice->choicesMade()) + '\t' + QByteArray::number(presses->at(choice));
                for (QAbstractButton *button : buttons) {
                    const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
                    // Named as the tree names it.
                    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
                    const QString name = face ? face->text(QAccessible::Name) : button->accessibleName();
                    line += '\t' + QUrl::toPercentEncoding(name) + '|' + QByteArray::number(place.x()) + ','
                        + QByteArray::number(place.y()) + ',' + QByteArray::number(place.width()) + ','
                        + QByteArray::number(place.height()) + '|' + (button->isChecked() ? '1' : '0');
                }
                std::fprintf(stdout, "%s\n", line.constData());
            }
        } else if (words.value(0) == "window" && words.size() == 5) {
            const QRect place(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
            started.window().setGeometry(place);
            (void)QTest::qWaitFor([&] { return started.window().geometry() == place; }, 10'000);
        }
        std::fprintf(stdout, "done\n");
        std::fflush(stdout);
    });
    std::fprintf(stdout, "%s\n", kChildReady);
    std::fflush(stdout);
    QApplication::exec();
    started.program.reset();
}


// A new person's first clicks on the Music, Image and Video pages, each opened from the sidebar by its accessible
// action on a fresh home: the first-run bubble, where it is on show, lies not over the field; a click at the field's
// middle puts the keyboard in it and a click on each of the composer's chips opens its menu, in the spotlight's
// first seconds.
TEST(AccessibilityBusProgramService, TheFirstClicksOnAFreshPageReachTheFieldAndTheChipsNotTheBubble)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start());
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());

    struct Page {
        const char *entry;
        const char *hint;
        const char *field;
        bool chips;
    };
    const Page pages[] = {
        {"Music", "Describe the song here: the mood, the style, what it is about", "Song description", false},
        {"Image", "Describe the picture here. The price is on the button", "Describe what you want to create", true},
        {"Video", "Describe the clip here, or add a picture to start from", "Describe what you want to create", true},
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(page.entry);
        ASSERT_NO_FATAL_FAILURE(running.openFromSidebar(QString::fromLatin1(page.entry)));
        const ReadNode *field = nullptr;
        const QString entry = QString::fromLatin1(page.entry);
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            // The entry's press clicks it once it has answered: until the window is titled for the page, the field
            // and chips on the tree are the page before's (the Image page's are named as the Video page's).
            const bool pageShown = std::any_of(tree.begin(), tree.end(), [&](const ReadNode &node) {
                return node.role == frameRole && (node.name == entry || node.name.startsWith(entry + u' '));
            });
            field = pageShown ? named(tree, QString::fromLatin1(page.field), [](const ReadNode &node) { return node.editable; })
                              : nullptr;
            // The page laid out with its chips (they come with its engine's settings; the field moves as they do).
            return field != nullptr && (!page.chips || composerChips(tree, *field).size() >= 2u);
        }, 60s)) << namesOf(tree).toStdString();
        // The bubble, where it shows by now (it stands in the window itself, for some seconds).
        const ReadNode *bubble = named(tree, QString::fromLatin1(page.hint));
        const std::optional<ReadNode> shownBubble = bubble ? std::optional(*bubble) : std::nullopt;
        const ReadNode shownField = *field;

        // Never over the field.
        if (shownBubble)
            EXPECT_FALSE(shownBubble->extents.intersects(shownField.extents)) << describe(*shownBubble).toStdString();

        const std::vector<ReadNode> chips = page.chips ? composerChips(tree, shownField) : std::vector<ReadNode>();
        if (page.chips)
            EXPECT_GE(chips.size(), 2u) << namesOf(tree).toStdString();

        running.click(shownField.extents);
        EXPECT_TRUE(bus.read(shownField.node, {}).focused) << describe(shownField).toStdString();
        for (const ReadNode &chip : chips) {
            running.click(chip.extents);
            EXPECT_TRUE(bus.read(chip.node, {}).expanded) << describe(chip).toStdString() << " opens its menu";
            running.tell("escape");
        }
    }
}

// Every menu button pressed by its ShowMenu action over the bus, on a fresh home in a window smaller than the screen:
// the answer comes at once (a menu waiting in an event loop of its own keeps it back until it closes), the menu shows
// named by its button, within the window, beside the button (brought into view first where it lay scrolled out of
// it), and a choice's rows are radio items with only the chosen one checked, the chosen one what the chip shows.
// Buttons that make their menu as they are pressed (the production step bar's More, the character sheet's image
// model, a chat row's "…") and a menu filled as it first opens ("Access") among them; the menu bar's seven entries,
// menu items on show in the bar; a work card's own menu on My work and the Image page, under its card; a film chat
// window's model button beside "Manner". Then the Studio's library tabs: page tabs, pressed by their action they
// switch.
TEST(AccessibilityBusProgramService, EveryMenuButtonOpensItsNamedMenuByItsActionAndSaysWhichChoiceIsChosen)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start("menus"));
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());
    // Room on every side of the window: a menu beyond it is still on the screen.
    const QRect window(60, 40, 1160, 720);
    ASSERT_NO_FATAL_FAILURE(running.tell(QStringLiteral("window %1 %2 %3 %4").arg(window.x()).arg(window.y())
        .arg(window.width()).arg(window.height()).toUtf8()));

    const auto isMenuButton = [](const ReadNode &node) { return node.roleName == QStringLiteral("button menu"); };
    // What a menu says of its rows: nothing (actions), which one of them is the chip's value, or only that one is
    // checked (the button is named for what it sets, not by its value).
    enum class Rows { actions, valueShown, oneChecked };
    // Opens the menu of the menu button (or of what else `isOpener` takes: a card of a list) whose name starts with
    // `name` by its action and reads it; `listed` are rows it must list (by the start of their names).
    using Opener = std::function<bool(const ReadNode &)>;
    const auto openAndRead = [&](const QString &name, Rows choice, const Opener &isOpener = {},
                                 const QStringList &listed = {}) {
        SCOPED_TRACE(name.toStdString());
        const Opener opens = isOpener ? isOpener : Opener(isMenuButton);
        const ReadNode *button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            button = nullptr;
            for (const ReadNode &node : tree) {
                if (node.showing && node.enabled && opens(node) && node.name.startsWith(name))
                    button = &node;
            }
            return button != nullptr;
        }, 60s)) << namesOf(tree).toStdString();
        const ReadNode opener = *button;
        EXPECT_EQ(bus.act(opener.node, QStringLiteral("ShowMenu"), 5s), QString()) << describe(opener).toStdString();
        // Under the button, or under the button made anew for the same thing (a list made again meanwhile).
        const ReadNode *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            menu = nullptr;
            for (const ReadNode &node : tree) {
                if (node.showing && (node.role == popupMenuRole || node.roleName == QStringLiteral("popup menu"))
                    && node.parent && opens(tree[*node.parent]) && tree[*node.parent].name == opener.name)
                    menu = &node;
            }
            return menu != nullptr;
        }, 30s)) << describe(opener).toStdString() << " lists its open menu\n" << namesOf(tree).toStdString();
        EXPECT_EQ(menu->name, opener.name) << "the menu is named by its button";
        // Its parent is its button in its window, climbing from the menu as walking to it, never the application.
        const ReadNode &shownOpener = tree[*menu->parent];
        EXPECT_EQ(bus.parentOf(menu->node).path, shownOpener.node.path)
            << describe(*menu).toStdString() << " has the parent " << bus.parentOf(menu->node).path.toStdString();
        // Where it shows: within the window, touching the button as it lies now (in view).
        EXPECT_TRUE(window.contains(menu->extents)) << describe(*menu).toStdString() << " within the window";
        EXPECT_TRUE(window.contains(shownOpener.extents)) << describe(shownOpener).toStdString() << " brought into view";
        EXPECT_TRUE(menu->extents.adjusted(-8, -8, 8, 8).intersects(shownOpener.extents))
            << describe(*menu).toStdString() << " beside " << describe(shownOpener).toStdString();
        std::vector<const ReadNode *> rows;
        for (const ReadNode &node : tree) {
            if (node.parent && tree[*node.parent].node.path == menu->node.path && node.showing
                && (node.role == menuItemRole || node.role == radioButtonRole || node.role == checkBoxRole))
                rows.push_back(&node);
        }
        EXPECT_FALSE(rows.empty()) << describe(*menu).toStdString() << "\n" << namesOf(tree).toStdString();
        // Every entry is named, a row or a heading: a screen reader reads nothing else of it (only a divider is a
        // line without words).
        for (const ReadNode &node : tree) {
            if (node.parent && tree[*node.parent].node.path == menu->node.path && node.showing
                && node.roleName != QStringLiteral("separator"))
                EXPECT_FALSE(node.name.trimmed().isEmpty()) << describe(node).toStdString() << " in " << describe(*menu).toStdString();
        }
        for (const QString &row : listed) {
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const ReadNode *each) { return each->name.startsWith(row); }))
                << describe(*menu).toStdString() << " lists " << row.toStdString() << "\n" << namesOf(tree).toStdString();
        }
        if (choice != Rows::actions) {
            std::vector<const ReadNode *> chosen;
            bool offered = false;
            // A row may say more of its value than the chip ("Imagen 4 · Recommended"); a setting's capsule is named by
            // its setting, its value its description.
            const auto shows = [&](const ReadNode &row) {
                return row.name == opener.name || row.name.startsWith(opener.name + u' ')
                    || (!opener.description.isEmpty() && row.name == opener.description);
            };
            for (const ReadNode *row : rows) {
                if (row->role == radioButtonRole && row->checked)
                    chosen.push_back(row);
                offered = offered || (row->role == radioButtonRole && shows(*row));
            }
            EXPECT_EQ(chosen.size(), 1u) << "one choice is checked";
            if (choice == Rows::valueShown) {
                EXPECT_TRUE(offered) << describe(opener).toStdString() << " shows a value its menu offers";
                if (chosen.size() == 1 && offered)
                    EXPECT_TRUE(shows(*chosen.front())) << describe(*chosen.front()).toStdString();
            }
        }
        running.tell("escape");
    };
    const auto open = [&](const char *entry) { running.openFromSidebar(QString::fromLatin1(entry)); };
    // Presses the enabled button of that name once it is there.
    const auto press = [&](const QString &name) {
        const ReadNode *found = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            return (found = named(tree, name, [](const ReadNode &node) {
                return node.enabled && (node.role == pushButtonRole || node.role == pageTabRole);
            })) != nullptr;
        }, 60s)) << name.toStdString() << "\n" << namesOf(tree).toStdString();
        const QString pressed = bus.press(found->node);
        ASSERT_TRUE(pressed.isEmpty()) << describe(*found).toStdString() << ": " << pressed.toStdString();
    };

    // A work card of a page's list (My work's, a gallery's), the first one (its menu's action brings it into view).
    const auto isCard = [](const ReadNode &node) { return node.roleName == QStringLiteral("list item"); };
    const auto firstCard = [&] {
        QString card;
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            for (const ReadNode &node : tree) {
                if (node.showing && isCard(node) && !node.name.isEmpty()) {
                    card = node.name;
                    return true;
                }
            }
            return false;
        }, 60s)) << namesOf(tree).toStdString();
        return card;
    };
    // The menu bar: each of its entries a menu item on show in the bar, opening its menu by its action.
    for (const char *entry : {"File", "Edit", "View", "Go", "Film", "Clip", "Help"}) {
        SCOPED_TRACE(entry);
        const auto isBarEntry = [](const ReadNode &node) { return node.role == menuItemRole && node.above.endsWith(menuBarRole); };
        const ReadNode *item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            return (item = named(tree, QString::fromLatin1(entry), isBarEntry)) != nullptr;
        }, 30s)) << "a menu item on show in the bar\n" << namesOf(tree).toStdString();
        const ReadNode opener = *item;
        EXPECT_EQ(bus.act(opener.node, QStringLiteral("ShowMenu"), 5s), QString()) << describe(opener).toStdString();
        const ReadNode *menu = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            menu = nullptr;
            for (const ReadNode &node : tree) {
                if (node.showing && node.role == popupMenuRole && node.parent && tree[*node.parent].node.path == opener.node.path)
                    menu = &node;
            }
            return menu != nullptr;
        }, 30s)) << describe(opener).toStdString() << " lists its open menu\n" << namesOf(tree).toStdString();
        if (menu) {
            EXPECT_TRUE(window.contains(menu->extents)) << describe(*menu).toStdString() << " within the window";
            const bool rows = std::any_of(tree.begin(), tree.end(), [&](const ReadNode &node) {
                return node.showing && node.parent && tree[*node.parent].node.path == menu->node.path && !node.name.isEmpty();
            });
            EXPECT_TRUE(rows) << describe(*menu).toStdString() << " lists its rows";
        }
        running.tell("escape");
    }

    // A director's chat of no film yet, in its window of its own: the composer's model button beside "Manner", a
    // choice.
    QAService().steer("/__workspace", QJsonObject{{"filmThreads", QJsonArray{QJsonObject{{"thread_id", "th-chat-plain"},
        {"storyboard_id", ""}, {"title", "Questions for Keeper"}, {"pageSize", 20},
        {"messages", QJsonArray{QJsonObject{{"id", "cp-1"}, {"role", "assistant"}, {"content", "Ask me anything."}}}}}}}});
    ASSERT_NO_FATAL_FAILURE(running.tell("chatwindow th-chat-plain"));
    openAndRead(QStringLiteral("Manner"), Rows::valueShown);
    {
        // The model button: the menu button beside Manner in the composer's row.
        QString model;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            const ReadNode *manner = named(tree, QStringLiteral("Manner"), isMenuButton);
            if (!manner || !manner->parent)
                return false;
            for (const ReadNode &node : tree) {
                if (node.showing && node.parent == manner->parent && node.node.path != manner->node.path
                    && node.roleName == QStringLiteral("button menu"))
                    model = node.name;
            }
            return !model.isEmpty();
        }, 30s)) << "the model button is a menu button beside Manner\n" << namesOf(tree).toStdString();
        EXPECT_FALSE(model.contains(u'\u25be')) << "named by its model, not its arrow";
        openAndRead(model, Rows::valueShown);
    }
    ASSERT_NO_FATAL_FAILURE(running.tell("closechatwindow"));

    openAndRead(QStringLiteral("Attach a picture or pick the chat model"), Rows::actions);
    openAndRead(QStringLiteral("Account: "), Rows::actions);
    // The composer's chips (the menu buttons in the card its field lies in), each a choice.
    const auto chipNames = [&] {
        QStringList chips;
        const ReadNode *field = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            field = named(tree, QStringLiteral("Describe what you want to create"), [](const ReadNode &node) { return node.editable; });
            return field != nullptr;
        }, 60s)) << namesOf(tree).toStdString();
        if (field) {
            for (const ReadNode &chip : composerChips(tree, *field))
                chips << chip.name;
        }
        EXPECT_GE(chips.size(), 2) << namesOf(tree).toStdString();
        return chips;
    };
    ASSERT_NO_FATAL_FAILURE(open("Image"));
    for (const QString &chip : chipNames())
        openAndRead(chip, Rows::valueShown);
    // A card of the Image page's gallery: its menu (Select, Save As…) under it.
    if (const QString card = firstCard(); !card.isEmpty())
        openAndRead(card, Rows::actions, isCard);
    ASSERT_NO_FATAL_FAILURE(open("Music"));
    openAndRead(QStringLiteral("Inspo"), Rows::actions);
    openAndRead(QStringLiteral("Voice"), Rows::actions);
    // A track's own menu (Remix…, Edit…, its downloads, Create Voice…) under its row: MP3 and WAV under one named
    // heading, no blank line between them.
    openAndRead(QStringLiteral("More"), Rows::actions, {}, {QStringLiteral("MP3"), QStringLiteral("WAV")});
    ASSERT_NO_FATAL_FAILURE(open("My work"));
    openAndRead(QStringLiteral("All services"), Rows::actions);
    // The order is a choice: the order in force checked on the tree, as the menu draws it.
    openAndRead(QStringLiteral("Newest"), Rows::valueShown);
    // A work card's own menu (Open … Save As…), asked for by the card's action: under the card while it shows.
    if (const QString card = firstCard(); !card.isEmpty())
        openAndRead(card, Rows::actions, isCard);
    // A storyboard's card on the Storyboard page, below the fold: its menu (Rename…, Duplicate…) on the tree while it
    // shows, beside the card scrolled into view.
    ASSERT_NO_FATAL_FAILURE(open("Storyboard"));
    openAndRead(QStringLiteral("More"), Rows::actions);
    // The film workspace's setting capsules at the foot of its conversation: each a choice, its list within the window.
    ASSERT_NO_FATAL_FAILURE(running.tell("film th-seed-lighthouse"));
    openAndRead(QStringLiteral("Model"), Rows::valueShown);
    openAndRead(QStringLiteral("Depth"), Rows::valueShown);
    // A production step's bar: its More makes its menu as it is pressed.
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Frames")));
    openAndRead(QStringLiteral("More actions for this step"), Rows::actions);
    // A character's sheet: the picture model it draws with, one of the storyboard's image sources.
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Characters")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Ada")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Edit")));
    openAndRead(QStringLiteral("Image model"), Rows::oneChecked);
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Close")));
    // A scene's sheet, from the step's scenes: its media's picture model, one of the storyboard's image sources.
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Frames")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Open scene")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Open scene details")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Media")));
    openAndRead(QStringLiteral("Image model"), Rows::oneChecked);
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Close")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Back to Home")));
    // The chat: the model's access, its menu filled as it first opens, at the window's foot; a chat's own "…".
    ASSERT_NO_FATAL_FAILURE(open("Chat"));
    openAndRead(QStringLiteral("Access: "), Rows::actions);
    openAndRead(QStringLiteral("More actions for "), Rows::actions);

    // The Studio's library: a row of page tabs, the chosen one selected; pressed by its action a tab is chosen.
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Home")));
    ASSERT_NO_FATAL_FAILURE(open("Studio"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Empty project")));
    const auto tabs = [&] {
        std::vector<ReadNode> found;
        for (const ReadNode &node : tree) {
            if (node.showing && node.role == pageTabRole)
                found.push_back(node);
        }
        return found;
    };
    const auto selected = [&] {
        QStringList names;
        for (const ReadNode &tab : tabs()) {
            if (tab.selected)
                names << tab.name;
        }
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { tree = bus.walk(running.program); return tabs().size() >= 5u; }, 60s))
        << namesOf(tree).toStdString();
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Media")});
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Audio")));
    EXPECT_TRUE(waitUntil([&] { tree = bus.walk(running.program); return selected() == QStringList{QStringLiteral("Audio")}; }, 30s))
        << selected().join(u',').toStdString() << "\n" << namesOf(tree).toStdString();
    for (const ReadNode &tab : tabs())
        EXPECT_FALSE(tab.checked) << describe(tab).toStdString() << " is a tab, not a check box";
}

// A row of a menu pressed by its action does what a click does: the menu closes and the choice is made. My work's
// order: "Oldest first" pressed in the open menu of "Newest"; the menu goes and the button reads "Oldest".
TEST(AccessibilityBusProgramService, AMenuRowPressedByItsActionClosesItsMenuAndIsChosen)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start());
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());
    ASSERT_NO_FATAL_FAILURE(running.openFromSidebar(QStringLiteral("My work")));
    const auto orderButton = [&](const QString &name) {
        return named(tree, name, [](const ReadNode &node) { return node.roleName == QStringLiteral("button menu"); });
    };
    ASSERT_TRUE(waitUntil([&] { tree = bus.walk(running.program); return orderButton(QStringLiteral("Newest")) != nullptr; }, 60s))
        << namesOf(tree).toStdString();
    const ReadNode opener = *orderButton(QStringLiteral("Newest"));
    EXPECT_EQ(bus.act(opener.node, QStringLiteral("ShowMenu"), 5s), QString());
    const auto menuOf = [&](const ReadNode &button) -> const ReadNode * {
        for (const ReadNode &node : tree) {
            if (node.showing && node.role == popupMenuRole && node.parent && tree[*node.parent].node.path == button.node.path)
                return &node;
        }
        return nullptr;
    };
    const ReadNode *oldest = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tree = bus.walk(running.program);
        oldest = named(tree, QStringLiteral("Oldest first"), [](const ReadNode &node) { return node.role == radioButtonRole; });
        return menuOf(opener) && oldest;
    }, 30s)) << namesOf(tree).toStdString();
    EXPECT_FALSE(oldest->checked);
    const QString pressed = bus.press(oldest->node);
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        tree = bus.walk(running.program);
        return orderButton(QStringLiteral("Oldest")) && !named(tree, QStringLiteral("Oldest first"));
    }, 30s)) << "the menu closed, the order chosen\n" << namesOf(tree).toStdString();
}


// "Choose a director" over a film's workspace, as a screen reader meets it: a sheet named so, each director a named
// row; a row pressed by its action chooses that director (the film's director is set on the service) and the sheet
// closes. Opened again, the keyboard is on the current director's row, and Return chooses it there.
TEST(AccessibilityBusProgramService, ADirectorIsChosenByItsRowsActionAndByReturn)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start("menus"));
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());
    ASSERT_NO_FATAL_FAILURE(running.tell("film th-seed-ferry"));
    const QAService qa;
    const auto assignments = [&] { return qa.toolArguments(QLatin1String("set_film_agent")); };
    const std::size_t before = assignments().size();

    const auto sheet = [&]() -> const ReadNode * {
        return named(tree, QStringLiteral("Choose a director"), [](const ReadNode &node) { return node.role == dialogRole; });
    };
    // Opens the sheet from the director card ("Choose director", or "Change agent" once one is set) and waits for
    // the Keeper's row in it.
    const auto openSheet = [&]() -> std::optional<ReadNode> {
        const ReadNode *choose = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            choose = named(tree, QStringLiteral("Choose director"), [](const ReadNode &node) { return node.enabled; });
            if (!choose)
                choose = named(tree, QStringLiteral("Change agent"), [](const ReadNode &node) { return node.enabled; });
            return choose != nullptr;
        }, 60s)) << namesOf(tree).toStdString();
        if (!choose)
            return std::nullopt;
        EXPECT_EQ(bus.press(choose->node), QString()) << describe(*choose).toStdString();
        const ReadNode *row = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            const ReadNode *shown = sheet();
            row = shown ? named(tree, QStringLiteral("Keeper"), [&](const ReadNode &node) {
                return node.role == pushButtonRole && node.enabled && liesIn(tree, node, *shown);
            }) : nullptr;
            return row != nullptr;
        }, 60s)) << "the named sheet lists the director's row\n" << namesOf(tree).toStdString();
        if (row)
            EXPECT_EQ(faultsOf(tree).join(u'\n').toStdString(), "");
        return row ? std::optional(*row) : std::nullopt;
    };
    const auto chosenAndClosed = [&](std::size_t calls) {
        EXPECT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            return assignments().size() == before + calls && !sheet();
        }, 60s)) << assignments().size() - before << " assignments\n" << namesOf(tree).toStdString();
        const std::vector<QJsonObject> made = assignments();
        if (!made.empty())
            EXPECT_EQ(made.back().value(QStringLiteral("agent_id")).toString(), QStringLiteral("agent-seed-keeper"));
    };

    // By the row's action.
    std::optional<ReadNode> row = openSheet();
    ASSERT_TRUE(row);
    EXPECT_EQ(bus.press(row->node), QString()) << describe(*row).toStdString();
    chosenAndClosed(1);

    // By the keyboard: Return where the sheet puts it.
    row = openSheet();
    ASSERT_TRUE(row);
    ASSERT_NO_FATAL_FAILURE(running.tell("activate"));
    EXPECT_TRUE(waitUntil([&] { return bus.read(row->node, {}).focused; }, 30s)) << "the keyboard on the current director";
    ASSERT_NO_FATAL_FAILURE(running.tell("key Return"));
    chosenAndClosed(2);
}

// Fields filled through their text interface, as a screen reader or dictation fills them (SetTextContents, no key
// pressed), on each paid road in turn in one program: a tool sheet's one-line field, the Music form in Advanced mode
// (its mode chosen by the pill's action) with the model named in the generation settings, a video's shots, the new
// storyboard's idea and length, a director's brief with its length, a spend rule's ceiling in Settings lowered, set to
// 0 and emptied (the picture after each asked about again). Every road is reached and pressed over the bus;
// the price asked (where the road asks one before the question) and the confirmed call carry the words set, and a
// field still on show shows them (its write-back does not put the old ones back).
TEST(AccessibilityBusProgramService, WordsSetThroughTheTextInterfaceAreWhatIsPricedAndSent)
{
    ProgramOnTheBus running;
    ASSERT_NO_FATAL_FAILURE(running.start("paid"));
    if (!running.skipped.isEmpty())
        GTEST_SKIP() << running.skipped.toStdString();
    const AccessibilityBus &bus = *running.bus;
    std::vector<ReadNode> tree;
    ASSERT_NO_FATAL_FAILURE(running.answerUsageQuestion());

    // A name ending in "*" is a beginning ("Send · ≈ 4 cr" for "Send ·*").
    const auto matches = [](const ReadNode &node, const QString &name) {
        return name.endsWith(u'*') ? node.name.startsWith(name.chopped(1)) : node.name == name;
    };
    // Waits for the enabled control of that name (no label, no panel) and does `action` to it.
    const auto actOn = [&](const QString &name, const QString &action) {
        const ReadNode *found = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tree = bus.walk(running.program);
            found = nullptr;
            for (const ReadNode &node : tree) {
                if (node.showing && node.enabled && matches(node, name) && node.roleName != QStringLiteral("label")
                    && node.roleName != QStringLiteral("filler") && !node.editable)
                    found = &node;
            }
            return found != nullptr;
        }, 60s)) << name.toStdString() << "\n" << namesOf(tree).toStdString();
        const QString done = bus.act(found->node, action);
        ASSERT_TRUE(done.isEmpty()) << describe(*found).toStdString() << ": " << done.toStdString();
    };
    const auto field = [&](const QString &name) {
        return named(tree, name, [](const ReadNode &node) { return node.editable && node.enabled; });
    };
    const auto textOf = [&](const ReadNode &node) {
        return bus.call(node.node, "org.a11y.atspi.Text", "GetText", {QVariant::fromValue(0), QVariant::fromValue(-1)})
            .arguments().value(0).toString();
    };

    enum class Step { sidebar, press, toggle, showMenu, set, wait, tell };
    struct Move {
        Step step;
        const char *name;
        const char *words = nullptr;
    };
    struct Carried {
        const char *path; // members and list places, "multi_prompt.1.prompt"
        QJsonValue value;
    };
    struct Road {
        const char *road;
        std::vector<Move> moves;
        const char *tool;
        // Whether the tool is priced by a call of its own before the confirmed one (the same tool without "confirm")
        // and confirmed by "confirm": true; otherwise the road's one call.
        bool priced;
        std::vector<Carried> carried; // by the last confirmed call
        std::size_t calls = 1; // confirmed calls the road makes
    };
    const Road roads[] = {
        {"a tool sheet's one-line field", {{Step::sidebar, "All tools"}, {Step::press, "Tagline"},
             {Step::set, "Product", "A lantern for night swimmers"}, {Step::press, "Run · 4 cr"}, {Step::wait, "Copy"},
             {Step::press, "Close"}},
            "run_tool", true, {{"params.product", QStringLiteral("A lantern for night swimmers")}}},
        {"the Music form and the model named in the settings", {{Step::sidebar, "Music"},
             {Step::showMenu, "Account: person@example.com"}, {Step::press, "Generation settings…"},
             {Step::set, "Model or engine", "chorus-7"}, {Step::press, "Done"}, {Step::press, "Advanced"},
             {Step::set, "Styles", "harbour folk, accordion"}, {Step::set, "Song title", "Harbour Lights at Dusk"},
             {Step::press, "Create · 8 cr"}, {Step::press, "Confirm and create"}},
            "generate_music", true, {{"model", QStringLiteral("chorus-7")}, {"style", QStringLiteral("harbour folk, accordion")},
                {"title", QStringLiteral("Harbour Lights at Dusk")}}},
        {"a video's shots", {{Step::sidebar, "Video"}, {Step::showMenu, "Veo 3"}, {Step::press, "Kling 3"},
             {Step::showMenu, "Single shot"}, {Step::press, "Multi-shot"}, {Step::set, "Shot 1", "A heron stands in the reeds"},
             {Step::set, "Shot 2", "It lifts off over the river"}, {Step::press, "Create · 10 s · 8 cr"},
             {Step::press, "Confirm and create"}},
            "generate_video", true, {{"multi_prompt.0.prompt", QStringLiteral("A heron stands in the reeds")},
                {"multi_prompt.1.prompt", QStringLiteral("It lifts off over the river")}}},
        {"the new storyboard's idea and length", {{Step::sidebar, "Storyboard"},
             {Step::set, "What is the film about?", "A heron guards the river at dawn"}, {Step::set, "Minutes", "1"},
             {Step::set, "Seconds", "30"}, {Step::press, "Create storyboard"}, {Step::press, "Write the script"}},
            "create_film", false, {{"prompt", QStringLiteral("A heron guards the river at dawn")}, {"duration", 90}}},
        // A picture confirmed with its rule remembered (up to 20 cr), the rule's ceiling lowered to 5 in Settings ›
        // Account with no key and no focus: the next picture at 8 cr is asked about again.
        {"a spend rule's ceiling in Settings", {{Step::sidebar, "Image"},
             {Step::set, "Describe what you want to create", "A lighthouse in the fog"}, {Step::press, "Create · 8 cr"},
             {Step::toggle, "Don't ask for “Pictures” up to 20 cr"}, {Step::press, "Confirm and create"},
             {Step::tell, "settings account"},
             {Step::set, "Pictures up to, in credits", "5"}, {Step::sidebar, "Image"},
             {Step::press, "Create · 8 cr"}, {Step::press, "Confirm and create"}},
            "generate_image", true, {{"prompt", QStringLiteral("A lighthouse in the fog")}}, 2},
        // The rule remembered again (up to 20 cr), its ceiling set to "0", then emptied, the same way: each ends the
        // rule at once, and the next picture at 8 cr is asked about again (a confirmed call each, the fourth and
        // the sixth of the road's tool).
        {"a spend rule's ceiling set to 0 in Settings", {{Step::sidebar, "Image"}, {Step::press, "Create · 8 cr"},
             {Step::toggle, "Don't ask for “Pictures” up to 20 cr"}, {Step::press, "Confirm and create"},
             {Step::tell, "settings account"},
             {Step::set, "Pictures up to, in credits", "0"}, {Step::sidebar, "Image"},
             {Step::press, "Create · 8 cr"}, {Step::press, "Confirm and create"}},
            "generate_image", true, {{"prompt", QStringLiteral("A lighthouse in the fog")}}, 4},
        {"a spend rule's ceiling emptied in Settings", {{Step::sidebar, "Image"}, {Step::press, "Create · 8 cr"},
             {Step::toggle, "Don't ask for “Pictures” up to 20 cr"}, {Step::press, "Confirm and create"},
             {Step::tell, "settings account"},
             {Step::set, "Pictures up to, in credits", ""}, {Step::sidebar, "Image"},
             {Step::press, "Create · 8 cr"}, {Step::press, "Confirm and create"}},
            "generate_image", true, {{"prompt", QStringLiteral("A lighthouse in the fog")}}, 6},
        {"a director's brief and its length", {{Step::sidebar, "Home"}, {Step::press, "Mirel"},
             {Step::set, "Story idea", "A keeper rows out to a lost buoy"}, {Step::set, "Minutes", "1"},
             {Step::set, "Seconds", "20"}, {Step::press, "Continue"}, {Step::press, "Open the film"},
             {Step::press, "Start the film"}, {Step::press, "Send ·*"}},
            "storychat_production_action", false, {{"parameters.topic", QStringLiteral("A keeper rows out to a lost buoy")},
                {"parameters.target_duration", 80}}},
    };

    const QAService qa;
    const auto at = [](const QJsonObject &call, const char *path) {
        QJsonValue value = call;
        for (const QString &piece : QString::fromLatin1(path).split(u'.')) {
            bool place = false;
            const int index = piece.toInt(&place);
            value = place ? value.toArray().at(index) : value.toObject().value(piece);
        }
        return value;
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.road);
        std::vector<std::pair<QString, QString>> filled;
        for (const Move &move : road.moves) {
            const QString name = QString::fromUtf8(move.name);
            SCOPED_TRACE(move.name);
            switch (move.step) {
            case Step::sidebar:
                ASSERT_NO_FATAL_FAILURE(running.openFromSidebar(name));
                break;
            case Step::press:
                ASSERT_NO_FATAL_FAILURE(actOn(name, QStringLiteral("Press")));
                break;
            case Step::toggle:
                ASSERT_NO_FATAL_FAILURE(actOn(name, QStringLiteral("Toggle")));
                break;
            case Step::showMenu:
                ASSERT_NO_FATAL_FAILURE(actOn(name, QStringLiteral("ShowMenu")));
                break;
            case Step::tell:
                ASSERT_NO_FATAL_FAILURE(running.tell(move.name));
                break;
            case Step::wait:
                ASSERT_TRUE(waitUntil([&] { tree = bus.walk(running.program); return named(tree, name) != nullptr; }, 60s))
                    << namesOf(tree).toStdString();
                break;
            case Step::set: {
                ASSERT_TRUE(waitUntil([&] { tree = bus.walk(running.program); return field(name) != nullptr; }, 60s))
                    << namesOf(tree).toStdString();
                const QString refused = bus.setText(field(name)->node, QString::fromUtf8(move.words));
                EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
                filled.emplace_back(name, QString::fromUtf8(move.words));
                break;
            }
            }
        }
        std::vector<QJsonObject> asked;
        std::vector<QJsonObject> sent;
        ASSERT_TRUE(waitUntil([&] {
            asked.clear();
            sent.clear();
            for (const QJsonObject &call : qa.toolArguments(QLatin1String(road.tool)))
                (!road.priced || call.value(QStringLiteral("confirm")).toBool() ? sent : asked).push_back(call);
            return sent.size() >= road.calls;
        }, 60s)) << "the confirmed calls of " << road.tool;
        const auto carries = [&](const QJsonObject &call) {
            return std::all_of(road.carried.begin(), road.carried.end(),
                [&](const Carried &carried) { return at(call, carried.path) == carried.value; });
        };
        ASSERT_EQ(sent.size(), road.calls) << "the calls made";
        for (const Carried &carried : road.carried)
            EXPECT_EQ(at(sent.back(), carried.path), carried.value) << carried.path << " as sent";
        if (road.priced)
            EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), carries)) << "the price asked for carries the words set";
        // The fields still on show keep the words.
        tree = bus.walk(running.program);
        for (const auto &[name, words] : filled) {
            if (const ReadNode *still = field(name))
                EXPECT_EQ(textOf(*still), words) << name.toStdString();
        }
    }
}
