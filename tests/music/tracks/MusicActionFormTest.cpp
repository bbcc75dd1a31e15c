// The form of a paid action on one track: the fields each action asks for, the first field that keeps the form from
// being sent (sections read in either decimal form and held inside the track), the arguments each action sends, the
// second tracks a mashup may take, and the result files a finished file action offers with their safe names.
#include "Tessary/music/tracks/MusicActionForm.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using Field = MusicActionField;

// The names are collected sorted, so a comparison does not depend on how the object orders its
// members. Expected lists therefore have to be written in alphabetical order, such as end_s before
// full_lyrics before prompt.
QStringList keys(const JSONValue::Object &arguments)
{
    QStringList made;
    for (const auto &[key, value] : arguments)
        made << key;
    made.sort();
    return made;
}

// Every field filled in a readable way.
MusicActionFormValues filled()
{
    MusicActionFormValues values;
    // The blanks around the prompt and its closing line break are deliberate: a later test expects
    // the sent prompt to be just "Softer, with strings", so the trimming is checked along with the
    // rest.
    values.prompt = QStringLiteral("  Softer, with strings \n");
    values.style = QStringLiteral("folk");
    values.title = QStringLiteral("Harbour Lights");
    values.fullLyrics = QStringLiteral("Lights on the water");
    // The start uses a decimal comma and the end has no decimals, so every case built on this form
    // also covers the comma reading. The section runs from 1.5 to 3 and lies inside the 30.25
    // seconds the cases use as track length; changing either number can flip cases that alter only
    // the other one.
    values.start = QStringLiteral("1,5");
    values.end = QStringLiteral("3");
    values.continueAt = QStringLiteral("12,5");
    values.secondTrackID = QStringLiteral("remote-b");
    values.voiceID = QStringLiteral("voice-7");
    return values;
}

// Each call makes a fresh id, so two tracks with the same remote id are still two different
// assets. The first argument becomes the title, by which a test can tell the tracks apart. A track
// without a remote id is made with std::nullopt. The model name is read as UTF-8 because one of
// the names holds a middle dot.
GeneratedAsset track(const char *id, std::optional<QString> remoteID, const char *model)
{
    GeneratedAsset made;
    made.id = QUuid::createUuid();
    made.kind = MediaKind::audio;
    made.title = QString::fromLatin1(id);
    made.remoteID = std::move(remoteID);
    made.modelName = QString::fromUtf8(model);
    return made;
}

} // namespace

TEST(MusicActionForm, EachActionShowsItsRequiredFieldsThenItsOptionalOnes)
{
    struct Case {
        MusicTrackAction action;
        std::vector<Field> fields;
        std::vector<Field> required;
    };
    // The vectors are compared element by element, so the order in these rows counts as much as
    // the content. For extend the optional continueAt comes before style, and for a mashup the
    // second track comes before the prompt. File actions such as wav ask for nothing.
    const Case cases[] = {
        {MusicTrackAction::cover, {Field::prompt, Field::style, Field::title}, {Field::prompt}},
        {MusicTrackAction::extend, {Field::prompt, Field::continueAt, Field::style}, {Field::prompt}},
        {MusicTrackAction::mashup, {Field::secondTrack, Field::prompt, Field::style, Field::title},
            {Field::secondTrack, Field::prompt}},
        {MusicTrackAction::useVoice, {Field::voice, Field::prompt}, {Field::voice, Field::prompt}},
        {MusicTrackAction::replaceSection,
            {Field::section, Field::prompt, Field::style, Field::title, Field::fullLyrics},
            {Field::section, Field::prompt, Field::style, Field::title, Field::fullLyrics}},
        {MusicTrackAction::addVocals, {Field::prompt, Field::style, Field::title},
            {Field::prompt, Field::style, Field::title}},
        {MusicTrackAction::addInstrumental, {Field::style, Field::title}, {Field::style, Field::title}},
        {MusicTrackAction::wav, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.rawValue().toStdString());
        EXPECT_EQ(musicActionFields(c.action), c.fields);
        EXPECT_EQ(musicActionRequiredFields(c.action), c.required);
    }
    EXPECT_EQ(musicActionPromptLabel(MusicTrackAction::extend), QStringLiteral("Lyrics or direction for the continuation"));
    EXPECT_EQ(musicActionPromptLabel(MusicTrackAction::mashup), QStringLiteral("Direction"));
    EXPECT_EQ(musicActionFileNote(MusicTrackAction::stems), QStringLiteral("Vocals and music as two files."));
    // An action that makes a new track has no file note. A null and an empty QString compare
    // equal, so either would pass here.
    EXPECT_EQ(musicActionFileNote(MusicTrackAction::cover), QString());
    // The use of a voice has no name of its own on the server: it goes out as a cover, and the
    // voice is told apart by its persona_id argument.
    EXPECT_EQ(musicActionServerName(MusicTrackAction::useVoice), QStringLiteral("cover"));
    EXPECT_EQ(musicActionServerName(MusicTrackAction::replaceSection), QStringLiteral("replace_section"));
}

TEST(MusicActionForm, TheFirstFieldThatKeepsTheFormFromBeingSentIsNamed)
{
    // Each row changes one complete form and names the label expected back. The end may pass a
    // known length by half a second: at 30.25 seconds 30.75 still passes and 30.8 does not.
    // Without a known length there is no upper bound, so 9000 passes. When several fields are
    // wrong the first in form order is named, which is why an empty end wins over a blank prompt.
    struct Case {
        const char *label;
        MusicTrackAction action;
        void (*change)(MusicActionFormValues &);
        std::optional<double> duration;
        const char *missing; // none: complete
    };
    // A do-nothing change for the row that tests the untouched form. The lambdas capture nothing,
    // which is what lets them convert to the plain function pointer in Case.
    void (*none)(MusicActionFormValues &) = [](MusicActionFormValues &) {};
    const Case cases[] = {
        {"a complete section in either decimal form", MusicTrackAction::replaceSection, none, 30.25, nullptr},
        {"an end equal to the start", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.start = QStringLiteral("3"); }, 30.25, "Section (seconds)"},
        {"an end within half a second past the length", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.end = QStringLiteral("30.75"); }, 30.25, nullptr},
        {"an end beyond it", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.end = QStringLiteral("30.8"); }, 30.25, "Section (seconds)"},
        {"any end without a known length", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.end = QStringLiteral("9000"); }, std::nullopt, nullptr},
        {"a start below zero", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.start = QStringLiteral("-1"); }, 30.25, "Section (seconds)"},
        {"a start that does not read", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.start = QStringLiteral("1.5s"); }, 30.25, "Section (seconds)"},
        {"the section before a blank prompt", MusicTrackAction::replaceSection,
            [](MusicActionFormValues &v) { v.end.clear(); v.prompt = QStringLiteral(" \n"); }, 30.25,
            "Section (seconds)"},
        {"a blank prompt of a cover", MusicTrackAction::cover,
            [](MusicActionFormValues &v) { v.prompt = QStringLiteral(" \n\t"); }, 30.25, "Direction"},
        {"a cover's optional fields left empty", MusicTrackAction::cover,
            [](MusicActionFormValues &v) { v.style.clear(); v.title.clear(); v.continueAt.clear(); }, 30.25, nullptr},
        {"a continue-from that does not read", MusicTrackAction::extend,
            [](MusicActionFormValues &v) { v.continueAt = QStringLiteral("abc"); }, 30.25,
            "Continue from (seconds)"},
        {"a mashup without second track nor prompt", MusicTrackAction::mashup,
            [](MusicActionFormValues &v) { v.secondTrackID.clear(); v.prompt.clear(); }, 30.25, "Second track"},
        {"no voice", MusicTrackAction::useVoice, [](MusicActionFormValues &v) { v.voiceID.clear(); }, 30.25,
            "Voice"},
        {"a file action is complete at once", MusicTrackAction::wav,
            [](MusicActionFormValues &v) { v = MusicActionFormValues{}; }, 30.25, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Filled anew for each row, so a change made by one case cannot leak into the next.
        MusicActionFormValues values = filled();
        c.change(values);
        const std::optional<QString> expected = c.missing ? std::optional<QString>(QString::fromLatin1(c.missing)) : std::nullopt;
        // The last argument is an empty translation function, with which the labels come back in
        // English as the table writes them.
        EXPECT_EQ(musicActionMissingField(c.action, values, c.duration, {}), expected);
    }
    // The label comes through the language tables.
    MusicActionFormValues blank;
    EXPECT_EQ(musicActionMissingField(MusicTrackAction::addInstrumental, blank, std::nullopt,
                  [](const QString &english) -> QString { return QStringLiteral("[") + english + u']'; }),
        QStringLiteral("[Styles]"));
}

TEST(MusicActionForm, EachActionSendsOnlyTheKeysOfItsFilledFields)
{
    struct Case {
        MusicTrackAction action;
        QStringList keys;
    };
    const Case cases[] = {
        {MusicTrackAction::cover, {"prompt", "style", "title", "track_id"}},
        {MusicTrackAction::extend, {"continue_at", "prompt", "style", "track_id"}},
        {MusicTrackAction::mashup, {"prompt", "style", "title", "track_id", "track_id_b"}},
        {MusicTrackAction::useVoice, {"persona_id", "prompt", "track_id"}},
        {MusicTrackAction::replaceSection, {"end_s", "full_lyrics", "prompt", "start_s", "style", "title", "track_id"}},
        {MusicTrackAction::addVocals, {"prompt", "style", "title", "track_id"}},
        {MusicTrackAction::addInstrumental, {"style", "title", "track_id"}},
        {MusicTrackAction::stemsSplit, {"track_id"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.rawValue().toStdString());
        // The same full form serves every action, so this also proves what is left out: a cover
        // sends neither persona_id nor continue_at although both fields are filled.
        EXPECT_EQ(keys(musicActionArguments(c.action, filled(), QStringLiteral("remote-a"))), c.keys);
    }
    const JSONValue::Object section = musicActionArguments(MusicTrackAction::replaceSection, filled(), QStringLiteral("remote-a"));
    // The texts "1,5" and "3" leave as numbers, not as the strings that were typed.
    EXPECT_EQ(section.at(QStringLiteral("start_s")).doubleValue(), 1.5);
    EXPECT_EQ(section.at(QStringLiteral("end_s")).doubleValue(), 3.0);
    EXPECT_EQ(section.at(QStringLiteral("prompt")).asString(), QStringLiteral("Softer, with strings"));
    const JSONValue::Object extend = musicActionArguments(MusicTrackAction::extend, filled(), std::nullopt);
    EXPECT_EQ(extend.at(QStringLiteral("continue_at")).doubleValue(), 12.5);
    // Without a remote id the track_id key is still there and reads as an empty text.
    EXPECT_EQ(extend.at(QStringLiteral("track_id")).asString(), QString());
    // Blank texts and an untouched continue-from add nothing.
    MusicActionFormValues sparse;
    sparse.prompt = QStringLiteral("Longer");
    sparse.style = QStringLiteral("   ");
    // Three blanks count as no style, and the empty continue-from is left out instead of being
    // sent as zero. The parentheses around the expected list are needed because the preprocessor
    // would otherwise split the macro argument at the comma inside the braces.
    EXPECT_EQ(keys(musicActionArguments(MusicTrackAction::extend, sparse, QStringLiteral("remote-a"))),
        (QStringList{"prompt", "track_id"}));
}

TEST(MusicActionForm, SecondsLimitsAndPlaceholders)
{
    EXPECT_EQ(readMusicSeconds(QStringLiteral(" 1,5 ")), 1.5);
    EXPECT_EQ(readMusicSeconds(QStringLiteral("12.25")), 12.25);
    // Refused are empty texts, a second separator of either kind, and whatever is not a finite
    // number: "inf" and "nan" by name, and "1e999" because it is beyond the range of a double.
    for (const char *text : {"", "  ", "abc", "1.5.2", "1,5,2", "inf", "nan", "1e999"})
        EXPECT_FALSE(readMusicSeconds(QString::fromLatin1(text)).has_value()) << text;
    // The fraction is cut off, not rounded: 187.9 gives 187, so the suggested position does not
    // lie past the end of the track.
    EXPECT_EQ(continueAtPlaceholder(187.9), QStringLiteral("187"));
    EXPECT_FALSE(continueAtPlaceholder(std::nullopt).has_value());
    EXPECT_EQ(limitedMusicFieldText(Field::title, QString(81, u'a')), QString(80, u'a'));
    EXPECT_EQ(limitedMusicFieldText(Field::section, QStringLiteral("1234567")), QStringLiteral("123456"));
    // Characters as the person sees them: a flag is one.
    const QString flags = QString(80, u'x') + QStringLiteral("\U0001F1E9\U0001F1EA");
    // The flag is two code points and four UTF-16 units but one visible character. 79 letters and
    // the flag make 80 characters and stay whole, although QString::size() is 83.
    EXPECT_EQ(limitedMusicFieldText(Field::title, QString(79, u'x') + QStringLiteral("\U0001F1E9\U0001F1EA")),
        QString(79, u'x') + QStringLiteral("\U0001F1E9\U0001F1EA"));
    // Here the flag would be character 81. It goes as a whole, with no half of it left behind the
    // 80 letters.
    EXPECT_EQ(limitedMusicFieldText(Field::title, flags), QString(80, u'x'));
}

TEST(MusicActionForm, AMashupTakesOtherTracksOfTheMusicServiceOnly)
{
    const GeneratedAsset own = track("own", QStringLiteral("r-own"), "kie-music-v4_5");
    // Four of the six drop out: the track itself, its twin with the same remote id, the one
    // without a remote id, and the one whose model name does not belong to the service. The last
    // entry shows that a differently written model name can still belong.
    const std::vector<GeneratedAsset> tracks{own, track("twin", QStringLiteral("r-own"), "kie-music-v4_5"),
        track("song", QStringLiteral("r-song"), "kie-music-v5"), track("local", std::nullopt, "kie-music-v5"),
        track("other", QStringLiteral("r-other"), "suno-v3"), track("family", QStringLiteral("r-family"), "kie \u00B7 tune-v3")};
    QStringList titles;
    for (const GeneratedAsset &candidate : secondTrackCandidates(own, tracks))
        titles << candidate.title;
    // The candidates keep the order of the input list.
    EXPECT_EQ(titles, (QStringList{"song", "family"}));
}

TEST(MusicActionForm, ResultFilesAreHttpsOnlyAndTheirNamesAreMadeSafe)
{
    // Seven entries, of which two survive. Plain http, a file path, a number, a text that is no
    // address and an https address without a host are each skipped without spoiling the others.
    const JSONValue reply = JSONValue::parse(QByteArrayLiteral(R"({"urls": [
        "https://cdn.example/out/vocals.mp3", "http://cdn.example/out/plain.mp3", "file:///etc/passwd",
        "HTTPS://cdn.example/out/drums.wav", 42, "not a url", "https:///nohost.mp3"]})"));
    QStringList urls;
    for (const QUrl &url : musicResultURLs(reply))
        urls << url.toString();
    // The scheme is matched whatever its case, and QUrl writes it back in lower case.
    EXPECT_EQ(urls, (QStringList{"https://cdn.example/out/vocals.mp3", "https://cdn.example/out/drums.wav"}));
    // A single string in place of the list gives no files.
    EXPECT_TRUE(musicResultURLs(JSONValue::parse(QByteArrayLiteral(R"({"urls": "https://cdn.example/a.mp3"})"))).empty());

    // The name is taken after percent-decoding. "%2E%2E%2Fx.mp3" becomes "../x.mp3", of which the
    // part after the last slash remains. In "..%5Cx.mp3" the leading dots go and the backslash
    // turns into a hyphen, giving "-x.mp3". A line feed also turns into a hyphen, and an address
    // ending in a slash falls back to "file".
    struct Case {
        const char *url;
        const char *base;
    };
    const Case cases[] = {
        {"https://cdn.example/out/%2E%2E%2Fx.mp3", "x.mp3"},
        {"https://cdn.example/out/..%5Cx.mp3", "-x.mp3"},
        {"https://cdn.example/out/.hidden", "hidden"},
        {"https://cdn.example/out/", "file"},
        {"https://cdn.example/out/a%0Ab.mid", "a-b.mid"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(musicResultBaseName(QUrl(QString::fromLatin1(c.url))), QString::fromLatin1(c.base)) << c.url;
    // 200 letters and ".wav" are cut to 80 characters in all; only the length is checked here.
    EXPECT_EQ(musicResultBaseName(QUrl(QStringLiteral("https://cdn.example/") + QString(200, u'n') + ".wav")).size(), 80);

    const GeneratedAsset song = track("Harbour Lights", QStringLiteral("r-1"), "kie-music-v4_5");
    EXPECT_EQ(musicResultFileName(song, MusicTrackAction::stems, QUrl(QStringLiteral("https://cdn.example/o/vocals.mp3"))),
        QStringLiteral("Harbour Lights vocals.mp3"));
    // A base name without an extension gets ".bin", whatever the action: "hidden" stays without
    // ".mid" even though this is a midi result.
    EXPECT_EQ(musicResultFileName(song, MusicTrackAction::midi, QUrl(QStringLiteral("https://cdn.example/o/.hidden"))),
        QStringLiteral("Harbour Lights hidden.bin"));
}
