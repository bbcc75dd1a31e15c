// The inspector's, library's and timeline's item operations as undo steps: their keys, no step for a change that
// changes nothing, and the timeline's drag through `editRecipe` inside a loud gesture.

#include "Tessary/editlab/recipe/EditRecipeOperations.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using Selection = EditLabSelection;

// There is one item of each kind, so index 0 fits every call below. The clips last 4 + 6 = 10 s,
// which is the length a stretched effect has to reach.
EditRecipe inspectorRecipe()
{
    return EditRecipe::fromProjectFile(R"({"segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 6}],
        "layers": [{"file": "l.png", "at": 0, "duration": 2}],
        "overlays": [{"symbol": "star", "start": 0, "duration": 1}],
        "effects": [{"kind": "shake", "at": 2, "duration": 1}],
        "audio": [{"file": "s.wav", "at": 0}]})");
}

// Each case makes its calls on a new document and compares the number of undo steps. Calls with
// the same key close together join into one step, another key starts a new one, and a call that
// changes nothing adds none.
TEST(EditLabDocumentInspector, StepsFollowTheControlsKeys)
{
    using Calls = std::function<void(EditLabDocument &, const DocumentRig &)>;
    struct Case {
        const char *name;
        // The rig is handed over too, so that a case can let time pass between two calls.
        Calls calls;
        qsizetype steps;
    };
    EditRecipe::Look warm;
    warm.warmth = 0.4;
    const auto lutAmount = [](double value) {
        // The value is captured by copy, because the returned function runs after lutAmount has
        // ended. It sets the file along with the strength, so the first call is a change on a look
        // that has no LUT yet.
        return [value](EditRecipe::Look &look) {
            look.lut = QStringLiteral("film.cube");
            look.lutAmount = value;
        };
    };
    const Case cases[] = {
        {"the same filter dropped twice",
         [&](EditLabDocument &d, const DocumentRig &) {
             d.setSegmentLook(warm, 0);
             // The look is the same as the one just set, so it is no change at all. This does not
             // depend on how soon the second call follows.
             d.setSegmentLook(warm, 0);
         },
         1},
        {"LUT strength within 1 s",
         [&](EditLabDocument &d, const DocumentRig &rig) {
             d.editFilmLook(QStringLiteral("lut-amount"), lutAmount(0.5));
             // 900 ms is still inside the second in which calls with one key join.
             rig.pass(900);
             d.editFilmLook(QStringLiteral("lut-amount"), lutAmount(0.6));
         },
         1},
        {"LUT strength 1.1 s apart",
         [&](EditLabDocument &d, const DocumentRig &rig) {
             d.editFilmLook(QStringLiteral("lut-amount"), lutAmount(0.5));
             // 1100 ms is past that second, so the same key starts a new step.
             rig.pass(1100);
             d.editFilmLook(QStringLiteral("lut-amount"), lutAmount(0.6));
         },
         2},
        {"a volume drag, then fade in",
         [](EditLabDocument &d, const DocumentRig &) {
             d.setSound(QStringLiteral("gain"), QStringLiteral("gain"), -1, Selection::cue(0));
             d.setSound(QStringLiteral("gain"), QStringLiteral("gain"), -2, Selection::cue(0));
             // The two gain values join. The fade has its own key and starts a step at once,
             // although no time has passed.
             d.setSound(QStringLiteral("fadein"), QStringLiteral("in"), 0.5, Selection::cue(0));
         },
         2},
        {"sound and speed of a title",
         [](EditLabDocument &d, const DocumentRig &) {
             // An overlay has neither sound nor speed, so both calls leave the recipe as it is.
             d.setSound(QStringLiteral("gain"), QStringLiteral("gain"), -1, Selection::overlay(0));
             d.setSpeed(2, Selection::overlay(0));
         },
         0},
        {"mute, then speech",
         [](EditLabDocument &d, const DocumentRig &) {
             d.setMuted(true, Selection::segment(0));
             // Mute and speech are switches of their own, and two quick clicks on different
             // switches stay two steps.
             d.setSpeech(true, Selection::segment(0));
         },
         2},
        {"speed drag",
         [](EditLabDocument &d, const DocumentRig &) {
             d.setSpeed(1.5, Selection::layer(0));
             d.setSpeed(2, Selection::layer(0));
         },
         1},
        {"rotate back to 0.3 from none",
         [](EditLabDocument &d, const DocumentRig &) { d.setOverlayRotation(0.3, 0); }, 0},
        {"sticker sliders",
         [](EditLabDocument &d, const DocumentRig &) {
             // The four steps are size (0.3 and 0.4 joined), opacity, colour and duration (2 and 3
             // joined).
             d.setStickerSize(0.3, true, 0);
             d.setStickerSize(0.4, true, 0);
             d.setOverlayOpacity(0.5, 0);
             d.setOverlayColor(RGBAColor{1, 0, 0, 1}, 0);
             d.setOverlayDuration(2, 0);
             d.setOverlayDuration(3, 0);
         },
         4},
        {"effect sliders and picker",
         [](EditLabDocument &d, const DocumentRig &) {
             // The three steps are intensity (two values joined), duration and kind. The second
             // glow changes nothing.
             d.setEffectIntensity(0.2, 0);
             d.setEffectIntensity(0.3, 0);
             d.setEffectDuration(2, 0);
             d.setEffectKind(QStringLiteral("glow"), 0);
             d.setEffectKind(QStringLiteral("glow"), 0);
         },
         3},
        {"stretch twice",
         [](EditLabDocument &d, const DocumentRig &) {
             d.stretchEffectOverFilm(0);
             // The effect already runs from 0 for 10 s, so there is nothing left to change.
             d.stretchEffectOverFilm(0);
         },
         1},
        {"look sliders of two fields",
         [](EditLabDocument &d, const DocumentRig &) {
             const auto exposure = [](double v) {
                 return [v](EditRecipe::Look &look) { look.exposure = ops::lookSliderValue(v, 0); };
             };
             d.editLook(Selection::segment(0), QStringLiteral("look-Exposure"), exposure(0.2));
             d.editLook(Selection::segment(0), QStringLiteral("look-Exposure"), exposure(0.3));
             // 0.004 is so close to the neutral 0 that the slider clears the field. The step the
             // drag began stays in the history all the same.
             d.editLook(Selection::segment(0), QStringLiteral("look-Exposure"), exposure(0.004));
             // This has another key and would be a second step if exposure still held a value. The
             // count of 1 shows that the drag had already cleared it.
             d.editLook(Selection::segment(0), QStringLiteral("look-light"), ops::resetLightSection);
         },
         1},
        {"the look every clip has already",
         [](EditLabDocument &d, const DocumentRig &) { d.applyLookToAllClips(std::nullopt); }, 0},
        {"background swatch, then the well twice",
         [](EditLabDocument &d, const DocumentRig &) {
             d.setBackground(QStringLiteral("#FF0000"));
             // The well has a key other than the swatch's, so it starts the second step. The next
             // colour from the well joins that one.
             d.setBackgroundColor(RGBAColor{0, 0, 0, 1});
             d.setBackgroundColor(RGBAColor{0, 0, 1, 1});
         },
         2},
    };
    for (const Case &c : cases) {
        // A new rig for each case keeps the step counts and the clock of one case out of the next.
        DocumentRig rig;
        auto document = rig.make(inspectorRecipe());
        document->refreshPlacements();
        c.calls(*document, rig);
        // The name tells which row failed, as all rows share this one check.
        EXPECT_EQ(document->historySize(), c.steps) << c.name;
    }
}

// The effect began at 2 for 1 s. Stretched, it starts at 0 and lasts as long as both clips
// together, 4 + 6 = 10.
TEST(EditLabDocumentInspector, StretchCoversTheFilmAsLaidOut)
{
    DocumentRig rig;
    auto document = rig.make(inspectorRecipe());
    document->refreshPlacements();
    document->stretchEffectOverFilm(0);
    EXPECT_EQ(document->recipe().effects->at(0).at, 0);
    EXPECT_EQ(document->recipe().effects->at(0).duration, 10);
}

TEST(EditLabDocumentInspector, LayersMoveToThePlayheadExactly)
{
    DocumentRig rig;
    auto document = rig.make(inspectorRecipe());
    document->refreshPlacements();
    document->seek(7.25);
    document->moveLayerToPlayhead(0);
    EXPECT_EQ(document->recipe().layers->at(0).at, 7.25);
    // The layer is already at 7.25, so a second click leaves the history at 1.
    document->moveLayerToPlayhead(0);
    EXPECT_EQ(document->historySize(), 1);
    document->seek(9.5);
    // No time has passed on the rig's clock since the first move, and still this is a step of its
    // own: moves to the playhead do not join as slider values do.
    document->moveLayerToPlayhead(0);
    EXPECT_EQ(document->recipe().layers->at(0).at, 9.5);
    EXPECT_EQ(document->historySize(), 2);
    // No layer there: nothing.
    document->moveLayerToPlayhead(3);
    EXPECT_EQ(document->historySize(), 2);
}

TEST(EditLabDocumentInspector, ATimelineDragIsOneStepWithARebuild)
{
    DocumentRig rig;
    auto document = rig.make(inspectorRecipe());
    // Opening the document may itself rebuild the preview, so the test counts from here.
    const int rebuildsBefore = rig.preview->rebuilds;
    // With false the gesture is a loud one: the preview is rebuilt for the change made inside it.
    document->beginGesture(false);
    document->editRecipe([](EditRecipe &recipe) { ops::moveSegment(recipe, 1, 0); });
    document->endGesture();
    EXPECT_EQ(document->historySize(), 1);
    EXPECT_EQ(document->recipe().segments.at(0).file, QStringLiteral("b.png"));
    // The rebuild is not expected at once. Passing no time at all is enough to let what is queued
    // run.
    rig.pass(0);
    EXPECT_EQ(rig.preview->rebuilds, rebuildsBefore + 1);
    document->undo();
    EXPECT_EQ(document->recipe().segments.at(0).file, QStringLiteral("a.png"));
}

} // namespace
} // namespace tessary::editlab
