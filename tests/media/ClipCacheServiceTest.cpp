/*
 * Drives the clip cache and the candidate fetcher against a local HTTP service, whose stored
 * objects and answers each test scripts through control requests. A test first uploads objects and
 * adds rules, then runs a fetch to its end. It compares the result with the bytes on disk and with
 * the requests in the service's log. The log is shared by everything one test does, so counts add
 * up across its steps and the order of fetches matters. The last test uses another fixture, where
 * real HTTPS host names lead to the service.
 */
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaFetch.h"
#include "tests/media/support/MediaHostsNetworkNamespace.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <vector>

using namespace tessary;
using tessary::test::MediaHostsNetworkNamespace;
using tessary::test::QAService;

namespace {

// The key is bare here, while the object is fetched under /media/: key "u/cut.mp4" answers at
// "/media/u/cut.mp4".
void putMediaObject(const QAService &service, const QString &key, const QByteArray &body)
{
    service.controlRequest("PUT", QStringLiteral("/__media/objects/") + key, body);
}

// A rule is matched by its "path", which is the full request path with /media/ and not the object
// key. The other fields change how that path answers.
void addMediaRule(const QAService &service, const QJsonObject &rule)
{
    service.controlRequest("POST", QStringLiteral("/__media/rules"), QJsonDocument(rule).toJson(QJsonDocument::Compact));
}

// Counts from the start of the log, so the number is a running total for the path. A test that
// repeats a fetch has to compare it with an earlier reading.
int requestsFor(const QAService &service, const QString &path)
{
    return int(service.log(0, path).size());
}

// The lambda keeps the pointer, not a copy of the text, so the language string must outlive the
// settings. The callers pass string literals, which last for the whole run.
MediaCacheSettings clipTestSettings(const QString &folder, const char *language = "en")
{
    return {folder, ContentStorage::service(), [language] { return QString::fromLatin1(language); }};
}

} // namespace

class ClipCacheService : public ::testing::Test {
protected:
    // The service is reset before each test because the tests count requests from zero and expect
    // no rules left over from another test.
    void SetUp() override
    {
        m_service.reset();
        m_cache = std::make_unique<ClipCache>(clipTestSettings(m_folder.filePath(QStringLiteral("clips"))));
    }

    [[nodiscard]] QUrl mediaURL(const QString &key) const
    {
        return m_service.httpBase().resolved(QUrl(QStringLiteral("/media/") + key));
    }
    // Hidden files are listed too, so a partial download left under a dot name would also be
    // noticed. A folder that doesn't exist yet gives an empty list, the same as an empty one.
    [[nodiscard]] QStringList clipFiles() const
    {
        return QDir(m_folder.filePath(QStringLiteral("clips"))).entryList(QDir::Files | QDir::Hidden);
    }

    // Members are destroyed in reverse order: the cache goes first, then the folder it writes to,
    // then the service it fetches from.
    QAService m_service;
    QTemporaryDir m_folder;
    std::unique_ptr<ClipCache> m_cache;
};

TEST_F(ClipCacheService, ConcurrentFetchesShareOneDownload)
{
    const QByteArray body = QByteArray(200'000, 'v');
    putMediaObject(m_service, QStringLiteral("u/shared.mp4"), body);
    // The delayed answer keeps the first download open while the other callers join it.
    addMediaRule(m_service, {{"path", "/media/u/shared.mp4"}, {"delayMs", 100}});
    const QUrl clip = mediaURL(QStringLiteral("u/shared.mp4"));

    // Sized once and never grown, because the coroutines below hold pointers to its elements until
    // they finish.
    std::vector<std::optional<QUrl>> results(5);
    std::vector<QCoro::Task<>> fetches;
    for (auto &result : results) {
        // A QCoro task starts running at once, so each call has entered localFile before the loop
        // moves on. The lambda captures nothing on purpose: captures would die with the temporary
        // lambda at the end of this statement, while parameters are kept in the coroutine's frame.
        fetches.push_back([](ClipCache *cache, QUrl url, std::optional<QUrl> *out) -> QCoro::Task<> {
            *out = co_await cache->localFile(url);
        }(m_cache.get(), clip, &result));
    }
    EXPECT_EQ(m_cache->inFlightCount(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return m_cache->inFlightCount() == 0; }));
    for (const auto &result : results)
        EXPECT_EQ(result, QUrl::fromLocalFile(ClipCache::filePath(clip, m_folder.filePath(QStringLiteral("clips")))));
    EXPECT_EQ(test::fileBytes(results.front()->toLocalFile()), body);
    EXPECT_EQ(requestsFor(m_service, QStringLiteral("/media/u/shared.mp4")), 1);

    // A cached clip answers both operations at once, with no request.
    EXPECT_EQ(test::run(m_cache->localFile(clip)), results.front());
    // This call gets only the URL and fresh settings, not the cache object, so the clip has to be
    // found through the folder.
    EXPECT_EQ(ClipCache::localClipURL(clip, clipTestSettings(m_folder.filePath(QStringLiteral("clips")))), results.front());
    EXPECT_EQ(requestsFor(m_service, QStringLiteral("/media/u/shared.mp4")), 1);
}

TEST_F(ClipCacheService, FailedTransfersLeaveNoFileAndAreTriedAgain)
{
    putMediaObject(m_service, QStringLiteral("u/cut.mp4"), QByteArray(300'000, 'c'));
    const QString path = QStringLiteral("/media/u/cut.mp4");
    const QUrl clip = mediaURL(QStringLiteral("u/cut.mp4"));

    // A connection that ends before Qt's HTTP layer has read the head of its answer is one it sends the same GET on
    // once more by itself; on a busy machine the head, the first bytes and the end of a cut body come in one read,
    // and Qt may see the end first. Every fetch of the cache sends at least one request of its own.
    const struct {
        const char *name;
        QJsonObject rule;
        // Upper limit for one fetch: a cut connection may cost 2 requests, while a complete error
        // answer must be final after 1.
        int mostRequests;
    } failures[] = {
        {"dropped body", {{"path", path}, {"dropAfterBytes", 1000}}, 2},
        {"not found", {{"path", path}, {"status", 404}}, 1},
        {"server error", {{"path", path}, {"status", 500}}, 1},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        addMediaRule(m_service, failure.rule);
        // The total keeps growing over the rounds. If the dropped body took 2 requests, the 404
        // round starts at 2 and must end at exactly 3.
        const int before = requestsFor(m_service, path);
        EXPECT_EQ(test::run(m_cache->localFile(clip)), std::nullopt);
        EXPECT_GE(requestsFor(m_service, path), before + 1);
        EXPECT_LE(requestsFor(m_service, path), before + failure.mostRequests);
        EXPECT_EQ(clipFiles(), QStringList());
        // A failed download must leave the in-flight count as well. The next round's lower bound
        // then shows that a new request was really sent.
        EXPECT_EQ(m_cache->inFlightCount(), 0);
    }
    // Clears the failure rules together with the stored objects, which is why the body is uploaded
    // again before the retry.
    m_service.controlRequest("DELETE", QStringLiteral("/__media"));
    putMediaObject(m_service, QStringLiteral("u/cut.mp4"), QByteArray(300'000, 'c'));
    // The same cache object is used as for the failures, so an earlier failure must not be
    // remembered against the URL.
    const auto saved = test::run(m_cache->localFile(clip));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(test::fileBytes(saved->toLocalFile()), QByteArray(300'000, 'c'));
    EXPECT_EQ(clipFiles().size(), 1);
}

TEST_F(ClipCacheService, EmptyCopyLeftByAPowerCutIsFetchedAgain)
{
    const QByteArray body(50'000, 'e');
    putMediaObject(m_service, QStringLiteral("u/empty.mp4"), body);
    const QUrl clip = mediaURL(QStringLiteral("u/empty.mp4"));
    const QString folder = m_folder.filePath(QStringLiteral("clips"));
    const QString path = ClipCache::filePath(clip, folder);
    // Nothing has been fetched yet, so the test makes the clips folder itself before it can plant
    // a file there.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // Opening for writing creates a file of zero bytes. The inner block closes it before the
        // cache looks at it.
        QFile empty(path);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    EXPECT_NE(ClipCache::localClipURL(clip, clipTestSettings(folder)), QUrl::fromLocalFile(path));
    EXPECT_EQ(test::run(m_cache->localFile(clip)), QUrl::fromLocalFile(path));
    EXPECT_EQ(test::fileBytes(path), body);
    EXPECT_EQ(requestsFor(m_service, QStringLiteral("/media/u/empty.mp4")), 1);
    // The new download takes the place of the empty file under the same name, with no second file
    // beside it.
    EXPECT_EQ(clipFiles(), QStringList{QFileInfo(path).fileName()});
}

TEST_F(ClipCacheService, FileURLsAndOtherSchemesSendNothing)
{
    // The file doesn't exist, yet its URL comes back unchanged: file URLs are passed through
    // without a check on the disk.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/no/such/clip.mp4"));
    EXPECT_EQ(test::run(m_cache->localFile(file)), file);
    EXPECT_EQ(test::run(m_cache->localFile(QUrl(QStringLiteral("ftp://127.0.0.1/a.mp4")))), std::nullopt);
    EXPECT_EQ(m_service.log().size(), 0);
}

TEST_F(ClipCacheService, FetchWalksCandidatesAndRefusesCrossOriginRedirects)
{
    putMediaObject(m_service, QStringLiteral("u/second.png"), "SECOND");
    QNetworkAccessManager network;
    // The "walk" folder is never created here, so a successful save also shows that the fetch
    // makes missing parent folders.
    const QString destination = m_folder.filePath(QStringLiteral("walk/out.png"));
    const QList<QUrl> candidates{mediaURL(QStringLiteral("u/missing.png")), mediaURL(QStringLiteral("u/second.png"))};
    // The first candidate was never uploaded and fails, so the walk goes on to the second. The
    // result's source tells which one supplied the file.
    const MediaFetchResult found
        = test::run(fetchFirstCandidate(&network, candidates, destination, kMaxPictureBodyBytes));
    EXPECT_EQ(found.outcome, MediaFetchResult::Outcome::saved);
    EXPECT_EQ(found.source, candidates.at(1));
    EXPECT_EQ(test::fileBytes(destination), QByteArray("SECOND"));

    // Redirects: followed by our code within the origin; one to another origin fails that candidate unfollowed.
    addMediaRule(m_service, {{"path", "/media/u/moved.png"}, {"redirect", "/media/u/second.png"}});
    // Each fetch writes to its own name, here "out.png1", so a file saved earlier can't pass for
    // this result.
    const MediaFetchResult followed = test::run(fetchFirstCandidate(
        &network, {mediaURL(QStringLiteral("u/moved.png"))}, destination + u'1', kMaxPictureBodyBytes));
    EXPECT_EQ(followed.outcome, MediaFetchResult::Outcome::saved);
    EXPECT_EQ(test::fileBytes(destination + u'1'), QByteArray("SECOND"));

    // Only the host name changes, which is enough to make it another origin. The port stays the
    // same.
    QUrl otherOrigin = mediaURL(QStringLiteral("u/second.png"));
    otherOrigin.setHost(QStringLiteral("localhost"));
    addMediaRule(m_service, {{"path", "/media/u/away.png"}, {"redirect", otherOrigin.toString()}});
    // Remembers the last entry's sequence number, so that log(before) returns just what came
    // later. The fetches above guarantee that the log isn't empty.
    const qint64 before = m_service.log().constLast().sequence;
    const MediaFetchResult refused = test::run(fetchFirstCandidate(
        &network, {mediaURL(QStringLiteral("u/away.png"))}, destination + u'2', kMaxPictureBodyBytes));
    EXPECT_EQ(refused.outcome, MediaFetchResult::Outcome::noAnswer);
    EXPECT_FALSE(QFileInfo::exists(destination + u'2'));
    EXPECT_EQ(m_service.log(before).size(), 1);
}

// A body past the cap fails its candidate and leaves nothing: an announced size at once, else the bytes as they
// pass it (a body without end among them); a body of exactly the cap is saved.
TEST_F(ClipCacheService, FetchRefusesBodiesPastItsCap)
{
    constexpr qint64 cap = 64 * 1024;
    // The service is asked for bodies by size: 65536 bytes fit the cap exactly, 65537 are one too
    // many, and the chunked one has 262144.
    m_service.controlRequest("POST", QStringLiteral("/__media/objects/u/fits.bin?bytes=%1").arg(cap));
    m_service.controlRequest("POST", QStringLiteral("/__media/objects/u/over.bin?bytes=%1").arg(cap + 1));
    m_service.controlRequest("POST", QStringLiteral("/__media/objects/u/chunked.bin?bytes=%1").arg(cap * 4));
    addMediaRule(m_service, {{"path", "/media/u/endless.bin"}, {"endless", true}});
    // 5 GiB doesn't fit in 32 bits, so the value is widened before the shift. A double still holds
    // it exactly.
    addMediaRule(m_service, {{"path", "/media/u/announced.bin"}, {"declaredBytes", double(qint64(5) << 30)}});
    addMediaRule(m_service, {{"path", "/media/u/chunked.bin"}, {"unknownLength", true}});
    struct Case {
        const char *key;
        qint64 maxBytes;
        bool saved;
    };
    QNetworkAccessManager network;
    const QDir folder(m_folder.filePath(QStringLiteral("capped")));
    // The first two rows pin the boundary from both sides. The announced body is measured against
    // the larger media cap instead, which its declared size must exceed.
    for (const Case &row : {Case{"u/fits.bin", cap, true}, Case{"u/over.bin", cap, false},
                            Case{"u/chunked.bin", cap, false}, Case{"u/endless.bin", cap, false},
                            Case{"u/announced.bin", kMaxMediaBodyBytes, false}}) {
        SCOPED_TRACE(row.key);
        const QString destination = folder.filePath(QString::fromLatin1(row.key).section(u'/', -1));
        const MediaFetchResult result = test::run(
            fetchFirstCandidate(&network, {mediaURL(QString::fromLatin1(row.key))}, destination, row.maxBytes));
        EXPECT_EQ(result.isSaved(), row.saved);
        // The outcome alone doesn't tell an oversized body from other failures, since a refused
        // redirect gives noAnswer too. This flag does.
        EXPECT_EQ(result.tooLarge, !row.saved);
        if (row.saved) {
            EXPECT_EQ(QFileInfo(destination).size(), cap);
            continue;
        }
        EXPECT_EQ(result.outcome, MediaFetchResult::Outcome::noAnswer);
        EXPECT_FALSE(QFileInfo::exists(destination));
        // An oversized body is not asked for a second time.
        EXPECT_EQ(requestsFor(m_service, QStringLiteral("/media/") + QString::fromLatin1(row.key)), 1);
    }
    // Just fits.bin may remain. Counting hidden files also rules out partial downloads under other
    // names.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 1) << folder.entryList().join(u' ').toStdString();
    // The server saw the client hang up on the bodies it would have sent without end.
    for (const QString &path : {QStringLiteral("/media/u/endless.bin"), QStringLiteral("/media/u/announced.bin")}) {
        // The server may notice the closed connection some time after the fetch has returned, so
        // the log is polled. The size check also keeps first() from being called on an empty list.
        EXPECT_TRUE(test::waitUntil([&] {
            const auto entries = m_service.log(0, path);
            return entries.size() == 1 && entries.first().closedEarly;
        })) << path.toStdString();
    }
}

// The media fixtures the stand-in makes with ffmpeg arrive byte for byte, whole files of the kind their name says.
TEST_F(ClipCacheService, MediaFixturesArriveWhole)
{
    const QDir fixtures(QDir(QAService::fixtureStateDir()).filePath(QStringLiteral("media")));
    const QByteArray clip = test::fileBytes(fixtures.filePath(QStringLiteral("clip.mp4")));
    // Stops the test when the fixture is absent or cut short, as comparing two empty arrays would
    // prove nothing.
    ASSERT_GT(clip.size(), 10'000) << "no fixtures in " << fixtures.path().toStdString();

    const auto saved = test::run(m_cache->localFile(mediaURL(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(saved.has_value());
    const QByteArray arrived = test::fileBytes(saved->toLocalFile());
    EXPECT_EQ(arrived, clip);
    // An MP4 file starts with a four-byte box size, so the type "ftyp" is found at offset 4.
    EXPECT_EQ(arrived.mid(4, 4), QByteArray("ftyp"));

    QNetworkAccessManager network;
    const QString still = m_folder.filePath(QStringLiteral("stills/alpha.png"));
    const MediaFetchResult fetched
        = test::run(fetchFirstCandidate(&network, {mediaURL(QStringLiteral("alpha.png"))}, still,
                                        kMaxPictureBodyBytes));
    EXPECT_EQ(fetched.outcome, MediaFetchResult::Outcome::saved);
    EXPECT_EQ(test::fileBytes(still), test::fileBytes(fixtures.filePath(QStringLiteral("alpha.png"))));
    EXPECT_TRUE(test::fileBytes(still).startsWith("\x89PNG\r\n\x1a\n"));
    const auto requests = m_service.log();
    // One request for the clip and one for the picture. It must hold before at(1) is read.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).status, 200);
}

// The real host names: media.vemaris.com and storage.vemaris.com reach the stand-in on port 443.
TEST_F(MediaHostsNetworkNamespace, StorageHostMissFallsBackToContentHost)
{
    QTemporaryDir folder;

    putMediaObject(service(), QStringLiteral("u/regional.mp4"), "CONTENT-HOST-BODY");
    // The rule names a host, so the 404 applies to the storage host alone and the uploaded object
    // still answers on the content host.
    addMediaRule(service(), {{"path", "/vemaris/u/regional.mp4"}, {"host", "storage.vemaris.com"}, {"status", 404}});
    ClipCache cache(clipTestSettings(folder.filePath(QStringLiteral("clips")), "ru"));
    // The URL names a third host and a resized path. The log below shows that this host isn't
    // asked and that "/resized/640" is dropped, leaving "/u/regional.mp4" on the content host.
    const QUrl clip(QStringLiteral("https://cdn.vemaris.com/resized/640/u/regional.mp4"));
    const auto saved = test::run(cache.localFile(clip));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(test::fileBytes(saved->toLocalFile()), QByteArray("CONTENT-HOST-BODY"));
    const auto requests = service().log();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).host, QStringLiteral("storage.vemaris.com"));
    EXPECT_EQ(requests.at(0).status, 404);
    EXPECT_EQ(requests.at(1).host, QStringLiteral("media.vemaris.com"));
    EXPECT_EQ(requests.at(1).path, QStringLiteral("/u/regional.mp4"));

    // Local media files walk the same candidates.
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::video;
    asset.sourceURL = clip;
    QNetworkAccessManager network;
    // A separate folder, so the copy saved by the cache above can't satisfy this call without a
    // download.
    const MediaCacheSettings files = clipTestSettings(folder.filePath(QStringLiteral("media-files")), "ru");
    const QUrl copy = test::run(localMediaFile(asset, files, &network));
    EXPECT_EQ(test::fileBytes(copy.toLocalFile()), QByteArray("CONTENT-HOST-BODY"));
    // The two requests from before plus two new ones: the storage host's 404 and the content
    // host's answer.
    EXPECT_EQ(service().log().size(), 4);

    // The fixtures answer on the real hosts too.
    const QString still = folder.filePath(QStringLiteral("stills/photo.webp"));
    const MediaFetchResult fetched = test::run(
        fetchFirstCandidate(&network, {QUrl(QStringLiteral("https://media.vemaris.com/photo.webp"))}, still,
                            kMaxPictureBodyBytes));
    EXPECT_EQ(fetched.outcome, MediaFetchResult::Outcome::saved);
    const QByteArray webp = test::fileBytes(still);
    EXPECT_EQ(webp.left(4), QByteArray("RIFF"));
    // Bytes 4 to 7 of a RIFF file hold its size, which varies, so the check skips them and reads
    // the format name at offset 8.
    EXPECT_EQ(webp.mid(8, 4), QByteArray("WEBP"));
    EXPECT_EQ(service().log().size(), 5);
}
