// Storyboard pricing against scripted replies: the batch scenes, the paged quote with its first-page values and
// price rules, the scene-by-scene fallback at most four at once, the newest pass alone publishing, and a scene's own
// start price kept per key.
#include "RenderingTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardLoadRules.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;
using namespace tessary::test;

namespace {

// Each test builds its own fixture, so prices, marks and recorded calls do not carry over from one
// test to the next. The base class is constructed first, which is why hub and editing can attach
// to the model in the initializer list.
struct PricingFixture : RenderingFixture {
    PricingFixture()
        : RenderingFixture({sceneStartTool(), tool("quote_generation")})
        , hub(WorkspaceToolHub::attach(*model))
        , editing(StoryboardEditing::attach(*model))
    {
        // The account and its stored key come before any pricing call. The tests that expect calls
        // rely on this setup, and taking the account away again is enough to make a video pass
        // send nothing.
        ConnectedAccountProfile profile;
        profile.providerID = workspaceProvider();
        profile.accountID = QStringLiteral("acct-1");
        model->library().setConnectedAccount(workspaceProvider(), profile);
        MCPStoredCredential credential;
        credential.secret = QStringLiteral("key-1");
        model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(workspaceProvider()));
        // The three scenes differ on purpose: s1 has a picture, s2 has nothing and s3 is a
        // voice-over. For a video pass the batch is therefore s1 and s2, because a picture does
        // not rule out a clip but the voice-over type does.
        StoryboardScene framed = renderScene("s1", 0);
        framed.hasImage = true;
        StoryboardScene voiceover = renderScene("s3", 2);
        voiceover.sceneType = QStringLiteral("image_voiceover");
        projects->setStoryboardScenes({framed, renderScene("s2", 1), voiceover});
    }

    // Answers quote_generation with these pages in turn (the last one again when they run out).
    void pages(std::vector<QString> replies)
    {
        // The replies are copied into the handler because it outlives this call. With two replies
        // the indexes run 0, 1, 1, 1. The list must hold at least one entry, since size() - 1
        // wraps around on an empty one. A leading "!" is cut off and turns the rest into a tool
        // error.
        server.handlers[QStringLiteral("quote_generation")] = [this, replies](const auto &) {
            const QString reply = replies[std::min(pageCalls++, replies.size() - 1)];
            return reply.startsWith(QLatin1String("!")) ? textResult(reply.mid(1), true) : textResult(reply);
        };
    }

    WorkspaceToolHub *hub;
    StoryboardEditing *editing;
    // Counts the answered quote calls and picks the next reply. A second pages() call does not
    // reset it, so a new list is entered at the current count, capped at its last entry. With a
    // one-reply list that makes no difference.
    std::size_t pageCalls = 0;
};

// Every scene made here has position 0, so the order of scenes built with it comes from the list
// they are put in and not from their positions.
StoryboardScene pricedScene(const char *uid, bool hasImage, bool hasVideo, const char *type = "",
    const char *imageStatus = "", const char *videoStatus = "")
{
    StoryboardScene scene = renderScene(uid, 0, imageStatus, videoStatus);
    scene.hasImage = hasImage;
    scene.hasVideo = hasVideo;
    scene.sceneType = QString::fromLatin1(type);
    return scene;
}

} // namespace

// One list is filtered for both media, so each scene shows which conditions count for pictures,
// for clips or for both. The expected lists also fix the order: results follow the input.
TEST(StoryboardPricingBatch, SceneFilterTable)
{
    StoryboardScene outOfFilm = pricedScene("out", false, false);
    // Only a real JSON false takes a scene out of the film. The text "false" and the number 0.0
    // set below do not count as false, so those two scenes stay in both batches.
    outOfFilm.cardFields[QStringLiteral("in_film")] = JSONValue(false);
    StoryboardScene textFalse = pricedScene("text", false, false);
    textFalse.cardFields[QStringLiteral("in_film")] = JSONValue(QStringLiteral("false"));
    StoryboardScene zero = pricedScene("zero", false, false);
    zero.cardFields[QStringLiteral("in_film")] = JSONValue(0.0);
    const std::vector<StoryboardScene> scenes{outOfFilm, textFalse, zero, pricedScene("framed", true, false),
        pricedScene("clipOnly", false, true), pricedScene("voice", false, false, "image_voiceover"),
        pricedScene("busyFrame", false, false, "", "Queued"), pricedScene("busyClip", true, false, "", "", "Running")};
    // The busy check looks at the status of the requested medium alone. busyFrame, with its
    // picture queued, is left out of the picture batch but still joins the clip batch.
    const auto busy = [](const StoryboardScene &scene, StoryboardMediaType media) {
        return isWorkingStatus(media == StoryboardMediaType::image ? scene.imageStatus : scene.videoStatus);
    };
    // framed drops out because it has a picture, and clipOnly because an existing clip also makes
    // a new picture unnecessary. busyClip goes because of its picture, not its running clip. The
    // voice-over scene does take part here.
    EXPECT_EQ(batchSceneIDs(scenes, StoryboardMediaType::image, busy),
        (QStringList{QStringLiteral("text"), QStringLiteral("zero"), QStringLiteral("voice")}));
    // For clips an existing picture is no obstacle, so framed is in. clipOnly already has its
    // clip, voice is excluded by its type and busyClip by its running status.
    EXPECT_EQ(batchSceneIDs(scenes, StoryboardMediaType::video, busy),
        (QStringList{QStringLiteral("text"), QStringLiteral("zero"), QStringLiteral("framed"), QStringLiteral("busyFrame")}));
}

// Both halves must end with the loading flag off. An early return that left it set would show a
// pass that never finishes.
TEST(StoryboardPricing, AudioAndAMissingAccountClearEverythingWithoutACall)
{
    PricingFixture fixture;
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::audio));
    EXPECT_TRUE(fixture.server.calls.empty());
    EXPECT_FALSE(fixture.rendering->storyboardPricing());
    EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());
    EXPECT_FALSE(fixture.rendering->storyboardPricingError());

    // Passing std::nullopt removes the connected account. Video can be priced otherwise, so the
    // missing account alone explains why no call is made this time.
    fixture.model->library().setConnectedAccount(fixture.workspaceProvider(), std::nullopt);
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    EXPECT_TRUE(fixture.server.calls.empty());
    EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());
}

// The two pages disagree on purpose about balance and engine, so a value taken from the wrong page
// shows up at once. The rows mix numbers, numeric text and malformed entries to pin down what is
// accepted as an id or a price.
TEST(StoryboardPricing, PagesAreFollowedAndTheFirstPageGivesBalanceEngineAndResolutions)
{
    PricingFixture fixture;
    // Page one gives its offset as the text "2" and one uid as the number 720, and both are
    // accepted. The row without a uid and the plain string "junk" leave neither a cost nor an
    // error. Page two offers offset 2 again, and no third call follows.
    fixture.pages({QStringLiteral(R"({"balance_credits":"120","engine":{"label":"Cinema 2","name":"c2",
        "limits":{"resolutions":["720p",1080]},"resolutions":["480p"]},"next_row_offset":"2",
        "scenes":[{"uid":"s1","video":{"credits_if_reshot":0}},{"uid":720,"video":{"credits_if_reshot":"12.5"}},
                  {"video":{"credits_if_reshot":3}},"junk"]})"),
        QStringLiteral(R"({"balance_credits":1,"engine":{"label":"Other"},"next_row_offset":2,
        "scenes":[{"uid":"s2","video":{"credits_if_reshot":-1}},{"uid":"s3","video":{"credits_if_reshot":"nan"}},
                  {"uid":"s4","video":{"credits_if_reshot":"abc"}},{"uid":"s5","video":4}]})")});
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    const auto calls = fixture.callsOf("quote_generation");
    ASSERT_EQ(calls.size(), 2u);
    // The whole argument object is compared, so this also proves that the first call carries no
    // row_offset. The second call sends the offset as a number although the server gave it as
    // text.
    EXPECT_EQ(JSONValue(calls[0].arguments), renderingJSON(R"({"storyboard_id":"sb-1","include":["video"],"scope":"everything"})"));
    EXPECT_EQ(calls[1].arguments.at(QStringLiteral("row_offset")), JSONValue(2.0));
    EXPECT_EQ(calls[0].timeout, 20.0);
    // A pricing pass does not share its call, while the rate questions tested further down do.
    EXPECT_FALSE(calls[0].shared);

    ASSERT_TRUE(fixture.rendering->storyboardPricing());
    const StoryboardPricingSnapshot &pricing = *fixture.rendering->storyboardPricing();
    EXPECT_EQ(pricing.projectID, QStringLiteral("sb-1"));
    EXPECT_EQ(pricing.kind, StoryboardMediaType::video);
    // The balance is 120 from page one, read from text, and not the 1 on page two. The engine
    // label follows the same rule.
    EXPECT_EQ(pricing.balance, 120.0);
    EXPECT_EQ(pricing.engine, QStringLiteral("Cinema 2"));
    // The list inside "limits" wins over the engine's own "resolutions", so 480p is absent. The
    // number 1080 becomes the text "1080".
    EXPECT_EQ(pricing.resolutions, (QStringList{QStringLiteral("720p"), QStringLiteral("1080")}));
    // Zero is a real price and must stay apart from a missing one. s1 is therefore listed as a
    // cost of 0.0 and not among the errors.
    EXPECT_EQ(pricing.costs, (std::map<QString, double>{{QStringLiteral("s1"), 0.0}, {QStringLiteral("720"), 12.5}}));
    const QString none = QStringLiteral("The server did not return a price");
    // A negative number, "nan", "abc" and a bare 4 where an object is expected all give the same
    // message. s4 and s5 are not among the loaded scenes, yet their rows are recorded too.
    EXPECT_EQ(pricing.errors, (std::map<QString, QString>{{QStringLiteral("s2"), none}, {QStringLiteral("s3"), none},
                                  {QStringLiteral("s4"), none}, {QStringLiteral("s5"), none}}));
    // The frame scene s1 and the voice-over scene s3 make no clip of the batch.
    EXPECT_EQ(pricing.batchSceneIDs, (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    // Missing prices do not discard the pass. The snapshot with the usable costs is published
    // together with this general error.
    EXPECT_EQ(fixture.rendering->storyboardPricingError(),
        QStringLiteral("The server could not price some scenes. Generation without a price is unavailable."));
    EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());
    // The balance is passed on once, with the first page's value. A second entry here would mean
    // that page two had reported its own.
    EXPECT_EQ(fixture.balances, (std::vector<std::optional<double>>{120.0}));

    // A quoted price belongs to one storyboard, one medium and the project engine. The checks
    // below change one of these at a time, and each change must give no price instead of a wrong
    // one.
    GenerationSourceOption engine;
    engine.toolName = QString::fromLatin1(kProjectEngineToolName);
    GenerationSourceOption other;
    other.toolName = QStringLiteral("generate_video");
    const StoryboardScene first = renderScene("s1", 0);
    EXPECT_EQ(fixture.rendering->quotedScenePrice(first, StoryboardMediaType::video, engine), 0.0);
    EXPECT_FALSE(fixture.rendering->quotedScenePrice(first, StoryboardMediaType::video, other));
    EXPECT_FALSE(fixture.rendering->quotedScenePrice(first, StoryboardMediaType::image, engine));
    EXPECT_FALSE(fixture.rendering->quotedScenePrice(first, StoryboardMediaType::video, std::nullopt));
    // The sb-1 snapshot may still be held after the switch, so the lookup has to compare the
    // storyboard itself. Otherwise a scene with the same uid would get a price from another film.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
    EXPECT_FALSE(fixture.rendering->quotedScenePrice(first, StoryboardMediaType::video, engine));
}

TEST(StoryboardPricing, AnImagePassNamesTheFirstScenesPictureEngine)
{
    // Both pages carry the engine label "Cinema 2", which a picture pass must not use. The name
    // comes from the provider in the scene's image entry, and when that is absent the engine stays
    // empty.
    for (const char *page : {R"({"engine":{"label":"Cinema 2"},"scenes":[{"uid":"s2","image":{"provider":"lumen_v4","credits_if_reshot":4}}]})",
             R"({"engine":{"label":"Cinema 2"},"scenes":[{"uid":"s2","image":{"credits_if_reshot":4}}]})"}) {
        SCOPED_TRACE(page);
        PricingFixture fixture;
        fixture.pages({QString::fromUtf8(page)});
        run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::image));
        ASSERT_TRUE(fixture.rendering->storyboardPricing());
        const bool named = QByteArray(page).contains("lumen_v4");
        EXPECT_EQ(fixture.rendering->storyboardPricing()->engine,
            named ? std::optional<QString>(QStringLiteral("lumen_v4")) : std::nullopt);
        EXPECT_EQ(fixture.rendering->storyboardPricing()->costs.at(QStringLiteral("s2")), 4.0);
        EXPECT_FALSE(fixture.rendering->storyboardPricingError());
        // Neither page has a balance, so nothing may be reported. Passing on a zero or an empty
        // value would overwrite a balance known from elsewhere.
        EXPECT_TRUE(fixture.balances.empty());
    }
}

// Covers the edges of the price range: 1e9 is still accepted, while 1e19 and the text
// "9223372036854775807" are treated as no price. "NaN" is refused in this spelling as well as in
// lower case.
TEST(StoryboardPricing, APageNumberBeyondTheLargestPriceIsNoPrice)
{
    PricingFixture fixture;
    fixture.pages({QStringLiteral(R"({"scenes":[{"uid":"s1","video":{"credits_if_reshot":1e19}},
        {"uid":"s2","video":{"credits_if_reshot":-0}},{"uid":"s3","video":{"credits_if_reshot":"NaN"}},
        {"uid":"s4","video":{"credits_if_reshot":1e9}},{"uid":"s5","video":{"credits_if_reshot":"9223372036854775807"}}]})")});
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    ASSERT_TRUE(fixture.rendering->storyboardPricing());
    const StoryboardPricingSnapshot &pricing = *fixture.rendering->storyboardPricing();
    EXPECT_EQ(pricing.costs, (std::map<QString, double>{{QStringLiteral("s2"), 0.0}, {QStringLiteral("s4"), 1e9}}));
    // The equality check above cannot tell -0.0 from 0.0, because they compare equal. The sign bit
    // is tested separately so that a negative zero does not reach the costs.
    EXPECT_FALSE(std::signbit(pricing.costs.at(QStringLiteral("s2"))));
    const QString none = QStringLiteral("The server did not return a price");
    EXPECT_EQ(pricing.errors, (std::map<QString, QString>{{QStringLiteral("s1"), none}, {QStringLiteral("s3"), none},
                                  {QStringLiteral("s5"), none}}));
}

// A server that offers one more page every time must not keep the pass running. Either the number
// of answered rows passes the film's scene count, or the page limit ends it. The prices collected
// until then are dropped.
TEST(StoryboardPricing, PagingStopsAtItsLimitsAndFallsBackToSceneQuotes)
{
    struct Case {
        const char *name;
        const char *rows;           // the scenes of every page, which always offers one more
        // When set, this count decides the row bound in place of the loaded scenes. With 5 listed,
        // five one-row pages are still within the film and the sixth row is one too many, hence 6
        // calls although only 3 scenes are loaded.
        std::optional<int> listed;  // the film's scene count in the project list (loaded: 3 scenes)
        std::size_t pageCalls;
    } cases[] = {
        // One row a page: the fourth answered row is one more than the film has.
        {"rows beyond the loaded scenes", R"([{"uid":"s2","video":{"credits_if_reshot":1}}])", std::nullopt, 4},
        {"rows beyond the listed count", R"([{"uid":"s2","video":{"credits_if_reshot":1}}])", 5, 6},
        {"pages without rows", R"([])", std::nullopt, std::size_t(StoryboardRendering::kPricingPageLimit)},
        {"a listed count too large to reach", R"([{"uid":"s2","video":{"credits_if_reshot":1}}])", 1000000,
            std::size_t(StoryboardRendering::kPricingPageLimit)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PricingFixture fixture;
        // The project list has to be loaded before pricing starts, since the listed count comes
        // from it. The assertion makes sure sb-1 was really found there. Otherwise the case would
        // run against the loaded scenes unnoticed.
        if (c.listed) {
            fixture.answer("list_films", QStringLiteral(R"({"films":[{"storyboard_id":"sb-1","title":"Harbour","scenes_count":%1}]})")
                                             .arg(*c.listed).toUtf8().constData());
            run(fixture.projects->loadStoryboardProjects());
            ASSERT_TRUE(fixture.projects->selectedStoryboardProject());
        }
        const QString rows = QString::fromLatin1(c.rows);
        // The offset grows with each call, 10, 20, 30, so paging cannot end here because of a
        // repeated offset. All rows name s2, which shows that answered rows are counted and not
        // distinct scenes.
        fixture.server.handlers[QStringLiteral("quote_generation")] = [&fixture, rows](const auto &) {
            ++fixture.pageCalls;
            return textResult(QStringLiteral(R"({"next_row_offset":%1,"scenes":%2})").arg(fixture.pageCalls * 10).arg(rows));
        };
        std::vector<QString> asked;
        // This replaces the real question for a single scene. The scene is taken by value because
        // a coroutine keeps its value parameters in its own frame, whereas a reference could
        // dangle after a suspension.
        fixture.rendering->quoteSceneStart = [&asked](StoryboardScene scene, StoryboardMediaType) -> QCoro::Task<double> {
            asked.push_back(scene.uid);
            co_return 3.0;
        };
        run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
        EXPECT_EQ(fixture.pageCalls, c.pageCalls);
        EXPECT_EQ(fixture.callsOf("quote_generation").size(), c.pageCalls);
        // The scenes of the batch are then priced one by one.
        EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("s1"), QStringLiteral("s2")}));
        ASSERT_TRUE(fixture.rendering->storyboardPricing());
        // The pages had quoted 1 credit for s2. Finding 3.0 proves that the scene quote replaced
        // the incomplete paged result and was not merged behind it.
        EXPECT_EQ(fixture.rendering->storyboardPricing()->costs.at(QStringLiteral("s2")), 3.0);
    }
}

TEST(StoryboardPricing, AnUnusableAnswerFallsBackToSceneQuotesAtMostFourAtOnce)
{
    // Three ways to be unusable: a tool error, "scenes" that is no array, and rows without a uid.
    // Each one is an answer that arrived, unlike a failed call, and so leads to the scene quotes.
    for (const char *page : {"!Pricing unavailable.", R"({"scenes":"none"})", R"({"scenes":[{"video":{"credits_if_reshot":1}}]})"}) {
        SCOPED_TRACE(page);
        PricingFixture fixture;
        // Six scenes are more than the four allowed at once, so two of them have to wait for a
        // free place.
        std::vector<StoryboardScene> scenes;
        for (int index = 0; index < 6; ++index)
            scenes.push_back(renderScene(QStringLiteral("c%1").arg(index).toLatin1().constData(), index));
        fixture.projects->setStoryboardScenes(scenes);
        fixture.pages({QString::fromUtf8(page)});
        int inFlight = 0;
        int mostInFlight = 0;
        std::vector<QString> asked;
        fixture.rendering->quoteSceneStart = [&](StoryboardScene scene, StoryboardMediaType) -> QCoro::Task<double> {
            asked.push_back(scene.uid);
            // The count goes up before the sleep and down after it. Without the suspension each
            // quote would finish before the next began, and the highest count would be 1 whatever
            // the limit.
            mostInFlight = std::max(mostInFlight, ++inFlight);
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // This comes before the throw below, so the failing scene c4 is also counted as
            // finished and cannot distort the maximum.
            --inFlight;
            if (scene.uid == QLatin1String("c4"))
                throw MCPClientError::transport(0, QStringLiteral("The server did not return a price"));
            co_return 2.0 + scene.position;
        };
        run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
        EXPECT_EQ(asked.size(), 6u);
        // Checked as exactly four, not as an upper bound, so quotes that ran one after another
        // would fail here too.
        EXPECT_EQ(mostInFlight, 4);
        ASSERT_TRUE(fixture.rendering->storyboardPricing());
        const auto &pricing = *fixture.rendering->storyboardPricing();
        // One failed scene does not stop the others. c4 goes to the errors with its own message,
        // and the remaining five have costs, for example c5 with 2 + 5 = 7.
        EXPECT_EQ(pricing.costs.size(), 5u);
        EXPECT_EQ(pricing.costs.at(QStringLiteral("c5")), 7.0);
        EXPECT_EQ(pricing.errors, (std::map<QString, QString>{{QStringLiteral("c4"), QStringLiteral("The server did not return a price")}}));
        EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());
    }
}

// Two passes overlap in the first part, and the storyboard changes during a pass in the second. In
// both, a late result must leave the published state alone.
TEST(StoryboardPricing, OnlyTheNewestPassPublishesAndAChangedStoryboardGetsNothing)
{
    PricingFixture fixture;
    fixture.pages({QStringLiteral("!busy")});
    bool secondStarted = false;
    // The delay keeps the older pass busy while the newer one completes. Its price of 1.0 differs
    // from the newer 9.0, so a late overwrite would be visible.
    fixture.rendering->quoteSceneStart = [&](StoryboardScene, StoryboardMediaType) -> QCoro::Task<double> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return 1.0;
    };
    // A QCoro task starts running as soon as it is called, up to its first suspension. That is why
    // the loading flag can be checked before the task is awaited. The task is kept so that it can
    // be finished later.
    auto first = fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video);
    EXPECT_TRUE(fixture.rendering->storyboardPricingLoading());
    fixture.pages({QStringLiteral(R"({"scenes":[{"uid":"s2","video":{"credits_if_reshot":9}}]})")});
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    secondStarted = true;
    ASSERT_TRUE(fixture.rendering->storyboardPricing());
    EXPECT_EQ(fixture.rendering->storyboardPricing()->costs.at(QStringLiteral("s2")), 9.0);
    // Now the older pass runs to its end. The price of s2 must still be 9.0 and the loading flag
    // must stay off.
    run(std::move(first));
    EXPECT_TRUE(secondStarted);
    EXPECT_EQ(fixture.rendering->storyboardPricing()->costs.at(QStringLiteral("s2")), 9.0);
    EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());

    // The storyboard closes while the scenes are quoted: nothing is published.
    PricingFixture closing;
    closing.pages({QStringLiteral("!busy")});
    closing.rendering->quoteSceneStart = [&](StoryboardScene, StoryboardMediaType) -> QCoro::Task<double> {
        // The switch happens inside the quote, after the pass has begun for sb-1. The pass then
        // has to drop its result without an error, yet still end the loading state.
        closing.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
        co_return 1.0;
    };
    run(closing.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    EXPECT_FALSE(closing.rendering->storyboardPricing());
    EXPECT_FALSE(closing.rendering->storyboardPricingLoading());
    EXPECT_FALSE(closing.rendering->storyboardPricingError());
}

TEST(StoryboardPricing, AFailedCallIsTheErrorWithoutFallback)
{
    PricingFixture fixture;
    // The exception takes the place of any server reply, so there is no answer to judge. This
    // separates a lost connection, which becomes the pass's error, from a tool error, which leads
    // to scene quotes.
    fixture.projects->callTool = [](std::shared_ptr<MCPClient>, StoryboardToolCall, CancellationToken) -> QCoro::Task<MCPCallResult> {
        throw MCPClientError::transport(0, QStringLiteral("The connection was lost."));
        // Not reached, but the co_return makes this lambda a coroutine. Without it the exception
        // would leave the plain call at once instead of being delivered when the task is awaited.
        co_return MCPCallResult{};
    };
    int quotes = 0;
    fixture.rendering->quoteSceneStart = [&](StoryboardScene, StoryboardMediaType) -> QCoro::Task<double> {
        ++quotes;
        co_return 1.0;
    };
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    EXPECT_EQ(quotes, 0);
    EXPECT_FALSE(fixture.rendering->storyboardPricing());
    EXPECT_EQ(fixture.rendering->storyboardPricingError(), QStringLiteral("The connection was lost."));
    EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());
}

namespace {

// Answers rate questions from their arguments: a resolution or engine echoed with 2 credits a second (or 4 a
// frame), except the ids listed in `elsewhere`, which come back priced as something else.
void answerRates(PricingFixture &fixture, QStringList elsewhere = {})
{
    // The list is copied because the handler runs long after this function has returned. Replies
    // depend on the arguments alone, so the order of the questions does not matter.
    fixture.server.handlers[QStringLiteral("quote_generation")] = [elsewhere](const StoryboardToolCall &call) {
        // Gives an empty string for a missing argument and for one that is not text, so the chain
        // below can simply move on to the next name.
        const auto text = [&](const char *name) {
            const auto found = call.arguments.find(QString::fromLatin1(name));
            return found == call.arguments.end() ? QString() : found->second.asString().value_or(QString());
        };
        QString id = text("resolution");
        if (id.isEmpty())
            id = text("engine");
        if (id.isEmpty())
            id = text("image_provider");
        const QString named = elsewhere.contains(id) ? QStringLiteral("other") : id;
        // 10 credits over a duration of 5 give the 2.0 a second that the tests expect, and the
        // picture's 4 is used as it stands. The single arg() fills every %1, so all the echoed
        // names agree.
        const QString reply = QStringLiteral(R"({"priced_at_resolution":"%1","priced_as_engine":"%1","priced_as_image_provider":"%1",
            "scenes":[{"uid":"s1","video":{"credits_if_reshot":10,"duration":5,"resolution":"%1"},"image":{"credits_if_reshot":4}}]})")
                                  .arg(named);
        return textResult(reply);
    };
}

} // namespace

TEST(StoryboardRates, ResolutionsAreAskedOncePerStoryboardUntilTheNextPricingPass)
{
    PricingFixture fixture;
    answerRates(fixture, {QStringLiteral("4k")});
    // Four entries lead to three calls, because the empty one is skipped. 4k comes back priced as
    // "other", so it gets no rate but still counts as asked.
    run(fixture.rendering->loadResolutionRates({QStringLiteral("720p"), QString(), QStringLiteral("1080p"), QStringLiteral("4k")}));
    const auto calls = fixture.callsOf("quote_generation");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(JSONValue(calls[0].arguments),
        renderingJSON(R"({"storyboard_id":"sb-1","include":["video"],"scope":"everything","resolution":"720p"})"));
    EXPECT_TRUE(calls[0].shared);
    EXPECT_EQ(calls[0].timeout, 20.0);
    EXPECT_EQ(fixture.rendering->resolutionRates(),
        (std::map<QString, double>{{QStringLiteral("720p"), 2.0}, {QStringLiteral("1080p"), 2.0}}));
    // The marks carry the storyboard id, as in "sb-1|720p", so the same resolution can be asked
    // again for another film.
    EXPECT_EQ(fixture.rendering->resolutionRatesAsked(),
        (QSet<QString>{QStringLiteral("sb-1|720p"), QStringLiteral("sb-1|1080p"), QStringLiteral("sb-1|4k")}));

    // Asked already, even the one answered for another resolution.
    run(fixture.rendering->loadResolutionRates({QStringLiteral("720p"), QStringLiteral("4k")}));
    EXPECT_EQ(fixture.callsOf("quote_generation").size(), 3u);

    fixture.answer("quote_generation", R"({"scenes":[]})");
    // A pricing pass clears the rates and the marks together. Clearing the rates alone would leave
    // a resolution without a rate that could not be asked again.
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));
    EXPECT_TRUE(fixture.rendering->resolutionRates().empty());
    EXPECT_TRUE(fixture.rendering->resolutionRatesAsked().isEmpty());
    answerRates(fixture);
    // Counted after the pass, because the pass sends quote calls of its own. The difference of one
    // then belongs to the 720p question.
    const std::size_t before = fixture.callsOf("quote_generation").size();
    run(fixture.rendering->loadResolutionRates({QStringLiteral("720p")}));
    EXPECT_EQ(fixture.callsOf("quote_generation").size(), before + 1);
}

TEST(StoryboardRates, EnginesAndPictureProvidersFillTheirOwnTables)
{
    PricingFixture fixture;
    answerRates(fixture);
    // "same" stands in both lists and is asked once for each medium. The marks include the medium,
    // as in "sb-1|image|same", so the video question does not suppress the picture question.
    run(fixture.rendering->loadEngineRates({QStringLiteral("cinema_v2"), QStringLiteral("same")}, {QStringLiteral("same")}));
    const auto calls = fixture.callsOf("quote_generation");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(JSONValue(calls[2].arguments),
        renderingJSON(R"({"storyboard_id":"sb-1","include":["image"],"scope":"everything","image_provider":"same"})"));
    // Clip engines are stored by the second, 10 / 5 = 2.0, and picture engines by the frame, 4.0.
    // Separate tables keep the two units apart even when the ids are equal.
    EXPECT_EQ(fixture.rendering->engineRates(),
        (std::map<QString, double>{{QStringLiteral("cinema_v2"), 2.0}, {QStringLiteral("same"), 2.0}}));
    EXPECT_EQ(fixture.rendering->imageEngineRates(), (std::map<QString, double>{{QStringLiteral("same"), 4.0}}));
    EXPECT_TRUE(fixture.rendering->engineRatesAsked().contains(QStringLiteral("sb-1|image|same")));
    run(fixture.rendering->loadEngineRates({QStringLiteral("same")}, {}));
    EXPECT_EQ(fixture.callsOf("quote_generation").size(), 3u);
}

TEST(StoryboardRates, AnswersForAnotherStoryboardAreDroppedAndWithoutAWorkspaceNothingIsMarked)
{
    PricingFixture fixture;
    fixture.server.handlers[QStringLiteral("quote_generation")] = [&](const StoryboardToolCall &) {
        // The storyboard changes while the answer is being made, so it arrives for a film that is
        // no longer selected. The rate is dropped, but the mark under sb-1 remains because the
        // question was sent.
        fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
        return textResult(QStringLiteral(R"({"priced_as_engine":"cinema_v2","scenes":[{"video":{"credits_if_reshot":10,"duration":5}}]})"));
    };
    run(fixture.rendering->loadEngineRates({QStringLiteral("cinema_v2")}, {}));
    EXPECT_TRUE(fixture.rendering->engineRates().empty());
    EXPECT_TRUE(fixture.rendering->engineRatesAsked().contains(QStringLiteral("sb-1|video|cinema_v2")));

    PricingFixture offline;
    // Without a client and without listed tools no question can be sent. Nothing may be marked
    // either, or these rates would stay unasked once the workspace is available again.
    offline.model->setClient(offline.workspaceProvider(), nullptr);
    offline.features.connections->setServerInfo(offline.workspaceProvider(), serverWithTools({}));
    run(offline.rendering->loadResolutionRates({QStringLiteral("720p")}));
    run(offline.rendering->loadEngineRates({QStringLiteral("cinema_v2")}, {}));
    EXPECT_TRUE(offline.server.calls.empty());
    EXPECT_TRUE(offline.rendering->resolutionRatesAsked().isEmpty());
    EXPECT_TRUE(offline.rendering->engineRatesAsked().isEmpty());
}

// A scene's own start price: asked once per account, film, scene media, source and medium (again when the media
// change, never for another source), "asking" while its question runs; a question never starts anything; a press's
// start quote becomes the scene's price, and a failed question reads as failed.
TEST(StoryboardSceneStartPrice, IsAskedOncePerKeyAndAPressesPriceReplacesIt)
{
    using State = SceneStartPrice::State;
    PricingFixture fixture;
    StoryboardRendering *rendering = fixture.rendering;
    const std::vector<GenerationSourceOption> sources = rendering->storyboardGenerationSources(CreationKind::video);
    ASSERT_FALSE(sources.empty());
    ASSERT_TRUE(sources.front().isProjectEngine());
    const std::optional<GenerationSourceOption> engine = sources.front();
    int changes = 0;
    QObject::connect(rendering, &StoryboardRendering::sceneStartPricesChanged, [&changes] { ++changes; });
    std::vector<QString> asked;
    // The short sleep makes the "asking" state observable before the price arrives. The error for
    // s3 serves the failure case further down.
    rendering->quoteSceneStart = [&asked](StoryboardScene scene, StoryboardMediaType) -> QCoro::Task<double> {
        asked.push_back(scene.uid);
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (scene.uid == QLatin1String("s3"))
            throw MCPClientError::transport(0, QStringLiteral("The server did not return a price"));
        co_return 15.0;
    };
    StoryboardScene scene = renderScene("s2", 1);
    // The scene is captured by reference, so a later change to it also changes the key this helper
    // reads. The failed clip below depends on that.
    const auto price = [&](const std::optional<GenerationSourceOption> &source) {
        return rendering->sceneStartPrice(scene, StoryboardMediaType::video, source);
    };
    EXPECT_EQ(price(engine), SceneStartPrice{});
    rendering->askSceneStartPrice(scene, StoryboardMediaType::video, engine);
    EXPECT_EQ(price(engine), (SceneStartPrice{State::asking, std::nullopt}));
    // Asked a second time while the first question is still open, and once more after it is
    // priced. Neither adds a question, as the single entry in the list shows.
    rendering->askSceneStartPrice(scene, StoryboardMediaType::video, engine);
    ASSERT_TRUE(waitUntil([&] { return price(engine).state == State::priced; }));
    EXPECT_EQ(price(engine).credits, 15.0);
    rendering->askSceneStartPrice(scene, StoryboardMediaType::video, engine);
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("s2")});
    // One signal for the whole exchange: the arriving price announces itself, while the change to
    // "asking" and the ignored repeats do not.
    EXPECT_EQ(changes, 1);

    // Another source is not priced by the start tool: nothing asked, nothing read.
    GenerationSourceOption other;
    other.toolName = QStringLiteral("generate_video");
    rendering->askSceneStartPrice(scene, StoryboardMediaType::video, other);
    EXPECT_EQ(price(other), SceneStartPrice{});
    EXPECT_EQ(asked.size(), 1u);

    // The scene's clip failed meanwhile: its media changed, so its price is asked anew.
    scene.videoStatus = QStringLiteral("failed");
    // The new clip status gives a new key, so the stored 15.0 no longer applies and the default
    // value is returned until the scene is asked again.
    EXPECT_EQ(price(engine), SceneStartPrice{});
    rendering->askSceneStartPrice(scene, StoryboardMediaType::video, engine);
    ASSERT_TRUE(waitUntil([&] { return price(engine).state == State::priced; }));
    EXPECT_EQ(asked.size(), 2u);

    // A failed question reads as failed and is not asked again for the same key.
    const StoryboardScene third = renderScene("s3", 2);
    rendering->askSceneStartPrice(third, StoryboardMediaType::video, engine);
    ASSERT_TRUE(waitUntil([&] {
        return rendering->sceneStartPrice(third, StoryboardMediaType::video, engine).state == State::failed;
    }));
    rendering->askSceneStartPrice(third, StoryboardMediaType::video, engine);
    EXPECT_EQ(asked.size(), 3u);

    // A press asks the start tool itself; the price it asks is the scene's price from then on.
    fixture.answer("quote_generation", R"({})");
    fixture.answer("start_scene_generation", R"({"confirm_required":true,"cost_credits":12.5})");
    // The reply demands a confirmation, so the press ends in a quote of 12.5. That amount also
    // replaces the 15.0 stored for the scene's current key, without a further question.
    run(rendering->runProjectEngineRender(scene, StoryboardMediaType::video,
        fixture.target(scene, StoryboardMediaType::video), std::nullopt, {}));
    ASSERT_EQ(fixture.quotes.size(), 1u);
    EXPECT_EQ(fixture.quotes[0].expectedCost, 12.5);
    EXPECT_EQ(price(engine), (SceneStartPrice{State::priced, 12.5}));

    // Without the seam, the question goes to the start tool with "confirm": false and starts nothing.
    rendering->quoteSceneStart = {};
    StoryboardScene first = renderScene("s1", 0);
    rendering->askSceneStartPrice(first, StoryboardMediaType::image, rendering->storyboardGenerationSources(CreationKind::image).front());
    ASSERT_TRUE(waitUntil([&] {
        return rendering->sceneStartPrice(first, StoryboardMediaType::image,
                   rendering->storyboardGenerationSources(CreationKind::image).front()).state == State::priced;
    }));
    const std::vector<StoryboardToolCall> starts = fixture.callsOf("start_scene_generation");
    // One call comes from the press and one from this question, in that order, so the second must
    // carry the picture kind. The scripted cost of 12.5 still answers and lets the question end as
    // priced.
    ASSERT_EQ(starts.size(), 2u);
    for (const StoryboardToolCall &start : starts)
        EXPECT_EQ(start.arguments.at(QStringLiteral("confirm")), JSONValue(false));
    EXPECT_EQ(starts[1].arguments.at(QStringLiteral("kind")), JSONValue(QStringLiteral("image")));
}
