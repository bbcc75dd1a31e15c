/*
 * Passes file reads to the media layer: probe lets its errors through, while still turns them into
 * an empty result.
 */
#include "Tessary/editlab/render/TimelineMedia.h"

#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/editlab/recipe/EditLabError.h"

namespace tessary::editlab {

MediaFacts FileTimelineMedia::probe(const QString &path)
{
    return MediaProbe::probe(path);
}

std::optional<QImage> FileTimelineMedia::still(const QString &path)
{
    try {
        QImage image = StillLoader::load(path);
        // A null image counts as unreadable too, so callers never receive one.
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const EditLabError &) {
        return std::nullopt;
    }
}

} // namespace tessary::editlab
