/*
 * Holds the colour scheme and the reduced-motion setting for the whole process and keeps them in
 * step with the desktop over D-Bus. followPortal subscribes to changes and asks for the current
 * values; replies and change signals both end in applySetting, which converts the value and calls
 * a setter. The setters drop an unchanged value, so listeners hear only real changes. Views get
 * the scheme through followColorScheme or ask currentColorScheme.
 */
#include "Tessary/ui/Appearance.h"

#include <QApplication>
#include <QWidget>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tessary {

namespace {

// The portal wraps the value in one variant, older versions in two.
QVariant unwrapped(QVariant value)
{
    // Peels wrappers until another type is left, so a value that arrives bare passes through
    // unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

ColorScheme colorSchemeFromPortal(const QVariant &value)
{
    const QVariant inner = unwrapped(value);
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    // A failed conversion leaves ok false and gives dark, as do 0, 1 and any number other than 2.
    return ok && scheme == 2 ? ColorScheme::light : ColorScheme::dark;
}

std::optional<bool> reduceMotionFromPortal(const QVariant &value)
{
    const QVariant inner = unwrapped(value);
    // The type is tested strictly because toBool() reads an invalid value as false, which the
    // negation below would turn into reduced motion.
    if (inner.userType() != QMetaType::Bool)
        return std::nullopt;
    return !inner.toBool();
}

QPalette paletteFor(ColorScheme scheme)
{
    const QColor background = namedColor(NamedColor::appBackground, scheme);
    const QColor panel = namedColor(NamedColor::appPanel, scheme);
    const QColor card = namedColor(NamedColor::appCard, scheme);
    const QColor field = namedColor(NamedColor::appField, scheme);
    const QColor text = primaryColor(scheme);
    const QColor accent = namedColor(NamedColor::appAccent, scheme);
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, panel);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, card);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, card);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondaryColor(scheme));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    // The bevel roles are the text colour at low opacity, so they follow the scheme without named
    // colours of their own.
    palette.setColor(QPalette::Light, withOpacity(text, 0.14));
    palette.setColor(QPalette::Midlight, withOpacity(text, 0.10));
    palette.setColor(QPalette::Mid, withOpacity(text, 0.25));
    palette.setColor(QPalette::Dark, withOpacity(text, 0.35));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0, 90));
    // setColor without a group writes all groups, so the disabled colours must come after the
    // calls above or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, tertiaryColor(scheme));
    return palette;
}

Appearance &Appearance::instance()
{
    // Lives as long as the process; the application object owns nothing of it.
    static Appearance *appearance = new Appearance;
    return *appearance;
}

Appearance::Appearance() = default;

void Appearance::setColorScheme(ColorScheme scheme)
{
    if (scheme == m_colorScheme)
        return;
    // Stored before the palette and the signal go out, so a slot that asks for the current scheme
    // already gets the new one.
    m_colorScheme = scheme;
    // Palette and windows exist only under a QApplication; with a plainer application object, or
    // none, the value and the signal still work.
    const bool widgets = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (widgets)
        QApplication::setPalette(paletteFor(scheme));
    emit colorSchemeChanged(scheme);
    // Views that draw themselves read the appearance when they paint: every window repaints now, children included,
    // not piece by piece as each one is next touched.
    if (widgets) {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->update();
    }
}

void followColorScheme(QObject *context, std::function<void(ColorScheme)> apply)
{
    // The direct call must stay ahead of the connection, which moves apply away. With context as
    // receiver, Qt ends the connection when context is destroyed.
    apply(Appearance::instance().colorScheme());
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, context,
        [apply = std::move(apply)](ColorScheme scheme) { apply(scheme); });
}

void Appearance::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged(reduce);
}

void Appearance::followPortal(QDBusConnection bus)
{
    if (!bus.isConnected())
        return;
    // Set only when the subscription succeeds: a later call tries again after a failure but never
    // subscribes twice, while the values are read on every call. Subscribing before reading means
    // a change in between is not missed.
    if (!m_following) {
        // The slot is matched by its text at run time, so changing its name or parameter types
        // breaks this without a compile error.
        m_following = bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
            QString::fromLatin1(kSettingsInterface), QStringLiteral("SettingChanged"), this,
            SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
    readPortalSetting(bus, QString::fromLatin1(kAppearanceNamespace), QString::fromLatin1(kColorSchemeKey));
    readPortalSetting(bus, QString::fromLatin1(kInterfaceNamespace), QString::fromLatin1(kAnimationsKey));
}

void Appearance::readPortalSetting(const QDBusConnection &bus, const QString &nameSpace, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService),
        QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface), QStringLiteral("Read"));
    call << nameSpace << key;
    // The call is asynchronous, so the main thread does not wait for the portal.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, nameSpace, key](QDBusPendingCallWatcher *done) {
        // Comes before the error return so that both paths free the watcher, and is deferred
        // because the watcher is still emitting.
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        // No portal, or a key it does not know: the current setting stays.
        if (reply.isError())
            return;
        applySetting(nameSpace, key, reply.value().variant());
    });
}

void Appearance::portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    applySetting(nameSpace, key, value.variant());
}

// Other settings arrive through the same signal and are ignored here. An unreadable animation
// value keeps the current setting, whereas an unreadable colour scheme sets dark.
void Appearance::applySetting(const QString &nameSpace, const QString &key, const QVariant &value)
{
    if (nameSpace == QLatin1String(kAppearanceNamespace) && key == QLatin1String(kColorSchemeKey)) {
        setColorScheme(colorSchemeFromPortal(value));
    } else if (nameSpace == QLatin1String(kInterfaceNamespace) && key == QLatin1String(kAnimationsKey)) {
        if (const std::optional<bool> reduce = reduceMotionFromPortal(value))
            setReduceMotion(*reduce);
    }
}

ColorScheme currentColorScheme()
{
    return Appearance::instance().colorScheme();
}

} // namespace tessary
