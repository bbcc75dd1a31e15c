#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

namespace tessary {

// Whether the desktop runs in its power-saver profile (the power profiles daemon's ActiveProfile on the system bus
// is "power-saver"). Without the daemon, or with a reply that cannot be read, it is off. Read asynchronously: the
// state is off until the first answer. One per process; main thread only.
class PowerSaverState final : public QObject {
    Q_OBJECT

public:
    static constexpr char kService[] = "net.hadess.PowerProfiles";
    static constexpr char kPath[] = "/net/hadess/PowerProfiles";
    static constexpr char kInterface[] = "net.hadess.PowerProfiles";
    static constexpr char kActiveProfile[] = "ActiveProfile";
    static constexpr char kPowerSaverProfile[] = "power-saver";

    // The program's one instance, following the system bus from its first use.
    [[nodiscard]] static PowerSaverState &shared();

    // A state that follows nothing until `follow` (tests give it a bus of their own or set it by hand).
    explicit PowerSaverState(QObject *parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_on; }
    void setOn(bool on);
    // Reads the profile from `bus` and follows its changes.
    void follow(QDBusConnection bus);

signals:
    void changed(bool on);

private slots:
    void propertiesChanged(const QString &interfaceName, const QVariantMap &changed, const QStringList &invalidated);

private:
    void apply(const QVariant &profile);

    bool m_on = false;
};

} // namespace tessary
