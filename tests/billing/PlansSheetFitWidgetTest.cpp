// The plans sheet over a window of a 1,440 × 900 screen (the process's screen, set by its platform's configuration):
// the sheet lies within the window it is over, every plan button is inside it (scrolled to, when the plans are
// taller than the room), and the wheel over the plans scrolls them; either period keeps that shape.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tessary;
using namespace tessary::test;

namespace {

// Four plans, each with its features, as the service offers them.
const char *kFourPlans = R"({"currency":"usd","discount_percent":20,"plans":[
    {"plan":"basic","name":"Basic","monthly":{"display":"$10"},"yearly":{"per_month_display":"$8"},"credits_per_month":1000,
     "features":["Pictures","Songs","Narration"]},
    {"plan":"creator","monthly":{"display":"$20"},"yearly":{"per_month_display":"$16"},"popular":true,"credits_per_month":2500,
     "features":["Pictures","Songs","Narration","Films"]},
    {"plan":"pro","monthly":{"display":"$50"},"yearly":{"per_month_display":"$40"},"credits_per_month":7000,
     "features":["Pictures","Songs","Narration","Films","The slow queue"]},
    {"plan":"studio","name":"Studio","monthly":{"display":"$120"},"yearly":{"per_month_display":"$96"},"credits_per_month":20000,
     "features":["Pictures","Songs","Narration","Films","The slow queue","Directors"]}]})";

// Four plans as the service writes them: each with its yearly total (the yearly period shows it) and what a month
// includes, so that the cards are taller than the least a card is.
const char *kFourPlansWithYearlyTotals = R"({"currency":"usd","discount_percent":20,"plans":[
    {"plan":"basic","name":"Basic","monthly":{"display":"$10"},"yearly":{"per_month_display":"$8","total_display":"$96"},
     "credits_per_month":1000,"features":["styles","HD"],
     "includes":{"video":[{"id":"grok-video","name":"Grok video","count":80},
                          {"id":"veo31-fast","name":"Veo 3.1 Fast","count":5}],
                 "images":[{"id":"nano-banana-2","name":"Nano Banana 2","count":100}]}},
    {"plan":"creator","name":"Creator","monthly":{"display":"$20"},
     "yearly":{"per_month_display":"$16","total_display":"$192"},"popular":true,"credits_per_month":3000,
     "features":["styles","voices","hd"],"relaxed":["veo31-fast","grok-video"],
     "includes":{"video":[{"id":"grok-video","name":"Grok video","count":240},
                          {"id":"veo31-fast","name":"Veo 3.1 Fast","count":15}],
                 "images":[{"id":"nano-banana-2","name":"Nano Banana 2","count":300}],
                 "lipsync":[{"id":"lipsync","name":"Lip sync","count":90}]}},
    {"plan":"pro","name":"Pro","monthly":{"display":"$50"},"yearly":{"per_month_display":"$40","total_display":"$480"},
     "credits_per_month":10000,"features":["styles","voices","4k","priority","api"],"relaxed":["veo31-fast"],
     "includes":{"images":[{"id":"nano-banana-2","name":"Nano Banana 2","count":1500}],
                 "video":[{"id":"grok-video","name":"Grok video","count":800},
                          {"id":"veo31-fast","name":"Veo 3.1 Fast","count":50}]}},
    {"plan":"team","name":"Team","monthly":{"display":"$120"},
     "yearly":{"per_month_display":"$96","total_display":"$1,152"},"credits_per_month":30000,
     "features":["styles","voices","4k","priority","api"],"relaxed":["veo31-fast","grok-video"],
     "includes":{"video":[{"id":"grok-video","name":"Grok video","count":2400}],
                 "images":[{"id":"nano-banana-2","name":"Nano Banana 2","count":4500}]}}]})";

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Whatever layouts a change asked for, done.
void settleLayouts()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A period button as a screen reader finds it: checkable, and checked or not.
std::pair<bool, bool> accessibleChecked(QWidget *button)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
    if (!node)
        return {false, false};
    return {bool(node->state().checkable), bool(node->state().checked)};
}

// The plans sheet opened over `window` (placed at `geometry` and shown), the service offering the plans `answer`
// writes, once the plans are read (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void openOver(QWidget &window, const QRect &geometry, CreditsFixture &fixture, const char *answer, PlansSheet *&sheet,
    SheetDialog *&dialog)
{
    fixture.offer({tool("buy_subscription"), tool("manage_subscription")});
    fixture.answer("buy_subscription", answer);
    window.setGeometry(geometry);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    sheet = new PlansSheet(*fixture.model);
    dialog = new SheetDialog(&window, sheet);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(waitUntil([&] { return sheet->purchase().offer().has_value() && !sheet->purchase().loading(); }));
}

} // namespace

TEST(PlansSheetFit, TheSheetFitsTheWindowItIsOverAndItsPlansScrollInside)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1440, 900));
    const struct {
        const char *what;
        QRect window;
    } cases[] = {
        {"the whole screen", QRect(0, 0, 1440, 900)},
        {"a short window low on the screen", QRect(100, 300, 1200, 560)},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        CreditsFixture fixture;
        QWidget window;
        PlansSheet *sheet = nullptr;
        SheetDialog *dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(openOver(window, each.window, fixture, kFourPlans, sheet, dialog));
        const auto &rows = sheet->plansTab()->planRows();
        ASSERT_EQ(rows.size(), 4u);
        const QRect room = window.geometry().intersected(QGuiApplication::primaryScreen()->availableGeometry());
        // Laid out and placed (the sheet grows to what it shows on the next turn of the event loop).
        ASSERT_TRUE(waitUntil([&] { return room.contains(dialog->frameGeometry()); }))
            << dialog->frameGeometry().y() << " + " << dialog->frameGeometry().height() << " in " << room.y() << " + "
            << room.height();
        QScrollArea *scroll = sheet->tabScroll();
        const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
        if (each.window.height() < 700)
            EXPECT_TRUE(scrolls) << "four plans are taller than 560 px";
        for (const auto &row : rows) {
            SCOPED_TRACE(row.planID.toStdString());
            scroll->ensureWidgetVisible(row.button);
            EXPECT_TRUE(globalRect(scroll->viewport()).contains(globalRect(row.button)));
            EXPECT_TRUE(globalRect(sheet).contains(globalRect(row.button)));
            EXPECT_TRUE(room.contains(globalRect(row.button)));
        }
        if (scrolls) {
            // The wheel over the plans scrolls them.
            scroll->verticalScrollBar()->setValue(0);
            const QPoint middle = scroll->viewport()->rect().center();
            QWheelEvent wheel(middle, scroll->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(scroll->viewport(), &wheel);
            EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
        }
        dialog->done(0);
    }
}

TEST(PlansSheetFit, EitherPeriodKeepsTheSheetsShapeWithEveryPlanButtonWithinReachAndThePeriodChecked)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1440, 900));
    const struct {
        const char *what;
        QRect window;
    } windows[] = {
        {"1440 x 900", QRect(0, 0, 1440, 900)},
        {"1024 x 700", QRect(0, 0, 1024, 700)},
    };
    for (const auto &each : windows) {
        SCOPED_TRACE(each.what);
        CreditsFixture fixture;
        QWidget window;
        PlansSheet *sheet = nullptr;
        SheetDialog *dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(openOver(window, each.window, fixture, kFourPlansWithYearlyTotals, sheet, dialog));
        const QRect room = window.geometry().intersected(QGuiApplication::primaryScreen()->availableGeometry());
        PlansTab &plans = *sheet->plansTab();
        QScrollArea *scroll = sheet->tabScroll();
        // Where the plans begin in the sheet, monthly: the same for the yearly period (no band opens above them).
        std::optional<int> plansTop;
        for (const bool yearly : {false, true}) {
            SCOPED_TRACE(yearly ? "yearly" : "monthly");
            if (yearly)
                QTest::mouseClick(plans.yearlyButton(), Qt::LeftButton);
            settleLayouts();
            ASSERT_TRUE(waitUntil([&] { return room.contains(dialog->frameGeometry()); }))
                << dialog->frameGeometry().y() << " + " << dialog->frameGeometry().height() << " in " << room.y()
                << " + " << room.height();
            saveUiScreenshot(*sheet, QStringLiteral("PlansSheet-%1-%2")
                                         .arg(each.window.width())
                                         .arg(yearly ? QStringLiteral("yearly") : QStringLiteral("monthly")));
            EXPECT_EQ(sheet->purchase().yearly(), yearly);

            // The chosen period is checked, on the screen and on the accessibility tree.
            EXPECT_TRUE(plans.monthlyButton()->isCheckable());
            EXPECT_TRUE(plans.yearlyButton()->isCheckable());
            EXPECT_EQ(plans.monthlyButton()->isChecked(), !yearly);
            EXPECT_EQ(plans.yearlyButton()->isChecked(), yearly);
            EXPECT_EQ(accessibleChecked(plans.monthlyButton()), std::make_pair(true, !yearly));
            EXPECT_EQ(accessibleChecked(plans.yearlyButton()), std::make_pair(true, yearly));

            // The sheet keeps its head: the period row and the plans start where they did.
            scroll->verticalScrollBar()->setValue(0);
            const int top = plans.planGrid()->mapTo(sheet, QPoint(0, 0)).y();
            if (!plansTop)
                plansTop = top;
            EXPECT_EQ(top, *plansTop);
            // The scrolling part holds the whole tab (or scrolls through it), never more than the tab.
            EXPECT_LE(scroll->viewport()->height(), plans.height());

            const auto &rows = plans.planRows();
            ASSERT_EQ(rows.size(), 4u);
            for (const auto &row : rows) {
                SCOPED_TRACE(row.planID.toStdString());
                // Each card is as tall as what it shows, its button inside it at its foot.
                const int needed = row.card->layout()->totalHeightForWidth(row.card->width());
                EXPECT_GE(row.card->height(), needed);
                EXPECT_TRUE(row.card->rect().contains(QRect(row.button->mapTo(row.card, QPoint(0, 0)),
                    row.button->size())));
                // Every button can be brought into view inside the sheet and the window.
                scroll->ensureWidgetVisible(row.button);
                EXPECT_TRUE(globalRect(scroll->viewport()).contains(globalRect(row.button)));
                EXPECT_TRUE(globalRect(sheet).contains(globalRect(row.button)));
                EXPECT_TRUE(room.contains(globalRect(row.button)));
            }
        }
        dialog->done(0);
    }
}
