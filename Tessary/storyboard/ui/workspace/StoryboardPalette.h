#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

class QWidget;

namespace tessary {

// The storyboard screens' fixed colours, one entry per value. They do not follow the light or dark appearance.
enum class StoryboardColor {
    coral,
    coralDeep,
    coralLight,
    orange,
    violet,
    purple,
    pink,
    green,
    emerald,
    amber,
    indigo,
    blue,
    red,
    grey,
    cardFill,
    hairline,
    faintHairline,
    leafGreen,
    brightGreen,
    mossGreen,
    ink,
    honey,
    sky,
    apricot,
};

// Every entry, in declaration order (for tables and tests).
inline constexpr StoryboardColor kAllStoryboardColors[] = {StoryboardColor::coral, StoryboardColor::coralDeep,
    StoryboardColor::coralLight, StoryboardColor::orange, StoryboardColor::violet, StoryboardColor::purple,
    StoryboardColor::pink, StoryboardColor::green, StoryboardColor::emerald, StoryboardColor::amber,
    StoryboardColor::indigo, StoryboardColor::blue, StoryboardColor::red, StoryboardColor::grey,
    StoryboardColor::cardFill, StoryboardColor::hairline, StoryboardColor::faintHairline, StoryboardColor::leafGreen,
    StoryboardColor::brightGreen, StoryboardColor::mossGreen, StoryboardColor::ink, StoryboardColor::honey,
    StoryboardColor::sky, StoryboardColor::apricot};

// An entry as an sRGB colour. Pure; any thread.
[[nodiscard]] QColor storyboardColor(StoryboardColor color);

// The palette under the names the storyboard screens use. Several screens name the same value differently; the
// aliases below return the one entry, so a value has one home. Note that two families use "red" for different
// values: the sheets' red (232, 90, 79) is coralDeep here and their signal red is red.
class StoryboardPalette final {
public:
    StoryboardPalette() = delete;

    // sRGB 255, 111, 97: the accent (the export ring, the current stage, the Exported status).
    [[nodiscard]] static QColor coral() { return storyboardColor(StoryboardColor::coral); }
    // sRGB 232, 90, 79: the second stop of the coral gradients.
    [[nodiscard]] static QColor coralDeep() { return storyboardColor(StoryboardColor::coralDeep); }
    // sRGB 255, 152, 142: light coral for secondary text on dark ground.
    [[nodiscard]] static QColor coralLight() { return storyboardColor(StoryboardColor::coralLight); }
    [[nodiscard]] static QColor orange() { return storyboardColor(StoryboardColor::orange); }
    [[nodiscard]] static QColor violet() { return storyboardColor(StoryboardColor::violet); }
    [[nodiscard]] static QColor purple() { return storyboardColor(StoryboardColor::purple); }
    [[nodiscard]] static QColor pink() { return storyboardColor(StoryboardColor::pink); }
    // sRGB 52, 199, 89: finished work and the Ready status.
    [[nodiscard]] static QColor green() { return storyboardColor(StoryboardColor::green); }
    [[nodiscard]] static QColor emerald() { return storyboardColor(StoryboardColor::emerald); }
    [[nodiscard]] static QColor amber() { return storyboardColor(StoryboardColor::amber); }
    [[nodiscard]] static QColor indigo() { return storyboardColor(StoryboardColor::indigo); }
    [[nodiscard]] static QColor blue() { return storyboardColor(StoryboardColor::blue); }
    // sRGB 239, 68, 68: failures and error texts.
    [[nodiscard]] static QColor red() { return storyboardColor(StoryboardColor::red); }
    // sRGB 142, 142, 147: the neutral grey of states without a colour of their own (Draft).
    [[nodiscard]] static QColor grey() { return storyboardColor(StoryboardColor::grey); }
    // sRGB 16, 16, 24 at 60 %: the card fill and the scrim behind overlays.
    [[nodiscard]] static QColor cardFill() { return storyboardColor(StoryboardColor::cardFill); }
    // White at 6 %: 1 px rules and the card outline.
    [[nodiscard]] static QColor hairline() { return storyboardColor(StoryboardColor::hairline); }
    // White at 4 %: fainter outlines and fills.
    [[nodiscard]] static QColor faintHairline() { return storyboardColor(StoryboardColor::faintHairline); }
    // sRGB 34, 197, 94: the ground and outline of finished stepper stages and the voice-over mode.
    [[nodiscard]] static QColor leafGreen() { return storyboardColor(StoryboardColor::leafGreen); }
    // sRGB 74, 222, 128: the titles of finished stepper stages.
    [[nodiscard]] static QColor brightGreen() { return storyboardColor(StoryboardColor::brightGreen); }
    // sRGB 76, 175, 80: finished counters.
    [[nodiscard]] static QColor mossGreen() { return storyboardColor(StoryboardColor::mossGreen); }
    // sRGB 8, 8, 14 at 92 %: the ground of the web editor's stage bar.
    [[nodiscard]] static QColor ink() { return storyboardColor(StoryboardColor::ink); }
    // sRGB 230, 162, 60: the cast panel's outline of a card still drawing or missing its portrait.
    [[nodiscard]] static QColor honey() { return storyboardColor(StoryboardColor::honey); }
    // sRGB 96, 165, 250: the narrator's lines of a script.
    [[nodiscard]] static QColor sky() { return storyboardColor(StoryboardColor::sky); }
    // sRGB 255, 183, 77: the last stop of the new-storyboard title's gradient.
    [[nodiscard]] static QColor apricot() { return storyboardColor(StoryboardColor::apricot); }

    // Aliases of the web editor's pieces and of the sheets.
    [[nodiscard]] static QColor ember() { return coralDeep(); }
    [[nodiscard]] static QColor blush() { return coralLight(); }
    [[nodiscard]] static QColor scrim() { return cardFill(); }
    [[nodiscard]] static QColor signalRed() { return red(); }

    // Linear gradients over `rect`, stops evenly spaced. Leading is the left edge in a left-to-right layout and the
    // right edge in a right-to-left one.
    // coral, coralDeep: top leading to bottom trailing.
    [[nodiscard]] static QLinearGradient coralGradient(const QRectF &rect,
        Qt::LayoutDirection direction = Qt::LeftToRight);
    // coral, coralDeep, orange: top leading to bottom trailing.
    [[nodiscard]] static QLinearGradient sunsetGradient(const QRectF &rect,
        Qt::LayoutDirection direction = Qt::LeftToRight);
    // white, sRGB 255, 152, 142 and sRGB 255, 183, 77: leading to trailing.
    [[nodiscard]] static QLinearGradient glowGradient(const QRectF &rect,
        Qt::LayoutDirection direction = Qt::LeftToRight);
    // The web editor's name of the coral gradient.
    [[nodiscard]] static QLinearGradient accentGradient(const QRectF &rect,
        Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        return coralGradient(rect, direction);
    }
};

// Gives `widget`'s text (window text and text roles) the colour, leaving the rest of its palette alone.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace tessary
