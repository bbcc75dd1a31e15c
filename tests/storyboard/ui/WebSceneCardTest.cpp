// The web scene card without a screen: its rules (price key and asks, lengths, status dots, boxes, guards, price
// labels, drops, the voice of a line) and its state over fake services (stale price answers, the delayed detail
// read, moves, uploads and trims).
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardState.h"
#include "tests/support/TestSupport.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace tessary;
using namespace tessary::test;

namespace {

// The baseline scene: it has a frame prompt and a frame but no clip, lasts 6 seconds and has no
// media links. Many expectations below are worked out from these values, for example the price key
// "s1/true/false/6/", so changing a default here moves results in many tests. Tests copy it and
// change the one field they are about.
StoryboardScene cardScene(const char *uid = "s1")
{
    StoryboardScene made;
    made.uid = QString::fromLatin1(uid);
    made.id = made.uid;
    made.imagePrompt = QStringLiteral("A tram at night");
    made.duration = 6;
    made.hasImage = true;
    return made;
}

// The provider id is one fixed value, so two sources built here differ in nothing but their tool
// name. That lets the price tests show that the tool name alone decides whether the card asks.
GenerationSourceOption source(const char *tool)
{
    GenerationSourceOption made;
    made.providerID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    made.toolName = QString::fromLatin1(tool);
    return made;
}

const GenerationSourceOption kEngine = source(kProjectEngineToolName);
const GenerationSourceOption kOther = source("make_image");

// The default limits of 1 to 15 seconds equal the range a card gets when no snapshot is known, so
// a test of real limits has to pass others, as the one with 3 and 10 does.
StoryboardProjectSnapshot snapshotWith(const char *engine, qint64 minimum = 1, qint64 maximum = 15)
{
    StoryboardProjectSnapshot made;
    made.engine = QString::fromLatin1(engine);
    made.limits.minimumSeconds = minimum;
    made.limits.maximumSeconds = maximum;
    return made;
}

// The storyboard behind the fakes: quotes and detail reads answer when the test says so.
struct FakeCardBoard {
    // The film's scene list as the state sees it through the services. It is separate from the
    // scene handed to the state by inputsOf, and none of the fakes writes a saved change back into
    // it.
    std::vector<StoryboardScene> scenes{cardScene("s1"), cardScene("s2"), cardScene("s3")};
    std::optional<StoryboardProjectSnapshot> snapshot;
    // Quotes in the order they were asked. An answered one stays in the list, so its size counts
    // every question put so far and an index keeps pointing at the same question.
    std::vector<std::pair<StoryboardMediaType, std::shared_ptr<QPromise<double>>>> quotes;
    // Counts the quote coroutines that are suspended. It is shared and not a plain int because
    // each coroutine keeps its own hold on it and lowers it after resuming.
    std::shared_ptr<int> pending = std::make_shared<int>(0);
    int detailReads = 0;
    std::vector<std::pair<QString, QString>> moves;
    bool moveAnswer = true;
    QStringList uploads;
    bool uploadAnswer = true;
    std::optional<QString> chosen;
    std::vector<std::vector<StoryboardCut>> savedCuts;
    std::optional<QString> cutFailure;
    // The text read through activityText. The move and upload services answer only true or false,
    // so this is where the card finds the reason for a refusal.
    QString activity = QStringLiteral("The service is busy.");
    std::vector<std::pair<QString, bool>> steps;
    // An empty optional lets moves through at once. Emplacing it closes a gate at which each move
    // waits after it has been recorded, and complete() opens the gate again.
    std::optional<Completion<>> holdMoves;
    std::vector<JSONValue::Object> patches;
    std::optional<QString> editFailure;
    // The same kind of gate for saves. Both editScene and rewriteText wait on it, while the batch
    // editScenes does not.
    std::optional<Completion<>> holdEdits;
    std::vector<std::vector<std::pair<StoryboardScene, JSONValue::Object>>> batchEdits;
    std::vector<std::pair<QString, bool>> castChanges;
    std::vector<std::pair<QString, bool>> chosenVersions;
    std::optional<QString> versionFailure;
    std::vector<bool> detailRefreshes;
    JSONValue::Object detailAnswer{{QStringLiteral("uid"), JSONValue(QStringLiteral("s1"))}};
    std::map<QString, QStringList> options;
    QStringList rewrites;
    QStringList frameStops;
    // Answers both rewriteText and stopFrame, so a test that sets it makes either of them fail.
    std::optional<QString> rewriteFailure;
    // The starts of the frame and the clip whose answer was lost, and what the card asked of them.
    std::set<StoryboardMediaType> kept;
    std::vector<StoryboardMediaType> checkedAgain;
    std::vector<StoryboardMediaType> madeAnother;
    std::vector<StoryboardMediaType> generated;
    bool busyGeneration = false;
    TestClock clock;
    // Manual mode: time passes only when a test calls advance(), so waits of several seconds take
    // no real time. It is declared after the clock because its initializer takes the clock and
    // members are built in order of declaration.
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);

    // Ends every quote a test left open, so that no coroutine stays suspended after the board is
    // gone. The tests declare the board before the state, hence the state has already been
    // destroyed when this runs.
    ~FakeCardBoard()
    {
        for (auto &[kind, promise] : quotes) {
            if (!promise->future().isFinished()) {
                // A result has to be there before finish(), because the resumed coroutine reads
                // future.result(). The zero is only something to read.
                promise->addResult(0);
                promise->finish();
            }
        }
        // Finishing a promise does not by itself prove that the coroutine awaiting it has run on,
        // so the destructor waits until each one has lowered the count.
        EXPECT_TRUE(waitUntil([held = pending] { return *held == 0; }));
    }

    // Builds the state's services from lambdas that hold a pointer to this board, so the board
    // must outlive any state using them. They read the fields at the time of the call: a test can
    // change an answer after the state was built and the next call gives the new one.
    WebSceneCardState::Services services()
    {
        WebSceneCardState::Services made;
        made.snapshot = [this] { return snapshot; };
        made.scenes = [this] { return scenes; };
        made.quoteSceneStart = [this](StoryboardScene, StoryboardMediaType kind) -> QCoro::Task<double> {
            auto promise = std::make_shared<QPromise<double>>();
            promise->start();
            // The question is recorded before the coroutine suspends. A test can therefore wait
            // for the list to grow and know that the price was asked and is still open.
            quotes.emplace_back(kind, promise);
            // A local copy kept in the coroutine frame. After the await only locals are used, so
            // the coroutine can finish even when the state, and with it this lambda, has gone.
            const std::shared_ptr<int> held = pending;
            ++*held;
            QFuture<double> future = promise->future();
            co_await future;
            --*held;
            co_return future.result();
        };
        made.sceneDetails = [this](StoryboardScene, bool refresh) -> QCoro::Task<std::optional<JSONValue::Object>> {
            ++detailReads;
            // Keeps the flag of each read, so tests can tell a first read from one that asks for
            // fresh data after a change.
            detailRefreshes.push_back(refresh);
            // A copy: a co_returned member of another type would be moved from.
            co_return std::optional<JSONValue::Object>(detailAnswer);
        };
        made.moveStep = [this](StoryboardScene scene, bool earlier) -> QCoro::Task<bool> {
            // Recorded ahead of the gate, so a held move already counts as sent. The tests of
            // double clicks rely on this: the number of steps shows how many calls got through,
            // not how many finished.
            steps.emplace_back(scene.uid, earlier);
            if (holdMoves)
                co_await holdMoves->wait();
            co_return true;
        };
        made.canMove = [] { return true; };
        made.editScene = [this](StoryboardScene, JSONValue::Object patch) -> QCoro::Task<std::optional<QString>> {
            patches.push_back(patch);
            if (holdEdits)
                co_await holdEdits->wait();
            co_return editFailure;
        };
        made.editScenes = [this](std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits) -> QCoro::Task<> {
            batchEdits.push_back(std::move(edits));
            co_return;
        };
        made.assignCast = [this](StoryboardScene, QString name, bool add) -> QCoro::Task<> {
            castChanges.emplace_back(name, add);
            // One name stands for a service that throws instead of answering with a text. The
            // change is recorded first, so the test sees both that the call was made and that its
            // error reached the failure line.
            if (name == QLatin1String("Ghost"))
                throw MCPClientError::transport(0, QStringLiteral("No character of that name."));
            co_return;
        };
        made.selectSceneTake = [this](StoryboardScene, QString url, bool frame) -> QCoro::Task<std::optional<QString>> {
            // The second value is true for a frame and false for a clip, the reverse of the flag
            // the state's chooseVersion takes.
            chosenVersions.emplace_back(url, frame);
            co_return versionFailure;
        };
        made.cinematography = [this] { return options; };
        made.rewriteText = [this](StoryboardScene scene) -> QCoro::Task<std::optional<QString>> {
            rewrites << scene.uid;
            if (holdEdits)
                co_await holdEdits->wait();
            co_return rewriteFailure;
        };
        made.stopFrame = [this](StoryboardScene scene) -> QCoro::Task<std::optional<QString>> {
            frameStops << scene.uid;
            co_return rewriteFailure;
        };
        made.moveScene = [this](QString moving, QString onto) -> QCoro::Task<bool> {
            moves.emplace_back(moving, onto);
            co_return moveAnswer;
        };
        made.chooseFile = [this](QStringList) -> QCoro::Task<std::optional<QString>> { co_return chosen; };
        made.uploadMedia = [this](StoryboardScene, QString path, StoryboardMediaType) -> QCoro::Task<bool> {
            uploads << path;
            co_return uploadAnswer;
        };
        made.saveCuts = [this](StoryboardScene, std::vector<StoryboardCut> cuts) -> QCoro::Task<std::optional<QString>> {
            savedCuts.push_back(cuts);
            co_return cutFailure;
        };
        made.activityText = [this] { return activity; };
        made.generationBusy = [this] { return busyGeneration; };
        made.generate = [this](const StoryboardScene &, StoryboardMediaType kind, const GenerationSourceOption &) {
            generated.push_back(kind);
        };
        made.startKept = [this](const StoryboardScene &, StoryboardMediaType kind) { return kept.count(kind) > 0; };
        made.checkAgainStart = [this](const StoryboardScene &, StoryboardMediaType kind) {
            // Leaves the start in the kept set, so a start that was checked again still counts as
            // kept until makeAnotherStart drops it.
            checkedAgain.push_back(kind);
            return true;
        };
        made.makeAnotherStart = [this](const StoryboardScene &, StoryboardMediaType kind) {
            madeAnother.push_back(kind);
            // Dropping the kind makes startKept answer false from now on, which is what turns the
            // next press into a new start.
            kept.erase(kind);
        };
        made.sleeper = sleeper;
        return made;
    }

    // Answers the oldest open quote of that kind. When a length change has left two open, the
    // first call reaches the outdated one: with a video quote of the old key still open,
    // answer(video, 30) goes to it and a later answer(video, 31) to the new one.
    void answer(StoryboardMediaType kind, double price)
    {
        for (auto &[asked, promise] : quotes) {
            if (asked == kind && !promise->future().isFinished()) {
                promise->addResult(price);
                promise->finish();
                return;
            }
        }
        // Asking to answer a quote nobody put is reported as a test failure, so a price that was
        // not asked does not pass unnoticed.
        ADD_FAILURE() << "no open quote";
    }
};

// Both sources default to the project engine, so a card built without further arguments asks for
// prices. Tests that want no quotes, or quotes of one kind, pass kOther.
WebSceneCardState::Inputs inputsOf(StoryboardScene scene, std::optional<GenerationSourceOption> image = kEngine,
    std::optional<GenerationSourceOption> video = kEngine)
{
    WebSceneCardState::Inputs made;
    made.scene = std::move(scene);
    made.project.aspectRatio = QStringLiteral("16:9");
    made.project.outputMode = QStringLiteral("video");
    made.imageSource = std::move(image);
    made.videoSource = std::move(video);
    return made;
}

} // namespace

TEST(WebSceneCardRules, ThePriceKeyNamesTheSceneItsMediaLengthAndEngine)
{
    // Without a snapshot the engine part is empty but its slash stays. Each part that can change a
    // price is in the key: here the uid, has a frame, has a clip, the length, then the engine.
    EXPECT_EQ(webCardPriceKey(cardScene(), std::nullopt), QStringLiteral("s1/true/false/6/"));
    StoryboardScene shot = cardScene();
    shot.hasVideo = true;
    shot.duration = 8;
    EXPECT_EQ(webCardPriceKey(shot, snapshotWith("kling")), QStringLiteral("s1/true/true/8/kling"));
}

TEST(WebSceneCardRules, OnlyTheProjectEngineIsPricedAndOnlyWhatWasNotAskedBefore)
{
    StoryboardScene blank = cardScene();
    blank.imagePrompt.clear();
    StoryboardScene voiced = cardScene();
    voiced.sceneType = QStringLiteral("image_voiceover");
    // Each row changes one thing against the first, and gives the expected answer for the frame
    // and for the clip apart, because the two do not share all their conditions.
    struct Case {
        const char *name;
        StoryboardScene scene;
        std::optional<double> asked;
        std::optional<GenerationSourceOption> source;
        bool frame;
        bool clip;
    };
    // A price already held stops both questions, as does a source other than the project engine.
    // An empty prompt stops only the frame's, since the clip is not made from that prompt here,
    // and a picture with a voice-over has no clip to price.
    const Case cases[] = {
        {"project engine", cardScene(), {}, kEngine, true, true},
        {"another tool", cardScene(), {}, kOther, false, false},
        {"no source", cardScene(), {}, std::nullopt, false, false},
        {"asked before", cardScene(), 4.0, kEngine, false, false},
        {"empty frame prompt", blank, {}, kEngine, false, true},
        {"picture with a voice-over", voiced, {}, kEngine, true, false},
    };
    for (const Case &each : cases) {
        EXPECT_EQ(asksFramePrice(each.scene, each.asked, each.source), each.frame) << each.name;
        EXPECT_EQ(asksClipPrice(each.scene, each.asked, each.source), each.clip) << each.name;
    }
}

TEST(WebSceneCardRules, PriceLabelsShowThePriceAStartAsksAndSendsGroupedInTheInterfaceLanguage)
{
    const QString english = QStringLiteral("en");
    // Zero is a known price and is shown, unlike a missing one, which leaves the button's word
    // alone.
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 0.0, english), QStringLiteral("Draw \u00B7 0"));
    // The figure the start's question names and its call sends, with the fraction it has.
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Animate"), 12.6, english), QStringLiteral("Animate \u00B7 12.6"));
    // The fraction is shown as it is and not rounded: 12.5 stays 12.5 and 12.41 keeps both digits,
    // while 12.0 loses its empty fraction and reads 12.
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 12.5, english), QStringLiteral("Draw \u00B7 12.5"));
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 12.41, english), QStringLiteral("Draw \u00B7 12.41"));
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 12.0, english), QStringLiteral("Draw \u00B7 12"));
    // The language sets both signs: German writes 12,5 and 1.200 where English writes 12.5 and
    // 1,200.
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 12.5, QStringLiteral("de")), QStringLiteral("Draw \u00B7 12,5"));
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 1200.0, english), QStringLiteral("Draw \u00B7 1,200"));
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Draw"), 1200.0, QStringLiteral("de")), QStringLiteral("Draw \u00B7 1.200"));
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Animate"), std::nullopt, english), QStringLiteral("Animate"));
    // A value that is not a number, or is below zero, is treated like an unknown price: the label
    // falls back to the bare word and shows no figure.
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Animate"), std::nan(""), english), QStringLiteral("Animate"));
    EXPECT_EQ(webCardPriceLabel(QStringLiteral("Animate"), -3.0, english), QStringLiteral("Animate"));
}

TEST(WebSceneCardRules, LengthsFollowTheSceneTypeTheEngineAndItsLimits)
{
    StoryboardScene voiced = cardScene();
    voiced.sceneType = QStringLiteral("image_voiceover");
    StoryboardScene ownEngine = cardScene();
    // The scene's own engine is read from the raw card fields under "video_provider". When it
    // holds text it goes before the film's engine; only blanks count as none.
    ownEngine.cardFields[QStringLiteral("video_provider")] = JSONValue(QStringLiteral("ltx"));
    StoryboardScene blankEngine = cardScene();
    blankEngine.cardFields[QStringLiteral("video_provider")] = JSONValue(QStringLiteral("   "));
    ProjectVideoSettings veo;
    veo.engine = QStringLiteral("veo31");
    ProjectVideoSettings veoLite = veo;
    veoLite.engineSettings[QStringLiteral("veo_mode")] = JSONValue(QStringLiteral("lite"));
    ProjectVideoSettings upperVeo;
    upperVeo.engine = QStringLiteral("VEO31");
    // Rows are checked against the precedence in the rule: the voice-over type first, then the
    // engine by name, then the limits. Several rows therefore set a lower-ranking source too, to
    // show that it loses.
    struct Case {
        const char *name;
        StoryboardScene scene;
        std::optional<StoryboardProjectSnapshot> snapshot;
        ProjectVideoSettings video;
        StoryboardDurations expected;
    };
    // In the first row both an engine with fixed lengths and limits of 4 to 8 are given, yet a
    // voice-over gets 1 to 120. "VEO31" matches no engine name and falls through to the default 1
    // to 15. Limits of 5 and 2 become the single length 5, so the range does not turn out empty.
    const Case cases[] = {
        {"voice-over, any engine", voiced, snapshotWith("ltx", 4, 8), veo, StoryboardDurations::range(1, 120)},
        {"veo31 lite", cardScene(), std::nullopt, veoLite, StoryboardDurations::choices({4, 6, 8})},
        {"veo31", cardScene(), std::nullopt, veo, StoryboardDurations::choices({8})},
        {"the scene's own ltx", ownEngine, std::nullopt, veo, StoryboardDurations::choices({6, 8, 10, 12, 14, 16, 18, 20})},
        {"blank own engine falls back", blankEngine, std::nullopt, veo, StoryboardDurations::choices({8})},
        {"the snapshot's engine", cardScene(), snapshotWith("ltx"), {}, StoryboardDurations::choices({6, 8, 10, 12, 14, 16, 18, 20})},
        {"names compare exactly", cardScene(), std::nullopt, upperVeo, StoryboardDurations::range(1, 15)},
        {"limits", cardScene(), snapshotWith("kling", 3, 10), {}, StoryboardDurations::range(3, 10)},
        {"a maximum below the minimum", cardScene(), snapshotWith("kling", 5, 2), {}, StoryboardDurations::range(5, 5)},
        {"nothing known", cardScene(), std::nullopt, {}, StoryboardDurations::range(1, 15)},
    };
    for (const Case &each : cases)
        EXPECT_EQ(durationChoices(each.scene, each.snapshot, each.video), each.expected) << each.name;
}

TEST(WebSceneCardRules, StatusDotsColourBusyQueuedDoneAndFailedWork)
{
    StoryboardScene scene = cardScene();
    scene.imageStatus = QStringLiteral("queued");
    scene.videoStatus = QStringLiteral("Completed");
    // The first busy flag covers the frame. It outranks the stored status: the scene says
    // "queued", but the dot reads "processing" in blue.
    std::vector<WebCardStatusDot> dots = webCardStatusDots(scene, QStringLiteral("first_last_frame"), WebCardBusy{true, false, false});
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[0], (WebCardStatusDot{QStringLiteral("Image"), QStringLiteral("processing"), StoryboardColor::blue}));
    // The colour is chosen without regard to case, while the label keeps the status as it was
    // stored.
    EXPECT_EQ(dots[1], (WebCardStatusDot{QStringLiteral("Video"), QStringLiteral("Completed"), StoryboardColor::green}));
    // No last-frame status: pending and grey.
    EXPECT_EQ(dots[2], (WebCardStatusDot{QStringLiteral("Last frame"), QStringLiteral("pending"), StoryboardColor::grey}));

    // The last frame's status is a raw card field and can be any JSON value. Text is shown as it
    // stands; the boolean true is shown as "true" and, matching no known status, stays grey.
    scene.cardFields[QStringLiteral("last_frame_status")] = JSONValue(QStringLiteral("queued"));
    EXPECT_EQ(webCardStatusDots(scene, QStringLiteral("first_last_frame"), {}).back(),
        (WebCardStatusDot{QStringLiteral("Last frame"), QStringLiteral("queued"), StoryboardColor::orange}));
    scene.cardFields[QStringLiteral("last_frame_status")] = JSONValue(true);
    EXPECT_EQ(webCardStatusDots(scene, QStringLiteral("first_last_frame"), {}).back(),
        (WebCardStatusDot{QStringLiteral("Last frame"), QStringLiteral("true"), StoryboardColor::grey}));
    scene.cardFields[QStringLiteral("last_frame_status")] = JSONValue(QStringLiteral("Ready"));
    // A finished last frame has its own colour: "Ready" gives pink here, whereas a ready main
    // frame below gives green.
    EXPECT_EQ(webCardStatusDots(scene, QStringLiteral("first_last_frame"), {}).back().color, StoryboardColor::pink);

    // A picture with a voice-over: no Video dot, an Audio dot whatever the film; a failed voice is red.
    StoryboardScene voiced = cardScene();
    voiced.sceneType = QStringLiteral("image_voiceover");
    voiced.imageStatus = QStringLiteral("ready");
    voiced.audioStatus = QStringLiteral("failed");
    dots = webCardStatusDots(voiced, QStringLiteral("video"), {});
    // Two dots in a plain video film prove both halves: Image and Audio are there, and Video is
    // left out although the film's mode is video.
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].color, StoryboardColor::green);
    EXPECT_EQ(dots[1], (WebCardStatusDot{QStringLiteral("Audio"), QStringLiteral("failed"), StoryboardColor::red}));
    // A voiced film shows the Audio dot for every scene; a plain one only once the scene has audio.
    EXPECT_EQ(webCardStatusDots(cardScene(), QStringLiteral("voice_first"), {}).size(), 3u);
    EXPECT_EQ(webCardStatusDots(cardScene(), QStringLiteral("video"), {}).size(), 2u);
}

TEST(WebSceneCardRules, BoxesFollowTheFilmsAspect)
{
    // The tall box is 520 high, and 520 * 9 / 16 = 292.5 rounds up to 293.
    EXPECT_EQ(webCardMediaSize(QStringLiteral("9:16")), QSize(293, 520));
    EXPECT_EQ(webCardMediaSize(QStringLiteral("1:1")), QSize(484, 484));
    // 4:3 gets no box of its own but the wide one: 484 * 9 / 16 = 272.25, so 272. The tile ratio
    // below treats it the same way and gives 16:9.
    EXPECT_EQ(webCardMediaSize(QStringLiteral("4:3")), QSize(484, 272));
    EXPECT_DOUBLE_EQ(webCardTileRatio(QStringLiteral("4:3")), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(webCardTileRatio(QStringLiteral("9:16")), 0.5625);
}

TEST(WebSceneCardRules, TheMediaAreaShowsTheClipTheFrameProgressTheFailureOrTheDrawButton)
{
    StoryboardScene both = cardScene();
    both.hasVideo = true;
    both.imageURL = QUrl(QStringLiteral("https://media.example/f.png"));
    both.videoURL = QUrl(QStringLiteral("https://media.example/c.mp4"));
    // The second argument decides between the clip and its frame: with it the player is shown,
    // without it the still picture, though the clip is there in both.
    EXPECT_EQ(webCardMedia(both, true, false), WebCardMedia::player);
    EXPECT_EQ(webCardMedia(both, false, false), WebCardMedia::picture);
    StoryboardScene noClipLink = both;
    // hasVideo remains true here. Without a link there is nothing to play, so the frame is shown
    // instead.
    noClipLink.videoURL.reset();
    EXPECT_EQ(webCardMedia(noClipLink, true, false), WebCardMedia::picture);
    StoryboardScene bare = cardScene();
    bare.hasImage = false;
    // With no frame, drawing in progress comes first, then a failed status, and the draw button is
    // what remains.
    EXPECT_EQ(webCardMedia(bare, true, true), WebCardMedia::progress);
    bare.imageStatus = QStringLiteral("failed");
    EXPECT_EQ(webCardMedia(bare, true, false), WebCardMedia::failure);
    bare.imageStatus = QStringLiteral("Failed"); // the main area compares exactly
    EXPECT_EQ(webCardMedia(bare, true, false), WebCardMedia::draw);

    // Animate: a frame without a clip, nothing in flight, not a voice-over; a seamless film also needs its last frame.
    EXPECT_TRUE(webCardShowsAnimate(cardScene(), QStringLiteral("video"), {}));
    EXPECT_FALSE(webCardShowsAnimate(cardScene(), QStringLiteral("video"), WebCardBusy{false, true, false}));
    EXPECT_FALSE(webCardShowsAnimate(both, QStringLiteral("video"), {}));
    // The film needs both ends of the shot. The scene has its frame but no last_frame_url, so
    // Animate is withheld until the link below is set.
    EXPECT_FALSE(webCardShowsAnimate(cardScene(), QStringLiteral("first_last_frame"), {}));
    StoryboardScene closed = cardScene();
    closed.cardFields[QStringLiteral("last_frame_url")] = JSONValue(QStringLiteral("https://media.example/last.png"));
    EXPECT_TRUE(webCardShowsAnimate(closed, QStringLiteral("first_last_frame"), {}));
    // A link that is not a web address does not count as a last frame, so Animate goes away again
    // although the field is filled.
    closed.cardFields[QStringLiteral("last_frame_url")] = JSONValue(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(webCardShowsAnimate(closed, QStringLiteral("first_last_frame"), {}));
}

TEST(WebSceneCardRules, TheFirstGuardThatHoldsWinsAndTheHintNeverSaysBeingConfirmed)
{
    StoryboardScene blank = cardScene();
    blank.imagePrompt.clear();
    StoryboardScene fromReferences = blank;
    // A scene shot from references needs neither a frame prompt nor a frame: its frame button
    // explains why it is off, and its clip is free to start even with hasImage false.
    fromReferences.referenceMode = QStringLiteral("references");
    fromReferences.hasImage = false;
    StoryboardScene bare = cardScene();
    bare.hasImage = false;
    const QString busy = QStringLiteral("Another generation is being confirmed.");
    // The three flags are whether a frame source exists, whether a clip source exists, and whether
    // another generation is being confirmed. Each row expects a reason for the frame and one for
    // the clip, with no value meaning the button is free.
    struct Case {
        const char *name;
        StoryboardScene scene;
        bool image;
        bool video;
        bool generationBusy;
        std::optional<QString> frame;
        std::optional<QString> clip;
    };
    // The first row has every obstacle at once and so fixes the order: the missing prompt wins for
    // the frame, the missing engine for the clip, and the confirmation is named for neither. It is
    // the reason only in the row where nothing else stands in the way.
    const Case cases[] = {
        {"blank prompt beats everything", blank, false, false, true,
            QStringLiteral("Please write an image prompt before generating"),
            QStringLiteral("No video engine is available on the connected service.")},
        {"shot from references", fromReferences, true, true, false,
            QStringLiteral("This scene is shot from references and has no frame prompt."), std::nullopt},
        {"no frame engine", cardScene(), false, true, false,
            QStringLiteral("No frame engine is available on the connected service."), std::nullopt},
        {"no frame yet", bare, true, true, false, std::nullopt, QStringLiteral("Generate image first")},
        {"being confirmed", cardScene(), true, true, true, busy, busy},
        {"free", cardScene(), true, true, false, std::nullopt, std::nullopt},
    };
    for (const Case &each : cases) {
        EXPECT_EQ(frameBlockReason(each.scene, each.image, each.generationBusy), each.frame) << each.name;
        EXPECT_EQ(clipBlockReason(each.scene, each.video, each.generationBusy), each.clip) << each.name;
    }
    // The frame itself could be drawn, as the scene has a prompt and an engine, so the hint takes
    // the clip's reason.
    EXPECT_EQ(generationHint(bare, true, true, false, {}), QStringLiteral("Generate image first"));
    // Both buttons are blocked by the confirmation here, as the table shows, yet the hint stays
    // empty: it is meant for what the user can put right in the scene.
    EXPECT_EQ(generationHint(cardScene(), true, true, true, {}), std::nullopt);
    // A frame being drawn hides the frame's reason; a clip hides every hint.
    EXPECT_EQ(generationHint(blank, true, true, false, WebCardBusy{true, false, false}), std::nullopt);
    // This scene would have a reason for the frame and one for the clip, since the prompt is blank
    // and both sources are missing. Having a clip is enough to silence them.
    StoryboardScene shot = blank;
    shot.hasVideo = true;
    EXPECT_EQ(generationHint(shot, false, false, false, {}), std::nullopt);
    // A picture with a voice-over never hints at a clip.
    StoryboardScene voiced = bare;
    voiced.sceneType = QStringLiteral("image_voiceover");
    EXPECT_EQ(generationHint(voiced, true, false, false, {}), std::nullopt);
}

TEST(WebSceneCardRules, AKeptStartIsCheckedAgainWhateverBlocksANewOneButNeverWhileAGenerationIsConfirmed)
{
    const std::optional<QString> blank = QStringLiteral("Please write an image prompt before generating");
    struct Case {
        const char *name;
        bool kept;
        std::optional<QString> block;
        bool generationBusy;
        // The first value of the button says that it repeats a kept start, the second that it can
        // be pressed.
        WebCardStartButton button;
    };
    // The fourth row is the point of the rule: a blank prompt blocks a new start but not a kept
    // one, because the repeated call was already put together. The confirmation of another
    // generation disables both kinds.
    const Case cases[] = {
        {"a new start, free", false, std::nullopt, false, {false, true}},
        {"a new start, blocked", false, blank, false, {false, false}},
        {"a new start while another is confirmed", false, std::nullopt, true, {false, false}},
        {"kept: the call sent needs no prompt", true, blank, false, {true, true}},
        {"kept, while another is confirmed", true, std::nullopt, true, {true, false}},
    };
    for (const Case &each : cases)
        EXPECT_EQ(webCardStartButton(each.kept, each.block, each.generationBusy), each.button) << each.name;
}

TEST(WebSceneCardRules, OnlyThisProgramsSceneDragOfAnotherKnownSceneIsTaken)
{
    const QStringList known{QStringLiteral("s1"), QStringLiteral("s2")};
    EXPECT_EQ(sceneDragText(QStringLiteral("u1")), QStringLiteral("vemaris-storyboard-scene:u1"));
    struct Case {
        const char *name;
        QStringList items;
        std::optional<QString> expected;
    };
    // The card is s1 and knows s1 and s2. A uid is accepted after its prefix was matched and its
    // blanks were cut, and only if it names a known scene other than the card's own. The second
    // last row has a valid drag behind a foreign item and is still refused, because only the first
    // item is looked at.
    const Case cases[] = {
        {"another scene", {QStringLiteral("vemaris-storyboard-scene:s2")}, QStringLiteral("s2")},
        {"blanks trimmed", {QStringLiteral("vemaris-storyboard-scene: s2 \n")}, QStringLiteral("s2")},
        {"its own scene", {QStringLiteral("vemaris-storyboard-scene:s1")}, std::nullopt},
        {"wrong prefix", {QStringLiteral("storyboard-scene:s2")}, std::nullopt},
        {"no uid", {QStringLiteral("vemaris-storyboard-scene:  ")}, std::nullopt},
        {"unknown scene", {QStringLiteral("vemaris-storyboard-scene:s9")}, std::nullopt},
        {"only the first item", {QStringLiteral("hello"), QStringLiteral("vemaris-storyboard-scene:s2")}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case &each : cases)
        EXPECT_EQ(droppedSceneUID(each.items, QStringLiteral("s1"), known), each.expected) << each.name;
}

TEST(WebSceneCardRules, ALineIsVoicedByTheNarratorsVoiceOrItsCharactersDescription)
{
    // Two characters with a voice description that differ only after trimming: Mara's leaves
    // "warm", Theo's leaves nothing and so gives him no voice.
    StoryboardCharacter mara;
    mara.name = QStringLiteral("Mara");
    mara.voiceDescription = QStringLiteral(" \t warm ");
    StoryboardCharacter theo;
    theo.name = QStringLiteral("Theo");
    theo.voiceDescription = QStringLiteral(" \t ");
    const std::vector<StoryboardCharacter> cast{mara, theo};
    const JSONValue::Object narrated{{QStringLiteral("narrator_voice"), JSONValue(QStringLiteral("Ara"))}};
    const auto line = [](const char *speaker) { return StoryboardDialogueLine{QUuid(), QString::fromLatin1(speaker), QStringLiteral("Hi")}; };
    // A line without a speaker belongs to the narrator, and the narrator's name is compared
    // without regard to case.
    EXPECT_TRUE(lineHasVoice(line(""), narrated, cast));
    EXPECT_TRUE(lineHasVoice(line("nArRaToR"), narrated, cast));
    EXPECT_FALSE(lineHasVoice(line("Narrator"), {}, cast));
    // The key is present but holds an array. Only text counts as a chosen voice, so having the key
    // is not enough.
    EXPECT_FALSE(lineHasVoice(line("Narrator"), {{QStringLiteral("narrator_voice"), JSONValue::array({})}}, cast));
    EXPECT_TRUE(lineHasVoice(line("mara"), {}, cast));
    EXPECT_FALSE(lineHasVoice(line("Theo"), {}, cast));
    // The narrator's voice is no fallback for others: a speaker who is not in the cast stays
    // without a voice even when the film has a narrator.
    EXPECT_FALSE(lineHasVoice(line("Nobody"), narrated, cast));
}

TEST(WebSceneCardRules, TheOfferIsWithdrawnOnlyWhileItStillHoldsItsOwnValue)
{
    // The first value is the offer now shown, the second the one whose time has run out. If 8 has
    // replaced 6 in the meantime, the end of the wait for 6 must leave 8 alone; with nothing
    // shown, nothing changes.
    EXPECT_EQ(offerAfterWithdrawal(6, 6), std::nullopt);
    EXPECT_EQ(offerAfterWithdrawal(8, 6), 8);
    EXPECT_EQ(offerAfterWithdrawal(std::nullopt, 6), std::nullopt);
}

TEST(WebSceneCardState, AShownCardAsksItsFramePriceBeforeItsClipsOncePerKeyAndDropsAnAnswerForAnOlderKey)
{
    FakeCardBoard board;
    WebSceneCardState state(inputsOf(cardScene()), board.services());
    // Nothing is asked before the card is shown.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(board.quotes.empty());
    state.appear();
    ASSERT_TRUE(waitUntil([&] { return board.quotes.size() == 1; }));
    EXPECT_EQ(board.quotes[0].first, StoryboardMediaType::image);
    EXPECT_EQ(state.askedPricesFor(), QStringLiteral("s1/true/false/6/"));
    EXPECT_EQ(state.shownPrice(false), std::nullopt) << "no figure until it is known";
    // The clip's price is asked only after the frame's has arrived, which is why the second quote
    // appears after this answer and not together with the first.
    board.answer(StoryboardMediaType::image, 4);
    ASSERT_TRUE(waitUntil([&] { return board.quotes.size() == 2; }));
    EXPECT_EQ(state.askedImagePrice(), 4.0);
    EXPECT_EQ(board.quotes[1].first, StoryboardMediaType::video);

    // The length changes while the clip's price is asked: its answer is dropped, and the shown card asks again for
    // the new key at once.
    StoryboardScene longer = cardScene();
    // Changing the length turns the key from "s1/true/false/6/" into "s1/true/false/8/", so the
    // frame's price of 4 no longer applies either and both are asked again.
    longer.duration = 8;
    state.setInputs(inputsOf(longer));
    ASSERT_TRUE(waitUntil([&] { return board.quotes.size() == 3; }));
    EXPECT_EQ(board.quotes[2].first, StoryboardMediaType::image);
    EXPECT_EQ(state.askedImagePrice(), std::nullopt);
    // This reaches the old key's clip quote, the older of the open ones. Its 30 must not show up
    // anywhere; the card waits for the 31 that belongs to the new key.
    board.answer(StoryboardMediaType::video, 30);
    board.answer(StoryboardMediaType::image, 5);
    ASSERT_TRUE(waitUntil([&] { return board.quotes.size() == 4; }));
    board.answer(StoryboardMediaType::video, 31);
    ASSERT_TRUE(waitUntil([&] { return state.askedVideoPrice() == 31.0; }));
    EXPECT_EQ(state.shownPrice(false), 5.0);
    EXPECT_EQ(state.shownPrice(true), 31.0);

    // The same key asks nothing more: a hover, the card shown again, the same inputs given again.
    state.hoverChanged(true);
    // Leaving and coming back drops nothing: the key is the same, so the prices held are still
    // good and the count stays at four.
    state.disappear();
    state.appear();
    state.setInputs(inputsOf(longer));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(board.quotes.size(), 4u);

    // Another source for the clip drops what was asked; the project engine again asks anew.
    state.setInputs(inputsOf(longer, kEngine, kOther));
    EXPECT_EQ(state.shownPrice(true), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return board.quotes.size() == 5; }));
    EXPECT_EQ(board.quotes[4].first, StoryboardMediaType::image);
    board.answer(StoryboardMediaType::image, 5);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(board.quotes.size(), 5u) << "another tool's clip is never priced by the card";
}

TEST(WebSceneCardState, TheDetailIsReadOnceWhetherTheHoverOrTheTwoSecondWaitComesFirst)
{
    FakeCardBoard board;
    // With another tool as both sources no price is asked, so the only wait in this part is the
    // one for the detail.
    WebSceneCardState state(inputsOf(cardScene(), kOther, kOther), board.services());
    state.appear();
    // The wait must already be registered when the time is moved forward, or the 1500 ms would
    // pass before it began.
    ASSERT_EQ(board.sleeper->pendingCount(), 1);
    board.sleeper->advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(board.detailReads, 0);
    state.hoverChanged(true);
    ASSERT_TRUE(waitUntil([&] { return state.detail().has_value(); }));
    // 1500 + 600 = 2100 ms, past the two-second wait. The hover has read the detail by then, so
    // the end of the wait must not read it again.
    board.sleeper->advance(std::chrono::milliseconds(600));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(board.detailReads, 1);
    // Another tool is never priced by the card.
    EXPECT_TRUE(board.quotes.empty());

    // Without a hover the wait alone reads it; a card that left the editor before reads nothing.
    FakeCardBoard quiet;
    WebSceneCardState waiting(inputsOf(cardScene()), quiet.services());
    waiting.appear();
    quiet.sleeper->advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(waitUntil([&] { return waiting.detail().has_value(); }));
    EXPECT_EQ(quiet.detailReads, 1);
    FakeCardBoard gone;
    WebSceneCardState left(inputsOf(cardScene()), gone.services());
    left.appear();
    // Leaving the editor calls off the wait. The 3000 ms that follow are well past its end, and
    // the detail remains unread.
    left.disappear();
    gone.sleeper->advance(std::chrono::milliseconds(3000));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(gone.detailReads, 0);
}

TEST(WebSceneCardState, AGoodDropMovesOnceAndAFailedMoveUploadOrTrimShowsOnTheFailureLine)
{
    FakeCardBoard board;
    WebSceneCardState state(inputsOf(cardScene("s1")), board.services());
    // handleDrop answers at once whether the drop is taken, before any move has run. A refused
    // drop sends nothing, so the first entry in the moves below is the good drop of s3.
    EXPECT_FALSE(state.handleDrop({QStringLiteral("vemaris-storyboard-scene:s1")}));
    EXPECT_FALSE(state.handleDrop({QStringLiteral("vemaris-storyboard-scene:nope")}));
    EXPECT_TRUE(state.handleDrop({QStringLiteral("vemaris-storyboard-scene:s3")}));
    ASSERT_TRUE(waitUntil([&] { return board.moves.size() == 1; }));
    // The pair is the scene being moved and the scene it was dropped on, in that order.
    EXPECT_EQ(board.moves[0], std::make_pair(QStringLiteral("s3"), QStringLiteral("s1")));
    EXPECT_EQ(state.failure(), std::nullopt);

    board.moveAnswer = false;
    board.activity = QStringLiteral("The scene could not be moved.");
    // Taking the drop and carrying it out are separate: this is true although the move then fails,
    // and the failure shows up later with the text from activityText.
    EXPECT_TRUE(state.handleDrop({QStringLiteral("vemaris-storyboard-scene:s2")}));
    ASSERT_TRUE(waitUntil([&] { return state.failure().has_value(); }));
    EXPECT_EQ(state.failure(), QStringLiteral("The scene could not be moved."));

    // A file whose content is not a picture never goes up, whatever its name says.
    QTemporaryDir folder;
    // The name says PNG but the content is text, so a check by extension would let it through.
    const QString fake = folder.filePath(QStringLiteral("frame.png"));
    QFile text(fake);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words, not a picture\n");
    text.close();
    board.chosen = fake;
    run(state.upload(StoryboardMediaType::image));
    EXPECT_TRUE(board.uploads.isEmpty());
    // The message names the file without its folder.
    EXPECT_EQ(state.failure(), QStringLiteral("frame.png is not a picture"));
    // The busy mark has to be cleared on the refusal path as well, otherwise the card would go on
    // ignoring further actions.
    EXPECT_EQ(state.busy(), std::nullopt);

    // A real picture goes up; its refusal shows the reason the upload left.
    const QString picture = folder.filePath(QStringLiteral("frame-real.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture, "PNG");
    board.chosen = picture;
    board.uploadAnswer = false;
    board.activity = QStringLiteral("Could not upload scene media: the file is too large.");
    run(state.upload(StoryboardMediaType::image));
    EXPECT_EQ(board.uploads, QStringList{picture});
    EXPECT_EQ(state.failure(), QStringLiteral("Could not upload scene media: the file is too large."));
    EXPECT_EQ(state.busy(), std::nullopt);

    // A later file taken clears what refused the one before.
    board.chosen = fake;
    run(state.upload(StoryboardMediaType::image));
    // Puts a failure back on the card first. Without it the check at the end could not tell a
    // cleared line from one that was empty before.
    ASSERT_EQ(state.failure(), QStringLiteral("frame.png is not a picture"));
    board.chosen = picture;
    board.uploadAnswer = true;
    run(state.upload(StoryboardMediaType::image));
    EXPECT_EQ(board.uploads, (QStringList{picture, picture}));
    EXPECT_EQ(state.failure(), std::nullopt);

    // The trimmer's save: the kept window, or none for the whole clip; a refusal's own text.
    EXPECT_TRUE(run(state.saveTrim(StoryboardCut{1, 3})));
    EXPECT_TRUE(run(state.saveTrim(std::nullopt)));
    ASSERT_EQ(board.savedCuts.size(), 2u);
    EXPECT_EQ(board.savedCuts[0], (std::vector<StoryboardCut>{{1, 3}}));
    EXPECT_TRUE(board.savedCuts[1].empty());
    board.cutFailure = QStringLiteral("The clip changed. Reopen the scene before saving cuts.");
    EXPECT_FALSE(run(state.saveTrim(std::nullopt)));
    EXPECT_EQ(state.failure(), QStringLiteral("The clip changed. Reopen the scene before saving cuts."));
}

TEST(WebSceneCardRules, TypedLengthsKeepOnlyTheirDigits)
{
    // Every character that is not a plain digit is dropped, a decimal point included, so "1.5"
    // becomes 15 and not 1 or 2.
    EXPECT_EQ(typedDuration(QStringLiteral("12 s")), 12);
    EXPECT_EQ(typedDuration(QStringLiteral("1.5")), 15);
    EXPECT_EQ(typedDuration(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(typedDuration(QString()), std::nullopt);
    // A numeral of another kind (a fraction, an Arabic-Indic digit) reads as nothing.
    EXPECT_EQ(typedDuration(QStringLiteral("1\u00BD")), std::nullopt);
    EXPECT_EQ(typedDuration(QStringLiteral("\u0663")), std::nullopt);
    // Twenty nines do not fit a 64-bit integer, whose largest value has nineteen digits. Such
    // input reads as nothing and is not cut to a limit.
    EXPECT_EQ(typedDuration(QStringLiteral("99999999999999999999")), std::nullopt);

    std::vector<StoryboardScene> scenes{cardScene("a"), cardScene("b"), cardScene("c")};
    scenes[1].duration = 8;
    scenes[2].duration = 9;
    scenes[2].sceneType = QStringLiteral("image_voiceover");
    // With a target of 6, "a" already has that length and "c" is a voice-over picture, which is
    // left out, so only "b" gets an edit from 8 to 6.
    const auto edits = durationEditsForAll(scenes, 6);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first.uid, QStringLiteral("b"));
    EXPECT_EQ(JSONValue(edits[0].second), JSONValue::parse(R"({"duration": 6})"));
    EXPECT_TRUE(durationEditsForAll({cardScene("a")}, 6).empty());
}

TEST(WebSceneCardRules, TheCastRowNamesExactlyWhoIsInFrameAndFiveReferenceInitials)
{
    StoryboardCharacter mara;
    mara.name = QStringLiteral("Mara");
    StoryboardCharacter theo;
    theo.name = QStringLiteral("Theo");
    StoryboardScene scene = cardScene();
    // Names in frame are compared exactly: "mara" does not match "Mara", so she is listed among
    // the others, and "Nobody" is dropped because no such character exists. The narrator comes
    // from the dialogue instead, and there the case does not matter.
    scene.inFrame = {QStringLiteral("mara"), QStringLiteral("Theo"), QStringLiteral("Nobody")};
    scene.dialogue = {StoryboardDialogueLine{QUuid(), QStringLiteral("NARRATOR"), QStringLiteral("Later.")}};
    const WebCardCast cast = webCardCast(scene, {mara, theo});
    ASSERT_EQ(cast.cast.size(), 1u);
    EXPECT_EQ(cast.cast[0].name, QStringLiteral("Theo"));
    ASSERT_EQ(cast.others.size(), 1u);
    EXPECT_EQ(cast.others[0].name, QStringLiteral("Mara"));
    EXPECT_TRUE(cast.hasNarrator);
    EXPECT_FALSE(webCardCast(cardScene(), {mara}).hasNarrator);

    const QStringList names{QStringLiteral("bakery"), QStringLiteral("umbrella"), QStringLiteral("tram"), QStringLiteral("sign"),
        QStringLiteral("\u00E9toile"), QStringLiteral("dog"), QStringLiteral("rain")};
    // Seven names give five badges, taken in order. The fifth shows that capitals are made for
    // accented letters too.
    EXPECT_EQ(referenceBadges(names), (QStringList{QStringLiteral("B"), QStringLiteral("U"), QStringLiteral("T"),
                                          QStringLiteral("S"), QStringLiteral("\u00C9")}));
}

TEST(WebSceneCardRules, ChipValuesShowSpacedAndCapitalisedAndOwnWordsAreCutAtEightyCharacters)
{
    EXPECT_EQ(chipDisplayForm(QStringLiteral("low_angle-shot")), QStringLiteral("Low angle shot"));
    EXPECT_EQ(chipDisplayForm(QStringLiteral("true")), QStringLiteral("True"));
    EXPECT_EQ(chipDisplayForm(QString()), QString());
    // Values may be text, boolean or number. Text is trimmed and a blank one counts as not set,
    // true becomes "true", and 35.0 is written without its empty fraction as "35".
    const JSONValue::Object detail{{QStringLiteral("shot_type"), JSONValue(QStringLiteral("  wide  "))},
        {QStringLiteral("lighting"), JSONValue(true)}, {QStringLiteral("camera_movement"), JSONValue(QStringLiteral("   "))},
        {QStringLiteral("lens"), JSONValue(35.0)}};
    EXPECT_EQ(chipCurrentValue(detail, QStringLiteral("shot_type")), QStringLiteral("wide"));
    EXPECT_EQ(chipCurrentValue(detail, QStringLiteral("lighting")), QStringLiteral("true"));
    EXPECT_EQ(chipCurrentValue(detail, QStringLiteral("lens")), QStringLiteral("35"));
    EXPECT_EQ(chipCurrentValue(detail, QStringLiteral("camera_movement")), std::nullopt);
    EXPECT_EQ(chipCurrentValue(std::nullopt, QStringLiteral("shot_type")), std::nullopt);

    EXPECT_EQ(firstGraphemes(QString(100, QLatin1Char('a')), kChipWordsLimit), QString(80, QLatin1Char('a')));
    // A flag emoji (two code points, four UTF-16 units) and a letter with two combining marks are one each.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    const QString marked = QStringLiteral("e\u0301\u0323");
    QString mixed;
    for (int index = 0; index < 50; ++index)
        mixed += flag + marked;
    // The text has 50 * 2 = 100 visible characters, of which 80 are kept: 40 pairs of a flag (4
    // units) and a marked letter (3 units), so 280 UTF-16 units. Counting units would cut at 80 of
    // them and could split a flag or a letter from its marks.
    EXPECT_EQ(firstGraphemes(mixed, kChipWordsLimit), mixed.left(40 * (flag.size() + marked.size())));
    EXPECT_EQ(firstGraphemes(QStringLiteral("short"), kChipWordsLimit), QStringLiteral("short"));
}

TEST(WebSceneCardState, ALengthIsClampedSavedOnceAndOfferedForItsOwnFourSeconds)
{
    FakeCardBoard board;
    StoryboardScene voiced = cardScene("s1");
    WebSceneCardState state(inputsOf(voiced), board.services());
    // Two inputs hold no digits and the third is the length the scene already has, so there is
    // nothing to save in any of them.
    for (const char *nothing : {"abc", "", "6 s"})
        run(state.commitDuration(QString::fromLatin1(nothing)));
    EXPECT_TRUE(board.patches.empty());
    // No snapshot is set, so the range is 1 to 15: 999 is brought down to 15 and 0 is raised to 1.
    // An out-of-range length is thus saved at the nearest limit and not refused.
    run(state.commitDuration(QStringLiteral("999")));
    run(state.commitDuration(QStringLiteral("0")));
    ASSERT_EQ(board.patches.size(), 2u);
    EXPECT_EQ(JSONValue(board.patches[0]), JSONValue::parse(R"({"duration": 15})"));
    EXPECT_EQ(JSONValue(board.patches[1]), JSONValue::parse(R"({"duration": 1})"));

    // Two saves 2 s apart: the second offer outlives the first one's wait and goes after its own 4 s.
    board.patches.clear();
    run(state.commitDuration(QStringLiteral("12")));
    EXPECT_EQ(state.offerAll(), 12);
    // On the fake clock the offer of 12 runs from 0 to 4 s and that of 10 from 2 to 6 s. At 4 s
    // the wait for 12 ends, as do those of the two earlier saves, but the offer now holds 10 and
    // stays. At 6 s its own wait ends and it goes.
    board.sleeper->advance(std::chrono::milliseconds(2000));
    run(state.commitDuration(QStringLiteral("10 s")));
    EXPECT_EQ(state.offerAll(), 10);
    board.sleeper->advance(std::chrono::milliseconds(2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(state.offerAll(), 10);
    board.sleeper->advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(waitUntil([&] { return !state.offerAll().has_value(); }));

    // Applying an offer sends the other scenes' patches once; a voice-over scene takes lengths up to 120.
    run(state.commitDuration(QStringLiteral("8")));
    ASSERT_EQ(state.offerAll(), 8);
    run(state.applyDurationToAll(8));
    EXPECT_EQ(state.offerAll(), std::nullopt);
    ASSERT_EQ(board.batchEdits.size(), 1u);
    // Three edits, because the board's scenes all still last 6 seconds: the fake records the save
    // of 8 but does not change s1.
    EXPECT_EQ(board.batchEdits[0].size(), 3u);
    // The state reads the type from its inputs, so the new scene has to be handed over before the
    // wider range of 1 to 120 applies.
    voiced.sceneType = QStringLiteral("image_voiceover");
    state.setInputs(inputsOf(voiced));
    board.patches.clear();
    run(state.commitDuration(QStringLiteral("999")));
    ASSERT_EQ(board.patches.size(), 1u);
    EXPECT_EQ(JSONValue(board.patches[0]), JSONValue::parse(R"({"duration": 120})"));

    // A film of one scene never offers; a refused save shows its reason.
    FakeCardBoard single;
    single.scenes = {cardScene("s1")};
    WebSceneCardState alone(inputsOf(cardScene("s1")), single.services());
    run(alone.commitDuration(QStringLiteral("9")));
    EXPECT_EQ(alone.offerAll(), std::nullopt);
    // The refusal has to leave no offer as well: a length that was not saved for this scene must
    // not be proposed for the rest.
    single.editFailure = QStringLiteral("This scene setting is unavailable on the server.");
    run(alone.commitDuration(QStringLiteral("10")));
    EXPECT_EQ(alone.failure(), QStringLiteral("This scene setting is unavailable on the server."));
    EXPECT_EQ(alone.offerAll(), std::nullopt);
}

// A length typed or set through the text interface counts as it changes: while one is being saved, the lengths set
// meanwhile wait, and the last of them is saved after it.
TEST(WebSceneCardState, ALengthEditedWhileOneIsSavedIsSavedAfterItTheLastOneCounting)
{
    FakeCardBoard board;
    WebSceneCardState state(inputsOf(cardScene("s1")), board.services());
    board.holdEdits.emplace();
    // Unlike commitDuration this returns no task to wait for, so the test watches the patches
    // instead.
    state.editDuration(QStringLiteral("7"));
    ASSERT_TRUE(waitUntil([&] { return board.patches.size() == 1; }));
    state.editDuration(QStringLiteral("9"));
    state.editDuration(QStringLiteral("11"));
    // Neither 9 nor 11 is sent while 7 is held. Only the latest waiting length is kept, so 11
    // replaces 9.
    EXPECT_EQ(board.patches.size(), 1u);
    // The gate stays open once completed, so the save of 11 that follows passes through it without
    // a second release.
    board.holdEdits->complete();
    ASSERT_TRUE(waitUntil([&] { return board.patches.size() == 2 && !state.busy(); }));
    EXPECT_EQ(JSONValue(board.patches[0]), JSONValue::parse(R"({"duration": 7})"));
    EXPECT_EQ(JSONValue(board.patches[1]), JSONValue::parse(R"({"duration": 11})"));
}

TEST(WebSceneCardState, ASecondClickWhileAMoveOrAChipSaveRunsSendsNothing)
{
    FakeCardBoard board;
    board.holdMoves.emplace();
    WebSceneCardState state(inputsOf(cardScene("s2")), board.services());
    // The task is kept and not run to its end, because it stops at the closed gate. Its busy mark
    // "move" is set by then and is what turns the next calls away.
    auto moving = state.move(false);
    ASSERT_TRUE(waitUntil([&] { return board.steps.size() == 1; }));
    EXPECT_EQ(state.busy(), QStringLiteral("move"));
    // These must come back while the gate is still closed. A call that got past the busy check
    // would wait at the gate, or leave a record in the steps or patches.
    run(state.move(false));
    run(state.move(true));
    // One busy mark covers the whole card: a running move also stops a chip save, not just another
    // move.
    run(state.setChip(QStringLiteral("lighting"), QStringLiteral("neon")));
    EXPECT_EQ(board.steps.size(), 1u);
    EXPECT_TRUE(board.patches.empty());
    board.holdMoves->complete();
    // Runs the held move to its end, so that the busy mark is cleared before the next part begins.
    run(std::move(moving));
    EXPECT_EQ(state.busy(), std::nullopt);
    EXPECT_EQ(board.steps[0], std::make_pair(QStringLiteral("s2"), false));

    // The first scene does not move earlier.
    WebSceneCardInputs first;
    // Being first in the film is part of the placement given with the inputs; the state does not
    // work it out from the uid.
    first.isFirst = true;
    WebSceneCardState::Inputs top = inputsOf(cardScene("s1"));
    top.placement = first;
    state.setInputs(top);
    run(state.move(true));
    EXPECT_EQ(board.steps.size(), 1u);

    board.holdEdits.emplace();
    auto saving = state.setChip(QStringLiteral("shot_type"), QStringLiteral("wide"));
    ASSERT_TRUE(waitUntil([&] { return board.patches.size() == 1; }));
    // A chip save uses the name of its field as the busy mark, which tells the card which chip is
    // being saved. Any other chip is refused meanwhile.
    EXPECT_EQ(state.busy(), QStringLiteral("shot_type"));
    run(state.setChip(QStringLiteral("lighting"), QStringLiteral("neon")));
    EXPECT_EQ(board.patches.size(), 1u);
    board.holdEdits->complete();
    run(std::move(saving));
    EXPECT_EQ(JSONValue(board.patches[0]), JSONValue::parse(R"({"shot_type": "wide"})"));
}

TEST(WebSceneCardState, AChipSaveRefreshesTheDetailOnlyOnSuccessAndCastFailuresShow)
{
    FakeCardBoard board;
    WebSceneCardState state(inputsOf(cardScene()), board.services());
    // The fake's saves do not alter what it reads out, so the new value is placed in the detail by
    // hand. It reaches the state only if the detail is read again after the save.
    board.detailAnswer[QStringLiteral("lighting")] = JSONValue(QStringLiteral("neon"));
    run(state.setChip(QStringLiteral("lighting"), QStringLiteral("neon")));
    ASSERT_EQ(board.detailRefreshes, std::vector<bool>{true});
    EXPECT_EQ(chipCurrentValue(state.detail(), QStringLiteral("lighting")), QStringLiteral("neon"));

    board.editFailure = QStringLiteral("The scene could not be changed right now.");
    // Clearing a chip sends the field with an empty text. Since the save is refused, the detail is
    // not read again and "neon" stays on show.
    run(state.setChip(QStringLiteral("lighting"), QString()));
    EXPECT_EQ(board.detailRefreshes.size(), 1u);
    EXPECT_EQ(chipCurrentValue(state.detail(), QStringLiteral("lighting")), QStringLiteral("neon"));
    EXPECT_EQ(state.failure(), QStringLiteral("The scene could not be changed right now."));
    EXPECT_EQ(JSONValue(board.patches.back()), JSONValue::parse(R"({"lighting": ""})"));

    run(state.setCastMember(QStringLiteral("Theo"), true));
    // The service throws here instead of returning a reason. The state has to catch it, put its
    // message on the failure line and clear the busy mark, as it does for an ordinary refusal.
    run(state.setCastMember(QStringLiteral("Ghost"), false));
    EXPECT_EQ(board.castChanges, (std::vector<std::pair<QString, bool>>{{QStringLiteral("Theo"), true},
                                     {QStringLiteral("Ghost"), false}}));
    EXPECT_EQ(state.failure(), QStringLiteral("No character of that name."));
    EXPECT_EQ(state.busy(), std::nullopt);
}

TEST(WebSceneCardState, AVersionChoiceRunsOnceAndTheDetailIsReadAgainWhateverItsOutcome)
{
    FakeCardBoard board;
    StoryboardScene shot = cardScene();
    shot.hasVideo = true;
    shot.videoURL = QUrl(QStringLiteral("https://media.example/c.mp4"));
    WebSceneCardState state(inputsOf(shot), board.services());
    // The list covers the uneven forms a number can take: "3" as text becomes 3, and 4.9 is cut to
    // 4. The take without a link is dropped, since it could not be chosen, so two of the three
    // remain.
    const JSONValue detail = JSONValue::parse(R"({"takes": [{"url": "https://media.example/c.mp4", "v": "3", "current": true},
        {"url": "https://media.example/c2.mp4", "v": 4.9}, {"v": 7}],
        "frames": [{"url": "https://media.example/f.png", "v": 1, "current": true}]})");
    board.detailAnswer = *detail.asObject();
    run(state.loadDetail());
    ASSERT_TRUE(state.versionsOfClip());
    const std::vector<SceneVersion> takes = state.versions(true);
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_EQ(takes[0], (SceneVersion{QStringLiteral("https://media.example/c.mp4"), 3, true}));
    EXPECT_EQ(takes[1].number, 4);
    EXPECT_EQ(state.versions(false).size(), 1u);

    // The current take, or one not listed, does nothing.
    run(state.chooseVersion(QStringLiteral("https://media.example/c.mp4"), true));
    run(state.chooseVersion(QStringLiteral("https://media.example/other.mp4"), true));
    EXPECT_TRUE(board.chosenVersions.empty());
    board.versionFailure = QStringLiteral("The take could not be chosen.");
    // The count before the choice is kept so that the test can show exactly one further read,
    // although the choice itself fails.
    const int readsBefore = board.detailReads;
    run(state.chooseVersion(QStringLiteral("https://media.example/c2.mp4"), true));
    ASSERT_EQ(board.chosenVersions.size(), 1u);
    // The state was called with true for the clip, and the service gets false, its flag for a
    // frame.
    EXPECT_EQ(board.chosenVersions[0], std::make_pair(QStringLiteral("https://media.example/c2.mp4"), false));
    EXPECT_EQ(state.failure(), QStringLiteral("The take could not be chosen."));
    EXPECT_EQ(board.detailReads, readsBefore + 1);
    EXPECT_EQ(board.detailRefreshes.back(), true);
    EXPECT_EQ(state.choosingVersion(), std::nullopt);
}

TEST(WebSceneCardRules, TheVoiceSwitchShowsForAVoicedLineOrWhileItIsOn)
{
    StoryboardCharacter mara;
    mara.name = QStringLiteral("Mara");
    mara.voiceDescription = QStringLiteral("warm");
    StoryboardScene scene = cardScene();
    scene.voiceHints = false;
    EXPECT_FALSE(showsVoiceHints(scene, {}, {mara}));
    // Theo is not in the cast, so his line has no voice and the switch stays hidden. Mara's line
    // brings it up, and her name matches in spite of the capitals.
    scene.dialogue = {StoryboardDialogueLine{QUuid(), QStringLiteral("Theo"), QStringLiteral("Hi")}};
    EXPECT_FALSE(showsVoiceHints(scene, {}, {mara}));
    scene.dialogue.push_back(StoryboardDialogueLine{QUuid(), QStringLiteral("MARA"), QStringLiteral("Hello")});
    EXPECT_TRUE(showsVoiceHints(scene, {}, {mara}));
    StoryboardScene on = cardScene();
    // No lines and no cast, yet the switch is shown: once it is on, the user needs it to turn it
    // off.
    on.voiceHints = true;
    EXPECT_TRUE(showsVoiceHints(on, {}, {}));

    EXPECT_TRUE(isNarratorLine(StoryboardDialogueLine{QUuid(), QString(), QStringLiteral("x")}));
    EXPECT_TRUE(isNarratorLine(StoryboardDialogueLine{QUuid(), QStringLiteral("narrator"), QStringLiteral("x")}));
    // The whole name has to match. A longer one that merely begins with the narrator's name is an
    // ordinary speaker.
    EXPECT_FALSE(isNarratorLine(StoryboardDialogueLine{QUuid(), QStringLiteral("Narrator (V.O.)"), QStringLiteral("x")}));
    EXPECT_EQ(webCardSpeakers({mara}), (QStringList{QStringLiteral("Mara"), QStringLiteral("Narrator")}));
}

TEST(WebSceneCardState, ASwitchSendsItsOppositeOnceAndTheEditorsSaveClosesOrKeepsItOpenWithTheReason)
{
    FakeCardBoard board;
    WebSceneCardState state(inputsOf(cardScene()), board.services());
    board.holdEdits.emplace();
    // The second argument is the present value, and the patch carries its opposite: false here
    // becomes {"asmr": true}.
    auto saving = state.toggleSceneFlag(QStringLiteral("asmr"), false);
    ASSERT_TRUE(waitUntil([&] { return board.patches.size() == 1; }));
    EXPECT_EQ(state.busy(), QStringLiteral("asmr"));
    // A second switch during the slow save sends nothing.
    run(state.toggleSceneFlag(QStringLiteral("voice_hints"), true));
    EXPECT_EQ(board.patches.size(), 1u);
    board.holdEdits->complete();
    run(std::move(saving));
    // Removes the gate, so the editor's saves below are not held.
    board.holdEdits.reset();
    EXPECT_EQ(JSONValue(board.patches[0]), JSONValue::parse(R"({"asmr": true})"));
    EXPECT_EQ(state.busy(), std::nullopt);

    // The editor's save: nothing changed closes it without a call; a refusal keeps it open and says why.
    state.setEditing(true);
    run(state.saveSceneEdits({}));
    EXPECT_FALSE(state.editing());
    EXPECT_EQ(board.patches.size(), 1u);
    state.setEditing(true);
    // A refusal with an empty text. No value at all means success, so an empty one must still
    // count as a failure, and the error then carries a general sentence instead of a blank one.
    board.editFailure = QString();
    const JSONValue::Object patch{{QStringLiteral("image_prompt"), JSONValue(QStringLiteral("A tram in fog"))}};
    try {
        run(state.saveSceneEdits(patch));
        // Reached only when saveSceneEdits returns normally, which would mean the editor could not
        // tell a refused save from a good one.
        ADD_FAILURE() << "a refused save must throw";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The scene was not saved."));
    }
    EXPECT_TRUE(state.editing());
    board.editFailure.reset();
    run(state.saveSceneEdits(patch));
    EXPECT_FALSE(state.editing());
    EXPECT_EQ(JSONValue(board.patches.back()), JSONValue(patch));
}

TEST(WebSceneCardState, TheFreeRewriteRunsOnceAtATimeAndAStoppedFrameSaysWhyItFailed)
{
    FakeCardBoard board;
    WebSceneCardState state(inputsOf(cardScene()), board.services());
    // Set beforehand to show that starting a rewrite clears what an earlier action left on the
    // failure line.
    state.setFailure(QStringLiteral("an older failure"));
    board.holdEdits.emplace();
    auto rewriting = state.rewriteText();
    ASSERT_TRUE(waitUntil([&] { return board.rewrites.size() == 1; }));
    EXPECT_TRUE(state.rewriting());
    EXPECT_EQ(state.failure(), std::nullopt);
    // The first rewrite is still held at the gate, so this call has to return without reaching the
    // service.
    run(state.rewriteText());
    EXPECT_EQ(board.rewrites.size(), 1);
    board.holdEdits->complete();
    run(std::move(rewriting));
    EXPECT_FALSE(state.rewriting());

    board.rewriteFailure = QStringLiteral("The frame could not be stopped.");
    run(state.stopFrame());
    EXPECT_EQ(board.frameStops, QStringList{QStringLiteral("s1")});
    EXPECT_EQ(state.failure(), QStringLiteral("The frame could not be stopped."));
    EXPECT_EQ(state.busy(), std::nullopt);
}

// A kept clip start: the clip's button sends it again (never a new priced start), the frame's still starts anew, the
// card says the answer was lost; Make another lets the kept start go and the next press is a new start.
TEST(WebSceneCardState, AKeptStartIsCheckedAgainAndMakeAnotherLetsTheNextPressStartAnew)
{
    FakeCardBoard board;
    // Only the clip has a kept start. The frame has none, which lets the test show that the two
    // buttons are judged separately.
    board.kept.insert(StoryboardMediaType::video);
    WebSceneCardState state(inputsOf(cardScene()), board.services());
    EXPECT_TRUE(state.startKept(true));
    EXPECT_FALSE(state.startKept(false));
    EXPECT_EQ(state.lostText(), paidCallLostText());
    EXPECT_EQ(state.startButton(true), (WebCardStartButton{true, true}));

    // Both presses go through the same method. The clip's leads to checkAgainStart and the frame's
    // to generate, so a kept clip is not started, and not priced, a second time.
    state.generate(true);
    state.generate(false);
    EXPECT_EQ(board.checkedAgain, std::vector<StoryboardMediaType>{StoryboardMediaType::video});
    EXPECT_EQ(board.generated, std::vector<StoryboardMediaType>{StoryboardMediaType::image});

    // While a generation is being confirmed nothing is sent, nor let go.
    board.busyGeneration = true;
    // Neither call may get through. Letting the kept start go at this moment would be lasting, as
    // the next press would then begin a new one.
    state.generate(true);
    state.makeAnother(true);
    EXPECT_EQ(board.checkedAgain.size(), 1u);
    EXPECT_TRUE(board.madeAnother.empty());
    board.busyGeneration = false;

    // Make another only for what is kept.
    state.makeAnother(false);
    EXPECT_TRUE(board.madeAnother.empty());
    state.makeAnother(true);
    EXPECT_EQ(board.madeAnother, std::vector<StoryboardMediaType>{StoryboardMediaType::video});
    // With the clip's start let go nothing is kept, and the notice about the lost answer
    // disappears.
    EXPECT_EQ(state.lostText(), std::nullopt);
    // The same press as at the beginning now lands in the generated list, after the frame's, while
    // the count of repeated checks stays at one.
    state.generate(true);
    EXPECT_EQ(board.checkedAgain.size(), 1u);
    EXPECT_EQ(board.generated, (std::vector<StoryboardMediaType>{StoryboardMediaType::image, StoryboardMediaType::video}));
}
