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
#include "tests/app/service/SeededStreet.h"

#include <gtest/gtest.h>

#include <QAccessible>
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
        StoryChatWorkspaceView *workspace = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFilmFromPalette(program, QStringLiteral("The Orchard in Winter"), workspace));
        ASSERT_TRUE(waitUntil([&] { return !workspace->state().messages().empty() && !workspace->state().busy(); }, 30s));
        StoryChatStageRow *frames = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
                if (row->stage() == StoryChatStage::frames && row->isEnabled())
                    frames = row;
            }
            return frames != nullptr;
        }, 30s));
        QTest::mouseClick(frames, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            m_production = workspace->stagePane()->productionView();
            return m_production && m_production->isVisible() && m_production->summaryBar()
                && m_production->summaryBar()->primaryButton();
        }, 30s));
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
    // The card's clip button shows the storyboard's price; the project engine is set to ask the same, and its
    // confirmation is up.
    void fill(RoadProgram &program) override
    {
        ASSERT_TRUE(waitUntil([&] { return card() && cardPrice().has_value() && clip()->isEnabled(); }, 30s))
            << (card() ? clip()->text().toStdString() : std::string("no card"));
        (void)program.qa().controlRequest("POST", QStringLiteral("/__scene-starts"),
            QJsonDocument(QJsonObject{{QStringLiteral("prices"), QJsonObject{{QStringLiteral("video"), *cardPrice()}}}})
                .toJson(QJsonDocument::Compact));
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
    // Check again sends the kept call: no price is asked, no question opens.
    void checkAgain() override
    {
        const size_t quotes = priceAsks();
        clip()->click();
        EXPECT_TRUE(waitUntil([&] { return !kept(); }, 30s));
        EXPECT_EQ(priceAsks(), quotes) << "Check again asked a price";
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
    size_t priceAsks() const
    {
        size_t asks = 0;
        for (const QJsonObject &arguments : program->qa().toolArguments(QLatin1String("start_scene_generation"))) {
            if (arguments.value(QStringLiteral("confirm")) == QJsonValue(false))
                ++asks;
        }
        return asks;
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

const std::vector<RoadRow> &batchTableRoads()
{
    static const std::vector<RoadRow> rows{
        {"a frames batch of two scenes", [] { return std::make_unique<BatchTableFramesRoad>(); }},
        {"a web scene card clip", [] { return std::make_unique<BatchTableWebCardClipRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsBatchProgramService, batchTableRoads);
