#pragma once

#include "Tessary/model/DockBadge.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace tessary {

// The properties of a launcher entry update for the badge's state: the unseen count, or the render's progress
// (ready ÷ total; a launcher cannot show the text "3/8" itself, so the count is hidden meanwhile).
[[nodiscard]] QVariantMap launcherEntryProperties(int unseen, const std::optional<DockBadgeProgress> &progress);

// Shows a DockBadge on the application's launcher icon: there is no dock tile on Linux, so after every change of
// the badge it emits com.canonical.Unity.LauncherEntry.Update for application://<desktop file id> on the session
// bus (docks and panels that show counts listen for it). Without a session bus it logs "no dock tile" and shows
// nothing. Main thread only.
class LauncherBadge final : public QObject {
    Q_OBJECT

public:
    LauncherBadge(DockBadge &badge, QString desktopFileId, QDBusConnection bus, QObject *parent = nullptr);

    // Shows the badge's current state.
    void update();

    [[nodiscard]] QString applicationUri() const { return QStringLiteral("application://") + m_desktopFileId; }

    static constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";
    static constexpr char kPath[] = "/com/vemaris/tessary/LauncherEntry";

private:
    QPointer<DockBadge> m_badge;
    QString m_desktopFileId;
    QDBusConnection m_bus;
};

} // namespace tessary
