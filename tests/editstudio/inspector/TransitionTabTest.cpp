// The Transition tab: a tile sets the kind and keeps the length, the length slider, apply to all cuts and remove.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/TransitionTab.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QAbstractButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Selection = EditLabSelection;

TEST(TransitionTab, TilesTheLengthAllCutsAndRemove)
{
    DocumentRig rig;
    // Three clips make two cuts. A cut's transition is stored on the clip before it, so cut 0 is
    // segments[0].
    auto document = rig.make(EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}, {"file": "c.png", "end": 4}]})")));
    document->refreshPlacements();
    EditStudioInspector inspector(*document);
    inspector.resize(340, 900);
    inspector.show();
    document->setSelection(Selection::transition(0));
    QCoreApplication::processEvents();
    // All tiles share one object name, so they are told apart by position: tile 0 and tile 1 have
    // to match the first two entries of the first group.
    const QList<StudioTile *> tiles = inspector.findChildren<StudioTile *>(QStringLiteral("studio.inspector.transition.tile"));
    ASSERT_FALSE(tiles.isEmpty());
    const editlab::EditLabEffects::Entry first = editlab::EditLabEffects::transitions().front().entries.front();
    const editlab::EditLabEffects::Entry second = editlab::EditLabEffects::transitions().front().entries.at(1);
    const auto cut = [&] { return document->recipe().segments[0].transition; };

    emit tiles[0]->activated();
    ASSERT_TRUE(cut().has_value());
    EXPECT_EQ(cut()->kind, first.id);
    // Events run before the length slider is looked up, so the page can catch up with the new
    // transition.
    QCoreApplication::processEvents();
    auto *duration = inspector.findChild<StudioSlider *>(QStringLiteral("studio.inspector.transition.duration"));
    ASSERT_NE(duration, nullptr);
    // Converts 1.23 s to a position on the slider's 0.1 to 3 range, which must match the tab's
    // own. The tab keeps lengths to 0.1, hence 1.2.
    duration->slider()->setValue(studioSliderPosition(1.23, 0.1, 3, std::nullopt));
    EXPECT_NEAR(cut()->duration.value(), 1.2, 1e-9);
    emit tiles[1]->activated();
    EXPECT_EQ(cut()->kind, second.id);
    EXPECT_NEAR(cut()->duration.value(), 1.2, 1e-9) << "another kind keeps the length";

    // Copies the selected cut's transition to cut 1 as well. The remove button then acts on the
    // selected cut alone, so cut 1 must still have its own.
    inspector.findChild<QAbstractButton *>(QStringLiteral("studio.inspector.transition.all"))->click();
    ASSERT_TRUE(document->recipe().segments[1].transition.has_value());
    EXPECT_EQ(document->recipe().segments[1].transition->kind, second.id);
    inspector.findChild<QAbstractButton *>(QStringLiteral("studio.inspector.transition.remove"))->click();
    EXPECT_FALSE(cut().has_value());
    EXPECT_TRUE(document->recipe().segments[1].transition.has_value());
}

} // namespace
} // namespace tessary::editstudio
