/*
 * Checks how narration and dialogue values are read from JSON, and the text and identity rules of
 * the media type and the generation source. Each reading test parses a small literal and inspects
 * the resulting value, so no state passes between tests. Narration reading is lenient: a missing
 * or unusable field falls back to a default or stays empty, while a dialogue line that is not an
 * object is refused outright.
 */
#include "Tessary/storyboard/data/SceneNarration.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessary {
namespace {

using test::jsonObject;

// An empty object is still a valid line with empty texts. A number is accepted as a text, so
// speaker 2 reads as "2".
TEST(StoryboardDialogueLine, ReadsTextsOfAnyScalar)
{
    const auto empty = StoryboardDialogueLine::fromJSON(test::json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->speaker, "");
    EXPECT_EQ(empty->text, "");
    // The JSON carries no id, yet the line must still have one.
    EXPECT_FALSE(empty->id.isNull());
    const auto numbered = StoryboardDialogueLine::fromJSON(test::json(R"({"speaker": 2, "text": " Hi "})"));
    ASSERT_TRUE(numbered);
    EXPECT_EQ(numbered->speaker, "2");
    // The spaces around the spoken text are kept; trimming them would break this.
    EXPECT_EQ(numbered->text, " Hi ");
    EXPECT_FALSE(StoryboardDialogueLine::fromJSON(test::json(R"("Hi")")));
}

// The object has a key, but none about narration, so each value below is a default.
TEST(SceneNarration, DefaultsWithoutNarrationKeys)
{
    const SceneNarration narration = SceneNarration::fromJSON(jsonObject(R"({"uid": "s"})"));
    EXPECT_FALSE(narration.url);
    EXPECT_FALSE(narration.duration);
    EXPECT_EQ(narration.offset, 0);
    EXPECT_FALSE(narration.status || narration.error || narration.delivery || narration.source);
    EXPECT_FALSE(narration.stale);
    EXPECT_EQ(narration.text, "");
    EXPECT_FALSE(narration.hasOwnTrack());
}

// Each row pairs a JSON object with its own check, since the rows look at different fields. An
// offset that is negative, not finite or too large for a double, such as "1e999", becomes 0. A
// duration is treated differently: unreadable or non-finite text leaves it empty, but "-3" is kept
// as -3. An empty status counts as absent, and the text "true" does not set the stale flag.
TEST(SceneNarration, FieldRules)
{
    struct Case {
        const char *json;
        std::function<void(const SceneNarration &)> check;
    } cases[] = {
        {R"({"narration_offset": -2.5})", [](auto &n) { EXPECT_EQ(n.offset, 0); }},
        {R"({"narration_offset": "1.5"})", [](auto &n) { EXPECT_EQ(n.offset, 1.5); }},
        {R"({"narration_offset": "nan"})", [](auto &n) { EXPECT_EQ(n.offset, 0); }},
        {R"({"narration_offset": "inf"})", [](auto &n) { EXPECT_EQ(n.offset, 0); }},
        {R"({"narration_offset": "1e999"})", [](auto &n) { EXPECT_EQ(n.offset, 0); }},
        {R"({"narration_duration": "nan"})", [](auto &n) { EXPECT_FALSE(n.duration); }},
        {R"({"narration_duration": "-inf"})", [](auto &n) { EXPECT_FALSE(n.duration); }},
        {R"({"narration_duration": "long"})", [](auto &n) { EXPECT_FALSE(n.duration); }},
        {R"({"narration_duration": "-3"})", [](auto &n) { EXPECT_EQ(n.duration, -3.0); }},
        {R"({"narration_status": ""})", [](auto &n) { EXPECT_FALSE(n.status); }},
        {R"({"narration_status": "ready", "narration_error": "boom", "narration_delivery": "calm"})",
         [](auto &n) {
             // These fields are optional, so comparing with a QString also fails when the value is
             // absent.
             EXPECT_EQ(n.status, QString("ready"));
             EXPECT_EQ(n.error, QString("boom"));
             EXPECT_EQ(n.delivery, QString("calm"));
         }},
        {R"({"narration_stale": "true"})", [](auto &n) { EXPECT_FALSE(n.stale); }},
        {R"({"narration_stale": true})", [](auto &n) { EXPECT_TRUE(n.stale); }},
        {R"({"narration_text": "", "narration": "Once"})", [](auto &n) { EXPECT_EQ(n.text, "Once"); }},
        {R"({"narration_text": "Own", "narration": "Once"})", [](auto &n) { EXPECT_EQ(n.text, "Own"); }},
        {R"({"narration_url": "file:///home/a.wav"})", [](auto &n) { EXPECT_FALSE(n.url); }},
        {R"({"narration_url": "https://a.example/n.mp3", "narration_source": "master_slice"})",
         [](auto &n) { EXPECT_FALSE(n.hasOwnTrack()); }},
        {R"({"narration_url": "https://a.example/n.mp3"})", [](auto &n) { EXPECT_TRUE(n.hasOwnTrack()); }},
        {R"({"narration_url": "https://a.example/n.mp3", "narration_source": "tts"})",
         [](auto &n) { EXPECT_TRUE(n.hasOwnTrack()); }},
        {R"({"narration_source": "tts"})", [](auto &n) { EXPECT_FALSE(n.hasOwnTrack()); }},
    };
    for (const Case &c : cases) {
        // The checks run inside lambdas, where a failure would otherwise not show which JSON was
        // being read.
        SCOPED_TRACE(c.json);
        c.check(SceneNarration::fromJSON(jsonObject(c.json)));
    }
}

// Goes from type to text and back, so the two conversions must stay inverse to each other. The
// match is case-sensitive, and an unknown or empty text gives no type.
TEST(StoryboardMediaType, TextsAreExact)
{
    for (auto type : {StoryboardMediaType::image, StoryboardMediaType::video, StoryboardMediaType::audio})
        EXPECT_EQ(storyboardMediaTypeFromText(storyboardMediaTypeText(type)), type);
    EXPECT_FALSE(storyboardMediaTypeFromText(u"Image"));
    EXPECT_FALSE(storyboardMediaTypeFromText(u""));
}

// The identity joins the account's UUID in upper case without braces, the tool name and the model
// with bars. The label differs between the two values, so they are unequal while their identities
// agree.
TEST(GenerationSourceOption, IdentityIgnoresNameAndLabelButEqualityDoesNot)
{
    GenerationSourceOption a{QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"), "Provider", "make_video", "m1", "One"};
    GenerationSourceOption b = a;
    b.label = "Two";
    EXPECT_EQ(a.identity(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|make_video|m1");
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_NE(a, b);
    // Changing the tool name alone is enough to make a source the project engine; the other fields
    // keep their values.
    b.toolName = kProjectEngineToolName;
    EXPECT_TRUE(b.isProjectEngine());
}

} // namespace
} // namespace tessary
