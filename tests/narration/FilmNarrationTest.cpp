// The film narration reader over project settings metadata: every key on its own, defaults for what is missing or
// unreadable, clamps, the exact "tts" mode, https addresses only; the narrator's text of a scene and the scale labels.
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

using namespace tessary;

namespace {

// The result of asObject() is dereferenced unchecked, so each literal passed in must parse to a
// JSON object, not an array or a bare value. Returning by value gives the caller its own map,
// independent of the parsed temporary that dies when the function returns.
JSONValue::Object metadata(const char *json)
{
    return *JSONValue::parse(json).asObject();
}

} // namespace

TEST(FilmNarration, EmptyMetadataGivesTheDefaults)
{
    const FilmNarration film = FilmNarration::fromMetadata({});
    // Equality alone would still hold if a default changed, since both sides would change
    // together. The field checks below therefore pin the actual values.
    EXPECT_EQ(film, FilmNarration());
    EXPECT_FALSE(film.enabled);
    EXPECT_EQ(film.density, 3);
    EXPECT_EQ(film.length, 2);
    EXPECT_EQ(film.mix, QStringLiteral("over"));
    EXPECT_EQ(film.volume, 1.0);
    EXPECT_EQ(film.duck, 0.32);
    EXPECT_FALSE(film.known);
}

TEST(FilmNarration, EveryKeyIsReadLenientlyOnItsOwn)
{
    // One row of the table: the JSON to read, a predicate over the result, and the text printed
    // when it fails. std::function lets lambdas of different types share one array, and each
    // predicate looks only at the fields its row is about.
    struct Case {
        const char *metadata;
        std::function<bool(const FilmNarration &)> holds;
        const char *what;
    };
    // The two flags are separate: enabled needs the exact text "tts", while known only needs
    // narration to be mentioned. A null mode or an empty provider therefore still counts as known,
    // but a density or mix alone does not.
    const auto on = [](const FilmNarration &film) { return film.enabled && film.known; };
    const auto offButKnown = [](const FilmNarration &film) { return !film.enabled && film.known; };
    // Density drops its fraction and is held to 1..5: 4.9 gives 4, -3 gives 1 and 9 gives 5. 1e300
    // fits no integer, so it has to be limited before it is converted. Unreadable density falls
    // back to 3, and the text "nan" counts as unreadable there. Volume (0..2) and duck (0..1)
    // instead turn "nan" into 0, not into their defaults of 1.0 and 0.32. Numbers written as text
    // are accepted, but flags take real booleans only, so neither 1 nor "true" sets one.
    const Case cases[] = {
        {R"({"narration_mode": "tts"})", on, "tts switches narration on"},
        {R"({"narration_mode": "TTS"})", offButKnown, "capitals"},
        {R"({"narration_mode": "on"})", offButKnown, "another word"},
        {R"({"narration_mode": true})", offButKnown, "a boolean"},
        {R"({"narration_mode": null})", offButKnown, "null still speaks of narration"},
        {R"({"narrator_voice_provider": "grok"})",
            [](const FilmNarration &film) { return film.known && film.provider == QStringLiteral("grok"); },
            "the provider makes the settings known"},
        {R"({"narration_density": 4, "narration_mix": "only", "narration_writing": true})",
            [](const FilmNarration &film) { return !film.known; }, "other keys alone are not known"},
        {R"({"narrator_voice_provider": ""})",
            [](const FilmNarration &film) { return !film.provider && film.known; }, "an empty text is none"},
        {R"({"narration_density": 4.9})", [](const FilmNarration &film) { return film.density == 4; }, "4.9"},
        {R"({"narration_density": "2"})", [](const FilmNarration &film) { return film.density == 2; }, "\"2\""},
        {R"({"narration_density": 0})", [](const FilmNarration &film) { return film.density == 1; }, "0"},
        {R"({"narration_density": -3})", [](const FilmNarration &film) { return film.density == 1; }, "-3"},
        {R"({"narration_density": 9})", [](const FilmNarration &film) { return film.density == 5; }, "9"},
        {R"({"narration_density": 1e300})", [](const FilmNarration &film) { return film.density == 5; }, "1e300"},
        {R"({"narration_density": "nan"})", [](const FilmNarration &film) { return film.density == 3; }, "nan"},
        {R"({"narration_density": "many"})", [](const FilmNarration &film) { return film.density == 3; }, "a word"},
        {R"({"narration_density": true})", [](const FilmNarration &film) { return film.density == 3; }, "a boolean"},
        {R"({"narration_density": {}})", [](const FilmNarration &film) { return film.density == 3; }, "an object"},
        {R"({"narration_length": 5.7})", [](const FilmNarration &film) { return film.length == 5; }, "length 5.7"},
        {R"({"narration_volume": 2.5})", [](const FilmNarration &film) { return film.volume == 2; }, "volume 2.5"},
        {R"({"narration_volume": -1})", [](const FilmNarration &film) { return film.volume == 0; }, "volume -1"},
        {R"({"narration_volume": "0.5"})", [](const FilmNarration &film) { return film.volume == 0.5; }, "\"0.5\""},
        {R"({"narration_volume": "nan"})", [](const FilmNarration &film) { return film.volume == 0; }, "volume NaN"},
        {R"({"narration_duck": 1.4})", [](const FilmNarration &film) { return film.duck == 1; }, "duck 1.4"},
        {R"({"narration_duck": "nan"})", [](const FilmNarration &film) { return film.duck == 0; }, "duck NaN"},
        {R"({"narration_mix": "ONLY"})", [](const FilmNarration &film) { return film.mix == QStringLiteral("over"); },
            "mix in capitals"},
        {R"({"narration_mix": "only"})", [](const FilmNarration &film) { return film.mix == QStringLiteral("only"); },
            "mix only"},
        {R"({"narration_writing": "true"})", [](const FilmNarration &film) { return !film.writing; },
            "a text is no boolean"},
        {R"({"narration_writing": true, "narration_track_building": 1, "narration_repairing": true})",
            [](const FilmNarration &film) { return film.writing && !film.trackBuilding && film.repairing; },
            "booleans only"},
        {R"({"narrator_voice_ref_urls": "https://media.example/a.mp3"})",
            [](const FilmNarration &film) { return film.referenceURLs.isEmpty(); }, "a single string"},
        {R"({"narrator_voice_ref_urls": ["https://media.example/a.mp3", {"url": "https://media.example/x.mp3"},
            "http://media.example/b.mp3", "file:///etc/passwd", "", "https://media.example/c.mp3"]})",
            [](const FilmNarration &film) {
                // List equality checks length and order too. Of the six entries, the object, the
                // http address, the file address and the empty text are dropped one by one, and
                // the first and last survive without spoiling the rest of the list.
                return film.referenceURLs == QList<QUrl>{QUrl(QStringLiteral("https://media.example/a.mp3")),
                                                 QUrl(QStringLiteral("https://media.example/c.mp3"))};
            },
            "samples: https only, in order"},
        {R"({"narration_track_url": "https://media.example/track.mp3", "narration_track_error": "late"})",
            [](const FilmNarration &film) {
                // An error text does not suppress the address: both are kept side by side.
                return film.trackURL == QUrl(QStringLiteral("https://media.example/track.mp3"))
                    && film.trackError == QStringLiteral("late");
            },
            "the track"},
        {R"({"narration_track_url": "file:///home/me/secret.mp3"})",
            [](const FilmNarration &film) { return !film.trackURL; }, "a local track address is dropped"},
        {R"({"narrator_voice_id": 12345, "narrator_voice_name": "Ada", "narrator_voice": "warm, slow",
            "narration_language": "en-US"})",
            [](const FilmNarration &film) {
                // The id arrives as a JSON number and has to come out as bare digits. With German
                // grouping it would read "12.345" and no longer match.
                return film.voiceID == QStringLiteral("12345") && film.voiceName == QStringLiteral("Ada")
                    && film.direction == QStringLiteral("warm, slow") && film.language == QStringLiteral("en-US");
            },
            "voice texts, a numeric id in plain form"},
    };
    // A locale that groups digits must not reach an id.
    const QLocale before;
    // The default-constructed QLocale above holds the default in force at this point, so it must
    // be taken before this call replaces it. The whole table then runs under German rules, where a
    // comma is the decimal sign, so "0.5" must still read as one half.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // EXPECT_TRUE does not stop the test, so a failing row is reported with its text, the
    // remaining rows still run and the locale is restored below.
    for (const Case &each : cases)
        EXPECT_TRUE(each.holds(FilmNarration::fromMetadata(metadata(each.metadata)))) << each.what;
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(before);
}

TEST(FilmNarration, TheNarratorSpeaksTheNarrationTextElseTheUnattributedAndNarratorLines)
{
    StoryboardScene scene;
    // Every line gets a fresh random id, so no expected text can depend on it.
    const auto line = [](const char *speaker, const char *text) {
        return StoryboardDialogueLine{QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(text)};
    };
    // Speakers are matched with outer white space and case ignored, so " Narrator \n" and
    // "NARRATOR" both count, as does an empty speaker. Mara's line is left out.
    scene.dialogue = {line(" Narrator \n", "The tide came in."), line("Mara", "Not yet."), line("", "Then it did."),
        line("narrator", ""), line("NARRATOR", "  Quietly.")};
    // Pieces are joined by one space, and the empty narrator line adds neither text nor a second
    // separator. The text itself is not trimmed: the joining space plus the two leading spaces of
    // "  Quietly." make the three seen here.
    EXPECT_EQ(narratorLines(scene), QStringLiteral("The tide came in. Then it did.   Quietly."));
    scene.dialogue = {line("Mara", "Not yet.")};
    // A line by a named character is never borrowed, even when nothing else is there. QString
    // compares null and empty as equal, so this accepts either.
    EXPECT_EQ(narratorLines(scene), QString());
    // The dialogue still holds only Mara's line, so the result below can come from nowhere but the
    // written text.
    scene.narration.text = QStringLiteral("Written for the narrator.");
    EXPECT_EQ(narratorLines(scene), QStringLiteral("Written for the narrator."));
}

TEST(FilmNarration, AScenesRowShowsForTheNarratorsLinesWhileNarrationIsOnOrForAMasterSlice)
{
    StoryboardScene scene;
    // White space alone is not something to say, even though the speaker matches and narration is
    // on.
    scene.dialogue = {StoryboardDialogueLine{QUuid::createUuid(), QStringLiteral("Narrator"), QStringLiteral("   ")}};
    EXPECT_FALSE(showsSceneNarrationLane(true, scene)) << "nothing to say";
    // Only the text changes, so the lane's appearance is down to this line. The check after it
    // flips just the switch and the lane goes away again.
    scene.dialogue.front().text = QStringLiteral("The tide came in.");
    EXPECT_TRUE(showsSceneNarrationLane(true, scene));
    EXPECT_FALSE(showsSceneNarrationLane(false, scene)) << "narration off";
    StoryboardScene slice;
    // This scene has no dialogue and no narration text, so the source alone brings up the lane,
    // regardless of the switch.
    slice.narration.source = QStringLiteral("master_slice");
    EXPECT_TRUE(showsSceneNarrationLane(false, slice)) << "a slice of the master take, even with narration off";
    // With any claim to the master take gone, the ordinary rule applies again: narration is on,
    // but there are no lines, so no lane.
    slice.narration.source = QStringLiteral("scene");
    EXPECT_FALSE(showsSceneNarrationLane(true, slice));
}

// The label functions limit their argument themselves, so callers may pass a raw value. Density 0
// reads as step 1 and 9 as step 5; length -2 reads as step 1, and 6 gets the top label.
TEST(FilmNarration, ScaleLabelsFollowTheClampedValue)
{
    EXPECT_EQ(narrationDensityLabel(1), QStringLiteral("Almost none"));
    EXPECT_EQ(narrationDensityLabel(3), QStringLiteral("Measured"));
    EXPECT_EQ(narrationDensityLabel(5), QStringLiteral("Throughout"));
    EXPECT_EQ(narrationDensityLabel(0), QStringLiteral("Almost none"));
    EXPECT_EQ(narrationDensityLabel(9), QStringLiteral("Throughout"));
    EXPECT_EQ(narrationLengthLabel(1), QStringLiteral("A few words"));
    EXPECT_EQ(narrationLengthLabel(2), QStringLiteral("One line"));
    EXPECT_EQ(narrationLengthLabel(4), QStringLiteral("Most of the shot"));
    EXPECT_EQ(narrationLengthLabel(-2), QStringLiteral("A few words"));
    EXPECT_EQ(narrationLengthLabel(6), QStringLiteral("Fills the shot"));
}
