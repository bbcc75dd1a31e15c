/*
 * Draws and measures the program's button kinds on top of the Fusion style. A dynamic property on
 * a widget names its kind; polish, drawControl and sizeFromContents read that tag and pass
 * untagged widgets on to the base style. A press is animated by a child animation of the button
 * that writes its progress into another property and asks for a repaint. drawButton reads that
 * progress, lets buttonLook turn it into colours, scale and opacity, and paints the result. The
 * drawing, sizing and animating functions take the kind or widget as arguments, so TessaryButton
 * can call them without this style being installed.
 */
#include "Tessary/ui/TessaryStyle.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QVariantAnimation>

namespace tessary {

namespace {

// Holds a value from 0 (up) to 1 (down) while a press eases; at rest it is unset and the button's
// own state counts.
constexpr char kPressProgressProperty[] = "tessaryPressProgress";
// TessaryButton sets this property by its literal name, so the two strings must stay the same.
constexpr char kPressFollowedProperty[] = "tessaryPressFollowed";
// The object name by which animatePress finds a button's animation again instead of making a
// second one.
constexpr char kPressAnimationName[] = "tessaryPressAnimation";
constexpr int kIconTextSpacing = 6;

qreal between(qreal from, qreal to, qreal progress)
{
    // Linear: between(1, 0.78, 0.5) is 0.89.
    return from + (to - from) * progress;
}

QColor atOpacity(QColor color, qreal opacity)
{
    // Replaces the colour's alpha; an alpha it had before does not count.
    color.setAlphaF(float(opacity));
    return color;
}

// A standard icon of the base style, made the first time it is drawn or measured. Every menu bar asks for its
// extension arrow as it is made; Fusion reads that arrow from picture files, and the first file read of the process
// loads every image plugin, which would come before the window's first paint.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle *base, QStyle::StandardPixmap which)
        : m_base(base)
        , m_which(which)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    // The copy takes over an icon already made; one not yet made will be made by each copy for
    // itself.
    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon &icon()
    {
        if (!m_made) {
            // Set before the base is asked, so there is one attempt only: if the base style is
            // gone by then, the QPointer is null and the icon stays empty.
            m_made = true;
            if (m_base)
                m_icon = m_base->standardIcon(m_which);
        }
        return m_icon;
    }

    QPointer<const QStyle> m_base;
    QStyle::StandardPixmap m_which;
    bool m_made = false;
    QIcon m_icon;
};

QIcon::Mode iconMode(const QStyleOptionButton &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QIcon::Disabled;
    return QIcon::Normal;
}

// Places icon, gap and text as one block centred in `rect`: an 18 wide icon with 40 of text takes
// 18 + 6 + 40 = 64, and in a rect 100 wide starting at 0 it begins at 50 - 32 = 18. An icon or a
// text alone gets no gap.
void drawLabel(const QStyleOptionButton &option, QPainter &painter, const QRectF &rect, const QColor &foreground,
    const QWidget *widget)
{
    // The widget's font is also the one TessaryButton::sizeHint measures with, so the label fits
    // the size asked for.
    const QFont font = widget ? widget->font() : painter.font();
    const QFontMetricsF metrics(font);
    const bool hasIcon = !option.icon.isNull();
    const bool hasText = !option.text.isEmpty();
    const QSizeF iconSize = hasIcon ? QSizeF(option.iconSize) : QSizeF();
    const qreal textWidth = hasText ? metrics.horizontalAdvance(option.text) : 0;
    const qreal contentWidth = iconSize.width() + textWidth + (hasIcon && hasText ? kIconTextSpacing : 0);
    qreal x = rect.center().x() - contentWidth / 2;
    if (hasIcon) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QIcon::Mode mode = iconMode(option);
        QPixmap pixmap = option.icon.pixmap(option.iconSize, ratio, mode);
        // One-colour glyphs (symbols, ratio glyphs) take the button's foreground; pictures keep their colours.
        if (option.icon.name().startsWith(QLatin1String(kTemplateIconPrefix)) && mode != QIcon::Disabled)
            pixmap = QPixmap::fromImage(tintedImage(pixmap.toImage(), foreground));
        // The target is in logical units and the source is the pixmap's full pixel area, so a
        // pixmap with twice the pixels still fills just the icon size.
        const QRectF target(x, rect.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        x += iconSize.width() + (hasText ? kIconTextSpacing : 0);
    }
    if (hasText) {
        painter.setFont(font);
        painter.setPen(foreground);
        const QRectF textRect(x, rect.top(), textWidth + 1, rect.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.text);
    }
}

// A widget without a background role of its own takes its parent's, and its text role follows from it: inside a
// button that is ButtonText, the button's text colour, so a label in a row drawn as a button would lose the colour
// it was given (its WindowText). Such labels draw in their own text role; one that chose a role keeps it.
void keepLabelColour(QWidget *widget)
{
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label || label->foregroundRole() != QPalette::ButtonText)
        return;
    // Looks through all ancestors, since the label may sit in a plain container inside the button.
    for (const QWidget *each = label->parentWidget(); each; each = each->parentWidget()) {
        if (qobject_cast<const QAbstractButton *>(each)) {
            label->setForegroundRole(QPalette::WindowText);
            return;
        }
    }
}

} // namespace

// The nearest widget, starting with `widget` itself, whose property says "dark" or "light"
// decides. Any other value is passed over and the search goes on upwards; when nothing is found,
// or `widget` is null, the application's scheme counts.
ColorScheme colorSchemeOf(const QWidget *widget)
{
    for (const QWidget *each = widget; each; each = each->parentWidget()) {
        const QVariant fixed = each->property(kFixedColorSchemeProperty);
        if (!fixed.isValid())
            continue;
        if (fixed.toString() == QLatin1String("dark"))
            return ColorScheme::dark;
        if (fixed.toString() == QLatin1String("light"))
            return ColorScheme::light;
    }
    return Appearance::instance().colorScheme();
}

QString buttonKindName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::primary: return QStringLiteral("primary");
    case ButtonKind::secondary: return QStringLiteral("secondary");
    case ButtonKind::quiet: return QStringLiteral("quiet");
    case ButtonKind::compactIcon: return QStringLiteral("compactIcon");
    }
    return {};
}

std::optional<ButtonKind> buttonKindFromName(const QString &name)
{
    // Compares with buttonKindName, so the names are spelled in one place. A new kind has to be
    // added to this list as well, or its tag would not be recognised and its widgets would be
    // drawn by the base style.
    for (const ButtonKind kind : {ButtonKind::primary, ButtonKind::secondary, ButtonKind::quiet, ButtonKind::compactIcon}) {
        if (buttonKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::optional<ButtonKind> buttonKindOf(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    const QVariant tag = widget->property(kButtonKindProperty);
    if (!tag.isValid())
        return std::nullopt;
    return buttonKindFromName(tag.toString());
}

// Computes the look from its arguments and the scheme's colours alone. `pressed` runs from 0 to 1
// and may lie between them during an animation, so fills and scale are blended rather than
// switched.
ButtonLook buttonLook(ButtonKind kind, qreal pressed, bool selected, bool enabled, ColorScheme scheme)
{
    const QColor primary = primaryColor(scheme);
    ButtonLook look;
    switch (kind) {
    case ButtonKind::primary:
        look.fill = atOpacity(namedColor(NamedColor::appAccent, scheme), between(1, 0.78, pressed));
        look.foreground = Qt::white;
        break;
    case ButtonKind::secondary:
        look.fill = atOpacity(primary, between(0.08, 0.14, pressed));
        look.foreground = primary;
        break;
    case ButtonKind::quiet:
        // Almost invisible, yet a fill over the whole rounded area.
        look.fill = atOpacity(primary, between(0.001, 0.10, pressed));
        look.foreground = primary;
        look.horizontalPadding = 9;
        break;
    case ButtonKind::compactIcon:
        // A selected button keeps the card fill while it is pressed; only an unselected one
        // darkens or lightens with the press.
        look.fill = selected ? namedColor(NamedColor::appCard, scheme) : atOpacity(primary, between(0.001, 0.08, pressed));
        look.foreground = !enabled ? tertiaryColor(scheme) : selected ? primary : secondaryColor(scheme);
        look.cornerRadius = 14;
        look.horizontalPadding = 0;
        look.shadow = selected;
        // Leaves before the scale and opacity below, so this kind does not shrink when pressed,
        // and shows that it is disabled by its tertiary foreground instead of by fading.
        return look;
    }
    look.scale = between(1, 0.98, pressed);
    look.opacity = enabled ? 1 : 0.38;
    return look;
}

QPainterPath buttonShape(ButtonKind kind, const QRectF &rect)
{
    const qreal radius = kind == ButtonKind::compactIcon ? 14 : 11;
    // The radius may not exceed half of either side: a rect 100 x 16 with a radius of 11 gets
    // min(11, 50, 8) = 8, which makes its ends half circles.
    const qreal clamped = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.addRoundedRect(rect, clamped, clamped);
    return path;
}

TessaryStyle::TessaryStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void TessaryStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    keepLabelColour(widget);
    const std::optional<ButtonKind> kind = buttonKindOf(widget);
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (!kind || !button)
        return;
    // A font set on the widget itself is kept. The setFont below sets the same attribute, so a
    // later polish leaves the font as it is.
    if (!widget->testAttribute(Qt::WA_SetFont))
        widget->setFont(uiFont(*kind == ButtonKind::compactIcon ? 16 : 13, QFont::Medium));
    // A widget can be polished more than once, for instance after a change of style; the flag
    // keeps the press signals from being connected again.
    if (widget->property(kPressFollowedProperty).toBool())
        return;
    widget->setProperty(kPressFollowedProperty, true);
    connect(button, &QAbstractButton::pressed, button, [button] { animatePress(button, true); });
    connect(button, &QAbstractButton::released, button, [button] { animatePress(button, false); });
}

void TessaryStyle::polish(QPalette &palette)
{
    // The palette passed in is replaced as a whole, not adjusted.
    palette = paletteFor(Appearance::instance().colorScheme());
}

qreal TessaryStyle::pressProgress(const QWidget *widget, bool sunken)
{
    if (widget) {
        const QVariant running = widget->property(kPressProgressProperty);
        // A running press wins over `sunken`, because the button's state jumps at once while the
        // animation is still on its way.
        if (running.isValid())
            return running.toReal();
    }
    return sunken ? 1 : 0;
}

// Eases the button towards pressed or released from wherever it stands now. A release halfway
// through a press turns back from that point without a jump.
void TessaryStyle::animatePress(QWidget *widget, bool pressed)
{
    if (!widget)
        return;
    auto *animation = widget->findChild<QVariantAnimation *>(QString::fromLatin1(kPressAnimationName),
        Qt::FindDirectChildrenOnly);
    // With no press running, the button is taken to stand at the opposite end: 0 before a press
    // and 1 before a release.
    const qreal from = pressProgress(widget, !pressed);
    const qreal to = pressed ? 1 : 0;
    if (Appearance::instance().reduceMotion()) {
        if (animation)
            animation->stop();
        // Stopping an animation early does not emit finished, so the progress has to be cleared
        // here; a value left behind would freeze the button in a half-pressed look.
        widget->setProperty(kPressProgressProperty, QVariant());
        widget->update();
        return;
    }
    if (!animation) {
        // As a child of the widget the animation is destroyed with it, and the widget as context
        // ends the connections too, so the captured pointer does not outlive the button.
        animation = new QVariantAnimation(widget);
        animation->setObjectName(QString::fromLatin1(kPressAnimationName));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [widget](const QVariant &value) {
            widget->setProperty(kPressProgressProperty, value);
            widget->update();
        });
        // Once settled the button's own state decides again.
        QObject::connect(animation, &QVariantAnimation::finished, widget, [widget] {
            widget->setProperty(kPressProgressProperty, QVariant());
            widget->update();
        });
    }
    animation->stop();
    // Time follows the distance left: turning back at 0.4 takes 0.4 of the full duration. The
    // added 1 keeps the duration above zero when start and end are equal.
    animation->setDuration(int(kPressDurationMs * std::abs(to - from)) + 1);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // Holds the starting look until the first step. Unset, a paint would follow the button's own
    // state, which is already at the new end.
    widget->setProperty(kPressProgressProperty, from);
    animation->start();
}

void TessaryStyle::drawButton(ButtonKind kind, const QStyleOptionButton &option, QPainter &painter,
    const QWidget *widget)
{
    const bool enabled = option.state & State_Enabled;
    // A checked button counts as pressed too, so at rest it keeps the pressed look.
    const bool sunken = option.state & (State_Sunken | State_On);
    const bool selected = widget && widget->property(kButtonSelectedProperty).toBool();
    const ButtonLook look = buttonLook(kind, pressProgress(widget, sunken), selected, enabled, colorSchemeOf(widget));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied into the painter's opacity, so a fade set by the caller still applies.
    painter.setOpacity(painter.opacity() * look.opacity);
    const QRectF rect(option.rect);
    if (look.scale != 1) {
        // Scales about the centre: the last call acts on the points first, moving the centre to
        // the origin, then comes the scaling, then the move back.
        painter.translate(rect.center());
        painter.scale(look.scale, look.scale);
        painter.translate(-rect.center());
    }
    const QPainterPath shape = buttonShape(kind, rect);
    painter.fillPath(shape, look.fill);
    if ((option.state & State_HasFocus) && (option.state & State_KeyboardFocusChange)) {
        QPen focus(namedColor(NamedColor::appAccent, Appearance::instance().colorScheme()), 2);
        // The pen is 2 wide and centred on its path, so a path drawn 1 inside the rect puts the
        // ring's outer edge on the button's edge.
        painter.strokePath(buttonShape(kind, rect.adjusted(1, 1, -1, -1)), focus);
    }
    // Cuts a label too long for the button at the rounded outline; the restore below lifts the
    // clip again.
    painter.setClipPath(shape);
    drawLabel(option, painter, rect.adjusted(look.horizontalPadding, 0, -look.horizontalPadding, 0),
        look.foreground, widget);
    painter.restore();
}

QSize TessaryStyle::buttonSize(ButtonKind kind, QSize contentsSize)
{
    if (kind == ButtonKind::compactIcon)
        return {kCompactIconButtonSide, kCompactIconButtonSide};
    // Only the padding is read from this look, and it depends on the kind alone, so the other
    // arguments do not matter. A quiet button with contents 40 wide gets 40 + 2 * 9 = 58.
    const ButtonLook look = buttonLook(kind, 0, false, true, ColorScheme::dark);
    return {contentsSize.width() + 2 * int(look.horizontalPadding), std::max(kButtonMinimumHeight, contentsSize.height())};
}

void TessaryStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    if (element == CE_PushButton) {
        const std::optional<ButtonKind> kind = buttonKindOf(widget);
        const auto *buttonOption = qstyleoption_cast<const QStyleOptionButton *>(option);
        // A tagged widget whose option is of another type, or a missing painter, goes to the base
        // style below.
        if (kind && buttonOption && painter) {
            drawButton(*kind, *buttonOption, *painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QIcon TessaryStyle::standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredStandardIcon(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
}

QSize TessaryStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
    const QWidget *widget) const
{
    if (type == CT_PushButton) {
        // Gives a tagged button that is not a TessaryButton the same size rule; TessaryButton
        // calls buttonSize from its own size hint.
        if (const std::optional<ButtonKind> kind = buttonKindOf(widget))
            return buttonSize(*kind, contentsSize);
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

} // namespace tessary
