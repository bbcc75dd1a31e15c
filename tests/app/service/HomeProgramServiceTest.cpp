// The home screen in the program put together on the stand-in: a signed-in program opens on it, with the
// service's trends and the creation tiles; a message typed there is handed to the chat, which opens; a trend card
// opens its sheet over the window.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(HomeProgramService, ASignedInProgramOpensOnHomeWhoseMessageGoesToTheChatAndWhoseTrendOpensItsSheet)
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{{}, [tls](AppEnvironment &environment) {
                                                         environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
                                                         environment.makeNetworkAccess = [tls](QObject *parent) {
                                                             return new TestCATrustingNetwork(tls, parent);
                                                         };
                                                     },
        {}});
    Program &program = *standIn.program;
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    RootView &root = program.window().root();
    auto *home = qobject_cast<HomeView *>(root.detail());
    ASSERT_NE(home, nullptr) << (root.detail() ? root.detail()->objectName().toStdString() : "none");
    EXPECT_EQ(home->objectName(), QStringLiteral("HomeView"));
    EXPECT_EQ(home->creationTiles().size(), 4u);
    ASSERT_TRUE(waitUntil([&] { return !home->trendCards().empty(); }, std::chrono::seconds(20))) << "the service's trends";

    // A trend opens its sheet over the window.
    home->trendCards().front()->click();
    TrendSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *shown = binding->sheet() ? qobject_cast<TrendSheet *>(binding->sheet()->view()) : nullptr)
                sheet = shown;
        }
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    sheet->window()->close();
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (binding->sheet())
                return false;
        }
        return true;
    }));

    // A message goes to the chat.
    EXPECT_FALSE(home->sendButton()->isEnabled());
    home->composer()->setText(QStringLiteral("  Ideas for a film about a lighthouse  "));
    ASSERT_TRUE(home->sendButton()->isEnabled());
    home->sendButton()->click();
    auto *chat = GeneralChat::GeneralChatController::of(model);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }));
    const bool handed = chat->handoff().has_value() || waitUntil([&] { return !chat->handoff(); }, std::chrono::seconds(1));
    EXPECT_TRUE(handed);
}
