// The reference suggestions sheet in the program as main() puts it together, signed in to the seeded stand-in: the
// storyboard "Rainy Street" open, its production view raises the sheet; the free analysis runs in the film's thread,
// the director's two proposals reach the board a read later and arrive ticked beside the two already there; handed
// over, they are priced as one batch (one quote each) waiting for its confirmation. Then the slot sheet of a
// proposal over a server that does not fill slots: Upload and Generate stay disabled.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The arguments of every call of `tool`, in order.
std::vector<QJsonObject> argumentsOf(const QAService &qa, const QString &tool)
{
    std::vector<QJsonObject> calls;
    for (const QAServiceLogEntry &entry : qa.log()) {
        const QJsonObject request = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = request.value(QStringLiteral("params")).toObject();
        if (request.value(QStringLiteral("method")).toString() == u"tools/call"
            && params.value(QStringLiteral("name")).toString() == tool)
            calls.push_back(params.value(QStringLiteral("arguments")).toObject());
    }
    return calls;
}

// The production actions sent under `action` (the film's other parts price their own actions meanwhile).
std::vector<QJsonObject> actionsNamed(const QAService &qa, const QString &action)
{
    std::vector<QJsonObject> named;
    for (const QJsonObject &sent : argumentsOf(qa, QStringLiteral("storychat_production_action"))) {
        if (sent.value(QStringLiteral("action")).toString() == action)
            named.push_back(sent);
    }
    return named;
}

} // namespace

TEST(ReferenceSuggestionsProgramService, TheDirectorsNewProposalsArriveTickedAndGoToTheBatchPricedAsOne)
{
    StartedProgramOnStandIn started;
    // A service that offers no slot tool (the proposal's own sheet below).
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        qa.controlRequest("POST", QStringLiteral("/__storyboard-editing"), R"({"omitted": ["fill_reference_slot"]})");
    }));
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    StoryboardProductionView *production = openStreet(started, [&](StoryboardProductionView &) {
        return projects->storyboardReferenceBoard().referenceSlots.size() == 2;
    });
    ASSERT_NE(production, nullptr);

    // The sheet as the references step raises it: the two proposals already there, unticked; nothing sent yet.
    production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; });
    SheetDialog *dialog = production->sheets().sheet(ProductionSheet::suggestions);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<ReferenceSuggestionsSheet *>(dialog->view());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->state().source().has_value());
    ASSERT_EQ(sheet->proposalTicks().size(), 2u);
    EXPECT_FALSE(sheet->proposalTicks()[0]->isChecked() || sheet->proposalTicks()[1]->isChecked());
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    EXPECT_EQ(sheet->generateButton()->text(), QStringLiteral("Generate (0)"));
    EXPECT_TRUE(actionsNamed(qa, QStringLiteral("suggest_references")).empty());
    EXPECT_TRUE(actionsNamed(qa, QStringLiteral("generate_reference")).empty());

    // The free analysis with a brief; its proposals come a board read after its turn completed.
    QTest::keyClicks(sheet->briefField(), QStringLiteral("the street furniture"));
    sheet->analyzeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->proposalTicks().size() == 4; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return sheet->state().chosen().size() == 2; }));
    const std::vector<QJsonObject> actions = actionsNamed(qa, QStringLiteral("suggest_references"));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].value(QStringLiteral("parameters")).toObject(),
        QJsonDocument::fromJson(R"({"include_characters": false, "user_brief": "the street furniture"})").object());
    const std::vector<StoryboardReferenceSlot> board = projects->storyboardReferenceBoard().referenceSlots;
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[2].name, QStringLiteral("Flower stall"));
    EXPECT_EQ(board[3].name, QStringLiteral("Tram stop"));
    EXPECT_FALSE(sheet->proposalTicks()[0]->isChecked() || sheet->proposalTicks()[1]->isChecked());
    EXPECT_TRUE(sheet->proposalTicks()[2]->isChecked() && sheet->proposalTicks()[3]->isChecked());
    EXPECT_FALSE(sheet->waitingRow()->isVisible());
    EXPECT_EQ(sheet->generateButton()->text(), QStringLiteral("Generate (2)"));
    ASSERT_TRUE(sheet->generateButton()->isEnabled());
    saveUiScreenshot(*sheet, QStringLiteral("ReferenceSuggestionsSheet"));

    // Handed to the batch: the sheet closes, each proposal is priced once, and the total waits to be confirmed.
    sheet->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !production->sheets().sheet(ProductionSheet::suggestions); }));
    EXPECT_FALSE(production->state().sheets().showingSuggestions);
    ASSERT_NE(production->referenceBatch(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return production->state().batches().confirmingReferenceBatch; },
        std::chrono::seconds(60)));
    const ReferenceSlotsBatch &batch = *production->referenceBatch();
    ASSERT_EQ(batch.items().size(), 2u);
    EXPECT_EQ(batch.items()[0].slot.name, QStringLiteral("Flower stall"));
    EXPECT_EQ(batch.items()[1].slot.name, QStringLiteral("Tram stop"));
    EXPECT_GT(batch.totalCredits(), 0);
    EXPECT_EQ(batch.totalCredits(), batch.items()[0].credits + batch.items()[1].credits);
    EXPECT_EQ(actionsNamed(qa, QStringLiteral("suggest_references")).size(), 1u);
    const std::vector<QJsonObject> priced = actionsNamed(qa, QStringLiteral("generate_reference"));
    ASSERT_EQ(priced.size(), 2u);
    for (const QJsonObject &quote : priced)
        EXPECT_NE(quote.value(QStringLiteral("confirm")).toBool(), true);

    // A proposal's own sheet, on a server that offers no slot tool: both ways to fill it are off.
    production->state().editSheets([&board](ProductionState::Sheets &sheets) { sheets.selectedReferenceSlot = board[2]; });
    SheetDialog *slotDialog = production->sheets().sheet(ProductionSheet::referenceSlot);
    ASSERT_NE(slotDialog, nullptr);
    auto *slotSheet = qobject_cast<ReferenceSlotSheet *>(slotDialog->view());
    ASSERT_NE(slotSheet, nullptr);
    EXPECT_FALSE(slotSheet->uploadButton()->isEnabled());
    EXPECT_FALSE(slotSheet->generateButton()->isEnabled());
    EXPECT_TRUE(slotSheet->noToolLabel()->isVisible());
    slotSheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !production->sheets().sheet(ProductionSheet::referenceSlot); }));

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
        heard = qa.log().size();
        QTest::qWait(250);
    }
}
