/*
 * Encodes a two-coloured picture in several formats and orientations, loads it back and checks
 * size and colours. Red on the left and blue on the right make a missed or reversed turn visible,
 * which the size alone would not show for a half turn.
 */
#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// 40×20 landscape: red on the left half, blue on the right.
QImage twoColourPicture()
{
    QImage image(40, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 20, Qt::red);
    painter.fillRect(20, 0, 20, 20, Qt::blue);
    return image;
}

TEST(StillLoader, AppliesTheExifOrientation)
{
    const QImageIOHandler::Transformation orientations[] = {QImageIOHandler::TransformationRotate90,
                                                            QImageIOHandler::TransformationRotate270,
                                                            QImageIOHandler::TransformationRotate180};
    // Whatever the stored orientation, the loaded picture has to be the same upright 40×20 one.
    for (const QImageIOHandler::Transformation stored : orientations) {
        SCOPED_TRACE(int(stored));
        const QImage image = StillLoader::load(testmedia::exifJPEG(twoColourPicture(), stored));
        ASSERT_EQ(image.size(), QSize(40, 20));
        // JPEG is lossy, so the colours get a threshold, and both points lie 15 pixels from the
        // edge between the halves.
        EXPECT_GT(image.pixelColor(5, 10).red(), 200);
        EXPECT_GT(image.pixelColor(35, 10).blue(), 200);
    }
    const QImage thumbnail
        = StillLoader::load(testmedia::exifJPEG(twoColourPicture(), QImageIOHandler::TransformationRotate90),
                            QSize(20, 20));
    // The limit is a box to fit into: 40×20 in 20×20 keeps its 2:1 shape as 20×10.
    EXPECT_EQ(thumbnail.size(), QSize(20, 10));
}

TEST(StillLoader, ReadsWebpAndTiff)
{
    for (const QByteArray &format : {QByteArray("webp"), QByteArray("tiff")}) {
        SCOPED_TRACE(format.toStdString());
        const QImage image = StillLoader::load(testmedia::stillImage(twoColourPicture(), format));
        EXPECT_EQ(image.size(), QSize(40, 20));
        EXPECT_GT(image.pixelColor(35, 10).blue(), 200);
    }
}

} // namespace
} // namespace tessary
