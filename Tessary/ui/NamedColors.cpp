/*
 * Turns colour names into QColor values for the dark or light scheme, and measures or adjusts
 * colours for legibility. Each lookup builds its colour afresh from the constants here, and only
 * the one-argument namedColor reads outside state, the current scheme in Appearance. The text
 * colours are opacities of primaryColor, so they follow the scheme through it. legibleTextColor
 * works by repeating contrastRatio, which in turn compares two relative luminances.
 */
#include "Tessary/ui/NamedColors.h"

#include "Tessary/ui/Appearance.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The level is a fraction from 0 (black) to 1 (white), unlike the 0 to 255 integers that rgb8
// takes.
QColor grey(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QColor rgb(qreal red, qreal green, qreal blue, qreal alpha = 1)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QColor rgb8(int red, int green, int blue)
{
    return QColor(red, green, blue);
}

// The dark colour comes first and the light one second; swapped arguments would still compile.
QColor dynamic(ColorScheme scheme, QColor dark, QColor light)
{
    return scheme == ColorScheme::dark ? dark : light;
}

} // namespace

QColor withOpacity(QColor color, qreal factor)
{
    // The factor scales the alpha already present, so calls compound: 0.55 and then 0.78 leave
    // about 0.43, not 0.78. The product has to stay within 0 to 1.
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

namespace {

double relativeLuminance(const QColor &color)
{
    // Undoes the sRGB curve to get linear light, with a straight segment near black and a power
    // above it. A channel of 0.5 becomes about 0.214.
    const auto channel = [](float value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Dividing the larger by the smaller makes the argument order irrelevant. The 0.05 terms keep
    // black from causing a division by zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor legibleTextColor(const QColor &color, const QColor &ground, double ratio)
{
    QColor shown = color;
    // The contrast measure ignores alpha, so a translucent colour would be judged by a contrast it
    // does not have once blended with the ground.
    shown.setAlpha(255);
    // Near a luminance of 0.18, black and white contrast about equally with the ground (0.23 /
    // 0.05 = 4.6 against 1.05 / 0.23 = 4.57). Above it the darker direction has more room, below
    // it the lighter one.
    const bool lightGround = relativeLuminance(ground) > 0.18;
    // The cap ends the loop when the ratio is out of reach, for example above 21. Forty steps of 6
    // % change the brightness by a factor of about ten at most.
    for (int step = 0; step < 40 && contrastRatio(shown, ground) < ratio; ++step)
        shown = lightGround ? shown.darker(106) : shown.lighter(106);
    return shown;
}

QColor primaryColor(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor secondaryColor(ColorScheme scheme)
{
    return withOpacity(primaryColor(scheme), 0.55);
}

QColor tertiaryColor(ColorScheme scheme)
{
    return withOpacity(primaryColor(scheme), 0.25);
}

QColor namedColor(NamedColor name, ColorScheme scheme)
{
    switch (name) {
    case NamedColor::appBackground: return dynamic(scheme, grey(0.055), grey(0.925));
    case NamedColor::appPanel: return dynamic(scheme, grey(0.085), grey(0.955));
    case NamedColor::appCard: return dynamic(scheme, grey(0.12), grey(0.99));
    case NamedColor::appField: return dynamic(scheme, rgb(0.11, 0.112, 0.124), grey(0.985));
    case NamedColor::appFieldRaised: return dynamic(scheme, rgb(0.155, 0.158, 0.174), grey(0.925));
    case NamedColor::appAccent: return rgb(1, 0.435, 0.38);
    case NamedColor::appMint: return rgb(0.49, 0.88, 0.76);
    case NamedColor::appCoral: return rgb(1, 0.46, 0.4);
    // Muted twice: 0.55 from the secondary colour times 0.78 gives an alpha of about 0.43.
    case NamedColor::appMutedText: return withOpacity(secondaryColor(scheme), 0.78);
    case NamedColor::studioLevel0: return dynamic(scheme, rgb8(14, 14, 18), rgb8(242, 242, 245));
    case NamedColor::studioLevel1: return dynamic(scheme, rgb8(21, 21, 25), rgb8(255, 255, 255));
    case NamedColor::studioLevel2: return dynamic(scheme, rgb8(28, 28, 34), rgb8(247, 247, 249));
    case NamedColor::studioLevel3: return dynamic(scheme, rgb8(31, 31, 38), rgb8(236, 236, 240));
    case NamedColor::studioLevel4: return dynamic(scheme, rgb8(37, 37, 45), rgb8(228, 228, 234));
    case NamedColor::studioLevel5: return dynamic(scheme, rgb8(42, 42, 51), rgb8(220, 220, 227));
    case NamedColor::studioText1: return dynamic(scheme, rgb8(245, 245, 247), rgb8(28, 28, 30));
    case NamedColor::studioText2: return dynamic(scheme, rgb8(199, 199, 204), rgb8(58, 58, 64));
    case NamedColor::studioText3: return dynamic(scheme, rgb8(154, 154, 161), rgb8(110, 110, 117));
    case NamedColor::studioText4: return rgb8(138, 138, 147);
    case NamedColor::studioRed: return dynamic(scheme, rgb8(255, 179, 170), rgb8(192, 57, 43));
    case NamedColor::studioPurple: return dynamic(scheme, rgb8(199, 155, 255), rgb8(126, 63, 209));
    case NamedColor::studioGreen: return dynamic(scheme, rgb8(52, 199, 89), rgb8(30, 142, 62));
    // Taken from the accent itself, so a new accent value carries over to its tint.
    case NamedColor::studioAccentTint: return withOpacity(namedColor(NamedColor::appAccent, scheme), 0.16);
    case NamedColor::studioPurpleTint: return rgb(0.659, 0.333, 0.969, 0.16);
    case NamedColor::studioGreenTint: return rgb(0.204, 0.78, 0.349, 0.12);
    case NamedColor::studioHairline: return rgb(1, 1, 1, 0.07);
    case NamedColor::studioTitleBlock: return rgb(0.73, 0.55, 0.2);
    case NamedColor::studioEffectBlock: return rgb(0.55, 0.33, 0.85);
    case NamedColor::studioFilterBlock: return rgb(0.16, 0.55, 0.55);
    case NamedColor::studioClipBlock: return grey(0.18);
    case NamedColor::studioSoundBlock: return rgb(0.13, 0.33, 0.47);
    case NamedColor::studioSoundPeaks: return rgb(0.55, 0.85, 1.0);
    case NamedColor::studioMusicBlock: return rgb(0.1, 0.28, 0.24);
    case NamedColor::studioTitleWellTop: return grey(0.22);
    case NamedColor::studioTitleWellBottom: return grey(0.12);
    // The light appearance takes a pale rail and black hairlines where the dark one has white ones.
    case NamedColor::railSurface: return dynamic(scheme, rgb(0.063, 0.063, 0.075), rgb(0.945, 0.945, 0.955));
    // Both names share this value; changing one alone means splitting the cases.
    case NamedColor::railLine:
    case NamedColor::railHighlight: return withOpacity(primaryColor(scheme), 0.07);
    case NamedColor::systemRed: return dynamic(scheme, rgb8(255, 69, 58), rgb8(255, 59, 48));
    case NamedColor::systemYellow: return dynamic(scheme, rgb8(255, 214, 10), rgb8(255, 204, 0));
    case NamedColor::systemGreen: return dynamic(scheme, rgb8(48, 209, 88), rgb8(52, 199, 89));
    case NamedColor::systemBlue: return dynamic(scheme, rgb8(10, 132, 255), rgb8(0, 122, 255));
    }
    // Every enumerator returns above, so only a value cast from outside the enumeration gets here
    // and yields an invalid QColor. Without a default case, compilers can warn about a name that
    // was not handled.
    return {};
}

QColor namedColor(NamedColor name)
{
    // The scheme is read at the call; a colour kept by the caller does not change with the
    // appearance later.
    return namedColor(name, Appearance::instance().colorScheme());
}

QString textColorRule(const QColor &color)
{
    // HexArgb keeps the alpha that plain name() would drop: white at 55 % becomes "#8cffffff".
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

} // namespace tessary
