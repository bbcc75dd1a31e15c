#include "Tessary/media/VideoSurface.h"


#include <QPainter>
#include <QVideoFrame>

namespace tessary {

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void VideoSurface::setVideoSink(QVideoSink *sink)
{
    if (sink == m_sink)
        return;
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    m_frame = QImage();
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
    if (!frame.isValid())
        return;
    const bool first = m_frame.isNull();
    m_frame = frame.toImage();
    if (m_frame.isNull())
        return;
    update();
    if (first)
        Q_EMIT firstFrame();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_fillsBackground)
        painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRect placed(QPoint(), size);
    placed.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placed, m_frame);
}

} // namespace tessary
