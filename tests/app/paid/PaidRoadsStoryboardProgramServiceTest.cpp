// The storyboard's paid roads in the paid roads' table: each pressed through its own widgets, from the root view of
// the program as main() starts it on the seeded stand-in, in every ending of a confirmed call, the figures read from
// the stand-in's ledger of the road.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardFoot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/SceneInspector.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/workspace/CastCardHoverActions.h"
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/NewStoryboardWizard.h"
#include "tests/app/service/SeededStreet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// --- Storyboard creation: the wizard's create button over a creation the stand-in prices at 12.5 credits (the figure
// asked and sent, fraction and all); after a refusal the next creation goes under a new operation id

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
        (void)qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"createCost": 12.5})");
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
    // A refusal spends the operation id: the creation asked for again is confirmed under a new one.
    bool sendsAgainAfterRefusal() const override { return true; }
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
    // The one question, the service's price, once up: no "Write the script?" before it (the price is asked first).
    void writeTheScriptAndWaitForThePrice()
    {
        QMessageBox *price = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            price = m_foot->confirmation();
            return price && price->isVisible() && price->objectName() != QLatin1String("newStoryboardConfirm");
        }, 30s)) << "the one question is the service's price";
        ASSERT_EQ(price->objectName(), QStringLiteral("newStoryboardConfirmPrice"));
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

// --- A scene paid action: the web scene card's clip tool "Extend forward", priced on its button (the stand-in steered
// to 12.4 credits), confirmed in its question; the road of every paid production button of the storyboard

class StoryboardTableScenePaidActionRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_production_action"); }
    // A fractional price: the button, its question, the expected cost and the charge are all 12.4.
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__paid-actions"), R"({"prices": {"advanced_scene": {"credits": 12.4}}})");
    }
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
    QAbstractButton *heldCallButton() const override
    {
        PaidProductionButton *button = forward();
        return button && button->operation().lost() ? button->button() : nullptr;
    }
    void pressMakeAnother() override
    {
        ASSERT_NE(forward(), nullptr);
        forward()->makeAnotherButton()->click();
    }
    QString heldLineText() const override { return forward() ? forward()->errorNote()->text() : QString(); }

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

// --- A scene's preparation: Rainy Street's third scene (no clip) in its preparation log, "Prepare scene 3 · 12.5 cr"
// at the stand-in's fractional price, confirmed in its question ("Prepare for 12.5 cr"). A lost start is held for the
// film and the scene: the log of another scene opened and the third one's again still read Check again (no price
// asked anew), after a relaunch too, and Check again sends the held start. A service that answers a repeated
// operation id with its DUPLICATE error has taken the start: Check again reads it as started, never as refused.

class StoryboardTablePreparationRoad final : public Road {
public:
    explicit StoryboardTablePreparationRoad(bool repeatAnswersDuplicate = false)
        : m_repeatAnswersDuplicate(repeatAnswersDuplicate)
    {
    }
    QLatin1String tool() const override { return QLatin1String("prepare_scene"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__paid-actions"), m_repeatAnswersDuplicate
                ? R"({"prepareCredits": 12.5, "prepareRepeat": "duplicate"})" : R"({"prepareCredits": 12.5})");
    }
    void reach(RoadProgram &program) override
    {
        m_production = openStreet(program.started);
        ASSERT_NE(m_production, nullptr);
        ASSERT_NO_FATAL_FAILURE(openReport(2));
    }
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return prepare() && prepare()->isEnabled() && creditsShown(prepare()->text()); }, 30s));
        EXPECT_EQ(prepare()->text(), QStringLiteral("Prepare scene 3 · 12.5 cr"));
    }
    std::optional<double> priceShown() override { return prepare() ? creditsShown(prepare()->text()) : std::nullopt; }
    void press() override
    {
        ASSERT_NE(prepare(), nullptr);
        prepare()->click();
        QMessageBox *question = m_report ? m_report->confirmation() : nullptr;
        ASSERT_NE(question, nullptr);
        auto *confirm = question->findChild<QPushButton *>(QStringLiteral("SceneAgentReport.confirmation.prepare"));
        ASSERT_NE(confirm, nullptr);
        ASSERT_EQ(creditsShown(confirm->text()), priceShown()) << "the question names the price on the button";
        confirm->click();
    }
    bool answered() override
    {
        return waitUntil([&] { return m_report && named("SceneAgentReport.preparation.started") != nullptr; }, 30s);
    }
    bool showsLost() override
    {
        if (!waitUntil([&] { return m_report && held() && !m_report->report().preparation().starting(); }, 30s))
            return false;
        // Another scene's log, then this one's again: the held start is shown again, nothing priced anew.
        const int asked = program->qa().toolCalls(QLatin1String("prepare_scene"));
        closeReport();
        openReport(3);
        EXPECT_TRUE(waitUntil([&] { return m_report && !m_report->report().preparation().loading(); }, 30s));
        closeReport();
        openReport(2);
        const bool shown = waitUntil([&] {
            return m_report && held() && prepare() && prepare()->isEnabled() && prepare()->text() == QStringLiteral("Check again")
                && m_report->report().preparation().error() == paidCallLostText();
        }, 30s);
        EXPECT_TRUE(shown) << "held " << held() << ", button " << (prepare() ? prepare()->text().toStdString() : "none")
                           << ", receipts " << program->model().savedWork().confirmedCallReceipts().size();
        // At most the other scene was priced: the held one asked nothing.
        EXPECT_LE(program->qa().toolCalls(QLatin1String("prepare_scene")), asked + 1);
        return shown;
    }
    bool pricedAgain() override
    {
        return waitUntil([&] {
            return m_report && !held() && !m_report->report().preparation().starting() && prepare() && prepare()->isEnabled()
                && creditsShown(prepare()->text());
        }, 30s);
    }
    // Held: the button sends the held start without a question, once it reads Check again.
    void checkAgain() override
    {
        EXPECT_TRUE(waitUntil([&] { return prepare() && prepare()->isEnabled() && prepare()->text() == QStringLiteral("Check again"); }, 30s));
        ASSERT_NE(prepare(), nullptr);
        prepare()->click();
        EXPECT_EQ(m_report->confirmation(), nullptr) << "nothing new to confirm";
    }
    void pressPaidAgain() override
    {
        checkAgain();
        if (QPushButton *again = prepare())
            again->click();
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override { return listedCharges(*program, "/__paid-actions", "prepareStarts", "charged"); }
    QAbstractButton *heldCallButton() const override { return held() ? prepare() : nullptr; }

private:
    bool held() const { return m_report && m_report->report().preparation().held(); }
    QWidget *named(const char *name) const { return m_report ? m_report->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr; }
    QPushButton *prepare() const { return qobject_cast<QPushButton *>(named("SceneAgentReport.preparation.prepare")); }
    // The preparation log of the film's scene at `index`, as the scene's "Preparation log" opens it.
    void openReport(size_t index)
    {
        const std::vector<StoryboardScene> &scenes = StoryboardProjects::of(program->model())->storyboardScenes();
        ASSERT_GT(scenes.size(), index);
        const StoryboardScene scene = scenes.at(index);
        m_production->state().editSheets([&](ProductionState::Sheets &fields) { fields.reportScene = scene; });
        ASSERT_TRUE(waitUntil([&] {
            SheetDialog *sheet = m_production->sheets().sheet(ProductionSheet::report);
            m_report = sheet ? sheet->findChild<SceneAgentReportView *>() : nullptr;
            return m_report != nullptr;
        }, 30s));
    }
    void closeReport()
    {
        if (SheetDialog *sheet = m_production->sheets().sheet(ProductionSheet::report))
            sheet->reject();
        EXPECT_TRUE(waitUntil([&] { return m_production->sheets().sheet(ProductionSheet::report) == nullptr; }, 10s));
        m_report = nullptr;
    }

    QPointer<StoryboardProductionView> m_production;
    QPointer<SceneAgentReportView> m_report;
    bool m_repeatAnswersDuplicate = false;
};

// --- The storyboard's "Animate All": a production batch the stand-in prices as variable (admission 40, up to 120),
// asked as such ("Confirm · from 40 cr, up to 120 cr") and sent with its admission as the expected cost. A held batch
// reads Check again on the button itself (its tile drawn in full, its name too), after a relaunch too, and the status
// line says it is held (not that the generations finished); once its check went through, the film's header no longer
// says that the answer was lost.

class StoryboardTableAnimateAllRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_production_action"); }
    void reach(RoadProgram &program) override
    {
        // Reached a second time only after a quit and a relaunch.
        m_relaunched = m_reached;
        m_reached = true;
        StoryboardProductionView *production = m_production = openStreet(program.started);
        ASSERT_NE(production, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            m_button = production->findChild<StoryboardBatchButton *>(QStringLiteral("webToolbar.batch.videos"));
            return m_button && m_button->isVisible() && !m_button->isBatchDisabled();
        }, 30s));
    }
    // Pressed: the price is asked and its question is up.
    void fill(RoadProgram &) override { ASSERT_NO_FATAL_FAILURE(askForThePrice()); }
    // The admission the question names first ("from 40 cr, up to 120 cr").
    std::optional<double> priceShown() override
    {
        static const QRegularExpression admission(QStringLiteral("from (\\d+(?:\\.\\d+)?) cr, up to (\\d+(?:\\.\\d+)?) cr"));
        const QRegularExpressionMatch match = admission.match(m_confirm ? m_confirm->text() : QString());
        if (!match.hasMatch())
            return std::nullopt;
        EXPECT_EQ(match.captured(2).toDouble(), 120) << "the question names the ceiling";
        return match.captured(1).toDouble();
    }
    void press() override
    {
        ASSERT_NE(m_confirm, nullptr);
        m_confirm->click();
    }
    bool answered() override
    {
        return waitUntil([&] {
            return m_button && m_button->controller().operation().complete() && !m_button->controller().operation().busy()
                && !held();
        }, 60s) && waitUntil([&] {
            return program->model().activityText() != paidCallLostText() && m_production
                && m_production->activityLabel()->toolTip() != paidCallLostText();
        }, 10s);
    }
    bool showsLost() override
    {
        return waitUntil([&] {
            if (!m_button)
                return false;
            const ScenePaidAction &operation = m_button->controller().operation();
            return operation.lost() && !operation.busy() && held() && m_button->isEnabled() && !m_button->isCompact()
                && m_button->priceText() == QStringLiteral("· Check again")
                && m_button->accessibleName() == QStringLiteral("Animate All · Check again");
        }, 30s) && (m_relaunched || program->model().activityText() == paidCallLostText());
    }
    bool pricedAgain() override
    {
        if (!waitUntil([&] {
                return m_button && !m_button->controller().operation().pending() && !m_button->controller().operation().busy()
                    && m_button->controller().namedCredits() && !held();
            }, 30s))
            return false;
        askForThePrice();
        return priceShown().has_value();
    }
    void checkAgain() override { m_button->click(); }
    void pressPaidAgain() override
    {
        m_button->click();
        m_button->click();
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override { return paidActionCharges(*program); }

private:
    void askForThePrice()
    {
        ASSERT_TRUE(waitUntil([&] { return m_button && m_button->isEnabled(); }, 30s));
        m_button->click();
        ASSERT_TRUE(waitUntil([&] { return m_button->confirmationDialog() != nullptr; }, 30s));
        m_confirm = nullptr;
        for (QAbstractButton *each : m_button->confirmationDialog()->buttons()) {
            if (each->text().startsWith(QStringLiteral("Confirm")))
                m_confirm = each;
        }
        ASSERT_NE(m_confirm, nullptr);
    }
    // The batch's kept receipt, other than one set aside.
    bool held() const
    {
        for (const ConfirmedCallReceipt &receipt : program->model().savedWork().confirmedCallReceipts()) {
            if (receipt.road == QLatin1String("scene.paid") && !isSetAsidePaidReceipt(receipt))
                return true;
        }
        return false;
    }

    QPointer<StoryboardBatchButton> m_button;
    QPointer<QAbstractButton> m_confirm;
    QPointer<StoryboardProductionView> m_production;
    bool m_reached = false;
    bool m_relaunched = false;
};

// --- What the roads below share: the quote question shown over the window, and whether one is.

// The priced quote question shown over the window, waited for (none after 30 s).
QuoteConfirmationView *awaitedQuestion(RoadProgram &program)
{
    QuoteConfirmationView *question = nullptr;
    (void)waitUntil([&] {
        for (QuoteConfirmationView *shown : program.started.window().findChildren<QuoteConfirmationView *>()) {
            if (shown->isVisible() && shown->quotedCredits())
                question = shown;
        }
        return question != nullptr;
    }, 30s);
    return question;
}

bool questionShown(RoadProgram &program)
{
    const QList<QuoteConfirmationView *> views = program.started.window().findChildren<QuoteConfirmationView *>();
    return std::any_of(views.begin(), views.end(), [](const QuoteConfirmationView *view) { return view->isVisible(); });
}

// The held call of a character's main picture in the open film, on its way or not.
std::optional<ConfirmedCallReceipt> heldPortrait(RoadProgram &program, const QString &character)
{
    return GenerationRuns::of(program.model())->heldCharacterPicture(character, true);
}

// A road whose paid button itself becomes Check again over its held call: pressed, the held call goes as it was with
// no question; no Make another is offered beside it.
class HeldButtonRoad : public Road {
public:
    // The paid button as it is now; none while it is not shown.
    [[nodiscard]] virtual QAbstractButton *paidButton() const = 0;
    void checkAgain() override
    {
        ASSERT_NE(paidButton(), nullptr);
        paidButton()->click();
        EXPECT_FALSE(questionShown(*program)) << "nothing new to confirm";
    }
    void pressPaidAgain() override
    {
        checkAgain();
        if (QAbstractButton *again = paidButton())
            again->click();
        EXPECT_FALSE(questionShown(*program));
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
};

// --- The inspector's clip: Rainy Street's third scene on the Video step of the film's stage pane (the production view
// embedded), its inspector's "Animate · 12.5 cr." pressed and confirmed at the start tool's price. A lost start reads
// Check again on that button (and on the scene's card), after a relaunch too, and its press sends the held start
// with no question.

class StoryboardTableInspectorClipRoad final : public HeldButtonRoad {
public:
    QLatin1String tool() const override { return QLatin1String("start_scene_generation"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"prices": {"video": 12.5}})");
    }
    void reach(RoadProgram &program) override
    {
        StoryboardProductionView *opened = openStreet(program.started);
        ASSERT_NE(opened, nullptr);
        // The stage pane's view, in a window of the main window's (gone with it at a quit).
        auto *window = new QWidget(&program.started.window(), Qt::Window);
        auto *layout = new QVBoxLayout(window);
        StoryboardProductionView::Options options;
        options.embeddedStage = QStringLiteral("videos");
        m_view = new StoryboardProductionView(&program.model(), opened->project(), options, window);
        layout->addWidget(m_view);
        window->resize(1400, 900);
        window->show();
        m_view->state().editStage([](ProductionState::Stage &shown) { shown.activeStage = QStringLiteral("videos"); });
        ASSERT_TRUE(waitUntil([&] { return m_view->sceneList() && m_view->sceneList()->card(kScene); }, 30s));
        ShellRequests::of(program.model())->setInspectorVisible(false);
        m_view->sceneList()->card(kScene)->openButton()->click();
        ASSERT_TRUE(waitUntil([&] { return clip() != nullptr; }, 30s));
    }
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return clip() && clip()->text() == QString::fromUtf8("Animate · 12.5 cr."); }, 30s))
            << (clip() ? clip()->text().toStdString() : "no button");
    }
    std::optional<double> priceShown() override
    {
        static const QRegularExpression price(QStringLiteral("· (\\d+(?:\\.\\d+)?) cr\\.$"));
        const QRegularExpressionMatch match = price.match(clip() ? clip()->text() : QString());
        return match.hasMatch() ? std::optional(match.captured(1).toDouble()) : std::nullopt;
    }
    void press() override
    {
        ASSERT_NE(clip(), nullptr);
        clip()->click();
        QuoteConfirmationView *question = awaitedQuestion(*program);
        ASSERT_NE(question, nullptr) << program->model().activityText().toStdString();
        ASSERT_EQ(question->quotedCredits(), priceShown()) << "the question names the price on the button";
        question->confirm();
    }
    bool answered() override
    {
        return waitUntil([&] { return !kept() && !starts().isEmpty() && clip() && clip()->text() != QStringLiteral("Check again"); }, 30s);
    }
    bool showsLost() override
    {
        return waitUntil([&] {
            return kept() && clip() && clip()->text() == QStringLiteral("Check again") && clip()->isEnabled()
                && !paidReceiptOnItsWay(&program->model().savedWork(), kept()->id);
        }, 30s);
    }
    bool pricedAgain() override
    {
        return waitUntil([&] { return !kept() && clip() && clip()->isEnabled() && priceShown().has_value(); }, 30s);
    }
    QAbstractButton *paidButton() const override { return clip(); }
    // Check again on the clip's button once the start is held (not while it is on its way).
    QAbstractButton *heldCallButton() const override
    {
        const std::optional<ConfirmedCallReceipt> held = kept();
        TessaryButton *button = clip();
        return held && button && button->text() == QStringLiteral("Check again") && button->isEnabled()
                && !paidReceiptOnItsWay(&program->model().savedWork(), held->id)
            ? button
            : nullptr;
    }
    std::vector<Charge> charges() override
    {
        std::vector<Charge> found;
        for (const QJsonValue &start : starts()) {
            const QJsonObject entry = start.toObject();
            found.push_back({entry.value(QStringLiteral("op_id")).toString(), entry.value(QStringLiteral("charged")).toDouble()});
        }
        return found;
    }

private:
    static constexpr QLatin1String kScene{"scene-street-3"};
    TessaryButton *clip() const
    {
        SceneInspector *inspector = m_view ? m_view->sceneInspector() : nullptr;
        return inspector && inspector->isVisible() ? inspector->rowButton(SceneToolButton::Id::clip) : nullptr;
    }
    std::optional<ConfirmedCallReceipt> kept() const
    {
        const std::optional<QString> film = StoryboardProjects::of(program->model())->selectedStoryboardID();
        return film ? GenerationRuns::of(program->model())->heldSceneMedia(*film, kScene, StoryboardMediaType::video)
                    : std::nullopt;
    }
    QJsonArray starts() const { return program->shown("/__scene-starts").value(QStringLiteral("starts")).toArray(); }

    QPointer<StoryboardProductionView> m_view;
};

// --- A cast card's portrait: the first character card of Rainy Street, its Generate pressed, the service's price of
// 12.4 credits asked in the question and sent. The stand-in links the picture on its plain http listener, as
// `make run` starts it: the portrait is attached to the character. A lost draw reads Check again on the card's own
// button, which asks for the held call again with no question.

class StoryboardTableCastPortraitRoad final : public HeldButtonRoad {
public:
    QLatin1String tool() const override { return QLatin1String("generate_image"); }
    void steer(QAService &qa) override { steerPortraits(qa); }
    static void steerPortraits(QAService &qa)
    {
        const QString media = qa.httpBase().toString(QUrl::StripTrailingSlash) + QStringLiteral("/media");
        qa.setScenario(QJsonObject{{QStringLiteral("generationPrice"), 12.4}, {QStringLiteral("generatedMediaBase"), media}});
    }
    void reach(RoadProgram &program) override
    {
        StoryboardProductionView *production = openStreet(program.started);
        ASSERT_NE(production, nullptr);
        m_panel = production->webLayout()->castPanel();
        ASSERT_TRUE(waitUntil([&] { return m_panel->isVisible() && !m_panel->characterCards().isEmpty(); }, 30s));
        // The first character without a main picture; after a relaunch the same one again.
        if (m_character.isEmpty()) {
            for (StoryboardCastCard *card : m_panel->characterCards()) {
                if (m_character.isEmpty() && !card->character().imageURL)
                    m_character = card->character().id;
            }
        }
        ASSERT_FALSE(m_character.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return generate() != nullptr; }, 30s)) << "the card offers Generate";
    }
    void fill(RoadProgram &) override { ASSERT_NO_FATAL_FAILURE(askForThePrice()); }
    std::optional<double> priceShown() override { return m_quote ? m_quote->quotedCredits() : std::nullopt; }
    void press() override
    {
        ASSERT_NE(m_quote, nullptr);
        m_quote->confirm();
    }
    bool answered() override
    {
        const auto kept = [&] { return heldPortrait(*program, m_character).has_value(); };
        return waitUntil([&] { return attached() && !kept(); }, 60s)
            && !program->model().activityText().contains(QStringLiteral("could not be attached"));
    }
    bool showsLost() override
    {
        return waitUntil([&] {
            return held() && generate() && generate()->accessibleName() == QStringLiteral("Check again");
        }, 30s);
    }
    bool pricedAgain() override
    {
        const auto kept = [&] { return heldPortrait(*program, m_character).has_value(); };
        if (!waitUntil([&] { return !kept() && generate() && generate()->accessibleName() != QStringLiteral("Check again"); }, 20s))
            return false;
        askForThePrice();
        return priceShown().has_value();
    }
    QAbstractButton *paidButton() const override { return generate(); }
    // A Create call kept across a quit is asked for again once the program is connected after its launch.
    bool settledAtLaunch() const override { return true; }
    void steerWithoutOperationID(QAService &qa) override
    {
        qa.setScenario(QJsonObject{{QStringLiteral("generateImageOpID"), false}, {QStringLiteral("generationQuoteOpID"), false}});
    }
    QAbstractButton *heldCallButton() const override { return heldPortrait(*program, m_character) ? generate() : nullptr; }
    // The film's header says the draw is held (the latest update).
    bool showsHeldLine() const override
    {
        return GenerationRuns::of(program->model())->isKeptCallText(program->model().activityText());
    }
    std::vector<Charge> charges() override { return keyedCharges(*program, "/__generation", "charges", "cost"); }

    // The card's generate button (sparkles) as it is now; none while the card shows none.
    QAbstractButton *generate() const
    {
        StoryboardCastCard *shown = card();
        CastCardHoverActions *actions = shown ? shown->hoverActions() : nullptr;
        if (!actions)
            return nullptr;
        for (QAbstractButton *button : actions->buttons()) {
            if (button->objectName() == QLatin1String("sparkles"))
                return button;
        }
        return nullptr;
    }
    // The character has its main picture.
    bool attached() const
    {
        for (const StoryboardCharacter &character : StoryboardProjects::of(program->model())->storyboardCharacters()) {
            if (character.id == m_character)
                return character.imageURL.has_value();
        }
        return false;
    }
private:
    StoryboardCastCard *card() const
    {
        if (!m_panel)
            return nullptr;
        for (StoryboardCastCard *each : m_panel->characterCards()) {
            if (each->character().id == m_character)
                return each;
        }
        return nullptr;
    }
    // The draw's call is held with its answer lost (not on its way).
    bool held() const
    {
        const std::optional<ConfirmedCallReceipt> kept = heldPortrait(*program, m_character);
        return kept && !paidReceiptOnItsWay(&program->model().savedWork(), kept->id);
    }
    void askForThePrice()
    {
        ASSERT_TRUE(waitUntil([&] { return generate() && generate()->isEnabled(); }, 30s));
        generate()->click();
        m_quote = awaitedQuestion(*program);
        ASSERT_NE(m_quote, nullptr) << program->model().activityText().toStdString();
    }

    QPointer<StoryboardCastPanel> m_panel;
    QPointer<QuoteConfirmationView> m_quote;
    QString m_character;
};

const std::vector<RoadRow> &storyboardRoads()
{
    static const std::vector<RoadRow> rows{
        {"storyboard creation", [] { return std::make_unique<StoryboardTableCreationRoad>(); }},
        {"a scene clip on the project engine", [] { return std::make_unique<StoryboardTableSceneStartRoad>(); }},
        {"a scene paid action", [] { return std::make_unique<StoryboardTableScenePaidActionRoad>(); }},
        {"a scene preparation", [] { return std::make_unique<StoryboardTablePreparationRoad>(); }},
        {"a scene preparation whose repeat answers DUPLICATE", [] { return std::make_unique<StoryboardTablePreparationRoad>(true); }},
        {"animate all", [] { return std::make_unique<StoryboardTableAnimateAllRoad>(); }},
        {"a cast card portrait", [] { return std::make_unique<StoryboardTableCastPortraitRoad>(); }},
        {"the inspector's clip", [] { return std::make_unique<StoryboardTableInspectorClipRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsStoryboardProgramService, storyboardRoads);

const RoadRow &tessary::test::productionActionRoadOfTheStoryboardTable()
{
    static const RoadRow row{"a film's production action", [] { return std::make_unique<StoryboardTableScenePaidActionRoad>(); }};
    return row;
}

const std::vector<RoadRow> &tessary::test::sceneRoadsOfTheStoryboardTable()
{
    static const std::vector<RoadRow> rows{
        {"the inspector's clip", [] { return std::make_unique<StoryboardTableInspectorClipRoad>(); }},
        {"a scene preparation", [] { return std::make_unique<StoryboardTablePreparationRoad>(); }},
    };
    return rows;
}

const std::vector<RoadRow> &tessary::test::heldButtonRoadsOfTheStoryboardTable()
{
    static const std::vector<RoadRow> rows{
        {"a cast card's portrait", [] { return std::make_unique<StoryboardTableCastPortraitRoad>(); }},
    };
    return rows;
}

// A portrait paid for whose attachment the film refuses (one edit_character refused) is kept in My work and offered on
// its card: "Attach the drawn picture" puts that picture in place, nothing drawn, asked or charged again.
TEST(PaidRoadsStoryboardProgramService, APortraitThatCouldNotBeAttachedIsOfferedOnItsCardWithNoNewCharge)
{
    StoryboardTableCastPortraitRoad road;
    RoadProgram program;
    road.program = &program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        StoryboardTableCastPortraitRoad::steerPortraits(qa);
        qa.steer("/__storyboard-editing", QJsonObject{{QStringLiteral("refused"), QJsonObject{{QStringLiteral("edit_character"), 1}}}});
    }));
    ASSERT_NO_FATAL_FAILURE(road.reach(program));
    ASSERT_NO_FATAL_FAILURE(road.fill(program));
    EXPECT_EQ(road.priceShown(), std::optional(12.4));
    const size_t assetsBefore = program.model().library().assets().size();
    ASSERT_NO_FATAL_FAILURE(road.press());

    ASSERT_TRUE(waitUntil([&] {
        return road.generate() && road.generate()->accessibleName() == QStringLiteral("Attach the drawn picture");
    }, 60s)) << program.model().activityText().toStdString();
    EXPECT_FALSE(road.attached());
    EXPECT_GT(program.model().library().assets().size(), assetsBefore) << "kept in My work";
    EXPECT_TRUE(program.model().activityText().contains(QStringLiteral("at no new charge")))
        << program.model().activityText().toStdString();
    ASSERT_EQ(road.charges().size(), 1u);

    road.generate()->click();
    EXPECT_FALSE(questionShown(program)) << "nothing to confirm";
    ASSERT_TRUE(waitUntil([&] { return road.attached(); }, 30s)) << program.model().activityText().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return road.generate() && road.generate()->accessibleName() != QStringLiteral("Attach the drawn picture");
    }, 10s));
    int confirmed = 0;
    for (const QJsonObject &arguments : program.qa().toolArguments(QLatin1String("generate_image")))
        confirmed += arguments.value(QStringLiteral("confirm")) == QJsonValue(true) ? 1 : 0;
    EXPECT_EQ(confirmed, 1) << "drawn once";
    EXPECT_EQ(road.charges().size(), 1u) << "charged once";
    EXPECT_EQ(road.charges().front().credits, 12.4);
}

// A scene's clip on the project engine whose confirmed start the engine answers {"accepted": false}: it started and
// charged nothing. That is what the program says, in its own words, at once or from Activity's Check again of a start
// whose first answer was lost on the way; no raw answer shows on the page, in Activity or on the Create pages; nothing
// stays held; neither balance moves.
TEST(PaidRoadsStoryboardProgramService, AStartTheEngineDidNotTakeSaysNothingWasChargedAndHoldsNothing)
{
    for (const bool lostFirst : {false, true}) {
        SCOPED_TRACE(lostFirst ? "lost, then checked from Activity" : "answered at once");
        StoryboardTableSceneStartRoad road;
        RoadProgram program;
        ASSERT_NO_FATAL_FAILURE(openRoad(road, program));
        const auto balances = [&] {
            return std::pair{program.shown("/__scene-starts").value(QStringLiteral("balance")).toDouble(),
                program.shown("/__billing").value(QStringLiteral("balance")).toDouble()};
        };
        const auto before = balances();
        (void)program.qa().controlRequest("POST", QStringLiteral("/__scene-starts"),
            QJsonDocument(QJsonObject{{QStringLiteral("declineStarts"), lostFirst ? 2 : 1}}).toJson());
        if (lostFirst)
            program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
        ASSERT_NO_FATAL_FAILURE(road.press());
        SavedWork &saved = program.model().savedWork();
        if (lostFirst) {
            ASSERT_TRUE(road.showsLost()) << program.model().generationState().text.toStdString();
            ActivityView activity(program.model());
            const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
            ASSERT_EQ(cards.size(), 1);
            auto *check = cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
            ASSERT_NE(check, nullptr);
            check->click();
            ASSERT_TRUE(waitUntil([&] { return saved.confirmedCallReceipts().empty() && saved.sendingReceiptIDs().isEmpty(); }, 30s));
            EXPECT_EQ(program.model().activityText(), paidCallNotStartedText());
        } else {
            ASSERT_TRUE(waitUntil([&] { return program.model().generationState() == GenerationState::failed(paidCallNotStartedText()); }, 30s))
                << program.model().generationState().text.toStdString();
            EXPECT_EQ(program.model().activityText(), paidCallNotStartedText());
        }
        EXPECT_EQ(program.model().activityText(), QStringLiteral("Vemaris did not start it; nothing was charged."));
        EXPECT_TRUE(saved.confirmedCallReceipts().empty()) << "settled by the engine's answer: nothing held";

        // No raw answer anywhere a person reads it.
        const auto raw = [](const QString &text) { return text.contains(u'{') || text.contains(QStringLiteral("accepted")); };
        EXPECT_FALSE(raw(program.model().generationState().text)) << program.model().generationState().text.toStdString();
        EXPECT_FALSE(raw(program.model().activityText()));
        for (const AppTool page : {AppTool::image, AppTool::video, AppTool::music}) {
            CreateControls *controls = openCreatePage(program, page);
            ASSERT_NE(controls, nullptr);
            EXPECT_FALSE(raw(controls->runLineLabel()->text())) << controls->runLineLabel()->text().toStdString();
        }
        size_t confirmed = 0;
        for (const QJsonObject &call : confirmedCallsOf(program, QLatin1String("start_scene_generation")))
            confirmed += call.value(QStringLiteral("kind")) == QJsonValue(QStringLiteral("video")) ? 1 : 0;
        EXPECT_EQ(confirmed, lostFirst ? 2u : 1u) << "the held start asked for once more, nothing new";
        EXPECT_TRUE(road.charges().empty()) << "nothing started";
        EXPECT_EQ(balances(), before) << "nothing charged";
    }
}

const std::vector<FollowedRoad> &tessary::test::followedRoadsOfTheStoryboardTable()
{
    static const std::vector<FollowedRoad> roads{
        {"scene.paid", {"a film's production action", [] { return std::make_unique<StoryboardTableScenePaidActionRoad>(); }}},
        {"scene.start", {"the inspector's clip", [] { return std::make_unique<StoryboardTableInspectorClipRoad>(); }}},
        {"scene.prepare", {"a scene preparation", [] { return std::make_unique<StoryboardTablePreparationRoad>(); }}},
        {"storyboard.create", {"storyboard creation", [] { return std::make_unique<StoryboardTableCreationRoad>(); }}},
    };
    return roads;
}
