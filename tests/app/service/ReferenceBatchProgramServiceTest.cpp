// Board references drawn over the model of the program put together as main() puts it together, signed in to the
// stand-in with a film open whose board proposes three references: the batch prices them as one total and draws
// them with one charge each; a batch made again after a restart resumes its stored request without a second charge or
// a new price question; a changed price stops the run at the first item and the storyboard is read again; a run under
// another account than the one that priced it is refused and sends nothing, and so is a run whose proposals left the
// board since.
// The draw panel prices one proposal on its button, draws it once confirmed and stops waiting at the first check that
// finds the picture on the board.
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/ScenePaidReceipts.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>

using namespace tessary;
using namespace tessary::test;

namespace {

QJsonObject proposal(const char *name, const char *prompt, int scene)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("prompt"), QString::fromUtf8(prompt)},
        {QStringLiteral("asset_type"), QStringLiteral("prop")}, {QStringLiteral("scene_indices"), QJsonArray{scene}}};
}

// The program on the stand-in with the film "f1" open, its board proposing three references.
struct BoardOnStandIn : ProgramOnStandIn {
    BoardOnStandIn()
    {
        const QJsonObject board{{QStringLiteral("cards"),
                                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")},
                                        {QStringLiteral("title"), QStringLiteral("Bakery")},
                                        {QStringLiteral("image_url"), QStringLiteral("https://media.vemaris.com/bakery.png")}}}},
            {QStringLiteral("slots"),
                QJsonArray{proposal("Tram", "An old green tram with lit windows", 2),
                    proposal("Shop sign", "A hand-painted sign dripping with rain", 3),
                    proposal("Umbrella", "A red umbrella, half open", 1)}}};
        steer("/__storyboard", {{QStringLiteral("films"),
                                   QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                                       {QStringLiteral("title"), QStringLiteral("Harbour")},
                                       {QStringLiteral("board"), board},
                                       {QStringLiteral("scenes"),
                                           QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("a")}}}}}}}});
        steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
        projects = StoryboardProjects::of(*program->model());
        run(projects->loadStoryboardProjects());
        for (const StoryboardProject &project : projects->storyboardProjects()) {
            if (project.id == u"f1")
                run(projects->selectStoryboard(project));
        }
    }

    [[nodiscard]] QJsonObject ledger() const { return shown("/__paid-actions")[QStringLiteral("ledger")].toObject(); }
    [[nodiscard]] int confirmed() const
    {
        int count = 0;
        for (const QJsonObject &arguments : service.toolArguments(QLatin1String("storychat_production_action"))) {
            if (arguments[QStringLiteral("action")] == QLatin1String("generate_reference")
                && arguments[QStringLiteral("confirm")] == true)
                ++count;
        }
        return count;
    }
    [[nodiscard]] std::vector<StoryboardReferenceSlot> proposals() const
    {
        return projects->storyboardReferenceBoard().referenceSlots;
    }

    StoryboardProjects *projects = nullptr;
};

} // namespace

TEST(ReferenceBatchProgramService, ThreeProposalsPricedAsOneTotalAreChargedOnceEach)
{
    BoardOnStandIn stand;
    ASSERT_EQ(stand.proposals().size(), 3u);
    ReferenceSlotsBatch batch(*stand.program->model());
    ASSERT_TRUE(run(batch.quote(stand.proposals(), QStringLiteral("flux"), QStringLiteral("f1"))))
        << batch.failure().value_or(QString()).toStdString();
    ASSERT_EQ(batch.items().size(), 3u);
    EXPECT_EQ(batch.totalCredits(), 30);
    EXPECT_FALSE(batch.failure().has_value());
    EXPECT_EQ(referenceBatchSummary(qsizetype(batch.items().size()), batch.totalCredits(), QStringLiteral("en")),
        QStringLiteral("3 references · 30 cr"));
    EXPECT_TRUE(stand.ledger().isEmpty());
    for (const ReferenceSlotsBatch::Item &item : batch.items())
        EXPECT_FALSE(item.target.contains(QChar(u'\0')));

    run(batch.run());
    EXPECT_EQ(batch.done(), 3);
    EXPECT_FALSE(batch.failure().has_value());
    const QJsonObject ledger = stand.ledger();
    ASSERT_EQ(ledger.size(), 3);
    QStringList drawn;
    for (const QJsonValue &charge : ledger) {
        EXPECT_EQ(charge[QStringLiteral("action")], QStringLiteral("generate_reference"));
        EXPECT_EQ(charge[QStringLiteral("credits")], 10);
        EXPECT_EQ(charge[QStringLiteral("parameters")][QStringLiteral("image_provider")], QStringLiteral("flux"));
        drawn << charge[QStringLiteral("parameters")][QStringLiteral("suggestion")][QStringLiteral("name")].toString();
    }
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("Shop sign"), QStringLiteral("Tram"), QStringLiteral("Umbrella")}));
    EXPECT_EQ(stand.confirmed(), 3);
    // The storyboard was read again: the proposals are pictures on the board now.
    EXPECT_TRUE(stand.proposals().empty());
    EXPECT_EQ(stand.projects->storyboardReferenceBoard().cards.size(), 4u);
    EXPECT_TRUE(scenePaidReceipts(*stand.program->model()).empty());
}

TEST(ReferenceBatchProgramService, ABatchMadeAgainAfterARestartResumesWithoutASecondChargeOrQuestion)
{
    BoardOnStandIn stand;
    // The turns keep running while the first batch follows them.
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1000}});
    std::vector<StoryboardReferenceSlot> one{stand.proposals().front()};
    auto *first = new ReferenceSlotsBatch(*stand.program->model());
    ASSERT_TRUE(run(first->quote(one, std::nullopt, QStringLiteral("f1"))));
    auto running = first->run();
    // Quit only once the charge's answer is in the receipt (its turn): quitting while the answer is still on its way
    // makes the next start ask again with the same operation, which is sound but sends a second confirmed call.
    AppModel &model = *stand.program->model();
    const auto answered = [&] {
        const std::vector<ConfirmedCallReceipt> kept = scenePaidReceipts(model);
        return kept.size() == 1 && holdsTurn(kept.front());
    };
    ASSERT_TRUE(waitUntil([&] { return stand.ledger().size() == 1 && answered(); }, std::chrono::seconds(20)));
    // The program quits: the batch goes and stops following; the confirmed receipt stays.
    delete first;
    ASSERT_TRUE(waitUntil([&] { return model.savedWork().sendingReceiptIDs().isEmpty(); }, std::chrono::seconds(20)));
    const QString charged = stand.ledger().begin().key();
    ASSERT_EQ(scenePaidReceipts(model).size(), 1u);

    // Made again: its pricing finds the held draw and checks it in place of a new price question, nothing asked.
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
    ReferenceSlotsBatch second(*stand.program->model());
    EXPECT_FALSE(run(second.quote(one, std::nullopt, QStringLiteral("f1")))) << "no question over a held draw";
    ASSERT_EQ(second.items().size(), 1u);
    EXPECT_FALSE(second.items().front().action->pending());
    EXPECT_EQ(second.done(), 1);
    EXPECT_FALSE(second.busy());
    EXPECT_EQ(stand.ledger().keys(), QStringList{charged});
    EXPECT_EQ(stand.confirmed(), 1);
    EXPECT_TRUE(scenePaidReceipts(model).empty());
}

TEST(ReferenceBatchProgramService, AChangedPriceStopsTheRunAtTheFirstItemAndTheStoryboardIsReadAgain)
{
    BoardOnStandIn stand;
    ReferenceSlotsBatch batch(*stand.program->model());
    ASSERT_TRUE(run(batch.quote(stand.proposals(), std::nullopt, QStringLiteral("f1"))));
    stand.steer("/__paid-actions", {{QStringLiteral("priceChangeOnce"), QJsonObject{{QStringLiteral("generate_reference"), 14}}}});
    const int readsBefore = stand.service.toolCalls(QLatin1String("read_reference_board"));
    run(batch.run());
    EXPECT_EQ(batch.done(), 0);
    ASSERT_TRUE(batch.failure().has_value());
    EXPECT_TRUE(batch.failure()->contains(QLatin1String("14"))) << batch.failure()->toStdString();
    EXPECT_EQ(stand.confirmed(), 1);
    EXPECT_TRUE(stand.ledger().isEmpty());
    EXPECT_GT(stand.service.toolCalls(QLatin1String("read_reference_board")), readsBefore);
    EXPECT_FALSE(batch.busy());
}

TEST(ReferenceBatchProgramService, ARunUnderAnotherAccountThanThePricingOneIsRefused)
{
    BoardOnStandIn stand;
    ReferenceSlotsBatch batch(*stand.program->model());
    ASSERT_TRUE(run(batch.quote(stand.proposals(), std::nullopt, QStringLiteral("f1"))));
    const int sentBefore = stand.service.toolCalls(QLatin1String("storychat_production_action"));

    // Another account signs in between the price and the run.
    LibraryState &library = stand.program->model()->library();
    ASSERT_FALSE(library.connectedAccounts().empty());
    ConnectedAccountProfile other = library.connectedAccounts().begin()->second;
    other.accountID = QStringLiteral("someone-else");
    library.setConnectedAccount(other.providerID, other);

    run(batch.run());
    EXPECT_EQ(batch.failure(), QStringLiteral("Sign in again to draw these references."));
    EXPECT_TRUE(batch.items().empty());
    EXPECT_EQ(batch.done(), 0);
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("storychat_production_action")), sentBefore);
    EXPECT_TRUE(stand.ledger().isEmpty());
}

TEST(ReferenceBatchProgramService, ABatchWhoseProposalsLeftTheBoardSincePricingDrawsNothing)
{
    BoardOnStandIn stand;
    ReferenceSlotsBatch batch(*stand.program->model());
    ASSERT_TRUE(run(batch.quote(stand.proposals(), std::nullopt, QStringLiteral("f1"))));
    // The board is read again without the second proposal before the person confirms.
    stand.steer("/__storyboard", {{QStringLiteral("filmSlots"),
                                     QJsonObject{{QStringLiteral("f1"), QJsonArray{proposal("Tram", "An old green tram with lit windows", 2),
                                                                      proposal("Umbrella", "A red umbrella, half open", 1)}}}}});
    run(stand.projects->refreshStoryboards());
    ASSERT_EQ(stand.proposals().size(), 2u);
    const int sentBefore = stand.service.toolCalls(QLatin1String("storychat_production_action"));
    run(batch.run());
    EXPECT_EQ(batch.failure(),
        QStringLiteral("The proposals changed since they were priced. Nothing was drawn; choose them again."));
    EXPECT_TRUE(batch.items().empty());
    EXPECT_FALSE(batch.busy());
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("storychat_production_action")), sentBefore);
    EXPECT_TRUE(stand.ledger().isEmpty());
}

TEST(ReferenceBatchProgramService, TheDrawPanelPricesOneProposalAndStopsWaitingOnceItsPictureIsOnTheBoard)
{
    BoardOnStandIn stand;
    const StoryboardReferenceSlot tram = stand.proposals().front();
    ReferenceDrawPanel panel(*stand.program->model(), {QStringLiteral("f1"), tram.jsonValue(), std::nullopt, [] {}, false});
    panel.resize(360, 200);
    panel.show();
    ASSERT_NE(panel.drawButton(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel.drawButton()->priceCredits().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(panel.drawButton()->label(), QStringLiteral("Generate · 10 cr"));
    EXPECT_EQ(panel.uploadButton()->text(), QStringLiteral("Upload"));
    EXPECT_FALSE(panel.receiptKey().contains(QChar(u'\0')));
    saveUiScreenshot(panel, QStringLiteral("ReferenceDrawPanel"));

    panel.drawButton()->button()->click();
    ASSERT_TRUE(waitUntil([&] { return panel.drawButton()->confirmationDialog() != nullptr; }, std::chrono::seconds(20)));
    panel.drawButton()->dialogButton(QStringLiteral("Confirm · 10 cr"))->click();
    ASSERT_TRUE(waitUntil([&] { return panel.drawing(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(panel.drawingRow()->isVisible());
    // The picture is on the board with the read that follows the draw: the first check ends the wait.
    ASSERT_TRUE(waitUntil([&] { return !panel.drawing(); }, std::chrono::seconds(30)));
    EXPECT_EQ(panel.checks(), 1);
    EXPECT_FALSE(panel.stillWaiting());
    EXPECT_FALSE(panel.drawingRow()->isVisible());
    EXPECT_EQ(stand.ledger().size(), 1);
}
