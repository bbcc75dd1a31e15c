/*
 * Frames from the sink pass through a one-place waiting slot to a worker thread, and the finished
 * pictures come back to the main thread by a queued call and are painted. Each finished picture
 * starts the conversion of the waiting frame, so at most one conversion per sink is under way. A
 * generation number ties each result to the sink it came from.
 */
#include "Tessary/media/VideoSurface.h"

#include "Tessary/media/VideoFrameImage.h"

#include <QMetaObject>
#include <QPainter>

namespace tessary {

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // One thread, so a new sink's first conversion queues behind one still running for the old
    // sink.
    m_converter.setMaxThreadCount(1);
}

VideoSurface::~VideoSurface()
{
    // A conversion takes milliseconds; its picture is delivered to nobody.
    m_converter.waitForDone();
}

void VideoSurface::setVideoSink(QVideoSink *sink)
{
    if (sink == m_sink)
        return;
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    m_frame = QImage();
    m_waiting = QVideoFrame();
    // A conversion for the old sink may still be running; clearing the flag lets the new sink's
    // first frame be queued at once.
    m_converting = false;
    ++m_generation;
    m_shownFrames = 0;
    m_unreadable = false;
    if (m_sink)
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoSurface::takeFrame);
    update();
}

void VideoSurface::setFillsBackground(bool fills)
{
    m_fillsBackground = fills;
    update();
}

void VideoSurface::takeFrame(const QVideoFrame &frame)
{
    if (!frame.isValid() || m_unreadable)
        return;
    m_waiting = frame;
    if (!m_converting)
        convertNext();
}

void VideoSurface::convertNext()
{
    if (!m_waiting.isValid())
        return;
    m_converting = true;
    // Emptying the slot lets a frame that arrives during the conversion take it.
    const QVideoFrame frame = std::exchange(m_waiting, QVideoFrame());
    const quint64 generation = m_generation;
    const QPointer<VideoSurface> self(this);
    m_converter.start([self, frame, generation] {
        const std::optional<QImage> image = videoFrameImage(frame);
        // The surface waits for this pool before it goes, so the pointer is still good here; the call itself is
        // queued to the main thread.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, picture = image.value_or(QImage()), converted = image.has_value()] {
                if (self)
                    self->showConverted(generation, picture, converted);
            },
            Qt::QueuedConnection);
    });
}

void VideoSurface::showConverted(quint64 generation, const QImage &image, bool converted)
{
    // A late result must leave before touching m_converting, which by now describes the current
    // sink.
    if (generation != m_generation)
        return;
    m_converting = false;
    if (!converted || image.isNull()) {
        // Without convertNext here, and with takeFrame refusing frames, conversion stops until the
        // sink changes.
        m_waiting = QVideoFrame();
        if (!m_unreadable) {
            m_unreadable = true;
            Q_EMIT framesUnreadable();
        }
        return;
    }
    const bool first = m_frame.isNull();
    m_frame = image;
    ++m_shownFrames;
    update();
    if (first)
        Q_EMIT firstFrame();
    convertNext();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_fillsBackground)
        painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // A 1920 × 1080 picture in an 800 × 800 widget becomes 800 × 450, leaving 175 pixels above and
    // below.
    const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRect placed(QPoint(), size);
    placed.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placed, m_frame);
}

} // namespace tessary
