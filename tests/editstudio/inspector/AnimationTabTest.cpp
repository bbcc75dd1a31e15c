// The Animation tab: the phases' catalogues, what a tile writes (kind and length) and the stretch it plays, the
// length slider, and the family the apply button reaches.
#include "Tessary/editstudio/inspector/AnimationTab.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/editstudio/inspector/InspectorTabRig.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;
using Animation = EditRecipe::Animation;

// Clips ending at 4 s and 9 s; two captions (one with an entrance) and a title.
EditRecipe film()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 5, "animIn": {"kind": "pop", "duration": 0.8}}],
        "overlays": [{"text": "one", "kind": "caption", "start": 0, "duration": 2, "animOut": {"kind": "fade"}},
                     {"text": "two", "kind": "caption", "start": 3, "duration": 2, "animOut": {"kind": "blur"}},
                     {"text": "title", "start": 0, "duration": 3, "animOut": {"kind": "fade"}}]})"));
}

TEST(AnimationTabRules, CataloguesAndLengths)
{
    EXPECT_EQ(animationChoices(QStringLiteral("in")).size(), 11);
    EXPECT_EQ(animationChoices(QStringLiteral("out")).size(), 9);
    QStringList loops;
    for (const auto &entry : animationChoices(QStringLiteral("loop")))
        loops.append(entry.id);
    EXPECT_EQ(loops, (QStringList{"pulse", "shake", "sway", "float", "flicker", "rotate", "ken-burns"}));
    EXPECT_EQ(animationChoices(QStringLiteral("in")).at(1).name, QStringLiteral("Slide from right"));

    EXPECT_DOUBLE_EQ(chosenAnimationDuration(std::nullopt, QStringLiteral("in")), 0.5);
    EXPECT_DOUBLE_EQ(chosenAnimationDuration(std::nullopt, QStringLiteral("loop")), 1.2);
    EXPECT_DOUBLE_EQ(chosenAnimationDuration(Animation{QStringLiteral("pop"), 0.8}, QStringLiteral("in")), 0.8);
    EXPECT_DOUBLE_EQ(chosenAnimationDuration(Animation{QStringLiteral("pop"), std::nullopt}, QStringLiteral("out")), 0.5);
    const EditRecipe recipe = film();
    EXPECT_EQ(animationOf(recipe, Selection::overlay(0), QStringLiteral("out")), (Animation{QStringLiteral("fade"), {}}));
    EXPECT_EQ(animationOf(recipe, Selection::segment(7), QStringLiteral("in")), std::nullopt);
    EXPECT_EQ(animationOf(recipe, Selection::cue(0), QStringLiteral("in")), std::nullopt);
}

TEST(AnimationTab, ATileWritesTheKindAndLengthAndPlaysWhereItShows)
{
    InspectorTabRig pane(film(), Selection::segment(1), QStringLiteral("animation"));
    auto *tab = pane.find<AnimationTab>(QStringLiteral("studio.inspector.page.animation"));
    ASSERT_NE(tab, nullptr);
    const auto tile = [&](const char *id) {
        return pane.find<StudioTile>(QStringLiteral("studio.inspector.animation.") + QString::fromLatin1(id));
    };
    const auto clip = [&] { return pane.document->recipe().segments[1]; };
    ASSERT_NE(tile("pop"), nullptr);
    EXPECT_TRUE(tile("pop")->isSelected());
    EXPECT_FALSE(tile("none")->isSelected());

    // Another kind keeps the length; the stretch from the clip's start plays 0.45 s later.
    emit tile("spin")->activated();
    InspectorTabRig::settle();
    EXPECT_EQ(clip().animIn, (Animation{QStringLiteral("spin"), 0.8}));
    EXPECT_TRUE(tile("spin")->isSelected());
    pane.rig.pass(450);
    ASSERT_EQ(pane.rig.preview->seeks.size(), 1);
    EXPECT_DOUBLE_EQ(pane.rig.preview->seeks.at(0).first, 4);
    EXPECT_EQ(pane.rig.preview->plays, 1);

    // The length slider, under its own key: 0.26 s is 0.3 s.
    StudioSlider *duration = pane.slider(QStringLiteral("studio.inspector.animation.duration"));
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(duration->isVisible());
    EXPECT_EQ(duration->valueText(), QStringLiteral("0.8s"));
    pane.release(QStringLiteral("studio.inspector.animation.duration"), 0.26);
    EXPECT_EQ(clip().animIn, (Animation{QStringLiteral("spin"), 0.3}));

    // None clears the phase and hides the slider.
    emit tile("none")->activated();
    InspectorTabRig::settle();
    EXPECT_EQ(clip().animIn, std::nullopt);
    EXPECT_FALSE(duration->isVisible());
    pane.document->undo();
    EXPECT_EQ(clip().animIn, (Animation{QStringLiteral("spin"), 0.3})) << "None is one step";

    // The loop phase: its own tiles, a new loop lasts 1.2 s; its slider reads as seconds per cycle up to 5 s.
    tab->setPhase(QStringLiteral("loop"));
    InspectorTabRig::settle();
    ASSERT_NE(tile("sway"), nullptr);
    EXPECT_EQ(tile("spin"), nullptr);
    emit tile("sway")->activated();
    InspectorTabRig::settle();
    EXPECT_EQ(clip().animLoop, (Animation{QStringLiteral("sway"), 1.2}));
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-animation-loop"));
    pane.release(QStringLiteral("studio.inspector.animation.duration"), 4.44);
    EXPECT_EQ(clip().animLoop, (Animation{QStringLiteral("sway"), 4.4}));
}

TEST(AnimationTab, TheApplyButtonReachesTheItemsFamily)
{
    // A caption without an entrance: "Apply to all captions" clears the phase of every caption, not the title's.
    InspectorTabRig pane(film(), Selection::overlay(0), QStringLiteral("animation"));
    auto *tab = pane.find<AnimationTab>(QStringLiteral("studio.inspector.page.animation"));
    ASSERT_NE(tab, nullptr);
    tab->setPhase(QStringLiteral("in"));
    auto *apply = pane.find<TessaryButton>(QStringLiteral("studio.inspector.animation.apply"));
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->text(), QStringLiteral("Apply to all captions"));
    tab->setPhase(QStringLiteral("out"));
    InspectorTabRig::settle();
    emit pane.find<StudioTile>(QStringLiteral("studio.inspector.animation.none"))->activated();
    InspectorTabRig::settle();
    pane.find<TessaryButton>(QStringLiteral("studio.inspector.animation.apply"))->click();
    const QList<EditRecipe::Overlay> overlays = *pane.document->recipe().overlays;
    EXPECT_EQ(overlays[0].animOut, std::nullopt);
    EXPECT_EQ(overlays[1].animOut, std::nullopt);
    EXPECT_EQ(overlays[2].animOut, (Animation{QStringLiteral("fade"), {}})) << "a title is not a caption";

    InspectorTabRig clips(film(), Selection::segment(0), QStringLiteral("animation"));
    clips.find<TessaryButton>(QStringLiteral("studio.inspector.animation.apply"))->click();
    EXPECT_EQ(clips.document->recipe().segments[1].animIn, std::nullopt) << "clip 1 had no entrance: none for all";
}

} // namespace
} // namespace tessary::editstudio
