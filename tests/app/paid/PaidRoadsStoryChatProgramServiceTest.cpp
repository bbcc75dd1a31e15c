// The story chat's paid message to a film's director in the paid roads' table (the other roads are in the other
// table files): written in the film screen's composer, priced in the send question, pressed through the program's
// own widgets from the root view as main() starts it on the seeded stand-in, in each way a confirmed call can end,
// the stand-in's ledger of delivered messages saying what was charged.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatComposer.h"
#include "Tessary/storychat/workspace/StoryChatRequestStatus.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// --- A message to the director of the seeded Lighthouse film: the composer's Send, its price asked in the send
// question ("Send · ≈ 4 cr", the stand-in's estimate), Send there the paid button. A lost answer keeps the request
// above the composer with the lost text, its Resume reading Check again, Make another beside it; a refusal gives the
// text back to its bubble, whose Retry asks the price again. After a quit the film screen, opened at launch, carries
// the saved request on by itself: the kept receipt goes again as it went.

class StoryChatPaidMessageRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("storychat_send_message"); }
    void reach(RoadProgram &program) override
    {
        ASSERT_NO_FATAL_FAILURE(openFilmFromPalette(program, QStringLiteral("Lighthouse"), m_workspace));
        ASSERT_TRUE(waitUntil([&] {
            return state().selected() && state().selected()->id == QLatin1String(kThread) && !state().messages().empty()
                && !state().busy();
        }, 30s));
    }
    void fill(RoadProgram &) override
    {
        StoryChatComposer *composer = m_workspace->composer();
        ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }));
        composer->field()->setFocus();
        composer->field()->setPlainText(QString::fromLatin1(kText));
        ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }));
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(questionShown());
    }
    std::optional<double> priceShown() override { return m_send ? creditsShown(m_send->text()) : std::nullopt; }
    void press() override
    {
        ASSERT_TRUE(m_send);
        QTest::mouseClick(m_send, Qt::LeftButton);
    }
    bool answered() override
    {
        return waitUntil([&] {
            return session().completedThreadID() == QLatin1String(kThread) && !session().pending() && !session().running();
        }, 60s);
    }
    bool showsLost() override
    {
        StoryChatRequestStatus *status = m_workspace->requestStatus();
        return waitUntil([&] { return session().pending() && !session().running() && session().lostMessage(); }, 30s)
            && waitUntil([&] { return status->isVisible() && status->closeOrResumeButton()->isVisible(); })
            && status->closeOrResumeButton()->text() == QStringLiteral("Check again")
            && status->errorLabel()->text() == paidCallLostText() && status->makeAnotherButton()->isVisible()
            && status->makeAnotherButton()->text() == QStringLiteral("Make another · charged again");
    }
    bool pricedAgain() override
    {
        // Refused: the text is back in its bubble with the failure, nothing held; its Retry asks the price again.
        QAbstractButton *retry = nullptr;
        if (!waitUntil([&] {
                retry = retryButton();
                return !session().pending() && state().quotingMessage() && state().quotingMessage()->failure && retry
                    && retry->isVisible();
            }, 30s))
            return false;
        if (session().lostMessage() || retry->text() != QStringLiteral("Retry"))
            return false;
        QTest::mouseClick(retry, Qt::LeftButton);
        return questionShown();
    }
    void checkAgain() override { QTest::mouseClick(m_workspace->requestStatus()->closeOrResumeButton(), Qt::LeftButton); }
    void pressPaidAgain() override
    {
        // The second press finds the message on its way: nothing is sent a second time.
        m_workspace->requestStatus()->closeOrResumeButton()->click();
        m_workspace->requestStatus()->closeOrResumeButton()->click();
    }
    void makeAnother() override
    {
        QTest::mouseClick(m_workspace->requestStatus()->makeAnotherButton(), Qt::LeftButton);
        // A new message, charged again: always asked about.
        ASSERT_TRUE(questionShown());
        QTest::mouseClick(m_send, Qt::LeftButton);
    }
    std::vector<Charge> charges() override { return keyedCharges(*program, "/__storychat-session", "messages", "credits"); }
    // The film screen carries a saved request on when it opens after a launch: the kept receipt is sent again then
    // (the same call), and its answer taken in.
    bool settledAtLaunch() const override { return true; }
    // A refused message, asked about again, goes under a new op id.
    bool sendsAgainAfterRefusal() const override { return true; }
    // The held message's Check again (the request's Resume), its Make another, and the line above them.
    QAbstractButton *heldCallButton() const override
    {
        StoryChatRequestStatus *status = m_workspace ? m_workspace->requestStatus() : nullptr;
        return status && session().lostMessage() && status->closeOrResumeButton()->isVisible()
            ? status->closeOrResumeButton()
            : nullptr;
    }
    void pressMakeAnother() override
    {
        QAbstractButton *another = m_workspace->requestStatus()->makeAnotherButton();
        ASSERT_TRUE(another->isVisible());
        QTest::mouseClick(another, Qt::LeftButton);
    }
    QString heldLineText() const override
    {
        return m_workspace ? m_workspace->requestStatus()->errorLabel()->text() : QString();
    }

private:
    static constexpr char kThread[] = "th-seed-lighthouse";
    static constexpr char kText[] = "Add a gull over the harbour";

    StoryChatWorkspaceState &state() const { return m_workspace->state(); }
    StoryChatSession &session() const { return *state().session(); }
    bool questionShown()
    {
        return waitUntil([&] {
            m_send = nullptr;
            QMessageBox *question = m_workspace->paidSendQuestion();
            for (QAbstractButton *button : question ? question->buttons() : QList<QAbstractButton *>()) {
                if (button->text().startsWith(u"Send \u00b7") && creditsShown(button->text()))
                    m_send = button;
            }
            return m_send && m_send->isVisible();
        }, 30s);
    }
    QAbstractButton *retryButton() const
    {
        auto *bubble = m_workspace->transcript()->findChild<PendingChatBubble *>();
        return bubble ? bubble->findChild<QAbstractButton *>(QStringLiteral("retry")) : nullptr;
    }

    StoryChatWorkspaceView *m_workspace = nullptr;
    QPointer<QAbstractButton> m_send;
};

const std::vector<RoadRow> &storyChatPaidRoads()
{
    static const std::vector<RoadRow> rows{
        {"a story chat message to the director", [] { return std::make_unique<StoryChatPaidMessageRoad>(); }},
    };
    return rows;
}

} // namespace

const RoadRow &tessary::test::storyChatMessageRoadOfItsTable()
{
    return storyChatPaidRoads().front();
}

TESSARY_PAID_ROADS_TABLE(PaidRoadsStoryChatProgramService, storyChatPaidRoads);
