#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace tessary::editstudio {

// The Studio's colour names, as the kit's pieces use them, on the program's named colours (same values).
namespace StudioColor {
// Selected, switched on or focused: the coral accent, the same in both appearances.
inline constexpr NamedColor accentCoral = NamedColor::appAccent;
// Small captions and placeholder symbols, the same in both appearances.
inline constexpr NamedColor mutedGrey = NamedColor::studioText4;
// The Studio's ground (behind rails, segments and fields at 55, 70 and 80 %).
inline constexpr NamedColor baseFill = NamedColor::studioLevel0;
// A Studio panel, picture wells and poster backgrounds.
inline constexpr NamedColor deepFill = NamedColor::studioLevel1;
// The picture well of a tile (also the lab chips' raised surface).
inline constexpr NamedColor wellFill = NamedColor::studioLevel3;
// Behind the selected segment or rail item.
inline constexpr NamedColor selectionFill = NamedColor::studioLevel5;
inline constexpr NamedColor strongText = NamedColor::studioText1;
inline constexpr NamedColor dimText = NamedColor::studioText2;
inline constexpr NamedColor faintText = NamedColor::studioText3;
inline constexpr NamedColor hairline = NamedColor::studioHairline;
// Finished work (the mark of a render's result).
inline constexpr NamedColor successGreen = NamedColor::studioGreen;
} // namespace StudioColor

// The mark of a failure: the desktop's signal orange, a little lighter in the dark appearance, as `widget` draws.
[[nodiscard]] QColor studioWarningOrange(const QWidget *widget);

// A named colour in the appearance `widget` draws in (a fixed one of it or a parent, else the program's), at
// `opacity`.
[[nodiscard]] QColor studioColor(NamedColor name, const QWidget *widget, qreal opacity = 1);

// The face of values, timecodes and badges (digits meant to be of equal width).
[[nodiscard]] QFont studioDigitsFont(qreal px, QFont::Weight weight = QFont::Normal);

// Gives a label's text `color` (its palette's window text).
void setStudioTextColor(QLabel *label, const QColor &color);

// A key's text in the interface language (the key itself when there is none).
[[nodiscard]] QString studioText(const QString &key);

// Draws the symbol `name` at `px` in `color`, centred in `frame`.
void drawStudioSymbol(QPainter &painter, const QRectF &frame, const QString &name, qreal px, const QColor &color);

// A Studio button's rounded shape filled with `fill`, half a pixel inside its edge, and ringed in coral at 60 % while
// it has the focus. Leaves the painter's pen and brush set as drawn.
void drawStudioButtonShape(QPainter &painter, const QWidget &button, const QColor &fill, qreal radius);

// Makes `control` a clickable Studio control: Tab reaches it and the pointer shows the pointing hand over it.
void makeStudioClickable(QWidget &control);

} // namespace tessary::editstudio
