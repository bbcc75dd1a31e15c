/*
 * Fixes how one JSON object becomes a StoryboardScene and how a short headline is cut from its
 * prompt. Reading is lenient: missing or unusable fields fall back to defaults or are left out,
 * and a value that is not an object gives no scene. Most tests pass a literal through a small
 * helper and compare fields, often from a table whose JSON text is printed on failure. The
 * headline tests call sceneHeadline directly or reach it through dialogueSummary.
 */
#include "Tessary/storyboard/data/StoryboardScene.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace tessary {
namespace {

using test::json;

// For texts that must give a scene. If none comes, the failure is recorded with the text and a
// default scene is returned, so the calling test goes on without touching an empty optional.
StoryboardScene readScene(const char *text)
{
    auto scene = StoryboardScene::fromJSON(json(text));
    EXPECT_TRUE(scene) << text;
    return scene.value_or(StoryboardScene{});
}

TEST(StoryboardScene, EmptyObjectGivesEveryDefault)
{
    const StoryboardScene scene = readScene("{}");
    EXPECT_EQ(scene.position, 0);
    // Without a uid the scene is named after its position, here 0, and id takes the same text.
    EXPECT_EQ(scene.uid, "scene-0");
    EXPECT_EQ(scene.id, scene.uid);
    EXPECT_EQ(scene.promptPreview, "");
    EXPECT_EQ(scene.imagePrompt, "");
    EXPECT_EQ(scene.videoPrompt, "");
    EXPECT_EQ(scene.duration, 5);
    EXPECT_EQ(scene.imageStatus, "pending");
    EXPECT_EQ(scene.videoStatus, "pending");
    EXPECT_EQ(scene.audioStatus, "pending");
    // Joined with ||, so a single link that is set fails the check.
    EXPECT_FALSE(scene.imageURL || scene.videoURL || scene.audioURL);
    EXPECT_FALSE(scene.hasImage || scene.hasVideo || scene.hasAudio);
    EXPECT_EQ(scene.sceneType, "video");
    // Voice hints are on unless the reply turns them off, the reverse of asmr below.
    EXPECT_TRUE(scene.voiceHints);
    EXPECT_FALSE(scene.asmr);
    EXPECT_EQ(scene.referenceMode, "auto");
    EXPECT_EQ(scene.referenceModeSource, "scene");
    EXPECT_FALSE(scene.referenceModeRequested);
    EXPECT_TRUE(scene.cuts.empty());
    EXPECT_EQ(scene.narration, SceneNarration{});
    EXPECT_TRUE(scene.cardFields.empty());
    EXPECT_TRUE(scene.dialogue.empty());
    // Two readings of one text compare equal here because there is no dialogue; lines with their
    // fresh ids would make them differ.
    EXPECT_EQ(scene, readScene("{}"));
}

TEST(StoryboardScene, NonObjectsGiveNoScene)
{
    for (const char *text : {"[]", "null", "3", R"("scene")", "true"})
        EXPECT_FALSE(StoryboardScene::fromJSON(json(text))) << text;
}

TEST(StoryboardScene, DurationUidAndPosition)
{
    // Durations are cut to whole numbers and raised to at least 1: 7.9 gives 7, while 0, -4 and
    // 0.5 give 1. A value that cannot be read as a 64-bit number, such as "1e300" or "-inf", gives
    // the default 5, not 1. A uid is trimmed, and a blank one counts as missing, so "   " with pos
    // 3 becomes "scene-3".
    struct Case {
        const char *json;
        qint64 duration;
        const char *uid;
        qint64 position;
    } cases[] = {
        {R"({"duration": 0})", 1, "scene-0", 0},
        {R"({"duration": -4})", 1, "scene-0", 0},
        {R"({"duration": 0.5})", 1, "scene-0", 0},
        {R"({"duration": 7.9})", 7, "scene-0", 0},
        {R"({"duration": "12"})", 12, "scene-0", 0},
        {R"({"duration": "1e300"})", 5, "scene-0", 0},
        {R"({"duration": "-inf"})", 5, "scene-0", 0},
        {R"({"uid": "   ", "pos": 3})", 5, "scene-3", 3},
        {R"({"pos": 3.9})", 5, "scene-3", 3},
        {R"({"uid": "  s-9 \n", "pos": 3})", 5, "s-9", 3},
        {R"({"uid": 12345})", 5, "12345", 0},
        {R"({"pos": "nan"})", 5, "scene-0", 0},
        {R"({"duration": 9007199254740994, "pos": "9007199254740993"})", 9007199254740994, "scene-0", 0},
        // A place is 0 to 2^31 - 1: a negative one is the first place, a larger one (number or text) is unreadable.
        {R"({"pos": -2})", 5, "scene-0", 0},
        {R"({"pos": "-9223372036854775808"})", 5, "scene-0", 0},
        {R"({"pos": 2147483647})", 5, "scene-2147483647", 2147483647},
        {R"({"pos": "2147483647"})", 5, "scene-2147483647", 2147483647},
        {R"({"pos": 2147483648})", 5, "scene-0", 0},
        {R"({"pos": "9223372036854775807"})", 5, "scene-0", 0},
        {R"({"pos": 9223372036854775807})", 5, "scene-0", 0},
        {R"({"pos": "9223372036854775808"})", 5, "scene-0", 0},
        {R"({"pos": 1e19})", 5, "scene-0", 0},
    };
    for (const Case &c : cases) {
        const StoryboardScene scene = readScene(c.json);
        EXPECT_EQ(scene.duration, c.duration) << c.json;
        EXPECT_EQ(scene.uid, c.uid) << c.json;
        // id follows the final uid, also when that was trimmed, made from a number or built from
        // the position.
        EXPECT_EQ(scene.id, c.uid) << c.json;
        EXPECT_EQ(scene.position, c.position) << c.json;
    }
}

// The results are those of limiting the position to 0 through kLargestScenePosition and then
// adding one. Adding first would overflow for the largest qint64; with the limit it gives
// 2147483648, and -1 gives 1.
TEST(StoryboardScene, SceneNumberCountsFromOneAndNeverOverflows)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    const std::pair<qint64, qint64> cases[] = {
        {0, 1}, {4, 5}, {kLargestScenePosition, 2147483648}, {kLargestScenePosition + 1, 2147483648},
        {largest, 2147483648}, {-1, 1}, {smallest, 1},
    };
    for (const auto &[position, number] : cases)
        EXPECT_EQ(sceneNumber(position), number) << position;
}

TEST(StoryboardScene, MediaLinksAndPresenceFlags)
{
    const StoryboardScene explicitFalse =
        readScene(R"({"has_image": false, "image_url": "https://cdn.example.com/a.png"})");
    // A flag that is present wins over the link: has_image false stays false, yet the link itself
    // is kept.
    EXPECT_FALSE(explicitFalse.hasImage);
    EXPECT_EQ(explicitFalse.imageURL, QUrl("https://cdn.example.com/a.png"));

    const StoryboardScene fromLink = readScene(R"({"image_url": "https://cdn.example.com/a.png",
        "video_url": "https://cdn.example.com/v.mp4", "audio_url": "https://cdn.example.com/s.mp3"})");
    // With no flags in the reply, an accepted link is enough to count the medium as present.
    EXPECT_TRUE(fromLink.hasImage);
    EXPECT_TRUE(fromLink.hasVideo);
    EXPECT_TRUE(fromLink.hasAudio);

    // Only https links are kept: local files, inline data and plain http never reach the media layer.
    for (const char *link : {"not a url ::", "file:///etc/passwd", "qrc:/icons/a.png", "data:image/png;base64,AAAA",
                             "http://cdn.example.com/a.png", "/relative/path.png", ""}) {
        // Built as a value instead of JSON text, so the links need no escaping.
        JSONValue::Object object;
        object[QStringLiteral("image_url")] = JSONValue(QString::fromUtf8(link));
        const auto scene = StoryboardScene::fromJSON(JSONValue(object));
        ASSERT_TRUE(scene);
        EXPECT_FALSE(scene->imageURL) << link;
        // A refused link does not count as present media either, so flag and link agree.
        EXPECT_FALSE(scene->hasImage) << link;
    }
}

TEST(StoryboardScene, TextListsKeepTextsOfScalarsOnly)
{
    const StoryboardScene scene =
        readScene(R"({"speakers": ["Ana", 2, true, null, {"name": "x"}, ""], "in_frame": "Ana", "passive": ["B"],
                      "refs": ["Hall", 3.5]})");
    // Six elements leave four texts: the number and the boolean are turned into text and the empty
    // string stays, while null and the object are dropped.
    EXPECT_EQ(scene.speakers, QStringList({"Ana", "2", "true", ""}));
    // A bare string is not taken as a list of one.
    EXPECT_TRUE(scene.inFrame.isEmpty());
    EXPECT_EQ(scene.passive, QStringList({"B"}));
    EXPECT_EQ(scene.referenceNames, QStringList({"Hall", "3.5"}));
}

TEST(StoryboardScene, ReferenceModeRules)
{
    // The mode comes from the ref_mode object if it has one, else from video_ref_mode, else it is
    // "auto". A ref_mode that is plain text is ignored: "strict" alone gives "auto". Source and
    // requested count just inside ref_mode; beside it, as in the last case, they have no effect.
    struct Case {
        const char *json;
        const char *mode;
        const char *source;
        // Optional, so that a mode nobody requested stays distinct from any text.
        std::optional<QString> requested;
    } cases[] = {
        {R"({"ref_mode": {"mode": "strict"}})", "strict", "scene", std::nullopt},
        {R"({"ref_mode": "strict", "video_ref_mode": "loose"})", "loose", "scene", std::nullopt},
        {R"({"ref_mode": "strict"})", "auto", "scene", std::nullopt},
        {R"({"ref_mode": {}, "video_ref_mode": "loose"})", "loose", "scene", std::nullopt},
        {R"({"ref_mode": {"mode": "a", "source": "project", "requested": "b"}})", "a", "project", QString("b")},
        {R"({"ref_mode": {"mode": null, "source": null}, "video_ref_mode": 4})", "4", "scene", std::nullopt},
        {R"({"video_ref_mode": "x", "source": "project", "requested": "y"})", "x", "scene", std::nullopt},
    };
    for (const Case &c : cases) {
        const StoryboardScene scene = readScene(c.json);
        EXPECT_EQ(scene.referenceMode, c.mode) << c.json;
        EXPECT_EQ(scene.referenceModeSource, c.source) << c.json;
        EXPECT_EQ(scene.referenceModeRequested, c.requested) << c.json;
    }
}

// A piece is kept if it is a pair of finite numbers, or texts of such numbers, with a start of at
// least 0 and an end after the start.
TEST(StoryboardScene, CutsKeepOnlyWellFormedPieces)
{
    const StoryboardScene scene = readScene(
        R"({"cuts": [[0, 2.5], ["3", "4.5"], [2, 2], [-1, 3], [1, 2, 3], "1-2", [true, 2], [" 1", 2], ["nan", 3],
                     [5, 4], [6, "x"], [0, "inf"], [1, "1e999"], ["-inf", 2], [2, "nan"]]})");
    // Two of fifteen pieces remain. Among those dropped are [2, 2], which has no length, [5, 4],
    // which runs backwards, [" 1", 2] for its leading blank, and [1, "1e999"], whose end is beyond
    // a double.
    ASSERT_EQ(scene.cuts.size(), 2u);
    EXPECT_EQ(scene.cuts[0], (StoryboardCut{0, 2.5}));
    EXPECT_EQ(scene.cuts[1], (StoryboardCut{3, 4.5}));
    EXPECT_TRUE(readScene(R"({"cuts": {"a": [0, 1]}})").cuts.empty());
}

TEST(StoryboardScene, PromptPreview)
{
    // A preview that is present but empty is kept; the image prompt stands in just when the member
    // is missing, as further below.
    EXPECT_EQ(readScene(R"({"prompt_preview": "", "image_prompt": "A hall."})").promptPreview, "");
    EXPECT_EQ(readScene(R"({"prompt_preview": 5})").promptPreview, "5");

    // 300 user-perceived characters, each two UTF-16 units: the preview is the first 240 of them.
    QString prompt;
    for (int i = 0; i < 300; ++i)
        prompt += QString::fromUtf8("\xF0\x9F\x8E\xAC"); // clapper board, outside the BMP
    JSONValue::Object object;
    object[QStringLiteral("image_prompt")] = JSONValue(prompt);
    const auto scene = StoryboardScene::fromJSON(JSONValue(object));
    ASSERT_TRUE(scene);
    // left() counts UTF-16 units, so 240 characters of two units each are 480. A cut by units at
    // 240 would keep half as many characters.
    EXPECT_EQ(scene->promptPreview, prompt.left(480));
}

TEST(StoryboardScene, CardFieldsKeepTheFourteenKeysUnchanged)
{
    const StoryboardScene scene = readScene(
        R"({"uid": "s1", "in_film": false, "locks": {"image": true}, "video_error": null, "refs_count": "2",
            "image_provider": "p", "video_provider": "v", "video_resolution": "720p", "asmr": true,
            "background_music": 1, "voice_hints": false, "prep_status": "ready", "last_frame_url": "x",
            "last_frame_status": "done", "keyframe_as_reference": true, "other": 1})");
    // The object has sixteen members; uid and other are not card fields, which leaves fourteen.
    EXPECT_EQ(scene.cardFields.size(), 14u);
    EXPECT_EQ(scene.cardFields.at("in_film"), JSONValue(false));
    EXPECT_EQ(scene.cardFields.at("locks"), json(R"({"image": true})"));
    // A null member is stored as null and so differs from a member the reply did not have.
    EXPECT_TRUE(scene.cardFields.at("video_error").isNull());
    EXPECT_EQ(scene.cardFields.count("uid"), 0u);
    EXPECT_EQ(scene.cardFields.count("other"), 0u);
    // The field read from refs_count is the number 2, though the reply has it as text. The flags
    // below come from card keys too.
    EXPECT_EQ(scene.referencesCount, 2);
    EXPECT_FALSE(scene.voiceHints);
    EXPECT_TRUE(scene.asmr);
}

TEST(StoryboardScene, PrepStatusIsThreeWay)
{
    using State = ScenePrepStatus::State;
    // A scalar prep_status gives its text. Without a usable one, the mere presence of
    // keyframe_as_reference decides: with it, even as null or false, the state is none; in the
    // cases without it, undecided.
    struct Case {
        const char *json;
        ScenePrepStatus expected;
    } cases[] = {
        {R"({"prep_status": "ready"})", {State::text, "ready"}},
        {R"({"prep_status": true})", {State::text, "true"}},
        {R"({"keyframe_as_reference": null})", {State::none, ""}},
        {R"({"prep_status": null, "keyframe_as_reference": false})", {State::none, ""}},
        {R"({"prep_status": {}})", {State::undecided, ""}},
        {R"({})", {State::undecided, ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readScene(c.json).prepStatus(), c.expected) << c.json;
}

TEST(StoryboardScene, DialogueLinesGetNewIdentitiesOnEveryReading)
{
    const char *text = R"({"dialogue": [{"speaker": "Ana", "text": "Hi"}, "loose text", {}, 4]})";
    const StoryboardScene first = readScene(text);
    const StoryboardScene second = readScene(text);
    // Of four elements the two objects become lines; {} gives a line with empty texts, while the
    // loose text and the number are skipped.
    ASSERT_EQ(first.dialogue.size(), 2u);
    EXPECT_EQ(first.dialogue[0].speaker, "Ana");
    EXPECT_EQ(first.dialogue[0].text, "Hi");
    EXPECT_EQ(first.dialogue[1].speaker, "");
    EXPECT_NE(first.dialogue[0].id, second.dialogue[0].id);
    // Line ids take part in comparing scenes, so two readings of the same text with dialogue are
    // not equal.
    EXPECT_NE(first, second);
}

TEST(StoryboardSceneHeadline, SentenceAndLengthRules)
{
    // With the full stop these are 84 and 85 characters long, one on each side of the headline
    // limit.
    const QString eighty4 = QString(83, u'a') + u'.';
    const QString eighty5 = QString(84, u'b') + u'.';
    // Runs of white space become one blank, then the text ends at the first ".", "!" or "?"
    // followed by a blank or the end. So "2.5" does not end a sentence, but "Dr." does. A sentence
    // of 84 characters stays whole; one of 85 loses its full stop and gets an ellipsis after 84
    // characters.
    struct Case {
        QString prompt;
        QString headline;
    } cases[] = {
        {"A hall at night. Rain falls.", "A hall at night."},
        {"  A hall\n\n at   night.\tRain falls.  ", "A hall at night."},
        {"Version 2.5 of the set is shown", "Version 2.5 of the set is shown"},
        {"Dr. Ana walks in. Then out.", "Dr."},
        {"Wait! Then more.", "Wait!"},
        {"Why? Because.", "Why?"},
        {"Ends with a mark.", "Ends with a mark."},
        {eighty4 + " Next sentence.", eighty4},
        {eighty5 + " Next.", QString(84, u'b') + QChar(0x2026)},
        {QString(100, u'c'), QString(84, u'c') + QChar(0x2026)},
        // The cut at 84 characters lands on a blank, which is trimmed before the ellipsis.
        {QString(83, u'd') + " eeee", QString(83, u'd') + QChar(0x2026)},
        {"", ""},
        {" \n\t ", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sceneHeadline(c.prompt), c.headline) << c.prompt.toStdString();
}

TEST(StoryboardSceneHeadline, CountsUserPerceivedCharacters)
{
    // "e" with a combining acute accent is one character of two UTF-16 units; a family emoji is one character of
    // eleven. 84 of either fit; 85 do not.
    const QString accented = QStringLiteral("e\u0301");
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    for (const QString &unit : {accented, family}) {
        // 83 units and the full stop make exactly 84 characters, so nothing is cut. Counting
        // UTF-16 units instead would shorten this text.
        const QString fits = unit.repeated(83) + u'.';
        EXPECT_EQ(sceneHeadline(fits), fits);
        // One character too many: 84 whole units remain, none split in the middle, and the
        // ellipsis comes on top of them.
        const QString tooLong = unit.repeated(85);
        EXPECT_EQ(sceneHeadline(tooLong), unit.repeated(84) + QChar(0x2026));
    }
}

// The order is image prompt, or preview if that prompt is empty, then the first dialogue text that
// is not empty, then the word "Scene". Prompts are cut to a headline, whereas a dialogue text is
// returned with its blanks untouched.
TEST(StoryboardSceneHeadline, FallsBackToPreviewThenDialogueThenScene)
{
    EXPECT_EQ(readScene(R"({"prompt_preview": "From the preview. More."})").dialogueSummary(), "From the preview.");
    // A blank image prompt is not empty, so the preview is not consulted.
    EXPECT_EQ(readScene(R"({"image_prompt": "   ", "prompt_preview": "Preview.",
                           "dialogue": [{"text": ""}, {"text": "  Second line,  unshortened  "}]})")
                  .dialogueSummary(),
              "  Second line,  unshortened  ");
    // The blank prompt yields an empty headline and there is no dialogue, so the last resort
    // applies although a preview exists.
    EXPECT_EQ(readScene(R"({"image_prompt": " ", "prompt_preview": "Preview."})").dialogueSummary(), "Scene");
    EXPECT_EQ(readScene(R"({"image_prompt": "Image first. x", "prompt_preview": "Preview."})").dialogueSummary(),
              "Image first.");
}

} // namespace
} // namespace tessary
