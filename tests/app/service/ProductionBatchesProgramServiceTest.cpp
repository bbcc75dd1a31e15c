// The production view's batches in the program as main() puts it together, on the seeded stand-in: the cast panel's
// "Generate Characters" prices the missing portrait, asks with its total and queues it with exactly that approval;
// a clips batch asks "Confirm this estimate?" with the server's estimate, and its start approves exactly that
// estimate, while a start without an estimate leaves no earlier approval in force; a reference batch short of credits
// only buys its total and is asked about again with the same priced batch.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;

namespace {

QAbstractButton *buttonStartingWith(QMessageBox *question, const QString &text)
{
    for (QAbstractButton *button : question->buttons()) {
        if (button->text().startsWith(text))
            return button;
    }
    return nullptr;
}

// The production actions of `action` the stand-in heard, priced or confirmed.
int referenceDraws(const QAService &qa, const char *action, bool confirmed)
{
    int count = 0;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (arguments.value(QStringLiteral("action")).toString() == QLatin1String(action)
            && (arguments.value(QStringLiteral("confirm")).toBool() == confirmed))
            ++count;
    }
    return count;
}

// The seeded "Rainy Street" open on its production view, its cast panel's Generate Characters shown (fatal failures:
// call in ASSERT_NO_FATAL_FAILURE).
void openRainyStreetCast(StartedProgramOnStandIn &started, StoryboardProductionView *&production, StoryboardCastPanel *&panel)
{
    ASSERT_NO_FATAL_FAILURE(started.start());
    production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    ASSERT_NE(production->webLayout(), nullptr);
    panel = production->webLayout()->castPanel();
    ASSERT_TRUE(waitUntil([&] { return panel->generateAllButton()->isVisible(); }, std::chrono::seconds(30)));
}

} // namespace

TEST(ProductionBatchesProgramService, GenerateCharactersPricesTheMissingPortraitAndQueuesItWithThatApproval)
{
    StartedProgramOnStandIn started;
    StoryboardProductionView *production = nullptr;
    StoryboardCastPanel *panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRainyStreetCast(started, production, panel));
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    // Pepper has no picture: one portrait is missing.
    EXPECT_TRUE(panel->generateAllButton()->text().contains(QStringLiteral("(1)")))
        << panel->generateAllButton()->text().toStdString();
    ASSERT_TRUE(model.savedWork().storyboardBatchItems().empty());

    panel->generateAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production->confirmations().box(ProductionConfirmation::portraits) != nullptr; },
        std::chrono::seconds(30)))
        << production->state().batches().portraitsFailure.value_or(QString()).toStdString();
    const PortraitsTotal total = *production->state().batches().portraitsTotal;
    EXPECT_EQ(total.count, 1);
    EXPECT_GT(total.credits, 0);
    QMessageBox *question = production->confirmations().box(ProductionConfirmation::portraits);
    EXPECT_EQ(question->text(), QStringLiteral("Generate Characters"));
    QAbstractButton *generate = buttonStartingWith(question, QStringLiteral("Generate 1 · "));
    ASSERT_NE(generate, nullptr);
    generate->click();
    EXPECT_EQ(projects->batchApprovedCredits(), total.credits);
    ASSERT_EQ(model.savedWork().storyboardBatchItems().size(), 1u);
    EXPECT_FALSE(production->state().batches().portraitsTotal);
    waitForQuietStandIn(started.qa);
    GenerationRuns::of(model)->cancelStoryboardBatch();
}

// A portrait whose request is held (its answer lost before): Generate Characters prices and asks nothing for it; the
// batch asks for the held request again as it was sent.
TEST(ProductionBatchesProgramService, GenerateCharactersAsksNoPriceOverAHeldPortrait)
{
    StartedProgramOnStandIn started;
    StoryboardProductionView *production = nullptr;
    StoryboardCastPanel *panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRainyStreetCast(started, production, panel));
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    const std::vector<StoryboardCharacter> &characters = projects->storyboardCharacters();
    const auto pepper = std::find_if(characters.begin(), characters.end(),
        [](const StoryboardCharacter &character) { return character.name == QLatin1String("Pepper"); });
    ASSERT_NE(pepper, characters.end());
    const std::optional<QString> account = model.savedWork().paidCallAccount();
    ASSERT_TRUE(account.has_value());

    // Pepper's portrait, confirmed under its op id, its answer lost.
    ConfirmedCallReceipt held;
    held.id = QUuid::createUuid();
    held.createdAt = QDateTime::currentDateTimeUtc();
    held.providerID = model.selectedProviderID();
    held.providerName = QStringLiteral("Vemaris");
    held.toolName = QStringLiteral("generate_image");
    held.kind = CreationKind::image;
    held.prompt = pepper->appearance.trimmed().isEmpty() ? pepper->name : pepper->appearance.trimmed();
    held.operationID = QStringLiteral("op-pepper");
    held.arguments = {{QStringLiteral("prompt"), JSONValue(held.prompt)}, {QStringLiteral("confirm"), JSONValue(true)},
        {QStringLiteral("op_id"), JSONValue(QStringLiteral("op-pepper"))}};
    StoryboardAttachmentTarget target;
    target.storyboardID = *projects->selectedStoryboardID();
    target.destination = StoryboardAttachmentDestination::characterPortrait;
    target.characterUID = pepper->id;
    target.characterName = pepper->name;
    target.characterImageField = QStringLiteral("image_url");
    held.storyboardTarget = target;
    held.account = account;
    model.savedWork().keepReceipt(held);
    ASSERT_TRUE(GenerationRuns::of(model)->heldCharacterPicture(pepper->id, true).has_value());

    panel->generateAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model.savedWork().storyboardBatchItems().size() == 1u; }, std::chrono::seconds(30)))
        << "the held portrait is queued without a question";
    EXPECT_EQ(production->confirmations().box(ProductionConfirmation::portraits), nullptr) << "no price asked";
    EXPECT_FALSE(production->state().batches().portraitsTotal);
    EXPECT_EQ(projects->batchApprovedCredits().value_or(0), 0) << "nothing new approved to spend";
    waitForQuietStandIn(started.qa);
    GenerationRuns::of(model)->cancelStoryboardBatch();
}

TEST(ProductionBatchesProgramService, AClipsBatchStartsWithTheConfirmedEstimateAndNeverWithAnEarlierApproval)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("videos"); });
    ASSERT_TRUE(waitUntil([&] { return production->batchEstimate().has_value(); }, std::chrono::seconds(30)));
    const double estimate = *production->batchEstimate();
    Credits *credits = Credits::of(model);
    ASSERT_NE(credits, nullptr);

    // Short of credits: the start becomes the purchase, which brings the same question back once the balance covers
    // the batch, without pricing it again or starting anything.
    const std::optional<double> before = credits->storyChatBalance();
    credits->setStoryChatBalance(1);
    production->runStageBatch();
    QMessageBox *shortQuestion = production->confirmations().box(ProductionConfirmation::estimate);
    ASSERT_NE(shortQuestion, nullptr);
    QAbstractButton *buy = buttonStartingWith(shortQuestion, QStringLiteral("Not enough credits · Buy and shoot"));
    ASSERT_NE(buy, nullptr);
    buy->click();
    EXPECT_EQ(credits->purchaseNeed(), estimate);
    EXPECT_TRUE(credits->showingWebCredits());
    EXPECT_FALSE(production->state().batches().confirmingBatch);
    credits->setStoryChatBalance(before.value_or(estimate + 100));
    ASSERT_TRUE(waitUntil([&] { return production->confirmations().box(ProductionConfirmation::estimate) != nullptr; }));
    EXPECT_TRUE(model.savedWork().storyboardBatchItems().empty());
    EXPECT_EQ(projects->batchApprovedCredits(), std::nullopt);
    production->confirmations().box(ProductionConfirmation::estimate)->reject();
    ASSERT_TRUE(waitUntil([&] { return !production->state().batches().confirmingBatch; }));

    // Priced again after the balance changed: the confirmed start approves exactly the estimate it showed.
    StoryboardRendering *rendering = StoryboardRendering::of(model);
    ASSERT_TRUE(waitUntil([&] { return !rendering->storyboardPricingLoading() && production->batchEstimate(); },
        std::chrono::seconds(30)));
    const double shown = *production->batchEstimate();
    production->runStageBatch();
    QMessageBox *question = production->confirmations().box(ProductionConfirmation::estimate);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Confirm this estimate?"));
    EXPECT_TRUE(question->informativeText().contains(QStringLiteral(" credits · "))) << question->informativeText().toStdString();
    EXPECT_TRUE(question->informativeText().contains(QStringLiteral("Before each scene, the server will check its price")));
    QAbstractButton *go = buttonStartingWith(question, QStringLiteral("Continue with this estimate"));
    ASSERT_NE(go, nullptr) << "the seeded balance covers the clips";
    go->click();
    EXPECT_EQ(projects->batchApprovedCredits(), shown);
    EXPECT_FALSE(model.savedWork().storyboardBatchItems().empty());
    EXPECT_FALSE(production->state().batches().confirmingBatch);

    // With the rest stopped and an approval left over, a start whose price is not known approves nothing.
    waitForQuietStandIn(started.qa);
    GenerationRuns::of(model)->cancelStoryboardBatch();
    ASSERT_TRUE(model.savedWork().storyboardBatchItems().empty());
    projects->setBatchApprovedCredits(500);
    std::optional<GenerationSourceOption> provider;
    for (const GenerationSourceOption &source : rendering->storyboardGenerationSources(CreationKind::video)) {
        if (!source.isProjectEngine())
            provider = source;
    }
    // A provider's own video tool: the server prices only the project engine.
    ASSERT_TRUE(provider.has_value());
    production->state().editSources([&](ProductionState::Sources &sources) { sources.videoSourceID = provider->identity(); });
    ASSERT_EQ(production->batchEstimate(), std::nullopt);
    // Asked without a price, the question starts nothing.
    production->runStageBatch();
    QMessageBox *unpriced = production->confirmations().box(ProductionConfirmation::estimate);
    ASSERT_NE(unpriced, nullptr);
    EXPECT_EQ(unpriced->informativeText(), QStringLiteral("Estimate unavailable. Refresh prices."));
    ASSERT_EQ(unpriced->buttons().size(), 1);
    EXPECT_EQ(unpriced->buttons().front()->text(), QStringLiteral("Cancel"));
    unpriced->reject();
    production->startBatch();
    EXPECT_EQ(projects->batchApprovedCredits(), std::nullopt);
    waitForQuietStandIn(started.qa);
    GenerationRuns::of(model)->cancelStoryboardBatch();
}

// The priced reference batch never starts above a known balance: short of credits its question offers only the
// purchase of the batch's total, which draws nothing; once the balance covers it, the same question comes back with
// the same count and total (no new price asked) and its draw button.
TEST(ProductionBatchesProgramService, AReferenceBatchShortOfCreditsBuysItsTotalAndAsksAgainWithTheSameBatch)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardReferenceBoard().referenceSlots.size() == 2; },
        std::chrono::seconds(30)));

    // The board's two proposals, ticked in the suggestions sheet and handed to the batch, priced as one.
    production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; });
    SheetDialog *dialog = production->sheets().sheet(ProductionSheet::suggestions);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<ReferenceSuggestionsSheet *>(dialog->view());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->proposalTicks().size() == 2 && sheet->state().source().has_value(); }));
    for (QCheckBox *tick : sheet->proposalTicks())
        tick->click();
    ASSERT_TRUE(sheet->generateButton()->isEnabled());
    sheet->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production->confirmations().box(ProductionConfirmation::referenceBatch) != nullptr; },
        std::chrono::seconds(60)));
    const ReferenceSlotsBatch &batch = *production->referenceBatch();
    ASSERT_EQ(batch.items().size(), 2u);
    const double total = batch.totalCredits();
    ASSERT_GT(total, 0);
    const int priced = referenceDraws(started.qa, "generate_reference", false);
    production->confirmations().box(ProductionConfirmation::referenceBatch)->reject();
    ASSERT_TRUE(waitUntil([&] { return !production->state().batches().confirmingReferenceBatch; }));

    // Short: the purchase of the total is the only way on, and it draws nothing.
    Credits *credits = Credits::of(model);
    credits->setStoryChatBalance(total - 1);
    production->state().editBatches([](ProductionState::Batches &batches) { batches.confirmingReferenceBatch = true; });
    QMessageBox *shortQuestion = production->confirmations().box(ProductionConfirmation::referenceBatch);
    ASSERT_NE(shortQuestion, nullptr);
    EXPECT_EQ(shortQuestion->findChild<QAbstractButton *>(QStringLiteral("referenceBatchConfirm")), nullptr);
    QAbstractButton *buy = buttonStartingWith(shortQuestion, QStringLiteral("Not enough credits · Buy and shoot"));
    ASSERT_NE(buy, nullptr);
    buy->click();
    EXPECT_EQ(credits->purchaseNeed(), total);
    EXPECT_TRUE(credits->showingWebCredits());
    EXPECT_FALSE(production->state().batches().confirmingReferenceBatch);
    EXPECT_FALSE(batch.busy());
    EXPECT_EQ(referenceDraws(started.qa, "generate_reference", true), 0) << "nothing drawn by the purchase";

    // Bought: the same priced batch is asked about again, with its draw button.
    credits->setStoryChatBalance(total);
    ASSERT_TRUE(waitUntil([&] { return production->confirmations().box(ProductionConfirmation::referenceBatch) != nullptr; }));
    QMessageBox *again = production->confirmations().box(ProductionConfirmation::referenceBatch);
    EXPECT_EQ(batch.items().size(), 2u);
    EXPECT_EQ(batch.totalCredits(), total);
    EXPECT_EQ(referenceDraws(started.qa, "generate_reference", false), priced) << "no new price asked";
    auto *draw = again->findChild<QAbstractButton *>(QStringLiteral("referenceBatchConfirm"));
    ASSERT_NE(draw, nullptr);
    EXPECT_TRUE(draw->text().startsWith(QStringLiteral("Draw 2 references · "))) << draw->text().toStdString();
    EXPECT_EQ(buttonStartingWith(again, QStringLiteral("Not enough credits")), nullptr);
    again->reject();
    EXPECT_EQ(referenceDraws(started.qa, "generate_reference", true), 0);
    waitForQuietStandIn(started.qa);
}
