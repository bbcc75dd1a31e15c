// A proposed reference of the stand-alone film drawn or filled on its own, in the program as main() puts it together
// on the seeded stand-in: the storyboard "Rainy Street" opened on the storyboards screen, the cast panel's "Suggest
// references" lists the board's proposals, a proposal's "Draw or upload…" opens its slot sheet over the suggestions
// with its prompt and a priced Generate, the film's own draw of a reference (the board's card, the inspector and the
// batch draw a proposal the same way); confirmed, the picture is charged once under the quote's operation, the board
// gains its card and the proposal leaves the suggestions. Then another proposal is filled with a picture of one's own:
// one more fill_reference_slot, no charge. And a draw of the batch whose answer was lost is the sheet's too: Check
// again, no question, one charge.
#include "Tessary/app/MainWindow.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the stand-in with Rainy Street open on the storyboards screen and its suggestions sheet raised from
// the cast panel.
struct SlotSheetOnStandIn {
    void start()
    {
        started.chooseFilesFrom(chooser);
        ASSERT_NO_FATAL_FAILURE(started.start());
        production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
        ASSERT_NE(production, nullptr);
        ASSERT_NE(production->webLayout(), nullptr);
        projects = StoryboardProjects::of(started.model());
        ASSERT_TRUE(waitUntil([&] { return projects->storyboardReferenceBoard().referenceSlots.size() == 2; },
            std::chrono::seconds(30)));
        ASSERT_NO_FATAL_FAILURE(openSuggestions());
    }

    // The cast panel's "Suggest references": the suggestions sheet with the board's two proposals.
    void openSuggestions()
    {
        QAbstractButton *suggest = production->webLayout()->castPanel()->suggestTile();
        ASSERT_NE(suggest, nullptr);
        ASSERT_TRUE(waitUntil([&] { return suggest->isVisible() && suggest->isEnabled(); }, std::chrono::seconds(30)));
        QTest::mouseClick(suggest, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return suggestions() != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return suggestions()->proposalOpeners().size() == 2; }));
    }

    [[nodiscard]] ReferenceSuggestionsSheet *suggestions() const
    {
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::suggestions);
        return dialog ? qobject_cast<ReferenceSuggestionsSheet *>(dialog->view()) : nullptr;
    }

    [[nodiscard]] ReferenceSlotSheet *slotSheet() const
    {
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::referenceSlot);
        return dialog ? qobject_cast<ReferenceSlotSheet *>(dialog->view()) : nullptr;
    }

    // The paid actions the stand-in charged, by operation id.
    [[nodiscard]] QJsonObject ledger() const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
            .object()
            .value(QStringLiteral("ledger"))
            .toObject();
    }
    // The operation ids of the confirmed reference draws, in the order sent.
    [[nodiscard]] QStringList confirmedDraws() const
    {
        QStringList ids;
        for (const QJsonObject &sent : started.qa.toolArguments(QLatin1String("storychat_production_action"))) {
            if (sent.value(QStringLiteral("action")) == QStringLiteral("generate_reference")
                && sent.value(QStringLiteral("confirm")) == QJsonValue(true))
                ids << sent.value(QStringLiteral("op_id")).toString();
        }
        return ids;
    }
    // The slot sheet of a proposal, opened from the suggestions.
    ReferenceSlotSheet *openSlotSheet(int proposal)
    {
        suggestions()->proposalOpeners()[proposal]->click();
        ReferenceSlotSheet *sheet = nullptr;
        waitUntil([&] { return (sheet = slotSheet()) != nullptr && sheet->isVisible(); });
        return sheet;
    }

    StartedProgramOnStandIn started;
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    StoryboardProductionView *production = nullptr;
    StoryboardProjects *projects = nullptr;
};

} // namespace

TEST(ReferenceSlotSheetProgramService, AProposalOpenedFromTheSuggestionsIsDrawnAtItsPriceOrFilledWithOnesOwnPicture)
{
    SlotSheetOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppModel &model = stand.started.model();
    const std::vector<StoryboardReferenceSlot> proposed = stand.projects->storyboardReferenceBoard().referenceSlots;
    const std::size_t cardsBefore = stand.projects->storyboardReferenceBoard().cards.size();

    // "Draw or upload…" on the first proposal: its sheet over the suggestions, its prompt, a priced Generate.
    ReferenceSlotSheet *sheet = stand.openSlotSheet(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(stand.suggestions(), nullptr) << "the suggestions stay under it";
    EXPECT_EQ(stand.production->state().sheets().selectedReferenceSlot, proposed[0]);
    EXPECT_EQ(sheet->promptField()->toPlainText(), proposed[0].prompt);
    ASSERT_TRUE(waitUntil([&] { return sheet->drawButton()->priceCredits() && sheet->generateButton()->isEnabled(); },
        std::chrono::seconds(30)))
        << sheet->generateButton()->text().toStdString() << " | " << sheet->errorLabel()->text().toStdString();
    EXPECT_TRUE(sheet->generateButton()->text().startsWith(QStringLiteral("Generate · "))) << sheet->generateButton()->text().toStdString();
    const double shown = *sheet->drawButton()->priceCredits();
    saveUiScreenshot(stand.started.window(), QStringLiteral("ReferenceSlotSheet-overSuggestions"));

    // Generate: the film's draw of this proposal, asked and confirmed; one charge under the quote's operation.
    sheet->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->drawButton()->confirmationDialog() != nullptr; }, std::chrono::seconds(30)));
    QAbstractButton *confirm = sheet->drawButton()->dialogButton(sheet->drawButton()->confirmActions().front().title);
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return stand.slotSheet() == nullptr; }, std::chrono::seconds(30)))
        << model.activityText().toStdString();
    ASSERT_EQ(stand.confirmedDraws().size(), 1);
    const QString operation = stand.confirmedDraws().front();
    const std::vector<QJsonObject> sent = stand.started.qa.toolArguments(QLatin1String("storychat_production_action"));
    const auto drawn = std::find_if(sent.rbegin(), sent.rend(), [](const QJsonObject &call) {
        return call.value(QStringLiteral("confirm")) == QJsonValue(true);
    });
    ASSERT_NE(drawn, sent.rend());
    EXPECT_EQ(drawn->value(QStringLiteral("parameters")).toObject().value(QStringLiteral("suggestion")).toObject()
                  .value(QStringLiteral("name")).toString(), proposed[0].name);
    EXPECT_EQ(drawn->value(QStringLiteral("expected_cost")).toDouble(-1), shown) << "the price shown is the one sent";
    ASSERT_TRUE(waitUntil([&] { return stand.projects->storyboardReferenceBoard().cards.size() == cardsBefore + 1; },
        std::chrono::seconds(60)))
        << model.activityText().toStdString();
    EXPECT_EQ(stand.ledger().keys(), QStringList{operation}) << "charged once, under the operation sent";
    // The drawn proposal left the board, and the suggestions' list follows.
    ASSERT_TRUE(waitUntil([&] { return stand.suggestions() && stand.suggestions()->proposalOpeners().size() == 1; },
        std::chrono::seconds(30)));

    // The other proposal filled with a picture of one's own: one fill_reference_slot, nothing charged.
    const QByteArray picture = stand.started.qa.controlRequest("GET", QStringLiteral("/media/seed/still-1.png"));
    ASSERT_GT(picture.size(), 100);
    const QString path = QDir(stand.started.folder.path()).filePath(QStringLiteral("Umbrella.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(picture), picture.size());
    }
    // (The drawn picture went to its slot through the same tool.)
    const std::size_t fillsBefore = stand.started.qa.toolArguments(QLatin1String("fill_reference_slot")).size();
    stand.chooser->answers.push_back(path);
    stand.suggestions()->proposalOpeners()[0]->click();
    ASSERT_TRUE(waitUntil([&] { return (sheet = stand.slotSheet()) != nullptr && sheet->isVisible(); }));
    EXPECT_EQ(sheet->promptField()->toPlainText(), proposed[1].prompt);
    ASSERT_TRUE(sheet->uploadButton()->isEnabled());
    sheet->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return stand.slotSheet() == nullptr; }, std::chrono::seconds(60)))
        << (stand.slotSheet() ? stand.slotSheet()->errorLabel()->text().toStdString() : std::string());
    EXPECT_EQ(stand.started.qa.toolArguments(QLatin1String("fill_reference_slot")).size(), fillsBefore + 1);
    ASSERT_TRUE(waitUntil([&] { return stand.projects->storyboardReferenceBoard().cards.size() == cardsBefore + 2; },
        std::chrono::seconds(30)));
    EXPECT_EQ(stand.ledger().size(), 1) << "no charge for one's own";
    EXPECT_TRUE(waitUntil([&] { return stand.suggestions() && stand.suggestions()->proposalOpeners().empty(); },
        std::chrono::seconds(30)));
    waitForQuietStandIn(stand.started.qa);
}

// The references batch, a proposal's row and its slot sheet draw one picture: the batch's draw whose answer was lost is
// the held draw of each (Check again, no price asked, no question): the row reads Check again in place of "Draw or
// upload…", the slot sheet's Generate too, and the row's check sends the draw as it was; it is charged once.
TEST(ReferenceSlotSheetProgramService, ABatchDrawLostThenItsRowAndItsSlotSheetReadCheckAgainAndItIsChargedOnce)
{
    SlotSheetOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppModel &model = stand.started.model();
    const std::vector<StoryboardReferenceSlot> proposed = stand.projects->storyboardReferenceBoard().referenceSlots;

    // The first proposal handed to the batch and confirmed there; its answer is lost.
    ReferenceSuggestionsSheet *suggestions = stand.suggestions();
    suggestions->proposalTicks()[0]->click();
    ASSERT_TRUE(waitUntil([&] { return suggestions->generateButton()->isEnabled(); }));
    suggestions->generateButton()->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (question = stand.production->confirmations().box(ProductionConfirmation::referenceBatch)) != nullptr;
    }, std::chrono::seconds(60)));
    QAbstractButton *go = nullptr;
    for (QAbstractButton *each : question->buttons()) {
        if (each->text().startsWith(QStringLiteral("Draw ")))
            go = each;
    }
    ASSERT_NE(go, nullptr);
    stand.started.qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    go->click();
    ReferenceSlotsBatch *batch = stand.production->referenceBatch();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(waitUntil([&] { return batch->failure() && !batch->busy(); }, std::chrono::seconds(60)));
    ASSERT_EQ(stand.confirmedDraws().size(), 1);
    const QString operation = stand.confirmedDraws().front();
    ASSERT_EQ(stand.ledger().keys(), QStringList{operation}) << "the stand-in drew it and charged it";
    ASSERT_EQ(model.savedWork().confirmedCallReceipts().size(), 1u);

    // The same proposal's row reads Check again; its slot sheet (as the production view opens it) holds the same
    // call: its Generate is the held draw's Check again.
    if (!stand.suggestions())
        ASSERT_NO_FATAL_FAILURE(stand.openSuggestions());
    TessaryButton *row = stand.suggestions()->proposalOpeners()[0];
    ASSERT_TRUE(waitUntil([&] { return row->text() == QStringLiteral("Check again") && row->isEnabled(); },
        std::chrono::seconds(30))) << row->text().toStdString();
    EXPECT_EQ(stand.suggestions()->proposalOpeners()[1]->text(), QStringLiteral("Draw or upload…"));
    stand.production->state().editSheets([&proposed](ProductionState::Sheets &sheets) { sheets.selectedReferenceSlot = proposed[0]; });
    ReferenceSlotSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = stand.slotSheet()) != nullptr && sheet->isVisible(); }));
    ASSERT_EQ(sheet->state().slot(), proposed[0]);
    ASSERT_TRUE(waitUntil([&] { return sheet->drawButton()->label() == QStringLiteral("Check again")
                                    && sheet->generateButton()->isEnabled(); }, std::chrono::seconds(30)))
        << sheet->generateButton()->text().toStdString();
    // The row's check: the draw sent before, asking nothing.
    row->click();
    EXPECT_EQ(stand.production->confirmations().box(ProductionConfirmation::referenceBatch), nullptr) << "no new question";
    EXPECT_EQ(sheet->drawButton()->confirmationDialog(), nullptr) << "Check again asks no price";
    ASSERT_TRUE(waitUntil([&] { return model.savedWork().confirmedCallReceipts().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(stand.confirmedDraws(), (QStringList{operation, operation})) << "checked under the op id sent";
    EXPECT_EQ(stand.ledger().keys(), QStringList{operation}) << "charged once";
    waitForQuietStandIn(stand.started.qa);
}
