// The film export sheet without its drawing: the price line, the button and the saved loudness choice as tables,
// and the controller against scripted replies through the workspace tool hub: the switch read once, a quote on
// every showing, the export's order (cost fixed, loudness written and its receipt taken away, export run, film
// reloaded), a failed loudness write that charges nothing, and an export that outlives its sheet.
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"

#include "Tessary/model/PaidAnswers.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/workspace/ExportSheetController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

using Price = ScenePaidAction::Price;
using Kind = Price::Kind;
using Tone = ExportPriceLine::Tone;

StoryboardProject film()
{
    StoryboardProject project;
    project.id = QStringLiteral("film-1");
    project.title = QStringLiteral("Rain");
    return project;
}

// The text has to be a JSON object, since the result of asObject() is dereferenced without a
// check.
JSONValue::Object object(const char *json)
{
    return *JSONValue::parse(json).asObject();
}

// Whether the object is gone, its deferred deletion carried out (no event loop runs here to do it).
bool deleted(const QPointer<ExportSheetController> &watched)
{
    // A null receiver carries out the pending deferred deletions of all objects, not just the
    // watched one's. QPointer turns null by itself once its object is destroyed, so the next line
    // needs no further bookkeeping.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watched.isNull();
}

// The names of the workspace calls in order, without the reload's.
QStringList callNames(const PaidWorkspaceFixture &f)
{
    QStringList names;
    for (const auto &call : f.server.calls) {
        QString name = call.name;
        // Settings writes, quotes and paid runs share this one tool name, so the action is
        // appended to tell them apart, and "confirmed" when the confirm argument is true. A quote
        // reads "storychat_production_action export_film", the run behind it the same with "
        // confirmed" at the end.
        if (name == u"storychat_production_action")
            name += u' ' + JSONValue(call.arguments)["action"].plainText().value_or(QString())
                + (JSONValue(call.arguments)["confirm"] == JSONValue(true) ? QStringLiteral(" confirmed") : QString());
        if (name != u"list_films")
            names.append(name);
    }
    return names;
}

} // namespace

TEST(ExportSheetRules, PriceLineForEachPrice)
{
    // Taken from the error itself, so the row with a NaN price checks for the same message without
    // repeating its wording.
    const QString unreadable = MCPClientError::invalidResponse().message();
    struct Case {
        const char *name;
        Price price;
        std::optional<ExportPriceLine> line;
    };
    // The last field of a line is true only for an exact price above zero: an estimate, a free
    // export and the error lines have it false. Negative zero compares equal to zero and has to
    // read as free, not as a signed figure. The three kinds with nullopt show no line at all.
    const Case cases[] = {
        {"free", Price::exactly(0), ExportPriceLine{QStringLiteral("Assembling is free."), Tone::secondary, false}},
        {"free, negative zero", Price::exactly(-0.0),
            ExportPriceLine{QStringLiteral("Assembling is free."), Tone::secondary, false}},
        {"priced", Price::exactly(1234.6), ExportPriceLine{QStringLiteral("Price: 1,234.6 cr"), Tone::primary, true}},
        {"estimate", Price::estimated(1234.6),
            ExportPriceLine{QStringLiteral("Estimate: ≈ 1,234.6 cr; the work can cost more."), Tone::primary, false}},
        {"unavailable", Price::unavailableBecause(QStringLiteral("Pricing is down.")),
            ExportPriceLine{QStringLiteral("Pricing is down."), Tone::red, false}},
        {"a figure that cannot be a price", Price::exactly(std::numeric_limits<double>::quiet_NaN()),
            ExportPriceLine{unreadable, Tone::red, false}},
        {"unpriced", Price::of(Kind::unpriced), ExportPriceLine{QStringLiteral("Price not given"), Tone::secondary, false}},
        {"unknown", Price::of(Kind::unknown), std::nullopt},
        {"loading", Price::of(Kind::loading), std::nullopt},
        {"not named", Price::of(Kind::notNamed), std::nullopt},
    };
    // The language is passed in, so the comma and the point in "1,234.6" do not depend on the
    // machine's locale.
    for (const Case &c : cases)
        EXPECT_EQ(exportPriceLine(c.price, QStringLiteral("en")), c.line) << c.name;
}

TEST(ExportSheetRules, TheButtonAndTheCostFollowThePrice)
{
    struct Case {
        const char *name;
        Price price;
        std::optional<double> cost;
    };
    // An empty cost means the export cannot be started. An unpriced export still has a cost, 0.0,
    // because a missing price does not block the button, while a negative figure is refused just
    // like an unavailable price.
    const Case cases[] = {
        {"credits", Price::exactly(12.5), 12.5},
        {"free", Price::exactly(0), 0.0},
        {"estimate", Price::estimated(40), 40.0},
        {"unpriced", Price::of(Kind::unpriced), 0.0},
        {"unavailable", Price::unavailableBecause(QStringLiteral("No.")), std::nullopt},
        {"negative", Price::exactly(-3), std::nullopt},
        {"unknown", Price::of(Kind::unknown), std::nullopt},
        {"loading", Price::of(Kind::loading), std::nullopt},
        {"not named", Price::of(Kind::notNamed), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportExpectedCost(c.price), c.cost);
        // The condition asks whether a cost is present, not whether it is above zero: the free row
        // holds 0.0 and still expects full opacity.
        EXPECT_EQ(exportButtonOpacity(c.price), c.cost ? 1.0 : 0.45);
        EXPECT_EQ(exportButtonEnabled(c.price, false, false), c.cost.has_value());
        // Running or done, the opacity stays that of the price.
        EXPECT_FALSE(exportButtonEnabled(c.price, true, false));
        EXPECT_FALSE(exportButtonEnabled(c.price, false, true));
    }
}

TEST(ExportSheetRules, OnlyABoolIsASavedLoudnessChoice)
{
    // An optional that holds false equals false, while an empty one does not, so this line tells a
    // saved "off" from no saved choice.
    EXPECT_EQ(savedNormalizeAudio(object(R"({"normalize_audio": false})")), false);
    EXPECT_EQ(savedNormalizeAudio(object(R"({"normalize_audio": true})")), true);
    // Numbers are not read as truth values here: 1 and 0 give no choice, just like a string, null
    // or a missing key.
    for (const char *other : {R"({"normalize_audio": 1})", R"({"normalize_audio": 0})", R"({"normalize_audio": "false"})",
             R"({"normalize_audio": null})", R"({})"})
        EXPECT_EQ(savedNormalizeAudio(object(other)), std::nullopt) << other;
}

TEST(ExportSheetController, TheSwitchIsReadOnceAndEveryShowingQuotes)
{
    PaidWorkspaceFixture f;
    f.projects->setStoryboardProjectMetadata(object(R"({"normalize_audio": false})"));
    ExportSheetController sheet(*f.model, film());
    // Until the first loadQuote() the switch is on, even though the saved setting already says
    // false.
    EXPECT_TRUE(sheet.normalize());
    run(sheet.loadQuote());
    EXPECT_FALSE(sheet.normalize());
    // No quote is scripted for export_film in this test, which makes the price unpriced; the line
    // then says so and the export stays possible.
    EXPECT_EQ(sheet.exportAction().price(), Price::of(Kind::unpriced));
    EXPECT_EQ(sheet.priceLine()->text, QStringLiteral("Price not given"));
    EXPECT_TRUE(sheet.canExport());
    // The second argument of requests() picks by confirmation: false gives the quotes, true the
    // runs that may charge.
    const auto quotes = f.requests("export_film", false);
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0]["parameters"], JSONValue::parse(R"({"without_narration": false})"));

    // Showing again within this presentation quotes afresh but keeps the person's choice.
    sheet.setNormalize(true);
    // The saved value is set to false again, so a second reading would turn the switch off and
    // fail the check below.
    f.projects->setStoryboardProjectMetadata(object(R"({"normalize_audio": false})"));
    run(sheet.loadQuote());
    EXPECT_TRUE(sheet.normalize());
    EXPECT_EQ(f.requests("export_film", false).size(), 2u);
    // Both quotes use the thread obtained for the first one.
    EXPECT_EQ(f.callsOf("storychat_ensure_thread").size(), 1u);

    // A number under the key leaves the switch on.
    PaidWorkspaceFixture other;
    // This case needs a controller of its own, because the switch is read from the settings just
    // once per controller.
    other.projects->setStoryboardProjectMetadata(object(R"({"normalize_audio": 1})"));
    ExportSheetController numbered(*other.model, film());
    run(numbered.loadQuote());
    EXPECT_TRUE(numbered.normalize());
}

TEST(ExportSheetController, AnExportWritesTheLoudnessFirstRunsAtTheFixedCostAndReloadsTheFilm)
{
    PaidWorkspaceFixture f;
    // This setting is static and outlives the test, so it is put back on the last line; otherwise
    // later tests would start with it on.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    f.quotes[QStringLiteral("export_film")] = QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 0})");
    ExportSheetController sheet(*f.model, film());
    run(sheet.loadQuote());
    EXPECT_EQ(sheet.priceLine()->text, QStringLiteral("Assembling is free."));
    // The switch starts on and no choice is saved here, so the false found in the settings request
    // further down can come only from this call.
    sheet.setNormalize(false);
    // Drops the calls made for the quote, so that the list below starts with the export itself.
    f.server.calls.clear();

    run(sheet.exportFilm());
    // The loudness write is followed to its result before the confirmed export goes out, which is
    // what lets a failed write stop the charge. The thread is not asked for again, since the quote
    // already obtained it.
    EXPECT_EQ(callNames(f).join(u','),
        (QStringList{QStringLiteral("storychat_action_schema"),
            QStringLiteral("storychat_production_action update_project_settings"),
            QStringLiteral("storychat_turn_status"), QStringLiteral("storychat_action_result"),
            QStringLiteral("storychat_production_action export_film confirmed"), QStringLiteral("storychat_turn_status"),
            QStringLiteral("storychat_action_result")}.join(u',')));
    // The settings write goes out unconfirmed: it is found among the requests with confirm not
    // set.
    EXPECT_EQ(f.requests("update_project_settings", false)[0]["parameters"], JSONValue::parse(R"({"normalize_audio": false})"));
    const JSONValue exported = f.requests("export_film", true)[0];
    // A price of exactly zero is still sent as the expected cost; compare the unpriced export,
    // which leaves the field out.
    EXPECT_EQ(exported["expected_cost"], JSONValue(0));
    EXPECT_EQ(exported["parameters"], JSONValue::parse(R"({"without_narration": false})"));
    // Both receipts are gone; the film and the list were read again.
    EXPECT_FALSE(f.environment.defaults->contains(SceneFreeAction::receiptKey(QStringLiteral("update_project_settings"),
        QStringLiteral("th-9"), f.scope(), QStringLiteral("film.normalize"))));
    // The two keys differ in the action and in the last part, "film.normalize" against "film", so
    // the receipt of the free write and that of the paid run never share an entry.
    EXPECT_FALSE(f.environment.defaults->contains(ScenePaidAction::receiptKey(QStringLiteral("export_film"),
        QStringLiteral("th-9"), f.scope(), QStringLiteral("film"))));
    EXPECT_EQ(f.loads.size(), 1u);
    EXPECT_EQ(f.sent("list_films"), 1);
    EXPECT_TRUE(sheet.exportAction().complete());
    // The price is still free, so it is the completed export that disables the button here.
    EXPECT_FALSE(sheet.canExport());
    EXPECT_EQ(sheet.shownError(), std::nullopt);
    ScenePaidAction::setAcceptsExpectedCost({});
}

TEST(ExportSheetController, AnUnpricedExportGoesOutWithoutAnExpectedCost)
{
    PaidWorkspaceFixture f;
    // Accepting expected costs is turned on so that the field missing below is explained by the
    // price and not by this setting.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    ExportSheetController sheet(*f.model, film());
    run(sheet.loadQuote());
    ASSERT_EQ(sheet.exportAction().price(), Price::of(Kind::unpriced));
    run(sheet.exportFilm());
    const auto runs = f.requests("export_film", true);
    ASSERT_EQ(runs.size(), 1u);
    // exportExpectedCost() gives 0.0 for an unpriced export as well as for a free one, yet the
    // request must not claim a cost of zero nobody quoted.
    EXPECT_FALSE(runs[0].find("expected_cost"));
    EXPECT_TRUE(sheet.exportAction().complete());
    ScenePaidAction::setAcceptsExpectedCost({});
}

TEST(ExportSheetController, AFailedLoudnessWriteShowsItsMessageAndChargesNothing)
{
    PaidWorkspaceFixture f;
    // A non-empty reply makes the fixture fail the settings write with this text; clearing it
    // further down lets the write succeed.
    f.loudnessReply = QStringLiteral("The settings are locked.");
    ExportSheetController sheet(*f.model, film());
    run(sheet.loadQuote());
    run(sheet.exportFilm());
    // error() holds a failure of the controller's own step, here the loudness write, and
    // shownError() passes it on to the sheet.
    EXPECT_EQ(sheet.error(), QStringLiteral("The settings are locked."));
    EXPECT_EQ(sheet.shownError(), QStringLiteral("The settings are locked."));
    EXPECT_TRUE(f.requests("export_film", true).empty());
    // The film is not reloaded either, because the export was never started.
    EXPECT_TRUE(f.loads.empty());
    // The price and the button stay as they were; pressing again retries the write.
    EXPECT_EQ(sheet.exportAction().price(), Price::of(Kind::unpriced));
    EXPECT_TRUE(sheet.canExport());
    f.loudnessReply.clear();
    run(sheet.exportFilm());
    // Two writes but one paid run: the retry repeats the whole sequence, and the first press never
    // reached the charge.
    EXPECT_EQ(f.requests("update_project_settings", false).size(), 2u);
    EXPECT_EQ(f.requests("export_film", true).size(), 1u);
    EXPECT_EQ(sheet.shownError(), std::nullopt);
}

TEST(ExportSheetController, AnExportFailureShowsTheExportsOwnMessageAndStillReloads)
{
    PaidWorkspaceFixture f;
    // Only the turn of the paid run is scripted to fail, so the loudness write before it succeeds
    // and the export is really sent.
    f.turnStatuses[QStringLiteral("t-paid")] = QStringLiteral(R"({"status": "failed", "error": "The stitcher is down."})");
    ExportSheetController sheet(*f.model, film());
    run(sheet.loadQuote());
    run(sheet.exportFilm());
    // The failure belongs to the export action, so the controller's own error stays empty and
    // shownError() takes the action's message.
    EXPECT_EQ(sheet.error(), std::nullopt);
    EXPECT_EQ(sheet.shownError(), QStringLiteral("The stitcher is down."));
    EXPECT_EQ(f.requests("export_film", true).size(), 1u);
    EXPECT_FALSE(sheet.exportAction().complete());
    // Once the export has been sent the film is read again whatever its outcome, unlike after a
    // failed loudness write.
    EXPECT_EQ(f.loads.size(), 1u);

    // A confirmed export answered without a turn has started nothing.
    PaidWorkspaceFixture g;
    // The reply accepts the export but names no turn to follow, so it must count neither as
    // complete nor as a silent success.
    g.runReplies = {QStringLiteral(R"({"accepted": true})")};
    ExportSheetController other(*g.model, film());
    run(other.loadQuote());
    run(other.exportFilm());
    EXPECT_EQ(other.error(), std::nullopt);
    EXPECT_EQ(other.shownError(), paidAnswerNamesNothingText());
    EXPECT_FALSE(other.exportAction().complete());
    EXPECT_EQ(g.loads.size(), 1u);
}

TEST(ExportSheetController, TheExportOutlivesItsSheetAndTheControllerGoesWhenItEnds)
{
    PaidWorkspaceFixture f;
    // Made with new because the controller has to go away by itself; a local one would be
    // destroyed a second time at the end of the test.
    auto *sheet = new ExportSheetController(*f.model, film(), f.model.get());
    QPointer<ExportSheetController> watched(sheet);
    auto *view = new QObject;
    // A plain QObject stands in for the sheet's view: retireWith() reacts to its destruction, so
    // no widget is needed.
    sheet->retireWith(view);
    run(sheet->loadQuote());
    // Status calls now stay unanswered. The first one belongs to the loudness write, so the export
    // stops there, before anything paid is sent.
    f.held = {QStringLiteral("storychat_turn_status")};
    sheet->startExport();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(sheet->exporting());

    // The sheet closes while the loudness write is followed: the controller stays for the export.
    delete view;
    // Gives work queued by the view's destruction a chance to run before the controller is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(watched);
    // The hold is lifted before the waiting call is released; in the other order the status call
    // of the export itself could be held as well and the wait below would run out.
    f.held.clear();
    f.releases.back().complete();
    ASSERT_TRUE(waitUntil([&] { return deleted(watched); }));
    // The paid run and the reload both took place after the view was gone.
    EXPECT_EQ(f.requests("export_film", true).size(), 1u);
    EXPECT_EQ(f.loads.size(), 1u);

    // A sheet closed with nothing running takes its controller with it.
    auto *idle = new ExportSheetController(*f.model, film(), f.model.get());
    QPointer<ExportSheetController> idleWatched(idle);
    auto *idleView = new QObject;
    idle->retireWith(idleView);
    delete idleView;
    ASSERT_TRUE(waitUntil([&] { return deleted(idleWatched); }));
}

TEST(ExportSheetController, WithoutAnAccountOrAThreadNothingIsSent)
{
    PaidWorkspaceFixture f;
    // Without the provider's key in the keychain the workspace has no account, and neither the
    // quote nor the export makes a single call.
    f.model->keychain().remove(KeychainStore::providerAccount(f.workspaceProvider()));
    ExportSheetController sheet(*f.model, film());
    run(sheet.loadQuote());
    run(sheet.exportFilm());
    EXPECT_TRUE(f.server.calls.empty());
    // The price never leaves unknown, a kind without a cost, and that keeps the button disabled.
    EXPECT_EQ(sheet.exportAction().price(), Price::of(Kind::unknown));
    EXPECT_FALSE(sheet.canExport());

    PaidWorkspaceFixture g;
    // Here the account exists but asking for a thread fails, so the calls stop after that request.
    g.server.handlers[QStringLiteral("storychat_ensure_thread")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Threads are busy."), true);
    };
    ExportSheetController threadless(*g.model, film());
    run(threadless.loadQuote());
    run(threadless.exportFilm());
    EXPECT_EQ(threadless.thread(), std::nullopt);
    // The refusal is not shown as an export error: the sheet has neither a thread nor a message.
    EXPECT_EQ(threadless.shownError(), std::nullopt);
    EXPECT_TRUE(g.callsOf("storychat_production_action").empty());

    PaidWorkspaceFixture h;
    h.threadID = QStringLiteral("42");
    ExportSheetController numbered(*h.model, film());
    run(numbered.loadQuote());
    EXPECT_EQ(numbered.thread(), QStringLiteral("42"));
    // A thread id made of digits has to stay a string in the request and not become the number 42.
    EXPECT_EQ(h.requests("export_film", false)[0]["thread_id"], JSONValue("42"));
}
