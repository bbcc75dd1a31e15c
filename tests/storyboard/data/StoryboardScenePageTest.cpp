/*
 * Holds two readers of a scene page against each other: the one working on the reply's raw text
 * must give the same records and page data as the one working on a parsed JSONValue. A shared
 * check takes the value reader's result as expected and compares the text reader without a link
 * memo, with an empty memo and with that memo filled. Separate tests fix absolute counts, the
 * unwrapping of tool results and the memo's behaviour as a list changes. Both readers put scenes
 * into the caller's vector and return the rest of the page.
 */
#include "Tessary/storyboard/data/StoryboardScenePage.h"

#include "Tessary/mcp/StoryboardObject.h"
#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace tessary {
namespace {

// Dialogue lines get a new identity on every reading; everything else must match.
std::vector<StoryboardScene> withoutLineIdentities(std::vector<StoryboardScene> scenes)
{
    for (StoryboardScene &scene : scenes) {
        for (StoryboardDialogueLine &line : scene.dialogue)
            line.id = QUuid();
    }
    // The scenes came in by value, so this moves them out again; callers move their vector in and
    // assign the result back to it.
    return scenes;
}

// Joins the two outputs of a reading, since the page is returned while the scenes arrive through a
// reference argument.
struct PageReading {
    std::vector<StoryboardScene> scenes;
    StoryboardScenePage page;
};

// The page read from its text in place, with or without kept links.
PageReading readPageText(const QByteArray &text, SceneLinkMemo *links = nullptr)
{
    PageReading reading;
    reading.page = StoryboardScenePage::readText(text, reading.scenes, links);
    reading.scenes = withoutLineIdentities(std::move(reading.scenes));
    return reading;
}

// The page read the way every other reply is read: parsed into a JSONValue first.
PageReading readPageValue(const QByteArray &text)
{
    PageReading reading;
    const JSONValue parsed = JSONValue::parse(text);
    // Needs a text that is valid JSON with an object at the top, because the result of asObject()
    // is dereferenced at once. The named value above keeps that object alive during the reading.
    reading.page = StoryboardScenePage::readJSON(*parsed.asObject(), reading.scenes);
    reading.scenes = withoutLineIdentities(std::move(reading.scenes));
    return reading;
}

// The value reader's result is the yardstick, so a text passed here must have an object at the
// top. Agreement alone does not show that both readers are right; PageShapes adds fixed counts for
// that.
void expectSameReading(const QByteArray &text)
{
    SCOPED_TRACE(text.toStdString());
    const PageReading expected = readPageValue(text);
    SceneLinkMemo links;
    // Three passes: no memo, a memo still empty, then the same memo holding the links of the pass
    // before. The cast gives the list one element type, which a bare nullptr beside a
    // SceneLinkMemo pointer would prevent.
    for (SceneLinkMemo *memo : {static_cast<SceneLinkMemo *>(nullptr), &links, &links}) {
        if (memo)
            memo->beginList();
        const PageReading read = readPageText(text, memo);
        EXPECT_EQ(read.page, expected.page);
        // Stops before the loop below could index past the shorter vector. ASSERT leaves just this
        // function, so the calling test goes on with its next text.
        ASSERT_EQ(read.scenes.size(), expected.scenes.size());
        for (std::size_t at = 0; at < read.scenes.size(); ++at)
            EXPECT_EQ(read.scenes[at], expected.scenes[at]) << "scene " << at;
    }
}

TEST(StoryboardScenePage, TextReaderGivesTheRecordsOfTheValueReader)
{
    const char *scenes[] = {
        "{}",
        R"({"uid": "s-1", "pos": 4, "duration": 5.5, "image_status": "ready", "video_status": "processing",
            "audio_status": "pending", "has_image": true, "prompt_preview": "Dolly shot along the quay",
            "image_url": "https://cdn.example.com/frames/4.jpg", "dialogue_lines": 2, "in_film": true,
            "video_provider": "engine-a", "characters": ["Mara", "Ode"]})",
        // Missing fields, nulls and wrong types.
        R"({"uid": null, "pos": "7", "duration": "x", "image_status": 3, "video_status": true, "audio_status": null,
            "has_image": "true", "has_video": 1, "dialogue_lines": [], "speakers": "Ana", "in_frame": {"a": 1},
            "scene_type": {}, "voice_hints": null, "asmr": "yes", "refs_count": "2", "cuts": "0-1",
            "ref_mode": [], "video_ref_mode": null, "image_url": 5, "video_url": true, "audio_url": null,
            "narration_url": {}, "narration_duration": "nan", "narration_offset": -3, "narration_stale": 1})",
        // Escapes and Unicode, in values and in member names.
        R"({"\u0075id": " s\t2 \n", "prompt_preview": "Line\none \"quoted\" \\ back\/slash",
            "image_prompt": "Caf\u00e9 \ud83c\udfac sc\u00e8ne", "video_prompt": "Cafe\u0301",
            "image_url": "https://cdn.example.com/\u00e9t\u00e9.png", "prep_status": "\u0000nul",
            "narration_text": "   ", "narration": "Told \u2014 softly"})",
        // A member repeated: the last one counts, whatever kind either has.
        R"({"uid": "first", "uid": "second", "image_url": "https://a.example.com/1.png", "image_url": 7,
            "video_url": 7, "video_url": "https://a.example.com/2.mp4", "locks": {"a": 1, "a": 2}, "pos": 1,
            "pos": null})",
        // Card fields of every kind, and the fields read from them.
        R"({"in_film": false, "image_provider": "p", "video_provider": null, "video_resolution": 720,
            "asmr": true, "background_music": {"track": "t"}, "voice_hints": false, "locks": ["image"],
            "refs_count": 2.9, "prep_status": null, "last_frame_url": "x", "last_frame_status": "rendering",
            "keyframe_as_reference": true, "video_error": {"code": 1, "detail": [null]}})",
        // Nested lists: dialogue, cuts, reference modes, text lists.
        R"({"dialogue": [{"speaker": "Ana", "text": "Hi"}, "loose", {}, {"speaker": 4, "text": null}],
            "cuts": [[0, 2.5], ["3", "4.5"], [2, 2], [1, 2, 3], [0, "inf"]], "speakers": ["Ana", 2, null, ""],
            "passive": ["B", {"x": 1}], "refs": ["Hall", 3.5], "ref_mode": {"mode": "strict", "source": "project",
            "requested": "loose"}, "own_audio": true, "image_prompt_partial": true, "last_frame_prompt": 1})",
        // Numbers at the edges: beyond 64 bits, exponents, negative zero, whole numbers in text.
        R"({"pos": 123456789012345678901234567890, "duration": 1e300, "dialogue_lines": -0.0,
            "refs_count": "9007199254740993", "narration_duration": 2.5e-3, "narration_offset": "1e2"})",
        // Links that are not https, or empty, or of no kind a link has.
        R"({"image_url": "http://cdn.example.com/a.png", "video_url": "", "audio_url": "file:///etc/passwd",
            "narration_url": "https://n.example.com/voice.mp3", "narration_source": "master_slice"})",
        R"({"image_url": "not a url ::", "video_url": "https://", "audio_url": "HTTPS://Cdn.Example.com/A.mp3"})",
    };
    // Each scene first stands alone on a page, so a mismatch points to one record.
    for (const char *scene : scenes)
        expectSameReading(QByteArray(R"({"scenes": [)") + scene + R"(], "next_offset": 60})");

    // The same scenes again in one list, now with a member on either side of it and next_offset as
    // text instead of a number.
    QByteArray all = R"({"next_offset": "120", "scenes": [)";
    for (const char *scene : scenes)
        all += QByteArray(scene) + ", ";
    // Every scene above was added with a trailing ", ", so the list needs one more element to be
    // valid JSON. The five added here are no objects and must be passed over by both readers
    // alike.
    all += R"(null, 3, "scene", [], true], "total": 300})";
    expectSameReading(all);
}

TEST(StoryboardScenePage, PageShapes)
{
    // listedCount counts the elements of the array, sceneCount those that became scenes: [1, null,
    // {"uid": "a"}, [], {}] gives 5 and 2, as {} is still a scene. With "scenes" repeated the last
    // one decides, so an array followed by null gives 0 and 0.
    struct Case {
        const char *text;
        qsizetype listedCount;
        std::size_t sceneCount;
    } cases[] = {
        {R"({})", 0, 0},
        {R"({"scenes": {}, "next_offset": 60})", 0, 0},
        {R"({"scenes": "none"})", 0, 0},
        {R"({"scenes": [1, null, {"uid": "a"}, [], {}]})", 5, 2},
        {R"({"scenes": [{"uid": "a"}], "scenes": null})", 0, 0},
        {R"({"scenes": null, "scenes": [{"uid": "a"}, {"uid": "b"}]})", 2, 2},
        {R"({"next_offset": 1, "next_offset": 2, "scenes": []})", 0, 0},
    };
    for (const Case &c : cases) {
        const QByteArray text(c.text);
        expectSameReading(text);
        const PageReading read = readPageText(text);
        EXPECT_EQ(read.page.listedCount, c.listedCount) << c.text;
        EXPECT_EQ(read.scenes.size(), c.sceneCount) << c.text;
    }
    // The page keeps the members beside "scenes". Of the two next_offset values the later one, 2,
    // remains, and "scenes" itself is not among them.
    EXPECT_EQ(readPageText(R"({"next_offset": 1, "next_offset": 2, "scenes": []})").page.otherMembers,
              JSONValue::Object({{QStringLiteral("next_offset"), JSONValue(2)}}));
}

TEST(StoryboardScenePage, ToolResultsReadLikeStoryboardObjects)
{
    // Wraps a text as a tool result with a single "text" item in its content list, the shape in
    // which the answer is JSON inside a string.
    const auto textResult = [](const char *text) {
        return MCPCallResult::fromPayload(
            JSONValue::object({{"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})})}}));
    };
    std::vector<StoryboardScene> scenes;
    const StoryboardScenePage page = StoryboardScenePage::read(
        textResult(R"({"scenes": [{"uid": "a"}, {"uid": "b"}], "next_offset": 2})"), scenes);
    EXPECT_EQ(page.listedCount, 2);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].uid, "b");

    // The answer itself as the payload (no "content"): read from the value, appended after what was read.
    StoryboardScenePage::read(MCPCallResult::fromPayload(test::json(R"({"scenes": [{"uid": "c"}]})")), scenes);
    // Two scenes from the first call plus one from this payload: reading adds to the vector and
    // does not clear it.
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[2].uid, "c");

    // In turn: no JSON, an array at the top, an empty text, a number cut off after its point
    // inside the list, and a JSON string. All must end in the same error.
    for (const char *text : {"not json", R"(["an", "array"])", "", R"({"scenes": [1.]})", "\"text\""}) {
        try {
            StoryboardScenePage::read(textResult(text), scenes);
            // Reached when nothing was thrown, which would otherwise let the case pass unnoticed.
            ADD_FAILURE() << text << " was read";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error, unreadableStoryboardResponse()) << text;
        }
    }
    // Five failed readings leave the three scenes read earlier in place.
    EXPECT_EQ(scenes.size(), 3u);
}

TEST(StoryboardScenePage, KeptLinksFollowTheTextWhereverItMoves)
{
    // Builds a page with one scene per link, numbered from 0. The stated return type makes the
    // result a QByteArray that owns its bytes, whatever type the final + yields.
    const auto page = [](std::initializer_list<const char *> links) -> QByteArray {
        QByteArray text = R"({"scenes": [)";
        int position = 0;
        for (const char *link : links) {
            // No separator before the first scene, so an empty list of links gives a valid empty
            // array.
            if (position)
                text += ", ";
            text += QByteArray(R"({"pos": )") + QByteArray::number(position++) + R"(, "image_url": ")" + link + "\"}";
        }
        return text + "]}";
    };
    // One memo serves all pages in order, so each page meets the links left by the pages before
    // it; reordering the pages changes what is tested.
    SceneLinkMemo links;
    const QByteArray pages[] = {
        page({"https://a.example.com/1.png", "https://a.example.com/2.png", "ftp://a.example.com/3.png"}),
        // The same list: every link found where it was.
        page({"https://a.example.com/1.png", "https://a.example.com/2.png", "ftp://a.example.com/3.png"}),
        // A scene in front moves every link one place on; one link changes, one is new.
        page({"https://b.example.com/0.png", "https://a.example.com/1.png", "https://a.example.com/2b.png",
              "ftp://a.example.com/3.png"}),
        page({"ftp://a.example.com/3.png", "https://a.example.com/1.png"}),
        page({}),
        page({"https://a.example.com/1.png"}),
    };
    for (const QByteArray &text : pages) {
        // Announces a new list before each reading with the memo, as expectSameReading does.
        links.beginList();
        const PageReading kept = readPageText(text, &links);
        // The reading without a memo is the reference: kept links may save work but must not
        // change a scene, also after a shorter or an empty page.
        const PageReading fresh = readPageText(text);
        EXPECT_EQ(kept.scenes, fresh.scenes) << text.toStdString();
    }
}

} // namespace
} // namespace tessary
