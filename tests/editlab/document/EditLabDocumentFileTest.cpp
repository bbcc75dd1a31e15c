// The document's state at creation, opening a project file, saving and the debounced save, and the pending save
// that closing, destroying the document or quitting writes at once.

#include "Tessary/editlab/document/EditLabRecovery.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

// Drives documents through creation, opening, editing and saving in the rig's temporary folder,
// with rig.pass moving time forward so that no test really waits. An edit to a document with a
// file starts a 600 ms wait, which a further edit restarts, and the save follows when it runs out.
// Closing, destroying, quitting or changing the file writes a waiting save at once, and a failed
// save stays pending and is retried. Several tests delete the written file and let more time pass,
// so a second write would show as the file coming back.
EditRecipe fileRecipe()
{
    EditRecipe recipe;
    EditRecipe::Segment clip;
    clip.file = QStringLiteral("clips/a.mp4");
    recipe.segments = {clip};
    return recipe;
}

// Commits one title change through edit, the path that starts the debounced save. Reading the
// title back from disk then tells which commit was written.
void setTitle(EditLabDocument &document, const QString &title)
{
    document.edit([title](EditRecipe &recipe) { recipe.title = title; });
}

TEST(EditLabDocumentState, ANewDocumentStartsEmptyAndBuildsItsPreviewAtOnce)
{
    DocumentRig rig;
    auto document = rig.make(fileRecipe());
    EXPECT_EQ(document->selection(), EditLabSelection::project());
    EXPECT_TRUE(document->also().isEmpty());
    EXPECT_FALSE(document->canUndo());
    EXPECT_FALSE(document->canRedo());
    EXPECT_EQ(document->historySize(), 0);
    EXPECT_TRUE(document->gestureQuiet());
    EXPECT_FALSE(document->inGesture());
    EXPECT_EQ(document->canvasLive().tick(), 0);
    EXPECT_FALSE(document->clipboard().has_value());
    // The first preview build happens during construction, without the wait that later rebuilds
    // have, so nothing has slept yet.
    EXPECT_EQ(rig.preview->rebuilds, 1);
    EXPECT_EQ(rig.sleeper->sleepCount(), 0);
    // Without a file, media resolve against the home folder.
    EXPECT_EQ(rig.preview->lastBaseFolder, rig.folder.path());
}

// The path need not exist, since the name and the base folder are taken from its text alone.
// Trip.editlab.json loses .json but keeps .editlab.
TEST(EditLabDocumentState, ProjectNameDropsOnlyTheLastExtension)
{
    DocumentRig rig;
    EXPECT_EQ(rig.make(fileRecipe(), QStringLiteral("/Films/Trip.editlab.json"))->projectName(),
              QStringLiteral("Trip.editlab"));
    EXPECT_EQ(rig.make(fileRecipe())->projectName(), QStringLiteral("Untitled"));
    EXPECT_EQ(rig.make(fileRecipe(), QStringLiteral("/Films/Trip.editlab.json"))->baseFolder(),
              QStringLiteral("/Films"));
}

// A layout needs the length of every clip. While one is unknown or unreadable the last complete
// layout stays, so placements can be shorter than the recipe's segments, and an index into one is
// not always valid in the other.
TEST(EditLabDocumentState, PlacementsWaitForLengthsAndKeepTheLastLayout)
{
    DocumentRig rig;
    auto document = rig.make(fileRecipe());
    QSignalSpy facts(document.get(), &EditLabDocument::mediaFactsChanged);
    document->refreshPlacements(); // the clip's length is unknown: nothing to lay out
    EXPECT_TRUE(document->placements().isEmpty());
    document->setSourceDuration(QStringLiteral("clips/a.mp4"), 10);
    // The whole 10 s source plays from the start of the project, as the clip has no in point, out
    // point or speed of its own.
    EXPECT_EQ(document->placements(), (QList<EditRecipe::Placement>{{0, 10}}));
    EXPECT_DOUBLE_EQ(document->totalDuration(), 10);
    EXPECT_EQ(facts.count(), 2); // the length, then the layout

    // A second clip whose length cannot be read: the layout and the length stay as they were.
    document->edit(QStringLiteral("clip"), QStringLiteral("clips/b.mp4"), [](EditRecipe &recipe, const QString &file) {
        EditRecipe::Segment clip;
        clip.file = file;
        recipe.segments.append(clip);
    });
    EXPECT_EQ(document->recipe().segments.size(), 2);
    // A length of 0 stands for a file that could not be read and must not be laid out as an empty
    // clip. The document still has two clips but one placement.
    document->setSourceDuration(QStringLiteral("clips/b.mp4"), 0);
    EXPECT_EQ(document->placements().size(), 1);
    EXPECT_DOUBLE_EQ(document->totalDuration(), 10);
    document->setSourceDuration(QStringLiteral("clips/b.mp4"), 4);
    EXPECT_EQ(document->placements().size(), 2);
    // With both lengths known the clips follow one another: 10 + 4 = 14 s.
    EXPECT_DOUBLE_EQ(document->totalDuration(), 14);
}

TEST(EditLabDocumentSave, ABurstOfCommitsWritesOnceAfterTheQuietTime)
{
    DocumentRig rig;
    const QString path = rig.path(QStringLiteral("Trip.editlab.json"));
    auto document = rig.make(fileRecipe(), path);
    // The titles are set at 0, 200, 400, 600 and 800 ms. If a commit did not restart the wait, the
    // first one would run out at 600 ms, and the file would exist before the loop ends.
    for (int i = 0; i < 5; ++i) {
        setTitle(*document, QStringLiteral("Take %1").arg(i));
        rig.pass(200);
    }
    EXPECT_FALSE(QFile::exists(path));
    rig.pass(399); // 599 ms after the fifth
    EXPECT_FALSE(QFile::exists(path));
    rig.pass(1);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(EditRecipe::readProjectFile(path), document->recipe());
    // This looks at the raw bytes, because reading the recipe back would not notice a change in
    // how the file is written: a space on both sides of the colon, and slashes left unescaped.
    EXPECT_TRUE(tessary::test::fileBytes(path).contains("\"file\" : \"clips/a.mp4\""));
    // Exactly one write: nothing brings the file back once it is gone.
    QFile::remove(path);
    rig.pass(5000);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(document->failure().has_value());
}

// Without a path, scheduling, saving and closing must all do nothing and leave no save pending.
// The folder is searched for files at the end in case one was written under some default name.
TEST(EditLabDocumentSave, ADocumentWithoutAFileNeverWrites)
{
    DocumentRig rig;
    auto document = rig.make(fileRecipe());
    setTitle(*document, QStringLiteral("x"));
    document->scheduleSave();
    document->save();
    EXPECT_FALSE(document->hasPendingSave());
    EXPECT_EQ(rig.sleeper->pendingCount(), 1); // the rebuild only
    document->close();
    rig.pass(1000);
    EXPECT_TRUE(QDir(rig.folder.path()).entryList(QDir::Files).isEmpty());
}

TEST(EditLabDocumentSave, AFailedWriteIsReportedAndTheNextCommitRetries)
{
    DocumentRig rig;
    // The folder does not exist yet, so the write fails, and creating it later is what lets a save
    // succeed.
    const QString folder = rig.path(QStringLiteral("not yet"));
    const QString path = folder + QStringLiteral("/P.editlab.json");
    auto document = rig.make(fileRecipe(), path);
    QSignalSpy failures(document.get(), &EditLabDocument::failureChanged);
    setTitle(*document, QStringLiteral("one"));
    rig.pass(600);
    ASSERT_TRUE(document->failure().has_value());
    EXPECT_EQ(failures.count(), 1);
    // A failed write does not take back the edit; the document keeps it in memory.
    EXPECT_EQ(document->recipe().title, QStringLiteral("one"));

    ASSERT_TRUE(QDir().mkpath(folder));
    setTitle(*document, QStringLiteral("two"));
    EXPECT_EQ(document->recipe().title, QStringLiteral("two"));
    // The new commit starts its own 600 ms wait, and the earlier failure does not block it.
    rig.pass(600);
    EXPECT_EQ(EditRecipe::readProjectFile(path).title, QStringLiteral("two"));
}

TEST(EditLabDocumentSave, AFailedSaveStaysPendingAndIsTriedAgainUntilTheDiskTakesIt)
{
    DocumentRig rig;
    const QString folder = rig.path(QStringLiteral("not yet"));
    const QString path = folder + QStringLiteral("/P.editlab.json");
    auto document = rig.make(fileRecipe(), path);
    setTitle(*document, QStringLiteral("one"));
    rig.pass(600);
    ASSERT_TRUE(document->saveFailure().has_value());
    // The general failure shows the save's own failure, so both have to be set together here and
    // cleared together once the write succeeds.
    EXPECT_EQ(document->failure(), document->saveFailure());
    EXPECT_TRUE(document->hasPendingSave());

    // Tried again on its own, with no further edit; still failing, still pending.
    rig.pass(int(EditLabDocument::kSaveRetryDelay.count()));
    EXPECT_TRUE(document->saveFailure().has_value());
    EXPECT_TRUE(document->hasPendingSave());

    // The disk takes it: the edit is on disk, the failure is gone.
    ASSERT_TRUE(QDir().mkpath(folder));
    rig.pass(int(EditLabDocument::kSaveRetryDelay.count()));
    EXPECT_EQ(EditRecipe::readProjectFile(path).title, QStringLiteral("one"));
    EXPECT_FALSE(document->saveFailure().has_value());
    EXPECT_FALSE(document->failure().has_value());
    EXPECT_FALSE(document->hasPendingSave());
}

// Each ending comes 100 ms into the 600 ms wait, so the file can exist afterwards only because the
// ending wrote it.
TEST(EditLabDocumentSave, APendingSaveIsWrittenOnCloseDestructionQuitAndANewFile)
{
    enum class Ending { close, destroy, quit, newFile };
    for (const Ending ending : {Ending::close, Ending::destroy, Ending::quit, Ending::newFile}) {
        DocumentRig rig;
        const QString path = rig.path(QStringLiteral("Trip.editlab.json"));
        auto document = rig.make(fileRecipe(), path);
        setTitle(*document, QStringLiteral("last words"));
        rig.pass(100);
        ASSERT_FALSE(QFile::exists(path));
        switch (ending) {
        case Ending::close:
            document->close();
            break;
        case Ending::destroy:
            // The rig outlives the document, so the time passed below also runs past the end of
            // the wait after the document is gone.
            document.reset();
            break;
        case Ending::quit:
            // Invoking the signal directly runs the connected slots before the call returns, and
            // the application itself keeps running for the tests that follow.
            ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            break;
        case Ending::newFile:
            // The waiting edit belongs to the old file, so it has to be written there before the
            // path changes. The check below reads the old path.
            document->setRecipePath(rig.path(QStringLiteral("Elsewhere.editlab.json")));
            break;
        }
        ASSERT_TRUE(QFile::exists(path)) << int(ending);
        EXPECT_EQ(EditRecipe::readProjectFile(path).title, QStringLiteral("last words"));
        // Written once: the debounced save that was waiting does not write again.
        QFile::remove(path);
        // 1000 ms is well past the 600 ms wait, so a save left waiting would have brought the file
        // back by now.
        rig.pass(1000);
        EXPECT_FALSE(QFile::exists(path)) << int(ending);
    }
}

TEST(EditLabDocumentOpen, UnreadableFilesThrowAndUnreadableMediaDoNotStopOpening)
{
    DocumentRig rig;
    const QString notJSON = rig.path(QStringLiteral("bad.editlab.json"));
    const QString notRecipe = rig.path(QStringLiteral("other.editlab.json"));
    {
        // The files close at the end of this block, which writes out their buffered bytes before
        // open reads them.
        QFile file(notJSON);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not json");
        QFile other(notRecipe);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        // This is valid JSON, but its segment names no file, so it is refused as a recipe and not
        // as JSON.
        other.write(R"({"segments":[{"start":1}]})");
    }
    for (const QString &path : {notJSON, notRecipe, rig.path(QStringLiteral("missing.editlab.json"))})
        EXPECT_THROW((void)EditLabDocument::open(path, rig.environment()), EditRecipeError) << path.toStdString();

    const QString path = rig.path(QStringLiteral("Trip.editlab.json"));
    EditRecipe recipe = fileRecipe();
    // The music file does not exist. Opening must still succeed and keep the entry, so the project
    // does not lose a reference because its media is away.
    recipe.music = EditRecipe::Music{.file = QStringLiteral("/nowhere/m.mp3")};
    recipe.writeProjectFile(path);
    auto folders = std::make_shared<FolderAccessContext>();
    // The defaults are kept in memory, so restoring folder access neither reads nor changes the
    // user's real settings.
    folders->defaults = std::make_shared<MemoryDefaults>();
    folders->facts = std::make_shared<SystemFileSystemFacts>();
    EditLabEnvironment environment = rig.environment();
    environment.folders = folders;
    auto document = EditLabDocument::open(path, environment);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->recipe(), recipe);
    EXPECT_EQ(document->recipePath(), path);
    // Opening a project is expected to restore the folder access by itself; the test never asks
    // for it.
    EXPECT_TRUE(folders->restoredInThisRun);
    EXPECT_EQ(rig.preview->lastBaseFolder, rig.folder.path());
}

TEST(EditLabDocumentOpen, ARealProjectEditedUndoneAndClosedReadsBackAsBefore)
{
    DocumentRig rig;
    const QString path = rig.path(QStringLiteral("full-project.editlab.json"));
    ASSERT_TRUE(QFile::copy(tessary::test::sourcePath(QStringLiteral("tests/editlab/recipe/fixtures/full-project.editlab.json")),
                            path));
    // QFile::copy carries the permissions over, so a read-only fixture would give a copy that
    // cannot be saved.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const EditRecipe original = EditRecipe::readProjectFile(path);

    auto document = EditLabDocument::open(path, rig.environment());
    document->edit(QStringLiteral("t"), [](EditRecipe &recipe) { recipe.title = QStringLiteral("Changed"); });
    // The two edits are separate history steps, so the first undo brings back the clip and leaves
    // the changed title.
    document->edit([](EditRecipe &recipe) { recipe.segments.removeFirst(); });
    rig.pass(600);
    EXPECT_EQ(EditRecipe::readProjectFile(path).title, QStringLiteral("Changed"));
    document->undo();
    // The undo is still waiting to be saved, and close writes it without any time passing.
    document->close();
    EXPECT_EQ(EditRecipe::readProjectFile(path).title, QStringLiteral("Changed"));
    EXPECT_EQ(EditRecipe::readProjectFile(path).segments, original.segments);
    document->undo();
    // An undo after close must still reach the disk. Destroying the document writes it, and the
    // whole project is then equal to the one first read.
    document.reset();
    EXPECT_EQ(EditRecipe::readProjectFile(path), original);
}

// Edits kept for a project are offered when that project is opened, and only then: a copy cut short, damaged, or
// naming another project offers nothing. Taken, they are one undo step over the file's project, written at once, and
// their copy goes; let go, the copy goes and the project stays as its file holds it. Each opening keeps room for the
// next copy in the program's folder.
TEST(EditLabDocumentRecovery, KeptEditsAreOfferedAtTheirProjectsOpeningAndTakenOrLetGo)
{
    DocumentRig rig;
    const QString project = rig.path(QStringLiteral("Trip.editlab.json"));
    EditRecipe saved;
    saved.segments = {EditRecipe::Segment{.file = QStringLiteral("a.mp4")},
                      EditRecipe::Segment{.file = QStringLiteral("b.mp4")}};
    saved.writeProjectFile(project);
    EditRecipe trimmed = saved;
    trimmed.segments[0].end = 0.5;
    EditLabEnvironment environment = rig.environment();
    environment.recoveryFolder = rig.path(QStringLiteral("recovery"));
    // The copy's place follows from the recovery folder and the project's path, so the test can
    // put its own bytes where opening will look.
    const QString copy = recoveryCopyPath(environment.recoveryFolder, project);

    // Opening for writing replaces what was there, and the file closes on return, so the bytes are
    // on disk before a document opens. QFile creates no folders, so the recovery folder has to
    // exist by then; the case without a copy comes first and opens a document before this is used.
    const auto writeCopy = [&](const QByteArray &bytes) {
        QFile file(copy);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Each case prepares the state of the copy and returns whether that worked, so a broken setup
    // stops the test instead of passing as a copy that was refused.
    struct Unusable {
        const char *name;
        std::function<bool()> make;
    };
    const Unusable unusable[] = {
        {"none", [&] { return !QFile::exists(copy) || QFile::remove(copy); }},
        {"not JSON", [&] { return writeCopy("{\"project\": "); }},
        {"no recipe", [&] { return writeCopy(QByteArray(R"({"project": ")") + project.toUtf8() + "\"}"); }},
        {"another project's", [&] {
             const QString other = rig.path(QStringLiteral("Other.editlab.json"));
             // writeRecoveredEdits returns nothing on success and an error otherwise, hence the
             // negation. The result is a complete copy in this project's place that names the
             // other project, so only the name inside can rule it out.
             return !writeRecoveredEdits(environment.recoveryFolder, other, trimmed)
                 && QFile::rename(recoveryCopyPath(environment.recoveryFolder, other), copy);
         }},
    };
    for (const Unusable &c : unusable) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        auto document = EditLabDocument::open(project, environment);
        EXPECT_FALSE(document->recoveredEdits());
        EXPECT_EQ(document->recipe(), saved);
        // The next case starts without a copy, which the rename above needs, because QFile::rename
        // does not replace an existing file.
        QFile::remove(copy);
    }

    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "taken" : "let go");
        ASSERT_EQ(writeRecoveredEdits(environment.recoveryFolder, project, trimmed), std::nullopt);
        EXPECT_TRUE(isOwnerOnlyFolder(environment.recoveryFolder));
        auto document = EditLabDocument::open(project, environment);
        ASSERT_TRUE(document->recoveredEdits());
        EXPECT_EQ(document->recoveredEdits()->recipe, trimmed);
        EXPECT_EQ(document->recipe(), saved) << "nothing is taken before the person says so";
        EXPECT_GE(QFileInfo(recoveryRoomPath(environment.recoveryFolder)).size(), recoveryRoomFor(0));
        // The spy starts after opening, so it counts only the change made by taking the edits or
        // letting them go.
        QSignalSpy offered(document.get(), &EditLabDocument::recoveredEditsChanged);
        if (take)
            document->takeRecoveredEdits();
        else
            document->letRecoveredEditsGo();
        EXPECT_EQ(offered.count(), 1);
        EXPECT_FALSE(document->recoveredEdits());
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_EQ(document->recipe(), take ? trimmed : saved);
        // No time passes between taking the edits and this read, so the debounced save cannot be
        // what wrote them.
        EXPECT_EQ(EditRecipe::readProjectFile(project).segments, (take ? trimmed : saved).segments);
        // Letting the edits go changes nothing in the project, so it must leave nothing to undo.
        EXPECT_EQ(document->canUndo(), take);
        if (take) {
            document->undo();
            EXPECT_EQ(document->recipe(), saved);
        }
        document->close();
        // The next round needs the untrimmed project on disk. It is written after close, so that a
        // save still waiting from the undo cannot land on top of it.
        saved.writeProjectFile(project);
    }
}

} // namespace
} // namespace tessary::editlab
