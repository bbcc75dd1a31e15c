#pragma once

#include "Tessary/platform/async/Sleeper.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace tessary {

// Remembers when the application last received a scroll-wheel event, so that cards do not light up under a pointer
// that stands still while the content scrolls beneath it. One application event filter; it never consumes events.
class ScrollGuard final : public QObject {
    Q_OBJECT

public:
    // How long after a wheel event hover changes are ignored.
    static constexpr std::chrono::milliseconds kQuietPeriod{400};

    // The program's one guard on the real clock, made and installed on first use.
    [[nodiscard]] static ScrollGuard &shared();

    // A guard reading `clock` (which must outlive it), installed on the running application.
    explicit ScrollGuard(const Clock &clock, QObject *parent = nullptr);
    ~ScrollGuard() override;

    // When the last wheel event arrived; none before the first.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> lastScroll() const { return m_lastScroll; }
    // Whether a hover change now is to be acted on.
    [[nodiscard]] bool allowsHover() const;

    // The rule: a hover is ignored strictly less than kQuietPeriod after the last scroll; always allowed before any.
    [[nodiscard]] static bool allowsHover(std::optional<std::chrono::steady_clock::time_point> lastScroll,
        std::chrono::steady_clock::time_point now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Clock &m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_lastScroll;
};

} // namespace tessary
