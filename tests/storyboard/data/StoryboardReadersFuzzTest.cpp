// Random JSON, and every member of realistic replies and stored files replaced by values of every kind, fed to every
// reader of the storyboard data model; truncated reply texts fed to the result reader. None may crash, trip the
// sanitizers or hang, and every stored record that reads must write back and read again to the same value.

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/SceneNarration.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"
#include "Tessary/storyboard/data/StoryboardBatchItem.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardRenderPacket.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/data/StoryboardScenePage.h"
#include "Tessary/storyboard/data/StoryboardToolResults.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <limits>
#include <random>
#include <variant>

namespace tessary {
namespace {

// Every key the readers look at, so that random objects reach the readers' branches rather than defaults only.
const char *const kKeys[] = {
    "storyboard_id", "title", "status", "output_mode", "supported", "scenes_count", "with_video", "aspect_ratio",
    "updated_at", "thumbnail_url", "created_at", "origin", "storychat_thread_id", "uid", "pos", "prompt_preview",
    "image_prompt", "video_prompt", "duration", "image_status", "video_status", "audio_status", "image_url",
    "video_url", "audio_url", "has_image", "has_video", "dialogue_lines", "speakers", "in_frame", "has_audio",
    "scene_type", "voice_hints", "asmr", "refs_count", "dialogue", "passive", "refs", "ref_mode", "mode", "source",
    "requested", "video_ref_mode", "image_prompt_partial", "video_prompt_partial", "last_frame_prompt", "own_audio",
    "cuts", "narration_url", "narration_duration", "narration_offset", "narration_status", "narration_error",
    "narration_delivery", "narration_source", "narration_stale", "narration_text", "narration", "in_film",
    "prep_status", "keyframe_as_reference", "video_resolution", "video_provider", "speaker", "text", "index", "name",
    "description", "appearance_prompt", "appearance", "appearance_preview", "appearance_prompt_truncated",
    "appearance_truncated", "portrait_url", "turnaround_url", "sheets", "kind", "url", "angles", "in_scenes",
    "voice", "provider", "id", "voice_provider", "voice_id", "voice_name", "voice_description", "label",
    "asset_type", "type", "preview_url", "media_url", "reference_purpose", "analysis_status", "language", "gender",
    "accent", "category", "mine", "voices", "next_offset", "facets", "languages", "genders", "accents", "code",
    "count", "counts", "settings", "target_duration", "total_duration", "scenes", "with_image", "image", "video",
    "with_audio", "audio", "style", "engine", "image_provider", "image_engine", "music", "final_video_url",
    "engine_limits", "clip_seconds", "min", "max", "resolutions", "reference_images", "reference_videos",
    "aspect_ratios", "logline", "failures", "error", "cards", "slots", "total_slots", "analyzing", "prompt",
    "scene_indices", "priced_at_resolution", "priced_as_engine", "priced_as_image_provider", "credits_if_reshot",
    "resolution", "workspaceID", "workspaceProviderID", "storyboardID", "storyboardTitle", "sceneUID",
    "scenePosition", "mediaType", "destination", "characterUID", "characterIndex", "characterName",
    "referenceLabel", "referenceDescription", "referenceAssetType", "referenceSlot", "assetType", "sceneIndices",
    "renderPacketID", "characterImageField", "createdAt", "importID", "target", "sourceProviderName",
    "sourceModelName", "targetKind", "targetUID", "targetPosition", "sourceProviderID", "sourceToolName",
    "sourceModel", "voiceID", "storyboardPicture", "render_packet_id", "negative_prompt", "references", "role",
    "required", "purpose", "preflight", "ok", "issues", "message", "detail", "content", "structuredContent",
};

// Texts on the edges of what the readers tell apart: numbers with a blank or an exponent, links
// with accepted and refused schemes, one UUID in three spellings, and words that the readers
// compare with. They are decoded with fromUtf8, so the escapes are UTF-8 bytes. "0x1p3" is a
// hexadecimal float, which a C-style parser would read as 8.
const char *const kTexts[] = {
    "", " ", "x", "12345", " 3", "3.5", "-4", "1e300", "-1e300", "inf", "-inf", "nan", "0x1p3", "true",
    "https://cdn.example.com/a.png", "HTTPS://cdn.example.com/b.mp4", "file:///etc/passwd", "qrc:/x", "data:,x",
    "http://x", "::", "%zz", "video", "voice_first", "storychat", "turnaround", "master_slice", "image", "audio",
    "scene", "boardReference", "sceneAudio", "referenceSlot", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", "720p", "en-US", "es-419",
    "A hall. Rain falls!", "Dr. Who? Yes", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 family",
    "e\xCC\x81\xCC\x81\xCC\x81", "\xE2\x80\x94", "a_b_c", "\t\n", "\xE2\x80\xA8", "firstFrame", "referenceImages",
    "UNSUPPORTED_MODE", "text",
};

// Values at the limits of whole numbers in a double. Above 2^53 neighbouring integers share one
// double, so 9007199254740993.0 is stored as 9007199254740992. The largest qint64 rounds up to
// 2^63, one past the range, so a reader that converts it to qint64 without a range check has
// undefined behaviour; the smallest is exact.
const double kNumbers[] = {
    0, -0.0, 1, -1, 2.5, -2.5, 7.9, 84, 85, 240, 9007199254740992.0, 9007199254740993.0, 9.3e18, -9.3e18, 1e300,
    -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
    double(std::numeric_limits<qint64>::max()), double(std::numeric_limits<qint64>::min()),
};

// Builds JSON from a seeded generator, so a failing round comes back with the same seed and the
// same order of calls. Every choice goes through pick and advances the one generator; an extra
// pick anywhere, also in the code that borrows this object, changes all values that follow.
class RandomJSON {
public:
    explicit RandomJSON(unsigned seed) : m_random(seed) {}

    // With depth left there are eight choices, of which two give an object and one an array; at
    // depth 0 only the five plain kinds remain. The depth shrinks here and not in object or array,
    // and that is what ends the recursion.
    JSONValue value(int depth)
    {
        switch (pick(depth > 0 ? 8 : 5)) {
        case 0:
            return JSONValue();
        case 1:
            return JSONValue(pick(2) == 0);
        case 2:
            return JSONValue(kNumbers[pick(std::size(kNumbers))]);
        case 3:
            return JSONValue(QString::fromUtf8(kTexts[pick(std::size(kTexts))]));
        case 4:
            return JSONValue(randomText());
        case 5:
        case 6:
            return object(depth - 1);
        default:
            return array(depth - 1);
        }
    }

    // Up to 11 members are drawn, but a key drawn twice overwrites the earlier value, so the
    // object can be smaller. Members get the full depth passed in: object(4) can hold objects five
    // levels deep counting itself, value(4) four.
    JSONValue object(int depth)
    {
        JSONValue::Object members;
        const size_t count = pick(12);
        for (size_t i = 0; i < count; ++i)
            members[QString::fromUtf8(kKeys[pick(std::size(kKeys))])] = value(depth);
        return JSONValue(std::move(members));
    }

    JSONValue array(int depth)
    {
        JSONValue::Array elements;
        const size_t count = pick(5);
        for (size_t i = 0; i < count; ++i)
            elements.push_back(value(depth));
        return JSONValue(std::move(elements));
    }

    // Gives 0 to bound - 1, both included. The bound must be at least 1, since 0 - 1 wraps round
    // to the largest size_t and the result would no longer be a usable index.
    size_t pick(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(m_random); }

private:
    QString randomText()
    {
        QString text;
        const size_t length = pick(100);
        for (size_t i = 0; i < length; ++i) {
            // Mostly printable ASCII and blanks, with lone surrogates, NUL and combining marks mixed in.
            static const char16_t specials[] = {u'.', u' ', u'!', u'?', u'\n', 0xD800, 0xDC00, 0, 0x0301, 0x200D, 0x2026};
            // 0x20 + pick(95) covers 0x20 to 0x7E. About one character in four comes from the
            // specials, and a high and a low surrogate drawn in a row can also form a valid pair.
            text += pick(4) == 0 ? QChar(specials[pick(std::size(specials))]) : QChar(char16_t(0x20 + pick(95)));
        }
        return text;
    }

    std::mt19937 m_random;
};

// A scene object in a page's text, read in place (the links kept from the object read before) and read as a parsed
// value: the two give the same records. Returns 1 when the object could be written as text.
size_t sameScenesReadInPlace(const JSONValue &scene)
{
    // The memo is static so that links from earlier calls are still there when the next scene is
    // read; with a new memo each time, reuse across objects would not be tested.
    static SceneLinkMemo links;
    QByteArray text;
    try {
        // The trailing 1 is an element that is no scene. Both readers have to skip it, which is
        // why exactly one record is expected from each.
        text = "{\"scenes\": [" + scene.serialized() + ", 1], \"next_offset\": 60}";
    } catch (const JSONEncodeError &) {
        return 0; // a number that JSON cannot write
    }
    links.beginList();
    std::vector<StoryboardScene> inPlace;
    const StoryboardScenePage inPlacePage = StoryboardScenePage::readText(text, inPlace, &links);
    std::vector<StoryboardScene> fromValue;
    // Both roads start from the same text, so any difference comes from the readers and not from
    // the writing. The parsed value is a temporary that lives to the end of this statement, long
    // enough for the object pointer taken from it.
    const StoryboardScenePage valuePage
        = StoryboardScenePage::readJSON(*JSONValue::parse(text).asObject(), fromValue);
    EXPECT_EQ(inPlacePage, valuePage);
    EXPECT_EQ(inPlace.size(), 1u);
    EXPECT_EQ(fromValue.size(), 1u);
    if (inPlace.size() == 1 && fromValue.size() == 1) {
        // The ids of dialogue lines are cleared on both sides, so the comparison rests on what was
        // read from the text and not on the ids. The size check before it keeps front() away from
        // an empty list.
        for (auto *scenes : {&inPlace, &fromValue}) {
            for (StoryboardDialogueLine &line : scenes->front().dialogue)
                line.id = QUuid();
        }
        EXPECT_EQ(inPlace.front(), fromValue.front()) << text.toStdString();
    }
    return 1;
}

// Every reader and derived value of the data model, fed one value. Results are touched so that nothing is skipped.
// With `asContentText` the value also reaches the result reader as the text of a content item (printed and parsed
// again, which costs more than all the readers together). Returns how many stored records read and were checked to
// write back unchanged.
size_t readEverything(const JSONValue &value, RandomJSON &random, bool asContentText = true)
{
    // Readers that take an object get this empty one when the value is of another kind, so they
    // run on every call. It is static because the reference below may be bound to it.
    static const JSONValue::Object noMembers;
    const JSONValue::Object &object = value.asObject() ? *value.asObject() : noMembers;
    size_t touched = 0;

    if (auto project = StoryboardProject::fromJSON(value))
        touched += size_t(project->title.size());
    if (auto scene = StoryboardScene::fromJSON(value)) {
        touched += sameScenesReadInPlace(value);
        touched += size_t(scene->dialogueSummary().size());
        touched += size_t(scene->prepStatus().text.size());
        // The cost is entered under the uid just read, so the median gets past the lookup and
        // works with whatever duration and card fields the scene holds.
        StoryboardPricingSnapshot pricing;
        pricing.costs[scene->uid] = 10;
        touched += pricing.medianCostPerSecond({*scene}).has_value();
    }
    if (auto character = StoryboardCharacter::fromJSON(value)) {
        touched += size_t(character->appearanceSummary().size());
        touched += character->pictureURL().has_value();
        // Forcing the flag on takes the summary through its truncated form as well, whatever the
        // input said.
        character->appearanceTruncated = true;
        touched += size_t(character->appearanceSummary().size());
    }
    // The second argument of the card reader is drawn from ordinary positions and both ends of
    // qint64, so arithmetic on it that overflows shows up under the sanitizers. One number is
    // drawn on every call, even when no card is read.
    const qint64 positions[] = {0, 7, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    if (auto card = StoryboardReferenceCard::fromJSON(value, positions[random.pick(std::size(positions))]))
        touched += size_t(card->title.size());
    if (auto line = StoryboardDialogueLine::fromJSON(value))
        touched += size_t(line->text.size());
    touched += SceneNarration::fromJSON(object).hasOwnTrack();
    if (auto voice = StoryboardVoice::fromJSON(value))
        touched += size_t(voice->detail.size());
    const StoryboardVoicePage page = StoryboardVoicePage::fromJSON(object);
    if (page.facets) {
        for (const auto &option : page.facets->languages)
            touched += size_t(languageRegionFlag(option.code).size());
    }
    touched += size_t(StoryboardProjectSnapshot::fromJSON(object).failureReasons.size());
    touched += size_t(StoryboardEngineLimits::fromJSON(&value).resolutions.size());
    const StoryboardReferenceBoard board = StoryboardReferenceBoard::fromJSON(object);
    for (const auto &card : board.cards)
        touched += size_t(referencePurposeTitle(card.purpose).size());
    // This runs outside any try block, so a slot that kept a number JSON cannot write would throw
    // and fail the test.
    for (const auto &slot : board.referenceSlots)
        touched += size_t(slot.jsonValue().serialized().size());
    if (auto slot = StoryboardReferenceSlot::fromJSON(value))
        touched += size_t(slot->id().size());
    // The names asked for are ones the input can contain: 720p and x occur in the random texts and
    // in the reply sample that carries prices. With other names the quote readers would stop at
    // the first comparison.
    touched += StoryboardPricingSnapshot::costAtResolution(object, QStringLiteral("720p")).has_value();
    touched += StoryboardPricingSnapshot::parseQuote(object, QStringLiteral("video"), QStringLiteral("x")).has_value();
    touched += StoryboardPricingSnapshot::parseQuote(object, QStringLiteral("image"), QStringLiteral("x")).has_value();
    touched += nonNegativeNumber(value).has_value();
    if (auto text = value.plainText()) {
        touched += size_t(languageRegionFlag(*text).size());
        touched += size_t(referencePurposeTitle(*text).size());
        touched += size_t(sceneHeadline(*text).size());
        touched += size_t(shortenedTruncatedText(*text).size());
        // The prefix makes the text look like an error message that names an output mode, so the
        // search gets as far as the value itself.
        touched += outputModeFromMessage(QString(QStringLiteral("output_mode=") + *text)).has_value();
    }

    // Tool results holding the value as their payload, and as the text of a content item.
    std::vector<JSONValue> payloads{value};
    // This second payload wraps the value as the text of a content item, so the result reader has
    // to parse it again instead of taking the object as it is.
    if (asContentText) {
        payloads.emplace_back(JSONValue::Object{
            {QStringLiteral("content"),
             JSONValue(JSONValue::Array{JSONValue(JSONValue::Object{{QStringLiteral("type"), "text"},
                                                                    {QStringLiteral("text"), value.prettyJSONText()}})})}});
    }
    for (const JSONValue &payload : payloads) {
        for (bool isError : {false, true}) {
            const MCPCallResult result{payload, isError};
            if (auto error = storyboardToolError(result))
                touched += outputModeFromMessage(error->message).has_value();
            // MCPClientError is the one refusal allowed here and for the render packet below. An
            // exception of another type leaves the function and fails the test.
            try {
                touched += storyboardObject(result).size();
            } catch (const MCPClientError &) {
            }
        }
    }
    try {
        touched += StoryboardRenderPacket::fromJSON(object).references.size();
    } catch (const MCPClientError &) {
    }

    // Stored records: whatever reads must write back to the same record.
    size_t checked = 0;
    // Both sides are optionals, so a written record that no longer reads fails the comparison as
    // well. NaN is unequal to itself, so a reader that let one into a compared floating-point
    // field would fail here too.
    if (auto target = StoryboardAttachmentTarget::fromJSON(value)) {
        EXPECT_EQ(StoryboardAttachmentTarget::fromJSON(target->toJSON()), target) << value.prettyJSONText().toStdString();
        ++checked;
    }
    if (auto pending = PendingStoryboardImport::fromJSON(value)) {
        EXPECT_EQ(PendingStoryboardImport::fromJSON(pending->toJSON()), pending) << value.prettyJSONText().toStdString();
        ++checked;
    }
    if (auto item = StoryboardBatchItem::fromJSON(value)) {
        EXPECT_EQ(StoryboardBatchItem::fromJSON(item->toJSON()), item) << value.prettyJSONText().toStdString();
        ++checked;
    }
    // Slots have a stored form with its own reader and writer, apart from the fromJSON and
    // jsonValue pair used above, and the two pairs must not be mixed.
    if (auto slot = StoryboardReferenceSlot::fromStoredJSON(value)) {
        EXPECT_EQ(StoryboardReferenceSlot::fromStoredJSON(slot->storedJSON()), slot) << value.prettyJSONText().toStdString();
        ++checked;
    }
    // The list reader gets the same value as the single-record reader. A list counts as one check
    // however many records it holds.
    if (auto items = readStoredRecords<StoryboardBatchItem>(value)) {
        EXPECT_EQ(readStoredRecords<StoryboardBatchItem>(storedRecordsJSON(*items)), items);
        ++checked;
    }
    if (auto imports = readStoredRecords<PendingStoryboardImport>(value)) {
        EXPECT_EQ(readStoredRecords<PendingStoryboardImport>(storedRecordsJSON(*imports)), imports);
        ++checked;
    }
    (void)touched;
    return checked;
}

TEST(StoryboardReadersFuzz, RandomValuesNeverCrashAReader)
{
    RandomJSON random(20261216);
    for (int i = 0; i < 3000; ++i) {
        test::releaseUnwoundFrames();
        // Three rounds in four start from an object, because most readers look for members and
        // have little to do with a bare value. The rest may be of any kind and cover the refusals.
        const JSONValue value = random.pick(4) == 0 ? random.value(4) : random.object(4);
        readEverything(value, random);
    }
}

// Realistic replies of the storyboard server, one per reader family.
const char *const kReplySamples[] = {
    R"({"storyboard_id": 12345, "title": " Night Train ", "output_mode": "voice_first", "supported": false,
        "scenes_count": "7", "with_video": 3, "thumbnail_url": "https://cdn.example.com/t.jpg", "origin": "storychat"})",
    R"({"uid": "s-1", "pos": 2, "image_prompt": "A hall at night. Rain.", "duration": "7.9",
        "cuts": [[0, 2.5], ["3", "4.5"]], "ref_mode": {"mode": "strict", "source": "project"},
        "dialogue": [{"speaker": "Ana", "text": "Hi"}], "narration_url": "https://a.example/n.mp3",
        "narration_offset": 1.5, "narration_duration": 4, "prep_status": null, "keyframe_as_reference": true,
        "speakers": ["Ana", 2], "has_image": true, "video_url": "https://a.example/v.mp4"})",
    R"({"index": 2, "appearance_prompt": "Tall woman, red coat, gre", "appearance_prompt_truncated": true,
        "sheets": [{"kind": "turnaround", "url": "https://c.example/t.png"}],
        "angles": [{"url": "https://c.example/1.png"}], "in_scenes": [1, 2], "voice": {"provider": "x", "id": "v"}})",
    R"({"status": "ready", "counts": {"with_image": "3", "scenes": 2.9},
        "settings": {"engine_limits": {"clip_seconds": {"min": "4", "max": 10.5}, "resolutions": ["720p"]},
                     "target_duration": 60, "music": true},
        "failures": [{"uid": "a", "error": " boom "}], "logline": " A train "})",
    R"({"cards": [1, {"title": "Hall", "url": "https://r.example/a.png", "pos": 3}],
        "slots": [{"name": "Hall", "prompt": "A hall", "scene_indices": [1, "2", " 3"]}], "total_slots": "6",
        "voices": [{"voice_id": "v", "description": "Warm", "language": "en-GB"}], "next_offset": 40,
        "facets": {"languages": [{"code": "en-US", "count": "12"}, {"code": "pt_BR"}]},
        "priced_at_resolution": "720p", "priced_as_engine": "x", "priced_as_image_provider": "x",
        "scenes": [{"video": {"resolution": "720p", "credits_if_reshot": 40, "duration": 8},
                    "image": {"credits_if_reshot": 4}}]})",
    R"({"render_packet_id": "p-1", "prompt": "A hall", "negative_prompt": "", "duration": 5,
        "references": [{"role": "image", "url": "https://r.example/a.png", "required": true, "purpose": "look"}],
        "preflight": {"ok": false, "issues": [{"message": "Too dark", "detail": "x"}]}})",
};

// Names for the test data reader. A file whose top level is an array is split into its records for
// the sweep, and each file is also cut at every length by the last test, so a long file added here
// costs time in both.
const char *const kStoredFiles[] = {
    "target-full.json", "target-minimal.json", "pending-storyboard-imports-v1.json", "storyboard-batch-v1.json",
};

// The place of a value inside a document: member names and array indices from the top.
using JSONPath = std::vector<std::variant<QString, size_t>>;

// Lists the place of every value below the top, parents before children; the top itself is not
// listed. For {"a": [1, 2]} the paths are a, then a 0, then a 1. The prefix is one shared buffer:
// each step is pushed, copied into the list and popped again, so it leaves the call as it came in.
void collectPaths(const JSONValue &value, JSONPath &prefix, std::vector<JSONPath> &paths)
{
    if (const JSONValue::Object *object = value.asObject()) {
        for (const auto &[key, member] : *object) {
            prefix.emplace_back(key);
            paths.push_back(prefix);
            collectPaths(member, prefix, paths);
            prefix.pop_back();
        }
    } else if (const JSONValue::Array *elements = value.asArray()) {
        for (size_t i = 0; i < elements->size(); ++i) {
            prefix.emplace_back(i);
            paths.push_back(prefix);
            collectPaths((*elements)[i], prefix, paths);
            prefix.pop_back();
        }
    }
}

// The document with the value at `path` replaced, or removed when there is no replacement (an array element
// removed shortens the array).
JSONValue replacedAt(const JSONValue &value, const JSONPath &path, size_t depth, const std::optional<JSONValue> &replacement)
{
    // The path must come from collectPaths on the same document, as the steps are followed without
    // checking kinds or bounds. Each level is copied and rebuilt on the way back, so the original
    // stays whole for the next replacement. Removal happens one level higher, in the parent, so a
    // missing replacement reaches this line only with an empty path.
    if (depth == path.size())
        return replacement.value_or(JSONValue());
    if (const QString *key = std::get_if<QString>(&path[depth])) {
        JSONValue::Object object = *value.asObject();
        const bool last = depth + 1 == path.size();
        if (last && !replacement)
            object.erase(*key);
        else
            object[*key] = replacedAt(object.at(*key), path, depth + 1, replacement);
        return JSONValue(std::move(object));
    }
    const size_t index = std::get<size_t>(path[depth]);
    JSONValue::Array elements = *value.asArray();
    // Erasing moves the later elements down: taking a 1 out of {"a": [1, 2, 3]} leaves {"a": [1,
    // 3]}.
    if (depth + 1 == path.size() && !replacement)
        elements.erase(elements.begin() + qsizetype(index));
    else
        elements[index] = replacedAt(elements[index], path, depth + 1, replacement);
    return JSONValue(std::move(elements));
}

// Wraps a text in arrays and objects by turns, starting with an array, so nested(2) is {"uid":
// ["deep"]}. The key is one the readers look up, so they meet the depth behind a member they know.
JSONValue nested(int depth)
{
    JSONValue value(QStringLiteral("deep"));
    for (int i = 0; i < depth; ++i) {
        value = i % 2 == 0 ? JSONValue(JSONValue::Array{value})
                           : JSONValue(JSONValue::Object{{QStringLiteral("uid"), value}});
    }
    return value;
}

// A value of every kind that a member can be replaced by: out-of-range and non-finite numbers, numeric and
// malformed texts, a huge text, wrong kinds, deep nesting.
std::vector<JSONValue> replacementValues()
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The text 9007199254740993 is 2^53 + 1 and loses its last digit when read through a double,
    // and 9223372036854775808 is one more than the largest qint64. The long texts hold 16384
    // letters and 4096 lone surrogates.
    std::vector<JSONValue> values{
        JSONValue(), JSONValue(true), JSONValue(false), JSONValue(0), JSONValue(-0.0), JSONValue(-1), JSONValue(2.5),
        JSONValue(9007199254740994.0), JSONValue(9.3e18), JSONValue(-9.3e18), JSONValue(1e300), JSONValue(-1e300),
        JSONValue(std::numeric_limits<double>::quiet_NaN()), JSONValue(infinity), JSONValue(-infinity),
        JSONValue(std::numeric_limits<double>::denorm_min()), JSONValue(""), JSONValue(" "), JSONValue("x"),
        JSONValue("nan"), JSONValue("inf"), JSONValue("1e999"), JSONValue("-1"), JSONValue("9007199254740993"),
        JSONValue("9223372036854775808"), JSONValue("file:///etc/passwd"), JSONValue("https://cdn.example.com/a.png"),
        JSONValue("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), JSONValue(QString(1 << 14, u'x')),
        JSONValue(QString(1 << 12, QChar(0xD800))), JSONValue(JSONValue::Array{}), JSONValue(JSONValue::Object{}),
        JSONValue(JSONValue::Array{JSONValue(1), JSONValue("2"), JSONValue()}), nested(200),
    };
    return values;
}

// A document of the sweep, and how deep its members are replaced.
struct SweepDocument {
    JSONValue value;
    // Set for files that are lists of records. Their inner members are swept through the single
    // records, so going deeper here would repeat that work.
    bool topLevelOnly = false;
};

// Each reply sample and each stored record swept member by member; a stored file of several records is also swept
// as a whole, record by record, for the reader of the whole file (its members are already swept in the records).
std::vector<SweepDocument> sweepDocuments()
{
    std::vector<SweepDocument> documents;
    for (const char *sample : kReplySamples)
        documents.push_back({JSONValue::parse(QByteArrayView(sample))});
    for (const char *name : kStoredFiles) {
        const QByteArray bytes = test::readDataFile(name);
        // ASSERT needs a function that returns void, so an empty file is reported with EXPECT and
        // the function goes on.
        EXPECT_FALSE(bytes.isEmpty()) << name;
        const JSONValue file = JSONValue::parse(bytes);
        // The pointer refers to the local file value, not to the copy put into the list, so it
        // stays valid while the list of documents grows.
        const JSONValue::Array *records = file.asArray();
        documents.push_back({file, records != nullptr});
        if (records) {
            for (const JSONValue &record : *records)
                documents.push_back({record});
        }
    }
    return documents;
}

TEST(StoryboardReadersFuzz, EveryMemberReplacedByEveryKindNeverCrashesAReader)
{
    // Here the generator serves only the position drawn inside readEverything; the documents and
    // the replacements are fixed.
    RandomJSON random(7);
    const std::vector<JSONValue> replacements = replacementValues();
    size_t storedChecks = 0;
    size_t sweeps = 0;
    for (const auto &[document, topLevelOnly] : sweepDocuments()) {
        // The unchanged document reads too: the samples are meant to reach the readers' full paths.
        storedChecks += readEverything(document, random);
        std::vector<JSONPath> paths;
        JSONPath prefix;
        collectPaths(document, prefix, paths);
        for (const JSONPath &path : paths) {
            // Longer paths are skipped rather than ending the loop, since the next top-level index
            // comes after the children of the one before.
            if (topLevelOnly && path.size() > 1)
                continue;
            // The content-text road of the result reader has a test of its own below.
            storedChecks += readEverything(replacedAt(document, path, 0, std::nullopt), random, false);
            for (const JSONValue &replacement : replacements) {
                test::releaseUnwoundFrames();
                storedChecks += readEverything(replacedAt(document, path, 0, replacement), random, false);
                // Replacements are counted and removals are not. There are 34 replacements for
                // each path, so passing 5000 takes at least 148 paths; a smaller number means that
                // samples or files have shrunk.
                ++sweeps;
            }
        }
    }
    // The sweep reaches the stored readers' success paths, not only their refusals.
    EXPECT_GT(sweeps, 5000u);
    // Stored checks come only from records that were accepted and read back, so this fails if the
    // stored readers start to refuse nearly everything.
    EXPECT_GT(storedChecks, 500u);
}

TEST(StoryboardReadersFuzz, TruncatedContentTextNeverCrashesTheResultReader)
{
    std::vector<QByteArray> texts;
    for (const char *sample : kReplySamples)
        texts.emplace_back(sample);
    for (const char *name : kStoredFiles)
        texts.push_back(test::readDataFile(name));
    size_t objects = 0;
    for (const QByteArray &text : texts) {
        ASSERT_FALSE(text.isEmpty());
        // The range includes both ends, so the empty text and the complete one are tried too. The
        // cut is made in bytes and can split a character, in which case fromUtf8 puts a
        // replacement character there.
        for (qsizetype length = 0; length <= text.size(); ++length) {
            test::releaseUnwoundFrames();
            const JSONValue content(JSONValue::Array{JSONValue(JSONValue::Object{
                {QStringLiteral("type"), "text"}, {QStringLiteral("text"), QString::fromUtf8(text.left(length))}})});
            for (bool isError : {false, true}) {
                const MCPCallResult result{JSONValue(JSONValue::Object{{QStringLiteral("content"), content}}), isError};
                if (auto error = storyboardToolError(result))
                    (void)outputModeFromMessage(error->message);
                // The scene page reader refuses exactly the texts the object reader refuses.
                bool pageRead = false;
                try {
                    std::vector<StoryboardScene> scenes;
                    StoryboardScenePage::read(result, scenes);
                    pageRead = true;
                } catch (const MCPClientError &) {
                }
                try {
                    const JSONValue::Object object = storyboardObject(result);
                    EXPECT_TRUE(pageRead) << text.left(length).toStdString();
                    // Adds 1 for an object with members and 0 for an empty one, so the final check
                    // cannot be met by empty results alone.
                    objects += !object.empty();
                    (void)StoryboardProjectSnapshot::fromJSON(object);
                    (void)StoryboardReferenceBoard::fromJSON(object);
                    (void)StoryboardVoicePage::fromJSON(object);
                } catch (const MCPClientError &) {
                    EXPECT_FALSE(pageRead) << text.left(length).toStdString();
                }
            }
        }
    }
    // A cut text almost never parses; the whole ones that hold an object must still come through.
    EXPECT_GT(objects, 0u);
}

} // namespace
} // namespace tessary
