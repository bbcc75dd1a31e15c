/*
 * Stores the newest picture under a lock and announces it only after the lock is released, so a
 * directly connected slot can call frame() without deadlocking.
 */
#include "Tessary/editlab/preview/PreviewFrameSink.h"

namespace tessary::editlab {

void PreviewFrameSink::deliver(const QImage &image, double seconds)
{
    {
        const std::lock_guard guard(m_mutex);
        m_frame.image = image;
        m_frame.seconds = seconds;
        ++m_frame.serial;
    }
    emit frameChanged();
}

void PreviewFrameSink::clear()
{
    deliver(QImage(), 0);
}

PreviewFrameSink::Frame PreviewFrameSink::frame() const
{
    const std::lock_guard guard(m_mutex);
    return m_frame;
}

} // namespace tessary::editlab
