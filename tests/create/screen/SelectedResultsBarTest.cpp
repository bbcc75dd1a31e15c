// The selected-results bar of the Create pages: which actions a selection offers, and a download of three pieces of
// which one cannot be fetched: two copies under free numbered names, shown together, and the line telling both.
#include "Tessary/create/screen/SelectedResultsBar.h"

#include "Tessary/media/MediaDownload.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The id is part of the address, so two pieces with the same title still have different ones. The
// address ends in .png whatever the kind, so a test that needs a clip's address sets it itself.
GeneratedAsset piece(const char *title, MediaKind kind = MediaKind::image)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/%1.png").arg(asset.id.toString(QUuid::WithoutBraces)));
    return asset;
}

} // namespace

TEST(SelectedResults, TheActionsASelectionOffers)
{
    const GeneratedAsset picture = piece("Sunset");
    const GeneratedAsset clip = piece("Waves", MediaKind::video);
    // Read by position, the first flag stays on for the image page even with nothing listed, the
    // second needs a picture, the third exactly one piece, and the fourth at least one. A clip on
    // the video page keeps the fourth alone.
    EXPECT_EQ(selectedResultsActions(CreationKind::image, {picture}, false), (SelectedResultsActions{true, true, true, true}));
    EXPECT_EQ(selectedResultsActions(CreationKind::image, {picture, picture}, false), (SelectedResultsActions{true, true, false, true}));
    EXPECT_EQ(selectedResultsActions(CreationKind::video, {clip}, false), (SelectedResultsActions{false, false, false, true}));
    EXPECT_EQ(selectedResultsActions(CreationKind::image, {}, false), (SelectedResultsActions{true, false, false, false}))
        << "ids beyond the listed pieces are counted but not acted on";
    // The same picture had every action a moment ago; the last argument alone takes the download
    // away.
    EXPECT_FALSE(selectedResultsActions(CreationKind::image, {picture}, true).downloadEnabled);

    // Stands in for the translation and returns each key unchanged, so the expected texts are the
    // keys with their numbers filled in.
    const auto same = [](const QString &key) { return key; };
    // The part about failures is dropped when there are none, and when nothing was saved one
    // sentence replaces both counts.
    EXPECT_EQ(savedSummary(2, 1, same), QStringLiteral("2 saved, 1 could not be saved"));
    EXPECT_EQ(savedSummary(3, 0, same), QStringLiteral("3 saved"));
    EXPECT_EQ(savedSummary(0, 2, same), QStringLiteral("Nothing could be saved"));
}

TEST(SelectedResults, FreeDownloadNamesNumberBeforeTheExtension)
{
    QTemporaryDir folder;
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement; an empty file is enough to occupy the name.
    QFile(folder.filePath(QStringLiteral("Sunset.png"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(availableDownloadPath(folder.path(), QStringLiteral("Dawn.png")), folder.filePath(QStringLiteral("Dawn.png")));
    // The first copy has no number, so the next one is 2, not 1.
    EXPECT_EQ(availableDownloadPath(folder.path(), QStringLiteral("Sunset.png")), folder.filePath(QStringLiteral("Sunset 2.png")));
    // The last argument holds paths already given out that may not be on disk yet. Sunset.png is
    // taken by the file and Sunset 2.png by this list, which leaves 3. Without it, two pieces of
    // one batch could be given the same name.
    EXPECT_EQ(availableDownloadPath(folder.path(), QStringLiteral("Sunset.png"), {folder.filePath(QStringLiteral("Sunset 2.png"))}),
        folder.filePath(QStringLiteral("Sunset 3.png")));
    // A name without an extension is returned whole when it is free.
    EXPECT_EQ(availableDownloadPath(folder.path(), QStringLiteral("notes")), folder.filePath(QStringLiteral("notes")));
}

TEST(SelectedResultsBar, DownloadingThreeWithOneFailingSavesTwoShowsThemAndSaysSo)
{
    QTemporaryDir downloads;
    QTemporaryDir cache;
    ModelFixture fixture;
    // Set before the model is made, so the copies land in a temporary folder that is removed with
    // the test.
    fixture.environment.downloadsFolder = downloads.path();
    auto model = fixture.makeModel();
    // Two pieces share a title on purpose: their copies would collide in Downloads unless the
    // second is numbered.
    const GeneratedAsset first = piece("Sunset");
    const GeneratedAsset second = piece("Sunset");
    const GeneratedAsset lost = piece("Harbour");
    QStringList revealed;
    int reveals = 0;
    SelectedResultsBar::Services services;
    // Gives each piece a small file named by its id, so the titles expected in Downloads cannot
    // come from the cached name. For the lost piece the task ends in an exception, as a failed
    // fetch would.
    services.localFile = [&](GeneratedAsset asset) -> QCoro::Task<QUrl> {
        if (asset.id == lost.id)
            throw std::runtime_error("the file could not be fetched");
        const QString path = cache.filePath(asset.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
        // The file is a local of the coroutine, so it is closed and its bytes written out before
        // the task that awaits the address goes on.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("png bytes");
        co_return QUrl::fromLocalFile(path);
    };
    // The list is replaced and the calls are counted, which tells one reveal of two files from two
    // reveals of one file each.
    services.reveal = [&](const QStringList &paths) {
        revealed = paths;
        ++reveals;
    };
    SelectedResultsBar bar(*model, CreationKind::image, services);
    int clears = 0;
    QObject::connect(&bar, &SelectedResultsBar::clearRequested, [&] { ++clears; });
    // The failing piece stands in the middle, so the third is saved only if the failure does not
    // end the run.
    bar.setSelection({first, lost, second}, 3);
    bar.show();
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("3 selected"));
    // isVisibleTo asks whether the button would show with the bar, so the answer does not depend
    // on the state of the window.
    EXPECT_FALSE(bar.animateButton()->isVisibleTo(&bar)) << "three pieces";
    ASSERT_TRUE(bar.downloadButton()->isEnabled());

    bar.downloadButton()->click();
    // The press only starts the work; the results may be read once the bar says it is done. The
    // time limit keeps a hung download from blocking the test run.
    ASSERT_TRUE(waitUntil([&] { return !bar.isDownloading(); }, std::chrono::seconds(20)));
    EXPECT_EQ(reveals, 1);
    // The paths come in the order of the selection with the lost piece left out: the first takes
    // the plain name, the later one the number 2.
    EXPECT_EQ(revealed, (QStringList{QDir(downloads.path()).filePath(QStringLiteral("Sunset.png")),
                            QDir(downloads.path()).filePath(QStringLiteral("Sunset 2.png"))}));
    // value gives an empty string when the list is too short, so a failure above leads to a failed
    // check here and not to a crash.
    EXPECT_TRUE(QFile::exists(revealed.value(1)));
    EXPECT_EQ(bar.noteLabel()->text(), QStringLiteral("2 saved, 1 could not be saved"));
    // The bar only asks for the selection to be cleared, once, though one piece failed. Nobody
    // answers the request here, and the note is already in place.
    EXPECT_EQ(clears, 1) << "the selection goes";
}

// A clip of hundreds of MB: the press returns while the copies run on a worker, and both files end in Downloads
// whole under their names.
TEST(SelectedResultsBar, DownloadCopiesOffTheMainThread)
{
    QTemporaryDir downloads;
    QTemporaryDir cache;
    ModelFixture fixture;
    fixture.environment.downloadsFolder = downloads.path();
    auto model = fixture.makeModel();
    // 314,572,800 bytes: large enough that the copy is still under way when the press returns.
    constexpr qint64 kClipBytes = 300LL * 1024 * 1024;
    const QString clipPath = cache.filePath(QStringLiteral("clip.mp4"));
    {
        // The inner block closes the file before anything copies it.
        QFile clip(clipPath);
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
        ASSERT_TRUE(clip.resize(kClipBytes)) << "a sparse file: no disk is spent on it";
    }
    const QString picturePath = cache.filePath(QStringLiteral("still.png"));
    {
        QFile still(picturePath);
        ASSERT_TRUE(still.open(QIODevice::WriteOnly));
        still.write("png bytes");
    }
    GeneratedAsset clip = piece("Waves", MediaKind::video);
    // Replaces the .png address that piece gives, so the clip's address and its cached file agree
    // on .mp4.
    clip.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/waves.mp4"));
    const GeneratedAsset still = piece("Sunset");
    SelectedResultsBar::Services services;
    // Both files are already there and the task ends without waiting, so the time after the press
    // goes to the copying and not to a fetch.
    services.localFile = [&](GeneratedAsset asset) -> QCoro::Task<QUrl> {
        co_return QUrl::fromLocalFile(asset.id == clip.id ? clipPath : picturePath);
    };
    services.reveal = [](const QStringList &) {};
    SelectedResultsBar bar(*model, CreationKind::video, services);
    bar.setSelection({clip, still}, 2);
    bar.show();
    ASSERT_TRUE(bar.downloadButton()->isEnabled());

    bar.downloadButton()->click();
    // Back from the press with the copy still to come: nothing was copied on this thread.
    EXPECT_TRUE(bar.isDownloading());
    // A longer limit than in the test above, since hundreds of megabytes are copied here.
    ASSERT_TRUE(waitUntil([&] { return !bar.isDownloading(); }, std::chrono::seconds(60)));
    // A missing file has size 0, so the sizes prove both that the files exist under these names
    // and that they are complete. The 9 is the length of "png bytes".
    EXPECT_EQ(QFileInfo(QDir(downloads.path()).filePath(QStringLiteral("Waves.mp4"))).size(), kClipBytes);
    EXPECT_EQ(QFileInfo(QDir(downloads.path()).filePath(QStringLiteral("Sunset.png"))).size(), 9);
    EXPECT_EQ(bar.noteLabel()->text(), QStringLiteral("2 saved"));
}
