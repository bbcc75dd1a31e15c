#pragma once

#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>

#include <deque>

namespace tessary {

// Lets at most `limit` holders in at once; the others wait in line and are let in first come, first served.
// Every enter() that returned must be matched by exactly one leave(), on every way out (a WorkGate::Place does it).
// Main thread only.
class WorkGate {
public:
    explicit WorkGate(int limit);
    // Whoever still waits in line is let go with CancellationError: the gate it waited for is gone.
    ~WorkGate();
    WorkGate(const WorkGate &) = delete;
    WorkGate &operator=(const WorkGate &) = delete;

    // Waits until a place is free and takes it. Throws CancellationError when the gate is destroyed first.
    QCoro::Task<> enter();
    // Hands the place to the oldest waiter, or frees it.
    void leave();

    [[nodiscard]] int limit() const { return m_limit; }
    [[nodiscard]] int holders() const { return m_holders; }
    [[nodiscard]] int waiting() const { return static_cast<int>(m_waiters.size()); }

    // Leaves the gate when it goes out of scope (after a successful enter()).
    class Place {
    public:
        explicit Place(WorkGate &gate) : m_gate(&gate) {}
        Place(const Place &) = delete;
        Place &operator=(const Place &) = delete;
        ~Place()
        {
            if (m_gate)
                m_gate->leave();
        }
        // Forgets the gate without leaving it: for a holder that outlived the gate (its owner went meanwhile).
        void release() { m_gate = nullptr; }

    private:
        WorkGate *m_gate;
    };

private:
    int m_limit;
    int m_holders = 0;
    std::deque<Completion<>> m_waiters;
};

} // namespace tessary
