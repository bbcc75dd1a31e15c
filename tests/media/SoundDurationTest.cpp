// The lengths read from local files for the music form's checks: sounds in their own formats and in clips, clips
// through the frame grabber, and files that say nothing readable.
#include "Tessary/media/SoundDuration.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace tessary;
using namespace tessary::mediacache;

TEST(MediaSoundDuration, SoundsAndClipsTellTheirLengthAndOtherFilesNone)
{
    const std::optional<double> wav = soundDuration(testmedia::tone(440, 0.2, 8000, 1, 7.0));
    ASSERT_TRUE(wav);
    EXPECT_NEAR(*wav, 7.0, 0.05);
    const std::optional<double> flac = soundDuration(testmedia::tone(440, 0.2, 8000, 2, 3.0, false, QStringLiteral("flac")));
    ASSERT_TRUE(flac);
    EXPECT_NEAR(*flac, 3.0, 0.05);

    const QString clip = testmedia::codedFrames(10, 2.0);
    const std::optional<double> clipLength = clipDuration(clip);
    ASSERT_TRUE(clipLength);
    EXPECT_NEAR(*clipLength, 2.0, 0.15);
    // A clip's sound has a length of its own; a clip without sound has none to give.
    EXPECT_TRUE(soundDuration(clip));
    EXPECT_FALSE(soundDuration(testmedia::codedFrames(10, 1.0, false)));
    // A sound has no picture for the grabber.
    EXPECT_FALSE(clipDuration(testmedia::tone(440, 0.2, 8000, 1, 1.0)));

    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("song.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound at all");
    text.close();
    EXPECT_FALSE(soundDuration(text.fileName()));
    EXPECT_FALSE(clipDuration(folder.filePath(QStringLiteral("missing.mp4"))));
    EXPECT_FALSE(soundDuration(folder.path()));
}
