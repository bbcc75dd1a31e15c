/*
 * Turns the badge's state into a property map and sends it as a D-Bus signal when the badge
 * changes; a signal has no reply, so nothing here learns whether a launcher took it up.
 */
#include "Tessary/ui/LauncherBadge.h"

#include <QDBusMessage>

namespace tessary {

QVariantMap launcherEntryProperties(int unseen, const std::optional<DockBadgeProgress> &progress)
{
    QVariantMap properties;
    // Progress takes the place of the count: with 3 of 4 ready and 5 unseen, count is 0 and hidden
    // and progress is 0.75.
    properties.insert(QStringLiteral("count"), qint64(progress ? 0 : unseen));
    properties.insert(QStringLiteral("count-visible"), !progress && unseen >= 1);
    properties.insert(QStringLiteral("progress"), progress ? double(progress->ready) / progress->total : 0.0);
    properties.insert(QStringLiteral("progress-visible"), progress.has_value());
    return properties;
}

LauncherBadge::LauncherBadge(DockBadge &badge, QString desktopFileId, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_badge(&badge)
    , m_desktopFileId(std::move(desktopFileId))
    , m_bus(std::move(bus))
{
    // Constructing sends nothing; the first signal waits for update().
    connect(&badge, &DockBadge::changed, this, &LauncherBadge::update);
}

void LauncherBadge::update()
{
    if (!m_badge)
        return;
    if (!m_bus.isConnected()) {
        qCInfo(lcDock) << "no dock tile";
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("Update"));
    signal << applicationUri() << launcherEntryProperties(m_badge->unseen(), m_badge->progress());
    m_bus.send(signal);
}

} // namespace tessary
