// Opening a storyboard against scripted replies: the scene paging and its side reads, what a load publishes, quiet
// and refused loads, the board paging, the one-scene reload, the active-work test, the polling start and the
// completion of batch items.
#include "StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

// A page of brief scenes "s<first>"... with the members in `extra`.
QString loadScenesPage(int first, int count, const QString &extra = {}, const QString &sceneExtra = {})
{
    // For example, loadScenesPage(2, 1) gives {"scenes": [{"uid": "s2", "pos": 2}]}. The number in
    // the uid is the scene's offset in the film, so tests can tell pages apart by uid.
    QStringList scenes;
    for (int index = first; index < first + count; ++index) {
        // One arg() call fills both places, so uid and position agree. The closing brace is left
        // off until sceneExtra has been added.
        QString scene = QStringLiteral(R"({"uid": "s%1", "pos": %1)").arg(index);
        if (!sceneExtra.isEmpty())
            scene += u", " + sceneExtra;
        scenes.append(scene + u'}');
    }
    // Also left open, so that members such as next_offset can follow the scenes array.
    QString page = QStringLiteral(R"({"scenes": [%1])").arg(scenes.join(u", "));
    if (!extra.isEmpty())
        page += u", " + extra;
    return page + u'}';
}

QString loadArgumentText(const StoryboardToolCall &call, const char *key)
{
    // A missing argument and one with no plain text both give an empty string. Numbers come back
    // as digits, so a limit of 60 is compared as "60".
    const auto found = call.arguments.find(QString::fromLatin1(key));
    return found == call.arguments.end() ? QString() : found->second.plainText().value_or(QString());
}

qint64 loadOffset(const StoryboardToolCall &call)
{
    // at() throws when the call carries no offset at all. The value -1 marks an offset that is not
    // a number.
    return qint64(call.arguments.at(QStringLiteral("offset")).doubleValue().value_or(-1));
}

// The same tool serves the pages and the single full scene; the "detail" argument tells the two
// apart.
bool isBriefRead(const StoryboardToolCall &call)
{
    return call.name == QLatin1String("read_scenes") && loadArgumentText(call, "detail") == QLatin1String("brief");
}

// A model with the workspace connected (cast and board tools included), film "f1" open and the real load in
// place; the scenes are pages of 60 over `sceneCount` scenes unless a test scripts them.
struct LoadFixture : StoryboardFixture {
    explicit LoadFixture(int sceneCount = 3)
    {
        // With no loader set, loadStoryboard() runs the real load, which is what these tests are
        // about.
        projects->storyboardLoader = nullptr;
        connectWorkspace({"read_characters", "read_reference_board"});
        // A load publishes for the film that is selected, so "f1" must be selected before a test
        // loads it.
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("f1"));
        // Records the request in place of fetching pictures.
        projects->prefetchSceneReferences = [this](QString id, QStringList uids) { prefetches.push_back({id, uids}); };
        // The recorded loop ends at once, so by default no polling stays alive behind a test. The
        // polling test puts in a loop that waits.
        projects->pollStoryboardGenerations = [this](QString id, QSet<QString> uids, QString, CancellationToken token)
            -> QCoro::Task<> {
            polls.push_back({id, uids});
            pollTokens.push_back(token);
            co_return;
        };
        // The members are read through `this` at each call, so a test may set fullScene or
        // sceneExtra after construction. The scene count is copied, because the parameter is gone
        // by the time the handler runs.
        server.handlers[QStringLiteral("read_scenes")] = [this, sceneCount](const StoryboardToolCall &call) {
            // Until a test sets fullScene, the full read is answered with an error object. The
            // load still has to become ready then.
            if (!isBriefRead(call))
                return fullScene ? fullScene(call) : jsonResult(R"({"error": "no full scene"})");
            const qint64 offset = loadOffset(call);
            // With 130 scenes, offsets 0, 60 and 120 give 60, 60 and 10 scenes. The clamp turns an
            // offset past the end into an empty page, not a negative count.
            const int count = int(std::clamp<qint64>(sceneCount - offset, 0, 60));
            // Sent while scenes remain: 60 and then 120 for a film of 130, and nothing with the
            // last page, which ends the paging.
            const QString extra = offset + 60 < sceneCount ? QStringLiteral(R"("next_offset": %1)").arg(offset + 60) : QString();
            return textResult(loadScenesPage(int(offset), count, extra, sceneExtra));
        };
        server.handlers[QStringLiteral("film_status")] = [this](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"status": "%1"})").arg(filmStatus));
        };
        // The bare 7 is not a character and must be skipped, so the cast has two members.
        server.handlers[QStringLiteral("read_characters")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"characters": [{"uid": "c1", "name": "Mara"}, 7, {"uid": "c2", "name": "Ode"}]})");
        };
        // One card but four slots in total, so a test can see that the slot count is read from the
        // reply and not counted from the cards.
        server.handlers[QStringLiteral("read_reference_board")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"cards": [{"id": "r1", "image_url": "https://cdn.example.com/r1.jpg"}], "total_slots": 4})");
        };
    }

    void load(bool quietly = false, std::optional<QString> scene = std::nullopt, const char *id = "f1")
    {
        // Returns when the load has ended, so a test can check the results on the next line.
        run(projects->loadStoryboard(QString::fromLatin1(id), std::move(scene), quietly));
    }

    [[nodiscard]] int count(const std::function<bool(const StoryboardToolCall &)> &which) const
    {
        // Counts over the calls recorded so far. A test that wants one load's calls clears the
        // list first or compares with an earlier count.
        return int(std::count_if(server.calls.begin(), server.calls.end(), which));
    }
    [[nodiscard]] int fullReads() const
    {
        return count([](const StoryboardToolCall &call) {
            return call.name == QLatin1String("read_scenes") && loadArgumentText(call, "detail") == QLatin1String("full");
        });
    }
    [[nodiscard]] int briefReads() const { return count(isBriefRead); }

    struct Prefetch {
        QString id;
        QStringList uids;
    };
    struct Poll {
        QString id;
        QSet<QString> uids;
    };
    // Read afresh for each status call. Changing it between two loads is how a test makes the
    // snapshot differ while the scenes stay the same.
    QString filmStatus = QStringLiteral("ready");
    // Put into each brief scene, so one value here makes the whole film busy or gives each scene
    // dialogue.
    QString sceneExtra;
    std::function<MCPCallResult(const StoryboardToolCall &)> fullScene;
    std::vector<Prefetch> prefetches;
    std::vector<Poll> polls;
    // Filled together with `polls`: the token at an index belongs to the loop at the same index
    // there.
    std::vector<CancellationToken> pollTokens;
};

// Makes a scene-image item. A target from loadSceneTarget with the same scene and storyboard
// completes it, as the batch tests show.
StoryboardBatchItem loadBatchItem(const char *uid, const char *storyboard = "f1")
{
    StoryboardBatchItem item;
    // A new id each time, so two items for the same scene remain distinct and the active id points
    // at exactly one.
    item.id = QUuid::createUuid();
    item.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    item.storyboardID = QString::fromLatin1(storyboard);
    item.targetKind = StoryboardBatchTargetKind::sceneImage;
    item.targetUID = QString::fromLatin1(uid);
    item.sourceToolName = QStringLiteral("render");
    item.prompt = QStringLiteral("a frame");
    return item;
}

// Describes the picture of one scene. It serves both as a pending generation's target and as the
// finished target handed to the batch.
StoryboardAttachmentTarget loadSceneTarget(const char *uid, const char *storyboard = "f1")
{
    StoryboardAttachmentTarget target;
    target.storyboardID = QString::fromLatin1(storyboard);
    target.sceneUID = QString::fromLatin1(uid);
    target.mediaType = StoryboardMediaType::image;
    return target;
}

} // namespace

TEST(StoryboardLoading, ALoudLoadReadsBesideThePagesPublishesSelectsAndHandsOn)
{
    // Chosen to need three pages, the last one short: 60, 60 and 10 scenes.
    LoadFixture fixture(130);
    // Makes each of the 130 scenes busy, so the polling must start and receive 130 uids.
    fixture.sceneExtra = QStringLiteral(R"("video_status": "Processing")");
    // The full scene adds an image prompt that the brief pages do not have. Finding it in the list
    // later proves that the full read was merged.
    fixture.fullScene = [](const StoryboardToolCall &call) {
        EXPECT_EQ(call.arguments.at(QStringLiteral("scene")), JSONValue::object({{"uid", "s0"}}));
        return jsonResult(R"({"scene": {"uid": "s0", "pos": 0, "image_prompt": "A harbour at dawn", "video_status": "Processing"}})");
    };
    // A saved batch of another film: its resumption says so on the status line, after everything else.
    fixture.model->savedWork().setStoryboardBatchItems({loadBatchItem("s1", "f9")});
    QSignalSpy states(fixture.projects, &StoryboardProjects::stateChanged);
    // Keeps the state as it stood at each signal, so an extra or repeated state would show in the
    // comparison below.
    std::vector<StoryboardWorkspaceState> seen;
    QObject::connect(fixture.projects, &StoryboardProjects::stateChanged,
        [&] { seen.push_back(fixture.projects->storyboardState()); });

    fixture.load();

    // The side reads start before the first page; three pages, then the selected scene in full.
    const std::vector<QString> expected{QStringLiteral("film_status"), QStringLiteral("read_characters"),
        QStringLiteral("read_reference_board"), QStringLiteral("read_scenes"), QStringLiteral("read_scenes"),
        QStringLiteral("read_scenes"), QStringLiteral("read_scenes")};
    // Compared in order. A side read started after the first page would fail here even though the
    // counts were right.
    EXPECT_EQ(fixture.server.names(), expected);
    EXPECT_EQ(fixture.briefReads(), 3);
    EXPECT_EQ(fixture.fullReads(), 1);
    // The pages, the side reads and the full read must each be marked as shared.
    for (const auto &call : fixture.server.calls)
        EXPECT_TRUE(call.shared) << call.name.toStdString();
    // Index 0 is the status call, which the order checked above guarantees. It asks for the
    // settings along with the status.
    EXPECT_EQ(fixture.server.calls[0].arguments.at(QStringLiteral("include")),
        JSONValue(JSONValue::Array{JSONValue(QStringLiteral("settings"))}));
    EXPECT_EQ(loadArgumentText(fixture.server.calls[3], "limit"), QStringLiteral("60"));

    // An assertion, because back() on an empty list would be undefined.
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 130u);
    EXPECT_EQ(fixture.projects->storyboardScenes().back().uid, QStringLiteral("s129"));
    ASSERT_TRUE(fixture.projects->storyboardSnapshot());
    EXPECT_EQ(fixture.projects->storyboardSnapshot()->status, QStringLiteral("ready"));
    ASSERT_EQ(fixture.projects->storyboardCharacters().size(), 2u);
    EXPECT_EQ(fixture.projects->storyboardCharacters()[1].name, QStringLiteral("Ode"));
    EXPECT_EQ(fixture.projects->storyboardReferenceBoard().cards.size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardReferenceBoard().slotCount, 4);
    EXPECT_EQ(fixture.projects->selectedStoryboardSceneID(), QStringLiteral("s0"));
    // Two signals in all: reading the selected scene in full does not bring a loading state back.
    EXPECT_EQ(seen, (std::vector{StoryboardWorkspaceState::loading(QStringLiteral("Loading scenes")),
                        StoryboardWorkspaceState::ready()}));
    // The full read replaced the first scene in place; the core's copy follows.
    EXPECT_EQ(fixture.projects->storyboardScenes()[0].imagePrompt, QStringLiteral("A harbour at dawn"));
    // The core keeps its own list of the scenes, which has to hold the same 130.
    EXPECT_EQ(fixture.model->openStoryboard().storyboardScenes().size(), 130u);

    // One request for the whole film, not one for each page.
    ASSERT_EQ(fixture.prefetches.size(), 1u);
    EXPECT_EQ(fixture.prefetches[0].uids.size(), 130);
    EXPECT_EQ(fixture.prefetches[0].uids.front(), QStringLiteral("s0"));
    ASSERT_EQ(fixture.polls.size(), 1u);
    EXPECT_EQ(fixture.polls[0].id, QStringLiteral("f1"));
    // The uids come from the brief pages, where each scene carries the "Processing" status.
    EXPECT_EQ(fixture.polls[0].uids.size(), 130);
    // The saved item belongs to "f9" while "f1" is open, so its batch is not continued and the
    // user is told which film to open.
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Open the storyboard with the saved batch to continue it."));
}

// The next offset is followed when it reads as a whole number greater than the current offset and
// the page held scenes. The text "60" is accepted and 60.9 is cut to 60. Other values end the
// paging without an error, and what was read is published.
TEST(StoryboardLoading, ScenePagingStopsWhereTheNextOffsetSaysSo)
{
    struct Case {
        const char *what;
        const char *nextOffset; // the first page's "next_offset" member, empty for none
        int pages;
        // Compared just in the rows that expect two pages; elsewhere it is a filler.
        qint64 secondOffset;
        // With an empty page even a good offset of 60 must not be followed, or a server could keep
        // the load going without giving scenes.
        bool emptyFirstPage = false;
    };
    const Case cases[] = {
        {"equal offset", R"("next_offset": 0)", 1, 0},
        {"smaller offset", R"("next_offset": -60)", 1, 0},
        {"absent", "", 1, 0},
        {"null", R"("next_offset": null)", 1, 0},
        {"bool", R"("next_offset": true)", 1, 0},
        {"digits as text", R"("next_offset": "60")", 2, 60},
        {"text with a leading space", R"("next_offset": " 60")", 1, 0},
        {"text followed by a letter", R"("next_offset": "60a")", 1, 0},
        {"fraction", R"("next_offset": 60.9)", 2, 60},
        {"beyond 64 bits", R"("next_offset": "1e30")", 1, 0},
        {"not finite", R"("next_offset": "inf")", 1, 0},
        {"empty page", R"("next_offset": 60)", 1, 0, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        LoadFixture fixture;
        fixture.server.handlers[QStringLiteral("read_scenes")] = [&](const StoryboardToolCall &call) {
            if (!isBriefRead(call))
                return jsonResult(R"({})");
            // The first page has two scenes, yet its offset points to 60. The load has to take the
            // server's offset and not work one out from the scene count.
            if (loadOffset(call) == 0)
                return textResult(loadScenesPage(0, testCase.emptyFirstPage ? 0 : 2, QString::fromLatin1(testCase.nextOffset)));
            // Carries no next_offset, so a followed offset leads to exactly one more page.
            return textResult(loadScenesPage(2, 1));
        };
        fixture.load();
        EXPECT_EQ(fixture.briefReads(), testCase.pages);
        if (testCase.pages == 2) {
            const auto second = std::find_if(fixture.server.calls.begin(), fixture.server.calls.end(),
                [](const auto &call) { return isBriefRead(call) && loadOffset(call) != 0; });
            // The iterator is dereferenced on the next line.
            ASSERT_NE(second, fixture.server.calls.end());
            EXPECT_EQ(loadOffset(*second), testCase.secondOffset);
        }
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    }

    // A server that always points further: exactly 50 calls, and the load completes.
    LoadFixture fixture;
    fixture.server.handlers[QStringLiteral("read_scenes")] = [](const StoryboardToolCall &call) {
        if (!isBriefRead(call))
            return jsonResult(R"({})");
        const qint64 offset = loadOffset(call);
        return textResult(loadScenesPage(int(offset), 60, QStringLiteral(R"("next_offset": %1)").arg(offset + 60)));
    };
    fixture.load();
    // The cap ends the paging quietly: 50 pages of 60 give the 3000 scenes checked next, and the
    // film opens with them.
    EXPECT_EQ(fixture.briefReads(), 50);
    EXPECT_EQ(fixture.projects->storyboardScenes().size(), 3000u);
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
}

// "Unchanged" concerns the scenes. The status, cast and board are still read and published and the
// selection still moves, but the full scene read and the prefetch are not repeated.
TEST(StoryboardLoading, AQuietLoadThatFindsTheSameScenesChangesNothingButTheSideReads)
{
    LoadFixture fixture;
    fixture.load();
    ASSERT_EQ(fixture.fullReads(), 1);
    ASSERT_EQ(fixture.prefetches.size(), 1u);
    // Changes the status alone, so the new snapshot can be seen to arrive although the scenes are
    // the same.
    fixture.filmStatus = QStringLiteral("exporting");
    // Saved after the first load and before the line is emptied, so the sentence found later must
    // come from the quiet load.
    fixture.model->savedWork().setStoryboardBatchItems({loadBatchItem("s1", "f9")});
    fixture.model->setActivityText({});

    QSignalSpy states(fixture.projects, &StoryboardProjects::stateChanged);
    // Counted before the quiet load, so the calls of the loud one do not matter.
    const std::size_t callsBefore = fixture.server.calls.size();
    // Asks for another scene than the selected one. The selection follows without a full read of
    // "s2".
    fixture.load(true, QStringLiteral("s2"));

    EXPECT_EQ(states.count(), 0); // no loading state, already ready
    EXPECT_EQ(fixture.fullReads(), 1);
    EXPECT_EQ(fixture.prefetches.size(), 1u);
    EXPECT_EQ(fixture.server.calls.size(), callsBefore + 4); // status, cast, board, one page
    // The snapshot is replaced even on the unchanged path.
    EXPECT_EQ(fixture.projects->storyboardSnapshot()->status, QStringLiteral("exporting"));
    EXPECT_EQ(fixture.projects->selectedStoryboardSceneID(), QStringLiteral("s2"));
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Open the storyboard with the saved batch to continue it."));

    // After a load of another film the same quiet load is not unchanged.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("f2"));
    // The scripted server gives the same scenes for either film. What makes the next load a
    // changed one is the film's id, not the scenes.
    fixture.load(false, std::nullopt, "f2");
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("f1"));
    const int fullBefore = fixture.fullReads();
    fixture.load(true);
    // One full read more than before, although the load is quiet and the scenes have the same
    // content.
    EXPECT_EQ(fixture.fullReads(), fullBefore + 1);

    // Scenes with dialogue carry fresh line ids on every reading, so their quiet reload is never unchanged.
    LoadFixture spoken;
    // Equal text on each read, but not equal scenes once parsed, because each line receives a new
    // id.
    spoken.sceneExtra = QStringLiteral(R"("dialogue": [{"speaker": "Mara", "text": "Now."}])");
    spoken.load(true);
    spoken.load(true);
    EXPECT_EQ(spoken.fullReads(), 2);
    // One prefetch for each load, where the film without dialogue needed a single one for two
    // loads.
    EXPECT_EQ(spoken.prefetches.size(), 2u);
}

// This refusal clears the screens even on a quiet load, unlike an ordinary failure. The code is
// recognised in small letters and in capitals.
TEST(StoryboardLoading, TheServerRefusingTheWorkflowEmptiesTheScreens)
{
    struct Case {
        const char *reply;
        bool quietly;
        // Taken from "output_mode=" in the reply's words: "output_mode=music_clip here" gives
        // "music_clip". A reply that names no mode gives "unsupported".
        const char *mode;
        const char *sentence;
    };
    const Case cases[] = {
        {R"({"error": "unsupported_mode", "detail": "Refused: output_mode=music_clip here"})", false, "music_clip",
            "This project uses the music clip workflow, which is not available in the native Storyboard workspace yet."},
        {R"({"error": "UNSUPPORTED_MODE", "message": "Not here."})", true, "unsupported",
            "This project uses the unsupported workflow, which is not available in the native Storyboard workspace yet."},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.mode);
        LoadFixture fixture;
        // Fills the scenes, cast, board and snapshot first, so that their emptying can be seen.
        fixture.load();
        ASSERT_FALSE(fixture.projects->storyboardScenes().empty());
        fixture.projects->startWatchingStoryboard(QStringLiteral("f1"));
        fixture.server.handlers[QStringLiteral("read_scenes")] = [&](const StoryboardToolCall &) {
            // The second argument marks the reply as a tool error.
            return textResult(QString::fromLatin1(testCase.reply), true);
        };
        fixture.load(testCase.quietly);
        EXPECT_EQ(fixture.projects->storyboardState(),
            StoryboardWorkspaceState::unsupportedMode(QString::fromLatin1(testCase.mode)));
        EXPECT_EQ(fixture.model->activityText(), QString::fromLatin1(testCase.sentence));
        EXPECT_TRUE(fixture.projects->storyboardScenes().empty());
        EXPECT_TRUE(fixture.projects->storyboardCharacters().empty());
        EXPECT_EQ(fixture.projects->storyboardReferenceBoard(), StoryboardReferenceBoard::empty());
        EXPECT_FALSE(fixture.projects->storyboardSnapshot());
        EXPECT_FALSE(fixture.projects->selectedStoryboardSceneID());
        // The film stays selected; just its contents are gone.
        EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("f1"));
    }

    // Without a code the reply's words fail the load; a quiet load keeps the state.
    LoadFixture fixture;
    fixture.server.handlers[QStringLiteral("read_scenes")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("The scenes are resting."), true);
    };
    fixture.load();
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QStringLiteral("The scenes are resting.")));
    // Set by hand, so that the quiet failure below has a ready state to leave alone.
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::ready());
    fixture.model->setActivityText({});
    fixture.load(true);
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    // A quiet failure is told on the activity line and nowhere else.
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("The scenes are resting."));
}

TEST(StoryboardLoading, AnotherFilmOpenedMidLoadGetsNothingAndTheSideReadsEnd)
{
    LoadFixture fixture;
    // The status read waits until the load gives it up.
    bool statusEnded = false;
    auto answer = fixture.projects->callTool;
    // Replaces the whole call path, because a server handler answers at once and could not keep
    // the status call waiting.
    fixture.projects->callTool = [&](std::shared_ptr<MCPClient> /*client*/, StoryboardToolCall call,
                                     CancellationToken token) -> QCoro::Task<MCPCallResult> {
        if (call.name == QLatin1String("film_status")) {
            // Nothing completes this, so the wait can end just by the token being cancelled.
            Completion<MCPCallResult> never;
            try {
                co_return co_await never.wait(token);
            } catch (...) {
                statusEnded = true;
                // Passed on, so the load sees the cancellation as it would from a real call.
                throw;
            }
        }
        // The film changes before the first page is answered. The load therefore gets its scenes
        // while another film is open and must drop them.
        if (isBriefRead(call))
            fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("f2"));
        co_return fixture.server.answer(call);
    };
    fixture.load();
    // The abandoned load has to cancel the side reads it started; otherwise the status call would
    // go on waiting.
    EXPECT_TRUE(statusEnded);
    EXPECT_TRUE(fixture.projects->storyboardScenes().empty());
    EXPECT_FALSE(fixture.projects->storyboardSnapshot());
    EXPECT_TRUE(fixture.projects->storyboardCharacters().empty());
    // The last state it wrote stays: the abandoned load reports neither ready nor failed.
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::loading(QStringLiteral("Loading scenes")));
    EXPECT_TRUE(fixture.prefetches.empty());
    EXPECT_TRUE(fixture.polls.empty());
    EXPECT_TRUE(fixture.model->activityText().isEmpty());
}

// Three outcomes have to be kept apart. A failed board read is told and the load goes on, a status
// error reply or a missing tool keeps the old values silently, and a thrown status call fails the
// load.
TEST(StoryboardLoading, SideReadsThatFailOrAreMissingKeepWhatTheyHad)
{
    // The board fails: its message shows and the load completes with everything else.
    {
        LoadFixture fixture;
        fixture.server.handlers[QStringLiteral("read_reference_board")] = [](const StoryboardToolCall &) {
            return textResult(QStringLiteral("Board offline."), true);
        };
        fixture.load();
        // The server's own words follow a sentence that names the board, so the user can tell
        // which part is missing.
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("The reference board could not be read: Board offline."));
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
        EXPECT_EQ(fixture.projects->storyboardScenes().size(), 3u);
        EXPECT_TRUE(fixture.projects->storyboardSnapshot());
        EXPECT_EQ(fixture.projects->storyboardCharacters().size(), 2u);
    }
    // A status error reply and a server without the cast tool: the earlier values stay, nothing is said.
    {
        LoadFixture fixture;
        fixture.load();
        // A copy taken after the good load, to compare with the snapshot after the bad one.
        const auto snapshot = fixture.projects->storyboardSnapshot();
        fixture.server.handlers[QStringLiteral("film_status")] = [](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"error": "BUSY"})"), true);
        };
        // The same tools without read_characters, so the load has to skip the cast and not call a
        // tool the server lacks.
        fixture.setTools(fixture.workspaceProvider(), {"list_films", "read_scenes", "film_status", "read_reference_board"});
        fixture.model->setActivityText({});
        // Cleared so that the count of read_characters calls covers the second load alone.
        fixture.server.calls.clear();
        fixture.load();
        EXPECT_EQ(fixture.projects->storyboardSnapshot(), snapshot);
        EXPECT_EQ(fixture.projects->storyboardCharacters().size(), 2u);
        EXPECT_EQ(fixture.count([](const auto &call) { return call.name == QLatin1String("read_characters"); }), 0);
        EXPECT_TRUE(fixture.model->activityText().isEmpty());
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    }
    // A thrown status call fails the load; the scenes already published stay.
    {
        LoadFixture fixture;
        // Copied before callTool is replaced, because the new function hands the other calls on to
        // it.
        auto answer = fixture.projects->callTool;
        fixture.projects->callTool = [answer](std::shared_ptr<MCPClient> client, StoryboardToolCall call,
                                         CancellationToken token) -> QCoro::Task<MCPCallResult> {
            // Thrown inside the coroutine, so the load meets the error when it awaits the status
            // and not when it starts the call.
            if (call.name == QLatin1String("film_status"))
                throw MCPClientError::transport(0, QStringLiteral("Status unreachable."));
            auto answering = answer(std::move(client), std::move(call), std::move(token));
            co_return co_await answering;
        };
        fixture.load();
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QStringLiteral("Status unreachable.")));
        // The scenes are published before the status result is awaited, so a late failure does not
        // take them back. Selecting a scene and starting the polling come afterwards and do not
        // happen.
        EXPECT_EQ(fixture.projects->storyboardScenes().size(), 3u);
        EXPECT_FALSE(fixture.projects->selectedStoryboardSceneID());
        EXPECT_TRUE(fixture.polls.empty());
    }
}

TEST(StoryboardLoading, TheBoardPagesUntilItEndsAndRefusesOffsetsItCannotFollow)
{
    // Calls the board reader directly, so the recorded calls are board pages and nothing else. An
    // error it throws comes out through run().
    const auto readBoard = [](LoadFixture &fixture) {
        auto client = fixture.model->clients().at(fixture.workspaceProvider());
        return run(fixture.projects->loadReferenceBoard(client, *fixture.projects->currentStoryboardWorkspace(),
            QStringLiteral("f1")));
    };
    {
        LoadFixture fixture;
        // Cards and slots are gathered over the pages, while the total and the analyzing flag come
        // from the last page: 9 and false are replaced by 5 and true.
        fixture.server.handlers[QStringLiteral("read_reference_board")] = [](const StoryboardToolCall &call) {
            if (loadOffset(call) == 0)
                return jsonResult(R"({"cards": [{"id": "r1"}], "slots": [{"name": "Harbour", "prompt": "A harbour"}],
                    "next_offset": 100, "total_slots": 9, "analyzing": false})");
            return jsonResult(R"({"cards": [{"id": "r2"}], "slots": [{"name": "Ship", "prompt": "A ship"}],
                "total_slots": 5, "analyzing": true})");
        };
        const auto board = readBoard(fixture);
        ASSERT_TRUE(board);
        EXPECT_EQ(board->cards.size(), 2u);
        EXPECT_EQ(board->referenceSlots.size(), 2u);
        EXPECT_EQ(board->slotCount, 5);
        EXPECT_TRUE(board->analyzing);
        EXPECT_EQ(fixture.server.calls.size(), 2u);
        // Board pages hold up to 100 entries, where scene pages hold 60.
        EXPECT_EQ(loadArgumentText(fixture.server.calls[1], "limit"), QStringLiteral("100"));
    }
    // The board is stricter than the scene paging. A fraction or an offset that does not advance
    // is an error here, while scenes cut 60.9 to 60 and stop quietly at an equal offset.
    struct Case {
        const char *what;
        const char *nextOffset;
        // One call means the bad offset was refused without being requested. The endless server is
        // given up after 100 calls, and with an error, whereas the scene paging ends its 50 calls
        // without one.
        int calls;
    };
    const Case cases[] = {
        {"a million", "1000000", 1},
        {"a fraction", "100.5", 1},
        {"its own offset", "0", 1},
        {"always further", nullptr, 100},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        LoadFixture fixture;
        fixture.server.handlers[QStringLiteral("read_reference_board")] = [&](const StoryboardToolCall &call) {
            // A row without an offset always points one page further: 100, 200, 300 and so on.
            const QString next = testCase.nextOffset ? QString::fromLatin1(testCase.nextOffset)
                                                     : QString::number(loadOffset(call) + 100);
            return textResult(QStringLiteral(R"({"cards": [], "next_offset": %1})").arg(next));
        };
        try {
            // The board itself is not needed, since each of these rows must throw.
            readBoard(fixture);
            ADD_FAILURE() << "the board was accepted";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidResponse);
        }
        EXPECT_EQ(int(fixture.server.calls.size()), testCase.calls);
    }
    // Null or a bool ends the board without error.
    LoadFixture fixture;
    fixture.server.handlers[QStringLiteral("read_reference_board")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"cards": [{"id": "r1"}], "next_offset": null})");
    };
    EXPECT_EQ(readBoard(fixture)->cards.size(), 1u);
}

TEST(StoryboardLoading, ReloadingOneSceneReplacesItByIdOnly)
{
    LoadFixture fixture;
    fixture.load();
    // A copy, so the list can be put back before each row and compared with afterwards.
    const auto scenes = fixture.projects->storyboardScenes();
    QSignalSpy changes(fixture.projects, &StoryboardProjects::openStoryboardChanged);

    struct Case {
        const char *what;
        const char *reply;
        bool error;
        // The second row expects index 1, the place of the scene that was passed in, although the
        // reply carries another uid.
        int reloadedIndex; // -1: nothing changes
        const char *activity;
    };
    const Case cases[] = {
        {"no scene in the reply", R"({"ok": true})", false, -1, ""},
        {"another uid, same id passed", R"({"scene": {"uid": "s1-new", "pos": 1}})", false, 1, ""},
        {"failure", "Scene gone.", true, -1, "Could not load scene details: Scene gone."},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Undoes the previous row's replacement, so the rows do not depend on their order.
        fixture.projects->setStoryboardScenes(scenes);
        fixture.model->setActivityText({});
        // Must come after the scenes are reset, or a signal from the reset would count against the
        // reload.
        changes.clear();
        fixture.fullScene = [&](const StoryboardToolCall &) {
            return textResult(QString::fromLatin1(testCase.reply), testCase.error);
        };
        run(fixture.projects->reloadScene(scenes[1]));
        if (testCase.reloadedIndex < 0) {
            EXPECT_EQ(fixture.projects->storyboardScenes(), scenes);
            EXPECT_EQ(changes.count(), 0);
        } else {
            EXPECT_EQ(fixture.projects->storyboardScenes().size(), scenes.size());
            // The place is found by the id of the scene handed in, so a reply with a new uid still
            // replaces it. The list keeps its length.
            EXPECT_EQ(fixture.projects->storyboardScenes()[1].uid, QStringLiteral("s1-new"));
        }
        EXPECT_EQ(fixture.model->activityText(), QString::fromLatin1(testCase.activity));
    }
    // A scene deleted meanwhile stays deleted.
    fixture.projects->setStoryboardScenes({scenes[0], scenes[2]});
    fixture.fullScene = [](const StoryboardToolCall &) { return jsonResult(R"({"scene": {"uid": "s1", "pos": 1}})"); };
    run(fixture.projects->reloadScene(scenes[1]));
    // The reply is good but the list no longer has a scene with that id, so it is dropped and not
    // added again.
    EXPECT_EQ(fixture.projects->storyboardScenes().size(), 2u);
}

TEST(StoryboardLoading, ActiveWorkAndPublishingOnlyOnChange)
{
    // Builds one scene from its statuses. Leaving out the last argument leaves the last-frame
    // member absent, which differs from setting it to "ready".
    const auto scene = [](const char *image, const char *video, const char *audio, const char *lastFrame = nullptr) {
        StoryboardScene made;
        made.uid = made.id = QStringLiteral("s1");
        made.imageStatus = QString::fromLatin1(image);
        made.videoStatus = QString::fromLatin1(video);
        made.audioStatus = QString::fromLatin1(audio);
        // The last frame's status has no field of its own and is read from the card's raw members.
        if (lastFrame)
            made.cardFields[QStringLiteral("last_frame_status")] = JSONValue(QString::fromLatin1(lastFrame));
        return made;
    };
    StoryboardProjectSnapshot assembling;
    // In capitals on purpose: the film's status is compared without regard to case.
    assembling.status = QStringLiteral("ASSEMBLING");
    StoryboardProjectSnapshot writing;
    writing.status = QStringLiteral("writing");
    StoryboardProjectSnapshot ready;
    ready.status = QStringLiteral("ready");
    struct Case {
        const char *what;
        StoryboardScene scene;
        // No snapshot means the film's status is unknown, which by itself is not active work.
        std::optional<StoryboardProjectSnapshot> snapshot;
        bool active;
    };
    // A running voice alone does not count as active work; the picture, the clip, the last frame
    // and the film's own status do.
    const Case cases[] = {
        {"nothing running", scene("ready", "ready", "ready"), ready, false},
        {"no snapshot, nothing running", scene("ready", "ready", "ready"), std::nullopt, false},
        {"assembling in capitals", scene("ready", "ready", "ready"), assembling, true},
        {"still being written", scene("ready", "ready", "ready"), writing, true},
        {"clip processing", scene("ready", "Processing", "ready"), ready, true},
        {"frame queued", scene("QUEUED", "ready", "ready"), ready, true},
        {"only the voice", scene("ready", "ready", "generating"), ready, false},
        {"last frame running", scene("ready", "ready", "ready", "Running"), ready, true},
        {"last frame done", scene("ready", "ready", "ready", "done"), ready, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        LoadFixture fixture;
        fixture.projects->setStoryboardScenes({testCase.scene});
        fixture.projects->setStoryboardSnapshot(testCase.snapshot);
        EXPECT_EQ(fixture.projects->hasActiveStoryboardWork(), testCase.active);
    }
    // A started generation for the scene's frame makes it busy, one for another scene does not.
    LoadFixture fixture;
    fixture.projects->setStoryboardScenes({scene("ready", "ready", "ready")});
    PendingGeneration pending;
    // Aimed at a scene other than the one in the list, so it must not count.
    pending.storyboardTarget = loadSceneTarget("s2");
    fixture.model->savedWork().setPendingGenerations({pending});
    EXPECT_FALSE(fixture.projects->hasActiveStoryboardWork());
    // Same generation, now aimed at "s1". The statuses still say "ready", so the saved generation
    // alone makes the film busy.
    pending.storyboardTarget = loadSceneTarget("s1");
    fixture.model->savedWork().setPendingGenerations({pending});
    EXPECT_TRUE(fixture.projects->hasActiveStoryboardWork());

    // Equal values are not written again.
    QSignalSpy changes(fixture.projects, &StoryboardProjects::openStoryboardChanged);
    // Nothing has been loaded in this fixture, so these three values are the ones it already
    // holds.
    fixture.projects->setStoryboardSnapshot(std::nullopt);
    fixture.projects->setStoryboardReferenceBoard(StoryboardReferenceBoard::empty());
    fixture.projects->setSelectedStoryboardSceneID(std::nullopt);
    EXPECT_EQ(changes.count(), 0);
    fixture.projects->setSelectedStoryboardSceneID(QStringLiteral("s1"));
    fixture.projects->setSelectedStoryboardSceneID(QStringLiteral("s1"));
    fixture.projects->setStoryboardSnapshot(ready);
    fixture.projects->setStoryboardSnapshot(ready);
    // One signal for the selection and one for the snapshot. The repeated calls add none.
    EXPECT_EQ(changes.count(), 2);
}

// The loop starts for a busy picture or clip, with the status compared without regard to case. A
// queued voice does not start it, and "failed" counts as finished.
TEST(StoryboardPolling, StartsOneLoopPerStoryboardForBusyFramesAndClips)
{
    struct Case {
        const char *what;
        const char *image;
        const char *video;
        const char *audio;
        bool starts;
    };
    const Case cases[] = {
        {"nothing busy", "ready", "failed", "ready", false},
        {"clip Processing", "ready", "Processing", "ready", true},
        {"frame RUNNING", "RUNNING", "ready", "ready", true},
        {"frame generating", "generating", "ready", "ready", true},
        {"only the voice", "ready", "ready", "queued", false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        LoadFixture fixture;
        StoryboardScene scene;
        scene.uid = scene.id = QStringLiteral("s1");
        scene.imageStatus = QString::fromLatin1(testCase.image);
        scene.videoStatus = QString::fromLatin1(testCase.video);
        scene.audioStatus = QString::fromLatin1(testCase.audio);
        fixture.projects->setStoryboardScenes({scene});
        fixture.projects->startStoryboardGenerationPolling(QStringLiteral("f1"));
        // The fixture's loop writes its entry as soon as it is called, so the count tells at once
        // whether one was started.
        EXPECT_EQ(fixture.polls.size(), testCase.starts ? 1u : 0u);
    }

    // A loop that runs until cancelled: a second start for the same film changes nothing, another film replaces it.
    LoadFixture fixture;
    Completion<> released;
    // Stays alive until it is cancelled or released, so a second start can meet a loop that is
    // still running.
    fixture.projects->pollStoryboardGenerations = [&](QString id, QSet<QString> uids, QString,
                                                      CancellationToken token) -> QCoro::Task<> {
        fixture.polls.push_back({id, uids});
        fixture.pollTokens.push_back(token);
        co_await released.wait(token);
    };
    StoryboardScene busy;
    busy.uid = busy.id = QStringLiteral("s1");
    busy.videoStatus = QStringLiteral("queued");
    fixture.projects->setStoryboardScenes({busy});
    fixture.projects->startStoryboardGenerationPolling(QStringLiteral("f1"));
    // Same film and the loop still running, so this must not add a second one.
    fixture.projects->startStoryboardGenerationPolling(QStringLiteral("f1"));
    ASSERT_EQ(fixture.polls.size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardGenerationPollingID(), QStringLiteral("f1"));
    // The scenes in place are still the busy one, so the new film has a reason to poll. The old
    // loop is cancelled, because just one film is polled at a time.
    fixture.projects->startStoryboardGenerationPolling(QStringLiteral("f2"));
    ASSERT_EQ(fixture.polls.size(), 2u);
    EXPECT_TRUE(fixture.pollTokens[0].isCancelled());
    EXPECT_FALSE(fixture.pollTokens[1].isCancelled());
    // The cancelled loop's end does not clear its successor.
    EXPECT_TRUE(waitUntil([&] { return fixture.projects->storyboardGenerationPollingID() == QStringLiteral("f2"); }));
    // Gives the cancelled loop a chance to finish its ending. If that ending cleared the id
    // without looking whose it was, the check below would fail.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.projects->storyboardGenerationPollingID(), QStringLiteral("f2"));
    // The loop that ends by itself forgets its storyboard.
    released.complete();
    // The id must be cleared when a loop ends, or a later start for the same film would be taken
    // for a repeat.
    EXPECT_TRUE(waitUntil([&] { return !fixture.projects->storyboardGenerationPollingID(); }));
}

TEST(StoryboardBatchCompletion, TakesTheActiveItemOffSavesAndCarriesOn)
{
    // The path lies in the account's folder, which differs for each fixture's model, so it is
    // asked for each time.
    const auto batchFile = [](LoadFixture &fixture) {
        return QDir(fixture.model->folders().accountFolder()).filePath(QString::fromLatin1(kStoryboardBatchFileName));
    };
    // No value means that there is no file, which is different from a file holding an empty list.
    // The tests rely on telling these apart.
    const auto savedItems = [&](LoadFixture &fixture) {
        QFile file(batchFile(fixture));
        if (!file.open(QIODevice::ReadOnly))
            return std::optional<JSONValue>();
        return std::optional(JSONValue::parse(file.readAll()));
    };

    // A target of another scene than the active item: nothing changes, nothing is written.
    {
        LoadFixture fixture;
        auto &saved = fixture.model->savedWork();
        const auto item = loadBatchItem("s1");
        saved.setStoryboardBatchItems({item});
        // An item is completed just when it is the active one and its target matches, so both the
        // queue and the active id have to be set.
        saved.setActiveStoryboardBatchItemID(item.id);
        run(fixture.projects->completeStoryboardBatchItem(loadSceneTarget("s2")));
        EXPECT_EQ(saved.storyboardBatchItems().size(), 1u);
        EXPECT_EQ(saved.activeStoryboardBatchItemID(), item.id);
        // Setting the queue and the active id has written nothing either, so a file here could
        // come just from the completion.
        EXPECT_FALSE(QFile::exists(batchFile(fixture)));
    }
    // The last item: an empty list on disk, the approval cleared and the batch called complete.
    {
        LoadFixture fixture;
        auto &saved = fixture.model->savedWork();
        const auto item = loadBatchItem("s1");
        saved.setStoryboardBatchItems({item});
        saved.setActiveStoryboardBatchItemID(item.id);
        // The approval holds for one batch. It must not remain and cover the cost of the next one.
        fixture.projects->setBatchApprovedCredits(40.0);
        run(fixture.projects->completeStoryboardBatchItem(loadSceneTarget("s1")));
        EXPECT_TRUE(saved.storyboardBatchItems().empty());
        EXPECT_FALSE(saved.activeStoryboardBatchItemID());
        // The empty queue is written as [] and the file is kept. Otherwise the finished item would
        // come back at the next start.
        EXPECT_EQ(savedItems(fixture), JSONValue(JSONValue::Array{}));
        EXPECT_FALSE(fixture.projects->batchApprovedCredits());
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("The storyboard batch is complete."));
    }
    // Two more queued: the file lists them and the next one starts after the pause.
    {
        LoadFixture fixture;
        // The film has to be loaded, because the next item needs its scene: with no scenes nothing
        // would start.
        fixture.load();
        auto &saved = fixture.model->savedWork();
        const auto first = loadBatchItem("s0");
        const auto second = loadBatchItem("s1");
        const auto third = loadBatchItem("s2");
        saved.setStoryboardBatchItems({first, second, third});
        saved.setActiveStoryboardBatchItemID(first.id);
        auto *sleeper = dynamic_cast<TestSleeper *>(fixture.model->environment().sleeper.get());
        ASSERT_NE(sleeper, nullptr);
        // Taken after the load, so sleeps made by the load are not counted.
        const int sleepsBefore = sleeper->sleepCount();
        run(fixture.projects->completeStoryboardBatchItem(loadSceneTarget("s0")));
        const auto file = savedItems(fixture);
        ASSERT_TRUE(file && file->asArray());
        // The file already lacks the finished item before the next one starts, so an interruption
        // in the pause would not run it again.
        EXPECT_EQ(file->asArray()->size(), 2u);
        // During the pause no item is active.
        EXPECT_FALSE(saved.activeStoryboardBatchItemID());
        EXPECT_TRUE(waitUntil([&] { return saved.activeStoryboardBatchItemID() == second.id; }));
        // A single pause between two items. The test sleeper records the length asked for, so the
        // 350 ms are checked without measuring time.
        EXPECT_EQ(sleeper->sleepCount(), sleepsBefore + 1);
        EXPECT_EQ(sleeper->requested().back(), std::chrono::milliseconds(350));
    }
}

// A failed save must not hold the queue back. The list in memory moves on, the failure is told
// once, and a later change tries the save again.
TEST(StoryboardBatchCompletion, ABatchThatCannotBeSavedIsSaidOnceAndSavedAtTheNextChange)
{
    LoadFixture fixture;
    auto &saved = fixture.model->savedWork();
    const QString path = QDir(fixture.model->folders().accountFolder()).filePath(QString::fromLatin1(kStoryboardBatchFileName));
    // A folder where the file belongs: no file can replace it.
    ASSERT_TRUE(QDir().mkpath(path));
    const auto first = loadBatchItem("s1");
    const auto second = loadBatchItem("s2");
    saved.setStoryboardBatchItems({first, second});
    saved.setActiveStoryboardBatchItemID(first.id);
    run(fixture.projects->completeStoryboardBatchItem(loadSceneTarget("s1")));
    // The finished item is gone from memory although the file could not be written.
    EXPECT_EQ(saved.storyboardBatchItems(), std::vector{second});
    // The pause before the next item passes (the open film has no scenes, so nothing starts).
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(50));
    // Just the beginning is compared, because the reason that follows depends on the system.
    EXPECT_TRUE(fixture.model->activityText().startsWith(QStringLiteral("Vemaris could not save its storyboard batch: ")))
        << fixture.model->activityText().toStdString();

    // Still failing: not said again.
    fixture.model->setActivityText(QStringLiteral("quiet"));
    // This change makes another attempt to save while the folder is still in the way. The text set
    // above would be replaced if the failure were told again.
    saved.setActiveStoryboardBatchItemID(second.id);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("quiet"));

    // The way clear, the next change saves the queue.
    ASSERT_TRUE(QDir(path).removeRecursively());
    // Clearing the active id is enough of a change to bring the overdue save; the list itself is
    // not touched.
    saved.setActiveStoryboardBatchItemID(std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JSONValue stored = JSONValue::parse(file.readAll());
    ASSERT_TRUE(stored.asArray());
    // The saved list holds the second item alone, so the late save wrote the current queue and not
    // the one that first failed.
    EXPECT_EQ(stored.asArray()->size(), 1u);
}
