// Runs on the stand-in's priced generation tools: what goes on the wire for a quote and its confirmation, the
// charges by operation id, stopping while a confirmed call is under way, and every kind of start answer.
#include "tests/generation/runs/RunsServiceSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"

#include <gtest/gtest.h>

#include <set>

using namespace tessary;
using namespace tessary::test;

namespace {

// Whether a call confirms anything: confirm true, or a cost or op id of a confirmed call. A price asked of a tool that
// takes a confirmation says confirm false.
bool carriesConfirmation(const QJsonObject &arguments)
{
    // QJsonValue compares by type as well as value, so a confirm holding null or the string
    // "false" counts as a confirmation; the boolean false and a missing confirm do not. The other
    // two keys count by being there at all: {confirm: false, op_id: "x"} gives true.
    return (arguments.contains(QStringLiteral("confirm")) && arguments.value(QStringLiteral("confirm")) != QJsonValue(false))
        || arguments.contains(QStringLiteral("expected_cost")) || arguments.contains(QStringLiteral("op_id"));
}

} // namespace

// Takes one paid video through its whole path: a first call that brings a price, the quote shown,
// a confirmation that repeats the request with cost and operation id, and a job kept in the queue.
// The charge count at the end ties the calls to money.
TEST(GenerationRunService, VideoQuoteConfirmedLandsInTheQueueWithOneCharge)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}, {QStringLiteral("generationStatus"), QStringLiteral("running")}});
    std::vector<std::pair<QString, JSONValue::Object>> events;
    runs.runs->recordEvent = [&](const QString &event, const JSONValue::Object &properties) { events.emplace_back(event, properties); };
    runs.videoDraft();
    // With no price given for the button the quote cannot go on by itself, so the run stops at
    // needsConfirmation and waits for confirmQuote.
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
    // A copy, because confirming moves the model on to other states; the operation id of this
    // quote is still needed further down to compare with the confirmed call.
    const auto quoted = runs.model().generationState();
    ASSERT_EQ(quoted.which, GenerationState::Case::needsConfirmation);
    EXPECT_EQ(quoted.quote->expectedCost, 40);
    ASSERT_TRUE(quoted.quote->operationID);
    auto calls = runs.toolCalls("generate_video");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(carriesConfirmation(calls[0])) << "the first call only asks the price";
    EXPECT_EQ(calls[0].value(QStringLiteral("confirm")), QJsonValue(false)) << "in so many words";

    runs.runs->confirmQuote();
    // Called again at once, with no wait between, as a double click would do. The second call has
    // to find nothing left to confirm; otherwise generate_video would be called three times
    // instead of twice.
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::completed));
    calls = runs.toolCalls("generate_video");
    ASSERT_EQ(calls.size(), 2u) << "a second confirmation sends nothing";
    EXPECT_EQ(calls[1].value(QStringLiteral("confirm")), QJsonValue(true));
    EXPECT_EQ(calls[1].value(QStringLiteral("expected_cost")), QJsonValue(40));
    EXPECT_EQ(calls[1].value(QStringLiteral("op_id")).toString(), *quoted.quote->operationID);
    // The confirmed call must describe the same work that was priced, so the prompt of both calls
    // is compared with each other rather than with a fixed text.
    EXPECT_EQ(calls[1].value(QStringLiteral("text_prompt")), calls[0].value(QStringLiteral("text_prompt")));
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(1));

    const auto &pending = runs.model().savedWork().pendingGenerations();
    ASSERT_EQ(pending.size(), 1u) << runs.model().activityText().toStdString();
    // A queued job carries what is needed to ask after it later: the tool that tells its status
    // and the provider that holds it.
    EXPECT_EQ(pending[0].statusToolName, QStringLiteral("get_generation_status"));
    EXPECT_EQ(pending[0].providerID, runs.provider.id);
    EXPECT_EQ(pending[0].kind, CreationKind::video);
    EXPECT_EQ(pending[0].aspectRatio, runs.model().draft().aspectRatio);
    EXPECT_EQ(runs.model().savedWork().pendingGenerationStore().load(), pending) << "the queue file holds the job";

    // Two events for two calls: the ignored second confirmation records nothing either. The engine
    // is named in the started event and not in the quoted one, and the maps are compared whole, so
    // an extra property would fail the test.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(QStringLiteral("generation_quoted"),
        JSONValue::Object{{QStringLiteral("kind"), JSONValue(QStringLiteral("Video"))}, {QStringLiteral("credits"), JSONValue(40.0)}}));
    EXPECT_EQ(events[1], std::make_pair(QStringLiteral("generation_started"),
        JSONValue::Object{{QStringLiteral("kind"), JSONValue(QStringLiteral("Video"))}, {QStringLiteral("engine"), JSONValue(QStringLiteral("veo-3"))},
            {QStringLiteral("credits"), JSONValue(40.0)}}));
}

// Covers an operation id made by the program when the quote names none, and its life across a new
// price. The same id has to go out with both confirmations, so that the two attempts count as one
// piece of work.
TEST(GenerationRunService, RequotedWorkKeepsItsGeneratedOperationID)
{
    // The quote names no operation id, and the first confirmation is answered with a second quote
    // instead of a result: 40 at first, then 40 + 10 = 50.
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40},
        {QStringLiteral("generationQuoteOpID"), false}, {QStringLiteral("generationReply"), QStringLiteral("secondQuote")}});
    runs.videoDraft();
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
    // A missing id becomes an empty string, which parses to a null UUID, so the next check fails
    // cleanly instead of reading an empty optional.
    const QString operationID = runs.model().generationState().quote->operationID.value_or(QString());
    EXPECT_FALSE(QUuid::fromString(operationID).isNull()) << "a quote without an id gets one when the tool takes one";
    // QUuid reads hex digits in either case, so the check above would let a lower-case id through;
    // the upper-case form needs this check of its own.
    EXPECT_EQ(operationID, operationID.toUpper());

    runs.runs->confirmQuote();
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
    EXPECT_EQ(runs.model().generationState().quote->expectedCost, 50) << "the new price is asked for";
    // The confirmation of the old price must not have been charged. The one charge comes with the
    // second confirmation, at 50.
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(0));
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::completed));

    const auto calls = runs.toolCalls("generate_video");
    ASSERT_EQ(calls.size(), 3u);
    // calls[0] is the price question; the two confirmations are calls[1] and calls[2].
    EXPECT_EQ(calls[1].value(QStringLiteral("op_id")).toString(), operationID);
    EXPECT_EQ(calls[2].value(QStringLiteral("op_id")).toString(), operationID);
    EXPECT_EQ(calls[2].value(QStringLiteral("expected_cost")), QJsonValue(50));
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(1));
}

// An operation id goes out only where the confirmed tool takes one, or where the quote of that very request named
// it; only then is a lost call asked for again. The stand-in's generate_image at 12.4 credits, with and without op_id
// in its schema and in its quotes; then the first confirmation priced again (12.4 + 10, naming no op_id).
TEST(GenerationRunService, AnOperationIDGoesOnlyWhereTheToolTakesOneOrThatRequestsQuoteNamedIt)
{
    // In the two requoted rows, sent describes the second confirmation, whose own quote names no
    // id. Where the tool declares op_id, the id of the first quote is carried over. Where it does
    // not, that id belonged to the first request alone, so the second confirmation goes out
    // without one.
    const struct {
        const char *name;
        bool declared;
        bool quoteNamesOne;
        bool requoted;
        const char *sent; // "quote": the id that request's quote named; "new": one of the program's; "none"
    } cases[] = {
        {"declared, named by the quote", true, true, false, "quote"},
        {"declared, named by none", true, false, false, "new"},
        {"undeclared, named by the quote", false, true, false, "quote"},
        {"undeclared, named by none", false, false, false, "none"},
        {"declared, priced again without one", true, true, true, "quote"},
        {"undeclared, priced again without one", false, true, true, "none"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 12.4},
            {QStringLiteral("generateImageOpID"), testCase.declared}, {QStringLiteral("generationQuoteOpID"), testCase.quoteNamesOne},
            {QStringLiteral("generationReply"), QString::fromLatin1(testCase.requoted ? "secondQuote" : "media")}});
        // The kind is selected before the draft is copied. setDraft hands over a whole draft, so a
        // copy taken earlier would write back whatever the selection had changed in it.
        runs.runs->selectCreationKind(CreationKind::image);
        GenerationDraft draft = runs.model().draft();
        draft.prompt = QStringLiteral("A red tram in the snow");
        runs.model().setDraft(draft);
        runs.runs->startGeneration(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
        const std::optional<QString> quoted = runs.model().generationState().quote->operationID;
        // An id is held with the quote when either source gives one. With declared false and
        // quoteNamesOne false there is none, and the confirmation later has to go without it.
        EXPECT_EQ(quoted.has_value(), testCase.declared || testCase.quoteNamesOne);
        runs.runs->confirmQuote();
        if (testCase.requoted) {
            // The first quote makes showingQuote true as well, so the price is what tells the new
            // quote from the old one: 12.4 + 10 = 22.4.
            ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote()
                                           && runs.model().generationState().quote->expectedCost == 22.4; }, std::chrono::seconds(20)));
            runs.runs->confirmQuote();
        }
        // Reads the calls afresh whenever it is asked, which the polling below relies on, and
        // leaves out the price question, whose confirm is not true.
        const auto confirmedCalls = [&] {
            std::vector<QJsonObject> confirmed;
            for (const QJsonObject &call : runs.toolCalls("generate_image")) {
                if (call.value(QStringLiteral("confirm")) == QJsonValue(true))
                    confirmed.push_back(call);
            }
            return confirmed;
        };
        // Its answer read: the picture taken in; after the new price a job the picture tool cannot be followed in,
        // so the call is kept to be looked for in My work (it may have been charged).
        const auto read = [&] {
            const std::vector<ConfirmedCallReceipt> &kept = runs.model().savedWork().confirmedCallReceipts();
            return testCase.requoted ? kept.size() == 1u && paidReceiptHasNothingToFollow(kept.front()) : kept.empty();
        };
        ASSERT_TRUE(waitUntil([&] { return confirmedCalls().size() == (testCase.requoted ? 2u : 1u) && read(); },
            std::chrono::seconds(20)));
        const std::vector<QJsonObject> confirmed = confirmedCalls();
        const QJsonObject &last = confirmed.back();
        // A missing expected_cost reads as 0 and fails here too.
        EXPECT_EQ(last.value(QStringLiteral("expected_cost")).toDouble(), testCase.requoted ? 22.4 : 12.4)
            << "the price of the quote the confirmation rests on";
        const QString sent = QString::fromLatin1(testCase.sent);
        if (sent == QLatin1String("none")) {
            EXPECT_FALSE(last.contains(QStringLiteral("op_id")));
        } else {
            ASSERT_TRUE(quoted);
            EXPECT_EQ(last.value(QStringLiteral("op_id")).toString(), *quoted);
            EXPECT_EQ(quoted->startsWith(QStringLiteral("op-")), sent == QLatin1String("quote")) << "named by the stand-in's quote";
        }
        // Holds for the requoted rows too, where two confirmed calls went out: the one answered
        // with a new price costs nothing.
        EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(1));
    }
}

// Stopping ends the waiting and not the work. A confirmed call that has left may be charged, so
// its answer still has to reach the queue, or a paid job would be lost.
TEST(GenerationRunService, StoppingDuringTheConfirmedCallStillQueuesTheJob)
{
    // The delay of 1.5 seconds leaves a gap between the arrival of the confirmed call and its
    // answer, and stopWaiting has to fall into that gap.
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}, {QStringLiteral("generationDelayMs"), 1500},
        {QStringLiteral("generationStatus"), QStringLiteral("running")}});
    runs.videoDraft();
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
    runs.runs->confirmQuote();
    // The second call is the confirmation. Stopping before it has arrived would test a different
    // case, in which nothing paid had been sent.
    ASSERT_TRUE(waitUntil([&] { return runs.toolCalls("generate_video").size() == 2; }, std::chrono::seconds(20)));

    runs.runs->stopWaiting();
    // Checked without waiting: the state has to be idle as soon as stopWaiting returns.
    EXPECT_EQ(runs.model().generationState(), GenerationState::idle());
    EXPECT_EQ(runs.model().activityText(), QStringLiteral("Stopped waiting. The work still finishes on the server and is charged."));
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().pendingGenerations().size() == 1; }, std::chrono::seconds(20)))
        << "the answer of the call already sent is still taken in";
    // Looked at again once the late answer has been taken in, since that is the moment at which a
    // stopped run could wrongly move the state on to completed.
    EXPECT_EQ(runs.model().generationState(), GenerationState::idle()) << "the stopped run leaves the state alone";
    EXPECT_EQ(runs.model().savedWork().pendingGenerationStore().load().size(), 1u);
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 2u);
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(1));
}

// No price is set, so the first call is the start itself: no quote, no confirmation and no charge.
// The rows differ in what that one answer holds.
TEST(GenerationRunService, StartAnswers)
{
    // When media and a job id come together the media wins: one asset and nothing pending. A job
    // id alone is enough for a video, which has a status tool, but a picture job cannot be
    // followed and ends as failed. A null failure means that no fixed text is expected; the error
    // row is compared separately below.
    const struct {
        const char *name;
        CreationKind kind;
        const char *reply;
        GenerationState::Case state;
        size_t assets;
        size_t pending;
        const char *failure;
    } cases[] = {
        {"media at once", CreationKind::video, "media", GenerationState::Case::completed, 1, 0, nullptr},
        {"media and a job id: media", CreationKind::video, "both", GenerationState::Case::completed, 1, 0, nullptr},
        {"a video job", CreationKind::video, "job", GenerationState::Case::completed, 0, 1, nullptr},
        {"a picture job without a status tool", CreationKind::image, "job", GenerationState::Case::failed, 0, 0,
            "Stand-in answered without a piece or a job to follow, so there is nothing to show of it."},
        {"neither", CreationKind::video, "neither", GenerationState::Case::failed, 0, 0,
            "Stand-in answered without a piece or a job to follow, so there is nothing to show of it."},
        {"an error answer", CreationKind::video, "error", GenerationState::Case::failed, 0, 0, nullptr},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The status stays at running, so a queued job is not finished while the test counts it.
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationReply"), QString::fromLatin1(testCase.reply)},
            {QStringLiteral("generationStatus"), QStringLiteral("running")}});
        runs.videoDraft();
        if (testCase.kind == CreationKind::image) {
            runs.runs->selectCreationKind(CreationKind::image);
            GenerationDraft draft = runs.model().draft();
            draft.prompt = QStringLiteral("a lighthouse");
            runs.model().setDraft(draft);
        }
        runs.runs->startGeneration(std::nullopt);
        ASSERT_TRUE(runs.waitForState(testCase.state)) << int(runs.model().generationState().which);
        EXPECT_EQ(runs.model().library().assets().size(), testCase.assets);
        EXPECT_EQ(runs.model().savedWork().pendingGenerations().size(), testCase.pending);
        // A piece that arrives at once has to be selected, written to the library file and
        // announced by a ready notice, besides being in the list.
        if (testCase.assets) {
            EXPECT_EQ(runs.model().library().selectedAssetID(), runs.model().library().assets().front().id);
            EXPECT_EQ(runs.model().library().assetStore().load().size(), testCase.assets) << "the library file written";
            ASSERT_TRUE(runs.runs->readyNotice());
        }
        if (testCase.failure) {
            // Compares the beginning only, so the message may go on after this sentence.
            EXPECT_TRUE(runs.model().generationState().text.startsWith(QString::fromUtf8(testCase.failure)))
                << runs.model().generationState().text.toStdString();
            EXPECT_EQ(runs.model().activityText(), runs.model().generationState().text);
        } else if (testCase.state == GenerationState::Case::failed) {
            // The expected text is built through MCPClientError itself, so the test follows that
            // class's wording and checks that the body of the error answer reaches the person.
            EXPECT_EQ(runs.model().generationState().text,
                MCPClientError::transport(0, QStringLiteral(R"({"error":"the engine is busy"})")).message())
                << "the error answer's own text";
        }
        EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(0)) << "nothing was confirmed";
    }
}

// A confirmation belongs to the request that was priced. Whatever is selected or typed while the
// quote is open must not change which provider is paid or what is made.
TEST(GenerationRunService, ConfirmationGoesToTheQuotingProviderWithItsDraft)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}, {QStringLiteral("generationStatus"), QStringLiteral("running")}});
    runs.videoDraft();
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));

    // While the sheet is open the person selects another connected provider and turns the draft into a picture.
    const auto other = runs.fixture.addOwn("Other");
    run(runs.connections->connect(other.id, runs.fixture.key(), true));
    runs.model().setSelectedProviderID(other.id);
    GenerationDraft draft = runs.model().draft();
    draft.kind = CreationKind::image;
    draft.prompt = QStringLiteral("something else");
    runs.model().setDraft(draft);

    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::completed)) << runs.model().generationState().text.toStdString();
    const auto &pending = runs.model().savedWork().pendingGenerations();
    ASSERT_EQ(pending.size(), 1u);
    // Provider, kind and prompt are those from before the change; taking any of them from the
    // current model would show here as "Other", a picture or "something else".
    EXPECT_EQ(pending[0].providerID, runs.provider.id);
    EXPECT_EQ(pending[0].providerName, QStringLiteral("Stand-in"));
    EXPECT_EQ(pending[0].kind, CreationKind::video);
    EXPECT_EQ(pending[0].prompt, QStringLiteral("a lighthouse at dusk"));
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 2u);
    EXPECT_EQ(runs.toolCalls("generate_image").size(), 0u);
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(1));
}

// Two starts in a row without a stop between them. The second takes over the visible state, but
// the answer to the first call still has to be queued when it comes.
TEST(GenerationRunService, ANewStartDoesNotLoseTheJobOfTheCallAlreadySent)
{
    // Without a price the calls start work directly, and the delay keeps the first one unanswered
    // while the second is started.
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationDelayMs"), 1500}, {QStringLiteral("generationStatus"), QStringLiteral("running")}});
    runs.videoDraft("first");
    runs.runs->startGeneration(std::nullopt);
    // Waits until the first call has arrived; a second start before that could meet a run that has
    // sent nothing yet, which has no job to lose.
    ASSERT_TRUE(waitUntil([&] { return runs.toolCalls("generate_video").size() == 1; }, std::chrono::seconds(20)));
    runs.videoDraft("second");
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().pendingGenerations().size() == 2; }, std::chrono::seconds(20)))
        << "the first call's job is queued too";
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::completed));
    const auto &pending = runs.model().savedWork().pendingGenerations();
    // A set, because the order of the two jobs does not matter here. It also catches one job
    // queued twice: two entries with the prompt "first" would leave a single element.
    std::set<QString> prompts;
    for (const auto &entry : pending)
        prompts.insert(entry.prompt);
    EXPECT_EQ(prompts, (std::set<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 2u);
}

namespace {

// A balance of 30 against a price of 40, so the cost of the run is more than what is left.
struct ShortOfCredits final : GenerationCreditsAccess {
    bool relaxedAllowed() const override { return false; }
    std::optional<double> balance() const override { return 30; }
};

// Keeps each warning as a pair of balance and last cost, so a test can check both the numbers and
// how often the warning came.
struct LowCreditsSeen final : GenerationNotices {
    void notifyLowCredits(double balance, double lastCost) override { seen.emplace_back(balance, lastCost); }
    std::vector<std::pair<double, double>> seen;
};

} // namespace

// The confirmed call fails after a good quote. The run has to end as failed with an error code,
// queue nothing, charge nothing, and still give the low-credits warning that follows a run.
TEST(GenerationRunService, AFailedConfirmedCallIsClassifiedAndStillChecksTheBalance)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    // The test keeps its own shared pointer, so it can read what was seen after the service has
    // been given the object.
    auto notices = std::make_shared<LowCreditsSeen>();
    runs.runs->setCredits(std::make_shared<ShortOfCredits>());
    runs.runs->setNotices(notices);
    std::vector<QString> events;
    QString errorCode;
    runs.runs->recordEvent = [&](const QString &event, const JSONValue::Object &properties) {
        events.push_back(event);
        // An error code that is not a string becomes empty, and the check for a non-empty code
        // below then fails.
        if (event == QLatin1String("generation_failed"))
            errorCode = properties.at(QStringLiteral("errorCode")).asString().value_or(QString());
    };
    runs.videoDraft();
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
    // Set once the quote is on screen, so the price question succeeds and the confirmed call is
    // the one that meets the 503.
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("mcpStatus"), 503}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    EXPECT_EQ(runs.model().activityText(), runs.model().generationState().text);
    // The started event is recorded although the call failed: it marks the confirmed start, and
    // generation_failed follows it.
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("generation_quoted"), QStringLiteral("generation_started"),
                          QStringLiteral("generation_failed")}));
    EXPECT_FALSE(errorCode.isEmpty());
    // Exactly one warning, with the balance of 30 and the quoted cost of 40.
    EXPECT_EQ(notices->seen, (std::vector<std::pair<double, double>>{{30, 40}}));
    EXPECT_TRUE(runs.model().savedWork().pendingGenerations().empty());
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("mcpStatus"), 0}});
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(0));
}

namespace {

// An empty optional stands for a balance that is not known, which is a different case from a
// balance of 0.
struct KnownBalance final : GenerationCreditsAccess {
    explicit KnownBalance(std::optional<double> known) : known(known) {}
    bool relaxedAllowed() const override { return false; }
    std::optional<double> balance() const override { return known; }
    std::optional<double> known;
};

} // namespace

// Checks when a quote is confirmed without asking. The quoted cost has to fit the price on the
// button, lie under 5 % of a known balance and stay under 5000; otherwise the quote is shown and
// nothing is charged. A cost of 40 with a balance of 1000 passes, as 5 % is 50.
TEST(GenerationRunService, TheButtonsPriceLetsOnlyItsOwnRunsQuoteGoOn)
{
    // The quoted column holds either a number to be named as it stands, such as -1, or a word:
    // "price" has the quote name the row's own price, "absent" has it name none.
    const QJsonValue price = QStringLiteral("price");
    // Several rows isolate one limit. For 41 on a button of 40, 5 % of 100000 is 5000, so the
    // button's price alone stops it. For 6000 the button agrees and 5 % of 1000000 is 50000, so
    // the limit of 5000 stops it. For 10 on a button of 40 the price is low enough, but the
    // balance is unknown.
    const struct {
        const char *name;
        double price;
        QJsonValue quoted; // the expected_cost the quote names
        std::optional<double> button;
        std::optional<double> balance;
        bool wentOn;
    } cases[] = {
        {"the button's price, under 5 % of the balance", 40, price, 40, 1000, true},
        {"the button's price as it was written (12.35 on 12.344)", 12.35, price, 12.344, 1000, true},
        {"a fraction above the button's price", 40.4, price, 40, 1000, false},
        {"at 5 % of the balance", 40.4, price, 40, 800, false},
        {"above the button's price", 41, price, 40, 100000, false},
        {"5000 or more always asks", 6000, price, 6000, 1000000, false},
        {"no balance known", 10, price, 40, std::nullopt, false},
        {"a negative price named", 40, -1, 40, 1000, false},
        {"no price named", 40, QStringLiteral("absent"), 40, 1000, false},
        {"no price on the button", 40, price, std::nullopt, 1000, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), testCase.price},
            {QStringLiteral("generationQuotedCost"), testCase.quoted}, {QStringLiteral("generationStatus"), QStringLiteral("running")}});
        runs.runs->setCredits(std::make_shared<KnownBalance>(testCase.balance));
        runs.videoDraft();
        runs.runs->startGeneration(testCase.button);
        // Read straight after the start, before any answer is waited for.
        EXPECT_EQ(runs.runs->priceShownOnButton(), testCase.button) << "held while its run is under way";
        if (testCase.wentOn) {
            ASSERT_TRUE(runs.waitForState(GenerationState::Case::completed)) << runs.model().generationState().text.toStdString();
            EXPECT_FALSE(runs.model().showingQuote());
            // The test never calls confirmQuote here, so the second call is the one the service
            // sent by itself after the price question.
            EXPECT_EQ(runs.toolCalls("generate_video").size(), 2u);
            EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(1));
        } else {
            ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, std::chrono::seconds(20)));
            EXPECT_EQ(runs.model().generationState().which, GenerationState::Case::needsConfirmation);
            // One call means that the price was asked and nothing more was sent; the quote now
            // waits for the person.
            EXPECT_EQ(runs.toolCalls("generate_video").size(), 1u);
            EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(0));
        }
        // Holds in both branches. Even with the quote still open the button's price is gone, so it
        // cannot let a later quote go on.
        EXPECT_EQ(runs.runs->priceShownOnButton(), std::nullopt) << "the price ended with its run";
    }
}
