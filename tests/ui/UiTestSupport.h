#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QWidget>

#include <memory>

namespace tessary::test {

// A D-Bus session bus of the test's own (dbus-daemon on a private address), stopped when it goes.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    [[nodiscard]] bool isRunning() const { return !m_address.isEmpty(); }
    // A new connection to the bus under `name`.
    [[nodiscard]] QDBusConnection connect(const QString &name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// Records the D-Bus signals it is connected to (through its `take` slot).
class DBusSignalRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QVariantList> arguments;

public slots:
    void take(const QDBusMessage &message) { arguments.append(message.arguments()); }
};

// A class of widget of the program's own kind (straight from QWidget), for tests of what it is as a window.
class PlainPanel final : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// The widget drawn offscreen (its own background included).
[[nodiscard]] QImage grabbed(QWidget &widget);
// Whether two colours differ by at most `tolerance` in every channel.
[[nodiscard]] bool closeColors(const QColor &a, const QColor &b, int tolerance = 2);
// `color` composited over an opaque `background`.
[[nodiscard]] QColor over(const QColor &color, const QColor &background);

} // namespace tessary::test
