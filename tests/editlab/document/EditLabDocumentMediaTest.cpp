// The document's media: paths against the project's folder, the first save into the Studio folder with the recent
// projects updated, the media facts read once per path with placeholders by kind, results for a closed document
// dropped, and placements retried only while incomplete.
#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QDir>
#include <QFile>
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
    EXPECT_EQ(unsaved->recipePathFor(rig.path(QStringLiteral("Clips/a.mov"))), QStringLiteral("Clips/a.mov"));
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

    // A length that is not finite is stored as 0.
    document->readMedia(QStringLiteral("b.mp4"));
    rig.readers->durations[QStringLiteral("/P/b.mp4")].complete(std::numeric_limits<double>::infinity());
    MediaRig::settle();
    EXPECT_EQ(document->sourceDurations().value(QStringLiteral("b.mp4"), -1), 0.0);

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
                                      QStringLiteral("/P/film.editlab.json"));
    document->readMedia(QStringLiteral("a.mp4"));
    document->readMedia(QStringLiteral("b.mp4"));
    rig.readers->durations[QStringLiteral("/P/a.mp4")].complete(4.0);
    MediaRig::settle();
    EXPECT_TRUE(document->placements().isEmpty());
    EXPECT_EQ(document->totalDuration(), 0);
    rig.readers->durations[QStringLiteral("/P/b.mp4")].complete(6.0);
    MediaRig::settle();
    ASSERT_EQ(document->placements().size(), 2);
    EXPECT_EQ(document->placements()[1].start, 4.0);
    EXPECT_EQ(document->totalDuration(), 10.0);

    // Complete placements are left alone when a length changes; a commit lays them out anew.
    document->setSourceDuration(QStringLiteral("a.mp4"), 5.0);
    EXPECT_EQ(document->totalDuration(), 10.0);

    // A clip whose length fails keeps the previous placements and total.
    document->edit([](EditRecipe &recipe) { recipe.segments.append(EditRecipe::Segment{.file = QStringLiteral("c.mp4")}); });
    document->readMedia(QStringLiteral("c.mp4"));
    rig.readers->durations[QStringLiteral("/P/c.mp4")].complete(0.0);
    MediaRig::settle();
    EXPECT_EQ(document->placements().size(), 2);
    EXPECT_EQ(document->totalDuration(), 10.0);

    // An empty main track: no placements and no length.
    document->edit([](EditRecipe &recipe) { recipe.segments.clear(); });
    EXPECT_TRUE(document->placements().isEmpty());
    EXPECT_EQ(document->totalDuration(), 0);
}

} // namespace
} // namespace tessary::editlab
