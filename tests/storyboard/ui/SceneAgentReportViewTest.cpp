// The scene agent report offscreen over scripted replies: the preparation log sheet of the production view with
// the report inside; the director notice's button raising the shell's counted request and the production view
// opening the director picker for it; a free quote confirmed through the dialog and sent as 0; the take sheet whose
// close reads the report again.
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the views against scripted replies. The read handler looks at readReply and readFails on
// each call, so a test has to set them before it shows the view whose first read they should
// answer.
struct ReportViewFixture : PaidWorkspaceFixture {
    ReportViewFixture()
    {
        AppLanguage::setChosen(QStringLiteral("en"));
        requests = ShellRequests::attach(*model);
        // prepare_scene named with its estimate input, as a server that prices preparations lists it.
        std::vector<MCPTool> tools;
        // Every tool gets the same schema, which is enough because the views under test look for
        // the estimate input on prepare_scene.
        for (const QString &name : WorkspaceToolHub::toolNames())
            tools.push_back(MCPTool{name, std::nullopt, JSONValue::parse(R"({"type": "object", "properties": {"estimate_only": {}}})")});
        tools.push_back(MCPTool{QStringLiteral("list_films"), std::nullopt, JSONValue::parse("{}")});
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
        server.handlers[QStringLiteral("read_scenes")] = [this](const StoryboardToolCall &) { return textResult(readReply, readFails); };
        server.handlers[QStringLiteral("prepare_scene")] = [](const StoryboardToolCall &call) {
            // The price is always 0 here, which leads to the "free" wording. The breakdown line
            // reappears at the top of the confirmation text.
            if (JSONValue(call.arguments)["estimate_only"] == JSONValue(true))
                return jsonResult(R"({"estimate_only": true, "estimate_credits": 0, "breakdown": ["Director review"]})");
            return jsonResult(R"({"started": true})");
        };
    }
    ~ReportViewFixture()
    {
        // Windows declared after the fixture are already destroyed at this point. These turns let
        // queued work finish while the fields the handlers use still exist.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        AppLanguage::setChosen(std::nullopt);
    }

    ShellRequests *requests;
    // One step and one take are enough for the view to build the widgets the tests look up as
    // step.0 and take.0.use.
    QString readReply = QStringLiteral(R"({"scene": {"uid": "7", "agent_prep": {"steps": [{"step": "shot_plan", "text": "Two beats."}]},
        "takes": [{"url": "https://media.example.com/a.mp4", "created_at": "17:50"}]}})");
    bool readFails = false;
};

StoryboardScene sceneSeven()
{
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("7");
    return scene;
}

// Searches all descendants and gives null when the name or the type does not match. That makes it
// usable as a waiting condition, but a result must be known to exist before it is used.
template<typename T>
T *part(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

TEST(SceneAgentReportView, ThePreparationLogSheetShowsTheReportAndAskedForADirectorThePickerOpens)
{
    ReportViewFixture f;
    f.readFails = true;
    f.readReply = QStringLiteral(R"({"error": "NO_AGENT", "detail": "This film has no agent yet: call set_film_agent first."})");
    StoryboardProject project;
    project.id = QStringLiteral("film-1");
    QWidget window;
    window.resize(1000, 700);
    // The window owns the view through the parent argument, so nothing here deletes it.
    auto *view = new StoryboardProductionView(f.model.get(), project, {}, &window);
    window.show();
    // Setting the reportScene field is what opens the sheet. The test goes through the state, and
    // the view reacts before the next line.
    view->state().editSheets([](ProductionState::Sheets &fields) { fields.reportScene = sceneSeven(); });
    SheetDialog *sheet = view->sheets().sheet(ProductionSheet::report);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(part<QLabel>(sheet, "PreparationLogSheet.title")->text(), QStringLiteral("Preparation log"));
    ASSERT_TRUE(waitUntil([&] { return part<QPushButton>(sheet, "SceneAgentReport.failure.director.choose") != nullptr; }));
    EXPECT_EQ(f.callsOf("read_scenes").size(), 1u);

    part<QPushButton>(sheet, "SceneAgentReport.failure.director.choose")->click();
    // The click raises the count and the picker is there right after it, with no waiting in
    // between. The request reaches the production view directly.
    EXPECT_EQ(f.requests->directorPickerRequest(), 1);
    ASSERT_NE(view->directorPicker(), nullptr);
    EXPECT_EQ(view->directorPicker()->objectName(), QStringLiteral("productionDirectorPicker"));
    // The picker is dismissed first so that only the log sheet is left to close.
    view->directorPicker()->reject();

    // "Close" closes the sheet and clears its field.
    part<QPushButton>(sheet, "PreparationLogSheet.close")->click();
    EXPECT_FALSE(view->state().sheets().reportScene);
}

TEST(SceneAgentReportView, AFreeQuoteIsConfirmedAndSentAsZeroThenReadAgain)
{
    ReportViewFixture f;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *report = new SceneAgentReportView(*f.model, sceneSeven(), &window);
    layout->addWidget(report);
    window.resize(600, 700);
    window.show();
    // The button depends on the quote and the step on the report, which are two separate calls.
    // Waiting for both makes sure the first read is done before the later count of two reads.
    ASSERT_TRUE(waitUntil([&] { return part<QPushButton>(report, "SceneAgentReport.preparation.prepare") != nullptr
                                    && part<QWidget>(report, "SceneAgentReport.step.0") != nullptr; }));
    QPushButton *prepare = part<QPushButton>(report, "SceneAgentReport.preparation.prepare");
    EXPECT_EQ(prepare->text(), QStringLiteral("Prepare scene 1 · free"));
    // The click returns while the dialog is open, so the test can inspect the dialog and press its
    // button from the same function.
    prepare->click();
    QMessageBox *confirmation = report->confirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Prepare this scene?"));
    // The breakdown comes first, then a line break and the fixed explanation.
    EXPECT_EQ(confirmation->informativeText(), QStringLiteral("Director review\nThe agent prepares the scene without shooting it. "
                                                              "It usually takes 2 to 5 minutes."));
    auto *confirm = part<QPushButton>(confirmation, "SceneAgentReport.confirmation.prepare");
    EXPECT_EQ(confirm->text(), QStringLiteral("Prepare for free"));
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return part<QWidget>(report, "SceneAgentReport.preparation.started") != nullptr; }));
    const std::vector<JSONValue> sent = f.callsOf("prepare_scene");
    // The estimate made when the view appeared is index 0, and the confirmed start is index 1.
    ASSERT_EQ(sent.size(), 2u);
    // A free start still carries its cost as the number 0 and does not leave the field out.
    EXPECT_EQ(sent[1]["expected_cost"], JSONValue(0));
    // The first read came from showing the view and the second from the start. Waiting for loading
    // to end keeps the window from closing on an open request.
    ASSERT_TRUE(waitUntil([&] { return f.callsOf("read_scenes").size() == 2 && !report->report().loading(); }));
}

TEST(SceneAgentReportView, UsingATakeOpensItsSheetWhoseCloseReadsAgain)
{
    ReportViewFixture f;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *report = new SceneAgentReportView(*f.model, sceneSeven(), &window);
    QString sheetFor;
    // The factory supplies just the content, so a plain label can stand in for the real take form.
    // Recording the uid and the URL shows which take was passed, and the given parent owns the
    // label.
    report->setTakeSheetFactory([&sheetFor](const StoryboardScene &scene, const QString &url, QWidget *parent) {
        sheetFor = scene.uid + u' ' + url;
        return new QLabel(QStringLiteral("take"), parent);
    });
    layout->addWidget(report);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return part<QPushButton>(report, "SceneAgentReport.take.0.use") != nullptr; }));
    part<QPushButton>(report, "SceneAgentReport.take.0.use")->click();
    // The sheet exists as soon as the click returns. The check stops the test here if it does not,
    // since reject is called on it below.
    ASSERT_NE(report->takeSheet(), nullptr);
    EXPECT_EQ(sheetFor, QStringLiteral("7 https://media.example.com/a.mp4"));
    report->takeSheet()->reject();
    // The selection is cleared at once, before the second read has come back.
    EXPECT_FALSE(report->report().selectedTake());
    ASSERT_TRUE(waitUntil([&] { return f.callsOf("read_scenes").size() == 2 && !report->report().loading(); }));
}
