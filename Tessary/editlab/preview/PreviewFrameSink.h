#pragma once

#include <QImage>
#include <QObject>

#include <mutex>

namespace tessary::editlab {

// Where the preview's frames go: the newest one (8-bit premultiplied RGBA at preview size) and the playhead time
// it shows, for the player view to paint. Frames arrive on the GUI thread; reading is safe from any thread.
class PreviewFrameSink final : public QObject {
    Q_OBJECT

public:
    struct Frame {
        QImage image;
        double seconds = 0;
        // How many frames were delivered before and with this one.
        quint64 serial = 0;
    };

    using QObject::QObject;

    void deliver(const QImage &image, double seconds);
    // Nothing to show (the preview was emptied).
    void clear();
    [[nodiscard]] Frame frame() const;

signals:
    void frameChanged();

private:
    mutable std::mutex m_mutex;
    Frame m_frame;
};

} // namespace tessary::editlab
