// Following jobs on the stand-in: the polling schedule and progress, the provider's failed and completed answers,
// used-up polls, and a job that survives the model being dropped mid-render.
#include "tests/generation/runs/RunsServiceSupport.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using std::chrono::milliseconds;

// Starts a job on the stand-in through the provider's client and queues it as a start answer would.
PendingGeneration queuedJob(RunsServiceFixture &runs, CreationKind kind)
{
    // Music gets its own tool; any other kind passed in is started as a video.
    const char *tool = kind == CreationKind::music ? "generate_music" : "generate_video";
    // One set of arguments serves both tools, which is why the text is there under prompt and
    // under text_prompt.
    JSONValue::Object arguments{{QStringLiteral("prompt"), JSONValue(QStringLiteral("a tune"))},
        {QStringLiteral("text_prompt"), JSONValue(QStringLiteral("a clip"))}, {QStringLiteral("model"), JSONValue(QStringLiteral("veo-3"))}};
    const auto client = runs.model().clients().at(runs.provider.id);
    const MCPCallResult started = run(client->callTool(QString::fromLatin1(tool), arguments));
    PendingGeneration pending = pendingGeneration(runs.provider.id, QStringLiteral("Stand-in"), kind);
    // The id is made by the service when the job starts, so it is read from the answer's JSON
    // text. The answer must hold job_id as a string, as the value is used without a check.
    pending.jobID = *JSONValue::parse(started.text().toUtf8())[QStringLiteral("job_id")].asString();
    pending.statusToolName = QStringLiteral("get_generation_status");
    // The same id goes into the arguments of the status call, so that polling asks about this job.
    pending.statusArguments = {{QStringLiteral("job_id"), JSONValue(pending.jobID)}};
    // Queued before tracking begins, so the tests can tell whether tracking kept the job or took
    // it out. The caller gets a copy with the same id.
    runs.runs->addPendingGeneration(pending);
    return pending;
}

// Changes a copy of the configuration and sets it back whole, which leaves the other routing
// settings as they were. The tests call it before tracking starts.
void setPolling(RunsServiceFixture &runs, qint64 maxAttempts, qint64 fastAttempts, qint64 progressAttempts)
{
    TessaryRemoteConfiguration document = runs.model().configuration();
    // The fixed 1 and 3 are the fast and the steady wait in seconds; they come back below as waits
    // of 1000 and 3000 milliseconds.
    document.routing.polling = PollingConfiguration{maxAttempts, fastAttempts, 1, 3, progressAttempts};
    runs.model().setConfiguration(document);
}

// Tracks to the end; the thrown text, or none when the job was delivered.
std::optional<QString> trackToTheEnd(RunsServiceFixture &runs, const PendingGeneration &pending, bool resumed)
{
    // Catches MCPClientError alone, so a failure of another type still breaks the test instead of
    // passing as an expected text.
    try {
        run(runs.runs->track(pending, runs.model().clients().at(runs.provider.id), resumed));
        return std::nullopt;
    } catch (const MCPClientError &error) {
        return error.message();
    }
}

// The cast is unchecked: it holds as long as the fixture's environment is built with a
// TestSleeper. The tests use it to read the waits that were asked for.
TestSleeper &sleeperOf(RunsServiceFixture &runs)
{
    return static_cast<TestSleeper &>(*runs.model().environment().sleeper);
}

} // namespace

// The service answers "running" to each poll, so tracking uses up its 4 attempts and ends with the
// text that the work is still going on.
TEST(GenerationTrackingService, PollingScheduleAndProgress)
{
    const QString stillRendering =
        QStringLiteral("Stand-in is still rendering. The generation remains saved and Vemaris will check it again.");
    const struct {
        const char *name;
        bool resumed;
        qint64 fastAttempts;
        qint64 progressAttempts;
        // Poll n waits 1 s while n is below fastAttempts, and 3 s from there on. With 3 fast
        // attempts, polls 1 and 2 wait 1 s and polls 3 and 4 wait 3 s. A resumed job skips the
        // wait before poll 1, which leaves 1, 3, 3. With 1 fast attempt no poll is below it, so
        // the four waits are 3 s.
        std::vector<milliseconds> waits;
        // Poll n shows n divided by progressAttempts, held at 0.95 so that unfinished work does
        // not look done. With 4, polls 1 to 3 give 0.25, 0.5 and 0.75, and poll 4 gives 0.95
        // instead of 1.
        std::vector<double> progress;
    } cases[] = {
        {"new job: fast, then steady", false, 3, 10, {milliseconds(1000), milliseconds(1000), milliseconds(3000), milliseconds(3000)},
            {0.1, 0.2, 0.3, 0.4}},
        {"resumed: polls at once", true, 3, 4, {milliseconds(1000), milliseconds(3000), milliseconds(3000)}, {0.25, 0.5, 0.75, 0.95}},
        {"no fast attempts, no progress divisor", false, 1, 1, {milliseconds(3000), milliseconds(3000), milliseconds(3000), milliseconds(3000)},
            {0.95}}, // published once: it does not change
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationStatus"), QStringLiteral("running")}});
        setPolling(runs, 4, testCase.fastAttempts, testCase.progressAttempts);
        // A music job, because a video job leaves the generation state alone until it is delivered
        // and would show no progress here.
        const auto pending = queuedJob(runs, CreationKind::music);
        std::vector<double> progress;
        QObject::connect(&runs.model(), &AppModel::generationChanged, [&] {
            const auto &state = runs.model().generationState();
            if (state.which == GenerationState::Case::running && state.progress)
                progress.push_back(*state.progress);
        });
        // Counted after the setup and before tracking, so that waits asked for while connecting
        // are left out of the comparison.
        const int sleepsBefore = sleeperOf(runs).sleepCount();
        EXPECT_EQ(trackToTheEnd(runs, pending, testCase.resumed), stillRendering);
        const auto &requested = sleeperOf(runs).requested();
        EXPECT_EQ(std::vector<milliseconds>(requested.begin() + sleepsBefore, requested.end()), testCase.waits);
        // The doubles are compared exactly. 3 divided by 10 is the same double as 0.3, while
        // adding 0.1 three times is not, so progress has to come from a division.
        EXPECT_EQ(progress, testCase.progress);
        EXPECT_EQ(runs.model().savedWork().pendingGenerationStore().load().size(), 1u) << "still saved";
        // Four polls in the resumed case too, though it has three waits: the limit counts
        // questions, not pauses.
        EXPECT_EQ(runs.toolCalls("get_generation_status").size(), 4u);
    }
}

// Sets the ends of a job side by side. Delivery, a failed status and a finished job without media
// take it out of the queue; error answers leave it there, marked as stalled.
TEST(GenerationTrackingService, AnswersThatEndTheJob)
{
    const struct {
        const char *name;
        const char *status;
        CreationKind kind;
        // %1 stands where the job id belongs, as the id is not known until the job has started.
        std::optional<QString> thrown;
        size_t queued;
        size_t assets;
        // Below the limit of 4 when an answer settles the matter: the failed status at poll 1, the
        // media at poll 3. A job finished without media, or an error, is asked about again until
        // the 4 are used up.
        size_t polls;
    } cases[] = {
        {"completed with media after two answers", "steps", CreationKind::video, std::nullopt, 0, 1, 3},
        {"a failed status leaves the queue", "failed", CreationKind::video,
            MCPClientError::transport(0, QStringLiteral(R"({"status":"Failed","job_id":"%1","reason":"the engine refused the prompt"})")).message(), 0, 0, 1},
        {"completed without media through every poll", "completedWithoutMedia", CreationKind::video,
            QStringLiteral("Stand-in finished the job but returned no media."), 0, 0, 4},
        {"error answers through every poll keep the job, no longer followed", "error", CreationKind::video,
            MCPClientError::transport(0, QStringLiteral("Stand-in could not say how the work is going, so Vemaris stopped "
                                                        "asking. It stays saved; Check again asks again. "
                                                        R"(({"error":"status unavailable"}))")).message(), 1, 0, 4},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationStatus"), QString::fromLatin1(testCase.status)}});
        setPolling(runs, 4, 2, 4);
        const auto pending = queuedJob(runs, testCase.kind);
        // Taken once the job is queued, as the text to compare with when nothing is delivered.
        // Delivery leaves the text empty instead.
        const QString state = runs.model().generationState().text;
        auto thrown = trackToTheEnd(runs, pending, true);
        if (thrown)
            thrown->replace(pending.jobID, QStringLiteral("%1"));
        EXPECT_EQ(thrown.value_or(QString()).toStdString(), testCase.thrown.value_or(QString()).toStdString());
        EXPECT_EQ(runs.model().savedWork().pendingGenerations().size(), testCase.queued);
        // Memory and disk are checked apart, since a job gone from the list but still in the store
        // would come back at the next launch.
        EXPECT_EQ(runs.model().savedWork().pendingGenerationStore().load().size(), testCase.queued);
        EXPECT_EQ(runs.model().library().assets().size(), testCase.assets);
        EXPECT_EQ(runs.toolCalls("get_generation_status").size(), testCase.polls);
        EXPECT_EQ(runs.model().savedWork().stalledGenerationIDs().contains(pending.id),
            QString::fromLatin1(testCase.status) == QLatin1String("error"));
        EXPECT_EQ(runs.model().generationState().text, testCase.assets ? QString() : state)
            << "a video job leaves the state alone until it is delivered";
    }
}

// Speech goes through generate, which here returns after the media has arrived: the result is
// checked straight after, with no waiting loop.
TEST(GenerationTrackingService, ASpeechRunWaitsForItsMedia)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationStatus"), QStringLiteral("steps")}});
    TessaryRemoteConfiguration document = runs.model().configuration();
    // Names the tool to ask about a speech job. It is set before the run, which needs it to follow
    // the job it gets.
    document.routing.results.statusToolNames[QStringLiteral("Speech")] = {QStringLiteral("get_generation_status")};
    runs.model().setConfiguration(document);
    GenerationDraft draft = runs.model().draft();
    draft.kind = CreationKind::speech;
    draft.prompt = QStringLiteral("Hello there");
    draft.voiceID = QStringLiteral("narrator");
    runs.model().setDraft(draft);
    run(runs.runs->generate());
    EXPECT_EQ(runs.model().generationState(), GenerationState::completed()) << runs.model().generationState().text.toStdString();
    EXPECT_EQ(runs.model().library().assets().size(), 1u);
    EXPECT_TRUE(runs.model().savedWork().pendingGenerations().empty());
    EXPECT_TRUE(runs.model().savedWork().activeTrackingIDs().isEmpty());
    // One call in spite of several polls: waiting must not start the paid work a second time.
    EXPECT_EQ(runs.toolCalls("generate_speech").size(), 1u);
}

TEST(GenerationTrackingService, AJobSurvivesTheModelAndIsDeliveredOnce)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationStatus"), QStringLiteral("running")}});
    runs.videoDraft();
    // Returns while the job is still being followed in the background, so the test waits for the
    // first poll to be seen by the service.
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.toolCalls("get_generation_status").size() >= 1; }, std::chrono::seconds(20)))
        << "the recovery task polls the job";
    ASSERT_EQ(runs.model().savedWork().pendingGenerations().size(), 1u);
    // A copy, not a reference, because the model that owns the queue is destroyed next and the job
    // is compared again afterwards.
    const PendingGeneration pending = runs.model().savedWork().pendingGenerations().front();

    // Dropped mid-render; the next model on the same folder finds the job and resumes it once connected.
    runs.fixture.features.reset();
    // From here until they are set again below, runs.connections and runs.runs still point at what
    // was built for the dropped model and must not be used.
    runs.fixture.model.reset();
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("generationStatus"), QStringLiteral("completed")}});
    // Counted with no model running, so no poll of the old one can slip in between this number and
    // the check at the end.
    const size_t pollsBefore = runs.toolCalls("get_generation_status").size();
    runs.connections = &runs.fixture.start();
    runs.runs = GenerationRuns::attach(runs.model());
    // The provider is put back if the new model does not know it, as the job can be resumed only
    // through its own provider.
    if (!runs.model().provider(runs.provider.id)) {
        auto list = runs.model().providers();
        list.push_back(runs.provider);
        runs.model().setProviders(list);
    }
    // The queue is read from disk before connecting, since it is the connection that resumes the
    // jobs found in it.
    runs.model().savedWork().restoreQueues();
    ASSERT_EQ(runs.model().savedWork().pendingGenerations(), std::vector<PendingGeneration>{pending});
    run(runs.connections->connect(runs.provider.id, runs.fixture.key(), true));
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().pendingGenerations().empty(); }, std::chrono::seconds(20)));
    // The job leaves the queue and the list of followed jobs in separate steps, so both are waited
    // for before the results are counted.
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().activeTrackingIDs().isEmpty(); }, std::chrono::seconds(20)));

    ASSERT_EQ(runs.model().library().assets().size(), 1u);
    // The asset carries the id of the job queued before the drop, which shows that the old job was
    // delivered and no new one started.
    EXPECT_EQ(runs.model().library().assets().front().generationID, pending.id);
    // A resumed job polls without waiting first, and the service now answers "completed", so one
    // question is enough.
    EXPECT_EQ(runs.toolCalls("get_generation_status").size(), pollsBefore + 1) << "one poll delivered it";
    EXPECT_TRUE(runs.model().savedWork().pendingGenerationStore().load().empty());
    EXPECT_EQ(runs.model().library().assetStore().load().size(), 1u);
}
