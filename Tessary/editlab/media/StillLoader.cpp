#include "Tessary/editlab/media/StillLoader.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QFileInfo>

namespace tessary {

QImage StillLoader::load(const QString &path, QSize maxSize)
{
    media::requireRegularFile(path);
    PictureReadOptions options;
    options.fit = maxSize;
    options.allocationLimitMegabytes = allocationLimitMegabytes;
    // A picture cut short is no still to show or render: its decoder would give grey or black rows for the rest.
    options.whole = true;
    PictureRead read = readPictureFile(path, options);
    if (read.image.isNull())
        throw EditLabError::media(QStringLiteral("%1 could not be read: %2").arg(QFileInfo(path).fileName(), read.failure));
    return std::move(read.image);
}

} // namespace tessary
