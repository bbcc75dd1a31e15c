/*
 * Checks how characters and reference cards are read from loosely shaped JSON, and how a
 * character's picture and appearance summary are derived from the fields read. Two helpers parse a
 * literal and report a failed read, and the tests then compare single fields. Much of the table
 * data is about precedence between alternative keys, where an empty string, a null and a value of
 * the wrong type can lead to different results. Input that is not an object yields no value at
 * all.
 */
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::json;

// A failed read is reported with its JSON, and a default character is returned so that the
// remaining checks of the test can still run without touching an empty optional.
StoryboardCharacter readCharacter(const char *text)
{
    auto character = StoryboardCharacter::fromJSON(json(text));
    EXPECT_TRUE(character) << text;
    return character.value_or(StoryboardCharacter{});
}

// The index defaults to 0 and both the id and the name are built from it: the id uses the index
// itself, the name counts from one.
TEST(StoryboardCharacter, EmptyObjectGivesEveryDefault)
{
    const StoryboardCharacter character = readCharacter("{}");
    EXPECT_EQ(character.id, QString(kDefaultCharacterIDPrefix) + "0");
    EXPECT_EQ(character.index, 0);
    EXPECT_EQ(character.name, "Character 1");
    EXPECT_EQ(character.description, "");
    EXPECT_EQ(character.appearance, "");
    EXPECT_FALSE(character.appearanceTruncated);
    EXPECT_FALSE(character.imageURL || character.portraitURL || character.turnaroundURL);
    EXPECT_TRUE(character.angles.empty());
    EXPECT_EQ(character.sceneCount, 0);
    EXPECT_EQ(character.imageStatus, "");
    EXPECT_EQ(character.voiceProvider, "grok");
    EXPECT_EQ(character.voiceID, "");
    EXPECT_EQ(character.voiceName, "");
    EXPECT_EQ(character.voiceDescription, "");
    EXPECT_FALSE(character.pictureURL());
    // An array is refused, whereas an empty object is a valid character.
    EXPECT_FALSE(StoryboardCharacter::fromJSON(json("[]")));
}

TEST(StoryboardCharacter, DefaultIdAndNameFollowTheIndex)
{
    // The index may be a number, numeric text or a fraction, which is cut down: 2.7 gives 2. A
    // blank uid and an empty name count as missing, so the defaults apply.
    for (const char *text : {R"({"index": 2})", R"({"index": "2"})", R"({"index": 2.7, "uid": " ", "name": ""})"}) {
        const StoryboardCharacter character = readCharacter(text);
        EXPECT_EQ(character.id, QString(kDefaultCharacterIDPrefix) + "2") << text;
        EXPECT_EQ(character.name, "Character 3") << text;
    }
    // This index is 2 to the power 53. Adding one in floating point would give the same number
    // back, so the sum for the name has to be done on integers.
    const StoryboardCharacter largest = readCharacter(R"({"index": 9007199254740992})");
    EXPECT_EQ(largest.name, "Character 9007199254740993");
    // A number too large for the index falls back to 0.
    EXPECT_EQ(readCharacter(R"({"index": "1e300"})").index, 0);
    const StoryboardCharacter named = readCharacter(R"({"uid": " c-1 ", "name": "  Ana  "})");
    EXPECT_EQ(named.id, "c-1");
    EXPECT_EQ(named.name, "Ana");
}

// Each text key has its own truncation flag: the preview listens to "appearance_truncated", the
// prompt only to "appearance_prompt_truncated". An empty prompt still wins over "appearance", but
// a null one lets it through. When the text comes from "appearance" the prompt's flag still counts
// and the preview's does not. A flag given as text is ignored.
TEST(StoryboardCharacter, AppearancePrecedence)
{
    struct Case {
        const char *json;
        const char *appearance;
        bool truncated;
    } cases[] = {
        {R"({"appearance_prompt": "Tall", "appearance_truncated": true})", "Tall", false},
        {R"({"appearance_prompt": "Tall", "appearance_prompt_truncated": true})", "Tall", true},
        {R"({"appearance_preview": "Short", "appearance_truncated": true})", "Short", true},
        {R"({"appearance_prompt": "", "appearance": "Other"})", "", false},
        {R"({"appearance_prompt": null, "appearance": "Other", "appearance_prompt_truncated": true})", "Other", true},
        {R"({"appearance": "Other", "appearance_truncated": true})", "Other", false},
        {R"({"appearance_preview": "P", "appearance_truncated": "true"})", "P", false},
    };
    for (const Case &c : cases) {
        const StoryboardCharacter character = readCharacter(c.json);
        EXPECT_EQ(character.appearance, c.appearance) << c.json;
        EXPECT_EQ(character.appearanceTruncated, c.truncated) << c.json;
    }
}

TEST(StoryboardCharacter, PicturesSheetsAndAngles)
{
    // The unusable direct link is passed over and the sheets are searched. The number 5 is
    // skipped, "Turnaround" does not match because the case differs, and the first exact match,
    // t.png, wins over the later one.
    const StoryboardCharacter fromSheet = readCharacter(
        R"({"turnaround_url": "no url", "sheets": [5, {"kind": "Turnaround", "url": "https://c.example/x.png"},
            {"kind": "turnaround", "url": "https://c.example/t.png"},
            {"kind": "turnaround", "url": "https://c.example/later.png"}]})");
    EXPECT_EQ(fromSheet.turnaroundURL, QUrl("https://c.example/t.png"));

    // The search stops at the first turnaround sheet even when it has no link, so the second
    // sheet's picture is not used.
    const StoryboardCharacter firstSheetWithoutLink =
        readCharacter(R"({"sheets": [{"kind": "turnaround"}, {"kind": "turnaround", "url": "https://c.example/t.png"}]})");
    EXPECT_FALSE(firstSheetWithoutLink.turnaroundURL);

    // Only objects with a web link count as angles; the empty object, the bare string and the file
    // link are dropped. The survivors close up, so 3.png sits at index 1.
    const StoryboardCharacter angles = readCharacter(
        R"({"angles": [{"url": "https://c.example/1.png"}, {}, "https://c.example/2.png", {"url": "file:///x.png"},
            {"url": "https://c.example/3.png"}]})");
    // Must stop the test on a wrong size, because the next line indexes the list.
    ASSERT_EQ(angles.angles.size(), 2u);
    EXPECT_EQ(angles.angles[1], QUrl("https://c.example/3.png"));
    // With no other picture, the first angle stands for the character.
    EXPECT_EQ(angles.pictureURL(), QUrl("https://c.example/1.png"));

    // The portrait comes first and then the main image, ahead of the turnaround sheet.
    const StoryboardCharacter all = readCharacter(
        R"({"image_url": "https://c.example/i.png", "portrait_url": "https://c.example/p.png",
            "turnaround_url": "https://c.example/t.png"})");
    EXPECT_EQ(all.pictureURL(), QUrl("https://c.example/p.png"));
    EXPECT_EQ(readCharacter(R"({"image_url": "https://c.example/i.png", "turnaround_url": "https://c.example/t.png"})")
                  .pictureURL(),
              QUrl("https://c.example/i.png"));
}

// A list of scenes counts by its length, whatever its entries are: a number, a text and a null
// make 3, and the separate count of 9 is ignored. When "in_scenes" is not a list, that count is
// used and may be numeric text.
TEST(StoryboardCharacter, SceneCount)
{
    EXPECT_EQ(readCharacter(R"({"in_scenes": [1, "a", null], "scenes_count": 9})").sceneCount, 3);
    EXPECT_EQ(readCharacter(R"({"in_scenes": 4, "scenes_count": 9})").sceneCount, 9);
    EXPECT_EQ(readCharacter(R"({"scenes_count": "2"})").sceneCount, 2);
}

// Every voice field is looked up on its own, first in the nested object and then in the flat key,
// so one voice can mix both sources. An empty nested text is an answer and stops the lookup; a
// null is not. A voice that is no object is ignored as a whole, and a numeric id becomes text.
TEST(StoryboardCharacter, VoiceLookup)
{
    struct Case {
        const char *json;
        const char *provider;
        const char *id;
        const char *name;
        const char *description;
    } cases[] = {
        {R"({"voice": {"provider": "", "id": "v1"}, "voice_provider": "top"})", "", "v1", "", ""},
        {R"({"voice": {"provider": null}, "voice_provider": "top"})", "top", "", "", ""},
        {R"({"voice": "eleven", "voice_provider": "top", "voice_id": 77, "voice_name": "N"})", "top", "77", "N", ""},
        {R"({"voice": {"name": "Inner", "description": "Warm"}, "voice_name": "Outer"})", "grok", "", "Inner", "Warm"},
        {R"({"voice_description": "Deep"})", "grok", "", "", "Deep"},
    };
    for (const Case &c : cases) {
        const StoryboardCharacter character = readCharacter(c.json);
        EXPECT_EQ(character.voiceProvider, c.provider) << c.json;
        EXPECT_EQ(character.voiceID, c.id) << c.json;
        EXPECT_EQ(character.voiceName, c.name) << c.json;
        EXPECT_EQ(character.voiceDescription, c.description) << c.json;
    }
}

// A complete appearance is returned untouched, even with its trailing comma. A truncated one is
// trimmed, loses its cut-off last word and the separators before it, then gets an ellipsis: "Tall
// woman, red coat, gre" becomes "Tall woman, red coat…". A lone word is kept. With no appearance
// the description is used without an ellipsis, whatever the flag says.
TEST(StoryboardCharacter, AppearanceSummary)
{
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char *appearance;
        bool truncated;
        const char *description;
        QString summary;
    } cases[] = {
        {"Tall woman, red coat, ", false, "", "Tall woman, red coat, "},
        {"  Tall woman, red coat, gre", true, "", "Tall woman, red coat" + ellipsis},
        {"Tall woman; red coat: gre", true, "", "Tall woman; red coat" + ellipsis},
        {"Tall woman \u2014 gre", true, "", "Tall woman" + ellipsis},
        {"Tall woman - gre", true, "", "Tall woman" + ellipsis},
        {"Supercalifragilistic ", true, "", "Supercalifragilistic" + ellipsis},
        {"", true, "A description", "A description"},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        // The fields are set directly, so these rows test the summary apart from the JSON reading.
        StoryboardCharacter character;
        // One row holds a long dash, which needs UTF-8 decoding to be recognised as a separator.
        character.appearance = QString::fromUtf8(c.appearance);
        character.appearanceTruncated = c.truncated;
        character.description = c.description;
        EXPECT_EQ(character.appearanceSummary(), c.summary) << c.appearance;
    }
}

// The position is the card's place in its list, counted from zero, and supplies the defaults. A
// failed read is reported and a default card returned, as for characters.
StoryboardReferenceCard readCard(const char *text, qint64 position)
{
    auto card = StoryboardReferenceCard::fromJSON(json(text), position);
    EXPECT_TRUE(card) << text;
    return card.value_or(StoryboardReferenceCard{});
}

// The id uses the place itself and the title the place plus one, so the first card is "Reference
// 1".
TEST(StoryboardReferenceCard, EmptyObjectGivesDefaultsOfItsPlace)
{
    const StoryboardReferenceCard card = readCard("{}", 0);
    EXPECT_EQ(card.id, QString(kDefaultReferenceIDPrefix) + "0");
    EXPECT_EQ(card.title, "Reference 1");
    EXPECT_EQ(card.kind, "general");
    EXPECT_FALSE(card.imageURL);
    EXPECT_EQ(card.description, "");
    EXPECT_EQ(card.purpose, "primary_environment");
    EXPECT_EQ(card.analysisStatus, "");
    EXPECT_EQ(card.position, 0);
    EXPECT_FALSE(StoryboardReferenceCard::fromJSON(json("\"x\""), 0));
}

TEST(StoryboardReferenceCard, FieldFallbacks)
{
    // The given "pos" changes only the position: the id and title still follow the place 2 passed
    // in, giving "Reference 3".
    const StoryboardReferenceCard shifted = readCard(R"({"pos": 5})", 2);
    EXPECT_EQ(shifted.position, 5);
    EXPECT_EQ(shifted.id, QString(kDefaultReferenceIDPrefix) + "2");
    EXPECT_EQ(shifted.title, "Reference 3");

    // An empty id is kept as it is, while a null one gives way to the uid.
    EXPECT_EQ(readCard(R"({"id": "", "uid": "u"})", 0).id, "");
    EXPECT_EQ(readCard(R"({"id": null, "uid": "u"})", 0).id, "u");
    EXPECT_EQ(readCard(R"({"id": 12345})", 0).id, "12345");

    // One link serves twice here: as the picture and, for want of an id, as the card's id.
    const StoryboardReferenceCard urlOnly = readCard(R"({"url": "https://r.example/a.png"})", 0);
    EXPECT_EQ(urlOnly.id, "https://r.example/a.png");
    EXPECT_EQ(urlOnly.imageURL, QUrl("https://r.example/a.png"));

    // A link that cannot be used, whether malformed or pointing to a local file, does not end the
    // search; the next picture key is tried.
    EXPECT_EQ(readCard(R"({"image_url": "::not a url", "preview_url": "https://r.example/p.png"})", 0).imageURL,
              QUrl("https://r.example/p.png"));
    EXPECT_EQ(readCard(R"({"image_url": "file:///etc/hosts", "media_url": "https://r.example/m.png"})", 0).imageURL,
              QUrl("https://r.example/m.png"));

    EXPECT_EQ(readCard(R"({"asset_type": null, "kind": "prop"})", 0).kind, "prop");
    EXPECT_EQ(readCard(R"({"type": 3})", 0).kind, "3");
    EXPECT_EQ(readCard(R"({"pos": "4"})", 1).position, 4);
    // Numeric text is read strictly: the leading space makes " 4" unusable, so the position stays
    // at the place 1 passed in. Infinity is refused likewise.
    EXPECT_EQ(readCard(R"({"pos": " 4"})", 1).position, 1);
    EXPECT_EQ(readCard(R"({"pos": "inf"})", 1).position, 1);
    EXPECT_EQ(readCard(R"({"name": "N", "label": "L"})", 0).title, "N");
    EXPECT_EQ(readCard(R"({"reference_purpose": "style_only", "analysis_status": "done", "description": "d"})", 0)
                  .purpose,
              "style_only");
    // The title adds one to the largest qint64, which would overflow in signed arithmetic, so the
    // sum must be formed in a way that can hold 9223372036854775808.
    EXPECT_EQ(readCard("{}", std::numeric_limits<qint64>::max()).title, "Reference 9223372036854775808");
}

} // namespace
} // namespace tessary
