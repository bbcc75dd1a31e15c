// The values of the music screens: the thirteen track actions and their wire names, the cover's measures, the texts
// shown for a track (play time, title, engine, version label, variant pairs), the advance prices read from the
// action tool's schema and the confirmation a quote allows.
#include "Tessary/music/tracks/MusicActionPricing.h"
#include "Tessary/music/tracks/MusicTrackAction.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

GeneratedAsset track(const char *title, const char *modelName = nullptr, qint64 secondsAfterNoon = 0)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::audio;
    asset.title = QString::fromUtf8(title);
    if (modelName)
        asset.modelName = QString::fromUtf8(modelName);
    asset.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addSecs(secondsAfterNoon);
    return asset;
}

// Restores the default locale a test changed.
struct DefaultLocale {
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }
    QLocale m_saved = QLocale();
};

} // namespace

TEST(MusicTrackAction, EveryCaseRoundTripsThroughItsWireName)
{
    struct Row {
        MusicTrackAction action;
        const char *wire;
        const char *title;
        const char *symbol;
        bool returnsFiles;
    };
    const Row rows[] = {
        {MusicTrackAction::cover, "cover", "Cover", "arrow.triangle.2.circlepath", false},
        {MusicTrackAction::extend, "extend", "Extend", "arrow.right.to.line", false},
        {MusicTrackAction::mashup, "mashup", "Mashup", "square.on.square", false},
        {MusicTrackAction::useVoice, "use_voice", "Use voice", "person.wave.2", false},
        {MusicTrackAction::replaceSection, "replace_section", "Replace Section", "scissors", false},
        {MusicTrackAction::addVocals, "add_vocals", "Add Vocals", "music.mic", false},
        {MusicTrackAction::addInstrumental, "add_instrumental", "Add Instrumental", "pianokeys", false},
        {MusicTrackAction::stems, "stems", "Get Stems", "square.3.layers.3d", true},
        {MusicTrackAction::stemsSplit, "stems_split", "Stems (every instrument)", "square.3.layers.3d", true},
        {MusicTrackAction::wav, "wav", "WAV", "waveform", true},
        {MusicTrackAction::midi, "midi", "MIDI", "pianokeys.inverse", true},
        {MusicTrackAction::musicVideo, "music_video", "Music Video", "play.rectangle", true},
        {MusicTrackAction::albumArt, "album_art", "Cover art", "photo", true},
    };
    ASSERT_EQ(std::size(rows), MusicTrackAction::allCases().size());
    for (size_t index = 0; index < std::size(rows); ++index) {
        const Row &row = rows[index];
        SCOPED_TRACE(row.wire);
        // Declaration order is the table's order.
        EXPECT_EQ(MusicTrackAction::allCases()[index], row.action);
        EXPECT_EQ(row.action.rawValue(), QLatin1String(row.wire));
        EXPECT_EQ(row.action.id(), QLatin1String(row.wire));
        EXPECT_EQ(MusicTrackAction::fromRawValue(QString::fromLatin1(row.wire)), row.action);
        EXPECT_EQ(row.action.titleKey(), QLatin1String(row.title));
        // Without a translation the title is the key.
        EXPECT_EQ(row.action.title(), QLatin1String(row.title));
        EXPECT_EQ(row.action.symbol(), QLatin1String(row.symbol));
        EXPECT_EQ(row.action.returnsFiles(), row.returnsFiles);
    }
    // Only the exact wire names read.
    for (const char *text : {"useVoice", "Cover", "COVER", " cover", "", "cover "})
        EXPECT_FALSE(MusicTrackAction::fromRawValue(QString::fromLatin1(text))) << text;
    EXPECT_NE(qHash(MusicTrackAction(MusicTrackAction::stems)), qHash(MusicTrackAction(MusicTrackAction::stemsSplit)));
}

TEST(MusicCover, CornersRoundMoreAbove44PointsAndThePictureLoadsAtTwiceTheSide)
{
    EXPECT_EQ((MusicCover{track("a"), 44}.cornerRadius()), 7);
    EXPECT_EQ((MusicCover{track("a"), 40}.cornerRadius()), 7);
    EXPECT_EQ((MusicCover{track("a"), 52}.cornerRadius()), 9);
    EXPECT_EQ((MusicCover{track("a"), 44.5}.cornerRadius()), 9);
    EXPECT_EQ((MusicCover{track("a"), 40}.maxPixel()), 80);
    GeneratedAsset art = track("a");
    EXPECT_FALSE(MusicCover{art}.picture());
    art.thumbnailURL = QUrl(QStringLiteral("https://media.vemaris.com/art.png"));
    EXPECT_EQ(MusicCover{art}.picture(), art.thumbnailURL);
}

TEST(MusicTrackTexts, PlayTimeIsMinutesAndTwoDigitSeconds)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0:00"},
        {-3, "0:00"},
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {0.4, "0:00"},
        {59, "0:59"},
        {61, "1:01"},
        {187, "3:07"},
        {3600, "60:00"},
        {3725.2, "62:05"},
        {59.5, "1:00"},
        {1e300, "16666666666:40"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatTrackTime(seconds), QLatin1String(text)) << seconds;
}

TEST(MusicTrackTexts, TitleFallsBackToUntitled)
{
    EXPECT_EQ(trackTitle(track("")), QStringLiteral("Untitled"));
    EXPECT_EQ(trackTitle(track("Night drive")), QStringLiteral("Night drive"));
    // A title of blanks is a title.
    EXPECT_EQ(trackTitle(track("  ")), QStringLiteral("  "));
}

TEST(MusicTrackTexts, EnginePartsAndVersionLabel)
{
    struct Case {
        const char *modelName; // nullptr: none
        std::optional<QString> family;
        std::optional<QString> engine;
        std::optional<QString> label;
    };
    const auto text = [](const char *value) { return std::optional<QString>(QString::fromUtf8(value)); };
    const Case cases[] = {
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {" \t ", std::nullopt, std::nullopt, std::nullopt},
        // One piece beginning with "kie-": the family is "kie".
        {"KIE-Music-V4_5", text("kie"), text("kie-music-v4_5"), text("v4.5")},
        // Two pieces, only the second from the service: the first is the family.
        {"Suno \u00B7 kie-music-v5", text("suno"), text("kie-music-v5"), text("v5")},
        // The service's engine first: it is also the family; the first "kie-" piece is the engine.
        {"kie-music-v4_5_plus \u00B7 kie-sounds-v2", text("kie-music-v4_5_plus"), text("kie-music-v4_5_plus"),
            text("v4.5 Plus")},
        // Pieces are trimmed of blanks and tabs, not of line breaks; empty pieces drop.
        {" \tkie-sounds-v2\t \u00B7  \u00B7 x", text("kie-sounds-v2"), text("kie-sounds-v2"), text("v2 \u00B7 Sound")},
        // No "kie-" piece: the first and the last; one piece is the engine alone.
        {"Acme \u00B7 mid \u00B7 Tune-V3", text("acme"), text("tune-v3"), std::nullopt},
        {"tune-v3", std::nullopt, text("tune-v3"), std::nullopt},
        // Without a "-v<digit>" suffix there is no label; the suffix must end the engine.
        {"kie-music", text("kie"), text("kie-music"), std::nullopt},
        {"kie-music-v4-beta", text("kie"), text("kie-music-v4-beta"), std::nullopt},
        {"kie-music-vx", text("kie"), text("kie-music-vx"), std::nullopt},
        // A dot is not a separator of its own.
        {"kie-a\u00B7kie-b-v1", text("kie"), text("kie-a\u00B7kie-b-v1"), text("v1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modelName ? c.modelName : "(none)");
        GeneratedAsset asset = track("t", c.modelName);
        const MusicEngineParts parts = musicEngineParts(asset);
        EXPECT_EQ(parts.family, c.family);
        EXPECT_EQ(parts.engine, c.engine);
        EXPECT_EQ(musicVersionLabel(asset), c.label);
    }
}

TEST(MusicTrackTexts, VariantsPairByTitleWithinTwoMinutesInTheOrderStarted)
{
    const std::vector<GeneratedAsset> tracks{
        track("Rain", nullptr, 0),      // 0: starts group A
        track("Rain", nullptr, 100),    // 1: joins A
        track("Rain", nullptr, 110),    // 2: A is full: starts group B
        track("", nullptr, 0),          // 3: untitled: alone
        track("", nullptr, 1),          // 4: untitled: never paired
        track("Sun", nullptr, 500),     // 5: starts C
        track("Sun", nullptr, 379),     // 6: 121 s before C's track: starts D
        track("Sun", nullptr, 620),     // 7: 120 s after C's track: joins C
        track("Rain", nullptr, -10),    // 8: joins B (120 s before its track, earlier in time)
        track("rain", nullptr, 111),    // 9: another title (letter case counts): alone
    };
    const auto groups = musicVariantGroups(tracks);
    std::vector<std::vector<QUuid>> ids;
    for (const auto &group : groups) {
        ids.emplace_back();
        for (const auto &member : group)
            ids.back().push_back(member.id);
    }
    const auto id = [&](size_t index) { return tracks[index].id; };
    EXPECT_EQ(ids, (std::vector<std::vector<QUuid>>{{id(0), id(1)}, {id(2), id(8)}, {id(3)}, {id(4)}, {id(5), id(7)},
                       {id(6)}, {id(9)}}));
    EXPECT_TRUE(musicVariantGroups({}).empty());
}

TEST(MusicActionPricing, PricesAreTheEnumsNamesWithAReadablePrice)
{
    struct Case {
        const char *name;
        const char *schema;
        std::map<QString, double> prices;
    };
    const auto prices = [](std::initializer_list<std::pair<const QString, double>> list) {
        return std::map<QString, double>(list);
    };
    const Case cases[] = {
        {"numbers and a whole numeric text",
            R"({"properties":{"action":{"enum":["cover","extend","wav"],"x-price-credits":{"cover":10,"extend":"12","wav":2.5}}}})",
            prices({{QStringLiteral("cover"), 10}, {QStringLiteral("extend"), 12}, {QStringLiteral("wav"), 2.5}})},
        {"an enum without prices", R"({"properties":{"action":{"enum":["cover"]}}})", {}},
        {"a price the enum does not list", R"({"properties":{"action":{"enum":["cover"],"x-price-credits":{"cover":3,"remaster":9}}}})",
            prices({{QStringLiteral("cover"), 3}})},
        {"a listed name without a price", R"({"properties":{"action":{"enum":["cover","midi"],"x-price-credits":{"cover":3}}}})",
            prices({{QStringLiteral("cover"), 3}})},
        {"texts with a unit, a blank or anything else are unreadable",
            R"({"properties":{"action":{"enum":["a","b","c","d","e","f","g","h"],"x-price-credits":{"a":"12 cr","b":" 12","c":"12 ","d":"","e":"0x10","f":"twelve","g":"1,5","h":"1e2"}}}})",
            prices({{QStringLiteral("h"), 100}})},
        {"non-finite, negative and other kinds are dropped",
            R"({"properties":{"action":{"enum":["a","b","c","d","e","f","g","h"],"x-price-credits":{"a":"inf","b":"nan","c":"1e999","d":null,"e":true,"f":[1],"g":-3,"h":"-1"}}}})",
            {}},
        {"numbers and flags in the enum are named in their plain form",
            R"({"properties":{"action":{"enum":[12345,true,{"x":1},null],"x-price-credits":{"12345":4,"true":5}}}})",
            prices({{QStringLiteral("12345"), 4}, {QStringLiteral("true"), 5}})},
        {"no enum", R"({"properties":{"action":{"x-price-credits":{"cover":3}}}})", {}},
        {"an action that is not an object", R"({"properties":{"action":"cover"}})", {}},
        {"no properties", R"({"type":"object"})", {}},
        {"a schema that is not an object", R"([1,2])", {}},
    };
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(musicActionPrices(JSONValue::parse(QByteArray(c.schema))), c.prices);
    }
}

TEST(MusicActionPricing, AQuoteAllowsAConfirmationOnlyAtAReadablePriceWithItsOperationIdInPlainForm)
{
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    const auto read = [](const char *json) { return musicConfirmation(*JSONValue::parse(QByteArray(json)).asObject()); };
    EXPECT_EQ(read(R"({"cost_credits":10,"op_id":"op-1"})"), (MusicConfirmation{10, QStringLiteral("op-1")}));
    // A number id is sent back as the same digits in every locale.
    EXPECT_EQ(read(R"({"cost_credits":"12","op_id":12345})"), (MusicConfirmation{12, QStringLiteral("12345")}));
    EXPECT_EQ(read(R"({"cost_credits":12.5,"op_id":1234567.5})"), (MusicConfirmation{12.5, QStringLiteral("1234567.5")}));
    // No id (or one that names nothing) confirms without one.
    EXPECT_EQ(read(R"({"cost_credits":0})"), (MusicConfirmation{0, std::nullopt}));
    EXPECT_EQ(read(R"({"cost_credits":3,"op_id":""})"), (MusicConfirmation{3, std::nullopt}));
    EXPECT_EQ(read(R"({"cost_credits":3,"op_id":null})"), (MusicConfirmation{3, std::nullopt}));
    EXPECT_EQ(read(R"({"cost_credits":3,"op_id":{"id":1}})"), (MusicConfirmation{3, std::nullopt}));
    // Without a readable price nothing is confirmed.
    EXPECT_EQ(read(R"({"op_id":"op-1"})"), std::nullopt);
    EXPECT_EQ(read(R"({"cost_credits":"12 cr","op_id":"op-1"})"), std::nullopt);
    EXPECT_EQ(read(R"({"cost_credits":null})"), std::nullopt);
}

TEST(MusicActionPricing, AQuoteCarriesOnlyTheCallersKeysAndAConfirmedCallGoesAsBuilt)
{
    JSONValue::Object caller;
    caller[QStringLiteral("track_id")] = JSONValue("t-1");
    caller[QStringLiteral("confirm")] = JSONValue(true);
    caller[QStringLiteral("expected_cost")] = JSONValue(1);
    caller[QStringLiteral("op_id")] = JSONValue("mine");
    EXPECT_EQ(JSONValue(musicCallArguments(caller, false)).serialized(), QByteArray(R"({"track_id":"t-1"})"));
    // The paid road's call is sent as it is: nothing is written into it here.
    EXPECT_EQ(JSONValue(musicCallArguments(caller, true)).serialized(),
        QByteArray(R"({"confirm":true,"expected_cost":1,"op_id":"mine","track_id":"t-1"})"));
}
