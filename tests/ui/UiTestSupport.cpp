/*
 * Gives UI tests a message bus of their own and helpers for comparing drawn colours. Connections
 * opened on the daemon's address are remembered by name, so the destructor can close them before
 * stopping the daemon.
 */
#include "tests/ui/UiTestSupport.h"

#include <QTest>

namespace tessary::test {

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The address stays empty here, so isRunning() answers false.
    if (!m_daemon.waitForStarted(5000))
        return;
    // Waits for a whole line, at most 100 times 50 ms, about five seconds.
    for (int waited = 0; waited < 100 && !m_daemon.canReadLine(); ++waited)
        m_daemon.waitForReadyRead(50);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString &name)
{
    // Qt keeps connections by name for the whole process, beyond this object's life.
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool closeColors(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor over(const QColor &color, const QColor &background)
{
    const qreal alpha = color.alphaF();
    // White at alpha 0.5 over black gives 1 * 0.5 + 0 * 0.5 = 0.5; the background's own alpha is
    // ignored.
    const auto mix = [alpha](qreal top, qreal bottom) { return float(top * alpha + bottom * (1 - alpha)); };
    return QColor::fromRgbF(mix(color.redF(), background.redF()), mix(color.greenF(), background.greenF()),
        mix(color.blueF(), background.blueF()));
}

} // namespace tessary::test
