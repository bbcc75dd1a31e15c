/*
 * Pins how a project reply becomes a snapshot, with a fixed default for whatever is absent or
 * unreadable. The tables pair a JSON text with a check or an expected value, and every text goes
 * through one parsing helper. Numbers may arrive as text, some members have a second name that is
 * read when the first gives nothing, and the engine limits can sit in two places, with a fixed
 * order between them.
 */
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::jsonObject;

StoryboardProjectSnapshot snapshot(const char *text)
{
    return StoryboardProjectSnapshot::fromJSON(jsonObject(text));
}

TEST(StoryboardProjectSnapshot, EmptyObjectGivesEveryDefault)
{
    const StoryboardProjectSnapshot empty = snapshot("{}");
    EXPECT_EQ(empty.status, "unknown");
    EXPECT_FALSE(empty.targetDuration);
    EXPECT_EQ(empty.totalDuration, 0);
    EXPECT_EQ(empty.sceneCount + empty.imageCount + empty.videoCount + empty.audioCount, 0);
    EXPECT_EQ(empty.aspectRatio, "") << "no shape is made up";
    EXPECT_EQ(empty.engine, "grok");
    EXPECT_EQ(empty.style, "");
    EXPECT_EQ(empty.imageProvider, "");
    EXPECT_EQ(empty.resolution, "");
    EXPECT_FALSE(empty.musicEnabled);
    EXPECT_FALSE(empty.finalVideoURL);
    EXPECT_FALSE(empty.logline);
    EXPECT_TRUE(empty.failureReasons.empty());

    const StoryboardEngineLimits limits = empty.limits;
    // A reply without limits equals a default-built struct, so the limits table further down can
    // write {} for input that gives nothing readable.
    EXPECT_EQ(limits, StoryboardEngineLimits{});
    EXPECT_EQ(limits.minimumSeconds, 1);
    EXPECT_EQ(limits.maximumSeconds, 15);
    EXPECT_TRUE(limits.resolutions.isEmpty());
    EXPECT_EQ(limits.audioMode, "unknown");
    EXPECT_EQ(limits.referenceImages, 0);
    EXPECT_EQ(limits.referenceVideos, 0);
    EXPECT_TRUE(limits.aspectRatios.isEmpty());
}

TEST(StoryboardProjectSnapshot, FieldRules)
{
    // A fallback name is read when the first value is unusable: with_image " 3" has a leading
    // blank and gives way to image 5, and a null image_provider gives way to image_engine, but an
    // empty text is kept. For music only a boolean counts, so "yes" falls through to audio, while
    // false wins over it. Counts are not clamped, so -1 stays -1.
    struct Case {
        const char *json;
        std::function<void(const StoryboardProjectSnapshot &)> check;
    } cases[] = {
        {R"({"settings": {"target_duration": 60}})",
         [](auto &s) {
             // No total_duration is sent, so the target of 60 stands in for it; the next case
             // shows that a total of its own wins.
             EXPECT_EQ(s.totalDuration, 60);
             EXPECT_EQ(s.targetDuration, 60);
         }},
        {R"({"total_duration": "45", "settings": {"target_duration": 60}})",
         [](auto &s) { EXPECT_EQ(s.totalDuration, 45); }},
        {R"({"total_duration": "1e300", "settings": {"target_duration": "nan"}})",
         [](auto &s) {
             // 1e300 is out of range for the duration and nan is no number, so neither the total
             // nor its fallback can be read.
             EXPECT_EQ(s.totalDuration, 0);
             EXPECT_FALSE(s.targetDuration);
         }},
        {R"({"counts": {"with_image": "3", "image": 5}})", [](auto &s) { EXPECT_EQ(s.imageCount, 3); }},
        {R"({"counts": {"with_image": " 3", "image": 5}})", [](auto &s) { EXPECT_EQ(s.imageCount, 5); }},
        {R"({"counts": {"with_image": null}})", [](auto &s) { EXPECT_EQ(s.imageCount, 0); }},
        {R"({"counts": {"scenes": 2.9, "video": 4, "with_audio": 1, "audio": 9}})",
         [](auto &s) {
             // Fractions are cut rather than rounded, so 2.9 scenes become 2.
             EXPECT_EQ(s.sceneCount, 2);
             EXPECT_EQ(s.videoCount, 4);
             EXPECT_EQ(s.audioCount, 1);
         }},
        {R"({"counts": {"scenes": -1}})", [](auto &s) { EXPECT_EQ(s.sceneCount, -1); }},
        {R"({"counts": [1, 2], "settings": "x"})", [](auto &s) { EXPECT_EQ(s.sceneCount, 0); }},
        {R"({"settings": {"image_provider": null, "image_engine": "flux"}})",
         [](auto &s) { EXPECT_EQ(s.imageProvider, "flux"); }},
        {R"({"settings": {"image_provider": "", "image_engine": "flux"}})",
         [](auto &s) { EXPECT_EQ(s.imageProvider, ""); }},
        {R"({"settings": {"music": "yes", "audio": true}})", [](auto &s) { EXPECT_TRUE(s.musicEnabled); }},
        {R"({"settings": {"music": false, "audio": true}})", [](auto &s) { EXPECT_FALSE(s.musicEnabled); }},
        {R"({"status": true})", [](auto &s) { EXPECT_EQ(s.status, "true"); }},
        {R"({"status": {}})", [](auto &s) { EXPECT_EQ(s.status, "unknown"); }},
        {R"({"logline": "  \n "})", [](auto &s) { EXPECT_FALSE(s.logline); }},
        {R"({"logline": "  A train at night \n"})", [](auto &s) { EXPECT_EQ(s.logline, QString("A train at night")); }},
        {R"({"final_video_url": ""})", [](auto &s) { EXPECT_FALSE(s.finalVideoURL); }},
        {R"({"final_video_url": "file:///tmp/film.mp4"})", [](auto &s) { EXPECT_FALSE(s.finalVideoURL); }},
        {R"({"final_video_url": "https://cdn.example.com/film.mp4"})",
         [](auto &s) { EXPECT_EQ(s.finalVideoURL, QUrl("https://cdn.example.com/film.mp4")); }},
        {R"({"settings": {"aspect_ratio": "9:16", "style": "noir", "engine": "kling", "video_resolution": 1080}})",
         [](auto &s) {
             EXPECT_EQ(s.aspectRatio, "9:16");
             EXPECT_EQ(s.style, "noir");
             EXPECT_EQ(s.engine, "kling");
             EXPECT_EQ(s.resolution, "1080");
         }},
    };
    for (const Case &c : cases) {
        // The checks are lambdas that do not see their input, so the trace adds the JSON text to a
        // failure message.
        SCOPED_TRACE(c.json);
        c.check(snapshot(c.json));
    }
}

TEST(StoryboardProjectSnapshot, FailureReasons)
{
    // The later entry for a uid replaces the earlier one and errors are trimmed, so a ends as
    // "second". Entries with a blank or missing error, without a uid, or that are no objects are
    // skipped.
    const StoryboardProjectSnapshot s = snapshot(
        R"({"failures": [{"uid": "a", "error": "first"}, {"uid": "a", "error": "  second \n"},
                         {"uid": "b", "error": "   "}, "c failed", {"error": "no uid"}, {"uid": 7}]})");
    EXPECT_EQ(s.failureReasons, (std::map<QString, QString>{{"a", "second"}}));
    EXPECT_TRUE(snapshot(R"({"failures": {"uid": "a", "error": "x"}})").failureReasons.empty());
}

TEST(StoryboardProjectSnapshot, EngineLimits)
{
    // The expected values are positional: shortest and longest clip, resolutions, audio mode,
    // reference images, reference videos, aspect ratios. Limits under settings replace the
    // top-level ones as a whole, even when unreadable: the text "none" gives the defaults, not the
    // 3 beside it. Lists turn numbers and booleans into text and drop null and objects.
    struct Case {
        const char *json;
        StoryboardEngineLimits expected;
    } cases[] = {
        {R"({"engine_limits": "fast"})", {}},
        {R"({"engine_limits": 5})", {}},
        {R"({"engine_limits": {"clip_seconds": {"min": "4", "max": 10.5}}})", {4, 10, {}, "unknown", 0, 0, {}}},
        {R"({"engine_limits": {"resolutions": ["720p", 1080, true, null, {}], "audio": "native",
             "reference_images": 3, "reference_videos": "2", "aspect_ratios": ["16:9", "9:16"]}})",
         {1, 15, {"720p", "1080", "true"}, "native", 3, 2, {"16:9", "9:16"}}},
        {R"({"engine_limits": {"reference_images": 3}, "settings": {"engine_limits": "none"}})", {}},
        {R"({"engine_limits": {"reference_images": 3}, "settings": {"engine_limits": {"reference_images": 4}}})",
         {1, 15, {}, "unknown", 4, 0, {}}},
        {R"({"engine_limits": {"reference_images": 3}, "settings": {}})", {1, 15, {}, "unknown", 3, 0, {}}},
        {R"({"engine_limits": {"clip_seconds": {"min": "inf", "max": -1e300}}})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(snapshot(c.json).limits, c.expected) << c.json;
}

} // namespace
} // namespace tessary
