// The library's Effects and Transitions panels: the cut a transition tile goes on, clicks that add an effect at the
// playhead or set the target cut's transition, the help line naming the cut, the marked tile and the groups' rail.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/EffectsPanels.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Selection = EditLabSelection;

// Three stills of 4 s each: cuts at 4 s and 8 s.
EditRecipe film()
{
    // At 30 fps a frame is 1/30 s, which the snapping checks below rely on, and the cut cases rely
    // on the clips' lengths. Change either here and those numbers change too.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "output": {"fps": 30},
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}, {"file": "c.png", "end": 4}]})"));
}

TEST(TransitionsPanel, TheTargetCutFollowsTheSelectionElseThePlayhead)
{
    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    // The cut is the index of the clip before it, counted from 0; nullopt stands for no cut to go
    // on.
    struct Case {
        const char *name;
        Selection selection;
        double playhead;
        std::optional<qsizetype> cut;
    };
    // The playheads are set so that a wrong rule shows. In the second row 11 s is nearest the cut
    // at 8 s (index 1), yet the selected clip gives 0. The last clip has no cut after it, so 7.5 s
    // decides: 0.5 s from 8 and 3.5 s from 4 gives 1. At 6 s both cuts are 2 s away and the
    // earlier wins. Transition 2 would need a fourth clip, so 9 s decides and gives 1.
    const Case cases[] = {
        {"a selected transition", Selection::transition(1), 0, 1},
        {"the cut after a selected clip", Selection::segment(0), 11, 0},
        {"the last clip: the playhead's nearest cut", Selection::segment(2), 7.5, 1},
        {"halfway between two cuts: the earlier", Selection::project(), 6, 0},
        {"a transition whose clip after it is gone", Selection::transition(2), 9, 1},
    };
    for (const Case &c : cases) {
        document->seek(c.playhead);
        document->setSelection(c.selection);
        EXPECT_EQ(transitionTargetCut(*document), c.cut) << c.name;
    }
    auto single = rig.make(EditRecipe::fromProjectFile(QByteArray(R"({"segments": [{"file": "a.png", "end": 4}]})")));
    single->refreshPlacements();
    EXPECT_EQ(transitionTargetCut(*single), std::nullopt) << "one clip has no cut";
}

TEST(TransitionsPanel, ATileSetsTheTargetCutsTransitionAndIsMarked)
{
    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    // Fixes the target: with clip 0 selected it is cut 0, wherever the playhead is. The help line
    // counts from 1 and so names clips 1 and 2.
    document->setSelection(Selection::segment(0));
    TransitionsPanel panel(*document);
    panel.resize(420, 500);
    panel.show();
    QCoreApplication::processEvents();
    auto *help = panel.findChild<QLabel *>(QStringLiteral("studio.library.transitions.help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("Goes on the cut between clip 1 and 2."));
    auto *dissolve = panel.findChild<StudioTile *>(QStringLiteral("studio.library.transition.dissolve"));
    ASSERT_NE(dissolve, nullptr);
    EXPECT_FALSE(dissolve->isSelected());
    // Emits the tile's signal itself, so this tests what the panel does with an activation and not
    // how the tile handles the mouse.
    emit dissolve->activated();
    QCoreApplication::processEvents();
    ASSERT_TRUE(document->recipe().segments[0].transition.has_value());
    EXPECT_EQ(document->recipe().segments[0].transition->kind, QStringLiteral("dissolve"));
    // The selection moves from the clip to its new transition, which keeps the target: transition
    // 0 gives cut 0 again, so another tile would go on the same cut.
    EXPECT_EQ(document->selection(), Selection::transition(0));
    EXPECT_TRUE(dissolve->isSelected());
    test::saveUiScreenshot(panel, QStringLiteral("library-transitions"));
    document->undo();
    EXPECT_FALSE(document->recipe().segments[0].transition.has_value()) << "one step";

    // Another group on the rail; with one clip the help says what to do and a click does nothing.
    panel.showGroup(QStringLiteral("Wipe"));
    // No events are processed in between, so the group's tiles have to exist when showGroup()
    // returns.
    EXPECT_NE(panel.findChild<StudioTile *>(QStringLiteral("studio.library.transition.circle")), nullptr);
    auto single = rig.make(EditRecipe::fromProjectFile(QByteArray(R"({"segments": [{"file": "a.png", "end": 4}]})")));
    single->refreshPlacements();
    TransitionsPanel lone(*single);
    EXPECT_EQ(lone.findChild<QLabel *>(QStringLiteral("studio.library.transitions.help"))->text(),
              QStringLiteral("Add two or more clips to the main track first."));
    // There is no target cut here, so the activation has to leave the recipe alone. The check
    // looks at segments[0], the one clip that could have taken a transition.
    emit lone.findChild<StudioTile *>(QStringLiteral("studio.library.transition.dissolve"))->activated();
    EXPECT_FALSE(single->recipe().segments[0].transition.has_value());
}

TEST(EffectsPanel, ATileAddsItsEffectAtThePlayheadOnAFreeTrack)
{
    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    // 2.017 s at 30 fps is frame 60.51. Rounding down gives frame 60, that is 2.0 s, while
    // rounding to the nearest would give 61, about 2.033 s, so this value tells the two apart.
    document->seek(2.017);
    EffectsPanel panel(*document);
    panel.resize(420, 500);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rail()->selected(), QVariant(QStringLiteral("Basic")));
    auto *blur = panel.findChild<StudioTile *>(QStringLiteral("studio.library.effect.blur"));
    ASSERT_NE(blur, nullptr);
    EXPECT_FALSE(blur->isSelected());
    test::saveUiScreenshot(panel, QStringLiteral("library-effects"));
    // Both activations come at the same playhead, so the two 3 s effects cover the same stretch
    // from 2 to 5 s and cannot share a track.
    emit blur->activated();
    emit blur->activated();
    ASSERT_TRUE(document->recipe().effects.has_value());
    const QList<EditRecipe::Effect> effects = *document->recipe().effects;
    ASSERT_EQ(effects.size(), 2);
    EXPECT_DOUBLE_EQ(effects[0].at, 2.0) << "the playhead snapped down to the frame";
    EXPECT_DOUBLE_EQ(effects[0].duration, 3);
    EXPECT_EQ(effects[0].kind, QStringLiteral("blur"));
    EXPECT_NE(effects[0].track, effects[1].track) << "the second on the next effect track";

    // An ASSERT, because the index below would otherwise run past the end. The second entry is
    // taken by its position, so the test depends on the group with "shake" staying there.
    ASSERT_GE(panel.rail()->items().size(), 2u);
    panel.rail()->items()[1]->click();
    QCoreApplication::processEvents();
    EXPECT_NE(panel.findChild<StudioTile *>(QStringLiteral("studio.library.effect.shake")), nullptr);
}

} // namespace
} // namespace tessary::editstudio

namespace tessary::editstudio {
namespace {

TEST(FiltersPanel, AFilterTileGoesOnTheSelectedItemElseOnAFilterTrack)
{
    struct Case {
        Selection selection;
        const char *hint;
    };
    // filterHint() gets the selection alone and no document, so these indexes need not exist in a
    // film. Segment 1 reads as "clip 2", and a selected cue gets the same words as no selection.
    const Case hints[] = {
        {Selection::adjustment(0), "Replaces the selected filter's look."},
        {Selection::layer(1), "Applies to the selected overlay."},
        {Selection::segment(1), "Applies to clip 2. Deselect to put a filter on its own track."},
        {Selection::cue(0), "Goes on a filter track at the playhead for 3 s; stretch it on the timeline."},
        {Selection::project(), "Goes on a filter track at the playhead for 3 s; stretch it on the timeline."},
    };
    for (const Case &c : hints)
        EXPECT_EQ(filterHint(c.selection), QString::fromLatin1(c.hint));

    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    // Exactly frame 45 at 30 fps, so snapping to a frame cannot move the filter off 1.5 s.
    document->seek(1.5);
    FiltersPanel panel(*document);
    panel.resize(420, 500);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rail()->selected(), QVariant(QStringLiteral("Life")));
    const editlab::LookCatalogue::Group &life = editlab::LookCatalogue::presets().front();
    // Taken from the catalogue rather than named, so the test holds when the presets change. It
    // does need "Life" to stay the first group, because the panel opens on that one.
    const editlab::EditLabLook::Preset preset = life.presets.front();
    auto *tile = panel.findChild<StudioTile *>(QStringLiteral("studio.library.filter.") + preset.id);
    ASSERT_NE(tile, nullptr);
    test::saveUiScreenshot(panel, QStringLiteral("library-filters"));

    // Nothing selected: a 3 s filter item at the playhead, selected.
    emit tile->activated();
    ASSERT_TRUE(document->recipe().adjustments.has_value());
    ASSERT_EQ(document->recipe().adjustments->size(), 1);
    const EditRecipe::Adjustment added = document->recipe().adjustments->at(0);
    EXPECT_DOUBLE_EQ(added.at, 1.5);
    EXPECT_DOUBLE_EQ(added.duration, 3);
    EXPECT_EQ(added.look, preset.look);
    // The new filter is left selected. The next part must therefore select the clip first, or the
    // click would replace this filter's look, as the first hint says.
    EXPECT_EQ(document->selection(), Selection::adjustment(0));
    // A selected clip takes the look instead, its selection kept; one step.
    document->setSelection(Selection::segment(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("studio.library.filters.help"))->text(),
              QStringLiteral("Applies to clip 2. Deselect to put a filter on its own track."));
    emit tile->activated();
    EXPECT_EQ(document->recipe().segments[1].look, preset.look);
    EXPECT_EQ(document->selection(), Selection::segment(1));
    document->undo();
    EXPECT_FALSE(document->recipe().segments[1].look.has_value());
}

TEST(AdjustmentPanel, ACustomAdjustmentAndTheFilmLooks)
{
    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    AdjustmentPanel panel(*document);
    panel.resize(420, 600);
    panel.show();
    QCoreApplication::processEvents();
    emit panel.findChild<StudioTile *>(QStringLiteral("studio.library.adjustment.custom"))->activated();
    ASSERT_TRUE(document->recipe().adjustments.has_value());
    EXPECT_EQ(document->recipe().adjustments->at(0).name, QStringLiteral("Adjustment"));
    // Equal to a default Look: unlike a filter tile, the custom tile brings no look of its own.
    EXPECT_EQ(document->recipe().adjustments->at(0).look, EditRecipe::Look());
    auto *dusk = panel.findChild<StudioTile *>(QStringLiteral("studio.library.filmLook.dusk"));
    ASSERT_NE(dusk, nullptr);
    EXPECT_FALSE(dusk->isSelected());
    emit dusk->activated();
    QCoreApplication::processEvents();
    // A film look is set on the recipe itself, not added as an adjustment item like the custom one
    // above, so there is one at a time and its tile can be marked.
    ASSERT_TRUE(document->recipe().look.has_value());
    EXPECT_EQ(document->recipe().look->preset, QStringLiteral("dusk"));
    EXPECT_TRUE(dusk->isSelected());
    test::saveUiScreenshot(panel, QStringLiteral("library-adjustment"));
}

} // namespace
} // namespace tessary::editstudio

namespace tessary::editstudio {
namespace {

TEST(StickersPanel, TheCatalogueAndAStickerAtThePlayhead)
{
    // An ASSERT, because the next line reads index 15: a shorter list stops the test here instead
    // of being read past its end.
    ASSERT_EQ(stickerEmoji().size(), 36);
    // U+2764 alone may be drawn as a plain text sign; U+FE0F after it asks for the colour picture.
    // The selector has no shape of its own, so it is easily lost when the list is edited.
    EXPECT_EQ(stickerEmoji()[15], QString::fromUtf8("\u2764\uFE0F")) << "the heart with its presentation selector";
    EXPECT_EQ(stickerSymbols(QStringLiteral("nothing")), QStringList());
    EXPECT_LE(stickerSymbols(QStringLiteral("shapes")).size(), 10);
    EXPECT_TRUE(stickerSymbols(QStringLiteral("arrows")).contains(QStringLiteral("arrow.left")));

    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    // 4.017 s at 30 fps is frame 120.51, which goes down to frame 120 and 4.0 s; the nearest frame
    // would be 121.
    document->seek(4.017);
    StickersPanel panel(*document);
    panel.resize(420, 500);
    panel.show();
    QCoreApplication::processEvents();
    auto *smile = panel.findChild<StudioTile *>(QStringLiteral("studio.library.sticker.") + stickerEmoji().front());
    ASSERT_NE(smile, nullptr);
    test::saveUiScreenshot(panel, QStringLiteral("library-stickers"));
    // The smiling face comes in colour: the text faces also hold it, in black outline, and must not draw it.
    {
        const QImage picture = smile->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Each pixel that passes adds 1. Hue 30 to 60 runs from orange to yellow, and
                // saturation and value above 120 of 255 leave out white, grey and dark pixels. A
                // colourless pixel has hue -1 and fails too, so a black outline adds next to
                // nothing.
                coloured += pixel.hsvSaturation() > 120 && pixel.value() > 120 && pixel.hue() >= 30 && pixel.hue() <= 60;
            }
        EXPECT_GT(coloured, 50) << "yellow pixels of the face";
    }
    emit smile->activated();
    emit smile->activated();
    const QList<EditRecipe::Overlay> overlays = *document->recipe().overlays;
    ASSERT_EQ(overlays.size(), 2);
    EXPECT_EQ(overlays[0].text, stickerEmoji().front());
    EXPECT_EQ(overlays[0].size, 160);
    EXPECT_EQ(overlays[0].kind, QStringLiteral("sticker"));
    EXPECT_DOUBLE_EQ(overlays[0].start, 4.0) << "snapped down to the frame";
    EXPECT_EQ(overlays[0].animIn, (EditRecipe::Animation{QStringLiteral("pop"), 0.4}));
    EXPECT_NE(overlays[0].track, overlays[1].track) << "two stickers, two tracks";

    // A symbol sticker: no text, its symbol, 22 % of the frame, no shadow.
    ASSERT_GE(panel.rail()->items().size(), 5u);
    // The fourth rail entry, taken by position, has to be the "social" group; the ASSERT above
    // keeps the index in range.
    panel.rail()->items()[3]->click();
    QCoreApplication::processEvents();
    const QStringList social = stickerSymbols(QStringLiteral("social"));
    ASSERT_FALSE(social.isEmpty());
    emit panel.findChild<StudioTile *>(QStringLiteral("studio.library.sticker.") + social.front())->activated();
    const EditRecipe::Overlay symbol = document->recipe().overlays->last();
    EXPECT_EQ(symbol.text, std::nullopt);
    EXPECT_EQ(symbol.symbol, social.front());
    // The same field held 160 for the emoji, which is no share of the frame, so the sizes of the
    // two sticker kinds cannot be compared.
    EXPECT_EQ(symbol.size, 0.22);
    EXPECT_EQ(symbol.shadow, false);
}

} // namespace
} // namespace tessary::editstudio
