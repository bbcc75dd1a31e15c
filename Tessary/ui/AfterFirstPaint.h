#pragma once

#include <functional>

class QObject;
class QWidget;

namespace tessary {

// Runs `work` once, on a turn of the event loop after the one in which the window of `widget` first painted (on
// the next turn when it has painted already): what the first window does not show waits until it is on screen.
// Nothing runs when `context` goes first. Main thread only.
void afterFirstPaint(QWidget *widget, QObject *context, std::function<void()> work);

// For work that must run whether or not the window is ever shown: decided on the next turn of the event loop, so
// that the window may be shown first. A window shown by then that has not painted hands the work to
// afterFirstPaint; otherwise the work runs on that turn (a window that is not shown has no paint to wait for).
// Nothing runs when `context` goes first. Main thread only.
void afterFirstPaintOfShownWindow(QWidget *widget, QObject *context, std::function<void()> work);

// Whether the window of `widget` has painted.
[[nodiscard]] bool hasPainted(const QWidget *widget);

} // namespace tessary
