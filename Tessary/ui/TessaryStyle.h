#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QColor>
#include <QPainterPath>
#include <QProxyStyle>
#include <QString>

#include <optional>

class QStyleOptionButton;

namespace tessary {

// The kinds of the program's buttons: a filled accent button, a tinted secondary button, a quiet button, and the
// square icon button of tool bars and pickers.
enum class ButtonKind { primary, secondary, quiet, compactIcon };

// The dynamic properties that tag a button for TessaryStyle: "tessaryButton" holds the kind's name ("primary",
// "secondary", "quiet", "compactIcon"); "selected" marks a selected compact icon button.
inline constexpr char kButtonKindProperty[] = "tessaryButton";
inline constexpr char kButtonSelectedProperty[] = "selected";

// A widget whose "tessaryColorScheme" property is "dark" or "light" draws its buttons (and the wordmark) in that
// appearance, whatever the program's (set on a screen that always draws dark, such as the welcome).
inline constexpr char kFixedColorSchemeProperty[] = "tessaryColorScheme";
// The appearance `widget`'s buttons draw in: the nearest fixed one among it and its parents, else the program's.
[[nodiscard]] ColorScheme colorSchemeOf(const QWidget *widget);

[[nodiscard]] QString buttonKindName(ButtonKind kind);
[[nodiscard]] std::optional<ButtonKind> buttonKindFromName(const QString &name);
// The kind a widget is tagged with; none for an untagged widget.
[[nodiscard]] std::optional<ButtonKind> buttonKindOf(const QWidget *widget);

// Everything a button's look depends on.
struct ButtonLook {
    QColor fill;
    QColor foreground;
    // The scale about the centre (98 % while pressed) and the opacity of the whole button (38 % when disabled).
    qreal scale = 1;
    qreal opacity = 1;
    qreal cornerRadius = 11;
    qreal horizontalPadding = 14;
    // Black at 10 %, blur radius 12, 5 down, under a selected compact icon button.
    bool shadow = false;
};

// The look of a button of `kind`; `pressed` is how far the press has gone (0 up, 1 fully down).
[[nodiscard]] ButtonLook buttonLook(ButtonKind kind, qreal pressed, bool selected, bool enabled, ColorScheme scheme);
// The rounded shape of a button in `rect`: what is drawn and what takes clicks.
[[nodiscard]] QPainterPath buttonShape(ButtonKind kind, const QRectF &rect);

inline constexpr int kButtonMinimumHeight = 36;
inline constexpr int kCompactIconButtonSide = 42;
inline constexpr int kPressDurationMs = 120;

// Fusion with the program's buttons: a push button tagged with kButtonKindProperty is drawn as its kind (fill,
// foreground, radius, padding, 36 px height, 98 % press scale eased over 120 ms, 38 % when disabled). Installed
// application-wide; untagged widgets look as Fusion draws them.
class TessaryStyle final : public QProxyStyle {
    Q_OBJECT

public:
    TessaryStyle();

    void polish(QWidget *widget) override;
    void polish(QPalette &palette) override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
        const QWidget *widget = nullptr) const override;
    // The tool bars' and menu bars' extension arrows are Fusion's, read when first drawn.
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;

    // Draws a tagged button (used by TessaryButton under any application style).
    static void drawButton(ButtonKind kind, const QStyleOptionButton &option, QPainter &painter,
        const QWidget *widget);
    // The size of a tagged button around contents of `contentsSize`.
    [[nodiscard]] static QSize buttonSize(ButtonKind kind, QSize contentsSize);
    // How far the press of `widget` has gone: the running animation's value, else its state.
    [[nodiscard]] static qreal pressProgress(const QWidget *widget, bool sunken);
    // Starts the widget's press animation toward pressed or released (immediate when motion is reduced).
    static void animatePress(QWidget *widget, bool pressed);
};

} // namespace tessary
