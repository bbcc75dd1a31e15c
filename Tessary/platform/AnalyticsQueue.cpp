#include "Tessary/platform/AnalyticsQueue.h"

namespace tessary {

namespace {

class NoAnalyticsQueue final : public AnalyticsQueue {
public:
    QCoro::Task<> flush() override { co_return; }
    void record(const QString &, const QVariantMap &) override {}
    // Nothing is ever sent, so there is nothing to ask.
    [[nodiscard]] bool consentPending() const override { return false; }
    void setConsent(bool) override {}
};

} // namespace

std::shared_ptr<AnalyticsQueue> noAnalyticsQueue()
{
    return std::make_shared<NoAnalyticsQueue>();
}

} // namespace tessary
