#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tessary {

// Calls `shown` each time `view` is shown and `hidden` each time it is hidden by the program (a view put on or
// taken off the screen by its own or a parent's showing), not when the window system hides or shows its window.
// Either call may be empty. Kept as a member of the view, it ends before the view's widget part does, so a window
// closed as it goes calls nothing. Main thread.
class ShowingWatch final : public QObject {
public:
    ShowingWatch(QWidget *view, std::function<void()> shown, std::function<void()> hidden);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;
    std::function<void()> m_shown;
    std::function<void()> m_hidden;
};

} // namespace tessary
