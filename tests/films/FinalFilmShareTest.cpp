// The finished film's share row: the vertical copy's file name and the vertical test, and the row's actions over a
// local film file: the vertical copy saved under a free name and shown, a missing film reported with nothing
// written, "Save a copy…" through a scripted save panel, and "Copy" putting the file's address on the clipboard.
#include "tests/films/FilmsTestSupport.h"

#include "Tessary/films/FinalFilmRules.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/films/FinalFilmSharing.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

TEST(FinalFilmRules, TheReelsNameIsTheCleanedTitleWithTheFilmsExtensionAndTheReelsEnding)
{
    struct Case {
        const char *label;
        const char *title;
        const char *url;
        const char *expected;
    };
    // Slashes and colons become dashes, leading dots go, and a title with nothing left falls back
    // to a fixed name. ".mp4" is dropped wherever it stands, while another short extension is kept
    // in lower case before the ending. So "../../etc" turns into "..-..-etc" and then "-..-etc",
    // which holds no separator and cannot name another folder.
    const Case cases[] = {
        {"slashes and colons", "Night: Part 1/2", "https://cdn.example/f.mp4", "Night- Part 1-2 · Reels.mp4"},
        {"an empty title", "", "https://cdn.example/f.mp4", "vemaris · Reels.mp4"},
        {"spaces only", "   ", "https://cdn.example/f.mp4", "vemaris · Reels.mp4"},
        {"a title holding .mp4", "Boat.mp4 take", "https://cdn.example/f.mp4", "Boat take · Reels.mp4"},
        {"a .mov film keeps it", "Boat", "https://cdn.example/f.MOV", "Boat.mov · Reels.mp4"},
        {"no extension", "Boat", "https://cdn.example/film", "Boat · Reels.mp4"},
        {"a six-letter extension", "Boat", "https://cdn.example/film.webmxx", "Boat · Reels.mp4"},
        {"leading dots go (no hidden file)", "..hidden", "https://cdn.example/f.mp4", "hidden · Reels.mp4"},
        {"only dots", "...", "https://cdn.example/f.mp4", "vemaris · Reels.mp4"},
        {"a path that climbs stays one name", "../../etc", "https://cdn.example/f.mp4", "-..-etc · Reels.mp4"},
    };
    for (const Case &c : cases) {
        // Every case fails on the same line, so the label is what tells them apart in the output.
        SCOPED_TRACE(c.label);
        // Two steps are tested together: finalFilmAsset() joins address and title into an asset,
        // and reelsFileName() makes the name from that. The texts are read as UTF-8 because of the
        // dot in the ending.
        EXPECT_EQ(reelsFileName(finalFilmAsset(QUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.title))),
            QString::fromUtf8(c.expected));
    }
}

TEST(FinalFilmRules, AFilmIsVerticalWithinOneHundredthOfNineBySixteen)
{
    struct Case {
        double aspect;
        bool vertical;
    };
    // 9:16 is 0.5625. A difference of 0.0099 (0.5526) still counts as vertical, while 0.01 on
    // either side (0.5525 and 0.5725) does not.
    const Case cases[] = {{0.5625, true}, {0.5526, true}, {0.5725, false}, {0.5525, false}, {0.6, false},
        {16.0 / 9.0, false}, {1.0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.aspect);
        EXPECT_EQ(isVerticalFilm(c.aspect), c.vertical);
    }
    EXPECT_DOUBLE_EQ(finalFilmAspect(QStringLiteral("9:16")), 0.5625);
    EXPECT_DOUBLE_EQ(finalFilmAspect(QStringLiteral("1:1")), 1.0);
    // Unreadable texts count as 16:9.
    for (const char *text : {"", "tall", "9:0", "-9:16", "9:16:2"})
        EXPECT_DOUBLE_EQ(finalFilmAspect(QString::fromLatin1(text)), 16.0 / 9.0) << text;
}

namespace {

// A film file in a folder of its own, a downloads folder, and services over them that count what they are asked.
struct ShareFixture {
    // The callbacks capture `this`, so the fixture must stay in place and outlive whatever uses
    // its services.
    ShareFixture()
    {
        installApplicationUi(false);
        // The film lies outside the downloads folder, so downloaded() lists only what a test or
        // the sharing code has put there.
        film = films.filePath(QStringLiteral("final.mp4"));
        QFile file(film);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Known content of a known length, so that a copy can be compared byte for byte.
        file.write(QByteArray(2048, 'f'));
        file.close();
        services.chooser = chooser;
        services.downloadsFolder = [this] { return downloads.path(); };
        services.showInFolder = [this](const QString &path) { shown.append(path); };
        // The asset is taken by value, so it lives in the coroutine itself and does not depend on
        // the caller's object.
        services.localFile = [this](GeneratedAsset asset) -> QCoro::Task<QUrl> {
            // Counted before the existence check, so failed requests count as well.
            ++localFileRequests;
            const QUrl url = *asset.sourceURL;
            if (!QFileInfo::exists(url.toLocalFile()))
                throw MediaFileError(MediaFileError::Case::fileNoSuchFile);
            co_return url;
        };
    }

    [[nodiscard]] QStringList downloaded() const { return QDir(downloads.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir films;
    QTemporaryDir downloads;
    QString film;
    // Shared with the services, so a test can script answers and read the requests after handing
    // the services over.
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    FinalFilmSharing::Services services;
    QStringList shown;
    int localFileRequests = 0;
};

} // namespace

TEST(FinalFilmSharing, TheVerticalCopyTakesAFreeNameInDownloadsAndIsShownThere)
{
    ShareFixture f;
    FinalFilmSharing sharing(QUrl::fromLocalFile(f.film), QStringLiteral("Night: Part 1/2"), 0.5625, f.services);
    EXPECT_TRUE(sharing.isVertical());
    EXPECT_EQ(sharing.downloadsFolderName(), QDir(f.downloads.path()).dirName());
    ASSERT_TRUE(run(sharing.saveForReels()));
    // The first copy already has the name, so this one gets " 2" before the extension instead of
    // overwriting it.
    ASSERT_TRUE(run(sharing.saveForReels()));
    const QString first = QStringLiteral("Night- Part 1-2 · Reels.mp4");
    const QString second = QStringLiteral("Night- Part 1-2 · Reels 2.mp4");
    // The folder is listed by name: after "Reels" a space sorts before a dot, so the second copy
    // comes first. `shown` below keeps the order of saving.
    EXPECT_EQ(f.downloaded(), (QStringList{second, first}));
    EXPECT_EQ(f.shown, (QStringList{QDir(f.downloads.path()).filePath(first), QDir(f.downloads.path()).filePath(second)}));
    QFile copy(QDir(f.downloads.path()).filePath(second));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(2048, 'f'));
    // The film was made a local file once.
    EXPECT_EQ(f.localFileRequests, 1);
    EXPECT_FALSE(sharing.failure().has_value());
    EXPECT_FALSE(sharing.busy());
}

TEST(FinalFilmSharing, AMissingFilmIsReportedAndNothingIsWrittenOrShown)
{
    ShareFixture f;
    // Removed before the sharing object exists, so its first request for the local file already
    // fails.
    ASSERT_TRUE(QFile::remove(f.film));
    FinalFilmSharing sharing(QUrl::fromLocalFile(f.film), QStringLiteral("Boat"), 0.5625, f.services);
    // The panel is given a destination, so that saveCopy() is not turned back merely for want of
    // one.
    f.chooser->standing = QDir(f.downloads.path()).filePath(QStringLiteral("Boat.mp4"));
    EXPECT_FALSE(run(sharing.saveForReels()));
    EXPECT_EQ(sharing.failure(), MediaFileError(MediaFileError::Case::fileNoSuchFile).message());
    EXPECT_FALSE(run(sharing.saveCopy()));
    EXPECT_FALSE(run(sharing.copyToClipboard()));
    EXPECT_FALSE(run(sharing.showInFolder()));
    EXPECT_TRUE(sharing.failure().has_value());
    EXPECT_TRUE(f.downloaded().isEmpty());
    EXPECT_TRUE(f.shown.isEmpty());
    // The failure path has to clear the busy state too, after each of the four actions.
    EXPECT_FALSE(sharing.busy());
}

TEST(FinalFilmSharing, SaveACopyAsksWhereAndACancelledPanelWritesNothing)
{
    ShareFixture f;
    FinalFilmSharing sharing(QUrl::fromLocalFile(f.film), QStringLiteral("Harbour: Dawn"), 16.0 / 9.0, f.services);
    // No value stands for a cancelled panel.
    f.chooser->answers = {std::nullopt};
    EXPECT_FALSE(run(sharing.saveCopy()));
    EXPECT_FALSE(sharing.failure().has_value());
    // The panel comes before the film is fetched, so cancelling costs no request. Nor is it a
    // failure: no message is set.
    EXPECT_EQ(f.localFileRequests, 0);

    const QString destination = QDir(f.downloads.path()).filePath(QStringLiteral("Chosen.mp4"));
    QFile earlier(destination);
    // A file already stands at the chosen place. Unlike the vertical copy, which looks for a free
    // name, this save replaces it.
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
    earlier.close();
    f.chooser->answers = {destination};
    ASSERT_TRUE(run(sharing.saveCopy()));
    ASSERT_EQ(f.chooser->requests.size(), 2);
    // This name is cleaned differently from the vertical copy's: the colon becomes a space, not a
    // dash, and with the space already there that makes two.
    EXPECT_EQ(f.chooser->requests.back().suggestedName, QStringLiteral("Harbour  Dawn.mp4"));
    EXPECT_EQ(f.chooser->requests.back().fileTypes, QStringList{QStringLiteral("mp4")});
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The whole content has to match, so nothing of the earlier "old" may remain.
    EXPECT_EQ(saved.readAll(), QByteArray(2048, 'f'));
    EXPECT_EQ(sharing.savedCopy(), destination);
    // One file in the folder: the save leaves no partial or second file beside the chosen one.
    EXPECT_EQ(f.downloaded(), QStringList{QStringLiteral("Chosen.mp4")});
}

TEST(FinalFilmShare, CopyPutsTheFilmsFileOnTheClipboardAndOnlyAVerticalFilmOffersReels)
{
    ShareFixture f;
    FinalFilmShare wide(nullptr, QUrl::fromLocalFile(f.film), QStringLiteral("Harbour"), 16.0 / 9.0, f.services);
    wide.resize(320, 160);
    // Shown first, because every child of an unshown widget is invisible and the next check would
    // pass for any film.
    wide.show();
    EXPECT_FALSE(wide.reelsButton()->isVisible());

    FinalFilmShare share(nullptr, QUrl::fromLocalFile(f.film), QStringLiteral("Harbour"), 0.5625, f.services);
    share.resize(320, 200);
    share.show();
    EXPECT_TRUE(share.reelsButton()->isVisible());
    EXPECT_EQ(share.saveCopyButton()->text(), QStringLiteral("Save a copy…"));
    EXPECT_EQ(share.showInFolderButton()->text(), QStringLiteral("Show in Folder"));
    EXPECT_TRUE(share.reelsButton()->toolTip().contains(QDir(f.downloads.path()).dirName()));
    // Emptied first, so that what is found later can only come from the click.
    QGuiApplication::clipboard()->clear();
    share.copyButton()->click();
    // The click starts work that ends later, so the clipboard is read only once the row is no
    // longer busy.
    ASSERT_TRUE(waitUntil([&] { return !share.sharing().busy(); }));
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->urls(), QList<QUrl>{QUrl::fromLocalFile(f.film)});
    // Checks the raw form that other programs read. Only the start is compared, since entries in
    // this format are followed by a line break.
    EXPECT_TRUE(held->data(QStringLiteral("text/uri-list")).startsWith(QUrl::fromLocalFile(f.film).toEncoded()));
    saveUiScreenshot(share, QStringLiteral("FinalFilmShare-vertical"));

    share.showInFolderButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.shown.size() == 1; }));
    // The folder view is pointed at the film itself, not at a copy.
    EXPECT_EQ(f.shown.front(), f.film);

    // A failure shows under the buttons.
    ASSERT_TRUE(QFile::remove(f.film));
    // A new row is used because `share` has already obtained its local file; this one has to ask
    // for it and meets the missing film.
    FinalFilmShare gone(nullptr, QUrl::fromLocalFile(f.film), QStringLiteral("Harbour"), 0.5625, f.services);
    gone.show();
    gone.reelsButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gone.failureLabel()->isVisible(); }));
    EXPECT_EQ(gone.failureLabel()->text(), MediaFileError(MediaFileError::Case::fileNoSuchFile).message());
    // The button is usable again after the failure, so another try is possible.
    EXPECT_TRUE(gone.reelsButton()->isEnabled());
}
