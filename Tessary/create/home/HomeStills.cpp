/*
 * Gives one picture of a clip at a given moment, read from a kept JPEG when there is one and
 * grabbed from the clip otherwise. The request becomes a text key, which joins equal requests that
 * are under way and whose hash names the file. The work runs on a worker thread with its own
 * copies of the folder, path, limit and grab function, so it touches no member. Reading a kept
 * file renews its time, and trimming goes by that time.
 */
#include "Tessary/create/home/HomeStills.h"

#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/platform/KeptFiles.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QBuffer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tessary {

namespace {

constexpr int kStillBox = 540;

// The shortest text that reads back to the same double, always with a decimal point.
QString secondsText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    // A whole number comes out bare, so 2 becomes "2.0"; 1.5 already has its point, and an
    // exponent form such as 1e+30 stays as it is.
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QImage> readStill(const QString &path)
{
    QImageReader reader(path, "jpeg");
    QImage picture = reader.read();
    // A missing file and an unreadable one look the same here, and load answers both with a fresh
    // grab.
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

// Writes the still through a temporary file (owner-only), so a reader never meets half a picture.
bool writeStill(const QString &folder, const QString &path, const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(picture))
        return false;
    // The folder is made owner-only by the write when missing.
    Q_ASSERT(QFileInfo(path).path() == QDir::cleanPath(folder));
    return !keptfiles::replace(path, bytes);
}

// Keeps at most `limit` stills: the ones read longest ago go first, never the one just written.
void trimStills(const QString &folder, const QString &kept, int limit)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time | QDir::Reversed);
    // With 203 files and a limit of 200 the excess is 3. A file that cannot be removed does not
    // lower it, so the next oldest is tried instead.
    qsizetype excess = files.size() - limit;
    for (const QFileInfo &file : files) {
        if (excess <= 0)
            break;
        if (file.absoluteFilePath() == QFileInfo(kept).absoluteFilePath())
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            --excess;
    }
}

} // namespace

QString homeStillKey(const QUrl &clip, double seconds)
{
    return clip.toString(QUrl::FullyEncoded) + QLatin1Char('#') + secondsText(seconds);
}

QString homeStillFileName(const QUrl &clip, double seconds)
{
    return sha256Hex(homeStillKey(clip, seconds)) + QStringLiteral(".jpg");
}

HomeStills::HomeStills(MediaCacheSettings settings, Grab grab, int limit, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_grab(std::move(grab))
    , m_limit(limit)
{
    if (!m_grab) {
        // An empty std::function throws when called, so the default grabber fills it before any
        // request.
        m_grab = [](const QUrl &source, double seconds) { return mediacache::FrameGrabber::grab(source, seconds, kStillBox); };
    }
}

HomeStills &HomeStills::program()
{
    static HomeStills *stills = new HomeStills(MediaCacheSettings::program(u"home-stills"));
    return *stills;
}

QCoro::Task<std::optional<QImage>> HomeStills::still(QUrl clip, double seconds)
{
    if (!clip.isValid() || !std::isfinite(seconds))
        co_return std::nullopt;
    QPointer<HomeStills> self(this);
    auto joined = m_loads.join(homeStillKey(clip, seconds), QPointer<QObject>(this),
        [self, clip, seconds]() -> QCoro::Task<std::optional<QImage>> {
            if (!self)
                co_return std::nullopt;
            co_return co_await self->load(clip, seconds);
        });
    co_return co_await std::move(joined);
}

QCoro::Task<std::optional<QImage>> HomeStills::load(QUrl clip, double seconds)
{
    const QString folder = m_settings.folder;
    const QString path = QDir(folder).filePath(homeStillFileName(clip, seconds));
    // The key and the file name come from the address as given, so a change of the preferred host
    // still finds the same file.
    const QUrl source = regionalMediaURL(clip, m_settings.prefersStorageHost(), m_settings.storage);
    Grab grab = m_grab;
    const int limit = m_limit;
    co_return co_await QtConcurrent::run([folder, path, source, seconds, grab, limit]() -> std::optional<QImage> {
        if (std::optional<QImage> kept = readStill(path)) {
            // Read now: the last to go when the folder is trimmed.
            QFile read(path);
            // setFileTime needs an open file, and ReadWrite opens it without cutting its contents,
            // as WriteOnly alone would.
            if (read.open(QIODevice::ReadWrite))
                read.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
            return kept;
        }
        std::optional<QImage> frame = grab(source, seconds);
        if (!frame || frame->isNull())
            return std::nullopt;
        // A passed-in grab may return a larger frame: 1280 by 640 becomes 540 by 270. Smaller
        // frames are not enlarged.
        if (frame->width() > kStillBox || frame->height() > kStillBox)
            *frame = frame->scaled(kStillBox, kStillBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (writeStill(folder, path, *frame))
            trimStills(folder, path, limit);
        return frame;
    });
}

} // namespace tessary
