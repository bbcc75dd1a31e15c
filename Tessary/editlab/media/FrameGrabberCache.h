#pragma once

#include "Tessary/editlab/media/FrameGrabber.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary {

// Open frame grabbers by file, the most recently used first. Each grabber holds an open file and a warm decoder, so
// the list is bounded: a grab for another file beyond the capacity closes the one used longest ago. Safe from any
// thread; grabs of different files run one after another.
class FrameGrabberCache final {
public:
    // Makes the grabber of a file; throws EditLabError when the file cannot be opened (nothing is cached then).
    using Factory = std::function<std::unique_ptr<FrameGrabber>(const QString &path)>;

    static constexpr std::size_t defaultCapacity = 4;

    // Grabbers that fit their pictures within maxSize and turn them upright.
    explicit FrameGrabberCache(QSize maxSize, std::size_t capacity = defaultCapacity);
    // The test seam: grabbers made by `factory`.
    FrameGrabberCache(Factory factory, std::size_t capacity);

    // The picture at `seconds` (below 0 counts as 0) within `tolerance` seconds either side; none when the file
    // cannot be opened or no frame decodes there.
    [[nodiscard]] std::optional<QImage> grab(const QString &path, double seconds, double tolerance);

    // The files whose grabbers are open, the most recently used first.
    [[nodiscard]] std::list<QString> openFiles() const;

private:
    struct Entry {
        QString path;
        std::unique_ptr<FrameGrabber> grabber;
    };

    Factory m_factory;
    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;
};

} // namespace tessary
