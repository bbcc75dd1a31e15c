#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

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
    // Queues one usage event ("screen_view" with its "screen") when the person agreed to share them.
    virtual void record(const QString &event, const QVariantMap &properties) = 0;
    // Whether the person has not been asked about sharing usage statistics yet.
    [[nodiscard]] virtual bool consentPending() const = 0;
    // The person's answer to the consent question.
    virtual void setConsent(bool share) = 0;
    // Whether usage events are shared now.
    [[nodiscard]] virtual bool enabled() const { return false; }
};

// A queue that holds nothing and sends nothing.
[[nodiscard]] std::shared_ptr<AnalyticsQueue> noAnalyticsQueue();

} // namespace tessary
