#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace tessary {

// Reads still pictures (png, jpeg, webp, tiff, bmp, gif's first frame, heic) upright through the program's one
// picture reader: the EXIF orientation is always applied, so a phone photo looks the same in the timeline, the
// preview and the film.
class StillLoader {
public:
    // Pictures that would need more than this to decode are refused rather than allocated.
    static constexpr int allocationLimitMegabytes = 256;

    // Scaled to fit within maxSize (aspect kept) when maxSize is valid, else at full size. Throws EditLabError::media
    // for a file that is not a regular file, cannot be decoded or is cut short.
    [[nodiscard]] static QImage load(const QString &path, QSize maxSize = {});
};

} // namespace tessary
