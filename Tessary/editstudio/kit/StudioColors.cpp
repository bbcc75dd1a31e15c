/*
 * Resolves the Studio's named colours for the colour scheme of a widget and provides the fonts,
 * texts, symbols and button shapes its controls share. Nothing is kept between calls, so a control
 * that asks while painting gets the colours of the current appearance.
 */
#include "Tessary/editstudio/kit/StudioColors.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tessary::editstudio {

QColor studioColor(NamedColor name, const QWidget *widget, qreal opacity)
{
    return withOpacity(namedColor(name, colorSchemeOf(widget)), opacity);
}

QColor studioWarningOrange(const QWidget *widget)
{
    return colorSchemeOf(widget) == ColorScheme::dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

QFont studioDigitsFont(qreal px, QFont::Weight weight)
{
    // This Qt has no way to ask for a font feature (tabular figures); the bundled face's digits come close enough
    // that a changing value barely moves.
    return uiFont(px, weight);
}

QString studioText(const QString &key)
{
    return AppLanguage::localized(key);
}

void drawStudioSymbol(QPainter &painter, const QRectF &frame, const QString &name, qreal px, const QColor &color)
{
    // Rounds to whole pixels and to at least 1, so a size such as 0.3 does not ask for an empty
    // pixmap.
    const int side = std::max(1, int(std::lround(px)));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap glyph = symbolIcon(name, color).pixmap(QSize(side, side), ratio);
    const QRectF target(frame.center().x() - side / 2.0, frame.center().y() - side / 2.0, side, side);
    // The source is measured in the glyph's own pixels and the target in logical ones: at a ratio
    // of 2 a symbol of 16 px is a glyph of 32 px drawn into 16.
    painter.drawPixmap(target, glyph, QRectF(glyph.rect()));
}

void drawStudioButtonShape(QPainter &painter, const QWidget &button, const QColor &fill, qreal radius)
{
    painter.setPen(button.hasFocus() ? QPen(studioColor(StudioColor::accentCoral, &button, 0.6), 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void setStudioTextColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the label's palette, so its other colours stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void makeStudioClickable(QWidget &control)
{
    // Tab alone gives the focus: a click leaves it where it was, so clicking does not bring up the
    // focus ring.
    control.setFocusPolicy(Qt::TabFocus);
    control.setCursor(Qt::PointingHandCursor);
}

} // namespace tessary::editstudio
