// The Speed tab: the speed shown and the length per kind, preset labels, the logarithmic slider, presets, apply to
// all clips and the reverse button's text.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/SpeedTab.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Selection = EditLabSelection;

// A video, a still and a reversed video, plus one sound. The third clip's speed of 20 and the
// sound's 0.1 lie outside what the tab shows, and the first clip has no speed set.
EditRecipe film()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.mov", "end": 4}, {"file": "b.png", "end": 4}, {"file": "c.mp4", "end": 2,
                      "speed": 20, "reversedFrom": "c-forward.mp4"}],
        "audio": [{"file": "s.m4a", "at": 0, "speed": 0.1}]})"));
}

TEST(SpeedTab, ShowsTheClampedSpeedAndPresetLabels)
{
    // The recipe keeps its values and only the reading is limited: the clip's 20 shows as 8 and
    // the sound's 0.1 as 0.25. An unset speed, or music the recipe does not have, reads as 1.
    const EditRecipe recipe = film();
    EXPECT_DOUBLE_EQ(speedTabSpeed(recipe, Selection::segment(0)), 1);
    EXPECT_DOUBLE_EQ(speedTabSpeed(recipe, Selection::segment(2)), 8);
    EXPECT_DOUBLE_EQ(speedTabSpeed(recipe, Selection::cue(0)), 0.25);
    EXPECT_DOUBLE_EQ(speedTabSpeed(recipe, Selection::music()), 1);
    EXPECT_EQ(speedPresetLabel(0.25), QStringLiteral("0.25x"));
    EXPECT_EQ(speedPresetLabel(1), QStringLiteral("1x"));
    EXPECT_EQ(speedPresetLabel(1.5), QStringLiteral("1.5x"));
}

// The order of the members matters. The document is made from the rig and the inspector refers to
// the document, so they are built in that order and destroyed in reverse, the inspector first.
struct SpeedRig {
    DocumentRig rig;
    std::unique_ptr<editlab::EditLabDocument> document = rig.make(film());
    std::unique_ptr<EditStudioInspector> inspector;

    // Selects a clip before choosing the tab, because the speed tab is offered only for some
    // selections. The events then run so that the tests find the page's controls.
    SpeedRig()
    {
        document->refreshPlacements();
        inspector = std::make_unique<EditStudioInspector>(*document);
        inspector->resize(340, 700);
        inspector->show();
        document->setSelection(Selection::segment(0));
        inspector->chooseTab(QStringLiteral("speed"));
        QCoreApplication::processEvents();
    }
    // Gives null when no such widget exists, which the tests also use to show that a control is
    // absent.
    template<typename Widget>
    Widget *find(const char *name) const
    {
        return inspector->findChild<Widget *>(QString::fromLatin1(name));
    }
};

TEST(SpeedTab, TheSliderPresetsAndApplyToAllWriteTheSpeed)
{
    SpeedRig pane;
    auto *slider = pane.find<StudioSlider>("studio.inspector.speed.slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->valueText(), QStringLiteral("1.00x"));
    // Position 1 is twice the speed; -2 a quarter.
    const auto moveTo = [&](double position) {
        // The slider's range is in powers of two: -3.3 is about a tenth of the speed and 3 is
        // eight times. Whole slider positions cannot meet each value exactly, hence the tolerance
        // of 0.011 below.
        slider->slider()->setValue(studioSliderPosition(position, -3.3, 3, std::nullopt));
    };
    moveTo(1);
    EXPECT_NEAR(pane.document->recipe().segments[0].speed.value(), 2, 0.011);
    moveTo(-2);
    EXPECT_NEAR(pane.document->recipe().segments[0].speed.value(), 0.25, 0.011);
    // A preset, then 1x unsets the speed.
    QList<QAbstractButton *> presets;
    for (QAbstractButton *button : pane.inspector->findChildren<QAbstractButton *>(QStringLiteral("studio.inspector.speed.preset")))
        presets.append(button);
    // The presets are reached by index from here on, so their number is checked first: 1 is 0.5x,
    // 3 is 1x and 6 is 2x.
    ASSERT_EQ(presets.size(), 8);
    presets[6]->click();
    EXPECT_EQ(pane.document->recipe().segments[0].speed, 2.0);
    presets[3]->click();
    EXPECT_EQ(pane.document->recipe().segments[0].speed, std::nullopt);

    // The preset changes only the selected clip; the button then carries its 0.5 to the other
    // video, replacing the 20 there.
    presets[1]->click();
    pane.find<QAbstractButton>("studio.inspector.speed.all")->click();
    EXPECT_EQ(pane.document->recipe().segments[0].speed, 0.5);
    EXPECT_EQ(pane.document->recipe().segments[1].speed, std::nullopt) << "a still keeps its speed";
    EXPECT_EQ(pane.document->recipe().segments[2].speed, 0.5);
    // The length label is read after the events, when the pane has caught up with the new speed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.find<StudioLabel>("studio.inspector.speed.length")->text().isEmpty());
}

TEST(SpeedTab, TheReverseButtonNamesTheWayBackForAReversedClip)
{
    SpeedRig pane;
    auto *reverse = pane.find<QAbstractButton>("studio.inspector.speed.reverse");
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->text(), QStringLiteral("Reverse"));
    EXPECT_TRUE(reverse->isEnabled());
    // Another selection replaces the page. The old one goes by a deferred delete, which
    // processEvents alone does not carry out here, so it is sent explicitly. Otherwise the search
    // could find the old button, and the earlier pointer must not be used again.
    pane.document->setSelection(Selection::segment(2));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    reverse = pane.find<QAbstractButton>("studio.inspector.speed.reverse");
    ASSERT_NE(reverse, nullptr);
    // The text follows from the clip's reversedFrom, which names the forward file to return to.
    EXPECT_EQ(reverse->text(), QStringLiteral("Play forwards again"));
    // A sound has no reverse button.
    pane.document->setSelection(Selection::cue(0));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane.find<QAbstractButton>("studio.inspector.speed.reverse"), nullptr);
    // The slider's presence shows that the sound's speed page was built, so the missing button is
    // not just the sign of an empty pane.
    EXPECT_NE(pane.find<StudioSlider>("studio.inspector.speed.slider"), nullptr);
}

} // namespace
} // namespace tessary::editstudio
