#pragma once

#include <QImage>
#include <QPointer>
#include <QVideoSink>
#include <QWidget>

namespace tessary {

// Paints the frames of a video sink letterboxed on black. An ordinary widget (not a native video window), so
// posters, badges and control bars composite over it; in pass-through mode the mouse goes to what lies beneath.
class VideoSurface final : public QWidget {
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *parent = nullptr);

    void setVideoSink(QVideoSink *sink);
    [[nodiscard]] QVideoSink *videoSink() const { return m_sink; }
    void setPassThrough(bool passThrough) { setAttribute(Qt::WA_TransparentForMouseEvents, passThrough); }
    // Whether the space around the picture is painted black (else left to what lies beneath).
    void setFillsBackground(bool fills);

    [[nodiscard]] bool hasFrame() const { return !m_frame.isNull(); }
    [[nodiscard]] const QImage &currentFrame() const { return m_frame; }

Q_SIGNALS:
    // A frame arrived for the first time since the sink was set.
    void firstFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeFrame(const QVideoFrame &frame);

    QPointer<QVideoSink> m_sink;
    QImage m_frame;
    bool m_fillsBackground = true;
};

} // namespace tessary
