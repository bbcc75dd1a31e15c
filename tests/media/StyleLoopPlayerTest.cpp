// The loop player over a still: nothing of it shows before its first frame, and a torn-down player decodes nothing.
#include "Tessary/media/StyleLoopPlayer.h"
#include "tests/media/support/FakePlayerEngine.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace tessary;
using namespace tessary::test;

namespace {

// A still picture of one colour under the player.
class Still final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(30, 160, 90)); }
};

} // namespace

TEST(StyleLoopPlayer, ShowsTheStillBeneathUntilItsFirstFrameAndTearsDownItsPlayer)
{
    Still still;
    still.resize(120, 80);
    FakePlayerEngine *engine = nullptr;
    auto *loop = new StyleLoopPlayer(QUrl(QStringLiteral("https://cdn.example/loop.mp4")), true, &still, [&engine] {
        auto made = std::make_unique<FakePlayerEngine>();
        engine = made.get();
        return made;
    });
    loop->setGeometry(still.rect());
    still.show();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->isPlayRequested());
    EXPECT_TRUE(engine->isMuted());
    EXPECT_FALSE(loop->surfaceShown());
    const QImage picture = still.grab().toImage();
    EXPECT_EQ(picture.pixelColor(60, 40), QColor(30, 160, 90));

    loop->tearDown();
    EXPECT_EQ(loop->engine(), nullptr);
    EXPECT_FALSE(loop->surfaceShown());
    loop->setPlaying(false);
    loop->setPlaying(true);
    EXPECT_EQ(loop->engine(), nullptr);

    // The same address again builds a new player.
    loop->setURL(loop->url());
    ASSERT_NE(loop->engine(), nullptr);
    EXPECT_TRUE(loop->engine()->isPlayRequested());
}
