// The start-up benchmark's reference: a bare QMainWindow of the program's window size, in a process that links Qt
// Widgets and nothing else, shown at once. It prints the ms from the process's start (STARTUP_BENCH_STARTED_NS) to
// main() and to the window's first paint (of the window or any widget in it, as the program's is measured), and its
// resident memory (kB) half a second after that paint, at rest.
#include "bench/ProcessMemory.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include <time.h>

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(qint64 started, qint64 mainAt)
        : m_started(started)
        , m_mainAt(mainAt)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_paintAt == 0) {
            m_paintAt = monotonicNanoseconds();
            QTimer::singleShot(500, [this] {
                std::printf("%f %f 0 0 %lld\n", double(m_mainAt - m_started) / 1e6, double(m_paintAt - m_started) / 1e6,
                    static_cast<long long>(tessary::bench::restingResidentKilobytes()));
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qint64 m_started;
    qint64 m_mainAt;
    qint64 m_paintAt = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    const qint64 started = qEnvironmentVariable("STARTUP_BENCH_STARTED_NS").toLongLong();
    const qint64 mainAt = monotonicNanoseconds();
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1440, 900);
    FirstPaint paint(started, mainAt);
    application.installEventFilter(&paint);
    window.show();
    return application.exec();
}
