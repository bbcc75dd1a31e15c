// A paid call is its account's: the Create screen's picture confirmed under one account of the stand-in, its answer
// lost, is neither offered nor sent while another account is signed in (switched as a person does, in Settings ›
// Connections: Disconnect, then Connect with a key), nor by the launch after a quit; once the first account signs
// in again, the kept call goes once under its own operation id and is charged once.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The operation ids of the confirmed picture calls, in the order the stand-in heard them.
QStringList confirmedPictures(RoadProgram &program)
{
    QStringList ids;
    for (const QJsonObject &arguments : program.qa().toolArguments(QLatin1String("generate_image"))) {
        if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
            ids << arguments.value(QStringLiteral("op_id")).toString();
    }
    return ids;
}

// Activity's card of the kept call offers no Check again.
bool activityOffersNoCheckAgain(RoadProgram &program)
{
    ActivityView activity(program.model());
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    return cards.size() == 1 && !cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
}

} // namespace

TEST(PaidRoadsAccountsProgramService, ACreateCallLostUnderOneAccountIsSentOnlyUnderThatAccountOnce)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start());
    const std::optional<QString> accountA = paidAccountScope(program);
    ASSERT_TRUE(accountA.has_value());
    CreateControls *controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);

    // Create → image → Confirm under account A, its answer lost.
    controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    ASSERT_TRUE(waitUntil([&] {
        return controls->createButton()->isEnabled() && creditsShown(controls->createButton()->text()).has_value();
    }, 20s)) << controls->createButton()->text().toStdString();
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    controls->createButton()->click();
    QuoteConfirmationView *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QuoteConfirmationView *view : program.started.window().findChildren<QuoteConfirmationView *>()) {
            if (view->isVisible())
                question = view;
        }
        return question != nullptr;
    }, 20s));
    question->confirm();
    ASSERT_TRUE(waitUntil([&] { return controls->checkAgainButton()->isVisible(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return confirmedPictures(program).size() == 1; }, 30s)) << "the call reached the stand-in";
    const QString operation = confirmedPictures(program).front();
    const auto charges = [&] { return keyedCharges(program, "/__generation", "charges", "cost"); };
    ASSERT_EQ(charges().size(), 1u) << "the stand-in made it and charged it";
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);
    EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().front().account, accountA);

    // Account B signed in: no Check again, on the Create page or in Activity, and nothing sent.
    ASSERT_NO_FATAL_FAILURE(signInAs(program, "acct-b"));
    EXPECT_TRUE(waitUntil([&] { return !controls->checkAgainButton()->isVisible(); }, 10s)) << "offered to B";
    EXPECT_TRUE(activityOffersNoCheckAgain(program));
    EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u) << "kept for A";
    EXPECT_EQ(confirmedPictures(program).size(), 1) << "nothing sent under B";

    // Quit and started again while B is signed in: the launch sends nothing of A's.
    ASSERT_NO_FATAL_FAILURE(relaunchSignedIn(program));
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1; }, 10s));
    controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->checkAgainButton()->isVisible());
    EXPECT_TRUE(activityOffersNoCheckAgain(program));
    EXPECT_TRUE(program.model().savedWork().sendingReceiptIDs().isEmpty());
    EXPECT_EQ(confirmedPictures(program).size(), 1) << "nothing sent at B's launch";

    // A again: the kept call goes once, under A's operation id, and brings its one charge's picture.
    const size_t assetsBefore = program.model().library().assets().size();
    ASSERT_NO_FATAL_FAILURE(signInAs(program, "acct-1"));
    EXPECT_EQ(paidAccountScope(program), accountA);
    ASSERT_TRUE(waitUntil([&] {
        return program.model().savedWork().confirmedCallReceipts().empty()
            && program.model().library().assets().size() > assetsBefore;
    }, 40s)) << program.model().activityText().toStdString();
    EXPECT_EQ(confirmedPictures(program), (QStringList{operation, operation}));
    EXPECT_EQ(charges().size(), 1u) << "charged once";
}
