// The cover drawn offscreen: the gradient with the note inside rounded corners, the cover art once loaded, and the
// note again when the art cannot be loaded.
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/music/tracks/MusicCoverView.h"
#include "Tessary/ui/Appearance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

class MusicCoverViewTest : public ::testing::Test {
protected:
    MusicCoverViewTest()
    {
        ImagePipeline::Settings settings;
        settings.cache = {m_folder.filePath(QStringLiteral("images")), ContentStorage::service(),
            [] { return QStringLiteral("en"); }};
        m_pipeline = std::make_unique<ImagePipeline>(std::move(settings));
    }

    // The cover shown and drawn once its picture load (if any) has ended.
    QImage drawn(const MusicCover &cover)
    {
        MusicCoverView view(cover);
        view.setPipeline(m_pipeline.get());
        view.show();
        EXPECT_TRUE(waitUntil([&] { return m_pipeline->inFlightCount() == 0; }));
        if (cover.picture() && m_loadable)
            EXPECT_TRUE(waitUntil([&] { return view.hasPicture(); }));
        // Drawn without the window's background, so what lies outside the rounded corners stays empty.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    GeneratedAsset trackWith(std::optional<QUrl> thumbnail)
    {
        GeneratedAsset track;
        track.id = QUuid::createUuid();
        track.kind = MediaKind::audio;
        track.thumbnailURL = std::move(thumbnail);
        return track;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ImagePipeline> m_pipeline;
    bool m_loadable = false;
};

} // namespace

TEST_F(MusicCoverViewTest, TheNoteOnTheGradientWithinRoundedCornersWithoutArt)
{
    const QImage small = drawn(MusicCover{trackWith(std::nullopt), 40});
    ASSERT_EQ(small.size(), QSize(40, 40));
    // Outside the rounded corner nothing is drawn; the middle of an edge is the gradient.
    EXPECT_EQ(qAlpha(small.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(small.pixel(20, 0)), 0);
    // The note is near-white over the tinted gradient.
    bool noteDrawn = false;
    for (int y = 14; y < 26; ++y) {
        for (int x = 14; x < 26; ++x) {
            const QColor c = QColor::fromRgba(small.pixel(x, y));
            noteDrawn = noteDrawn || (c.red() > 200 && c.green() > 200 && c.blue() > 200);
        }
    }
    EXPECT_TRUE(noteDrawn);
    // The larger corner of a 52-point cover still leaves its corner pixel empty, and covers more of the edge.
    const QImage large = drawn(MusicCover{trackWith(std::nullopt), 52});
    ASSERT_EQ(large.size(), QSize(52, 52));
    EXPECT_EQ(qAlpha(large.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(large.pixel(2, 0)), 0);
    EXPECT_GT(qAlpha(small.pixel(3, 0)), 0);
}

TEST_F(MusicCoverViewTest, ArtFillsTheCoverAndArtThatCannotLoadLeavesTheNote)
{
    QImage art(64, 64, QImage::Format_RGB32);
    art.fill(QColor(20, 160, 60));
    const QString good = m_folder.filePath(QStringLiteral("art.png"));
    ASSERT_TRUE(art.save(good));
    m_loadable = true;
    const QImage withArt = drawn(MusicCover{trackWith(QUrl::fromLocalFile(good)), 52});
    EXPECT_EQ(QColor::fromRgba(withArt.pixel(26, 26)), QColor(20, 160, 60));

    const QString broken = m_folder.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    m_loadable = false;
    const QImage noArt = drawn(MusicCover{trackWith(std::nullopt), 52});
    EXPECT_EQ(drawn(MusicCover{trackWith(QUrl::fromLocalFile(broken)), 52}), noArt);
    EXPECT_EQ(drawn(MusicCover{trackWith(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.png")))), 52}), noArt);
}
