#pragma once

// A stand-in of the desktop's notification service (org.freedesktop.Notifications) for a private session bus: it
// records every Notify call, numbers notices as a real service does (a replaced notice keeps its number), and can
// be told to hold its answers back, like a service that hangs.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace tessary::test {

struct ReceivedNotice {
    QString applicationName;
    uint replacesID = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint givenID = 0;
};

class FakeNotificationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Serves on `bus` under the service's well-known name.
    bool serve(QDBusConnection bus)
    {
        m_bus = bus;
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void emitSignal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    std::vector<ReceivedNotice> notices;
    int capabilityQuestions = 0;
    bool hang = false;

public slots:
    QStringList GetCapabilities()
    {
        ++capabilityQuestions;
        if (hang)
            holdBack();
        return {QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("sound")};
    }
    uint Notify(const QString &applicationName, uint replacesID, const QString &icon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        const uint id = replacesID != 0 ? replacesID : ++m_lastID;
        notices.push_back({applicationName, replacesID, icon, summary, body, actions, hints, expireTimeout, id});
        if (hang)
            holdBack();
        return id;
    }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    void holdBack()
    {
        setDelayedReply(true);
        m_held.append(message());
    }

    QDBusConnection m_bus = QDBusConnection(QString());
    QList<QDBusMessage> m_held;
    uint m_lastID = 0;
};

} // namespace tessary::test
