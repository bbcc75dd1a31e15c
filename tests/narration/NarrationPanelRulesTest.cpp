// The narration card's and setup sheet's rules without a screen: the scenes' counts, the switch, the sliders'
// threshold, the facts, the track's file name, the offered providers and what the setup saves.
#include "Tessary/narration/NarrationPanelRules.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// A scene with narrator lines (or none), a take at `url` from `source`, a status and the stale flag.
StoryboardScene scene(const char *lines, std::optional<const char *> url = std::nullopt,
    std::optional<const char *> status = std::nullopt, std::optional<const char *> source = std::nullopt,
    bool stale = false, bool video = false)
{
    // An argument left as nullopt leaves its field as StoryboardScene constructs it, so a row can
    // describe a scene that never had a take or a status.
    StoryboardScene made;
    made.narration.text = QString::fromUtf8(lines);
    if (url)
        made.narration.url = QUrl(QString::fromLatin1(*url));
    if (status)
        made.narration.status = QString::fromLatin1(*status);
    if (source)
        made.narration.source = QString::fromLatin1(*source);
    made.narration.stale = stale;
    made.hasVideo = video;
    return made;
}

} // namespace

// Each row puts one scene alone in the list, so a count is either 0 or 1 and a failing row points
// at a single rule.
TEST(NarrationPanelRules, TheScenesCountsFollowTheirTakes)
{
    const char *take = "https://media.example/take.mp3";
    struct Case {
        const char *what;
        StoryboardScene scene;
        int voiced, waiting, outOfDate, engine;
        bool working;
    };
    // A status of "queued" or "processing" means work is under way: the scene is not waiting, and
    // a stale take is not out of date while it is being voiced again. "failed" puts the scene back
    // among the waiting. A "master_slice" take counts for the engine and not as voiced, even with
    // a url and the stale flag set. A clip with lines but no take counts twice, as waiting and as
    // engine voiced; its own take ends both, giving voiced 1 and engine 0.
    const std::vector<Case> cases{
        {"lines, no take", scene("The harbour sleeps."), 0, 1, 0, 0, false},
        {"lines, no take, queued", scene("The harbour sleeps.", std::nullopt, "queued"), 0, 0, 0, 0, true},
        {"lines, no take, failed", scene("The harbour sleeps.", std::nullopt, "failed"), 0, 1, 0, 0, false},
        {"no lines", scene(""), 0, 0, 0, 0, false},
        {"own take", scene("The harbour sleeps.", take, "ready"), 1, 0, 0, 0, false},
        {"stale text", scene("The harbour sleeps.", take, "stale_text"), 1, 0, 1, 0, false},
        {"marked stale", scene("The harbour sleeps.", take, "ready", std::nullopt, true), 1, 0, 1, 0, false},
        {"stale, voiced again", scene("The harbour sleeps.", take, "processing", std::nullopt, true), 1, 0, 0, 0, true},
        {"a slice of the track", scene("The harbour sleeps.", take, "stale_text", "master_slice", true, true), 0, 0, 0,
            1, false},
        {"a clip speaking the lines", scene("The harbour sleeps.", std::nullopt, std::nullopt, std::nullopt, false, true),
            0, 1, 0, 1, false},
        {"a clip with its own take", scene("The harbour sleeps.", take, "ready", std::nullopt, false, true), 1, 0, 0, 0,
            false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        const std::vector<StoryboardScene> scenes{each.scene};
        EXPECT_EQ(voicedCount(scenes), each.voiced);
        EXPECT_EQ(qsizetype(waitingScenes(scenes).size()), each.waiting);
        EXPECT_EQ(qsizetype(outOfDateScenes(scenes).size()), each.outOfDate);
        EXPECT_EQ(engineVoicedCount(scenes), each.engine);
        // The film is default-made, so the scene's status alone decides whether anything is
        // working.
        EXPECT_EQ(isWorking(FilmNarration{}, scenes), each.working);
    }
    // The other source of work is the film's own writing flag, which is enough without a single
    // scene.
    FilmNarration writing;
    writing.writing = true;
    EXPECT_TRUE(isWorking(writing, {}));
}

TEST(NarrationPanelRules, TheSwitchTheSlidersAndTheFacts)
{
    // Only turning narration on for a film with scenes opens the setup; without scenes, or when
    // turning it off, the switch saves directly.
    EXPECT_EQ(narrationSwitch(true, true), NarrationSwitch::openSetup);
    EXPECT_EQ(narrationSwitch(true, false), NarrationSwitch::save);
    EXPECT_EQ(narrationSwitch(false, true), NarrationSwitch::save);

    // A difference of 0.0005 is below the threshold and counts as no move, while 0.05 is above it.
    // NaN must count as no move too, or a meaningless level would be sent to be saved.
    EXPECT_FALSE(narrationLevelMoved(1.0005, 1.0));
    EXPECT_FALSE(narrationLevelMoved(0.32, 0.32));
    EXPECT_TRUE(narrationLevelMoved(1.05, 1.0));
    EXPECT_FALSE(narrationLevelMoved(std::nan(""), 1.0));
    EXPECT_EQ(narrationPercent(1.0), 100);
    // 0.325 is 32.5 percent and gives 33, so the value is rounded; cutting off the fraction would
    // give 32.
    EXPECT_EQ(narrationPercent(0.325), 33);
    EXPECT_EQ(narrationPercent(0.32), 32);

    // The same film is filled in step by step and nothing is cleared, so each new field has to
    // outrank those set before it: the provider's name, then the direction in curly quotes, then
    // the voice id, then the voice name. An unknown provider reads as Grok, like a film with none
    // set.
    FilmNarration film;
    EXPECT_EQ(narrationVoiceFact(film), QStringLiteral("Grok"));
    film.provider = QStringLiteral("seed_audio");
    EXPECT_EQ(narrationVoiceFact(film), QStringLiteral("Seed Audio"));
    film.provider = QStringLiteral("someone-else");
    EXPECT_EQ(narrationVoiceFact(film), QStringLiteral("Grok"));
    film.direction = QStringLiteral("Weathered, low");
    EXPECT_EQ(narrationVoiceFact(film), QStringLiteral("\u201CWeathered, low\u201D"));
    film.voiceID = QStringLiteral("v-17");
    EXPECT_EQ(narrationVoiceFact(film), QStringLiteral("v-17"));
    film.voiceName = QStringLiteral("Ada");
    EXPECT_EQ(narrationVoiceFact(film), QStringLiteral("Ada"));
}

TEST(NarrationPanelRules, TheTracksFileNameIsSafeForTheDownloadsFolder)
{
    const QString sixty(60, u'x');
    // Slashes, colons and tabs each become one underscore, while spaces and accented letters stay.
    // Each leading dot is replaced as well, so "..hidden" starts with two underscores and does not
    // become a hidden file. An empty title falls back to "film", and 60 characters are cut to 40
    // before the suffix is added.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("a/b: c"), QStringLiteral("a_b_ c_narration.mp3")},
        {QStringLiteral(".x"), QStringLiteral("_x_narration.mp3")},
        {QStringLiteral("..hidden"), QStringLiteral("__hidden_narration.mp3")},
        {QStringLiteral("tab\there"), QStringLiteral("tab_here_narration.mp3")},
        {QString(), QStringLiteral("film_narration.mp3")},
        {sixty, QString(40, u'x') + QStringLiteral("_narration.mp3")},
        {QStringLiteral("Été à Marseille"), QStringLiteral("Été à Marseille_narration.mp3")},
    };
    for (const auto &[title, name] : cases) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(narrationTrackFileName(title), name);
    }
}

TEST(NarrationSetupRules, ProvidersValuesAndTheSavedSettings)
{
    // The built-in voice configuration's two providers, then every known one and an unknown one.
    EXPECT_EQ(narrationProviderChoices({QStringLiteral("grok"), QStringLiteral("elevenlabs")}),
        (QStringList{QStringLiteral("elevenlabs"), QStringLiteral("grok"), QStringLiteral("seed_audio")}));
    // The unknown "other" is dropped, and Seed Audio is offered although the configuration does
    // not name it.
    EXPECT_EQ(narrationProviderChoices({QStringLiteral("gemini"), QStringLiteral("other")}),
        (QStringList{QStringLiteral("gemini"), QStringLiteral("seed_audio")}));
    // Even an empty configuration leaves one provider to choose.
    EXPECT_EQ(narrationProviderChoices({}), QStringList{QStringLiteral("seed_audio")});

    const QStringList offered{QStringLiteral("elevenlabs"), QStringLiteral("grok"), QStringLiteral("seed_audio")};
    FilmNarration film;
    EXPECT_EQ(NarrationSetupValues::fromFilm(film, offered).provider, QStringLiteral("grok"));
    film.provider = QStringLiteral("gemini");
    // A stored provider that is not offered gives way to the first one in the list, here
    // elevenlabs.
    EXPECT_EQ(NarrationSetupValues::fromFilm(film, offered).provider, QStringLiteral("elevenlabs"));

    // Seed Audio needs a direction (not blanks) or a voice id; saving sends its voice fields empty.
    NarrationSetupValues seed;
    seed.provider = QStringLiteral("seed_audio");
    seed.direction = QStringLiteral(" \t ");
    EXPECT_FALSE(narrationSetupCanSave(seed, false));
    // The direction is still blank here, so the voice id alone makes the values complete.
    seed.voiceID = QStringLiteral("v-1");
    seed.voiceName = QStringLiteral("Kept");
    EXPECT_TRUE(narrationSetupCanSave(seed, false));
    // The second argument blocks saving even when the values are complete.
    EXPECT_FALSE(narrationSetupCanSave(seed, true));
    const JSONValue::Object sent = narrationSetupSettings(seed);
    EXPECT_EQ(JSONValue(sent)["voice_id"].asString(), QString());
    EXPECT_EQ(JSONValue(sent)["voice_name"].asString(), QString());
    // Looking up the key itself tells a setting that was left out from one sent empty: the blank
    // direction and the unset language are not sent at all.
    EXPECT_FALSE(sent.contains(QStringLiteral("direction")));
    EXPECT_FALSE(sent.contains(QStringLiteral("language")));
    // The values never mention the switch; saving the setup is what turns narration on.
    EXPECT_EQ(JSONValue(sent)["enabled"].asBool(), true);

    NarrationSetupValues voiced;
    voiced.voiceID = QStringLiteral("v-9");
    voiced.direction = QStringLiteral("  warm, slow \n");
    voiced.language = QStringLiteral("de");
    // Untouched values can be saved without a direction or a voice, unlike those for Seed Audio.
    EXPECT_TRUE(narrationSetupCanSave(NarrationSetupValues{}, false));
    const JSONValue::Object settings = narrationSetupSettings(voiced);
    EXPECT_EQ(JSONValue(settings)["voice_id"].asString(), QStringLiteral("v-9"));
    // Blanks and line ends around the direction are trimmed, those inside it kept.
    EXPECT_EQ(JSONValue(settings)["direction"].asString(), QStringLiteral("warm, slow"));
    EXPECT_EQ(JSONValue(settings)["language"].asString(), QStringLiteral("de"));
    // Density and mix were not set above, so these are the defaults a save sends along.
    EXPECT_EQ(JSONValue(settings)["density"].asNumber(), 3.0);
    EXPECT_EQ(JSONValue(settings)["mix"].asString(), QStringLiteral("over"));
}
