// The rules and file work of the actions on one piece: saved names and their numbering, which downloads folder is
// used, saving into it and over an existing file (and a copy that fails leaving the old file), the soundtrack offer,
// page links and share notices, and what a drag or a copied file carries.
#include "Tessary/library/core/AssetFileActions.h"

#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/config/LocalizedText.h"

#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/platform/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

using namespace tessary;
using namespace tessary::test;
namespace Actions = tessary::AssetFileActions;

namespace {

// The id is new on each call, so two pieces with the same title and kind are still different
// pieces. Duration, remote id and the other addresses are left for the tests to set.
GeneratedAsset assetOf(MediaKind kind, const QString &title, std::optional<QUrl> source = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.title = title;
    asset.sourceURL = std::move(source);
    return asset;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper but not the
// calling test. WriteOnly empties an existing file first, which the save tests use to put "old"
// back. The file is flushed and closed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as "<missing>", so a failed comparison tells it apart from an
// empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The schema is given as JSON text, so a test can also pass shapes that are not a proper object of
// properties.
MCPTool musicTool(const char *schema)
{
    return MCPTool{QStringLiteral("make_music"), std::nullopt, JSONValue::parse(QByteArray(schema))};
}

} // namespace

TEST(AssetFileNames, TitlesAreCleanedAndTakenNamesNumbered)
{
    struct Case {
        const char *title;
        MediaKind kind;
        const char *name;
    };
    const Case cases[] = {
        {"  Night/Day: cut 1 ", MediaKind::video, "Night-Day- cut 1.mp4"},
        {"a/b:c", MediaKind::image, "a-b-c.png"},
        {"", MediaKind::audio, "vemaris.mp3"},
        {"   ", MediaKind::image, "vemaris.png"},
        {"/:/ :", MediaKind::video, "vemaris.mp4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Actions::downloadFileName(assetOf(c.kind, QString::fromUtf8(c.title))), QString::fromUtf8(c.name)) << c.title;
    // The address's own extension wins over the kind's.
    EXPECT_EQ(Actions::downloadFileName(assetOf(MediaKind::video, QStringLiteral("clip"),
                  QUrl(QStringLiteral("https://cdn.example/clip.webm")))),
        QStringLiteral("clip.webm"));

    QTemporaryDir folder;
    const QDir dir(folder.path());
    // A free name is given back unchanged; numbers come in once the name is taken.
    EXPECT_EQ(Actions::availableDownloadPath(folder.path(), QStringLiteral("x.png")), dir.filePath(QStringLiteral("x.png")));
    writeFile(dir.filePath(QStringLiteral("x.png")), "1");
    writeFile(dir.filePath(QStringLiteral("x 2.png")), "2");
    // Numbering starts at 2 and goes on to the first free number: "x.png" and "x 2.png" are both
    // there, so the answer is "x 3.png".
    EXPECT_EQ(Actions::availableDownloadPath(folder.path(), QStringLiteral("x.png")), dir.filePath(QStringLiteral("x 3.png")));
    // Without an extension the number goes at the very end.
    writeFile(dir.filePath(QStringLiteral("notes")), "1");
    EXPECT_EQ(Actions::availableDownloadPath(folder.path(), QStringLiteral("notes")), dir.filePath(QStringLiteral("notes 2")));
    // The number goes before the last dot, so "take.one.mp4" becomes "take.one 2.mp4" and keeps
    // its type; splitting at the first dot would give "take 2.one.mp4".
    writeFile(dir.filePath(QStringLiteral("take.one.mp4")), "1");
    EXPECT_EQ(Actions::availableDownloadPath(folder.path(), QStringLiteral("take.one.mp4")),
        dir.filePath(QStringLiteral("take.one 2.mp4")));
}

TEST(AssetDownloadsFolder, TheChosenFolderWhileItIsThereThenDownloadsThenHome)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("chosen")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("home/Downloads")));
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    const QString downloads = dir.filePath(QStringLiteral("home/Downloads"));
    const QString home = dir.filePath(QStringLiteral("home"));
    // Starts without a chosen folder, so the first lookup below must fall through to Downloads.
    MemoryDefaults settings;

    EXPECT_EQ(Actions::downloadsFolder(settings, downloads, home), downloads);
    Actions::setDownloadsFolder(settings, chosen);
    EXPECT_EQ(Actions::downloadsFolder(settings, downloads, home), chosen);
    // A bookmark an earlier build left is dropped when the folder is looked up.
    settings.setValue(QString::fromLatin1(Actions::kDownloadsFolderBookmarkKey), QByteArray("bookmark"));
    EXPECT_EQ(Actions::downloadsFolder(settings, downloads, home), chosen);
    // The lookup writes as well as reads: it removes the old key from the settings, and its answer
    // stays the same.
    EXPECT_FALSE(settings.contains(QString::fromLatin1(Actions::kDownloadsFolderBookmarkKey)));
    // The chosen folder vanished: Downloads; without a Downloads folder: home.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    EXPECT_EQ(Actions::downloadsFolder(settings, downloads, home), downloads);
    // A Downloads path that does not exist and an empty one both count as no Downloads folder, and
    // home is used.
    EXPECT_EQ(Actions::downloadsFolder(settings, dir.filePath(QStringLiteral("home/Nowhere")), home), home);
    EXPECT_EQ(Actions::downloadsFolder(settings, QString(), home), home);
    // A file where the folder was is no folder.
    writeFile(chosen, "x");
    // That the path exists is not enough, it has to be a folder. Otherwise a save would try to
    // write beneath a plain file.
    EXPECT_EQ(Actions::downloadsFolder(settings, downloads, home), downloads);
    // Passing nullopt takes the key out of the settings instead of storing an empty path.
    Actions::setDownloadsFolder(settings, std::nullopt);
    EXPECT_FALSE(settings.contains(QString::fromLatin1(Actions::kDownloadsFolderKey)));

    // The person's own folders, under a home of the test's.
    const QByteArray savedHome = qgetenv("HOME");
    // Both variables are kept because the one-argument lookup below depends on the process
    // environment, which later tests in the same process share.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toLocal8Bit());
    // On Linux, Qt reads the person's folder names from user-dirs.dirs in XDG_CONFIG_HOME, or in
    // .config under HOME when that is unset. Without this line a setting of the machine could name
    // a folder outside the test's home.
    qunsetenv("XDG_CONFIG_HOME");
    // The result is kept and compared after the environment has been put back, so the comparison
    // itself runs under the restored variables.
    const QString found = Actions::downloadsFolder(settings);
    qputenv("HOME", savedHome);
    // qgetenv gives an empty array for an unset variable too, so an empty value is restored by
    // unsetting it.
    if (savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
    EXPECT_EQ(found, downloads);
}

TEST(AssetSaving, SavesAreNumberedAndSaveAsReplacesOnlyWithACompleteCopy)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("out")));
    const QString out = dir.filePath(QStringLiteral("out"));
    writeFile(dir.filePath(QStringLiteral("media.mp4")), "video bytes");
    GeneratedAsset video = assetOf(MediaKind::video, QStringLiteral("Harbour"));
    // A local file as the source means the saves below copy from disk and need no server.
    video.localURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("media.mp4")));

    // The returned path is the name really used. The second save of the same piece finds
    // "Harbour.mp4" taken and gets "Harbour 2.mp4" instead of writing over it.
    EXPECT_EQ(run(Actions::saveToDownloads(video, out)), QDir(out).filePath(QStringLiteral("Harbour.mp4")));
    EXPECT_EQ(run(Actions::saveToDownloads(video, out)), QDir(out).filePath(QStringLiteral("Harbour 2.mp4")));
    EXPECT_EQ(readFile(QDir(out).filePath(QStringLiteral("Harbour 2.mp4"))), QByteArray("video bytes"));

    const QString target = QDir(out).filePath(QStringLiteral("chosen.mp4"));
    writeFile(target, "old");
    // Here the caller has named the exact file, so it is replaced and no number is added, unlike
    // in saveToDownloads.
    run(Actions::saveCopy(video, target));
    EXPECT_EQ(readFile(target), QByteArray("video bytes"));

    // A source that opens but cannot be read: the save fails and the file already there stays whole.
    writeFile(target, "old");
    GeneratedAsset unreadable = video;
    // On Linux this file opens for reading, but a read at its start fails because nothing is
    // mapped at address zero. The failure therefore comes after a successful open, the moment at
    // which a copy written straight onto the target would already have emptied it.
    unreadable.localURL = QUrl::fromLocalFile(QStringLiteral("/proc/self/mem"));
    EXPECT_THROW(run(Actions::saveCopy(unreadable, target)), MediaFileError);
    EXPECT_EQ(readFile(target), QByteArray("old"));
    // Three files are expected: "Harbour.mp4", "Harbour 2.mp4" and "chosen.mp4". Hidden files are
    // counted too, so a partial copy left behind by the failed save would make it four.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3) << QDir(out).entryList(QDir::Files | QDir::Hidden).join(u", ").toStdString();

    // Without a file or an address there is nothing to copy.
    EXPECT_THROW(run(Actions::saveToDownloads(assetOf(MediaKind::image, QStringLiteral("none")), out)), MediaFileError);
}

// The failure lines of saves (My work's and Create's) and of a connection's sign-in follow the language table.
TEST(AssetSaving, FailureTextsComeFromTheLanguageTable)
{
    // The English text is the key of each entry. The bracketed replacements cannot be mistaken for
    // the built-in texts, so a message that went past the table shows up. The table applies to the
    // whole process and has to be reset at the end of the test.
    setApplicationTableForTesting(QHash<QString, QString>{
        {QStringLiteral("The file doesn't exist."), QStringLiteral("[no such file]")},
        {QStringLiteral("The server returned a bad response."), QStringLiteral("[bad response]")},
        {QStringLiteral("The file couldn't be saved."), QStringLiteral("[not saved]")},
        {QStringLiteral("The folder could not be made."), QStringLiteral("[no folder]")},
        {QStringLiteral("Authorization timed out. Connect the service again."), QStringLiteral("[timed out]")},
        {QStringLiteral("Authorization was denied."), QStringLiteral("[denied]")},
        {QStringLiteral("The authentication header is not safe: "), QStringLiteral("[unsafe header] ")},
    });
    EXPECT_EQ(MediaFileError(MediaFileError::Case::fileNoSuchFile).message(), QStringLiteral("[no such file]"));
    EXPECT_EQ(MediaFileError(MediaFileError::Case::badServerResponse).message(), QStringLiteral("[bad response]"));
    EXPECT_EQ(MediaFileError(MediaFileError::Case::writeFailed).message(), QStringLiteral("[not saved]"));
    // A system's own words stay as they came.
    EXPECT_EQ(MediaFileError(MediaFileError::Case::writeFailed, QStringLiteral("No space left on device")).message(),
        QStringLiteral("No space left on device"));
    // Something thrown that is not a MediaFileError, here a plain int, gets the general line about
    // saving. A MediaFileError keeps its own message, as the next check shows.
    EXPECT_EQ(mediaFileFailureText(std::make_exception_ptr(42)), QStringLiteral("[not saved]"));
    EXPECT_EQ(mediaFileFailureText(std::make_exception_ptr(MediaFileError(MediaFileError::Case::fileNoSuchFile))),
        QStringLiteral("[no such file]"));

    // A save into a folder that cannot be made (its place is a file).
    QTemporaryDir folder;
    // A folder cannot be made beneath a plain file, whatever rights the test runs with, so the
    // failure is certain.
    const QString blocker = QDir(folder.path()).filePath(QStringLiteral("taken"));
    writeFile(blocker, "a file");
    writeFile(QDir(folder.path()).filePath(QStringLiteral("media.mp4")), "video bytes");
    // Caught by hand because the message is checked as well as the type.
    try {
        run(Actions::copyIntoFolder(QDir(folder.path()).filePath(QStringLiteral("media.mp4")),
            QDir(blocker).filePath(QStringLiteral("inside")), QStringLiteral("Harbour.mp4")));
        // ADD_FAILURE lets the test run on, so the table is still reset below.
        ADD_FAILURE() << "the copy went through";
    } catch (const MediaFileError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("[no folder]"));
    }

    EXPECT_EQ(MCPAuthorizationError::oauthTimedOut().message(), QStringLiteral("[timed out]"));
    // A denial without details gives the bare sentence from the table.
    EXPECT_EQ(MCPAuthorizationError::oauthDenied(QString()).message(), QStringLiteral("[denied]"));
    // The table's key ends in a colon and a blank, and the header's name is added after the
    // translated beginning. The key must keep that trailing blank or it would no longer match.
    EXPECT_EQ(MCPAuthorizationError::invalidHeader(QStringLiteral("Host")).message(), QStringLiteral("[unsafe header] Host"));
    // Takes the test's table away again; without this, later tests in the process would get the
    // bracketed texts. The check after it shows the built-in text is back.
    setApplicationTableForTesting(std::nullopt);
    EXPECT_EQ(MediaFileError(MediaFileError::Case::fileNoSuchFile).message(), QStringLiteral("The file doesn't exist."));
}

TEST(AssetSoundtrack, OfferedForAShortHttpsVideoWhenTheMusicToolTakesVideos)
{
    // The tool qualifies because "video_urls" is a key of its schema's properties.
    const MCPTool takesVideos = musicTool(R"({"type":"object","properties":{"video_urls":{"type":"array"}}})");
    const QUrl https(QStringLiteral("https://cdn.example/v.mp4"));
    struct Case {
        const char *name;
        MediaKind kind;
        std::optional<double> duration;
        QUrl url;
        std::optional<MCPTool> tool;
        bool offered;
    };
    // The limit is 241 seconds inclusive and is compared with the fraction: 241 passes, 241.5 does
    // not, so the length is not rounded down first. An unknown length does not rule a video out.
    // In the last row "video_urls" is an element of a list and not a property's name, so it does
    // not count.
    const Case cases[] = {
        {"241 s", MediaKind::video, 241, https, takesVideos, true},
        {"242 s", MediaKind::video, 242, https, takesVideos, false},
        {"241.5 s", MediaKind::video, 241.5, https, takesVideos, false},
        {"unknown length", MediaKind::video, std::nullopt, https, takesVideos, true},
        {"a picture", MediaKind::image, 3, https, takesVideos, false},
        {"an http address", MediaKind::video, 10, QUrl(QStringLiteral("http://cdn.example/v.mp4")), takesVideos, false},
        {"no music tool", MediaKind::video, 10, https, std::nullopt, false},
        {"a tool without video_urls", MediaKind::video, 10, https, musicTool(R"({"properties":{"prompt":{}}})"), false},
        {"properties not an object", MediaKind::video, 10, https, musicTool(R"({"properties":["video_urls"]})"), false},
    };
    for (const Case &c : cases) {
        GeneratedAsset asset = assetOf(c.kind, QStringLiteral("v"), c.url);
        asset.duration = c.duration;
        EXPECT_EQ(Actions::soundtrackSource(asset, c.tool).has_value(), c.offered) << c.name;
    }
    // The source address is http, which on its own gives no offer, but the download address is
    // https and is taken instead. One unsuitable address does not end the search.
    GeneratedAsset downloadOnly = assetOf(MediaKind::video, QStringLiteral("v"), QUrl(QStringLiteral("http://cdn.example/v.mp4")));
    downloadOnly.downloadURL = https;
    EXPECT_EQ(Actions::soundtrackSource(downloadOnly, takesVideos), std::optional<QUrl>(https));
}

TEST(AssetSharing, OnlyShortPlainMediaIDsGiveALinkAndANotice)
{
    // The longest id accepted; one more character, as in the id64 + u'a' row, is refused.
    const QString id64(64, u'a');
    struct Case {
        std::optional<QString> id;
        bool shareable;
    };
    // Letters and digits count only in ASCII: "é" is a letter and still refused. Slash, question
    // mark and blank would change the address the id is put into, and dash and underscore are
    // refused with them. A null text and a missing id are treated alike.
    const Case cases[] = {
        {QStringLiteral("abc123"), true}, {QStringLiteral("ABCxyz09"), true}, {id64, true},
        {QString(), false}, {std::nullopt, false}, {id64 + u'a', false}, {QStringLiteral("a/b"), false},
        {QStringLiteral("a-b"), false}, {QStringLiteral("a_b"), false}, {QStringLiteral("a b"), false},
        {QStringLiteral("é"), false}, {QStringLiteral("abc?x=1"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Actions::isShareableMediaID(c.id), c.shareable) << c.id.value_or(QStringLiteral("<none>")).toStdString();
        // The notice depends on the same rule as the id check, so the two answers must agree for
        // each row.
        EXPECT_EQ(Actions::shareNoticeURL(c.id, QStringLiteral("vemaris.com")).has_value(), c.shareable);
    }
    EXPECT_EQ(Actions::shareNoticeURL(QStringLiteral("abc123"), QStringLiteral("vemaris.com")),
        std::optional(QUrl(QStringLiteral("https://vemaris.com/api/media_share/abc123/shared"))));

    // Builds the page address of a piece with the given kind and remote id, so the checks below
    // vary just these two.
    const auto page = [](MediaKind kind, const char *id) {
        GeneratedAsset asset = assetOf(kind, QStringLiteral("t"));
        asset.remoteID = QString::fromUtf8(id);
        return Actions::publicPageURL(asset, QStringLiteral("vemaris.com"));
    };
    // The kind picks the path: "/p/" for a picture, "/video/" for a video. Sounds and unknown
    // kinds have no page even with a good id, and a picture with the id "a-b" has none either.
    EXPECT_EQ(page(MediaKind::image, "abc123"), std::optional(QUrl(QStringLiteral("https://vemaris.com/p/abc123"))));
    EXPECT_EQ(page(MediaKind::video, "abc123"), std::optional(QUrl(QStringLiteral("https://vemaris.com/video/abc123"))));
    EXPECT_EQ(page(MediaKind::audio, "abc123"), std::nullopt);
    EXPECT_EQ(page(MediaKind::unknown, "abc123"), std::nullopt);
    EXPECT_EQ(page(MediaKind::image, "a-b"), std::nullopt);
    // An empty title is replaced by the product's name, while blanks around a real title are kept.
    // File names differ here: downloadFileName trims them.
    EXPECT_EQ(Actions::shareTitle(assetOf(MediaKind::image, QString())), QStringLiteral("Vemaris"));
    EXPECT_EQ(Actions::shareTitle(assetOf(MediaKind::image, QStringLiteral(" Own "))), QStringLiteral(" Own "));

    // An id that is not shareable sends nothing.
    QNetworkAccessManager network;
    Actions::reportShared(QStringLiteral("a/b"), QStringLiteral("vemaris.com"), network);
    // QNetworkAccessManager makes its replies as its own children, so an empty list means that no
    // request was started.
    EXPECT_TRUE(network.findChildren<QNetworkReply *>().isEmpty());
}

TEST(AssetDrag, ALocalFileIsDraggedAsAFileElseItsHttpsAddress)
{
    // No such file is made; the test is about which address goes into the drag.
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/tmp/piece.mp4"));
    const QUrl https(QStringLiteral("https://cdn.example/piece.mp4"));
    GeneratedAsset video = assetOf(MediaKind::video, QStringLiteral("piece"), https);

    // The caller owns the returned data, so the test keeps it in a unique_ptr.
    std::unique_ptr<QMimeData> file(Actions::dragMimeData(video, local));
    ASSERT_TRUE(file);
    // The local file is used although the piece has an https address as well.
    EXPECT_EQ(file->urls(), QList<QUrl>{local});

    std::unique_ptr<QMimeData> link(Actions::dragMimeData(video, std::nullopt));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->urls(), QList<QUrl>{https});
    // The address is also there as plain text, so a target that takes text but no links can
    // receive it too.
    EXPECT_EQ(link->text(), https.toString());
    EXPECT_TRUE(link->hasFormat(QStringLiteral("text/uri-list")));

    // The kind is checked as well as the address: an unknown kind gives no drag even with a local
    // file at hand.
    EXPECT_EQ(Actions::dragMimeData(assetOf(MediaKind::unknown, QStringLiteral("u"), https), local), nullptr);
    // Without a local file an http address is not enough, and the result is null. A caller has to
    // check for that before starting a drag.
    EXPECT_EQ(Actions::dragMimeData(assetOf(MediaKind::image, QStringLiteral("h"), QUrl(QStringLiteral("http://x.example/a.png"))),
                  std::nullopt),
        nullptr);

    std::unique_ptr<QMimeData> copied(Actions::copiedFileMimeData(QStringLiteral("/tmp/a b.png")));
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png"))});
    // Linux file managers read this format to learn whether files were copied or cut: the first
    // line is the action, the next the file's address. The address must be percent-encoded, so the
    // blank in "a b.png" becomes "%20", and no line break follows it.
    EXPECT_EQ(copied->data(QStringLiteral("x-special/gnome-copied-files")), QByteArray("copy\nfile:///tmp/a%20b.png"));
}
