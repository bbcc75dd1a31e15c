// A film of the stand-in opened as a Studio project by the program put together as main() puts it together: the
// downloads with their progress, the project built, saved and reopened without a download, a failed or cancelled
// opening that keeps what is there, an unreadable earlier project kept aside, two openings of one film sharing one
// build, and trims sent back to the film, also from the Studio window's top bar once the project is handed over.
#include "Tessary/app/Program.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTimer>

#include <cmath>

using namespace tessary;
using namespace tessary::test;
using tessary::editlab::EditLabDocument;
using tessary::editlab::EditStudioFilmBridge;

namespace {

// This one id ties the test to the disk: filmFolder() is asked for it, and projectFile() uses it
// as the file's stem, so the project is studio-film.editlab.json.
const QString kFilm = QStringLiteral("studio-film");

// The program on the stand-in with its Studio film (three shot scenes, numbers 3 to 5, narrated "over" at half
// volume).
struct StudioFilmStand {
    // The narration is steered before the projects are loaded and before any opening, so every
    // opening of the stand sees a volume of 0.5. If the loaded list lacks the film, the copy stays
    // a default project; the first test checks its id for that reason.
    StudioFilmStand()
    {
        stand.steer("/__studio-film", {{QStringLiteral("narration"),
            QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")},
                {QStringLiteral("narration_mix"), QStringLiteral("over")}, {QStringLiteral("narration_volume"), 0.5}}}});
        model = stand.program->model();
        run(StoryboardProjects::of(*model)->loadStoryboardProjects());
        // The project is copied out, so later changes to the loaded list don't touch what the
        // tests pass to open().
        for (const StoryboardProject &project : StoryboardProjects::of(*model)->storyboardProjects()) {
            if (project.id == kFilm)
                film = project;
        }
        bridge = EditStudioFilmBridge::of(*model);
    }

    [[nodiscard]] QString folder() const { return bridge->filmFolder(kFilm); }
    [[nodiscard]] QString projectFile() const { return QDir(folder()).filePath(kFilm + QStringLiteral(".editlab.json")); }
    // Hidden files are listed too, because the .opened marker starts with a dot and leftovers of a
    // failed opening must not go unseen. Sorting by name lets two listings be compared directly.
    [[nodiscard]] QStringList files() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Requests of the film's media (clips and narration) so far.
    [[nodiscard]] qsizetype mediaRequests() const
    {
        qsizetype count = 0;
        for (const char *name : {"/media/clip.mp4", "/media/video-only.mp4", "/media/black-start.mp4", "/media/audio.mp3"})
            count += stand.service.log(0, QString::fromLatin1(name)).size();
        return count;
    }
    void failClip(const char *path, int status) const
    {
        stand.service.controlRequest("POST", QStringLiteral("/__media/rules"),
            QJsonDocument(QJsonObject{{QStringLiteral("path"), QString::fromLatin1(path)}, {QStringLiteral("status"), status}})
                .toJson(QJsonDocument::Compact));
    }
    // Runs one opening to its end and passes its exceptions on to the caller. The progress
    // callback holds the bare pointer to texts, which is good because run() returns only once the
    // opening is over; null means that the texts aren't wanted.
    std::unique_ptr<EditLabDocument> open(QStringList *texts = nullptr, CancellationToken cancel = {})
    {
        return run(bridge->open(film, [texts](const QString &text) {
            if (texts)
                texts->append(text);
        }, cancel));
    }
    // Gives the message of a failed opening, and nullopt when the opening succeeded. Only
    // EditLabError is turned into text; an unrelated exception, such as one that isn't about the
    // film, leaves the function and fails the test.
    std::optional<QString> openingFailure()
    {
        try {
            (void)open();
        } catch (const EditLabError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    // Declared first, so the program is up before the constructor's body uses it and goes last.
    // The model and bridge below are plain pointers taken from that program and own nothing.
    ProgramOnStandIn stand;
    AppModel *model = nullptr;
    StoryboardProject film;
    EditStudioFilmBridge *bridge = nullptr;
};

// A file that can't be opened gives empty bytes, just as an empty file does. A test that compares
// two results must first check that one isn't empty, or two missing files would count as equal.
QByteArray projectBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FilmOpeningProgramService, AFirstOpeningDownloadsTheFilmAndBuildsItsProjectAndAReopeningDownloadsNothing)
{
    StudioFilmStand stand;
    ASSERT_EQ(stand.film.id, kFilm);
    QStringList texts;
    const std::unique_ptr<EditLabDocument> document = stand.open(&texts);
    ASSERT_NE(document, nullptr);
    // The whole list is compared, so order and count matter: one text for reading, one per clip,
    // and a single one for all three narrations.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Reading the film…"), QStringLiteral("Downloading 1 of 3"),
                         QStringLiteral("Downloading 2 of 3"), QStringLiteral("Downloading 3 of 3"),
                         QStringLiteral("Placing the narration")}));
    EXPECT_EQ(document->filmTitle(), stand.film.title);
    EXPECT_TRUE(document->isLinkedToFilm());
    EXPECT_EQ(document->recipePath(), stand.projectFile());
    EXPECT_EQ(document->failure(), std::nullopt);

    // Read back from the file rather than from the document, which shows that the opening itself
    // saved the project without any edit or close.
    const EditRecipe saved = EditRecipe::readProjectFile(stand.projectFile());
    EXPECT_EQ(saved.storyboard, kFilm);
    EXPECT_EQ(saved.title, stand.film.title);
    ASSERT_TRUE(saved.output.has_value());
    EXPECT_EQ(saved.output->width, 1080);
    EXPECT_EQ(saved.output->height, 1920);
    EXPECT_EQ(saved.output->fps, 30);
    EXPECT_EQ(saved.loudness, -14.0);
    // One segment per kept window: scene 3 keeps 0.5-1.5 s, the others their whole clip.
    ASSERT_EQ(saved.segments.size(), 3);
    EXPECT_EQ(saved.segments.at(0).scene, QStringLiteral("studio-a-one"));
    EXPECT_EQ(saved.segments.at(0).start, 0.5);
    EXPECT_EQ(saved.segments.at(0).end, 1.5);
    EXPECT_EQ(saved.segments.at(2).scene, QStringLiteral("studio-c-three"));
    ASSERT_TRUE(saved.audio.has_value());
    ASSERT_EQ(saved.audio->size(), 3);
    for (const EditRecipe::AudioCue &cue : *saved.audio) {
        EXPECT_TRUE(cue.file.startsWith(QStringLiteral("voice-"))) << cue.file.toStdString();
        ASSERT_TRUE(cue.gainDB.has_value());
        // The film's volume of 0.5 becomes decibels: 20 · log10(0.5) = -6.0206. The value is
        // irrational, hence the tolerance.
        EXPECT_NEAR(*cue.gainDB, -6.0206, 0.0001);
        EXPECT_EQ(cue.leadsDuck, true);
        EXPECT_EQ(cue.role, QStringLiteral("voice"));
    }
    const QStringList files = stand.files();
    EXPECT_TRUE(files.contains(QStringLiteral(".opened")));
    // Opened now on the model's clock, which the housekeeping of the Studio folder reads.
    EXPECT_EQ(QFileInfo(QDir(stand.folder()).filePath(QStringLiteral(".opened"))).lastModified().toUTC(),
              stand.model->now().toUTC());
    // The filter matches any part of a name. It counts media alone, since neither the project file
    // nor the marker contains "scene-" or "voice-".
    EXPECT_EQ(files.filter(QStringLiteral("scene-")).size(), 3);
    EXPECT_EQ(files.filter(QStringLiteral("voice-")).size(), 3);
    // The narration of the three scenes is one address, fetched once per scene.
    const qsizetype requests = stand.mediaRequests();
    // Three clips and three narration fetches make 6. A fetch shared between the scenes would give
    // 4.
    EXPECT_EQ(requests, 6);

    QStringList again;
    const std::unique_ptr<EditLabDocument> reopened = stand.open(&again);
    // The request count is what proves that nothing was downloaded; the texts can't show it, as
    // they are the same five on a reopening, "Downloading 1 of 3" included.
    EXPECT_EQ(stand.mediaRequests(), requests);
    EXPECT_EQ(again, texts);
    EXPECT_EQ(reopened->recipe().segments, document->recipe().segments);
}

TEST(FilmOpeningProgramService, AFailedDownloadNamesItsSceneAndKeepsWhatWasThere)
{
    StudioFilmStand stand;
    (void)stand.open();
    // The document of the first opening is already gone here, so these bytes and the listing below
    // are the settled state that the failed opening must leave as it is.
    const QByteArray project = projectBytes(stand.projectFile());
    ASSERT_FALSE(project.isEmpty());
    const QStringList before = stand.files();

    // Scene 5's clip went from the folder, and the media host now refuses it.
    const QStringList lost = before.filter(QStringLiteral("scene-5-"));
    // Clip names carry the scene's number, so exactly one file belongs to scene 5. The check also
    // guards the first() calls that follow.
    ASSERT_EQ(lost.size(), 1);
    ASSERT_TRUE(QFile::remove(QDir(stand.folder()).filePath(lost.first())));
    // The rule is set only now because the first opening needed this very clip to arrive.
    stand.failClip("/media/black-start.mp4", 500);
    const qsizetype requests = stand.mediaRequests();
    EXPECT_EQ(stand.openingFailure(),
              QStringLiteral("Scene 5 could not be downloaded: Scene clip could not be fetched (HTTP 500)."));
    // Compared byte for byte: an opening that fails must not rewrite the project, not even with
    // equal content in another form.
    EXPECT_EQ(projectBytes(stand.projectFile()), project);
    // The expected listing is the old one less the removed clip. Since files() also shows hidden
    // names, a partial download left behind would make the two differ.
    QStringList kept = before;
    kept.removeOne(lost.first());
    EXPECT_EQ(stand.files(), kept);
    // Only the missing clip was asked for.
    EXPECT_EQ(stand.mediaRequests(), requests + 1);
}

TEST(FilmOpeningProgramService, ACancelledOpeningEndsItsTransferAndLeavesNoPartOfIt)
{
    StudioFilmStand stand;
    // The second clip takes long enough for the opening to be cancelled while it arrives.
    stand.stand.service.controlRequest("POST", QStringLiteral("/__media/rules"),
        QJsonDocument(QJsonObject{{QStringLiteral("path"), QStringLiteral("/media/video-only.mp4")},
                          {QStringLiteral("delayMs"), 20'000}})
            .toJson(QJsonDocument::Compact));
    // Declared outside the try block because the timer's lambda refers to it. The zero-delay timer
    // fires only when the event loop runs again, so the cancel comes after the progress callback
    // has returned and not from inside it.
    CancellationSource cancelling;
    QStringList texts;
    bool cancelled = false;
    try {
        (void)run(stand.bridge->open(stand.film, [&](const QString &text) {
            texts.append(text);
            // Cancelled once the second transfer is under way.
            if (text == QStringLiteral("Downloading 2 of 3"))
                QTimer::singleShot(0, [&] { cancelling.cancel(); });
        }, cancelling.token()));
    } catch (const CancellationError &) {
        // Cancelling shows up as an exception of its own type, apart from the EditLabError of a
        // failed opening. The flag is needed because an opening that simply finished would also
        // get past this block.
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    // No text follows the second download's, so the third clip was never begun and the narration
    // wasn't reached.
    EXPECT_EQ(texts.last(), QStringLiteral("Downloading 2 of 3"));
    const QStringList files = stand.files();
    // The clip that had fully arrived before the cancel stays in the folder; only the transfer
    // that was cut off leaves nothing.
    EXPECT_EQ(files.filter(QStringLiteral("scene-3-")).size(), 1);
    EXPECT_TRUE(files.filter(QStringLiteral("scene-4-")).isEmpty());
    EXPECT_TRUE(files.filter(QStringLiteral(".part")).isEmpty());
    // The project is written only after the media are there, so a cancelled first opening leaves
    // no project that points to missing clips.
    EXPECT_FALSE(QFileInfo::exists(stand.projectFile()));
    // The mark of a running opening must be cleared on this path too, not just after a success.
    EXPECT_FALSE(stand.bridge->isOpening(kFilm));
}

TEST(FilmOpeningProgramService, AnUnreadableEarlierProjectIsKeptAsideAndReported)
{
    StudioFilmStand stand;
    // Broken JSON on purpose: "oops" is no JSON value, and neither the array nor the object is
    // closed.
    const QByteArray damaged("{\"segments\": [oops");
    {
        // The inner block closes the file, and so flushes it, before the opening reads it. QFile
        // creates the file but not its folder, so the film's folder has to exist here although no
        // opening has run yet.
        QFile file(stand.projectFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    const std::unique_ptr<EditLabDocument> document = stand.open();
    // The middle of the kept name varies, so the test finds the file by its fixed part, checks
    // both ends, and then expects the reported message to quote the actual name.
    const QStringList kept = stand.files().filter(QStringLiteral(".editlab.unreadable-"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(kFilm + QStringLiteral(".editlab.unreadable-")));
    EXPECT_TRUE(kept.first().endsWith(QStringLiteral(".json")));
    // The damaged content is unchanged, so the user's earlier work can still be recovered by hand.
    EXPECT_EQ(projectBytes(QDir(stand.folder()).filePath(kept.first())), damaged);
    // Here failure() is a notice and not an end: the document is usable, and a new project with
    // three segments stands at the usual path.
    EXPECT_EQ(document->failure(),
              QStringLiteral("The earlier project could not be read; it was kept as %1.").arg(kept.first()));
    EXPECT_EQ(EditRecipe::readProjectFile(stand.projectFile()).segments.size(), 3);
}

TEST(FilmOpeningProgramService, TwoOpeningsOfOneFilmShareOneBuild)
{
    StudioFilmStand stand;
    // The task starts when open() is called, not when it is awaited, which is why isOpening() is
    // already true on the next line. The empty second argument means that no progress is reported.
    auto first = stand.bridge->open(stand.film, {});
    EXPECT_TRUE(stand.bridge->isOpening(kFilm));
    auto second = stand.bridge->open(stand.film, {});
    const std::unique_ptr<EditLabDocument> one = run(std::move(first));
    const std::unique_ptr<EditLabDocument> two = run(std::move(second));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The build is shared but the result isn't: each caller owns a separate document with an equal
    // recipe and the same project path.
    EXPECT_NE(one.get(), two.get());
    // The same 6 requests as for a single opening; two builds side by side could have made up to
    // 12.
    EXPECT_EQ(stand.mediaRequests(), 6);
    EXPECT_EQ(two->recipe(), one->recipe());
    EXPECT_EQ(two->recipePath(), one->recipePath());
    EXPECT_TRUE(two->isLinkedToFilm());
    EXPECT_FALSE(stand.bridge->isOpening(kFilm));
}

TEST(FilmOpeningProgramService, ATrimOfOneSceneGoesBackToTheFilmAndAFailedSaveLosesNothing)
{
    StudioFilmStand stand;
    const std::unique_ptr<EditLabDocument> document = stand.open();
    // Finds the segment by its scene's uid and not by position, and edits through editRecipe() as
    // a change by the user would.
    const auto trim = [&](double start, double end) {
        document->editRecipe([&](EditRecipe &recipe) {
            for (EditRecipe::Segment &segment : recipe.segments) {
                if (segment.scene == QStringLiteral("studio-b-two")) {
                    segment.start = start;
                    segment.end = end;
                }
            }
        });
    };
    const auto edits = [&] {
        return stand.stand.shown("/__scene-writes")[QStringLiteral("edits")].toArray();
    };

    trim(0.25, 1.25);
    run(document->sendCutsToFilm());
    const QJsonArray sent = edits();
    // One edit for three scenes: the two whose windows still match the film are not sent.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0)[QStringLiteral("uid")].toString(), QStringLiteral("studio-b-two"));
    // A list of one cut (a QJsonArray braced around a single QJsonArray would be a copy of it with Clang).
    EXPECT_EQ(sent.at(0)[QStringLiteral("patch")][QStringLiteral("cuts")].toArray(),
              (QJsonArray{QJsonValue(QJsonArray{0.25, 1.25})}));
    // Only the first two parts of the status are compared; section() drops whatever follows the
    // second separator.
    EXPECT_EQ(document->cutsStatus().section(QStringLiteral(" · "), 0, 1),
              QStringLiteral("Trims saved to the film · 3 scenes"));

    // The film refuses the next save once: the trim stays in the project and goes out with the next send.
    stand.stand.steer("/__scene-writes", {{QStringLiteral("failEditOnce"), true}});
    // The new window differs from the 0.25 to 1.25 saved above, so this send has something to save
    // and meets the refusal.
    trim(0.5, 1.0);
    run(document->sendCutsToFilm());
    // The refused edit isn't recorded, so the count stays at 1. The send doesn't throw either; the
    // failure is told in the status.
    EXPECT_EQ(edits().size(), 1);
    // The two unchanged scenes count as saved because they already match the film; only the
    // refused one is missing from the 3.
    EXPECT_TRUE(document->cutsStatus().startsWith(QStringLiteral("Scenes saved: 2 of 3"))) << document->cutsStatus().toStdString();
    EXPECT_EQ(document->recipe().segments.at(1).start, 0.5);
    // Sent again without a new edit: the trim is still pending because the film never took it, and
    // the refusal was for one save only.
    run(document->sendCutsToFilm());
    ASSERT_EQ(edits().size(), 2);
    EXPECT_EQ(edits().at(1)[QStringLiteral("patch")][QStringLiteral("cuts")].toArray(),
              (QJsonArray{QJsonValue(QJsonArray{0.5, 1.0})}));
}

TEST(FilmOpeningProgramService, AHandedOverFilmProjectShowsItsFilmInTheStudioAndSendsItsTrimsFromTheTopBar)
{
    StudioFilmStand stand;
    std::unique_ptr<EditLabDocument> opened = stand.open();
    ASSERT_NE(opened, nullptr);
    // Trimmed before the hand-over, so that the top bar's button has a change to send.
    opened->editRecipe([](EditRecipe &recipe) {
        for (EditRecipe::Segment &segment : recipe.segments) {
            if (segment.scene == QStringLiteral("studio-b-two")) {
                segment.start = 0.25;
                segment.end = 1.25;
            }
        }
    });
    // The Studio face is up (the window is not on screen here), then the bridge hands the project over.
    ShellRequests::of(*stand.model)->requestEditStudio();
    auto *entry = stand.stand.program->window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    auto *handOff = editlab::EditStudioHandOff::of(*stand.model);
    ASSERT_NE(handOff, nullptr);
    // post() takes the document over and "opened" must not be used after it, so the rest goes
    // through entry->document(). The next line expects the view to have it as soon as post()
    // returns.
    handOff->post(std::move(opened));
    ASSERT_NE(entry->document(), nullptr);

    auto *title = entry->findChild<editstudio::StudioLabel *>(QStringLiteral("studio.topbar.title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->key(), stand.film.title);
    // The top bar's widgets are found by object name, so renaming one in the Studio breaks this
    // test.
    auto *send = entry->findChild<QPushButton *>(QStringLiteral("studio.topbar.sendCuts"));
    ASSERT_NE(send, nullptr);
    // isHidden() looks at the button's own state. isVisible() would be false here whatever the
    // button does, because its window isn't on screen.
    EXPECT_FALSE(send->isHidden());
    send->click();
    const auto edits = [&] { return stand.stand.shown("/__scene-writes")[QStringLiteral("edits")].toArray(); };
    // Both conditions are needed: sendingCuts() may be false before the send has begun, and an
    // edit may be recorded while the send is still running and its final status isn't set.
    ASSERT_TRUE(waitUntil([&] { return !entry->document()->sendingCuts() && !edits().isEmpty(); }));
    ASSERT_EQ(edits().size(), 1);
    EXPECT_EQ(edits().at(0)[QStringLiteral("uid")].toString(), QStringLiteral("studio-b-two"));
    auto *cutsStatus = entry->findChild<editstudio::StudioLabel *>(QStringLiteral("studio.topbar.cutsStatus"));
    ASSERT_NE(cutsStatus, nullptr);
    EXPECT_EQ(cutsStatus->key(), entry->document()->cutsStatus());
    // Without this check, a label and a document that both have an empty status would pass the
    // comparison above.
    EXPECT_FALSE(cutsStatus->key().isEmpty());
}

namespace {

// The narration feature as the test drives it: records each action and refuses the ones it is told to.
struct FakeNarrationAccess final : editlab::FilmNarrationAccess {
    struct Call {
        QString film;
        JSONValue::Object arguments;
        QString busyKey;
    };
    // Gives default settings whatever the film says, so gains and mix are not what the test using
    // this access can check.
    [[nodiscard]] editlab::FilmNarration settings(const JSONValue::Object &) const override { return {}; }
    QCoro::Task<> reload(QString storyboardID) override
    {
        reloads.append(storyboardID);
        co_return;
    }
    QCoro::Task<std::optional<QString>> runAction(QString storyboardID, JSONValue::Object arguments,
                                                  QString busyKey) override
    {
        // Recorded before the refusal is decided, so a refused action still counts among the
        // calls.
        calls.append({storyboardID, arguments, busyKey});
        // Refusal goes by the exact busy key, such as "offset.studio-c-three". A text in the
        // result is the reason for the refusal, nullopt means done.
        if (refused.contains(busyKey))
            co_return QStringLiteral("The narration could not be moved.");
        co_return std::nullopt;
    }

    QStringList reloads;
    QList<Call> calls;
    QStringList refused;
};

// Gives the event loop two turns, so that work already queued there can run, and then closes the
// document. It holds only a reference, so the caller keeps the document alive until the task ends.
QCoro::Task<> sleepThenSave(EditLabDocument &document)
{
    co_await yieldToEventLoop();
    co_await yieldToEventLoop();
    document.close();
}

} // namespace

TEST(FilmOpeningProgramService, TheSendsSaveOnlyChangedTrimsAndMoveEveryNarrationInTurn)
{
    StudioFilmStand stand;
    const auto access = std::make_shared<FakeNarrationAccess>();
    // Set before the opening, so the bridge uses this access from the start; the test keeps its
    // share to read the records afterwards.
    stand.bridge->setNarrationAccess(access);
    const std::unique_ptr<EditLabDocument> document = stand.open();
    // The document is sending (its own send waits), so that the bridge's progress shows.
    Completion<qint64> held;
    // Replaces the document's own sending with a wait on "held". The lambda has a copy that shares
    // its state with the original, so completing the original further down releases it.
    document->setSendCuts([held](QList<editlab::EditStudioFilm::SceneCuts>) -> QCoro::Task<qint64> {
        co_return co_await held.wait();
    });
    auto sending = document->sendCutsToFilm();
    ASSERT_TRUE(document->sendingCuts());
    QStringList progress;
    // Connected only after the send has begun, so the list holds just the changes caused by the
    // direct calls to the bridge below.
    QObject::connect(document.get(), &EditLabDocument::filmSyncChanged,
                     [&] { progress.append(document->cutsStatus()); });
    // The bridge gets a QPointer, which turns null when the document is destroyed, so a send
    // doesn't keep the document alive.
    const QPointer<EditLabDocument> weak(document.get());

    // The film's own windows: nothing to save; a scene the film no longer has is not in step.
    const QList<editlab::EditStudioFilm::SceneCuts> unchanged{{QStringLiteral("studio-a-one"), {{0.5, 1.5}}},
        {QStringLiteral("studio-b-two"), {}}, {QStringLiteral("studio-c-three"), {}},
        {QStringLiteral("studio-gone"), {{0, 1}}}};
    // The result counts scenes in step with the film, not scenes sent: a-one repeats its stored
    // window, the two empty lists stand for whole clips, and the unknown scene is left out, which
    // gives 3 of 4.
    EXPECT_EQ(run(stand.bridge->sendCuts(unchanged, weak)), 3);
    EXPECT_EQ(stand.stand.service.toolCalls(QLatin1String("edit_scene")), 0);
    EXPECT_TRUE(progress.isEmpty());

    QList<editlab::EditStudioFilm::SceneCuts> changed = unchanged;
    changed[2].cuts = {{0.25, 1.0}};
    EXPECT_EQ(run(stand.bridge->sendCuts(changed, weak)), 3);
    EXPECT_EQ(stand.stand.service.toolCalls(QLatin1String("edit_scene")), 1);
    // Progress counts only the scenes to be saved, hence "1 of 1" although four were passed in.
    EXPECT_EQ(progress, QStringList{QStringLiteral("Saving trims: scene 1 of 1…")});

    progress.clear();
    access->refused.append(QStringLiteral("offset.studio-c-three"));
    // Each move is a different case: accepted, not in the film, refused, and a move to 0. Two of
    // the four succeed, so the send returns 2.
    const QList<editlab::EditStudioFilm::NarrationMove> moves{{QStringLiteral("studio-a-one"), 1.25},
        {QStringLiteral("studio-gone"), 2}, {QStringLiteral("studio-c-three"), 0.5}, {QStringLiteral("studio-b-two"), 0}};
    EXPECT_EQ(run(stand.bridge->sendNarration(moves, stand.film, weak)), 2);
    EXPECT_EQ(access->reloads, QStringList{kFilm});
    // Unlike the trims, this progress counts every move passed in, also the scene that isn't in
    // the film and leads to no call. The refusal of the third doesn't stop the fourth.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Moving narration: scene 1 of 4…"),
                            QStringLiteral("Moving narration: scene 2 of 4…"),
                            QStringLiteral("Moving narration: scene 3 of 4…"),
                            QStringLiteral("Moving narration: scene 4 of 4…")}));
    ASSERT_EQ(access->calls.size(), 3);
    // scene_index counts from zero over the whole film, one less than the scene's number:
    // studio-a-one is scene 3 and goes out as 2, studio-b-two as 3 and studio-c-three as 4.
    const auto offset = [](qint64 index, double seconds) {
        return JSONValue::Object{{QStringLiteral("action"), JSONValue(QStringLiteral("offset"))},
            {QStringLiteral("scene_index"), JSONValue(index)}, {QStringLiteral("offset"), JSONValue(seconds)}};
    };
    EXPECT_EQ(access->calls.at(0).arguments, offset(2, 1.25));
    EXPECT_EQ(access->calls.at(0).busyKey, QStringLiteral("offset.studio-a-one"));
    // The calls keep the order of the moves and not that of the film, so index 4 comes before
    // index 3.
    EXPECT_EQ(access->calls.at(1).arguments, offset(4, 0.5));
    // An offset of 0 is a real position and is sent like any other.
    EXPECT_EQ(access->calls.at(2).arguments, offset(3, 0));
    EXPECT_EQ(access->calls.at(2).film, kFilm);

    // Releases the document's own send, which must be run to its end while the document still
    // exists.
    held.complete(qint64(3));
    run(std::move(sending));
    // The save the send scheduled runs before the document goes.
    run(sleepThenSave(*document));
}

TEST(FilmOpeningProgramService, AFilmWithoutShotScenesFailsAtOnceAndMakesNoFolder)
{
    // Uses the plain program rather than StudioFilmStand, whose constructor would set up the film
    // with shot scenes.
    ProgramOnStandIn stand;
    // The scene has a uid and nothing else, so there is no clip to download.
    stand.steer("/__storyboard", {{QStringLiteral("films"), QJsonArray{QJsonObject{
        {QStringLiteral("storyboard_id"), QStringLiteral("unshot")}, {QStringLiteral("title"), QStringLiteral("Dawn")},
        {QStringLiteral("scenes"), QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("only-one")}}}}}}}});
    AppModel &model = *stand.program->model();
    run(StoryboardProjects::of(model)->loadStoryboardProjects());
    // The steered film must be the only one, as front() is then sure to be it.
    ASSERT_EQ(StoryboardProjects::of(model)->storyboardProjects().size(), 1u);
    const StoryboardProject film = StoryboardProjects::of(model)->storyboardProjects().front();
    EditStudioFilmBridge &bridge = *EditStudioFilmBridge::of(model);
    QStringList texts;
    std::optional<QString> failure;
    try {
        (void)run(bridge.open(film, [&](const QString &text) { texts.append(text); }));
    } catch (const EditLabError &error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, QStringLiteral("This film has no shot scenes yet."));
    // The film is read before it is found to have nothing shot, so the reading text is reported
    // and no download text follows.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Reading the film…")});
    // Opening selects the film on the way, and the failure doesn't undo the selection.
    EXPECT_EQ(StoryboardProjects::of(model)->selectedStoryboardID(), QStringLiteral("unshot"));
    // The path is put together from projectsFolder() and the film's id, so the check looks at the
    // disk without asking filmFolder() for the folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(bridge.projectsFolder()).filePath(QStringLiteral("unshot"))));
}
