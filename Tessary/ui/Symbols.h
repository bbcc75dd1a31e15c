#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QColor>
#include <QIcon>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

Q_DECLARE_LOGGING_CATEGORY(lcUi)

namespace tessary {

// The name the views use when a symbol is missing; it is always mapped.
inline constexpr char kMissingSymbolName[] = "image-missing";
// The name (QIcon::name) of every one-colour glyph icon starts with this: buttons draw such icons in their
// foreground colour.
inline constexpr char kTemplateIconPrefix[] = "tessary-template:";

// The symbol names that the icon map (Resources/icons/symbols.tsv) knows, sorted.
[[nodiscard]] QStringList symbolNames();
[[nodiscard]] bool hasSymbol(const QString &name);
// The resource path of a symbol's picture; none for an unknown name.
[[nodiscard]] std::optional<QString> symbolResourcePath(const QString &name);

// The colour a symbol takes in `mode` (the primary colour, or `tint` when given; the tertiary colour when disabled).
[[nodiscard]] QColor symbolColor(QIcon::Mode mode, ColorScheme scheme, const std::optional<QColor> &tint = {});

// A symbol as an icon whose glyph is drawn in the colour of the icon's mode in the appearance in use when it is
// drawn. An unknown name gives the "image-missing" symbol and one warning per name.
[[nodiscard]] QIcon symbolIcon(const QString &name);
// The same in `tint` (disabled still takes the disabled colour).
[[nodiscard]] QIcon symbolIcon(const QString &name, const QColor &tint);
// The text colour a symbol takes when it is drawn: the primary, secondary or tertiary colour of the appearance in
// effect at that moment (a glyph tinted with a colour read earlier keeps the appearance of that moment).
enum class SymbolTone { primary, secondary, tertiary };
[[nodiscard]] QIcon symbolIcon(const QString &name, SymbolTone tone);

// A symbol's glyph drawn in `color` into a square picture `side` pixels wide, its proportions kept and centred (for
// pictures that are not icons, such as a film's stickers); none for an unknown name or a side below 1 or above
// 8192. Any thread.
[[nodiscard]] std::optional<QImage> symbolPicture(const QString &name, const QColor &color, int side);

// A symbol's glyph in `color` painted into `rect` at the painter's pixel ratio, as its icon paints it (for pictures
// drawn off the main thread, where icons are not to be used); nothing for an unknown name. Any thread.
void paintSymbol(QPainter &painter, const QString &name, const QColor &color, const QRect &rect);

// A copy of `image` whose every pixel takes `color`, keeping the pixel's coverage (for one-colour glyphs).
[[nodiscard]] QImage tintedImage(const QImage &image, const QColor &color);

} // namespace tessary
