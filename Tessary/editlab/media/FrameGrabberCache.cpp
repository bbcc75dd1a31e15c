/*
 * Keeps recently used grabbers open, one per path, so repeated requests for a file skip opening it
 * again. The list runs from most to least recently used, and grab moves or inserts its entry at
 * the front before decoding from it. One mutex guards the list and is held through opening and
 * decoding, so grabs from several threads run one after another.
 */
#include "Tessary/editlab/media/FrameGrabberCache.h"

#include "Tessary/editlab/recipe/EditLabError.h"

#include <algorithm>
#include <cmath>

namespace tessary {

FrameGrabberCache::FrameGrabberCache(QSize maxSize, std::size_t capacity)
    : FrameGrabberCache([maxSize](const QString &path) { return std::make_unique<FrameGrabber>(path, maxSize, true); },
                        capacity)
{
}

FrameGrabberCache::FrameGrabberCache(Factory factory, std::size_t capacity)
    : m_factory(std::move(factory)), m_capacity(std::max<std::size_t>(capacity, 1))
{
}

std::optional<QImage> FrameGrabberCache::grab(const QString &path, double seconds, double tolerance)
{
    const std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.path == path; });
    if (found != m_entries.end()) {
        m_entries.splice(m_entries.begin(), m_entries, found);
    } else {
        std::unique_ptr<FrameGrabber> grabber;
        try {
            grabber = m_factory(path);
        } catch (const EditLabError &) {
            // Nothing is stored for a file that fails to open, so the next request tries it again.
            return std::nullopt;
        }
        if (!grabber)
            return std::nullopt;
        m_entries.push_front(Entry{path, std::move(grabber)});
        // The capacity is at least 1, so the entry just added at the front survives.
        while (m_entries.size() > m_capacity)
            m_entries.pop_back();
    }
    // A negative or non-finite time means the start of the clip; a non-finite tolerance, even
    // infinity, means none.
    const double time = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    const Ticks toleranceTicks = std::isfinite(tolerance) ? std::max<Ticks>(ticksFromSeconds(tolerance), 0) : 0;
    std::optional<VideoFrame> frame = m_entries.front().grabber->grab(ticksFromSeconds(time), toleranceTicks, toleranceTicks);
    if (!frame || frame->image.isNull())
        return std::nullopt;
    return std::move(frame->image);
}

std::list<QString> FrameGrabberCache::openFiles() const
{
    const std::lock_guard lock(m_mutex);
    std::list<QString> files;
    for (const Entry &entry : m_entries)
        files.push_back(entry.path);
    return files;
}

} // namespace tessary
