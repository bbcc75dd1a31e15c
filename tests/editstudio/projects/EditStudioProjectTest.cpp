// The Studio's project list: finding projects on a temporary tree (each file once, film copies one level down only,
// newest first and stable), the running-length rules and their cache, posters of clips and stills with their cache's
// cost limit, relative dates, copies and clip names.
#include "Tessary/editstudio/projects/EditStudioProject.h"

#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tessary::editstudio {
namespace {

// Arguments left out stay std::nullopt in the segment, which is not the same as 0: the length
// rules below treat a missing end differently from a given one.
EditRecipe::Segment segment(const QString &file, std::optional<double> start = std::nullopt,
                            std::optional<double> end = std::nullopt, std::optional<double> speed = std::nullopt)
{
    EditRecipe::Segment made;
    made.file = file;
    made.start = start;
    made.end = end;
    made.speed = speed;
    return made;
}

// A recipe with a storyboard counts as linked to a film; one without it is the person's own
// project. The clip name and copy tests rely on that difference.
EditRecipe recipeOf(QList<EditRecipe::Segment> segments, std::optional<QString> title = std::nullopt,
                    std::optional<QString> storyboard = std::nullopt)
{
    EditRecipe recipe;
    recipe.segments = std::move(segments);
    recipe.title = std::move(title);
    recipe.storyboard = std::move(storyboard);
    return recipe;
}

// Writes the recipe and stamps the file with `modified` (seconds after a fixed instant).
QString writeProject(const QString &path, const EditRecipe &recipe, int modified)
{
    // The tests name files in folders that do not exist yet, so the folders are made first.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    recipe.writeProjectFile(path);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    // The time is set last, because writing the recipe would move it again. The file is opened
    // ReadWrite since setFileTime needs an open file and WriteOnly alone would empty it.
    EXPECT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000 + modified, Qt::UTC),
                                 QFileDevice::FileModificationTime));
    return path;
}

QStringList namesOf(const QList<EditStudioProject> &projects)
{
    QStringList names;
    for (const EditStudioProject &project : projects)
        names << project.name;
    return names;
}

// Builds a tree in which some projects should be found and others lie at the wrong depth, then
// checks names, order and the fields of each record. The wrongly placed files carry the late stamp
// 90, so if one were picked up it would show near the top of the list.
TEST(StudioProjectScan, ListsEachFileOnceFindsFilmCopiesOneLevelDownAndSortsNewestFirst)
{
    QTemporaryDir root;
    const QString chosen = root.filePath(QStringLiteral("Projects"));
    const QString studio = root.filePath(QStringLiteral("Edit Studio"));
    writeProject(chosen + QStringLiteral("/Trailer.editlab.json"), recipeOf({segment(QStringLiteral("clips/a.mp4"), 1.5)}),
                 20);
    // Its title differs from its file name, and the list is expected to show the title. Trailer
    // and film-1 have no title and show the file name without ".editlab.json".
    writeProject(chosen + QStringLiteral("/Titled.editlab.json"), recipeOf({}, QStringLiteral("Harbour cut")), 10);
    // Equal dates keep the order of finding: recents, film copies, the chosen folder.
    writeProject(studio + QStringLiteral("/film-1/film-1.editlab.json"),
                 recipeOf({segment(QStringLiteral("scene-1-a.mp4"))}, std::nullopt, QStringLiteral("film-1")), 10);
    // Lies directly in the studio folder, where film copies are not looked for; they are expected
    // exactly one folder down. The next two lines are one level too deep, for the studio folder
    // and for the chosen folder.
    writeProject(studio + QStringLiteral("/direct.editlab.json"), recipeOf({}), 90);
    writeProject(studio + QStringLiteral("/film-1/deeper/deep.editlab.json"), recipeOf({}), 90);
    writeProject(chosen + QStringLiteral("/nested/inner.editlab.json"), recipeOf({}), 90);
    {
        // Written by hand and not stamped, so its date is the present, far later than the fixed
        // instant of the others, and it sorts first.
        QFile broken(chosen + QStringLiteral("/Broken.editlab.json"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("{ not a project");
    }

    ProjectScanPlaces places;
    // The recent entry reaches the chosen folder's Trailer by a road with ".." in it.
    places.recents = {chosen + QStringLiteral("/nested/../Trailer.editlab.json")};
    places.studioFolder = studio;
    places.projectsFolder = chosen;
    places.homeFolder = root.path();
    const QList<EditStudioProject> projects = scanStudioProjects(places);

    // By date the order is now, 20, 10, 10. The two equal ones stay as they were found, the film
    // copy before the chosen folder's project, which needs a stable sort.
    ASSERT_EQ(namesOf(projects),
              (QStringList{QStringLiteral("Broken"), QStringLiteral("Trailer"), QStringLiteral("film-1"),
                           QStringLiteral("Harbour cut")}));
    // The unreadable file is listed (newest, written just now) by its file name, with nothing to measure.
    EXPECT_TRUE(projects[0].unreadable);
    EXPECT_FALSE(projects[0].firstClip);
    // The first road wins: Trailer is the recent entry's path, its clip resolved against its folder.
    const EditStudioProject &first = projects[1];
    // The same file is reached through the recent entry and through the chosen folder, in two
    // spellings that must count as one. The path is kept as the recent entry spelled it, with the
    // ".." still in it.
    EXPECT_EQ(first.path, places.recents.front());
    EXPECT_FALSE(first.unreadable);
    // The clip's path, unlike the project's, comes out without the "nested/.." part. The clip
    // itself was never created, so resolving it does not need the file to exist.
    EXPECT_EQ(first.firstClip, chosen + QStringLiteral("/clips/a.mp4"));
    EXPECT_EQ(first.firstStart, 1.5);
    EXPECT_EQ(first.modified, QDateTime::fromSecsSinceEpoch(1'700'000'020, Qt::UTC));
    EXPECT_EQ(projects[2].storyboard, QStringLiteral("film-1"));
    // A recipe without segments has no first clip, and its start falls back to 0.
    EXPECT_EQ(projects[3].firstClip, std::nullopt);
    EXPECT_EQ(projects[3].firstStart, 0);

    // A folder that cannot be listed, and no places at all, contribute nothing.
    places.recents.clear();
    // The home folder stays set to the root of the whole tree, so the empty result also shows that
    // it is not searched for projects.
    places.studioFolder = root.filePath(QStringLiteral("missing"));
    places.projectsFolder.reset();
    EXPECT_TRUE(scanStudioProjects(places).isEmpty());
}

// Shows a cache hit by making the file's content disagree with the cached record while its size
// and date stay the same. If the old name still comes back, the file was not read.
TEST(StudioProjectScan, TheRecordCacheReadsOnlyFilesWhoseDateOrSizeChanged)
{
    QTemporaryDir root;
    const QString path = writeProject(root.filePath(QStringLiteral("Cut.editlab.json")),
                                      recipeOf({}, QStringLiteral("First")), 0);
    ProjectScanPlaces places;
    places.projectsFolder = root.path();
    StudioRecordCache cache;
    ASSERT_EQ(namesOf(scanStudioProjects(places, &cache)), QStringList{QStringLiteral("First")});

    // Same size and date, other bytes: the file is not read again.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qsizetype size = file.readAll().size();
    file.close();
    // WriteOnly empties the file, and as many spaces as it had bytes bring it back to its old
    // size.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, ' '));
    // The bytes must reach the file before the date is set; written later, on closing, they would
    // move the date and the cache would rightly read the file again.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(namesOf(scanStudioProjects(places, &cache)), QStringList{QStringLiteral("First")});
    // Without the cache, or once the date moves, it is read: now it is no project.
    EXPECT_TRUE(scanStudioProjects(places).front().unreadable);
    // Both the date and the size differ now, as "Second" is longer than "First", so the stored
    // record no longer applies.
    writeProject(path, recipeOf({}, QStringLiteral("Second")), 30);
    EXPECT_EQ(namesOf(scanStudioProjects(places, &cache)), QStringList{QStringLiteral("Second")});
}

// Each segment counts as its end minus its start, divided by its speed, and the results are added
// up. The number of duration lookups is checked too, because probing media is the costly part that
// stills and repeated clips should avoid.
TEST(StudioProjectLength, MeasuresTheMainTrackByTheSegmentRules)
{
    int probes = 0;
    // Stands for the media probe: every clip lasts 10 s except the missing one, and the captured
    // counter records each call.
    const MediaDuration tenSeconds = [&probes](const QString &path) -> std::optional<double> {
        ++probes;
        // Compared by its ending, because the name in the recipe is relative and may arrive joined
        // to the project's folder.
        if (path.endsWith(QStringLiteral("missing.mp4")))
            return std::nullopt;
        return 10;
    };
    struct Case {
        const char *what;
        EditRecipe recipe;
        std::optional<double> length;
        int probes;
    };
    // The first row is (4 - 0) / 2 + (10 - 6) / 2 = 4 s; its two probes show that "a.MOV" counts
    // as a clip despite the capitals. A still without an end lasts 3 s and is never probed. Speeds
    // are held between 0.1 and 8: 1 / 0.1 = 10 and 10 / 8 = 1.25. A start at 12 in a 10 s clip
    // adds nothing, leaving the still's 2 - 1 = 1. An end of 30 is cut to 10, so 10 - 8 = 2. A
    // missing clip gives 0, while a recipe without segments gives no length at all.
    const QList<Case> cases{
        {"two cuts of one clip at 2x", recipeOf({segment(QStringLiteral("a.mp4"), 0, 4, 2), segment(QStringLiteral("a.MOV"), 6, 10, 2)}), 4, 2},
        {"the same clip twice is probed once", recipeOf({segment(QStringLiteral("a.mp4"), 0, 4, 2), segment(QStringLiteral("a.mp4"), 6, 10, 2)}), 4, 1},
        {"a still without an end", recipeOf({segment(QStringLiteral("still.png"))}), 3, 0},
        {"a still with end 5", recipeOf({segment(QStringLiteral("still.png"), std::nullopt, 5)}), 5, 0},
        {"speed 0.05 counts as 0.1", recipeOf({segment(QStringLiteral("still.png"), 0, 1, 0.05)}), 10, 0},
        {"speed 20 counts as 8", recipeOf({segment(QStringLiteral("a.m4v"), std::nullopt, std::nullopt, 20)}), 1.25, 1},
        {"a start beyond the clip", recipeOf({segment(QStringLiteral("a.qt"), 12), segment(QStringLiteral("b.png"), 1, 2)}), 1, 1},
        {"a missing media file counts 0 s", recipeOf({segment(QStringLiteral("missing.mp4"), 0, 4)}), 0, 1},
        {"an end beyond the clip stops at the clip's end", recipeOf({segment(QStringLiteral("a.mp4"), 8, 30)}), 2, 1},
        {"no segment", recipeOf({}), std::nullopt, 0},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        // The counter is shared by all rows, so it starts again for each.
        probes = 0;
        EXPECT_EQ(measureRecipe(each.recipe, QStringLiteral("/p"), QStringLiteral("/home/u"), tenSeconds), each.length);
        EXPECT_EQ(probes, each.probes);
    }
}

TEST(StudioProjectLength, TheCacheMeasuresAgainOnlyWhenTheFileChanged)
{
    QTemporaryDir root;
    int probes = 0;
    const MediaDuration duration = [&probes](const QString &) -> std::optional<double> {
        ++probes;
        return 10;
    };
    const QString path = writeProject(root.filePath(QStringLiteral("Cut.editlab.json")),
                                      recipeOf({segment(QStringLiteral("a.mp4"), 0, 4)}), 0);
    StudioLengthCache cache;
    // The project is read from disk anew for each call, so a hit cannot depend on passing the same
    // object; only the file's own state can tell the cache that nothing changed.
    EXPECT_EQ(cache.length(readStudioProject(path, root.path()), root.path(), duration), 4);
    EXPECT_EQ(cache.length(readStudioProject(path, root.path()), root.path(), duration), 4);
    EXPECT_EQ(probes, 1);

    // The same path with a new date and a new end: the length must go from 4 to 6 s, at the price
    // of one more probe.
    writeProject(path, recipeOf({segment(QStringLiteral("a.mp4"), 0, 6)}), 60);
    EXPECT_EQ(cache.length(readStudioProject(path, root.path()), root.path(), duration), 6);
    EXPECT_EQ(probes, 2);

    // Nothing to measure is not stored: an unreadable file gives none each time.
    QFile::remove(path);
    // The path still had a length of 6 s a moment ago; with the file gone that value must not come
    // back.
    EXPECT_EQ(cache.length(readStudioProject(path, root.path()), root.path(), duration), std::nullopt);
}

TEST(StudioPoster, AClipsPosterIsUprightWithinTheBoundsAndAStillsIsItsPicture)
{
    // A wide 1280x720 clip turned by 90 degrees, so a poster that ignored the turn would come out
    // wide instead of tall.
    const QString clip = testmedia::rotated(
        testmedia::codedFramesAs(QSize(1280, 720), 1, testmedia::bt709Encoding()), 90);
    ASSERT_FALSE(clip.isEmpty());
    const std::optional<QImage> poster = grabStudioPoster(clip, 0);
    ASSERT_TRUE(poster);
    // Upright, the clip is 720x1280. Its long side is brought down to 480, a factor of 0.375, and
    // 720 x 0.375 = 270.
    EXPECT_EQ(poster->size(), QSize(270, 480));

    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A still has no moment to seek to, so the start of 2.5 does not keep it from giving its
    // picture. Its 1000x500 shrinks by 0.48 to 480x240.
    const std::optional<QImage> still = grabStudioPoster(testmedia::stillImage(picture, "webp"), 2.5);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), QSize(480, 240));

    QTemporaryDir root;
    // Has the ending of a picture but holds plain text, so the failure comes from decoding and not
    // from the file's name. The result is empty, as it is for a file that does not exist.
    const QString text = root.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(grabStudioPoster(text, 0));
    EXPECT_FALSE(grabStudioPoster(root.filePath(QStringLiteral("gone.mp4")), 0));

    // The start is part of the key, so two cuts of one clip get posters of their own. Whole
    // seconds are written with ".0", which keeps 0 and 2.5 in one form.
    EXPECT_EQ(studioPosterKey(QStringLiteral("/m/a.mp4"), 0), QStringLiteral("/m/a.mp4|0.0"));
    EXPECT_EQ(studioPosterKey(QStringLiteral("/m/a.mp4"), 2.5), QStringLiteral("/m/a.mp4|2.5"));
    EXPECT_EQ(studioPosterKey(QStringLiteral("/m/a.mp4"), 0.1), QStringLiteral("/m/a.mp4|0.1"));
}

// Two pictures cost 800 of the 900 allowed; a third would bring 1200, so one has to go. The list
// of grabbed names tells hits from misses, since the grab function runs only when the cache has no
// poster.
TEST(StudioPoster, TheCacheKeepsWithinItsCostLimitDroppingTheOldestAndForgetsNoFailure)
{
    QImage picture(10, 10, QImage::Format_ARGB32); // 400 bytes
    picture.fill(Qt::blue);
    // Room for two pictures.
    StudioPosterCache cache(900);
    QStringList grabbed;
    const StudioPosterCache::Grab grab = [&](const QString &clip, double) -> std::optional<QImage> {
        grabbed << clip;
        if (clip == QStringLiteral("bad"))
            return std::nullopt;
        return picture;
    };
    // The second "a" is a hit: it adds no grab but makes "a" the more recently used of the two, so
    // "c" pushes out "b".
    for (const char *clip : {"a", "b", "a", "c"})
        ASSERT_TRUE(cache.poster(QString::fromLatin1(clip), 0, grab));
    // "a" was used again after "b": "b" is the oldest when "c" comes.
    EXPECT_EQ(grabbed, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(cache.contains(QStringLiteral("a"), 0));
    EXPECT_FALSE(cache.contains(QStringLiteral("b"), 0));
    EXPECT_TRUE(cache.contains(QStringLiteral("c"), 0));
    // Another start is another poster.
    EXPECT_FALSE(cache.contains(QStringLiteral("a"), 1));

    grabbed.clear();
    // A failed grab is not remembered, so asking again tries again; both calls reach the grab
    // function.
    EXPECT_FALSE(cache.poster(QStringLiteral("bad"), 0, grab));
    EXPECT_FALSE(cache.poster(QStringLiteral("bad"), 0, grab));
    EXPECT_EQ(grabbed.size(), 2);
}

TEST(StudioProjectDate, ReadsRelativeToTheClockInTheInterfaceLanguage)
{
    // The clock is passed in, so the texts do not depend on when the test runs.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case {
        qint64 secondsAgo;
        const char *language;
        const char *text;
    };
    // Incomplete units are dropped: 200 s is 3 minutes and 20 s and reads as 3 minutes, and 25
    // hours read as yesterday. A negative value is a moment in the future, which reads as "now"
    // instead of a negative span.
    const Case cases[] = {
        {180, "en", "3 minutes ago"}, {86400, "en", "yesterday"}, {200, "de", "vor 3 Minuten"},
        {86400 + 3600, "de", "gestern"}, {2 * 3600, "en", "2 hours ago"}, {-3600, "en", "now"},
        {-3600, "de", "jetzt"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(relativeDateText(now.addSecs(-each.secondsAgo), now, QString::fromLatin1(each.language)),
                  QString::fromUtf8(each.text));
    }
}

// Both copies are made from the same record, so the second has to find the first one's file on
// disk and move on to the next free name.
TEST(StudioProjectCopy, CopiesBesideTheProjectUnderTheNextFreeNameWithoutTheFilmLink)
{
    QTemporaryDir root;
    const EditRecipe original = recipeOf({segment(QStringLiteral("scene-1-a.mp4"), 0, 4)}, std::nullopt,
                                         QStringLiteral("film-9"));
    const QString path = writeProject(root.filePath(QStringLiteral("Trailer.editlab.json")), original, 0);
    // The original's bytes are kept to compare at the end: copying must leave the source file
    // exactly as it was.
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    source.close();

    const EditStudioProject project = readStudioProject(path, root.path());
    const QString first = duplicateStudioProject(project);
    const QString second = duplicateStudioProject(project);
    EXPECT_EQ(first, root.filePath(QStringLiteral("Trailer copy.editlab.json")));
    EXPECT_EQ(second, root.filePath(QStringLiteral("Trailer copy 2.editlab.json")));
    // Only the file name is numbered. Both copies carry the title "Trailer copy", neither keeps
    // the storyboard, and the segments are taken over unchanged.
    for (const QString &copy : {first, second}) {
        const EditRecipe copied = EditRecipe::readProjectFile(copy);
        EXPECT_EQ(copied.title, QStringLiteral("Trailer copy"));
        EXPECT_EQ(copied.storyboard, std::nullopt);
        EXPECT_EQ(copied.segments, original.segments);
    }
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), bytes);

    EditStudioProject unreadable = project;
    // The record still holds everything read earlier, yet the copy fails: it is made from the file
    // at the path, and a missing file is reported by an exception, not by an empty path.
    unreadable.path = root.filePath(QStringLiteral("gone.editlab.json"));
    EXPECT_THROW((void)duplicateStudioProject(unreadable), EditRecipeError);
}

// A name is built only when the recipe has a storyboard and the file reads as a known prefix, a
// whole number and a further part after a dash. Otherwise the file name is shown without its
// folder.
TEST(StudioClipTitle, NamesSceneAndNarrationFilesOfFilmProjects)
{
    const EditRecipe film = recipeOf({}, QStringLiteral("Recipe title"), QStringLiteral("film-1"));
    const EditRecipe untitledFilm = recipeOf({}, std::nullopt, QStringLiteral("film-1"));
    const EditRecipe own = recipeOf({}, QStringLiteral("Mine"));
    const std::optional<QString> harbour = QStringLiteral("Harbour");
    struct Case {
        // Points at one of the recipes above, which therefore have to outlive the table.
        const EditRecipe *recipe;
        std::optional<QString> filmTitle;
        const char *path;
        const char *title;
    };
    // The film title passed in wins over the recipe's own, and with neither the number stands
    // alone. "+4" reads as 4, while "x" and "1.5" are not whole numbers. "scene-4.mp4" has nothing
    // after its number, and "holiday" is no known prefix. The last recipe has no storyboard, so
    // the film title given with it changes nothing.
    const Case cases[] = {
        {&film, harbour, "scene-12-ab.mp4", "Scene 12 · Harbour"},
        {&film, harbour, "/abs/folder/scene-3-x.mp4", "Scene 3 · Harbour"},
        {&film, std::nullopt, "scene-3-x.mp4", "Scene 3 · Recipe title"},
        {&untitledFilm, std::nullopt, "scene-3-x.mp4", "Scene 3"},
        {&film, harbour, "scene-+4-x.mp4", "Scene 4 · Harbour"},
        {&film, harbour, "scene-x-ab.mp4", "scene-x-ab.mp4"},
        {&film, harbour, "scene-1.5-ab.mp4", "scene-1.5-ab.mp4"},
        {&film, harbour, "voice-2-ab.m4a", "Narration 2"},
        {&film, harbour, "scene-4.mp4", "scene-4.mp4"},
        {&film, harbour, "holiday-1-beach.mp4", "holiday-1-beach.mp4"},
        {&own, harbour, "scene-12-ab.mp4", "scene-12-ab.mp4"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.path);
        EXPECT_EQ(clipTitle(*each.recipe, each.filmTitle, QString::fromUtf8(each.path)), QString::fromUtf8(each.title));
    }
}

} // namespace
} // namespace tessary::editstudio
