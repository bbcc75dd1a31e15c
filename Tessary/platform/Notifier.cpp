/*
 * Posts desktop notices over D-Bus and turns clicks on them back into asset ids. A post first goes
 * through ensureAllowed, which runs checkAllowed until an answer is kept, and then sends Notify
 * and records the number the service returns. Two hashes carry the state between calls: identifier
 * to number, for replacing a notice, and number to asset, for clicks. The service's signals read
 * and clear these entries. Each coroutine holds a QPointer to its object, because the object may
 * be destroyed while a call is pending.
 */
#include "Tessary/platform/Notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <qcorosignal.h>

#include <memory>
#include <utility>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcNotices, "tessary.notices")

// The reply to an asynchronous call, or an error message when the call failed or ran out of time.
QCoro::Task<QDBusMessage> replyOf(QDBusPendingCall call)
{
    // The watcher lives in the coroutine frame, so it stays alive across the wait and goes when
    // the reply has been returned.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
    // A call that has already finished is not waited for, since its signal may not come again.
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

} // namespace

QCoro::Task<bool> Notifier::ensureAllowed()
{
    // A kept false also returns here, so a refusal is as lasting as a permission.
    if (m_allowed)
        co_return *m_allowed;
    // Members may be touched after the wait only if this pointer is still set; the coroutine can
    // resume after its object is gone.
    QPointer<Notifier> self(this);
    const bool allowed = co_await checkAllowed();
    if (!self)
        co_return false;
    // Two checks may overlap; the first answer is the one kept.
    if (!m_allowed)
        m_allowed = allowed;
    co_return *m_allowed;
}

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QString applicationName, QString desktopEntry,
    std::chrono::milliseconds callTimeout, QObject *parent)
    : Notifier(parent)
    , m_bus(std::move(bus))
    , m_applicationName(std::move(applicationName))
    , m_desktopEntry(std::move(desktopEntry))
    , m_timeoutMilliseconds(int(callTimeout.count()))
{
    // Without a connection there is nothing to subscribe to; checkAllowed then answers false and
    // post sends nothing.
    if (!m_bus.isConnected())
        return;
    // Any sender: the numbers are only acted on when this process was given them.
    m_bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"),
        this, SLOT(actionInvoked(uint, QString)));
    // The closing signal is what lets the two hashes shrink again; without it each identifier
    // would keep its last number.
    m_bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

QCoro::Task<bool> FreedesktopNotifier::checkAllowed()
{
    // Answered without any call, so this path finishes without suspending.
    if (!m_bus.isConnected()) {
        qCInfo(lcNotices) << "no session bus: notices are off";
        co_return false;
    }
    // Checked after each of the two waits below, before m_bus or another member is used again.
    QPointer<FreedesktopNotifier> self(this);
    // The bus itself is asked whether the name is owned, so this question does not depend on the
    // notification service answering.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << QString::fromLatin1(kService);
    const QDBusMessage ownerReply = co_await replyOf(m_bus.asyncCall(hasOwner, m_timeoutMilliseconds));
    if (!self)
        co_return false;
    // An error reply and a timeout count as no owner. An empty argument list does too, as value(0)
    // is then an invalid variant that reads as false.
    if (ownerReply.type() != QDBusMessage::ReplyMessage || ownerReply.arguments().value(0).toBool() != true) {
        qCInfo(lcNotices) << "no notification service: notices are off";
        co_return false;
    }
    // An owned name does not prove that its owner responds, so one real call is made. Only the
    // fact of an answer counts; the listed capabilities are not read.
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("GetCapabilities"));
    const QDBusMessage capabilitiesReply = co_await replyOf(m_bus.asyncCall(capabilities, m_timeoutMilliseconds));
    if (!self)
        co_return false;
    if (capabilitiesReply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcNotices) << "the notification service does not answer:" << capabilitiesReply.errorName();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> FreedesktopNotifier::post(DesktopNotice notice)
{
    // Taken before the first wait and tested after each one; `notice` is held by value, so it
    // outlives the caller's copy.
    QPointer<FreedesktopNotifier> self(this);
    const bool allowed = co_await ensureAllowed();
    if (!self || !allowed)
        co_return false;

    QVariantMap hints;
    // Exactly one of the two sound hints is sent: a named sound, or the request to stay silent.
    if (notice.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    if (!notice.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(notice.imagePath).toString());
    if (!m_desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);

    QDBusMessage notify = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // The arguments follow the order of Notify's signature. An unknown identifier yields 0, which
    // asks for a new notice; a known one sends its number to be replaced. The action list holds
    // pairs of key and label, and the key "default" is the one actionInvoked accepts. The final -1
    // leaves the display time to the service.
    notify << m_applicationName << m_ids.value(notice.identifier, 0u) << m_desktopEntry << notice.title << notice.body
           << QStringList{QStringLiteral("default"), notice.title} << hints << int(-1);
    const QDBusMessage reply = co_await replyOf(m_bus.asyncCall(notify, m_timeoutMilliseconds));
    if (!self)
        co_return false;
    // A refused or unanswered call leaves both hashes as they were, so an earlier notice with this
    // identifier stays clickable.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcNotices) << "a notice was not taken:" << reply.errorName();
        co_return false;
    }
    const uint id = reply.arguments().constFirst().toUInt();
    // A replaced notice may come back under a new number; the old one no longer opens anything.
    if (const auto old = m_ids.constFind(notice.identifier); old != m_ids.cend() && *old != id)
        m_assets.remove(*old);
    // If "a" had number 7 and comes back as 9, entry 7 is already gone here, "a" now maps to 9,
    // and a later closing of 7 changes nothing.
    m_ids.insert(notice.identifier, id);
    m_assets.insert(id, notice.assetID);
    co_return true;
}

// Runs for signals from the whole bus, so a number that is not in m_assets belongs to another
// program or to a notice already forgotten.
void FreedesktopNotifier::actionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    const auto entry = m_assets.constFind(id);
    if (entry == m_assets.cend())
        return;
    emit clicked(*entry);
}

void FreedesktopNotifier::notificationClosed(uint id, uint /*reason*/)
{
    // A number not held here ends the work at once, which spares the scan below for other
    // programs' notices.
    if (!m_assets.remove(id))
        return;
    // m_ids is keyed by identifier, so the number has to be searched for among the values.
    // Dropping it makes the next post with that identifier send 0 and start a new notice.
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        if (*it == id)
            it = m_ids.erase(it);
        else
            ++it;
    }
}

} // namespace tessary
