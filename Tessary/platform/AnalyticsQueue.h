#pragma once

#include <QCoroTask>

#include <memory>

namespace tessary {

// The usage-statistics queue as the shell sees it: it flushes whenever the program leaves the active state. The
// queue itself (recording, consent, the sender) belongs to the settings and analytics part of the program; until
// it exists the program runs with `noAnalyticsQueue()`, which sends nothing.
class AnalyticsQueue {
public:
    virtual ~AnalyticsQueue() = default;
    // Sends what is queued through the sender and trims the queue. Never throws.
    virtual QCoro::Task<> flush() = 0;
};

// A queue that holds nothing and sends nothing.
[[nodiscard]] std::shared_ptr<AnalyticsQueue> noAnalyticsQueue();

} // namespace tessary
