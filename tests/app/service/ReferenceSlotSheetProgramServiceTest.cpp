// A proposed reference of the stand-alone film drawn or filled on its own, in the program as main() puts it together
// on the seeded stand-in: the storyboard "Rainy Street" opened on the storyboards screen, the cast panel's "Suggest
// references" lists the board's proposals, a proposal's "Draw or upload…" opens its slot sheet over the suggestions
// with its prompt and a priced Generate; confirmed, the picture is charged once under the quote's operation, the board
// gains its card and the proposal leaves the suggestions. Then another proposal is filled with a picture of one's own:
// one more fill_reference_slot, no charge.
#include "Tessary/app/MainWindow.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"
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
#include <QPlainTextEdit>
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
        // The film's pictures drawn with the account's own picture tool, as chosen in the provider bar (the project
        // engine names no price for one picture).
        const StoryboardRendering *rendering = StoryboardRendering::of(started.model());
        ASSERT_NE(rendering, nullptr);
        std::optional<GenerationSourceOption> picture;
        ASSERT_TRUE(waitUntil([&] {
            for (const GenerationSourceOption &source : rendering->storyboardGenerationSources(CreationKind::image)) {
                if (!source.isProjectEngine() && source.toolName == u"generate_image")
                    picture = source;
            }
            return picture.has_value();
        }, std::chrono::seconds(30)));
        production->state().editSources(
            [&picture](ProductionState::Sources &sources) { sources.imageSourceID = picture->identity(); });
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

    [[nodiscard]] QJsonObject ledger() const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__generation"))).object();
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
    const int chargesBefore = stand.ledger().value(QStringLiteral("totalCharges")).toInt();

    // "Draw or upload…" on the first proposal: its sheet over the suggestions, its prompt, a priced Generate.
    stand.suggestions()->proposalOpeners()[0]->click();
    ReferenceSlotSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = stand.slotSheet()) != nullptr && sheet->isVisible(); }));
    EXPECT_NE(stand.suggestions(), nullptr) << "the suggestions stay under it";
    EXPECT_EQ(stand.production->state().sheets().selectedReferenceSlot, proposed[0]);
    EXPECT_EQ(sheet->promptField()->toPlainText(), proposed[0].prompt);
    ASSERT_TRUE(waitUntil([&] { return sheet->generateButton()->isEnabled(); }, std::chrono::seconds(30)))
        << sheet->generateButton()->text().toStdString() << " | " << sheet->errorLabel()->text().toStdString();
    EXPECT_TRUE(sheet->generateButton()->text().startsWith(QStringLiteral("Generate · "))) << sheet->generateButton()->text().toStdString();
    saveUiScreenshot(stand.started.window(), QStringLiteral("ReferenceSlotSheet-overSuggestions"));

    // Generate: the price is asked and confirmed; one charge under the quote's operation.
    sheet->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return stand.slotSheet() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(30))) << model.activityText().toStdString();
    ASSERT_TRUE(model.generationState().quote.has_value());
    const std::optional<QString> operation = model.generationState().quote->operationID;
    ASSERT_TRUE(operation.has_value());
    GenerationRuns::of(model)->confirmQuote();
    ASSERT_TRUE(waitUntil([&] { return stand.projects->storyboardReferenceBoard().cards.size() == cardsBefore + 1; },
        std::chrono::seconds(60)))
        << model.activityText().toStdString();
    const QJsonObject ledger = stand.ledger();
    EXPECT_EQ(ledger.value(QStringLiteral("totalCharges")).toInt(), chargesBefore + 1);
    ASSERT_TRUE(ledger.value(QStringLiteral("charges")).toObject().contains(*operation))
        << QJsonDocument(ledger).toJson().toStdString();
    EXPECT_EQ(ledger.value(QStringLiteral("charges")).toObject().value(*operation).toObject().value(QStringLiteral("charges")).toInt(), 1);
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
    EXPECT_EQ(stand.ledger().value(QStringLiteral("totalCharges")).toInt(), chargesBefore + 1) << "no charge for one's own";
    EXPECT_TRUE(waitUntil([&] { return stand.suggestions() && stand.suggestions()->proposalOpeners().empty(); },
        std::chrono::seconds(30)));
    waitForQuietStandIn(stand.started.qa);
}
