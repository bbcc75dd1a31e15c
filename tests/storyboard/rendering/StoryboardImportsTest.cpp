// Storyboard media imports against scripted replies: the address a finished file is fetched from (its https
// source, or the file sent inline within the size limit), the queue file, and the follow of one import on the
// test sleeper with its exact number of polls.
#include "RenderingTestSupport.h"

#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <utility>

using namespace tessary;
using namespace tessary::test;

namespace {

// The base is built first, so `model` already exists when `sleeper` is taken from its environment.
// The cast gives null if the environment holds another kind of sleeper, and the tests that read
// `sleeper` would then dereference null.
struct ImportFixture : RenderingFixture {
    ImportFixture()
        : RenderingFixture({sceneStartTool(), tool("upload_media"), tool("scene_media_import_status")})
        , sleeper(std::dynamic_pointer_cast<TestSleeper>(model->environment().sleeper))
    {
    }

    // Copies the whole configuration, changes two polling fields and sets it back, so the other
    // settings stay as the fixture made them. Call it before the follow starts. The interval is in
    // seconds, while the sleeper records milliseconds: 4 is seen there as 4000.
    void setPolling(qint64 maxAttempts, double interval = 4)
    {
        TessaryRemoteConfiguration configuration = model->configuration();
        configuration.routing.polling.maxAttempts = maxAttempts;
        configuration.routing.polling.steadyIntervalSeconds = interval;
        model->setConfiguration(std::move(configuration));
    }

    // Each record gets a fresh random id but the same import ID, which the status call is later
    // checked against. The scene is built with place 2, and messages count from one, hence "Scene
    // 3" in the tests below. Passing a storyboard other than the default "sb-1" gives an import
    // whose storyboard is not the open one.
    PendingStoryboardImport record(const char *storyboardID = "sb-1")
    {
        PendingStoryboardImport pending;
        pending.id = QUuid::createUuid();
        pending.createdAt = QDateTime::currentDateTimeUtc();
        pending.workspaceProviderID = workspaceProvider();
        pending.importID = QStringLiteral("imp-1");
        pending.target = target(renderScene("s3", 2), StoryboardMediaType::video);
        pending.target.storyboardID = QString::fromLatin1(storyboardID);
        pending.sourceProviderName = QStringLiteral("Alpha Video");
        pending.sourceModelName = QStringLiteral("alpha-2");
        return pending;
    }

    // Puts a record in the queue (and its file) and follows it to its end.
    PendingStoryboardImport follow(PendingStoryboardImport pending)
    {
        // The queue in memory has to be set first, because the save takes no argument and writes
        // what the model holds.
        model->savedWork().setPendingStoryboardImports({pending});
        rendering->savePendingStoryboardImports();
        // The empty token means this follow is never cancelled; the cancellation test calls
        // followStoryboardImport itself to pass a real one.
        run(rendering->followStoryboardImport(pending, {}));
        return pending;
    }

    // Answers the status tool with these replies in turn (the last one again when they run out); "!" marks an
    // error result.
    void statuses(std::vector<QString> replies)
    {
        // The replies are captured by value because the handler outlives this call, while `this`
        // ties it to the fixture, which must stay where it is.
        server.handlers[QStringLiteral("scene_media_import_status")] = [this, replies](const auto &) {
            // The count goes up on every call but the index stops at the last reply: with three
            // replies, calls 1 to 4 read indexes 0, 1, 2, 2. The list must not be empty, since
            // size() - 1 would wrap round and the index would run past the end.
            const QString reply = replies[std::min(statusCalls++, replies.size() - 1)];
            return reply.startsWith(QLatin1String("!")) ? textResult(reply.mid(1), true) : textResult(reply);
        };
    }

    // Reads the queue back from its file, so a test can tell what was written from what is merely
    // held in memory.
    [[nodiscard]] std::vector<PendingStoryboardImport> saved() const
    {
        return model->savedWork().pendingStoryboardImportStore().load();
    }

    std::shared_ptr<TestSleeper> sleeper;
    std::size_t statusCalls = 0;
    QTemporaryDir files;
};

// Without a source the asset has its local file alone, which leaves sending the file inline as the
// one way to import it.
GeneratedAsset fileAsset(const QString &path, MediaKind kind, std::optional<QUrl> source = std::nullopt)
{
    GeneratedAsset asset;
    asset.kind = kind;
    asset.title = QStringLiteral("Harbour at dusk");
    asset.localURL = QUrl::fromLocalFile(path);
    asset.sourceURL = std::move(source);
    return asset;
}

// Makes a file of an exact size without writing any data: growing an empty file with resize()
// fills it with zero bytes, which the inline test relies on when it compares the base64 text. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
QString writeFile(const QTemporaryDir &folder, const QString &name, qint64 size)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
}

// Turns the expected error into its message so that it can be compared in one line. Other
// exception types pass through and fail the test, and a task that succeeds gives a text that
// matches no expected message.
template <typename Task>
QString importFailure(Task &&task)
{
    try {
        (void)run(std::forward<Task>(task));
    } catch (const MCPClientError &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

TEST(GeneratedMediaUpload, AFetchableSourceIsUsedAsItIsAndAnythingElseIsSentInline)
{
    ImportFixture fixture;
    fixture.answer("upload_media", R"({"url":"https://cdn.vemaris.test/u/1.mov"})");
    // The upper-case extension is deliberate: the name must be sent unchanged, yet still be
    // recognised as QuickTime below.
    const QString clip = writeFile(fixture.files, QStringLiteral("take.MOV"), 1000);
    const auto client = fixture.model->clients().at(fixture.workspaceProvider());
    const WorkspaceConfiguration workspace = *fixture.projects->currentStoryboardWorkspace();

    // The links the Create screen takes from a result: https anywhere, plain http from a service on this computer.
    for (const char *link : {"HTTPS://media.example.com/take.mov", "http://127.0.0.1:8123/media/take.mov",
             "http://localhost:8123/media/take.mov", "http://[::1]:8123/media/take.mov"}) {
        SCOPED_TRACE(link);
        const QUrl source(QString::fromLatin1(link));
        // Checked before the upload, so that a failure shows whether the link was not accepted or
        // the upload did not use it. The scheme in capitals compares equal because QUrl lowers it
        // when parsing.
        ASSERT_EQ(fileAsset(clip, MediaKind::video, source).serverFetchableURL(), std::optional(source));
        EXPECT_EQ(run(fixture.rendering->uploadGeneratedMedia(fileAsset(clip, MediaKind::video, source), client, workspace)), source);
    }
    // All four links were handed back without a single tool call, so the scripted upload reply is
    // still unused here.
    EXPECT_TRUE(fixture.server.calls.empty());

    // Plain http to a host that is not this computer does not count as fetchable, so the local
    // file is sent and the address returned is the one from the tool's reply.
    const QUrl sent = run(fixture.rendering->uploadGeneratedMedia(
        fileAsset(clip, MediaKind::video, QUrl(QStringLiteral("http://media.example.com/take.mov"))), client, workspace));
    EXPECT_EQ(sent, QUrl(QStringLiteral("https://cdn.vemaris.test/u/1.mov")));
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    // A reference into the recorded calls, good only while no further call is added to that list.
    const auto &arguments = fixture.server.calls[0].arguments;
    EXPECT_EQ(arguments.at(QStringLiteral("filename")), JSONValue(QStringLiteral("take.MOV")));
    EXPECT_EQ(arguments.at(QStringLiteral("mime_type")), JSONValue(QStringLiteral("video/quicktime")));
    EXPECT_EQ(arguments.at(QStringLiteral("file_base64")), JSONValue(QString::fromLatin1(QByteArray(1000, '\0').toBase64())));
}

// A known extension wins over the media kind, whatever its case: "a.png" marked as video is still
// image/png. Where the extension does not decide, the kind does, so "a.jpg" gives video/mp4 for a
// video and audio/mpeg for audio. An unknown kind with no extension ends as image/jpeg.
TEST(GeneratedMediaUpload, MimeTypeTable)
{
    struct Case {
        const char *path;
        MediaKind kind;
        const char *mime;
    } cases[] = {
        {"a.png", MediaKind::video, "image/png"}, {"a.WEBP", MediaKind::image, "image/webp"},
        {"a.mp4", MediaKind::image, "video/mp4"}, {"a.MOV", MediaKind::image, "video/quicktime"},
        {"a.mp3", MediaKind::image, "audio/mpeg"}, {"a.wav", MediaKind::image, "audio/wav"},
        {"a.m4a", MediaKind::image, "audio/mp4"}, {"a.aac", MediaKind::image, "audio/aac"},
        {"a.jpg", MediaKind::image, "image/jpeg"}, {"a.jpg", MediaKind::video, "video/mp4"},
        {"a.jpg", MediaKind::audio, "audio/mpeg"}, {"a", MediaKind::unknown, "image/jpeg"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.path);
        EXPECT_EQ(generatedMediaMimeType(QString::fromLatin1(each.path), each.kind), QString::fromLatin1(each.mime));
    }
}

TEST(GeneratedMediaUpload, RefusalsAndTheExactSizeLimit)
{
    ImportFixture fixture;
    fixture.answer("upload_media", R"({"url":"https://cdn.vemaris.test/u/2.png"})");
    const auto client = fixture.model->clients().at(fixture.workspaceProvider());
    const WorkspaceConfiguration workspace = *fixture.projects->currentStoryboardWorkspace();

    // The limit is inclusive: a file of exactly kInlineMediaLimit bytes is sent, and one byte more
    // is refused.
    const QString exact = writeFile(fixture.files, QStringLiteral("exact.png"), kInlineMediaLimit);
    EXPECT_EQ(run(fixture.rendering->uploadGeneratedMedia(fileAsset(exact, MediaKind::image), client, workspace)),
        QUrl(QStringLiteral("https://cdn.vemaris.test/u/2.png")));
    const QString over = writeFile(fixture.files, QStringLiteral("over.png"), kInlineMediaLimit + 1);
    EXPECT_EQ(importFailure(fixture.rendering->uploadGeneratedMedia(fileAsset(over, MediaKind::image), client, workspace)),
        QStringLiteral("The generated file is too large to be passed on to the service."));
    // The count is still the one from the first file, so the larger file was turned away before
    // the tool was called.
    EXPECT_EQ(fixture.server.calls.size(), 1u);

    // Neither way is open here: there is no local file to send, and the source is plain http on a
    // remote host.
    GeneratedAsset nowhere;
    nowhere.sourceURL = QUrl(QStringLiteral("http://media.example.com/a.png"));
    EXPECT_EQ(importFailure(fixture.rendering->uploadGeneratedMedia(nowhere, client, workspace)),
        QStringLiteral("The generated media has no durable URL to import."));

    const QString small = writeFile(fixture.files, QStringLiteral("small.png"), 10);
    // A missing address, an empty one and one of the wrong JSON type all end in the same message,
    // so a malformed reply never passes as an uploaded file.
    for (const char *reply : {R"({})", R"({"url":""})", R"({"url":{"href":"x"}})"}) {
        SCOPED_TRACE(reply);
        fixture.answer("upload_media", reply);
        EXPECT_EQ(importFailure(fixture.rendering->uploadGeneratedMedia(fileAsset(small, MediaKind::image), client, workspace)),
            QStringLiteral("Vemaris did not return the uploaded media URL."));
    }
    // With an error result, the tool's own text becomes the failure message instead of the general
    // one above.
    fixture.server.handlers[QStringLiteral("upload_media")] = [](const auto &) {
        return textResult(QStringLiteral("Upload refused."), true);
    };
    EXPECT_EQ(importFailure(fixture.rendering->uploadGeneratedMedia(fileAsset(small, MediaKind::image), client, workspace)),
        QStringLiteral("Upload refused."));
}

TEST(StoryboardImportQueue, AFailedSaveIsSaidAndTheQueueInMemoryIsKept)
{
    ImportFixture fixture;
    const PendingStoryboardImport pending = fixture.record();
    fixture.model->savedWork().setPendingStoryboardImports({pending});
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(fixture.model->savedWork().pendingStoryboardImportStore().fileURL()));
    fixture.rendering->savePendingStoryboardImports();
    // Just the start is compared, as the rest of the message gives the cause of the failed write.
    EXPECT_TRUE(fixture.model->activityText().startsWith(QStringLiteral("Vemaris could not save its storyboard import queue: ")));
    EXPECT_EQ(fixture.model->savedWork().pendingStoryboardImports(), (std::vector<PendingStoryboardImport>{pending}));
}

TEST(StoryboardImportFollow, CompletedAfterSteadyPollsRemovesTheRecordAndRefreshesTheOpenStoryboard)
{
    ImportFixture fixture;
    fixture.setPolling(5, 4);
    // Matching is case-sensitive: "COMPLETED" does not end the follow, so a third poll is needed
    // to reach "completed".
    fixture.statuses({QStringLiteral(R"({"status":"running"})"), QStringLiteral(R"({"status":"COMPLETED"})"),
        QStringLiteral(R"({"status":"completed"})")});
    // The completed import belongs to the open storyboard, so it is loaded again and the film list
    // has to have an answer.
    fixture.answer("list_films", R"({"films":[]})");
    const PendingStoryboardImport pending = fixture.follow(fixture.record());
    EXPECT_EQ(fixture.statusCalls, 3u);
    EXPECT_EQ(JSONValue(fixture.callsOf("scene_media_import_status")[0].arguments), renderingJSON(R"({"import_id":"imp-1"})"));
    // The first poll at once, then the steady interval between polls.
    EXPECT_EQ(fixture.sleeper->requested(), (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(4000))));
    // The record must be gone from memory and from the file, or the import would be followed again
    // later.
    EXPECT_TRUE(fixture.model->savedWork().pendingStoryboardImports().empty());
    EXPECT_TRUE(fixture.saved().empty());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Scene 3 now uses the render from Alpha Video."));
    EXPECT_EQ(fixture.loads.size(), 1u);

    // The same completion for a storyboard that is not open: the message is still shown, but
    // nothing is loaded.
    ImportFixture closed;
    closed.setPolling(5);
    closed.statuses({QStringLiteral(R"({"status":"completed"})")});
    closed.follow(closed.record("sb-other"));
    EXPECT_TRUE(closed.loads.empty());
    EXPECT_EQ(closed.model->activityText(), QStringLiteral("Scene 3 now uses the render from Alpha Video."));
}

TEST(StoryboardImportFollow, AStoredScenePlaceAtTheEdgeIsNumberedWithoutOverflow)
{
    // A queue file is the person's to edit: its scene place is shown as it was kept, brought into range.
    const std::pair<qint64, const char *> cases[] = {{std::numeric_limits<qint64>::max(), "Scene 2147483648"},
        {std::numeric_limits<qint64>::min(), "Scene 1"}, {-1, "Scene 1"}};
    // The place is brought into 0 to 2147483647 and then one is added in a wider type. So -1
    // becomes 0 and shows as 1, and the largest qint64 becomes 2147483647 and shows as 2147483648,
    // where a 32-bit sum would overflow.
    for (const auto &[position, scene] : cases) {
        SCOPED_TRACE(position);
        ImportFixture fixture;
        fixture.setPolling(5);
        fixture.statuses({QStringLiteral(R"({"status":"completed"})")});
        // A storyboard that is not open keeps the refresh out of this test, so no film list needs
        // to be scripted.
        PendingStoryboardImport pending = fixture.record("sb-other");
        pending.target.scenePosition = position;
        fixture.follow(pending);
        EXPECT_EQ(fixture.model->activityText(), QString::fromLatin1(scene) + QStringLiteral(" now uses the render from Alpha Video."));
    }
}

// Running out of attempts is not a failure: the record stays in the queue file and the person is
// told so. The single "queued" reply repeats for as long as polls are made, so the attempt limit
// is what ends each follow.
TEST(StoryboardImportFollow, PollLimitsKeepTheRecord)
{
    const QString stillSaved = QStringLiteral("The storyboard import is still saved and will continue next time Vemaris opens.");
    struct Case {
        qint64 maxAttempts;
        std::size_t calls;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.maxAttempts);
        ImportFixture fixture;
        fixture.setPolling(each.maxAttempts);
        fixture.statuses({QStringLiteral(R"({"status":"queued"})")});
        const PendingStoryboardImport pending = fixture.follow(fixture.record());
        EXPECT_EQ(fixture.statusCalls, each.calls);
        // Sleeps fall between polls and not after the last one: three polls make two sleeps. Zero
        // attempts is handled apart, since it makes no poll and no sleep, and the subtraction
        // would give -1.
        EXPECT_EQ(fixture.sleeper->sleepCount(), each.calls ? int(each.calls) - 1 : 0);
        EXPECT_EQ(fixture.model->activityText(), stillSaved);
        // Compares the whole record, so every field that takes part in equality must survive the
        // trip through the file.
        EXPECT_EQ(fixture.saved(), (std::vector<PendingStoryboardImport>{pending}));
    }
}

// A "failed" status is the service's final word on the import, so the record is dropped. An error
// result or an unreadable reply says nothing final about it, so the record is kept and can be
// followed again.
TEST(StoryboardImportFollow, FailuresNeedAttention)
{
    const QString attention = QStringLiteral("The render is safe, but its storyboard import needs attention: %1");
    struct Case {
        const char *name;
        const char *reply;
        const char *reason;
        bool kept;
    } cases[] = {
        {"failed with error", R"({"status":"failed","error":"Bad codec."})", "Bad codec.", false},
        {"failed without error", R"({"status":"failed"})", "Storyboard media import failed.", false},
        {"error result", "!Unknown import.", "Unknown import.", true},
        {"unreadable", "not json", "The storyboard service's answer could not be read.", true},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ImportFixture fixture;
        fixture.setPolling(5);
        fixture.statuses({QString::fromUtf8(each.reply)});
        const PendingStoryboardImport pending = fixture.follow(fixture.record());
        // Five attempts are allowed but one is used: none of these replies is retried within the
        // same follow.
        EXPECT_EQ(fixture.statusCalls, 1u);
        // The storyboard's state carries the longer sentence around the reason, while the activity
        // text below holds the bare reason.
        EXPECT_EQ(fixture.projects->storyboardState(),
            StoryboardWorkspaceState::failed(attention.arg(QString::fromUtf8(each.reason))));
        EXPECT_EQ(fixture.model->activityText(), QString::fromUtf8(each.reason));
        EXPECT_EQ(fixture.saved().size(), each.kept ? 1u : 0u);
        EXPECT_EQ(fixture.model->savedWork().pendingStoryboardImports().size(), each.kept ? 1u : 0u);
    }
}

TEST(StoryboardImportFollow, WithoutAClientNothingIsAskedAndCancellationIsSilent)
{
    ImportFixture fixture;
    fixture.setPolling(5);
    fixture.statuses({QStringLiteral(R"({"status":"queued"})")});
    // A random provider ID matches no client of the model, so the follow ends before its first
    // poll and the record stays saved.
    PendingStoryboardImport elsewhere = fixture.record();
    elsewhere.workspaceProviderID = QUuid::createUuid();
    fixture.follow(elsewhere);
    EXPECT_EQ(fixture.statusCalls, 0u);
    EXPECT_EQ(fixture.saved().size(), 1u);

    CancellationSource cancelled;
    // Replaces the counting handler. It cancels while the first poll is being answered and still
    // returns a normal "queued" reply, so the follow has to notice the token by itself.
    fixture.server.handlers[QStringLiteral("scene_media_import_status")] = [&](const auto &) {
        cancelled.cancel();
        return textResult(QStringLiteral(R"({"status":"queued"})"));
    };
    run(fixture.rendering->followStoryboardImport(fixture.record(), cancelled.token()));
    // No message from either follow: this also covers the one without a client, which ran earlier
    // on the same model.
    EXPECT_TRUE(fixture.model->activityText().isEmpty());
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::idle());
}

// Goes through the saved work's resume rather than calling the rendering side directly, which
// proves that the two are connected.
TEST(StoryboardImportFollow, InstalledAsTheCoresFollowOfSavedImports)
{
    ImportFixture fixture;
    fixture.setPolling(5);
    fixture.statuses({QStringLiteral(R"({"status":"completed"})")});
    fixture.answer("list_films", R"({"films":[]})");
    const PendingStoryboardImport pending = fixture.record();
    fixture.model->savedWork().setPendingStoryboardImports({pending});
    fixture.model->savedWork().resumePendingStoryboardImports();
    // A second resume while it runs starts no second follow.
    fixture.model->savedWork().resumePendingStoryboardImports();
    // Resume does not wait for the follow, so the test does. This relies on the ID being active by
    // the time resume returns; otherwise the wait would end at once and the checks below would run
    // too early.
    ASSERT_TRUE(waitUntil([&] { return fixture.model->savedWork().activeStoryboardImportIDs().isEmpty(); }));
    // A second follow would have polled as well, because the scripted reply repeats, so a count of
    // one shows that the second resume was ignored.
    EXPECT_EQ(fixture.statusCalls, 1u);
    EXPECT_TRUE(fixture.model->savedWork().pendingStoryboardImports().empty());
    EXPECT_TRUE(fixture.model->savedWork().storyboardImportTasks().empty());
}
