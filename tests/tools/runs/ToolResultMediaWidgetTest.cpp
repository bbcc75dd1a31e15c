// One medium of another service's tool result offscreen: a picture is described by its own size in pixels, not the
// size it is shown at, and a sound gets a sound player (named so, without full screen) where a clip gets a video
// player.
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// Encodes a real PNG in memory, so that the size has to be read from the picture's bytes and not
// from anything the test passes beside them.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so it is filled before it is saved.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so it is named here.
    image.save(&buffer, "PNG");
    return bytes;
}

// Stands in for the translation the widget is given: each text comes back unchanged, so the checks
// can compare with the source wording. UTF-8 keeps signs such as "×" whole.
QString plain(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(ToolResultMediaView, APictureIsDescribedByItsOwnSizeNotTheSizeItIsShownAt)
{
    struct Case {
        QSize own;
        const char *described;
    };
    // One picture is small and one is far wider than it is high, so both have to be scaled before
    // their shown size can differ from their own.
    for (const Case &each : {Case{{64, 48}, "64 × 48"}, Case{{2000, 500}, "2000 × 500"}}) {
        SCOPED_TRACE(each.described);
        const QByteArray bytes = pngOf(each.own);
        EXPECT_EQ(resultPictureSize(bytes), each.own);
        // Declared before the view and so destroyed after it; the view is handed this object and
        // must not outlast it.
        ToolResultFiles files;
        MCPCallResult::Media media;
        media.mimeType = QStringLiteral("image/png");
        media.data = bytes;
        ToolResultMedia view(media, files, std::make_shared<ScriptedFileChooser>(), QString(), plain);
        view.show();
        // The picture is read after the view is shown, so its label is looked up only when reading
        // has ended.
        ASSERT_TRUE(waitUntil([&] { return view.isPictureRead(); }, std::chrono::seconds(60)));
        auto *picture = view.findChild<QLabel *>(QStringLiteral("ToolResultMedia.picture"));
        ASSERT_NE(picture, nullptr);
        // Without this check the description below could match by chance, with the label simply
        // being as large as the picture.
        EXPECT_NE(picture->size(), each.own) << "fitted into the result column";
        EXPECT_EQ(picture->accessibleDescription(), QString::fromUtf8(each.described));
    }
    // Bytes that are no picture give an invalid size. A size of 0 by 0 would still count as valid
    // in Qt.
    EXPECT_FALSE(resultPictureSize(QByteArray("no picture")).isValid());
}

TEST(ToolResultMediaView, ASoundGetsASoundPlayerAndAClipAVideoPlayer)
{
    struct Case {
        const char *mimeType;
        const char *player;
        bool fullScreen;
    };
    // The expected full screen flag also tells the two apart as sounds: a sound is exactly the
    // case that offers none.
    for (const Case &each : {Case{"audio/wav", "Sound player", false}, Case{"video/mp4", "Video player", true}}) {
        SCOPED_TRACE(each.mimeType);
        ToolResultFiles files;
        MCPCallResult::Media media;
        media.mimeType = QString::fromLatin1(each.mimeType);
        // These bytes are neither a sound nor a clip. The choice of player therefore has to come
        // from the MIME type alone, and nothing needs to play.
        media.data = QByteArray(2048, 'x');
        ToolResultMedia view(media, files, std::make_shared<ScriptedFileChooser>(), QString(), plain);
        view.resize(480, 320);
        view.show();
        // The player is looked up only once the view has finished writing the data out.
        ASSERT_TRUE(waitUntil([&] { return !view.isWriting(); }, std::chrono::seconds(60)));
        auto *player = view.findChild<TessaryVideoPlayer *>(QStringLiteral("ToolResultMedia.player"));
        ASSERT_NE(player, nullptr);
        // The width is set on the player itself, and one turn of the event loop delivers what the
        // new size sets off before its state is read.
        player->resize(480, player->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(player->accessibleName(), QString::fromUtf8(each.player));
        EXPECT_EQ(player->isSound(), !each.fullScreen);
        EXPECT_EQ(player->fullScreenOffered(), each.fullScreen);
    }
}
