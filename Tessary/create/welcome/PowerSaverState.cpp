/*
 * Mirrors one D-Bus property as a boolean with a change signal. follow() subscribes to property
 * changes and asks for the present value; both paths meet in apply(), which compares the profile's
 * name, and then in setOn(), which emits only on a real change.
 */
#include "Tessary/create/welcome/PowerSaverState.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tessary {

PowerSaverState &PowerSaverState::shared()
{
    // Built once, on the first call, and never deleted, so references to it stay valid until the
    // process ends.
    static PowerSaverState *instance = [] {
        auto *state = new PowerSaverState();
        state->follow(QDBusConnection::systemBus());
        return state;
    }();
    return *instance;
}

PowerSaverState::PowerSaverState(QObject *parent)
    : QObject(parent)
{
}

void PowerSaverState::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit changed(on);
}

void PowerSaverState::apply(const QVariant &profile)
{
    // Another profile name, or a value with no string form, gives off.
    setOn(profile.toString() == QLatin1String(kPowerSaverProfile));
}

void PowerSaverState::follow(QDBusConnection bus)
{
    if (!bus.isConnected())
        return;
    // Subscribed before the value is requested, so a change between the two is not lost.
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QString::fromLatin1(kActiveProfile);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // No daemon (or an answer of another shape): the profile is not known, so power saving counts as off.
        if (!reply.isError())
            apply(reply.value().variant());
        call->deleteLater();
    });
}

void PowerSaverState::propertiesChanged(const QString &interfaceName, const QVariantMap &changed, const QStringList &)
{
    // The signal is shared by the interfaces at this path, so others are dropped here.
    if (interfaceName != QLatin1String(kInterface))
        return;
    // The map holds only the properties that changed; without this entry the state stays as it is.
    const auto found = changed.find(QString::fromLatin1(kActiveProfile));
    if (found != changed.end())
        apply(*found);
}

} // namespace tessary
