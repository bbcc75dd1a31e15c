#include "Tessary/editlab/document/EditLabFileMediaReaders.h"

#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/FrameGrabber.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessary::editlab {

namespace {

// Thumbnails need not be exact: the key frame within half a second of the time is good enough.
constexpr double kThumbnailTolerance = 0.5;
// A background reader decodes with one thread of its own: the pool already runs two of them.
constexpr int kReaderThreads = 1;

// Shared by every document; its jobs hold nothing of a reader object, so a reader may go while they run.
QThreadPool &readerPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(EditLabFileMediaReaders::kReadJobs);
        pool.setThreadPriority(QThread::LowPriority);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

// What a read that threw says: the media layer's own sentence, else the file's name and the reason.
QString failureText(const QString &file, const std::exception &error)
{
    if (const auto *media = dynamic_cast<const EditLabError *>(&error))
        return media->message();
    return QStringLiteral("%1 could not be read: %2").arg(QFileInfo(file).fileName(), QString::fromUtf8(error.what()));
}

double onMediaGrid(double seconds)
{
    return std::round(seconds * 600.0) / 600.0;
}

} // namespace

EditLabFileMediaReaders::EditLabFileMediaReaders() : m_edgeGrabbers(QSize(kEdgeFrameSide, kEdgeFrameSide))
{
    m_edgePool.setMaxThreadCount(1);
}

EditLabFileMediaReaders::~EditLabFileMediaReaders()
{
    // Edge grabs use the grabbers: they end before the members go.
    m_edgePool.waitForDone();
}

QList<double> EditLabFileMediaReaders::filmstripTimes(double duration)
{
    if (!std::isfinite(duration) || duration <= 0)
        return {};
    const double whole = std::floor(duration / kFilmstripSpacing);
    const int count = int(std::clamp(whole, 1.0, double(kLargestFilmstrip)));
    QList<double> times;
    times.reserve(count);
    for (int index = 0; index < count; ++index)
        times.append(onMediaGrid((index + 0.5) * duration / count));
    return times;
}

double EditLabFileMediaReaders::durationOf(const QString &file)
{
    try {
        const double seconds = secondsFromTicks(MediaProbe::probe(file).duration);
        return std::isfinite(seconds) ? seconds : 0.0;
    } catch (const std::exception &) {
        return 0;
    }
}

EditLabThumbnails EditLabFileMediaReaders::pictureThumbnail(const QString &file)
{
    try {
        QImage picture = StillLoader::load(file, QSize(kThumbnailSide, kThumbnailSide));
        return {{EditLabThumbnail{0, std::move(picture)}}, std::nullopt};
    } catch (const std::exception &error) {
        return {{}, failureText(file, error)};
    }
}

EditLabThumbnails EditLabFileMediaReaders::videoThumbnails(const QString &file)
{
    EditLabThumbnails thumbnails;
    try {
        FrameGrabber grabber(file, QSize(kThumbnailSide, kThumbnailSide), true);
        const Ticks tolerance = ticksFromSeconds(kThumbnailTolerance);
        for (const double time : filmstripTimes(secondsFromTicks(grabber.facts().duration))) {
            try {
                std::optional<VideoFrame> frame = grabber.grab(ticksFromSeconds(time), tolerance, tolerance);
                if (frame && !frame->image.isNull())
                    thumbnails.pictures.append(EditLabThumbnail{time, std::move(frame->image)});
            } catch (const std::exception &) {
                // One frame that cannot be made leaves a gap in the strip, not an empty strip.
            }
        }
    } catch (const std::exception &error) {
        thumbnails.failure = failureText(file, error);
    }
    if (thumbnails.pictures.isEmpty() && !thumbnails.failure)
        thumbnails.failure = QStringLiteral("%1 has no picture that can be shown.").arg(QFileInfo(file).fileName());
    return thumbnails;
}

QList<float> EditLabFileMediaReaders::waveformPeaks(const QString &file)
{
    PeakEnvelope envelope;
    envelope.framesPerBucket = kWaveformFrames;
    try {
        AudioReader reader(file, kReaderThreads);
        measurePeakEnvelope(reader, envelope);
    } catch (const std::exception &) {
        // The values gathered before the error stay.
    }
    return QList<float>(envelope.peaks.begin(), envelope.peaks.end());
}

QCoro::Task<double> EditLabFileMediaReaders::readDuration(QString file)
{
    QFuture<double> reading = QtConcurrent::run(&readerPool(), [file] { return durationOf(file); });
    const double seconds = co_await reading;
    co_return seconds;
}

QCoro::Task<EditLabThumbnails> EditLabFileMediaReaders::readThumbnails(QString file)
{
    QFuture<EditLabThumbnails> reading = QtConcurrent::run(&readerPool(), [file] {
        return isStillImagePath(file) ? pictureThumbnail(file) : videoThumbnails(file);
    });
    EditLabThumbnails thumbnails = co_await reading;
    co_return thumbnails;
}

QCoro::Task<QList<float>> EditLabFileMediaReaders::readWaveform(QString file)
{
    QFuture<QList<float>> reading = QtConcurrent::run(&readerPool(), [file] { return waveformPeaks(file); });
    QList<float> peaks = co_await reading;
    co_return peaks;
}

QCoro::Task<std::optional<QImage>> EditLabFileMediaReaders::readEdgeFrame(QString file, double seconds, double tolerance)
{
    FrameGrabberCache *grabbers = &m_edgeGrabbers;
    QFuture<std::optional<QImage>> grabbing = QtConcurrent::run(&m_edgePool, [grabbers, file, seconds, tolerance] {
        try {
            return grabbers->grab(file, seconds, tolerance);
        } catch (const std::exception &) {
            return std::optional<QImage>();
        }
    });
    std::optional<QImage> picture = co_await grabbing;
    co_return picture;
}

} // namespace tessary::editlab
