// Work that waits for a window's first paint: it runs on a later turn than the paint, at most once, never when its
// context went first, and on the next turn once the window has painted. Work that must run whether or not the
// window is shown waits for the paint of a window shown by the next turn, and runs on that turn otherwise.
#include "Tessary/ui/AfterFirstPaint.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// Counts the window's paints, and what had run when the first came.
class PaintCount final : public QObject {
public:
    explicit PaintCount(const int &runs)
        : m_runs(runs)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && paints++ == 0)
            runsAtFirstPaint = m_runs;
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
    int runsAtFirstPaint = -1;

private:
    const int &m_runs;
};

// Paints all of itself, so the window under it is not painted.
class OpaqueFill final : public QWidget {
public:
    explicit OpaqueFill(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::darkBlue); }
};

} // namespace

TEST(AfterFirstPaint, WorkWaitsForTheWindowsFirstPaintAndRunsOnALaterTurn)
{
    QWidget window;
    window.resize(200, 100);
    auto *inside = new QWidget(&window);
    int runs = 0;
    int gone = 0;
    PaintCount count(runs);
    window.installEventFilter(&count);
    afterFirstPaint(inside, &window, [&] { ++runs; });
    afterFirstPaint(&window, &window, [&] { ++runs; });
    auto context = std::make_unique<QObject>();
    afterFirstPaint(inside, context.get(), [&] { ++gone; });
    context.reset();

    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "nothing before the window is shown";
    EXPECT_FALSE(hasPainted(inside));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
    EXPECT_EQ(count.runsAtFirstPaint, 0);
    EXPECT_TRUE(hasPainted(inside));
    EXPECT_EQ(gone, 0) << "the work of a context that went is dropped";

    // Once painted, work runs on the next turn, not at once, and later paints run nothing again.
    afterFirstPaint(inside, &window, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(waitUntil([&] { return runs == 3; }));
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_GE(count.paints, 2);
    EXPECT_EQ(runs, 3);
}

TEST(AfterFirstPaint, AWindowThatOpaqueChildrenCoverHasPaintedWhenTheWidgetAskingPaints)
{
    QWidget window;
    window.resize(200, 100);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *fill = new OpaqueFill(&window);
    layout->addWidget(fill);
    bool ran = false;
    afterFirstPaint(fill, &window, [&] { ran = true; });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_TRUE(hasPainted(&window));
}

TEST(AfterFirstPaint, WorkForAShownWindowWaitsForItsPaintAndRunsOnTheNextTurnWhenNoneIsShown)
{
    // Shown in the same turn: the work waits for the paint.
    {
        QWidget window;
        window.resize(200, 100);
        auto *inside = new QWidget(&window);
        int runs = 0;
        PaintCount count(runs);
        window.installEventFilter(&count);
        afterFirstPaintOfShownWindow(inside, &window, [&] { ++runs; });
        window.show();
        EXPECT_EQ(runs, 0);
        ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
        EXPECT_EQ(count.runsAtFirstPaint, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
    }
    // Never shown: the work runs on the next turn, once, with nothing painted; not when its context went first.
    {
        QWidget window;
        auto *inside = new QWidget(&window);
        int runs = 0;
        int gone = 0;
        afterFirstPaintOfShownWindow(inside, &window, [&] { ++runs; });
        auto context = std::make_unique<QObject>();
        afterFirstPaintOfShownWindow(inside, context.get(), [&] { ++gone; });
        context.reset();
        EXPECT_EQ(runs, 0) << "not inside the caller";
        ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
        EXPECT_FALSE(hasPainted(&window));
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(gone, 0);
    }
}

