#include "Tessary/editlab/media/StillLoader.h"

#include "Tessary/editlab/media/MediaFFmpeg.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFileInfo>
#include <QImageReader>

namespace tessary {

QImage StillLoader::load(const QString &path, QSize maxSize)
{
    media::requireRegularFile(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    if (maxSize.isValid() && !maxSize.isEmpty()) {
        QSize size = reader.size();
        // The stored size is before the orientation; a quarter turn swaps what has to fit.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        if (size.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height())) {
            QSize scaled = size.scaled(maxSize, Qt::KeepAspectRatio);
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                scaled.transpose();
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        throw EditLabError::media(
            QStringLiteral("%1 could not be read: %2").arg(QFileInfo(path).fileName(), reader.errorString()));
    return image;
}

} // namespace tessary
