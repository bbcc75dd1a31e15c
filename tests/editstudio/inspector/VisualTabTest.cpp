// The Video tab: the tools' maths, the crop edge rule, the keys its controls write under (live path vs stored path),
// the chroma and cut-out switches, resets, and its pages offscreen.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/inspector/VisualTab.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;
using editlab::test::DocumentRig;
using Selection = EditLabSelection;

TEST(VisualTabRules, ToolsAndTheCropRule)
{
    // Adds 90 and wraps only past a full turn: 300 gives 390 and so 30, while -100 gives -10 and
    // stays negative. An unset rotation counts as 0.
    EXPECT_DOUBLE_EQ(quarterTurn(300.0), 30);
    EXPECT_DOUBLE_EQ(quarterTurn(-100.0), -10);
    EXPECT_DOUBLE_EQ(quarterTurn(170.0), 260);
    EXPECT_DOUBLE_EQ(quarterTurn(std::nullopt), 90);
    // The distance from the centre at which a scaled picture touches the frame's edge: (1 - 0.5) /
    // 2 = 0.25. A picture larger than the frame gets 0 instead of a negative offset, and an unset
    // scale counts as 1.
    EXPECT_DOUBLE_EQ(alignedOffset(0.5), 0.25);
    EXPECT_DOUBLE_EQ(alignedOffset(2.0), 0);
    EXPECT_DOUBLE_EQ(alignedOffset(std::nullopt), 0);

    // Left 0.9 beside a right edge of 0.1 stops at 0.85; all edges back under 0.001 is no crop.
    const std::optional<QList<double>> left = croppedEdge(QList<double>{0, 0, 0.1, 0}, 0, 0.9);
    // Opposite edges must leave at least 0.05 of the picture: 1 - 0.1 - 0.05 = 0.85.
    ASSERT_TRUE(left.has_value());
    EXPECT_DOUBLE_EQ(left->at(0), 0.85);
    EXPECT_EQ(croppedEdge(QList<double>{0.3, 0, 0, 0}, 0, 0.0004), std::nullopt);
    // Edges are kept to 0.001, so 0.12345 becomes 0.123. A missing crop counts as four zeros, and
    // so does a list that doesn't have four values, which drops its old numbers.
    EXPECT_EQ(croppedEdge(std::nullopt, 1, 0.12345), (QList<double>{0, 0.123, 0, 0}));
    EXPECT_EQ(croppedEdge(QList<double>{1, 2}, 3, 0.2), (QList<double>{0, 0, 0, 0.2})) << "a crop of another length";
}

TEST(VisualTabRules, MaskShapes)
{
    using Mask = EditRecipe::Mask;
    // A new mask: its defaults per kind, nothing else set.
    const Mask mirror = maskWithShape(std::nullopt, QStringLiteral("mirror"));
    // The height is what depends on the kind: 0.3 for the mirror, 0.5 for the rectangle. The
    // fourth value, 0.5, and the seventh, 0.1, are the same for both.
    EXPECT_EQ(mirror, (Mask{QStringLiteral("mirror"), {}, {}, 0.5, 0.3, {}, 0.1, {}}));
    EXPECT_EQ(maskWithShape(std::nullopt, QStringLiteral("rectangle")),
              (Mask{QStringLiteral("rectangle"), {}, {}, 0.5, 0.5, {}, 0.1, {}}));
    // Another shape keeps the place, turn, inversion and a set height; a missing height gets the new kind's default.
    const Mask placed{QStringLiteral("mirror"), 0.2, -0.1, {}, 0.8, 30, {}, true};
    EXPECT_EQ(maskWithShape(placed, QStringLiteral("circle")),
              (Mask{QStringLiteral("circle"), 0.2, -0.1, 0.5, 0.8, 30, 0.1, true}));
    // From circle to mirror the set 0.7 and 0.4 survive, and only the missing height is filled,
    // with the mirror's 0.3 and not the circle's default.
    EXPECT_EQ(maskWithShape(Mask{QStringLiteral("circle"), {}, {}, 0.7, {}, {}, 0.4, {}}, QStringLiteral("mirror")),
              (Mask{QStringLiteral("mirror"), {}, {}, 0.7, 0.3, {}, 0.4, {}}));

    // A fixed locale keeps the decimal point the same on every machine. The text has two decimals
    // and a sign, even for zero.
    const QLocale c = QLocale::c();
    EXPECT_EQ(signedText(0.12345, c), QStringLiteral("+0.12"));
    EXPECT_EQ(signedText(-0.5, c), QStringLiteral("-0.50"));
    EXPECT_EQ(signedText(0, c), QStringLiteral("+0.00"));
}

// A 1280 × 720 film: a still of 4 s scaled to a half, a layer with a key colour, then a clip with a keyframe.
EditRecipe film()
{
    // The first clip's x of 0.25 is 320 pixels of the 1280 wide frame. The second clip and the
    // layer have no transform, so their tests start with nothing stored there.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "output": {"width": 1280, "height": 720, "fps": 25},
        "segments": [{"file": "a.png", "end": 4, "transform": {"scale": 0.5, "x": 0.25}},
                     {"file": "b.png", "end": 4, "keyframes": [{"t": 1, "scale": 2}]}],
        "layers": [{"file": "l.png", "at": 0, "duration": 3}]})"));
}

// An inspector on a document of its own. Members are destroyed in reverse, so the inspector goes
// before the document it refers to, and the document before the rig that made it; keep this order.
struct TabRig {
    DocumentRig rig;
    std::unique_ptr<EditLabDocument> document;
    std::unique_ptr<EditStudioInspector> inspector;

    explicit TabRig(Selection target = Selection::segment(0))
    {
        document = rig.make(film());
        document->refreshPlacements();
        // Half a second lies within both the first clip (0 to 4 s) and the layer (0 to 3 s). A
        // test on the second clip has to seek again.
        document->seek(0.5);
        inspector = std::make_unique<EditStudioInspector>(*document);
        inspector->resize(340, 800);
        inspector->show();
        // Selected only once the inspector is up, and followed by a turn of the event loop, so the
        // page for the target is there when the constructor returns.
        document->setSelection(target);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] VisualTab *tab() const { return inspector->findChild<VisualTab *>(); }
    // Searches the whole inspector by exact name and type, and returns null when there is no such
    // widget, so tests check the pointer before they rely on it.
    template<typename Widget>
    Widget *find(const QString &name) const
    {
        return inspector->findChild<Widget *>(name);
    }
    void click(const char *symbol) const
    {
        find<StudioTool>(QStringLiteral("studio.inspector.video.tool.") + QString::fromLatin1(symbol))->click();
    }
    // The transform stored on the clip itself, without its keyframes; a clip that has none reads
    // as a default one with all fields unset.
    [[nodiscard]] EditRecipe::Transform base(qsizetype index = 0) const
    {
        return document->recipe().segments[index].transform.value_or(EditRecipe::Transform());
    }
};

TEST(VisualTab, ShowsTheClipsValuesAndItsToolsWriteEachAStepOfItsOwn)
{
    TabRig pane;
    ASSERT_NE(pane.tab(), nullptr);
    // X reads in frame pixels from the centre: 0.25 of 1280.
    auto *x = pane.find<StudioNumber>(QStringLiteral("studio.inspector.video.x"));
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->value(), 320);
    EXPECT_EQ(pane.find<StudioSlider>(QStringLiteral("studio.inspector.video.scale"))->valueText(),
              QStringLiteral("50%"));
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-video-basic"));

    // Align left and bottom at scale 0.5; each tool press is a step of its own.
    pane.click("align.horizontal.left");
    // The first clip's scale of 0.5 gives an offset of 0.25, negative to the left and positive to
    // the bottom.
    EXPECT_DOUBLE_EQ(pane.base().x.value(), -0.25);
    pane.click("align.vertical.bottom");
    EXPECT_DOUBLE_EQ(pane.base().y.value(), 0.25);
    pane.click("rotate.right");
    EXPECT_DOUBLE_EQ(pane.base().rotation.value(), 90);
    // Undoing takes back the turn alone; the vertical place set just before must remain.
    pane.document->undo();
    EXPECT_EQ(pane.base().rotation.value_or(0), 0);
    EXPECT_DOUBLE_EQ(pane.base().y.value(), 0.25);
    pane.click("arrow.left.and.right.righttriangle.left.righttriangle.right");
    EXPECT_EQ(pane.base().flipX, true);
    pane.click("arrow.left.and.right.righttriangle.left.righttriangle.right");
    EXPECT_EQ(pane.base().flipX, std::nullopt) << "pressed twice: removed, never false";

    // A scale drag coalesces into one step; the Transform reset is one more and keeps the opacity.
    auto *scale = pane.find<StudioSlider>(QStringLiteral("studio.inspector.video.scale"));
    const EditRecipe beforeDrag = pane.document->recipe();
    // Ten small moves without a pause for other edits. One undo has to restore the recipe from
    // before the first.
    for (int step = 1; step <= 10; ++step)
        scale->slider()->setValue(scale->slider()->value() + 5);
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe(), beforeDrag);
    pane.document->redo();
    // The clip has no keyframes, so the opacity lands in its stored transform. It is a step apart
    // from the scale drag.
    editLiveTransform(*pane.document, Selection::segment(0), std::nullopt,
                      [](EditRecipe::Keyframe &values) { values.opacity = 0.4; });
    pane.find<StudioBlock>(QStringLiteral("studio.inspector.video.transform"))->resetButton()->click();
    // value_or accepts both an absent field and a stored default, as either means that the value
    // was reset.
    EXPECT_DOUBLE_EQ(pane.base().scale.value_or(1), 1);
    EXPECT_DOUBLE_EQ(pane.base().x.value_or(0), 0);
    EXPECT_DOUBLE_EQ(pane.base().opacity.value(), 0.4);
    // Brings back the scale but must not reach the opacity, which was set in an earlier step.
    pane.document->undo();
    EXPECT_DOUBLE_EQ(pane.base().opacity.value(), 0.4);
    EXPECT_NE(pane.base().scale.value_or(1), 1);
}

TEST(VisualTab, LiveValuesGoIntoTheKeyframeWhileFlipsAreStored)
{
    // Clip 1 has a keyframe; the playhead at 5 s lies inside it.
    TabRig pane(Selection::segment(1));
    // The second clip runs from 4 to 8 s, so 6.5 s is 2.5 s into it, away from its keyframe at 1
    // s. The change of scale therefore adds a keyframe instead of rewriting that one.
    pane.document->seek(6.5);
    QCoreApplication::processEvents();
    auto *scale = pane.find<StudioSlider>(QStringLiteral("studio.inspector.video.scale"));
    ASSERT_NE(scale, nullptr);
    scale->slider()->setValue(scale->slider()->value() - 100);
    const QList<EditRecipe::Keyframe> keys = pane.document->recipe().segments[1].keyframes.value();
    EXPECT_GE(keys.size(), 2) << "a keyframe added at the playhead";
    EXPECT_FALSE(pane.base(1).scale.has_value()) << "the base transform stays";
    // A flip isn't animated, so it goes to the stored transform even though the clip has
    // keyframes.
    pane.click("arrow.up.and.down.righttriangle.up.righttriangle.down");
    EXPECT_EQ(pane.base(1).flipY, true);
}

TEST(VisualTab, CutoutChromaAndCropPages)
{
    TabRig pane(Selection::layer(0));
    VisualTab *tab = pane.tab();
    ASSERT_NE(tab, nullptr);
    // The page is switched and events are run before any of its controls are used.
    tab->setPage(QStringLiteral("cutout"));
    QCoreApplication::processEvents();
    // Reads the layer's stored transform afresh at each call; a layer without one reads as all
    // unset.
    const auto layer = [&] { return pane.document->recipe().layers->at(0).transform.value_or(EditRecipe::Transform()); };
    auto *cutout = pane.find<StudioBlock>(QStringLiteral("studio.inspector.video.cutout"));
    ASSERT_NE(cutout, nullptr);
    cutout->enabledSwitch()->click();
    EXPECT_EQ(layer().cutout, true);
    cutout->enabledSwitch()->click();
    // Switched off, the field is removed rather than stored as false.
    EXPECT_EQ(layer().cutout, std::nullopt);

    // The chroma switch writes the default key; its intensity slider writes to 0.01; off removes the key.
    auto *chroma = pane.find<StudioBlock>(QStringLiteral("studio.inspector.video.chroma"));
    auto *intensity = pane.find<StudioSlider>(QStringLiteral("studio.inspector.video.chromaIntensity"));
    // The slider is pushed to its end while there is no key. The switch must still write the
    // default 0.4 afterwards, so this position may not leak into the new key.
    intensity->slider()->setValue(intensity->slider()->maximum());
    EXPECT_FALSE(layer().chroma.has_value()) << "no key: the slider writes nothing";
    chroma->enabledSwitch()->click();
    ASSERT_TRUE(layer().chroma.has_value());
    EXPECT_EQ(layer().chroma->color, QStringLiteral("#00FF00"));
    EXPECT_EQ(layer().chroma->intensity, 0.4);
    EXPECT_EQ(layer().chroma->shadow, 0.2);
    QCoreApplication::processEvents();
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-video-cutout"));
    // The middle position needn't fall on a round number, so the check compares the stored value
    // with its own rounding to 0.01 instead of a fixed figure.
    intensity->slider()->setValue(intensity->slider()->maximum() / 2);
    const double written = layer().chroma->intensity.value();
    EXPECT_DOUBLE_EQ(written, std::round(written * 100) / 100);
    chroma->enabledSwitch()->click();
    EXPECT_FALSE(layer().chroma.has_value());

    tab->setPage(QStringLiteral("crop"));
    QCoreApplication::processEvents();
    // The number in the name is the edge's index in the crop list, where 2 is the right edge.
    auto *right = pane.find<StudioSlider>(QStringLiteral("studio.inspector.video.crop2"));
    ASSERT_NE(right, nullptr);
    right->slider()->setValue(right->slider()->maximum());
    ASSERT_TRUE(layer().crop.has_value());
    // The slider's own end of 0.9 is reached before the rule that leaves 0.05 of the picture,
    // which would allow 0.95 here.
    EXPECT_DOUBLE_EQ(layer().crop->at(2), 0.9);
    pane.find<StudioBlock>(QStringLiteral("studio.inspector.video.cropBlock"))->resetButton()->click();
    EXPECT_FALSE(layer().crop.has_value());
}

TEST(VisualTab, MaskPageShapesAndTheMaskBlock)
{
    TabRig pane(Selection::layer(0));
    VisualTab *tab = pane.tab();
    ASSERT_NE(tab, nullptr);
    tab->setPage(QStringLiteral("mask"));
    QCoreApplication::processEvents();
    const auto layer = [&] { return pane.document->recipe().layers->at(0).transform.value_or(EditRecipe::Transform()); };
    const auto tile = [&](const char *kind) {
        return pane.find<StudioTile>(QStringLiteral("studio.inspector.video.mask.") + QString::fromLatin1(kind));
    };
    const auto slider = [&](const char *key) {
        return pane.find<StudioSlider>(QStringLiteral("studio.inspector.video.") + QString::fromLatin1(key));
    };
    // Converts a value to a position on the inner slider. The bounds must be those of the slider
    // itself, or the position stands for another value.
    const auto moveTo = [&](const char *key, double value, double lower, double upper) {
        slider(key)->slider()->setValue(studioSliderPosition(value, lower, upper, std::nullopt));
    };
    auto *block = pane.find<StudioBlock>(QStringLiteral("studio.inspector.video.maskBlock"));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(tile("none"), nullptr);
    // "None" is a tile too, and is the selected one while the layer has no mask.
    EXPECT_TRUE(tile("none")->isSelected());
    EXPECT_FALSE(block->isVisible()) << "no mask: no mask block";
    moveTo("mask-x", 0.5, -1, 1);
    EXPECT_FALSE(layer().mask.has_value()) << "no mask: the sliders write nothing";

    // "Mirror": the band shows 30 %; the sized sliders stay hidden.
    emit tile("mirror")->activated();
    QCoreApplication::processEvents();
    ASSERT_TRUE(layer().mask.has_value());
    EXPECT_EQ(layer().mask->kind, QStringLiteral("mirror"));
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(tile("mirror")->isSelected());
    EXPECT_FALSE(tile("none")->isSelected());
    EXPECT_EQ(slider("mask-band")->valueText(), QStringLiteral("30%"));
    EXPECT_FALSE(slider("mask-w")->isVisible());

    // The values to their steps; the place shows signed; each slider drag is one step of its own key.
    moveTo("mask-x", 0.12345, -1, 1);
    // The slider moves in whole positions and may not hit 0.12345, so the expected place is taken
    // from where it came to rest, rounded to 0.001. The text shows two decimals only.
    const double placed = std::round(slider("mask-x")->value() * 1000) / 1000;
    EXPECT_DOUBLE_EQ(layer().mask->x.value(), placed);
    EXPECT_EQ(slider("mask-x")->valueText(), QStringLiteral("+0.12"));
    moveTo("mask-r", -12.5, -180, 180);
    // The turn goes to whole degrees with halves away from zero, so -12.5 becomes -13.
    EXPECT_DOUBLE_EQ(layer().mask->rotation.value(), -13);
    pane.find<LabToggle>(QStringLiteral("studio.inspector.video.mask-inv"))->switchButton()->click();
    EXPECT_EQ(layer().mask->invert, true);

    // "Rectangle" keeps the place and the band's height as its height; the reset keeps only the kind.
    emit tile("rectangle")->activated();
    QCoreApplication::processEvents();
    EXPECT_EQ(layer().mask->kind, QStringLiteral("rectangle"));
    EXPECT_DOUBLE_EQ(layer().mask->x.value(), placed);
    // The mirror's band and the rectangle's height are one stored field, so the default 0.3 of the
    // mirror carries over and the rectangle's own 0.5 isn't used.
    EXPECT_DOUBLE_EQ(layer().mask->height.value(), 0.3);
    EXPECT_TRUE(slider("mask-w")->isVisible());
    // The band slider and the sized sliders take turns, according to the kind of mask.
    EXPECT_FALSE(slider("mask-band")->isVisible());
    QCoreApplication::processEvents();
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-video-mask"));
    block->resetButton()->click();
    // Compares the whole mask, so the place, the turn, the inversion and the sizes must all be
    // unset, not set to their defaults.
    EXPECT_EQ(layer().mask, (EditRecipe::Mask{QStringLiteral("rectangle"), {}, {}, {}, {}, {}, {}, {}}));
    pane.document->undo();
    EXPECT_EQ(layer().mask->invert, true) << "the reset is one step";

    // "None" removes the mask and the block goes.
    emit tile("none")->activated();
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer().mask.has_value());
    EXPECT_FALSE(block->isVisible());
}

} // namespace
} // namespace tessary::editstudio
