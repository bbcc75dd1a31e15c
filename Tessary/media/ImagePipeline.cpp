/*
 * Loads pictures and clip posters for an address and a wanted size, keeping the results in memory
 * and as files in a cache folder. A call to image() looks in memory, then joins or starts the load
 * for its key; load() tries the disk copy, then grabs a poster for clips or fetches and decodes
 * anything else, and writes a new disk copy. File reads, decoding and encoding run as jobs on the
 * pipeline's own thread pool, and those jobs capture copies, not the pipeline. The pipeline can be
 * destroyed while a coroutine waits, so a QPointer is checked before members are used again.
 */
#include "Tessary/media/ImagePipeline.h"

#include "Tessary/media/ClipCache.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/MediaFetch.h"
#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr double kPosterSeconds = 0.5;
// Must stay in ascending order: resizedContentURL takes the first size that is large enough and
// falls back to the last.
constexpr int kResizedSizes[] = {320, 640, 1024};
constexpr int kDiskJPEGQuality = 85;

// Judges by the extension of the last path segment alone, in any letter case: "a/Clip.MP4" is a
// video, "clips.mp4/cover" is not. The query plays no part.
bool isVideoPath(const QUrl &url)
{
    static const QStringList extensions
        = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
            QStringLiteral("qt")};
    const QString name = url.path().section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(name.mid(dot + 1).toLower());
}

// The decode box of a request: the wanted side, at least the minimum, and never a number that overflows.
int decodeBox(double maxPixel)
{
    // Clamped while still a double, because converting a double outside int's range is undefined.
    return int(std::clamp(maxPixel, double(kMinimumDecodeBox), double(kMaxPictureSide)));
}

// The program's picture reader within the pipeline's limits, scaled to fit a square of `box` (the longer side is the
// same upright or turned); full size for a box of 0.
PictureReadOptions pictureOptions(int box)
{
    PictureReadOptions options;
    options.fit = box > 0 ? QSize(box, box) : QSize();
    options.largestSide = kMaxPictureSide;
    options.allocationLimitMegabytes = kPictureAllocationLimitMegabytes;
    return options;
}

std::optional<QImage> readImage(PictureRead read)
{
    if (read.image.isNull())
        return std::nullopt;
    return std::move(read.image);
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so only the error state tells a
    // partial file from a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Failures are ignored: the picture is still returned, and the next request simply loads it again.
void writeDiskCopy(const QString &path, const QByteArray &bytes)
{
    // Empty bytes are how encodeForDisk reports a failure; an existing copy is then left alone.
    if (bytes.isEmpty())
        return;
    (void)keptfiles::replace(path, bytes);
}

} // namespace

ImagePipeline::Settings ImagePipeline::programSettings()
{
    Settings settings;
    settings.cache = MediaCacheSettings::program(cachefolders::kImages);
    settings.localClipURL = [](const QUrl &clip) { return ClipCache::localClipURL(clip); };
    settings.posterFrame = &mediacache::FrameGrabber::grab;
    return settings;
}

ImagePipeline::ImagePipeline(Settings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_network(new QNetworkAccessManager(this)),
      m_memory(m_settings.memoryLimit)
{
    // Leaves one core free but keeps at least one thread: 8 cores give 7, a single core gives 1.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ImagePipeline::cancelLoads);
}

ImagePipeline::~ImagePipeline()
{
    // A poster read that waits on a silent server ends now rather than at its own time limit.
    m_cancel.cancel();
    // Returns only when the running jobs have ended, so the cancel has to come first: a poster job
    // stops early only once its token is cancelled.
    m_pool.waitForDone();
}

ImagePipeline &ImagePipeline::shared()
{
    // The application owns the instance and deletes it; the QPointer then turns null, so a later
    // call under a new application object builds another instead of using a dead one.
    static QPointer<ImagePipeline> instance;
    if (!instance) {
        Q_ASSERT(QCoreApplication::instance());
        instance = new ImagePipeline(programSettings(), QCoreApplication::instance());
        keepForApplication(instance);
    }
    return *instance;
}

// Names the memory entry, the shared load and, hashed, the disk file. Fractions are cut off, so
// 320.2 and 320.7 both end in "#320" and share one result.
QString ImagePipeline::keyFor(const QUrl &url, double maxPixel)
{
    return url.toString(QUrl::FullyEncoded) + u'#' + QString::number(std::trunc(maxPixel), 'f', 0);
}

// Hashing gives a name of fixed length without path characters. The ending is .jpg even when
// encodeForDisk chose PNG.
QString ImagePipeline::diskCopyPath(const QString &key) const
{
    return QDir(m_settings.cache.folder).filePath(sha256Hex(key) + QStringLiteral(".jpg"));
}

// Rewrites only addresses on the first content host that are not resized already; all others come
// back unchanged.
QUrl ImagePipeline::resizedContentURL(const QUrl &url, double maxPixel, const ContentStorage &storage)
{
    if (storage.contentHosts.isEmpty() || url.host() != storage.contentHosts.first()
        || url.path().startsWith(QStringLiteral("/resized/")) || !url.path().startsWith(u'/'))
        return url;
    // Starts at the largest size, which stands when none is big enough: 500 picks 640, while 2000
    // keeps 1024.
    int size = kResizedSizes[std::size(kResizedSizes) - 1];
    for (const int candidate : kResizedSizes) {
        if (candidate >= maxPixel) {
            size = candidate;
            break;
        }
    }
    QUrl resized;
    resized.setScheme(QStringLiteral("https"));
    resized.setHost(storage.contentHosts.first());
    // The path is already percent-encoded. TolerantMode keeps its escapes; the default mode would
    // encode the percent sign again and turn "%20" into "%2520".
    resized.setPath(QStringLiteral("/resized/") + QString::number(size) + url.path(QUrl::FullyEncoded),
        QUrl::TolerantMode);
    return resized.isValid() ? resized : url;
}

std::optional<QImage> ImagePipeline::decodedImage(const QString &path)
{
    // Read at full size, because a disk copy was scaled before it was written.
    return readImage(readPictureFile(path, pictureOptions(0)));
}

std::optional<QImage> ImagePipeline::decodeScaled(const QByteArray &bytes, int box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readImage(readPicture(buffer, pictureOptions(std::max(box, kMinimumDecodeBox))));
}

QByteArray ImagePipeline::encodeForDisk(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG cannot hold transparency, so pictures with an alpha channel are stored as PNG.
    QImageWriter writer(&buffer, image.hasAlphaChannel() ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!image.hasAlphaChannel())
        writer.setQuality(kDiskJPEGQuality);
    if (!writer.write(image))
        return {};
    return bytes;
}

QCoro::Task<std::optional<QImage>> ImagePipeline::image(QUrl url, double maxPixel)
{
    // Turns away NaN, infinite, zero and negative sizes before they can become part of a key.
    if (!std::isfinite(maxPixel) || maxPixel <= 0 || !url.isValid())
        co_return std::nullopt;
    const QString key = keyFor(url, maxPixel);
    if (const QImage *cached = m_memory.object(key))
        co_return *cached;
    const QPointer<ImagePipeline> self(this);
    // The load captures its arguments by value, since it can outlive the call that started it.
    auto joined = m_inFlight.join(key, this, [this, url, maxPixel, key] { return load(url, maxPixel, key); });
    std::optional<QImage> result = co_await joined;
    if (!self)
        co_return std::nullopt;
    if (result) {
        // The cost is the picture's size at four bytes a pixel, so 640×360 counts 921,600. The
        // first factor is widened so that the product is not computed in int. The cache takes
        // ownership of the new QImage.
        const qsizetype cost = qsizetype(result->width()) * result->height() * 4;
        m_memory.insert(key, new QImage(*result), cost);
    }
    co_return result;
}

QList<QUrl> ImagePipeline::pictureCandidates(const QUrl &url, double maxPixel) const
{
    const ContentStorage &storage = m_settings.cache.storage;
    const QUrl regional = regionalMediaURL(url, m_settings.cache.prefersStorageHost(), storage);
    const QUrl main = contentHostURL(regional, storage).value_or(url);
    QList<QUrl> candidates;
    // The order is the order of trying: the regional address, the resized picture, the full
    // picture on the content host, then the address as given. Addresses that coincide are listed
    // once, so a failed one is not tried again.
    for (const QUrl &candidate : {regional, resizedContentURL(main, maxPixel, storage), main, url}) {
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    }
    return candidates;
}

QCoro::Task<std::optional<QByteArray>> ImagePipeline::fetchFirstData(QList<QUrl> candidates, QString scratchPath)
{
    const QPointer<ImagePipeline> self(this);
    for (const QUrl &candidate : candidates) {
        if (candidate.isLocalFile()) {
            const QString path = candidate.toLocalFile();
            QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&m_pool, [path] { return readWholeFile(path); });
            std::optional<QByteArray> bytes = co_await reading;
            if (!self)
                co_return std::nullopt;
            if (bytes)
                co_return bytes;
            // An unreadable local file is no final failure; the next candidate gets its turn.
            continue;
        }
        if (!isFetchableMediaLink(candidate))
            continue;
        // The body goes through a scratch file so that the fetch keeps the media rules (timeouts, same-origin
        // redirects, whole answers only) and the main thread never holds a large body.
        auto fetch = fetchFirstCandidate(m_network, {candidate}, scratchPath, kMaxPictureBodyBytes);
        const MediaFetchResult fetched = co_await fetch;
        if (!self)
            co_return std::nullopt;
        if (!fetched.isSaved())
            continue;
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&m_pool, [scratchPath] {
            std::optional<QByteArray> bytes = readWholeFile(scratchPath);
            // Removed in the same job that read it, so the scratch file goes away even if the
            // pipeline is destroyed meanwhile.
            QFile::remove(scratchPath);
            return bytes;
        });
        std::optional<QByteArray> bytes = co_await reading;
        co_return bytes;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ImagePipeline::load(QUrl url, double maxPixel, QString key)
{
    const QPointer<ImagePipeline> self(this);
    const QString diskPath = diskCopyPath(key);
    // The key contains the size, so a copy found here fits the request as it is. A missing or
    // unreadable file yields none and the load goes on to the source.
    QFuture<std::optional<QImage>> fromDisk = QtConcurrent::run(&m_pool, [diskPath] { return decodedImage(diskPath); });
    std::optional<QImage> disk = co_await fromDisk;
    if (disk || !self)
        co_return disk;

    if (isVideoPath(url)) {
        auto posterTask = videoPoster(url, maxPixel);
        std::optional<QImage> poster = co_await posterTask;
        if (!poster || !self)
            co_return poster;
        // Dropping an alpha channel makes encodeForDisk choose JPEG for posters.
        const QImage frame = poster->hasAlphaChannel() ? poster->convertToFormat(QImage::Format_RGB32) : *poster;
        QFuture<void> writing = QtConcurrent::run(&m_pool, [frame, diskPath] {
            writeDiskCopy(diskPath, encodeForDisk(frame));
        });
        // The load counts as done only after the write, so its disk copy has been attempted by the
        // time callers get the frame.
        co_await writing;
        co_return frame;
    }

    // The random part keeps two loads of the same key, for instance from two running programs,
    // from writing into one scratch file.
    const QString scratch = diskPath + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    auto fetch = fetchFirstData(pictureCandidates(url, maxPixel), scratch);
    std::optional<QByteArray> data = co_await fetch;
    if (!data || !self)
        co_return std::nullopt;
    const int box = decodeBox(maxPixel);
    // The body is moved into the job, and decoding, encoding and writing follow there in one go.
    // The picture is returned even if storing it fails.
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run(&m_pool, [bytes = std::move(*data), box, diskPath] {
        std::optional<QImage> picture = decodeScaled(bytes, box);
        if (picture)
            writeDiskCopy(diskPath, encodeForDisk(*picture));
        return picture;
    });
    std::optional<QImage> picture = co_await decoding;
    co_return picture;
}

QCoro::Task<std::optional<QImage>> ImagePipeline::videoPoster(QUrl url, double maxPixel)
{
    if (!m_settings.posterFrame || !std::isfinite(maxPixel) || maxPixel <= 0)
        co_return std::nullopt;
    const ContentStorage &storage = m_settings.cache.storage;
    const QUrl regional = regionalMediaURL(url, m_settings.cache.prefersStorageHost(), storage);
    QList<QUrl> candidates;
    // The lookup is given the regional address, not the original. Without a lookup the regional
    // address takes this place and is listed once.
    const QUrl local = m_settings.localClipURL ? m_settings.localClipURL(regional) : regional;
    for (const QUrl &candidate : {local, regional, contentHostURL(regional, storage).value_or(url), url}) {
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    }
    const PosterFrame posterFrame = m_settings.posterFrame;
    const int box = decodeBox(maxPixel);
    const CancellationToken token = m_cancel.token();
    // One job tries the candidates in turn, since each attempt may block on the network. The token
    // is checked between attempts and also passed into each, so a cancel ends both the current
    // read and the remaining tries.
    QFuture<std::optional<QImage>> grabbing = QtConcurrent::run(&m_pool, [posterFrame, candidates, box, token] {
        for (const QUrl &candidate : candidates) {
            if (token.isCancelled())
                break;
            // A null picture counts as a failure like no picture at all, and the next candidate is
            // tried.
            if (std::optional<QImage> frame = posterFrame(candidate, kPosterSeconds, box, token);
                frame && !frame->isNull())
                return frame;
        }
        return std::optional<QImage>();
    });
    std::optional<QImage> frame = co_await grabbing;
    co_return frame;
}

} // namespace tessary
