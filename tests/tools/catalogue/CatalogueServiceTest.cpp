// The catalogue over scripted replies of the workspace service, on manual time: what each call sends, what it
// publishes, its time limit, and the answers it drops.
#include "tests/tools/catalogue/CatalogueTestSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/Deadline.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidCall.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// A confirmed call of `tool` at `quote`, as the paid road builds it.
ConfirmedCallReceipt confirmedRun(const char *tool, JSONValue::Object arguments, PaidCallQuote quote)
{
    // `arguments` moves into the request and the request into the receipt, so a caller reads them
    // back from the receipt. The receipt's arguments also carry the quote: the trend test passes
    // only `.arguments` on, yet confirm, the expected cost and the operation id are sent, all
    // taken from {20, "op-7"}.
    PaidCallRequest request;
    request.toolName = QString::fromLatin1(tool);
    request.arguments = std::move(arguments);
    return confirmedCallReceipt(std::move(request), quote,
        *PaidWork::of(QStringLiteral("acct-1"), QStringLiteral("work")), QDateTime::currentDateTimeUtc());
}

// `Delivery<T>` keeps an `optional<T>`, which cannot hold void, so a task without a result is
// given a bool. If the task throws, `co_return` is never reached and the exception lands in
// `Delivery::error`; `count` rises either way.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Turns a delivered failure into text that a test can compare. No error gives an empty string, and
// so does an operation that has not finished, so tests wait for `count` before they call this.
template <typename T>
QString errorText(const Delivery<T> &delivery)
{
    if (!delivery.error)
        return {};
    try {
        // An `exception_ptr` cannot be looked into directly; rethrowing it is what lets the
        // handlers below pick by type.
        std::rethrow_exception(delivery.error);
    } catch (const Deadline::Expired &expired) {
        return expired.message();
    } catch (const MCPClientError &error) {
        return error.message();
    } catch (const CancellationError &) {
        return QStringLiteral("cancelled");
    } catch (const PaidAnswerUnreadable &unreadable) {
        return unreadable.message();
    } catch (...) {
        // An unexpected type becomes a word that no test expects, so the comparison fails there
        // and the exception does not leave the helper.
        return QStringLiteral("other");
    }
}

// Numbers come back as text too: an offset sent as 0 compares equal to "0". A key without plain
// text gives "(none)", which keeps a missing value apart from an empty one.
QString text(const JSONValue::Object &arguments, const char *key)
{
    return JSONValue(arguments)[key].plainText().value_or(QStringLiteral("(none)"));
}

// One trend with a single photo slot, shared by the tests that only need some valid feed. The
// cache test answers with another slug, "hug", to tell the kept list from the fresh one.
constexpr char kFeed[] = R"({"trends": [{"slug": "dance", "title": "Dance", "photos": [{"label": "You"}]}]})";

// Counts the ready notices and keeps the setting's answer.
struct RecordedNotices final : GenerationNotices {
    // Records without looking at `enabled`. If the code under test ignored the setting, the
    // announcement would still show up here and the test would notice.
    void notifyAssetReady(const GeneratedAsset &asset) override { announced.push_back(asset); }
    [[nodiscard]] bool notificationSettingEnabled(const QString &) const override { return enabled; }
    std::vector<GeneratedAsset> announced;
    bool enabled = true;
};

} // namespace

// Three cases in order: a good read, a failed read on top of it, and a service that is not a
// workspace. The second depends on the list left by the first.
TEST(CatalogueService, LoadsToolsAndKeepsThemWhenAReadFails)
{
    CatalogueFixture f;
    // Groups may be plain strings or objects with a name, and both end up in one list. The tool
    // with an empty id is dropped, so two entries give one tool.
    f.answer("list_tools", R"({"groups": ["image", {"name": "video"}], "tools": [{"id": "upscale"}, {"id": ""}]})");
    run(f.catalogue->loadCatalogTools());
    EXPECT_TRUE(f.catalogue->catalogLoaded());
    EXPECT_EQ(f.catalogue->catalogGroups(), (QStringList{"image", "video"}));
    ASSERT_EQ(f.catalogue->catalogTools().size(), 1u);
    EXPECT_TRUE(f.lastArguments("list_tools").empty());
    EXPECT_EQ(f.server.calls.back().timeout, 25.0); // the 20 s race decides; the client's own limit lies past it
    EXPECT_TRUE(f.server.calls.back().retryOnLostConnection);

    // With its handler gone, the scripted server answers this tool with an "unscripted ..." error.
    f.server.handlers.erase(QStringLiteral("list_tools")); // an error answer
    // The group is sent, while the empty query is left out altogether and not sent as an empty
    // string.
    run(f.catalogue->loadCatalogTools(QStringLiteral("image"), QString()));
    EXPECT_EQ(text(f.lastArguments("list_tools"), "group"), QStringLiteral("image"));
    EXPECT_FALSE(f.lastArguments("list_tools").contains(QStringLiteral("query")));
    EXPECT_EQ(f.catalogue->catalogTools().size(), 1u);

    // Without a workspace nothing is asked and nothing changes.
    CatalogueFixture bare(configuration("1", {managedProvider(kWorkspaceProvider, "Plain")}));
    run(bare.catalogue->loadCatalogTools());
    run(bare.catalogue->loadEffects(std::nullopt, 20, false));
    EXPECT_TRUE(bare.server.calls.empty());
    EXPECT_FALSE(bare.catalogue->catalogLoaded());
    EXPECT_FALSE(bare.catalogue->effectsLoaded());
}

// The steps build on each other: the category and offset kept by one load decide what the next one
// sends, and the count at the end covers all of them.
TEST(CatalogueService, EffectsPageThroughTheKeptCategory)
{
    CatalogueFixture f;
    f.answer("list_effects", R"({"categories": ["Fun", "Transform"], "effects": [{"slug": "a"}, {"slug": "b"}],
        "total": 3, "next_offset": 2})");
    run(f.catalogue->loadEffects(QStringLiteral("Fun"), 20, false));
    // Comparing the whole serialized object, with its keys in sorted order, also proves that no
    // further argument was sent.
    EXPECT_EQ(JSONValue(f.lastArguments("list_effects")).serialized(), QByteArray(R"({"category":"Fun","limit":20,"offset":0})"));
    EXPECT_EQ(f.catalogue->effects().size(), 2u);
    EXPECT_EQ(f.catalogue->effectsNextOffset(), 2);
    EXPECT_EQ(f.catalogue->effectsTotal(), 3);

    // The next page: same category, its offset; known slugs are not added twice; no categories keeps the old ones.
    f.answer("list_effects", R"({"effects": [{"slug": "b"}, {"slug": "c"}, {"slug": "c"}], "total": 3})");
    // The last argument asks for the next page. No category is passed, yet "Fun" is sent with
    // offset 2, both kept from the first page.
    run(f.catalogue->loadEffects(std::nullopt, 20, true));
    EXPECT_EQ(JSONValue(f.lastArguments("list_effects")).serialized(), QByteArray(R"({"category":"Fun","limit":20,"offset":2})"));
    QStringList slugs;
    for (const CatalogEffect &effect : f.catalogue->effects())
        slugs << effect.slug;
    // Incoming slugs are checked against the effects held before the page, not against each other.
    // With a and b held, the page b, c, c loses its b and adds both c entries.
    EXPECT_EQ(slugs, (QStringList{"a", "b", "c", "c"}));
    EXPECT_EQ(f.catalogue->effectCategories(), (QStringList{"Fun", "Transform"}));
    // The second answer named no `next_offset`, which clears the kept one; 2 does not linger.
    EXPECT_FALSE(f.catalogue->effectsNextOffset().has_value());

    // A first page without a category sends none, and neither do the pages after it.
    run(f.catalogue->loadEffects(std::nullopt, 20, false));
    // The scripted answer still names no next offset, so this load has none to go on from and
    // sends 0.
    run(f.catalogue->loadEffects(std::nullopt, 20, true));
    EXPECT_FALSE(f.lastArguments("list_effects").contains(QStringLiteral("category")));
    EXPECT_EQ(text(f.lastArguments("list_effects"), "offset"), QStringLiteral("0"));

    // While a page is being read, another load sends nothing.
    f.answerLater(1s);
    auto first = f.start(finished(f.catalogue->loadEffects(std::nullopt, 20, false)));
    // The call must be parked on the sleeper before the second load starts; otherwise there would
    // be no page in progress to run into.
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    EXPECT_TRUE(f.catalogue->effectsLoading());
    // This returns without the clock moving: a load that meets another one in progress gives up at
    // once and does not queue behind it.
    run(f.catalogue->loadEffects(QStringLiteral("Fun"), 20, false));
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return first->count == 1; }));
    // Two loads for "Fun", two without a category and the delayed one make five; the load that
    // came in between added nothing.
    EXPECT_EQ(f.sent("list_effects"), 5);
    EXPECT_FALSE(f.catalogue->effectsLoading());
}

// Follows one paid run from price to repeat, then an effect by the same road. The operation id
// taken at the quote must come through unchanged, since it ties the repeats to one run.
TEST(CatalogueService, AQuoteThenRunCarriesConfirmationCostAndOneOperationID)
{
    CatalogueFixture f;
    // The price comes as the string "4" and is read as the number 4.
    f.answer("run_tool", R"({"confirm_required": true, "cost_credits": "4"})");
    const ToolQuote quote = run(f.catalogue->quote(CatalogEntryKind::tool, QStringLiteral("upscale"),
        JSONValue::Object{{QStringLiteral("scale"), JSONValue(2.0)}}, {}));
    EXPECT_EQ(quote.credits, 4);
    // The service named no id and its run tool takes one: the program made it.
    ASSERT_TRUE(quote.opID.has_value());
    // A UUID written with its hyphens but without braces has 36 characters: 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(quote.opID->size(), 36);
    // A quote uses the same tool as the real run, so the missing confirmation is what keeps it a
    // question about the price.
    EXPECT_FALSE(f.lastArguments("run_tool").contains(QStringLiteral("confirm")));
    // Past the 60 s race of a quote by 5 s, the same margin as 25 s over the 20 s race of a list.
    EXPECT_EQ(f.server.calls.back().timeout, 65.0);
    // Unlike the list read, a run tool call is not repeated when the connection drops.
    EXPECT_FALSE(f.server.calls.back().retryOnLostConnection);

    f.answer("run_tool", R"({"ready": false, "run_id": 7, "kind": "image"})");
    // The balance time is set first, so that its absence after the run shows that the run cleared
    // it.
    f.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    ToolRunRequest request{ToolRunRequest::Kind::tool, QStringLiteral("upscale"), {}, quote.opID, quote.credits, true};
    const std::shared_ptr<ToolRunCalls> calls = f.catalogue->toolRunCalls();
    // Follows from the fixture's `run_tool` schema, which lists `rights_confirmed`. The answer is
    // passed to `toolRunArguments`, which decides from it whether the field is sent.
    EXPECT_TRUE(calls->takesRightsConfirmation());
    const ConfirmedCallReceipt receipt =
        confirmedRun("run_tool", toolRunArguments(request, calls->takesRightsConfirmation()), {quote.credits, quote.opID});
    // Not ready but with a run id means still running. The numeric id 7 becomes the text "7", the
    // form in which it is kept for polling.
    EXPECT_EQ(run(calls->runConfirmed(receipt, {})), ToolOutcome::running(QStringLiteral("7"), QStringLiteral("image")));
    const JSONValue sent(f.lastArguments("run_tool"));
    EXPECT_EQ(sent["confirm"].asBool(), true);
    EXPECT_EQ(sent["expected_cost"].asNumber(), 4.0);
    EXPECT_EQ(sent["op_id"].plainText(), quote.opID);
    EXPECT_EQ(sent["rights_confirmed"].asBool(), true);
    EXPECT_EQ(f.server.calls.back().timeout, 185.0);
    EXPECT_FALSE(f.projects->storyChatBalanceFetchedAt().has_value());

    // Sent again, the same run carries the same id.
    (void)run(calls->runConfirmed(receipt, {}));
    EXPECT_EQ(JSONValue(f.lastArguments("run_tool"))["op_id"].plainText(), quote.opID);
    // One quote and two confirmed runs.
    EXPECT_EQ(f.sent("run_tool"), 3);

    // A paid run goes only confirmed through the paid road: run() never starts one.
    EXPECT_THROW((void)run(calls->run(request, {})), MCPClientError);
    EXPECT_EQ(f.sent("run_tool"), 3);

    // An effect's quote keeps the service's id; its run has no rights step.
    f.answer("run_effect", R"({"cost_credits": 12.5, "op_id": 42})");
    const ToolQuote effect = run(f.catalogue->quoteEffect(QStringLiteral("melt"), {}));
    // A fractional price is kept as it is, and the numeric id 42 becomes "42".
    EXPECT_EQ(effect, (ToolQuote{12.5, QStringLiteral("42"), true}));
    f.answer("run_effect", R"({"ready": true, "url": "https://media.vemaris.com/clip.mp4", "kind": "video"})");
    // The request holds neither an id nor a price. The 12.5 and "42" in the arguments sent below
    // come from the quote inside the receipt.
    const ToolRunRequest melt{ToolRunRequest::Kind::effect, QStringLiteral("melt"), {}, {}, {}, false};
    (void)run(calls->runConfirmed(confirmedRun("run_effect", toolRunArguments(melt, true), {12.5, effect.opID}), {}));
    EXPECT_EQ(JSONValue(f.lastArguments("run_effect")).serialized(),
        QByteArray(R"({"confirm":true,"expected_cost":12.5,"op_id":"42","params":{},"slug":"melt"})"));
}

// Separates two ends of a paid call: lost, when the outcome is unknown, and refused, when the
// service said no. Treating the first as the second would tell the person that nothing was charged
// when something may have been.
TEST(CatalogueService, AConfirmedRunAnsweredWithoutAResultOrATicketIsHeldAsLost)
{
    // The service may have taken the run and charged it: the answer is unreadable, never a refusal.
    CatalogueFixture f;
    const std::shared_ptr<ToolRunCalls> calls = f.catalogue->toolRunCalls();
    const ToolRunRequest upscale{ToolRunRequest::Kind::tool, QStringLiteral("upscale"), {}, {}, {}, false};
    const ToolRunRequest melt{ToolRunRequest::Kind::effect, QStringLiteral("melt"), {}, {}, {}, false};
    // Each answer lacks what would make it usable: a finished run needs its result and a running
    // one needs a `run_id`. The last one says ready but brings no url.
    for (const char *answer : {R"({})", R"({"ready": false})", R"({"ready": true, "kind": "image"})"}) {
        SCOPED_TRACE(answer);
        f.answer("run_tool", answer);
        // `run` would throw the failure here; `start` keeps it in the delivery, where
        // `paidCallEnd` can classify it.
        auto tool = f.start(calls->runConfirmed(confirmedRun("run_tool", toolRunArguments(upscale, true), {4, QStringLiteral("op-1")}), {}));
        f.answer("run_effect", answer);
        auto effect = f.start(calls->runConfirmed(confirmedRun("run_effect", toolRunArguments(melt, true), {12.5, QStringLiteral("op-2")}), {}));
        // Handlers are kept by tool name, so both calls may be under way together. Their errors
        // may be read only after both counts have risen.
        ASSERT_TRUE(waitUntil([&] { return tool->count == 1 && effect->count == 1; }));
        EXPECT_EQ(paidCallEnd(tool->error), PaidCallEnd::lost);
        EXPECT_EQ(paidCallEnd(effect->error), PaidCallEnd::lost);
    }
    // An empty job id counts as no ticket at all, just like a missing one.
    f.answer("run_trend", R"({"job_id": ""})");
    auto trend = f.start(f.catalogue->runTrend(confirmedRun("run_trend",
        CatalogueService::trendRunArguments(QStringLiteral("dance"), {}, QStringLiteral("480p")), {20, QStringLiteral("op-3")}).arguments));
    ASSERT_TRUE(waitUntil([&] { return trend->count == 1; }));
    EXPECT_EQ(paidCallEnd(trend->error), PaidCallEnd::lost);
    // A refusal the service names stays a refusal.
    f.server.handlers[QStringLiteral("run_tool")] = [](const auto &) {
        return textResult(R"({"error": "INSUFFICIENT_CREDITS", "detail": "Not enough credits."})", true);
    };
    auto refused = f.start(calls->runConfirmed(confirmedRun("run_tool", toolRunArguments(upscale, true), {4, QStringLiteral("op-4")}), {}));
    ASSERT_TRUE(waitUntil([&] { return refused->count == 1; }));
    // The reply is flagged as an error and names its code, so the outcome is known and the call is
    // not held as lost.
    EXPECT_EQ(paidCallEnd(refused->error), PaidCallEnd::refused);
}

TEST(CatalogueService, FreeRunsRightsAndBalance)
{
    CatalogueFixture f;
    f.answer("run_tool", R"({"ready": true, "kind": "text", "text": "Hi", "words": []})");
    (void)run(f.catalogue->runFreeTool(QStringLiteral("transcribe"), {}));
    // Copied out before the second run, because `lastArguments` looks from the newest call
    // backwards and would then find the other one.
    const QString first = text(f.lastArguments("run_tool"), "op_id");
    (void)run(f.catalogue->runFreeTool(QStringLiteral("transcribe"), {}));
    // Each free run gets an id of its own, so the second is not taken for a repeat of the first.
    // Had neither sent an id, both texts would be "(none)" and this would fail.
    EXPECT_NE(text(f.lastArguments("run_tool"), "op_id"), first);
    EXPECT_FALSE(f.lastArguments("run_tool").contains(QStringLiteral("confirm")));

    // A service whose run tool does not know the rights answer is never sent it; a failed run still makes the
    // balance be read again.
    f.offer({tool("run_tool", schemaWith({"tool", "params"})), tool("list_tools")});
    f.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    f.answer("run_tool", R"({"ready": false})");
    const std::shared_ptr<ToolRunCalls> calls = f.catalogue->toolRunCalls();
    EXPECT_FALSE(calls->takesRightsConfirmation());
    // The last field says that the rights were confirmed, so leaving out `rights_confirmed` below
    // is due to the tool's schema and not to the request.
    const ToolRunRequest lipSync{ToolRunRequest::Kind::tool, QStringLiteral("lip_sync"), {}, {}, {}, true};
    auto failed = f.start(calls->runConfirmed(
        confirmedRun("run_tool", toolRunArguments(lipSync, calls->takesRightsConfirmation()), {30, QStringLiteral("op-1")}), {}));
    ASSERT_TRUE(waitUntil([&] { return failed->count == 1; }));
    EXPECT_EQ(errorText(*failed), QStringLiteral("The server answered without a result and without a ticket to wait on"));
    EXPECT_FALSE(f.lastArguments("run_tool").contains(QStringLiteral("rights_confirmed")));
    // Cleared although the run failed: credits may have been taken before the unusable answer
    // came, so the kept balance can no longer be relied on.
    EXPECT_FALSE(f.projects->storyChatBalanceFetchedAt().has_value());

    // Without a workspace: nothing is sent and the balance time stays.
    CatalogueFixture bare(configuration("1", {managedProvider(kWorkspaceProvider, "Plain")}));
    bare.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    auto none = bare.start(bare.catalogue->toolRunCalls()->runConfirmed(
        confirmedRun("run_tool", toolRunArguments(lipSync, false), {30, std::nullopt}), {}));
    ASSERT_TRUE(waitUntil([&] { return none->count == 1; }));
    EXPECT_EQ(errorText(*none), QStringLiteral("The server's answer could not be read."));
    // No call went out, so no credits can have moved and the kept balance stays valid.
    EXPECT_TRUE(bare.projects->storyChatBalanceFetchedAt().has_value());
    EXPECT_TRUE(bare.server.calls.empty());
}

TEST(CatalogueService, QuotesWithoutAPriceFailWithTheirText)
{
    CatalogueFixture f;
    // The answer has an id and asks for confirmation but names no price, and that alone makes the
    // quote fail.
    f.answer("run_tool", R"({"confirm_required": true, "op_id": "x"})");
    auto tool = f.start(f.catalogue->quoteTool(QStringLiteral("upscale"), {}));
    // The leading space makes the price unreadable, though the plain string "4" is accepted
    // elsewhere. A price that does not read cleanly is treated as missing.
    f.answer("run_trend", R"({"cost_credits": " 20"})");
    auto trend = f.start(f.catalogue->quoteTrend(QStringLiteral("dance"), {QUrl("https://media.vemaris.com/me.png")},
        QStringLiteral("480p")));
    ASSERT_TRUE(waitUntil([&] { return tool->count == 1 && trend->count == 1; }));
    EXPECT_EQ(errorText(*tool), QStringLiteral("The server did not name a price for this tool"));
    EXPECT_EQ(errorText(*trend), QStringLiteral("The server did not name a price for this tool"));
    // An error answer fails with its own text.
    f.server.handlers.erase(QStringLiteral("run_tool"));
    auto refused = f.start(f.catalogue->quoteTool(QStringLiteral("upscale"), {}));
    ASSERT_TRUE(waitUntil([&] { return refused->count == 1; }));
    EXPECT_EQ(errorText(*refused), QStringLiteral("unscripted run_tool"));
}

// Time moves only when the test advances the sleeper, so the limits are checked to the second
// without real waiting.
TEST(CatalogueService, EveryCallRacesItsTimeLimitOnTheSleeper)
{
    CatalogueFixture f;
    f.answer("tool_result", R"({"ready": false})");
    f.answer("run_tool", R"({"confirm_required": true, "cost_credits": 4})");
    // An hour lies far beyond every limit tested here, so the time limit wins each race until the
    // delay is set again below.
    f.answerLater(1h);

    // A poll that gets no answer ends after 20 s, once.
    auto poll = f.start(f.catalogue->toolResult(QStringLiteral("r1"), QStringLiteral("video")));
    // Time may move only once the call is parked on the sleeper; an earlier advance would not
    // count towards its wait.
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    f.sleeper->advance(19s);
    // The predicate is never true, so this just lets events run for 20 ms of real time. An early
    // delivery would get its chance to arrive and be counted.
    waitUntil([] { return false; }, 20ms);
    EXPECT_EQ(poll->count, 0);
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return poll->count == 1; }));
    EXPECT_EQ(errorText(*poll), QStringLiteral("Vemaris did not answer in 20 seconds."));
    EXPECT_EQ(f.sleeper->pendingCount(), 0); // the call was told to stop
    // Goes past the hour at which the answer was due, to show that a late answer cannot deliver a
    // second time.
    f.sleeper->advance(2h);
    waitUntil([] { return false; }, 20ms);
    EXPECT_EQ(poll->count, 1);
    // The parked call was cancelled during its sleep and never got as far as `server.answer`,
    // where a call is recorded.
    EXPECT_EQ(f.sent("tool_result"), 0);

    // A quote waits 60 s.
    auto quote = f.start(f.catalogue->quoteTool(QStringLiteral("upscale"), {}));
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    f.sleeper->advance(60s);
    ASSERT_TRUE(waitUntil([&] { return quote->count == 1; }));
    EXPECT_EQ(errorText(*quote), QStringLiteral("Vemaris did not answer in 60 seconds."));

    // An answer in time is the value; the timer then does nothing.
    f.answerLater(1s);
    auto answered = f.start(f.catalogue->toolResult(QStringLiteral("r1"), QStringLiteral("video")));
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return answered->count == 1; }));
    // The reply said only that it was not ready. The run id and kind in the outcome are the ones
    // passed to `toolResult`.
    EXPECT_EQ(answered->value, ToolOutcome::running(QStringLiteral("r1"), QStringLiteral("video")));
    EXPECT_EQ(f.sleeper->pendingCount(), 0);
    // The limit had 19 s left when the answer came, so 30 s takes the clock past the point where
    // it would have expired.
    f.sleeper->advance(30s);
    waitUntil([] { return false; }, 20ms);
    EXPECT_EQ(answered->count, 1);

    // An error in time is that error, not an expiry.
    f.server.handlers[QStringLiteral("tool_result")] = [](const auto &) { return textResult("The run was lost.", true); };
    auto refused = f.start(f.catalogue->toolResult(QStringLiteral("r1"), QStringLiteral("video")));
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return refused->count == 1; }));
    EXPECT_EQ(errorText(*refused), QStringLiteral("The run was lost."));
    f.sleeper->advance(30s);
    waitUntil([] { return false; }, 20ms);
    EXPECT_EQ(refused->count, 1);
}

// All three calls start under the first account and are answered after the switch. Loads that
// publish into the service drop their answer quietly, while the quote, which has a caller waiting
// for a value, ends as cancelled.
TEST(CatalogueService, AnswersAfterAnAccountSwitchAreDropped)
{
    CatalogueFixture f;
    f.answer("list_tools", R"({"groups": ["image"], "tools": [{"id": "upscale"}]})");
    f.answer("list_trends", kFeed);
    f.answer("run_tool", R"({"confirm_required": true, "cost_credits": 4})");
    f.answerLater(1s);
    auto tools = f.start(finished(f.catalogue->loadCatalogTools()));
    auto trends = f.start(finished(f.catalogue->loadTrends()));
    auto quote = f.start(f.catalogue->quoteTool(QStringLiteral("upscale"), {}));
    // The switch has to happen while all three are parked, or an answer could be published for the
    // first account before it.
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 3; }));
    f.signIn("acct-2");
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return tools->count == 1 && trends->count == 1 && quote->count == 1; }));
    // The first account's catalogue is dropped; the account that signed in reads its own, once.
    EXPECT_EQ(f.sent("list_tools"), 2);
    ASSERT_TRUE(waitUntil([&] { return f.catalogue->catalogLoaded() && !f.catalogue->catalogTools().empty(); }));
    EXPECT_TRUE(f.catalogue->trends().empty());
    EXPECT_EQ(errorText(*quote), QStringLiteral("cancelled"));

    // Nothing of the dropped answer counts as read: the new account's trends are asked for at once.
    f.answerAtOnce();
    run(f.catalogue->loadTrends());
    // One call for the dropped answer and one for the new account.
    EXPECT_EQ(f.sent("list_trends"), 2);
    EXPECT_EQ(f.catalogue->trends().size(), 1u);
}

TEST(CatalogueService, TrendsStayFreshForTenMinutes)
{
    CatalogueFixture f;
    f.answer("list_trends", kFeed);
    run(f.catalogue->loadTrends());
    EXPECT_EQ(f.sent("list_trends"), 1);
    EXPECT_EQ(text(f.lastArguments("list_trends"), "lang"), QStringLiteral("en"));
    ASSERT_EQ(f.catalogue->trends().size(), 1u);
    // Freshness is measured on `clock`, not on the sleeper that drives the time limits. At 599 s
    // the list is still fresh; 2 s more makes 601 s, past the 600 s of ten minutes.
    f.clock->advance(599s);
    run(f.catalogue->loadTrends());
    EXPECT_EQ(f.sent("list_trends"), 1);
    f.clock->advance(2s);
    // Created after the first load, so it counts only what the reload publishes.
    QSignalSpy changed(f.catalogue, &CatalogueService::trendsChanged);
    run(f.catalogue->loadTrends());
    EXPECT_EQ(f.sent("list_trends"), 2);
    EXPECT_EQ(changed.count(), 0); // the same list is not published again

    // A service that offers no way to run trends shows none, and is not asked.
    f.offer({tool("list_trends"), tool("list_tools")});
    // Makes the list stale again. The unchanged call count then comes from the missing `run_trend`
    // tool and not from freshness.
    f.clock->advance(601s);
    run(f.catalogue->loadTrends());
    EXPECT_TRUE(f.catalogue->trends().empty());
    EXPECT_EQ(f.sent("list_trends"), 2);
}

// The order to hold is kept list first, then the service's answer, then that answer written back
// for the next launch.
TEST(CatalogueService, KeptTrendsShowAtLaunchBeforeTheServiceAnswers)
{
    CatalogueFixture f;
    // Written into the folder the service reads from, before its first load. The language has to
    // match the "en" that the service asks for, since the kept list is looked up by it.
    ASSERT_TRUE(TrendsCache(f.catalogue->trendsCacheFolder).save(*JSONValue::parse(QByteArray(kFeed)).asObject(),
        QStringLiteral("en")));
    f.answer("list_trends", R"({"trends": [{"slug": "hug", "title": "Hug", "photos": [{"label": "A"}, {"label": "B"}]}]})");
    f.answerLater(1s);
    auto loading = f.start(finished(f.catalogue->loadTrends()));
    // The call is now parked, so whatever is shown can only have come from the folder.
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    ASSERT_EQ(f.catalogue->trends().size(), 1u);
    EXPECT_EQ(f.catalogue->trends().front().slug, QStringLiteral("dance"));
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return loading->count == 1; }));
    EXPECT_EQ(f.catalogue->trends().front().slug, QStringLiteral("hug"));
    // The service's answer is what the next launch shows first.
    EXPECT_EQ(AppTrend::list(*TrendsCache(f.catalogue->trendsCacheFolder).load(QStringLiteral("en"))).front().slug,
        QStringLiteral("hug"));
}

TEST(CatalogueService, TrendRunsSendTheRightsAndNameTheirJob)
{
    CatalogueFixture f;
    f.answer("run_trend", R"({"job_id": 12})");
    f.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(run(f.catalogue->runTrend(confirmedRun("run_trend", CatalogueService::trendRunArguments(QStringLiteral("dance"),
                  {QUrl("https://media.vemaris.com/me.png")}, QStringLiteral("480p")), {20, QStringLiteral("op-7")}).arguments)),
        QStringLiteral("12"));
    // Slug, photos and resolution are all the test passes for the run itself, yet
    // `rights_confirmed` is sent as well. The price, id and confirmation come from the receipt's
    // quote.
    EXPECT_EQ(JSONValue(f.lastArguments("run_trend")).serialized(),
        QByteArray(R"({"confirm":true,"expected_cost":20,"op_id":"op-7","photo_urls":["https://media.vemaris.com/me.png"],)"
                   R"("resolution":"480p","rights_confirmed":true,"slug":"dance"})"));
    EXPECT_FALSE(f.projects->storyChatBalanceFetchedAt().has_value());
    f.answer("run_trend", R"({"job_id": ""})");
    auto empty = f.start(f.catalogue->runTrend(confirmedRun("run_trend",
        CatalogueService::trendRunArguments(QStringLiteral("dance"), {}, QStringLiteral("480p")), {20, std::nullopt}).arguments));
    ASSERT_TRUE(waitUntil([&] { return empty->count == 1; }));
    EXPECT_EQ(errorText(*empty), QStringLiteral("The server answered without a result and without a ticket to wait on"));
    f.answer("video_result", R"({"status": "running", "progress": 40})");
    // A trend is polled through `video_result` by its job id; the answer's `progress` becomes
    // `percent`.
    EXPECT_EQ(run(f.catalogue->trendResult(QStringLiteral("12"))).percent, 40);
}

TEST(CatalogueService, AFinishedTrendIsFiledAndAnnouncedEvenWhenTheLibraryCannotBeWritten)
{
    CatalogueFixture f;
    // The runs are attached to the model and never handed to the catalogue; `finishTrend` reaches
    // the notices through what they share.
    GenerationRuns *runs = GenerationRuns::attach(*f.model);
    auto notices = std::make_shared<RecordedNotices>();
    runs->setNotices(notices);
    // A folder where the library file belongs: every write fails.
    ASSERT_TRUE(QDir().mkpath(f.model->library().assetStore().metadataURL()));
    GeneratedAsset older;
    older.id = QUuid::createUuid();
    // An asset already in the library shows that the new one is put in front and that the old one
    // is kept.
    f.model->library().setAssets({older});

    AppTrend trend = *AppTrend::fromJSON(JSONValue::parse(R"({"slug": "dance", "title": "Dance", "duration": 8,
        "photos": [{"label": "You"}]})"));
    const GeneratedAsset asset = f.catalogue->finishTrend(trend, QStringLiteral("m-1"),
        QUrl("https://media.vemaris.com/clip.mp4"), std::nullopt);
    // The failed write does not undo the change in memory: the finished clip stays visible beside
    // the older asset.
    ASSERT_EQ(f.model->library().assets().size(), 2u);
    EXPECT_EQ(f.model->library().assets().front(), asset);
    EXPECT_EQ(asset.sourceProviderID, f.workspaceProvider());
    ASSERT_EQ(notices->announced.size(), 1u);
    EXPECT_EQ(notices->announced.front(), asset);
    // Only the start is compared, because the rest is the reason for the failure and can differ
    // between systems.
    EXPECT_TRUE(f.model->activityText().startsWith(QStringLiteral("Vemaris could not save the library: ")));

    // Said once: a second failing write leaves the line alone; with notices off nothing is announced.
    f.model->setActivityText(QStringLiteral("other"));
    notices->enabled = false;
    (void)f.catalogue->finishTrend(trend, std::nullopt, QUrl("https://media.vemaris.com/clip.mp4"), std::nullopt);
    EXPECT_EQ(f.model->activityText(), QStringLiteral("other"));
    EXPECT_EQ(notices->announced.size(), 1u);
    // The older asset and two finished trends. The second was filed as well, so the setting
    // silences the notice and not the filing.
    EXPECT_EQ(f.model->library().assets().size(), 3u);
}

// Directors are kept per account. The steps switch accounts before, during and after a read, to
// show that no account sees another's list.
TEST(CatalogueService, HomeDirectorsFollowTheAccount)
{
    CatalogueFixture f;
    f.answer("list_agents", R"({"agents": [], "available": [{"id": "ad-1", "name": "Ad maker", "task": "ad"}]})");
    run(f.catalogue->loadHomeDirectors());
    ASSERT_EQ(f.catalogue->homeDirectors().size(), 1u);
    EXPECT_EQ(text(f.lastArguments("list_agents"), "lang"), QStringLiteral("en"));
    run(f.catalogue->loadHomeDirectors());
    // No time has passed since the first read, so the second load uses the kept list.
    EXPECT_EQ(f.sent("list_agents"), 1);

    // A list that arrives after the person signed in to another account is dropped and leaves no read time.
    f.answerLater(1s);
    f.signIn("acct-2");
    auto loading = f.start(finished(f.catalogue->loadHomeDirectors()));
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    EXPECT_TRUE(f.catalogue->homeDirectors().empty()); // no list kept for this account yet
    // Switching while the second account's call is parked makes its coming answer belong to nobody
    // who is signed in.
    f.signIn("acct-3");
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return loading->count == 1; }));
    EXPECT_TRUE(f.catalogue->homeDirectors().empty());

    // The first account's kept list shows at once when it comes back.
    f.signIn("acct-1");
    auto back = f.start(finished(f.catalogue->loadHomeDirectors()));
    ASSERT_TRUE(waitUntil([&] { return f.waiting == 1; }));
    // The list read at the start is shown while the new call is still waiting. The call goes out
    // although the clock has not moved, so coming back to an account asks again.
    EXPECT_EQ(f.catalogue->homeDirectors().size(), 1u);
    // Lets the load finish before the account is taken away, so the last part starts with nothing
    // in progress.
    f.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return back->count == 1; }));

    // Without an account there are none, and nothing is asked.
    f.model->library().setConnectedAccount(f.workspaceProvider(), std::nullopt);
    const int before = f.sent("list_agents");
    run(f.catalogue->loadHomeDirectors());
    EXPECT_TRUE(f.catalogue->homeDirectors().empty());
    EXPECT_EQ(f.sent("list_agents"), before);
}

TEST(CatalogueService, VoicesAndTheirDeletion)
{
    CatalogueFixture f;
    f.answer("list_voices", R"({"voices": [{"voice_id": "v-1", "name": "Calm"}], "next_offset": 30})");
    // The input is tidied before sending: " calm " is trimmed, -5 becomes offset 0, and the empty
    // filter fields are left out.
    const StoryboardVoicePage page = run(f.catalogue->loadVoices(QStringLiteral("elevenlabs"), QStringLiteral(" calm "), -5,
        VoiceFilter{QStringLiteral("de"), {}, {}, false}, true));
    EXPECT_EQ(page.voices.size(), 1u);
    EXPECT_EQ(page.nextOffset, 30);
    EXPECT_EQ(JSONValue(f.lastArguments("list_voices")).serialized(),
        QByteArray(R"({"facets":true,"language":"de","limit":30,"offset":0,"provider":"elevenlabs","q":"calm"})"));

    EXPECT_TRUE(f.catalogue->supportsDeleteVoice());
    f.answer("delete_voice", R"({"deleted": true})");
    run(f.catalogue->deleteVoice(QStringLiteral("v-own-1")));
    // The confirmation is added by the service; the caller gives only the voice id.
    EXPECT_EQ(JSONValue(f.lastArguments("delete_voice")).serialized(), QByteArray(R"({"confirm":true,"voice_id":"v-own-1"})"));
    f.server.handlers[QStringLiteral("delete_voice")] = [](const auto &) { return textResult("Only your own voices.", true); };
    // The service's refusal reaches the caller as an exception, so a voice that was not deleted
    // cannot pass for a deleted one.
    EXPECT_THROW(run(f.catalogue->deleteVoice(QStringLiteral("v-1"))), MCPClientError);

    // Whether deletion is supported is read from the tools the server currently lists, so an empty
    // list turns it off at once.
    f.features.connections->setServerInfo(f.workspaceProvider(), serverWithTools({}));
    EXPECT_FALSE(f.catalogue->supportsDeleteVoice());
}

// Of the providers here only one qualifies: the workspace itself, the one without tools and the
// built-in one are all left out.
TEST(CatalogueService, OtherServicesToolsAndTheConnectorsCatalogue)
{
    CatalogueFixture f;
    MCPProvider own = ownProvider("Notes", "https://notes.example.com/mcp");
    MCPProvider empty = ownProvider("Empty", "https://empty.example.com/mcp");
    MCPProvider builtIn = ownProvider("Built in", "https://built.example.com/mcp");
    builtIn.isBuiltIn = true;
    // The list is copied, extended and set again, so the workspace provider stays in it and its
    // absence from the result is tested too.
    auto providers = f.model->providers();
    providers.insert(providers.end(), {own, empty, builtIn});
    f.model->setProviders(providers);
    f.connect(own.id, {"write_note", "read_note"});
    f.connect(empty.id, {});
    f.connect(builtIn.id, {"anything"});
    const auto pairs = f.catalogue->catalogProviderTools();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.front().first.id, own.id);
    ASSERT_EQ(pairs.front().second.size(), 2u);
    // The tools were offered as write_note, read_note and come back the other way round: they are
    // listed by name, not in the server's order.
    EXPECT_EQ(pairs.front().second.front().name, QStringLiteral("read_note"));
    EXPECT_FALSE(f.catalogue->connectorsCatalog().empty());
}
