#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

#include <exception>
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
        [[nodiscard]] bool hasEnded() const { return m_ended; }

    private:
        const char *m_name;
        QElapsedTimer m_timer;
        bool m_ended = false;
    };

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
