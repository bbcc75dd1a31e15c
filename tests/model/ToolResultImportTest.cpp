// Import of tool results into the asset store: linked media by configured keys, kinds by extension, thumbnail
// and remote-id rules, inline pictures written to the media folder.
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ResultInspector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// Each test, and each row of a table test, builds its own fixture and so starts with an empty
// temporary folder. The lists are kept short on purpose: an extension such as "bin" is in none of
// them, and only https is an allowed scheme, which the rows with http and file addresses depend
// on. No completed status words are set here; a test that needs them adds them before it imports.
struct ToolResultImportFixture {
    ToolResultImportFixture()
        : store(folder.path(), [] { return QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC); })
    {
        results.mediaURLKeys = {QStringLiteral("url"), QStringLiteral("video_url"), QStringLiteral("urls")};
        results.jobIDKeys = {QStringLiteral("job_id")};
        results.statusKeys = {QStringLiteral("status")};
        media.allowedSchemes = {QStringLiteral("https")};
        media.imageExtensions = {QStringLiteral("png"), QStringLiteral("jpg")};
        media.videoExtensions = {QStringLiteral("mp4")};
        media.audioExtensions = {QStringLiteral("mp3")};
    }

    // Parses the text and imports it with a fixed provider name and prompt. The kind matters where
    // a link's extension is in no list, as it then decides the kind of the asset. The
    // configurations are read at the call, so a test can change results or media on the fixture
    // first.
    GenerationOutput import(const char *json, CreationKind kind = CreationKind::video)
    {
        return store.importToolResult(JSONValue::parse(json), kind, QStringLiteral("Provider"), QStringLiteral("a prompt"),
            std::nullopt, results, media);
    }

    // Must stay declared before the store: members are initialized in this order, and the store's
    // constructor takes the folder's path. Destruction runs the other way, so the store is gone
    // before the folder is deleted.
    QTemporaryDir folder;
    AssetStore store;
    ResultParsingConfiguration results;
    MediaConfiguration media;
};

const QString kPNG = QStringLiteral("iVBORw0KGgo="); // the PNG signature, enough for a file

} // namespace

TEST(ToolResultImport, OneLinkedVideoTakesItsThumbnailAndMediaID)
{
    ToolResultImportFixture fixture;
    const auto output = fixture.import(R"({"url": "https://cdn.example.com/clip.mp4", "thumbnail_url": "https://cdn.example.com/t.jpg",
        "media_id": 42, "job_id": "j-1", "status": "done"})");
    ASSERT_EQ(output.assets.size(), 1u);
    const auto &asset = output.assets[0];
    EXPECT_EQ(asset.kind, MediaKind::video);
    EXPECT_EQ(asset.thumbnailURL, QUrl(QStringLiteral("https://cdn.example.com/t.jpg")));
    // The answer holds the number 42, while the asset keeps its remote id as text.
    EXPECT_EQ(asset.remoteID, QStringLiteral("42"));
    EXPECT_EQ(asset.sourceURL, QUrl(QStringLiteral("https://cdn.example.com/clip.mp4")));
    EXPECT_EQ(asset.providerName, QStringLiteral("Provider"));
    // Only the start of the title is compared; the time that follows it is left open.
    EXPECT_TRUE(asset.title.startsWith(QStringLiteral("Video at "))) << asset.title.toStdString();
    EXPECT_EQ(output.jobID, QStringLiteral("j-1"));
    EXPECT_EQ(output.status, QStringLiteral("done"));
}

TEST(ToolResultImport, ThumbnailAndRemoteIDRules)
{
    // The flags thumbnail and remoteID describe the first asset only. A listed extension wins over
    // the requested kind, so a.png asked for as a video is a picture, and as a picture it takes no
    // thumbnail. With a.bin the requested kind decides: speech gives audio, video gives a video
    // that keeps its thumbnail. Two links get neither the thumbnail nor the id, since one value
    // could not be matched to one of them.
    const struct {
        const char *name;
        const char *json;
        CreationKind kind;
        std::vector<MediaKind> kinds;
        bool thumbnail;
        bool remoteID;
    } cases[] = {
        {"http thumbnail", R"({"url": "https://c.example.com/a.mp4", "thumbnail_url": "http://c.example.com/t.jpg", "media_id": 1})",
            CreationKind::video, {MediaKind::video}, false, true},
        {"two URLs", R"({"urls": ["https://c.example.com/a.mp4", "https://c.example.com/b.mp4"], "thumbnail_url": "https://c.example.com/t.jpg", "media_id": 1})",
            CreationKind::video, {MediaKind::video, MediaKind::video}, false, false},
        {"picture with thumbnail", R"({"url": "https://c.example.com/a.png", "thumbnail_url": "https://c.example.com/t.jpg"})",
            CreationKind::video, {MediaKind::image}, false, false},
        {"unlisted extension for speech", R"({"url": "https://c.example.com/a.bin"})", CreationKind::speech, {MediaKind::audio}, false, false},
        {"unlisted extension for video", R"({"url": "https://c.example.com/a.bin", "thumbnail_url": "https://c.example.com/t.jpg"})",
            CreationKind::video, {MediaKind::video}, true, false},
        {"scheme not allowed", R"({"url": "http://c.example.com/a.mp4"})", CreationKind::video, {}, false, false},
        {"file scheme", R"({"url": "file:///etc/passwd"})", CreationKind::video, {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ToolResultImportFixture fixture;
        const auto output = fixture.import(c.json, c.kind);
        std::vector<MediaKind> kinds;
        for (const auto &asset : output.assets)
            kinds.push_back(asset.kind);
        // Comparing the whole vector checks the number and the order of the assets too; a refused
        // scheme has to give an empty one.
        EXPECT_EQ(kinds, c.kinds);
        // A refused link leaves no first asset to look at, so the two flags of such rows are not
        // compared.
        if (!output.assets.empty()) {
            EXPECT_EQ(output.assets[0].thumbnailURL.has_value(), c.thumbnail);
            EXPECT_EQ(output.assets[0].remoteID.has_value(), c.remoteID);
        }
    }
}

TEST(ToolResultImport, ACatalogueRunsReadyFlagReadsAsItsStatus)
{
    // A true flag reads as "completed", the first of the two words configured below, and the text
    // "true" counts like the boolean. A false flag gives no status at all rather than a word for
    // running. A status in the answer wins over the flag: ready with "failed" stays "failed".
    const struct {
        const char *json;
        std::optional<QString> status;
        size_t assets;
    } cases[] = {
        // Finished, with or without media; in the readable text or as the structured content.
        {R"({"run_id": "r-1", "kind": "video", "ready": true, "url": "https://c.example.com/a.mp4"})", "completed", 1},
        {R"({"content": [{"type": "text", "text": "{\"ready\": true, \"kind\": \"text\", \"text\": \"Hi\"}"}]})", "completed", 0},
        // Still working, or a status word of its own.
        {R"({"run_id": "r-1", "kind": "video", "ready": false})", std::nullopt, 0},
        {R"({"ready": "true"})", "completed", 0},
        {R"({"ready": true, "status": "failed"})", "failed", 0},
    };
    for (const auto &c : cases) {
        ToolResultImportFixture fixture;
        // Has to be set before the import, because the word reported for a ready run is taken from
        // this list.
        fixture.results.completedStatuses = {QStringLiteral("completed"), QStringLiteral("done")};
        const auto output = fixture.import(c.json);
        EXPECT_EQ(output.status, c.status) << c.json;
        EXPECT_EQ(output.assets.size(), c.assets) << c.json;
    }
    // Without completed status words there is nothing to say it with.
    ToolResultImportFixture fixture;
    EXPECT_EQ(fixture.import(R"({"ready": true})").status, std::nullopt);
}

TEST(ToolResultImport, TheEngineTheAnswerNamesStaysWithTheTrack)
{
    // The name is built from the answer's own fields, not from the provider name handed to the
    // import, which is "Provider" in every row. Provider and model are joined by a middle dot.
    // Spaces around the model are trimmed, so a model of two spaces becomes empty and counts as
    // not named, even with a provider beside it.
    const struct {
        const char *json;
        std::optional<QString> modelName;
    } cases[] = {
        // A finished song: provider and engine as the library lists them, in the answer or in its readable text.
        {R"({"status": "completed", "url": "https://c.example.com/a.mp3", "provider": "kie", "model": "kie-music-v6"})",
            QStringLiteral("kie · kie-music-v6")},
        {R"({"content": [{"type": "text", "text": "{\"url\": \"https://c.example.com/a.mp3\", \"model\": \" kie-sounds-v1 \"}"}]})",
            QStringLiteral("kie-sounds-v1")},
        // No engine named (a provider alone is no engine; a blank one is none): nothing is made up.
        {R"({"url": "https://c.example.com/a.mp3"})", std::nullopt},
        {R"({"url": "https://c.example.com/a.mp3", "provider": "kie"})", std::nullopt},
        {R"({"url": "https://c.example.com/a.mp3", "provider": "kie", "model": "  "})", std::nullopt},
    };
    for (const auto &c : cases) {
        ToolResultImportFixture fixture;
        const auto output = fixture.import(c.json, CreationKind::music);
        ASSERT_EQ(output.assets.size(), 1u) << c.json;
        EXPECT_EQ(output.assets[0].kind, MediaKind::audio) << c.json;
        EXPECT_EQ(output.assets[0].modelName, c.modelName) << c.json;
    }
}

TEST(ToolResultImport, MediaIDInsideAnEmbeddedJSONText)
{
    // The id lies in JSON that is itself a string, so the search has to parse the text entry and
    // go on inside the result.
    const JSONValue nested = JSONValue::parse(
        R"({"content": [{"type": "text", "text": "{\"result\": {\"media_id\": \"m-7\"}}"}]})");
    EXPECT_EQ(findMediaID(nested), QStringLiteral("m-7"));
    // Deeper than five levels in all, it is not found.
    const JSONValue deep = JSONValue::parse(R"({"a": {"b": {"c": {"d": {"e": {"f": {"media_id": 1}}}}}}})");
    EXPECT_EQ(findMediaID(deep), std::nullopt);
    // Five objects, a to e, lie around the id here and it is still found; the sixth one, f, puts
    // it out of reach above. The pair fixes the limit from both sides, so a change by one level
    // fails one of them.
    const JSONValue shallow = JSONValue::parse(R"({"a": {"b": {"c": {"d": {"e": {"media_id": 1}}}}}})");
    EXPECT_EQ(findMediaID(shallow), QStringLiteral("1"));
    // A text holding the word without quotes is not parsed.
    EXPECT_EQ(findMediaID(JSONValue(QStringLiteral("media_id: 5"))), std::nullopt);
}

TEST(ToolResultImport, InlinePicturesAreWrittenAfterLinkedOnes)
{
    ToolResultImportFixture fixture;
    // The one arg call fills in every %1. Of the six picture entries four are written: the data
    // that is not base64 is skipped, and so is the type "Image", as the type is compared with its
    // case. With the linked video that makes five assets.
    const QString json = QStringLiteral(R"({"url": "https://c.example.com/a.mp4", "content": [
        {"type": "image", "data": "%1", "mimeType": "image/jpeg"},
        {"type": "image", "data": "%1", "mimeType": "image/webp"},
        {"type": "image", "data": "%1", "mimeType": "image/jpg"},
        {"type": "image", "data": "%1"},
        {"type": "image", "data": "not base64!"},
        {"type": "Image", "data": "%1"},
        {"type": "text", "text": "hello"}]})").arg(kPNG);
    const auto output = fixture.store.importToolResult(JSONValue::parse(json.toUtf8()), CreationKind::image,
        QStringLiteral("P"), QStringLiteral("p"), std::nullopt, fixture.results, fixture.media);
    ASSERT_EQ(output.assets.size(), 5u);
    EXPECT_TRUE(output.assets[0].sourceURL.has_value());
    QStringList extensions;
    // QUuid writes its hex digits in lower case and, by default, with braces, so a file name made
    // from it without further steps would not match.
    const QRegularExpression upperUUID(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // Starts at 1 because the linked asset comes first and has a source address instead of a
    // written file.
    for (size_t index = 1; index < output.assets.size(); ++index) {
        const auto &asset = output.assets[index];
        ASSERT_TRUE(asset.localURL.has_value());
        const QFileInfo file(asset.localURL->toLocalFile());
        EXPECT_TRUE(file.exists());
        EXPECT_EQ(file.path(), fixture.store.assetsDirectory());
        EXPECT_TRUE(upperUUID.match(file.completeBaseName()).hasMatch()) << file.fileName().toStdString();
        EXPECT_EQ(asset.kind, MediaKind::image);
        extensions.append(file.suffix());
    }
    // The order is that of the entries: image/jpeg gives jpg and image/webp gives webp. The
    // unusual image/jpg is not recognized and falls back to png, as does the entry without a type.
    EXPECT_EQ(extensions, (QStringList{QStringLiteral("jpg"), QStringLiteral("webp"), QStringLiteral("png"), QStringLiteral("png")}));
    EXPECT_EQ(output.rawText, QStringLiteral("hello"));
}

// The last import runs while the blocking file is still in place, so an attempt to write its
// picture would throw instead of returning an empty list.
TEST(ToolResultImport, AFailedWriteFailsTheWholeImport)
{
    ToolResultImportFixture fixture;
    const QString json = QStringLiteral(R"({"content": [{"type": "image", "data": "%1"}]})").arg(kPNG);
    // Shows that the same data imports well at first, so the later exception comes from the
    // blocked folder and not from the picture.
    const auto first = fixture.store.importToolResult(JSONValue::parse(json.toUtf8()), CreationKind::image,
        QStringLiteral("P"), QStringLiteral("p"), std::nullopt, fixture.results, fixture.media);
    ASSERT_EQ(first.assets.size(), 1u);

    // A file in the media folder's place: the folder cannot be made again.
    QDir(fixture.store.assetsDirectory()).removeRecursively();
    // Opening for writing creates an empty file under the folder's name. This works only once the
    // folder is removed, as a directory cannot be opened as a file.
    QFile blocker(fixture.store.assetsDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW((void)fixture.store.importToolResult(JSONValue::parse(json.toUtf8()), CreationKind::image,
                     QStringLiteral("P"), QStringLiteral("p"), std::nullopt, fixture.results, fixture.media),
        LocalStoreError);

    // A list at the top has no inline pictures and is no error.
    EXPECT_TRUE(fixture.import(R"([{"type": "image", "data": "iVBORw0KGgo="}])").assets.empty());
}
