// The document's media: paths against the project's folder, the first save into the Studio folder with the recent
// projects updated, the media facts read once per path with placeholders by kind, results for a closed document
// dropped, and placements retried only while incomplete.
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <deque>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

using test::MediaRig;

EditRecipe clipsRecipe(const QStringList &files)
{
    EditRecipe recipe;
    for (const QString &file : files) {
        EditRecipe::Segment segment;
        segment.file = file;
        recipe.segments.append(segment);
    }
    return recipe;
}

TEST(EditLabDocumentMedia, PathsHangBelowTheProjectFolderElseHome)
{
    MediaRig rig;
    auto saved = rig.makeWithMedia(EditRecipe(), QStringLiteral("/P/film.editlab.json"));
    EXPECT_EQ(saved->resolve(QStringLiteral("Reversed/a reversed.mp4")), QStringLiteral("/P/Reversed/a reversed.mp4"));
    EXPECT_EQ(saved->resolve(QStringLiteral("~/a.mov")), rig.folder.path() + QStringLiteral("/a.mov"));
    EXPECT_EQ(saved->recipePathFor(QStringLiteral("/P/../P/x.mp4")), QStringLiteral("x.mp4"));
    EXPECT_EQ(saved->recipePathFor(QStringLiteral("/P2/x.mp4")), QStringLiteral("/P2/x.mp4"));

    auto unsaved = rig.makeWithMedia(EditRecipe());
    EXPECT_EQ(unsaved->resolve(QStringLiteral("a.mov")), rig.folder.path() + QStringLiteral("/a.mov"));
    // Without a file a path is stored whole: no folder yet means what a relative one would.
    EXPECT_EQ(unsaved->recipePathFor(rig.path(QStringLiteral("Clips/a.mov"))), rig.path(QStringLiteral("Clips/a.mov")));
}

TEST(EditLabDocumentMedia, FirstSaveNamesTheFileAfterTheFolderAndJoinsTheRecents)
{
    MediaRig rig;
    struct Case {
        std::optional<QString> nameFrom;
        const char *expected;
    };
    const Case cases[] = {
        {QStringLiteral("/Footage/Beach"), "Beach.editlab.json"},
        {QStringLiteral("/Footage/Beach/"), "Beach 2.editlab.json"},
        {QStringLiteral("/Other/Beach"), "Beach 3.editlab.json"},
        {std::nullopt, "Studio project.editlab.json"},
        {QStringLiteral("/"), "Studio project 2.editlab.json"},
    };
    QStringList expectedRecents;
    for (const Case &c : cases) {
        auto document = rig.makeWithMedia(clipsRecipe({QStringLiteral("a.png")}));
        QCoro::waitFor(document->ensureSaved(c.nameFrom));
        const QString expected = QDir(rig.studio).filePath(QString::fromUtf8(c.expected));
        EXPECT_EQ(document->recipePath(), expected);
        // Saved at once, and relative paths now hang below the Studio folder.
        EXPECT_EQ(EditRecipe::readProjectFile(expected), document->recipe()) << c.expected;
        EXPECT_EQ(document->baseFolder(), rig.studio);
        expectedRecents.prepend(expected);
        EXPECT_EQ(EditLabRecents::stored(*rig.folders->defaults), expectedRecents);
        EXPECT_TRUE(readFolderRecords(*rig.folders->defaults).contains(expected)) << c.expected;
    }
    // The Studio folder was asked for once, then taken as recorded.
    EXPECT_EQ(rig.chooser->count(tessary::test::ScriptedFileChooser::Panel::folder), 1);
}

TEST(EditLabDocumentMedia, FirstSaveDoesNothingWhenDeclinedOrAlreadySaved)
{
    MediaRig declined(true);
    auto document = declined.makeWithMedia(EditRecipe());
    QCoro::waitFor(document->ensureSaved(QStringLiteral("/Footage/Beach")));
    EXPECT_TRUE(document->recipePath().isEmpty());
    EXPECT_TRUE(QDir(declined.studio).isEmpty());
    EXPECT_TRUE(EditLabRecents::stored(*declined.folders->defaults).isEmpty());

    MediaRig rig;
    const QString file = rig.path(QStringLiteral("Trip.editlab.json"));
    auto saved = rig.makeWithMedia(EditRecipe(), file);
    QCoro::waitFor(saved->ensureSaved(QStringLiteral("/Footage/Beach")));
    EXPECT_EQ(saved->recipePath(), file);
    EXPECT_TRUE(rig.chooser->requests.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QDir(rig.studio).isEmpty());
}

TEST(EditLabDocumentMedia, ReadMediaStartsTheReadsOfItsKindOnce)
{
    struct Case {
        const char *path;
        bool length;
        bool thumbnails;
        bool levels;
    };
    const Case cases[] = {
        {"a.png", false, true, false},
        {"Clips/a.mp4", true, true, true},
        {"a.MOV", true, true, true},
        {"a.wav", true, false, true},
        {"notes.txt", true, false, true},
    };
    for (const Case &c : cases) {
        MediaRig rig;
        auto document = rig.makeWithMedia(EditRecipe(), QStringLiteral("/P/film.editlab.json"));
        const QString path = QString::fromUtf8(c.path);
        document->readMedia(path);
        document->readMedia(path);
        const QString file = QStringLiteral("/P/") + path;
        EXPECT_EQ(rig.readers->durationReads, c.length ? QStringList{file} : QStringList{}) << c.path;
        EXPECT_EQ(rig.readers->thumbnailReads, c.thumbnails ? QStringList{file} : QStringList{}) << c.path;
        EXPECT_EQ(rig.readers->waveformReads, c.levels ? QStringList{file} : QStringList{}) << c.path;
        // Placeholders while the reads run.
        EXPECT_EQ(document->sourceDurations().value(path, -1), c.length ? 0.0 : 3600.0) << c.path;
        EXPECT_EQ(document->thumbnails().contains(path), c.thumbnails) << c.path;
        EXPECT_EQ(document->waveforms().contains(path), c.levels) << c.path;
        EXPECT_TRUE(document->thumbnails().value(path).isEmpty());
        EXPECT_TRUE(document->waveforms().value(path).isEmpty());
    }
}

TEST(EditLabDocumentMedia, ResultsArriveOnlyWhileTheDocumentLives)
{
    MediaRig rig;
    auto document = rig.makeWithMedia(EditRecipe(), QStringLiteral("/P/film.editlab.json"));
    document->readMedia(QStringLiteral("a.mp4"));
    const QString file = QStringLiteral("/P/a.mp4");
    QImage picture(4, 4, QImage::Format_RGB32);
    rig.readers->durations[file].complete(12.5);
    rig.readers->thumbnails[file].complete(QList<EditLabThumbnail>{{0.0, picture}, {6.0, picture}});
    rig.readers->waveforms[file].complete(QList<float>{0.1F, 0.2F});
    MediaRig::settle();
    EXPECT_EQ(document->sourceDurations().value(QStringLiteral("a.mp4")), 12.5);
    EXPECT_EQ(document->thumbnails().value(QStringLiteral("a.mp4")).size(), 2);
    EXPECT_EQ(document->waveforms().value(QStringLiteral("a.mp4")), (QList<float>{0.1F, 0.2F}));
    // A known path is not read again.
    document->readMedia(QStringLiteral("a.mp4"));
    EXPECT_EQ(rig.readers->durationReads.size(), 1);

    // A length that is not finite, of a file that is there, is stored as 0.
    MediaRig there;
    auto unreadable = there.makeWithMedia(EditRecipe(), there.path(QStringLiteral("film.editlab.json")));
    ASSERT_TRUE(QFile(there.path(QStringLiteral("b.mp4"))).open(QIODevice::WriteOnly));
    unreadable->readMedia(QStringLiteral("b.mp4"));
    there.readers->durations[there.path(QStringLiteral("b.mp4"))].complete(std::numeric_limits<double>::infinity());
    MediaRig::settle();
    EXPECT_EQ(unreadable->sourceDurations().value(QStringLiteral("b.mp4"), -1), 0.0);

    document->readMedia(QStringLiteral("c.wav"));
    document.reset();
    rig.readers->durations[QStringLiteral("/P/c.wav")].complete(3.0);
    rig.readers->waveforms[QStringLiteral("/P/c.wav")].complete(QList<float>{0.5F});
    MediaRig::settle();
    SUCCEED() << "the closed document's results were dropped without touching it";
}

TEST(EditLabDocumentMedia, PlacementsFollowLengthsOnlyWhileIncomplete)
{
    MediaRig rig;
    auto document = rig.makeWithMedia(clipsRecipe({QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}),
                                      rig.path(QStringLiteral("film.editlab.json")));
    document->readMedia(QStringLiteral("a.mp4"));
    document->readMedia(QStringLiteral("b.mp4"));
    rig.readers->durations[rig.path(QStringLiteral("a.mp4"))].complete(4.0);
    MediaRig::settle();
    EXPECT_TRUE(document->placements().isEmpty());
    EXPECT_EQ(document->totalDuration(), 0);
    rig.readers->durations[rig.path(QStringLiteral("b.mp4"))].complete(6.0);
    MediaRig::settle();
    ASSERT_EQ(document->placements().size(), 2);
    EXPECT_EQ(document->placements()[1].start, 4.0);
    EXPECT_EQ(document->totalDuration(), 10.0);

    // Complete placements are left alone when a length changes; a commit lays them out anew.
    document->setSourceDuration(QStringLiteral("a.mp4"), 5.0);
    EXPECT_EQ(document->totalDuration(), 10.0);

    // A clip that is there but whose length fails keeps the previous placements and total.
    ASSERT_TRUE(QFile(rig.path(QStringLiteral("c.mp4"))).open(QIODevice::WriteOnly));
    document->edit([](EditRecipe &recipe) { recipe.segments.append(EditRecipe::Segment{.file = QStringLiteral("c.mp4")}); });
    document->readMedia(QStringLiteral("c.mp4"));
    rig.readers->durations[rig.path(QStringLiteral("c.mp4"))].complete(0.0);
    MediaRig::settle();
    EXPECT_EQ(document->placements().size(), 2);
    EXPECT_EQ(document->totalDuration(), 10.0);

    // An empty main track: no placements and no length.
    document->edit([](EditRecipe &recipe) { recipe.segments.clear(); });
    EXPECT_TRUE(document->placements().isEmpty());
    EXPECT_EQ(document->totalDuration(), 0);
}

// The lengths of a project's files: a file that is not there takes the length the project kept for it (else the
// stand-in), so the main track is laid out with it in its place; lengths arriving write nothing by themselves, and the
// next save keeps the lengths read or kept of the files in use, never a stand-in.
TEST(EditLabDocumentMedia, AFileThatIsNotThereKeepsTheLengthTheProjectKeptForIt)
{
    MediaRig rig;
    const QString project = rig.path(QStringLiteral("Trip.editlab.json"));
    ASSERT_TRUE(QFile(rig.path(QStringLiteral("a.mp4"))).open(QIODevice::WriteOnly));
    EditRecipe recipe = clipsRecipe({QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")});
    recipe.mediaLengths = QMap<QString, double>{{QStringLiteral("b.mp4"), 7}, {QStringLiteral("unused.mp4"), 3}};
    recipe.writeProjectFile(project);
    auto document = rig.makeWithMedia(recipe, project);
    for (const char *clip : {"a.mp4", "b.mp4", "c.mp4"})
        document->readMedia(QString::fromLatin1(clip));
    rig.readers->durations[rig.path(QStringLiteral("a.mp4"))].complete(4.0);
    rig.readers->durations[rig.path(QStringLiteral("b.mp4"))].complete(0.0);
    rig.readers->durations[rig.path(QStringLiteral("c.mp4"))].complete(0.0);
    MediaRig::settle();
    EXPECT_EQ(document->missingMedia().keys().size(), 2);
    EXPECT_EQ(document->placements(),
              (QList<EditRecipe::Placement>{{0, 4}, {4, 7}, {11, kDefaultLayerLength}}));
    EXPECT_EQ(document->totalDuration(), 11 + kDefaultLayerLength);
    EXPECT_FALSE(document->hasPendingSave()) << "what was read is no edit";

    document->edit([](EditRecipe &edited) { edited.segments[0].end = 3; });
    document->flushPendingSave();
    EXPECT_EQ(EditRecipe::readProjectFile(project).mediaLengths,
              (QMap<QString, double>{{QStringLiteral("a.mp4"), 4}, {QStringLiteral("b.mp4"), 7}}));
}

TEST(EditLabDocumentMedia, PathsStoredWithoutAFileNameTheSameFilesOnceTheProjectGetsOne)
{
    MediaRig rig(true);
    const QString home = rig.folder.path();
    const QString clip = rig.path(QStringLiteral("Videos/a.mov"));
    // The folder question cancelled: the clip goes in all the same, by its whole path.
    rig.chooser->answers.push_back(std::nullopt);
    auto document = rig.makeWithMedia(EditRecipe());
    QCoro::waitFor(document->insertClips({clip}, std::nullopt));
    ASSERT_TRUE(document->recipePath().isEmpty());
    ASSERT_EQ(document->recipe().segments.size(), 1);
    EXPECT_EQ(document->recipe().segments[0].file, clip);
    document->setSourceDuration(clip, 4);

    // The next import's question answered with the Studio folder: the project gets its file there.
    rig.chooser->answers.push_back(rig.studio);
    const QString inside = QDir(rig.studio).filePath(QStringLiteral("b.mov"));
    QCoro::waitFor(document->insertClips({inside}, std::nullopt));
    ASSERT_FALSE(document->recipePath().isEmpty());
    EXPECT_EQ(QFileInfo(document->recipePath()).absolutePath(), rig.studio);
    ASSERT_EQ(document->recipe().segments.size(), 2);
    EXPECT_EQ(document->resolve(document->recipe().segments[0].file), clip);
    // After the first save a clip inside the project's folder is stored relative, one outside the home absolute.
    EXPECT_EQ(document->recipe().segments[1].file, QStringLiteral("b.mov"));
    EXPECT_EQ(document->recipePathFor(QStringLiteral("/opt/films/c.mov")), QStringLiteral("/opt/films/c.mov"));
    EXPECT_EQ(document->sourceDurations().value(document->recipe().segments[0].file), 4);

    // The file written there, opened again, names the same clip.
    document->save();
    auto reopened = EditLabDocument::open(document->recipePath(), rig.environment());
    EXPECT_EQ(reopened->resolve(reopened->recipe().segments[0].file), clip);
    EXPECT_EQ(reopened->resolve(reopened->recipe().segments[1].file), inside);
    (void)home;
}

TEST(EditLabDocumentMedia, TheFirstFileRewritesEveryStoredPathInOneChangeThatIsNoUndoStep)
{
    MediaRig rig;
    const QString home = rig.folder.path();
    const QString studio = rig.studio;
    const auto within = [&](const QString &name) { return QDir(studio).filePath(name); };
    EditRecipe recipe;
    struct Case {
        QString stored;
        QString rewritten;
    };
    // Inside the new folder: relative; "~/…" and paths outside as written; a relative path of the home folder (as
    // earlier builds stored them) by its whole path.
    const QList<Case> cases{
        {within(QStringLiteral("in.mov")), QStringLiteral("in.mov")},
        {within(QStringLiteral("sub/../deep/in.mov")), QStringLiteral("deep/in.mov")},
        {QStringLiteral("~/Videos/t.mov"), QStringLiteral("~/Videos/t.mov")},
        {QStringLiteral("Videos/old.mov"), QDir(home).filePath(QStringLiteral("Videos/old.mov"))},
        {QStringLiteral("/opt/films/x.mov"), QStringLiteral("/opt/films/x.mov")},
    };
    for (const Case &item : cases)
        recipe.segments.append(EditRecipe::Segment{.file = item.stored});
    recipe.media = QList<QString>{within(QStringLiteral("in.mov"))};
    recipe.layers = QList<EditRecipe::Layer>{EditRecipe::Layer{.file = within(QStringLiteral("layer.png"))}};
    recipe.audio = QList<EditRecipe::AudioCue>{EditRecipe::AudioCue{.file = within(QStringLiteral("fx.wav"))}};
    recipe.music = EditRecipe::Music{.file = within(QStringLiteral("bed.m4a"))};
    EditRecipe::Overlay picture;
    picture.image = within(QStringLiteral("sticker.png"));
    recipe.overlays = QList<EditRecipe::Overlay>{picture};
    recipe.look = EditRecipe::Look{};
    recipe.look->lut = within(QStringLiteral("film.cube"));
    recipe.segments[0].look = EditRecipe::Look{};
    recipe.segments[0].look->lut = QStringLiteral("/opt/luts/warm.cube");
    auto document = rig.makeWithMedia(recipe);
    document->setSourceDuration(within(QStringLiteral("in.mov")), 3);
    // One undo step made before the file.
    document->toggleMarker(1);
    const qsizetype steps = document->historySize();

    document->setRecipePath(within(QStringLiteral("P.editlab.json")));
    const EditRecipe &now = document->recipe();
    for (qsizetype index = 0; index < cases.size(); ++index)
        EXPECT_EQ(now.segments[index].file, cases[index].rewritten) << cases[index].stored.toStdString();
    EXPECT_EQ(now.media, QList<QString>{QStringLiteral("in.mov")});
    EXPECT_EQ(now.layers->at(0).file, QStringLiteral("layer.png"));
    EXPECT_EQ(now.audio->at(0).file, QStringLiteral("fx.wav"));
    EXPECT_EQ(now.music->file, QStringLiteral("bed.m4a"));
    EXPECT_EQ(now.overlays->at(0).image, QStringLiteral("sticker.png"));
    EXPECT_EQ(now.look->lut, QStringLiteral("film.cube"));
    EXPECT_EQ(now.segments[0].look->lut, QStringLiteral("/opt/luts/warm.cube"));
    EXPECT_EQ(document->historySize(), steps);
    EXPECT_EQ(document->sourceDurations().value(QStringLiteral("in.mov")), 3);
    EXPECT_FALSE(document->sourceDurations().contains(within(QStringLiteral("in.mov"))));
    // The step before the file, undone, names the same files too.
    document->undo();
    EXPECT_EQ(document->recipe().segments[0].file, QStringLiteral("in.mov"));
    EXPECT_EQ(document->recipe().markers.value_or(QList<double>{}), QList<double>{});
}

TEST(EditLabDocumentMedia, AProjectFirstSavedThroughExportKeepsItsClipsAndJoinsTheRecents)
{
    MediaRig rig(true);
    const QString clip = rig.path(QStringLiteral("Videos/a.mov"));
    rig.chooser->answers.push_back(std::nullopt);
    auto document = rig.makeWithMedia(EditRecipe());
    QCoro::waitFor(document->insertClips({clip}, std::nullopt));
    ASSERT_TRUE(document->recipePath().isEmpty());

    const QString project = rig.path(QStringLiteral("Films/P.editlab.json"));
    const QString film = rig.path(QStringLiteral("Films/P.mp4"));
    ASSERT_TRUE(QDir().mkpath(rig.path(QStringLiteral("Films"))));
    rig.chooser->answers.push_back(project);
    rig.chooser->answers.push_back(film);
    QStringList inputs;
    EditLabFilmExport *exporter = EditLabFilmExport::of(*document);
    exporter->setRender([&inputs](const EditRenderer &renderer, const QString &destination, const CancellationToken &) {
        for (const EditRecipe::Segment &segment : renderer.recipe().segments)
            inputs.append(renderer.resolve(segment.file));
        EditRenderReport report;
        report.output = destination;
        return report;
    });
    QCoro::waitFor(exporter->exportFilm());
    QElapsedTimer clock;
    clock.start();
    while (exporter->exporting() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(exporter->exporting());
    EXPECT_EQ(document->recipePath(), project);
    EXPECT_EQ(inputs, QStringList{clip});
    EXPECT_EQ(document->resolve(document->recipe().segments[0].file), clip);
    EXPECT_EQ(EditRecipe::readProjectFile(project).segments[0].file, clip);
    EXPECT_TRUE(EditLabRecents::list(*rig.folders).contains(project));
}

TEST(EditLabDocumentMedia, WhereNoQuestionCanWaitAProjectThatWouldBeLostIsKeptWhereItCanBeWritten)
{
    // No Studio folder chosen yet: the program's kept-projects folder takes it, without a question.
    MediaRig unset(true);
    const QString kept = unset.path(QStringLiteral("data/Kept projects"));
    auto lost = unset.makeWithMedia(clipsRecipe({unset.path(QStringLiteral("a.mov"))}));
    EXPECT_FALSE(lost->keepWithoutAsking()) << "no folder to keep it in";
    EXPECT_TRUE(unset.chooser->requests.isEmpty()) << "nothing is asked";
    EditLabEnvironment environment = lost->environment();
    environment.keptProjectsFolder = kept;
    auto document = std::make_unique<EditLabDocument>(clipsRecipe({unset.path(QStringLiteral("a.mov"))}), QString(),
                                                      environment);
    EXPECT_TRUE(document->keepWithoutAsking());
    EXPECT_EQ(document->recipePath(), QDir(kept).filePath(QStringLiteral("Untitled.editlab.json")));
    EXPECT_EQ(EditRecipe::readProjectFile(document->recipePath()), document->recipe());
    EXPECT_EQ(QFileInfo(kept).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(EditLabRecents::stored(*unset.folders->defaults).value(0), document->recipePath());
    EXPECT_TRUE(unset.chooser->requests.isEmpty());

    // A Studio folder is set: it takes the projects without a file, each under the next free name.
    MediaRig rig;
    ASSERT_EQ(QCoro::waitFor(chooseStudioFolder(*rig.folders)), rig.studio);
    const qsizetype asked = rig.chooser->requests.size();
    for (const char *expected : {"Untitled.editlab.json", "Untitled 2.editlab.json"}) {
        auto each = rig.makeWithMedia(clipsRecipe({rig.path(QStringLiteral("Videos/a.mov"))}));
        EXPECT_TRUE(each->keepWithoutAsking());
        const QString file = QDir(rig.studio).filePath(QString::fromLatin1(expected));
        EXPECT_EQ(each->recipePath(), file);
        EXPECT_EQ(EditRecipe::readProjectFile(file), each->recipe());
        EXPECT_EQ(EditLabRecents::stored(*rig.folders->defaults).value(0), file);
    }
    EXPECT_EQ(rig.chooser->requests.size(), asked);

    // A project whose own folder went: its latest edits are kept in the kept-projects folder, owner-only, as a copy
    // named after it that the start screen tells from the original (by its title when it has one, else by its
    // file's name), its clip still found from there.
    const QString clip = rig.path(QStringLiteral("Videos/a.mov"));
    EditLabEnvironment keeping = rig.makeWithMedia(EditRecipe())->environment();
    keeping.keptProjectsFolder = rig.path(QStringLiteral("Kept"));
    QDir(rig.studio).removeRecursively();
    struct Saved {
        const char *name;
        std::optional<QString> title;
        const char *keptFile;
        const char *keptTitle; // none: the name shown is the file's
    };
    const Saved saved[] = {
        {"with a title", QStringLiteral("latest"), "Trip (kept when the program was closed).editlab.json",
         "latest (kept when the program was closed)"},
        {"named by its file", std::nullopt, "Trip (kept when the program was closed) 2.editlab.json", nullptr},
    };
    for (const Saved &each : saved) {
        SCOPED_TRACE(each.name);
        const QString gone = rig.path(QStringLiteral("Gone"));
        ASSERT_TRUE(QDir().mkpath(gone));
        auto moved = std::make_unique<EditLabDocument>(clipsRecipe({clip}),
                                                       QDir(gone).filePath(QStringLiteral("Trip.editlab.json")), keeping);
        ASSERT_TRUE(QDir(gone).removeRecursively());
        moved->edit([&each](EditRecipe &recipe) {
            recipe.title = each.title;
            recipe.segments[0].end = 0.5;
        });
        moved->save();
        ASSERT_TRUE(moved->saveFailure().has_value());
        EXPECT_TRUE(moved->keepWithoutAsking());
        EXPECT_EQ(moved->recipePath(),
                  QDir(keeping.keptProjectsFolder).filePath(QString::fromUtf8(each.keptFile)));
        const EditRecipe onDisk = EditRecipe::readProjectFile(moved->recipePath());
        EXPECT_EQ(onDisk.title, each.keptTitle ? std::optional(QString::fromUtf8(each.keptTitle)) : std::nullopt);
        EXPECT_EQ(onDisk.segments[0].end, 0.5);
        EXPECT_EQ(resolveRecipePath(onDisk.segments[0].file, keeping.keptProjectsFolder, keeping.homeFolder), clip);
        EXPECT_EQ(QFile(moved->recipePath()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The unsaved project kept in the same folder above is its owner's alone too.
    EXPECT_EQ(QFile(QDir(kept).filePath(QStringLiteral("Untitled.editlab.json"))).permissions()
                  & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
} // namespace tessary::editlab
