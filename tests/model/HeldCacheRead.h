#pragma once

// Holds reads of the library cache on their worker thread (through LibraryState::beforeCacheRead) until released,
// at the latest when the hold goes.
#include <QSemaphore>

#include <functional>
#include <memory>

namespace tessary::test {

class HeldCacheRead {
public:
    HeldCacheRead() = default;
    HeldCacheRead(const HeldCacheRead &) = delete;
    HeldCacheRead &operator=(const HeldCacheRead &) = delete;
    ~HeldCacheRead() { release(); }

    [[nodiscard]] std::function<void()> hook() const
    {
        return [gates = m_gates] {
            gates->entered.release();
            gates->released.acquire();
        };
    }
    // A read has reached the hold.
    [[nodiscard]] bool entered() const { return m_gates->entered.available() > 0; }
    void release()
    {
        if (!m_released)
            m_gates->released.release(1 << 20);
        m_released = true;
    }

private:
    struct Gates {
        QSemaphore entered;
        QSemaphore released;
    };
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    bool m_released = false;
};

} // namespace tessary::test
