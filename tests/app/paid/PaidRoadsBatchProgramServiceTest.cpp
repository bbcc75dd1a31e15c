// A production batch and the web scene card in the paid roads' table: each pressed through its own widgets, from the
// root view of the program as main() starts it on the seeded stand-in, in each way a confirmed call can end, the
// stand-in's ledger of scene starts saying what was charged.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/storychat/workspace/StoryChatDock.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/SeededStreet.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QJsonArray>
#include <QMessageBox>
#include <QPointer>

#include <memory>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The stand-in's ledger of project-engine scene starts: each operation id charged once.
std::vector<Charge> batchTableSceneStarts(RoadProgram &program)
{
    return listedCharges(program, "/__scene-starts", "starts", "charged");
}

// The quote confirmation shown over the window once it has its price; none otherwise.
QuoteConfirmationView *batchTableQuoteShown(RoadProgram &program)
{
    for (QuoteConfirmationView *view : program.started.window().findChildren<QuoteConfirmationView *>()) {
        if (view->isVisible() && view->quotedCredits())
            return view;
    }
    return nullptr;
}

// --- A frames batch of two scenes: the seeded Orchard in Winter on the film screen, its Frames step's "Draw 2
// missing frames" priced at the storyboard's 4 credits a frame, "Confirm this estimate?" answered with Continue. Each
// item's start goes under that one approval, with no question of its own; a lost item stops the batch, which then
// offers Check again (the kept call, alone: the other item is then started and charged once).

class BatchTableFramesRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("start_scene_generation"); }
    void reach(RoadProgram &program) override
    {
        m_relaunched = m_reached;
        m_reached = true;
        // The film screen on that film, from the palette; then its Frames row.
        StoryboardProductionView *production = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFramesStep(program, QStringLiteral("The Orchard in Winter"), production));
        m_production = production;
    }
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return !action().disabled && creditsShown(label()); }, 30s)) << label().toStdString();
        EXPECT_EQ(action().label, QStringLiteral("Draw 2 missing frames"));
    }
    std::optional<double> priceShown() override { return creditsShown(label()); }
    // "Confirm this estimate?" for the total on the button, answered with Continue: the only question of the batch.
    void press() override
    {
        // A button that is working (a spinner while the batch is priced again after a refusal) takes no press yet.
        ASSERT_TRUE(waitUntil([&] { return button()->isEnabled(); }, 30s)) << label().toStdString();
        button()->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = m_production->confirmations().box(ProductionConfirmation::estimate)) != nullptr; }, 30s));
        EXPECT_TRUE(question->informativeText().contains(QStringLiteral("8 credits"))) << question->informativeText().toStdString();
        QAbstractButton *go = nullptr;
        for (QAbstractButton *each : question->buttons()) {
            if (each->text() == QLatin1String("Continue with this estimate"))
                go = each;
        }
        ASSERT_NE(go, nullptr);
        go->click();
    }
    // Both frames started; no item asked a price of its own on the way. The approval of the batch lasts as long as the
    // program runs: after a relaunch the item still to start asks its own price (its share), which is confirmed.
    bool answered() override
    {
        int asked = 0;
        const bool done = waitUntil([&] {
            if (QuoteConfirmationView *quote = batchTableQuoteShown(*program)) {
                ++asked;
                EXPECT_EQ(quote->quotedCredits(), 4.0) << "the item's own price";
                quote->confirm();
            }
            return program->model().savedWork().storyboardBatchItems().empty() && !anyKept()
                && program->model().generationState().which != GenerationState::Case::running;
        }, 40s);
        EXPECT_EQ(asked, m_relaunched ? 1 : 0) << "an item of the confirmed batch asked its price again";
        return done;
    }
    bool showsLost() override
    {
        return waitUntil([&] {
            return anyKept() && action().label == QStringLiteral("Check again") && !action().disabled
                && action().hint == paidCallLostText() && !action().price;
        }, 30s) && program->model().savedWork().storyboardBatchItems().size() == 2;
    }
    // Refused for sure: nothing held, the batch waits with its items to be priced anew when it goes on.
    bool pricedAgain() override
    {
        return waitUntil([&] {
            return program->model().generationState().which == GenerationState::Case::failed && !anyKept()
                && action().label == QStringLiteral("Continue batch") && !action().disabled
                && program->model().savedWork().confirmedCallReceipts().empty();
        }, 20s);
    }
    void checkAgain() override { button()->click(); }
    void pressPaidAgain() override
    {
        button()->click();
        button()->click();
    }
    // The batch itself offers none: a kept item's start is made anew from the scene's own sheet or card.
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    size_t callsPerPress() const override { return 2; }
    // The lost item, the same call again, then the other item.
    size_t confirmedCallsAfterLost() const override { return 3; }
    size_t confirmedCallsAfterRelaunch() const override { return 3; }
    // Each item is charged its own share of the total shown.
    double charged(double shown) const override { return shown / 2; }
    std::vector<Charge> charges() override { return batchTableSceneStarts(*program); }

private:
    StepSummaryActionButton *button() const { return m_production->summaryBar()->primaryButton(); }
    const StepSummaryBarModel::Action &action() const { return button()->action(); }
    QString label() const { return action().label + action().price.value_or(QString()); }
    bool anyKept() const
    {
        for (const ConfirmedCallReceipt &receipt : program->model().savedWork().confirmedCallReceipts()) {
            if (receipt.road == QLatin1String("scene.start"))
                return true;
        }
        return false;
    }

    QPointer<StoryboardProductionView> m_production;
    bool m_reached = false;
    bool m_relaunched = false;
};

// --- The web scene card's clip: Rainy Street's third scene (a frame, no clip) in the web-style editor, its clip
// button priced on the card, the project engine's price confirmed in the quote confirmation. While the start is kept
// the card's clip button is Check again (no price asked) with Make another beside it.

class BatchTableWebCardClipRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("start_scene_generation"); }
    void reach(RoadProgram &program) override
    {
        m_relaunched = m_reached;
        m_reached = true;
        StoryboardProductionView *production = openStreet(program.started);
        ASSERT_NE(production, nullptr);
        ASSERT_NE(production->webLayout(), nullptr);
        m_strip = production->webLayout()->filmstrip();
        ASSERT_TRUE(waitUntil([&] { return card() != nullptr && card()->isVisible(); }, 30s));
    }
    // The card's clip button shows the project engine's own price (the stand-in's 12.5, a tenth the storyboard's
    // estimate does not have), with no pointer ever over the card; pressed, its confirmation asks that price.
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return card() && cardPrice().has_value() && clip()->isEnabled(); }, 30s))
            << (card() ? clip()->text().toStdString() : std::string("no card"));
        EXPECT_EQ(m_cardPrice, 12.5) << clip()->text().toStdString();
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(clip())->text(QAccessible::Name).contains(QStringLiteral("12.5")))
            << "a screen reader hears the figure too";
        ASSERT_NO_FATAL_FAILURE(askForThePrice());
        EXPECT_EQ(priceShown(), m_cardPrice) << "the confirmation asks the price the card showed";
    }
    std::optional<double> priceShown() override { return m_quote ? m_quote->quotedCredits() : std::nullopt; }
    void press() override
    {
        ASSERT_NE(m_quote, nullptr);
        m_quote->confirm();
    }
    bool answered() override
    {
        return waitUntil([&] {
            return program->model().generationState().which == GenerationState::Case::completed && !kept() && card()
                && !card()->makeAnotherButton(true)->isVisible() && clip()->text() != QStringLiteral("Check again");
        }, 30s);
    }
    bool showsLost() override
    {
        if (!waitUntil([&] {
                return kept() && card() && clip()->text() == QStringLiteral("Check again")
                    && card()->makeAnotherButton(true)->isVisible() && card()->hintLine()->text() == paidCallLostText()
                    && !program->model().generationState().isBusy() && !program->model().showingQuote();
            }, 30s))
            return false;
        // The run has ended: Check again and Make another are offered at once, to a screen reader as much as to the
        // mouse, without the pointer passing over the card first.
        const bool offered = waitUntil([&] {
            return clip()->isEnabled() && card()->makeAnotherButton(true)->isEnabled() && enabledForScreenReader(clip())
                && enabledForScreenReader(card()->makeAnotherButton(true));
        }, 5s);
        EXPECT_TRUE(offered) << "Check again " << clip()->isEnabled() << ", Make another "
                             << card()->makeAnotherButton(true)->isEnabled();
        return offered && (m_relaunched || program->model().generationState() == GenerationState::failed(paidCallLostText()));
    }
    // Refused for sure: the refusal shows, nothing is held, and the clip button prices anew.
    bool pricedAgain() override
    {
        if (!waitUntil([&] {
                return program->model().generationState().which == GenerationState::Case::failed && !kept() && card()
                    && clip()->isEnabled() && clip()->text() != QStringLiteral("Check again");
            }, 20s))
            return false;
        askForThePrice();
        return priceShown().has_value();
    }
    // Check again sends the kept call: no price is asked of the person, no question opens (one would stay open, as
    // nothing answers it; the cards' own price asks go on meanwhile and say nothing of it).
    void checkAgain() override
    {
        clip()->click();
        EXPECT_TRUE(waitUntil([&] { return !kept(); }, 30s));
        EXPECT_FALSE(program->model().showingQuote()) << "Check again asked a price";
        EXPECT_EQ(batchTableQuoteShown(*program), nullptr);
    }
    void pressPaidAgain() override
    {
        clip()->click();
        clip()->click();
    }
    void makeAnother() override
    {
        card()->makeAnotherButton(true)->click();
        ASSERT_TRUE(waitUntil([&] { return !kept() && clip()->isEnabled() && clip()->text() != QStringLiteral("Check again"); }, 20s));
        ASSERT_NO_FATAL_FAILURE(askForThePrice());
        m_quote->confirm();
    }
    std::vector<Charge> charges() override { return batchTableSceneStarts(*program); }

private:
    static bool enabledForScreenReader(QWidget *widget)
    {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        return node && !node->state().disabled && !node->state().invisible;
    }
    StoryboardWebSceneCard *card() const
    {
        return m_strip ? qobject_cast<StoryboardWebSceneCard *>(m_strip->card(QStringLiteral("scene-street-3"))) : nullptr;
    }
    QAbstractButton *clip() const { return card()->clipButton(); }
    // The credits after the clip button's "·"; none before the card has a price.
    std::optional<double> cardPrice()
    {
        const QString text = clip()->text();
        const qsizetype dot = text.lastIndexOf(QChar(0x00B7));
        bool ok = false;
        const double price = dot < 0 ? 0 : text.mid(dot + 1).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        m_cardPrice = price;
        return price;
    }
    bool kept() const
    {
        const std::optional<QString> film = StoryboardProjects::of(program->model())->selectedStoryboardID();
        return film
            && GenerationRuns::of(program->model())->keptSceneStart(*film, QStringLiteral("scene-street-3"), StoryboardMediaType::video);
    }
    void askForThePrice()
    {
        ASSERT_TRUE(waitUntil([&] { return clip()->isEnabled(); }, 30s)) << clip()->text().toStdString();
        clip()->click();
        m_quote = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (m_quote = batchTableQuoteShown(*program)) != nullptr; }, 30s))
            << program->model().activityText().toStdString();
    }

    QPointer<StoryboardFilmstrip> m_strip;
    QPointer<QuoteConfirmationView> m_quote;
    std::optional<double> m_cardPrice;
    bool m_reached = false;
    bool m_relaunched = false;
};

// The references batch of the lighthouse film: a draw row's question confirmed, each item drawn under its own op id,
// charged in the stand-in's ledger of paid actions. A lost item stops the batch; its row then reads Check again and
// sends the held draw as it was, with no price asked and no question, then the other item under the confirmation
// given. After a relaunch the row finds the held draw again and checks it alone; the other proposal is then drawn from
// its own card, asked and confirmed there.

class BatchTableReferencesRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_production_action"); }
    void steer(QAService &qa) override { proposeTwoLighthouseReferences(qa); }
    void reach(RoadProgram &program) override
    {
        m_relaunched = m_reached;
        m_reached = true;
        m_step = openLighthouseReferences(program);
        ASSERT_NE(m_step, nullptr);
        m_production = program.root().findChild<StoryboardProductionView *>();
        ASSERT_NE(m_production, nullptr);
    }
    // "Generate all proposed (2)" pressed: both proposals priced, the batch's question up with their total.
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return m_step->drawAllButton()->isVisible() && m_step->drawAllButton()->isEnabled(); }, 30s));
        EXPECT_EQ(m_step->drawAllButton()->text(), QStringLiteral("Generate all proposed (2)"));
        m_step->drawAllButton()->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = m_production->confirmations().box(ProductionConfirmation::referenceBatch)) != nullptr; }, 30s));
        for (QAbstractButton *each : question->buttons()) {
            if (each->text().startsWith(QStringLiteral("Draw ")))
                m_go = each;
        }
        ASSERT_NE(m_go, nullptr);
        m_price = creditsShown(m_go->text());
    }
    std::optional<double> priceShown() override { return m_price; }
    void press() override
    {
        ASSERT_NE(m_go, nullptr);
        m_go->click();
    }
    bool answered() override
    {
        if (m_relaunched && !drawRestFromItsCard())
            return false;
        return waitUntil([&] {
            return charges().size() == 2 && program->model().savedWork().confirmedCallReceipts().empty() && batch()
                && !batch()->busy() && !batch()->failure() && batch()->heldDraws().isEmpty();
        }, 60s);
    }
    // The batch stopped at the lost item: the row reads Check again beside the lost text, and says that it goes on
    // with the other item under the approval given (after a relaunch there is none: the held draw goes alone).
    bool showsLost() override
    {
        const QString checkAgain = m_relaunched ? QStringLiteral("Check again")
                                                : QStringLiteral("Check again, then draw 1 more as approved");
        return waitUntil([&] {
            return batch() && !batch()->busy() && m_step->drawAllButton()->text() == checkAgain
                && m_step->drawAllButton()->isEnabled() && m_step->batchFailureLine()->text() == paidCallLostText()
                && program->model().savedWork().confirmedCallReceipts().size() == 1;
        }, 30s);
    }
    // Refused for sure: nothing held, the row prices anew.
    bool pricedAgain() override
    {
        return waitUntil([&] {
            return batch() && !batch()->busy() && batch()->failure() && batch()->heldDraws().isEmpty()
                && m_step->drawAllButton()->text() == QStringLiteral("Generate all proposed (2)")
                && m_step->drawAllButton()->isEnabled() && program->model().savedWork().confirmedCallReceipts().empty();
        }, 20s);
    }
    // Check again sends the held draw with no question: none opens (one would stay open, as nothing answers it).
    void checkAgain() override
    {
        m_step->drawAllButton()->click();
        EXPECT_TRUE(waitUntil([&] { return program->model().savedWork().confirmedCallReceipts().empty() && !batch()->busy(); }, 60s));
        EXPECT_EQ(m_production->confirmations().box(ProductionConfirmation::referenceBatch), nullptr) << "Check again asked";
    }
    void pressPaidAgain() override
    {
        m_step->drawAllButton()->click();
        m_step->drawAllButton()->click();
    }
    // The batch offers none: a held draw is made anew from its proposal's own card.
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    size_t callsPerPress() const override { return 2; }
    // The lost item, the same call again, then the other item (after a relaunch, from its own card).
    size_t confirmedCallsAfterLost() const override { return 3; }
    size_t confirmedCallsAfterRelaunch() const override { return 3; }
    double charged(double shown) const override { return shown / 2; }
    std::vector<Charge> charges() override { return paidActionCharges(*program); }

private:
    ReferenceSlotsBatch *batch() const { return m_production ? m_production->referenceBatch() : nullptr; }
    // The proposal the relaunched program had no confirmation for: its card's draw, asked and confirmed.
    bool drawRestFromItsCard()
    {
        PaidProductionButton *draw = nullptr;
        if (!waitUntil([&] {
                const std::vector<ReferenceDrawPanel *> &panels = m_step->drawPanels();
                draw = panels.size() == 1 ? panels.front()->drawButton() : nullptr;
                return draw && draw->priceCredits() && draw->button()->isEnabled();
            }, 30s))
            return false;
        draw->button()->click();
        if (!waitUntil([&] { return draw->confirmationDialog() != nullptr; }, 20s))
            return false;
        QAbstractButton *confirm = draw->dialogButton(draw->confirmActions().front().title);
        if (!confirm)
            return false;
        EXPECT_EQ(creditsShown(confirm->text()), m_price.value_or(0) / 2) << "the card asks its share";
        confirm->click();
        return true;
    }

    QPointer<ReferenceStep> m_step;
    QPointer<StoryboardProductionView> m_production;
    QPointer<QAbstractButton> m_go;
    std::optional<double> m_price;
    bool m_reached = false;
    bool m_relaunched = false;
};

// The references batch and a proposal's own card draw one picture: a batch item whose answer was lost is held on the
// card too (Check again, no price asked), one check from the card settles it for both, and it is charged once.
TEST(PaidRoadsSeamsProgramService, AReferenceBatchItemLostThenItsCardPressedIsChargedOnce)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start(proposeTwoLighthouseReferences));
    ReferenceStep *step = openLighthouseReferences(program);
    ASSERT_NE(step, nullptr);
    // The step makes its grid again whenever the board or what the service offers for it changes: the card is looked
    // up anew on each turn until its draw has its price.
    QPointer<ReferenceDrawPanel> card;
    ASSERT_TRUE(waitUntil([&] {
        card = step->drawPanels().empty() ? nullptr : step->drawPanels().front();
        return card && card->drawButton()->priceCredits().has_value() && card->drawButton()->button()->isEnabled();
    }, 30s)) << (card ? card->drawButton()->button()->text().toStdString() : std::string("no card"));
    const QString slot = referenceSuggestionID(card->setup().suggestion);
    const double shown = *card->drawButton()->priceCredits();
    const auto ledger = [&] { return program.shown("/__paid-actions").value(QStringLiteral("ledger")).toObject(); };
    const auto confirmedDraws = [&] {
        std::vector<QString> opIDs;
        for (const QJsonObject &sent : program.qa().toolArguments(QLatin1String("storychat_production_action"))) {
            if (sent.value(QStringLiteral("action")) == QStringLiteral("generate_reference")
                && sent.value(QStringLiteral("confirm")) == QJsonValue(true))
                opIDs.push_back(sent.value(QStringLiteral("op_id")).toString());
        }
        return opIDs;
    };

    // The batch of every proposal, confirmed; the first item's answer is lost and the batch stops there.
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    step->drawAllButton()->click();
    StoryboardProductionView *production = program.root().findChild<StoryboardProductionView *>();
    ASSERT_NE(production, nullptr);
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = production->confirmations().box(ProductionConfirmation::referenceBatch)) != nullptr; }, 30s));
    QAbstractButton *go = nullptr;
    for (QAbstractButton *each : question->buttons()) {
        if (each->text().startsWith(QStringLiteral("Draw ")))
            go = each;
    }
    ASSERT_NE(go, nullptr);
    go->click();
    ASSERT_TRUE(waitUntil([&] { return production->referenceBatch() && production->referenceBatch()->failure()
                                    && !production->referenceBatch()->busy(); }, 60s));
    ASSERT_EQ(confirmedDraws().size(), 1u);
    ASSERT_EQ(ledger().size(), 1) << "the stand-in drew the lost item and charged it";
    const QString charged = ledger().begin().key();
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);

    // The card of that proposal holds the same call: Check again, the price of the call sent, nothing new asked.
    ASSERT_EQ(production->referenceBatch()->items().front().slot.id(), slot);
    ASSERT_TRUE(waitUntil([&] { return card && card->drawButton()->label() == QStringLiteral("Check again")
                                    && card->drawButton()->button()->isEnabled(); }, 30s))
        << (card ? card->drawButton()->button()->text().toStdString() : std::string("the card went"));
    card->drawButton()->button()->click();
    EXPECT_EQ(card->drawButton()->confirmationDialog(), nullptr) << "Check again asks no price";
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 60s));
    EXPECT_EQ(confirmedDraws(), (std::vector<QString>{charged, charged})) << "checked under the op id sent";
    EXPECT_EQ(ledger().keys(), QStringList{charged}) << "charged once";
    EXPECT_EQ(ledger().value(charged).toObject().value(QStringLiteral("credits")).toDouble(), shown);

    // Settled everywhere: the batch's item holds nothing, and Activity lists nothing.
    for (const ReferenceSlotsBatch::Item &item : production->referenceBatch()->items())
        EXPECT_FALSE(item.action->lost());
    program.root().navigator().open(AppTool::activity);
    ActivityView *activity = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (activity = program.root().findChild<ActivityView *>()) != nullptr && activity->isVisible(); }, 30s));
    EXPECT_TRUE(activity->cards(QStringLiteral("activity.keptCall")).isEmpty());
}

// A reference draw held (the batch's first item, its answer lost), then the program quit and started again: Rainy
// Street's production view on its own, its references suggestions raised before anything learnt the film's thread.
// The held proposal's row reads Check again, not "Draw or upload…"; pressed, it sends the held draw as it was, under
// its op id, with no new price question; charged once.
TEST(PaidRoadsSeamsProgramService, AHeldDrawIsCheckedFromTheSuggestionsWithNoNewPriceQuestion)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start());
    const auto street = [&] {
        StoryboardProjects *projects = StoryboardProjects::of(program.model());
        return openStreet(program.started, [projects](StoryboardProductionView &) {
            return projects->storyboardReferenceBoard().referenceSlots.size() == 2;
        });
    };
    const auto suggestions = [](StoryboardProductionView *production) -> ReferenceSuggestionsSheet * {
        production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; });
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::suggestions);
        return dialog ? qobject_cast<ReferenceSuggestionsSheet *>(dialog->view()) : nullptr;
    };
    const auto draws = [&] {
        std::vector<QString> opIDs;
        for (const QJsonObject &sent : program.qa().toolArguments(QLatin1String("storychat_production_action"))) {
            if (sent.value(QStringLiteral("action")) == QStringLiteral("generate_reference")
                && sent.value(QStringLiteral("confirm")) == QJsonValue(true))
                opIDs.push_back(sent.value(QStringLiteral("op_id")).toString());
        }
        return opIDs;
    };
    const auto ledger = [&] { return program.shown("/__paid-actions").value(QStringLiteral("ledger")).toObject(); };

    StoryboardProductionView *production = street();
    ASSERT_NE(production, nullptr);
    ReferenceSuggestionsSheet *sheet = suggestions(production);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->proposalTicks().size(), 2u);
    for (QCheckBox *tick : sheet->proposalTicks())
        tick->click();
    ASSERT_TRUE(sheet->generateButton()->isEnabled());
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    sheet->generateButton()->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = production->confirmations().box(ProductionConfirmation::referenceBatch)) != nullptr; }, 60s));
    for (QAbstractButton *each : question->buttons()) {
        if (each->text().startsWith(QStringLiteral("Draw ")))
            each->click();
    }
    ASSERT_TRUE(waitUntil([&] { return production->referenceBatch() && production->referenceBatch()->failure()
                                    && !production->referenceBatch()->busy(); }, 60s));
    ASSERT_EQ(draws().size(), 1u);
    const QString held = draws().front();
    ASSERT_EQ(ledger().keys(), QStringList{held}) << "drawn and charged, its answer lost";
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);

    program.started.program.reset();
    *program.launchTasks = true;
    ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
    production = street();
    ASSERT_NE(production, nullptr);
    sheet = suggestions(production);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->proposalOpeners().size(), 2u);
    TessaryButton *check = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        check = nullptr;
        int drawOrUpload = 0;
        for (TessaryButton *open : sheet->proposalOpeners()) {
            if (open->text() == QStringLiteral("Check again"))
                check = open;
            drawOrUpload += open->text() == QStringLiteral("Draw or upload…") ? 1 : 0;
        }
        return check && drawOrUpload == 1 && check->isEnabled();
    }, 30s)) << "the held proposal's row reads Check again";
    check->click();
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty()
                                    && production->referenceBatch() && !production->referenceBatch()->busy(); }, 60s));
    EXPECT_EQ(production->confirmations().box(ProductionConfirmation::referenceBatch), nullptr) << "no new price question";
    EXPECT_EQ(draws(), (std::vector<QString>{held, held})) << "the draw sent before, under its op id";
    EXPECT_EQ(ledger().keys(), QStringList{held}) << "charged once";
}

// Shoot all on a service whose start takes no operation id: the seeded Night Ferry, four scenes left at 120 credits.
// The start's answer is lost and the read after it fails, so the start is held with Check again; Check again reads
// the run first and starts again only when no run took the start and scenes are still to shoot.
TEST(PaidRoadsSeamsProgramService, ShootAllsCheckAgainWithoutOperationIDReadsTheRunFirst)
{
    struct Case {
        const char *name;
        // The service lost the start before carrying it out.
        bool startUntaken;
        // The read Check again makes fails.
        bool readFails;
        size_t startsSent;
        size_t runsCharged;
        bool held;
    };
    const Case cases[] = {
        {"the run is going", false, false, 1, 1, false},
        {"no run, scenes still pending", true, false, 2, 1, false},
        {"the read fails", false, true, 1, 1, true},
    };
    static constexpr char kFerry[] = "6789a1c0f1e2d3c4b5a6978a";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RoadProgram program;
        const auto directorRuns = [&](const QJsonObject &body) {
            (void)program.qa().controlRequest("POST", QStringLiteral("/__director-runs"), QJsonDocument(body).toJson());
        };
        ASSERT_NO_FATAL_FAILURE(program.started.start([&](QAService &qa) {
            (void)qa.controlRequest("POST", QStringLiteral("/__billing"), R"({"balance":500})");
            (void)qa.controlRequest("POST", QStringLiteral("/__director-runs"), QJsonDocument(QJsonObject{
                {QStringLiteral("startTakesOpID"), false},
                {QStringLiteral("films"), QJsonObject{{QString::fromLatin1(kFerry), QJsonObject{{QStringLiteral("pending"), 4},
                    {QStringLiteral("price"), 120}, {QStringLiteral("share"), 24}, {QStringLiteral("assigned"), true}}}}}}).toJson());
        }));
        StoryChatWorkspaceView *workspace = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFilmFromPalette(program, QStringLiteral("Night Ferry"), workspace));
        StoryChatStatusPanel *panel = workspace->statusPanel();
        ASSERT_NE(panel, nullptr);
        AgentRunState &run = *workspace->state().agentRun();
        QAbstractButton *next = panel->nextStepButton();
        ASSERT_TRUE(waitUntil([&] {
            return workspace->state().agent() && run.pendingScenes() && !run.loading() && next->isEnabled()
                && next->text().startsWith(u"Shoot all") && creditsShown(next->text());
        }, 30s)) << next->text().toStdString();
        const auto shown = [&] { return program.shown("/__director-runs"); };
        const auto startsSent = [&] {
            std::vector<QJsonObject> starts;
            for (const QJsonValue &call : shown().value(QStringLiteral("calls")).toArray()) {
                if (call[QStringLiteral("action")] == QStringLiteral("start") && call[QStringLiteral("confirm")] == true)
                    starts.push_back(call.toObject());
            }
            return starts;
        };
        const auto statusReads = [&] {
            qsizetype reads = 0;
            for (const QJsonValue &call : shown().value(QStringLiteral("calls")).toArray())
                reads += call[QStringLiteral("action")] == QStringLiteral("status");
            return reads;
        };

        // The start confirmed at the price shown: its answer lost, the reads after it failing.
        program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
        directorRuns({{QStringLiteral("failStatusReads"), 1000}, {QStringLiteral("ignoreStarts"), c.startUntaken ? 1 : 0}});
        next->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = panel->shootAllQuestion()) != nullptr; }, 30s));
        QAbstractButton *shoot = nullptr;
        for (QAbstractButton *button : question->buttons()) {
            if (button->text().startsWith(u"Shoot for"))
                shoot = button;
        }
        ASSERT_NE(shoot, nullptr);
        shoot->click();
        ASSERT_TRUE(waitUntil([&] {
            return run.hasLostStart() && !run.starting() && !run.loading() && next->isEnabled()
                && next->text() == QStringLiteral("Check again");
        }, 30s)) << next->text().toStdString();
        ASSERT_EQ(startsSent().size(), 1u);
        EXPECT_FALSE(startsSent().front().contains(QStringLiteral("op_id")));
        // The held run's Check again says what it does: it asks for that start, neither shooting anew nor pricing.
        EXPECT_TRUE(next->toolTip().contains(QStringLiteral("Asks Vemaris about the run that was started before, as it "
                                                            "was sent: nothing new is shot or charged.")))
            << next->toolTip().toStdString();
        EXPECT_FALSE(next->toolTip().contains(QStringLiteral("server price"))) << next->toolTip().toStdString();

        // Check again: the run is read first (reads answer again, or still fail).
        if (!c.readFails)
            directorRuns({{QStringLiteral("failStatusReads"), 0}});
        const qsizetype readsBefore = statusReads();
        next->click();
        ASSERT_TRUE(waitUntil([&] { return statusReads() > readsBefore && !run.starting(); }, 30s));
        ASSERT_TRUE(waitUntil([&] { return !run.loading() && run.hasLostStart() == c.held; }, 30s));
        EXPECT_EQ(startsSent().size(), c.startsSent);
        EXPECT_EQ(shown().value(QStringLiteral("started")).toArray().size(), qsizetype(c.runsCharged));
        for (const QJsonValue &started : shown().value(QStringLiteral("started")).toArray())
            EXPECT_EQ(started[QStringLiteral("cost")].toDouble(), 120.0);
        if (c.held) {
            EXPECT_EQ(next->text(), QStringLiteral("Check again"));
            EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);
        } else {
            EXPECT_TRUE(waitUntil([&] { return run.isRunning(); }, 30s));
            EXPECT_TRUE(program.model().savedWork().confirmedCallReceipts().empty());
        }
    }
}

// --- A director's decision on the film screen: the seeded lighthouse film ends with a stop whose recommended option
// costs 12.5 credits; its capsule in the dock asks "Choose this option?" with the price, and the resolution goes
// through the paid call (a lost one held and listed in Activity, its capsule reading Check again and checking it
// again without a question).

class BatchTableDecisionRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_production_action"); }
    void steer(QAService &qa) override
    {
        qa.steer("/__workspace", QJsonObject{{"filmThreads", QJsonArray{QJsonObject{{"thread_id", kThread},
            {"storyboard_id", "6789a1c0f1e2d3c4b5a69788"}, {"title", "The Lighthouse Keeper"},
            {"messages", QJsonArray{
                QJsonObject{{"id", "lh-1"}, {"role", "user"}, {"content", "A keeper waits out a storm."}},
                QJsonObject{{"id", "lh-stop"}, {"role", "assistant"}, {"content", ""}, {"card_type", "agent_stop"}},
            }}}}}});
        qa.steer("/__directors", QJsonObject{{"cards", QJsonObject{{"lh-stop", QJsonObject{{"card_type", "agent_stop"},
            {"metadata", QJsonObject{{"title", "Reshoot the storm?"}, {"scene_number", 3},
                {"options", QJsonArray{QJsonObject{{"label", "Reshoot"}, {"cost_credits", 12.5}, {"primary", true}},
                    QJsonObject{{"label", "Keep it"}, {"cost_credits", 0}}}}}}}}}}});
    }
    void reach(RoadProgram &program) override
    {
        m_relaunched = m_reached;
        m_reached = true;
        if (auto *consent = program.started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
            QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
        program.root().openFilm(QString::fromLatin1(kThread));
        ASSERT_TRUE(waitUntil([&] { return (m_workspace = program.root().findChild<StoryChatWorkspaceView *>()) != nullptr
                                        && m_workspace->isVisible(); }, 30s));
        // Relaunched after a lost resolution the service carried out: the card reads resolved, which settles it.
        if (m_relaunched)
            return;
        ASSERT_TRUE(waitUntil([&] { return m_workspace->dock()->banner()->isVisible(); }, 30s));
        QTest::mouseClick(m_workspace->dock()->banner(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return capsule() != nullptr; }, 30s));
    }
    void fill(RoadProgram &) override { ASSERT_NO_FATAL_FAILURE(ask()); }
    std::optional<double> priceShown() override { return m_confirm ? creditsShown(m_confirm->text()) : std::nullopt; }
    void press() override
    {
        ASSERT_NE(m_confirm, nullptr);
        QTest::mouseClick(m_confirm, Qt::LeftButton);
    }
    bool answered() override
    {
        return waitUntil([&] {
            return decisions().open().empty() && !decisions().busyCard() && !kept()
                && program->shown("/__directors").value(QStringLiteral("resolutions")).toArray().size() == 1;
        }, 60s);
    }
    // Held: kept (Activity lists it), the card still open, the lost text shown where it is answered.
    bool showsLost() override
    {
        return waitUntil([&] {
            return kept() && !decisions().busyCard() && !decisions().open().empty()
                && (m_relaunched || decisions().error() == paidCallLostText());
        }, 60s);
    }
    // Refused for sure: nothing held, the card still open, and its option asks anew.
    bool pricedAgain() override
    {
        if (!waitUntil([&] { return decisions().error() && !decisions().busyCard() && !kept() && capsule(); }, 30s))
            return false;
        ask();
        return priceShown().has_value();
    }
    // The held option reads Check again and sends the held call again without a question.
    void checkAgain() override
    {
        ASSERT_TRUE(waitUntil([&] {
            return capsule() && capsule()->isEnabled() && !decisions().busyCard()
                && capsule()->price() == QStringLiteral("\u00b7 Check again");
        }, 30s));
        QTest::mouseClick(capsule(), Qt::LeftButton);
        EXPECT_EQ(m_workspace->decisionQuestion(), nullptr) << "a held option asks nothing";
    }
    void pressPaidAgain() override
    {
        ASSERT_NO_FATAL_FAILURE(checkAgain());
        QTest::mouseClick(capsule() ? static_cast<QWidget *>(capsule()) : m_workspace, Qt::LeftButton);
        EXPECT_EQ(m_workspace->decisionQuestion(), nullptr);
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    bool settledAtLaunch() const override { return true; }
    size_t confirmedCallsAfterRelaunch() const override { return 1; }
    std::vector<Charge> charges() override { return listedCharges(*program, "/__directors", "charges", "credits"); }

private:
    static constexpr char kThread[] = "th-seed-lighthouse";
    DirectorDecisions &decisions() const { return *m_workspace->state().decisions(); }
    bool kept() const
    {
        for (const ConfirmedCallReceipt &receipt : program->model().savedWork().confirmedCallReceipts()) {
            if (receipt.road == QLatin1String("director.stop"))
                return true;
        }
        return false;
    }
    StoryChatDecisionCapsule *capsule() const
    {
        const QList<StoryChatDecisionCard *> cards = m_workspace->dock()->cards();
        return cards.isEmpty() || cards.front()->optionButtons().isEmpty() ? nullptr : cards.front()->optionButtons().front();
    }
    // The option's capsule pressed: its question with the price.
    void ask()
    {
        m_confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] { return capsule() && capsule()->isEnabled() && !decisions().busyCard(); }, 30s));
        QTest::mouseClick(capsule(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return m_workspace->decisionQuestion() != nullptr; }, 10s));
        for (QAbstractButton *button : m_workspace->decisionQuestion()->buttons()) {
            if (button->text().startsWith(u"Reshoot"))
                m_confirm = button;
        }
        ASSERT_NE(m_confirm, nullptr);
    }

    StoryChatWorkspaceView *m_workspace = nullptr;
    QPointer<QAbstractButton> m_confirm;
    bool m_reached = false;
    bool m_relaunched = false;
};

const std::vector<RoadRow> &batchTableRoads()
{
    static const std::vector<RoadRow> rows{
        {"a director's decision option", [] { return std::make_unique<BatchTableDecisionRoad>(); }},
        {"a frames batch of two scenes", [] { return std::make_unique<BatchTableFramesRoad>(); }},
        {"a references batch of two proposals", [] { return std::make_unique<BatchTableReferencesRoad>(); }},
        {"a web scene card clip", [] { return std::make_unique<BatchTableWebCardClipRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsBatchProgramService, batchTableRoads);

const std::vector<FollowedRoad> &tessary::test::followedRoadsOfTheBatchTable()
{
    static const std::vector<FollowedRoad> roads{
        {"director.stop", {"a director's decision option", [] { return std::make_unique<BatchTableDecisionRoad>(); }}},
    };
    return roads;
}
