/*
 * Follows a dock badge from the rules for its label, through the model that counts unseen work and
 * render progress, to the launcher signals sent over D-Bus. The model is tested alone first, by
 * its change signal and log lines. A LauncherBadge is then attached to it, and each change made to
 * the model is expected as an Update on a private bus. The last test gives the launcher a
 * connection that is not open and expects a log line in place of a signal.
 */
#include "Tessary/model/DockBadge.h"
#include "Tessary/ui/LauncherBadge.h"

#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QSignalSpy>

using namespace tessary;

namespace {

// The lines written to tessary.dock while it lives.
struct DockLog {
    // Static because Qt's message handler is a plain function pointer: the lambda that serves as
    // one cannot capture an instance.
    static inline QStringList lines;
    QtMessageHandler previous;
    DockLog()
    {
        // The list outlives each DockLog, so lines from an earlier test have to go first.
        lines.clear();
        // While this handler is installed, messages of other categories are dropped and not passed
        // on to the previous one.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (QLatin1String(context.category) == QLatin1String("tessary.dock"))
                lines.append(message);
        });
    }
    // Puts back the handler found at construction, so nested logs must end in the reverse order of
    // their making.
    ~DockLog() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(DockBadge, LabelTable)
{
    struct Case {
        int unseen;
        std::optional<DockBadgeProgress> progress;
        std::optional<QString> label;
    };
    // A count of zero or less gives no label. Progress wins over the count, so five unseen with 0
    // of 8 rendered reads "0/8".
    const Case cases[] = {
        {0, std::nullopt, std::nullopt},
        {1, std::nullopt, QStringLiteral("1")},
        {12, std::nullopt, QStringLiteral("12")},
        {-3, std::nullopt, std::nullopt},
        {0, DockBadgeProgress{3, 8}, QStringLiteral("3/8")},
        {5, DockBadgeProgress{0, 8}, QStringLiteral("0/8")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dockBadgeLabel(c.unseen, c.progress), c.label) << c.unseen;
    EXPECT_EQ(dockBadgeProgress(3, 8), (DockBadgeProgress{3, 8}));
    // A total of zero is no progress, and neither is a finished run such as 8 of 8.
    EXPECT_EQ(dockBadgeProgress(0, 0), std::nullopt);
    EXPECT_EQ(dockBadgeProgress(8, 8), std::nullopt);
}

TEST(DockBadge, UnseenWorkRenderProgressAndClearingLogsOnce)
{
    DockLog log;
    DockBadge badge;
    QSignalSpy changes(&badge, &DockBadge::changed);
    badge.addUnseen(1);
    badge.addUnseen(1);
    // Adding nothing must not signal: the three calls give two changes.
    badge.addUnseen(0);
    EXPECT_EQ(badge.label(), QStringLiteral("2"));
    EXPECT_EQ(changes.count(), 2);

    badge.setProgress(3, 8);
    EXPECT_EQ(badge.label(), QStringLiteral("3/8"));
    // The same progress again is no change, so the total is two additions and one progress step.
    badge.setProgress(3, 8);
    EXPECT_EQ(changes.count(), 3);
    // Clearing forgets the count but keeps the render's progress.
    badge.clear();
    EXPECT_EQ(badge.unseen(), 0);
    EXPECT_EQ(badge.label(), QStringLiteral("3/8"));
    badge.clear();
    // Two clears but one line: the second finds no count to forget.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("badge cleared (window came forward)")});

    // Ends the render and puts five on a count that the clear had brought to zero, so the label
    // goes from "3/8" to "5".
    badge.endProgress(5);
    EXPECT_EQ(badge.progress(), std::nullopt);
    EXPECT_EQ(badge.label(), QStringLiteral("5"));
    badge.setProgress(0, 0);
    EXPECT_EQ(badge.label(), QStringLiteral("5"));
}

TEST(DockBadge, LauncherPropertiesShowCountOrProgress)
{
    const QVariantMap counted = launcherEntryProperties(2, std::nullopt);
    EXPECT_EQ(counted.value(QStringLiteral("count")).toLongLong(), 2);
    EXPECT_TRUE(counted.value(QStringLiteral("count-visible")).toBool());
    EXPECT_FALSE(counted.value(QStringLiteral("progress-visible")).toBool());
    // Both are given, and the count of 2 is hidden in favour of the progress, 3 / 8 = 0.375.
    const QVariantMap progress = launcherEntryProperties(2, DockBadgeProgress{3, 8});
    EXPECT_FALSE(progress.value(QStringLiteral("count-visible")).toBool());
    EXPECT_TRUE(progress.value(QStringLiteral("progress-visible")).toBool());
    EXPECT_DOUBLE_EQ(progress.value(QStringLiteral("progress")).toDouble(), 0.375);
    EXPECT_FALSE(launcherEntryProperties(0, std::nullopt).value(QStringLiteral("count-visible")).toBool());
}

TEST(DockBadge, UpdateSignalOnTheSessionBus)
{
    // A bus of the test's own keeps the signals away from the desktop's real dock and keeps other
    // programs' signals out.
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection dock = bus.connect(QStringLiteral("badge-dock"));
    test::DBusSignalRecorder updates;
    // The empty service and path match any sender and any object. Listening starts before the
    // launcher exists, so no early signal is missed.
    ASSERT_TRUE(dock.connect(QString(), QString(), QString::fromLatin1(LauncherBadge::kInterface),
        QStringLiteral("Update"), &updates, SLOT(take(QDBusMessage))));

    DockBadge badge;
    LauncherBadge launcher(badge, QStringLiteral("com.vemaris.tessary.desktop"), bus.connect(QStringLiteral("badge-program")));
    badge.addUnseen(2);
    badge.setProgress(3, 8);
    // Signals cross the bus asynchronously, so the test waits for one per change before reading
    // them.
    ASSERT_TRUE(test::waitUntil([&] { return updates.arguments.size() == 2; }));
    EXPECT_EQ(updates.arguments[0].at(0).toString(), QStringLiteral("application://com.vemaris.tessary.desktop"));
    // A map nested in a D-Bus message arrives still packed as a QDBusArgument, and the cast
    // unpacks it.
    const QVariantMap first = qdbus_cast<QVariantMap>(updates.arguments[0].at(1));
    EXPECT_EQ(first.value(QStringLiteral("count")).toLongLong(), 2);
    EXPECT_TRUE(first.value(QStringLiteral("count-visible")).toBool());
    const QVariantMap second = qdbus_cast<QVariantMap>(updates.arguments[1].at(1));
    EXPECT_DOUBLE_EQ(second.value(QStringLiteral("progress")).toDouble(), 0.375);
}

TEST(DockBadge, NoSessionBusShowsNothingAndSaysSo)
{
    DockLog log;
    DockBadge badge;
    // No connection was ever opened under this name, so the object is a disconnected one.
    LauncherBadge launcher(badge, QStringLiteral("com.vemaris.tessary.desktop"), QDBusConnection(QStringLiteral("no-bus")));
    badge.addUnseen(1);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("no dock tile")});
}
