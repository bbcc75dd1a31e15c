#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace tessary {

// One desktop notice.
struct DesktopNotice {
    // A later notice with the same identifier takes this one's place.
    QString identifier;
    QString title;
    QString body;
    // A local picture file shown with the notice; empty for none.
    QString imagePath;
    // The asset a click opens; empty: a click only brings the program forward.
    QString assetID;
    bool sound = true;

    bool operator==(const DesktopNotice &) const = default;
};

// The desktop's notification service. Whether notices may be shown is asked once per process: the answer is kept
// for the life of the object, so a refusal asks nothing again until the next launch. Main thread only.
class Notifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // What the first check answered; empty until one has been made.
    [[nodiscard]] std::optional<bool> knownAllowed() const { return m_allowed; }
    // Whether notices will be shown: the kept answer, or the platform's when none is kept yet.
    QCoro::Task<bool> ensureAllowed();
    // Shows the notice when notices are allowed; true when the platform took it. Never throws.
    virtual QCoro::Task<bool> post(DesktopNotice notice) = 0;

signals:
    // The person clicked a notice of this process (its asset id, or empty).
    void clicked(const QString &assetID);

protected:
    // Asks the platform whether notices can be shown.
    virtual QCoro::Task<bool> checkAllowed() = 0;

private:
    std::optional<bool> m_allowed;
};

// Notices through the freedesktop notification service (org.freedesktop.Notifications) on a D-Bus connection.
// There is no permission to ask for: notices are allowed when the service's name has an owner and it answers
// GetCapabilities; without a daemon they are not, and nothing is posted. Every call is asynchronous and bounded,
// so a service that hangs never holds up the program. A notice's identifier is mapped to the number the service
// gave it, sent back as replaces_id, until the service reports the notice closed.
class FreedesktopNotifier final : public Notifier {
    Q_OBJECT

public:
    // `applicationName` is shown by the service; `desktopEntry` is the program's desktop file id (without
    // ".desktop"), which lets the service show the program's icon and group its notices.
    FreedesktopNotifier(QDBusConnection bus, QString applicationName, QString desktopEntry,
        std::chrono::milliseconds callTimeout = std::chrono::seconds(2), QObject *parent = nullptr);

    QCoro::Task<bool> post(DesktopNotice notice) override;

    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kPath[] = "/org/freedesktop/Notifications";
    static constexpr char kInterface[] = "org.freedesktop.Notifications";

protected:
    QCoro::Task<bool> checkAllowed() override;

private slots:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_applicationName;
    QString m_desktopEntry;
    int m_timeoutMilliseconds;
    // Identifier → the service's number, and the asset each number opens.
    QHash<QString, uint> m_ids;
    QHash<uint, QString> m_assets;
};

} // namespace tessary
