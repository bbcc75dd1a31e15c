// The clips' frame reader shared by the export and the preview: kept frames found by their time (a preview that
// decoded ahead still finds the frame at the playhead), and pictures decoded at a visual's smaller size.
#include "Tessary/editlab/render/ClipFrames.h"

#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

struct ClipFramesRig {
    EditRenderer::Timeline timeline;
    EditLabFramePlan::Content content;

    explicit ClipFramesRig(const QString &clip, QSize size)
    {
        EditRenderer::Visual visual;
        visual.id = 1;
        visual.file = clip;
        visual.range = TickRange{0, ticksFromSeconds(3)};
        visual.sourceRange = visual.range;
        visual.size = size;
        timeline.segments = {visual};
        timeline.duration = visual.range.duration;
        EditLabFramePlan::Picture picture;
        picture.visualId = 1;
        picture.range = visual.range;
        content.main = {picture};
    }
};

Ticks frameAt(int index)
{
    return Ticks(index) * ticksPerSecond / 30;
}

TEST(ClipFrames, KeptFramesAreFoundByTimeAndPicturesComeAtTheVisualSize)
{
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    ClipFramesRig rig(clip, QSize(32, 18));
    ClipFrames frames(rig.timeline, 2, true, 4);
    EXPECT_EQ(frames.kept(rig.content, frameAt(10)), std::nullopt);
    for (int index = 10; index <= 14; ++index) {
        const SourceFrames decoded = frames.at(rig.content, frameAt(index));
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded.at(1).size(), QSize(32, 18));
        EXPECT_EQ(testmedia::frameIndexOf(decoded.at(1)), index);
    }
    // Four kept: 11 to 14; the frame at 12 is among them, 10 is not.
    const std::optional<SourceFrames> twelve = frames.kept(rig.content, frameAt(12) + 100);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(testmedia::frameIndexOf(twelve->at(1)), 12);
    EXPECT_EQ(frames.kept(rig.content, frameAt(10)), std::nullopt);
    // Within a scrub's tolerance the nearest kept frame serves.
    EXPECT_EQ(testmedia::frameIndexOf(frames.at(rig.content, frameAt(15), frameAt(2)).at(1)), 14);

    // The export's reader keeps its natural size and one frame.
    ClipFrames whole(rig.timeline);
    EXPECT_EQ(whole.at(rig.content, frameAt(5)).at(1).size(), QSize(64, 36));
    (void)whole.at(rig.content, frameAt(6));
    EXPECT_EQ(whole.kept(rig.content, frameAt(5) + 100), std::nullopt);
}

} // namespace
} // namespace tessary::editlab
