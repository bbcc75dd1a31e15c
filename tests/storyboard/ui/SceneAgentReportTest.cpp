// The scene agent report's state against scripted replies through the workspace tool hub: the full read and the
// scene its reply must be for, a reply dropped after the open storyboard changed, the director notice and its
// request, the preparation's quote and start (unrounded cost, the quote's operation id, a read after it), the
// redo price and the read after the take sheet.
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReport.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Both ids take the same text, so a match on either one finds the scene. A clip needs the URL and
// hasVideo together. The URL is built from the uid, so "7" gives a file named 7.mp4.
StoryboardScene reportScene(const char *uid, bool clip = false)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(uid);
    if (clip) {
        made.videoURL = QUrl(QStringLiteral("https://media.example.com/%1.mp4").arg(made.uid));
        made.hasVideo = true;
    }
    return made;
}

// Scripts the two tools the report calls. The handlers capture this and read the fields at call
// time, so a test can change readReply, readFails or estimate between two calls and the next call
// answers with the new value.
struct ReportFixture : PaidWorkspaceFixture {
    ReportFixture()
    {
        // The tests compare English labels. The choice is set through a static function and
        // outlives the fixture, so the destructor clears it for the tests that follow.
        AppLanguage::setChosen(QStringLiteral("en"));
        requests = ShellRequests::attach(*model);
        server.handlers[QStringLiteral("read_scenes")] = [this](const StoryboardToolCall &) {
            return textResult(readReply, readFails);
        };
        server.handlers[QStringLiteral("prepare_scene")] = [this](const StoryboardToolCall &call) {
            // One tool serves both steps. A call with estimate_only true gets the price text, and
            // a call without it counts as the real start.
            if (JSONValue(call.arguments)["estimate_only"] == JSONValue(true))
                return textResult(estimate);
            return jsonResult(R"({"started": true})");
        };
    }
    ~ReportFixture() { AppLanguage::setChosen(std::nullopt); }

    SceneReportServices services()
    {
        SceneReportServices made = SceneReportServices::of(*model);
        // The tool list is fixed to a prepare_scene whose schema has estimate_only, so the report
        // sees a server that can price a preparation.
        made.workspaceTools = [] {
            return std::vector<MCPTool>{MCPTool{QStringLiteral("prepare_scene"), std::nullopt,
                JSONValue::parse(R"({"type": "object", "properties": {"estimate_only": {"type": "boolean"}}})")}};
        };
        return made;
    }

    ShellRequests *requests;
    // The uid is a number here while reportScene makes it text, so tests that keep this default
    // also depend on 7 matching "7".
    QString readReply = QStringLiteral(R"({"scene": {"uid": 7, "agent_prep": {"steps": []}}})");
    bool readFails = false;
    // The fraction matters: a price rounded to 3 anywhere on the way would show in the label or in
    // expected_cost.
    QString estimate = QStringLiteral(R"({"estimate_only": true, "estimate_credits": 2.6})");
};

} // namespace

TEST(SceneAgentReport, ReadsTheSceneInFullAndKeepsOnlyItsOwnReply)
{
    ReportFixture f;
    SceneAgentReport report(f.services(), reportScene("7"));
    run(report.load());
    ASSERT_EQ(f.callsOf("read_scenes").size(), 1u);
    // The arguments are compared as a whole, so an extra or missing one fails the test. The uid
    // goes out as text.
    EXPECT_EQ(f.callsOf("read_scenes")[0],
        JSONValue::parse(R"({"storyboard_id": "film-1", "detail": "full", "scene": {"uid": "7"}})"));
    // The number 7 is the scene "7".
    ASSERT_TRUE(report.details());
    EXPECT_TRUE(report.reportModel().hasPreparation);
    EXPECT_FALSE(report.failure());
    EXPECT_FALSE(report.loading());

    // A reply for another scene: no details and no message.
    f.readReply = QStringLiteral(R"({"scene": {"uid": "8", "agent_prep": {}}})");
    // The first load left details behind, so this also checks that a foreign reply clears them
    // instead of leaving the old ones on show.
    run(report.load());
    EXPECT_FALSE(report.details());
    EXPECT_FALSE(report.failure());
}

TEST(SceneAgentReport, AReplyAfterTheStoryboardChangedIsDropped)
{
    ReportFixture f;
    SceneAgentReport report(f.services(), reportScene("7"));
    // The hold must be in place before refresh, otherwise the reply could arrive before the
    // storyboard changes.
    f.held = {QStringLiteral("read_scenes")};
    report.refresh();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(report.loading());
    // The request went out for film-1 and is still waiting. Changing the selection now makes its
    // reply stale before it is released.
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-2"));
    f.releases.back().complete();
    // Loading has to end even though the reply is dropped, or the report would stay busy for good.
    ASSERT_TRUE(waitUntil([&] { return !report.loading(); }));
    EXPECT_FALSE(report.details());
    EXPECT_FALSE(report.failure());
}

TEST(SceneAgentReport, AMissingDirectorIsANoticeThatAsksForThePicker)
{
    ReportFixture f;
    SceneAgentReport report(f.services(), reportScene("7"));
    f.readFails = true;
    f.readReply = QStringLiteral(R"({"error": "NO_AGENT", "detail": "This film has no agent yet: call set_film_agent first."})");
    run(report.load());
    ASSERT_TRUE(report.failure());
    EXPECT_TRUE(report.failure()->director);
    EXPECT_FALSE(report.details());
    // Each request raises a counter, so asking twice gives 2 and a repeated click is still noticed
    // as a new request.
    report.requestDirector();
    report.requestDirector();
    EXPECT_EQ(f.requests->directorPickerRequest(), 2);

    // Another failure is its text.
    f.readReply = QStringLiteral("SET_FILM_AGENT: no agent");
    run(report.load());
    // The text names the agent tool in capitals, yet the director flag stays false: mentioning the
    // tool is not enough to turn a failure into the notice.
    EXPECT_EQ(report.failure(), (ReportFailure{QStringLiteral("SET_FILM_AGENT: no agent"), false}));
}

TEST(SceneAgentReport, PreparationStartsAtTheUnroundedQuoteAndReadsAgain)
{
    // The zero case checks that a free preparation counts as a real quote and not as a missing
    // price. Each pass builds its own fixture, so the call counts start from nothing.
    for (const char *credits : {"2.6", "0"}) {
        SCOPED_TRACE(credits);
        ReportFixture f;
        f.estimate = QStringLiteral(R"({"estimate_only": true, "estimate_credits": %1})").arg(QLatin1String(credits));
        SceneAgentReport report(f.services(), reportScene("7"));
        run(report.quotePreparation());
        ASSERT_TRUE(report.preparationSection().button);
        EXPECT_EQ(report.preparationSection().button->label,
            credits == std::string_view("0") ? QStringLiteral("Prepare scene 1 · free") : QStringLiteral("Prepare scene 1 · 2.6 cr"));
        // The cost is taken from the quote and not from the label, which is text made for display.
        const double cost = report.preparation().quote()->credits;
        run(report.startPreparation(cost));
        const std::vector<JSONValue> sent = f.callsOf("prepare_scene");
        // The first call is the estimate and the second the start, so the checks below look at
        // index 1.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1]["expected_cost"], JSONValue(QString::fromLatin1(credits).toDouble()));
        // The operation id held after the start must still be the one that was sent.
        EXPECT_EQ(sent[1]["op_id"], JSONValue(report.preparation().operationID()));
        EXPECT_EQ(sent[1]["confirm"], JSONValue(true));
        EXPECT_TRUE(report.preparation().started());
        EXPECT_EQ(report.preparationSection().startedLabel,
            QStringLiteral("Preparation started. It usually takes 2 to 5 minutes."));
        // Every start is followed by a read of the report.
        EXPECT_EQ(f.callsOf("read_scenes").size(), 1u);
    }
}

TEST(SceneAgentReport, ASceneWithAClipHasNoOfferAndNoQuote)
{
    ReportFixture f;
    SceneAgentReport report(f.services(), reportScene("7", true));
    run(report.quotePreparation());
    EXPECT_TRUE(f.callsOf("prepare_scene").empty());
    // Unknown means the question was never put to the server, which fits the empty call list
    // above.
    EXPECT_EQ(report.preparation().availability(), ScenePreparation::Availability::unknown);
    EXPECT_FALSE(report.preparationSection().visible);
}

TEST(SceneAgentReport, RedoPriceOnlyForAShortClipOnTheProjectEngine)
{
    ReportFixture f;
    // Four planned against one on screen is what produces the shortfall, even though the check
    // itself says ok.
    f.readReply = QStringLiteral(R"({"scene": {"uid": "7", "agent_check": {"ok": true, "blind": {"planned": 4, "on_screen": 1}}}})");
    int quotes = 0;
    // The services read this list by reference, so a source added later is seen without building a
    // new report.
    std::vector<GenerationSourceOption> sources{{QUuid(), QStringLiteral("Other"), QStringLiteral("video_tool"), {}, {}}};
    std::vector<QString> redone;
    SceneReportServices services = f.services();
    services.quoteRedo = [&quotes](StoryboardScene) -> QCoro::Task<double> {
        ++quotes;
        co_return 12.4;
    };
    services.videoSources = [&sources] { return sources; };
    services.redo = [&redone](StoryboardScene scene, GenerationSourceOption source) { redone.push_back(scene.uid + u' ' + source.toolName); };

    SceneAgentReport withClip(services, reportScene("7", true));
    run(withClip.load());
    // The price may arrive after load has finished, so it is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return withClip.redoPrice().has_value(); }));
    EXPECT_EQ(quotes, 1);
    // Priced, but no project engine among the sources: no button.
    EXPECT_FALSE(withClip.footage()->shortfall->redoTitle);
    sources.push_back({QUuid(), QStringLiteral("Project"), QString::fromLatin1(kProjectEngineToolName), {}, {}});
    // The title follows the current sources: no new load or quote is needed once the project
    // engine is in the list.
    EXPECT_EQ(withClip.footage()->shortfall->redoTitle, QStringLiteral("Redo · 12.4 cr"));
    withClip.redo();
    // The project engine is second in the list, so this shows that redo picks it by tool name and
    // does not take the first source.
    EXPECT_EQ(redone, std::vector<QString>{QStringLiteral("7 __vemaris_project_engine__")});

    // A scene without a clip shows the shortfall without a price.
    SceneAgentReport noClip(services, reportScene("7"));
    run(noClip.load());
    // Asking for the price directly still leaves the count at 1, so the clip condition holds in
    // loadRedoPrice too and not just in load.
    run(noClip.loadRedoPrice());
    EXPECT_EQ(quotes, 1);
    EXPECT_FALSE(noClip.redoPrice());
    EXPECT_TRUE(noClip.footage()->shortfall);
    EXPECT_FALSE(noClip.footage()->shortfall->redoTitle);
}

TEST(SceneAgentReport, ClosingTheTakeSheetReadsAgain)
{
    ReportFixture f;
    SceneAgentReport report(f.services(), reportScene("7"));
    report.chooseTake(QStringLiteral("https://media.example.com/a.mp4"));
    EXPECT_EQ(report.selectedTake(), QStringLiteral("https://media.example.com/a.mp4"));
    report.takeSheetClosed();
    EXPECT_FALSE(report.selectedTake());
    // The read starts without a task to run here. The call count alone could be met while the
    // reply is still on its way, so loading is checked as well.
    ASSERT_TRUE(waitUntil([&] { return f.callsOf("read_scenes").size() == 1 && !report.loading(); }));
    EXPECT_TRUE(report.details());
}

TEST(SceneAgentReport, ShownItReadsAndQuotesOncePerKey)
{
    ReportFixture f;
    SceneAgentReport report(f.services(), reportScene("7"));
    report.appear();
    ASSERT_TRUE(waitUntil([&] { return report.details() && report.preparation().quote(); }));
    report.inputsChanged();
    // A wrongly repeated call might start only on the event loop, so it gets a turn before the
    // counts are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.callsOf("read_scenes").size(), 1u);
    EXPECT_EQ(f.callsOf("prepare_scene").size(), 1u);
    // Another open storyboard is another key: both run again.
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-2"));
    report.inputsChanged();
    ASSERT_TRUE(waitUntil([&] { return f.callsOf("read_scenes").size() == 2 && f.callsOf("prepare_scene").size() == 2; }));
    EXPECT_EQ(f.callsOf("read_scenes")[1]["storyboard_id"], JSONValue(QStringLiteral("film-2")));
}
