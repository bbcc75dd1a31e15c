#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

#include <QMutex>

#include <exception>
#include <optional>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPerf)

namespace tessary {

// Named intervals of the program's performance marks, written to the "tessary.perf" log category (off unless that
// category's debug output is enabled). Main thread or any: an interval is a value of its own.
class PerfSignposts {
public:
    class Interval {
    public:
        explicit Interval(const char *name);
        // Ends the interval once; a second end only logs "[Error] Interval already ended".
        void end();
        // Ends the interval with a note on why ("superseded").
        void end(const char *message);
        [[nodiscard]] bool hasEnded() const { return m_ended; }

    private:
        const char *m_name;
        QElapsedTimer m_timer;
        bool m_ended = false;
    };

    // The marks of moments that happen once or replace each other: the launch until the home screen's first frame,
    // and the video step from a thread's switch to its video stage until its first card shows. Thread-safe.
    class Marks {
    public:
        // Begins "launch", the first time only.
        void beginLaunch();
        // Emits "home.firstFrame" and ends "launch", the first time only.
        void homeFirstFrame();
        [[nodiscard]] bool homeFirstFrameSeen();
        // Begins "video.step"; an open one ends as "superseded". With `followUp` the first card is taken as shown on
        // the next turn of the main thread's event loop (the scenes are already there).
        void beginVideoStep(bool followUp);
        // Emits "video.firstCard" and ends the open video step; nothing without one.
        void videoFirstCard();

    private:
        QMutex m_lock;
        std::optional<Interval> m_launch;
        bool m_homeFirstFrameSeen = false;
        std::optional<Interval> m_videoStep;
    };

    // The program's marks.
    [[nodiscard]] static Marks &marks();
#ifdef TESSARY_TEST_HOOKS
    // Puts `marks` in the place of the program's marks (none: the program's own again).
    static void setMarksForTesting(Marks *marks);
#endif
    // One moment.
    static void event(const char *name);

    [[nodiscard]] static Interval beginInterval(const char *name) { return Interval(name); }
    static void endInterval(Interval &interval) { interval.end(); }

    // Awaits `operation` inside the interval `name`, ending it when the operation returns and when it throws,
    // and passes the result or the error on.
    template<typename T>
    static QCoro::Task<T> measure(const char *name, QCoro::Task<T> operation)
    {
        Interval interval(name);
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation;
                interval.end();
            } else {
                T result = co_await operation;
                interval.end();
                co_return result;
            }
        } catch (...) {
            interval.end();
            throw;
        }
    }
};

} // namespace tessary
