// The rules of the cast panels: which library entries are offered and the key of their import, the import's
// parameters passed on as the library gave them, the portrait's prompt and price key, the priced titles and the
// readiness marks.
#include "Tessary/storyboard/ui/cast/CastRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::cast;

namespace {

// Cases are written as JSON text, so a number, a numeric string, a null and a key left out reach
// the rules as the different things they are in a real library answer.
JSONValue entry(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

// All options share one id, one label and one tool name. Only the model text can tell two of them
// apart, which the price key test relies on.
GenerationSourceOption source(const char *model)
{
    return GenerationSourceOption{QUuid(QStringLiteral("{6f0d5c38-6c7e-4f8e-9b44-1a2b3c4d5e6f}")), QStringLiteral("Stand-in"),
        QStringLiteral("generate_image"), QString::fromLatin1(model), QString::fromLatin1(model)};
}

} // namespace

TEST(CastLibraryRules, OffersCharactersOfOtherFilmsWithANumericIndexAndKeysTheirImport)
{
    // The key column fixes the form of an import key: film id, a dot, then the index with at least
    // one decimal. Film "film-b" with index 2 gives "film-b.2.0", and 2.5 gives "film-b.2.5", so a
    // fractional index never shares a key with a whole one. An index that can't be read counts as
    // -1, and a film id that can't be read leaves the part before the first dot empty.
    struct Case {
        const char *name;
        const char *json;
        bool importable;
        const char *key;
    };
    const Case cases[] = {
        {"another film, whole index", R"({"storyboard_id": "film-b", "index": 2, "name": "Ada"})", true, "film-b.2.0"},
        {"an index of 0", R"({"storyboard_id": "film-b", "index": 0})", true, "film-b.0.0"},
        {"a fractional index", R"({"storyboard_id": "film-b", "index": 2.5})", true, "film-b.2.5"},
        {"a numeric string index", R"({"storyboard_id": "film-b", "index": "3"})", true, "film-b.3.0"},
        {"a numeric film id in its plain form", R"({"storyboard_id": 12345, "index": 1})", true, "12345.1.0"},
        {"the open project's own", R"({"storyboard_id": "film-a", "index": 1})", false, "film-a.1.0"},
        {"an index that is no number", R"({"storyboard_id": "film-b", "index": "two"})", false, "film-b.-1.0"},
        {"an infinite index", R"({"storyboard_id": "film-b", "index": "inf"})", false, "film-b.-1.0"},
        {"no index", R"({"storyboard_id": "film-b"})", false, "film-b.-1.0"},
        {"no film", R"({"index": 1})", false, ".1.0"},
        {"an empty film id", R"({"storyboard_id": "", "index": 1})", false, ".1.0"},
        {"a film id that is an object", R"({"storyboard_id": {"id": "x"}, "index": 1})", false, ".1.0"},
        {"not an object", R"(["film-b", 1])", false, ".-1.0"},
    };
    for (const Case &each : cases) {
        // Every row runs through the same two checks, so without the row's name a failure would
        // not tell which case broke.
        SCOPED_TRACE(each.name);
        const JSONValue character = entry(each.json);
        // The open project is "film-a" for every row. The row that belongs to it has a good index
        // and is refused for its film alone.
        EXPECT_EQ(isImportable(character, QStringLiteral("film-a")), each.importable);
        // The key is checked for refused rows too: importKey answers for any value, even an array.
        // Refused entries can share a key, as "no film" and "an empty film id" both give ".1.0",
        // so having a key says nothing about being importable.
        EXPECT_EQ(importKey(character), QString::fromLatin1(each.key));
    }
}

TEST(CastLibraryRules, KeepsTheOfferedEntriesInOrderAndRefusesADocumentThatIsNoList)
{
    // Of the five entries two stay: film b with index 0, and film c with the string index "1".
    // Film a is the open project, "stray" is no object, and a null index is not read as 0.
    const JSONValue library = entry(R"([{"storyboard_id": "b", "index": 0, "name": "One"}, {"storyboard_id": "a", "index": 1},
        {"storyboard_id": "c", "index": "1", "name": "Two"}, "stray", {"storyboard_id": "b", "index": null}])");
    const std::optional<JSONValue::Array> offered = importableCharacters(library, QStringLiteral("a"));
    ASSERT_TRUE(offered.has_value());
    // Stops the test here on a wrong count, since the two reads below need both elements to exist.
    ASSERT_EQ(offered->size(), 2u);
    EXPECT_EQ(libraryText(offered->at(0), "name"), QStringLiteral("One"));
    EXPECT_EQ(libraryText(offered->at(1), "name"), QStringLiteral("Two"));
    // A document that is no list gives no value at all instead of an empty list, and a list nested
    // under a key is not looked for.
    EXPECT_FALSE(importableCharacters(entry(R"({"characters": []})"), QStringLiteral("a")).has_value());
}

TEST(CastLibraryRules, ImportParametersCarryTheLibrarysValuesUnchanged)
{
    // Takes no open project, so it can't refuse a film's own character; that check belongs to
    // isImportable.
    const std::optional<JSONValue::Object> asText = importParameters(entry(R"({"storyboard_id": "b", "index": "3"})"));
    ASSERT_TRUE(asText.has_value());
    EXPECT_EQ(asText->at(QStringLiteral("source_storyboard_id")), JSONValue(QStringLiteral("b")));
    // A string index stays a string: the service reads it as it listed it.
    EXPECT_EQ(asText->at(QStringLiteral("character_index")), JSONValue(QStringLiteral("3")));
    // The film id stays the number 7 here, while importKey turns a numeric id into text. The
    // parameters must not be built from the key.
    const std::optional<JSONValue::Object> asNumber = importParameters(entry(R"({"storyboard_id": 7, "index": 2})"));
    ASSERT_TRUE(asNumber.has_value());
    EXPECT_EQ(asNumber->at(QStringLiteral("source_storyboard_id")), JSONValue(7.0));
    EXPECT_EQ(asNumber->at(QStringLiteral("character_index")), JSONValue(2.0));
    // Without an index there are no parameters, so the -1 that importKey puts in its place is
    // never sent as a character's index.
    EXPECT_FALSE(importParameters(entry(R"({"storyboard_id": "b"})")).has_value());
    // The raw literal holds a JSON string, "b" with its quotes, so this is valid JSON that is no
    // object.
    EXPECT_FALSE(importParameters(entry(R"("b")")).has_value());
}

TEST(CastLibraryRules, ShowsOnlyPictureLinksTheProgramMayLoad)
{
    EXPECT_EQ(libraryPicture(entry(R"({"image_url": "https://media.example/ada.png"})")),
        QUrl(QStringLiteral("https://media.example/ada.png")));
    // A link from the library is outside data: a file link would have the program read from the
    // local disk, and the plain http link below is refused as well. A refused link and a missing
    // one give the same empty result, so the caller needs one fallback for both.
    EXPECT_FALSE(libraryPicture(entry(R"({"image_url": "file:///etc/passwd"})")).has_value());
    EXPECT_FALSE(libraryPicture(entry(R"({"image_url": "http://media.example/ada.png"})")).has_value());
    EXPECT_FALSE(libraryPicture(entry(R"({"name": "Ada"})")).has_value());
}

TEST(CharacterDrawRules, ThePromptFallsBackFromAppearanceToDescriptionToName)
{
    StoryboardCharacter character;
    character.id = QStringLiteral("c1");
    // The blanks around all three texts differ, so each check below shows both which field was
    // taken and whether it was trimmed.
    character.name = QStringLiteral(" Ada ");
    character.description = QStringLiteral("  The keeper. \n");
    character.appearance = QStringLiteral("\n  Grey coat, sixty.  ");
    EXPECT_EQ(portraitPrompt(character), QStringLiteral("Grey coat, sixty."));
    // Blanks alone count as no appearance. If only an empty string did, the prompt would come out
    // blank and the description would never be reached.
    character.appearance = QStringLiteral(" \t\n");
    EXPECT_EQ(portraitPrompt(character), QStringLiteral("The keeper."));
    character.description.clear();
    // The name as it is, blanks and all.
    EXPECT_EQ(portraitPrompt(character), QStringLiteral(" Ada "));
}

TEST(CharacterDrawRules, ThePriceKeyChangesWithTheSourceOrThePromptOnly)
{
    StoryboardCharacter character;
    character.id = QStringLiteral("c1");
    character.name = QStringLiteral("Ada");
    character.appearance = QStringLiteral("Grey coat");
    const QString key = portraitPriceKey(character, source("flux"));
    EXPECT_NE(portraitPriceKey(character, source("imagen")), key);
    // Having no source still gives a key, one that differs from the key with a source, so choosing
    // the first source counts as a change.
    EXPECT_NE(portraitPriceKey(character, std::nullopt), key);

    // The rename leaves the key alone because the appearance supplies the prompt. With appearance
    // and description both blank the name would be the prompt, and renaming would matter.
    StoryboardCharacter renamed = character;
    renamed.name = QStringLiteral("Ada Mae");
    renamed.voiceDescription = QStringLiteral("Low and calm");
    EXPECT_EQ(portraitPriceKey(renamed, source("flux")), key);

    // A prompt of the same length is another prompt all the same.
    StoryboardCharacter edited = character;
    // "Grey coat" and "Blue coat" both have nine characters, so a key built on the prompt's length
    // would miss this edit.
    edited.appearance = QStringLiteral("Blue coat");
    EXPECT_NE(portraitPriceKey(edited, source("flux")), key);
    StoryboardCharacter other = character;
    // The character's id is part of the key as well: same prompt, same source, another key.
    other.id = QStringLiteral("c2");
    EXPECT_NE(portraitPriceKey(other, source("flux")), key);
}

TEST(CharacterDrawRules, PricedTitlesShowTheCreditsSentInTheInterfaceLanguage)
{
    // The translator receives the format with its placeholders still in it, not the finished
    // title.
    const auto same = [](const QString &text) { return text; };
    // Credits keep their decimal, so 12.4 is not rounded to 12. A whole amount shows none, and
    // thousands are grouped: 1200 becomes "1,200".
    EXPECT_EQ(pricedDrawTitle(QStringLiteral("Portrait"), 12.4, QStringLiteral("en"), same), QStringLiteral("Portrait · 12.4 cr"));
    EXPECT_EQ(pricedDrawTitle(QStringLiteral("Portrait"), 12.5, QStringLiteral("en"), same), QStringLiteral("Portrait · 12.5 cr"));
    EXPECT_EQ(pricedDrawTitle(QStringLiteral("Full body"), 1200, QStringLiteral("en"), same),
        QStringLiteral("Full body · 1,200 cr"));
    EXPECT_EQ(pricedDrawTitle(QStringLiteral("Portrait"), std::nullopt, QStringLiteral("en"), same), QStringLiteral("Portrait"));
    const auto translated = [](const QString &text) {
        // The numbered placeholders let a translation put the credits before the title, so filling
        // must go by number and not by position. The English format is the lookup key; a change to
        // it makes this translator return its input and the check below fail.
        return text == u"%@ · %@ cr" ? QStringLiteral("%2$@ cr — %1$@") : text;
    };
    EXPECT_EQ(pricedDrawTitle(QStringLiteral("Porträt"), 2, QStringLiteral("de"), translated), QStringLiteral("2 cr — Porträt"));
}

TEST(CharacterReadiness, MarksEachPictureThatExists)
{
    struct Case {
        bool fullBody;
        bool portrait;
        bool sheet;
        QStringList marks;
    };
    const QString yes = QStringLiteral("\u2713");
    const QString no = QStringLiteral("\u2014");
    const Case cases[] = {
        {false, false, false, {u"Full body " + no, u"Portrait " + no, u"Sheet " + no}},
        {false, true, false, {u"Full body " + no, u"Portrait " + yes, u"Sheet " + no}},
        {true, false, true, {u"Full body " + yes, u"Portrait " + no, u"Sheet " + yes}},
        {true, true, true, {u"Full body " + yes, u"Portrait " + yes, u"Sheet " + yes}},
    };
    // One link serves all three pictures, because only the presence of a link decides a mark.
    const QUrl picture(QStringLiteral("https://media.example/p.png"));
    for (const Case &each : cases) {
        StoryboardCharacter character;
        character.imageURL = each.fullBody ? std::optional(picture) : std::nullopt;
        character.portraitURL = each.portrait ? std::optional(picture) : std::nullopt;
        character.turnaroundURL = each.sheet ? std::optional(picture) : std::nullopt;
        EXPECT_EQ(readinessMarks(character, {}), each.marks);
    }
    // The formats go through the language tables.
    StoryboardCharacter none;
    const auto german = [](const QString &text) { return text == u"Sheet %@" ? QStringLiteral("Blatt %@") : text; };
    // The marks come in a fixed order, full body, portrait, sheet, so the sheet is at 2. The
    // translation supplies the words and the mark is filled in afterwards.
    EXPECT_EQ(readinessMarks(none, german).at(2), u"Blatt " + no);
}
