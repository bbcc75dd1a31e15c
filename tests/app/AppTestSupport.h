/*
 * Stands in for the statistics queue in the shell's tests: its overrides count or keep what they
 * are given in public fields, which a test reads back directly, and an answer about consent also
 * ends the pending state.
 */
#pragma once

#include "Tessary/platform/AnalyticsQueue.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

namespace tessary::test {

// A usage-statistics queue that keeps what the shell does with it.
class RecordingAnalyticsQueue final : public AnalyticsQueue {
public:
    QCoro::Task<> flush() override
    {
        // A QCoro task starts running when it is called, so the count goes up even if the caller
        // never awaits the result.
        ++flushes;
        co_return;
    }
    void record(const QString &event, const QVariantMap &properties) override { events.emplace_back(event, properties); }
    [[nodiscard]] bool consentPending() const override { return pending; }
    void setConsent(bool share) override
    {
        consent = share;
        pending = false;
    }

    int flushes = 0;
    std::vector<std::pair<QString, QVariantMap>> events;
    bool pending = false;
    // Empty until an answer arrives, which keeps "not answered" apart from a refusal.
    std::optional<bool> consent;
};

} // namespace tessary::test
