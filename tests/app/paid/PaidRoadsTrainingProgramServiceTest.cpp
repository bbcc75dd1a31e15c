// A director's training message in the paid roads' table (the other roads are in the other table files): the film
// screen's director card, its rules, "Teach agent", a message written in the training window and confirmed at the
// estimate it shows, pressed through the program's own widgets from the root view as main() starts it on the seeded
// stand-in, in each way a confirmed call can end, the stand-in's ledger of delivered messages saying what was charged.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/directors/AgentPassportView.h"
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/directors/AgentTrainingView.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCard.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The shown top-level window of type View, or none.
template<typename View>
View *shownWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *view = qobject_cast<View *>(top);
        if (!view)
            view = top->findChild<View *>();
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

// --- A message to the Lighthouse film's director in its training window: Send asks the price in the window's own
// confirmation ("Send and pay with credits"), the estimate shown there. A lost answer keeps the request with the lost
// text, its button reading Check again; a refusal gives the text back to the composer with the refusal shown and
// nothing pending, and the next Send asks again. After a quit the training window, opened again, offers the kept
// message with Check again.

class TrainingPaidMessageRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_send_message"); }
    // A price with a fraction: the figure read in the confirmation is the one delivered and charged.
    void steer(QAService &qa) override { qa.steer("/__workspace", QJsonObject{{"estimateValue", 12.5}}); }
    void reach(RoadProgram &program) override
    {
        StoryChatWorkspaceView *workspace = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFilmFromPalette(program, QStringLiteral("Lighthouse"), workspace));
        StoryChatDirectorCard *card = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            card = workspace->findChild<StoryChatDirectorCard *>();
            return card && card->isVisible() && card->rulesButton()->isVisible() && card->rulesButton()->isEnabled();
        }, 30s));
        card->rulesButton()->click();
        AgentPassportView *passport = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            passport = shownWindow<AgentPassportView>();
            return passport && passport->teachButton()->isEnabled();
        }, 30s));
        passport->teachButton()->click();
        ASSERT_TRUE(waitUntil([&] {
            m_training = shownWindow<AgentTrainingView>();
            return m_training && conversation().threadID() && !conversation().busy();
        }, 30s));
    }
    void fill(RoadProgram &) override
    {
        m_training->composer()->setFocus();
        m_training->composer()->setPlainText(QString::fromLatin1(kText));
        ASSERT_TRUE(confirmationShown());
    }
    std::optional<double> priceShown() override { return creditsShown(m_training->sendConfirmationText()->text()); }
    void press() override { QTest::mouseClick(m_training->confirmSendButton(), Qt::LeftButton); }
    bool answered() override
    {
        return waitUntil([&] {
            return !session().pending() && !session().running() && !conversation().busy() && !conversation().failure()
                && !session().lostMessage();
        }, 60s);
    }
    bool showsLost() override
    {
        QPushButton *resume = m_training->resumeButton();
        return waitUntil([&] { return session().lostMessage() && !session().running() && !conversation().busy(); }, 30s)
            && waitUntil([&] { return resume->isVisible() && resume->isEnabled(); })
            && resume->text() == QStringLiteral("Check again") && m_training->failureLabel()->text() == paidCallLostText();
    }
    bool pricedAgain() override
    {
        // Refused: nothing pending, the text back in the composer with the refusal, no Resume; Send asks again.
        if (!waitUntil([&] { return !session().pending() && !session().running() && conversation().failure(); }, 30s))
            return false;
        if (m_training->composer()->toPlainText() != QString::fromLatin1(kText) || m_training->resumeButton()->isVisible()
            || !m_training->failureLabel()->isVisible() || m_training->failureLabel()->text().isEmpty())
            return false;
        return confirmationShown();
    }
    void checkAgain() override { QTest::mouseClick(m_training->resumeButton(), Qt::LeftButton); }
    void pressPaidAgain() override
    {
        // The second press finds the message on its way: the button is disabled, nothing is sent a second time.
        m_training->resumeButton()->click();
        m_training->resumeButton()->click();
    }
    // A lost training message is held until Check again reads its answer.
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override
    {
        // Every delivery goes under the operation id its price was asked with.
        EXPECT_TRUE(program->qa().shown("/__workspace").value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty())
            << "a training message was delivered under an operation id that was never priced";
        return keyedCharges(*program, "/__storychat-session", "messages", "credits");
    }
    // The confirmation shows the service's estimate, and the message is delivered at it.
    bool sendsAgainAfterRefusal() const override { return true; }

private:
    static constexpr char kText[] = "Keep every shot under six seconds";

    AgentTrainingConversation &conversation() const { return m_training->conversation(); }
    StoryChatSession &session() const { return conversation().session(); }
    bool confirmationShown()
    {
        if (!waitUntil([&] { return m_training->sendButton()->isEnabled(); }, 20s))
            return false;
        QTest::mouseClick(m_training->sendButton(), Qt::LeftButton);
        return waitUntil([&] { return m_training->sendConfirmation()->isVisible() && !conversation().busy(); }, 30s);
    }

    QPointer<AgentTrainingView> m_training;
};

const std::vector<RoadRow> &trainingPaidRoads()
{
    static const std::vector<RoadRow> rows{
        {"a director's training message", [] { return std::make_unique<TrainingPaidMessageRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsTrainingProgramService, trainingPaidRoads);
