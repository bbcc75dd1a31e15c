#include "Tessary/ui/AfterFirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace tessary {

namespace {

constexpr char kPaintedProperty[] = "tessary.painted";

// Watches a window for its first paint and then hands out the work that waited for it, one turn later, so that
// the paint reaches the screen first. Lives as a child of the window. The window itself gets no paint event where
// opaque children cover it, so the widgets the work was asked for are watched too: any of them painting is the
// window painting.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        watch(window);
    }

    static FirstPaintWatch *of(QWidget *window)
    {
        for (QObject *child : window->children()) {
            if (auto *watch = dynamic_cast<FirstPaintWatch *>(child))
                return watch;
        }
        return new FirstPaintWatch(window);
    }

    void add(QWidget *widget, QObject *context, std::function<void()> work)
    {
        watch(widget);
        m_waiting.push_back({QPointer<QObject>(context), std::move(work)});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            m_window->setProperty(kPaintedProperty, true);
            for (const QPointer<QWidget> &widget : m_watched) {
                if (widget)
                    widget->removeEventFilter(this);
            }
            for (auto &[context, work] : std::exchange(m_waiting, {})) {
                if (context)
                    QTimer::singleShot(0, context.data(), std::move(work));
            }
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget *widget)
    {
        for (const QPointer<QWidget> &watched : m_watched) {
            if (watched == widget)
                return;
        }
        widget->installEventFilter(this);
        m_watched.emplace_back(widget);
    }

    QWidget *m_window;
    bool m_done = false;
    std::vector<QPointer<QWidget>> m_watched;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

} // namespace

bool hasPainted(const QWidget *widget)
{
    return widget && widget->window()->property(kPaintedProperty).toBool();
}

void afterFirstPaint(QWidget *widget, QObject *context, std::function<void()> work)
{
    if (!widget || !context)
        return;
    QWidget *window = widget->window();
    if (hasPainted(window)) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    FirstPaintWatch::of(window)->add(widget, context, std::move(work));
}

void afterFirstPaintOfShownWindow(QWidget *widget, QObject *context, std::function<void()> work)
{
    if (!widget || !context)
        return;
    QTimer::singleShot(0, context, [widget = QPointer<QWidget>(widget), context, work = std::move(work)]() mutable {
        if (widget && widget->window()->isVisible() && !hasPainted(widget))
            afterFirstPaint(widget, context, std::move(work));
        else
            work();
    });
}

} // namespace tessary
