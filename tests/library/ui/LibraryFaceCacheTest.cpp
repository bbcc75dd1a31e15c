// The faces of My work's cards as drawn: kept by piece for the size and ratio they were drawn at, let go when the
// piece's picture changes, the least recently used going first past the budget; and a face drawn filled, centred,
// its top corners cut.
#include "Tessary/library/ui/LibraryFaceCache.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

QImage faceOf(QSize size, QColor colour, qreal ratio = 1)
{
    QImage face(size, QImage::Format_ARGB32_Premultiplied);
    face.fill(colour);
    face.setDevicePixelRatio(ratio);
    return face;
}

const QString kFirst = QStringLiteral("https://media.example/1.jpg");
const QString kSecond = QStringLiteral("https://media.example/1-new.jpg");

TEST(LibraryFaceCache, AFaceServesItsSizeAndRatioUntilThePiecesPictureChanges)
{
    LibraryFaceCache cache;
    cache.insert(QStringLiteral("piece"), kFirst, faceOf({40, 30}, Qt::red, 2));
    const QImage *face = cache.face(QStringLiteral("piece"), kFirst, {40, 30}, 2);
    ASSERT_NE(face, nullptr);
    const qint64 drawn = face->cacheKey();
    // Asked again (another relayout, another filter): the same face.
    ASSERT_NE(cache.face(QStringLiteral("piece"), kFirst, {40, 30}, 2), nullptr);
    EXPECT_EQ(cache.face(QStringLiteral("piece"), kFirst, {40, 30}, 2)->cacheKey(), drawn);

    // Another box or ratio: not this face, which stays to stand in until the right one is drawn.
    EXPECT_EQ(cache.face(QStringLiteral("piece"), kFirst, {41, 30}, 2), nullptr);
    EXPECT_EQ(cache.face(QStringLiteral("piece"), kFirst, {40, 30}, 1), nullptr);
    ASSERT_NE(cache.staleFace(QStringLiteral("piece"), kFirst), nullptr);
    EXPECT_EQ(cache.staleFace(QStringLiteral("piece"), kFirst)->cacheKey(), drawn);
    EXPECT_EQ(cache.face(QStringLiteral("other"), kFirst, {40, 30}, 2), nullptr);

    // The piece's picture changed: its old face is let go.
    EXPECT_EQ(cache.staleFace(QStringLiteral("piece"), kSecond), nullptr);
    EXPECT_EQ(cache.face(QStringLiteral("piece"), kSecond, {40, 30}, 2), nullptr);
    EXPECT_FALSE(cache.contains(QStringLiteral("piece")));
    EXPECT_EQ(cache.staleFace(QStringLiteral("piece"), kFirst), nullptr);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);

    // A face drawn again for the piece replaces the one it had.
    cache.insert(QStringLiteral("piece"), kSecond, faceOf({40, 30}, Qt::blue));
    cache.insert(QStringLiteral("piece"), kSecond, faceOf({20, 15}, Qt::blue));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.bytes(), 20 * 15 * 4);
}

TEST(LibraryFaceCache, PastItsBudgetTheLeastRecentlyUsedFacesGoFirst)
{
    const qsizetype one = 10 * 10 * 4;
    LibraryFaceCache cache(3 * one);
    for (const char *piece : {"a", "b", "c"})
        cache.insert(QString::fromLatin1(piece), kFirst, faceOf({10, 10}, Qt::red));
    EXPECT_EQ(cache.bytes(), 3 * one);
    // "a" was just put down again: "b" is now the least recently used.
    ASSERT_NE(cache.face(QStringLiteral("a"), kFirst, {10, 10}, 1), nullptr);
    cache.insert(QStringLiteral("d"), kFirst, faceOf({10, 10}, Qt::red));
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.bytes(), 3 * one);
    EXPECT_FALSE(cache.contains(QStringLiteral("b")));
    for (const char *piece : {"a", "c", "d"})
        EXPECT_TRUE(cache.contains(QString::fromLatin1(piece))) << piece;

    // A face bigger than the whole budget is kept alone.
    cache.insert(QStringLiteral("big"), kFirst, faceOf({40, 40}, Qt::red));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.contains(QStringLiteral("big")));
    EXPECT_EQ(cache.bytes(), 40 * 40 * 4);
}

TEST(LibraryFaceCache, AFaceIsDrawnFilledCentredWithItsTopCornersCut)
{
    // A wide picture, red on its left half and blue on its right: filling a square box shows its middle.
    QImage source(200, 100, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            source.setPixelColor(x, y, Qt::blue);
    const QImage face = LibraryFaceCache::drawFace(source, {40, 40}, 2, 8);
    ASSERT_EQ(face.size(), QSize(40, 40));
    EXPECT_EQ(face.devicePixelRatio(), 2);
    // The top corners cut away, the bottom ones square, the sides filled edge to edge.
    EXPECT_EQ(face.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(face.pixelColor(39, 0).alpha(), 0);
    EXPECT_EQ(face.pixelColor(0, 39).alpha(), 255);
    EXPECT_EQ(face.pixelColor(39, 39).alpha(), 255);
    EXPECT_EQ(face.pixelColor(0, 20), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(39, 20), QColor(Qt::blue));
    EXPECT_EQ(face.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(30, 20), QColor(Qt::blue));
    // A small picture blown up to a card's face.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QImage card = LibraryFaceCache::drawFace(small, {180, 210}, 1, 14);
    EXPECT_EQ(card.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(card.pixelColor(90, 200), QColor(Qt::red));
    // Nothing to draw from, or no box: no face.
    EXPECT_TRUE(LibraryFaceCache::drawFace(QImage(), {40, 40}, 1, 8).isNull());
    EXPECT_TRUE(LibraryFaceCache::drawFace(source, {0, 40}, 1, 8).isNull());
}

} // namespace
