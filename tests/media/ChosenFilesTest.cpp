// The one gate of files a person gives: what each file is by its contents (never its name), the type it goes as, and
// the sentence that turns it away; the kinds a chooser offers.
#include "Tessary/media/ChosenFiles.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/RefusedPictureFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tessary;

TEST(ChosenFiles, EachFileIsJudgedByItsContentsForTheKindsAsked)
{
    ASSERT_LISTED_INSTALLED("ffmpeg", "heif-enc");
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const auto write = [&](const char *name, const QByteArray &bytes) {
        return test::writtenTestFile(folder.path(), QString::fromLatin1(name), bytes);
    };
    const QString picture = dir.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
    const QString named = dir.filePath(QStringLiteral("named.jpeg")); // the name says JPEG, the content is PNG
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(named, "PNG"));
    const QString photo = write("photo.png", test::textNamedAsPicture());
    ASSERT_EQ(QFileInfo(photo).size(), 42);
    const QString pdf = write("paper.png", QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"));
    const QString empty = write("empty.png", QByteArray());
    const QString huge = write("huge.png", test::pngHeaderClaiming(100000, 100000));
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("device.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString pictureLink = dir.filePath(QStringLiteral("linked.png"));
    ASSERT_TRUE(QFile::link(picture, pictureLink));
    const QString clip = testmedia::codedFrames(10, 1.0);
    const QString silentClip = testmedia::codedFrames(10, 1.0, false);
    const QString sound = testmedia::tone(440, 0.2, 8000, 1, 1.0);
    // A clip named as a picture is still a clip; a sound named as a clip is a sound.
    const QString clipAsPicture = dir.filePath(QStringLiteral("clip.png"));
    ASSERT_TRUE(QFile::copy(clip, clipAsPicture));
    const QString soundAsClip = dir.filePath(QStringLiteral("song.mp4"));
    ASSERT_TRUE(QFile::copy(sound, soundAsClip));
    const QString heic = testmedia::heicImage(QImage(QSize(64, 48), QImage::Format_RGB32));

    const ChosenFileKinds pictures = ChosenFileKind::picture;
    const ChosenFileKinds picturesOrVideos = ChosenFileKind::picture | ChosenFileKind::video;
    const ChosenFileKinds sounds = ChosenFileKind::sound;
    struct Case {
        QString path;
        ChosenFileKinds accepted;
        std::optional<ChosenFileKind> kind; // none: refused with `sentence`
        QString mimeType;
        QString sentence;
    };
    const std::vector<Case> cases{
        {picture, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {named, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {pictureLink, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {photo, pictures, std::nullopt, {}, QStringLiteral("photo.png is not a picture")},
        {pdf, pictures, std::nullopt, {}, QStringLiteral("paper.png is not a picture")},
        {empty, pictures, std::nullopt, {}, QStringLiteral("empty.png could not be read: the file is empty")},
        {huge, pictures, std::nullopt, {}, QStringLiteral("huge.png is too large to use (100000 × 100000)")},
        {huge, picturesOrVideos, std::nullopt, {}, QStringLiteral("huge.png is too large to use (100000 × 100000)")},
        {fifo, pictures, std::nullopt, {}, QStringLiteral("pipe.png is not a regular file")},
        {device, pictures, std::nullopt, {}, QStringLiteral("device.png is not a regular file")},
        {folder.path(), pictures, std::nullopt, {}, QFileInfo(folder.path()).fileName() + QStringLiteral(" is not a regular file")},
        {dir.filePath(QStringLiteral("missing.png")), pictures, std::nullopt, {},
            QStringLiteral("missing.png could not be read: the file does not exist")},
        {clipAsPicture, pictures, std::nullopt, {}, QStringLiteral("clip.png is not a picture")},
        {clipAsPicture, picturesOrVideos, ChosenFileKind::video, QStringLiteral("video/mp4"), {}},
        {photo, picturesOrVideos, std::nullopt, {}, QStringLiteral("photo.png is not a picture or a video")},
        {silentClip, ChosenFileKind::video, ChosenFileKind::video, QStringLiteral("video/mp4"), {}},
        {silentClip, sounds, std::nullopt, {}, QFileInfo(silentClip).fileName() + QStringLiteral(" is not a sound")},
        {sound, sounds, ChosenFileKind::sound, QStringLiteral("audio/x-wav"), {}},
        {sound, ChosenFileKind::video, std::nullopt, {}, QFileInfo(sound).fileName() + QStringLiteral(" is not a video")},
        {soundAsClip, ChosenFileKind::sound | ChosenFileKind::video, ChosenFileKind::sound, QStringLiteral("audio/x-wav"), {}},
        {picture, sounds, std::nullopt, {}, QStringLiteral("still.png is not a sound")},
        {photo, ChosenFileKind::picture | ChosenFileKind::sound | ChosenFileKind::video, std::nullopt, {},
            QStringLiteral("photo.png is not a picture, a sound or a video")},
        {heic, pictures, ChosenFileKind::picture, QStringLiteral("image/heif"), {}},
    };
    for (const Case &each : cases) {
        const ChosenFileJudgement judged = judgeChosenFile(each.path, each.accepted);
        const std::string label = QFileInfo(each.path).fileName().toStdString() + " as " + std::to_string(each.accepted.toInt());
        if (!each.kind) {
            EXPECT_FALSE(judged.file) << label;
            EXPECT_EQ(judged.refusal, each.sentence) << label;
            continue;
        }
        ASSERT_TRUE(judged.file) << label << ": " << judged.refusal.toStdString();
        EXPECT_EQ(judged.file->kind, *each.kind) << label;
        EXPECT_EQ(judged.file->mimeType, each.mimeType) << label;
        EXPECT_EQ(judged.file->size, QFileInfo(each.path).size()) << label;
        EXPECT_EQ(judged.file->fileName, QFileInfo(each.path).fileName()) << label;
    }
    EXPECT_EQ(chosenFileRefusals({judgeChosenFile(picture, pictures), judgeChosenFile(photo, pictures),
                  judgeChosenFile(empty, pictures)}),
        QStringLiteral("photo.png is not a picture. empty.png could not be read: the file is empty."));
    EXPECT_TRUE(chosenFileRefusals({judgeChosenFile(picture, pictures)}).isEmpty());
}

TEST(ChosenFiles, EveryChooserOfPicturesOffersThePictureReadersKindsWithHeic)
{
    const QStringList pictures = chosenFileTypes(ChosenFileKind::picture);
    for (const char *type : {"png", "jpg", "jpeg", "webp", "gif", "heic", "heif", "avif"})
        EXPECT_TRUE(pictures.contains(QString::fromLatin1(type))) << type;
    const QStringList both = chosenFileTypes(ChosenFileKind::picture | ChosenFileKind::video);
    EXPECT_TRUE(both.contains(QStringLiteral("heic")));
    EXPECT_TRUE(both.contains(QStringLiteral("mp4")));
    EXPECT_FALSE(both.contains(QStringLiteral("mp3")));
    EXPECT_FALSE(pictures.contains(QStringLiteral("mp4")));
    EXPECT_TRUE(chosenFileTypes(ChosenFileKind::sound).contains(QStringLiteral("wav")));
}
