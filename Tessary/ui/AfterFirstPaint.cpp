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
// the paint reaches the screen first. Lives as a child of the window.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(QWidget *window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("firstPaintWatch"));
        window->installEventFilter(this);
    }

    static FirstPaintWatch *of(QWidget *window)
    {
        if (auto *watch = window->findChild<FirstPaintWatch *>(QStringLiteral("firstPaintWatch"), Qt::FindDirectChildrenOnly))
            return watch;
        return new FirstPaintWatch(window);
    }

    void add(QObject *context, std::function<void()> work)
    {
        m_waiting.push_back({QPointer<QObject>(context), std::move(work)});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint) {
            watched->setProperty(kPaintedProperty, true);
            watched->removeEventFilter(this);
            for (auto &[context, work] : std::exchange(m_waiting, {})) {
                if (context)
                    QTimer::singleShot(0, context.data(), std::move(work));
            }
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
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
    FirstPaintWatch::of(window)->add(context, std::move(work));
}

} // namespace tessary
