// The storyboard workspace's pure pieces: the palette and its aliases, the status label, the language flags, the
// chat model badges, the output mode colours and the section header's tile.
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"

#include <gtest/gtest.h>

#include <QGradientStops>

using namespace tessary;

namespace {

// Builds the expected flag from a two-letter region, so the table below can be written in plain
// ASCII. The region has to be a non-null, zero-terminated string of capitals A to Z; a small
// letter would land outside the regional indicator symbols.
QString flagOf(const char *region)
{
    QString flag;
    for (const char *letter = region; *letter; ++letter) {
        // Regional indicators run in alphabet order from U+1F1E6, the one for A. For "US", U is 20
        // letters on and gives U+1F1FA, S is 18 on and gives U+1F1F8; the pair side by side is
        // what a font draws as one flag.
        const char32_t indicator = char32_t(*letter) - U'A' + 0x1F1E6;
        // The length of 1 is needed because indicator is a single value with no terminator after
        // it. The code point lies above U+FFFF, so each letter adds two QChars, a surrogate pair.
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

QString scalar(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// Opacity runs from 0 to 1 and defaults to opaque, which makes the result equal to a plain
// QColor(red, green, blue).
QColor rgba(int red, int green, int blue, qreal opacity = 1)
{
    QColor color(red, green, blue);
    // QColor keeps 16 bits a channel and compares all of them, so the opacity is set as a
    // fraction. An 8-bit alpha would miss: 0.06 is stored as 3932, while alpha 15 of 255 is stored
    // as 3855.
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

TEST(StoryboardPalette, EveryEntryHasItsValueAndTheAliasesShareThem)
{
    struct Case {
        QColor color;
        QColor expected;
    };
    const Case cases[] = {
        {StoryboardPalette::coral(), rgba(255, 111, 97)},
        {StoryboardPalette::coralDeep(), rgba(232, 90, 79)},
        {StoryboardPalette::coralLight(), rgba(255, 152, 142)},
        {StoryboardPalette::orange(), rgba(255, 149, 0)},
        {StoryboardPalette::violet(), rgba(139, 92, 246)},
        {StoryboardPalette::purple(), rgba(168, 85, 247)},
        {StoryboardPalette::pink(), rgba(236, 72, 153)},
        {StoryboardPalette::green(), rgba(52, 199, 89)},
        {StoryboardPalette::emerald(), rgba(16, 185, 129)},
        {StoryboardPalette::amber(), rgba(245, 158, 11)},
        {StoryboardPalette::indigo(), rgba(99, 102, 241)},
        {StoryboardPalette::blue(), rgba(0, 122, 255)},
        {StoryboardPalette::red(), rgba(239, 68, 68)},
        {StoryboardPalette::cardFill(), rgba(16, 16, 24, 0.6)},
        {StoryboardPalette::hairline(), rgba(255, 255, 255, 0.06)},
        {StoryboardPalette::faintHairline(), rgba(255, 255, 255, 0.04)},
        {StoryboardPalette::leafGreen(), rgba(34, 197, 94)},
        {StoryboardPalette::brightGreen(), rgba(74, 222, 128)},
        {StoryboardPalette::mossGreen(), rgba(76, 175, 80)},
        {StoryboardPalette::ink(), rgba(8, 8, 14, 0.92)},
        {StoryboardPalette::sky(), rgba(96, 165, 250)},
        // The other screens' names for the same values.
        {StoryboardPalette::ember(), rgba(232, 90, 79)},
        {StoryboardPalette::blush(), rgba(255, 152, 142)},
        {StoryboardPalette::scrim(), rgba(16, 16, 24, 0.6)},
        {StoryboardPalette::signalRed(), rgba(239, 68, 68)},
    };
    for (const Case &c : cases) {
        // The rows carry no names, so the expected colour in #AARRGGBB form tells which one
        // failed.
        SCOPED_TRACE(c.expected.name(QColor::HexArgb).toStdString());
        EXPECT_EQ(c.color, c.expected);
    }
    // One entry per value: no two entries hold the same colour.
    for (const StoryboardColor first : kAllStoryboardColors) {
        for (const StoryboardColor second : kAllStoryboardColors) {
            if (first != second) {
                // Opacity counts in this comparison: two whites at 0.06 and 0.04 are different
                // colours. An alias given an entry of its own would fail here, so aliases have to
                // share the entry of the colour they repeat.
                EXPECT_NE(storyboardColor(first), storyboardColor(second));
            }
        }
    }
}

TEST(StoryboardPalette, GradientsRunFromTheLeadingCornerWithEvenStops)
{
    // The sides differ and the origin is not zero, so swapped axes or a forgotten offset show up.
    // QRectF corners are exact, without QRect's one pixel less: the bottom right is (110, 70).
    const QRectF rect(10, 20, 100, 50);
    const QLinearGradient coral = StoryboardPalette::coralGradient(rect);
    EXPECT_EQ(coral.start(), rect.topLeft());
    EXPECT_EQ(coral.finalStop(), rect.bottomRight());
    EXPECT_EQ(coral.stops(), (QGradientStops{{0, StoryboardPalette::coral()}, {1, StoryboardPalette::coralDeep()}}));
    EXPECT_EQ(StoryboardPalette::accentGradient(rect).stops(), coral.stops());

    // Right to left mirrors only the x of both ends: the line runs from (110, 20) to (10, 70), and
    // the stops keep their order.
    const QLinearGradient sunset = StoryboardPalette::sunsetGradient(rect, Qt::RightToLeft);
    EXPECT_EQ(sunset.start(), rect.topRight());
    EXPECT_EQ(sunset.finalStop(), rect.bottomLeft());
    EXPECT_EQ(sunset.stops(), (QGradientStops{{0, StoryboardPalette::coral()}, {0.5, StoryboardPalette::coralDeep()},
                                  {1, StoryboardPalette::orange()}}));

    const QLinearGradient glow = StoryboardPalette::glowGradient(rect);
    // The glow runs level through the middle of the rectangle: 20 + 50 / 2 = 45 at both ends.
    EXPECT_EQ(glow.start(), QPointF(10, 45));
    EXPECT_EQ(glow.finalStop(), QPointF(110, 45));
    EXPECT_EQ(glow.stops(),
        (QGradientStops{{0, QColor(Qt::white)}, {0.5, rgba(255, 152, 142)}, {1, rgba(255, 183, 77)}}));
}

TEST(StoryboardStatusLabel, TheLowerCasedStatusIsMatchedExactly)
{
    struct Case {
        const char *status;
        const char *label;
        StoryboardColor color;
    };
    // Rows such as "completed_export" and "video_rendering" guard against matching by prefix or by
    // part of a word: the first must not become Ready, the second must not become Processing. An
    // unknown status and "draft" itself give the same grey Draft.
    const Case cases[] = {
        {"Completed", "Ready", StoryboardColor::green},
        {"COMPLETED", "Ready", StoryboardColor::green},
        {" ready", "Draft", StoryboardColor::grey},
        {"generating_audio", "Processing", StoryboardColor::blue},
        {"", "Draft", StoryboardColor::grey},
        {"completed_export", "Exported", StoryboardColor::coral},
        {"exporting", "Exporting", StoryboardColor::blue},
        {"error", "Failed", StoryboardColor::red},
        {"failed", "Failed", StoryboardColor::red},
        {"draft", "Draft", StoryboardColor::grey},
        {"video_rendering", "Draft", StoryboardColor::grey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(storyboardStatusLabel(QString::fromLatin1(c.status)),
            (StoryboardStatusLabel{QString::fromLatin1(c.label), c.color}));
    }
}

TEST(LanguageFlag, TagsGiveTheirRegionsFlagOrTheGlobe)
{
    struct Case {
        const char *tag;
        QString flag;
    };
    const QString globe = scalar(kGlobe);
    // A region in the tag wins over the language's own, so "pt" gives PT but "pt-BR" gives BR. A
    // second part that names no region, as in "zh-Hans" or "es-419", gives the globe and does not
    // fall back to the language. Empty parts are passed over, so "-fr" reads as "fr".
    const Case cases[] = {
        {"auto", scalar(kMagnifyingGlass)},
        // A capital A makes it a language, and not one the table knows.
        {"Auto", globe},
        {"EN", flagOf("US")},
        {"en-gb", flagOf("GB")},
        {"pt-BR", flagOf("BR")},
        {"pt", flagOf("PT")},
        {"zh-Hans", globe},
        {"es-419", globe},
        {"-fr", flagOf("FR")},
        {"ta", flagOf("IN")},
        {"hi", flagOf("IN")},
        {"fil", flagOf("PH")},
        {"en-us-posix", flagOf("US")},
        {"", globe},
        {"---", globe},
        {"xx", globe},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(languageFlag(QString::fromLatin1(c.tag)), c.flag);
    }
}

TEST(ChatModelBadge, TheModelIDIsMatchedExactlyElseCoralWithoutWords)
{
    EXPECT_EQ(chatModelBadge(QStringLiteral("gemini-3-flash-preview")),
        (ChatModelBadge{rgba(66, 133, 244), QStringLiteral("Google"), QStringLiteral("Fast")}));
    EXPECT_EQ(chatModelBadge(QStringLiteral("gemini-3.1-pro-preview")),
        (ChatModelBadge{StoryboardPalette::violet(), QStringLiteral("Google"), QStringLiteral("Pro")}));
    EXPECT_EQ(chatModelBadge(QStringLiteral("gemini-3.7-flash")),
        (ChatModelBadge{rgba(6, 182, 212), QStringLiteral("Google"), QStringLiteral("3.7")}));
    EXPECT_EQ(chatModelBadge(QStringLiteral("grok-4-1-fast-reasoning")),
        (ChatModelBadge{StoryboardPalette::amber(), QStringLiteral("xAI"), QStringLiteral("Think")}));
    EXPECT_EQ(chatModelBadge(QStringLiteral("gpt-5.4")),
        (ChatModelBadge{StoryboardPalette::emerald(), QStringLiteral("OpenAI"), QStringLiteral("Smart")}));
    EXPECT_EQ(chatModelBadge(QStringLiteral("claude-opus-4-8")),
        (ChatModelBadge{rgba(217, 119, 87), QStringLiteral("Anthropic"), QStringLiteral("Writer")}));
    // The fallback still has a colour to paint; empty words mark that there is nothing to write.
    // One capital letter in a known ID is enough to end up here.
    const ChatModelBadge unknown{StoryboardPalette::coral(), QString(), QString()};
    EXPECT_EQ(chatModelBadge(QStringLiteral("Gemini-3-flash-preview")), unknown);
    EXPECT_EQ(chatModelBadge(QString()), unknown);
}

TEST(VoiceModeColor, EachOutputModeHasItsColourElseCoral)
{
    EXPECT_EQ(voiceModeColor(QStringLiteral("video")), StoryboardPalette::indigo());
    // Starts with another mode's whole name, so a match by prefix would give indigo here.
    EXPECT_EQ(voiceModeColor(QStringLiteral("video_voiceover")), StoryboardPalette::purple());
    EXPECT_EQ(voiceModeColor(QStringLiteral("voiceover")), rgba(34, 197, 94));
    EXPECT_EQ(voiceModeColor(QStringLiteral("voice_first")), StoryboardPalette::amber());
    EXPECT_EQ(voiceModeColor(QStringLiteral("first_last_frame")), StoryboardPalette::pink());
    EXPECT_EQ(voiceModeColor(QStringLiteral("Video")), StoryboardPalette::coral());
}

TEST(SectionHeaderTile, CornerAndSymbolFollowTheSide)
{
    const SectionHeaderTile tile = sectionHeaderTile(42);
    EXPECT_DOUBLE_EQ(tile.side, 42);
    // The corner is 0.3 of the side and the symbol 0.44 of it: 42 × 0.3 = 12.6 and 42 × 0.44 =
    // 18.48. These products are not exact in binary, hence the comparison that allows a few units
    // in the last place.
    EXPECT_DOUBLE_EQ(tile.cornerRadius, 12.6);
    EXPECT_DOUBLE_EQ(tile.symbolSize, 18.48);
}
