/*
 * Checks how loosely typed voice JSON becomes StoryboardVoice and StoryboardVoicePage values, and
 * how a language code becomes a flag. StoryboardVoice::fromJSON takes any JSON value and answers
 * with an empty optional when it finds no usable id. StoryboardVoicePage::fromJSON takes an
 * object's members, leaves out such entries and reads the next offset and the facets beside them.
 * Most cases are tables whose JSON text is also the failure message.
 */
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::json;
using test::jsonObject;

TEST(StoryboardVoice, IdNameAndDefaults)
{
    const auto minimal = StoryboardVoice::fromJSON(json(R"({"id": "v1"})"));
    ASSERT_TRUE(minimal);
    // Without a name the id stands in for it. The expected value is filled by position, so adding
    // or reordering fields in StoryboardVoice changes what these entries mean.
    EXPECT_EQ(*minimal, (StoryboardVoice{"v1", "v1", "", "", "", "", "", std::nullopt, false}));

    // "voice_id" goes before "id" but gives way when it is blank or null. Ids and names are
    // trimmed, a blank name falls back to the id, and a number becomes plain digits: 12345 gives
    // "12345".
    struct Case {
        const char *json;
        const char *id; // nullptr: no voice
        const char *name;
    } cases[] = {
        {R"({"voice_id": "   ", "id": "v2"})", "v2", "v2"},
        {R"({"voice_id": 12345, "id": "v2"})", "12345", "12345"},
        {R"({"voice_id": null, "id": " v3 ", "name": "  Ana  "})", "v3", "Ana"},
        {R"({"id": "v4", "name": "   "})", "v4", "v4"},
        {R"({"voice_id": null, "id": null})", nullptr, nullptr},
        {R"({"voice_id": " ", "id": ""})", nullptr, nullptr},
        {R"({"name": "No id"})", nullptr, nullptr},
        {R"(["v1"])", nullptr, nullptr},
        {R"("v1")", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const auto voice = StoryboardVoice::fromJSON(json(c.json));
        // An assertion rather than an expectation: if a voice turned up in a row that expects
        // none, the comparisons below would use a null id.
        ASSERT_EQ(voice.has_value(), c.id != nullptr) << c.json;
        if (voice) {
            EXPECT_EQ(voice->id, c.id) << c.json;
            EXPECT_EQ(voice->name, c.name) << c.json;
        }
    }
}

TEST(StoryboardVoice, DetailLinePreviewAndOwnership)
{
    const auto voice = StoryboardVoice::fromJSON(json(
        R"({"id": "v", "description": "Warm", "accent": "", "gender": "female", "language": "en ", "category": "pro",
            "preview_url": "https://cdn.example.com/p.mp3", "mine": true})"));
    ASSERT_TRUE(voice);
    // The empty accent is skipped together with its separator, and the category is not part of the
    // line. Unlike id and name these texts are not trimmed, so "en " keeps its space.
    EXPECT_EQ(voice->detail, QStringLiteral("Warm \u00B7 female \u00B7 en "));
    EXPECT_EQ(voice->language, "en ");
    EXPECT_EQ(voice->category, "pro");
    EXPECT_EQ(voice->previewURL, QUrl("https://cdn.example.com/p.mp3"));
    EXPECT_TRUE(voice->isMine);

    const auto blanks = StoryboardVoice::fromJSON(json(R"({"id": "v", "description": "  ", "accent": "British"})"));
    // Two spaces are not empty here: they stay and are followed by the separator, which brings the
    // third space.
    EXPECT_EQ(blanks->detail, QStringLiteral("   \u00B7 British"));

    // Ownership needs the JSON value true; the text "true" and the number 1 do not count. An empty
    // address and a file address both leave the preview unset.
    for (const char *text : {R"({"id": "v", "mine": "true", "preview_url": ""})",
                             R"({"id": "v", "mine": 1, "preview_url": "file:///home/me/voice.wav"})"}) {
        const auto other = StoryboardVoice::fromJSON(json(text));
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->isMine) << text;
        EXPECT_FALSE(other->previewURL) << text;
    }
}

TEST(StoryboardVoicePage, VoicesOffsetsAndFacets)
{
    const StoryboardVoicePage page = StoryboardVoicePage::fromJSON(jsonObject(
        R"({"voices": [{"id": "a"}, "b", {"name": "no id"}, {"voice_id": "c"}], "next_offset": "40",
            "facets": {"languages": [{"code": "de"}, {"code": ""}, {"code": 7, "label": "", "count": "12"},
                                     {}, "en", {"code": "fr", "label": "French", "count": "many"}],
                       "genders": {"code": "x"}}})"));
    // The bare text "b" and the object without an id are dropped, which moves "c" up to index 1.
    ASSERT_EQ(page.voices.size(), 2u);
    EXPECT_EQ(page.voices[1].id, "c");
    EXPECT_EQ(page.nextOffset, 40);
    ASSERT_TRUE(page.facets);
    using Option = VoiceFacets::Option;
    // An absent label falls back to the code, but an empty one stays empty, as "7" shows. The
    // count "12" is read as a number, while "many" costs the option its count and not its place.
    // Entries without a code, or that are no object, are left out.
    EXPECT_EQ(page.facets->languages,
              (std::vector<Option>{{"de", "de", std::nullopt}, {"7", "", 12}, {"fr", "French", std::nullopt}}));
    EXPECT_TRUE(page.facets->genders.empty());
    EXPECT_TRUE(page.facets->accents.empty());

    // An empty facets object gives facets with empty lists, while an array or a missing key gives
    // none. The offset 1e300 does not fit a qint64 and is treated as absent.
    struct Case {
        const char *json;
        std::optional<qint64> nextOffset;
        std::optional<VoiceFacets> facets;
    } cases[] = {
        {R"({"next_offset": 40})", 40, std::nullopt},
        {R"({"next_offset": null, "facets": {}})", std::nullopt, VoiceFacets{}},
        {R"({"facets": []})", std::nullopt, std::nullopt},
        {R"({"next_offset": "nan"})", std::nullopt, std::nullopt},
        {R"({"next_offset": 1e300})", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const StoryboardVoicePage p = StoryboardVoicePage::fromJSON(jsonObject(c.json));
        EXPECT_EQ(p.nextOffset, c.nextOffset) << c.json;
        EXPECT_EQ(p.facets, c.facets) << c.json;
        EXPECT_TRUE(p.voices.empty());
    }
}

TEST(LanguageRegionFlag, RegionsAndLikelyRegions)
{
    // The separator may be "-" or "_", letter case does not matter, and a script part or an
    // encoding suffix is passed over. A bare language uses its likely region, as "de" does. A
    // numeric region such as 419, a malformed language or a blank code gives an empty string.
    struct Case {
        const char *code;
        const char *flag;
    } cases[] = {
        {"en-US", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"},
        {"en_US", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"},
        {"pt-BR", "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7"},
        {"de", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
        // The region written in the code decides, whether or not the platform has data for the pair.
        {"en-GB", "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7"},
        {"en-gb", "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7"},
        {"pt_BR", "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7"},
        {"pt_BR.UTF-8", "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7"},
        {"en-BR", "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7"},
        {"de-BR", "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7"},
        {"xyz-GB", "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7"},
        {"sr-Latn-RS", "\xF0\x9F\x87\xB7\xF0\x9F\x87\xB8"},
        {"1x-GB", ""},
        {"es-419", ""},
        {"", ""},
        {"  ", ""},
        {"not a language", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(languageRegionFlag(c.code), QString::fromUtf8(c.flag)) << c.code;
}

} // namespace
} // namespace tessary
