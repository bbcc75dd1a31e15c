// The document driving the real preview engine over a real clip: the built timeline and status reach the document,
// its seek shows the frame of that time, and playing and pausing come back as the document's play state.

#include "Tessary/editlab/preview/PreviewAudioOutput.h"
#include "Tessary/editlab/preview/PreviewEngine.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"


#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

// Runs a document over a real preview engine, with the rig's clock in place of real time. Decoding
// still takes real time, so the test polls here, for at most 30 s, until a condition on the
// document or the engine's frame sink holds. Playback moves only when the test advances the clock
// and then calls tick.
template<typename Done>
bool engineSettles(Done done)
{
    return tessary::test::waitUntil(done, std::chrono::seconds(30));
}

TEST(EditLabDocumentEngine, TheDocumentSeesThePreviewItDrives)
{
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    test::DocumentRig rig;
    EditLabEnvironment environment = rig.environment();
    PreviewEngine *engine = nullptr;
    environment.makePreview = [&] {
        PreviewEngineEnvironment preview = PreviewEngineEnvironment::standard();
        preview.clock = rig.clock;
        preview.sleeper = rig.sleeper;
        preview.timer = false;
        preview.makeAudioOutput = [] { return std::make_unique<NullAudioOutput>(); };
        auto made = std::make_unique<PreviewEngine>(preview);
        // The document takes ownership of the engine, so this plain pointer is good only while the
        // document lives.
        engine = made.get();
        return made;
    };
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = clip;
    recipe.segments.append(segment);
    recipe.output = EditRecipe::Output{64, 36, 30, std::nullopt};
    EditLabDocument document(recipe, QString(), environment);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engineSettles([&] { return document.hasPreviewTimeline() && document.previewStatus().isEmpty(); }))
        << document.previewStatus().toStdString();
    ASSERT_TRUE(engineSettles([&] { return document.totalDuration() > 0; }));

    // The serial is read before the seek, so the wait ends on a newer frame and not on the one
    // already shown.
    const quint64 shown = engine->frameSink().frame().serial;
    document.seek(1.5);
    ASSERT_TRUE(engineSettles([&] { return engine->frameSink().frame().serial > shown; }));
    // At 30 frames a second, 1.5 s is frame 45.
    EXPECT_EQ(testmedia::frameIndexOf(engine->frameSink().frame().image), 45);

    document.togglePlayback();
    EXPECT_TRUE(document.isPlaying());
    rig.clock->advance(std::chrono::milliseconds(500));
    engine->tick();
    // Half a second of clock time takes the playhead from 1.5 to 2.0 s.
    EXPECT_DOUBLE_EQ(document.currentTime(), 2.0);
    document.step(1);
    EXPECT_FALSE(document.isPlaying());
    // Stepping also pauses. One frame is 1/30 s, and the result may differ by one 1/600 s step.
    EXPECT_NEAR(document.currentTime(), 2.0 + 1.0 / 30, 1.0 / 600);
}

} // namespace
} // namespace tessary::editlab
