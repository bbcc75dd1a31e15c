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

std::optional<QString> accountScope(RoadProgram &program)
{
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(program.model());
    return hub ? hub->accountScope() : std::nullopt;
}

// Another account of the stand-in signed in as a person does it: Settings › Connections, Disconnect on the connected
// service, then Connect with its key, the stand-in answering for `account` from then on (fatal failures: call in
// ASSERT_NO_FATAL_FAILURE).
void signInAs(RoadProgram &program, const char *account)
{
    const std::optional<QString> before = accountScope(program);
    program.qa().controlRequest("POST", QStringLiteral("/__workspace"),
        QJsonDocument(QJsonObject{{QStringLiteral("accountID"), QString::fromLatin1(account)}}).toJson());
    AppController &controller = program.started.program->controller();
    controller.openSettingsWindow(QStringLiteral("connections"));
    SettingsWindow *window = controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    auto *tab = window->findChild<ConnectionsView *>();
    ASSERT_NE(tab, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    std::optional<QUuid> service;
    for (ProviderRow *row : tab->rows()) {
        if (!service && row->disconnectButton()->isVisible()) {
            service = row->provider().id;
            row->disconnectButton()->click();
        }
    }
    ASSERT_TRUE(service.has_value()) << "a connected service";
    ASSERT_TRUE(waitUntil([&] { return !accountScope(program); }, 20s)) << "signed out";
    ProviderRow *disconnected = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ProviderRow *row : tab->rows()) {
            if (row->provider().id == *service && row->actionButton()->isVisible() && row->actionButton()->isEnabled())
                disconnected = row;
        }
        return disconnected != nullptr;
    }, 20s));
    disconnected->actionButton()->click();
    ProviderConnectionView *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<ProviderConnectionView *>()) != nullptr; }, 20s));
    sheet->keyField()->setText(program.qa().key());
    emit sheet->keyField()->textEdited(sheet->keyField()->text());
    ASSERT_TRUE(waitUntil([&] { return sheet->connectButton()->isEnabled(); }, 10s));
    sheet->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return accountScope(program) && accountScope(program) != before; }, 30s))
        << "signed in as " << account;
    window->close();
}

// The program started again on the same folders, as main() starts it (launch tasks and all), once the account
// signed in is known.
void relaunch(RoadProgram &program)
{
    StartedProgramOnStandIn &started = program.started;
    started.program.reset();
    *program.launchTasks = true;
    AppEnvironment environment = AppEnvironment::forTests(started.folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    started.prepare(environment);
    started.program = std::make_unique<Program>(environment);
    QAOverride::of(program.model())->environmentVariable = standInQAVariables(started.qa);
    started.program->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&started.window()));
    program.model().setRequiresWelcome(false);
    program.model().setShowsFirstFilmIntro(false);
    ASSERT_TRUE(waitUntil([&] { return accountScope(program).has_value(); }, 30s));
}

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
    const std::optional<QString> accountA = accountScope(program);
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
    ASSERT_NO_FATAL_FAILURE(relaunch(program));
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
    EXPECT_EQ(accountScope(program), accountA);
    ASSERT_TRUE(waitUntil([&] {
        return program.model().savedWork().confirmedCallReceipts().empty()
            && program.model().library().assets().size() > assetsBefore;
    }, 40s)) << program.model().activityText().toStdString();
    EXPECT_EQ(confirmedPictures(program), (QStringList{operation, operation}));
    EXPECT_EQ(charges().size(), 1u) << "charged once";
}
