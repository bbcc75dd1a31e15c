/*
 * Checks how a generated asset becomes a file on disk: an existing local file is used as it is,
 * anything else is downloaded once into the cache folder and reused. The fixture holds the
 * service, a network manager and a temporary folder, and each test fills in just the asset
 * addresses it is about. Files are compared by name and bytes, and the service's log shows which
 * requests were made. Failures are compared by the case of the MediaFileError.
 */
#include "Tessary/media/LocalMediaFiles.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

using namespace tessary;
using tessary::test::QAService;

class LocalMediaFilesService : public ::testing::Test {
protected:
    // Clears the service before each test, so the log counts below start from zero.
    void SetUp() override { m_service.reset(); }

    // Names a folder that does not exist yet; making it is left to the code under test.
    [[nodiscard]] MediaCacheSettings settings() const
    {
        return {m_folder.filePath(QStringLiteral("media-files")), ContentStorage::service(),
            [] { return QStringLiteral("en"); }};
    }
    [[nodiscard]] QUrl mediaURL(const QString &key) const
    {
        return m_service.httpBase().resolved(QUrl(QStringLiteral("/media/") + key));
    }
    // The fixed id makes the file name predictable, and the colon in the title is a character the
    // name has to replace. No address is set, so each test decides where the media is.
    [[nodiscard]] GeneratedAsset asset() const
    {
        GeneratedAsset made;
        made.id = QUuid(QStringLiteral("{0b6f6d1e-1c2d-4e5f-8a9b-0c1d2e3f4a5b}"));
        made.title = QStringLiteral("Harbour: dawn");
        made.kind = MediaKind::image;
        return made;
    }
    QUrl fetch(const GeneratedAsset &made) { return test::run(localMediaFile(made, settings(), &m_network)); }
    // Runs a fetch that is expected to throw and returns the error's case. If nothing is thrown,
    // ADD_FAILURE fails the test but does not leave the function, so a value has to be returned;
    // which one no longer matters.
    MediaFileError::Case failure(const GeneratedAsset &made)
    {
        try {
            fetch(made);
        } catch (const MediaFileError &error) {
            return error.errorCase();
        }
        ADD_FAILURE() << "no MediaFileError";
        return MediaFileError::Case::writeFailed;
    }
    // A folder that was never made lists as empty, so this also works when nothing was written.
    [[nodiscard]] QStringList files() const
    {
        return QDir(settings().folder).entryList(QDir::Files | QDir::Hidden);
    }

    QAService m_service;
    QTemporaryDir m_folder;
    QNetworkAccessManager m_network;
};

TEST_F(LocalMediaFilesService, DownloadsOnceAndReusesTheCopy)
{
    m_service.controlRequest("PUT", QStringLiteral("/__media/objects/u/harbour.JPEG"), "JPEGBYTES");
    GeneratedAsset made = asset();
    made.thumbnailURL = mediaURL(QStringLiteral("u/harbour.JPEG"));
    // Only a thumbnail: it is the media, named by the kind's extension since it is not the download or source.
    const QUrl copy = fetch(made);
    // The id is in capitals without braces, the colon has become a dash, and the ending is png for
    // an image although the address ends in JPEG.
    EXPECT_EQ(copy.toLocalFile(), QDir(settings().folder).filePath(QStringLiteral("0B6F6D1E-1C2D-4E5F-8A9B-0C1D2E3F4A5B-Harbour- dawn.png")));
    EXPECT_EQ(test::fileBytes(copy.toLocalFile()), QByteArray("JPEGBYTES"));
    EXPECT_EQ(fetch(made), copy);
    // Still one request after two fetches: the second was answered by the copy.
    EXPECT_EQ(m_service.log().size(), 1);
    EXPECT_EQ(existingLocalMediaFile(made, settings()), copy);

    // An empty copy (what a power cut can leave of the rename) is no copy: it is fetched again and replaced.
    QFile::resize(copy.toLocalFile(), 0);
    // The lookup without network gives nothing for the emptied file, so callers do not get a path
    // to an empty picture.
    EXPECT_EQ(existingLocalMediaFile(made, settings()), std::nullopt);
    EXPECT_EQ(fetch(made), copy);
    EXPECT_EQ(m_service.log().size(), 2);
    EXPECT_EQ(test::fileBytes(copy.toLocalFile()), QByteArray("JPEGBYTES"));
}

TEST_F(LocalMediaFilesService, FailuresTellTheirCaseAndLeaveNoFile)
{
    // The service makes up a body of 400,000 bytes, and the rule below drops the connection after
    // 5000.
    m_service.controlRequest("POST", QStringLiteral("/__media/objects/u/cut.mp4?bytes=400000"));
    m_service.controlRequest("POST", QStringLiteral("/__media/rules"),
                             QJsonDocument(QJsonObject{{"path", "/media/u/cut.mp4"}, {"dropAfterBytes", 5000}}).toJson());

    // An asset without any address has nothing to fetch.
    GeneratedAsset none = asset();
    EXPECT_EQ(failure(none), MediaFileError::Case::fileNoSuchFile);

    // A local address that leads nowhere ends the search; the thumbnail is not used in its place.
    GeneratedAsset gone = asset();
    gone.localURL = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("gone.png")));
    gone.thumbnailURL = mediaURL(QStringLiteral("u/never-asked.png"));
    EXPECT_EQ(failure(gone), MediaFileError::Case::fileNoSuchFile);

    GeneratedAsset missing = asset();
    missing.downloadURL = mediaURL(QStringLiteral("u/missing.png"));
    EXPECT_EQ(failure(missing), MediaFileError::Case::badServerResponse);

    // A body that breaks off is reported under the same case as a refused answer.
    GeneratedAsset cut = asset();
    cut.kind = MediaKind::video;
    cut.sourceURL = mediaURL(QStringLiteral("u/cut.mp4"));
    EXPECT_EQ(failure(cut), MediaFileError::Case::badServerResponse);

    // The missing file and the cut one were asked for, the thumbnail of the gone file never. The network stack may
    // send the cut request again on its own when the dropped connection was a reused one, so paths are compared.
    QStringList asked;
    for (const test::QAServiceLogEntry &entry : m_service.log())
        if (!asked.contains(entry.path))
            asked.push_back(entry.path);
    // Sorted, so the comparison does not depend on the order of the requests.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("/media/u/cut.mp4"), QStringLiteral("/media/u/missing.png")}));
    EXPECT_EQ(files(), QStringList());

    // A folder that cannot be made (a file stands in its way): the write fails with the system's text.
    QFile blocker(m_folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_service.controlRequest("PUT", QStringLiteral("/__media/objects/u/ok.png"), "PNG");
    GeneratedAsset blocked = asset();
    blocked.sourceURL = mediaURL(QStringLiteral("u/ok.png"));
    MediaCacheSettings unwritable = settings();
    // The path runs through a regular file, so the folder cannot be made whatever rights the test
    // runs with.
    unwritable.folder = m_folder.filePath(QStringLiteral("blocker/media-files"));
    try {
        test::run(localMediaFile(blocked, unwritable, &m_network));
        ADD_FAILURE() << "the copy was written below a file";
    } catch (const MediaFileError &error) {
        EXPECT_EQ(error.errorCase(), MediaFileError::Case::writeFailed);
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_F(LocalMediaFilesService, OwnLocalFileWinsWithoutARequest)
{
    const QString own = m_folder.filePath(QStringLiteral("own.png"));
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("OWN");
    file.close();
    GeneratedAsset made = asset();
    // Both addresses are set, and the local file comes before the download.
    made.localURL = QUrl::fromLocalFile(own);
    made.downloadURL = mediaURL(QStringLiteral("u/remote.png"));
    EXPECT_EQ(fetch(made), QUrl::fromLocalFile(own));
    // With the local address gone, a download address that is itself a local file is returned
    // directly, not copied into the cache folder.
    made.localURL.reset();
    made.downloadURL = QUrl::fromLocalFile(own);
    EXPECT_EQ(fetch(made), QUrl::fromLocalFile(own));
    EXPECT_EQ(m_service.log().size(), 0);
}
