// The inspector's tabs per selection, the tab it shows, its value texts and the keys its controls write under.
#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;

// Puts ids, titles and order into one string, such as "text/Text, animation/Animation", so a
// single comparison checks all three and a failure prints the whole list.
QString tabText(const QList<editlab::ops::InspectorTab> &tabs)
{
    QStringList parts;
    for (const editlab::ops::InspectorTab &tab : tabs)
        parts.append(tab.id + u'/' + tab.title);
    return parts.join(QStringLiteral(", "));
}

// Four overlays, one for each way a kind can be read: a sticker, a caption, a kind in the wrong
// case and, at index 3, one that is never given a kind. The recipe holds no clips, layers or
// sounds.
EditRecipe titles()
{
    EditRecipe recipe;
    QList<EditRecipe::Overlay> overlays(4);
    overlays[0].kind = QStringLiteral("sticker");
    overlays[1].kind = QStringLiteral("caption");
    overlays[2].kind = QStringLiteral("Sticker"); // the kind is compared exactly
    recipe.overlays = overlays;
    return recipe;
}

TEST(InspectorTabs, EachSelectionOffersItsTabsInOrder)
{
    // Only a title's tabs depend on the recipe. Clips, layers and sounds get theirs from the kind
    // of selection alone, which is why clip 0 and layer 2 are offered tabs though this recipe has
    // neither.
    const EditRecipe recipe = titles();
    const QString clip = QStringLiteral("video/Video, audio/Audio, speed/Speed, animation/Animation, adjust/Adjust");
    const QString text = QStringLiteral("text/Text, animation/Animation");
    // Any title that is not exactly a sticker or a caption falls back to the plain text tabs: the
    // miscased kind at 2, the one without a kind at 3 and index 9 past the end of the list. A
    // caption has the same tab ids as plain text and differs only in its title.
    const std::pair<Selection, QString> cases[] = {
        {Selection::segment(0), clip},
        {Selection::layer(2), clip},
        {Selection::overlay(0), QStringLiteral("sticker/Sticker, animation/Animation")},
        {Selection::overlay(1), QStringLiteral("text/Caption, animation/Animation")},
        {Selection::overlay(2), text},
        {Selection::overlay(3), text},
        {Selection::overlay(9), text},
        {Selection::cue(0), QStringLiteral("audio/Audio, speed/Speed")},
        {Selection::music(), QStringLiteral("music/Music")},
        {Selection::effect(0), QStringLiteral("effect/Effect")},
        {Selection::adjustment(0), QStringLiteral("adjust/Adjust")},
        {Selection::transition(0), QStringLiteral("transition/Transition")},
        {Selection::project(), QStringLiteral("project/Draft settings")},
    };
    for (const auto &[item, expected] : cases)
        EXPECT_EQ(tabText(editlab::ops::inspectorTabs(item, recipe)), expected) << expected.toStdString();
    // Without an overlay list a title still offers the text tabs.
    EXPECT_EQ(tabText(editlab::ops::inspectorTabs(Selection::overlay(0), EditRecipe())), text);
}

TEST(InspectorTabs, TheChosenTabShowsWhereverItIsOfferedAndIsKeptWhereItIsNot)
{
    const EditRecipe recipe = titles();
    // Runs the two rules one after the other, as a change of selection needs: first the tabs the
    // item offers, then the chosen one if it is among them, or else the first.
    const auto shown = [&](Selection item, const QString &chosen) {
        return editlab::ops::currentInspectorTab(editlab::ops::inspectorTabs(item, recipe), chosen);
    };
    // Speed chosen on a clip stays on a sound; animation (a clip's) falls back to a sound's first tab.
    EXPECT_EQ(shown(Selection::segment(0), QStringLiteral("speed")), QStringLiteral("speed"));
    EXPECT_EQ(shown(Selection::cue(0), QStringLiteral("speed")), QStringLiteral("speed"));
    EXPECT_EQ(shown(Selection::cue(0), QStringLiteral("animation")), QStringLiteral("audio"));
    EXPECT_EQ(shown(Selection::overlay(3), QStringLiteral("video")), QStringLiteral("text"));
    EXPECT_EQ(shown(Selection::layer(0), QStringLiteral("animation")), QStringLiteral("animation"));
    EXPECT_EQ(shown(Selection::project(), QStringLiteral("video")), QStringLiteral("project"));
    // An empty list has no first tab to fall back to, so the answer is the project tab.
    EXPECT_EQ(editlab::ops::currentInspectorTab({}, QStringLiteral("video")), QStringLiteral("project"));
}

TEST(InspectorValueTexts, FormatsAsTheSlidersShowThem)
{
    // The locale is passed in rather than taken from the machine, so the decimal marks do not
    // depend on where the test runs.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The texts round differently. Percent goes to the nearest whole number, 12.5 to 13, shows no
    // minus on a zero and has no upper limit. Speed keeps at most two decimals and drops trailing
    // zeros. Decibels have one decimal and a plus above zero; only an exact 0 is written bare, so
    // -0.04 gives "-0.0 dB". Degrees are cut towards zero, so -45.9 shows as -45.
    const std::pair<QString, QString> cases[] = {
        {percentText(0.005, english), QStringLiteral("1%")},
        {percentText(1, english), QStringLiteral("100%")},
        {percentText(0.125, english), QStringLiteral("13%")},
        {percentText(-0.5, english), QStringLiteral("-50%")},
        {percentText(-0.004, english), QStringLiteral("0%")},
        {percentText(12, english), QStringLiteral("1200%")},
        {speedText(2, english), QStringLiteral("2x")},
        {speedText(1.5, english), QStringLiteral("1.5x")},
        {speedText(0.25, english), QStringLiteral("0.25x")},
        {speedText(2.333, english), QStringLiteral("2.33x")},
        {speedText(10, english), QStringLiteral("10x")},
        {decibelText(0, english), QStringLiteral("0 dB")},
        {decibelText(-0.04, english), QStringLiteral("-0.0 dB")},
        {decibelText(3, english), QStringLiteral("+3.0 dB")},
        {decibelText(-6.5, english), QStringLiteral("-6.5 dB")},
        {secondsText(2, english), QStringLiteral("2.0s")},
        {secondsText(0.5, english), QStringLiteral("0.5s")},
        {degreesText(-45.9, english), QStringLiteral("-45°")},
        {degreesText(-0.4, english), QStringLiteral("0°")},
    };
    for (const auto &[shown, expected] : cases)
        EXPECT_EQ(shown, expected);
    // Another interface language writes its own decimal mark.
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only the decimal mark changes with the language; the unit stays the same and follows without
    // a space.
    EXPECT_EQ(speedText(1.5, german), QStringLiteral("1,5x"));
    EXPECT_EQ(secondsText(2, german), QStringLiteral("2,0s"));
}

TEST(InspectorKeys, ControlsWriteUnderTheirItemsKeys)
{
    // A live key is the control's name, a dash and the item with its index in brackets, so the
    // same control on another item writes under another key. Music and the project have no index
    // and are named alone.
    EXPECT_EQ(liveTransformKey(QStringLiteral("scale"), Selection::segment(3)), QStringLiteral("scale-segment(3)"));
    EXPECT_EQ(liveTransformKey(QStringLiteral("x"), Selection::layer(2)), QStringLiteral("x-layer(2)"));
    EXPECT_EQ(liveTransformKey(QStringLiteral("reset"), Selection::overlay(0)), QStringLiteral("reset-overlay(0)"));
    EXPECT_EQ(selectionKeyText(Selection::music()), QStringLiteral("music"));
    EXPECT_EQ(selectionKeyText(Selection::project()), QStringLiteral("project"));
    // Stored keys use a short form, s for a clip and l for a layer, each with its index. The name
    // may hold a dash and a number of its own, as in "crop-2". Overlays have no such key, and the
    // result is then empty rather than a made-up text.
    EXPECT_EQ(storedTransformKey(QStringLiteral("crop-2"), Selection::segment(3)), QStringLiteral("crop-2-s3"));
    EXPECT_EQ(storedTransformKey(QStringLiteral("mask-x"), Selection::layer(2)), QStringLiteral("mask-x-l2"));
    EXPECT_EQ(storedTransformKey(QStringLiteral("flipX"), Selection::overlay(2)), std::nullopt);

    // Halves go away from zero on both sides: -0.0125 is -12.5 thousandths and becomes -0.013, and
    // -44.5 becomes -45, where rounding halves upwards would give -44. Without rounding the value
    // passes through unchanged.
    EXPECT_DOUBLE_EQ(inspectorRounded(0.125, InspectorRounding::hundredths), 0.13);
    EXPECT_DOUBLE_EQ(inspectorRounded(-0.0125, InspectorRounding::thousandths), -0.013);
    EXPECT_DOUBLE_EQ(inspectorRounded(44.5, InspectorRounding::wholeDegrees), 45);
    EXPECT_DOUBLE_EQ(inspectorRounded(-44.5, InspectorRounding::wholeDegrees), -45);
    EXPECT_DOUBLE_EQ(inspectorRounded(0.123456, InspectorRounding::none), 0.123456);
}

} // namespace
} // namespace tessary::editstudio
