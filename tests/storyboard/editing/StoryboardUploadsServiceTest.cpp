// Workspace uploads against the local stand-in: the slot on its https listener (trusted through the environment's
// network factory), the file's bytes as they arrive, the headers that never leave, the answers and redirects of
// the PUT, an inline picture and a scene's media handed to the attach step.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

struct UploadServiceFixture : WorkspaceServiceFixture {
    UploadServiceFixture()
    {
        const QSslConfiguration tls = service.sslConfigurationTrustingTestCa();
        // The factory is in place before start() and the attach calls run. It captures the
        // configuration by value because it can be called long after this constructor's local is
        // gone.
        environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
        start();
        projects = StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        editing = StoryboardEditing::attach(*model);
        connectAndSignIn();
    }

    // The reply is dropped, so a steering request that went wrong shows only in the expectations
    // that follow. Steer before starting the upload it is meant for.
    void steerUploads(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__uploads"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Each call asks the service again and returns a snapshot, so a copy held from before an
    // upload does not change. A reply that is not a JSON object gives an empty object, whose lists
    // then read as empty.
    [[nodiscard]] QJsonObject uploads() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__uploads"))).object();
    }

    // A file of `size` bytes that repeat nowhere, and its SHA-256 in hex.
    std::pair<QString, QString> randomFile(const QString &name, qint64 size) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The fixed seed makes every run write the same bytes for the same name and size, so a
        // digest mismatch can be reproduced.
        QRandomGenerator generator(2024);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // One MiB of uninitialised memory is enough, because fillRange overwrites the whole block
        // before anything is read from it.
        QByteArray block(1 << 20, Qt::Uninitialized);
        // Random bytes after the first bytes of the kind its name says: the upload reads the type from the contents.
        const QByteArray head = name.endsWith(u".mp4") ? QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24)
            : name.endsWith(u".mp3")                   ? QByteArray("ID3\x04\0\0\0\0\0\0", 10)
                                                       : QByteArray();
        // Works block by block, so a large file is not held in memory. For 25,000,000 bytes it
        // takes 24 rounds: 23 full blocks of 1,048,576 bytes and a last one of 882,752. A size of
        // 0 skips the loop and leaves an empty file with the digest of no bytes.
        for (qint64 written = 0; written < size;) {
            const qint64 count = std::min<qint64>(block.size(), size - written);
            generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            // The head replaces as many random bytes as it is long, so the block keeps its size.
            // It goes in before the write and the hash, so the digest covers it too.
            if (written == 0)
                block.replace(0, head.size(), head);
            file.write(block.constData(), count);
            hash.addData(QByteArrayView(block.constData(), count));
            written += count;
        }
        // The file is closed by its destructor as the function returns, which also flushes what is
        // still buffered. The path is therefore for the caller to use, not for code in here.
        return {path, QString::fromLatin1(hash.result().toHex())};
    }

    StoryboardProjects *projects = nullptr;
    StoryboardEditing *editing = nullptr;
};

// The headers of a received PUT, by lower-case name.
std::map<QString, QString> receivedHeaders(const QJsonObject &received)
{
    std::map<QString, QString> headers;
    // Each entry is a pair of name and value. Names are lowered because HTTP compares them without
    // regard to case. If a name arrives twice, the later value replaces the earlier one.
    for (const QJsonValue &pair : received[QStringLiteral("headers")].toArray())
        headers[pair[0].toString().toLower()] = pair[1].toString();
    return headers;
}

// Runs the task to its end and turns an MCPClientError into its status code and text. Success
// gives -1, which is no HTTP status, so one table can hold both outcomes. Any other exception
// passes through and fails the test.
template <typename Task>
std::pair<qint64, QString> uploadError(Task &&task)
{
    try {
        (void)run(std::forward<Task>(task));
    } catch (const MCPClientError &error) {
        return {error.statusCode(), error.message()};
    }
    return {-1, QStringLiteral("(no failure)")};
}

} // namespace

TEST(StoryboardUploadsService, AClipGoesThroughTheSlotByteForByteWithoutTheDroppedHeaders)
{
    UploadServiceFixture fixture;
    // The slot asks for ten headers, and only the first two may reach the PUT: a plain text value,
    // and the number 12, which has to arrive as text. The null has no value to send,
    // Content-Length 5 contradicts the real body, and the line break in X-Split would otherwise
    // start a separate header named Injected.
    fixture.steerUploads({{QStringLiteral("headers"),
        QJsonObject{{QStringLiteral("x-amz-meta-origin"), QStringLiteral("tessary")},
            {QStringLiteral("X-Part-Number"), 12}, {QStringLiteral("X-Skipped"), QJsonValue::Null},
            {QStringLiteral("Content-Length"), QStringLiteral("5")}, {QStringLiteral("Host"), QStringLiteral("elsewhere")},
            {QStringLiteral("Cookie"), QStringLiteral("session=1")}, {QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked")},
            {QStringLiteral("Proxy-Authorization"), QStringLiteral("Basic eA==")}, {QStringLiteral("Expect"), QStringLiteral("100-continue")},
            {QStringLiteral("X-Split"), QStringLiteral("a\r\nInjected: 1")}}}});
    const auto [path, digest] = fixture.randomFile(QStringLiteral("take.mp4"), 25'000'000);

    const QUrl media = run(fixture.editing->uploadToStoryboardWorkspace(path, StoryboardMediaType::video));
    EXPECT_EQ(media.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(media.path().endsWith(QLatin1String("/take.mp4")));

    const QJsonObject uploads = fixture.uploads();
    const QJsonArray slotList = uploads[QStringLiteral("slots")].toArray();
    ASSERT_EQ(slotList.size(), 1);
    // Size and type are declared when the slot is asked for, before any byte is sent. The type
    // comes from the ftyp box that randomFile put at the start.
    EXPECT_EQ(slotList[0][QStringLiteral("file_size")], 25'000'000);
    EXPECT_EQ(slotList[0][QStringLiteral("mime_type")], QStringLiteral("video/mp4"));
    const QJsonArray received = uploads[QStringLiteral("received")].toArray();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject put = received[0].toObject();
    EXPECT_EQ(put[QStringLiteral("method")], QStringLiteral("PUT"));
    EXPECT_EQ(put[QStringLiteral("bytes")], 25'000'000);
    EXPECT_EQ(put[QStringLiteral("sha256")], digest);

    const auto headers = receivedHeaders(put);
    // at() throws when a header is missing, so an expected header that did not arrive fails the
    // test instead of comparing an empty string.
    EXPECT_EQ(headers.at(QStringLiteral("content-type")), QStringLiteral("video/mp4"));
    EXPECT_EQ(headers.at(QStringLiteral("x-amz-meta-origin")), QStringLiteral("tessary"));
    EXPECT_EQ(headers.at(QStringLiteral("x-part-number")), QStringLiteral("12"));
    // The real body length has to win over the 5 that the slot asked for, and on the next line the
    // listener's own host and port over "elsewhere".
    EXPECT_EQ(headers.at(QStringLiteral("content-length")), QStringLiteral("25000000"));
    EXPECT_EQ(headers.at(QStringLiteral("host")), fixture.service.httpsBase().authority());
    // Two names here were not slot headers of their own: "injected" would show that the line break
    // in X-Split got through, and "authorization" that the upload itself had added credentials to
    // the PUT.
    for (const char *absent : {"x-skipped", "cookie", "transfer-encoding", "proxy-authorization", "expect", "x-split",
             "injected", "authorization"}) {
        EXPECT_EQ(headers.count(QString::fromLatin1(absent)), 0u) << absent;
    }
}

TEST(StoryboardUploadsService, TheAnswerOfThePutDecidesAndOnlySameOriginRedirectsAreFollowed)
{
    UploadServiceFixture fixture;
    const auto [path, digest] = fixture.randomFile(QStringLiteral("voice.mp3"), 4096);
    struct Case {
        const char *name;
        QJsonObject steering;
        qint64 code; // -1: success
        const char *message;
        int puts;
    };
    // A followed redirect sends the whole body again, hence two PUTs for the same host. A redirect
    // to another origin is not followed, so its 307 is itself reported as the failure after one
    // PUT. The last row sets redirect back to none, so it does not depend on the row before it.
    const Case cases[] = {
        {"created", {{QStringLiteral("status"), 201}}, -1, "(no failure)", 1},
        {"refused", {{QStringLiteral("status"), 403}}, 403, "Server error 403: Media upload failed.", 1},
        {"broken", {{QStringLiteral("status"), 500}}, 500, "Server error 500: Media upload failed.", 1},
        {"moved on the same host", {{QStringLiteral("status"), 200}, {QStringLiteral("redirect"), QStringLiteral("same-origin")}},
            -1, "(no failure)", 2},
        {"moved to another origin", {{QStringLiteral("redirect"), QStringLiteral("other-origin")}}, 307,
            "Server error 307: Media upload failed.", 1},
        // A plain http slot is taken only on this computer (the stand-in's loopback listener), as media links are.
        {"plain http slot on this computer", {{QStringLiteral("redirect"), QStringLiteral("none")}, {QStringLiteral("slotScheme"), QStringLiteral("http")}},
            -1, "(no failure)", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list of received PUTs grows across the cases, so each case is judged by the
        // difference from this count.
        const int before = fixture.uploads()[QStringLiteral("received")].toArray().size();
        fixture.steerUploads(c.steering);
        const auto [code, message] = uploadError(fixture.editing->uploadToStoryboardWorkspace(path, StoryboardMediaType::audio));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(message, QString::fromLatin1(c.message));
        const QJsonArray received = fixture.uploads()[QStringLiteral("received")].toArray();
        EXPECT_EQ(received.size() - before, c.puts);
        // Looks only at this case's PUTs. After a redirect the second one must carry the complete
        // file as well, not an empty or partly read body.
        for (int index = before; index < received.size(); ++index)
            EXPECT_EQ(received[index][QStringLiteral("sha256")], digest);
    }

    // A creation-form reference takes the same road with its own failure text.
    StoryboardCreationFieldConfiguration field;
    // These rules admit voice.mp3: its 4096 bytes are under 8192, and ".MP3" matches although the
    // file's own suffix is in lower case.
    field.upload = StoryboardCreationUploadConfiguration{};
    field.upload->maximumBytes = 8192;
    field.upload->allowedExtensions = {QStringLiteral(".MP3")};
    field.upload->allowedMIMETypes = {QStringLiteral("audio/mpeg")};
    // Undoes the redirect, scheme and status left by the table above, so that this upload starts
    // from a plain https slot.
    fixture.steerUploads({{QStringLiteral("redirect"), QStringLiteral("none")}, {QStringLiteral("slotScheme"), QStringLiteral("https")},
        {QStringLiteral("status"), 200}});
    EXPECT_EQ(run(fixture.editing->uploadReferenceFile(path, field)).scheme(), QStringLiteral("https"));
    fixture.steerUploads({{QStringLiteral("status"), 403}});
    EXPECT_EQ(uploadError(fixture.editing->uploadReferenceFile(path, field)),
        std::make_pair(qint64(403), QStringLiteral("Server error 403: Reference upload failed.")));
}

TEST(StoryboardUploadsService, AnInlinePictureAndASceneFrameReachTheWorkspace)
{
    UploadServiceFixture fixture;
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString tiff = fixture.folder.filePath(QStringLiteral("storyboard sketch.tiff"));
    ASSERT_TRUE(image.save(tiff, "TIFF"));

    const auto uploaded = run(fixture.editing->uploadReferencePicture(tiff));
    EXPECT_EQ(uploaded.imageID, QStringLiteral("img-1"));
    ASSERT_TRUE(uploaded.imageURL);
    EXPECT_TRUE(uploaded.imageURL->startsWith(QLatin1String("https://")));
    const QJsonArray inline_ = fixture.uploads()[QStringLiteral("inline")].toArray();
    ASSERT_EQ(inline_.size(), 1);
    // The TIFF is converted on the way, so name and type change together: only the suffix is
    // replaced, and the space in the name stays.
    EXPECT_EQ(inline_[0][QStringLiteral("filename")], QStringLiteral("storyboard sketch.jpg"));
    EXPECT_EQ(inline_[0][QStringLiteral("mime_type")], QStringLiteral("image/jpeg"));

    // A scene's frame of the open film goes up and, with its target, to the attach step.
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__storyboard"),
        R"({"films": [{"storyboard_id": "film-3", "title": "Harbour"}]})");
    // Selecting gives only the id. The title "Harbour", expected in the target below, is supplied
    // through the project list, so the list is loaded before the upload.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-3"));
    run(fixture.projects->loadStoryboardProjects());
    std::vector<std::pair<GeneratedAsset, StoryboardAttachmentTarget>> attached;
    // The recorder takes the place of the attach step and is itself a coroutine. It reaches the
    // vector through the stored closure, so both must outlive every call; run() below finishes
    // before either goes.
    fixture.editing->attachToStoryboard = [&attached](GeneratedAsset asset, StoryboardAttachmentTarget target, QString provider,
                                              QString model, std::optional<QString> external) -> QCoro::Task<bool> {
        EXPECT_EQ(provider, QStringLiteral("Uploaded"));
        EXPECT_TRUE(model.isEmpty());
        EXPECT_FALSE(external);
        attached.emplace_back(std::move(asset), std::move(target));
        co_return true;
    };
    StoryboardScene scene;
    scene.uid = QStringLiteral("sc-9");
    // Positions count from 0 while titles count from 1, so position 2 becomes "Scene 3" in the
    // asset and stays 2 in the target.
    scene.position = 2;
    scene.imagePrompt = QStringLiteral("Gulls over the pier.");
    const QString png = fixture.folder.filePath(QStringLiteral("frame.png"));
    ASSERT_TRUE(image.save(png, "PNG"));
    EXPECT_TRUE(run(fixture.editing->uploadSceneMedia(scene, png, StoryboardMediaType::image)));
    ASSERT_EQ(attached.size(), 1u);
    const auto &[asset, target] = attached[0];
    EXPECT_EQ(asset.title, QStringLiteral("Scene 3"));
    EXPECT_EQ(asset.kind, MediaKind::image);
    EXPECT_EQ(asset.prompt, scene.imagePrompt);
    EXPECT_EQ(asset.providerName, QStringLiteral("Uploaded"));
    ASSERT_TRUE(asset.sourceURL);
    EXPECT_EQ(asset.sourceURL->scheme(), QStringLiteral("https"));
    EXPECT_EQ(target.storyboardID, QStringLiteral("film-3"));
    EXPECT_EQ(target.storyboardTitle, QStringLiteral("Harbour"));
    EXPECT_EQ(target.sceneUID, QStringLiteral("sc-9"));
    EXPECT_EQ(target.scenePosition, 2);
    EXPECT_EQ(target.workspaceProviderID, fixture.standInID);
    EXPECT_EQ(target.destination, StoryboardAttachmentDestination::scene);
    // Only the scene's frame went through a PUT. The inline picture is recorded in its own list
    // and does not count here.
    EXPECT_EQ(fixture.uploads()[QStringLiteral("received")].toArray().size(), 1);
}

TEST(StoryboardEditingService, VoicePagesAndAStartPriceThatStartsNothing)
{
    UploadServiceFixture fixture;
    const QString provider = QStringLiteral("elevenlabs");
    // 80 voices are asked for and 50 arrive, with 50 as the next offset. The second page starts
    // there, brings the last 10 and names no next offset, which ends the paging.
    const auto first = run(fixture.editing->storyboardVoicePage(provider, std::nullopt, std::nullopt, QString(), false, 0, 80));
    EXPECT_EQ(first.voices.size(), 50u);
    EXPECT_EQ(first.nextOffset, 50);
    ASSERT_TRUE(first.facets);
    EXPECT_EQ(first.facets->languages.size(), 3u);
    const auto rest = run(fixture.editing->storyboardVoicePage(provider, std::nullopt, std::nullopt, QString(), false, 50, 50));
    EXPECT_EQ(rest.voices.size(), 10u);
    EXPECT_EQ(rest.nextOffset, std::nullopt);
    // A negative offset and a search text with blanks around it must still find voices. The check
    // for an empty result matters, because the loop after it would pass without looking at a
    // single voice.
    const auto german = run(fixture.editing->storyboardVoicePage(provider, QStringLiteral("de"), QString(),
        QStringLiteral("  voice 2 "), false, -5, 50));
    ASSERT_FALSE(german.voices.empty());
    for (const auto &voice : german.voices)
        EXPECT_EQ(voice.language, QStringLiteral("de"));
    // One call for each page asked for, so the facets of the first page cost no request of their
    // own.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("list_voices")), 3);

    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-3"));
    StoryboardScene scene;
    scene.uid = QStringLiteral("sc-1");
    EXPECT_EQ(run(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::video)), 12.5);
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"priceForm": "text"})");
    EXPECT_EQ(run(fixture.editing->quoteSceneStart(scene, StoryboardMediaType::image)), 4);
    const QJsonObject starts = QJsonDocument::fromJson(
        fixture.service.controlRequest("GET", QStringLiteral("/__scene-starts"))).object();
    EXPECT_EQ(starts[QStringLiteral("quotes")].toArray().size(), 2);
    // Both quotes reached the service, yet no start is recorded: asking for a price must not begin
    // any work.
    EXPECT_TRUE(starts[QStringLiteral("starts")].toArray().isEmpty());
    EXPECT_TRUE(starts[QStringLiteral("violations")].toArray().isEmpty());
}

TEST(StoryboardUploadsService, AnUploadWhoseFeatureGoesMidwayEndsAsCancelled)
{
    UploadServiceFixture fixture;
    fixture.steerUploads({{QStringLiteral("putDelayMs"), 3000}});
    const auto [path, digest] = fixture.randomFile(QStringLiteral("clip.mp4"), 65536);
    // The upload is under way before run() is called on it; waitUntil below lets it progress. The
    // 3000 ms delay is the window in which the model can go while the PUT is still unanswered.
    auto uploading = fixture.editing->uploadToStoryboardWorkspace(path, StoryboardMediaType::video);
    // The body has arrived and the slot holds its answer back: the program closes meanwhile.
    ASSERT_TRUE(waitUntil([&] { return fixture.uploads()[QStringLiteral("received")].toArray().size() == 1; },
        std::chrono::seconds(10)));
    // The editing feature goes with its model, so fixture.editing must not be used from here on.
    // The task is held by the test and has to end in an exception without needing the feature
    // again.
    fixture.model.reset();
    EXPECT_THROW(run(std::move(uploading)), CancellationError);
}
