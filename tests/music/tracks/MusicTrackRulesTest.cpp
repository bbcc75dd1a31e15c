// The track list's rules: songs and sounds, service tracks, ratings, the shown variant, which actions are offered
// and how they are titled, and the MP3's address and name.
#include "Tessary/music/tracks/MusicTrackRules.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Gives each asset a fresh random id, so a test that compares ids has to keep the very asset it
// built. Leaving out remoteID makes a track known on this computer only; title, prompt and
// addresses stay unset until a test fills them in.
GeneratedAsset ruledTrack(std::optional<QString> modelName, std::optional<QString> remoteID = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::audio;
    asset.modelName = std::move(modelName);
    asset.remoteID = std::move(remoteID);
    return asset;
}

// The tools built here differ in their schema alone. The text is parsed without a check, so it may
// also be an array, which one test uses to show that such a schema names nothing.
MCPTool actionTool(const char *schema)
{
    return MCPTool{QStringLiteral("music_action"), std::nullopt, JSONValue::parse(QByteArray(schema))};
}

} // namespace

TEST(MusicTrackRules, SongsAreTracksOfTheServiceSongEngineAndOnlyServiceTracksGetActions)
{
    // The two flags vary independently, and the rows cover all four combinations. A service track
    // needs both a "kie-" engine and a remote id that is not empty: "gen-4" has an id but another
    // engine, and an empty id counts like none.
    struct Case {
        std::optional<QString> modelName;
        std::optional<QString> remoteID;
        bool song;
        bool service;
    };
    const Case cases[] = {
        {QStringLiteral("kie \u00B7 kie-music-v4_5"), QStringLiteral("gen-1"), true, true},
        {QStringLiteral("kie-music-v5"), QStringLiteral("gen-2"), true, true},
        {QStringLiteral("kie \u00B7 kie-sounds-v2"), QStringLiteral("gen-3"), false, true},
        // A song kept on this computer only: a song, but no service track.
        {QStringLiteral("kie \u00B7 kie-music-v4_5"), std::nullopt, true, false},
        {QStringLiteral("kie \u00B7 kie-music-v4_5"), QString(), true, false},
        {QStringLiteral("suno \u00B7 chirp-v3"), QStringLiteral("gen-4"), false, false},
        {QStringLiteral("tune-2"), QStringLiteral("gen-5"), false, false},
        {std::nullopt, QStringLiteral("gen-6"), false, false},
    };
    // Filled in the order of the rows, so tracks[n] is row n. The filter checks below pick tracks
    // by these indexes; inserting or moving a row means renumbering them.
    std::vector<GeneratedAsset> tracks;
    for (const Case &each : cases) {
        const GeneratedAsset asset = ruledTrack(each.modelName, each.remoteID);
        SCOPED_TRACE(each.modelName.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(isSong(asset), each.song);
        EXPECT_EQ(isServiceTrack(asset), each.service);
        tracks.push_back(asset);
    }
    // The halves keep the model's order.
    const auto ids = [](const std::vector<GeneratedAsset> &list) {
        std::vector<QUuid> found;
        for (const GeneratedAsset &each : list)
            found.push_back(each.id);
        return found;
    };
    EXPECT_EQ(ids(filteredTracks(tracks, MusicTrackFilter::songs)),
        (std::vector<QUuid>{tracks[0].id, tracks[1].id, tracks[3].id, tracks[4].id}));
    // The sounds are whatever is not a song, not just the tracks of the sound engine. Rows 5 to 7,
    // with other engines or no model name, land here too, so no track drops out of both lists.
    EXPECT_EQ(ids(filteredTracks(tracks, MusicTrackFilter::sounds)),
        (std::vector<QUuid>{tracks[2].id, tracks[5].id, tracks[6].id, tracks[7].id}));
}

TEST(MusicTrackRules, ARatingTogglesBetweenLikeDislikeAndNoneInTheStoredObject)
{
    GeneratedAsset remote = ruledTrack(QStringLiteral("kie-music-v5"), QStringLiteral("gen-7"));
    GeneratedAsset local = ruledTrack(std::nullopt);
    // A fixed id in place of the random one, so that its key can be written out. The key drops the
    // braces and is in capitals, though the id is given in small letters.
    local.id = QUuid(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    // The remote id is the key where there is one; the track's own id serves only when there is
    // none.
    EXPECT_EQ(ratingKey(remote), QStringLiteral("gen-7"));
    EXPECT_EQ(ratingKey(local), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));

    QString stored = QStringLiteral("{}");
    stored = toggledRatings(stored, ratingKey(remote), 1);
    EXPECT_EQ(decodeRatings(stored), (std::map<QString, int>{{QStringLiteral("gen-7"), 1}}));
    // The opposite rating replaces the stored one in a single step: 1 becomes -1, without passing
    // through no rating.
    stored = toggledRatings(stored, ratingKey(remote), -1);
    EXPECT_EQ(decodeRatings(stored), (std::map<QString, int>{{QStringLiteral("gen-7"), -1}}));
    stored = toggledRatings(stored, ratingKey(local), 1);
    // The same rating given twice takes it back. "gen-7" already stands at -1, so its entry is
    // removed rather than stored as 0, and the local track's entry is left untouched.
    stored = toggledRatings(stored, ratingKey(remote), -1);
    EXPECT_EQ(stored, QStringLiteral(R"({"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D":1})"));

    // Stored text that is not an object of whole numbers counts as no ratings; the next change starts afresh.
    for (const char *damaged : {"", "not json", "[1,2]", R"({"gen-7":"1"})", R"({"gen-7":1.5})", R"({"a":1,"b":null})"}) {
        SCOPED_TRACE(damaged);
        // One unreadable value discards the whole object: {"a":1,"b":null} yields no ratings, not
        // the rating of "a" alone.
        EXPECT_TRUE(decodeRatings(QString::fromUtf8(damaged)).empty());
        EXPECT_EQ(toggledRatings(QString::fromUtf8(damaged), QStringLiteral("gen-7"), 1), QStringLiteral(R"({"gen-7":1})"));
    }
}

TEST(MusicTrackRules, TheShownVariantStaysWithinItsGroup)
{
    EXPECT_EQ(shownVariantIndex(2, std::nullopt), 0);
    EXPECT_EQ(shownVariantIndex(2, 1), 1);
    EXPECT_EQ(shownVariantIndex(1, 1), 0) << "the group shrank to one track";
    // An index past the end goes to the last track, not back to the first: of two tracks, 7
    // becomes 1. A negative one becomes 0.
    EXPECT_EQ(shownVariantIndex(2, 7), 1);
    EXPECT_EQ(shownVariantIndex(2, -3), 0);
}

TEST(MusicTrackRules, AnActionIsOfferedWithAReadablePriceAndUsingAVoiceNeedsPersonaID)
{
    // "mashup" and "album_art" are left out on purpose: they are refused as unpriced here and show
    // up as disabled entries in the menu further down.
    const std::map<QString, double> prices{{QStringLiteral("cover"), 10}, {QStringLiteral("extend"), 12},
        {QStringLiteral("wav"), 2}};
    const MCPTool withPersona = actionTool(R"({"type":"object","properties":{"persona_id":{"type":"string"}}})");
    const MCPTool withoutPersona = actionTool(R"({"type":"object","properties":{"track_id":{"type":"string"}}})");
    // Here persona_id stands beside the properties instead of inside them, which does not count.
    const MCPTool noProperties = actionTool(R"({"type":"object","persona_id":{}})");
    const MCPTool notAnObject = actionTool(R"(["persona_id"])");

    // Apart from using a voice, a price is enough: cover and extend are offered even with no tool
    // to read a schema from.
    EXPECT_TRUE(isActionAvailable(MusicTrackAction::cover, prices, std::nullopt));
    EXPECT_TRUE(isActionAvailable(MusicTrackAction::extend, prices, std::nullopt));
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::mashup, prices, withPersona));
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::albumArt, prices, withPersona));
    EXPECT_TRUE(isActionAvailable(MusicTrackAction::useVoice, prices, withPersona)) << "priced as a cover";
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::useVoice, prices, withoutPersona));
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::useVoice, prices, noProperties));
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::useVoice, prices, notAnObject));
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::useVoice, prices, std::nullopt));
    // The schema has persona_id, but the price looked up for using a voice is that of "cover", and
    // only "extend" is priced.
    EXPECT_FALSE(isActionAvailable(MusicTrackAction::useVoice, {{QStringLiteral("extend"), 12}}, withPersona));
    EXPECT_EQ(actionPriceName(MusicTrackAction::useVoice), QStringLiteral("cover"));
    EXPECT_EQ(actionPriceName(MusicTrackAction::stemsSplit), QStringLiteral("stems_split"));

    // Named by the schema (priced or not): its enum, and persona_id for using a voice.
    const MCPTool listing = actionTool(R"({"type":"object","properties":{"persona_id":{},)"
                                       R"("action":{"enum":["cover","extend","mashup","wav","album_art"]}}})");
    EXPECT_TRUE(isActionListed(MusicTrackAction::mashup, listing));
    // Using a voice is recognised by the persona_id property, not by the enum: this schema's enum
    // has no "use_voice", and it is listed all the same.
    EXPECT_TRUE(isActionListed(MusicTrackAction::useVoice, listing));
    EXPECT_FALSE(isActionListed(MusicTrackAction::midi, listing));
    EXPECT_FALSE(isActionListed(MusicTrackAction::useVoice,
        actionTool(R"({"type":"object","properties":{"action":{"enum":["cover"]}}})")));
    EXPECT_FALSE(isActionListed(MusicTrackAction::cover, std::nullopt));

    // The menus keep their order: what is priced enabled, what is only named disabled, the rest left out; the MP3
    // prefers the download address.
    GeneratedAsset song = ruledTrack(QStringLiteral("kie-music-v5"), QStringLiteral("gen-8"));
    song.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/a.mp3"));
    song.downloadURL = QUrl(QStringLiteral("https://media.vemaris.com/a-download.mp3"));
    const auto offered = [&](MusicTrackAction action) { return isActionAvailable(action, prices, listing); };
    const auto named = [&](MusicTrackAction action) { return isActionListed(action, listing); };
    const MusicTrackMenu menu = musicTrackMenu(song, offered, named, true);
    // Mashup is in the enum but has no price, so it is shown disabled. Using a voice is enabled
    // through the cover price of 10 together with persona_id in the schema.
    EXPECT_EQ(menu.remix, (std::vector<MusicMenuAction>{{MusicTrackAction::cover, true}, {MusicTrackAction::extend, true},
                              {MusicTrackAction::mashup, false}, {MusicTrackAction::useVoice, true}}));
    // No editing action is priced or in the enum, so the group is empty rather than filled with
    // disabled entries.
    EXPECT_TRUE(menu.edit.empty());
    EXPECT_EQ(menu.download, (std::vector<MusicMenuAction>{{MusicTrackAction::wav, true},
                                 {MusicTrackAction::albumArt, false}}));
    EXPECT_EQ(menu.mp3, song.downloadURL);
    EXPECT_TRUE(menu.createVoice);
}

TEST(MusicTrackRules, AnActionTitleCarriesItsPriceAsTheLanguageWritesWholeNumbers)
{
    const std::map<QString, double> prices{{QStringLiteral("extend"), 12}, {QStringLiteral("music_video"), 1200}};
    // Hands back the key as the translation, so the English texts come out unchanged.
    const auto asIs = [](const QString &key) { return key; };
    EXPECT_EQ(actionTitle(MusicTrackAction::extend, prices, QStringLiteral("en"), asIs), QStringLiteral("Extend \u00B7 12 cr"));
    // Grouping follows the language passed in: 1200 is written 1,200 for "en" and 1.200 for "de".
    EXPECT_EQ(actionTitle(MusicTrackAction::musicVideo, prices, QStringLiteral("en"), asIs),
        QStringLiteral("Music Video \u00B7 1,200 cr"));
    EXPECT_EQ(actionTitle(MusicTrackAction::musicVideo, prices, QStringLiteral("de"), asIs),
        QStringLiteral("Music Video \u00B7 1.200 cr"));
    // The format is looked up, so a language may reorder it.
    const auto reordered = [](const QString &) { return QStringLiteral("%2$@ cr: %1$@"); };
    // %1 is the action's title and %2 the price. The lookup answers every key with the format, yet
    // "Extend" comes out intact, so the title itself does not pass through this lookup.
    EXPECT_EQ(actionTitle(MusicTrackAction::extend, prices, QStringLiteral("en"), reordered), QStringLiteral("12 cr: Extend"));
}

TEST(MusicTrackRules, TheMP3ComesOverHttpsUnderTheTracksCleanedTitle)
{
    GeneratedAsset song = ruledTrack(QStringLiteral("kie-music-v5"), QStringLiteral("gen-9"));
    song.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/a.mp3"));
    EXPECT_EQ(mp3Source(song), song.sourceURL);
    song.downloadURL = QUrl(QStringLiteral("https://media.vemaris.com/a-full.mp3"));
    EXPECT_EQ(mp3Source(song), song.downloadURL);
    for (const char *refused : {"http://media.vemaris.com/a.mp3", "file:///home/someone/a.mp3", "ftp://x/a.mp3", "https:///a.mp3"}) {
        song.downloadURL = QUrl(QString::fromLatin1(refused));
        // The source address is still a good https one, so a refused download address ends in no
        // address at all instead of falling back to it. The last of the four is https but names no
        // host.
        EXPECT_EQ(mp3Source(song), std::nullopt) << refused;
    }
    song.downloadURL.reset();
    song.sourceURL.reset();
    EXPECT_EQ(mp3Source(song), std::nullopt);

    struct Case {
        QString title;
        QString name;
    };
    // A slash becomes a space, while control characters vanish without one, which joins the words
    // of the fourth row. Leading dots go. A title of which nothing remains gets a fixed name,
    // whereas an empty title becomes "Untitled" first. The limit of 80 characters applies before
    // ".mp3" is added, giving 84 in all.
    const Case cases[] = {
        {QStringLiteral("Harbour Lights"), QStringLiteral("Harbour Lights.mp3")},
        {QStringLiteral("AC/DC cover"), QStringLiteral("AC DC cover.mp3")},
        {QStringLiteral("..hidden"), QStringLiteral("hidden.mp3")},
        {QStringLiteral("Line\none\ttwo\u0007"), QStringLiteral("Lineonetwo.mp3")},
        {QStringLiteral("/.."), QStringLiteral("Vemaris.mp3")},
        {QString(100, u'a'), QString(80, u'a') + QStringLiteral(".mp3")},
        {QString(), QStringLiteral("Untitled.mp3")},
    };
    for (const Case &each : cases) {
        song.title = each.title;
        EXPECT_EQ(mp3FileName(song), each.name) << each.title.toStdString();
    }
}

TEST(MusicTrackRules, SharedLinksAndPromptLines)
{
    GeneratedAsset song = ruledTrack(QStringLiteral("kie-music-v5"));
    EXPECT_EQ(shareLink(song), std::nullopt);
    song.sourceURL = QUrl::fromLocalFile(QStringLiteral("/home/someone/Music/a.mp3"));
    EXPECT_EQ(shareLink(song), std::nullopt) << "a file on this computer is not shared";
    song.sourceURL = QUrl(QStringLiteral("http://media.example/a.mp3"));
    // A plain http address can be shared although it is refused as an MP3 source. The assertion
    // has to come first, since the next line dereferences the link.
    ASSERT_TRUE(shareLink(song));
    EXPECT_FALSE(opensInBrowser(*shareLink(song))) << "only https goes to the browser";
    EXPECT_TRUE(opensInBrowser(QUrl(QStringLiteral("https://media.vemaris.com/a.mp3"))));
    EXPECT_FALSE(opensInBrowser(QUrl(QStringLiteral("javascript:alert(1)"))));

    song.prompt = QStringLiteral("  [INSTRUMENTAL] warm strings\nslow [instrumental]  ");
    EXPECT_TRUE(isInstrumental(song));
    // The marker is removed wherever it stands and in either letter case, the ends are trimmed,
    // and the line break becomes a space, so that the prompt fits on one line.
    EXPECT_EQ(promptLine(song), QStringLiteral("warm strings slow"));
    song.prompt = QStringLiteral("A song about the sea");
    EXPECT_FALSE(isInstrumental(song));
}
