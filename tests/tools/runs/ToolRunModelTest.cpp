// The model behind a tool run sheet over fake service calls and a test clock: the debounced quote and its key,
// the Run gate and its texts, the three ways a run starts, polling with its limit and retries, the outcomes, and
// the recovery-queue entry of a run that keeps working.
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/runs/ToolRunsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>
#include <string_view>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The answer of a run that is not done yet. The run id and the kind are what the model passes to
// its next poll, so tests change them to see which ones it uses.
ToolOutcome stillRunning(const char *runID = "run-1", const char *kind = "video")
{
    return ToolOutcome::running(QString::fromLatin1(runID), QString::fromLatin1(kind));
}

// Service calls that record what they are asked. Quotes are answered at once with `price` when it is set, else
// they wait until the test answers them; runs and polls answer through the test's functions (which may throw).
struct FakeCalls final : ToolRunCalls {
    // One quote as it was asked, together with the means to answer it later. Copies of a
    // completion share one state: the test completes the one in the list and the coroutine waiting
    // on its own copy wakes.
    struct Quote {
        CatalogEntryKind kind;
        QString id;
        JSONValue::Object params;
        Completion<ToolQuote> answer;
    };

    // A quote that waits gives up when its task is cancelled, as the service calls do; its answer still comes
    // when the test gives it without a cancellation.
    QCoro::Task<ToolQuote> quote(CatalogEntryKind kind, QString id, JSONValue::Object params, CancellationToken token) override
    {
        // Recorded before anything is answered, so a quote counts even when its task is cancelled
        // or its answer never comes.
        quotes.push_back({kind, id, params, {}});
        if (price)
            co_return *price;
        // Copied out of the list, since another quote may arrive during the wait and make the
        // vector move its elements. A reference would then dangle.
        const Completion<ToolQuote> answer = quotes.back().answer;
        // A fresh token that nobody cancels. It is replaced by the caller's unless the test wants
        // an answer to arrive after the model has given up on it.
        CancellationToken waiting;
        if (!ignoresCancellation)
            waiting = token;
        co_return co_await answer.wait(waiting);
    }

    QCoro::Task<ToolOutcome> run(ToolRunRequest request, CancellationToken) override
    {
        runs.push_back(request);
        // A gate goes before `start`: while one is set, the function is not asked and the run
        // stays out until the test completes the gate. The recorded request is in the list by
        // then.
        if (startGate)
            co_return co_await startGate->wait();
        // Without a function a run finishes at once with a picture, which is enough for tests that
        // only look at what was sent.
        co_return start ? start(request) : ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/out.png")), "image");
    }

    QCoro::Task<ToolOutcome> poll(QString runID, QString kind, CancellationToken) override
    {
        // Added before the answer is made, so the size of the list is the number of this poll,
        // counted from 1.
        polls.emplace_back(runID, kind);
        co_return answerPoll(runID, int(polls.size()));
    }

    // The last member marks an estimate: with true the button reads "≈ 12 cr", with false "12 cr".
    // An empty `price` makes quotes wait for the test.
    std::optional<ToolQuote> price = ToolQuote{12, QStringLiteral("op-1"), false};
    // Waiting quotes answer even after their task was cancelled (a call that was already on its way).
    bool ignoresCancellation = false;
    std::vector<Quote> quotes;
    // May throw, which reaches the model as a failed start call. An empty function is allowed and
    // gives the default answer.
    std::function<ToolOutcome(const ToolRunRequest &)> start;
    // Set by a test just before it starts a run that has to stay out. It must stay set until that
    // run is answered, because the waiting coroutine was started from it.
    std::optional<Completion<ToolOutcome>> startGate;
    std::vector<ToolRunRequest> runs;
    // The answer to the n-th poll (from 1).
    std::function<ToolOutcome(const QString &runID, int poll)> answerPoll = [](const QString &, int) {
        return ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/out.mp4")), "video");
    };
    std::vector<std::pair<QString, QString>> polls;
};

// Holds one model with its fake service and test time. The clock is built first because the
// sleeper refers to it, and members go in reverse order, so the clock also outlives the sleeper's
// last use by the model.
struct RunFixture {
    // In automatic mode waits pass without help, so a few turns of the loop carry a test through
    // the debounce and the polls. Manual mode holds each wait until settle() moves the clock, for
    // tests about what happens in between.
    explicit RunFixture(ToolRunSource source, TestSleeper::Mode mode = TestSleeper::Mode::Automatic)
        : clock(std::make_unique<TestClock>())
        , sleeper(std::make_shared<TestSleeper>(*clock, mode))
        , calls(std::make_shared<FakeCalls>())
        , model(std::make_unique<ToolRunModel>(std::move(source), calls, sleeper))
    {
    }

    ~RunFixture()
    {
        // The model's waits end when it goes; their coroutines finish on the next turns of the loop.
        model.reset();
        settle();
        // A fixture that was moved from runs this destructor too and has no calls left, hence the
        // first check. A gate is completed even if the test did so before, so that a start call
        // still out can end and release its coroutine.
        if (calls && calls->startGate)
            calls->startGate->complete(stillRunning());
        settle();
    }
    // A class with its own destructor gets no move constructor unless it is asked for, and the
    // unique pointers rule out copies. Moving is what lets a function build a sheet and return it.
    RunFixture(RunFixture &&) = default;

    // Sets the values and lets the debounced quote through.
    void priced(ToolFormValues values)
    {
        model->setValues(std::move(values));
        settle();
    }
    // Lets every pending step run (automatic time) or moves the clock by `by` first (manual time).
    void settle(std::chrono::milliseconds by = 0ms)
    {
        // With no time given the sleeper is left alone, so the destructor may call this on a
        // fixture whose sleeper has been moved away.
        if (by > 0ms)
            sleeper->advance(by);
        // One resumed coroutine may post the next step to the loop, so a single turn would leave a
        // chain half done. Five turns are enough for the chains in these tests.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<TestClock> clock; // held apart, so the fixture can move
    std::shared_ptr<TestSleeper> sleeper;
    std::shared_ptr<FakeCalls> calls;
    std::unique_ptr<ToolRunModel> model;
};

const QString kPicture = QStringLiteral("https://cdn.example.com/in.png");

// A complete form for the upscale tool. Only the scale differs between calls, so a change of it is
// enough to ask for a new price.
ToolFormValues upscaleValues(const char *scale = "2x")
{
    return {{"image_url", JSONValue(kPicture)}, {"scale", JSONValue(scale)}};
}


} // namespace

TEST(ToolRunQuote, EditsWithinTheDebounceSendOneQuoteForTheLastValues)
{
    // Manual time, because the test has to stand one millisecond before the debounce ends.
    RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")), TestSleeper::Mode::Manual);
    ToolRunModel &model = *fixture.model;
    model.setValues(upscaleValues("2x"));
    // The model counts as quoting from the edit on, not only from the moment the service is asked;
    // otherwise Run could be open with an old price during the wait.
    EXPECT_TRUE(model.quoting());
    EXPECT_EQ(model.runLabel(), QStringLiteral("Run · …"));
    EXPECT_EQ(model.statusLine(), std::nullopt);
    fixture.settle(150ms);
    model.setValues(upscaleValues("4x"));
    fixture.settle(150ms);
    model.setValues(upscaleValues("2x"));
    // Every edit starts the 400 ms again. The last edit comes at 300 ms, so at 699 ms there is
    // still no quote, although 699 ms have passed since the first edit.
    fixture.settle(399ms);
    EXPECT_TRUE(fixture.calls->quotes.empty());
    // The one millisecond that completes the wait, at 700 ms in all. One quote goes out, and it
    // holds the last values.
    fixture.settle(1ms);
    ASSERT_EQ(fixture.calls->quotes.size(), 1u);
    EXPECT_EQ(fixture.calls->quotes[0].kind, CatalogEntryKind::tool);
    EXPECT_EQ(fixture.calls->quotes[0].id, QStringLiteral("image_upscale"));
    EXPECT_EQ(fixture.calls->quotes[0].params, (JSONValue::Object{{"image_url", JSONValue(kPicture)}, {"scale", JSONValue("2x")}}));
    EXPECT_EQ(model.price(), 12.0);
    EXPECT_EQ(model.opID(), QStringLiteral("op-1"));
    EXPECT_FALSE(model.quoting());
    EXPECT_TRUE(model.canRun());
    EXPECT_EQ(model.runLabel(), QStringLiteral("Run · 12 cr"));

    // The same values again, or a value that is no run parameter, ask nothing.
    model.setValues(upscaleValues("2x"));
    ToolFormValues stray = upscaleValues("2x");
    // What counts for a new quote is the set of parameters a run would send. A name the schema
    // does not know is left out of it, so this edit changes nothing.
    stray["not_a_field"] = JSONValue(1);
    model.setValues(stray);
    // Well past the debounce, so a quote that was wrongly set off would have shown by now.
    fixture.settle(1s);
    EXPECT_EQ(fixture.calls->quotes.size(), 1u);
    EXPECT_EQ(model.price(), 12.0);
}

TEST(ToolRunQuote, AHiddenFieldsValueIsNoNewQuote)
{
    // This tool has a picture field that depends on the mode, so values and sent parameters can
    // differ.
    RunFixture fixture(ToolRunSource::tool(catalogueTool("scene_styler")));
    ToolFormValues values{{"prompt", JSONValue("a storm")}, {"mode", JSONValue("fast")}};
    fixture.priced(values);
    ASSERT_EQ(fixture.calls->quotes.size(), 1u);
    values["style_image_url"] = JSONValue(kPicture); // shown only in the studio mode
    fixture.priced(values);
    EXPECT_EQ(fixture.calls->quotes.size(), 1u);
    // The picture was already in the values; choosing the mode that shows it brings it into the
    // parameters. Both changes together ask for one new price.
    values["mode"] = JSONValue("studio");
    fixture.priced(values);
    ASSERT_EQ(fixture.calls->quotes.size(), 2u);
    EXPECT_EQ(fixture.calls->quotes[1].params.count(QStringLiteral("style_image_url")), 1u);
    EXPECT_TRUE(fixture.model->canRun());
}

// Follows a picture through three choices of mode on one model, checking that what is told, what
// is priced and what would be sent agree each time.
TEST(ToolRunQuote, AFileAChoiceHidesIsSaidNotToGoAndGoesAgainWhenChosenBack)
{
    RunFixture fixture(ToolRunSource::tool(catalogueTool("scene_styler")));
    ToolRunModel &model = *fixture.model;
    ToolFormValues values{{"prompt", JSONValue("a storm")}, {"mode", JSONValue("studio")}, {"style_image_url", JSONValue(kPicture)}};
    fixture.priced(values);
    ASSERT_EQ(fixture.calls->quotes.size(), 1u);
    EXPECT_EQ(model.unsentInputsLine(QStringLiteral("mode")), std::nullopt);

    struct Row {
        const char *what;
        const char *mode;
        ToolFormValues extra;
        std::optional<QString> underMode;
        bool styleSent;
    };
    // The order counts, since each row changes the model the row before left behind. The last row
    // also edits the prompt, to show that the note does not depend on the mode being the only
    // edit.
    const Row rows[] = {
        {"hidden by the choice", "fast", {}, QStringLiteral("in.png is not sent with this choice"), false},
        {"chosen back", "studio", {}, std::nullopt, true},
        {"hidden again", "fast", {{"prompt", JSONValue("a calm sea")}}, QStringLiteral("in.png is not sent with this choice"), false},
    };
    for (const Row &row : rows) {
        // Built from the first values every time, so the extra edits of one row do not carry over
        // to the next.
        ToolFormValues next = values;
        next["mode"] = JSONValue(row.mode);
        for (const auto &[name, value] : row.extra)
            next[name] = value;
        fixture.priced(next);
        // The note belongs under the field that hides the file. The prompt has no part in that and
        // gets none.
        EXPECT_EQ(model.unsentInputsLine(QStringLiteral("mode")), row.underMode) << row.what;
        EXPECT_EQ(model.unsentInputsLine(QStringLiteral("prompt")), std::nullopt) << row.what;
        // The file stays in the values; the price is asked for what goes, and the run sends the same.
        EXPECT_EQ(model.values().count(QStringLiteral("style_image_url")), 1u) << row.what;
        ASSERT_FALSE(fixture.calls->quotes.empty());
        // The count is 1 when the parameter is there and 0 when it is not, so it shows whether the
        // picture was priced.
        EXPECT_EQ(fixture.calls->quotes.back().params.count(QStringLiteral("style_image_url")), row.styleSent ? 1u : 0u) << row.what;
        // The price has to be for exactly what a run sends; otherwise the person would agree to
        // the cost of different work.
        EXPECT_EQ(model.runParameters(), fixture.calls->quotes.back().params) << row.what;
        EXPECT_TRUE(model.canRun()) << row.what;
        EXPECT_EQ(model.statusLine(), row.underMode) << "said beside the price too: " << row.what;
    }
}

TEST(ToolRunQuote, AFileHiddenWithNoShownChoiceIsSaidInTheStatus)
{
    CatalogTool tool = catalogueTool("scene_styler");
    // The mode is itself shown only for the prompt "never", and the prompt here is "a storm". With
    // no mode field on the sheet there is no place for a note under it, so the status has to carry
    // it. The caption adds a hidden text beside the hidden file.
    tool.schema = JSONValue::parse(R"({"type":"object","required":["prompt"],"properties":{
        "prompt":{"type":"string"},
        "mode":{"type":"string","enum":["fast","studio"],"x-show-when":{"prompt":"never"}},
        "style_image_url":{"type":"string","format":"uri","x-media":"image","x-show-when":{"mode":"studio"}},
        "caption":{"type":"string","x-show-when":{"mode":"studio"}}}})");
    RunFixture fixture(ToolRunSource::tool(tool));
    fixture.priced({{"prompt", JSONValue("a storm")}, {"style_image_url", JSONValue(kPicture)}, {"caption", JSONValue("Dusk")}});
    // A file is named by the last part of its address, a text by its field. The caption's line
    // comes first although the schema lists it last.
    EXPECT_EQ(fixture.model->statusLine().value_or(QString()).toStdString(),
        std::string("The text in Caption is not sent with this choice\nin.png is not sent with this choice"));
}

TEST(ToolRunQuote, AnOldAnswerNeverPricesNewValues)
{
    RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")), TestSleeper::Mode::Manual);
    ToolRunModel &model = *fixture.model;
    // Without a ready price each quote waits, so the test decides when and in what order the
    // answers arrive.
    fixture.calls->price.reset();
    // Needed for this case: with cancellation in force the old quote would give up, and its late
    // answer would never reach the model.
    fixture.calls->ignoresCancellation = true;
    model.setValues(upscaleValues("2x"));
    fixture.settle(400ms);
    ASSERT_EQ(fixture.calls->quotes.size(), 1u);

    // The values change while the first price is on its way; it arrives during the new wait.
    model.setValues(upscaleValues("4x"));
    // Arrives inside the new debounce, when the second quote has not been sent. Neither its price
    // nor its operation id may be taken, for both belong to the 2x values.
    fixture.calls->quotes[0].answer.complete(ToolQuote{4, QStringLiteral("op-old"), false});
    fixture.settle();
    EXPECT_EQ(model.price(), std::nullopt);
    EXPECT_EQ(model.opID(), std::nullopt);
    // Dropping the old answer must not end the new wait, or the sheet would stay without a price.
    EXPECT_TRUE(model.quoting());
    EXPECT_FALSE(model.canRun());

    fixture.settle(400ms);
    ASSERT_EQ(fixture.calls->quotes.size(), 2u);
    // This one answers the current values and is marked as an estimate, which the label shows with
    // "≈".
    fixture.calls->quotes[1].answer.complete(ToolQuote{12, QStringLiteral("op-new"), true});
    fixture.settle();
    EXPECT_EQ(model.price(), 12.0);
    EXPECT_EQ(model.opID(), QStringLiteral("op-new"));
    EXPECT_EQ(model.runLabel(), QStringLiteral("Run · ≈ 12 cr"));

    // An old failure is dropped the same way, and the new price still comes.
    model.setValues(upscaleValues("2x"));
    fixture.settle(400ms);
    ASSERT_EQ(fixture.calls->quotes.size(), 3u);
    model.setValues(upscaleValues("4x"));
    // A late error is as old as a late price: shown now, it would speak of values that are no
    // longer in the form.
    fixture.calls->quotes[2].answer.fail(std::make_exception_ptr(std::runtime_error("The service is busy")));
    fixture.settle();
    EXPECT_EQ(model.failure(), std::nullopt);
    fixture.settle(400ms);
    ASSERT_EQ(fixture.calls->quotes.size(), 4u);
    // The price and id differ from all earlier ones, so the check below can only pass with the
    // answer to the fourth quote.
    fixture.calls->quotes[3].answer.complete(ToolQuote{13, QStringLiteral("op-4"), false});
    fixture.settle();
    EXPECT_EQ(model.opID(), QStringLiteral("op-4"));
    EXPECT_TRUE(model.canRun());
}

// Goes through the reasons a sheet has no price: the call failed, the number is no amount, the
// form is incomplete, or none is needed. Each one gives its own status, label and gate.
TEST(ToolRunQuote, FailuresUnreadablePricesIncompleteFormsAndFreeRuns)
{
    {
        RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")));
        fixture.calls->price.reset();
        fixture.model->setValues(upscaleValues());
        fixture.settle();
        fixture.calls->quotes[0].answer.fail(std::make_exception_ptr(std::runtime_error("The service is busy")));
        fixture.settle();
        ASSERT_TRUE(fixture.model->failure());
        EXPECT_EQ(fixture.model->failure()->message, QStringLiteral("The service is busy"));
        // The failure keeps the service's words, while the status line tells what that means for
        // Run. The label stays at "…" because no price is known.
        EXPECT_EQ(fixture.model->statusLine(), QStringLiteral("No price: Run waits until the server names one"));
        EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Run · …"));
        EXPECT_FALSE(fixture.model->canRun());
    }
    // A negative amount, NaN and infinity are all valid doubles, so they pass through the call
    // without an error and have to be turned into a failure by the model.
    for (const double unreadable : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")));
        fixture.calls->price = ToolQuote{unreadable, QStringLiteral("op"), false};
        fixture.priced(upscaleValues());
        EXPECT_EQ(fixture.model->price(), std::nullopt) << unreadable;
        // The operation id goes with the price. Kept alone, it could be sent for a run whose cost
        // nobody was shown.
        EXPECT_EQ(fixture.model->opID(), std::nullopt) << unreadable;
        EXPECT_TRUE(fixture.model->failure()) << unreadable;
        EXPECT_FALSE(fixture.model->canRun()) << unreadable;
    }
    {
        // Nothing is asked for an incomplete form; the status names the first missing field.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("lip_sync")));
        // With no quote on its way the label drops the "…": the sheet waits for the person here,
        // not for the service.
        fixture.priced({{"provider", JSONValue("sync")}});
        EXPECT_TRUE(fixture.calls->quotes.empty());
        EXPECT_FALSE(fixture.model->quoting());
        EXPECT_EQ(fixture.model->statusLine(), QStringLiteral("Audio is needed"));
        EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Run"));
    }
    {
        // A free tool is never quoted and runs once its form is complete.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("background_remove")));
        fixture.priced({{"image_url", JSONValue(kPicture)}});
        // Even a direct request for a new price asks nothing for a free tool.
        fixture.model->refreshQuote(false, true);
        fixture.settle();
        EXPECT_TRUE(fixture.calls->quotes.empty());
        EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Run · free"));
        EXPECT_EQ(fixture.model->statusLine(), std::nullopt);
        EXPECT_TRUE(fixture.model->canRun());
    }
    {
        // An effect is always quoted, whatever its estimate; a price with a fraction never reads lower.
        CatalogEffect effect = catalogueEffect("melt");
        // An estimate of zero in the catalogue does not make an effect free; only the quote sets
        // what it costs.
        effect.creditsEstimate = 0;
        RunFixture fixture(ToolRunSource::effect(effect));
        // Rounded to "12 cr" the label would name less than is charged, so the fraction stays. The
        // quote also brings no operation id, which does not stop it from being shown.
        fixture.calls->price = ToolQuote{12.4, std::nullopt, false};
        fixture.priced({{"image_url", JSONValue(kPicture)}});
        ASSERT_EQ(fixture.calls->quotes.size(), 1u);
        EXPECT_EQ(fixture.calls->quotes[0].kind, CatalogEntryKind::effect);
        EXPECT_EQ(fixture.calls->quotes[0].id, QStringLiteral("melt"));
        EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Run · 12.4 cr"));
        EXPECT_FALSE(fixture.model->needsConsent());
    }
}

TEST(ToolRunQuote, TheRunGate)
{
    // Builds a new source for each use, since the table and the fixture below all need one of
    // their own.
    const auto portrait = [] { return ToolRunSource::tool(catalogueTool("talking_portrait")); };
    const ToolFormValues complete{{"image_url", JSONValue(kPicture)}, {"script", JSONValue("Hello there")}};
    // `priced` tells whether the service answers the quote. The two free rows set it to false and
    // one of them may still run, because a free tool does not wait for a price; consent is asked
    // of it all the same.
    const struct {
        const char *situation;
        ToolRunSource source;
        ToolFormValues values;
        bool priced;
        bool consent;
        bool canRun;
    } cases[] = {
        {"priced, consent given", portrait(), complete, true, true, true},
        {"priced, no consent", portrait(), complete, true, false, false},
        {"no price", portrait(), complete, false, true, false},
        {"a needed field missing", portrait(), {{"image_url", JSONValue(kPicture)}}, true, true, false},
        {"no consent needed", ToolRunSource::tool(catalogueTool("image_upscale")), upscaleValues(), true, false, true},
        {"an effect never asks for consent", ToolRunSource::effect(catalogueEffect("melt")), {{"image_url", JSONValue(kPicture)}}, true, false, true},
        {"free, consent needed and given", ToolRunSource::tool(*CatalogTool::fromJSON(JSONValue::parse(
             R"({"id":"face_blur","price":{"kind":"free"},"schema":{"properties":{}}})"))), {}, false, true, true},
        {"free, consent missing", ToolRunSource::tool(*CatalogTool::fromJSON(JSONValue::parse(
             R"({"id":"face_blur","price":{"kind":"free"},"schema":{"properties":{}}})"))), {}, false, false, false},
    };
    for (const auto &entry : cases) {
        RunFixture fixture(entry.source);
        // The quote is left waiting rather than failed, so the gate is closed by the missing price
        // alone.
        if (!entry.priced)
            fixture.calls->price.reset();
        fixture.model->setFaceConsent(entry.consent);
        fixture.priced(entry.values);
        EXPECT_EQ(fixture.model->canRun(), entry.canRun) << entry.situation;
        // A priced run spends on the press, with no question after it: its button says so; a free one spends nothing.
        const bool free = !entry.priced && entry.canRun;
        // Closed comes first, then free, then paid. An open gate without a price can only be the
        // free row here, and its hint is empty because there is no cost to warn of.
        EXPECT_EQ(fixture.model->runHint(), !entry.canRun ? QStringLiteral("Runs once every needed field is filled and the server has named the price")
                : free ? QString()
                       : QStringLiteral("Pressing runs it and spends this price without another question"))
            << entry.situation;
    }
    // Quoting and running close the gate.
    RunFixture fixture(portrait(), TestSleeper::Mode::Manual);
    fixture.model->setFaceConsent(true);
    fixture.model->setValues(complete);
    EXPECT_FALSE(fixture.model->canRun()) << "quoting";
    fixture.settle(400ms);
    EXPECT_TRUE(fixture.model->canRun());
    // Set before the start, so the run stays out and the model can be looked at while it is
    // running.
    fixture.calls->startGate.emplace();
    fixture.model->startRun();
    // True as soon as startRun() returns, before the loop has turned. A quick second press
    // therefore already finds the gate closed.
    EXPECT_TRUE(fixture.model->running());
    EXPECT_FALSE(fixture.model->canRun()) << "running";
    EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Starting"));
    // The second press is dropped and not kept for later: after the loop has turned there is still
    // one request.
    fixture.model->startRun();
    fixture.settle();
    EXPECT_EQ(fixture.calls->runs.size(), 1u) << "one run at a time";
    // The answer ends the run and leaves the gate to the next price.
    fixture.calls->startGate->complete(ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/v.mp4")), "video"));
    fixture.settle();
    EXPECT_FALSE(fixture.model->running());
}

TEST(ToolRun, EachKindOfRunSendsWhatItOwes)
{
    {
        // No price and not free: nothing happens.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")));
        // The quote stays out, so run() starts with no price and a form that is otherwise
        // complete. It has to return without sending, or the person would pay an amount never
        // shown.
        fixture.calls->price.reset();
        fixture.model->setValues(upscaleValues());
        run(fixture.model->run());
        EXPECT_TRUE(fixture.calls->runs.empty());
        EXPECT_FALSE(fixture.model->running());
        EXPECT_EQ(fixture.model->progress(), std::nullopt);
    }
    {
        // A free run carries no price and no operation id.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("photo_restore")));
        // This tool's price depends on a choice, and "standard" is its free one. The run therefore
        // goes out as a free tool although other choices cost credits.
        fixture.priced({{"image_url", JSONValue(kPicture)}, {"quality", JSONValue("standard")}});
        run(fixture.model->run());
        ASSERT_EQ(fixture.calls->runs.size(), 1u);
        // The two empty members are the operation id and the expected cost. They are compared as
        // part of the whole request, so a stray one would be noticed.
        ToolRunRequest expected{ToolRunRequest::Kind::freeTool, QStringLiteral("photo_restore"),
            {{"image_url", JSONValue(kPicture)}, {"quality", JSONValue("standard")}}, std::nullopt, std::nullopt, false};
        EXPECT_EQ(fixture.calls->runs[0], expected);
        EXPECT_TRUE(fixture.calls->quotes.empty()) << "a free run asks no price, before or after";
    }
    {
        // An effect sends its price and the quote's operation id.
        RunFixture fixture(ToolRunSource::effect(catalogueEffect("melt")));
        fixture.priced({{"image_url", JSONValue(kPicture)}});
        run(fixture.model->run());
        ASSERT_EQ(fixture.calls->runs.size(), 1u);
        // Both values come from the quote that was shown: id op-1 and 12 credits.
        ToolRunRequest expected{ToolRunRequest::Kind::effect, QStringLiteral("melt"), {{"image_url", JSONValue(kPicture)}},
            QStringLiteral("op-1"), 12.0, false};
        EXPECT_EQ(fixture.calls->runs[0], expected);
    }
    {
        // A face tool confirms the rights the person gave; hidden fields stay home.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("talking_portrait")));
        fixture.model->setFaceConsent(true);
        fixture.priced({{"image_url", JSONValue(kPicture)}, {"script", JSONValue("Hi")}});
        run(fixture.model->run());
        ASSERT_EQ(fixture.calls->runs.size(), 1u);
        // A paid tool goes out under its own kind, apart from free tools and effects.
        EXPECT_EQ(fixture.calls->runs[0].kind, ToolRunRequest::Kind::tool);
        EXPECT_TRUE(fixture.calls->runs[0].rightsConfirmed);
        EXPECT_EQ(fixture.calls->runs[0].expectedCost, 12.0);
        EXPECT_EQ(fixture.calls->runs[0].opID, QStringLiteral("op-1"));
    }
    {
        RunFixture fixture(ToolRunSource::tool(catalogueTool("scene_styler")));
        // Consent is given here on purpose although the tool does not ask for it, to show that the
        // setting alone is not passed on.
        fixture.model->setFaceConsent(true);
        fixture.priced({{"prompt", JSONValue("a storm")}, {"mode", JSONValue("fast")}, {"style_image_url", JSONValue(kPicture)}});
        run(fixture.model->run());
        ASSERT_EQ(fixture.calls->runs.size(), 1u);
        EXPECT_FALSE(fixture.calls->runs[0].rightsConfirmed) << "a tool that needs no consent never confirms rights";
        // The picture is in the values but hidden in the fast mode, so the request leaves it out.
        EXPECT_EQ(fixture.calls->runs[0].params, (JSONValue::Object{{"prompt", JSONValue("a storm")}, {"mode", JSONValue("fast")}}));
    }
}

TEST(ToolRun, AfterARunTheOperationIdIsForgottenAndThePriceAskedAtOnce)
{
    RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")), TestSleeper::Mode::Manual);
    fixture.model->setValues(upscaleValues());
    fixture.settle(400ms);
    ASSERT_EQ(fixture.calls->quotes.size(), 1u);
    // Changed after the first quote was answered, so the id tells which quote is in force: op-1
    // for the run, op-2 afterwards.
    fixture.calls->price = ToolQuote{12, QStringLiteral("op-2"), false};
    // The service's error result: refused for sure, nothing charged.
    fixture.calls->start = [](const ToolRunRequest &) -> ToolOutcome {
        // This error is a clear refusal by the service. It differs from a lost connection, after
        // which nobody knows whether the run was made and the old id has to be kept.
        throw MCPClientError::transport(0, QStringLiteral("Not enough credits: balance too low"));
    };
    fixture.model->startRun();
    fixture.settle();
    ASSERT_EQ(fixture.calls->runs.size(), 1u);
    EXPECT_EQ(fixture.calls->runs[0].opID, QStringLiteral("op-1"));
    // The failure stays while the new price, asked without the wait, arrives.
    ASSERT_EQ(fixture.calls->quotes.size(), 2u);
    // Time has not been moved since the run, so a second quote with no sleep pending proves that
    // it skipped the 400 ms.
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0);
    ASSERT_TRUE(fixture.model->failure());
    // The kind is found from the refusal, so the sheet can tell missing credits from other
    // trouble. The new price that arrives must not clear it.
    EXPECT_EQ(fixture.model->failure()->kind, GenerationFailure::Kind::credits);
    EXPECT_EQ(fixture.model->opID(), QStringLiteral("op-2"));
    EXPECT_FALSE(fixture.model->running());
    EXPECT_TRUE(fixture.model->canRun());
}

TEST(ToolRun, PollsEveryThreeSecondsAtMost240TimesThenSaysItIsStillWorking)
{
    RunFixture fixture(ToolRunSource::tool(catalogueTool("video_upscale")));
    fixture.calls->start = [](const ToolRunRequest &) { return stillRunning(); };
    // Says "still running" to every poll, so only the model's own limit can end the run.
    fixture.calls->answerPoll = [](const QString &, int) { return stillRunning(); };
    fixture.priced({{"video_url", JSONValue(kPicture)}});
    // The debounce before the quote slept too. Its count is taken here so that those sleeps are
    // not taken for waits between polls.
    const int quoteSleeps = fixture.sleeper->sleepCount();
    run(fixture.model->run());

    EXPECT_EQ(fixture.calls->polls.size(), 240u);
    EXPECT_EQ(fixture.calls->polls.back(), std::make_pair(QStringLiteral("run-1"), QStringLiteral("video")));
    const auto &sleeps = fixture.sleeper->requested();
    // One wait before each poll and none after the last: 240 waits of 3 s come to 12 minutes of
    // test time. The quote that follows the run adds none, since it is asked without the debounce.
    ASSERT_EQ(sleeps.size(), size_t(quoteSleeps) + 240);
    EXPECT_TRUE(std::all_of(sleeps.begin() + quoteSleeps, sleeps.end(), [](auto wait) { return wait == 3s; }));
    EXPECT_FALSE(fixture.model->running());
    ASSERT_TRUE(fixture.model->failure());
    EXPECT_EQ(fixture.model->failure()->kind, GenerationFailure::Kind::other);
    EXPECT_EQ(fixture.model->failure()->message,
        QStringLiteral("The tool is still working. It will finish on the server; check Activity later."));
    // The kind stays known without a result, as the run goes on at the server after the sheet
    // stops asking.
    EXPECT_EQ(fixture.model->resultKind(), QStringLiteral("video"));
    EXPECT_EQ(fixture.model->result(), std::nullopt);
}

TEST(ToolRun, AFailedPollIsTriedAgainWithGrowingWaits)
{
    {
        // One failure, then the answer: the result shows and nothing failed.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("video_upscale")));
        fixture.calls->start = [](const ToolRunRequest &) { return stillRunning(); };
        fixture.calls->answerPoll = [](const QString &, int poll) -> ToolOutcome {
            // Only the first poll fails; the second brings the finished clip.
            if (poll == 1)
                throw std::runtime_error("connection reset");
            return ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/up.mp4")), "video");
        };
        fixture.priced({{"video_url", JSONValue(kPicture)}});
        const auto before = fixture.sleeper->requested().size();
        run(fixture.model->run());
        EXPECT_EQ(fixture.calls->polls.size(), 2u);
        // The first 3 s come before the first poll, the second 3 s before the retry.
        EXPECT_EQ(std::vector(fixture.sleeper->requested().begin() + qsizetype(before), fixture.sleeper->requested().end()),
            (std::vector<std::chrono::milliseconds>{3s, 3s}));
        EXPECT_EQ(fixture.model->result(), QUrl(QStringLiteral("https://cdn.example.com/up.mp4")));
        EXPECT_EQ(fixture.model->failure(), std::nullopt);
        EXPECT_EQ(fixture.model->progress(), std::nullopt);
        EXPECT_FALSE(fixture.model->running());
    }
    {
        // Every try fails: the run is still working on the server, not failed.
        RunFixture fixture(ToolRunSource::tool(catalogueTool("video_upscale")));
        fixture.calls->start = [](const ToolRunRequest &) { return stillRunning(); };
        // The words would mean missing credits if the start call had said them. From a poll they
        // say nothing about the run, which was accepted, so the failure below has to be of the
        // kind `other`.
        fixture.calls->answerPoll = [](const QString &, int) -> ToolOutcome { throw std::runtime_error("Not enough credits"); };
        fixture.priced({{"video_url", JSONValue(kPicture)}});
        const auto before = fixture.sleeper->requested().size();
        run(fixture.model->run());
        EXPECT_EQ(fixture.calls->polls.size(), 4u);
        // The usual 3 s, then retries after 3, 6 and 12 s, each twice the one before. That makes
        // four polls in all before the model stops following the run.
        EXPECT_EQ(std::vector(fixture.sleeper->requested().begin() + qsizetype(before), fixture.sleeper->requested().end()),
            (std::vector<std::chrono::milliseconds>{3s, 3s, 6s, 12s}));
        ASSERT_TRUE(fixture.model->failure());
        EXPECT_EQ(fixture.model->failure()->kind, GenerationFailure::Kind::other);
        EXPECT_TRUE(fixture.model->failure()->message.startsWith(QStringLiteral("The tool is still working.")));
        EXPECT_FALSE(fixture.model->running());
    }
}

// Uses one model for two runs, first a transcript and then a voice, to see that nothing of the
// first stays beside the second.
TEST(ToolRun, OutcomesAndAFreshStart)
{
    RunFixture fixture(ToolRunSource::tool(catalogueTool("transcribe")));
    const std::vector<TranscriptWord> words{{"Hello", 0, 0.5, 1}, {"world", 0.5, 1.2, std::nullopt}};
    fixture.calls->start = [](const ToolRunRequest &) { return stillRunning("t-1", "text"); };
    fixture.calls->answerPoll = [&](const QString &runID, int poll) {
        // The service may hand out a new run id to wait on; the next poll uses it.
        if (poll == 1)
            return stillRunning("t-2", "text");
        EXPECT_EQ(runID, QStringLiteral("t-2"));
        return ToolOutcome::textResult(QStringLiteral("Hello world"), words);
    };
    fixture.priced({{"media_url", JSONValue(kPicture)}});
    run(fixture.model->run());
    EXPECT_EQ(fixture.calls->polls, (std::vector<std::pair<QString, QString>>{{"t-1", "text"}, {"t-2", "text"}}));
    EXPECT_EQ(fixture.model->resultText(), QStringLiteral("Hello world"));
    EXPECT_EQ(fixture.model->resultWords(), words);
    // Set so that the next start has something to clear: a "copied" mark must not carry over to a
    // result nobody copied.
    fixture.model->setCopied(true);

    // The next run clears the last one's results at its start; a voice comes back.
    fixture.calls->startGate.emplace();
    fixture.model->startRun();
    fixture.settle();
    EXPECT_TRUE(fixture.model->running());
    // Cleared when the run starts and not when it ends, so an old transcript is not taken for the
    // result of the run under way.
    EXPECT_EQ(fixture.model->resultText(), std::nullopt);
    EXPECT_TRUE(fixture.model->resultWords().empty());
    EXPECT_FALSE(fixture.model->copied());
    EXPECT_EQ(fixture.model->progress(), QStringLiteral("Starting"));
    fixture.calls->startGate->complete(ToolOutcome::voice(QStringLiteral("Nora"), QUrl(QStringLiteral("https://cdn.example.com/nora.mp3"))));
    fixture.settle();
    EXPECT_EQ(fixture.model->resultVoice(), (ToolRunVoice{"Nora", QUrl(QStringLiteral("https://cdn.example.com/nora.mp3"))}));
    EXPECT_FALSE(fixture.model->running());
}

namespace {

// A model with the storyboard workspace and the generation runs, whose recovery queue runs enter.
struct QueueFixture : StoryboardFixture {
    // The base is built first, so its model exists when the runs are attached to it. The fixture
    // keeps a plain pointer and does not delete them.
    QueueFixture() : runs(GenerationRuns::attach(*model)) {}

    // Makes a sheet whose runs go into this workspace's queue. Several sheets may share one
    // fixture, as when a sheet is closed and opened again.
    RunFixture sheet(const char *tool)
    {
        RunFixture made(ToolRunSource::tool(catalogueTool(tool)));
        made.model->keepRunsIn(runs);
        return made;
    }
    // Loads the saved store anew each time, so the tests see what would still be there after the
    // program ends and not only what is in memory.
    [[nodiscard]] std::vector<PendingGeneration> queue() const { return model->savedWork().pendingGenerationStore().load(); }

    GenerationRuns *runs;
};

} // namespace

TEST(ToolRunRecovery, ARunThatKeepsWorkingStaysQueuedUntilItsResultIsShown)
{
    QueueFixture fixture;
    RunFixture sheet = fixture.sheet("video_upscale");
    // A copy of the queue for each poll. The entry is gone once the result is shown, so its
    // content can only be seen while the run is still out.
    std::vector<std::vector<PendingGeneration>> seen;
    sheet.calls->start = [](const ToolRunRequest &) { return stillRunning("r-1", "video"); };
    sheet.calls->answerPoll = [&](const QString &, int poll) {
        // Taken before the poll answers: the first copy shows the entry made by the start answer,
        // the second the entry after the run id changed.
        seen.push_back(fixture.queue());
        return poll == 1 ? stillRunning("r-2", "video") : ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/v.mp4")), "video");
    };
    // The extra prompt is not in the tool's schema. It must not become the entry's prompt, which
    // is the tool's own text instead.
    sheet.priced({{"video_url", JSONValue(kPicture)}, {"prompt", JSONValue("ignored: not a field")}});
    run(sheet.model->run());

    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen[0].size(), 1u);
    const PendingGeneration &entry = seen[0][0];
    EXPECT_EQ(entry.statusToolName, QStringLiteral("tool_result"));
    // With these arguments and the tool name above, a later recovery can ask for the result
    // without the sheet.
    EXPECT_EQ(entry.statusArguments, (JSONValue::Object{{"run_id", JSONValue("r-1")}, {"kind", JSONValue("video")}}));
    EXPECT_EQ(entry.keepsStatusTool, true);
    EXPECT_EQ(entry.jobID, QStringLiteral("r-1"));
    EXPECT_EQ(entry.kind, CreationKind::video);
    EXPECT_EQ(entry.providerID, fixture.workspaceProvider());
    EXPECT_EQ(entry.prompt, QStringLiteral("Upscale a clip"));
    // The queue's own polling would make the same call that is stored in the entry.
    EXPECT_EQ(fixture.runs->statusCall(entry), std::make_pair(QStringLiteral("tool_result"), entry.statusArguments));
    // The entry follows the new run id and keeps its identity.
    ASSERT_EQ(seen[1].size(), 1u);
    // Same entry, new run: the id stays while the job id moves from r-1 to r-2. A second entry
    // would bring the same result twice.
    EXPECT_EQ(seen[1][0].id, entry.id);
    EXPECT_EQ(seen[1][0].jobID, QStringLiteral("r-2"));
    // Shown in the sheet: out of the queue.
    EXPECT_TRUE(fixture.queue().empty());
    // The list in memory has to agree with the saved one, or the entry could be written back
    // later.
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());
}

TEST(ToolRunRecovery, WhatTheSheetStopsFollowingStaysQueued)
{
    {
        QueueFixture fixture;
        RunFixture sheet = fixture.sheet("video_upscale");
        // The kind "lipsync" is no library kind of its own and is queued as a video.
        sheet.calls->start = [](const ToolRunRequest &) { return stillRunning("r-1", "lipsync"); };
        // Every poll fails, so the sheet gives up after its retries. The run itself was accepted,
        // and the entry is what still leads to its result.
        sheet.calls->answerPoll = [](const QString &, int) -> ToolOutcome { throw std::runtime_error("gateway timeout"); };
        sheet.priced({{"video_url", JSONValue(kPicture)}});
        run(sheet.model->run());
        ASSERT_EQ(fixture.queue().size(), 1u);
        EXPECT_EQ(fixture.queue()[0].kind, CreationKind::video);
    }
    {
        // The sheet closes while the start call is out: its answer still enters the queue.
        QueueFixture fixture;
        RunFixture sheet = fixture.sheet("voice_changer");
        sheet.calls->startGate.emplace();
        sheet.priced({{"audio_url", JSONValue(kPicture)}, {"language", JSONValue("en")}, {"voice_id", JSONValue("v1")}});
        sheet.model->startRun();
        sheet.settle();
        ASSERT_EQ(sheet.calls->runs.size(), 1u);
        // Closing the sheet destroys the model while its start call is out. The call has been sent
        // and may cost credits, so its answer must still be taken care of without the model.
        sheet.model.reset();
        sheet.calls->startGate->complete(stillRunning("r-9", "audio"));
        sheet.settle();
        ASSERT_EQ(fixture.queue().size(), 1u);
        EXPECT_EQ(fixture.queue()[0].jobID, QStringLiteral("r-9"));
        EXPECT_EQ(fixture.queue()[0].kind, CreationKind::speech);
        // Nobody looks at the sheet any more, so following the run is left to the queue.
        EXPECT_TRUE(sheet.calls->polls.empty());
    }
    {
        // A transcript or a voice never reaches the library: nothing is queued for it.
        QueueFixture fixture;
        RunFixture sheet = fixture.sheet("transcribe");
        sheet.calls->start = [](const ToolRunRequest &) { return stillRunning("t-1", "text"); };
        // The same failure as in the first block, so the kind "text" is the only reason the queue
        // stays empty.
        sheet.calls->answerPoll = [](const QString &, int) -> ToolOutcome { throw std::runtime_error("gateway timeout"); };
        sheet.priced({{"media_url", JSONValue(kPicture)}});
        run(sheet.model->run());
        EXPECT_TRUE(fixture.queue().empty());
    }
}

TEST(ToolRunRecovery, AFinishedResultGoesIntoTheLibraryOnceUnderItsQueueEntry)
{
    const QUrl clip(QStringLiteral("https://cdn.example.com/v.mp4"));
    QueueFixture fixture;
    // The Create screen's own run is under way: a sheet's result leaves it alone.
    const GenerationState createRun = GenerationState::running(QStringLiteral("Rendering: Image"), 0.5);
    // A state with its own text and progress, so any change a sheet's run makes to it would be
    // noticed at the end.
    fixture.model->setGenerationState(createRun);
    RunFixture sheet = fixture.sheet("video_upscale");
    std::optional<PendingGeneration> queued;
    sheet.calls->start = [](const ToolRunRequest &) { return stillRunning("r-1", "video"); };
    sheet.calls->answerPoll = [&](const QString &, int) {
        // The entry is copied while it exists. Should the queue be empty, at() throws, `queued`
        // stays unset and the test stops at its check after the run.
        queued = fixture.queue().at(0);
        return ToolOutcome::ready(clip, "video");
    };
    sheet.priced({{"video_url", JSONValue(kPicture)}});
    run(sheet.model->run());

    ASSERT_TRUE(queued);
    const auto &assets = fixture.model->library().assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].sourceURL, clip);
    EXPECT_EQ(assets[0].kind, MediaKind::video);
    // The asset carries the id of the queue entry, and this is how a second delivery of the same
    // run is recognised.
    EXPECT_EQ(assets[0].generationID, queued->id);
    EXPECT_EQ(assets[0].prompt, QStringLiteral("Upscale a clip"));
    EXPECT_EQ(assets[0].providerName, queued->providerName);
    // Read back from the store, since the entry leaves the queue: if the result were in memory
    // only, both would be lost when the program ends.
    const auto written = fixture.model->library().assetStore().load();
    ASSERT_EQ(written.size(), 1u) << "the library was written";
    EXPECT_EQ(written[0].id, assets[0].id);
    EXPECT_TRUE(fixture.queue().empty());
    EXPECT_EQ(fixture.model->generationState(), createRun);

    // A recovery of the same entry that was already on its way delivers over it, not beside it.
    GeneratedAsset recovered = assets[0];
    recovered.id = QUuid::createUuid();
    // Delivered under the same queue id, the recovered asset takes the place of the first. The
    // list still has one asset, now with the new id.
    run(fixture.runs->completeGeneration({recovered}, QString(), queued->id, std::nullopt, queued->providerName,
        QString(), queued->jobID));
    ASSERT_EQ(fixture.model->library().assets().size(), 1u);
    EXPECT_EQ(fixture.model->library().assets()[0].id, recovered.id);
}

TEST(ToolRunRecovery, WhichFinishedResultsReachTheLibrary)
{
    // `kept` is the kind of the one asset expected in the library, or empty when nothing may be
    // added.
    const struct {
        const char *tool;
        std::function<ToolOutcome(const ToolRunRequest &)> start;
        bool closesBeforeTheAnswer;
        std::optional<MediaKind> kept;
    } cases[] = {
        // Finished in the start answer, never queued.
        {"image_upscale", [](const ToolRunRequest &) { return ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/o.png")), "image"); },
            false, MediaKind::image},
        {"voice_changer", [](const ToolRunRequest &) { return ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/o.mp3")), "audio"); },
            false, MediaKind::audio},
        // The sheet closed while the start call was out: the finished answer is still kept.
        {"image_upscale", [](const ToolRunRequest &) { return ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/o.png")), "image"); },
            true, MediaKind::image},
        // Transcripts and voices are shown in the sheet only.
        {"transcribe", [](const ToolRunRequest &) { return ToolOutcome::textResult(QStringLiteral("hello"), {}); }, false, std::nullopt},
        {"voice_changer", [](const ToolRunRequest &) { return ToolOutcome::voice(QStringLiteral("Mine"), std::nullopt); }, false, std::nullopt},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.tool);
        QueueFixture fixture;
        RunFixture sheet = fixture.sheet(entry.tool);
        // Compared as string views; comparing the two pointers would compare addresses and not
        // names. Each tool gets the values that complete its own form.
        if (entry.tool == std::string_view("image_upscale"))
            sheet.priced(upscaleValues());
        else if (entry.tool == std::string_view("transcribe"))
            sheet.priced({{"media_url", JSONValue(kPicture)}});
        else
            sheet.priced({{"audio_url", JSONValue(kPicture)}, {"language", JSONValue("en")}, {"voice_id", JSONValue("v1")}});
        // Without a price run() would return at once, and the rows that expect an empty library
        // would pass without having tried anything.
        ASSERT_TRUE(sheet.model->price());
        if (entry.closesBeforeTheAnswer) {
            sheet.calls->startGate.emplace();
            sheet.model->startRun();
            sheet.settle();
            sheet.model.reset();
            // The gate has taken the place of `start`, so the test makes the row's answer itself
            // and hands it to the waiting call after the model is gone.
            sheet.calls->startGate->complete(entry.start({}));
            sheet.settle();
        } else {
            sheet.calls->start = entry.start;
            run(sheet.model->run());
        }
        const auto &assets = fixture.model->library().assets();
        if (!entry.kept) {
            EXPECT_TRUE(assets.empty());
            continue;
        }
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_EQ(assets[0].kind, *entry.kept);
        // A result from the start answer was never queued, yet it carries a generation id like one
        // that was.
        EXPECT_TRUE(assets[0].generationID);
        EXPECT_TRUE(fixture.queue().empty());
    }
}

TEST(ToolRunRecovery, ResultKindsAndEntries)
{
    // The kind is matched without regard to case, as "Video" shows. Kinds with no place in the
    // library, the empty one included, give no creation kind, and such runs are not queued.
    const std::pair<const char *, std::optional<CreationKind>> kinds[] = {{"image", CreationKind::image},
        {"Video", CreationKind::video}, {"lipsync", CreationKind::video}, {"audio", CreationKind::speech},
        {"music", CreationKind::music}, {"text", std::nullopt}, {"voice", std::nullopt}, {"", std::nullopt}};
    for (const auto &[kind, creation] : kinds)
        EXPECT_EQ(toolRunCreationKind(QString::fromLatin1(kind)), creation) << kind;

    const ToolRunJob job{"r-1", "image", "a cat", QUuid::createUuid(), "Boards", "7"};
    const auto entry = toolRunPendingGeneration(job, QUuid::createUuid(), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(entry);
    // What the queue file keeps reads back whole.
    EXPECT_EQ(PendingGeneration::fromJSON(JSONValue::parse(entry->toJSON().serialized())), entry);
    // Without a run id there is nothing to ask the service about, so no entry is made even though
    // the kind is a known one.
    EXPECT_FALSE(toolRunPendingGeneration({"", "image", "", {}, "", ""}, QUuid::createUuid(), {}));
}

// --- A paid run whose answer was lost

TEST(ToolRunLostAnswer, CheckAgainSendsTheSameRunAndMakeAnotherPricesANewOne)
{
    // The ways a paid run can end with nobody knowing whether it was made. `mismatch` marks the
    // one whose own message is shown in place of the general text.
    struct Lost {
        const char *name;
        std::function<ToolOutcome()> answer;
        bool mismatch;
    };
    const std::vector<Lost> cases{
        {"a lost connection", []() -> ToolOutcome { throw MCPClientError::connectionLost(QStringLiteral("reset")); }, false},
        {"an unreadable answer", []() -> ToolOutcome { throw MCPClientError::invalidResponse(); }, false},
        {"an answer for another request",
            []() -> ToolOutcome { throw PaidAnswerMismatch(QStringLiteral("The answer names another request.")); }, true},
    };
    for (const Lost &c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")));
        fixture.priced(upscaleValues());
        int starts = 0;
        fixture.calls->start = [&](const ToolRunRequest &) {
            // Only the first start loses its answer. The second, made by "Check again", gets the
            // result.
            if (++starts == 1)
                return c.answer();
            return ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/out.png")), "image");
        };
        // Set after the quote of 12 with op-1 was taken. If the model asked for a price too early,
        // 15 and op-2 would show in the checks that follow.
        fixture.calls->price = ToolQuote{15, QStringLiteral("op-2"), false};
        run(fixture.model->run());
        // Nothing priced anew: the button checks on the run that was sent.
        EXPECT_EQ(fixture.calls->quotes.size(), 1u);
        EXPECT_TRUE(fixture.model->hasLostRun());
        EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Check again"));
        EXPECT_TRUE(fixture.model->canRun());
        EXPECT_EQ(fixture.model->statusLine(),
            c.mismatch ? QStringLiteral("The answer names another request.") : paidCallLostText());
        EXPECT_EQ(fixture.model->price(), 12.0);
        // The id is kept, unlike after a refusal: sending the same one again is how the service
        // can be asked about the same run and not for a second one.
        EXPECT_EQ(fixture.model->opID(), QStringLiteral("op-1"));
        // A change of the values prices nothing while the lost run is held.
        fixture.priced(upscaleValues("4x"));
        EXPECT_EQ(fixture.calls->quotes.size(), 1u);

        run(fixture.model->run());
        ASSERT_EQ(fixture.calls->runs.size(), 2u);
        // Equal in every member: parameters, operation id, expected cost and rights.
        EXPECT_EQ(fixture.calls->runs[1], fixture.calls->runs[0]);
        EXPECT_EQ(fixture.calls->runs[1].opID, QStringLiteral("op-1"));
        EXPECT_EQ(fixture.calls->runs[1].expectedCost, 12.0);
        EXPECT_FALSE(fixture.model->hasLostRun());
        EXPECT_EQ(fixture.model->result(), QUrl(QStringLiteral("https://cdn.example.com/out.png")));
        // Answered: the next run is priced anew.
        EXPECT_EQ(fixture.calls->quotes.size(), 2u);
        EXPECT_EQ(fixture.model->opID(), QStringLiteral("op-2"));
    }
    {
        SCOPED_TRACE("Make another");
        RunFixture fixture(ToolRunSource::tool(catalogueTool("image_upscale")));
        fixture.priced(upscaleValues());
        // Fails on every call, so the run stays lost until the test changes the function.
        fixture.calls->start = [](const ToolRunRequest &) -> ToolOutcome {
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        };
        run(fixture.model->run());
        ASSERT_TRUE(fixture.model->hasLostRun());
        fixture.calls->price = ToolQuote{15, QStringLiteral("op-2"), false};
        // Back to the default answer, so the new run can finish.
        fixture.calls->start = nullptr;
        // Lets go of the lost run and asks for a price. From here on Run means a new, separately
        // paid run, so it needs a new operation id.
        fixture.model->makeAnother();
        fixture.settle();
        EXPECT_FALSE(fixture.model->hasLostRun());
        EXPECT_EQ(fixture.model->runLabel(), QStringLiteral("Run · 15 cr"));
        run(fixture.model->run());
        ASSERT_EQ(fixture.calls->runs.size(), 2u);
        EXPECT_EQ(fixture.calls->runs[1].opID, QStringLiteral("op-2"));
        EXPECT_EQ(fixture.calls->runs[1].expectedCost, 15.0);
    }
}

TEST(ToolRunLostAnswer, ASheetOpenedAgainFindsTheLostRunOnDisk)
{
    QueueFixture fixture;
    std::optional<ToolRunRequest> first;
    {
        RunFixture sheet = fixture.sheet("image_upscale");
        sheet.priced(upscaleValues());
        sheet.calls->start = [](const ToolRunRequest &) -> ToolOutcome {
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        };
        run(sheet.model->run());
        ASSERT_TRUE(sheet.model->hasLostRun());
        // Copied out, as the list of runs goes with the sheet.
        first = sheet.calls->runs.at(0);
        // The receipt holds the id and the cost that were agreed to, which the same request needs
        // when it is sent again.
        const auto kept = fixture.model->savedWork().confirmedCallReceiptStore().load();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].toolName, QStringLiteral("run_tool"));
        EXPECT_EQ(kept[0].operationID, QStringLiteral("op-1"));
        EXPECT_EQ(kept[0].expectedCost, 12.0);
        EXPECT_EQ(kept[0].road, QStringLiteral("tool"));
    }
    // No values are set on this sheet. The request it sends must be built from the receipt alone.
    RunFixture again = fixture.sheet("image_upscale");
    again.settle();
    EXPECT_TRUE(again.model->hasLostRun());
    EXPECT_EQ(again.model->runLabel(), QStringLiteral("Check again"));
    // A new price would come with a new operation id and so belong to another run; none is asked
    // while the lost one is held.
    EXPECT_TRUE(again.calls->quotes.empty());
    run(again.model->run());
    ASSERT_EQ(again.calls->runs.size(), 1u);
    // The same request as before the sheet was closed, parameters included, although its form was
    // never filled.
    EXPECT_EQ(again.calls->runs[0], *first);
    // Once the run is answered the receipt is removed. Left behind, it would make the next sheet
    // offer to check a run that is already settled.
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceiptStore().load().empty());
}
