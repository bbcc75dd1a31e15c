#pragma once

#include <QColor>
#include <QString>

namespace tessary {

// The light or dark appearance the program draws in.
enum class ColorScheme { dark, light };

// The program's named colours: the application family (app*) and the studio family (studio*).
enum class NamedColor {
    appBackground,
    appPanel,
    appCard,
    appField,
    appFieldRaised,
    appAccent,
    appMint,
    appCoral,
    appMutedText,
    studioLevel0,
    studioLevel1,
    studioLevel2,
    studioLevel3,
    studioLevel4,
    studioLevel5,
    studioText1,
    studioText2,
    studioText3,
    studioText4,
    studioRed,
    studioPurple,
    studioGreen,
    studioAccentTint,
    studioPurpleTint,
    studioGreenTint,
    // The Studio's hairline (section rules, transport separators): white at 7 % in both appearances.
    studioHairline,
    // The Studio timeline's blocks, the same in both appearances: titles and captions, effects, filters, clips,
    // sounds and their peaks, the music bed.
    studioTitleBlock,
    studioEffectBlock,
    studioFilterBlock,
    studioClipBlock,
    studioSoundBlock,
    studioSoundPeaks,
    studioMusicBlock,
    // The ground of a title style's preview tile, top to bottom, dark in both appearances (titles are mostly white).
    studioTitleWellTop,
    studioTitleWellBottom,
    // The side rail: its background, its thin lines, and the background of its selected row.
    railSurface,
    railLine,
    railHighlight,
    // The desktop's signal colours (the four-colour sign-in mark is drawn in them).
    systemRed,
    systemYellow,
    systemGreen,
    systemBlue,
};

// Every named colour, in declaration order (for tables and tests).
inline constexpr NamedColor kAllNamedColors[] = {NamedColor::appBackground, NamedColor::appPanel,
    NamedColor::appCard, NamedColor::appField, NamedColor::appFieldRaised, NamedColor::appAccent,
    NamedColor::appMint, NamedColor::appCoral, NamedColor::appMutedText, NamedColor::studioLevel0,
    NamedColor::studioLevel1, NamedColor::studioLevel2, NamedColor::studioLevel3, NamedColor::studioLevel4,
    NamedColor::studioLevel5, NamedColor::studioText1, NamedColor::studioText2, NamedColor::studioText3,
    NamedColor::studioText4, NamedColor::studioRed, NamedColor::studioPurple, NamedColor::studioGreen,
    NamedColor::studioAccentTint, NamedColor::studioPurpleTint, NamedColor::studioGreenTint, NamedColor::studioHairline,
    NamedColor::studioTitleBlock, NamedColor::studioEffectBlock, NamedColor::studioFilterBlock,
    NamedColor::studioClipBlock, NamedColor::studioSoundBlock, NamedColor::studioSoundPeaks,
    NamedColor::studioMusicBlock, NamedColor::studioTitleWellTop, NamedColor::studioTitleWellBottom,
    NamedColor::railSurface,
    NamedColor::railLine, NamedColor::railHighlight, NamedColor::systemRed, NamedColor::systemYellow,
    NamedColor::systemGreen, NamedColor::systemBlue};

[[nodiscard]] QColor namedColor(NamedColor name, ColorScheme scheme);
// The same in the appearance the program draws in now (Appearance).
[[nodiscard]] QColor namedColor(NamedColor name);

// Text and glyph colours: the primary colour is white in the dark appearance and black in the light one; the
// secondary is it at 55 %, the tertiary at 25 % (also the colour of disabled symbols).
[[nodiscard]] QColor primaryColor(ColorScheme scheme);
[[nodiscard]] QColor secondaryColor(ColorScheme scheme);
[[nodiscard]] QColor tertiaryColor(ColorScheme scheme);
// `color` with its opacity multiplied by `factor`.
[[nodiscard]] QColor withOpacity(QColor color, qreal factor);

// The contrast of two opaque colours as the accessibility guidelines measure it (1 to 21).
[[nodiscard]] double contrastRatio(const QColor &first, const QColor &second);
// `color` for small text on `ground`: as it is when it reads at `ratio` (4.5:1 as the guidelines ask) or more, else
// made darker on a light ground (lighter on a dark one) in small steps, keeping its hue, until it does.
[[nodiscard]] QColor legibleTextColor(const QColor &color, const QColor &ground, double ratio = 4.5);

// A style sheet rule that sets a label's text to `color`, its alpha kept ("color: #AARRGGBB;").
[[nodiscard]] QString textColorRule(const QColor &color);

} // namespace tessary
