// Downloads into a film folder from the stand-in's media host: reuse by name without a request, a new address as a
// new file, errors that carry the status, refused schemes and broken transfers that leave nothing behind.

#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/film/FilmMediaNames.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace tessary::editlab::filmbridge {
namespace {

using test::QAService;

class FilmDownloadService : public ::testing::Test {
protected:
    void SetUp() override { m_service.reset(); }

    [[nodiscard]] QUrl mediaURL(const QString &key) const
    {
        return m_service.httpBase().resolved(QUrl(QStringLiteral("/media/") + key));
    }
    void put(const QString &key, const QByteArray &body) const
    {
        m_service.controlRequest("PUT", QStringLiteral("/__media/objects/") + key, body);
    }
    void rule(const QJsonObject &rule) const
    {
        m_service.controlRequest("POST", QStringLiteral("/__media/rules"), QJsonDocument(rule).toJson(QJsonDocument::Compact));
    }
    [[nodiscard]] int requests(const QString &key) const
    {
        return int(m_service.log(0, QStringLiteral("/media/") + key).size());
    }
    [[nodiscard]] QStringList files() const
    {
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString fetch(const QUrl &address, const QString &stem = QStringLiteral("scene-3-abcdefgh"))
    {
        return test::run(download(&m_network, address, m_folder.path(), stem));
    }
    // The message a failed download gives.
    std::optional<QString> failure(const QUrl &address)
    {
        try {
            (void)fetch(address);
        } catch (const EditLabError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    QAService m_service;
    QTemporaryDir m_folder;
    QNetworkAccessManager m_network;
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST_F(FilmDownloadService, AFileOfTheSameNameIsReusedAndANewAddressIsANewFile)
{
    put(QStringLiteral("u/take1"), QByteArray(50'000, '1'));
    put(QStringLiteral("u/take2.mov"), QByteArray(40'000, '2'));
    const QUrl first = mediaURL(QStringLiteral("u/take1"));

    const QString path = fetch(first);
    EXPECT_EQ(path, QDir(m_folder.path()).filePath(mediaFileName(QStringLiteral("scene-3-abcdefgh"), first)));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".mp4")));
    EXPECT_EQ(bytesOf(path), QByteArray(50'000, '1'));
    EXPECT_EQ(requests(QStringLiteral("u/take1")), 1);
    // Again: the name alone says it is there.
    EXPECT_EQ(fetch(first), path);
    EXPECT_EQ(requests(QStringLiteral("u/take1")), 1);

    // A new take of the scene: a new file beside the old one.
    const QString second = fetch(mediaURL(QStringLiteral("u/take2.mov")));
    EXPECT_NE(second, path);
    EXPECT_TRUE(second.endsWith(QStringLiteral(".mov")));
    EXPECT_EQ(bytesOf(second), QByteArray(40'000, '2'));
    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(bytesOf(path), QByteArray(50'000, '1'));

    // A file already there under the name is taken as it is, without a request.
    const QUrl third = mediaURL(QStringLiteral("u/take3.mp4"));
    QFile kept(QDir(m_folder.path()).filePath(mediaFileName(QStringLiteral("scene-3-abcdefgh"), third)));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("mine");
    kept.close();
    EXPECT_EQ(bytesOf(fetch(third)), QByteArray("mine"));
    EXPECT_EQ(requests(QStringLiteral("u/take3.mp4")), 0);
}

TEST_F(FilmDownloadService, FailuresCarryTheirCauseAndLeaveNoFile)
{
    put(QStringLiteral("u/broken.mp4"), QByteArray(300'000, 'b'));
    rule({{"path", "/media/u/broken.mp4"}, {"status", 500}});
    EXPECT_EQ(failure(mediaURL(QStringLiteral("u/broken.mp4"))), QStringLiteral("Scene clip could not be fetched (HTTP 500)."));
    EXPECT_EQ(requests(QStringLiteral("u/broken.mp4")), 1);
    EXPECT_EQ(files(), QStringList());

    // Cut off after the first bytes: neither the file nor a piece of it stays.
    put(QStringLiteral("u/cut.mp4"), QByteArray(300'000, 'c'));
    rule({{"path", "/media/u/cut.mp4"}, {"dropAfterBytes", 1000}});
    const std::optional<QString> cut = failure(mediaURL(QStringLiteral("u/cut.mp4")));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->startsWith(QStringLiteral("Scene clip could not be fetched: "))) << cut->toStdString();
    // We ask once; the network stack may send a GET once more by itself when a reused connection drops under it.
    EXPECT_GE(requests(QStringLiteral("u/cut.mp4")), 1);
    EXPECT_LE(requests(QStringLiteral("u/cut.mp4")), 2);
    EXPECT_EQ(files(), QStringList());
}

TEST_F(FilmDownloadService, OnlyLinksTheMediaRuleFetchesAreDownloadedAndTheRefusalNamesTheHost)
{
    QFile local(m_folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("secret");
    local.close();
    const std::pair<QUrl, const char *> refused[] = {
        {QUrl::fromLocalFile(local.fileName()), "file:"},
        {QUrl(QStringLiteral("ftp://127.0.0.1/u/a.mp4")), "127.0.0.1"},
        {QUrl(QStringLiteral("http://media.vemaris.com/u/a.mp4")), "media.vemaris.com"},
        {QUrl(QStringLiteral("http://192.168.0.7/u/a.mp4")), "192.168.0.7"},
        {QUrl(QStringLiteral("data:video/mp4;base64,AAAA")), "data:"},
    };
    for (const auto &[address, host] : refused) {
        SCOPED_TRACE(address.toString().toStdString());
        EXPECT_EQ(failure(address), QStringLiteral("Scene clip could not be fetched: Media from “%1” are not fetched: only "
                                                   "secure (https) addresses, and plain http from this computer, are.")
                                        .arg(QString::fromLatin1(host)));
        EXPECT_EQ(files(), QStringList{QStringLiteral("secret.txt")});
    }
    // Plain http from this computer (the stand-in's loopback listener) is fetched, in every build.
    put(QStringLiteral("u/here.mp4"), QByteArray(1000, 'h'));
    EXPECT_EQ(bytesOf(fetch(mediaURL(QStringLiteral("u/here.mp4")))), QByteArray(1000, 'h'));
    // A stem that would leave the folder is no name.
    EXPECT_THROW((void)fetch(mediaURL(QStringLiteral("u/a.mp4")), QStringLiteral("../scene-1-a")), EditLabError);
    EXPECT_EQ(requests(QStringLiteral("u/a.mp4")), 0);
}

} // namespace
} // namespace tessary::editlab::filmbridge
