// Freeze frames and frame shapes on real clips: the program's frame grabber returns the exact frame, upright, a
// freeze through the document writes that frame, and the probe gives the picture size as shown.

#include "Tessary/editlab/document/EditLabMediaJobs.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

// The clips carry their frame number in the picture, so a neighbouring frame would be noticed. At
// 25 frames a second, 1.0 s is frame 25.
TEST(FreezeFrameMedia, TheGrabberReturnsTheExactFrameUpright)
{
    const QString clip = testmedia::codedFrames(25, 2, false);
    ASSERT_FALSE(clip.isEmpty());
    MediaFrameGrabber grabber;
    const std::optional<QImage> frame = QCoro::waitFor(grabber.grabExactFrame(clip, 1.0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(testmedia::frameIndexOf(*frame), 25);

    const QString turned = testmedia::rotated(clip, 90);
    const std::optional<QImage> upright = QCoro::waitFor(grabber.grabExactFrame(turned, 0.4));
    ASSERT_TRUE(upright);
    // A clip turned by 90 degrees must come out with width and height exchanged, which shows that
    // the rotation was applied to the picture.
    EXPECT_EQ(upright->size(), frame->size().transposed());

    // A file that cannot be opened gives no picture rather than an empty one.
    EXPECT_EQ(QCoro::waitFor(grabber.grabExactFrame(QStringLiteral("/nonexistent/clip.mp4"), 0)), std::nullopt);
}

TEST(FreezeFrameMedia, AFreezeWritesTheFrameUnderThePlayhead)
{
    test::DocumentRig rig;
    const QString clip = testmedia::codedFrames(25, 2, false);
    ASSERT_FALSE(clip.isEmpty());
    // The project names its clip by a relative path, so the clip is copied into the folder that
    // holds the project file.
    ASSERT_TRUE(QFile::copy(clip, rig.path(QStringLiteral("coded.mp4"))));
    EditLabEnvironment environment = rig.environment();
    ASSERT_TRUE(environment.frameGrabber);
    EditLabDocument document(EditRecipe::fromProjectFile(R"({"segments": [{"file": "coded.mp4"}]})"),
                             rig.path(QStringLiteral("film.editlab.json")), environment);
    document.setSourceDuration(QStringLiteral("coded.mp4"), 2);
    document.seek(1.2);
    // Waiting here runs the event loop until the coroutine has finished; the file and the recipe
    // are checked only after that.
    QCoro::waitFor(document.freezeFrame());
    ASSERT_EQ(document.failure(), std::nullopt);
    const QImage still(rig.path(QStringLiteral("Freeze frames/coded 1.20.png")));
    ASSERT_FALSE(still.isNull());
    // The playhead at 1.2 s is frame 1.2 × 25 = 30, and the file name carries the same time with
    // two decimals.
    EXPECT_EQ(testmedia::frameIndexOf(still), 30);
    // The freeze splits the clip, so the still stands between its two parts at index 1, stored
    // relative to the project.
    ASSERT_EQ(document.recipe().segments.size(), 3);
    EXPECT_EQ(document.recipe().segments.at(1).file, QStringLiteral("Freeze frames/coded 1.20.png"));
}

TEST(FreezeFrameMedia, TheClipProbeGivesTheSizeAsShown)
{
    const QString clip = testmedia::codedFrames(25, 1, false);
    ASSERT_FALSE(clip.isEmpty());
    MediaClipProbe probe;
    const std::optional<QSize> natural = QCoro::waitFor(probe.displaySize(clip));
    ASSERT_TRUE(natural);
    EXPECT_EQ(QCoro::waitFor(probe.displaySize(testmedia::rotated(clip, 90))), natural->transposed());
    // A tone has no picture, so there is no size to report.
    EXPECT_EQ(QCoro::waitFor(probe.displaySize(testmedia::tone(440, 0.5, 48000, 1, 0.5))), std::nullopt);
}

} // namespace
} // namespace tessary::editlab
