/*
 * Supplies strips of evenly spaced frames for clips, looking in memory first, then on disk, and
 * decoding the clip only when both fail. Callers asking for the same address and count share one
 * load. Disk reads and decoding run on the cache's own thread pool, while a gate limits how many
 * strips are made at once. On disk a strip is a folder of numbered JPEG files plus a duration
 * file, which is written after the frames and marks the strip as complete. The destructor cancels
 * and waits, since running work still uses the object.
 */
#include "Tessary/media/FilmstripCache.h"

#include "Tessary/media/ClipCache.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/TextForms.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QImageWriter>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <charconv>
#include <cmath>

namespace tessary {

namespace {

constexpr int kFrameJPEGQuality = 80;
constexpr char kDurationFile[] = "duration.txt";

QString frameFileName(int index)
{
    return QString::number(index) + QStringLiteral(".jpg");
}

// Failures are ignored: the strip is still returned, and a later run makes what is missing again.
void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    (void)keptfiles::replace(path, bytes);
}

QByteArray encodeFrame(const QImage &frame)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
    writer.setQuality(kFrameJPEGQuality);
    // An empty result ends up as an empty frame file, which cannot be loaded later, so the strip
    // is then made again.
    if (!writer.write(frame))
        return {};
    return bytes;
}

// A complete strip on disk: its duration and every frame readable. Anything less is made again.
std::optional<FilmstripCache::Strip> readStrip(const QString &folder, int count)
{
    const QDir dir(folder);
    QFile durationFile(dir.filePath(QLatin1String(kDurationFile)));
    if (!durationFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<double> duration = parseFilmstripDuration(durationFile.read(64));
    if (!duration)
        return std::nullopt;
    FilmstripCache::Strip strip{*duration, {}};
    for (int index = 0; index < count; ++index) {
        QImage frame(dir.filePath(frameFileName(index)));
        // One missing or damaged frame rejects the whole strip, so a stored strip has exactly the
        // count asked for.
        if (frame.isNull())
            return std::nullopt;
        strip.frames.append(frame);
    }
    return strip;
}

// One reader of the clip serves every frame of the strip.
std::optional<FilmstripCache::Strip> makeStrip(const QUrl &source, int count, const QString &folder,
                                               const CancellationToken &token)
{
    try {
        mediacache::FrameGrabber::Options options;
        options.token = token;
        mediacache::FrameGrabber grabber(source, options);
        const double duration = grabber.duration();
        if (!std::isfinite(duration) || duration <= 0)
            return std::nullopt;
        // Made only once the clip has opened and told a usable length, so an unreadable clip
        // leaves no folder behind.
        makeOwnerOnlyFolder(folder);
        const QDir dir(folder);
        FilmstripCache::Strip strip{duration, {}};
        for (int index = 0; index < count; ++index) {
            // Each frame comes from the middle of its share: 10 frames over 20 seconds are taken
            // at 1, 3, 5 and so on up to 19.
            const double seconds = (index + 0.5) * duration / count;
            std::optional<QImage> frame = grabber.frameAt(seconds, FilmstripCache::kFrameBox);
            // A frame that cannot be had is skipped, which leaves the strip shorter than asked.
            // The duration file is then not written, so the partial strip is returned but not
            // taken from disk as complete.
            if (!frame)
                continue;
            strip.frames.append(*frame);
            writeWholeFile(dir.filePath(frameFileName(index)), encodeFrame(*frame));
        }
        // Written last: its presence marks a complete strip.
        if (strip.frames.size() == count)
            writeWholeFile(dir.filePath(QLatin1String(kDurationFile)), filmstripDurationText(duration));
        return strip;
    } catch (const mediacache::FrameGrabError &) {
        return std::nullopt;
    }
}

} // namespace

QByteArray filmstripDurationText(double seconds)
{
    return plainNumberText(seconds).toUtf8();
}

std::optional<double> parseFilmstripDuration(const QByteArray &text)
{
    double value = 0;
    const char *end = text.constData() + text.size();
    const auto [stop, error] = std::from_chars(text.constData(), end, value);
    // The whole text must be one positive finite number: "12.5" passes, while "12.5" followed by a
    // line break fails because parsing stops before the end.
    if (error != std::errc() || stop != end || text.isEmpty() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

FilmstripCache::Settings FilmstripCache::programSettings()
{
    // The lookup prefers a clip's downloaded copy over streaming it.
    return {MediaCacheSettings::program(cachefolders::kStrips),
            [](const QUrl &clip) { return ClipCache::localClipURL(clip); }};
}

FilmstripCache::FilmstripCache(Settings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    // Making is bounded by the gate; reading complete strips from disk is cheap and needs no more.
    m_pool.setMaxThreadCount(kGateLimit + 2);
}

FilmstripCache::~FilmstripCache()
{
    // Cancelling comes first so that running grabbers can stop early. The wait must follow,
    // because the making job counts in members of this object.
    m_cancel.cancel();
    m_pool.waitForDone();
}

FilmstripCache &FilmstripCache::shared()
{
    // The guarded pointer turns null when the application destroys the cache, so a later call
    // would make a new one instead of using a dangling pointer.
    static QPointer<FilmstripCache> instance;
    if (!instance) {
        Q_ASSERT(QCoreApplication::instance());
        instance = new FilmstripCache(programSettings(), QCoreApplication::instance());
        keepForApplication(instance);
    }
    return *instance;
}

QString FilmstripCache::keyFor(const QUrl &url, int count)
{
    // The count is part of the key, so strips of 10 and of 30 frames of one clip stay apart in
    // memory, among running loads and on disk.
    return url.toString(QUrl::FullyEncoded) + u'#' + QString::number(count);
}

QString FilmstripCache::folderFor(const QString &key) const
{
    return QDir(m_settings.cache.folder).filePath(sha256Hex(key));
}

QCoro::Task<std::optional<FilmstripCache::Strip>> FilmstripCache::strip(QUrl url, int count)
{
    if (count < 0 || !url.isValid())
        co_return std::nullopt;
    const QString key = keyFor(url, count);
    if (const auto stored = m_memory.constFind(key); stored != m_memory.constEnd())
        co_return *stored;
    // The cache may be destroyed while this coroutine waits, so members are touched afterwards
    // only if this pointer still holds.
    const QPointer<FilmstripCache> self(this);
    // Nothing suspends between the memory lookup and the join, so no other call on this thread can
    // slip in between them.
    auto joined = m_inFlight.join(key, this, [this, url, count, key] { return loadStrip(url, count, key); });
    std::optional<Strip> result = co_await joined;
    if (!self)
        co_return std::nullopt;
    // Failures and empty strips are not remembered, so a later call tries again.
    if (result && !result->frames.isEmpty())
        m_memory.insert(key, *result);
    co_return result;
}

QCoro::Task<std::optional<FilmstripCache::Strip>> FilmstripCache::loadStrip(QUrl url, int count, QString key)
{
    const QPointer<FilmstripCache> self(this);
    const QString folder = folderFor(key);
    QFuture<std::optional<Strip>> reading = QtConcurrent::run(&m_pool, [folder, count] { return readStrip(folder, count); });
    std::optional<Strip> stored = co_await reading;
    // A strip found on disk returns here without entering the gate, so it does not wait for strips
    // being made.
    if (stored || !self)
        co_return stored;

    co_await m_gate.enter();
    if (!self)
        co_return std::nullopt;
    // Every way out from here leaves the gate once (while the gate still exists).
    const CancellationToken token = m_cancel.token();
    // The cache may have been cancelled while this load queued at the gate; the place taken must
    // be given back before leaving.
    if (token.isCancelled()) {
        m_gate.leave();
        co_return std::nullopt;
    }
    // Resolved only after the wait at the gate, so a copy of the clip that reached the disk
    // meanwhile is used.
    const QUrl source = m_settings.localClipURL ? m_settings.localClipURL(url) : url;
    QFuture<std::optional<Strip>> making = QtConcurrent::run(&m_pool, [this, source, count, folder, token] {
        const int making = ++m_making;
        int peak = m_peakMaking.load();
        // Raises the recorded peak without a lock. A failed exchange reloads the current peak into
        // the local value, so with 3 running and a peak of 2 the loop ends once 3, or something
        // higher set by another thread, is stored.
        while (making > peak && !m_peakMaking.compare_exchange_weak(peak, making)) {
        }
        std::optional<Strip> made = makeStrip(source, count, folder, token);
        --m_making;
        return made;
    });
    std::optional<Strip> made = co_await making;
    // The gate is a member, so it may be left only while the cache still exists.
    if (self)
        m_gate.leave();
    co_return made;
}

} // namespace tessary
