// The window metrics views lay themselves out by: the width classes at their edges, the signal only when a class
// changes, and the nearest window's metrics found from any view inside it.
#include "Tessary/ui/WindowMetrics.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include <tuple>

using namespace tessary;

TEST(WindowMetrics, WidthClassesAndTheirSignal)
{
    WindowMetrics metrics;
    QSignalSpy changes(&metrics, &WindowMetrics::widthClassChanged);
    // Each row: the width, the classes after it, and whether a class changed on the way there.
    const std::tuple<qreal, bool, bool, bool> widths[] = {
        {1240, false, false, false}, {1300, false, false, false}, {1239.5, false, true, true},
        {1060, false, true, false}, {1059.5, true, true, true}, {600, true, true, false}, {1440, false, false, true}};
    for (const auto &[width, compact, narrow, changed] : widths) {
        changes.clear();
        metrics.setScreenAreaWidth(width);
        EXPECT_EQ(metrics.railCompact(), compact) << width;
        EXPECT_EQ(metrics.windowNarrow(), narrow) << width;
        EXPECT_EQ(changes.size(), changed ? 1 : 0) << width;
    }
}

TEST(WindowMetrics, ViewsFindTheirNearestWindowsMetrics)
{
    QWidget window;
    auto *metrics = new WindowMetrics(&window);
    auto *panel = new QWidget(&window);
    auto *inner = new QWidget(panel);
    auto *nested = new QWidget(inner);
    auto *nestedMetrics = new WindowMetrics(nested);
    auto *leaf = new QWidget(nested);
    EXPECT_EQ(WindowMetrics::of(&window), metrics);
    EXPECT_EQ(WindowMetrics::of(inner), metrics);
    EXPECT_EQ(WindowMetrics::of(leaf), nestedMetrics);
    QWidget outside;
    EXPECT_EQ(WindowMetrics::of(&outside), nullptr);
    EXPECT_EQ(WindowMetrics::of(nullptr), nullptr);
}
