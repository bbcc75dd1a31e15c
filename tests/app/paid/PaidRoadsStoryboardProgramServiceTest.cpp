// The storyboard's paid roads in the paid roads' table: each pressed through its own widgets, from the root view of
// the program as main() starts it on the seeded stand-in, in every ending of a confirmed call, the figures read from
// the stand-in's ledger of the road.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardFoot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/NewStoryboardWizard.h"

#include <gtest/gtest.h>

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

const std::vector<RoadRow> &storyboardRoads()
{
    static const std::vector<RoadRow> rows{
        {"storyboard creation", [] { return std::make_unique<StoryboardTableCreationRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsStoryboardProgramService, storyboardRoads);
