// The inspector's bindings over a document without a screen: reads with defaults, writes with the control's rounding
// and key, a slider drag as one undo step, keyframes only with the playhead inside, flags stored true or removed,
// chroma and mask left alone while absent, and refreshes that never write.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QSlider>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;
using editlab::test::DocumentRig;
using Selection = EditLabSelection;
using Keyframe = EditRecipe::Keyframe;

// Two stills of 4 s (0-4, 4-8) on a 1080 × 1920 film; the second keyframed at 1 s; a layer from 2 s for 3 s.
EditRecipe film()
{
    // The gaps matter as much as the values. The first clip has x but no scale, rotation,
    // keyframes, chroma or mask; the second has keyframes but no base transform; the layer's mask
    // has a width but no feather. Tests read defaults from these gaps, so filling one in changes
    // what they prove.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "output": {"width": 1080, "height": 1920, "fps": 25},
        "segments": [{"file": "a.png", "end": 4, "transform": {"x": 0.25}},
                     {"file": "b.png", "end": 4, "keyframes": [{"t": 1, "scale": 2}]}],
        "layers": [{"file": "l.png", "at": 2, "duration": 3,
                    "transform": {"mask": {"kind": "circle", "width": 0.4}}}]})"));
}

// Opens the film with the playhead at a time of the film, not of a clip: 6 is 2 s into the second
// still. The clips are placed before the seek. The rig is only borrowed, and the tests declare it
// before the document, so the document is destroyed first.
std::unique_ptr<EditLabDocument> documentAt(DocumentRig &rig, double playhead)
{
    std::unique_ptr<EditLabDocument> document = rig.make(film());
    document->refreshPlacements();
    document->seek(playhead);
    return document;
}

TEST(InspectorBinding, ReadsTheValueOrTheControlsDefaultAndWritesWithItsRounding)
{
    DocumentRig rig;
    auto document = documentAt(rig, 0.5);
    // x is stored as a fraction of the frame's width and shown in pixels, so the binding converts
    // both ways: 0.25 × 1080 reads as 270, and writing 540 stores 540 / 1080 = 0.5.
    const InspectorBinding x =
        liveTransformBinding(Selection::segment(0), QStringLiteral("x"), &Keyframe::x, 0, InspectorRounding::none,
                             InspectorUnit::frameWidth);
    const InspectorBinding scale =
        liveTransformBinding(Selection::segment(0), QStringLiteral("scale"), &Keyframe::scale, 1, InspectorRounding::none);
    const InspectorBinding rotation = liveTransformBinding(Selection::segment(0), QStringLiteral("rotation"),
                                                           &Keyframe::rotation, 0, InspectorRounding::wholeDegrees);
    // x in pixels of the 1080-wide frame; scale and rotation unset read their defaults.
    EXPECT_DOUBLE_EQ(x.read(*document), 270);
    EXPECT_DOUBLE_EQ(scale.read(*document), 1);
    EXPECT_DOUBLE_EQ(rotation.read(*document), 0);

    // Both writes land in the same stored transform, so the second must keep what the first set.
    // The rotation is rounded on its way in: 44.5 becomes 45.
    x.write(*document, 540);
    rotation.write(*document, 44.5);
    const EditRecipe::Transform stored = document->recipe().segments[0].transform.value();
    EXPECT_DOUBLE_EQ(stored.x.value(), 0.5);
    EXPECT_DOUBLE_EQ(stored.rotation.value(), 45);

    // The layer's mask has no feather, so this binding reads its default of 0.1, while the width
    // below reads the stored 0.4 and not its default of 0.5.
    const InspectorBinding feather =
        maskBinding(Selection::layer(0), QStringLiteral("mask-f"), &EditRecipe::Mask::feather, 0.1,
                    InspectorRounding::hundredths);
    const InspectorBinding width =
        maskBinding(Selection::layer(0), QStringLiteral("mask-w"), &EditRecipe::Mask::width, 0.5,
                    InspectorRounding::thousandths);
    EXPECT_DOUBLE_EQ(feather.read(*document), 0.1);
    EXPECT_DOUBLE_EQ(width.read(*document), 0.4);
    // Each binding rounds by its own step: 0.255 to hundredths is 0.26, 0.12345 to thousandths is
    // 0.123. The kind is checked as well, because a write must change one field and keep the rest
    // of the mask.
    feather.write(*document, 0.255);
    width.write(*document, 0.12345);
    const EditRecipe::Mask mask = document->recipe().layers->at(0).transform->mask.value();
    EXPECT_DOUBLE_EQ(mask.feather.value(), 0.26);
    EXPECT_DOUBLE_EQ(mask.width.value(), 0.123);
    EXPECT_EQ(mask.kind, QStringLiteral("circle"));

    // A binding whose item is gone reads the default and writes nothing.
    const EditRecipe before = document->recipe();
    // The film has two clips, one layer and no overlay list, so clip 7, layer 4 and overlay 0 all
    // miss. The whole recipe is compared afterwards, which would also show an empty transform or
    // list created along the way.
    const InspectorBinding gone =
        liveTransformBinding(Selection::segment(7), QStringLiteral("scale"), &Keyframe::scale, 1, InspectorRounding::none);
    EXPECT_DOUBLE_EQ(gone.read(*document), 1);
    gone.write(*document, 3);
    storedFlagBinding(Selection::layer(4), QStringLiteral("flipX"), &EditRecipe::Transform::flipX).write(*document, 1);
    storedFlagBinding(Selection::overlay(0), QStringLiteral("flipX"), &EditRecipe::Transform::flipX).write(*document, 1);
    EXPECT_EQ(document->recipe(), before);
}

// Writes join into one undo step when they come from the same control and close enough in time.
// The rig's clock is moved by hand, so the test decides how much time lies between two writes
// without waiting for it.
TEST(InspectorBinding, AControlsChangesWithinASecondAreOneUndoStepAndOtherControlsAnother)
{
    DocumentRig rig;
    auto document = documentAt(rig, 0.5);
    const EditRecipe original = document->recipe();
    InspectorBindings bindings(*document);
    StudioSlider scale(QStringLiteral("Scale"), 0.05, 4, std::nullopt, [](double value) { return QString::number(value); });
    StudioSlider opacity(QStringLiteral("Opacity"), 0, 1, std::nullopt, [](double value) { return QString::number(value); });
    bindings.bind(&scale, liveTransformBinding(Selection::segment(0), QStringLiteral("scale"), &Keyframe::scale, 1,
                                               InspectorRounding::none));
    bindings.bind(&opacity, liveTransformBinding(Selection::segment(0), QStringLiteral("opacity"), &Keyframe::opacity,
                                                 1, InspectorRounding::none));
    EXPECT_FALSE(document->canUndo()) << "binding a control writes nothing";

    // Thirty positions of one drag, a refresh after each: one undo step.
    const int start = scale.slider()->value();
    // Every step moves to a new position, since a QSlider reports only real changes. Thirty passes
    // of 20 ms make 600 ms, within the second. The refresh after each move sets the slider from
    // the document and must neither write nor break up the step.
    for (int step = 1; step <= 30; ++step) {
        scale.slider()->setValue(start + step * 10);
        bindings.refresh();
        rig.pass(20);
    }
    // The clip had no scale and the drag began at the default of 1, so a move upwards has to store
    // more than 1.
    const double dragged = document->recipe().segments[0].transform->scale.value();
    EXPECT_GT(dragged, 1);
    EXPECT_DOUBLE_EQ(scale.value(), dragged);
    // Another control starts a step of its own.
    opacity.slider()->setValue(opacity.slider()->maximum() / 2);
    EXPECT_DOUBLE_EQ(document->recipe().segments[0].transform->opacity.value(), 0.5);
    // The first undo takes back the opacity alone and leaves the dragged scale. The second
    // restores the whole original recipe, which proves that all thirty moves were one step.
    document->undo();
    EXPECT_EQ(document->recipe().segments[0].transform->opacity, std::nullopt);
    EXPECT_EQ(document->recipe().segments[0].transform->scale, dragged);
    document->undo();
    EXPECT_EQ(document->recipe(), original);
    EXPECT_FALSE(document->canUndo());
    // The undone value shows once the document's change has been passed on.
    rig.pass(0);
    EXPECT_DOUBLE_EQ(scale.value(), 1);

    // A pause of more than a second within a drag leaves two steps.
    scale.slider()->setValue(start + 100);
    // Only the pause separates these two writes, as the control and its key are the same. Nothing
    // was left to undo before them, so a step that remains after one undo can only be the first
    // move.
    rig.pass(1500);
    scale.slider()->setValue(start + 200);
    document->undo();
    EXPECT_TRUE(document->canUndo());
}

// Counts the calls of a binding's write while the document changes under three kinds of control.
// Setting a control from the document can make it report a change, and passing that on would turn
// a refresh into an edit.
TEST(InspectorBinding, ARefreshNeverWrites)
{
    DocumentRig rig;
    auto document = documentAt(rig, 0.5);
    InspectorBindings bindings(*document);
    int writes = 0;
    InspectorBinding counted = liveTransformBinding(Selection::segment(0), QStringLiteral("scale"), &Keyframe::scale, 1,
                                                    InspectorRounding::none);
    // The capture copies the original function before the member is replaced. Calling
    // counted.write from inside the lambda would make it call itself without end.
    counted.write = [&writes, write = counted.write](EditLabDocument &doc, double value) {
        ++writes;
        write(doc, value);
    };
    StudioSlider slider(QStringLiteral("Scale"), 0.05, 4, std::nullopt, [](double value) { return QString::number(value); });
    StudioNumber number(QStringLiteral("X"), 0, 10);
    LabToggle toggle(QStringLiteral("Invert"), QString(), false);
    // All three controls share the wrapped binding, so one counter covers them. The value set
    // below, 3, lies within both the slider's 0.05 to 4 and the number's 0 to 10, so neither has
    // to limit it.
    bindings.bind(&slider, counted);
    bindings.bind(&number, counted);
    bindings.bind(&toggle, counted);
    // Another value under the controls: the document's change refreshes them; nothing is written back.
    document->setTransform(QStringLiteral("other"), Keyframe{.scale = 3}, std::nullopt, 25, Selection::segment(0), false);
    // The clock lets the document pass its change on, which refreshes the controls; the direct
    // refresh then goes over values that are already shown. Neither way may write. The toggle has
    // only two states and shows 3 as on.
    rig.pass(0);
    bindings.refresh();
    EXPECT_EQ(writes, 0);
    EXPECT_DOUBLE_EQ(slider.value(), 3);
    EXPECT_DOUBLE_EQ(number.value(), 3);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(bindings.count(), 3);
}

// A live write has two possible targets, the clip's base transform or a keyframe, and must reach
// exactly one of them. Each case writes a scale of 1.5 and looks for it in both places.
TEST(InspectorBinding, LiveValuesGoIntoAKeyframeOnlyWithKeyframesAndThePlayheadInside)
{
    struct Case {
        const char *what;
        Selection item;
        double playhead;
        bool intoKeyframe;
    };
    // Playheads are film times, and the second still runs from 4 to 8: 6 is inside it and 2 is
    // not. In the first case the playhead is inside its clip, so the missing keyframes alone
    // decide.
    const Case cases[] = {
        {"no keyframes", Selection::segment(0), 1, false},
        {"keyframes, playhead inside", Selection::segment(1), 6, true},
        {"keyframes, playhead outside", Selection::segment(1), 2, false},
    };
    // Each case gets a document of its own, so a value written by one cannot be found by the next.
    for (const Case &c : cases) {
        DocumentRig rig;
        auto document = documentAt(rig, c.playhead);
        liveTransformBinding(c.item, QStringLiteral("scale"), &Keyframe::scale, 1, InspectorRounding::none)
            .write(*document, 1.5);
        const EditRecipe::Segment &segment = document->recipe().segments[c.item.index()];
        // The second still starts without a transform, so the base is read only if there is one.
        // An unset scale never equals 1.5.
        const std::optional<double> base = segment.transform ? segment.transform->scale : std::nullopt;
        const QList<Keyframe> keys = segment.keyframes.value_or(QList<Keyframe>());
        // Searches all keyframes instead of a fixed index, because the film's own key sits at 1 s
        // of the clip while the playhead is at 2 s. That key has scale 2, so 1.5 can only come
        // from the write.
        const bool keyed = std::any_of(keys.begin(), keys.end(), [](const Keyframe &key) { return key.scale == 1.5; });
        EXPECT_EQ(keyed, c.intoKeyframe) << c.what;
        EXPECT_EQ(base == 1.5, !c.intoKeyframe) << c.what;
    }
}

// An unset field and one stored as false would look alike in a control but differ in the recipe,
// so the stored optionals are checked along with what the binding reads.
TEST(InspectorBinding, FlagsAreStoredTrueOrRemovedAndAbsentChromaAndMaskAreLeftAlone)
{
    DocumentRig rig;
    auto document = documentAt(rig, 0.5);
    // A flag goes through the same number interface as the other bindings: 1 for on, 0 for off.
    // The clip's transform already holds x, so it is still there to look into once the flag is
    // removed.
    const InspectorBinding mirror =
        storedFlagBinding(Selection::segment(0), QStringLiteral("flipX"), &EditRecipe::Transform::flipX);
    mirror.write(*document, 1);
    EXPECT_EQ(document->recipe().segments[0].transform->flipX, true);
    EXPECT_DOUBLE_EQ(mirror.read(*document), 1);
    mirror.write(*document, 0);
    EXPECT_EQ(document->recipe().segments[0].transform->flipX, std::nullopt) << "off removes, never false";
    EXPECT_DOUBLE_EQ(mirror.read(*document), 0);

    // Clip 0 has neither chroma nor mask: their controls read defaults and write nothing.
    const EditRecipe before = document->recipe();
    // Writing an intensity or a mask position must not create the chroma or mask it belongs to;
    // otherwise moving a slider would switch the effect on. The intensity keeps reading its
    // default of 0.4.
    const InspectorBinding intensity = chromaBinding(Selection::segment(0), QStringLiteral("chroma-i"),
                                                     &EditRecipe::Chroma::intensity, 0.4, InspectorRounding::hundredths);
    const InspectorBinding maskX = maskBinding(Selection::segment(0), QStringLiteral("mask-x"), &EditRecipe::Mask::x,
                                               0, InspectorRounding::thousandths);
    EXPECT_DOUBLE_EQ(intensity.read(*document), 0.4);
    intensity.write(*document, 0.8);
    maskX.write(*document, 0.3);
    EXPECT_EQ(document->recipe(), before);
}

} // namespace
} // namespace tessary::editstudio
