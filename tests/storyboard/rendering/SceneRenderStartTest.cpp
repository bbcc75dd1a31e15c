// Scene renders on the project engine against scripted replies: the shoot sheet's re-shoot, the capability tests,
// the project-engine road with its quote, and the money cases (no negative price, no start taken as a price, no
// number beyond the largest price shown, sent or approved).
#include "RenderingTestSupport.h"

#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/model/SavedWork.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the task to its end and turns the way it ended into text, so a test can compare one string.
// An MCPClientError gives its message and a cancellation gives a fixed word; other exception types
// pass through to the test.
template <typename Task>
QString renderFailure(Task &&task)
{
    try {
        (void)run(std::forward<Task>(task));
    } catch (const MCPClientError &error) {
        return error.message();
    } catch (const CancellationError &) {
        return QStringLiteral("(cancelled)");
    }
    // The bracketed text stands for success. A test that expects a failure message then fails on
    // the comparison when the task unexpectedly succeeds.
    return QStringLiteral("(no failure)");
}

// Returns a reference into the call's own arguments when the name is found, so the call must
// outlive the result.
const JSONValue &argumentOf(const StoryboardToolCall &call, const char *name)
{
    // Static because the function returns a reference, and a local value would be gone by then. A
    // missing argument therefore compares equal to a default JSONValue, so a test that needs the
    // argument to be there must compare it with a real value.
    static const JSONValue none;
    const auto found = call.arguments.find(QString::fromLatin1(name));
    return found == call.arguments.end() ? none : found->second;
}

} // namespace

// Each row runs in a fresh fixture, so calls[0] is that row's price question. The operation id to
// send again comes from the reply when it can be read as text: 42 becomes "42" and true becomes
// "true". With an object, a null or no op_id, the quote falls back to the id that went out with
// the question. The price reads the same from the number 12.5 and the text "12.5".
TEST(ShootSheet, QuoteNamesThePriceAndTheOperationToSendAgain)
{
    struct Case {
        const char *reply;
        const char *expectedID; // nullptr: the id that was sent
    } cases[] = {
        {R"({"confirm_required":true,"cost_credits":12.5,"op_id":"srv-1"})", "srv-1"},
        {R"({"confirm_required":true,"cost_credits":"12.5","op_id":42})", "42"},
        {R"({"confirm_required":true,"cost_credits":12.5,"op_id":true})", "true"},
        {R"({"confirm_required":true,"cost_credits":12.5})", nullptr},
        {R"({"confirm_required":true,"cost_credits":12.5,"op_id":{"id":1}})", nullptr},
        {R"({"confirm_required":true,"cost_credits":12.5,"op_id":null})", nullptr},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.reply);
        RenderingFixture fixture;
        fixture.answer("start_scene_generation", each.reply);
        const auto [price, operationID] = run(fixture.rendering->quoteSceneGeneration(renderScene("s2", 1),
            {{QStringLiteral("edit"), JSONValue(true)}, {QStringLiteral("instruction"), JSONValue(QStringLiteral("slower"))}}));
        EXPECT_EQ(price, 12.5);
        ASSERT_EQ(fixture.server.calls.size(), 1u);
        const StoryboardToolCall &call = fixture.server.calls[0];
        EXPECT_EQ(argumentOf(call, "kind"), JSONValue(QStringLiteral("video")));
        EXPECT_EQ(argumentOf(call, "confirm"), JSONValue(false));
        EXPECT_EQ(argumentOf(call, "edit"), JSONValue(true));
        EXPECT_EQ(argumentOf(call, "instruction"), JSONValue(QStringLiteral("slower")));
        // value_or turns a missing or non-text op_id into an empty string, so the length check
        // below reports it instead of an empty optional being read.
        const QString sent = argumentOf(call, "op_id").asString().value_or(QString());
        // The test gives no op_id here, so the value cannot be known beforehand and its length is
        // checked instead. The rows without an expected id then compare the result with this same
        // text.
        EXPECT_EQ(sent.size(), 36);
        EXPECT_EQ(operationID, each.expectedID ? QString::fromLatin1(each.expectedID) : sent);
    }
}

// Extras replace the op_id and kind that the quote would send by itself, but not confirm. The
// second half goes through replies that must not be read as a quote, and the third asks with no
// storyboard selected.
TEST(ShootSheet, QuoteExtrasWinAndUnusablePricesAreRefused)
{
    RenderingFixture fixture;
    fixture.answer("start_scene_generation", R"({"confirm_required":true,"cost_credits":3})");
    // An extra "confirm": true would start the render on a price question: the question always says false.
    const auto [price, operationID] = run(fixture.rendering->quoteSceneGeneration(renderScene("s1", 0),
        {{QStringLiteral("op_id"), JSONValue(QStringLiteral("mine"))}, {QStringLiteral("kind"), JSONValue(QStringLiteral("image"))},
            {QStringLiteral("confirm"), JSONValue(true)}}));
    EXPECT_EQ(argumentOf(fixture.server.calls[0], "op_id"), JSONValue(QStringLiteral("mine")));
    EXPECT_EQ(argumentOf(fixture.server.calls[0], "kind"), JSONValue(QStringLiteral("image")));
    EXPECT_EQ(argumentOf(fixture.server.calls[0], "confirm"), JSONValue(false));
    EXPECT_EQ(price, 3.0);

    // Each reply breaks one condition: confirm_required must be the boolean true, not false or the
    // text "true", and the cost must be present, not negative and readable. Text is accepted as a
    // price in the test above, but " 3" is refused for its leading blank. The last reply reports a
    // start and names neither member.
    for (const char *reply : {R"({"confirm_required":false,"cost_credits":3})", R"({"confirm_required":"true","cost_credits":3})",
             R"({"confirm_required":true,"cost_credits":-1})", R"({"confirm_required":true,"cost_credits":" 3"})",
             R"({"confirm_required":true})", R"({"started":true})"}) {
        SCOPED_TRACE(reply);
        RenderingFixture refused;
        refused.answer("start_scene_generation", reply);
        EXPECT_EQ(renderFailure(refused.rendering->quoteSceneGeneration(renderScene("s1", 0), {})),
            QStringLiteral("The server did not name a price for this tool"));
    }
    // Without a selected storyboard the question fails before anything is sent, with the general
    // invalid-response message and not the one about a missing price.
    RenderingFixture closed;
    closed.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    EXPECT_EQ(renderFailure(closed.rendering->quoteSceneGeneration(renderScene("s1", 0), {})),
        MCPClientError::invalidResponse().message());
    EXPECT_TRUE(closed.server.calls.empty());
}

// Follows one paid start from request to receipt to the call that goes out, then sends the same
// receipt to a service that answers with an error.
TEST(ShootSheet, TheStartIsSentAsItsReceiptHoldsItAndForgetsTheBalance)
{
    RenderingFixture fixture;
    fixture.answer("start_scene_generation", R"({"started":true})");
    // The time is set first so that finding it empty later proves the send cleared it.
    fixture.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    // The request: the scene's video start with the extras over it, and no paid member of its own.
    const PaidCallRequest request = fixture.rendering->sceneShootRequest(renderScene("s2", 1),
        {{QStringLiteral("force"), JSONValue(true)}, {QStringLiteral("kind"), JSONValue(QStringLiteral("video"))}});
    EXPECT_EQ(request.toolName, QStringLiteral("start_scene_generation"));
    EXPECT_EQ(request.arguments.at(QStringLiteral("force")), JSONValue(true));
    // The paid members come in with the receipt, which joins the request to its quote. A request
    // that already carried one could disagree with the price the person confirmed.
    for (const QString &paid : paidCallMemberNames())
        EXPECT_FALSE(request.arguments.count(paid)) << paid.toStdString();
    // The receipt's call goes out exactly, fraction and all.
    const PaidWork work = *PaidWork::of(QStringLiteral("local"), QStringLiteral("film|s2|force"));
    // The quote's 12.5 and "op-7" reappear in the sent call as expected_cost and op_id, checked
    // below.
    const ConfirmedCallReceipt receipt = confirmedCallReceipt(request,
        PaidCallQuote{12.5, QStringLiteral("op-7"), std::nullopt}, work, QDateTime::currentDateTimeUtc());
    run(fixture.rendering->sendSceneShoot(receipt.toolName, receipt.arguments));
    const auto starts = fixture.callsOf("start_scene_generation");
    ASSERT_EQ(starts.size(), 1u);
    // Compares the complete argument set, so a member added, dropped or changed between the
    // receipt and the call is caught, not just the two members checked next.
    EXPECT_EQ(JSONValue(starts[0].arguments), JSONValue(receipt.arguments));
    EXPECT_EQ(argumentOf(starts[0], "expected_cost"), JSONValue(12.5));
    EXPECT_EQ(argumentOf(starts[0], "op_id"), JSONValue(QStringLiteral("op-7")));
    EXPECT_FALSE(fixture.projects->storyChatBalanceFetchedAt());
    // The storyboard is read again after the start.
    EXPECT_EQ(fixture.loads.size(), 1u);

    // An error reply still clears the balance time, but the storyboard is not read again. The two
    // effects differ: the balance is forgotten whatever the answer, while the reload follows a
    // start that was accepted.
    RenderingFixture failing;
    failing.server.handlers[QStringLiteral("start_scene_generation")] = [](const auto &) {
        return textResult(QStringLiteral("No budget left."), true);
    };
    failing.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(renderFailure(failing.rendering->sendSceneShoot(receipt.toolName, receipt.arguments)),
        QStringLiteral("No budget left."));
    EXPECT_FALSE(failing.projects->storyChatBalanceFetchedAt());
    EXPECT_TRUE(failing.loads.empty());
}

// A shot answered with anything but an object naming its work (words, a list, an empty object) names no shot: the
// call is held for Check again under its op id, the shoot sheet never reads it as shooting, and nothing is read again.
TEST(ShootSheet, AnAnswerNamingNoShotIsHeld)
{
    // The last answer has a job_id, but a boolean does not count as naming a job. Compare the test
    // above, where {"started":true} is accepted and leads to one load.
    for (const char *answer : {"Shooting your scene now.", R"(["j-1"])", "{}", R"({"job_id":true})"}) {
        SCOPED_TRACE(answer);
        RenderingFixture fixture;
        fixture.answer("start_scene_generation", answer);
        const PaidCallRequest request = fixture.rendering->sceneShootRequest(renderScene("s2", 1), {});
        const ConfirmedCallReceipt receipt = confirmedCallReceipt(request,
            PaidCallQuote{12.5, QStringLiteral("op-7"), std::nullopt},
            *PaidWork::of(QStringLiteral("local"), QStringLiteral("film|s2|force")), QDateTime::currentDateTimeUtc());
        // Set by PaidAnswerMismatch alone. A normal return leaves it false and another exception
        // leaves the test, so neither can pass for a held call.
        bool held = false;
        try {
            run(fixture.rendering->sendSceneShoot(receipt.toolName, receipt.arguments));
        } catch (const PaidAnswerMismatch &) {
            held = true;
        }
        EXPECT_TRUE(held);
        // Exactly one start went out: an unclear answer must not lead to an automatic second send,
        // which could be a second paid render.
        EXPECT_EQ(fixture.callsOf("start_scene_generation").size(), 1u);
        EXPECT_TRUE(fixture.loads.empty());
    }
}

// Takes the same number through the shoot sheet, the usable-price check, the project engine's
// quote, the batch allowance and the price line. All of them must agree for each row, or a price
// refused in one place could be shown or approved in another.
TEST(HostilePrices, AreNeitherShownNorSentNorTakenOnTrust)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString noPrice = QStringLiteral("The server did not name a price for this tool");
    // The accepted range is 0 to 1e9 with both ends included: 1e9 passes and 1000000001 does not.
    // Negative zero passes but must come out as plain 0.
    struct Case {
        const char *name;
        const char *reply;  // cost_credits as the service writes it
        // A double cannot hold 9223372036854775807 exactly; the nearest value is
        // 9223372036854775808, one more than a signed 64-bit integer can store. Converting it to
        // such an integer before the range check would overflow.
        double value;       // the same number held in the program
        std::optional<double> price;
    } cases[] = {
        {"beyond 64 bits", "1e19", 1e19, std::nullopt},
        {"the largest 64-bit integer", "9223372036854775807", 9223372036854775807.0, std::nullopt},
        {"just above the largest price", "1000000001", 1000000001.0, std::nullopt},
        {"the largest price", "1e9", 1e9, 1e9},
        {"negative zero", "-0", -0.0, 0.0},
        {"not a number", R"("NaN")", nan, std::nullopt},
        {"negative", "-5", -5.0, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // The number is pasted in as text so that it reaches the parser exactly as written in the
        // row. For negative zero the reply is {"confirm_required":true,"cost_credits":-0}.
        const QByteArray reply = QByteArray(R"({"confirm_required":true,"cost_credits":)") + each.reply + '}';

        // The shoot sheet's price question.
        RenderingFixture sheet;
        sheet.answer("start_scene_generation", reply.constData());
        if (each.price) {
            const auto [price, operationID] = run(sheet.rendering->quoteSceneGeneration(renderScene("s1", 0), {}));
            EXPECT_EQ(price, *each.price);
            // -0.0 == 0.0 is true, so the comparison above cannot tell them apart and the sign
            // needs a check of its own.
            EXPECT_FALSE(std::signbit(price));
        } else {
            EXPECT_EQ(renderFailure(sheet.rendering->quoteSceneGeneration(renderScene("s1", 0), {})), noPrice);
        }

        // Only a usable price can be confirmed.
        EXPECT_EQ(isUsablePrice(each.value), each.price.has_value());

        // The project engine's quote.
        RenderingFixture engine;
        engine.answer("quote_generation", R"({})");
        engine.answer("start_scene_generation", reply.constData());
        const StoryboardScene scene = renderScene("s1", 0);
        // The engine asks quote_generation for a label before it asks for the price, so both
        // replies are scripted. The empty object gives no label and does not stop the run.
        run(engine.rendering->runProjectEngineRender(scene, StoryboardMediaType::video,
            engine.target(scene, StoryboardMediaType::video), std::nullopt, {}));
        if (each.price) {
            ASSERT_EQ(engine.quotes.size(), 1u);
            EXPECT_EQ(engine.quotes[0].expectedCost, each.price);
            EXPECT_FALSE(std::signbit(*engine.quotes[0].expectedCost));
        } else {
            EXPECT_TRUE(engine.quotes.empty());
            // The engine reports an unusable price with its own text, unlike the shoot sheet, and
            // hands over no quote.
            EXPECT_EQ(engine.model->generationState(), GenerationState::failed(QStringLiteral("Vemaris did not return the scene price.")));
        }

        // A running batch takes no such cost without asking, nor counts on an allowance beyond any price.
        EXPECT_EQ(batchApprovalRemainder(each.value, 1e9).has_value(), each.price.has_value());
        // An allowance of 2e9 is above the largest price and counts as no allowance, so even the
        // costs 0 and 1e9, which are usable, leave no remainder.
        EXPECT_FALSE(batchApprovalRemainder(each.value, 2e9));
        // Here the row's value is the allowance and 4 the cost. 1e9 covers it; negative zero is a
        // usable price but covers less than 4; the other rows are not usable at all.
        EXPECT_EQ(batchApprovalRemainder(4, each.value).has_value(), each.price && *each.price >= 4);

        // The price line shows a price or says there is none.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The locale is passed in, so the result does not depend on the machine. The row for 1e9
        // expects "1,000,000,000" before the unit, and negative zero expects "0" without a sign.
        EXPECT_EQ(storyboardPriceSuffix(each.value, false, english),
            each.price ? QStringLiteral(" \u00B7 ") + english.toString(*each.price, 'f', QLocale::FloatingPointShortest)
                    + QStringLiteral(" cr.")
                       : QStringLiteral(" \u00B7 price unavailable"));
    }
}

// What the start accepts is read from the tool list the service gives. Three lists are tried: the
// start tool with its optional arguments, the start tool without them, and no start tool.
TEST(SceneRenderCapabilities, FollowTheListedStartTool)
{
    RenderingFixture full;
    EXPECT_TRUE(full.rendering->startSceneGenerationAccepts(QStringLiteral("edit")));
    EXPECT_TRUE(full.rendering->startSceneGenerationAccepts(QStringLiteral("force")));
    // The first quote test sends "instruction" through this same default fixture and it goes out.
    // A quote therefore does not drop extras the tool does not list; a caller has to ask here
    // first.
    EXPECT_FALSE(full.rendering->startSceneGenerationAccepts(QStringLiteral("instruction")));
    EXPECT_TRUE(full.rendering->supportsLastFrame());

    RenderingFixture plain({sceneStartTool(false), tool("quote_generation")});
    EXPECT_FALSE(plain.rendering->startSceneGenerationAccepts(QStringLiteral("edit")));
    EXPECT_FALSE(plain.rendering->supportsLastFrame());
    // Asking for an unsupported last frame is a quiet no-op: no call goes out and the state stays
    // idle instead of turning to failed.
    plain.rendering->generateLastFrame(renderScene("s1", 0));
    EXPECT_TRUE(plain.server.calls.empty());
    EXPECT_EQ(plain.model->generationState(), GenerationState::idle());

    RenderingFixture none({tool("quote_generation")});
    EXPECT_FALSE(none.rendering->startSceneGenerationAccepts(QStringLiteral("kind")));
    EXPECT_FALSE(none.rendering->supportsLastFrame());
}

// A source scene needs all of these together: the film's seamless_frames set to true, a true
// second argument, a scene known to the storyboard and a scene before it. Each check below takes
// one of them away, and s2 with all of them gives s1.
TEST(SceneRenderCapabilities, SeamlessSourceIsThePreviousSceneOfASeamlessFilm)
{
    RenderingFixture fixture;
    const StoryboardScene first = renderScene("s1", 0), second = renderScene("s2", 1), unknown = renderScene("zz", 9);
    EXPECT_FALSE(fixture.rendering->seamlessSourceScene(second, true));
    fixture.projects->setStoryboardProjectMetadata({{QStringLiteral("seamless_frames"), JSONValue(true)}});
    EXPECT_FALSE(fixture.rendering->seamlessSourceScene(first, true));
    ASSERT_TRUE(fixture.rendering->seamlessSourceScene(second, true));
    EXPECT_EQ(fixture.rendering->seamlessSourceScene(second, true)->uid, QStringLiteral("s1"));
    EXPECT_FALSE(fixture.rendering->seamlessSourceScene(second, false));
    EXPECT_FALSE(fixture.rendering->seamlessSourceScene(unknown, true));
    // The text "true" is not the boolean true, so the film does not count as seamless.
    fixture.projects->setStoryboardProjectMetadata({{QStringLiteral("seamless_frames"), JSONValue(QStringLiteral("true"))}});
    EXPECT_FALSE(fixture.rendering->seamlessSourceScene(second, true));
}

// Audio is turned down before the label or price question. The message goes into the generation
// state alone and the activity text stays empty, unlike the failures of a run further down, which
// fill both.
TEST(ProjectEngineRender, AudioIsRefusedWithoutACall)
{
    RenderingFixture fixture;
    const StoryboardScene scene = renderScene("s1", 0);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::audio, fixture.target(scene, StoryboardMediaType::audio));
    // The start returns without a task to wait on, so pending work is given its turn before the
    // outcome is checked.
    settle();
    EXPECT_TRUE(fixture.server.calls.empty());
    EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(QStringLiteral(
        "The project engine currently shoots frames and video; use a speech service for voice tracks.")));
    EXPECT_TRUE(fixture.model->activityText().isEmpty());
}

// Follows a frame through its two calls, label first and price second, to the quote. The quote
// takes its cost, share and balance from the second reply.
TEST(ProjectEngineRender, AFrameIsPricedAndHandedOverAsAQuote)
{
    RenderingFixture fixture;
    // This label does not appear in the quote: for a frame the message uses the scene's own
    // image_provider, "north_star_pro".
    fixture.answer("quote_generation", R"({"engine":{"label":"Cinema 2"}})");
    // Cost and balance arrive as text and must end up as the numbers 4 and 200, while the share is
    // a plain number.
    fixture.answer("start_scene_generation",
        R"({"confirm_required":true,"cost_credits":"4","share_of_balance_pct":2,"balance_credits":"200"})");
    StoryboardScene scene = renderScene("s3", 2);
    scene.cardFields[QStringLiteral("image_provider")] = JSONValue(QStringLiteral("north_star_pro"));
    run(fixture.rendering->runProjectEngineRender(scene, StoryboardMediaType::image,
        fixture.target(scene, StoryboardMediaType::image), std::nullopt, {}));

    ASSERT_EQ(fixture.server.names(), (std::vector<QString>{QStringLiteral("quote_generation"), QStringLiteral("start_scene_generation")}));
    const StoryboardToolCall &label = fixture.server.calls[0];
    EXPECT_EQ(JSONValue(label.arguments), renderingJSON(
        R"({"storyboard_id":"sb-1","scenes":[{"uid":"s3"}],"include":["image"],"scope":"everything"})"));
    const StoryboardToolCall &price = fixture.server.calls[1];
    EXPECT_EQ(argumentOf(price, "confirm"), JSONValue(false));
    EXPECT_EQ(argumentOf(price, "kind"), JSONValue(QStringLiteral("image")));
    EXPECT_EQ(argumentOf(price, "scene"), renderingJSON(R"({"uid":"s3"})"));

    ASSERT_EQ(fixture.quotes.size(), 1u);
    const GenerationQuote &quote = fixture.quotes[0];
    EXPECT_EQ(quote.tool.name, QStringLiteral("start_scene_generation"));
    // The quote keeps the arguments of the price question unchanged, so confirm is still false in
    // them.
    EXPECT_EQ(quote.arguments, price.arguments);
    EXPECT_EQ(quote.expectedCost, 4.0);
    // The confirmed start goes under the op id its price was asked under, so that the service knows a repeat of it.
    ASSERT_TRUE(argumentOf(price, "op_id").asString().has_value());
    EXPECT_EQ(quote.operationID, argumentOf(price, "op_id").asString());
    // The scene was made with index 2 and is shown as Scene 3, since the message counts from one.
    EXPECT_EQ(quote.message, QStringLiteral("Scene 3 · frame · Label of north_star_pro"));
    EXPECT_EQ(quote.storyboardTarget, fixture.target(scene, StoryboardMediaType::image));
    EXPECT_EQ(quote.shareOfBalance, 2.0);
    EXPECT_EQ(quote.balanceCredits, 200.0);
    EXPECT_EQ(fixture.balances, (std::vector<std::optional<double>>{200.0}));
    // Handing the quote to presentQuote leaves the state at quoting. The test with an empty
    // presentQuote shows the other road, where the state becomes needsConfirmation.
    EXPECT_EQ(fixture.model->generationState(), GenerationState::quoting(QStringLiteral("Checking the project engine")));
}

// A video takes the reply's engine label, then its name, then the snapshot's engine made readable
// ("cinema_v2" becomes "Cinema V2"), then a fixed phrase. A frame does not use the reply: its name
// comes from the snapshot's image provider or the project's label, else a fixed phrase. An engine
// that is text instead of an object is passed over, and a name of 7 is shown as "7".
TEST(ProjectEngineRender, QuoteLinesAndEngineLabelChains)
{
    StoryboardProjectSnapshot snapshot;
    // The blanks around the name are there to be trimmed; the expected text is "Label of
    // lumen_v4".
    snapshot.imageProvider = QStringLiteral("  lumen_v4 ");
    snapshot.engine = QStringLiteral("cinema_v2");
    struct Case {
        const char *name;
        StoryboardMediaType kind;
        // Without a value the kind sent follows the media type. "last_frame" replaces it in the
        // call and also changes the wording of the message, while the media type stays image.
        std::optional<QString> toolKind;
        const char *quoteReply;
        bool withSnapshot;
        bool projectLabel;
        const char *message;
    } cases[] = {
        {"video label", StoryboardMediaType::video, std::nullopt, R"({"engine":{"label":"Cinema 2","name":"c2"}})", true, false,
            "Scene 2 · Cinema 2"},
        {"video name", StoryboardMediaType::video, std::nullopt, R"({"engine":{"name":7}})", true, false, "Scene 2 · 7"},
        {"video snapshot", StoryboardMediaType::video, std::nullopt, R"({"engine":"x"})", true, false, "Scene 2 · Cinema V2"},
        {"video fallback", StoryboardMediaType::video, std::nullopt, R"({})", false, false, "Scene 2 · project engine"},
        {"frame snapshot", StoryboardMediaType::image, std::nullopt, R"({})", true, false, "Scene 2 · frame · Label of lumen_v4"},
        {"frame project label", StoryboardMediaType::image, std::nullopt, R"({})", false, true, "Scene 2 · frame · Lumen Project"},
        {"frame fallback", StoryboardMediaType::image, std::nullopt, R"({})", false, false, "Scene 2 · frame · the frame engine"},
        {"last frame", StoryboardMediaType::image, QStringLiteral("last_frame"), R"({})", true, false,
            "Scene 2 · last frame · Label of lumen_v4"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        RenderingFixture fixture;
        fixture.answer("quote_generation", each.quoteReply);
        fixture.answer("start_scene_generation", R"({"confirm_required":true,"cost_credits":9})");
        if (each.withSnapshot)
            fixture.projects->setStoryboardSnapshot(snapshot);
        if (each.projectLabel)
            fixture.rendering->projectImageProviderLabel = [] { return std::optional<QString>(QStringLiteral("Lumen Project")); };
        const StoryboardScene scene = renderScene("s2", 1);
        run(fixture.rendering->runProjectEngineRender(scene, each.kind, fixture.target(scene, each.kind), each.toolKind, {}));
        ASSERT_EQ(fixture.quotes.size(), 1u);
        EXPECT_EQ(fixture.quotes[0].message, QString::fromUtf8(each.message));
        const QString kind = each.toolKind ? *each.toolKind : (each.kind == StoryboardMediaType::video ? QStringLiteral("video") : QStringLiteral("image"));
        // Index 1 is the price question, because the label call goes out first.
        EXPECT_EQ(argumentOf(fixture.server.calls[1], "kind"), JSONValue(kind));
        // No balance in the reply clears the one shown.
        EXPECT_EQ(fixture.balances, (std::vector<std::optional<double>>{std::nullopt}));
    }
}

// Each row must end with the same text in the state and in the activity line, and with no quote.
// The row for the unlisted tool scripts a good price, so the missing listing alone can make it
// fail.
TEST(ProjectEngineRender, FailuresShowAndNothingIsQuoted)
{
    struct Case {
        const char *name;
        const char *priceReply; // nullptr: an error result "Engine offline."
        bool listed;
        const char *message;
    } cases[] = {
        // A negative, unreadable or missing price is never a price (and never lowers an allowance).
        {"negative price", R"({"confirm_required":true,"cost_credits":-1})", true, "Vemaris did not return the scene price."},
        {"text price", R"({"confirm_required":true,"cost_credits":"abc"})", true, "Vemaris did not return the scene price."},
        {"bool price", R"({"confirm_required":true,"cost_credits":true})", true, "Vemaris did not return the scene price."},
        {"leading blank", R"({"confirm_required":true,"cost_credits":" 4"})", true, "Vemaris did not return the scene price."},
        {"no price", R"({"confirm_required":true})", true, "Vemaris did not return the scene price."},
        {"error reply", nullptr, true, "Engine offline."},
        {"not listed", R"({"confirm_required":true,"cost_credits":4})", false,
            "This Vemaris service does not make scenes itself."},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        RenderingFixture fixture(each.listed ? std::vector<MCPTool>{sceneStartTool(), tool("quote_generation")}
                                             : std::vector<MCPTool>{tool("quote_generation")});
        fixture.answer("quote_generation", R"({})");
        if (each.priceReply)
            fixture.answer("start_scene_generation", each.priceReply);
        else
            fixture.server.handlers[QStringLiteral("start_scene_generation")] = [](const auto &) {
                return textResult(QStringLiteral("Engine offline."), true);
            };
        const StoryboardScene scene = renderScene("s1", 0);
        run(fixture.rendering->runProjectEngineRender(scene, StoryboardMediaType::video,
            fixture.target(scene, StoryboardMediaType::video), std::nullopt, {}));
        EXPECT_TRUE(fixture.quotes.empty());
        // No balance report at all, not even an empty one. A reply with a usable price but no
        // balance does report once, with an empty value, as the test above shows.
        EXPECT_TRUE(fixture.balances.empty());
        EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(QString::fromUtf8(each.message)));
        EXPECT_EQ(fixture.model->activityText(), QString::fromUtf8(each.message));
        // A bad price or an error is asked for once and not tried again; an unlisted tool is not
        // called.
        EXPECT_EQ(fixture.callsOf("start_scene_generation").size(), each.listed ? 1u : 0u);
    }
}

// "started" outweighs the price in the same reply. A render under way cannot be confirmed any
// more, so it is followed by reloading and polling, and the person is told through the failed
// state.
TEST(ProjectEngineRender, APricingReplyThatStartedIsFollowedNotQuoted)
{
    RenderingFixture fixture;
    fixture.answer("quote_generation", R"({})");
    fixture.answer("start_scene_generation", R"({"started":true,"confirm_required":true,"cost_credits":4})");
    // The reload brings back s1 as queued and s2 as it was, so there is one scene to poll.
    fixture.onLoad = [&](const QString &) {
        fixture.projects->setStoryboardScenes({renderScene("s1", 0, "queued"), renderScene("s2", 1)});
    };
    bool polled = false;
    // polled becomes true only when the set is exactly s1, so polling s2 as well would fail the
    // test. The co_return makes the lambda a coroutine, as its return type requires.
    fixture.projects->pollStoryboardGenerations = [&](QString, QSet<QString> uids, QString, CancellationToken) -> QCoro::Task<> {
        polled = uids == QSet<QString>{QStringLiteral("s1")};
        co_return;
    };
    const StoryboardScene scene = renderScene("s1", 0);
    // The batch item of this frame is done: pricing it again would start a second render.
    StoryboardBatchItem item;
    // The id links the item to the active id set below; storyboard, kind and scene uid match the
    // target of the run.
    item.id = QUuid::createUuid();
    item.storyboardID = QStringLiteral("sb-1");
    item.targetKind = StoryboardBatchTargetKind::sceneImage;
    item.targetUID = QStringLiteral("s1");
    auto &saved = fixture.model->savedWork();
    saved.setStoryboardBatchItems({item});
    saved.setActiveStoryboardBatchItemID(item.id);
    run(fixture.rendering->runProjectEngineRender(scene, StoryboardMediaType::image,
        fixture.target(scene, StoryboardMediaType::image), std::nullopt, {}));
    settle();
    // Both the item and the active id must go. An id left behind would point to an item that is no
    // longer in the list.
    EXPECT_TRUE(saved.storyboardBatchItems().empty());
    EXPECT_FALSE(saved.activeStoryboardBatchItemID());
    const QString text = QStringLiteral("The project engine started this render without a price confirmation.");
    EXPECT_TRUE(fixture.quotes.empty());
    EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(text));
    EXPECT_EQ(fixture.model->activityText(), text);
    ASSERT_EQ(fixture.loads.size(), 1u);
    EXPECT_EQ(fixture.loads[0], (StoryboardFixture::Load{QStringLiteral("sb-1"), QStringLiteral("s1"), true}));
    EXPECT_TRUE(polled);
}

// Uses startProjectEngineRender instead of running the task directly, because the start is what
// puts a source into generationTask() for the handler to cancel.
TEST(ProjectEngineRender, ACancelledRunEndsIdleWithoutAMessage)
{
    RenderingFixture fixture;
    fixture.answer("start_scene_generation", R"({"confirm_required":true,"cost_credits":4})");
    int labelCalls = 0;
    fixture.server.handlers[QStringLiteral("quote_generation")] = [&](const auto &) {
        // The run is cancelled (a newer start replaced it) while its label call is under way.
        ++labelCalls;
        if (auto task = fixture.model->generationTask())
            task->cancel();
        // The reply itself is a normal one, so it is the cancellation and not an error that stops
        // the run before its price question.
        return textResult(QStringLiteral("{}"));
    };
    const StoryboardScene scene = renderScene("s1", 0);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::video, fixture.target(scene, StoryboardMediaType::video));
    settle();
    EXPECT_EQ(labelCalls, 1);
    EXPECT_TRUE(fixture.callsOf("start_scene_generation").empty());
    EXPECT_TRUE(fixture.quotes.empty());
    // A cancelled run returns to idle with no text, where a failed one would leave its message in
    // both places.
    EXPECT_EQ(fixture.model->generationState(), GenerationState::idle());
    EXPECT_TRUE(fixture.model->activityText().isEmpty());
}

TEST(ProjectEngineRender, ANewStartCancelsTheRunInTheGenerationTask)
{
    RenderingFixture fixture;
    CancellationSource earlier;
    fixture.model->setGenerationTask(earlier);
    const StoryboardScene scene = renderScene("s1", 0);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::video, fixture.target(scene, StoryboardMediaType::video));
    // Checked before settle(), so the old run is already cancelled when the start returns and the
    // two do not both go on.
    EXPECT_TRUE(earlier.token().isCancelled());
    ASSERT_TRUE(fixture.model->generationTask());
    // The new run has a source of its own; reusing the cancelled one would stop it at once.
    EXPECT_FALSE(fixture.model->generationTask()->token().isCancelled());
    // Gives the new run its turn while the fixture it works on still exists.
    settle();
}

TEST(ProjectEngineRender, WithoutAQuoteConfirmationTheQuoteWaitsForThePerson)
{
    RenderingFixture fixture;
    // An empty function takes away the receiver of the quote, so the model itself has to show it
    // and wait.
    fixture.rendering->presentQuote = {};
    fixture.answer("quote_generation", R"({})");
    fixture.answer("start_scene_generation", R"({"confirm_required":true,"cost_credits":4})");
    const StoryboardScene scene = renderScene("s1", 0);
    run(fixture.rendering->runProjectEngineRender(scene, StoryboardMediaType::video,
        fixture.target(scene, StoryboardMediaType::video), std::nullopt, {}));
    EXPECT_EQ(fixture.model->generationState().which, GenerationState::Case::needsConfirmation);
    EXPECT_TRUE(fixture.model->showingQuote());
    // The one call is the price question. Nothing is started while the quote waits for an answer.
    EXPECT_EQ(fixture.callsOf("start_scene_generation").size(), 1u);
}

// The remainder is the allowance minus the cost, and an empty result means the person must be
// asked. 10 of 10 leaves 0.0, which is still an approval. Nothing is rounded in favour of the
// batch: 4.2 of 3.8 is refused although both round to 4. A missing or infinite allowance approves
// nothing.
TEST(BatchApproval, OnlyAFiniteNonNegativeCostWithinTheAllowanceIsTaken)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> cost;
        std::optional<double> approved;
        std::optional<double> left;
    } cases[] = {
        {10, 10, 0.0}, {10.4, 10, std::nullopt}, {10.5, 10, std::nullopt}, {10.6, 10, std::nullopt}, {4, 10, 6.0},
        {0, 10, 10.0}, {4.2, 3.8, std::nullopt}, {12.4375, 12.5, 0.0625},
        {-1, 10, std::nullopt}, {nan, 10, std::nullopt}, {inf, 10, std::nullopt}, {std::nullopt, 10, std::nullopt},
        {4, std::nullopt, std::nullopt}, {4, inf, std::nullopt},
    };
    for (const auto &each : cases) {
        // -99 marks a missing value in the trace text; it is not passed to the function.
        SCOPED_TRACE(testing::Message() << each.cost.value_or(-99) << " of " << each.approved.value_or(-99));
        // Exact comparison works for the fractional row because 12.5, 12.4375 and 0.0625 are all
        // exact in binary.
        EXPECT_EQ(batchApprovalRemainder(each.cost, each.approved), each.left);
    }
}
