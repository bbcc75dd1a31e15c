// The named changes as undo steps: the keys their callers coalesce under, no step for a change that changes
// nothing, and a run of operations on a project opened from its file and saved back to it.

#include "Tessary/editlab/recipe/EditRecipeError.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

// Each title's text is its own index, and there are exactly three clips and five titles, so index
// 3 is past the last clip but still names a title. Parsing afresh on every call gives a new, equal
// recipe, which is why the last test can call it again as the expected content of the file.
EditRecipe operationsRecipe()
{
    return EditRecipe::fromProjectFile(R"({"segments": [{"file": "a.mp4"}, {"file": "b.mp4"}, {"file": "c.mp4"}],
        "music": {"file": "m.mp3"},
        "overlays": [{"text": "0", "start": 0, "duration": 1}, {"text": "1", "start": 0, "duration": 1},
                     {"text": "2", "start": 0, "duration": 1}, {"text": "3", "start": 0, "duration": 1},
                     {"text": "4", "start": 0, "duration": 1}]})");
}

TEST(EditLabDocumentOperations, KeysCoalesceRunsOfTheSameControl)
{
    using Calls = std::function<void(EditLabDocument &)>;
    // `steps` is the history size expected after `calls` ran on a new document. One step for two
    // calls means that the second was folded into the first.
    struct Case {
        const char *name;
        Calls calls;
        qsizetype steps;
    };
    // The calls of a case follow each other at once, well within the coalescing window.
    const Case cases[] = {
        {"gain twice", [](EditLabDocument &d) { d.setMusicGain(-1); d.setMusicGain(-2); }, 1},
        {"gain, duck, gain",
         [](EditLabDocument &d) { d.setMusicGain(-1); d.setMusicDuck(-10); d.setMusicGain(-2); }, 3},
        {"title 3 twice", [](EditLabDocument &d) { d.placeOverlay(3, 0.1, 0.1); d.placeOverlay(3, 0.2, 0.2); }, 1},
        {"title 3, 4, 3",
         [](EditLabDocument &d) {
             // The index belongs to the key, and only an unbroken run coalesces: the second change
             // to title 3 does not rejoin the first, because the step for title 4 lies between
             // them.
             d.placeOverlay(3, 0.1, 0.1);
             d.placeOverlay(4, 0.1, 0.1);
             d.placeOverlay(3, 0.2, 0.2);
         },
         3},
        {"transition 2 twice",
         [](EditLabDocument &d) {
             // Both calls name the same cut, so a different duration only updates the step that is
             // already there.
             d.applyTransition(2, QStringLiteral("dissolve"), 0.5);
             d.applyTransition(2, QStringLiteral("dissolve"), 0.8);
         },
         1},
        {"transitions 0 and 1",
         [](EditLabDocument &d) {
             // The same kind of change on another cut is another key, so these make two steps even
             // though they follow each other at once.
             d.applyTransition(0, QStringLiteral("dissolve"), 0.5);
             d.applyTransition(1, QStringLiteral("dissolve"), 0.8);
         },
         2},
        {"duck values", [](EditLabDocument &d) { d.setDuckUnder(0.2, 0); d.setDuckUnder(0.3, 0); }, 1},
        {"fades in and out", [](EditLabDocument &d) { d.setMusicFadeIn(1); d.setMusicFadeOut(1); }, 2},
        {"markers never", [](EditLabDocument &d) { d.toggleMarker(1); d.toggleMarker(2); }, 2},
    };
    for (const Case &c : cases) {
        // A rig and document for each case keep the steps and the coalescing key of one case out
        // of the count of the next.
        DocumentRig rig;
        auto document = rig.make(operationsRecipe());
        c.calls(*document);
        EXPECT_EQ(document->historySize(), c.steps) << c.name;
    }

    // Apart by more than the window, the same key makes two steps.
    DocumentRig rig;
    auto document = rig.make(operationsRecipe());
    document->setMusicGain(-1);
    // The rig moves its own time by 1100 ms, so nothing really waits here. The two gain calls are
    // the same as in the first case of the table, and only the gap makes them two steps.
    rig.pass(1100);
    document->setMusicGain(-2);
    EXPECT_EQ(document->historySize(), 2);
    EXPECT_EQ(document->recipe().music->gainDB, -2);
}

TEST(EditLabDocumentOperations, ChangesThatChangeNothingLeaveNoStep)
{
    using Call = std::function<void(EditLabDocument &)>;
    // `setUp` brings the document into the state in which `call` has nothing left to do. It may
    // leave steps of its own, so the test counts from after it.
    struct Case {
        const char *name;
        Call setUp;
        Call call;
    };
    const Call nothing = [](EditLabDocument &) {};
    // The out-of-range cases lean on the recipe: three clips make 3 the first index past the end,
    // and 7 lies well beyond. The rounding case relies on gains being kept to one decimal, so
    // -3.04 becomes the -3 that is already set.
    const Case cases[] = {
        {"gain without music", [](EditLabDocument &d) { d.removeMusic(); }, [](EditLabDocument &d) { d.setMusicGain(-3); }},
        {"gain already there after rounding", [](EditLabDocument &d) { d.setMusicGain(-3); },
         [](EditLabDocument &d) { d.setMusicGain(-3.04); }},
        {"layer from no layers", nothing, [](EditLabDocument &d) { d.removeLayer(0); }},
        {"segment out of range", nothing, [](EditLabDocument &d) { d.removeSegment(3); }},
        {"move to the same place", nothing, [](EditLabDocument &d) { d.moveSegment(1, 1); }},
        {"move before the start", nothing, [](EditLabDocument &d) { d.moveSegment(0, -5); }},
        {"clear no markers", nothing, [](EditLabDocument &d) { d.clearMarkers(); }},
        {"reset no look", nothing, [](EditLabDocument &d) { d.resetFilmLook(); }},
        {"no LUT to remove", nothing, [](EditLabDocument &d) { d.removeFilmLUT(); }},
        {"captions linked already", nothing, [](EditLabDocument &d) { d.setCaptionsLinked(true); }},
        {"paste at -1", nothing, [](EditLabDocument &d) { d.pasteSegment({.file = QStringLiteral("p.mp4")}, -1); }},
        {"transition after no segment", nothing,
         [](EditLabDocument &d) { d.applyTransition(7, QStringLiteral("wipe"), 1); }},
        {"reverse of unknown length", nothing,
         [](EditLabDocument &d) { d.restoreSourceClip(QStringLiteral("r.mp4"), 0, 0); }},
        {"media already listed", [](EditLabDocument &d) { d.addMediaPaths({QStringLiteral("/x/a.mp4")}); },
         [](EditLabDocument &d) { d.addMediaPaths({QStringLiteral("/x/a.mp4")}); }},
    };
    for (const Case &c : cases) {
        DocumentRig rig;
        auto document = rig.make(operationsRecipe());
        c.setUp(*document);
        // Taken after `setUp`, not assumed to be zero: removing the music or setting the first
        // gain is itself a step.
        const qsizetype steps = document->historySize();
        // A copy, not a reference, since the document's own recipe would otherwise be compared
        // with itself after the call.
        const EditRecipe before = document->recipe();
        c.call(*document);
        EXPECT_EQ(document->historySize(), steps) << c.name;
        // The step count alone is not enough. In the rounding case both gains share a key, so a
        // changed value could be folded into the existing step and leave the count alone;
        // comparing the recipes catches that.
        EXPECT_EQ(document->recipe(), before) << c.name;
    }
}

TEST(EditLabDocumentOperations, MediaPathsEnterRelativeToTheProjectOnce)
{
    DocumentRig rig;
    // The project file's folder is the base for the relative paths, so the file has to be named
    // for `clips/a.mp4` to come out.
    auto document = rig.make(operationsRecipe(), rig.path(QStringLiteral("Trip.editlab.json")));
    const QString inside = rig.path(QStringLiteral("clips/a.mp4"));
    // The same path stands twice in one call, so duplicates must be dropped within the list as
    // well as against what is already stored. The outside file keeps its absolute path, and the
    // order of first appearance stays.
    document->addMediaPaths({inside, QStringLiteral("/elsewhere/b.png"), inside});
    ASSERT_TRUE(document->recipe().media.has_value());
    EXPECT_EQ(*document->recipe().media, (QList<QString>{QStringLiteral("clips/a.mp4"), QStringLiteral("/elsewhere/b.png")}));
    EXPECT_EQ(document->historySize(), 1);
    // The absolute path must be compared in its stored, relative form. Compared as given, it would
    // not match `clips/a.mp4` and would be added a second time.
    document->addMediaPaths({inside});
    EXPECT_EQ(document->historySize(), 1);
}

TEST(EditLabDocumentOperations, ARunOfOperationsReachesTheProjectFile)
{
    DocumentRig rig;
    const QString path = rig.path(QStringLiteral("Trip.editlab.json"));
    operationsRecipe().writeProjectFile(path);
    auto document = EditLabDocument::open(path, rig.environment());
    ASSERT_TRUE(document);

    // The order becomes b, c, a. Later calls use the new positions, so the transition at index 0
    // below belongs to b.mp4, and a.mp4 is looked up at index 2.
    document->moveSegment(0, 2);
    // Gains are rounded to one decimal with the half going away from zero: -6.25 is stored as
    // -6.3.
    document->setMusicGain(-6.25);
    document->toggleMarker(2.0);
    // The -1 does not reach the file: the stored effect carries 0, 3, 0.6 and 0 after its name.
    document->appendEffect(QStringLiteral("shake"), -1, 0);
    // No duration is given, so the document fills one in; the file then holds 0.5.
    document->applyTransition(0, QStringLiteral("dissolve"), std::nullopt);
    document->removeOverlay(4);
    document->setOutputFrameRate(25);
    document->editFilmLook(std::nullopt, [](EditRecipe::Look &look) { look.warmth = 0.25; });
    // Eight calls of eight different kinds, so none coalesces even though no time passes between
    // them.
    EXPECT_EQ(document->historySize(), 8);
    // Saving is delayed after a change. Moving the time by 600 ms lets the delay run out, and
    // without it the file would still hold the recipe it was opened with.
    rig.pass(600);
    EXPECT_FALSE(document->hasPendingSave());

    const EditRecipe stored = EditRecipe::readProjectFile(path);
    // What was read from disk must equal what is in memory, so no value may be lost or altered by
    // being written as text. The lines below then pin the values themselves, which this comparison
    // alone would not.
    EXPECT_EQ(stored, document->recipe());
    EXPECT_EQ(stored.segments.at(2).file, QStringLiteral("a.mp4"));
    EXPECT_EQ(stored.segments.at(0).transition, (EditRecipe::Transition{QStringLiteral("dissolve"), 0.5}));
    EXPECT_EQ(stored.music->gainDB, -6.3);
    EXPECT_EQ(stored.markers, QList<double>{2.0});
    EXPECT_EQ(stored.effects->at(0), (EditRecipe::Effect{QStringLiteral("shake"), 0, 3, 0.6, 0}));
    EXPECT_EQ(stored.overlays->size(), 4);
    EXPECT_EQ(stored.output, (EditRecipe::Output{.fps = 25}));
    EXPECT_EQ(stored.look, (EditRecipe::Look{.warmth = 0.25}));

    // Undoing everything brings back the file as it was opened.
    while (document->canUndo())
        document->undo();
    // Undoing changes the recipe too and is saved after the same delay, so the file has to be read
    // after it.
    rig.pass(600);
    EXPECT_EQ(EditRecipe::readProjectFile(path), operationsRecipe());
}

} // namespace
} // namespace tessary::editlab
