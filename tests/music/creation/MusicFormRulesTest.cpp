// The music form's rules over the tools' schemas: the modes offered, the voice and inspiration switches, the
// limits counted in user-perceived characters, the style suggestions, the vocal gender labels and the BPM field.
#include "Tessary/music/creation/MusicFormRules.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Builds a tool from a name and the JSON text of its schema; the field between them stays unset.
MCPTool schemaTool(const char *name, const char *schema)
{
    return MCPTool{QString::fromLatin1(name), std::nullopt, JSONValue::parse(QByteArray(schema))};
}

// Goes through schemaProperties, so the rules below get the map exactly as it is taken from a
// tool, including for schemas of the wrong shape.
JSONValue::Object properties(const char *schema)
{
    return schemaProperties(schemaTool("generate_music", schema));
}

} // namespace

// Advanced depends on the tool having a "lyrics" or a "style" property, and one of them is enough.
// Simple and Sounds are there whatever the schema says.
TEST(MusicFormRules, ModesFollowTheMusicToolsSchema)
{
    struct Case {
        const char *schema;
        std::vector<MusicMode> modes;
    };
    const std::vector<MusicMode> all{MusicMode::simple, MusicMode::advanced, MusicMode::sounds};
    const std::vector<MusicMode> plain{MusicMode::simple, MusicMode::sounds};
    // In the last two rows the words "lyrics" and "style" occur only as array items. They are not
    // property names, so Advanced is not offered and the odd shape is no error.
    const Case cases[] = {
        {R"({"type":"object","properties":{"prompt":{},"lyrics":{},"style":{}}})", all},
        {R"({"type":"object","properties":{"prompt":{},"style":{}}})", all},
        {R"({"type":"object","properties":{"prompt":{},"lyrics":{}}})", all},
        {R"({"type":"object","properties":{"prompt":{},"persona_id":{}}})", plain},
        {R"({"type":"object","properties":["lyrics","style"]})", plain},
        {R"(["lyrics"])", plain},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.schema);
        EXPECT_EQ(availableModes(properties(each.schema)), each.modes);
    }
    // No music tool at all: Simple and Sounds.
    EXPECT_EQ(availableModes(schemaProperties(std::nullopt)), plain);

    // A mode the tool no longer offers falls back to Simple; an offered one stays.
    EXPECT_EQ(ensureAvailableMode(MusicMode::advanced, plain), MusicMode::simple);
    EXPECT_EQ(ensureAvailableMode(MusicMode::sounds, plain), MusicMode::sounds);
    EXPECT_EQ(ensureAvailableMode(MusicMode::advanced, all), MusicMode::advanced);

    // The sound tool: none without a tool, an empty map for a tool without properties.
    EXPECT_EQ(soundSchemaProperties(std::nullopt), std::nullopt);
    // Null and empty are kept apart: nullopt says there is no sound tool, an empty map says there
    // is one that declares nothing.
    EXPECT_EQ(soundSchemaProperties(schemaTool("generate_sound", R"({"type":"object"})")), JSONValue::Object());
}

TEST(MusicFormRules, VoiceInspirationsAndMoreOptionsFollowTheSchema)
{
    const JSONValue::Object voiced = properties(R"({"type":"object","properties":{"persona_id":{},"audio_urls":{}}})");
    // A voice needs both conditions, the persona_id property and the flag; the two checks after
    // this one take away one at a time.
    EXPECT_TRUE(takesVoice(voiced, true));
    EXPECT_FALSE(takesVoice(voiced, false)) << "the service must list music_voices";
    EXPECT_FALSE(takesVoice(properties(R"({"type":"object","properties":{}})"), true));
    EXPECT_TRUE(takesInspo(voiced, MusicInspo::Kind::audio));
    EXPECT_FALSE(takesInspo(voiced, MusicInspo::Kind::image));
    EXPECT_TRUE(takesAnyInspo(voiced));
    EXPECT_FALSE(takesAnyInspo(properties(R"({"type":"object","properties":{"persona_id":{}}})")));

    EXPECT_FALSE(hasMoreOptions(properties(R"({"type":"object","properties":{"style":{},"title":{}}})")));
    // Each name is tried alone in its own schema, so every one of the four must be enough by
    // itself to bring up the further options.
    for (const char *name : {"vocal_gender", "weirdness_constraint", "style_weight", "negative_tags"}) {
        const QByteArray schema = QByteArray(R"({"type":"object","properties":{")") + name + R"(":{}}})";
        EXPECT_TRUE(hasMoreOptions(properties(schema.constData()))) << name;
    }
}

TEST(MusicFormRules, LimitsCountUserPerceivedCharacters)
{
    // The 501st character is cut.
    const QString long501 = QString(501, u'a');
    // The limit is 500 here, so 501 letters lose one and 500 pass whole.
    EXPECT_EQ(limitedText(long501, kSongDescriptionLimit), QString(500, u'a'));
    EXPECT_EQ(limitedText(QString(500, u'a'), kSongDescriptionLimit).size(), 500);

    // An emoji with a skin tone and a family joined by zero-width joiners count as one character each.
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    // Five code points in eight UTF-16 units, so neither QString::size() nor a count of code
    // points would give the 1 expected below.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(textCount(thumbs), 1);
    EXPECT_EQ(textCount(family), 1);
    // 499 letters and the emoji make 500 characters although they fill 503 UTF-16 units; "b" is
    // the 501st and goes. A cut by units would have split or lost the emoji.
    EXPECT_EQ(limitedText(QString(499, u'a') + thumbs + QStringLiteral("b"), kSongDescriptionLimit),
        QString(499, u'a') + thumbs);
    // A combining accent stays with its letter: "e" + U+0301 is one character, kept or cut whole.
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(textCount(QString(79, u'x') + accented), 80);
    // 79 letters and the first accented one fill the 80 places, so the second goes whole.
    EXPECT_EQ(limitedText(QString(79, u'x') + accented + accented, kSongTitleLimit), QString(79, u'x') + accented);
    // Here the letter is past the limit, and its accent must go with it instead of landing on the
    // last "x".
    EXPECT_EQ(limitedText(QString(80, u'x') + accented, kSongTitleLimit), QString(80, u'x'));
}

TEST(MusicFormRules, StyleSuggestionsAreAddedOnceWithinTheLimit)
{
    // An assertion, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(styleSuggestions().size(), 12);
    EXPECT_EQ(styleSuggestions().front(), QStringLiteral("dark orchestral"));
    EXPECT_EQ(styleSuggestions().back(), QStringLiteral("ambient"));
    // The match ignores case and looks inside words: "chill" counts as chosen because "Chillwave"
    // contains it.
    EXPECT_TRUE(isStyleChosen(QStringLiteral("Chillwave, drums"), QStringLiteral("chill")));
    EXPECT_FALSE(isStyleChosen(QStringLiteral("jazz"), QStringLiteral("lo-fi")));
    // The existing text is trimmed before the comma is added, and text of white space alone counts
    // as empty, so no stray comma leads the result.
    EXPECT_EQ(stylesAdding(QStringLiteral("  jazz \n"), QStringLiteral("lo-fi")), QStringLiteral("jazz, lo-fi"));
    EXPECT_EQ(stylesAdding(QStringLiteral(" \n"), QStringLiteral("lo-fi")), QStringLiteral("lo-fi"));
    // 995 letters and the seven characters of ", lo-fi" make 1002, over the limit. The suggestion
    // is refused whole with nullopt, not cut to fit.
    EXPECT_EQ(stylesAdding(QString(995, u's'), QStringLiteral("lo-fi")), std::nullopt);
}

TEST(MusicFormRules, VocalGenderLabelsComeFromTheSchemaOrFallBack)
{
    // Stands in for the translation function: the brackets show that a label went through it,
    // whether it came from the schema or from the fallback. The stated return type turns the
    // concatenation into a QString before it leaves the lambda.
    const auto marked = [](const QString &text) -> QString { return u'<' + text + u'>'; };
    // The label for "f" is a number on purpose; it is still used, as the text "1".
    const JSONValue::Object labelled = properties(
        R"({"type":"object","properties":{"vocal_gender":{"enum":["m","f"],"x-enum-labels":{"m":"Man","f":1}}}})");
    EXPECT_EQ(vocalGenderLabel(labelled, QStringLiteral("m"), marked), QStringLiteral("<Man>"));
    EXPECT_EQ(vocalGenderLabel(labelled, QStringLiteral("f"), marked), QStringLiteral("<1>"));
    // A list has no entry keyed "m" or "f", so the built-in labels are used instead of guessing by
    // position. A label that is itself an object, as in the next schema, falls back too.
    const JSONValue::Object listed =
        properties(R"({"type":"object","properties":{"vocal_gender":{"x-enum-labels":["Man","Woman"]}}})");
    EXPECT_EQ(vocalGenderLabel(listed, QStringLiteral("m"), marked), QStringLiteral("<Male>"));
    EXPECT_EQ(vocalGenderLabel(listed, QStringLiteral("f"), marked), QStringLiteral("<Female>"));
    const JSONValue::Object nested =
        properties(R"({"type":"object","properties":{"vocal_gender":{"x-enum-labels":{"m":{"text":"Man"}}}}})");
    EXPECT_EQ(vocalGenderLabel(nested, QStringLiteral("m"), marked), QStringLiteral("<Male>"));

    EXPECT_EQ(percentText(0.375), QStringLiteral("38%"));
    // This value tells the rounding rules apart: 12.5 becomes 13, where rounding halves to even
    // would give 12. The 37.5 above becomes 38 under either rule.
    EXPECT_EQ(percentText(0.125), QStringLiteral("13%")) << "halves away from zero";
    EXPECT_EQ(percentText(1), QStringLiteral("100%"));
}

TEST(MusicFormRules, TheBPMFieldTakesOneTo300OrAutoAndRefusesTheRest)
{
    struct Case {
        const char *typed;
        TempoEntry entry;
    };
    // Both entries carry no number; only the flag tells a refused text from an empty field that
    // means automatic.
    const TempoEntry refused{false, std::nullopt};
    const TempoEntry automatic{true, std::nullopt};
    // Everything but digits is dropped before the range is checked: "12a3" is read as 123, "-45"
    // as 45, and "abc" leaves nothing and so means automatic. "0" still has a digit, so it is
    // refused, not taken as automatic, and "4000" is refused, not shortened.
    const Case cases[] = {
        {"120", {true, 120}}, {"12a3", {true, 123}}, {"1", {true, 1}}, {"300", {true, 300}}, {"-45", {true, 45}},
        {"007", {true, 7}}, {"0", refused}, {"301", refused}, {"4000", refused}, {"", automatic}, {"abc", automatic},
    };
    for (const Case &each : cases)
        EXPECT_EQ(tempoFromText(QString::fromLatin1(each.typed)), each.entry) << each.typed;
    EXPECT_EQ(tempoText(std::nullopt), QString());
    EXPECT_EQ(tempoText(300), QStringLiteral("300"));

    // The keys: "Any", twelve major keys from C, then the twelve minor ones.
    const QStringList &keys = soundKeyChoices();
    // 1 + 12 + 12 entries, so the minor keys start at index 13. The assertion guards the at()
    // calls, which need an index within the list.
    ASSERT_EQ(keys.size(), 25);
    EXPECT_EQ(keys.at(0), QStringLiteral("Any"));
    EXPECT_EQ(keys.at(1), QStringLiteral("C"));
    EXPECT_EQ(keys.at(2), QStringLiteral("C#"));
    EXPECT_EQ(keys.at(12), QStringLiteral("B"));
    EXPECT_EQ(keys.at(13), QStringLiteral("Cm"));
    EXPECT_EQ(keys.at(24), QStringLiteral("Bm"));
}
