// The Effect tab: intensity and length by their rules, stretched over the film, and a replacement keeping the timing.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/EffectTab.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QAbstractButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;

// One effect stays selected throughout: each step moves a control and then reads the recipe back.
// The steps build on each other, so the 4.3 s set by the length slider is what the replacement
// must keep.
TEST(EffectTab, IntensityLengthStretchAndReplace)
{
    DocumentRig rig;
    auto document = rig.make(EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 12}],
        "effects": [{"kind": "blur", "at": 2, "duration": 3, "track": 1}]})")));
    document->refreshPlacements();
    EditStudioInspector inspector(*document);
    inspector.resize(340, 900);
    inspector.show();
    // The effect's controls are looked up only after this selection and a round of events, since
    // the pane refreshes itself deferred.
    document->setSelection(EditLabSelection::effect(0));
    QCoreApplication::processEvents();
    // Reads the recipe anew on each call and returns a copy, so no expectation looks at an effect
    // from before the last write.
    const auto effect = [&] { return document->recipe().effects->at(0); };
    auto *intensity = inspector.findChild<StudioSlider *>(QStringLiteral("studio.inspector.effect.intensity"));
    ASSERT_NE(intensity, nullptr);
    // The project gives no intensity, so the 60% is the control's default.
    EXPECT_EQ(intensity->valueText(), QStringLiteral("60%"));
    // The slider moves in whole positions, so the value is first mapped over the control's own
    // range, 0 to 1. The stored value has two decimals: 0.333 becomes 0.33.
    intensity->slider()->setValue(studioSliderPosition(0.333, 0, 1, std::nullopt));
    EXPECT_NEAR(effect().intensity.value(), 0.33, 1e-9);
    auto *duration = inspector.findChild<StudioSlider *>(QStringLiteral("studio.inspector.effect.duration"));
    // Lengths are kept to tenths of a second: 4.26 is stored as 4.3.
    duration->slider()->setValue(studioSliderPosition(4.26, 0.2, 12, std::nullopt));
    EXPECT_NEAR(effect().duration, 4.3, 1e-9);

    // Another kind keeps the timing, intensity and track.
    const editlab::EditLabEffects::Entry vignette = editlab::EditLabEffects::effects().front().entries.at(1);
    // Tiles follow the catalogue's order: the second is the first group's second entry.
    emit inspector.findChildren<StudioTile *>(QStringLiteral("studio.inspector.effect.tile")).at(1)->activated();
    EXPECT_EQ(effect().kind, vignette.id);
    EXPECT_DOUBLE_EQ(effect().at, 2);
    EXPECT_NEAR(effect().duration, 4.3, 1e-9);
    EXPECT_EQ(effect().track, 1);

    // Both ends must move: the effect ran from 2 s for 4.3 s, and the film is one clip of 12 s.
    inspector.findChild<QAbstractButton *>(QStringLiteral("studio.inspector.effect.stretch"))->click();
    EXPECT_DOUBLE_EQ(effect().at, 0);
    EXPECT_DOUBLE_EQ(effect().duration, document->totalDuration());
}

} // namespace
} // namespace tessary::editstudio
