// The scene editor's state: its rules (first tab, prompt height, status labels, unsaved changes) and the model over
// fake services: the load and source settling, the prices and their stale answers, the deletion.
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "tests/support/TestSupport.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// The id equals the uid, so copies made with the same name count as one scene: FakeSceneBoard
// matches a refreshed scene to the listed one by this id.
StoryboardScene detailScene(const char *uid, qint64 position = 0)
{
    StoryboardScene made;
    made.uid = QString::fromLatin1(uid);
    made.id = made.uid;
    made.position = position;
    made.imagePrompt = QStringLiteral("A lighthouse at dusk");
    made.videoPrompt = QStringLiteral("Slow push in");
    made.duration = 5;
    made.inFrame = {QStringLiteral("Ada")};
    made.referenceMode = QStringLiteral("auto");
    return made;
}

// Scenes name their cast by name while SceneEdits holds character ids, so this list is what turns
// "Ada" in a scene's inFrame into "c-ada" in the edits.
std::vector<StoryboardCharacter> detailCast()
{
    StoryboardCharacter ada;
    ada.id = QStringLiteral("c-ada");
    ada.name = QStringLiteral("Ada");
    StoryboardCharacter bo;
    bo.id = QStringLiteral("c-bo");
    bo.name = QStringLiteral("Bo");
    return {ada, bo};
}

// Provider and model are the same for each option, so the tool name alone has to make two
// identities differ.
GenerationSourceOption detailOption(const char *tool)
{
    GenerationSourceOption made;
    made.providerID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    made.toolName = QString::fromLatin1(tool);
    made.model = QStringLiteral("m");
    return made;
}

// The tests below see a price asked while this source is chosen and none while kDetailOther is, so
// the choice between the two switches the asking on and off.
const GenerationSourceOption kDetailEngine = detailOption(kProjectEngineToolName);
const GenerationSourceOption kDetailOther = detailOption("make_image");

// The storyboard behind the fakes; prices answer when the test says so.
struct FakeSceneBoard {
    std::vector<StoryboardScene> scenes;
    // When set, reloadScene writes it over the listed scene with the same id. When unset, a reload
    // succeeds and leaves the list as it was.
    std::optional<StoryboardScene> refreshed;
    bool reloadFails = false;
    // Kept in the order asked and left open until answer() or the destructor finishes them. The
    // shared pointer lets the list grow while a waiting coroutine still holds its own promise.
    std::vector<std::pair<StoryboardMediaType, std::shared_ptr<QPromise<double>>>> quotes;
    int deletes = 0;
    bool deleteAnswer = true;
    QString selected;
    // Counts the quote coroutines that have not yet run past their wait. It is shared so that each
    // of them can count down through its own copy, without reaching into the board.
    std::shared_ptr<int> pendingQuotes = std::make_shared<int>(0);

    // Quotes left open end (with a price nobody takes) before the board goes.
    ~FakeSceneBoard()
    {
        // A coroutine waiting for an open quote would stay suspended, so each open promise gets a
        // result and is finished. In these tests the model is declared after the board and is
        // therefore gone by now, so nobody reads the 0.
        for (auto &[kind, promise] : quotes) {
            if (!promise->future().isFinished()) {
                promise->addResult(0);
                promise->finish();
            }
        }
        // Finishing a promise does not resume its waiter on the spot, so the events have to run
        // until each coroutine has counted itself out. One that stays behind fails the test here.
        EXPECT_TRUE(waitUntil([pending = pendingQuotes] { return *pending == 0; }));
    }

    // The functions hold a pointer to this board, so it must stay where it is and outlive the
    // model that gets them. A test can still change the board's fields later, since they are read
    // at each call.
    SceneDetailModel::Services services()
    {
        SceneDetailModel::Services made;
        made.selectScene = [this](QString id) { selected = id; };
        // The body is a coroutine because of its co_return, so the exception is kept in the task
        // and comes out where the model awaits it, not at the call itself.
        made.reloadScene = [this](StoryboardScene) -> QCoro::Task<> {
            if (reloadFails)
                throw std::runtime_error("offline");
            if (refreshed) {
                // The new scene is put into the list and not returned, so the model sees it by
                // reading scenes() again after the reload.
                for (StoryboardScene &held : scenes) {
                    if (held.id == refreshed->id)
                        held = *refreshed;
                }
            }
            co_return;
        };
        made.scenes = [this] { return scenes; };
        made.characters = [] { return detailCast(); };
        made.quoteSceneStart = [this](StoryboardScene, StoryboardMediaType kind) -> QCoro::Task<double> {
            auto promise = std::make_shared<QPromise<double>>();
            promise->start();
            quotes.emplace_back(kind, promise);
            // A copy in the coroutine's own frame. After the wait the code uses this and the local
            // future alone, so it can finish even if the function object that holds the captures
            // is already gone.
            const std::shared_ptr<int> pending = pendingQuotes;
            ++*pending;
            QFuture<double> future = promise->future();
            co_await future;
            --*pending;
            co_return future.result();
        };
        made.deleteScene = [this](StoryboardScene) -> QCoro::Task<bool> {
            ++deletes;
            co_return deleteAnswer;
        };
        return made;
    }

    // Answers the last quote asked of a kind.
    void answer(StoryboardMediaType kind, double price)
    {
        // The search runs from the newest quote back and passes finished ones. With two open
        // quotes of one kind the later is answered and the earlier stays open for the next call.
        for (auto it = quotes.rbegin(); it != quotes.rend(); ++it) {
            if (it->first == kind && !it->second->future().isFinished()) {
                it->second->addResult(price);
                it->second->finish();
                return;
            }
        }
        // Marks the test as failed but lets it run on, so a wrong expectation about what was asked
        // shows up here and not as a wait that times out.
        ADD_FAILURE() << "no open quote";
    }
};

// No source id is given, so the load settles on the first option of each list, the engine. That is
// why a plain load is followed by two price questions, one per medium.
SceneDetailModel::Setup detailSetup(StoryboardScene opened, bool embedded = false)
{
    SceneDetailModel::Setup made;
    made.scene = std::move(opened);
    made.imageSources = {kDetailEngine, kDetailOther};
    made.videoSources = {kDetailEngine, kDetailOther};
    made.embedded = embedded;
    return made;
}

} // namespace

// --- Rules

TEST(SceneDetailRules, FirstTabFollowsTheActiveStepAndTheForm)
{
    struct Case {
        const char *step;
        bool embedded;
        SceneInspectorTab tab;
    };
    const Case cases[] = {
        {"frames", false, SceneInspectorTab::media},
        {"videos", false, SceneInspectorTab::media},
        {"voice", false, SceneInspectorTab::audio},
        {"export", false, SceneInspectorTab::content},
        {"frames", true, SceneInspectorTab::media},
        {"videos", true, SceneInspectorTab::content},
        {"voice", true, SceneInspectorTab::content},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firstSceneTab(QString::fromLatin1(c.step), c.embedded), c.tab) << c.step << c.embedded;
}

// The expected heights fit 18 plus 16 for each row, with the rows held between 5 and 12: 5 rows
// give 98, 6 give 114 and 12 give 210.
TEST(SceneDetailRules, PromptEditorHeightCountsRowsOf105Characters)
{
    EXPECT_EQ(promptEditorHeight(QString()), 98);
    // 300 characters fill three rows of 105, still under the least of five, so the height is that
    // of an empty prompt.
    EXPECT_EQ(promptEditorHeight(QString(300, u'a')), 98);
    // The replacement yields 23 times "x" and a line break, thus 24 lines counting the empty last
    // one, which is cut to 12.
    EXPECT_EQ(promptEditorHeight(QString(12 * 2 - 1, u'\n').replace(u'\n', QStringLiteral("x\n"))), 210);
    EXPECT_EQ(promptEditorHeight(QStringList(12, QStringLiteral("line")).join(u'\n')), 210);
    EXPECT_EQ(promptEditorHeight(QString(2000, u'a')), 210);
    // Five breaks make six empty lines, and an empty line still takes a row: 18 + 6 * 16 = 114.
    EXPECT_EQ(promptEditorHeight(QString(5, u'\n')), 114);
    // Seven lines of two rows each and no more: 12 rows.
    EXPECT_EQ(promptEditorHeight(QStringList(7, QString(106, u'a')).join(u'\n')), 210);
    // A combined glyph is one character: 105 accented letters fit one row.
    EXPECT_EQ(promptEditorHeight(QString(105, u'e').replace(u'e', QStringLiteral("e\u0301")) + QStringLiteral("\n\n\n\n\n")),
        114);
}

// An existing picture or clip outranks the stored status: FAILED with a frame present still reads
// ready. The status word shows, in lower case, when there is no media.
TEST(SceneDetailRules, StatusLabelsSayReadyWhateverTheStatus)
{
    StoryboardScene shown = detailScene("s1");
    shown.hasImage = true;
    shown.imageStatus = QStringLiteral("FAILED");
    shown.hasVideo = false;
    shown.videoStatus = QStringLiteral("QUEUED");
    const SceneStatusLabel frame = sceneStatusLabel(SceneStatusKind::frame, shown);
    EXPECT_EQ(frame.text, QStringLiteral("Frame: ready"));
    EXPECT_TRUE(frame.ready);
    EXPECT_EQ(frame.symbol, QStringLiteral("checkmark.circle.fill"));
    const SceneStatusLabel video = sceneStatusLabel(SceneStatusKind::video, shown);
    EXPECT_EQ(video.text, QStringLiteral("Video: queued"));
    EXPECT_FALSE(video.ready);
    EXPECT_EQ(video.symbol, QStringLiteral("circle.dotted"));

    // Nothing but the media flag changes, so the FAILED that was hidden above now comes through.
    shown.hasImage = false;
    EXPECT_EQ(sceneStatusLabel(SceneStatusKind::frame, shown).text, QStringLiteral("Frame: failed"));
}

TEST(SceneDetailRules, UnsavedChangesTable)
{
    const StoryboardScene base = detailScene("s1");
    SceneEdits loaded = sceneEdits(base);
    // sceneEdits gets no characters and so cannot turn the name Ada into an id. Without this line
    // the row "nothing" would differ from the scene in its cast.
    loaded.castIDs = {QStringLiteral("c-ada")};
    struct Case {
        const char *name;
        std::function<void(SceneEdits &)> change;
        // Expected answers for the two forms. They part in the last row alone: a changed cast
        // counts in the sheet and not in the embedded form.
        bool sheet;
        bool embedded;
    };
    const Case cases[] = {
        {"nothing", [](SceneEdits &) {}, false, false},
        {"frame prompt", [](SceneEdits &e) { e.imagePrompt += u'!'; }, true, true},
        {"motion prompt", [](SceneEdits &e) { e.videoPrompt.clear(); }, true, true},
        {"duration", [](SceneEdits &e) { e.duration = 8; }, true, true},
        {"a spoken line", [](SceneEdits &e) { e.dialogue.push_back({QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("Hi")}); }, true, true},
        {"reference mode", [](SceneEdits &e) { e.referenceMode = QStringLiteral("references"); }, true, true},
        {"own sound", [](SceneEdits &e) { e.ownAudio = true; }, true, true},
        {"cast", [](SceneEdits &e) { e.castIDs.insert(QStringLiteral("c-bo")); }, true, false},
    };
    for (const Case &c : cases) {
        SceneEdits edits = loaded;
        c.change(edits);
        EXPECT_EQ(hasUnsavedChanges(edits, base, detailCast(), false, true), c.sheet) << c.name;
        EXPECT_EQ(hasUnsavedChanges(edits, base, detailCast(), true, true), c.embedded) << c.name;
        // With the last argument false no row reports a change, not even those that edit a prompt
        // or the duration.
        EXPECT_FALSE(hasUnsavedChanges(edits, base, detailCast(), false, false)) << c.name;
    }

    // A scene without a frame prompt is edited with its preview, which alone is no change.
    StoryboardScene previewed = base;
    previewed.imagePrompt.clear();
    previewed.promptPreview = QStringLiteral("A preview");
    SceneEdits fromPreview = sceneEdits(previewed);
    fromPreview.castIDs = {QStringLiteral("c-ada")};
    EXPECT_EQ(fromPreview.imagePrompt, QStringLiteral("A preview"));
    // The edited prompt holds text while the scene's own is empty, so comparing those two fields
    // directly would report a change nobody made.
    EXPECT_FALSE(hasUnsavedChanges(fromPreview, previewed, detailCast(), false, true));
}

// Positions count from 0 and titles from 1, so position 0 gives "Scene 1". The prompt is the text
// handed in, not the one stored in the scene.
TEST(SceneDetailRules, MediaAssetIsTitledByTheSceneNumber)
{
    const QUrl url(QStringLiteral("https://cdn.example/clip.mp4"));
    const GeneratedAsset asset = sceneMediaAsset(detailScene("s1", 0), url, MediaKind::video, QStringLiteral("edited"),
        QDateTime::fromSecsSinceEpoch(100));
    EXPECT_EQ(asset.title, QStringLiteral("Scene 1"));
    EXPECT_EQ(asset.kind, MediaKind::video);
    EXPECT_EQ(asset.sourceURL, url);
    EXPECT_EQ(asset.prompt, QStringLiteral("edited"));
    EXPECT_EQ(asset.providerName, QStringLiteral("Vemaris Storyboard"));
    EXPECT_FALSE(asset.id.isNull());
}

// --- The model

TEST(SceneDetailModel, LoadAppliesTheRefreshedSceneAndSettlesSources)
{
    // Each row gives one list and one id to the frame, clip and speech sources alike. The third
    // row lists the engine second, which shows that the fallback goes by place in the list and not
    // by tool.
    struct Case {
        const char *name;
        std::vector<GenerationSourceOption> options;
        QString given;
        QString settled;
    };
    const Case cases[] = {
        {"offered id kept", {kDetailEngine, kDetailOther}, kDetailOther.identity(), kDetailOther.identity()},
        {"unknown id: the first", {kDetailEngine, kDetailOther}, QStringLiteral("gone|x|y"), kDetailEngine.identity()},
        {"empty id: the first", {kDetailOther, kDetailEngine}, QString(), kDetailOther.identity()},
        {"empty list: empty", {}, QStringLiteral("gone|x|y"), QString()},
    };
    for (const Case &c : cases) {
        FakeSceneBoard board;
        board.scenes = {detailScene("s1")};
        // Differs from the opened scene in motion prompt, duration and cast, so those values can
        // reach the edits only through the reload.
        StoryboardScene refreshed = detailScene("s1");
        refreshed.videoPrompt = QStringLiteral("Orbit slowly");
        refreshed.duration = 7;
        refreshed.inFrame = {QStringLiteral("Ada"), QStringLiteral("Bo")};
        board.refreshed = refreshed;
        SceneDetailModel::Setup given = detailSetup(detailScene("s1"));
        given.imageSources = c.options;
        given.videoSources = c.options;
        given.speechSources = c.options;
        given.imageSourceID = c.given;
        given.videoSourceID = c.given;
        given.speechSourceID = c.given;
        SceneDetailModel model(given, board.services());
        model.appear();
        ASSERT_TRUE(waitUntil([&] { return model.detailsLoaded(); })) << c.name;
        EXPECT_EQ(board.selected, QStringLiteral("s1"));
        EXPECT_EQ(model.edits().videoPrompt, QStringLiteral("Orbit slowly")) << c.name;
        EXPECT_EQ(model.edits().duration, 7) << c.name;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(model.edits().castIDs, (QSet<QString>{QStringLiteral("c-ada"), QStringLiteral("c-bo")})) << c.name;
        EXPECT_EQ(model.imageSourceID(), c.settled) << c.name;
        EXPECT_EQ(model.videoSourceID(), c.settled) << c.name;
        EXPECT_EQ(model.speechSourceID(), c.settled) << c.name;
        // The comparison has to move to the refreshed scene together with the edits. Against the
        // opened one, a duration of 7 would differ from 5 and an untouched editor would look
        // changed.
        EXPECT_FALSE(model.hasUnsavedChanges()) << c.name;
    }
}

// A setter tells by its result whether the edit was taken. Before the load it refuses, since the
// load fills the edits from the refreshed scene and would overwrite what was typed.
TEST(SceneDetailModel, EditsWaitForTheLoadAndAreKeptAfterIt)
{
    FakeSceneBoard board;
    board.scenes = {detailScene("s1")};
    SceneDetailModel model(detailSetup(detailScene("s1")), board.services());
    EXPECT_FALSE(model.setVideoPrompt(QStringLiteral("typed too early")));
    EXPECT_EQ(model.edits().videoPrompt, QStringLiteral("Slow push in"));
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return model.detailsLoaded(); }));
    EXPECT_TRUE(model.setVideoPrompt(QStringLiteral("Typed")));
    EXPECT_EQ(model.edits().videoPrompt, QStringLiteral("Typed"));
    EXPECT_TRUE(model.hasUnsavedChanges());
}

// Both ways to a newer scene are closed here: the reload throws and the list is empty. The load
// must still end, with the opened scene as the source of the edits and of the cast.
TEST(SceneDetailModel, AFailedRefreshLeavesTheOpenedValuesEditable)
{
    FakeSceneBoard board;
    board.reloadFails = true; // and the scene is no longer listed
    StoryboardScene opened = detailScene("s1");
    opened.imagePrompt.clear();
    opened.promptPreview = QStringLiteral("Preview text");
    SceneDetailModel model(detailSetup(opened), board.services());
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return model.detailsLoaded(); }));
    EXPECT_EQ(model.edits().imagePrompt, QStringLiteral("Preview text"));
    EXPECT_TRUE(model.imagePromptFromPreview());
    EXPECT_EQ(model.edits().castIDs, QSet<QString>{QStringLiteral("c-ada")});
    EXPECT_TRUE(model.setImagePrompt(QStringLiteral("My own prompt")));
    // The first edit of the prompt turns the mark off, so from then on the text counts as the
    // person's own.
    EXPECT_FALSE(model.imagePromptFromPreview());
}

TEST(SceneDetailModel, APriceForAnEarlierSourceNeverWrites)
{
    FakeSceneBoard board;
    board.scenes = {detailScene("s1")};
    SceneDetailModel model(detailSetup(detailScene("s1")), board.services());
    model.appear();
    // One quote per medium must be open before the source changes, or there would be no earlier
    // question whose answer could come late.
    ASSERT_TRUE(waitUntil([&] { return model.detailsLoaded() && board.quotes.size() == 2; }));
    EXPECT_TRUE(model.imagePriceLoading());
    EXPECT_TRUE(model.videoPriceLoading());

    // Another source asks nothing; the engine's late answer is dropped.
    model.setVideoSourceID(kDetailOther.identity());
    EXPECT_FALSE(model.videoPriceLoading());
    // Changing the source did not close the first clip question, so this answers it while the
    // model has another source chosen.
    board.answer(StoryboardMediaType::video, 40);
    board.answer(StoryboardMediaType::image, 4);
    // The frame's answer was given after the clip's, so waiting for it leaves the stale 40 time to
    // arrive before the clip price is checked.
    ASSERT_TRUE(waitUntil([&] { return !model.imagePriceLoading(); }));
    EXPECT_EQ(model.imageCost(), 4.0);
    EXPECT_EQ(model.videoCost(), std::nullopt);
    EXPECT_EQ(board.quotes.size(), 2u);

    // Back to the engine: a new ask, then a duration change clears the clip price only.
    model.setVideoSourceID(kDetailEngine.identity());
    // The setter asks at once, so the third quote is there without any waiting. It must exist
    // before answer() can find it.
    ASSERT_EQ(board.quotes.size(), 3u);
    EXPECT_TRUE(model.videoPriceLoading());
    board.answer(StoryboardMediaType::video, 12);
    ASSERT_TRUE(waitUntil([&] { return model.videoCost() == 12.0; }));
    // The 12 was asked for a clip of 5 seconds. The change to 9 drops it and asks nothing new, so
    // the count of quotes stays at three.
    EXPECT_TRUE(model.setDuration(9));
    EXPECT_EQ(model.videoCost(), std::nullopt);
    EXPECT_FALSE(model.videoPriceLoading());
    EXPECT_EQ(model.imageCost(), 4.0);
    EXPECT_EQ(board.quotes.size(), 3u);
}

TEST(SceneDetailModel, APriceThatCannotBeHadShowsNone)
{
    FakeSceneBoard board;
    board.scenes = {detailScene("s1")};
    // Changed on a copy before the model is built, because the model receives its services in the
    // constructor.
    SceneDetailModel::Services services = board.services();
    services.quoteSceneStart = [](StoryboardScene, StoryboardMediaType) -> QCoro::Task<double> {
        throw std::runtime_error("no price");
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself and not be carried by the task.
        co_return 0.0;
    };
    SceneDetailModel model(detailSetup(detailScene("s1")), services);
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return !model.imagePriceLoading() && !model.videoPriceLoading(); }));
    EXPECT_EQ(model.imageCost(), std::nullopt);
    EXPECT_EQ(model.videoCost(), std::nullopt);
}

// The signal reports a flip of the state and not each edit. Cast and source leave it alone, 5 to 3
// seconds turns it on and 3 back to 5 turns it off, hence exactly true, then false.
TEST(SceneDetailModel, EmbeddedFormReportsDirtyChangesButNotTheCast)
{
    FakeSceneBoard board;
    board.scenes = {detailScene("s1")};
    SceneDetailModel model(detailSetup(detailScene("s1"), true), board.services());
    std::vector<bool> told;
    QObject::connect(&model, &SceneDetailModel::dirtyChanged, [&](bool dirty) { told.push_back(dirty); });
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return model.detailsLoaded(); }));
    model.setCastIDs({QStringLiteral("c-bo")});
    EXPECT_FALSE(model.hasUnsavedChanges());
    model.setImageSourceID(kDetailOther.identity());
    EXPECT_FALSE(model.hasUnsavedChanges());
    model.setDuration(3);
    model.setDuration(5);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// The editor is not loaded first, so deleting does not depend on appear(). Each pass has its own
// board, which keeps the count of deletions at one.
TEST(SceneDetailModel, DeletionClosesOnlyWhenItSucceeded)
{
    for (const bool succeeds : {false, true}) {
        FakeSceneBoard board;
        board.scenes = {detailScene("s1")};
        board.deleteAnswer = succeeds;
        SceneDetailModel model(detailSetup(detailScene("s1")), board.services());
        int closes = 0;
        QObject::connect(&model, &SceneDetailModel::closeRequested, [&] { ++closes; });
        EXPECT_EQ(run(model.deleteScene()), succeeds);
        EXPECT_EQ(board.deletes, 1);
        EXPECT_EQ(closes, succeeds ? 1 : 0);
    }
}

// The scene sheet's button over a kept start reads the rule of kept calls: Check again sends the start as it was; over
// one that is never sent again (no op id) it is Look in My work: the press saves and sends nothing, and Put away lets
// the start go.
TEST(SceneDetailModel, AKeptStartIsCheckedAgainOnlyWhereItMayBeSentAgain)
{
    for (const HeldCallButton rule : {HeldCallButton::checkAgain, HeldCallButton::lookInMyWork}) {
        SCOPED_TRACE(heldCallButtonTitle(rule).toStdString());
        FakeSceneBoard board;
        board.scenes = {detailScene("s1")};
        SceneDetailModel::Services services = board.services();
        // Shared by startKept and putAwayStart, so putting the start away makes the board stop
        // reporting it. It and the records below are declared before the model, whose functions
        // refer to them.
        bool kept = true;
        std::vector<StoryboardMediaType> checked;
        std::vector<StoryboardMediaType> putAway;
        services.startKept = [&kept](const StoryboardScene &, StoryboardMediaType kind) {
            return kept && kind == StoryboardMediaType::video;
        };
        // Gives the rule for either medium, though a start is kept for the clip alone. The model
        // must therefore ask startKept first to answer none for the frame.
        services.heldStart = [rule](const StoryboardScene &, StoryboardMediaType) { return rule; };
        services.checkAgainStart = [&checked](const StoryboardScene &, StoryboardMediaType kind) {
            checked.push_back(kind);
            return true;
        };
        services.putAwayStart = [&](const StoryboardScene &, StoryboardMediaType kind) {
            putAway.push_back(kind);
            kept = false;
        };
        int saves = 0;
        services.saveScene = [&saves](StoryboardScene, SceneSave) -> QCoro::Task<bool> {
            ++saves;
            co_return true;
        };
        SceneDetailModel model(detailSetup(detailScene("s1")), std::move(services));
        model.appear();
        ASSERT_TRUE(waitUntil([&] { return model.detailsLoaded(); }));
        EXPECT_EQ(model.startHeld(true), rule);
        EXPECT_EQ(model.startHeld(false), HeldCallButton::none);
        // The argument true means the clip. Under Check again the press goes to checkAgainStart
        // and returns its true; under the other rule it returns false. Neither way reaches
        // saveScene.
        const bool sent = run(model.saveAndGenerate(true));
        EXPECT_EQ(sent, rule == HeldCallButton::checkAgain);
        EXPECT_EQ(checked.size(), rule == HeldCallButton::checkAgain ? 1u : 0u);
        EXPECT_EQ(saves, 0) << "nothing saved for a call already sent";
        // Called under both rules, so the model itself has to refuse while the start may still be
        // checked again.
        model.putAwayStart(true);
        EXPECT_EQ(putAway.size(), rule == HeldCallButton::lookInMyWork ? 1u : 0u) << "only one never sent again is put away";
    }
}
