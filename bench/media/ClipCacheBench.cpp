// A 100 MB clip from the local stand-in into the clip cache, beside curl fetching the same URL into a file on the
// same disk, and the growth of resident memory while the cache downloads it:
//
//   eval "$(qaservice/scripts/start.sh --state /tmp/bench-qa)"
//   build/bench/bench/media/bench_clip_cache /tmp/bench-qa [rounds 5] [megabytes 100]
//   qaservice/scripts/stop.sh --state /tmp/bench-qa
//
// The bench makes the clip itself: the stand-in generates its bytes in memory (POST /__media/objects/<key>?bytes=N),
// so no file of that size sits in the tree. Both sides use plain http on 127.0.0.1 and write every byte to a file
// in one scratch folder; the order alternates from round to round, and each cache round starts with an empty
// folder so that it downloads. Without curl the reference is a plain QNetworkAccessManager download to /dev/null.
// Neither side waits for the bytes to reach the disk (the cache moves its copy into place without a sync, as curl
// leaves its file); a third line times curl followed by `sync --data` of its file, for scale.
// Resident memory is sampled every 5 ms during the cache's downloads; the growth is the highest sample over the
// resident size just before (after a small warm-up download, so the network stack's own start-up is not counted).
// Exits 1 when the cache takes more than 1.2 times the reference or grows by 20 MB or more.
#include "Tessary/media/ClipCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace tessary;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// VmRSS of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// Sends one control request to the stand-in and waits for its answer; false unless 200.
bool control(QNetworkAccessManager &network, const QByteArray &verb, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    QNetworkReply *reply = network.sendCustomRequest(request, verb, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    if (!ok)
        std::fprintf(stderr, "%s %s: %s\n", verb.constData(), qPrintable(url.toString()), reply->readAll().constData());
    reply->deleteLater();
    return ok;
}

// Seconds for curl to write the URL's body to `file` (and, when `synced`, for `sync` to put that file on disk), or none when either failed.
std::optional<double> curlSeconds(const QString &curl, const QUrl &url, const QString &file, bool synced)
{
    QFile::remove(file);
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(curl, {QStringLiteral("-sSf"), QStringLiteral("-o"), file, url.toString()});
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    if (synced) {
        process.start(QStringLiteral("sync"), {QStringLiteral("--data"), file});
        if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return std::nullopt;
    }
    return timer.nsecsElapsed() / 1e9;
}

// Seconds for a plain QNetworkAccessManager download whose bytes are read and dropped.
double plainDownloadSeconds(QNetworkAccessManager &network, const QUrl &url)
{
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->readAll();
    reply->deleteLater();
    return timer.nsecsElapsed() / 1e9;
}

struct CacheRun {
    double seconds = 0;
    qint64 growth = 0;
    qint64 fileSize = -1;
};

CacheRun cacheRun(const QString &folder, const QUrl &url)
{
    QDir(folder).removeRecursively();
    ClipCache cache({folder, ContentStorage::service(), [] { return QStringLiteral("en"); }});
    const qint64 before = residentBytes();
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = std::max(peak, residentBytes()); });
    sampler.start(5);

    CacheRun run;
    QElapsedTimer timer;
    timer.start();
    auto task = cache.localFile(url);
    const std::optional<QUrl> saved = QCoro::waitFor(task);
    run.seconds = timer.nsecsElapsed() / 1e9;
    sampler.stop();
    peak = std::max(peak, residentBytes());
    run.growth = peak - before;
    if (saved)
        run.fileSize = QFileInfo(saved->toLocalFile()).size();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_clip_cache <stand-in state folder> [rounds 5] [megabytes 100]\n");
        return 2;
    }
    const QString stateDir = arguments.at(1);
    const int rounds = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 5;
    const qint64 megabytes = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 100;

    QFile readyFile(stateDir + u"/ready.json");
    if (!readyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no stand-in running with state %s\n", qPrintable(stateDir));
        return 2;
    }
    const QUrl base(QJsonDocument::fromJson(readyFile.readAll()).object().value(u"httpBase").toString());
    const QString key = QStringLiteral("bench/clip-%1mb.mp4").arg(megabytes);
    const QUrl clip = base.resolved(QUrl(QStringLiteral("/media/") + key));
    const QUrl warmUp = base.resolved(QUrl(QStringLiteral("/media/bench/warm-up.mp4")));

    QNetworkAccessManager network;
    const qint64 bytes = megabytes * 1024 * 1024;
    if (!control(network, "POST", base.resolved(QUrl(QStringLiteral("/__media/objects/%1?bytes=%2").arg(key).arg(bytes))))
        || !control(network, "POST", base.resolved(QUrl(QStringLiteral("/__media/objects/bench/warm-up.mp4?bytes=1048576")))))
        return 2;

    QTemporaryDir scratch;
    const QString clips = scratch.filePath(QStringLiteral("clips"));
    const QString curlFile = scratch.filePath(QStringLiteral("curl.out"));
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString reference = curl.isEmpty() ? QStringLiteral("QNetworkAccessManager to /dev/null")
                                             : QStringLiteral("curl into a file");

    // Warm-up: the network stack, the page cache and both paths once.
    cacheRun(scratch.filePath(QStringLiteral("warm")), warmUp);
    if (curl.isEmpty())
        plainDownloadSeconds(network, warmUp);
    else
        curlSeconds(curl, warmUp, curlFile, false);

    std::vector<double> cacheTimes;
    std::vector<double> referenceTimes;
    std::vector<double> syncedTimes;
    qint64 growth = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 3; ++side) {
            if (side == 2) {
                if (curl.isEmpty())
                    continue;
                const std::optional<double> seconds = curlSeconds(curl, clip, curlFile, true);
                if (!seconds) {
                    std::fprintf(stderr, "curl or sync failed on %s\n", qPrintable(clip.toString()));
                    return 2;
                }
                syncedTimes.push_back(*seconds);
            } else if ((side + round) % 2 == 0) {
                const CacheRun run = cacheRun(clips, clip);
                if (run.fileSize != bytes) {
                    std::fprintf(stderr, "the cache saved %lld bytes of %lld\n", run.fileSize, bytes);
                    return 2;
                }
                cacheTimes.push_back(run.seconds);
                growth = std::max(growth, run.growth);
            } else if (curl.isEmpty()) {
                referenceTimes.push_back(plainDownloadSeconds(network, clip));
            } else {
                const std::optional<double> seconds = curlSeconds(curl, clip, curlFile, false);
                if (!seconds) {
                    std::fprintf(stderr, "curl failed on %s\n", qPrintable(clip.toString()));
                    return 2;
                }
                referenceTimes.push_back(*seconds);
            }
        }
        std::printf("round %d: cache %.3f s, %s %.3f s", round + 1, cacheTimes.back(), qPrintable(reference),
                    referenceTimes.back());
        if (!syncedTimes.empty())
            std::printf(", curl then sync %.3f s", syncedTimes.back());
        std::printf("\n");
    }
    control(network, "DELETE", base.resolved(QUrl(QStringLiteral("/__media"))));

    const double cacheSeconds = median(cacheTimes);
    const double referenceSeconds = median(referenceTimes);
    const double ratio = cacheSeconds / referenceSeconds;
    const double growthMB = double(growth) / (1024 * 1024);
    std::printf("%lld MB, median of %d rounds: cache %.3f s (%.0f MB/s), %s %.3f s; ratio %.2f (limit 1.20)\n",
                megabytes, rounds, cacheSeconds, double(megabytes) / cacheSeconds, qPrintable(reference),
                referenceSeconds, ratio);
    if (!syncedTimes.empty())
        std::printf("beside curl then sync (the bytes on disk, for scale): %.3f s; "
                    "ratio %.2f\n",
                    median(syncedTimes), cacheSeconds / median(syncedTimes));
    std::printf("resident memory growth during the cache's downloads: at most %.1f MB (limit 20)\n", growthMB);
    return ratio <= 1.2 && growthMB < 20 ? 0 : 1;
}
