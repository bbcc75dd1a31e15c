#pragma once

#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

namespace tessary {

// Paints the frames of a video sink letterboxed on black. An ordinary widget (not a native video window), so
// posters, badges and control bars composite over it; in pass-through mode the mouse goes to what lies beneath.
// Frames become pictures on a worker thread of its own, on the CPU: the main thread never converts a frame and no
// graphics context is made for it. While one frame is being converted only the newest of those arriving meanwhile
// waits; the others are dropped.
class VideoSurface final : public QWidget {
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *parent = nullptr);
    ~VideoSurface() override;

    void setVideoSink(QVideoSink *sink);
    [[nodiscard]] QVideoSink *videoSink() const { return m_sink; }
    void setPassThrough(bool passThrough) { setAttribute(Qt::WA_TransparentForMouseEvents, passThrough); }
    // Whether the space around the picture is painted black (else left to what lies beneath).
    void setFillsBackground(bool fills);

    [[nodiscard]] bool hasFrame() const { return !m_frame.isNull(); }
    [[nodiscard]] const QImage &currentFrame() const { return m_frame; }
    // The pictures shown since the sink was set.
    [[nodiscard]] int shownFrameCount() const { return m_shownFrames; }

Q_SIGNALS:
    // A frame arrived for the first time since the sink was set.
    void firstFrame();
    // A frame of the sink could not be turned into a picture (once per sink): nothing more will show.
    void framesUnreadable();

private:
    void takeFrame(const QVideoFrame &frame);
    void convertNext();
    void showConverted(quint64 generation, const QImage &image, bool converted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QVideoSink> m_sink;
    QImage m_frame;
    bool m_fillsBackground = true;
    QThreadPool m_converter;
    QVideoFrame m_waiting;      // the newest frame not yet handed to the converter
    bool m_converting = false;  // a frame of the current sink is being converted
    quint64 m_generation = 0;   // raised at every sink change: a late picture of an earlier sink is dropped
    int m_shownFrames = 0;
    bool m_unreadable = false;
};

} // namespace tessary
