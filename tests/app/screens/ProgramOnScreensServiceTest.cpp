// The program as main() puts it together on a laptop's screen (1,440 × 900) and on a small one (1,024 × 700), the
// process's screen set by its platform's configuration: the main window opens within the screen, its rail is as wide
// as what it shows, and "Plans and credits" opens over it as a person opens it, lying within the window, every plan's
// button brought into view by the wheel over the sheet.
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowMetrics.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The part of `widget` on show through every widget around it up to its window.
QRect shownPart(const QWidget *widget)
{
    QRect shown = globalRect(widget);
    for (const QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
        shown = shown.intersected(globalRect(around));
        if (around->isWindow())
            break;
    }
    return shown;
}

// One notch of the wheel down at `at` over `under`, as the desktop delivers it: to the widget under the pointer, then
// to each one around it until one takes it (an event made here is not passed on by the application itself).
void wheelDown(QWidget *under, const QPoint &at)
{
    for (QWidget *widget = under; widget; widget = widget->parentWidget()) {
        QWheelEvent wheel(widget->mapFromGlobal(QPointF(at)), QPointF(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
        if (wheel.isAccepted() || widget->isWindow())
            return;
    }
}

PlansSheet *shownPlansSheet(MainWindow &window)
{
    for (SheetBinding *binding : window.root().sheets()) {
        if (auto *view = binding->sheet() ? binding->sheet()->view()->findChild<PlansSheet *>() : nullptr; view && view->isVisible())
            return view;
        if (auto *view = binding->sheet() ? qobject_cast<PlansSheet *>(binding->sheet()->view()) : nullptr; view && view->isVisible())
            return view;
    }
    return nullptr;
}

} // namespace

TEST(ProgramOnScreens, TheWindowOpensWithinTheScreenAndThePlansSheetWithinTheWindowScrollingInside)
{
    const QRect space = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(space.size() == QSize(1440, 900) || space.size() == QSize(1024, 700)) << describe(space).toStdString();
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    // As the program opens it: the default size where the screen has the room, never larger than the screen.
    EXPECT_TRUE(space.contains(window.frameGeometry())) << describe(window.frameGeometry()).toStdString();
    if (space.width() >= MainWindow::kDefaultSize.width() + 8 && space.height() >= MainWindow::kDefaultSize.height() + 40)
        EXPECT_EQ(window.size(), MainWindow::kDefaultSize);

    Credits *credits = Credits::of(started.model());
    ASSERT_NE(credits, nullptr);
    ASSERT_TRUE(waitUntil([&] { return credits->supportsBuySubscription(); }, 20s));
    credits->showBuyCredits();
    PlansSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownPlansSheet(window)) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return sheet->purchase().offer().has_value() && !sheet->purchase().loading(); }, 20s));
    const std::size_t plans = sheet->plansTab()->planRows().size();
    ASSERT_GE(plans, 3u);
    QWidget *dialog = sheet->window();
    const QRect room = window.frameGeometry().intersected(space);
    // Laid out and placed (once the plans are drawn): the whole sheet, frame and all, within the window it is over.
    auto *sheetDialog = qobject_cast<SheetDialog *>(dialog);
    ASSERT_NE(sheetDialog, nullptr);
    // Every plan's button lies within each widget around it; within a scroll area, anywhere in its content, and the
    // scroll area within the widgets around it.
    QString outside;
    const auto laidOut = [&] {
        for (const auto &row : sheet->plansTab()->planRows()) {
            QWidget *subject = row.button;
            for (QWidget *around = subject->parentWidget(); around && around != dialog; around = around->parentWidget()) {
                if (auto *scroll = qobject_cast<QAbstractScrollArea *>(around->parentWidget()); scroll && scroll->viewport() == around) {
                    subject = scroll;
                    around = scroll;
                    continue;
                }
                const QRect inside(subject->mapTo(around, QPoint(0, 0)), subject->size());
                if (!around->rect().contains(inside)) {
                    outside = row.planID + QStringLiteral(" at ") + describe(inside) + QStringLiteral(" outside ")
                        + QString::fromLatin1(around->metaObject()->className()) + u'#' + around->objectName() + u' '
                        + describe(around->rect());
                    return false;
                }
            }
        }
        return true;
    };
    // Either period, the sheet keeps its shape: the plans start where they did, right under the period switch, and
    // each plan's button is brought into view by the wheel over the sheet; the chosen period is checked.
    std::optional<int> plansTop;
    for (const bool yearly : {false, true}) {
        SCOPED_TRACE(yearly ? "yearly" : "monthly");
        PlansTab &tab = *sheet->plansTab();
        if (yearly)
            QTest::mouseClick(tab.yearlyButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return sheet->purchase().yearly() == yearly && laidOut() && room.contains(dialog->frameGeometry());
        }, 10s)) << describe(dialog->frameGeometry()).toStdString() << " in " << describe(room).toStdString()
                 << ", laid out " << laidOut() << " " << outside.toStdString();
        QCoreApplication::processEvents();
        saveUiScreenshot(*dialog, QStringLiteral("ProgramPlansSheet-%1x%2-%3")
                                      .arg(space.width())
                                      .arg(space.height())
                                      .arg(yearly ? QStringLiteral("yearly") : QStringLiteral("monthly")));
        EXPECT_EQ(tab.monthlyButton()->isChecked(), !yearly);
        EXPECT_EQ(tab.yearlyButton()->isChecked(), yearly);
        QScrollArea *scroll = sheet->tabScroll();
        const int top = scroll->mapTo(sheet, QPoint(0, 0)).y();
        if (!plansTop)
            plansTop = top;
        EXPECT_EQ(top, *plansTop) << "the plans start where they did";
        // No room opens below the plans either: under them lies the sheet's margin alone.
        constexpr int kSheetMargin = 24;
        EXPECT_LE(sheet->height() - (top + scroll->height()), kSheetMargin) << "room below the plans";

        // From the top of the sheet the wheel over it brings each plan's button into view, one after the other.
        const QPoint middle = globalRect(dialog).center();
        for (std::size_t index = 0; index < plans; ++index) {
            const auto button = [&]() -> TessaryButton * {
                const auto &rows = sheet->plansTab()->planRows();
                return index < rows.size() ? rows[index].button : nullptr;
            };
            ASSERT_NE(button(), nullptr);
            SCOPED_TRACE(sheet->plansTab()->planRows()[index].planID.toStdString());
            for (int notch = 0; notch < 60 && shownPart(button()) != globalRect(button()); ++notch) {
                QWidget *under = QApplication::widgetAt(middle);
                ASSERT_NE(under, nullptr);
                ASSERT_EQ(under->window(), dialog) << "the sheet lies at its own middle";
                wheelDown(under, middle);
            }
            EXPECT_EQ(shownPart(button()), globalRect(button()))
                << "shown " << describe(shownPart(button())).toStdString() << " of "
                << describe(globalRect(button())).toStdString();
            EXPECT_TRUE(room.contains(globalRect(button()))) << describe(globalRect(button())).toStdString();
        }
        // Back to the top for the next period.
        if (auto *bar = scroll->verticalScrollBar())
            bar->setValue(0);
    }
    qobject_cast<QDialog *>(dialog)->reject();
}

// On a screen smaller than the window's opening size (800 × 600 as well): the window opens within the screen's free
// area, frame and all, and keeps to it as its pages are drawn.
TEST(ProgramOnScreens, TheWindowOpensWithinTheScreensFreeArea)
{
    const QRect space = QGuiApplication::primaryScreen()->availableGeometry();
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    QCoreApplication::processEvents();
    EXPECT_TRUE(space.contains(window.frameGeometry()))
        << describe(window.frameGeometry()).toStdString() << " on " << describe(space).toStdString();
    EXPECT_LE(window.minimumSize().height(), space.height()) << "a minimum the screen can hold";
}

TEST(ProgramOnScreens, TheRailIsAsWideAsWhatItShows)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    QWidget *rail = window.root().sidebar();
    ASSERT_NE(rail, nullptr);
    const auto labelled = [&] {
        const QList<SidePanelRow *> rows = rail->findChildren<SidePanelRow *>();
        return !rows.isEmpty() && rows.first()->titleLabel()->isVisible();
    };
    ASSERT_TRUE(waitUntil([&] { return rail->isVisible() && rail->width() > 0; }, 10s));
    QCoreApplication::processEvents();
    if (window.metrics().railCompact()) {
        // Its symbols alone: as wide as they are, no empty room beside them.
        EXPECT_EQ(rail->width(), kCompactRailWidth);
        EXPECT_FALSE(labelled());
    } else {
        EXPECT_GE(rail->width(), RootView::kSidebarMinimumWidth);
        EXPECT_TRUE(labelled());
    }
}
