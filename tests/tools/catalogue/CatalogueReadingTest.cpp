/*
 * Feeds small JSON texts to the catalogue and trend readers and compares the values they return,
 * then drives the trends cache against real files in temporary folders. Most reader tests walk a
 * table of cases, each pairing a JSON text with its expected value, where an empty optional stands
 * for "nothing" or for a thrown error. The readers take numbers given as text and skip list
 * entries they cannot use, while a quote without a price or a run without a result throws. The
 * cache tests save first and then load or compare bytes, since what a refused save leaves behind
 * matters as much as its return value.
 */
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/tools/catalogue/AppTrend.h"
#include "Tessary/tools/catalogue/CatalogueReading.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HostileStoreFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// The text must be a valid JSON object, because the result is dereferenced without a check.
// Returning by value copies the object out before the parsed temporary is gone.
JSONValue::Object object(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// The text of the transport error a reader threw; empty when it threw nothing.
template <typename Read>
QString failureText(Read read)
{
    // Only MCPClientError is turned into text. Any other exception passes through and fails the
    // test, so a reader cannot satisfy a refusal check by throwing something else.
    try {
        read();
    } catch (const MCPClientError &error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(CatalogueReading, ToolsAndGroupsAreReadPlainInAnyLocale)
{
    // A default-constructed QLocale is the current default, so this keeps what the guard below
    // puts back.
    const QLocale before;
    // German writes 1234567 as 1.234.567 when digits are grouped, so a reader that formatted
    // numbers by locale would fail the checks on "12345" and "1234567".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The default locale is shared by the whole process. The guard restores it even when an ASSERT
    // leaves the test early, so later tests do not run in German.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // A group may be a string, a number or an object with a name; null, the object without a name
    // and the array are skipped. Of the four tools, the empty id and the bare string drop out,
    // which leaves two.
    const CatalogToolsAnswer read = readCatalogTools(object(R"({
        "groups": ["image", {"name": "video"}, 3, 12345, null, {"title": "no name"}, [1]],
        "tools": [{"id": "upscale", "group": "image"}, {"id": ""}, "text", {"id": 12345}]})"));
    EXPECT_EQ(read.groups, (QStringList{"image", "video", "3", "12345"}));
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(read.tools.size(), 2u);
    EXPECT_EQ(read.tools[0].id, QStringLiteral("upscale"));
    EXPECT_EQ(read.tools[1].id, QStringLiteral("12345"));
    EXPECT_EQ(catalogText(JSONValue(1234567.0)), QStringLiteral("1234567"));
    EXPECT_TRUE(readCatalogTools(object(R"({"tools": {}})")).groups.isEmpty());
}

TEST(CatalogueReading, EffectPagesCarryTheirCursor)
{
    // Cursors as text count only when the whole text is a number: "40" gives 40, but " 40" with
    // its leading space gives none. A fraction is cut, 12.9 to 12, and 1e300 does not fit a
    // qint64, so it is dropped rather than converted. In the last row the entry without a slug is
    // not counted, so one effect remains.
    struct Case {
        const char *json;
        std::optional<qint64> total;
        std::optional<qint64> next;
        size_t effects;
    } cases[] = {
        {R"({"effects": [{"slug": "a"}, {"slug": "b"}], "total": 45, "next_offset": 20})", 45, 20, 2},
        {R"({"effects": [{"slug": "a"}], "total": "45", "next_offset": "40"})", 45, 40, 1},
        {R"({"effects": [{"slug": "a"}], "next_offset": " 40"})", std::nullopt, std::nullopt, 1},
        {R"({"effects": [{"slug": "a"}], "next_offset": 12.9})", std::nullopt, 12, 1},
        // An empty page has no page after it, whatever the answer says.
        {R"({"effects": [], "next_offset": 20, "total": 20})", 20, std::nullopt, 0},
        {R"({"effects": [{"name": "no slug"}, {"slug": "c"}], "next_offset": 1e300, "total": -1e300})", std::nullopt, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        // Adds the case's JSON to a failure message; without it a failed row of the table could
        // not be told from the others.
        SCOPED_TRACE(c.json);
        const CatalogEffectsPage page = readCatalogEffectsPage(object(c.json));
        EXPECT_EQ(page.total, c.total);
        EXPECT_EQ(page.nextOffset, c.next);
        EXPECT_EQ(page.effects.size(), c.effects);
    }
    // Categories come as plain strings or as objects with a name, even mixed in one list, and keep
    // their order.
    EXPECT_EQ(readCatalogEffectsPage(object(R"({"categories": ["Fun", {"name": "Transform"}]})")).categories,
        (QStringList{"Fun", "Transform"}));
}

TEST(CatalogueReading, QuotesNameTheirPriceOrFail)
{
    // The price arrives as text and the id as a number, and both are converted: "12.5" to 12.5 and
    // 42 to "42". With no estimate key in either answer, the effect's quote still ends in true and
    // the tool's in false.
    const ToolQuote effect = readToolQuote(object(R"({"cost_credits": "12.5", "op_id": 42})"), CatalogEntryKind::effect);
    EXPECT_EQ(effect, (ToolQuote{12.5, QStringLiteral("42"), true}));
    const ToolQuote tool = readToolQuote(object(R"({"confirm_required": true, "cost_credits": 4})"), CatalogEntryKind::tool);
    EXPECT_EQ(tool, (ToolQuote{4, std::nullopt, false}));
    // A price of 0 is still a price, so this does not throw, and a tool's estimate flag follows
    // the answer.
    EXPECT_TRUE(readToolQuote(object(R"({"confirm_required": true, "cost_credits": 0, "estimate": true})"),
        CatalogEntryKind::tool).estimate);

    // For a tool, confirm_required must be the boolean true; the text "true" is not enough. The
    // price must be a number or text that is wholly one, so " 4" is refused for its space, and
    // null counts like a missing price.
    const char *refused[] = {
        R"({"confirm_required": false, "cost_credits": 4})",
        R"({"confirm_required": "true", "cost_credits": 4})",
        R"({"confirm_required": true, "cost_credits": " 4"})",
        R"({"confirm_required": true, "cost_credits": "four"})",
        R"({"confirm_required": true})",
        R"({"confirm_required": true, "cost_credits": null})",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        EXPECT_EQ(failureText([&] { (void)readToolQuote(object(json), CatalogEntryKind::tool); }),
            QStringLiteral("The server did not name a price for this tool"));
    }
    // An effect's quote needs no confirm_required, but never goes without a price.
    EXPECT_EQ(failureText([] { (void)readToolQuote(object(R"({"op_id": "x"})"), CatalogEntryKind::effect); }),
        QStringLiteral("The server did not name a price for this tool"));
}

TEST(CatalogueReading, OutcomesOfRunsAndPolls)
{
    const QUrl image(QStringLiteral("https://media.vemaris.com/image.png"));
    // runID and kind are what the caller already knows, used where the answer is silent: {"ready":
    // false} with "r1" and "audio" is still running as r1, but without a run id it is an error.
    // With no kind from either side the outcome is "image". In word lists the 3 is skipped, "word"
    // stands in for "text", and "0.6" is read as 0.6. A text answer with no text falls back to its
    // address, and a voice without voice_id takes its name, or an empty id when it has neither.
    struct Case {
        const char *json;
        std::optional<QString> runID;
        std::optional<QString> kind;
        std::optional<ToolOutcome> outcome; // none: the no-outcome error
    } cases[] = {
        {R"({"ready": true, "url": "https://media.vemaris.com/image.png"})", std::nullopt, std::nullopt, ToolOutcome::ready(image, "image")},
        {R"({"ready": true, "url": "https://media.vemaris.com/image.png"})", "r1", "video", ToolOutcome::ready(image, "video")},
        {R"({"ready": true, "url": "file:///etc/passwd"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"ready": false, "run_id": 7})", std::nullopt, std::nullopt, ToolOutcome::running("7", "image")},
        {R"({"ready": false})", "r1", "audio", ToolOutcome::running("r1", "audio")},
        {R"({"ready": false})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"ready": 1, "url": "https://media.vemaris.com/image.png"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"ready": true, "kind": "text", "text": "Hi there", "words": [{"text": "Hi", "start": 0, "end": 0.5}, 3,
            {"word": "there", "start": "0.6", "end": 1, "speaker": 2}]})",
            std::nullopt, std::nullopt,
            ToolOutcome::textResult("Hi there", {{"Hi", 0, 0.5, std::nullopt}, {"there", 0.6, 1, 2}})},
        {R"({"ready": true, "kind": "text", "words": [], "url": "https://media.vemaris.com/image.png"})", std::nullopt,
            std::nullopt, ToolOutcome::ready(image, "text")},
        {R"({"ready": true, "kind": "voice", "voice_id": "v-9"})", std::nullopt, std::nullopt, ToolOutcome::voice("v-9", std::nullopt)},
        {R"({"ready": true, "kind": "voice", "name": "Mine", "preview_url": "https://media.vemaris.com/audio.mp3"})",
            std::nullopt, std::nullopt, ToolOutcome::voice("Mine", QUrl("https://media.vemaris.com/audio.mp3"))},
        {R"({"ready": true, "kind": "voice"})", std::nullopt, std::nullopt, ToolOutcome::voice("", std::nullopt)},
        {R"({})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // Rows without an outcome must throw, and all with the same message, whether the address
        // was unusable, ready was 1 instead of true, or the answer was empty.
        if (c.outcome) {
            EXPECT_EQ(readToolOutcome(object(c.json), c.runID, c.kind, false), *c.outcome);
        } else {
            EXPECT_EQ(failureText([&] { (void)readToolOutcome(object(c.json), c.runID, c.kind, false); }),
                QStringLiteral("The server answered without a result and without a ticket to wait on"));
        }
    }
}

TEST(CatalogueReading, VoicePageArguments)
{
    // Compares the serialized bytes, so an extra argument fails as surely as a wrong one. Empty
    // filter fields and false flags must be left out, not sent as empty values.
    const auto arguments = [](QString query, qint64 offset, VoiceFilter filter, bool facets) {
        return JSONValue(catalogueVoiceArguments(QStringLiteral("elevenlabs"), query, offset, filter, facets)).serialized();
    };
    // Blanks alone trim to an empty query, so no q is sent, and the offset of -5 is raised to 0.
    EXPECT_EQ(arguments("   ", -5, {}, false), QByteArray(R"({"limit":30,"offset":0,"provider":"elevenlabs"})"));
    EXPECT_EQ(arguments(" warm \n", 60, {"de", "", "", false}, false),
        QByteArray(R"({"language":"de","limit":30,"offset":60,"provider":"elevenlabs","q":"warm"})"));
    // The filter's fields are language, gender, accent and mineOnly, in that order.
    EXPECT_EQ(arguments("", 0, {"", "female", "raspy", true}, true),
        QByteArray(R"({"accent":"raspy","facets":true,"gender":"female","limit":30,"mine_only":true,"offset":0,"provider":"elevenlabs"})"));
}

TEST(CatalogueReading, UploadKindByNameThenExtension)
{
    // A known kind name wins over the extension, so "video" with take.wav is video. The name is
    // matched by exact case: "Image" is not recognised, and take.wav then makes it audio. A
    // missing or unknown extension ends as image.
    struct Case {
        const char *kind;
        const char *path;
        StoryboardMediaType expected;
    } cases[] = {
        {"file", "/tmp/clip.mov", StoryboardMediaType::video},
        {"file", "/tmp/clip.mp4", StoryboardMediaType::video},
        {"media", "/tmp/take.wav", StoryboardMediaType::audio},
        {"", "/tmp/song.mp3", StoryboardMediaType::audio},
        {"file", "/tmp/photo.jpg", StoryboardMediaType::image},
        {"file", "/tmp/README", StoryboardMediaType::image},
        {"file", "/tmp/notes.unknownext", StoryboardMediaType::image},
        {"audio", "/tmp/photo.jpg", StoryboardMediaType::audio},
        {"video", "/tmp/take.wav", StoryboardMediaType::video},
        {"Image", "/tmp/take.wav", StoryboardMediaType::audio},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.path);
        EXPECT_EQ(uploadKind(QString::fromLatin1(c.kind), QString::fromLatin1(c.path)), c.expected);
    }
}

TEST(CatalogueReading, SchemaPropertiesOnlyOfAnObjectSchema)
{
    EXPECT_TRUE(schemaNamesProperty(JSONValue::parse(R"({"properties": {"op_id": {}}})"), "op_id"));
    EXPECT_FALSE(schemaNamesProperty(JSONValue::parse(R"({"properties": {"op_id": {}}})"), "rights_confirmed"));
    // A list that merely contains the name is not a schema naming it; both wrong shapes answer
    // false instead of failing.
    EXPECT_FALSE(schemaNamesProperty(JSONValue::parse(R"({"properties": ["op_id"]})"), "op_id"));
    EXPECT_FALSE(schemaNamesProperty(JSONValue::parse(R"(["op_id"])"), "op_id"));
}

TEST(AppTrend, FeedAndJobProgress)
{
    // Four trends go in and one comes out: the second "dance" repeats a slug, and the trends with
    // four photos and with none are left out. The first of two equal slugs wins, so the title
    // stays "Dance".
    const auto trends = AppTrend::list(object(R"({"trends": [
        {"slug": "dance", "title": "Dance", "photos": [{"label": "You"}], "duration": "8", "aspect_ratio": "16:9",
         "preview": {"aspect_ratio": "9:16", "video_url": "http://media.vemaris.com/a.mp4",
                     "poster_url": "http://127.0.0.1:8080/media/image.png"},
         "resolutions": ["480p", "720p"], "default_resolution": "1080p", "prices": {"480p": 40, "720p": "60", "1080p": -5, "x": "no"}},
        {"slug": "dance", "title": "Again", "photos": [{"label": "A"}]},
        {"slug": "many", "title": "Many", "photos": [{"label": 1}, {"label": 2}, {"label": 3}, {"label": 4}]},
        {"slug": "none", "title": "None", "photos": []}]})"));
    ASSERT_EQ(trends.size(), 1u);
    const AppTrend &dance = trends.front();
    EXPECT_EQ(dance.title, QStringLiteral("Dance"));
    EXPECT_EQ(dance.duration, 8);
    EXPECT_EQ(dance.aspectRatio, QStringLiteral("16:9"));
    // The preview's own 9:16 gives 9 / 16 = 0.5625, while aspectRatio keeps the trend's 16:9.
    EXPECT_DOUBLE_EQ(dance.previewAspect, 0.5625);
    EXPECT_FALSE(dance.previewVideo.has_value()); // plain http leaves this computer
    // Plain http is accepted here because the address is loopback.
    EXPECT_EQ(dance.previewPoster, QUrl(QStringLiteral("http://127.0.0.1:8080/media/image.png")));
    // The named default, 1080p, is not among the offered resolutions, so 480p, the first of them,
    // takes its place.
    EXPECT_EQ(dance.defaultResolution, QStringLiteral("480p"));
    // "60" is read as 60; the price of -5 and the one that is no number are dropped, not stored as
    // 0.
    EXPECT_EQ(dance.prices, (std::map<QString, double>{{"480p", 40}, {"720p", 60}}));

    const TrendProgress ready = TrendProgress::fromJSON(object(R"({"ready": true, "video_url": "https://media.vemaris.com/clip.mp4"})"));
    EXPECT_EQ(ready.which, TrendProgress::Case::ready);
    EXPECT_FALSE(ready.thumbnail.has_value());
    EXPECT_FALSE(ready.mediaID.has_value());
    // A failure without a message gets a fixed sentence, so there is text to show.
    const TrendProgress failed = TrendProgress::fromJSON(object(R"({"status": "failed"})"));
    EXPECT_EQ(failed.which, TrendProgress::Case::failed);
    EXPECT_EQ(failed.failure, QStringLiteral("The video could not be made."));
    // The status is matched by exact case, so "FAILED" still counts as running. The progress text
    // "37.9" is cut to 37, not rounded.
    const TrendProgress running = TrendProgress::fromJSON(object(R"({"status": "FAILED", "progress": "37.9"})"));
    EXPECT_EQ(running.which, TrendProgress::Case::running);
    EXPECT_EQ(running.percent, 37);
    EXPECT_EQ(TrendProgress::fromJSON({}).percent, 0);

    // The creation time is passed in, so the asset does not depend on the clock. The 8.0 seconds
    // come from the trend read above.
    const GeneratedAsset asset = trendAsset(dance, QStringLiteral("m-1"), QUrl("https://media.vemaris.com/clip.mp4"),
        std::nullopt, std::nullopt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(asset.kind, MediaKind::video);
    EXPECT_EQ(asset.duration, 8.0);
    EXPECT_EQ(asset.status, QStringLiteral("completed"));
    EXPECT_EQ(asset.providerName, QStringLiteral("Vemaris"));
    EXPECT_EQ(asset.title, asset.prompt);
    EXPECT_EQ(asset.remoteID, QStringLiteral("m-1"));
}

TEST(AppTrend, CacheFilesPerLanguage)
{
    QTemporaryDir folder;
    const QString trendsFolder = QDir(folder.path()).filePath(QStringLiteral("trends"));
    const TrendsCache cache(trendsFolder);
    // The folder does not exist yet: loading finds nothing, and the save below has to create it.
    EXPECT_FALSE(cache.load(QStringLiteral("en")).has_value());
    const JSONValue::Object feed = object(R"({"trends": [{"slug": "dance", "title": "Dance", "photos": [{"label": "You"}]}]})");
    ASSERT_TRUE(cache.save(feed, QStringLiteral("en")));
    EXPECT_TRUE(QFile::exists(QDir(trendsFolder).filePath(QStringLiteral("en.json"))));
    EXPECT_EQ(cache.load(QStringLiteral("en")), feed);
    // A name that is no language never becomes a path.
    EXPECT_FALSE(cache.save(feed, QStringLiteral("../en")));
    EXPECT_FALSE(cache.load(QStringLiteral("../en")).has_value());
    // A damaged file of another folder reads as nothing.
    const QString other = QDir(folder.path()).filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    QFile damaged(QDir(other).filePath(QStringLiteral("de.json")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("[1, 2");
    // Closing flushes the buffered bytes; before that, load could find an empty file instead of
    // the broken JSON.
    damaged.close();
    EXPECT_FALSE(TrendsCache(other).load(QStringLiteral("de")).has_value());
}

TEST(AppTrend, AWriteTheDiskRefusesLeavesTheOldTrendsAndNoTemporaryFile)
{
    // Runs with a short and a long title, so the refusal is met by a small file and by a larger
    // one.
    for (const qsizetype size : {qsizetype(6 * 1024), qsizetype(40 * 1024)}) {
        SCOPED_TRACE(size);
        QTemporaryDir folder;
        const QString trendsFolder = QDir(folder.path()).filePath(QStringLiteral("trends"));
        const TrendsCache cache(trendsFolder);
        const JSONValue::Object old = object(R"({"trends": [{"slug": "dance", "title": "Dance"}]})");
        ASSERT_TRUE(cache.save(old, QStringLiteral("en")));
        const QString path = cache.filePath(QStringLiteral("en"));
        const QByteArray before = test::fileBytes(path);
        const QByteArray feedText =
            QByteArray(R"({"trends": [{"slug": "long", "title": ")") + QByteArray(size, 't') + R"("}]})";
        const JSONValue::Object feed = object(feedText.constData());
        // The size the new file would need. With 6144 letters the compact JSON around the title
        // adds 39 bytes, which makes 6183, and the limit below is 6182: one byte short, so nearly
        // everything can be written before the refusal.
        const qint64 newSize = JSONValue(feed).serialized().size();

        // The callback reports a refused save as text and a successful one as nothing; the
        // helper's result is checked for having exited before its failure flag is trusted.
        const test::LimitedWrite refused = test::writeWithFileSizeLimit(newSize - 1, [&]() -> std::optional<QString> {
            if (!cache.save(feed, QStringLiteral("en")))
                return QStringLiteral("refused");
            return std::nullopt;
        });
        ASSERT_TRUE(refused.exited);
        EXPECT_TRUE(refused.failed);
        // The old file must be byte for byte the same, which rules out emptying or overwriting it
        // before the new content is complete.
        EXPECT_EQ(test::fileBytes(path), before);
        // Nothing but en.json may remain, so a half-written temporary file has to be removed when
        // the save fails.
        EXPECT_EQ(test::namesBesides(trendsFolder, {QStringLiteral("en.json")}), QStringList());
    }
}

TEST(AppTrend, ATrendsFilesPlaceHoldingAnythingButItsFileIsSetAsideWithoutWaiting)
{
    for (const test::HostileFile kind : test::kHostileFiles) {
        SCOPED_TRACE(test::hostileFileName(kind));
        QTemporaryDir folder;
        // A separate folder for whatever the placed file may lead to, so that changes outside the
        // cache's own folder can be noticed.
        QTemporaryDir outside;
        const QString trendsFolder = QDir(folder.path()).filePath(QStringLiteral("trends"));
        const TrendsCache cache(trendsFolder);
        const QString path = cache.filePath(QStringLiteral("en"));
        const std::optional<QString> target = test::placeHostileFile(kind, path, 4 * 1024 * 1024, outside.path());
        // Taken just before the load, since the counter covers the whole process and only the
        // difference belongs to this call.
        const qint64 readBefore = test::bytesReadByThisProcess();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(cache.load(QStringLiteral("en")).has_value());
        EXPECT_LT(clock.elapsed(), 1000);
        // The helper is given a size of 4 MiB, and the load may read less than 1 MiB, so it must
        // give up without reading such a file through.
        EXPECT_LT(test::bytesReadByThisProcess() - readBefore, 1024 * 1024);
        // A load that finds the wrong thing also changes the folder: the path is free afterwards,
        // and the object is kept under another name instead of being deleted.
        EXPECT_FALSE(test::pathOccupied(path));
        EXPECT_TRUE(test::setAsidePath(path).has_value());

        // The freed place must be usable again at once. The saved file has to be a real one and
        // not a link, and a target outside must keep its bytes, which shows that neither load nor
        // save wrote through to it.
        ASSERT_TRUE(cache.save(object(R"({"trends": []})"), QStringLiteral("en")));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        if (target)
            EXPECT_EQ(test::fileBytes(*target), test::kOutsideFileBytes);
    }
}
