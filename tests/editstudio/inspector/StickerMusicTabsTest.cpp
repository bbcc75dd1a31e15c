// The Sticker and Music tabs and the project tab's film look: each control's rounding and default, which controls a
// kind of sticker shows, the music bed's removal, and the film look's presets, LUT and strength.
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "Tessary/editstudio/inspector/ProjectTab.h"
#include "Tessary/editstudio/inspector/StickerTab.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/editstudio/inspector/InspectorTabRig.h"
#include "tests/support/UiScreenshot.h"

#include <QSlider>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;

// A 4 s film with a symbol sticker, an emoji sticker, a music bed and beat markers.
EditRecipe film()
{
    // Sizes, opacities, the bed's levels and its fades are left out, so the values the sliders
    // show for them before an edit are the tabs' defaults; setting one here changes those
    // expectations. Only the emoji has a rotation.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}],
        "overlays": [{"kind": "sticker", "symbol": "star.fill", "start": 0, "duration": 3, "color": "#FF0000"},
                     {"kind": "sticker", "text": "🎉", "start": 0, "duration": 2, "rotation": 20}],
        "music": {"file": "bed.m4a"},
        "markers": [1, 2]})"));
}

// Object name under which a control is found: "size" becomes "studio.inspector.sticker.size".
QString sticker(const char *control)
{
    return QStringLiteral("studio.inspector.sticker.") + QString::fromLatin1(control);
}

TEST(StickerTab, SizeByKindTintOnlyForSymbolsAndTheTitlesOwnFields)
{
    InspectorTabRig symbol(film(), Selection::overlay(0), QStringLiteral("sticker"));
    // Returns a copy, so each call reads the overlay as it stands after the latest edit. The
    // recipe must have overlays.
    const auto overlay = [](const InspectorTabRig &pane, qsizetype index) {
        return pane.document->recipe().overlays->at(index);
    };
    ASSERT_NE(symbol.slider(sticker("size")), nullptr);
    // The film gives the star no size, so 20% is a symbol's default; its size is a fraction, kept
    // to 0.01, so that 0.456 is stored as 0.46 below.
    EXPECT_EQ(symbol.slider(sticker("size"))->valueText(), QStringLiteral("20%"));
    ASSERT_NE(symbol.find<ColourWell>(sticker("colour")), nullptr);
    symbol.release(sticker("size"), 0.456);
    EXPECT_EQ(overlay(symbol, 0).size, 0.46);

    // One release and the rotation and opacity the overlay must hold afterwards; an empty optional
    // means the field is absent, not zero.
    struct Case {
        const char *control;
        double value;
        std::optional<double> rotation;
        std::optional<double> opacity;
    };
    // The cases share one pane, so their order matters: the 180 left by the third is still
    // expected in both opacity cases. Rotation goes to whole degrees with halves away from zero,
    // so -0.5 gives -1, while 0.4 comes to 0 and the field is dropped. An opacity of 1 is dropped
    // too, but 0.995 is stored as it is and not rounded up to 1.
    for (const Case &c : {Case{"rotate", 0.4, std::nullopt, std::nullopt}, Case{"rotate", -0.5, -1.0, std::nullopt},
                          Case{"rotate", 179.5, 180.0, std::nullopt}, Case{"opacity", 0.995, 180.0, 0.995},
                          Case{"opacity", 1, 180.0, std::nullopt}}) {
        symbol.release(sticker(c.control), c.value);
        EXPECT_EQ(overlay(symbol, 0).rotation, c.rotation) << c.control << " " << c.value;
        EXPECT_EQ(overlay(symbol, 0).opacity, c.opacity) << c.control << " " << c.value;
    }
    // A 4 s film's sticker may still last up to 10 s.
    StudioSlider *duration = symbol.slider(sticker("duration"));
    // Moves the inner QSlider straight to its end, without release(); the change of value alone
    // has to reach the document.
    duration->slider()->setValue(duration->slider()->maximum());
    EXPECT_DOUBLE_EQ(overlay(symbol, 0).duration, 10);
    EXPECT_EQ(overlay(symbol, 0).keyframes, std::nullopt) << "never the keyframes";

    InspectorTabRig emoji(film(), Selection::overlay(1), QStringLiteral("sticker"));
    // An emoji's size is a whole number and not a fraction: unset shows 160, and 33.5 is stored as
    // 34.
    EXPECT_EQ(emoji.slider(sticker("size"))->valueText(), QStringLiteral("160"));
    EXPECT_EQ(emoji.find<ColourWell>(sticker("colour")), nullptr) << "an emoji has no tint";
    emoji.release(sticker("size"), 33.5);
    EXPECT_EQ(overlay(emoji, 1).size, 34);
    EXPECT_EQ(emoji.slider(sticker("rotate"))->valueText(), QStringLiteral("20°"));
}

QString music(const char *control)
{
    return QStringLiteral("studio.inspector.music.") + QString::fromLatin1(control);
}

TEST(MusicTab, LevelsWithTheirDefaultsMarkersAndRemoval)
{
    InspectorTabRig pane(film(), Selection::music(), QStringLiteral("music"));
    ASSERT_NE(pane.slider(music("volume")), nullptr);
    // The film's music names only its file, so these four texts are the defaults for level,
    // ducking and fades.
    EXPECT_EQ(pane.slider(music("volume"))->valueText(), QStringLiteral("-16.0 dB"));
    EXPECT_EQ(pane.slider(music("duck"))->valueText(), QStringLiteral("-12.0 dB"));
    EXPECT_EQ(pane.slider(music("fadeIn"))->valueText(), QStringLiteral("1.0s"));
    EXPECT_EQ(pane.slider(music("fadeOut"))->valueText(), QStringLiteral("3.0s"));
    // Levels and fades are kept to 0.1: -6.04 becomes -6.0 and 12.26 becomes 12.3. The comparison
    // is exact, so a raw slider value in the recipe would fail.
    pane.release(music("volume"), -6.04);
    pane.release(music("fadeOut"), 12.26);
    EXPECT_EQ(pane.document->recipe().music->gainDB, -6.0);
    EXPECT_EQ(pane.document->recipe().music->fadeOut, 12.3);
    pane.release(music("volume"), 0);
    EXPECT_EQ(pane.slider(music("volume"))->valueText(), QStringLiteral("0 dB"));

    // The pointer is used again after the click, so the tab has to hide this button, not delete
    // it, once the markers are gone.
    auto *clear = pane.find<TessaryButton>(music("clearMarkers"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    clear->click();
    InspectorTabRig::settle();
    EXPECT_EQ(pane.document->recipe().markers, std::nullopt);
    EXPECT_FALSE(clear->isVisible()) << "no markers list: no button";

    // Copied after the edits above, so a single undo must bring back the edited level and fade as
    // well as the file.
    const EditRecipe::Music bed = *pane.document->recipe().music;
    pane.find<TessaryButton>(music("remove"))->click();
    EXPECT_EQ(pane.document->recipe().music, std::nullopt);
    pane.document->undo();
    ASSERT_TRUE(pane.document->recipe().music.has_value());
    EXPECT_EQ(*pane.document->recipe().music, bed) << "the removal is one step";
}

TEST(ProjectTab, TheFilmLookPresetsLUTAndStrength)
{
    // Chips are picked by position further down, where 0 is "natural" and 1 is "dusk"; another
    // order of looks would break those clicks.
    EXPECT_EQ(editlab::LookCatalogue::filmLooks().size(), 7);
    EditRecipe recipe = film();
    // Holds a LUT and its strength but no preset, so that taking the LUT away at the end leaves an
    // empty look, which the recipe then drops.
    EditRecipe::Look withLut;
    withLut.lut = QStringLiteral("LUTs/teal.cube");
    withLut.lutAmount = 0.8;
    recipe.look = withLut;
    InspectorTabRig pane(recipe, Selection::project(), QStringLiteral("project"));
    auto *looks = pane.find<LabChips>(QStringLiteral("studio.inspector.project.looks"));
    ASSERT_NE(looks, nullptr);
    auto *loaded = pane.find<QWidget>(QStringLiteral("studio.inspector.project.lut"));
    auto *load = pane.find<TessaryButton>(QStringLiteral("studio.inspector.project.loadLut"));
    // The row of the loaded LUT and the load button take turns: exactly one of them shows,
    // depending on whether the look has a LUT.
    EXPECT_TRUE(loaded->isVisible());
    EXPECT_FALSE(load->isVisible());
    EXPECT_EQ(pane.slider(QStringLiteral("studio.inspector.project.lutAmount"))->valueText(), QStringLiteral("80%"));
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-project-film-look"));

    // The strength to 0.01, a drag one step.
    const EditRecipe before = pane.document->recipe();
    // Two releases of one slider, then one undo back to 0.8. If each release made its own step,
    // the undo would stop at 0.3 and the recipes would differ.
    pane.release(QStringLiteral("studio.inspector.project.lutAmount"), 0.3);
    pane.release(QStringLiteral("studio.inspector.project.lutAmount"), 0.456);
    EXPECT_EQ(pane.document->recipe().look->lutAmount, 0.46);
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe(), before);

    // "Dusk" replaces the whole look: the LUT goes and the load button is back.
    looks->chips()[1]->click();
    InspectorTabRig::settle();
    const EditRecipe::Look dusk = pane.document->recipe().look.value();
    EXPECT_EQ(dusk.preset, QStringLiteral("dusk"));
    EXPECT_EQ(dusk.exposure, -0.7);
    EXPECT_EQ(dusk.lut, std::nullopt);
    EXPECT_TRUE(looks->chips()[1]->isSelectedChip());
    EXPECT_TRUE(load->isVisible());
    EXPECT_FALSE(loaded->isVisible());
    // "As shot" keeps a look holding only its id; the reset removes the look.
    looks->chips()[0]->click();
    EditRecipe::Look natural;
    natural.preset = QStringLiteral("natural");
    EXPECT_EQ(pane.document->recipe().look, natural);
    pane.find<StudioBlock>(QStringLiteral("studio.inspector.project.filmLook"))->resetButton()->click();
    EXPECT_EQ(pane.document->recipe().look, std::nullopt);

    // The LUT's own remove button clears only the LUT.
    pane.document->undo();
    // Three undos step back over the reset, "As shot" and "Dusk" in turn, to the look with the
    // LUT; the strength drag was already undone before them.
    pane.document->undo();
    pane.document->undo();
    InspectorTabRig::settle();
    ASSERT_TRUE(pane.document->recipe().look && pane.document->recipe().look->lut);
    pane.find<StudioTool>(QStringLiteral("studio.inspector.project.clearLut"))->click();
    EXPECT_EQ(pane.document->recipe().look, std::nullopt) << "nothing else was left in the look";
}

} // namespace
} // namespace tessary::editstudio
