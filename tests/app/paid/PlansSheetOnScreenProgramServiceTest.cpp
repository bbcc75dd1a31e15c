// "Plans and credits" on a 1,600 × 1,000 screen (the process's screen, set by its platform's configuration): a lost
// upgrade whose check cannot read the plan at first leaves the sheet on "Checking your plan…" with Check again, and
// the whole sheet, that line and its button stay within the screen, where the mouse presses Check again.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

TEST(PlansSheetOnScreen, AHeldChangeAndItsCheckAgainStayWithinTheScreenAndThePartThatGrowsScrolls)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1600, 1000));
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        (void)qa.controlRequest("POST", QStringLiteral("/__purchases"),
            R"({"activePlan":"basic","subscriptionOutcome":"confirm","failOfferReadsAfterChange":2})");
    }));
    MainWindow &window = program.started.window();
    window.resize(1400, 900);
    window.move(0, 50);
    PlansSheet *sheet = openPlansSheet(program);
    ASSERT_NE(sheet, nullptr);
    PlanPurchase &purchase = sheet->purchase();
    // The plan rows are made again whenever the offer is read again: the button is looked up each time.
    const auto proButton = [&]() -> TessaryButton * {
        for (const auto &row : sheet->plansTab()->planRows()) {
            if (row.planID == u"pro")
                return row.button;
        }
        return nullptr;
    };
    ASSERT_NE(proButton(), nullptr);

    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_TRUE(waitUntil([&] { return proButton() && proButton()->isEnabled(); }, 20s));
    proButton()->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = sheet->changeConfirmation()) != nullptr; }, 10s));
    for (QAbstractButton *button : question->buttons()) {
        if (question->buttonRole(button) == QMessageBox::AcceptRole)
            button->click();
    }

    const QScreen *screen = window.QWidget::screen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    TessaryButton *checkAgain = sheet->plansTab()->checkAgainButton();
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(waitUntil([&] { return purchase.canCheckAgain() && checkAgain->isVisible(); }, 30s));
        // Laid out and placed: the sheet within the screen, the held change's line at its top with its button.
        ASSERT_TRUE(waitUntil([&] { return room.contains(sheet->window()->frameGeometry()); }, 10s))
            << sheet->window()->frameGeometry().y() << " + " << sheet->window()->frameGeometry().height();
        EXPECT_TRUE(room.contains(globalRect(checkAgain)));
        EXPECT_LT(globalRect(sheet->plansTab()->checkingLine()).top(), globalRect(sheet->tabScroll()).top())
            << "the held change's line is above what scrolls";
        // What a mouse finds at the button's middle is the button, and its press checks again.
        const QPoint middle = globalRect(checkAgain).center();
        EXPECT_EQ(QApplication::widgetAt(middle), checkAgain);
        QTest::mouseClick(checkAgain, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return !purchase.checking(); }, 30s));
    EXPECT_EQ(purchase.offer()->currentPlanKey, QStringLiteral("pro"));
    EXPECT_EQ(program.shown("/__purchases").value(QStringLiteral("changesApplied")).toInt(), 1);
    EXPECT_TRUE(program.model().savedWork().confirmedCallReceipts().empty());
}
