#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <QVariant>

#include <functional>
#include <optional>

class QDBusVariant;

namespace tessary {

// The desktop's appearance setting as the settings portal gives it (org.freedesktop.appearance color-scheme:
// 0 no preference, 1 dark, 2 light). No preference, or a value that cannot be read, is dark.
[[nodiscard]] ColorScheme colorSchemeFromPortal(const QVariant &value);
// org.gnome.desktop.interface enable-animations: motion is reduced when it is false; none when unreadable.
[[nodiscard]] std::optional<bool> reduceMotionFromPortal(const QVariant &value);
// The widget palette of an appearance, from the named colours.
[[nodiscard]] QPalette paletteFor(ColorScheme scheme);

// The appearance the program draws in (dark or light) and whether motion is reduced. Dark until the desktop says
// otherwise: `followPortal` reads the settings portal and follows its changes. A change sets the application's
// palette, tells the views (colorSchemeChanged) and then repaints every open window at once in the new colours.
// One per process; main thread only.
class Appearance final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static Appearance &instance();

    [[nodiscard]] ColorScheme colorScheme() const { return m_colorScheme; }
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setColorScheme(ColorScheme scheme);
    void setReduceMotion(bool reduce);

    // Reads the appearance and the animation setting from the settings portal on `bus` and follows its
    // SettingChanged signal. Without a portal nothing changes.
    void followPortal(QDBusConnection bus);

    static constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
    static constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
    static constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
    static constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
    static constexpr char kColorSchemeKey[] = "color-scheme";
    static constexpr char kInterfaceNamespace[] = "org.gnome.desktop.interface";
    static constexpr char kAnimationsKey[] = "enable-animations";

signals:
    void colorSchemeChanged(tessary::ColorScheme scheme);
    void reduceMotionChanged(bool reduce);

private slots:
    void portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    Appearance();
    void readPortalSetting(const QDBusConnection &bus, const QString &nameSpace, const QString &key);
    void applySetting(const QString &nameSpace, const QString &key, const QVariant &value);

    ColorScheme m_colorScheme = ColorScheme::dark;
    bool m_reduceMotion = false;
    bool m_following = false;
};

// Runs `apply` with the appearance in effect now, and again after every change of it for as long as `context`
// lives: how a view keeps the colours it hands over to Qt (style sheets, palettes, pixmaps) those of the appearance
// in effect instead of those of the moment it was built.
void followColorScheme(QObject *context, std::function<void(ColorScheme)> apply);

// The colour scheme of the appearance in use (the palette views draw with).
[[nodiscard]] ColorScheme currentColorScheme();

} // namespace tessary
