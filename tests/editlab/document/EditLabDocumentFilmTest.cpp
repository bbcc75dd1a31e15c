// Sending trims and narration back to the film through fake send functions: no link and one send at a time, full
// and partial sends with what they record, the result texts in two languages, a send that outlives the project's
// close, and settling clashes.

#include "Tessary/editlab/recipe/EditLabTexts.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

// The film bridge as the test drives it: each send waits for the answer the test gives.
struct FakeFilm {
    // Each counter goes up before its send starts waiting, so a test can check that a send was
    // asked for without answering it.
    int cutSends = 0;
    int narrationSends = 0;
    QList<EditStudioFilm::SceneCuts> lastCuts;
    QList<EditStudioFilm::NarrationMove> lastMoves;
    // One answer serves one send. Once it is completed it stays answered, which is why a test that
    // sends several times links a new FakeFilm for each send.
    Completion<qint64> cutsAnswer;
    Completion<qint64> narrationAnswer;

    // Both functions hold a pointer to this FakeFilm, so it has to stay alive while a send runs.
    // Linking another one to the same document replaces the functions set before.
    void link(EditLabDocument &document, bool narration = true)
    {
        document.setSendCuts([this](QList<EditStudioFilm::SceneCuts> cuts) -> QCoro::Task<qint64> {
            ++cutSends;
            lastCuts = cuts;
            // The send stays suspended here until the test completes the answer. The number it
            // gets then is how many scenes the film saved, and the document compares it with how
            // many it sent.
            co_return co_await cutsAnswer;
        });
        // Without this function the document can send trims but has no way to move narration,
        // which is one way to a partial result.
        if (narration) {
            document.setSendNarration([this](QList<EditStudioFilm::NarrationMove> moves) -> QCoro::Task<qint64> {
                ++narrationSends;
                lastMoves = moves;
                co_return co_await narrationAnswer;
            });
        }
    }
};

// Three scenes of stills; scene 2's narration 1 s in, scene 3's outside its scene.
EditRecipe filmRecipe()
{
    // The clips lie at 0–4, 4–8 and 8–12. The cue at 5 is therefore 5 - 4 = 1 into scene222-b,
    // while the record says the film holds it at 0, so there is one move to send. The cue at 2
    // lies before scene333-c begins at 8 and has no offset that could be sent.
    return EditRecipe::fromProjectFile(R"({"segments": [
        {"file": "a.png", "end": 4, "scene": "scene111-a"}, {"file": "b.png", "end": 4, "scene": "scene222-b"},
        {"file": "c.png", "end": 4, "scene": "scene333-c"}],
        "audio": [{"file": "voice-2-scene222-ff.m4a", "at": 5, "end": 1},
                  {"file": "voice-3-scene333-ff.m4a", "at": 2, "end": 1}],
        "syncedNarration": {"scene222-b": {"offset": 0, "url": "https://film/2.m4a"}}})");
}

class EditLabDocumentFilm : public ::testing::Test {
protected:
    // The installed texts are global and outlive a test. Without this reset the German table would
    // leak into later tests that expect English, also when the test that installed it stops early.
    void TearDown() override { EditLabTexts::install({}, {}); }
};

// Both refusals are checked by waiting for the call while nobody gives an answer: a send that
// really started would never let the wait return.
TEST_F(EditLabDocumentFilm, UnlinkedProjectsAndSecondSendsDoNothing)
{
    DocumentRig rig;
    auto document = rig.make(filmRecipe());
    QCoro::waitFor(document->sendCutsToFilm());
    EXPECT_FALSE(document->sendingCuts());
    EXPECT_TRUE(document->cutsStatus().isEmpty());

    FakeFilm film;
    film.link(*document);
    // The task is kept rather than waited for, so the send stands at the open trims answer while
    // the state in between is checked.
    auto first = document->sendCutsToFilm();
    EXPECT_TRUE(document->sendingCuts());
    EXPECT_EQ(document->cutsStatus(), QStringLiteral("Saving…"));
    // The last argument picks the wording: false is for trims, true for narration. The numbers are
    // the current scene and the total.
    document->syncProgressText(2, 3, false);
    EXPECT_EQ(document->cutsStatus(), QStringLiteral("Saving trims: scene 2 of 3…"));
    // The first send still waits for its answer, so this one has to return by itself and leave
    // cutSends at 1.
    QCoro::waitFor(document->sendCutsToFilm());
    EXPECT_EQ(film.cutSends, 1);
    film.cutsAnswer.complete(qint64(3));
    film.narrationAnswer.complete(qint64(1));
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(document->sendingCuts());
    // After the send, progress changes nothing.
    const QString result = document->cutsStatus();
    // A report that comes late must not write over the result, which stays for the user to read.
    document->syncProgressText(1, 3, true);
    EXPECT_EQ(document->cutsStatus(), result);
}

// A send counts as full when the answers match what was sent, here 3 scenes of trims and 1
// narration. Only then do the records of what the film holds move on and the clashes go away.
TEST_F(EditLabDocumentFilm, AFullSendRecordsWhatTheFilmHolds)
{
    DocumentRig rig;
    auto document = rig.make(filmRecipe(), rig.path(QStringLiteral("film.editlab.json")));
    document->refreshPlacements();
    // One clash of each kind is set beforehand, so that the empty lists after the send show they
    // were cleared and not merely never there.
    document->setFilmConflicts({{QStringLiteral("scene111-a"), {{0, 1}}}}, {{QStringLiteral("scene222-b"), 3}});
    FakeFilm film;
    film.link(*document);
    auto send = document->sendCutsToFilm();
    film.cutsAnswer.complete(qint64(3));
    film.narrationAnswer.complete(qint64(1));
    QCoro::waitFor(std::move(send));
    ASSERT_EQ(film.lastCuts.size(), 3);
    // Only scene222-b is sent: its cue stands at 1 while the record says 0. The narration of scene
    // 3 is left out and named in the result text instead.
    EXPECT_EQ(film.lastMoves, (QList<EditStudioFilm::NarrationMove>{{QStringLiteral("scene222-b"), 1}}));
    EXPECT_EQ(document->cutsStatus(),
              QStringLiteral("Trims saved to the film · 3 scenes · narration moved in 1 scenes · The narration of "
                             "scene 3 is outside its scene and was not sent to the film."));
    // Each scene is recorded as a list of start and end pairs in its source. An untrimmed still of
    // 4 s gives the one pair 0 to 4.
    const QMap<QString, QList<QList<double>>> synced{{QStringLiteral("scene111-a"), {{0, 4}}},
                                                     {QStringLiteral("scene222-b"), {{0, 4}}},
                                                     {QStringLiteral("scene333-c"), {{0, 4}}}};
    EXPECT_EQ(document->recipe().syncedCuts, synced);
    EXPECT_EQ(document->recipe().syncedNarration->value(QStringLiteral("scene222-b")).offset, 1);
    EXPECT_TRUE(document->cutConflicts().isEmpty());
    EXPECT_TRUE(document->narrationConflicts().isEmpty());
    // The record is bookkeeping and not an edit, so it adds no undo step: undo must not make the
    // project forget what the film holds. It still has to reach the file, hence the pending save.
    EXPECT_EQ(document->historySize(), 0);
    EXPECT_TRUE(document->hasPendingSave());
    // The save is delayed. After 600 ms on the rig's clock the file has to hold the same record as
    // the document.
    rig.pass(600);
    EXPECT_EQ(EditRecipe::readProjectFile(document->recipePath()).syncedCuts, synced);
}

// The film takes 2 of 3 scenes and narration cannot be sent at all. The answer is only a count and
// does not say which scenes were saved, so nothing may be recorded as synced.
TEST_F(EditLabDocumentFilm, PartialSendsLeaveTheRecordsAndSayHowFarTheyGot)
{
    DocumentRig rig;
    auto document = rig.make(filmRecipe());
    document->refreshPlacements();
    document->setFilmConflicts({{QStringLiteral("scene111-a"), {{0, 1}}}}, {{QStringLiteral("scene222-b"), 3}});
    FakeFilm film;
    film.link(*document, false);
    auto send = document->sendCutsToFilm();
    film.cutsAnswer.complete(qint64(2));
    QCoro::waitFor(std::move(send));
    EXPECT_EQ(film.narrationSends, 0);
    // The one narration that should have moved is still counted, as 0 of 1, although no send
    // function for it was linked.
    EXPECT_EQ(document->cutsStatus(),
              QStringLiteral("Scenes saved: 2 of 3 · Narration moved in scenes: 0 of 1 · The narration of scene 3 is "
                             "outside its scene and was not sent to the film."));
    // Not even the two saved scenes are entered. The narration's record stays at 0 too, so a later
    // send still finds the move from 0 to 1.
    EXPECT_EQ(document->recipe().syncedCuts, (QMap<QString, QList<QList<double>>>{}));
    EXPECT_EQ(document->recipe().syncedNarration->value(QStringLiteral("scene222-b")).offset, 0);
    EXPECT_EQ(document->cutConflicts().size(), 1);
    EXPECT_EQ(document->narrationConflicts().size(), 1);
}

// Three sends on one document cover the full and partial wording of both parts. The translated
// templates keep their %lld places, and the numbers are put in after the lookup.
TEST_F(EditLabDocumentFilm, ResultTextsInTheInterfaceLanguage)
{
    EditLabTexts::install(
        [](const QString &key, const QString &language) -> QString {
            static const QHash<QString, QString> german{
                {QStringLiteral("Trims saved to the film · %lld scenes"),
                 QStringLiteral("Schnitte im Film gespeichert · %lld Szenen")},
                {QStringLiteral("Narration moved in scenes: %lld of %lld"),
                 QStringLiteral("Erzählung verschoben in Szenen: %lld von %lld")},
                {QStringLiteral("Scenes saved: %lld of %lld"), QStringLiteral("Szenen gespeichert: %lld von %lld")},
                {QStringLiteral("narration moved in %lld scenes"),
                 QStringLiteral("Erzählung in %lld Szenen verschoben")},
                {QStringLiteral("Moving narration: scene %lld of %lld…"),
                 QStringLiteral("Erzählung wird verschoben: Szene %lld von %lld…")},
                {QStringLiteral("The narration of scene %lld comes after another clip placed inside the scene and "
                                "was not sent to the film."),
                 QStringLiteral("Die Erzählung von Szene %lld liegt hinter einem anderen Clip.")},
                {QStringLiteral("The narration of scene %lld is outside its scene and was not sent to the film."),
                 QStringLiteral("Die Erzählung von Szene %lld liegt außerhalb ihrer Szene.")}};
            // A key missing from the table gives an empty string, and so does a language other
            // than German.
            return language == QStringLiteral("de") ? german.value(key) : QString();
        },
        [] { return QStringLiteral("de"); });
    DocumentRig rig;
    auto recipe = filmRecipe();
    // Scene 2 split by another clip, its narration after the first part.
    recipe.segments.insert(2, EditRecipe::Segment{.file = QStringLiteral("x.png"), .end = 1});
    // The clips now lie at a 0–4, b 4–8, x 8–9, b2 9–13 and c 13–17. Scene 2 is in two parts
    // around x, and its cue at 8.5 comes after the first part, so no single offset fits it. Scene
    // 3's cue at 13.5 is now 13.5 - 13 = 0.5 into its scene.
    recipe.segments.insert(3, EditRecipe::Segment{.file = QStringLiteral("b2.png"), .end = 4,
                                                  .scene = QStringLiteral("scene222-b")});
    (*recipe.audio)[0].at = 8.5;
    (*recipe.audio)[1].at = 13.5;
    recipe.audio->append(EditRecipe::AudioCue{.file = QStringLiteral("voice-1-scene111-ff.m4a"), .at = 1, .end = 1});
    // The film is recorded as holding this narration at 3 while its cue stands at 1, which makes
    // it a second move next to the one of scene 3.
    recipe.syncedNarration->insert(QStringLiteral("scene111-a"), EditRecipe::SyncedVoice{3, QStringLiteral("u")});
    auto document = rig.make(recipe);
    document->refreshPlacements();
    FakeFilm film;
    film.link(*document);
    auto send = document->sendCutsToFilm();
    // All 3 scenes are saved but none of the 2 narrations moved, so one text mixes the full form
    // for trims with the partial form for narration. Scene 2 has two clips and still counts once.
    film.cutsAnswer.complete(qint64(3));
    film.narrationAnswer.complete(qint64(0));
    QCoro::waitFor(std::move(send));
    EXPECT_EQ(document->cutsStatus(),
              QStringLiteral("Schnitte im Film gespeichert · 3 Szenen · Erzählung verschoben in Szenen: 0 von 2 · "
                             "Die Erzählung von Szene 2 liegt hinter einem anderen Clip."));
    EXPECT_EQ(film.lastMoves, (QList<EditStudioFilm::NarrationMove>{{QStringLiteral("scene111-a"), 1},
                                                                     {QStringLiteral("scene333-c"), 0.5}}));

    // The other two result forms and the narration progress.
    FakeFilm again;
    again.link(*document);
    auto second = document->sendCutsToFilm();
    // The trims answer is still open here. The wording follows the flag given with the report and
    // not how far the send itself has come.
    document->syncProgressText(1, 2, true);
    EXPECT_EQ(document->cutsStatus(), QStringLiteral("Erzählung wird verschoben: Szene 1 von 2…"));
    // The reverse of the first send: 1 of 3 scenes saved, and both narrations moved.
    again.cutsAnswer.complete(qint64(1));
    again.narrationAnswer.complete(qint64(2));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(document->cutsStatus(),
              QStringLiteral("Szenen gespeichert: 1 von 3 · Erzählung in 2 Szenen verschoben · "
                             "Die Erzählung von Szene 2 liegt hinter einem anderen Clip."));

    // Without a translation a template stays as written.
    EditLabTexts::install({}, {});
    FakeFilm english;
    english.link(*document);
    auto third = document->sendCutsToFilm();
    english.cutsAnswer.complete(qint64(3));
    english.narrationAnswer.complete(qint64(0));
    QCoro::waitFor(std::move(third));
    // Only the end is compared, as this part of the text tests the untranslated template with the
    // scene number 2 put in.
    EXPECT_TRUE(document->cutsStatus().endsWith(
        QStringLiteral("The narration of scene 2 comes after another clip placed inside the scene and was not sent "
                       "to the film.")))
        << document->cutsStatus().toStdString();
}

// The film may already have changed when the project goes away, so the answer still has to be
// recorded in the project file. The first half closes the document, the second destroys it.
TEST_F(EditLabDocumentFilm, ASendOutlivesTheProjectsClose)
{
    DocumentRig rig;
    auto document = rig.make(filmRecipe(), rig.path(QStringLiteral("film.editlab.json")));
    document->refreshPlacements();
    FakeFilm film;
    film.link(*document);
    auto send = document->sendCutsToFilm();
    // Closing comes before any answer, so the record can only be written after the close.
    document->close();
    film.cutsAnswer.complete(qint64(3));
    film.narrationAnswer.complete(qint64(1));
    QCoro::waitFor(std::move(send));
    rig.pass(600);
    EXPECT_EQ(EditRecipe::readProjectFile(rig.path(QStringLiteral("film.editlab.json"))).syncedCuts->size(), 3);

    // Let go during the send: its last edit is saved then, and the record joins it in the file.
    auto released = rig.make(filmRecipe(), rig.path(QStringLiteral("released.editlab.json")));
    released->refreshPlacements();
    FakeFilm other;
    other.link(*released);
    auto orphaned = released->sendCutsToFilm();
    // This edit is made after the send began. It would be lost if the send wrote back the recipe
    // it started with.
    released->setMuted(true, EditLabSelection::segment(0));
    // The document is destroyed while its send is suspended, so what follows the answers cannot
    // lean on the document being there.
    released.reset();
    other.cutsAnswer.complete(qint64(3));
    other.narrationAnswer.complete(qint64(1));
    QCoro::waitFor(std::move(orphaned));
    // The file is read without letting time pass first: once the send has ended, the record must
    // already be stored, with no delayed save left to wait for.
    const EditRecipe stored = EditRecipe::readProjectFile(rig.path(QStringLiteral("released.editlab.json")));
    EXPECT_EQ(stored.segments.at(0).mute, true);
    EXPECT_EQ(stored.syncedCuts->size(), 3);
    EXPECT_EQ(stored.syncedNarration->value(QStringLiteral("scene222-b")).offset, 1);
}

// Taking the film's version changes clips and narration to match the film. Keeping one's own
// changes only the record of what the film holds. Either way the clashes are gone afterwards.
TEST_F(EditLabDocumentFilm, SettlingClashes)
{
    DocumentRig rig;
    auto recipe = EditRecipe::fromProjectFile(R"({"segments": [{"file": "x.png", "end": 2}, {"file": "y.png", "end": 2},
        {"file": "a.mp4", "scene": "scene111-a", "end": 3}],
        "audio": [{"file": "voice-1-scene111-ff.m4a", "at": 4.5}],
        "syncedNarration": {"scene111-a": {"offset": 0.5, "url": "u"}}})");
    auto document = rig.make(recipe);
    document->setSourceDuration(QStringLiteral("a.mp4"), 10);
    // The film's two ranges stand against the one range 0 to 3 in the project, and its narration
    // offset 2.25 against 0.5.
    document->setFilmConflicts({{QStringLiteral("scene111-a"), {{1, 4}, {6, 9}}}},
                               {{QStringLiteral("scene111-a"), 2.25}});
    document->takeFilmVersion();
    // Trims and narration are separate undo steps, so one of them can be taken back without the
    // other.
    EXPECT_EQ(document->historySize(), 2);
    ASSERT_EQ(document->recipe().segments.size(), 4);
    EXPECT_EQ(document->recipe().segments.at(2).start, 1);
    EXPECT_EQ(document->recipe().segments.at(3).end, 9);
    // The two stills before the scene take 2 + 2 = 4 s, so the film's offset 2.25 puts the cue at
    // 4 + 2.25 = 6.25.
    EXPECT_EQ(document->recipe().audio->at(0).at, 6.25);
    EXPECT_TRUE(document->cutConflicts().isEmpty());
    EXPECT_TRUE(document->narrationConflicts().isEmpty());

    // An empty list: one untrimmed clip; only narration clashes: only the narration moves.
    auto whole = rig.make(recipe);
    whole->setFilmConflicts({{QStringLiteral("scene111-a"), {}}}, {});
    whole->takeFilmVersion();
    // No end means the clip plays to the end of its source. The former end of 3 must not survive.
    EXPECT_EQ(whole->recipe().segments.at(2).end, std::nullopt);
    EXPECT_EQ(whole->historySize(), 1);
    auto narrationOnly = rig.make(recipe);
    narrationOnly->setSourceDuration(QStringLiteral("a.mp4"), 10);
    narrationOnly->setFilmConflicts({}, {{QStringLiteral("scene111-a"), 1}});
    narrationOnly->takeFilmVersion();
    // The scene starts at 4, so offset 1 gives 4 + 1 = 5.
    EXPECT_EQ(narrationOnly->recipe().audio->at(0).at, 5);
    EXPECT_EQ(narrationOnly->recipe().segments, recipe.segments);
    EXPECT_EQ(narrationOnly->historySize(), 1);

    auto kept = rig.make(recipe);
    kept->setFilmConflicts({{QStringLiteral("scene111-a"), {{1, 2}}}}, {{QStringLiteral("scene111-a"), 2}});
    kept->keepMyVersion();
    EXPECT_EQ(kept->historySize(), 1);
    EXPECT_EQ(kept->recipe().segments, recipe.segments);
    EXPECT_EQ(kept->recipe().audio, recipe.audio);
    // The record takes the film's 2 although the cue stays 0.5 into the scene. The difference is
    // now known and no longer a clash.
    EXPECT_EQ(kept->recipe().syncedNarration->value(QStringLiteral("scene111-a")).offset, 2);
    EXPECT_TRUE(kept->cutConflicts().isEmpty());
}

} // namespace
} // namespace tessary::editlab
