// The plans sheet over a window of a 1,440 × 900 screen (the process's screen, set by its platform's configuration):
// the sheet lies within the window it is over, every plan button is inside it (scrolled to, when the plans are
// taller than the room), and the wheel over the plans scrolls them.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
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

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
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
        fixture.offer({tool("buy_subscription"), tool("manage_subscription")});
        fixture.answer("buy_subscription", kFourPlans);
        QWidget window;
        window.setGeometry(each.window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new PlansSheet(*fixture.model);
        auto *dialog = new SheetDialog(&window, sheet);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        ASSERT_TRUE(waitUntil([&] { return sheet->purchase().offer().has_value() && !sheet->purchase().loading(); }));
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
