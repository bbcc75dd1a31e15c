/*
 * Checks how a media address or a generated asset becomes a path on disk, and which candidate a
 * lookup returns. The clip tests build a path with ClipCache::filePath and question
 * ClipCache::localClipURL before and after a file is put there; the asset tests do the same with
 * localMediaFileName and existingLocalMediaFile. Most lookups take their folder and language from
 * a MediaCacheSettings over a temporary folder. One lookup depends on the program-wide AppLanguage
 * instead, which has to be put back afterwards.
 */
#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaCache.h"
#include "Tessary/platform/AppInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// A failed ASSERT_TRUE leaves only this helper: it records the failure, and the calling test goes
// on.
void writeMediaTestFile(const QString &path)
{
    // QFile creates the file but not its folders, and the "media-files" folder used below does not
    // exist until this call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough, but it must be there: an empty file counts as absent in the asset
    // lookup.
    file.write("x");
}

// The lambda keeps the pointer and reads it at each call, so `language` must outlive the settings.
// String literals do.
MediaCacheSettings mediaTestSettings(const QString &folder, const char *language = "en")
{
    return {folder, ContentStorage::service(), [language] { return QString::fromLatin1(language); }};
}

} // namespace

TEST(MediaCache, RootAndKeys)
{
    EXPECT_EQ(sha256Hex(u"abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Both arguments are the single character U+00E9, one from a UTF-16 literal and one decoded
    // from UTF-8, so the digests must agree.
    EXPECT_EQ(sha256Hex(u"é"), sha256Hex(QString::fromUtf8("\xc3\xa9")));
    const QUrl clips = cachesFolderURL(QStringLiteral("clips"));
    EXPECT_TRUE(clips.isLocalFile());
    EXPECT_TRUE(clips.toLocalFile().endsWith(u'/' + AppInfo::current().bundleId + QStringLiteral("/clips/")));
    // Asking for a folder's address must not create the folder. The name has to stay unused
    // elsewhere for this to prove anything.
    EXPECT_FALSE(QFileInfo::exists(cachesFolderURL(QStringLiteral("never-made-by-a-lookup")).toLocalFile()));
}

TEST(ClipCacheFiles, NamesKeepShortPlainExtensions)
{
    // The extension comes from the last part of the path, in its own case. A query (".avi"), a dot
    // in a folder ("u.x"), nine letters or an encoded slash do not supply one, and the name then
    // ends in mp4.
    const struct {
        const char *url;
        const char *extension;
    } cases[] = {
        {"https://media.vemaris.com/u/a.mp4", "mp4"},   {"https://media.vemaris.com/u/a.MOV", "MOV"},
        {"https://media.vemaris.com/u/a", "mp4"},       {"https://media.vemaris.com/u/a.webm?x=1.avi", "webm"},
        {"https://media.vemaris.com/u/a.abcdefghi", "mp4"}, {"https://media.vemaris.com/u/a.m%2Fv", "mp4"},
        {"https://media.vemaris.com/u.x/a", "mp4"},     {"https://media.vemaris.com/u/.mp4", "mp4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        const QString name = QFileInfo(ClipCache::filePath(url, QStringLiteral("/c"))).fileName();
        EXPECT_EQ(name, sha256Hex(url.toString(QUrl::FullyEncoded)) + u'.' + QString::fromLatin1(c.extension));
    }
    // The query is part of the hashed address, so two versions of one clip get two files.
    EXPECT_NE(ClipCache::filePath(QUrl(QStringLiteral("https://a.example/c.mp4?v=1")), QStringLiteral("/c")),
              ClipCache::filePath(QUrl(QStringLiteral("https://a.example/c.mp4?v=2")), QStringLiteral("/c")));
}

// The order matters: the stream addresses are checked while the folder is still empty, because a
// stored copy wins over them. Language matching ignores case and region, so "RU-ru" selects the
// storage address, which also drops the query.
TEST(ClipCacheFiles, LookupGivesFileCopyOrStreamAddress)
{
    QTemporaryDir folder;
    const QUrl clip(QStringLiteral("https://media.vemaris.com/u/lookup.mp4?t=1"));
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/no/such/file.mp4"));
    EXPECT_EQ(ClipCache::localClipURL(file, mediaTestSettings(folder.path())), file);
    EXPECT_EQ(ClipCache::localClipURL(clip, mediaTestSettings(folder.path(), "en-US")), clip);
    EXPECT_EQ(ClipCache::localClipURL(clip, mediaTestSettings(folder.path(), "RU-ru")),
              QUrl(QStringLiteral("https://storage.vemaris.com/vemaris/u/lookup.mp4")));
    writeMediaTestFile(ClipCache::filePath(clip, folder.path()));
    EXPECT_EQ(ClipCache::localClipURL(clip, mediaTestSettings(folder.path(), "ru")),
              QUrl::fromLocalFile(ClipCache::filePath(clip, folder.path())));

    // The program's own lookup follows the interface language chosen in the program.
    AppLanguage::setChosen(QStringLiteral("ru"));
    EXPECT_EQ(ClipCache::localClipURL(QUrl(QStringLiteral("https://cdn.vemaris.com/u/other.mp4"))),
              QUrl(QStringLiteral("https://storage.vemaris.com/vemaris/u/other.mp4")));
    // The choice is shared by the whole process and would otherwise reach later tests.
    AppLanguage::setChosen(std::nullopt);
}

// The limit is 100 UTF-8 bytes, not characters. Trimming takes effect before replacement: the
// newline ending " a\tb\x01c\n" leaves no dash, while the tab and the control character inside
// become one each.
TEST(LocalMediaFileNames, CleanedTitles)
{
    // In the last case below, 99 + 1 + 2 = 102 bytes: a cut at byte 100 would keep the bare "e"
    // and lose its accent, so 99 letters remain.
    const QString longTitle = QString(98, u'a') + QStringLiteral("\U0001F600b") + QString(200, u'c');
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {QStringLiteral("Sky/line: take 2"), QStringLiteral("Sky-line- take 2")},
        {QStringLiteral("  \n "), QStringLiteral("vemaris")},
        {QString(), QStringLiteral("vemaris")},
        {QStringLiteral(" a\tb\x01" "c\n"), QStringLiteral("a-b-c")},
        {QStringLiteral("Café ☕"), QStringLiteral("Café ☕")},
        // The emoji (4 bytes) would end at byte 102: the cut falls before it.
        {longTitle, QString(98, u'a')},
        {QString(300, u'x'), QString(100, u'x')},
        // "e" with a combining accent is one character: never split from its accent.
        {QString(99, u'e') + QStringLiteral("e\u0301"), QString(99, u'e')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString cleaned = cleanedMediaFileTitle(c.title);
        EXPECT_EQ(cleaned, c.expected);
        EXPECT_LE(cleaned.toUtf8().size(), 100);
    }
    GeneratedAsset asset;
    // The id appears in the file name in capitals and without braces, followed by the cleaned
    // title.
    asset.id = QUuid(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    asset.title = QStringLiteral("a/b");
    asset.kind = MediaKind::video;
    EXPECT_EQ(localMediaFileName(asset), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301-a-b.mp4"));
}

TEST(LocalMediaFileNames, ExistingFileLookup)
{
    QTemporaryDir folder;
    const MediaCacheSettings settings = mediaTestSettings(folder.filePath(QStringLiteral("media-files")));
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.title = QStringLiteral("First");
    asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/u/a.png"));
    EXPECT_EQ(existingLocalMediaFile(asset, settings), std::nullopt);

    // Worked out under the first title and kept, so the end of the test can still find this file
    // after the rename.
    const QString copy = QDir(settings.folder).filePath(localMediaFileName(asset));
    writeMediaTestFile(copy);
    EXPECT_EQ(existingLocalMediaFile(asset, settings), QUrl::fromLocalFile(copy));

    // The asset's own file wins over the copy; a missing one does not count.
    asset.localURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png")));
    EXPECT_EQ(existingLocalMediaFile(asset, settings), QUrl::fromLocalFile(copy));
    const QString own = folder.filePath(QStringLiteral("own.png"));
    writeMediaTestFile(own);
    asset.localURL = QUrl::fromLocalFile(own);
    EXPECT_EQ(existingLocalMediaFile(asset, settings), QUrl::fromLocalFile(own));
    // An empty file is absent, the asset's own as well as the copy.
    QFile::resize(own, 0);
    EXPECT_EQ(existingLocalMediaFile(asset, settings), QUrl::fromLocalFile(copy));
    QFile::resize(copy, 0);
    EXPECT_EQ(existingLocalMediaFile(asset, settings), std::nullopt);
    // Filled again so that the next empty result can only come from the new title, not from an
    // empty copy.
    writeMediaTestFile(copy);

    // A new title names another copy; the earlier file stays.
    asset.localURL.reset();
    asset.title = QStringLiteral("Renamed");
    EXPECT_EQ(existingLocalMediaFile(asset, settings), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(copy));
}
