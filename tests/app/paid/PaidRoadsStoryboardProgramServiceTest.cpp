// The storyboard's paid roads in the paid roads' table: each pressed through its own widgets, from the root view of
// the program as main() starts it on the seeded stand-in, in every ending of a confirmed call, the figures read from
// the stand-in's ledger of the road.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardFoot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/NewStoryboardWizard.h"
#include "tests/app/service/SeededStreet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// --- Storyboard creation: the wizard's create button over a creation the stand-in prices at 30 credits

class StoryboardTableCreationRoad final : public Road {
public:
    ~StoryboardTableCreationRoad() override
    {
        // The wizard's style cards load their pictures through the shared pipeline: the next case starts once
        // none is on its way.
        (void)waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, 90s);
    }
    QLatin1String tool() const override { return QLatin1String("create_film"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"createCost": 30})");
    }
    void reach(RoadProgram &program) override
    {
        ASSERT_NO_FATAL_FAILURE(stageWholeForm(program.started));
        NewStoryboardView *wizard = nullptr;
        ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(program.started, wizard));
        m_wizard = wizard;
        m_foot = wizard->foot();
        ASSERT_NE(m_foot, nullptr);
    }
    // The idea typed, the create button pressed and "Write the script" chosen: the service's price is asked and its
    // question is up, its confirming button showing the price.
    void fill(RoadProgram &) override
    {
        auto *idea = qobject_cast<NewStoryboardIdeaCard *>(m_wizard->card(QStringLiteral("idea")));
        ASSERT_NE(idea, nullptr);
        idea->editor()->setFocus();
        idea->editor()->setPlainText(QStringLiteral("A lighthouse keeper's last night"));
        ASSERT_TRUE(waitUntil([&] { return m_foot->createButton()->isEnabled(); }, 20s));
        ASSERT_NO_FATAL_FAILURE(askForThePrice());
    }
    std::optional<double> priceShown() override { return m_confirm ? creditsShown(m_confirm->text()) : std::nullopt; }
    void press() override
    {
        ASSERT_NE(m_confirm, nullptr);
        m_confirm->click();
    }
    bool answered() override
    {
        StoryboardProjects *projects = StoryboardProjects::of(program->model());
        return waitUntil([&] { return projects->selectedStoryboardID().has_value() && (!m_foot || !m_foot->isSubmitting()); }, 30s);
    }
    bool showsLost() override
    {
        return waitUntil([&] { return m_foot && !m_foot->isSubmitting() && m_foot->paidCall().isLost(); }, 30s)
            && m_foot->errorLabel()->text() == paidCallLostText()
            && m_foot->createButton()->text() == program->model().localized(QStringLiteral("Check again"))
            && m_foot->createButton()->isEnabled() && m_foot->makeAnotherButton()->isVisible();
    }
    bool pricedAgain() override
    {
        if (!waitUntil([&] { return m_foot && !m_foot->isSubmitting() && !m_foot->paidCall().isLost()
                                   && m_foot->createButton()->isEnabled() && !m_foot->makeAnotherButton()->isVisible(); }, 20s))
            return false;
        askForThePrice();
        return priceShown().has_value();
    }
    void checkAgain() override { m_foot->createButton()->click(); }
    void pressPaidAgain() override
    {
        m_foot->createButton()->click();
        m_foot->createButton()->click();
    }
    void makeAnother() override
    {
        m_foot->makeAnotherButton()->click();
        ASSERT_NO_FATAL_FAILURE(writeTheScriptAndWaitForThePrice());
        m_confirm->click();
    }
    std::vector<Charge> charges() override
    {
        std::vector<Charge> found;
        for (const QJsonValue &charge : program->shown("/__storyboard").value(QStringLiteral("creationCharges")).toArray()) {
            const QJsonObject entry = charge.toObject();
            found.push_back({entry.value(QStringLiteral("op_id")).toString(), entry.value(QStringLiteral("charged")).toDouble()});
        }
        return found;
    }

private:
    void askForThePrice()
    {
        m_foot->createButton()->click();
        ASSERT_NO_FATAL_FAILURE(writeTheScriptAndWaitForThePrice());
    }
    // "Write the script?" answered; the price question that follows, once up.
    void writeTheScriptAndWaitForThePrice()
    {
        ASSERT_TRUE(waitUntil([&] { return m_foot->confirmation() && m_foot->confirmation()->isVisible()
                                       && m_foot->confirmation()->objectName() == QLatin1String("newStoryboardConfirm"); }, 10s));
        auto *write = m_foot->confirmation()->findChild<QPushButton *>(QStringLiteral("newStoryboardConfirmWrite"));
        ASSERT_NE(write, nullptr);
        write->click();
        QMessageBox *price = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            price = m_foot->confirmation();
            return price && price->isVisible() && price->objectName() == QLatin1String("newStoryboardConfirmPrice");
        }, 30s));
        m_confirm = price->findChild<QPushButton *>(QStringLiteral("newStoryboardConfirmPriceButton"));
        ASSERT_NE(m_confirm, nullptr);
    }

    QPointer<NewStoryboardView> m_wizard;
    QPointer<NewStoryboardFoot> m_foot;
    QPointer<QPushButton> m_confirm;
};

// --- A scene's clip on the project engine: the scene sheet's "Animate" / "Regenerate video", its price confirmed in
// the quote confirmation (the road of the web scene card's buttons and of every batch item on the project engine)

class StoryboardTableSceneStartRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("start_scene_generation"); }
    void reach(RoadProgram &program) override
    {
        // Reached a second time only after a quit and a relaunch.
        m_relaunched = !m_sceneUID.isEmpty();
        m_production = openStreet(program.started);
        ASSERT_NE(m_production, nullptr);
        StoryboardProjects *projects = StoryboardProjects::of(program.model());
        // The first scene whose media are not being made; after a relaunch the same scene again.
        std::optional<StoryboardScene> chosen;
        for (const StoryboardScene &scene : projects->storyboardScenes()) {
            const bool free = !projects->isSceneBusy(scene, StoryboardMediaType::image)
                && !projects->isSceneBusy(scene, StoryboardMediaType::video);
            if (!chosen && (m_sceneUID.isEmpty() ? free : scene.uid == m_sceneUID))
                chosen = scene;
        }
        ASSERT_TRUE(chosen.has_value());
        m_sceneUID = chosen->uid;
        m_sheet = openSceneSheet(*m_production, *chosen);
        ASSERT_NE(m_sheet, nullptr);
        m_sheet->body().tabBar()->button(SceneInspectorTab::media)->click();
    }
    // The clip's button pressed: the engine's price is asked and its confirmation is up.
    void fill(RoadProgram &) override { ASSERT_NO_FATAL_FAILURE(askForThePrice()); }
    std::optional<double> priceShown() override { return m_quote ? m_quote->quotedCredits() : std::nullopt; }
    void press() override
    {
        ASSERT_NE(m_quote, nullptr);
        m_quote->confirm();
    }
    bool answered() override
    {
        return waitUntil([&] { return program->model().generationState().which == GenerationState::Case::completed
                                   && !kept(); }, 30s)
            && !m_sheet->body().mediaPage()->makeAnotherButton(true)->isVisible();
    }
    bool showsLost() override
    {
        return waitUntil([&] { return kept() && animate()->text() == program->model().localized(QStringLiteral("Check again"))
                                   && animate()->isEnabled() && m_sheet->body().mediaPage()->makeAnotherButton(true)->isVisible(); }, 30s)
            && (m_relaunched || program->model().generationState() == GenerationState::failed(paidCallLostText()));
    }
    bool pricedAgain() override
    {
        if (!waitUntil([&] { return !kept() && animate()->isEnabled()
                                   && animate()->text() != program->model().localized(QStringLiteral("Check again")); }, 20s))
            return false;
        askForThePrice();
        return priceShown().has_value();
    }
    void checkAgain() override { animate()->click(); }
    void pressPaidAgain() override
    {
        animate()->click();
        animate()->click();
    }
    void makeAnother() override
    {
        m_sheet->body().mediaPage()->makeAnotherButton(true)->click();
        ASSERT_TRUE(waitUntil([&] { return !kept() && animate()->isEnabled(); }, 20s));
        ASSERT_NO_FATAL_FAILURE(askForThePrice());
        m_quote->confirm();
    }
    std::vector<Charge> charges() override
    {
        std::vector<Charge> found;
        for (const QJsonValue &start : program->shown("/__scene-starts").value(QStringLiteral("starts")).toArray()) {
            const QJsonObject entry = start.toObject();
            found.push_back({entry.value(QStringLiteral("op_id")).toString(), entry.value(QStringLiteral("charged")).toDouble()});
        }
        return found;
    }
    // A kept start is offered again on the scene's sheet (Check again), not sent at launch.
    [[nodiscard]] bool settledAtLaunch() const override { return false; }

private:
    TessaryButton *animate() const { return m_sheet->body().mediaPage()->regenerateButton(true); }
    bool kept() const
    {
        const std::optional<QString> film = StoryboardProjects::of(program->model())->selectedStoryboardID();
        return film && GenerationRuns::of(program->model())->keptSceneStart(*film, m_sceneUID, StoryboardMediaType::video);
    }
    void askForThePrice()
    {
        ASSERT_TRUE(waitUntil([&] { return animate()->isEnabled(); }, 30s)) << animate()->text().toStdString();
        animate()->click();
        m_quote = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QuoteConfirmationView *view : program->started.window().findChildren<QuoteConfirmationView *>()) {
                if (view->isVisible())
                    m_quote = view;
            }
            return m_quote != nullptr && m_quote->quotedCredits().has_value();
        }, 30s)) << program->model().activityText().toStdString();
    }

    StoryboardProductionView *m_production = nullptr;
    QPointer<SceneDetailDialog> m_sheet;
    QPointer<QuoteConfirmationView> m_quote;
    QString m_sceneUID;
    bool m_relaunched = false;
};

// --- A scene paid action: the web scene card's clip tool "Extend forward", priced on its button (the stand-in's
// 10 credits), confirmed in its question; the road of every paid production button of the storyboard

class StoryboardTableScenePaidActionRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_production_action"); }
    void reach(RoadProgram &program) override
    {
        StoryboardProductionView *production = openStreet(program.started);
        ASSERT_NE(production, nullptr);
        StoryboardFilmstrip *strip = production->webLayout()->filmstrip();
        ASSERT_TRUE(waitUntil([&] {
            m_card = qobject_cast<StoryboardWebSceneCard *>(strip->card(QStringLiteral("scene-street-1")));
            return m_card != nullptr;
        }, 30s));
        ASSERT_FALSE(m_card->clipToolsGroup()->isHidden());
        m_card->clipToolsToggle()->click();
        ASSERT_TRUE(waitUntil([&] { return forward() != nullptr; }, 30s));
    }
    // The price on the button, read from the service.
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return forward() && forward()->priceCredits().has_value(); }, 30s));
    }
    std::optional<double> priceShown() override { return forward() ? creditsShown(forward()->button()->text()) : std::nullopt; }
    // Pressed, and its question confirmed at the price it shows.
    void press() override
    {
        PaidProductionButton *button = forward();
        ASSERT_NE(button, nullptr);
        m_pressed = button;
        button->button()->click();
        ASSERT_TRUE(waitUntil([&] { return button->confirmationDialog() != nullptr; }, 20s));
        // "Confirm · <n> cr", not the one that also sets a spending rule.
        QAbstractButton *confirm = button->dialogButton(button->confirmActions().front().title);
        ASSERT_NE(confirm, nullptr);
        ASSERT_EQ(creditsShown(confirm->text()), priceShown()) << "the question names the price on the button";
        confirm->click();
    }
    bool answered() override
    {
        return waitUntil([&] {
            PaidProductionButton *button = forward();
            if (held() || !button || button->operation().busy())
                return false;
            // The button pressed shows the run started; one made anew (its tool changed with the new clip) holds
            // nothing.
            return button == m_pressed ? button->operation().complete() && button->startedNote()->isVisible()
                                       : !button->operation().pending();
        }, 60s);
    }
    bool showsLost() override
    {
        return waitUntil([&] {
            PaidProductionButton *button = forward();
            return button && held() && button->operation().lost() && !button->operation().busy()
                && button->button()->text() == QStringLiteral("Check again") && button->button()->isEnabled()
                && button->errorNote()->text() == paidCallLostText() && button->makeAnotherButton()->isVisible();
        }, 30s);
    }
    bool pricedAgain() override
    {
        return waitUntil([&] {
            PaidProductionButton *button = forward();
            return button && !held() && !button->operation().pending() && !button->operation().busy()
                && button->priceCredits().has_value() && button->button()->isEnabled()
                && button->button()->text() != QStringLiteral("Check again") && !button->makeAnotherButton()->isVisible();
        }, 30s);
    }
    void checkAgain() override
    {
        m_pressed = forward();
        forward()->button()->click();
    }
    void pressPaidAgain() override
    {
        m_pressed = forward();
        forward()->button()->click();
        forward()->button()->click();
    }
    void makeAnother() override
    {
        forward()->makeAnotherButton()->click();
        ASSERT_TRUE(pricedAgain());
        ASSERT_NO_FATAL_FAILURE(press());
    }
    std::vector<Charge> charges() override { return paidActionCharges(*program); }

private:
    PaidProductionButton *forward() const
    {
        SceneClipTools *tools = m_card ? m_card->clipTools() : nullptr;
        return tools ? qobject_cast<PaidProductionButton *>(tools->toolView(QStringLiteral("scene-street-1:extend-forward")))
                     : nullptr;
    }
    // The road's kept receipt, other than one set aside by Make another.
    bool held() const
    {
        for (const ConfirmedCallReceipt &receipt : program->model().savedWork().confirmedCallReceipts()) {
            if (receipt.road == QLatin1String("scene.paid") && !isSetAsidePaidReceipt(receipt))
                return true;
        }
        return false;
    }

    QPointer<StoryboardWebSceneCard> m_card;
    QPointer<PaidProductionButton> m_pressed;
};

const std::vector<RoadRow> &storyboardRoads()
{
    static const std::vector<RoadRow> rows{
        {"storyboard creation", [] { return std::make_unique<StoryboardTableCreationRoad>(); }},
        {"a scene clip on the project engine", [] { return std::make_unique<StoryboardTableSceneStartRoad>(); }},
        {"a scene paid action", [] { return std::make_unique<StoryboardTableScenePaidActionRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsStoryboardProgramService, storyboardRoads);
